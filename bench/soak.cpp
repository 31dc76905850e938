// A soak of the jobs in one process: 1000 jobs in a row (connects, two single chunks written
// and read back, whole images written, dumps), each one the wizard's or the command line's job
// function on a job thread of one JobGroup, with the user's journal of unfinished writes (kept in
// the benchmark's folder), on one line through the termios driver, to a simulated box that this
// process serves on a pseudo-terminal from a thread of its own. About a third of the boxes
// misbehave in a way drawn from the fault table (soak_jobs.cpp), in an order drawn from a fixed
// seed. Every box starts from the same small flash (five chunks in 5 KiB, the whole-tool tests'
// own).
//
// Each job must end as its fault demands: the outcome it reports, the module of the failure
// that ended it, the box's flash afterwards, and a dump's file. Open descriptors, threads,
// resident memory and the allocator's memory in use are taken at the start, after the first
// 50 jobs and at the end. Goals: no descriptor and no thread more at the end than at the start,
// resident memory at the end at most 2 MiB above what it was after 50 jobs, every job as its
// fault demands.
//
// The line is unpaced and the host's pauses before each command line are a tenth of their
// length (10 ms instead of 100 ms): they would otherwise take most of the run. The box never
// returns to its prompt after a quiet line, as in the whole-tool tests, so no pause is needed
// for it.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench_programs.h"
#include "image/choose_chunk.h"
#include "served_box.h"
#include "soak_jobs.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"
#include "workflow/job_thread.h"
#include "workflow/upload_job.h"

namespace {

using bench::JobKind;
using bench::KindName;
using bench::PlannedJob;

constexpr size_t kJobs = 1000;
constexpr size_t kSettledAfter = 50;
constexpr uint32_t kSeed = 20240917;
constexpr long kRssAllowanceKib = 2048;
constexpr uint32_t kPauseDivisor = 10;

constexpr const char* kImage = "new.abs";
constexpr const char* kRootfsFile = "rootfs.bin";
constexpr const char* kDumpFile = "dump.bin";
constexpr const char* kEarlierDump = "an earlier dump";
constexpr uint32_t kKernelId = 0x01FE0002;
constexpr uint32_t kRootfsId = 0x02FD0003;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The host's pauses, shortened (see above); the poll budgets of every wait are untouched.
class ShortPauses final : public platform::Clock {
 public:
  void Sleep(uint32_t ms) override { system_.Sleep(ms / kPauseDivisor); }

 private:
  platform::SystemClock system_;
};

// The last outcome a job reported.
class LastOutcome final : public JobEvents {
 public:
  void Report(const JobEvent& event) override {
    if (const auto* outcome = std::get_if<JobOutcome>(&event)) {
      last_ = *outcome;
    }
  }
  std::optional<JobOutcome> Take() { return std::exchange(last_, std::nullopt); }

 private:
  std::optional<JobOutcome> last_;
};

struct ProcessFigures {
  long openFds = 0;
  long threads = 0;
  long rssKib = 0;
  size_t heapInUseKib = 0;  // what the program holds of the allocator's memory
};

// A number field of /proc/self/status ("Threads:", "VmRSS:"); -1 when absent.
long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name)) {
      return std::stol(line.substr(name.size()));
    }
  }
  return -1;
}

// The listing's own descriptor is among them, every time alike.
long OpenDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

ProcessFigures TakeFigures() {
  const struct mallinfo2 heap = mallinfo2();
  return {OpenDescriptors(), StatusField("Threads:"), StatusField("VmRSS:"),
          (heap.uordblks + heap.hblkhd) / 1024};
}

void PrintFigures(const char* when, const ProcessFigures& figures) {
  std::printf("open_fds_%s: %ld\n", when, figures.openFds);
  std::printf("threads_%s: %ld\n", when, figures.threads);
  std::printf("rss_kib_%s: %ld\n", when, figures.rssKib);
  std::printf("heap_in_use_kib_%s: %zu\n", when, figures.heapInUseKib);
  std::fflush(stdout);
}

// Takes the file for the target's chunk id as the chunk page's "Open File" does.
void ChooseChunkFile(const UpgradeJob& job, uint32_t id, const char* path, ChunkChoice& choice) {
  for (size_t i = 0; i < choice.selections.size(); ++i) {
    const ChunkInfo& chunk = job.targetInfo.chunks[i];
    if (chunk.id != id) {
      continue;
    }
    const ChunkFileVerdict verdict = JudgeChunkFile(path, chunk, job.bootVersionText);
    if (const auto* selection = std::get_if<ChunkSelection>(&verdict)) {
      choice.selections[i] = *selection;
    }
  }
}

ChunkChoice KernelAndRootfs(const UpgradeJob& job) {
  ChunkChoice choice;
  choice.updateAllChunks = false;
  choice.verifyAfterBurn = true;
  choice.selections.resize(std::min(job.targetInfo.chunkCount, kMaxChunks));
  ChooseChunkFile(job, kKernelId, kImage, choice);
  ChooseChunkFile(job, kRootfsId, kRootfsFile, choice);
  return choice;
}

