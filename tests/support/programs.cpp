/*
 * Starts programs under test as child processes and waits for them with time limits. SpawnWith
 * forks and execs, and the child first runs a setup that points its standard streams at files or
 * at a pseudo-terminal. RunProgram and RunOnTerminal run a program to its end. RunningProgram lets
 * a test watch a program's output file while it runs. SimulatedBox starts stbsim and waits for its
 * link to appear. Every wait ends either in a reaped child or in a SIGKILL followed by a reap, and
 * pid_ is set to -1 once a child has been reaped.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace test_support {
namespace {

// How long stbsim may take to create its pseudo-terminal: a setup limit, not a measurement.
constexpr auto kStartLimit = std::chrono::seconds(20);

// A file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// fork and exec; the child readies its standard streams with setUp (false: it can not).
template <typename SetUp>
pid_t SpawnWith(const std::filesystem::path& program, const std::vector<std::string>& args,
                SetUp setUp) {
  // words owns the strings that argv points into; it outlives execv in the child.
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!setUp()) {
      // 126 for a failed setup and 127 for a failed exec give a caller distinct statuses.
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  return pid;
}

// With standard output and error going to the given files.
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& out, const std::filesystem::path& err) {
  return SpawnWith(program, args, [&out, &err] {
    // O_CLOEXEC closes the original descriptors at exec; only the dup2 copies on 1 and 2, which do
    // not inherit the flag, reach the program.
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return outFd >= 0 && errFd >= 0 && dup2(outFd, STDOUT_FILENO) >= 0 &&
           dup2(errFd, STDERR_FILENO) >= 0;
  });
}

// With the terminal whose master end is masterFd as the program's controlling terminal and
// standard streams.
pid_t SpawnOnTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                      int masterFd) {
  // Copied in the parent, because ptsname returns a static buffer.
  const std::string slave = ptsname(masterFd);
  return SpawnWith(program, args, [&slave] {
    // A new session has no controlling terminal, so opening the slave without O_NOCTTY makes it
    // the controlling terminal.
    if (setsid() < 0) {
      return false;
    }
    const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    return fd >= 0 && dup2(fd, STDIN_FILENO) >= 0 && dup2(fd, STDOUT_FILENO) >= 0 &&
           dup2(fd, STDERR_FILENO) >= 0;
  });
}

// Reads what the program prints on its terminal until it closes it, typing answer once prompt
// has been printed; false when the limit passes first.
bool Converse(int masterFd, const std::string& prompt, const std::string& answer,
              std::chrono::seconds limit, std::string& output) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool answered = false;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    pollfd ready{masterFd, POLLIN, 0};
    // A 100 ms poll keeps the deadline check running while the program is silent.
    if (poll(&ready, 1, 100) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(masterFd, buffer, sizeof buffer);
    if (got <= 0) {
      // On Linux, reading the master after every slave end has closed fails with EIO, which counts
      // as a normal end.
      return errno == EIO || got == 0;  // every slave end is closed: the program has ended
    }
    output.append(buffer, size_t(got));
    if (!answered && output.find(prompt) != std::string::npos) {
      // A short write leaves answered false, so the whole answer is written again after the next
      // read that still finds prompt.
      answered = write(masterFd, answer.data(), answer.size()) == ssize_t(answer.size());
    }
  }
}

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // Retried only when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitStatus(status);
}

// Whether the program has ended, leaving it to be waited for.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later; si_pid stays 0 while it runs, and a failing
  // waitid, for example when there is no such child, counts as ended.
  return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Waits for the program to end; kills it when it is still running at the limit.
void WaitWithin(pid_t pid, std::chrono::seconds limit, Finished& finished) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls every 20 ms; at the limit the child is killed and reaped, hung is set, and status stays
  // -1.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      WaitForExit(pid);
      finished.hung = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  finished.status = ExitStatus(status);
}

}  // namespace

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

std::filesystem::path BuiltProgram(const std::string& relativePath) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path().parent_path() / relativePath;
}

Finished RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                    std::chrono::seconds limit) {
  // run.out and run.err are relative names in the working directory and are read only after the
  // child has been reaped.
  const pid_t pid = Spawn(program, args, "run.out", "run.err");
  Finished finished;
  WaitWithin(pid, limit, finished);
  finished.out = ReadText("run.out");
  finished.err = ReadText("run.err");
  return finished;
}

Finished RunOnTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::string& prompt, const std::string& answer) {
  // O_NOCTTY keeps the test process from taking the terminal as its own.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const pid_t pid = SpawnOnTerminal(program, args, master);
  Finished finished;
  // Converse failing means the deadline passed; the kill makes the WaitWithin below return at
  // once.
  if (!Converse(master, prompt, answer, kHangLimit, finished.out)) {
    kill(pid, SIGKILL);
  }
  WaitWithin(pid, kHangLimit, finished);
  close(master);
  return finished;
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& args, const std::string& name)
    : out_(std::filesystem::current_path() / (name + ".out")),
      err_(std::filesystem::current_path() / (name + ".err")) {
  pid_ = Spawn(program, args, out_, err_);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
}

bool RunningProgram::AwaitOutput(const std::string& text, size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  for (;;) {
    const std::string out = ReadText(out_);
    size_t found = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
      ++found;
    }
    if (found >= count) {
      return true;
    }
    // Output is checked before the end, so text printed just before the program exits still
    // counts.
    if (pid_ <= 0 || HasEnded(pid_) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Finished RunningProgram::Finish(std::chrono::seconds limit) {
  Finished finished;
  WaitWithin(pid_, limit, finished);
  // Cleared so the destructor does not kill a reaped child.
  pid_ = -1;
  finished.out = ReadText(out_);
  finished.err = ReadText(err_);
  return finished;
}

SimulatedBox::SimulatedBox(const std::filesystem::path& flashFile,
                           const std::vector<std::string>& extra, const std::string& name)
    : link_((std::filesystem::current_path() / name).string()),
      saved_(std::filesystem::current_path() / (name + "-saved.bin")) {
  std::vector<std::string> args{"--flash", flashFile.string(), "--link",
                                link_,     "--save",           saved_.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(BuiltProgram("sim/stbsim"), args, name + "-stbsim.out", name + "-stbsim.err");
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  bool exited = false;
  // The loop waits until the link exists, stbsim exits, or kStartLimit passes, checking every 10
  // ms.
  while (!std::filesystem::exists(link_) && !exited && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    exited = waitpid(pid_, nullptr, WNOHANG) == pid_;
  }
  if (exited) {
    // waitpid has already reaped it; Stop must not signal or wait for that pid.
    pid_ = -1;
  }
  if (!std::filesystem::exists(link_)) {
    // Kills a stbsim that is still running, so the exception leaves no child behind.
    Stop();
    throw std::runtime_error("stbsim did not start: " + ReadText(name + "-stbsim.err"));
  }
}

SimulatedBox::~SimulatedBox() {
  Stop();
}

void SimulatedBox::Stop() {
  if (pid_ > 0) {
    // SIGTERM rather than SIGKILL gives stbsim its orderly stop, in which it saves its flash.
    kill(pid_, SIGTERM);
    WaitForExit(pid_);
    pid_ = -1;
  }
}

uint32_t SimulatedBox::HostBaudRate() const {
  constexpr std::pair<speed_t, uint32_t> kRates[] = {
      {B110, 110},     {B300, 300},     {B600, 600},      {B1200, 1200},
      {B2400, 2400},   {B4800, 4800},   {B9600, 9600},    {B19200, 19200},
      {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the test from taking it
  // as its terminal.
  const int line = open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios settings{};
  const bool read = line >= 0 && tcgetattr(line, &settings) == 0;
  if (line >= 0) {
    close(line);
  }
  for (const auto& [code, rate] : kRates) {
    // A line that could not be read, or an output speed not in the table, falls through to 0.
    if (read && cfgetospeed(&settings) == code) {
      return rate;
    }
  }
  return 0;
}

std::vector<uint8_t> SimulatedBox::SavedFlash() const {
  return ReadBytes(saved_);
}

}  // namespace test_support
