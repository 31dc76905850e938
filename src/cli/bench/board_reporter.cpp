/*
 * Turns one port's reporter calls into its line on the shared Board, or into lines kept above the
 * board. Progress times each phase from its first report and compares the link's byte count then
 * and now. Once the phase has run a while, it adds a rate and a time left. Status stores the text
 * that ProbeTry later shows with a try count, and it clears the phase so the next Progress starts
 * afresh.
 */
#include "cli/bench/board_reporter.h"

#include <algorithm>
#include <cstdio>

#include "cli/output/console.h"

namespace cli {
namespace {

// A rate and a time left are guesses until a step has run this long.
constexpr std::chrono::milliseconds kSteadyAfter{500};

std::string Rate(double bytesPerSecond) {
  char text[32];
  // 2500 bytes a second shows as "2.5 kB/s".
  std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000);
  return text;
}

std::string Duration(double seconds) {
  // Rounds to the nearest second: 89.6 becomes 90, shown as "1:30".
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// The board counts a probe's tries rather than drawing a dot for each, which keeps its lines
// short.
std::string ProbeState(std::string status, int32_t tryNumber) {
  while (!status.empty() && status.back() == ' ') {
    status.pop_back();
  }
  return status + " (try " + std::to_string(tryNumber) + ")";
}

}  // namespace

void BoardReporter::Progress(Phase phase, int32_t percent) {
  const Clock::time_point now = Clock::now();
  const LineTraffic traffic = Traffic(*line_);
  const uint64_t bytes = traffic.sent + traffic.received;
  const bool newPhase = phase != phase_;
  if (newPhase) {
    phase_ = phase;
    phaseStart_ = now;
    bytesAtStart_ = bytes;
  }
  // Plain streams get a line only when the phase changes or the percent moves into another
  // multiple of kPlainLineStep.
  const bool worthALine = newPhase || percent / kPlainLineStep != percent_ / kPlainLineStep;
  percent_ = percent;
  std::string state = std::string(PhaseLabel(phase)) + " " + std::to_string(percent) + "%";
  const std::chrono::duration<double> elapsed = now - phaseStart_;
  // Waiting for kSteadyAfter also keeps elapsed above zero, so the rate never divides by zero.
  if (now - phaseStart_ >= kSteadyAfter) {
    state += "  " + Rate(double(bytes - bytesAtStart_) / elapsed.count());
    if (percent > 0 && percent < 100) {
      // Time left assumes a steady pace: 30 s at 25% gives 30 * 75 / 25 = 90 s. 0% is skipped
      // because it would divide by zero, and 100% is skipped because nothing is left.
      state += "  " + Duration(elapsed.count() * (100 - percent) / percent) + " left";
    }
  }
  board_.Show(port_, state, worthALine);
}

void BoardReporter::Status(const std::string& text) {
  status_ = text;
  phase_.reset();
  percent_ = -1;
  if (!text.empty()) {
    board_.Show(port_, text, true);
  }
}

void BoardReporter::ProbeTry(int32_t tryNumber) {
  if (!status_.empty()) {
    // Not worth a line, or a plain stream would print every try.
    board_.Show(port_, ProbeState(status_, tryNumber), false);
  }
}

void BoardReporter::Line(const std::string& text) {
  board_.Keep(port_, {text});
}

void BoardReporter::Message(const MessageBoxText& message) {
  const std::string caption = message.caption.empty() ? kProgramName : message.caption;
  std::vector<std::string> lines{caption + ":"};
  const std::string text = PlainLines(message.text);
  // The loop runs until at passes the size, so empty text or a trailing newline adds an empty
  // indented line; "a\nb" gives "    a" and "    b".
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back("    " + text.substr(at, end - at));
    at = end + 1;
  }
  board_.Keep(port_, lines);
}

}  // namespace cli
