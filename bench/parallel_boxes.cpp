// How well one stbflash-cli command line keeps several boxes busy at once. For 1, 4, 8, 16 and
// 32 boxes, each an stbsim on a pseudo-terminal of its own paced at 115200 bit/s and holding an
// older image, one "stbflash-cli --port L1 --port L2 ... write new.abs" writes a 256 KiB image
// to all of them. Each box's saved flash must hold the image afterwards and the tool must exit 0.
//
// parallel_efficiency_N is the wall time of the one-box job over that of the N-box job (1 for
// N = 1 by construction). Every box carries the same bytes, so the one-box job is what the
// slowest of them would take on a line to itself. The line time of those bytes is not the
// yardstick: the tool counts only what it sends, not what the box answers, and one box alone
// already takes about 4 % longer than the line time of what the tool sends, mostly in the
// pauses the bootloader needs between commands; that would be charged to running in parallel.
// Goal at 8 boxes: 0.97 or better.
//
// parallel_cpu_percent_N is the tool's user and system time (from wait4) over its wall time:
// the share of one core it needs. The boxes are children too; their time is shown but not
// counted. Goal at 8 boxes: below 10 %.
//
// Then 8 boxes again, three of them faulty: one loses its power half-way through the burn, one
// garbles its echo on every try, and one hangs up its line a quarter into the transfer, as a
// pulled cable does. The tool must exit 1 with exactly those three failed.
// faulted_run_healthy_boxes_exact counts the other five whose saved flash holds the image;
// faulted_run_time_ratio is the slowest of their jobs (each box's seconds from the tool's
// report) over the slowest job of the clean 8-box run. Goals: 5/5, and 1.01 or below.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_programs.h"

namespace {

constexpr uint32_t kBaudRate = 115200;
constexpr size_t kBoxCounts[] = {1, 4, 8, 16, 32};
constexpr const char* kReport = "report.csv";

// stbsim's fault options for each box of a round; none for a sound box.
using BoxFaults = std::vector<std::vector<std::string>>;

// 248 KiB cross the line after the bootloader: the power fails at half the burn, the line
// hangs up at a quarter of the transfer.
const BoxFaults kFaultedEight = {{"--power-loss", "124"},
                                 {"--garble-pattern", "1000"},
                                 {"--silent-after-kib", "62", "--unplug"},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {}};

std::string BoxFile(const char* stem, size_t box) {
  return stem + std::to_string(box + 1);
}

// The tool takes a port for a device path only when it holds a slash.
std::string LinkPath(size_t box) {
  return std::filesystem::absolute(BoxFile("box", box) + ".link").string();
}

// The boxes' processor time; each has saved its flash when this returns.
double StopBoxes(const std::vector<bench::Simulator>& boxes) {
  double cpuSeconds = 0;
  for (const bench::Simulator& box : boxes) {
    cpuSeconds += bench::CpuSeconds(bench::StopSimulator(box).usage);
  }
  return cpuSeconds;
}

// Every box starts from the old flash, and no save of an earlier round is left to pass for
// this round's.
std::optional<std::vector<bench::Simulator>> StartBoxes(const BoxFaults& faults,
                                                        const std::string& flash) {
  std::vector<bench::Simulator> boxes;
  for (size_t box = 0; box < faults.size(); ++box) {
    const std::string flashFile = BoxFile("flash", box) + ".bin";
    const std::string savedFile = BoxFile("saved", box) + ".bin";
    bench::WriteFile(flashFile, flash);
    std::filesystem::remove(savedFile);
    std::vector<std::string> options{"--baud",  std::to_string(kBaudRate),
                                     "--flash", flashFile,
                                     "--link",  LinkPath(box),
                                     "--save",  savedFile};
    options.insert(options.end(), faults[box].begin(), faults[box].end());
    const std::optional<bench::Simulator> simulator = bench::StartSimulator(options);
    if (!simulator) {
      StopBoxes(boxes);
      return std::nullopt;
    }
    boxes.push_back(*simulator);
  }
  return boxes;
}

// Each box's result goes to the report, with the seconds its own job took.
std::vector<std::string> ToolArgs(size_t count) {
  std::vector<std::string> args;
  for (size_t box = 0; box < count; ++box) {
    args.insert(args.end(), {"--port", LinkPath(box)});
  }
  args.insert(args.end(), {"--report", kReport, "write", "new.abs"});
  return args;
}

bool BoxHoldsImage(size_t box, const std::string& image) {
  return bench::ReadFile(BoxFile("saved", box) + ".bin").starts_with(image);
}

struct BoxOutcome {
  bool ok = false;
  double seconds = 0;
};

std::vector<std::string> CsvFields(const std::string& row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string field; std::getline(in, field, ',');) {
    fields.push_back(field);
  }
  return fields;
}

