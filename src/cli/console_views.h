#pragma once

#include <memory>
#include <optional>
#include <string>

#include "image/dialog_service.h"
#include "reporter.h"
#include "workflow/job_line.h"
#include "workflow/wizard_view.h"

namespace cli {

// The wizard's controls on a terminal: the port page's status line, the two progress bars and
// the message boxes. Keeps the worker's final message for the run to act on.
class ConsoleWizardView final : public WizardView {
 public:
  // line and portName: whose port's open failure is explained.
  ConsoleWizardView(std::shared_ptr<Link> line, std::string portName, Reporter& reporter)
      : line_(std::move(line)), portName_(std::move(portName)), reporter_(reporter) {}

  std::string PortStatusText() override;
  void SetPortStatusText(const std::string& text) override;
  void SetDownloadProgress(int32_t percent) override;
  void SetBurnProgress(int32_t percent) override;
  void SetBackupProgress(int32_t percent) override;
  void SetVerifyProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void Post(WorkerMessage message, const UpgradeJob& job, std::optional<std::string> first,
            std::optional<std::string> second) override;

 private:
  std::shared_ptr<Link> line_;
  std::string portName_;
  Reporter& reporter_;
  std::string status_;
};

// The upload panel on a terminal: one line per step, a bar for the dump.
class ConsoleUploadView final : public UploadView {
 public:
  explicit ConsoleUploadView(Reporter& reporter) : reporter_(reporter) {}

  void ShowStep(UploadStep step) override;
  void SetUploadProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void ShowFinishButton() override { finished_ = true; }

  bool Finished() const { return finished_; }

 private:
  Reporter& reporter_;
  bool finished_ = false;
};

// The dialogs a chunk-file choice asks for, answered from the command line: the file is the
// one the user named, and message boxes become lines on the terminal.
class ConsoleDialogs final : public DialogService {
 public:
  ConsoleDialogs(std::string file, Reporter& reporter)
      : file_(std::move(file)), reporter_(reporter) {}
  void ShowMessage(const MessageBoxText& message) override;
  // The command line asks nothing it was not told: no.
  bool AskYesNo(const MessageBoxText& /*question*/) override { return false; }
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;

 private:
  std::string file_;
  Reporter& reporter_;
};

// Why the line's serial port (as the user named it) did not open, as the operating system said,
// with what usually helps.
void ExplainOpenFailure(Link& line, const std::string& portName, Reporter& reporter);

}  // namespace cli
