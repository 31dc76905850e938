#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "image/dialog_service.h"
#include "platform/port_choice.h"
#include "protocol/link.h"
#include "wizard/ui_thread.h"
#include "wizard/views.h"
#include "wizard/wizard_pages.h"
#include "workflow/job_events.h"
#include "workflow/job_thread.h"

// The upload panel laid over the port page while the flash is dumped into a file: the steps,
// each marked "Finished" when done (or "Failed" when a failure came during it), the dump's bar,
// where the file was saved, and "Cancel" or "Finish". The panel paces its steps so that each can
// be read; the job waits for it.
class UploadPresenter {
 public:
  // onClosed runs when "Finish" or "Cancel" hands the port page back.
  UploadPresenter(UploadPanelView& view, DialogService& dialogs, std::shared_ptr<UiThread> ui,
                  std::shared_ptr<Link> line, JobGroup& jobs, std::function<void()> onClosed);

  // Resets the steps, shows the panel and starts the upload into the file at path.
  void Start(const std::string& path, const platform::PortChoice& port);
  void OnFinish();
  // Asks the upload to stop at its next check and closes the panel at once. A failure the
  // upload meets that has nothing to do with stopping is still told.
  void OnCancel();

 private:
  class PacedEvents;
  void OnEvent(uint32_t upload, const JobEvent& event);
  void OnStep(const StepBegun& step);
  void OnStep(const StepFinished& step);
  void ShowStep(UploadStep step);
  void ShowFailure(const MessageBoxText& message);
  void ResetSteps();

  UploadPanelView& view_;
  DialogService& dialogs_;
  std::shared_ptr<UiThread> ui_;
  std::shared_ptr<Link> line_;
  JobGroup& jobs_;
  std::function<void()> onClosed_;
  // The upload under way or last started: an earlier one still ending after "Cancel" no longer
  // reaches the panel.
  uint32_t upload_ = 0;
  std::stop_source stop_;
  std::string path_;
  StepUnderWay stepUnderWay_;
};
