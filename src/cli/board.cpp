/*
 * Draws the shared port board on standard error and feeds it from each port's BoardReporter. Show
 * and Keep hold the board's mutex, so port threads may call them at once. On a terminal they
 * redraw every port line in place, and on a plain stream they print only changes worth a line.
 * BoardReporter builds the line from phase, percent, rate and time left, and it turns a probe
 * status's growing dots into a try count.
 */
#include "board.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "console.h"

namespace cli {
namespace {

// Without a terminal a bar is a line each time it passes a tenth.
constexpr int32_t kLineStep = 10;
// A rate and a time left are guesses until a step has run this long.
constexpr std::chrono::milliseconds kSteadyAfter{500};

// text cut to at most width bytes, never inside a UTF-8 character.
std::string Clipped(std::string text, size_t width) {
  if (text.size() <= width) {
    return text;
  }
  size_t end = width;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte:
  // "abcdé" cut to 5 keeps "abcd".
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

std::string Rate(double bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000);
  return text;
}

std::string Duration(double seconds) {
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// A probe's status grows a dot a try; the board counts the tries instead, which keeps its lines
// short.
std::string ProbeState(const std::string& status) {
  // Counts trailing dots: "Probing ..." has 3 and becomes "Probing (try 3)". Text with no dots, or
  // made only of dots, is returned unchanged.
  const size_t dots = status.size() - (status.find_last_not_of('.') + 1);
  if (dots == 0 || dots == status.size()) {
    return status;
  }
  std::string prefix = status.substr(0, status.size() - dots);
  while (!prefix.empty() && prefix.back() == ' ') {
    prefix.pop_back();
  }
  return prefix + " (try " + std::to_string(dots) + ")";
}

}  // namespace

// Lines stop one column short of the given width, and a width under 20 counts as 20. Names are
// padded to the longest so the states line up.
Board::Board(std::vector<std::string> ports, bool terminal, size_t width)
    : ports_(std::move(ports)), terminal_(terminal), width_(std::max<size_t>(width, 20) - 1) {
  for (const std::string& port : ports_) {
    nameWidth_ = std::max(nameWidth_, port.size());
  }
  states_.assign(ports_.size(), "");
}

std::string Board::Named(size_t port, const std::string& text) const {
  return ports_[port] + ": " + text;
}

void Board::Draw() {
  if (drawn_) {
    // After the first draw, the cursor moves up one line per port so the board is overwritten in
    // place.
    std::cerr << "\x1b[" << ports_.size() << "A";
  }
  for (size_t i = 0; i < ports_.size(); ++i) {
    const std::string name = ports_[i] + std::string(nameWidth_ - ports_[i].size(), ' ');
    // Each line starts at column 0 and ends with clear-to-end-of-line, so a shorter state leaves
    // nothing of the longer one behind.
    std::cerr << '\r' << Clipped(name + "  " + states_[i], width_) << "\x1b[K\n";
  }
  std::cerr << std::flush;
  drawn_ = true;
}

void Board::Show(size_t port, const std::string& state, bool worthALine) {
  std::lock_guard lock(mutex_);
  if (state == states_[port]) {
    return;
  }
  states_[port] = state;
  // On a terminal every change redraws, whatever worthALine says.
  if (terminal_) {
    Draw();
  } else if (worthALine) {
    std::cerr << Named(port, state) << '\n' << std::flush;
  }
}

void Board::Keep(size_t port, const std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  if (terminal_ && drawn_) {
    // Kept lines are written over the board. drawn_ is then cleared so Draw prints the board fresh
    // below them instead of moving up again.
    std::cerr << "\x1b[" << ports_.size() << "A";
  }
  for (const std::string& line : lines) {
    const std::string named = Named(port, line);
    std::cerr << (terminal_ ? '\r' + Clipped(named, width_) + "\x1b[K" : named) << '\n';
  }
  if (terminal_) {
    drawn_ = false;
    Draw();
  }
  std::cerr << std::flush;
}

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
  // With kLineStep 10, going from 19% to 20% prints a line, but 21% through 29% do not.
  const bool worthALine = newPhase || percent / kLineStep != percent_ / kLineStep;
  percent_ = percent;
  std::string state = std::string(PhaseLabel(phase)) + " " + std::to_string(percent) + "%";
  const std::chrono::duration<double> elapsed = now - phaseStart_;
  if (now - phaseStart_ >= kSteadyAfter) {
    state += "  " + Rate(double(bytes - bytesAtStart_) / elapsed.count());
    if (percent > 0 && percent < 100) {
      // Example: 30 s at 25% leaves 30 * 75 / 25 = 90 s, shown as "1:30 left".
      state += "  " + Duration(elapsed.count() * (100 - percent) / percent) + " left";
    }
  }
  board_.Show(port_, state, worthALine);
}

void BoardReporter::Status(const std::string& text) {
  // True when the new text only adds dots to the last one, as a probe does on each try; it must be
  // checked before status_ is overwritten.
  const bool moreDots = !status_.empty() && text.starts_with(status_) &&
                        text.find_first_not_of('.', status_.size()) == std::string::npos;
  status_ = text;
  phase_.reset();
  percent_ = -1;
  if (!text.empty()) {
    // A probe's extra dots update the line on a terminal but print no new plain line.
    board_.Show(port_, ProbeState(text), !moreDots);
  }
}

void BoardReporter::Line(const std::string& text) {
  board_.Keep(port_, {text});
}

void BoardReporter::Message(const MessageBoxText& message) {
  const std::string caption = message.caption.empty() ? kProgramName : message.caption;
  std::vector<std::string> lines{caption + ":"};
  const std::string text = PlainLines(message.text);
  // Empty text still yields one empty indented line under the caption.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back("    " + text.substr(at, end - at));
    at = end + 1;
  }
  board_.Keep(port_, lines);
}

}  // namespace cli
