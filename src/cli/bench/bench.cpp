/*
 * Runs one job on each of a bench's ports, each port on its own thread when there are several, and
 * collects every box's result. Without waiting, a port handles one box; with waiting, it loops
 * AwaitBox, RunBox, Report and AwaitLeaving until a stop request or the box count ends it. Box
 * numbers come from one atomic counter shared by all ports, so a count caps the total across
 * ports. The tally and the CSV report are shared as well and written under one mutex, while lines,
 * reporters and file names are all made before any thread starts.
 */
#include "cli/bench/bench.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cli/bench/bench_text.h"
#include "platform/files.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting port tries the echo test.
constexpr auto kProbeEvery = std::chrono::milliseconds(500);
// A box has gone once its echo has stayed away this long: a box that restarts after its burn
// may answer for a moment.
constexpr auto kGoneAfter = std::chrono::seconds(3);

// A box's reporter: the port's, with the last message kept for the box's result.
class KeptMessages final : public Reporter {
 public:
  // Forwards each call unchanged to the port's reporter. Only Message also keeps its text as plain
  // lines, so that RunBox can give a failed box the last message shown.
  explicit KeptMessages(Reporter& port) : port_(port) {}

  void Progress(Phase phase, int32_t percent) override { port_.Progress(phase, percent); }
  void Status(const std::string& text) override { port_.Status(text); }
  void ProbeTry(int32_t tryNumber) override { port_.ProbeTry(tryNumber); }
  void Line(const std::string& text) override { port_.Line(text); }
  void Message(const MessageBoxText& message) override {
    port_.Message(message);
    lastMessage_ = PlainLines(message.text);
  }
  void Answer(const std::string& text) override { port_.Answer(text); }

  const std::optional<std::string>& LastMessage() const { return lastMessage_; }

 private:
  Reporter& port_;
  std::optional<std::string> lastMessage_;
};

// The time now as ISO 8601 in UTC, to the second.
std::string UtcTimeNow() {
  using namespace std::chrono;
  // Flooring to seconds and then to days splits the time into a calendar date and a time of day no
  // later than 23:59:59.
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
  // A box with no recorded failure gets an empty ErrorFields, so its four failure columns come out
  // empty.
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

// The error_code overload reports a missing file without throwing. Either case means the report
// still needs its heading row.
bool IsMissingOrEmpty(const std::string& name) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(platform::FilePath(name), error);
  return error || size == 0;
}

// The runs on every port of a bench, and their results.
class Bench {
 public:
  Bench(const std::vector<platform::PortChoice>& ports, const UpgradeSettingsRecord& settings,
        const std::string& command, const PortJob& job, const BenchOptions& options,
        BenchFront& front);

  BenchTally Run();

 private:
  void RunPort(size_t port);
  std::optional<unsigned> AwaitBox(size_t port);
  std::optional<unsigned> ClaimBox();
  bool Ending() const;
  void AwaitLeaving(size_t port);
  BoxResult RunBox(size_t port, unsigned box);
  void Report(size_t port, const BoxResult& result);
  void AppendCsvRow(size_t port, const BoxResult& result);

  const std::vector<platform::PortChoice>& ports_;
  const UpgradeSettingsRecord& settings_;
  const std::string& command_;
  const PortJob& job_;
  const BenchOptions& options_;
  BenchFront& front_;
  std::vector<std::string> fileNames_;  // each port's name in its files
  const std::optional<WriteJournal> journal_ = WriteJournal::ForUser();
  // Indexed by port, like reporters_ and fileNames_; each port's thread touches only its own
  // entries.
  std::vector<std::shared_ptr<Link>> lines_;
  std::vector<Reporter*> reporters_;
  // The last box number handed out. ClaimBox raises it, and Ending compares it with the count.
  std::atomic<unsigned> claimed_{0};
  // Guards tally_ and the appends to the report file, which every port's thread reaches through
  // Report.
  std::mutex resultsMutex_;
  BenchTally tally_;
};

Bench::Bench(const std::vector<platform::PortChoice>& ports, const UpgradeSettingsRecord& settings,
             const std::string& command, const PortJob& job, const BenchOptions& options,
             BenchFront& front)
    : ports_(ports),
      settings_(settings),
      command_(command),
      job_(job),
      options_(options),
      front_(front) {
  std::vector<std::string> names;
  for (const platform::PortChoice& port : ports_) {
    names.push_back(port.name);
  }
  fileNames_ = PortFileNames(names);
  // With several ports, each gets an error log named after its file name, so no two threads write
  // one log. A single port keeps kErrorLogName.
  const bool several = ports_.size() > 1;
  for (size_t i = 0; i < ports_.size(); ++i) {
    lines_.push_back(
        MakeJobLine(settings_, several ? PortErrorLogName(fileNames_[i]) : kErrorLogName));
    // Every PortReporter call happens here, on the caller's thread, before Run starts any port, as
    // BenchFront requires.
    reporters_.push_back(&front_.PortReporter(i, lines_[i]));
  }
}

BenchTally Bench::Run() {
  if (ports_.size() == 1) {
    RunPort(0);
    return tally_;
  }
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ports_.size(); ++i) {
    threads.emplace_back(&Bench::RunPort, this, i);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return tally_;
}

