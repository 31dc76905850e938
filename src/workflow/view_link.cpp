/*
 * Forwards a worker's calls to the wizard or the upload panel. Each method takes the view from
 * Lock() once and skips the call when no view comes back.
 */
#include "workflow/view_link.h"

std::string WizardLink::PortStatusText() {
  const auto view = Lock();
  // With no view, the status text answers empty.
  return view ? view->PortStatusText() : std::string();
}

void WizardLink::SetPortStatusText(const std::string& text) {
  if (const auto view = Lock()) {
    view->SetPortStatusText(text);
  }
}

void WizardLink::SetDownloadProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetDownloadProgress(percent);
  }
}

void WizardLink::SetBurnProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetBurnProgress(percent);
  }
}

// The worker waits here for as long as the view's ShowMessage keeps it.
void WizardLink::ShowMessage(const MessageBoxText& message) {
  if (const auto view = Lock()) {
    view->ShowMessage(message);
  }
}

void WizardLink::Post(WorkerMessage message, const UpgradeJob& job,
                      std::optional<std::string> first, std::optional<std::string> second) {
  if (const auto view = Lock()) {
    // The job is passed by reference, and the two optional texts are moved into the view's call.
    view->Post(message, job, std::move(first), std::move(second));
  }
}

// UploadLink forwards the four upload panel calls in the same way.
void UploadLink::ShowStep(UploadStep step) {
  if (const auto view = Lock()) {
    view->ShowStep(step);
  }
}

void UploadLink::SetUploadProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetUploadProgress(percent);
  }
}

void UploadLink::ShowMessage(const MessageBoxText& message) {
  if (const auto view = Lock()) {
    view->ShowMessage(message);
  }
}

void UploadLink::ShowFinishButton() {
  if (const auto view = Lock()) {
    // Once the view is gone, the finish button is simply not shown.
    view->ShowFinishButton();
  }
}
