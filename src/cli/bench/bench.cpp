#include "cli/bench/bench.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/bench/bench_text.h"
#include "cli/bench/board_reporter.h"
#include "cli/output/console.h"
#include "cli/output/json.h"
#include "cli/system/system_console.h"
#include "platform/files.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// A port's JSON progress lines are at least this far apart.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);
// How often a waiting port tries the echo test.
constexpr auto kProbeEvery = std::chrono::milliseconds(500);
// A box has gone once its echo has stayed away this long: a box that restarts after its burn
// may answer for a moment.
constexpr auto kGoneAfter = std::chrono::seconds(3);

// What one box's job came to.
struct BoxResult {
  unsigned box = 0;
  ExitStatus status = kFailed;
  double seconds = 0;
  uint64_t bytesSent = 0;
  std::optional<ErrorFields> failure;  // the recorded failure that ended the job
  std::optional<std::string> message;  // the last message box's text, or the tool's complaint
  RunFacts facts;
};

// One box's reporter: the port's human reporter, with JSON progress lines besides and the last
// message kept for the result.
class BoxReporter final : public Reporter {
 public:
  BoxReporter(Reporter& human, const std::string* jsonPort, unsigned box)
      : human_(human), jsonPort_(jsonPort), box_(box) {}

  void Progress(Phase phase, int32_t percent) override {
    human_.Progress(phase, percent);
    const Clock::time_point now = Clock::now();
    if (jsonPort_ == nullptr || (lastJson_ && now - *lastJson_ < kProgressEvery)) {
      return;
    }
    lastJson_ = now;
    PrintJsonLine(JsonEvent("progress", jsonPort_)
                      .AddNumber("box", box_)
                      .AddString("phase", PhaseKey(phase))
                      .AddNumber("percent", percent));
  }
  void Status(const std::string& text) override { human_.Status(text); }
  void ProbeTry(int32_t tryNumber) override { human_.ProbeTry(tryNumber); }
  void Line(const std::string& text) override { human_.Line(text); }
  void Message(const MessageBoxText& message) override {
    human_.Message(message);
    lastMessage_ = PlainLines(message.text);
  }
  void Answer(const std::string& text) override { human_.Answer(text); }

  const std::optional<std::string>& LastMessage() const { return lastMessage_; }

 private:
  Reporter& human_;
  const std::string* const jsonPort_;
  const unsigned box_;
  std::optional<Clock::time_point> lastJson_;
  std::optional<std::string> lastMessage_;
};

std::string Decimals(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// A box's result in a few words, for its port's line.
std::string ResultText(const BoxResult& result, bool numbered) {
  std::string text = numbered ? "box " + std::to_string(result.box) + " " : "";
  text += (result.status == kSucceeded ? "done in " : "FAILED after ") +
          Decimals(result.seconds, 1) + " s";
  if (result.failure) {
    text += ": " + result.failure->operate + ": " + result.failure->error;
  } else if (result.message) {
    text += ": " + FirstLine(*result.message);
  }
  return text;
}

// The time now as ISO 8601 in UTC, to the second.
std::string UtcTimeNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  // Room for any value of the types printed, so that the compiler sees nothing can be cut.
  char text[72];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()));
  return text;
}

std::vector<std::string> CsvFields(const std::string& port, const std::string& command,
                                   const BoxResult& result) {
  const ErrorFields failure = result.failure.value_or(ErrorFields{});
  return {UtcTimeNow(),
          port,
          std::to_string(result.box),
          command,
          result.status == kSucceeded ? "ok" : "failed",
          Decimals(result.seconds, 3),
          result.facts.sha256.value_or(""),
          failure.module,
          failure.operate,
          failure.error,
          failure.remark};
}

const std::vector<std::string> kCsvHeading{"time",    "port",    "box",    "command",
                                           "result",  "seconds", "sha256", "module",
                                           "operate", "error",   "remark"};

bool IsMissingOrEmpty(const std::string& name) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(platform::FilePath(name), error);
  return error || size == 0;
}

JsonObject JsonFailure(const ErrorFields& failure) {
  JsonObject object;
  object.AddString("module", failure.module)
      .AddString("operate", failure.operate)
      .AddString("error", failure.error)
      .AddString("remark", failure.remark);
  return object;
}

