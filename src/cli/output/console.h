#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "cli/output/reporter.h"
#include "image/dialog_service.h"

namespace cli {

inline constexpr const char* kProgramName = "stbflash-cli";

// "0x" and eight upper-case hexadecimal digits, as ids and offsets are shown.
std::string Hex(uint32_t value);

// The terminal the tool reports on (standard error) when it runs on one port; answers go to
// standard output unless asked otherwise. On a terminal a progress bar ("label [#####     ]  45%")
// and the probe's tries (a dot each) are redrawn in place; otherwise each change worth reading is
// a line of its own. Safe to use from the worker thread and the main thread.
class Console final : public Reporter {
 public:
  // answersOnStandardError: where answers go when standard output carries JSON lines.
  explicit Console(bool answersOnStandardError = false);

  void Progress(Phase phase, int32_t percent) override;
  void Status(const std::string& text) override;
  void ProbeTry(int32_t tryNumber) override;
  // Ends a bar or status redrawn in place first.
  void Line(const std::string& text) override;
  void Message(const MessageBoxText& message) override;
  void Answer(const std::string& text) override;

 private:
  void EndOpenLine();
  void Redraw(const std::string& text);

  std::mutex mutex_;
  const bool terminal_;
  std::FILE* const answers_;
  bool lineOpen_ = false;
  std::optional<Phase> phase_;
  int32_t lastPercent_ = -1;
  std::string status_;
};

}  // namespace cli
