#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "protocol/link.h"
#include "wizard/chunk_page_presenter.h"
#include "wizard/port_page_presenter.h"
#include "wizard/progress_page_presenter.h"
#include "wizard/ui_thread.h"
#include "wizard/upload_presenter.h"
#include "wizard/views.h"
#include "wizard/wizard_pages.h"
#include "workflow/job_events.h"
#include "workflow/job_thread.h"
#include "workflow/upgrade_job.h"
#include "workflow/write_journal.h"

// What a wizard starts with: the loaded setting.txt, the line its jobs run on and where writes
// that did not finish are remembered.
struct WizardSetup {
  UpgradeSettingsRecord settings;
  std::shared_ptr<Link> line;
  std::optional<WriteJournal> journal;
};

// Reads the first setting.txt of places. Without a valid one the user is told "Fail to Read
// setting.txt" and where it was looked for, and there is no wizard; when there was none at all,
// the user is offered their own with safe defaults. The jobs run on line, or on this system's
// serial driver when none is given, and unfinished writes are remembered in the user's journal.
std::optional<WizardSetup> PrepareWizard(DialogService& dialogs, std::shared_ptr<Link> line,
                                         const std::vector<std::string>& places);

// The windows a wizard shows, as its toolkit builds them.
struct WizardViews {
  FrameView& frame;
  PortPageView& port;
  ChunkPageView& chunks;
  ProgressPageView& progress;
  UploadPanelView& upload;
};

// The wizard, whatever draws it: three pages on one spot, "Back", "Next" and "Exit", the jobs it
// starts on its line (connect, download, upload) and what their events change. Runs on the
// user-interface thread; the jobs reach it through ui.
class WizardPresenter {
 public:
  WizardPresenter(WizardViews views, DialogService& dialogs, WizardSetup setup,
                  std::shared_ptr<UiThread> ui);
  // Every job has ended before the wizard is gone (FinishJobs).
  ~WizardPresenter();
  WizardPresenter(const WizardPresenter&) = delete;
  WizardPresenter& operator=(const WizardPresenter&) = delete;

  // Once the windows exist: the port page's lists filled and its status lines empty.
  void Start();
  void OnNext();
  void OnBack();
  // "Dump": asks for the upload file, then lets the upload panel take over.
  void OnDump();
  // The window is closing: every job is asked to stop at its next check, then the
  // user-interface thread is cut off, so that a job released from its wait for the window takes
  // no further step and nothing of the jobs reaches the window any more.
  void Close();
  // Cuts the user-interface thread off (a job waiting for the window would otherwise wait all
  // the while), then waits at most limit for the jobs to stop; any still running then (a burn)
  // give up their line at once. True when they had all stopped in time.
  bool FinishJobs(std::chrono::milliseconds limit);

  WizardState State() const { return machine_.State(); }
  PortPagePresenter& Port() { return port_; }
  ChunkPagePresenter& Chunks() { return chunks_; }
  UploadPresenter& Upload() { return upload_; }
  // What the last connect learnt of the target.
  const UpgradeJob& Job() const { return job_; }

 private:
  enum class JobKind { Connect, Download };

  void Handle(WizardInput input, const JobOutcome* outcome = nullptr);
  // Carries out a step's action; false when it refuses the step.
  bool Perform(WizardAction action, const JobOutcome* outcome);
  void ShowPage(WizardPage page);
  void ApplyButtons(const WizardButtons& buttons);
  void StartJob(JobKind kind, ChunkChoice choice);
  void OnJobEvent(JobKind kind, const JobEvent& event);
  void ShowConnectStep(JobStep step);
  void OnOutcome(JobKind kind, const JobOutcome& outcome);
  void WarnOfAnUnfinishedWrite();
  void StartConnect();
  void EndFailedConnect(const JobOutcome& outcome);
  bool StartDownload();
  void EndUpload();

  FrameView& frame_;
  DialogService& dialogs_;
  UpgradeSettingsRecord settings_;
  std::shared_ptr<Link> line_;
  std::optional<WriteJournal> journal_;
  std::shared_ptr<UiThread> ui_;
  JobGroup jobs_;
  PortPagePresenter port_;
  ChunkPagePresenter chunks_;
  ProgressPagePresenter progress_;
  UploadPresenter upload_;
  UpgradeJob job_;
  // The port the last job ran on: what its messages name, whatever the lists show by then.
  platform::PortChoice jobPort_;
  WizardMachine machine_;
  WizardPage page_ = WizardPage::Port;
};
