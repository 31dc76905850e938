#include "console_views.h"

#include "console.h"

namespace cli {
namespace {

// The texts with which a job says that the port did not open.
constexpr const char* kPortFailedStatus = "Open Serail Port Failed";
constexpr const char* kPortFailedBox = "Can not open serial port!";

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

void ExplainOpenFailure(Link& line, const std::string& portName) {
  const platform::OpenFailure failure = PortOpenFailure(line);
  const std::string port =
      portName == failure.device ? portName : portName + " (" + failure.device + ")";
  Console& console = Console::Instance();
  console.Line(std::string(kProgramName) + ": cannot open " + port + ": " + failure.reason + " (" +
               platform::OpenFailureCode(failure) + ")");
  const std::string hint = platform::OpenFailureHint(failure);
  if (!hint.empty()) {
    console.Line("  hint: " + hint);
  }
}

std::string ConsoleWizardView::PortStatusText() {
  return status_;
}

void ConsoleWizardView::SetPortStatusText(const std::string& text) {
  status_ = text;
  Console::Instance().Status(text);
  if (text == kPortFailedStatus) {
    ExplainOpenFailure(*line_, portName_);
  }
}

void ConsoleWizardView::SetDownloadProgress(int32_t percent) {
  Console::Instance().Progress("Download to SD-Ram", percent);
}

void ConsoleWizardView::SetBurnProgress(int32_t percent) {
  Console::Instance().Progress("Burn Flash", percent);
}

void ConsoleWizardView::SetBackupProgress(int32_t percent) {
  Console::Instance().Progress("Backup", percent);
}

void ConsoleWizardView::SetVerifyProgress(int32_t percent) {
  Console::Instance().Progress("Verify", percent);
}

void ConsoleWizardView::ShowMessage(const MessageBoxText& message) {
  Console::Instance().Message(message);
}

void ConsoleWizardView::Post(WorkerMessage message, const UpgradeJob& /*job*/,
                             std::optional<std::string> first, std::optional<std::string> second) {
  for (const std::optional<std::string>& text : {first, second}) {
    if (text) {
      Console::Instance().Line(*text);
    }
  }
  if (message == UM_DOWNLOAD_FAILED && first == kPortFailedStatus) {
    ExplainOpenFailure(*line_, portName_);
  }
}

void ConsoleUploadView::ShowStep(UploadStep step) {
  Console::Instance().Line(StepText(step));
}

void ConsoleUploadView::SetUploadProgress(int32_t percent) {
  Console::Instance().Progress("Upload", percent);
}

void ConsoleUploadView::ShowMessage(const MessageBoxText& message) {
  Console::Instance().Message(message);
  if (message.text == kPortFailedBox) {
    ExplainOpenFailure(*line_, portName_);
  }
}

void ConsoleDialogs::ShowMessage(const MessageBoxText& message) {
  Console::Instance().Message(message);
}

std::optional<std::string> ConsoleDialogs::AskOpenFile(const std::string& /*filter*/) {
  return file_;
}

std::optional<std::string> ConsoleDialogs::AskSaveFile(const std::string& /*filter*/,
                                                       const std::string& /*defaultExtension*/) {
  return std::nullopt;
}

}  // namespace cli
