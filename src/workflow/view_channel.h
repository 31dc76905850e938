#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "workflow/wizard_view.h"

// A worker's way to its view that the view's owner can cut at any time. After Detach every
// call does nothing (and a query answers empty). Detach never waits: a call already under way
// keeps the view object alive through its shared pointer and ends on its own, so the view
// implementation must itself give up a call whose window has gone (the Qt views do: a queued
// call whose receiver is destroyed is dropped and the waiting worker is released).
template <typename View>
class DetachableView {
 public:
  explicit DetachableView(std::shared_ptr<View> view) : view_(std::move(view)) {}

  void Detach() {
    std::lock_guard lock(mutex_);
    view_.reset();
  }
  bool Attached() const {
    std::lock_guard lock(mutex_);
    return view_ != nullptr;
  }

 protected:
  // The view for one call, or null once detached.
  std::shared_ptr<View> Lock() const {
    std::lock_guard lock(mutex_);
    return view_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<View> view_;
};

// The wizard as a connect or download worker reaches it.
class WizardChannel final : public WizardView, public DetachableView<WizardView> {
 public:
  using DetachableView::DetachableView;

  std::string PortStatusText() override;
  void SetPortStatusText(const std::string& text) override;
  void SetDownloadProgress(int32_t percent) override;
  void SetBurnProgress(int32_t percent) override;
  void SetBackupProgress(int32_t percent) override;
  void SetVerifyProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void Post(WorkerMessage message, const UpgradeJob& job,
            std::optional<std::string> first = std::nullopt,
            std::optional<std::string> second = std::nullopt) override;
};

// The upload panel as the upload worker reaches it.
class UploadChannel final : public UploadView, public DetachableView<UploadView> {
 public:
  using DetachableView::DetachableView;

  void ShowStep(UploadStep step) override;
  void SetUploadProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void ShowFinishButton() override;
};
