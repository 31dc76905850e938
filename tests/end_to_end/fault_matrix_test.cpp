// Every way the simulated box can misbehave, against the job it hurts, through the real
// program and the real serial driver on a pseudo-terminal: the user is told the recorded
// failure, the log gains exactly that record (and the reboot's own when the box cannot take
// the reboot that closes a failed download), no command follows the failing one but that
// reboot, the job ends well within a watchdog set beyond its longest poll budget, and neither
// the flash (but for what a burn wrote before its power failed) nor an earlier dump is lost.
// The faults that the protocol's retries and checks exist for are ridden out without a trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/host_text.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"

namespace end_to_end_test {
namespace {

using test_support::Finished;
using test_support::SimulatedBox;
using testing::HasSubstr;
using testing::Not;

// The longest a failing job may take: 100 probe tries, or the 30000-poll burn wait, with
// room for a slow machine. A job still running by then is stuck.
constexpr std::chrono::seconds kJobLimit{90};
constexpr uint32_t kBaudRate = 115200;

enum class Job { Info, WriteImage, WriteChunk, Dump };

// What becomes of the reboot that follows a failed download.
enum class Reboot {
  NotSent,    // the job sends none (connect and upload failures)
  Echoed,     // the box takes it
  Swallowed,  // the box, still inside the failed exchange or silent, echoes not even its "r"
  Unplugged,  // the line is gone: not a byte arrives
};

struct Record {
  const char* module;
  const char* operate;
  const char* error;
  const char* remark;
};

struct FaultRow {
  const char* name;
  uint32_t version;  // 16 and 32 come from setting.txt, 33 from the box's announcement
  std::vector<std::string> faults;
  Job job;
  Record record;
  const char* finalText;  // after the record; empty when there is none
  const char* lastCommand;
  Reboot reboot;
  // Bytes of the image (written after the bootloader) that a burn cut short by a power loss
  // wrote; with none, the flash is left as it was.
  size_t burntBeforeLoss = 0;
};

void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.name;
}

std::string Block(const Record& record) {
  return std::string("Module:\t\t") + record.module + "\nOperate:\t" + record.operate +
         "\nError:\t\t" + record.error + "\nRemark:\t\t" + record.remark + "\n";
}

// The record a reboot leaves when the box does not echo it.
const Record kRebootUnanswered{"reboot", "Send command", "Send command error!", ""};

const char* RebootTail(Reboot reboot) {
  switch (reboot) {
    case Reboot::Echoed:
      return "reboot\r";
    case Reboot::Swallowed:
      return "r";
    case Reboot::NotSent:
    case Reboot::Unplugged:
      break;
  }
  return "";
}

// The small box with the given faults, and one job of stbflash-cli against it.
class FaultyBoxTest : public testing::Test {
 protected:
  FaultyBoxTest() {
    flash_.WriteFiles(dir_.Path());
    dir_.WriteFile(kEarlierDump, "an earlier dump");
  }

  std::unique_ptr<SimulatedBox> StartBox(uint32_t version,
                                         const std::vector<std::string>& faults) const {
    const test_support::LineCase line{version, kBaudRate};
    dir_.WriteFile("setting.txt", test_support::SettingsFor(line));
    std::vector<std::string> boxArgs = test_support::BoxOptions(line);
    boxArgs.insert(boxArgs.end(), faults.begin(), faults.end());
    boxArgs.insert(boxArgs.end(), {"--record", "host.bin"});
    return std::make_unique<SimulatedBox>(dir_.Path() / "flash.bin", boxArgs);
  }

  static std::vector<std::string> JobArguments(Job job) {
    switch (job) {
      case Job::Info:
        return {"info"};
      case Job::WriteImage:
        return {"write", "new.abs"};
      case Job::WriteChunk:
        return {"write-chunks", "kernel=new.abs", "rootfs=rootfs.bin"};
      case Job::Dump:
        return {"dump", kEarlierDump};
    }
    return {};
  }

  static Finished Run(const SimulatedBox& box, Job job) {
    std::vector<std::string> args{"--port", box.Link()};
    const std::vector<std::string> jobArgs = JobArguments(job);
    args.insert(args.end(), jobArgs.begin(), jobArgs.end());
    return test_support::RunProgram(test_support::BuiltProgram("src/cli/stbflash-cli"), args,
                                    kJobLimit);
  }

