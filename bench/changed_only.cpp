// What sending only the changed chunks saves, and what the read-back after a burn costs, on a
// line paced at 115200 bit/s to stbsim. The box holds a 1 MiB layout in which every chunk but
// the bootloader carries a CRC and 0x04FB0100 is a small chunk; the new image differs from it
// in one chunk of 128 KiB extent. Each job starts from a fresh box holding the old flash:
//   write               the whole image after the bootloader;
//   write --changed-only the changed chunk (and 0x04FB0100, whose CRC the box never reports);
//   write --changed-only --verify, the same and its read-back.
// changed_only_time_ratio is the second job's time over the first's (goal: below 0.2);
// verify_overhead is the third's time less the second's, over the line time of the packet dumps
// that read the sent blocks back (goal: below 1.03).
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_programs.h"
#include "line_time.h"
#include "sim/image_builder.h"

namespace {

constexpr uint32_t kBaudRate = 115200;
constexpr uint32_t kHeaderSize = 128;
constexpr const char* kSettings =
    "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 1\n[Chunk_Masked]: 4FB0100,\n";
constexpr const char* kSuccess = "Success to Download.";

using Clock = std::chrono::steady_clock;

struct ChunkShape {
  uint32_t id;
  const char* name;
  uint32_t extent;
  bool withCrc;
};

// 1 MiB: a 64 KiB bootloader, a 4 KiB 0x04FB0100, then chunks with CRCs; the last is the one
// that changes (its extent is its header and payload: nothing follows it).
constexpr ChunkShape kLayout[] = {
    {0xE3000010, "boot", 0x10000, false},  {0x04FB0100, "config", 0x1000, true},
    {0x01FE0002, "kernel", 0x80000, true}, {0x02FD0003, "rootfs", 0x4F000, true},
    {0x03FC0004, "logo", 0x20000, true},
};
constexpr size_t kChangedChunk = 4;

std::vector<uint8_t> Image(uint8_t changedSeed) {
  std::vector<sim::ChunkDescription> chunks;
  for (size_t i = 0; i < std::size(kLayout); ++i) {
    sim::ChunkDescription chunk;
    chunk.id = kLayout[i].id;
    chunk.name = kLayout[i].name;
    chunk.version = "1.0";
    chunk.withCrc = kLayout[i].withCrc;
    chunk.payloadSize = kLayout[i].extent - kHeaderSize;
    chunk.payloadSeed = static_cast<uint8_t>(i == kChangedChunk ? changedSeed : 1 + i);
    chunks.push_back(chunk);
  }
  return sim::BuildImage(chunks);
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The tool's job against a fresh box holding the old flash; its wall time, or nothing when it
// failed or the box's flash does not hold the new image afterwards.
std::optional<double> TimedWrite(const std::vector<std::string>& job, const std::string& image) {
  bench::WriteFile("flash.bin", Text(Image(1)));
  const std::optional<bench::Simulator> simulator = bench::StartSimulator(
      {"--baud", std::to_string(kBaudRate), "--flash", "flash.bin", "--save", "saved.bin"});
  if (!simulator) {
    return std::nullopt;
  }
  std::vector<std::string> args{"--port", simulator->slavePath};
  args.insert(args.end(), job.begin(), job.end());
  const auto start = Clock::now();
  const std::optional<pid_t> pid =
      bench::Spawn(bench::BuiltProgram("src/cli/stbflash-cli"), args, "cli.out", "cli.err");
  const int status = pid ? bench::WaitForExit(*pid).status : -1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  bench::StopSimulator(*simulator);
  const std::string report = bench::ReadFile("cli.err");
  if (status != 0 || report.find(kSuccess) == std::string::npos ||
      !bench::ReadFile("saved.bin").starts_with(image)) {
    std::fprintf(stderr, "the job failed (exit status %d):\n%s", status, report.c_str());
    return std::nullopt;
  }
  return seconds;
}

// The packet dumps that read back the changed chunk and 0x04FB0100.
double ReadBackLineSeconds() {
  return bench::LineSeconds(bench::PacketDumpBytes(kLayout[kChangedChunk].extent) +
                                bench::PacketDumpBytes(kLayout[1].extent),
                            kBaudRate);
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  const std::string image = Text(Image(2));
  bench::WriteFile("setting.txt", kSettings);
  bench::WriteFile("new.abs", image);
  const std::optional<double> whole = TimedWrite({"write", "new.abs"}, image);
  const std::optional<double> changed = TimedWrite({"write", "--changed-only", "new.abs"}, image);
  const std::optional<double> verified =
      TimedWrite({"write", "--changed-only", "--verify", "new.abs"}, image);
  if (!whole || !changed || !verified) {
    return 1;
  }
  std::printf("line: %u bit/s, 11 bits a byte; 1 MiB layout, one 128 KiB chunk changed\n",
              kBaudRate);
  std::printf("write_s: %.3f\n", *whole);
  std::printf("changed_only_s: %.3f\n", *changed);
  std::printf("changed_only_verify_s: %.3f\n", *verified);
  std::printf("read_back_line_s: %.3f\n", ReadBackLineSeconds());
  std::printf("changed_only_time_ratio: %.3f\n", *changed / *whole);
  std::printf("verify_overhead: %.3f\n", (*verified - *changed) / ReadBackLineSeconds());
  return 0;
}
