// The doctor's findings against a Linux system laid out as folders and files of the test's own
// (/dev with its devices, /proc with processes and their open files, sysfs and the udev data),
// and the doctor command of the real program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/doctor/posix_doctor.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cli::Finding;
using cli::Mark;

// A user no system has, so that the user database never speaks for it.
constexpr uid_t kUser = 0x7FFFFFF0;

// A system of folders; every device belongs to the test's own user and group, never to kUser.
class FakeSystem {
 public:
  // Members initialize in declaration order, so dir_ already exists when root_ takes its canonical
  // path; every path built from root_ therefore has no symlinked parts, and the constructor lays
  // out the tree the checks read and points DoctorSystem at it.
  FakeSystem() : root_(fs::canonical(dir_.Path())) {
    for (const char* folder : {"proc", "sys/class/tty", "dev/pts", "run/udev/data", "usr/bin"}) {
      fs::create_directories(root_ / folder);
    }
    system_.proc = root_ / "proc";
    system_.sys = root_ / "sys";
    system_.dev = root_ / "dev";
    system_.udevData = root_ / "run/udev/data";
    // brltty is looked for only at this one fake path, which exists only after Brltty() writes it.
    system_.brlttyPrograms = {root_ / "usr/bin/brltty"};
    // kUser owns no file here, so access can only come through the group bits with a listed group,
    // or through the bits for others.
    system_.uid = kUser;
  }

  fs::path Dev(const std::string& name) const { return root_ / "dev" / name; }

  // A device with this mode; the user is in its group when inGroup.
  void Device(const std::string& name, fs::perms mode, bool inGroup) {
    // An empty regular file stands in for the device node.
    Write(Dev(name), "");
    fs::permissions(Dev(name), mode);
    // stat reads back the group the new file got, the test process's own; listing it in
    // system_.groups is what puts the user in the device's group.
    struct stat status {};
    // A failed ASSERT here only returns from Device, but it still fails the test.
    ASSERT_EQ(stat(Dev(name).c_str(), &status), 0);
    if (inGroup) {
      system_.groups.push_back(status.st_gid);
    }
  }
  // A USB adapter the user may use, as udev numbers it.
  void Adapter(const std::string& tty) {
    // Mode 660 with the user in the group, so the access check passes.
    Device(tty,
           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
               fs::perms::group_write,
           true);
    // Every adapter is numbered 188:0, the same number UdevData files its properties under, so
    // udev data always applies to whichever adapter the case made.
    Write(TtyFolder(tty) / "dev", "188:0\n");
  }
  void Link(const std::string& name, const std::string& target) {
    fs::create_directories(Dev(name).parent_path());
    // The link's target is the absolute fake path of the device, not a relative name.
    fs::create_symlink(Dev(target), Dev(name));
  }
  // A process; when it holds a device, its file descriptor 3 is the device.
  void Process(int pid, const std::string& command, const std::string& heldDevice = {}) {
    const fs::path folder = root_ / "proc" / std::to_string(pid);
    fs::create_directories(folder / "fd");
    Write(folder / "comm", command + "\n");
    // Every process has fd 0 on /dev/null, so a process that holds no device still has an open
    // file the holder check must pass over.
    fs::create_symlink("/dev/null", folder / "fd/0");
    if (!heldDevice.empty()) {
      // The link points at the fake device path, the same path CheckDevice is given for that
      // device.
      fs::create_symlink(Dev(heldDevice), folder / "fd/3");
    }
  }
  void Latency(const std::string& tty, const std::string& value) {
    // The timer sits under the tty's device/ folder; the value is written as text so a case can
    // give one that is not a number.
    Write(TtyFolder(tty) / "device/latency_timer", value + "\n");
  }
  // What udev's database holds of the device numbered 188:0.
  void UdevData(const std::string& properties) {
    Write(root_ / "run/udev/data/c188:0", properties);
  }
  void Brltty() { Write(root_ / "usr/bin/brltty", ""); }

  // Holds every change made so far; read it after the case's set-up is done.
  const cli::DoctorSystem& System() const { return system_; }

 private:
  fs::path TtyFolder(const std::string& tty) const { return root_ / "sys/class/tty" / tty; }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  test_support::TempWorkDir dir_;
  fs::path root_;
  cli::DoctorSystem system_;
};

// Mode 660, the same bits Adapter gives.
const fs::perms kReadWrite =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;

