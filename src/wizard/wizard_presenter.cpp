/*
 * Builds the wizard from its settings and drives its pages, buttons and jobs. Each button goes
 * through Handle: the page table gives a step and Perform carries out its action. Only if the
 * action agrees does the machine advance, the page change and the buttons follow the action's row.
 * Connect and download jobs report through a UiJobEvents whose outcome returns as the frame's
 * final message, which OnOutcome feeds back into the same table. The dump bypasses the table and
 * lends the port page to the upload panel until it closes.
 */
#include "wizard/wizard_presenter.h"

#include <variant>

#include "resources/dialog_templates.h"
#include "wizard/ui_job_events.h"
#include "workflow/auto_rate.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"
#include "workflow/job_line.h"

// Without settings the wizard is not built. A given line takes the transfer format from the
// settings; without one, a line is made from them.
std::optional<WizardSetup> PrepareWizard(DialogService& dialogs, std::shared_ptr<Link> line,
                                         const std::vector<std::string>& places) {
  std::optional<UpgradeSettingsRecord> settings = ReadWizardSettings(dialogs, places);
  if (!settings) {
    return std::nullopt;
  }
  if (line) {
    ApplyTransferFormat(*line, *settings);
  } else {
    line = MakeJobLine(*settings);
  }
  return WizardSetup{std::move(*settings), std::move(line), WriteJournal::ForUser()};
}

WizardPresenter::WizardPresenter(WizardViews views, DialogService& dialogs, WizardSetup setup,
                                 std::shared_ptr<UiThread> ui)
    : frame_(views.frame),
      dialogs_(dialogs),
      settings_(std::move(setup.settings)),
      line_(std::move(setup.line)),
      journal_(std::move(setup.journal)),
      ui_(std::move(ui)),
      jobs_(line_),
      port_(views.port, settings_),
      chunks_(views.chunks, dialogs, settings_),
      progress_(views.progress),
      upload_(views.upload, dialogs, ui_, line_, jobs_, [this] { EndUpload(); }) {}

// Detaching first lets a job blocked in Run return at once, so it can end while the jobs are
// awaited up to the limit.
WizardPresenter::~WizardPresenter() {
  FinishJobs(kJobStopLimit);
}

void WizardPresenter::Start() {
  port_.Start();
  chunks_.Start();
  frame_.ShowPage(page_);
}

// Stops are asked for before detaching; a second Detach, as in the destructor, does nothing.
void WizardPresenter::Close() {
  jobs_.StopAll();
  ui_->Detach();
}

bool WizardPresenter::FinishJobs(std::chrono::milliseconds limit) {
  ui_->Detach();
  return jobs_.FinishAll(limit);
}

void WizardPresenter::OnNext() {
  Handle(WizardInput::Next);
}

void WizardPresenter::OnBack() {
  Handle(WizardInput::Back);
}

// Cancel in the save dialog changes nothing; otherwise Next stays off and the lists and Dump stay
// hidden until EndUpload.
void WizardPresenter::OnDump() {
  const auto path = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  if (!path) {
    return;
  }
  port_.ShowListsAndDump(false);
  frame_.EnableNext(false);
  upload_.Start(*path, port_.Choice());
}

void WizardPresenter::EndUpload() {
  port_.ShowListsAndDump(true);
  port_.ClearStatus();
  frame_.EnableNext(true);
}

// The action comes first because it can refuse: StartDownload with an incomplete choice leaves
// state, page and buttons as they were. For example, Next on the chunk page moves to the progress
// page, turns Next and Back off and leaves Dump as it is.
void WizardPresenter::Handle(WizardInput input, const JobOutcome* outcome) {
  const std::optional<WizardStep> step = machine_.StepFor(input);
  if (!step || !Perform(step->action, outcome)) {
    return;
  }
  machine_.Advance(*step);
  ShowPage(PageOf(machine_.State()));
  ApplyButtons(ButtonsAfter(step->action));
}

void WizardPresenter::ShowPage(WizardPage page) {
  // The port page lists the ports anew each time it comes back.
  if (page == WizardPage::Port && page_ != WizardPage::Port) {
    port_.RefreshPorts();
  }
  page_ = page;
  frame_.ShowPage(page);
}

void WizardPresenter::ApplyButtons(const WizardButtons& buttons) {
  if (buttons.next) {
    frame_.EnableNext(*buttons.next);
  }
  if (buttons.back) {
    frame_.EnableBack(*buttons.back);
  }
  if (buttons.dump) {
    port_.EnableDump(*buttons.dump);
  }
}

// outcome is null only for button inputs; the actions that read it belong to the final-message
// inputs, which come only from OnOutcome.
bool WizardPresenter::Perform(WizardAction action, const JobOutcome* outcome) {
  switch (action) {
    case WizardAction::StartConnect:
      StartConnect();
      break;
    case WizardAction::EndFailedConnect:
      EndFailedConnect(*outcome);
      break;
    case WizardAction::ShowChunkPage:
      // The connect's result is kept and handed to each later job as connected.
      job_ = outcome->job;
      port_.ClearStatus();
      chunks_.FillChunkList(job_);
      if (job_.lastWriteUnfinished) {
        WarnOfAnUnfinishedWrite();
      }
      break;
    case WizardAction::StartDownload:
      return StartDownload();
    case WizardAction::StartOver:
      port_.ClearStatus();
      break;
    case WizardAction::ShowOutcome:
      progress_.ShowOutcome(outcome->outcome);
      break;
    case WizardAction::ReturnToPortPage:
    case WizardAction::ReturnToChunkPage:
      break;
  }
  return true;
}

