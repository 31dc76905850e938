/*
 * Runs the flash dump as a job and shows its steps on the upload panel. PacedEvents sleeps on the
 * job's thread around some steps, then hands each event to a UiJobEvents without final messages.
 * Every event, the outcome too, is therefore handled on the user-interface thread while the job
 * waits. OnEvent drops an older upload's events and maps the job's steps onto the panel's, and
 * StepUnderWay lets a notice mark the step under way "Failed".
 */
#include "wizard/upload_presenter.h"

#include <variant>

#include "wizard/ui_job_events.h"
#include "workflow/upload_job.h"

namespace {

// Pacing of the panel's steps, so each shows long enough to be read: before the first, after
// the port has opened, and between "Save data ..." and its "Finished".
constexpr uint32_t kStartPauseMs = 300;
constexpr uint32_t kAfterOpenPauseMs = 500;
constexpr uint32_t kSaveStepPauseMs = 1200;

// True only when the event holds that alternative for that step: a StepBegun for OpenPort does not
// match Is<StepFinished>.
template <typename Step>
bool Is(const JobEvent& event, JobStep step) {
  const auto* reported = std::get_if<Step>(&event);
  return reported != nullptr && reported->step == step;
}

}  // namespace

// The job's events on their way to the panel, with the panel's pauses spent on the job's thread.
class UploadPresenter::PacedEvents final : public JobEvents {
 public:
  PacedEvents(Link& line, UiJobEvents events) : line_(line), events_(std::move(events)) {}

  // The first pause comes before the panel shows "Open serial port", the others after the
  // user-interface thread has shown the step, since the inner Report returns only once the handler
  // has run.
  void Report(const JobEvent& event) override {
    if (Is<StepBegun>(event, JobStep::OpenPort)) {
      line_.Sleep(kStartPauseMs);
    }
    events_.Report(event);
    if (Is<StepFinished>(event, JobStep::OpenPort)) {
      line_.Sleep(kAfterOpenPauseMs);
    } else if (Is<StepFinished>(event, JobStep::SaveFile)) {
      line_.Sleep(kSaveStepPauseMs);
    }
  }

 private:
  Link& line_;
  UiJobEvents events_;
};

UploadPresenter::UploadPresenter(UploadPanelView& view, DialogService& dialogs,
                                 std::shared_ptr<UiThread> ui, std::shared_ptr<Link> line,
                                 JobGroup& jobs, std::function<void()> onClosed)
    : view_(view),
      dialogs_(dialogs),
      ui_(std::move(ui)),
      line_(std::move(line)),
      jobs_(jobs),
      onClosed_(std::move(onClosed)) {}

void UploadPresenter::Start(const std::string& path, const platform::PortChoice& port) {
  path_ = path;
  ResetSteps();
  view_.ShowPanel(true);
  // Each job's handler keeps its own number, so events of an earlier upload still ending no longer
  // match upload_.
  const uint32_t upload = ++upload_;
  auto events = std::make_shared<PacedEvents>(
      *line_, UiJobEvents(ui_, [this, upload](const JobEvent& event) { OnEvent(upload, event); }));
  stop_ = jobs_.Start([line = line_, events, port, path](std::stop_token stop) {
    WorkerFrame frame{line, *events, port, std::move(stop)};
    UploadWorker(frame, path);
  });
}

void UploadPresenter::ResetSteps() {
  view_.ShowFinishButton(false);
  for (const UploadStep step : kUploadSteps) {
    view_.ShowStep(step, false);
  }
  view_.ShowUploadBar(false);
  view_.ShowSavedFile("");
  stepUnderWay_.Reset();
}

void UploadPresenter::OnFinish() {
  view_.ShowPanel(false);
  onClosed_();
}

// upload_ is left as it is, so the stopped job's remaining events, a failure's message box among
// them, still reach the hidden panel until the next Start.
void UploadPresenter::OnCancel() {
  stop_.request_stop();
  OnFinish();
}

// A failed outcome changes nothing here; only success shows the last mark, the saved file and
// "Finish".
void UploadPresenter::OnEvent(uint32_t upload, const JobEvent& event) {
  if (upload != upload_) {
    return;
  }
  if (const auto* begun = std::get_if<StepBegun>(&event)) {
    OnStep(*begun);
  } else if (const auto* finished = std::get_if<StepFinished>(&event)) {
    OnStep(*finished);
  } else if (const auto* progress = std::get_if<PhaseProgress>(&event)) {
    view_.ShowUploadProgress(progress->percent);
  } else if (const auto* notice = std::get_if<Notice>(&event)) {
    ShowFailure(notice->message);
  } else if (const auto* outcome = std::get_if<JobOutcome>(&event);
             outcome != nullptr && outcome->Succeeded()) {
    ShowStep(UploadStep::SaveDataFinished);
    view_.ShowSavedFile(SavedFileText(path_));
    view_.ShowFinishButton(true);
  }
}

void UploadPresenter::OnStep(const StepBegun& step) {
  switch (step.step) {
    case JobStep::OpenPort:
      ShowStep(UploadStep::OpenPort);
      break;
    case JobStep::Probe:
      ShowStep(UploadStep::TestPort);
      break;
    case JobStep::Dump:
      ShowStep(UploadStep::StartUpload);
      view_.ShowUploadProgress(0);
      view_.ShowUploadBar(true);
      break;
    case JobStep::ReadInfo:
    case JobStep::SaveFile:
      break;
  }
}

// A Dump's end shows nothing: its mark waits for the file, after which SaveData is under way, so a
// later failure marks SaveDataFinished "Failed".
void UploadPresenter::OnStep(const StepFinished& step) {
  switch (step.step) {
    case JobStep::OpenPort:
      ShowStep(UploadStep::OpenPortFinished);
      break;
    case JobStep::Probe:
      ShowStep(UploadStep::TestPortFinished);
      break;
    case JobStep::SaveFile:
      // The dump's "Finished" once its bytes are safe in the file, then the save step.
      ShowStep(UploadStep::UploadFinished);
      ShowStep(UploadStep::SaveData);
      break;
    case JobStep::ReadInfo:
    case JobStep::Dump:
      break;
  }
}

// A mark's text is set back to "Finished", since an earlier failure may have left "Failed" on it;
// showing a mark also clears the step under way.
void UploadPresenter::ShowStep(UploadStep step) {
  if (IsStepMark(step)) {
    view_.ShowMark(step, kStepFinishedMark);
  }
  stepUnderWay_.Shown(step);
  view_.ShowStep(step, true);
}

// For example, a notice during TestPort (2) marks TestPortFinished (3) "Failed"; the step is then
// forgotten, so a second notice only shows its message.
void UploadPresenter::ShowFailure(const MessageBoxText& message) {
  if (const std::optional<UploadStep> mark = stepUnderWay_.TakeFailedMark()) {
    view_.ShowMark(*mark, kStepFailedMark);
    view_.ShowStep(*mark, true);
  }
  dialogs_.ShowMessage(message);
}
