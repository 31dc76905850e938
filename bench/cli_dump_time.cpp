// What `stbflash-cli dump` of a 512 KiB flash takes, against stbsim on a pseudo-terminal. The
// command line spends no display pause (only the wizard's upload panel does, 2 s in all), so on
// an unpaced line the job is the host's pauses before its four command lines and the bytes the
// pseudo-terminal carries: goal well under a second (cli_dump_512k_seconds, the median of five
// runs). At 115200 bit/s it is set against the line time of what the dump moves: the command
// line and its echo, the announced total and every package (cli_dump_paced_time_over_line_time).
// Each run's file must hold the box's flash.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_programs.h"
#include "line_time.h"

namespace {

constexpr uint32_t kFlashSize = 512 * 1024;
constexpr const char* kFlashType = "1";  // 512 KiB
constexpr uint32_t kBaudRate = 115200;
constexpr int kUnpacedRuns = 5;
constexpr const char* kDumpCommand = "dump 0 0\r";
constexpr uint64_t kTotalBytes = 4;

// Random bytes: no package of it is blank, so each one crosses the line whole.
std::string RandomFlash() {
  std::mt19937 random(20240917);
  std::string flash(kFlashSize, '\0');
  for (char& byte : flash) {
    byte = static_cast<char>(random());
  }
  return flash;
}

uint64_t DumpLineBytes() {
  return 2 * std::string(kDumpCommand).size() + kTotalBytes + bench::PacketDumpBytes(kFlashSize);
}

// One dump from a fresh stbsim with the given options besides its flash; its wall time, or nothing
// when it failed or its file does not hold the flash.
std::optional<double> TimedDump(const std::vector<std::string>& boxOptions,
                                const std::string& flash) {
  std::vector<std::string> options{"--flash", "flash.bin", "--flash-type", kFlashType};
  options.insert(options.end(), boxOptions.begin(), boxOptions.end());
  return bench::TimedCliDump(bench::BuiltCli(), options, flash);
}

int Measure() {
  const std::string flash = RandomFlash();
  // Version 32 and the packet forms: the dump crosses the line in packages.
  bench::WriteFile("setting.txt", bench::kSettings);
  bench::WriteFile("flash.bin", flash);
  std::vector<double> unpaced;
  for (int run = 0; run < kUnpacedRuns; ++run) {
    const std::optional<double> seconds = TimedDump({}, flash);
    if (!seconds) {
      return 1;
    }
    unpaced.push_back(*seconds);
  }
  const std::optional<double> paced = TimedDump({"--baud", std::to_string(kBaudRate)}, flash);
  if (!paced) {
    return 1;
  }
  std::sort(unpaced.begin(), unpaced.end());
  const double lineSeconds = bench::LineSeconds(DumpLineBytes(), kBaudRate);
  std::printf("dump of %u bytes, packet form (version 32); unpaced runs: %.3f s to %.3f s\n",
              kFlashSize, unpaced.front(), unpaced.back());
  std::printf("paced at %u bit/s, 11 bits a byte: %.3f s, line time %.3f s\n", kBaudRate, *paced,
              lineSeconds);
  std::printf("cli_dump_512k_seconds: %.3f\n", unpaced[unpaced.size() / 2]);
  std::printf("cli_dump_paced_time_over_line_time: %.4f\n", *paced / lineSeconds);
  return 0;
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  return Measure();
}
