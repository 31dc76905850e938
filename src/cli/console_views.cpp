/*
 * Turns the wizard's, the upload panel's and the chunk-file dialogs' calls into terminal output
 * through a Reporter: status texts, a progress bar per phase, lines and message boxes. When the
 * open-failure status appears, either as the port status text or as the first text of the worker's
 * UM_DOWNLOAD_FAILED post, ExplainOpenFailure asks the link why the port failed and prints the
 * reason, its code and any hint. The dialogs answer from the command line: the file the user named
 * for opening, and no file for saving.
 */
#include "console_views.h"

#include "console.h"

namespace cli {
namespace {

// Each working step has its own line; the four finished steps leave the switch and share the
// indented "Finished" text.
const char* StepText(UploadStep step) {
  switch (step) {
    case UploadStep::OpenPort:
      return "Open serial port";
    case UploadStep::TestPort:
      return "Test serial port status";
    case UploadStep::StartUpload:
      return "Start uploading";
    case UploadStep::SaveData:
      return "Save data ...";
    case UploadStep::OpenPortFinished:
    case UploadStep::TestPortFinished:
    case UploadStep::UploadFinished:
    case UploadStep::SaveDataFinished:
      break;
  }
  return "  Finished";
}

}  // namespace

void ExplainOpenFailure(Link& line, const std::string& portName, Reporter& reporter) {
  const platform::OpenFailure failure = PortOpenFailure(line);
  // The device is added in parentheses only when it differs from the name the user gave: name "p"
  // and device "d" print "p (d)".
  const std::string port =
      portName == failure.device ? portName : portName + " (" + failure.device + ")";
  reporter.Line(std::string(kProgramName) + ": cannot open " + port + ": " + failure.reason + " (" +
                platform::OpenFailureCode(failure) + ")");
  const std::string hint = platform::OpenFailureHint(failure);
  if (!hint.empty()) {
    reporter.Line("  hint: " + hint);
  }
}

std::string ConsoleWizardView::PortStatusText() {
  return status_;
}

void ConsoleWizardView::SetPortStatusText(const std::string& text) {
  // Kept so PortStatusText can return the last text set.
  status_ = text;
  reporter_.Status(text);
  // Only this exact status text adds the explanation after the status.
  if (text == kOpenPortFailedStatus) {
    ExplainOpenFailure(*line_, portName_, reporter_);
  }
}

void ConsoleWizardView::SetDownloadProgress(int32_t percent) {
  reporter_.Progress(Phase::Download, percent);
}

void ConsoleWizardView::SetBurnProgress(int32_t percent) {
  reporter_.Progress(Phase::Burn, percent);
}

void ConsoleWizardView::SetBackupProgress(int32_t percent) {
  reporter_.Progress(Phase::Backup, percent);
}

void ConsoleWizardView::SetVerifyProgress(int32_t percent) {
  reporter_.Progress(Phase::Verify, percent);
}

void ConsoleWizardView::ShowMessage(const MessageBoxText& message) {
  reporter_.Message(message);
}

void ConsoleWizardView::Post(WorkerMessage message, const UpgradeJob& /*job*/,
                             std::optional<std::string> first, std::optional<std::string> second) {
  // first and then second become lines of their own, each only when present.
  for (const std::optional<std::string>& text : {first, second}) {
    if (text) {
      reporter_.Line(*text);
    }
  }
  // A failure post explains the port only when its first text is exactly the open-failure status.
  if (message == UM_DOWNLOAD_FAILED && first == kOpenPortFailedStatus) {
    ExplainOpenFailure(*line_, portName_, reporter_);
  }
}

void ConsoleUploadView::ShowStep(UploadStep step) {
  reporter_.Line(StepText(step));
}

void ConsoleUploadView::SetUploadProgress(int32_t percent) {
  reporter_.Progress(Phase::Upload, percent);
}

void ConsoleUploadView::ShowMessage(const MessageBoxText& message) {
  // A port that did not open is explained in the box itself.
  reporter_.Message(message);
}

void ConsoleDialogs::ShowMessage(const MessageBoxText& message) {
  reporter_.Message(message);
}

std::optional<std::string> ConsoleDialogs::AskOpenFile(const std::string& /*filter*/,
                                                       const std::string& /*title*/) {
  return file_;
}

std::optional<std::string> ConsoleDialogs::AskSaveFile(const std::string& /*filter*/,
                                                       const std::string& /*defaultExtension*/) {
  // The command line names no file to save to, so every save question gets no answer.
  return std::nullopt;
}

}  // namespace cli
