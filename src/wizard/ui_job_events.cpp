/*
 * Hands each event to the handler on the user-interface thread; with finals set, an outcome goes
 * as an unwaited final message.
 */
#include "wizard/ui_job_events.h"

void UiJobEvents::Report(const JobEvent& event) {
  const auto* outcome = std::get_if<JobOutcome>(&event);
  if (outcome != nullptr && finals_) {
    const FinalMessage message = outcome->Succeeded() ? finals_->succeeded : finals_->failed;
    ui_->Post(message, [handler = handler_, event] { handler(event); });
    return;
  }
  ui_->Run([handler = handler_, event] { handler(event); });
}
