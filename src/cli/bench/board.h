#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

// The terminal (standard error) of a run on several ports. On a terminal each port has a line
// of its own, redrawn in place (its step, percent, rate and time left, or its result), and the
// lines worth keeping (messages, results) scroll above them; otherwise every change worth
// reading is a plain line. Every line names its port. Safe to use from every port's thread.
class Board {
 public:
  // width: the terminal's columns; longer lines are cut to fit.
  Board(std::vector<std::string> ports, bool terminal, size_t width);

  // The port's line on the board; on a plain stream it is printed when worthALine.
  void Show(size_t port, const std::string& state, bool worthALine);
  // Lines kept above the board, in one piece, each after the port's name.
  void Keep(size_t port, const std::vector<std::string>& lines);

 private:
  std::string Named(size_t port, const std::string& text) const;
  void Draw();

  std::mutex mutex_;
  const std::vector<std::string> ports_;
  const bool terminal_;
  const size_t width_;
  size_t nameWidth_ = 0;
  std::vector<std::string> states_;
  bool drawn_ = false;
};

}  // namespace cli
