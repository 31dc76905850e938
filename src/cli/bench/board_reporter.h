/*
 * Declares the reporter that keeps one port's progress on a shared Board, times its phases and
 * holds its answers back until the bench ends.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "cli/bench/board.h"
#include "cli/output/reporter.h"
#include "workflow/job_line.h"

namespace cli {

// One port's reporter on the board. Its answers wait for the end of the bench.
class BoardReporter final : public Reporter {
 public:
  BoardReporter(Board& board, size_t port, std::shared_ptr<Link> line)
      : board_(board), port_(port), line_(std::move(line)) {}

  void Progress(Phase phase, int32_t percent) override;
  void Status(const std::string& text) override;
  void ProbeTry(int32_t tryNumber) override;
  void Line(const std::string& text) override;
  void Message(const MessageBoxText& message) override;
  // Answers are appended in the order they arrive, with nothing between them.
  void Answer(const std::string& text) override { answers_ += text; }

  // Always worth a line, so plain streams print every port state.
  void PortState(const std::string& text) override { board_.Show(port_, text, true); }
  const std::string& Answers() const { return answers_; }

 private:
  using Clock = std::chrono::steady_clock;

  Board& board_;
  const size_t port_;
  // Its traffic counts give the bytes behind the rate.
  std::shared_ptr<Link> line_;
  // Empty until the first Progress and again after each Status, so the next Progress counts as a
  // new phase.
  std::optional<Phase> phase_;
  int32_t percent_ = -1;
  Clock::time_point phaseStart_;
  uint64_t bytesAtStart_ = 0;
  std::string status_;
  std::string answers_;
};

}  // namespace cli
