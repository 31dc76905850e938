#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// A program of this build, found beside the test program (build/<tree>/tests/cli).
std::filesystem::path BuiltProgram(const std::string& relativePath);

struct Finished {
  int status = -1;    // exit status; -1 when the program did not exit normally
  bool hung = false;  // still running at the time limit, and killed
  std::string out;
  std::string err;
};

// A watchdog for a program under test, far beyond any poll budget it may spend: a program
// still running then is stuck, and is killed so the test fails instead of hanging.
inline constexpr std::chrono::seconds kHangLimit{240};

// Runs a program to its end in the working directory, with its output captured.
Finished RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                    std::chrono::seconds limit = kHangLimit);

// Runs a program to its end in the working directory with a pseudo-terminal as its standard
// input, output and error, as from a person at a terminal; answer is typed once its output holds
// prompt. Everything it printed, and the answer as the terminal echoed it, is in out.
Finished RunOnTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::string& prompt, const std::string& answer);

// A program started in the working directory with its output going to files, while the test
// goes on.
class RunningProgram {
 public:
  // name: what its output files are called after (NAME.out, NAME.err).
  RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::string& name);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Waits until its standard output holds text count times; false when it ends or
  // kHangLimit passes first.
  bool AwaitOutput(const std::string& text, size_t count = 1) const;
  // Waits for its end; kills it when it is still running at the limit.
  Finished Finish(std::chrono::seconds limit = kHangLimit);

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// stbsim on a pseudo-terminal, reachable through a link in the working directory; stopped
// (and its flash saved) when the object goes.
class SimulatedBox {
 public:
  // name: the link's name; the box's saved flash and output files are named after it.
  SimulatedBox(const std::filesystem::path& flashFile, const std::vector<std::string>& extra = {},
               const std::string& name = "stb-line");
  ~SimulatedBox();
  SimulatedBox(const SimulatedBox&) = delete;
  SimulatedBox& operator=(const SimulatedBox&) = delete;

  const std::string& Link() const { return link_; }
  // The rate the host last opened the line at (a standard rate; 0 for any other). Both ends of
  // a pseudo-terminal share one termios, which outlives the host's close while stbsim holds
  // the line.
  uint32_t HostBaudRate() const;
  // Stops the box; its flash is then in SavedFlash().
  void Stop();
  std::vector<uint8_t> SavedFlash() const;

 private:
  pid_t pid_ = -1;
  std::string link_;
  std::filesystem::path saved_;
};

}  // namespace test_support
