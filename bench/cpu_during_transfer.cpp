// The processor time that stbflash-cli spends while a 256 KiB image crosses a line paced at
// 115200 bit/s to stbsim. The real program runs as a child process; its user and system time
// (from wait4) are set against the wall time of its whole job. stbsim is another child: its
// time is shown but not counted.
//
// The job is "write --include-boot": the whole file goes out with transferraw, each 1024-byte
// package answered by one byte, so nothing but the image crosses the line between packages
// and its line time (about 25 s) dwarfs the connect, the probes, the command pauses and the
// burn around it. The transfer form of setting.txt plays no part in it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_images.h"
#include "bench_programs.h"

namespace {

constexpr uint32_t kBaudRate = 115200;
constexpr double kBitsPerByte = 11;
constexpr uint32_t kPackage = 1024;
constexpr uint32_t kCrcBytes = 4;
constexpr const char* kSuccess = "Success to Download.";

using Clock = std::chrono::steady_clock;

// The image, its package CRCs and the answer bytes, one after the other on the line.
double ImageLineSeconds() {
  const uint32_t packages = (bench::kImageSize + kPackage - 1) / kPackage;
  const double bytes = bench::kImageSize + packages * (kCrcBytes + 1);
  return bytes * kBitsPerByte / kBaudRate;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage) {
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct Job {
  bench::Exited tool;
  double wallSeconds = 0;
};

std::optional<Job> RunTool(const std::string& port) {
  const auto start = Clock::now();
  const std::optional<pid_t> pid =
      bench::Spawn(bench::BuiltProgram("src/cli/stbflash-cli"),
                   {"--port", port, "write", "--include-boot", "new.abs"}, "cli.out", "cli.err");
  if (!pid) {
    return std::nullopt;
  }
  Job job;
  job.tool = bench::WaitForExit(*pid);
  job.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  return job;
}

// The job counts only when the tool reported success and the box's flash holds the image.
bool Succeeded(const Job& job, const std::string& image) {
  const std::string report = bench::ReadFile("cli.err");
  if (job.tool.status != 0 || report.find(kSuccess) == std::string::npos) {
    std::fprintf(stderr, "the write failed (exit status %d):\n%s", job.tool.status, report.c_str());
    return false;
  }
  if (!bench::ReadFile("saved.bin").starts_with(image)) {
    std::fprintf(stderr, "the box's flash does not hold the image after the write\n");
    return false;
  }
  return true;
}

void Print(const Job& job, const bench::Exited& box) {
  const rusage& tool = job.tool.usage;
  const double toolCpu = CpuSeconds(tool);
  std::printf("line: %u bit/s, 11 bits a byte; job: write --include-boot (transferraw), %u bytes\n",
              kBaudRate, bench::kImageSize);
  std::printf("image_line_s: %.3f\n", ImageLineSeconds());
  std::printf("wall_s: %.3f\n", job.wallSeconds);
  std::printf("tool_user_s: %.3f\n", Seconds(tool.ru_utime));
  std::printf("tool_system_s: %.3f\n", Seconds(tool.ru_stime));
  std::printf("tool_context_switches: %ld voluntary, %ld involuntary\n", tool.ru_nvcsw,
              tool.ru_nivcsw);
  std::printf("stbsim_cpu_s (not counted): %.3f\n", CpuSeconds(box.usage));
  std::printf("cpu_percent: %.2f\n", 100.0 * toolCpu / job.wallSeconds);
}

int Measure() {
  const std::string image = bench::BootAndDataImage(2, 3);
  bench::WriteFile("setting.txt", bench::kSettings);
  bench::WriteFile("flash.bin", bench::BootAndDataImage(1, 2));
  bench::WriteFile("new.abs", image);
  const std::optional<bench::Simulator> simulator = bench::StartSimulator(
      {"--baud", std::to_string(kBaudRate), "--flash", "flash.bin", "--save", "saved.bin"});
  if (!simulator) {
    return 1;
  }
  const std::optional<Job> job = RunTool(simulator->slavePath);
  const bench::Exited box = bench::StopSimulator(*simulator);
  if (!job || !Succeeded(*job, image)) {
    return 1;
  }
  Print(*job, box);
  return 0;
}

}  // namespace

int main() {
  const bench::WorkDir dir;
  return Measure();
}
