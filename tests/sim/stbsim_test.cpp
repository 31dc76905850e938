// The stbsim program: options, the link, the flash file in and out, and a clean stop.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flash_fixture.h"
#include "pty_fixture.h"
#include "support/temp_dir.h"

// The child gets this process's environment through posix_spawn.
extern char** environ;

namespace sim_test {
namespace {

namespace fs = std::filesystem;

// The program is built beside this test's folder: build/sim/stbsim and build/tests/sim.
fs::path StbsimPath() {
  // /proc/self/exe resolves to this test binary; three parent_path calls go from the binary up
  // past its own folder and the tests folder to the build root.
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "sim" /
         "stbsim";
}

// Each test runs one stbsim child, tracked in pid_; dir_ holds the files the child reads and
// writes.
class StbsimTest : public testing::Test {
 protected:
  // Starts stbsim with the arguments; returns its first line of output. What it says on its
  // standard error goes to errors.txt.
  std::string Launch(std::vector<std::string> arguments) {
    // argv points into program and into the arguments vector taken by value, so both must live
    // until posix_spawn has copied them.
    std::string program = StbsimPath().string();
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    EXPECT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; the child closes the read end so
    // only the parent holds it.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // errors.txt is a relative name: it lands in the current directory, which the tests read back
    // through dir_.Path().
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "errors.txt",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end so read sees end of file once stbsim exits
    // without printing a newline; otherwise the loop below would block.
    close(output[1]);
    std::string line;
    char c = 0;
    // One byte at a time, so reading stops exactly at the first newline and consumes nothing after
    // it.
    while (read(output[0], &c, 1) == 1 && c != '\n') {
      line.push_back(c);
    }
    close(output[0]);
    return line;
  }
  // Stops stbsim the way a user does and returns its exit status.
  int Stop(int signal = SIGTERM) {
    // SIGTERM by default; TearDown passes SIGKILL.
    kill(pid_, signal);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Cleared so TearDown does not signal a process already reaped.
    pid_ = -1;
    // A death by signal gives -1, which no refusal case expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void TearDown() override {
    if (pid_ > 0) {
      Stop(SIGKILL);
    }
  }
  static void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  test_support::TempWorkDir dir_;
  pid_t pid_ = -1;
};

// Exercises the whole path: load the file, serve it over the link, take one 100-byte block at
// address 16384, burn it, and save the flash on SIGTERM.
TEST_F(StbsimTest, ServesTheFlashFileAndSavesItOnStop) {
  const Bytes image = sim::BuildImage(ThreeChunks());
  WriteFile(dir_.Path() / "image.bin", image);
  const fs::path link = dir_.Path() / "box";
  const std::string first = Launch(
      {"--flash", "image.bin", "--link", link.string(), "--save", "out.bin", "--version", "16"});
  ASSERT_TRUE(first.starts_with("stbsim: serving /dev/pts/")) << first;
  // The link's target must be the last word of the first line, the pseudo-terminal path.
  EXPECT_EQ(fs::read_symlink(link).string(), first.substr(first.rfind(' ') + 1));

  const int port = OpenRawPort(link.string());
  ASSERT_GE(port, 0);
  WriteAll(port, Text("version -r\r"));
  // The first 11 bytes are the echo of "version -r\r".
  const Bytes information = ReadBytes(port, 11 + 2 + 386 + 4, 5000);
  ASSERT_EQ(information.size(), 11 + 2 + 386 + 4u);
  // Flash type 1: the smallest flash that holds the file.
  EXPECT_EQ(Bytes(information.begin(), information.begin() + 15),
            Concat({Text("version -r\r"), Bytes{0x01, 0x82, 0x01, 0x00}}));
  const Bytes block = Pattern(100, 3);
  WriteAll(port, Text("address 16384\r"));
  // 14 echoed bytes of the command, then 'O'.
  ASSERT_EQ(ReadBytes(port, 15, 5000), Text("address 16384\rO"));
  WriteAll(port, Text("transfer 100\r"));
  ASSERT_EQ(ReadBytes(port, 13, 5000), Text("transfer 100\r"));
  WriteAll(port, WithCrc(block));
  ASSERT_EQ(ReadBytes(port, 1, 5000), Bytes{'O'});
  WriteAll(port, Text("burn\r"));
  // Only the last byte of the burn answer is checked.
  ASSERT_EQ(ReadBytes(port, 5 + 1 + 4 * 7 + 1, 5000).back(), 'F');
  close(port);

  EXPECT_EQ(Stop(), 0);
  Bytes expected = image;
  // Flash past the file reads as 0xFF in the saved file, up to 0x80000 = 524288 bytes.
  expected.resize(0x80000, 0xFF);  // the smallest flash that holds the file
  std::copy(block.begin(), block.end(), expected.begin() + 16384);
  EXPECT_EQ(ReadFile(dir_.Path() / "out.bin"), expected);
  // The link must be gone after the stop; symlink_status does not follow it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(StbsimTest, StopsCleanlyOnInterrupt) {
  ASSERT_TRUE(Launch({"--flash-type", "3", "--save", "erased.bin"}).starts_with("stbsim: serving"));
  EXPECT_EQ(Stop(SIGINT), 0);
  // With no flash file, flash type 3 saves 0x100000 bytes, all 0xFF.
  EXPECT_EQ(ReadFile(dir_.Path() / "erased.bin"), Bytes(0x100000, 0xFF));
}

struct RefusalCase {
  std::vector<std::string> arguments;
  int status;          // 1 for a setup stbsim refuses, the parser's own for a bad command line
  const char* reason;  // what it says first
  // Lets gtest print the case by its arguments in failure messages.
  friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << testing::PrintToString(c.arguments);
  }
};

class StbsimRefuses : public StbsimTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(StbsimRefuses, BadSetupsWithoutServing) {
  // 0x80001 = 524289 bytes is one over type 2's 524288; 0x200001 = 2097153 is too big for any type
  // the cases name. "taken" is a plain file, so --link cannot create a link there.
  WriteFile(dir_.Path() / "big.bin", Bytes(0x80001, 0));
  WriteFile(dir_.Path() / "huge.bin", Bytes(0x200001, 0));
  WriteFile(dir_.Path() / "taken", Bytes{1});
  const RefusalCase& c = GetParam();
  // A refusal prints nothing on standard output, so the first line is empty.
  EXPECT_EQ(Launch(c.arguments), "");
  EXPECT_EQ(Wait(), c.status) << "an exit, not a signal, with the status of the refusal";
  const Bytes said = ReadFile(dir_.Path() / "errors.txt");
  EXPECT_THAT(std::string(said.begin(), said.end()), testing::StartsWith(c.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Setups, StbsimRefuses,
    testing::Values(
        RefusalCase{{"--flash", "big.bin", "--flash-type", "2"},
                    1,
                    "stbsim: big.bin holds 524289 bytes, more than the 524288 bytes of flash "
                    "type 2"},
        RefusalCase{{"--flash", "huge.bin"}, 1, "stbsim: huge.bin holds 2097153 bytes, more than"},
        RefusalCase{{"--flash", "missing.bin"}, 105, "--flash: File does not exist: missing.bin"},
        RefusalCase{
            {"--flash-type", "0"}, 1, "stbsim: flash type 0 has no size: give a flash file"},
        RefusalCase{{"--link", "taken"}, 1, "stbsim: cannot link taken: File exists"},
        RefusalCase{{"--version", "x"}, 104, "Could not convert: --version = x"},
        RefusalCase{{"--box-line", "9600"}, 105, "--box-line: '9600' is not RATE:PARITY"},
        RefusalCase{{"--box-line", "0:odd"}, 105, "--box-line: '0:odd' is not RATE:PARITY"},
        RefusalCase{
            {"--box-line", "9600:weird"}, 105, "--box-line: '9600:weird' is not RATE:PARITY"},
        RefusalCase{{"--no-such-option"},
                    109,
                    "The following argument was not expected: --no-such-option"}));

}  // namespace
}  // namespace sim_test