ChunkChoice WholeImage(const UpgradeJob&) {
  return {true, false, kImage, {}};
}

// A write as both front ends run it: a connect, then the download from what it learnt.
void ConnectAndWrite(WorkerFrame& connect, ChunkChoice (*choose)(const UpgradeJob&)) {
  if (!ConnectWorker(connect)) {
    return;
  }
  WorkerFrame download{connect.link, connect.events, connect.port,
                       connect.stop, connect.job,    choose(connect.job)};
  DownloadWorker(download);
}

void RunJob(JobKind kind, WorkerFrame& frame) {
  switch (kind) {
    case JobKind::Connect:
      ConnectWorker(frame);
      return;
    case JobKind::ChunkWrite:
      ConnectAndWrite(frame, KernelAndRootfs);
      return;
    case JobKind::ImageWrite:
      ConnectAndWrite(frame, WholeImage);
      return;
    case JobKind::Dump:
      UploadWorker(frame, kDumpFile);
      return;
  }
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::string Told(const ErrorFields& failure) {
  return failure.module + " / " + failure.operate + " / " + failure.error + " / " + failure.remark;
}

std::string Describe(size_t number, const PlannedJob& job) {
  return "job " + std::to_string(number) + " (" + KindName(job.kind) + ", version " +
         std::to_string(job.version) + ", " + (job.fault ? job.fault->name : "sound box") + ")";
}

sim::Config BoxConfig(const PlannedJob& job) {
  sim::Config config;
  config.version = job.version;
  config.announceVersion = job.version >= kHeadCrcVersion;
  config.flashType = 0;  // keeps the flash's own size
  config.quietReset = false;
  if (job.fault) {
    config.faults = job.fault->faults;
  }
  return config;
}

// How the job's end differs from what its fault demands; nothing when it does not.
std::vector<std::string> Problems(const PlannedJob& job, const std::optional<JobOutcome>& outcome,
                                  const std::vector<uint8_t>& flash) {
  const Outcome expected = job.fault ? job.fault->outcome : Outcome::Succeeded;
  const char* module = job.fault ? job.fault->module : nullptr;
  std::vector<std::string> problems;
  if (!outcome) {
    return {"no outcome reported"};
  }
  const std::string failure = outcome->failure ? Told(*outcome->failure) : "no failure";
  if (outcome->outcome != expected) {
    problems.push_back("outcome " + std::to_string(static_cast<int>(outcome->outcome)) +
                       " (in the order of workflow/job_events.h), not " +
                       std::to_string(static_cast<int>(expected)) + "; " + failure);
  }
  const std::string failedIn = outcome->failure ? outcome->failure->module : "";
  if (failedIn != (module ? module : "")) {
    problems.push_back("the failure is not one of " + std::string(module ? module : "none") + ": " +
                       failure);
  }
  if (flash != bench::FlashAfter(job)) {
    problems.push_back("the flash does not hold what it must");
  }
  if (job.kind == JobKind::Dump &&
      bench::ReadFile(kDumpFile) != (expected == Outcome::Succeeded ? Text(flash) : kEarlierDump)) {
    problems.push_back("the dump's file does not hold what it must");
  }
  return problems;
}

// The soak's line, its box and its jobs.
class Soak {
 public:
  Soak() { bench::WriteJobFiles(std::filesystem::current_path()); }

  // True when the job ended as its fault demands; otherwise says why on stderr.
  bool Run(size_t number, const PlannedJob& job);

 private:
  bench::ServedBox box_;
  ShortPauses clock_;
  const std::unique_ptr<platform::SerialDriver> driver_ = platform::MakeSystemSerialDriver();
  const std::shared_ptr<Link> link_ = std::make_shared<Link>(*driver_, clock_);
  LastOutcome events_;
  // The user's journal of unfinished writes, in the benchmark's own folder: entered and struck
  // out as the front ends do.
  const std::optional<WriteJournal> journal_ = WriteJournal::ForUser();
  JobGroup jobs_{link_};
};

bool Soak::Run(size_t number, const PlannedJob& job) {
  sim::Bootloader box(bench::FlashBefore(), BoxConfig(job));
  bench::WriteFile(kDumpFile, kEarlierDump);
  box_.Start(box, job.fault && job.fault->unplug);
  // The version setting.txt chooses for the box: the packet forms for 32, the plain ones else.
  link_->SetProtocolVersion(job.version == kPacketVersion ? kPacketVersion : kPlainVersion);
  const platform::PortChoice port{"COM1", box_.Port(), {}};
  jobs_.Start([this, &job, &port](std::stop_token stop) {
    WorkerFrame frame{link_, events_, port, std::move(stop)};
    frame.journal = journal_;
    RunJob(job.kind, frame);
  });
  jobs_.JoinAll();
  std::string error;
  std::vector<std::string> problems;
  if (!box_.Stop(error)) {
    problems.push_back("the box was not served: " + error);
  }
  const std::vector<std::string> judged = Problems(job, events_.Take(), box.Flash());
  problems.insert(problems.end(), judged.begin(), judged.end());
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "%s: %s\n", Describe(number, job).c_str(), problem.c_str());
  }
  return problems.empty();
}

