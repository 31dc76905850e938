#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "image/dialog_service.h"

namespace cli {

inline constexpr const char* kProgramName = "stbflash-cli";

// "0x" and eight upper-case hexadecimal digits, as ids and offsets are shown.
std::string Hex(uint32_t value);

// The terminal the tool reports on (standard error). On a terminal a progress bar and the
// probe's dots are redrawn in place; otherwise each change worth reading is a line of its own.
// Safe to use from the worker thread and the main thread.
class Console {
 public:
  static Console& Instance();

  // A progress bar: "label [#####     ]  45%".
  void Progress(const std::string& label, int32_t percent);
  // A status text that may grow by appended dots while a probe runs.
  void Status(const std::string& text);
  // A line of its own (ends a bar or status redrawn in place first).
  void Line(const std::string& text);
  // A message box: its caption (the program's name when empty) and its text.
  void Message(const MessageBoxText& message);

 private:
  Console();
  void EndOpenLine();
  void Redraw(const std::string& text);

  std::mutex mutex_;
  bool terminal_;
  bool lineOpen_ = false;
  std::string progressLabel_;
  int32_t lastPercent_ = -1;
  std::string status_;
};

}  // namespace cli
