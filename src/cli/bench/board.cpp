#include "cli/bench/board.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "cli/output/terminal_text.h"

namespace cli {
namespace {

// Tabs as the spaces a terminal would show, so that a line's length is its width.
std::string WithoutTabs(const std::string& text) {
  constexpr size_t kTabStop = 8;
  std::string spaced;
  for (const char c : text) {
    if (c == '\t') {
      spaced.append(kTabStop - spaced.size() % kTabStop, ' ');
    } else {
      spaced.push_back(c);
    }
  }
  return spaced;
}

// text cut to at most width bytes, never inside a UTF-8 character; tabs count as spaces.
std::string Clipped(std::string text, size_t width) {
  text = WithoutTabs(text);
  if (text.size() <= width) {
    return text;
  }
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  return text;
}

}  // namespace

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
    std::cerr << "\x1b[" << ports_.size() << "A";
  }
  for (size_t i = 0; i < ports_.size(); ++i) {
    const std::string name = ports_[i] + std::string(nameWidth_ - ports_[i].size(), ' ');
    std::cerr << '\r' << Clipped(name + "  " + states_[i], width_) << "\x1b[K\n";
  }
  std::cerr << std::flush;
  drawn_ = true;
}

void Board::Show(size_t port, const std::string& state, bool worthALine) {
  std::lock_guard lock(mutex_);
  // A state can carry a box's names and versions: tabs are all of their layout that is kept.
  std::string shown = Escaped(state, "\t");
  if (shown == states_[port]) {
    return;
  }
  states_[port] = std::move(shown);
  if (terminal_) {
    Draw();
  } else if (worthALine) {
    std::cerr << Named(port, states_[port]) << '\n' << std::flush;
  }
}

void Board::Keep(size_t port, const std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  if (terminal_ && drawn_) {
    std::cerr << "\x1b[" << ports_.size() << "A";
  }
  for (const std::string& line : lines) {
    const std::string named = Named(port, Escaped(line, "\t"));
    std::cerr << (terminal_ ? '\r' + Clipped(named, width_) + "\x1b[K" : named) << '\n';
  }
  if (terminal_) {
    drawn_ = false;
    Draw();
  }
  std::cerr << std::flush;
}

}  // namespace cli
