#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/dialog_service.h"
#include "workflow/job_events.h"

namespace cli {

// A bar's label, as the wizard's pages name the step.
const char* PhaseLabel(Phase phase);
// The step's name in machine-readable results.
const char* PhaseKey(Phase phase);

// Without a terminal a bar is a line each time it passes a tenth.
inline constexpr int32_t kPlainLineStep = 10;

// A message box's text as lines on a terminal: error texts come with Windows line ends.
std::string PlainLines(const std::string& text);

// What a run learnt on its way, for the results a script reads.
struct RunFacts {
  std::optional<uint32_t> flashSize;
  std::optional<uint32_t> protocolVersion;
  // The image a write sent, or the file a dump wrote, as a SHA-256 in hexadecimal.
  std::optional<std::string> sha256;
  std::optional<std::string> file;  // the file a dump wrote
  // A JSON array of the chunks a table lists (info and image-info).
  std::optional<std::string> chunksJson;
  // What the tool itself last said against the run: a choice it refused, a cancel.
  std::optional<std::string> complaint;
  // Why a file the run wrote (a dump, a backup) could not be written, as the system put it.
  std::optional<std::string> fileProblem;
};

// Where one port's run tells what happens: the texts a user reads, the run's answer (the chunk
// table, the dump's path) and the facts behind its result. Called from the thread that runs
// the port's job.
class Reporter {
 public:
  virtual ~Reporter() = default;

  // A bar: the step and how far it is.
  virtual void Progress(Phase phase, int32_t percent) = 0;
  // What the job is doing now.
  virtual void Status(const std::string& text) = 0;
  // The probe's next try, under the status it runs with.
  virtual void ProbeTry(int32_t tryNumber) = 0;
  // A line of its own.
  virtual void Line(const std::string& text) = 0;
  // A message box: its caption (the program's name when empty) and its text.
  virtual void Message(const MessageBoxText& message) = 0;
  // The run's answer, whole lines: with one port and no --json, the program's standard output.
  virtual void Answer(const std::string& text) = 0;

  // What the port does between jobs (waits for a box, a box's result).
  virtual void PortState(const std::string& text) { Line(text); }

  RunFacts& Facts() { return facts_; }

 private:
  RunFacts facts_;
};

}  // namespace cli
