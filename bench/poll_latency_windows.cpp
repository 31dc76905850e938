// How fast a waiting read sees a byte, and what waiting costs, through the Win32 serial driver on
// a COM port whose far end sends every byte back (under Wine: bench/echo_line on a Linux
// pseudo-terminal, which scripts/bench-windows maps as COM1). Each sample writes one byte and
// times ComRead until its echo is back: a round trip, so the figure holds the far end's echo as
// well. Then one read waits in vain for its whole budget and its processor time is taken.
// Under Wine the figures show the code path, not the timing of a real Windows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "latency_report.h"
#include "platform/port_map.h"
#include "platform/serial_driver.h"
#include "serial/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

using bench::kIdleBudget;
using bench::kLatencySamples;
using bench::kMaxGapUs;
using bench::kMinGapUs;
using bench::kSampleReadBudget;

std::vector<int64_t> MeasureRoundTrips(SerialPort& port) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> gapUs(kMinGapUs, kMaxGapUs);
  std::vector<int64_t> latencies;
  for (int sample = 0; sample < kLatencySamples; ++sample) {
    std::this_thread::sleep_for(microseconds(gapUs(random)));
    const auto byte = static_cast<uint8_t>(sample);
    const auto sent = Clock::now();
    if (ComWriteByte(port, byte) != 1) {
      continue;
    }
    uint8_t echo = 0;
    const bool arrived = ComRead(port, &echo, 1, kSampleReadBudget);
    const auto latency = Clock::now() - sent;
    if (arrived && echo == byte) {
      latencies.push_back(std::chrono::duration_cast<microseconds>(latency).count());
    }
  }
  return latencies;
}

double ThreadCpuMs() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns ticks
}

bench::IdleCost MeasureIdleRead(SerialPort& port) {
  uint8_t byte = 0;
  const double cpuBefore = ThreadCpuMs();
  const auto start = Clock::now();
  ComRead(port, &byte, 1, kIdleBudget);
  const auto wall = Clock::now() - start;
  return {kIdleBudget, std::chrono::duration<double, std::milli>(wall).count(),
          ThreadCpuMs() - cpuBefore};
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t comNumber = argc > 1 ? std::stoi(argv[1]) : 1;
  const std::unique_ptr<platform::SerialDriver> driver = platform::MakeSystemSerialDriver();
  platform::SystemClock clock;
  SerialPort port(*driver, clock);
  const std::string device = platform::DefaultComDevice(comNumber);
  if (!ComOpen(port, {"COM" + std::to_string(comNumber), device, {115200, 2, 1}})) {
    std::printf("open failed: %s\n", ComLastOpenFailure(port).reason.c_str());
    return 1;
  }
  std::vector<int64_t> latencies = MeasureRoundTrips(port);
  const bench::IdleCost idle = MeasureIdleRead(port);
  ComClose(port);
  return bench::PrintLatencyReport(std::move(latencies), kLatencySamples, idle);
}