struct DoctorCase {
  std::string name;
  std::function<void(FakeSystem&)> setUp;
  std::string device;             // under the fake /dev
  // Texts are matched as substrings of a finding's text, not as the whole text.
  std::vector<Finding> expected;  // each finding's mark and a piece of its text
};

// Lists findings with their marks as numbers, for failure messages.
std::string Shown(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    text += std::to_string(static_cast<int>(finding.mark)) + " " + finding.text + "\n";
  }
  return text;
}

// Counts only findings marked Problem; Ok and Note do not count.
size_t Problems(const std::vector<Finding>& findings) {
  return size_t(std::count_if(findings.begin(), findings.end(),
                              [](const Finding& f) { return f.mark == Mark::Problem; }));
}

TEST(DoctorTest, ExplainsEachObstacleWithItsFix) {
  const std::vector<DoctorCase> cases = {
      {"a usable FTDI adapter",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Latency("ttyUSB0", "1");
         s.Process(10, "bash");
       },
       "ttyUSB0",
       {{Mark::Ok, "ttyUSB0 exists"},
        {Mark::Ok, "you may read and write"},
        {Mark::Ok, "no process holds"},
        {Mark::Ok, "ModemManager is not running"},
        {Mark::Ok, "latency timer of ttyUSB0 is 1 ms"},
        {Mark::Ok, "brltty is not installed"}}},
      {"a missing device, another one present",
       [](FakeSystem& s) { s.Adapter("ttyUSB0"); },
       "ttyUSB1",
       {{Mark::Problem, "ttyUSB1 does not exist: plug the adapter in"},
        {Mark::Problem, "dev/ttyUSB0)"}}},
      {"a missing device with brltty installed",
       [](FakeSystem& s) { s.Brltty(); },
       "ttyUSB0",
       {{Mark::Problem, "(no USB serial device is present)"},
        {Mark::Problem, "sudo apt remove brltty, then plug the adapter in again"}}},
      {"brltty installed beside a present adapter",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Brltty();
       },
       "ttyUSB0",
       {{Mark::Note, "brltty is installed"}}},
      {"a group device of a group the user is not in",
       [](FakeSystem& s) { s.Device("ttyUSB0", kReadWrite, false); },
       "ttyUSB0",
       {{Mark::Problem, "you may not open"},
        {Mark::Problem, "(mode 660, group "},
        {Mark::Problem, "sudo usermod -aG"}}},
      {"a device only its owner may use",
       [](FakeSystem& s) {
         // The user is in the group, but mode 600 gives the group nothing.
         s.Device("ttyUSB0", fs::perms::owner_read | fs::perms::owner_write, true);
       },
       "ttyUSB0",
       {{Mark::Problem, "(mode 600, group "}, {Mark::Problem, "install the udev rule"}}},
      {"a device everyone may use",
       [](FakeSystem& s) { s.Device("ttyACM0", fs::perms::all, false); },
       "ttyACM0",
       {{Mark::Ok, "you may read and write"}}},
      {"a device another program holds",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Process(4242, "minicom", "ttyUSB0");
       },
       "ttyUSB0",
       {{Mark::Problem, "process 4242 (minicom) holds"}}},
      {"a stable name that links to the device",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Link("serial/by-id/usb-FTDI_FT232R-if00-port0", "ttyUSB0");
         s.Process(77, "picocom", "ttyUSB0");
       },
       "serial/by-id/usb-FTDI_FT232R-if00-port0",
       {{Mark::Ok, "-port0 exists ("}, {Mark::Problem, "process 77 (picocom) holds"}}},
      {"ModemManager without the rule",
       [](FakeSystem& s) {
         s.Adapter("ttyACM0");
         s.Process(300, "ModemManager");
       },
       "ttyACM0",
       {{Mark::Problem, "ModemManager runs and probes ttyACM0"}}},
      {"ModemManager told by udev to leave the device alone",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Process(300, "ModemManager");
         // The database line E:ID_MM_DEVICE_IGNORE=1 is what turns the running ModemManager into
         // an Ok.
         s.UdevData("S:serial/by-id/x\nE:ID_MM_DEVICE_IGNORE=1\nG:uaccess\n");
       },
       "ttyUSB0",
       {{Mark::Ok, "ModemManager runs and is told to leave ttyUSB0 alone"}}},
      {"ModemManager beside an on-board port",
       [](FakeSystem& s) {
         s.Device("ttyS0", kReadWrite, true);
         s.Process(300, "ModemManager");
       },
       "ttyS0",
       {{Mark::Note, "not ttyS0"}}},
      {"an FTDI adapter at the default latency",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Latency("ttyUSB0", "16");
       },
       "ttyUSB0",
       {{Mark::Problem, "latency timer of ttyUSB0 is 16 ms"},
        {Mark::Problem, "echo 1 | sudo tee"}}},
      {"a latency timer that reads as no number",
       [](FakeSystem& s) {
         s.Adapter("ttyUSB0");
         s.Latency("ttyUSB0", "sixteen");
       },
       "ttyUSB0",
       {{Mark::Note, "reads 'sixteen'"}}},
      {"a pseudo-terminal held by the simulator",
       [](FakeSystem& s) {
         s.Device("pts/3", kReadWrite, true);
         s.Process(500, "stbsim", "pts/3");
         s.Process(300, "ModemManager");
       },
       "pts/3",
       {{Mark::Note, "process 500 (stbsim) holds"}, {Mark::Note, "is a pseudo-terminal"}}},
  };
  for (const DoctorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh temp tree, so nothing from one case leaks into the next.
    FakeSystem system;
    c.setUp(system);
    const std::vector<Finding> findings =
        cli::CheckDevice(system.Dev(c.device).string(), system.System());
    // Each expected finding must match some finding with the same mark whose text contains it; two
    // expectations may match the same finding.
    for (const Finding& want : c.expected) {
      EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                              [&](const Finding& found) {
                                return found.mark == want.mark &&
                                       found.text.find(want.text) != std::string::npos;
                              }))
          << "wanted (" << static_cast<int>(want.mark) << ") " << want.text << " in\n"
          << Shown(findings);
    }
    // Every problem found is one the case expects.
    std::vector<std::string> expectedProblems;
    for (const Finding& want : c.expected) {
      if (want.mark == Mark::Problem) {
        expectedProblems.push_back(want.text);
      }
    }
    // Problems are checked by count, since several expected texts may lie in one finding: with two
    // expected texts, one or two Problem findings pass, and zero or three fail.
    const size_t problems = Problems(findings);
    // None expected must mean none found, and any expected must mean at least one found.
    EXPECT_EQ(problems == 0, expectedProblems.empty()) << Shown(findings);
    EXPECT_LE(problems, expectedProblems.size()) << Shown(findings);
  }
}

