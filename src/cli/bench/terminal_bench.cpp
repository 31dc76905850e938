/*
 * Runs the bench with a terminal front end. One port reports through a Console, and several ports
 * report through a Board with a BoardReporter each. With json, each port's reporter is wrapped in
 * a JsonProgress that also prints rate-limited progress events. The bench calls the front's hooks
 * as ports wait for, start and finish boxes, and RunBenchOnTerminal then prints held answers and a
 * summary and turns the tally into an exit status. PortReporter must run for a port before its
 * other hooks, because it creates that port's reporters.
 */
#include "cli/bench/terminal_bench.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "cli/bench/bench_text.h"
#include "cli/bench/board_reporter.h"
#include "cli/output/console.h"
#include "cli/output/json.h"
#include "cli/system/system_console.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// A port's JSON progress lines are at least this far apart.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

// A port's reporter with JSON progress lines besides, for the box under way.
class JsonProgress final : public Reporter {
 public:
  JsonProgress(Reporter& human, const std::string& port) : human_(human), port_(port) {}

  // Resetting lastJson_ lets the new box's first progress print at once, instead of being held
  // back by the last box's timing.
  void StartBox(unsigned box) {
    box_ = box;
    lastJson_.reset();
  }
  void Progress(Phase phase, int32_t percent) override {
    human_.Progress(phase, percent);
    const Clock::time_point now = Clock::now();
    // The human reporter gets every report; only the JSON lines are thinned to one per
    // kProgressEvery for the port.
    if (lastJson_ && now - *lastJson_ < kProgressEvery) {
      return;
    }
    lastJson_ = now;
    PrintJsonLine(JsonEvent("progress", &port_)
                      .AddNumber("box", box_)
                      .AddString("phase", PhaseKey(phase))
                      .AddNumber("percent", percent));
  }
  void Status(const std::string& text) override { human_.Status(text); }
  void ProbeTry(int32_t tryNumber) override { human_.ProbeTry(tryNumber); }
  void Line(const std::string& text) override { human_.Line(text); }
  void Message(const MessageBoxText& message) override { human_.Message(message); }
  void Answer(const std::string& text) override { human_.Answer(text); }

 private:
  Reporter& human_;
  // This is a reference, so the port name must outlive this reporter.
  const std::string& port_;
  unsigned box_ = 0;
  std::optional<Clock::time_point> lastJson_;
};

// A box's result in a few words, for its port's line.
std::string ResultText(const BoxResult& result, bool numbered) {
  // For box 3 that succeeded, with numbered set, the text starts "box 3 done in " and the seconds
  // follow. A failed box reads "FAILED after " instead, and a non-empty reason is added after a
  // colon.
  std::string text = numbered ? "box " + std::to_string(result.box) + " " : "";
  text += (result.status == kSucceeded ? "done in " : "FAILED after ") +
          Decimals(result.seconds, 1) + " s";
  const std::string reason = ResultReason(result);
  if (!reason.empty()) {
    text += ": " + reason;
  }
  return text;
}

JsonObject JsonFailure(const ErrorFields& failure) {
  JsonObject object;
  object.AddString("module", failure.module)
      .AddString("operate", failure.operate)
      .AddString("error", failure.error)
      .AddString("remark", failure.remark);
  return object;
}

// The terminal of a bench: one port's console, or the board of several, and JSON lines.
class TerminalFront final : public BenchFront {
 public:
  TerminalFront(const std::vector<platform::PortChoice>& ports, const std::string& command,
                bool json, bool wait);

  Reporter& PortReporter(size_t port, const std::shared_ptr<Link>& line) override;
  void AwaitingBox(size_t port) override;
  void AwaitingLeaving(size_t port) override;
  void BoxStarted(size_t port, unsigned box) override;
  void BoxFinished(size_t port, const BoxResult& result) override;
  void Complaint(size_t port, const std::string& text) override;

  void PrintAnswers() const;
  void PrintSummary(const BenchTally& tally) const;

 private:
  bool Several() const { return ports_.size() > 1; }
  Reporter& Human(size_t port);
  void PrintJsonResult(size_t port, const BoxResult& result) const;

  const std::vector<platform::PortChoice>& ports_;
  const std::string& command_;
  const bool json_;
  const bool wait_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Board> board_;
  std::vector<std::unique_ptr<BoardReporter>> boardReporters_;
  std::vector<std::unique_ptr<JsonProgress>> jsonProgress_;
};

TerminalFront::TerminalFront(const std::vector<platform::PortChoice>& ports,
                             const std::string& command, bool json, bool wait)
    : ports_(ports), command_(command), json_(json), wait_(wait), jsonProgress_(ports.size()) {
  // One port needs no board, because its console takes the reporter calls directly.
  if (!Several()) {
    console_ = std::make_unique<Console>(json_);
    return;
  }
  std::vector<std::string> names;
  for (const platform::PortChoice& port : ports_) {
    names.push_back(port.name);
  }
  board_ = std::make_unique<Board>(names, StandardErrorIsTerminal(), TerminalWidth());
  // The slots stay empty until PortReporter fills them, since each reporter needs its port's link.
  boardReporters_.resize(ports_.size());
}