// Each box's row of the tool's report (port, result and seconds are its second, fifth and
// sixth fields, and hold no comma); nullopt for a box without one.
std::vector<std::optional<BoxOutcome>> ReadOutcomes(size_t count) {
  std::vector<std::optional<BoxOutcome>> outcomes(count);
  std::istringstream report(bench::ReadFile(kReport));
  for (std::string row; std::getline(report, row);) {
    const std::vector<std::string> fields = CsvFields(row);
    for (size_t box = 0; box < count && fields.size() > 5; ++box) {
      if (fields[1] == LinkPath(box)) {
        outcomes[box] = BoxOutcome{fields[4] == "ok", std::strtod(fields[5].c_str(), nullptr)};
      }
    }
  }
  return outcomes;
}

struct Round {
  size_t boxes = 0;
  double wallSeconds = 0;
  double toolCpuSeconds = 0;
  double boxesCpuSeconds = 0;
  int status = -1;
  std::vector<std::optional<BoxOutcome>> outcomes;
  std::vector<bool> holdsImage;
};

std::optional<Round> RunRound(const BoxFaults& faults, const std::string& flash,
                              const std::string& image) {
  const std::optional<std::vector<bench::Simulator>> boxes = StartBoxes(faults, flash);
  if (!boxes) {
    return std::nullopt;
  }
  std::filesystem::remove(kReport);
  const std::optional<bench::TimedRun> tool = bench::RunTimed(
      bench::BuiltProgram("src/cli/stbflash-cli"), ToolArgs(faults.size()), "cli.out", "cli.err");
  const double boxesCpuSeconds = StopBoxes(*boxes);
  if (!tool) {
    return std::nullopt;
  }
  std::vector<bool> holdsImage;
  for (size_t box = 0; box < faults.size(); ++box) {
    holdsImage.push_back(BoxHoldsImage(box, image));
  }
  return Round{.boxes = faults.size(),
               .wallSeconds = tool->wallSeconds,
               .toolCpuSeconds = bench::CpuSeconds(tool->exited.usage),
               .boxesCpuSeconds = boxesCpuSeconds,
               .status = tool->exited.status,
               .outcomes = ReadOutcomes(faults.size()),
               .holdsImage = holdsImage};
}

// The clean round counts only when the tool exited 0 and every box's flash holds the image.
bool Succeeded(const Round& round) {
  if (round.status != 0) {
    std::fprintf(stderr, "the write to %zu boxes failed (exit status %d):\n%s", round.boxes,
                 round.status, bench::ReadFile("cli.err").c_str());
    return false;
  }
  bool all = true;
  for (size_t box = 0; box < round.boxes; ++box) {
    if (!round.holdsImage[box] || !round.outcomes[box]) {
      std::fprintf(stderr, "box %zu of %zu: no report row, or its flash lacks the image\n", box + 1,
                   round.boxes);
      all = false;
    }
  }
  return all;
}

// The slowest box's job in seconds, of the boxes chosen.
double SlowestJob(const Round& round, const std::vector<bool>& chosen) {
  double slowest = 0;
  for (size_t box = 0; box < round.boxes; ++box) {
    if (chosen[box] && round.outcomes[box]) {
      slowest = std::max(slowest, round.outcomes[box]->seconds);
    }
  }
  return slowest;
}

void PrintRound(const Round& round, const char* kind) {
  std::printf("%sboxes: %zu, wall_s: %.3f, tool_cpu_s: %.3f, stbsim_cpu_s (not counted): %.3f\n",
              kind, round.boxes, round.wallSeconds, round.toolCpuSeconds, round.boxesCpuSeconds);
}

