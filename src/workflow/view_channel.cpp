/*
 * Each method takes the view from Lock() for this one call, forwards to it, and does nothing once
 * the channel is detached. The local shared pointer keeps the view alive until the call returns,
 * even if Detach runs meanwhile.
 */
#include "workflow/view_channel.h"

std::string WizardChannel::PortStatusText() {
  const auto view = Lock();
  // When detached, the query answers an empty string rather than failing.
  return view ? view->PortStatusText() : std::string();
}

void WizardChannel::SetPortStatusText(const std::string& text) {
  if (const auto view = Lock()) {
    view->SetPortStatusText(text);
  }
}

void WizardChannel::SetDownloadProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetDownloadProgress(percent);
  }
}

void WizardChannel::SetBurnProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetBurnProgress(percent);
  }
}

void WizardChannel::SetBackupProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetBackupProgress(percent);
  }
}

void WizardChannel::SetVerifyProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetVerifyProgress(percent);
  }
}

// This blocks the worker until the user closes the box, unless the view gives the call up.
void WizardChannel::ShowMessage(const MessageBoxText& message) {
  if (const auto view = Lock()) {
    view->ShowMessage(message);
  }
}

void WizardChannel::Post(WorkerMessage message, const UpgradeJob& job,
                         std::optional<std::string> first, std::optional<std::string> second) {
  if (const auto view = Lock()) {
    // The optional texts are moved on, so each is copied at most once, when the caller passes it.
    view->Post(message, job, std::move(first), std::move(second));
  }
}

// The upload panel's forwarders follow the same take-once, skip-when-detached pattern.
void UploadChannel::ShowStep(UploadStep step) {
  if (const auto view = Lock()) {
    view->ShowStep(step);
  }
}

void UploadChannel::SetUploadProgress(int32_t percent) {
  if (const auto view = Lock()) {
    view->SetUploadProgress(percent);
  }
}

void UploadChannel::ShowMessage(const MessageBoxText& message) {
  if (const auto view = Lock()) {
    view->ShowMessage(message);
  }
}

void UploadChannel::ShowFinishButton() {
  if (const auto view = Lock()) {
    view->ShowFinishButton();
  }
}