void WizardPresenter::StartConnect() {
  port_.ShowOpenFailure("");
  port_.SetStatusLine1(kConnectStatus);
  StartJob(JobKind::Connect, {});
}

void WizardPresenter::EndFailedConnect(const JobOutcome& outcome) {
  // The connect is over: the page no longer says it waits for one.
  port_.SetStatusLine1("");
  if (outcome.openFailure) {
    port_.ShowOpenFailure(OpenFailureExplanation(jobPort_.name, *outcome.openFailure));
  }
}

// An incomplete choice refuses the move, so Handle leaves the chunk page up.
bool WizardPresenter::StartDownload() {
  std::optional<ChunkChoice> choice = chunks_.ValidateSelection();
  if (!choice) {
    return false;
  }
  if (choice->verifyAfterBurn) {
    // A copy of the flash as it is now, before anything is written; Cancel goes without one.
    choice->backupPath = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  }
  progress_.ResetProgress(choice->verifyAfterBurn);
  StartJob(JobKind::Download, std::move(*choice));
  return true;
}

// jobPort_ records the port the job opens, so later texts name it even if the lists change
// meanwhile. The job's lambda holds only copies and shared pointers of what it uses.
void WizardPresenter::StartJob(JobKind kind, ChunkChoice choice) {
  const auto finals =
      kind == JobKind::Connect
          ? UiJobEvents::FinalMessages{FinalMessage::ConnectFailed, FinalMessage::ConnectDone}
          : UiJobEvents::FinalMessages{FinalMessage::DownloadFailed, FinalMessage::DownloadDone};
  auto events = std::make_shared<UiJobEvents>(
      ui_, [this, kind](const JobEvent& event) { OnJobEvent(kind, event); }, finals);
  jobPort_ = port_.Choice();
  jobs_.Start([line = line_, events, port = jobPort_, connected = job_, choice = std::move(choice),
               journal = journal_, kind](std::stop_token stop) {
    WorkerFrame frame{line, *events, port, std::move(stop), connected, choice};
    frame.journal = journal;
    if (kind == JobKind::Connect) {
      ConnectWorker(frame);
    } else {
      DownloadWorker(frame);
    }
  });
}

// Step and line-found events count only for a connect; progress, notices and outcomes count for
// either kind.
void WizardPresenter::OnJobEvent(JobKind kind, const JobEvent& event) {
  if (std::holds_alternative<ProbeTry>(event)) {
    port_.AddProbeDot();
  } else if (const auto* step = std::get_if<StepBegun>(&event);
             step != nullptr && kind == JobKind::Connect) {
    ShowConnectStep(step->step);
  } else if (const auto* progress = std::get_if<PhaseProgress>(&event)) {
    progress_.ShowProgress(progress->phase, progress->percent);
  } else if (const auto* found = std::get_if<LineFound>(&event);
             found != nullptr && kind == JobKind::Connect) {
    port_.SetStatusLine1(LineFoundText(found->line));
  } else if (const auto* notice = std::get_if<Notice>(&event)) {
    dialogs_.ShowMessage(notice->message);
  } else if (const auto* outcome = std::get_if<JobOutcome>(&event)) {
    OnOutcome(kind, *outcome);
  }
}

void WizardPresenter::WarnOfAnUnfinishedWrite() {
  dialogs_.ShowMessage({"The last write on " + jobPort_.name +
                            " did not finish: the box may hold a half-written flash. Write the "
                            "whole image to it again.",
                        "", MessageIcon::Warning});
}

// Opening the port clears the second line left by an earlier connect.
void WizardPresenter::ShowConnectStep(JobStep step) {
  switch (step) {
    case JobStep::OpenPort:
      port_.SetStatusLine2("");
      break;
    case JobStep::Probe:
      port_.SetStatusLine2(kProbeStatus);
      break;
    case JobStep::ReadInfo:
      port_.SetStatusLine2(kReadInfoStatus);
      break;
    case JobStep::Dump:
    case JobStep::SaveFile:
      break;
  }
}

// A download's outcome goes straight to the table; a connect that could not open its port also
// says so on the second line before EndFailedConnect clears the first.
void WizardPresenter::OnOutcome(JobKind kind, const JobOutcome& outcome) {
  if (kind == JobKind::Download) {
    Handle(outcome.Succeeded() ? WizardInput::DownloadDone : WizardInput::DownloadFailed, &outcome);
    return;
  }
  if (outcome.outcome == Outcome::PortNotOpened) {
    port_.SetStatusLine2(kOpenPortFailedStatus);
  }
  Handle(outcome.Succeeded() ? WizardInput::ConnectDone : WizardInput::ConnectFailed, &outcome);
}
