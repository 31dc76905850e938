// How close TransferRaw and the packet-form dump come to the line's own speed. stbsim serves a
// simulated box on a pseudo-terminal, paced at 921600 bit/s (11 bits a byte), and the tool's
// termios driver talks to it. 1 MiB goes out with TransferRaw, is burnt, and comes back with
// the packet form of Dump (protocol version 33: head CRCs and 'G').
//
// Efficiency = ideal time / measured time. The ideal time is the line time of every byte that
// crossed, in both directions one after the other, plus the 100 ms pause before the command.
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_programs.h"
#include "platform/port_choice.h"
#include "platform/serial_driver.h"
#include "protocol/burn.h"
#include "protocol/commands.h"
#include "protocol/crc32.h"
#include "protocol/dump.h"
#include "protocol/link.h"
#include "protocol/probe.h"
#include "protocol/transfer.h"
#include "serial/serial_port.h"

namespace {

constexpr uint32_t kBaudRate = 921600;
constexpr double kBitsPerByte = 11;
constexpr int32_t kBlockSize = 1 << 20;
constexpr uint32_t kParityEven = 2;
constexpr double kCommandPauseSeconds = 0.1;
constexpr uint64_t kPackage = 1024;
constexpr uint64_t kCrcBytes = 4;
// Dump at version 33, per package: 'H', number, length and their CRCs, 'G', the data and its
// CRC, the 9-byte return head.
constexpr uint64_t kDumpHeadBytes = 1 + 16 + 1;
constexpr uint64_t kReturnHeadBytes = 9;

using Clock = std::chrono::steady_clock;

void Ignore(int32_t) {}

double LineSeconds(uint64_t bytes) {
  return static_cast<double>(bytes) * kBitsPerByte / kBaudRate;
}

uint64_t Packages(uint64_t size) {
  return (size + kPackage - 1) / kPackage;
}

// The command line and its echo cross one after the other.
uint64_t CommandBytes(const std::string& line) {
  return 2 * line.size();
}

double TransferRawIdeal(uint64_t size) {
  const uint64_t packages = Packages(size);
  const uint64_t bytes = CommandBytes("transferraw " + std::to_string(size) + "\r") + 1 + size +
                         packages * kCrcBytes + packages;
  return kCommandPauseSeconds + LineSeconds(bytes);
}

double DumpIdeal(uint64_t size) {
  const uint64_t packages = Packages(size);
  const uint64_t bytes = CommandBytes("dump 0 " + std::to_string(size) + "\r") + 4 + size +
                         packages * (kDumpHeadBytes + kCrcBytes + kReturnHeadBytes);
  return kCommandPauseSeconds + LineSeconds(bytes);
}

std::vector<uint8_t> RandomBlock() {
  std::mt19937 random(20240613);
  std::vector<uint8_t> block(kBlockSize);
  for (uint8_t& byte : block) {
    byte = static_cast<uint8_t>(random());
  }
  return block;
}

template <typename Operation>
double Timed(Operation operation, int32_t& result) {
  const auto start = Clock::now();
  result = operation();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int Measure(const std::string& device) {
  Link link(platform::MakeSystemSerialDriver());
  const CancelCheck cancel = [] { return 0; };
  TargetInfo info{};
  if (!ComOpen(link.Port(), {"COM1", device, {kBaudRate, kParityEven, 1}}) ||
      ComTest(link, nullptr, cancel) != RC_SUCCESS || ReadTargetInfo(link, info) != RC_SUCCESS ||
      SetAddress(link, 0) != RC_SUCCESS) {
    std::fprintf(stderr, "no connection to the simulated box\n");
    return 1;
  }
  const std::vector<uint8_t> block = RandomBlock();
  int32_t result = 0;
  const double sendSeconds =
      Timed([&] { return TransferRaw(link, block.data(), kBlockSize, Ignore, cancel); }, result);
  if (result != RC_SUCCESS || Burn(link, kBlockSize, Ignore) != RC_SUCCESS) {
    std::fprintf(stderr, "transferraw or burn failed: %d\n", result);
    return 1;
  }
  std::vector<uint8_t> dumped(2 * kBlockSize);
  int32_t length = 0;
  const double dumpSeconds = Timed(
      [&] { return DumpPackets(link, dumped, length, Ignore, cancel, 0, kBlockSize); }, result);
  dumped.resize(static_cast<size_t>(std::max(length, 0)));
  if (result != RC_SUCCESS || dumped != block) {
    std::fprintf(stderr, "the dump failed or differs: %d\n", result);
    return 1;
  }
  ComClose(link.Port());
  const double sendIdeal = TransferRawIdeal(kBlockSize);
  const double dumpIdeal = DumpIdeal(kBlockSize);
  std::printf("line: %u bit/s, 11 bits a byte, protocol version %u\n", kBaudRate,
              info.protocolVersion);
  std::printf("transferraw: %d bytes in %.3f s, ideal %.3f s\n", kBlockSize, sendSeconds,
              sendIdeal);
  std::printf("dump: %d bytes in %.3f s, ideal %.3f s\n", kBlockSize, dumpSeconds, dumpIdeal);
  std::printf("transferraw_efficiency: %.4f\n", sendIdeal / sendSeconds);
  std::printf("dump_efficiency: %.4f\n", dumpIdeal / dumpSeconds);
  return 0;
}

}  // namespace

int main() {
  const std::optional<bench::Simulator> simulator =
      bench::StartSimulator({"--baud", std::to_string(kBaudRate), "--version", "33", "--announce"});
  if (!simulator) {
    return 1;
  }
  const int status = Measure(simulator->slavePath);
  bench::StopSimulator(*simulator);
  return status;
}