using test_support::Finished;
using testing::HasSubstr;

// Runs the built CLI as "doctor --port <port>" followed by the options.
Finished Doctor(const std::string& port, const std::vector<std::string>& options = {}) {
  std::vector<std::string> arguments = {"doctor", "--port", port};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return test_support::RunProgram(test_support::BuiltProgram("src/cli/stbflash-cli"), arguments);
}

TEST(DoctorProgramTest, FindsNoProblemWithTheSimulatorsLine) {
  const test_support::TempWorkDir dir;
  // A settings file in the work folder, so the settings check finds nothing to report.
  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 0\n[Chunk_Masked]: \n");
  dir.WriteFile("flash.bin", std::string(4096, '\xFF'));
  // The simulator's line is a pseudo-terminal, which yields a note but no problem.
  test_support::SimulatedBox box(dir.Path() / "flash.bin");
  // Auto rate has no rate of its own until it searches; the line still opens at the default.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--baud", "auto"}}) {
    SCOPED_TRACE(options.empty() ? "the default rate" : "--baud auto");
    // Each rate must open the line and end with exit status 0 and no problem.
    const Finished run = Doctor(box.Link(), options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Each mark word is padded to eight characters before the text, as "problem " shows.
    EXPECT_THAT(run.out, HasSubstr("note    " + box.Link() + " is a pseudo-terminal"));
    EXPECT_THAT(run.out, HasSubstr("ok      " + box.Link() + " opens"));
    EXPECT_THAT(run.out, HasSubstr("\nno problem found\n"));
  }
}

TEST(DoctorProgramTest, AProblemEndsWithStatus1AndTheSettingsDoNotStopTheChecks) {
  // The work folder holds no setting.txt, so the settings give one problem and the missing device
  // a second; the device checks still run after the settings problem.
  const test_support::TempWorkDir dir;
  const Finished run = Doctor("/dev/no-such-adapter");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("problem setting.txt is in none of"));
  EXPECT_THAT(run.out, HasSubstr("problem /dev/no-such-adapter does not exist"));
  EXPECT_THAT(run.out, HasSubstr("\n2 problems found\n"));
}

}  // namespace