void PrintFigures(const Round& round, const Round& oneBox) {
  std::printf("parallel_efficiency_%zu: %.3f\n", round.boxes,
              oneBox.wallSeconds / round.wallSeconds);
  std::printf("parallel_cpu_percent_%zu: %.2f\n", round.boxes,
              100.0 * round.toolCpuSeconds / round.wallSeconds);
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text.empty() ? "(sound)" : text;
}

void PrintFaultedBoxes(const Round& round) {
  for (size_t box = 0; box < round.boxes; ++box) {
    const std::optional<BoxOutcome>& outcome = round.outcomes[box];
    std::printf("faulted run, box %zu %s: %s after %.3f s, flash %s the image\n", box + 1,
                Joined(kFaultedEight[box]).c_str(),
                !outcome      ? "no result"
                : outcome->ok ? "done"
                              : "failed",
                outcome ? outcome->seconds : 0.0, round.holdsImage[box] ? "holds" : "lacks");
  }
}

// Prints the faulted run's figures; false when it did not fail where, and only where, the
// faults were.
bool ReportFaultedRun(const Round& faulted, const Round& clean) {
  std::vector<bool> healthy;
  size_t exact = 0;
  size_t failedAsMeant = 0;
  bool asMeant = faulted.status == 1;
  for (size_t box = 0; box < faulted.boxes; ++box) {
    healthy.push_back(kFaultedEight[box].empty());
    const std::optional<BoxOutcome>& outcome = faulted.outcomes[box];
    const bool failed = outcome && !outcome->ok;
    exact += healthy[box] && faulted.holdsImage[box] ? 1 : 0;
    failedAsMeant += !healthy[box] && failed ? 1 : 0;
    asMeant = asMeant && outcome && failed != healthy[box];
  }
  const size_t healthyCount = static_cast<size_t>(std::count(healthy.begin(), healthy.end(), true));
  std::printf("faulted_run_faulty_boxes_failed: %zu/%zu (tool exit status %d)\n", failedAsMeant,
              faulted.boxes - healthyCount, faulted.status);
  std::printf("faulted_run_healthy_boxes_exact: %zu/%zu\n", exact, healthyCount);
  const double slowestSound = SlowestJob(faulted, healthy);
  const double slowestClean = SlowestJob(clean, std::vector<bool>(clean.boxes, true));
  std::printf("faulted_run_time_ratio: %.4f (slowest sound box %.3f s, clean run's %.3f s)\n",
              slowestSound / slowestClean, slowestSound, slowestClean);
  return asMeant && exact == healthyCount;
}

int Measure() {
  // write sends only what follows the bootloader: old and new images share it, so that each
  // box's whole flash can be compared with the image.
  const std::string image = bench::BootAndDataImage(1, 2);
  bench::WriteFile("setting.txt", bench::kSettings);
  bench::WriteFile("new.abs", image);
  const std::string flash = bench::BootAndDataImage(1, 1);
  std::vector<Round> rounds;
  for (const size_t count : kBoxCounts) {
    const std::optional<Round> round = RunRound(BoxFaults(count), flash, image);
    if (!round || !Succeeded(*round)) {
      return 1;
    }
    rounds.push_back(*round);
  }
  const std::optional<Round> faulted = RunRound(kFaultedEight, flash, image);
  if (!faulted) {
    return 1;
  }
  std::printf("line: %u bit/s, 11 bits a byte; job: write, a %u-byte image, to every box\n",
              kBaudRate, bench::kImageSize);
  const Round* cleanEight = nullptr;
  for (const Round& round : rounds) {
    PrintRound(round, "");
    cleanEight = round.boxes == kFaultedEight.size() ? &round : cleanEight;
  }
  PrintRound(*faulted, "faulted run, ");
  PrintFaultedBoxes(*faulted);
  for (const Round& round : rounds) {
    PrintFigures(round, rounds.front());
  }
  return ReportFaultedRun(*faulted, *cleanEight) ? 0 : 1;
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  return Measure();
}