  static constexpr const char* kEarlierDump = "dump.bin";
  test_support::TempWorkDir dir_;
  const test_support::SmallFlash flash_;
};

class FaultMatrix : public FaultyBoxTest, public testing::WithParamInterface<FaultRow> {};

TEST_P(FaultMatrix, FailsPlainlyAndSafely) {
  const FaultRow& row = GetParam();
  const std::unique_ptr<SimulatedBox> box = StartBox(row.version, row.faults);
  const Finished run = Run(*box, row.job);
  box->Stop();

  ASSERT_FALSE(run.hung) << "still running after " << kJobLimit.count() << " s";
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string shown = Block(row.record);
  EXPECT_THAT(run.err, HasSubstr(shown + row.finalText));

  const bool rebootRecorded = row.reboot == Reboot::Swallowed || row.reboot == Reboot::Unplugged;
  EXPECT_EQ(dir_.ReadFile("ErrorInfo.log"),
            shown + (rebootRecorded ? Block(kRebootUnanswered) : ""));

  const std::string host = dir_.ReadFile("host.bin");
  const std::string tail = RebootTail(row.reboot);
  ASSERT_THAT(host, testing::EndsWith(tail));
  EXPECT_EQ(test_support::LastCommand(host.substr(0, host.size() - tail.size())), row.lastCommand);

  EXPECT_EQ(box->SavedFlash(), flash_.AfterCutBurn(row.burntBeforeLoss));
  EXPECT_EQ(dir_.ReadFile(kEarlierDump), "an earlier dump");
}

// After a burn cut off by a power loss, no run of the tool reports success while the box holds
// anything but the image: the box's table already carries the image's CRC for the chunk that was
// under way, so the tool remembers, for this adapter and across runs, that the write did not
// finish, tells so at each connect, and writes the whole image instead of the changed chunks.
TEST_F(FaultyBoxTest, AnInterruptedWriteIsNeverTakenForAFinishedOne) {
  const std::unique_ptr<SimulatedBox> box = StartBox(32, {"--power-loss", "2"});
  const auto run = [&box](std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", box->Link()});
    return test_support::RunProgram(test_support::BuiltProgram("src/cli/stbflash-cli"), args,
                                    kJobLimit);
  };
  const Finished cut = run({"write", "new.abs"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_THAT(cut.err, HasSubstr("Burn Flash Failed!\nstbflash-cli: the write did not finish: "
                                 "the box may hold a half-written flash; keep it in its "
                                 "bootloader and write the whole image to it again"));

  const Finished info = run({"info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_THAT(info.err, HasSubstr("the last write on this port did not finish"));

  // The journal is the adapter's own: a box on another port is trusted as before.
  const SimulatedBox other(dir_.Path() / "flash.bin",
                           test_support::BoxOptions(test_support::LineCase{32, kBaudRate}),
                           "other");
  const Finished elsewhere = Run(other, Job::Info);
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_THAT(elsewhere.err, Not(HasSubstr("did not finish")));

  const Finished whole = run({"write", "--changed-only", "new.abs"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_THAT(whole.err,
              HasSubstr("writing the whole image: the last write on this port did not finish"));

  // Once the whole image is on the box, its table is trusted again: only the chunk whose CRC
  // the box does not report is sent.
  const Finished again = run({"write", "--changed-only", "new.abs"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("sending 1 of 5 chunks: config"));
  EXPECT_THAT(again.err, Not(HasSubstr("did not finish")));
  box->Stop();
  EXPECT_EQ(box->SavedFlash(), flash_.AfterWholeImage(false));
}

const Record kNotConnected{"comtest", "Connect STB",
                           "Target not connect or target is error status!", ""};
const Record kRetriesExhausted{"transfer", "Send data", "Overrun retry times", ""};
const char* const kDownloadFailed = "Download Failed!";

const FaultRow kRows[] = {
    {"SilentBox", 32, {"--silent"}, Job::Info, kNotConnected, "", "", Reboot::NotSent},
    {"GarbledEchoOnEveryTry",
     32,
     {"--garble-pattern", "100"},
     Job::Info,
     kNotConnected,
     "",
     "comtest 10",
     Reboot::NotSent},
    {"BadInformationCrc",
     32,
     {"--bad-info-crc"},
     Job::Info,
     {"version", "Check CRC", "Read data error!", ""},
     "",
     "version -r",
     Reboot::NotSent},
    {"OversizedInformationBlock",
     33,
     {"--oversized-info"},
     Job::Info,
     {"version", "Check result", "Read data error!", "Read chunk info"},
     "",
     "version -r",
     Reboot::NotSent},
    {"PackagesRefusedBeyondTheRetry",
     16,
     {"--reject-packages", "2"},
     Job::WriteChunk,
     kRetriesExhausted,
     kDownloadFailed,
     "transfer 2048",
     Reboot::Swallowed},
    {"HeadsRefusedBeyondTheRetry",
     32,
     {"--reject-heads", "2"},
     Job::WriteChunk,
     kRetriesExhausted,
     kDownloadFailed,
     "transfer 2048",
     Reboot::Swallowed},
    {"ConfirmationsLostBeyondTheRetry",
     33,
     {"--wrong-confirmations", "2"},
     Job::WriteChunk,
     kRetriesExhausted,
     kDownloadFailed,
     "transfer 2048",
     Reboot::Swallowed},
    {"SilentMidTransfer",
     32,
     {"--silent-after-kib", "3"},
     Job::WriteImage,
     {"transferraw", "Read result", "Time out when read data!", ""},
     kDownloadFailed,
     "transferraw 3584",
     Reboot::Swallowed},
    {"UnpluggedMidTransfer",
     33,
     {"--silent-after-kib", "3", "--unplug"},
     Job::WriteImage,
     {"transferraw", "Read result", "Time out when read data!", ""},
     kDownloadFailed,
     "transferraw 3584",
     Reboot::Unplugged},
    {"BurnError",
     32,
     {"--burn-error"},
     Job::WriteImage,
     {"burn", "Burn", "Burn error!", ""},
     "Burn Flash Failed!",
     "burn",
     Reboot::Echoed},
    // The reports stop 2 KiB into the burn, within the kernel chunk: it keeps its new header.
    {"PowerLossMidBurn",
     32,
     {"--power-loss", "2"},
     Job::WriteImage,
     {"burn", "Read data", "Time out when read data!", "Read burn progress head"},
     "Burn Flash Failed!",
     "burn",
     Reboot::Swallowed,
     2048},
    {"OversizedDumpTotalPlain",
     16,
     {"--oversized-dump-total"},
     Job::Dump,
     {"dump", "Check result", "Error dump len", "Read dump buffer length"},
     "",
     "dump",
     Reboot::NotSent},
    {"OversizedDumpPackage",
     33,
     {"--oversized-dump-package"},
     Job::Dump,
     {"dump", "Check result", "Error dump len", "Package length error"},
     "",
     "dump 0 0",
     Reboot::NotSent},
    {"UnpluggedMidDump",
     33,
     {"--silent-after-kib", "3", "--unplug"},
     Job::Dump,
     // The body never comes; the host notices the line is gone when it answers the package.
     {"dump", "Send data", "Send data error!", "Send return packet head "},
     "",
     "dump 0 0",
     Reboot::NotSent},
    {"DumpPackagePastTheBuffer",
     32,
     {"--dump-package-past-end"},
     Job::Dump,
     {"dump", "Check result", "Error dump len", "Package beyond dump buffer"},
     "",
     "dump 0 0",
     Reboot::NotSent},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& row) {
                           return row.param.name;
                         });

// A fault the protocol's retries and checks are there for: the job must end as if there had
// been none.
struct RiddenOutRow {
  const char* name;
  uint32_t version;
  std::vector<std::string> faults;
  Job job;
};

void PrintTo(const RiddenOutRow& row, std::ostream* os) {
  *os << row.name;
}

class RiddenOutFaults : public FaultyBoxTest, public testing::WithParamInterface<RiddenOutRow> {
 protected:
  std::vector<uint8_t> FlashAfter(Job job) const {
    switch (job) {
      case Job::WriteImage:
        return flash_.AfterWholeImage(false);
      case Job::WriteChunk:
        return flash_.AfterChunks();
      case Job::Info:
      case Job::Dump:
        break;
    }
    return flash_.Old();
  }
};

TEST_P(RiddenOutFaults, LeaveNoTrace) {
  const RiddenOutRow& row = GetParam();
  const std::unique_ptr<SimulatedBox> box = StartBox(row.version, row.faults);
  const Finished run = Run(*box, row.job);
  box->Stop();

  ASSERT_FALSE(run.hung) << "still running after " << kJobLimit.count() << " s";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "ErrorInfo.log"));
  const std::vector<uint8_t> flash = box->SavedFlash();
  EXPECT_EQ(flash, FlashAfter(row.job));
  if (row.job == Job::Dump) {
    EXPECT_EQ(test_support::ReadBytes(dir_.Path() / kEarlierDump), flash);
  }
}

const RiddenOutRow kRiddenOut[] = {
    {"GarbledEchoForAFewTries", 32, {"--garble-pattern", "3"}, Job::Info},
    {"PackageRefusedOnce", 16, {"--reject-packages", "1"}, Job::WriteChunk},
    {"RawPackageRefusedOnce", 32, {"--reject-packages", "1"}, Job::WriteImage},
    {"HeadRefusedOnce", 32, {"--reject-heads", "1"}, Job::WriteChunk},
    {"ConfirmationLostOnce", 33, {"--wrong-confirmations", "1"}, Job::WriteChunk},
    {"CorruptDumpPackages", 32, {"--corrupt-dump-packages", "2"}, Job::Dump},
    {"BadDumpHeadCrcs", 33, {"--bad-dump-head-crcs", "2"}, Job::Dump},
    {"ResentDumpPackage", 32, {"--resend-dump-package"}, Job::Dump},
    {"PlainDumpWithoutItsCrc", 16, {"--no-plain-dump-crc"}, Job::Dump},
};

INSTANTIATE_TEST_SUITE_P(Faults, RiddenOutFaults, testing::ValuesIn(kRiddenOut),
                         [](const testing::TestParamInfo<RiddenOutRow>& row) {
                           return row.param.name;
                         });

}  // namespace
}  // namespace end_to_end_test
