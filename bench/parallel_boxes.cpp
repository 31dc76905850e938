// How well one stbflash-cli command line keeps several boxes busy at once. For 1, 4 and 8
// boxes, each an stbsim on a pseudo-terminal of its own paced at 115200 bit/s and holding an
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
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_programs.h"

namespace {

constexpr uint32_t kBaudRate = 115200;
constexpr size_t kBoxCounts[] = {1, 4, 8};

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
std::optional<std::vector<bench::Simulator>> StartBoxes(size_t count, const std::string& flash) {
  std::vector<bench::Simulator> boxes;
  for (size_t box = 0; box < count; ++box) {
    const std::string flashFile = BoxFile("flash", box) + ".bin";
    const std::string savedFile = BoxFile("saved", box) + ".bin";
    bench::WriteFile(flashFile, flash);
    std::filesystem::remove(savedFile);
    const std::optional<bench::Simulator> simulator =
        bench::StartSimulator({"--baud", std::to_string(kBaudRate), "--flash", flashFile, "--link",
                               LinkPath(box), "--save", savedFile});
    if (!simulator) {
      StopBoxes(boxes);
      return std::nullopt;
    }
    boxes.push_back(*simulator);
  }
  return boxes;
}

std::vector<std::string> ToolArgs(size_t count) {
  std::vector<std::string> args;
  for (size_t box = 0; box < count; ++box) {
    args.insert(args.end(), {"--port", LinkPath(box)});
  }
  args.insert(args.end(), {"write", "new.abs"});
  return args;
}

bool BoxesHoldImage(size_t count, const std::string& image) {
  bool all = true;
  for (size_t box = 0; box < count; ++box) {
    if (!bench::ReadFile(BoxFile("saved", box) + ".bin").starts_with(image)) {
      std::fprintf(stderr, "box %zu of %zu: its flash does not hold the image after the write\n",
                   box + 1, count);
      all = false;
    }
  }
  return all;
}

struct Round {
  size_t boxes = 0;
  double wallSeconds = 0;
  double toolCpuSeconds = 0;
  double boxesCpuSeconds = 0;
};

// The round counts only when the tool exited 0 and every box's flash holds the image.
bool Succeeded(const bench::TimedRun& tool, size_t count, const std::string& image) {
  if (tool.exited.status != 0) {
    std::fprintf(stderr, "the write to %zu boxes failed (exit status %d):\n%s", count,
                 tool.exited.status, bench::ReadFile("cli.err").c_str());
    return false;
  }
  return BoxesHoldImage(count, image);
}

std::optional<Round> RunRound(size_t count, const std::string& flash, const std::string& image) {
  const std::optional<std::vector<bench::Simulator>> boxes = StartBoxes(count, flash);
  if (!boxes) {
    return std::nullopt;
  }
  const std::optional<bench::TimedRun> tool = bench::RunTimed(
      bench::BuiltProgram("src/cli/stbflash-cli"), ToolArgs(count), "cli.out", "cli.err");
  const double boxesCpuSeconds = StopBoxes(*boxes);
  if (!tool || !Succeeded(*tool, count, image)) {
    return std::nullopt;
  }
  return Round{.boxes = count,
               .wallSeconds = tool->wallSeconds,
               .toolCpuSeconds = bench::CpuSeconds(tool->exited.usage),
               .boxesCpuSeconds = boxesCpuSeconds};
}

void PrintRound(const Round& round) {
  std::printf("boxes: %zu, wall_s: %.3f, tool_cpu_s: %.3f, stbsim_cpu_s (not counted): %.3f\n",
              round.boxes, round.wallSeconds, round.toolCpuSeconds, round.boxesCpuSeconds);
}

void PrintFigures(const Round& round, const Round& oneBox) {
  std::printf("parallel_efficiency_%zu: %.3f\n", round.boxes,
              oneBox.wallSeconds / round.wallSeconds);
  std::printf("parallel_cpu_percent_%zu: %.2f\n", round.boxes,
              100.0 * round.toolCpuSeconds / round.wallSeconds);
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
    const std::optional<Round> round = RunRound(count, flash, image);
    if (!round) {
      return 1;
    }
    rounds.push_back(*round);
  }
  std::printf("line: %u bit/s, 11 bits a byte; job: write, a %u-byte image, to every box\n",
              kBaudRate, bench::kImageSize);
  for (const Round& round : rounds) {
    PrintRound(round);
  }
  for (const Round& round : rounds) {
    PrintFigures(round, rounds.front());
  }
  return 0;
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  return Measure();
}