struct Tally {
  int jobs = 0;
  int asExpected = 0;
};
using Tallies = std::map<std::string, Tally>;

std::string TallyName(const PlannedJob& job) {
  return job.fault ? std::string("fault ") + job.fault->name
                   : std::string("sound ") + KindName(job.kind);
}

// One tally for each fault and for each kind of job on a sound box, made before the first job so
// that the soak's own bookkeeping takes no memory while the jobs run.
Tallies PlannedTallies(const std::vector<PlannedJob>& plan) {
  Tallies tallies;
  for (const PlannedJob& job : plan) {
    ++tallies[TallyName(job)].jobs;
  }
  return tallies;
}

struct SlowestJob {
  double seconds = 0;
  std::string job;
};

struct SoakRun {
  Tallies tallies;
  int asExpected = 0;
  SlowestJob slowest;
  ProcessFigures settled;
  double seconds = 0;
};

void PrintIntro(const std::vector<PlannedJob>& plan) {
  const auto faulted = std::count_if(plan.begin(), plan.end(),
                                     [](const PlannedJob& job) { return job.fault != nullptr; });
  std::printf("soak: %zu jobs, %ld on a faulty box, seed %u; host pauses 1/%u of their length\n",
              plan.size(), static_cast<long>(faulted), kSeed, kPauseDivisor);
}

// Runs every job of the plan in turn; the figures after the first jobs are printed as they are
// taken.
SoakRun RunPlan(Soak& soak, const std::vector<PlannedJob>& plan) {
  SoakRun run;
  run.tallies = PlannedTallies(plan);
  const auto soakStart = Clock::now();
  for (size_t i = 0; i < plan.size(); ++i) {
    const auto jobStart = Clock::now();
    const bool ok = soak.Run(i + 1, plan[i]);
    if (const double seconds = SecondsSince(jobStart); seconds > run.slowest.seconds) {
      run.slowest = {seconds, Describe(i + 1, plan[i])};
    }
    run.tallies[TallyName(plan[i])].asExpected += ok ? 1 : 0;
    run.asExpected += ok ? 1 : 0;
    if (i + 1 == kSettledAfter) {
      run.settled = TakeFigures();
      PrintFigures("after_50", run.settled);
    }
  }
  run.seconds = SecondsSince(soakStart);
  return run;
}

// Prints the run and the goals; true when every goal was met.
bool Report(const SoakRun& run, const ProcessFigures& start, const ProcessFigures& end,
            size_t jobs) {
  for (const auto& [name, tally] : run.tallies) {
    std::printf("%s: %d of %d as expected\n", name.c_str(), tally.asExpected, tally.jobs);
  }
  std::printf("slowest_job: %s, %.3f s\n", run.slowest.job.c_str(), run.slowest.seconds);
  std::printf("soak_seconds: %.1f\n", run.seconds);
  const long rssGrowth = end.rssKib - run.settled.rssKib;
  std::printf("open_fds_growth: %ld\n", end.openFds - start.openFds);
  std::printf("threads_growth: %ld\n", end.threads - start.threads);
  std::printf("rss_growth_after_50_kib: %ld\n", rssGrowth);
  std::printf("jobs_as_expected: %d/%zu\n", run.asExpected, jobs);
  const bool met = end.openFds <= start.openFds && end.threads <= start.threads &&
                   rssGrowth <= kRssAllowanceKib && run.asExpected == static_cast<int>(jobs);
  std::printf("goal_met: %s\n", met ? "yes" : "no");
  return met;
}

// Left to itself, the allocator raises the size from which it maps a buffer of its own to the
// largest buffer freed so far: after the first upload, each job thread's arena keeps the
// upload's freed 2 MiB buffer resident, and how many arenas hold one depends on which threads
// happened to run uploads. Buffers of this size and above are always mapped, and unmapped when
// freed, so that resident memory follows the memory the program holds.
constexpr int kMappedFrom = 256 * 1024;

int Measure() {
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  const std::vector<PlannedJob> plan = bench::PlanJobs(kJobs, kSeed);
  Soak soak;
  PrintIntro(plan);
  const ProcessFigures start = TakeFigures();
  PrintFigures("start", start);
  const SoakRun run = RunPlan(soak, plan);
  const ProcessFigures end = TakeFigures();
  PrintFigures("end", end);
  return Report(run, start, end, plan.size()) ? 0 : 1;
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  return Measure();
}
