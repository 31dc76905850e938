#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "wizard/ui_thread.h"
#include "workflow/job_events.h"

// A job's events carried from the job's thread to a presenter on the user-interface thread:
// each one is handled there while the job waits (a message box until the user has closed it),
// so the window shows every step before the job takes the next. The outcome of a connect or a
// download travels as the frame's final message, which the job does not wait for.
class UiJobEvents final : public JobEvents {
 public:
  // The final messages for a failed and a successful outcome; none: the outcome is handled like
  // any other event.
  struct FinalMessages {
    FinalMessage failed;
    FinalMessage succeeded;
  };
  using Handler = std::function<void(const JobEvent& event)>;

  UiJobEvents(std::shared_ptr<UiThread> ui, Handler handler,
              std::optional<FinalMessages> finals = std::nullopt)
      : ui_(std::move(ui)), handler_(std::move(handler)), finals_(finals) {}

  void Report(const JobEvent& event) override;

 private:
  std::shared_ptr<UiThread> ui_;
  Handler handler_;
  std::optional<FinalMessages> finals_;
};
