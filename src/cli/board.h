#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reporter.h"
#include "workflow/job_line.h"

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

// One port's reporter on the board. Its answers wait for the end of the bench.
class BoardReporter final : public Reporter {
 public:
  BoardReporter(Board& board, size_t port, std::shared_ptr<Link> line)
      : board_(board), port_(port), line_(std::move(line)) {}

  void Progress(Phase phase, int32_t percent) override;
  void Status(const std::string& text) override;
  void Line(const std::string& text) override;
  void Message(const MessageBoxText& message) override;
  void Answer(const std::string& text) override { answers_ += text; }

  void PortState(const std::string& text) override { board_.Show(port_, text, true); }
  const std::string& Answers() const { return answers_; }

 private:
  using Clock = std::chrono::steady_clock;

  Board& board_;
  const size_t port_;
  std::shared_ptr<Link> line_;
  std::optional<Phase> phase_;
  int32_t percent_ = -1;
  Clock::time_point phaseStart_;
  uint64_t bytesAtStart_ = 0;
  std::string status_;
  std::string answers_;
};

}  // namespace cli
