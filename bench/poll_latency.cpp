// How fast a waiting read sees a byte, and what waiting costs, through the termios driver on a
// pseudo-terminal. The far end writes one byte at a random moment of the reader's poll rhythm;
// the latency is from that write to ComRead returning the byte. Then one read waits in vain
// for its whole budget and its processor time is taken.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <semaphore>
#include <thread>
#include <vector>

#include "latency_report.h"
#include "platform/port_choice.h"
#include "platform/pseudo_terminal.h"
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

struct Handshake {
  std::binary_semaphore readerWaiting{0};
  std::atomic<Clock::time_point> sentAt{};
};

void FarEnd(int master, Handshake& handshake) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayUs(kMinGapUs, kMaxGapUs);
  for (int sample = 0; sample < kLatencySamples; ++sample) {
    handshake.readerWaiting.acquire();
    std::this_thread::sleep_for(microseconds(delayUs(random)));
    const auto byte = static_cast<uint8_t>(sample);
    handshake.sentAt.store(Clock::now());
    if (write(master, &byte, 1) != 1) {
      return;
    }
  }
}

// Latencies in microseconds, one per byte that arrived intact.
std::vector<int64_t> MeasureLatencies(SerialPort& port, int master) {
  Handshake handshake;
  std::thread farEnd(FarEnd, master, std::ref(handshake));
  std::vector<int64_t> latencies;
  for (int sample = 0; sample < kLatencySamples; ++sample) {
    handshake.readerWaiting.release();
    uint8_t byte = 0;
    const bool arrived = ComRead(port, &byte, 1, kSampleReadBudget);
    const auto latency = Clock::now() - handshake.sentAt.load();
    if (arrived && byte == static_cast<uint8_t>(sample)) {
      latencies.push_back(std::chrono::duration_cast<microseconds>(latency).count());
    }
  }
  farEnd.join();
  return latencies;
}

microseconds ThreadCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto add = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + microseconds(t.tv_usec);
  };
  return add(usage.ru_utime) + add(usage.ru_stime);
}

bench::IdleCost MeasureIdleRead(SerialPort& port) {
  uint8_t byte = 0;
  const auto cpuBefore = ThreadCpuTime();
  const auto start = Clock::now();
  ComRead(port, &byte, 1, kIdleBudget);
  const auto wall = Clock::now() - start;
  const auto cpu = ThreadCpuTime() - cpuBefore;
  return {kIdleBudget, std::chrono::duration<double, std::milli>(wall).count(),
          std::chrono::duration<double, std::milli>(cpu).count()};
}

}  // namespace

int main() {
  platform::PseudoTerminal pty;
  const std::unique_ptr<platform::SerialDriver> driver = platform::MakeSystemSerialDriver();
  platform::SystemClock clock;
  SerialPort port(*driver, clock);
  if (!ComOpen(port, {"COM1", pty.SlavePath(), {115200, 2, 1}})) {
    std::printf("open failed: %s\n", ComLastOpenFailure(port).reason.c_str());
    return 1;
  }

  std::vector<int64_t> latencies = MeasureLatencies(port, pty.MasterFd());
  const bench::IdleCost idle = MeasureIdleRead(port);
  ComClose(port);
  return bench::PrintLatencyReport(std::move(latencies), kLatencySamples, idle);
}