void Bench::RunPort(size_t port) {
  // Without waiting, each port runs exactly one box, numbered by its place: ports 0 and 1 run
  // boxes 1 and 2, and claimed_ is never touched.
  if (!options_.wait) {
    Report(port, RunBox(port, unsigned(port) + 1));
    return;
  }
  while (const std::optional<unsigned> box = AwaitBox(port)) {
    Report(port, RunBox(port, *box));
    AwaitLeaving(port);
  }
}

bool Bench::Ending() const {
  // The count is reached once that many boxes have been claimed, not finished. Idle ports
  // therefore stop waiting while others still run their last boxes.
  return options_.stop.stop_requested() || (options_.count && claimed_.load() >= *options_.count);
}

std::optional<unsigned> Bench::ClaimBox() {
  unsigned claimed = claimed_.load();
  // On failure, compare_exchange_weak reloads claimed with the current value, so the count check
  // is redone on each try. With count 3 and two ports racing, claims yield 1, 2 and 3, and every
  // later claim yields nothing.
  do {
    if (options_.count && claimed >= *options_.count) {
      return std::nullopt;
    }
  } while (!claimed_.compare_exchange_weak(claimed, claimed + 1));
  return claimed + 1;
}

std::optional<unsigned> Bench::AwaitBox(size_t port) {
  if (Ending()) {
    return std::nullopt;
  }
  front_.AwaitingBox(port);
  while (!Ending()) {
    // A box is claimed only after it answers, so a port without a box uses up no number. It may
    // still get nothing if other ports reached the count in the meantime.
    if (BoxAnswers(*lines_[port], ports_[port], options_.stop)) {
      return ClaimBox();
    }
    std::this_thread::sleep_for(kProbeEvery);
  }
  return std::nullopt;
}

void Bench::AwaitLeaving(size_t port) {
  if (Ending()) {
    return;
  }
  front_.AwaitingLeaving(port);
  // Each answer restarts the silence, so the box counts as gone only after kGoneAfter of unbroken
  // silence. A stop or a reached count cuts the wait short.
  Clock::time_point silentSince = Clock::now();
  while (!Ending() && Clock::now() - silentSince < kGoneAfter) {
    if (BoxAnswers(*lines_[port], ports_[port], options_.stop)) {
      silentSince = Clock::now();
    }
    std::this_thread::sleep_for(kProbeEvery);
  }
}

BoxResult Bench::RunBox(size_t port, unsigned box) {
  Link& line = *lines_[port];
  StartJobRecord(line);
  ApplyTransferFormat(line, settings_);
  front_.BoxStarted(port, box);
  KeptMessages reporter(*reporters_[port]);
  // Read as a difference because the same line serves every box on this port.
  const uint64_t sentBefore = Traffic(line).sent;
  const Clock::time_point start = Clock::now();
  BoxResult result;
  result.box = box;
  result.status = job_(Session{lines_[port], ports_[port], fileNames_[port], journal_, settings_,
                               reporter, options_.stop},
                       box);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.bytesSent = Traffic(line).sent - sentBefore;
  result.facts = reporter.Facts();
  if (result.status != kSucceeded) {
    result.failure = JobFailure(line);
    // A failure's message is the last message box shown, or else the tool's complaint from the
    // run's facts.
    result.message = reporter.LastMessage() ? reporter.LastMessage() : result.facts.complaint;
  }
  return result;
}

void Bench::Report(size_t port, const BoxResult& result) {
  // The front is told outside the lock, since BenchFront accepts calls from several ports at once.
  // Only the tally and the report are serialized.
  front_.BoxFinished(port, result);
  std::lock_guard lock(resultsMutex_);
  (result.status == kSucceeded ? tally_.succeeded : tally_.failed)++;
  tally_.lastStatus = result.status;
  if (options_.reportPath) {
    AppendCsvRow(port, result);
  }
}

void Bench::AppendCsvRow(size_t port, const BoxResult& result) {
  const std::string& path = *options_.reportPath;
  // The heading goes in only when the file is missing or empty, so later runs add rows under the
  // first heading. Heading and row go in one append.
  std::string rows = IsMissingOrEmpty(path) ? CsvRow(kCsvHeading) : "";
  rows += CsvRow(CsvFields(ports_[port].name, command_, result));
  if (!platform::AppendText(path, rows)) {
    front_.Complaint(port, "cannot append to the report " + path);
  }
}

}  // namespace

// A recorded failure gives "operate: error". Otherwise only the message's text before its first
// '\n' is used.
std::string ResultReason(const BoxResult& result) {
  if (result.failure) {
    return result.failure->operate + ": " + result.failure->error;
  }
  return result.message ? result.message->substr(0, result.message->find('\n')) : "";
}

BenchTally RunBench(const std::vector<platform::PortChoice>& ports,
                    const UpgradeSettingsRecord& settings, const std::string& command,
                    const PortJob& job, const BenchOptions& options, BenchFront& front) {
  return Bench(ports, settings, command, job, options, front).Run();
}

}  // namespace cli