// The runs on every port of a bench, and what they report.
class Bench {
 public:
  Bench(const std::vector<platform::PortChoice>& ports, const UpgradeSettingsRecord& settings,
        const std::string& command, const PortJob& job, const BenchOptions& options);

  ExitStatus Run();

 private:
  bool Several() const { return ports_.size() > 1; }
  Reporter& Human(size_t port);
  void RunPort(size_t port);
  std::optional<unsigned> AwaitBox(size_t port);
  std::optional<unsigned> ClaimBox();
  bool CountReached() const;
  void AwaitLeaving(size_t port);
  BoxResult RunBox(size_t port, unsigned box);
  void Report(size_t port, const BoxResult& result);
  void PrintJsonResult(size_t port, const BoxResult& result) const;
  void AppendCsvRow(size_t port, const BoxResult& result);
  void PrintAnswers() const;
  void PrintSummary() const;

  const std::vector<platform::PortChoice>& ports_;
  const UpgradeSettingsRecord& settings_;
  const std::string& command_;
  const PortJob& job_;
  const BenchOptions& options_;
  std::vector<std::string> fileNames_;  // each port's name in its files
  const std::optional<WriteJournal> journal_ = WriteJournal::ForUser();
  std::vector<std::shared_ptr<Link>> lines_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Board> board_;
  std::vector<std::unique_ptr<BoardReporter>> boardReporters_;
  std::atomic<unsigned> claimed_{0};
  std::mutex resultsMutex_;
  unsigned succeeded_ = 0;
  unsigned failed_ = 0;
  ExitStatus lastStatus_ = kSucceeded;
};

Bench::Bench(const std::vector<platform::PortChoice>& ports, const UpgradeSettingsRecord& settings,
             const std::string& command, const PortJob& job, const BenchOptions& options)
    : ports_(ports), settings_(settings), command_(command), job_(job), options_(options) {
  std::vector<std::string> names;
  for (const platform::PortChoice& port : ports_) {
    names.push_back(port.name);
  }
  fileNames_ = PortFileNames(names);
  for (const std::string& fileName : fileNames_) {
    lines_.push_back(
        MakeJobLine(settings_, Several() ? PortErrorLogName(fileName) : kErrorLogName));
  }
  if (!Several()) {
    console_ = std::make_unique<Console>(options_.json);
    return;
  }
  board_ = std::make_unique<Board>(names, StandardErrorIsTerminal(), TerminalWidth());
  for (size_t i = 0; i < ports_.size(); ++i) {
    boardReporters_.push_back(std::make_unique<BoardReporter>(*board_, i, lines_[i]));
  }
}

Reporter& Bench::Human(size_t port) {
  return Several() ? static_cast<Reporter&>(*boardReporters_[port]) : *console_;
}

ExitStatus Bench::Run() {
  const InterruptHandling interrupts;
  if (Several()) {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports_.size(); ++i) {
      threads.emplace_back(&Bench::RunPort, this, i);
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    PrintAnswers();
  } else {
    RunPort(0);
  }
  if (Several() || options_.wait) {
    PrintSummary();
  } else {
    return lastStatus_;
  }
  const bool countMet = !options_.count || succeeded_ + failed_ >= *options_.count;
  return failed_ == 0 && countMet ? kSucceeded : kFailed;
}

void Bench::RunPort(size_t port) {
  if (!options_.wait) {
    Report(port, RunBox(port, unsigned(port) + 1));
    return;
  }
  while (const std::optional<unsigned> box = AwaitBox(port)) {
    Report(port, RunBox(port, *box));
    AwaitLeaving(port);
  }
}

bool Bench::CountReached() const {
  return options_.count && claimed_.load() >= *options_.count;
}

std::optional<unsigned> Bench::ClaimBox() {
  unsigned claimed = claimed_.load();
  do {
    if (options_.count && claimed >= *options_.count) {
      return std::nullopt;
    }
  } while (!claimed_.compare_exchange_weak(claimed, claimed + 1));
  return claimed + 1;
}

