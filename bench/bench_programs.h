#pragma once

// Programs of this build that a benchmark starts: stbsim, and the tool itself.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A program built beside the benchmarks: build/<tree>/<relativePath>, found from the running
// benchmark in build/<tree>/bench.
std::filesystem::path BuiltProgram(const std::string& relativePath);

// Starts a program; its standard output and error go to the given files when they are named.
// nullopt when it could not be started.
std::optional<pid_t> Spawn(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& outFile = {},
                           const std::filesystem::path& errFile = {});

struct Exited {
  int status = -1;  // exit status; -1 when the program did not exit normally
  rusage usage{};   // its processor time and context switches
};

// Waits for a program started by Spawn to end.
Exited WaitForExit(pid_t pid);

struct TimedRun {
  Exited exited;
  double wallSeconds = 0;  // from just before its start to its end
};

// Spawn and WaitForExit in one, timed; nullopt when the program could not be started.
std::optional<TimedRun> RunTimed(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& outFile = {},
                                 const std::filesystem::path& errFile = {});

// A program's user and system time together.
double CpuSeconds(const rusage& usage);

struct Simulator {
  pid_t pid = -1;
  std::string slavePath;  // the port the tool opens
};

// stbsim with the given options, once it serves its pseudo-terminal.
std::optional<Simulator> StartSimulator(const std::vector<std::string>& options);

// Stops stbsim; it has saved its flash (if asked to) when this returns.
Exited StopSimulator(const Simulator& simulator);

// A build of stbflash-cli and how it reaches a box.
struct CliTool {
  const char* name;
  std::filesystem::path program;
  std::vector<std::string> leadingArgs;  // before the tool's own options
  // The --port value that reaches the box on this pseudo-terminal.
  std::function<std::string(const std::string& slavePath)> port;
};

// stbflash-cli as this build made it, given the pseudo-terminal itself.
CliTool BuiltCli();

// One `dump dump.bin` from a fresh stbsim started with simulatorOptions (in the working folder);
// its wall time, or nothing (and why, on standard error) when it failed or the file does not
// hold flash.
std::optional<double> TimedCliDump(const CliTool& tool,
                                   const std::vector<std::string>& simulatorOptions,
                                   const std::string& flash);

// A fresh working directory for setting.txt, the images and the tool's log, current for the
// object's lifetime and removed at the end. The user's configuration and state folders are in it
// meanwhile, so that a benchmark neither reads the developer's settings nor leaves a write it
// cut off in the developer's journal of unfinished writes.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  std::vector<std::pair<std::string, std::optional<std::string>>> previousVariables_;
};

void WriteFile(const std::string& name, const std::string& bytes);
// The file's bytes; empty when it can not be read.
std::string ReadFile(const std::string& name);

}  // namespace bench
