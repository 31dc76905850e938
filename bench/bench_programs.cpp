/*
 * Starts and reaps the benchmarks' child processes with posix_spawn and wait4, timing them and
 * collecting their resource use. StartSimulator launches stbsim with its standard output on a pipe
 * and takes the pseudo-terminal from the first line it prints. TimedCliDump combines that with
 * RunTimed and ReadFile to time one dump and check its bytes. WorkDir changes the current folder
 * and the user-folder variables for its lifetime, so relative file names and spawned children land
 * in the temporary folder.
 */
#include "bench_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

extern char** environ;

namespace bench {
namespace {

// The user's configuration folder (setting.txt) and state folder (the journal of unfinished
// writes).
constexpr const char* kUserFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME"};

// Owns a posix_spawn_file_actions_t from construction to destruction; copying is deleted, since a
// copy would destroy the same actions twice.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // An empty path adds no action, so the child keeps the parent's descriptor; otherwise the file
  // is created or truncated with mode 0644.
  void Redirect(int fd, const std::filesystem::path& file) {
    if (!file.empty()) {
      posix_spawn_file_actions_addopen(&actions_, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
    }
  }
  void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Builds a null-terminated argv whose first word is the program path, with pointers into words,
// which must live until posix_spawn returns. The path is used as given, with no PATH search.
std::optional<pid_t> SpawnWith(const std::filesystem::path& program,
                               const std::vector<std::string>& args, const FileActions& actions) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return std::nullopt;
  }
  return pid;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Reads one byte at a time so nothing past the newline is taken from the descriptor; end of file
// or an error ends the line with what was read.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') {
    line.push_back(c);
  }
  return line;
}

}  // namespace

std::filesystem::path BuiltProgram(const std::string& relativePath) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / relativePath;
}

std::optional<pid_t> Spawn(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& outFile,
                           const std::filesystem::path& errFile) {
  FileActions actions;
  actions.Redirect(STDOUT_FILENO, outFile);
  actions.Redirect(STDERR_FILENO, errFile);
  return SpawnWith(program, args, actions);
}

Exited WaitForExit(pid_t pid) {
  Exited exited;
  int status = 0;
  // Retries while a signal interrupts the wait; wait4 also fills exited.usage with the child's
  // processor time and context switches.
  while (wait4(pid, &status, 0, &exited.usage) < 0 && errno == EINTR) {
  }
  exited.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exited;
}

std::optional<TimedRun> RunTimed(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& outFile,
                                 const std::filesystem::path& errFile) {
  // The clock starts before the spawn, so the wall time includes starting the process.
  const auto start = std::chrono::steady_clock::now();
  const std::optional<pid_t> pid = Spawn(program, args, outFile, errFile);
  if (!pid) {
    return std::nullopt;
  }
  TimedRun run;
  run.exited = WaitForExit(*pid);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

double CpuSeconds(const rusage& usage) {
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::optional<Simulator> StartSimulator(const std::vector<std::string>& options) {
  int output[2];
  // Both ends are close-on-exec so stbsim inherits neither; the dup2 onto its standard output
  // yields a descriptor without that flag.
  if (pipe2(output, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  FileActions actions;
  actions.Dup(output[1], STDOUT_FILENO);
  const std::optional<pid_t> pid = SpawnWith(BuiltProgram("sim/stbsim"), options, actions);
  // The parent drops its write end at once, so if stbsim dies before printing, ReadLine sees end
  // of file instead of blocking.
  close(output[1]);
  const std::string line = pid ? ReadLine(output[0]) : std::string();
  close(output[0]);
  // For a first line "stbsim: serving /dev/pts/4", slavePath becomes "/dev/pts/4"; any other line,
  // or none, stops and reaps the child.
  const std::string prefix = "stbsim: serving ";
  if (!line.starts_with(prefix)) {
    if (pid) {
      kill(*pid, SIGTERM);
      WaitForExit(*pid);
    }
    std::fprintf(stderr, "stbsim did not start\n");
    return std::nullopt;
  }
  return Simulator{*pid, line.substr(prefix.size())};
}

Exited StopSimulator(const Simulator& simulator) {
  kill(simulator.pid, SIGTERM);
  return WaitForExit(simulator.pid);
}

CliTool BuiltCli() {
  return {
      "stbflash-cli", BuiltProgram("src/cli/stbflash-cli"), {}, [](const std::string& slavePath) {
        return slavePath;
      }};
}

std::optional<double> TimedCliDump(const CliTool& tool,
                                   const std::vector<std::string>& simulatorOptions,
                                   const std::string& flash) {
  const std::optional<Simulator> simulator = StartSimulator(simulatorOptions);
  if (!simulator) {
    return std::nullopt;
  }
  std::vector<std::string> args = tool.leadingArgs;
  args.insert(args.end(), {"--port", tool.port(simulator->slavePath), "dump", "dump.bin"});
  // A dump.bin left by an earlier run is removed so it cannot pass the comparison with flash.
  std::filesystem::remove("dump.bin");
  const std::optional<TimedRun> run = RunTimed(tool.program, args, "cli.out", "cli.err");
  StopSimulator(*simulator);
  if (!run || run->exited.status != 0 || ReadFile("dump.bin") != flash) {
    std::fprintf(stderr, "the dump with %s failed (exit status %d):\n%s", tool.name,
                 run ? run->exited.status : -1, ReadFile("cli.err").c_str());
    return std::nullopt;
  }
  return run->wallSeconds;
}

WorkDir::WorkDir() {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path; failure
  // throws.
  std::string pattern = (std::filesystem::temp_directory_path() / "stbflash-bench.XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
  for (const char* name : kUserFolderVariables) {
    const char* value = std::getenv(name);
    // Records whether each variable was unset, so the destructor can unset it again rather than
    // leave it empty; the subfolders the variables point to are not created here.
    previousVariables_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    setenv(name, (path_ / name).c_str(), 1);
  }
}

WorkDir::~WorkDir() {
  for (const auto& [name, value] : previousVariables_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // The error_code overloads keep the destructor from throwing; the folder is left before it is
  // removed.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary | std::ios::ate);
  // Opened at the end, tellg gives the size; an unopened file gives -1, clamped to 0, so the
  // result is empty.
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
  file.seekg(0);
  file.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

}  // namespace bench