std::optional<unsigned> Bench::AwaitBox(size_t port) {
  if (Interrupted() || CountReached()) {
    return std::nullopt;
  }
  Human(port).PortState("waiting for a box");
  if (options_.json) {
    PrintJsonLine(JsonEvent("waiting", &ports_[port].name));
  }
  while (!Interrupted() && !CountReached()) {
    if (BoxAnswers(*lines_[port], ports_[port])) {
      return ClaimBox();
    }
    std::this_thread::sleep_for(kProbeEvery);
  }
  return std::nullopt;
}

void Bench::AwaitLeaving(size_t port) {
  if (Interrupted() || CountReached()) {
    return;
  }
  Human(port).PortState("waiting for the box to be taken away");
  Clock::time_point silentSince = Clock::now();
  while (!Interrupted() && !CountReached() && Clock::now() - silentSince < kGoneAfter) {
    if (BoxAnswers(*lines_[port], ports_[port])) {
      silentSince = Clock::now();
    }
    std::this_thread::sleep_for(kProbeEvery);
  }
}

BoxResult Bench::RunBox(size_t port, unsigned box) {
  Link& line = *lines_[port];
  StartJobRecord(line);
  ApplyTransferFormat(line, settings_);
  const std::string* jsonPort = options_.json ? &ports_[port].name : nullptr;
  if (jsonPort != nullptr) {
    PrintJsonLine(
        JsonEvent("start", jsonPort).AddNumber("box", box).AddString("command", command_));
  }
  BoxReporter reporter(Human(port), jsonPort, box);
  const uint64_t sentBefore = Traffic(line).sent;
  const Clock::time_point start = Clock::now();
  BoxResult result;
  result.box = box;
  result.status = job_(
      Session{lines_[port], ports_[port], fileNames_[port], journal_, settings_, reporter}, box);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.bytesSent = Traffic(line).sent - sentBefore;
  result.facts = reporter.Facts();
  if (result.status != kSucceeded) {
    result.failure = JobFailure(line);
    result.message = reporter.LastMessage() ? reporter.LastMessage() : result.facts.complaint;
  }
  return result;
}

void Bench::Report(size_t port, const BoxResult& result) {
  if (Several() || options_.wait) {
    Human(port).PortState(ResultText(result, options_.wait));
  }
  if (options_.json) {
    PrintJsonResult(port, result);
  }
  std::lock_guard lock(resultsMutex_);
  (result.status == kSucceeded ? succeeded_ : failed_)++;
  lastStatus_ = result.status;
  if (options_.reportPath) {
    AppendCsvRow(port, result);
  }
}

void Bench::PrintJsonResult(size_t port, const BoxResult& result) const {
  JsonObject object = JsonResult(&ports_[port].name, command_, result.status, result.facts);
  object.AddNumber("box", result.box)
      .AddFixed("seconds", result.seconds, 3)
      .AddNumber("bytes_sent", result.bytesSent);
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

void Bench::AppendCsvRow(size_t port, const BoxResult& result) {
  const std::string& path = *options_.reportPath;
  std::string rows = IsMissingOrEmpty(path) ? CsvRow(kCsvHeading) : "";
  rows += CsvRow(CsvFields(ports_[port].name, command_, result));
  if (!platform::AppendText(path, rows)) {
    Human(port).Line(std::string(kProgramName) + ": cannot append to the report " + path);
  }
}

void Bench::PrintAnswers() const {
  for (size_t i = 0; i < ports_.size(); ++i) {
    const std::string& answers = boardReporters_[i]->Answers();
    if (!answers.empty()) {
      std::ostream& out = options_.json ? std::cerr : std::cout;
      out << "== " << ports_[i].name << " ==\n" << answers << std::flush;
    }
  }
}

void Bench::PrintSummary() const {
  const unsigned boxes = succeeded_ + failed_;
  std::cerr << boxes << (boxes == 1 ? " box: " : " boxes: ") << succeeded_ << " done, " << failed_
            << " failed\n"
            << std::flush;
  if (options_.json) {
    PrintJsonLine(JsonEvent("summary", nullptr)
                      .AddNumber("boxes", boxes)
                      .AddNumber("succeeded", succeeded_)
                      .AddNumber("failed", failed_));
  }
}

}  // namespace

ExitStatus RunBench(const std::vector<platform::PortChoice>& ports,
                    const UpgradeSettingsRecord& settings, const std::string& command,
                    const PortJob& job, const BenchOptions& options) {
  return Bench(ports, settings, command, job, options).Run();
}

}  // namespace cli
