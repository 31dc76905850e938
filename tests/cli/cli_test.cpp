// stbflash-cli end to end: the real program over a pseudo-terminal to a simulated box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_fixture.h"
#include "image/settings.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace cli_test {
namespace {

using test_support::Finished;
using test_support::SimulatedBox;
using testing::HasSubstr;

// The box serves flash.bin itself and saves into it, while flash_ stays in memory as the flash
// from before the run.
class CliTest : public testing::Test {
 protected:
  CliTest() {
    dir_.WriteFile("setting.txt", kSettings);
    Write("flash.bin", flash_);
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteBytes(dir_.Path() / name, bytes);
  }
  // The tool on the simulated box's line.
  Finished Cli(std::vector<std::string> args) const {
    // box_ must have been started: the port is the box's link, and a test without a box passes its
    // own --port to Tool instead.
    args.insert(args.begin(), {"--port", box_->Link()});
    return Tool(args);
  }

  void StartBox(const std::vector<std::string>& extra = {}) {
    // A second call replaces the box; extra passes flags such as --bad-info-crc on to the
    // simulator.
    box_ = std::make_unique<SimulatedBox>(dir_.Path() / "flash.bin", extra);
  }

  test_support::TempWorkDir dir_;
  const std::vector<uint8_t> flash_ = sim::BuildImage(Chunks(1));
  std::unique_ptr<SimulatedBox> box_;
};

TEST_F(CliTest, InfoPrintsTheChunkTable) {
  StartBox();
  const Finished run = Cli({"info"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("0x01FE0002  kernel"));
  // Columns are padded, so the test checks the spacing between the id, the name and the version.
  EXPECT_THAT(run.out, HasSubstr("0xE3000010  boot             V1"));
  EXPECT_THAT(run.out, HasSubstr("NCRC"));
}

TEST_F(CliTest, WriteSendsTheImageAfterTheBootloaderAndBurnsIt) {
  StartBox();
  const std::vector<uint8_t> image = sim::BuildImage(Chunks(9));
  Write("new.abs", image);
  const Finished run = Cli({"write", "new.abs"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Success to Download."));
  box_->Stop();
  const std::vector<uint8_t> flash = box_->SavedFlash();
  ASSERT_GE(flash.size(), image.size());
  // The bootloader region is kept from before the write. Only the bytes after kBootExtent come
  // from new.abs.
  EXPECT_EQ(Slice(flash, 0, kBootExtent), Slice(flash_, 0, kBootExtent));
  EXPECT_EQ(Slice(flash, kBootExtent, image.size() - kBootExtent),
            Slice(image, kBootExtent, image.size() - kBootExtent));
}

TEST_F(CliTest, WriteChunksReplacesOneChunkByName) {
  StartBox();
  const std::vector<uint8_t> payload(2000, 0x3C);
  Write("kernel.bin", payload);
  const Finished run = Cli({"write-chunks", "kernel=kernel.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  box_->Stop();
  const std::vector<uint8_t> flash = box_->SavedFlash();
  // The kernel starts after the 2048-byte bootloader and the 1024-byte config, at 3072.
  const size_t kernelAt = 2048 + 1024;
  EXPECT_EQ(Slice(flash, 0, kernelAt), Slice(flash_, 0, kernelAt));
  // The payload is compared starting 128 bytes into the kernel's region.
  EXPECT_EQ(Slice(flash, kernelAt + 128, payload.size()), payload);
  // The data chunk starts at 3072 + 4096 = 7168 and must be left untouched.
  const size_t dataAt = kernelAt + 4096;
  EXPECT_EQ(Slice(flash, dataAt, flash_.size() - dataAt),
            Slice(flash_, dataAt, flash_.size() - dataAt));
}

TEST_F(CliTest, WriteChunksRefusesAMaskedChunk) {
  StartBox();
  Write("config.bin", std::vector<uint8_t>(100, 1));
  const Finished run = Cli({"write-chunks", "0x04FB0100=config.bin"});
  // Refused with status 2 because the settings mask 4FB0100. Nothing is sent to the box.
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("masked"));
}

TEST_F(CliTest, DumpWritesTheWholeFlash) {
  StartBox();
  const Finished run = Cli({"dump", "dump.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  box_->Stop();
  const std::string dumped = dir_.ReadFile("dump.bin");
  const std::vector<uint8_t> flash = box_->SavedFlash();
  // The dump must match the box's whole saved flash byte for byte.
  EXPECT_EQ(std::vector<uint8_t>(dumped.begin(), dumped.end()), flash);
}

// A disk that fills up keeps the old dump, and the system's reason is said beside the message
// and carried by the JSON result.
TEST_F(CliTest, ADumpOntoAFullDiskKeepsTheOldFileAndSaysWhy) {
  StartBox();
  dir_.WriteFile("dump.bin", "last week's dump");
  Finished run;
  {
    // The limit of 4096 bytes applies only inside this scope. The dump is larger, so writing it
    // fails with "File too large", and the reads after the scope are not limited.
    const test_support::FileSizeLimit fullDisk(4096);
    run = Cli({"--json", "dump", "dump.bin"});
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Warning: Can not write file!\nstbflash-cli: the file was not "
                                 "written: File too large"));
  EXPECT_THAT(run.out, HasSubstr(R"("file_error":"File too large")"));
  // The failed dump did not touch the old file.
  EXPECT_EQ(dir_.ReadFile("dump.bin"), "last week's dump");
}

TEST_F(CliTest, MissingDeviceFailsWithTheReason) {
  // No box was started, so the path names nothing and opening it fails.
  const Finished run = Tool({"--port", (dir_.Path() / "no-such-tty").string(), "info"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Open Serail Port Failed"));
  EXPECT_THAT(run.err, HasSubstr("cannot open " + (dir_.Path() / "no-such-tty").string()));
  EXPECT_THAT(run.err, HasSubstr("hint: no such device"));
}

TEST_F(CliTest, RefusesToRunWithoutSettings) {
  std::filesystem::remove(dir_.Path() / "setting.txt");
  const Finished run = Tool({"info"});
  EXPECT_EQ(run.status, 2);
  const std::string user = (dir_.UserConfig() / "stbflash" / "setting.txt").string();
  // The message lists every place that was searched (the working folder, then the user's config
  // folder) and how to create the file.
  EXPECT_EQ(run.err, "Fail to Read setting.txt\n\nNo file in:\n  " +
                         (dir_.Path() / "setting.txt").string() + "\n  " + user +
                         "\nstbflash-cli --yes creates " + user + " with safe defaults\n");
  // Without --yes and without a terminal, nothing is created.
  EXPECT_FALSE(std::filesystem::exists(user));
}

// Without any setting.txt, a person at a terminal is offered the safe defaults and the command
// goes on with them; --yes makes them unasked; JSON output is never held up by a question.
TEST_F(CliTest, WithoutSettingsTheSafeDefaultsAreMadeOnlyWhenTheUserAgrees) {
  std::filesystem::remove(dir_.Path() / "setting.txt");
  StartBox();
  const std::filesystem::path user = dir_.UserConfig() / "stbflash" / "setting.txt";
  const std::string question = "Create " + user.string() + " with safe defaults";
  // "y" or "yes" accepts and the command goes on. "n" or an empty answer declines with status 2. A
  // --json run is never asked and fails, and --yes creates the file without asking.
  const struct {
    std::vector<std::string> args;
    bool onTerminal;
    const char* answer;
    int status;
  } kCases[] = {
      {{"info"}, true, "y\n", 0},           {{"info"}, true, "yes\n", 0},
      {{"info"}, true, "n\n", 2},           {{"info"}, true, "\n", 2},
      {{"--json", "info"}, true, "y\n", 2}, {{"--yes", "info"}, false, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front() + (c.onTerminal ? " on a terminal, answering " : " ") + c.answer);
    // Each case starts without the user's file, so a file made by an earlier case cannot satisfy a
    // later one.
    std::filesystem::remove(user);
    std::vector<std::string> args = {"--port", box_->Link()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // On a terminal, the answer is typed once the prompt "[y/N] " has appeared.
    const Finished run = c.onTerminal ? test_support::RunOnTerminal(
                                            test_support::BuiltProgram("src/cli/stbflash-cli"),
                                            args, "[y/N] ", c.answer)
                                      : Tool(args);
    const std::string said = run.out + run.err;
    EXPECT_EQ(run.status, c.status) << said;
    EXPECT_THAT(said, HasSubstr("Fail to Read setting.txt"));
    const bool asked = said.find(question + " (") != std::string::npos;
    // The question is asked only on a terminal and only without --json.
    EXPECT_EQ(asked, c.onTerminal && c.args.front() != "--json") << said;
    if (c.status != 0) {
      // A declined or refused run must leave no settings file behind.
      EXPECT_FALSE(std::filesystem::exists(user));
      continue;
    }
    EXPECT_THAT(said, HasSubstr("0x01FE0002  kernel")) << "the command went on";
    UpgradeSettingsRecord made;
    // The file made this way loads as settings, with Include_Boot 0 and no masked chunks.
    ASSERT_TRUE(FindSettings({user.string()}, made).loaded);
    EXPECT_EQ(made.includeBootOption, 0);
    EXPECT_EQ(made.maskedCount, 0);
  }
}

TEST_F(CliTest, NamedSettingsAreReadAndTheLogGoesBesideThem) {
  std::filesystem::remove(dir_.Path() / "setting.txt");
  std::filesystem::create_directory(dir_.Path() / "family");
  dir_.WriteFile("family/setting.txt", kSettings);
  // The box fails info, so the tool writes an error log.
  StartBox({"--bad-info-crc"});
  const Finished run = Cli({"--settings", "family/setting.txt", "info"});
  EXPECT_EQ(run.status, 1) << run.err;
  // The log goes into the folder of the settings given with --settings, not into the working
  // folder.
  EXPECT_THAT(dir_.ReadFile("family/ErrorInfo.log"), HasSubstr("Module:"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "ErrorInfo.log"));

  const Finished missing = Tool({"--settings", "nowhere.txt", "info"});
  EXPECT_EQ(missing.status, 2);
  // With --settings, only that path is searched, so the message lists just that one.
  EXPECT_EQ(missing.err, "Fail to Read setting.txt\n\nNo file in:\n  " +
                             (dir_.Path() / "nowhere.txt").string() + "\n");
}

TEST_F(CliTest, ImageInfoChecksEveryChunkWithoutAPort) {
  // image-info reads only the file and still works without any setting.txt.
  std::filesystem::remove(dir_.Path() / "setting.txt");
  const Finished sound = Tool({"image-info", "flash.bin"});
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_THAT(sound.out, HasSubstr("kernel"));
  EXPECT_THAT(sound.out, HasSubstr("image is sound"));

  std::vector<uint8_t> broken = flash_;
  // Offset 3072 + 500 lands inside the kernel, which carries a CRC, so that one chunk is reported
  // BAD and the status becomes 1.
  broken[2048 + 1024 + 500] ^= 0xFF;  // inside the kernel's payload
  Write("broken.bin", broken);
  const Finished bad = Tool({"image-info", "broken.bin"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_THAT(bad.out, HasSubstr("BAD"));
}

}  // namespace
}  // namespace cli_test
