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

bench::CliTool WineTool(const std::filesystem::path& windowsBuild) {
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

std::optional<double> FastestDump(const bench::CliTool& tool, const std::string& flash) {
  std::optional<double> fastest;
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<double> seconds = bench::TimedCliDump(
        tool, {"--version", "16", "--flash", "flash.bin", "--no-quiet-reset"}, flash);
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
  const std::optional<double> linuxSeconds = FastestDump(bench::BuiltCli(), flash);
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