Reporter& TerminalFront::Human(size_t port) {
  // With several ports, the slot must already hold the reporter that PortReporter made.
  return Several() ? static_cast<Reporter&>(*boardReporters_[port]) : *console_;
}

Reporter& TerminalFront::PortReporter(size_t port, const std::shared_ptr<Link>& line) {
  if (Several()) {
    boardReporters_[port] = std::make_unique<BoardReporter>(*board_, port, line);
  }
  if (!json_) {
    return Human(port);
  }
  // Wraps the human reporter so both get every call; the bench is handed the wrapper.
  jsonProgress_[port] = std::make_unique<JsonProgress>(Human(port), ports_[port].name);
  return *jsonProgress_[port];
}

void TerminalFront::AwaitingBox(size_t port) {
  Human(port).PortState("waiting for a box");
  if (json_) {
    PrintJsonLine(JsonEvent("waiting", &ports_[port].name));
  }
}

void TerminalFront::AwaitingLeaving(size_t port) {
  Human(port).PortState("waiting for the box to be taken away");
}

void TerminalFront::BoxStarted(size_t port, unsigned box) {
  if (!json_) {
    return;
  }
  // Needs the wrapper that PortReporter made in json mode.
  jsonProgress_[port]->StartBox(box);
  PrintJsonLine(
      JsonEvent("start", &ports_[port].name).AddNumber("box", box).AddString("command", command_));
}

void TerminalFront::BoxFinished(size_t port, const BoxResult& result) {
  // A single port without wait shows no result line here. With wait, the box number leads the line
  // and tells successive boxes apart.
  if (Several() || wait_) {
    Human(port).PortState(ResultText(result, wait_));
  }
  if (json_) {
    PrintJsonResult(port, result);
  }
}

void TerminalFront::Complaint(size_t port, const std::string& text) {
  // With several ports, the complaint scrolls above the board instead of replacing the port's
  // line.
  Human(port).Line(std::string(kProgramName) + ": " + text);
}

void TerminalFront::PrintJsonResult(size_t port, const BoxResult& result) const {
  JsonObject object = JsonResult(&ports_[port].name, command_, result.status, result.facts);
  object.AddNumber("box", result.box)
      .AddFixed("seconds", result.seconds, 3)
      .AddNumber("bytes_sent", result.bytesSent);
  // error and message are null rather than absent, so every result line carries the same keys.
  if (result.failure) {
    object.AddRaw("error", JsonFailure(*result.failure).Text());
  } else {
    object.AddNull("error");
  }
  if (result.message) {
    object.AddString("message", *result.message);
  } else {
    object.AddNull("message");
  }
  PrintJsonLine(object);
}

void TerminalFront::PrintAnswers() const {
  for (size_t i = 0; i < ports_.size(); ++i) {
    // Reads each port's BoardReporter, so this only serves runs on several ports after every port
    // got its reporter.
    const std::string& answers = boardReporters_[i]->Answers();
    if (!answers.empty()) {
      // With json, standard output carries the JSON lines, so the answers go to standard error.
      std::ostream& out = json_ ? std::cerr : std::cout;
      out << "== " << ports_[i].name << " ==\n" << answers << std::flush;
    }
  }
}

void TerminalFront::PrintSummary(const BenchTally& tally) const {
  const unsigned boxes = tally.succeeded + tally.failed;
  // One box reads "1 box: 1 done, 0 failed"; any other count says "boxes".
  std::cerr << boxes << (boxes == 1 ? " box: " : " boxes: ") << tally.succeeded << " done, "
            << tally.failed << " failed\n"
            << std::flush;
  if (json_) {
    PrintJsonLine(JsonEvent("summary", nullptr)
                      .AddNumber("boxes", boxes)
                      .AddNumber("succeeded", tally.succeeded)
                      .AddNumber("failed", tally.failed));
  }
}

}  // namespace

ExitStatus RunBenchOnTerminal(const std::vector<platform::PortChoice>& ports,
                              const UpgradeSettingsRecord& settings, const std::string& command,
                              const PortJob& job, BenchOptions options, bool json) {
  // Lives until the bench returns; options.stop takes the interrupt token that each port checks.
  const InterruptHandling interrupts;
  options.stop = InterruptToken();
  TerminalFront front(ports, command, json, options.wait);
  const BenchTally tally = RunBench(ports, settings, command, job, options, front);
  // Several ports print their held answers and always a summary. One port without wait returns the
  // job's own status and prints no summary.
  if (ports.size() > 1) {
    front.PrintAnswers();
  } else if (!options.wait) {
    return tally.lastStatus;
  }
  front.PrintSummary(tally);
  // A run stopped short fails: count 5 with 3 boxes done gives kFailed even when all 3 succeeded.
  // Without count, any number of boxes meets it.
  const bool countMet = !options.count || tally.succeeded + tally.failed >= *options.count;
  return tally.failed == 0 && countMet ? kSucceeded : kFailed;
}

}  // namespace cli
