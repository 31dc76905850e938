#pragma once

// The figures both latency benchmarks print, in the same form.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bench {

// Both benchmarks take this many samples, each waiting with this poll budget after a random gap
// (the far end's delay, or the writer's pause) within these bounds, then time one read that
// waits in vain for its whole idle budget (about 5 s of poll pauses).
inline constexpr int kLatencySamples = 2000;
inline constexpr int32_t kSampleReadBudget = 1000;
inline constexpr int32_t kIdleBudget = 5000;
inline constexpr int kMinGapUs = 100;
inline constexpr int kMaxGapUs = 1500;

// What a read that waits in vain for its whole budget costs.
struct IdleCost {
  int32_t budget;
  double wallMs;
  double cpuMs;
};

inline int64_t Percentile(const std::vector<int64_t>& sorted, int percent) {
  return sorted[(sorted.size() - 1) * static_cast<size_t>(percent) / 100];
}

// Prints the latencies (microseconds, one per byte that came through) and the idle cost; the
// exit status: 0 when every sample came through.
inline int PrintLatencyReport(std::vector<int64_t> latencies, int samples, const IdleCost& idle) {
  if (latencies.empty()) {
    std::printf("no byte arrived\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("samples: %zu of %d\n", latencies.size(), samples);
  std::printf("latency_p10_us: %lld\n", static_cast<long long>(Percentile(latencies, 10)));
  std::printf("latency_p90_us: %lld\n", static_cast<long long>(Percentile(latencies, 90)));
  std::printf("latency_p99_us: %lld\n", static_cast<long long>(Percentile(latencies, 99)));
  std::printf("latency_max_us: %lld\n", static_cast<long long>(latencies.back()));
  std::printf("idle_read_budget: %d polls, wall %.1f ms, cpu %.2f ms\n", idle.budget, idle.wallMs,
              idle.cpuMs);
  std::printf("latency_median_us: %lld\n", static_cast<long long>(Percentile(latencies, 50)));
  std::printf("idle_cpu_percent: %.2f\n", 100.0 * idle.cpuMs / idle.wallMs);
  return latencies.size() == static_cast<size_t>(samples) ? 0 : 1;
}

}  // namespace bench
