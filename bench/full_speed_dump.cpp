// A plain dump of 1 MiB (protocol version 16, the plain forms of setting.txt) from stbsim
// unpaced, so that the box sends as fast as the pseudo-terminal takes it and is held up by a
// full line again and again: with this build's stbflash-cli, then with the Windows build's
// stbflash-cli.exe under Wine. wine_over_linux is the second time over the first (goal: 2 or
// less). Each time is the fastest of a few runs, each against a fresh box, and counts only when
// the dump equals the box's flash.
//
// Argument: the Windows build's folder. scripts/bench-windows runs this after it has mapped that
// build's COM1 to its link wine-com1 (as the Wine test suites do), which this program points at
// each box's line. Under Wine the figure shows the code path, not the timing of a real Windows.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_programs.h"
#include "sim/image_builder.h"

namespace {

constexpr int kRuns = 3;
constexpr const char* kSettings =
    "[TRANSFER_FORMAT2]: 1\n[Include_Boot]: 1\n[Chunk_Masked]: 4FB0100,\n";

// A build of stbflash-cli and how it reaches a box.
struct Tool {
  const char* name;
  std::filesystem::path program;
  std::vector<std::string> leadingArgs;  // before the tool's own options
  // The --port value that reaches the box on this pseudo-terminal.
  std::function<std::string(const std::string& slavePath)> port;
};

Tool LinuxTool() {
  return {"stbflash-cli",
          bench::BuiltProgram("src/cli/stbflash-cli"),
          {},
          [](const std::string& slavePath) { return slavePath; }};
}

Tool WineTool(const std::filesystem::path& windowsBuild) {
  const std::filesystem::path comLink = windowsBuild / "wine-com1";
  return {"stbflash-cli.exe under Wine",
          windowsBuild / "wine-run",
          {(windowsBuild / "src/cli/stbflash-cli.exe").string()},
          [comLink](const std::string& slavePath) {
            std::filesystem::remove(comLink);
            std::filesystem::create_symlink(slavePath, comLink);
            return std::string("COM1");
          }};
}

// One dump from a fresh box holding flash.bin; its wall time, or nothing when it failed or the
// file is not the box's flash.
std::optional<double> TimedDump(const Tool& tool, const std::string& flash) {
  const std::optional<bench::Simulator> simulator =
      bench::StartSimulator({"--version", "16", "--flash", "flash.bin", "--no-quiet-reset"});
  if (!simulator) {
    return std::nullopt;
  }
  std::vector<std::string> args = tool.leadingArgs;
  args.insert(args.end(), {"--port", tool.port(simulator->slavePath), "dump", "dump.bin"});
  std::filesystem::remove("dump.bin");
  const std::optional<bench::TimedRun> run =
      bench::RunTimed(tool.program, args, "cli.out", "cli.err");
  bench::StopSimulator(*simulator);
  if (!run || run->exited.status != 0 || bench::ReadFile("dump.bin") != flash) {
    std::fprintf(stderr, "the dump with %s failed (exit status %d):\n%s", tool.name,
                 run ? run->exited.status : -1, bench::ReadFile("cli.err").c_str());
    return std::nullopt;
  }
  return run->wallSeconds;
}

std::optional<double> FastestDump(const Tool& tool, const std::string& flash) {
  std::optional<double> fastest;
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<double> seconds = TimedDump(tool, flash);
    if (!seconds) {
      return std::nullopt;
    }
    fastest = std::min(fastest.value_or(*seconds), *seconds);
  }
  return fastest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: full_speed_dump WINDOWS_BUILD (scripts/bench-windows runs it)\n");
    return 2;
  }
  const std::filesystem::path windowsBuild = std::filesystem::absolute(argv[1]);
  const bench::WorkDir dir;
  const std::vector<uint8_t> image = sim::BuildImage(sim::DemoLayout());
  const std::string flash(image.begin(), image.end());
  bench::WriteFile("setting.txt", kSettings);
  bench::WriteFile("flash.bin", flash);
  const std::optional<double> linuxSeconds = FastestDump(LinuxTool(), flash);
  const std::optional<double> wineSeconds = FastestDump(WineTool(windowsBuild), flash);
  if (!linuxSeconds || !wineSeconds) {
    return 1;
  }
  std::printf("job: plain dump (protocol version 16), %zu bytes, stbsim unpaced; fastest of %d\n",
              flash.size(), kRuns);
  std::printf("linux_dump_s: %.3f\n", *linuxSeconds);
  std::printf("wine_dump_s: %.3f\n", *wineSeconds);
  std::printf("wine_over_linux: %.3f\n", *wineSeconds / *linuxSeconds);
  return 0;
}
