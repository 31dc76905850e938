/*
 * Implements the terminal reporter. Bars, statuses and probe dots go to standard error; when that
 * is a terminal they are redrawn in place on one open line, otherwise they are printed as whole
 * lines. Answers go to the stream chosen at construction. Every public method takes the one mutex.
 * Status, Line, Message and Answer first call EndOpenLine, which closes a redrawn line and forgets
 * the phase, last percent and status, so the next bar starts fresh.
 */
#include "cli/output/console.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/output/terminal_text.h"
#include "cli/system/system_console.h"

namespace cli {
namespace {

constexpr int32_t kBarWidth = 30;

// Texts can carry a box's or an image's names and versions: lines and tabs are all of their
// layout that reaches the terminal.
std::string ForTerminal(const std::string& text) {
  return Escaped(text, "\n\t");
}

std::string Bar(const std::string& label, int32_t percent) {
  // The fill is clamped but the printed number is not: 45 gives 45*30/100 = 13 '#' and 17 spaces.
  const int32_t filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
  std::string bar = label + " [" + std::string(size_t(filled), '#') +
                    std::string(size_t(kBarWidth - filled), ' ') + "] ";
  const std::string number = std::to_string(percent);
  // Pads the number to three characters, so "  5%", " 45%" and "100%" end in the same column.
  return bar + std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "%";
}

}  // namespace

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

Console::Console(bool answersOnStandardError)
    : terminal_(StandardErrorIsTerminal()), answers_(answersOnStandardError ? stderr : stdout) {}

void Console::EndOpenLine() {
  if (lineOpen_) {
    std::cerr << '\n';
    lineOpen_ = false;
  }
  // Clearing the phase and setting lastPercent_ to -1 makes the next Progress treat its first
  // percent as new, even within the same phase.
  phase_.reset();
  lastPercent_ = -1;
  status_.clear();
}

void Console::Redraw(const std::string& text) {
  // The carriage return goes back to the start of the line and "\x1b[K" erases what is left, so a
  // shorter text leaves no tail of a longer one.
  std::cerr << '\r' << text << "\x1b[K" << std::flush;
  lineOpen_ = true;
}

void Console::Progress(Phase phase, int32_t percent) {
  std::lock_guard lock(mutex_);
  if (phase != phase_) {
    EndOpenLine();
    phase_ = phase;
  }
  const std::string label = PhaseLabel(phase);
  // A repeated percent draws nothing, on a terminal or off.
  if (percent == lastPercent_) {
    return;
  }
  if (terminal_) {
    Redraw(Bar(label, percent));
  } else if (lastPercent_ < 0 || percent / kPlainLineStep != lastPercent_ / kPlainLineStep) {
    std::cerr << label << ": " << percent << "%\n";
  }
  lastPercent_ = percent;
}

void Console::Status(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndOpenLine();
  if (terminal_) {
    Redraw(ForTerminal(text));
  } else if (!text.empty()) {
    std::cerr << ForTerminal(text) << '\n';
  }
  status_ = text;
}

void Console::ProbeTry(int32_t tryNumber) {
  std::lock_guard lock(mutex_);
  if (terminal_ && tryNumber > 0) {
    // The status is redrawn with one dot per try: try 3 under status "Probe" shows "Probe...".
    // Tries of 0 or less, and any try off a terminal, draw nothing.
    Redraw(ForTerminal(status_ + std::string(static_cast<size_t>(tryNumber), '.')));
  }
}

void Console::Line(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndOpenLine();
  std::cerr << ForTerminal(text) << '\n';
}

void Console::Message(const MessageBoxText& message) {
  std::lock_guard lock(mutex_);
  EndOpenLine();
  const std::string caption = message.caption.empty() ? kProgramName : message.caption;
  std::cerr << ForTerminal(caption) << ": " << ForTerminal(PlainLines(message.text)) << '\n';
}

void Console::Answer(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndOpenLine();
  // Written and flushed at once, after any open line has been ended.
  std::fputs(ForTerminal(text).c_str(), answers_);
  std::fflush(answers_);
}

}  // namespace cli
