// Every way a download can fail: what the user meets, in which order, and that nothing more is
// sent to the target after the failure but the reboot that ends every download.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "box_fixture.h"
#include "protocol/target_info.h"
#include "support/host_text.h"
#include "support/scripted_target.h"
#include "workflow/download_worker.h"

namespace workflow_test {
namespace {

using test_support::Bytes;
using test_support::LastCommand;

std::string Failed(Outcome outcome) {
  return OutcomeEvent(outcome);
}

// Builds the event string a message box with this text, caption and icon records.
std::string Box(const char* text, const char* caption, MessageIcon icon) {
  return BoxEvent({text, caption, icon});
}

// Unlike MoveCommand, it ends in "\r" as sent on the wire, so it matches the lines the scripted
// target answers.
std::string MoveLine(uint32_t id, uint32_t offset) {
  return "move " + std::to_string(id) + " " + std::to_string(offset) + "\r";
}

class DownloadFailureTest;

// What the host sends of the closing reboot: all of it to a box that echoes, its first byte to
// one that is silent or still takes the bytes as data, nothing when the port never opened.
constexpr const char* kRebootSent = "reboot\r";

// Each row is named for its test name and for printing. It arranges the fixture, gives the
// expected outcome events, and gives the last command before the reboot and how much of the reboot
// the host sends.
struct FailureCase {
  const char* name;
  std::function<void(DownloadFailureTest&)> arrange;
  std::vector<std::string> outcome;
  std::string lastCommand;
  std::string rebootSent = kRebootSent;
};

// Lets gtest print a row as its name instead of as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* os) {
  *os << row.name;
}

// BoxFixture::WriteFile is protected, so it is made public here for the row lambdas, which run
// outside the class.
class DownloadFailureTest : public BoxFixture, public testing::WithParamInterface<FailureCase> {
 public:
  using BoxFixture::WriteFile;

  // Connect runs against the real simulated box so that job_ holds its true flash information.
  // Only then is the line switched to the script and its counters and events cleared, so HostText
  // and the outcome cover the download alone. The offsets use seed 1, the seed of the box's image.
  void SetUp() override {
    StartBox();
    Connect();
    events_.Clear();
    offsets_ = ChunkOffsets(StandardChunks());
    UseTarget(script_);
    line_.ResetCounters();
  }

  // A target that echoes and answers only what the case scripts.
  void Answer(const std::string& line, const std::string& reply) {
    script_.After(line, Bytes(reply));
  }
  // Without an echo the host sends only the first byte of the reboot.
  void SilentTarget() { script_.SetEcho(false); }
  void MissingPort() { line_.SetDevicePresent(false); }
  // Puts a freshly started faulty simulated box on the line in place of the script. job_ keeps the
  // flash information from SetUp.
  void FaultyBox(sim::Faults faults) {
    StartBox({.faults = faults});
    line_.ResetCounters();
  }
  // A chunk count of 0 leaves the job with no chunk after the bootloader to place an image behind.
  void ForgetChunks() { job_.targetInfo.chunkCount = 0; }

  // The default image uses seed 7, so every chunk differs from the box's seed-1 flash.
  void WholeImage(bool includeBootloader, std::vector<uint8_t> image = {}) {
    if (image.empty()) {
      image = sim::BuildImage(StandardChunks(7));
    }
    choice_ = {true, includeBootloader, WriteFile("new.abs", image), {}};
  }
  void MissingImage() { choice_ = {true, true, (dir_.Path() / "missing.abs").string(), {}}; }
  // Switches to a per-chunk choice with one selection for each of the five standard chunks; the
  // others keep their defaults.
  void Chunk(size_t index, ChunkSelection selection) {
    choice_.updateAllChunks = false;
    choice_.selections.resize(5);
    choice_.selections[index] = std::move(selection);
  }
  // A single-chunk file for the kernel chunk with size bytes.
  void KernelFile(size_t size) {
    Chunk(2, {WriteFile("kernel.bin", std::vector<uint8_t>(size, 0x5A)), 0, Extent(2), 0});
  }
  // The chunks before the kernel are kept.
  void AcceptUpToKernel() {
    // A per-chunk download keeps the boot chunk by moving it to the second chunk's offset and the
    // zero-moved chunk to 0. With these scripted, a failure at the kernel shows that last move as
    // its last command.
    Answer("address 0\r", "O");
    Answer(MoveLine(kBootChunkId, offsets_[1]), "O");
    Answer(MoveLine(kZeroMoveChunkId, 0), "O");
  }

  // The room a chunk has: the distance to the next chunk, or for the last chunk, whose nextOffset
  // is 0, its length plus 16.
  int32_t Extent(size_t index) const {
    const ChunkInfo& chunk = job_.targetInfo.chunks[index];
    return int32_t(chunk.nextOffset != 0 ? chunk.nextOffset : chunk.length + 16);
  }
  uint32_t Offset(size_t index) const { return offsets_[index]; }

  test_support::ScriptedTarget script_;
  ChunkChoice choice_;
  std::vector<uint32_t> offsets_;
};

// The transcript must end with the row's reboot bytes. The last command is read from what comes
// before them, so a port that never opened gives an empty text and an empty last command.
TEST_P(DownloadFailureTest, ShowsItsTextsInOrderAndSendsNothingMore) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  WorkerFrame frame = Frame(choice_);
  EXPECT_FALSE(DownloadWorker(frame));
  EXPECT_THAT(events_.Outcome(), testing::ElementsAreArray(c.outcome));
  const std::string host = HostText();
  ASSERT_TRUE(host.ends_with(c.rebootSent)) << "the download ends with the reboot";
  EXPECT_EQ(LastCommand(host.substr(0, host.size() - c.rebootSent.size())), c.lastCommand);
  EXPECT_FALSE(line_.IsOpen());
}

const FailureCase kFailures[] = {
    {"PortDoesNotOpen",
     [](DownloadFailureTest& t) { t.MissingPort(); },
     {Failed(Outcome::PortNotOpened)},
     "",
     ""},
    {"ProbeFails",
     [](DownloadFailureTest& t) {
       t.SilentTarget();
       t.WholeImage(true);
     },
     {Failed(Outcome::ProbeFailed),
      RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED)},
     "",
     "r"},
    {"AddressRefused",
     [](DownloadFailureTest& t) {
       t.WholeImage(true);
       t.Answer("address 0\r", "E");
     },
     {Failed(Outcome::AddressRefused), RecordedBox(OP_ADDRESS, STEP_CHECK_RESULT, RC_TARGET_ERROR)},
     "address 0"},
    {"ImageDoesNotOpen",
     [](DownloadFailureTest& t) {
       t.MissingImage();
       t.Answer("address 0\r", "O");
     },
     {Box("Can not open file!", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "address 0"},
    {"ImageNoLongerThanTheBootloader",
     [](DownloadFailureTest& t) {
       // The image is exactly as long as the bootloader's block, so without the bootloader it is
       // placed at Offset(1), 2048, and nothing is left to send.
       t.WholeImage(false, std::vector<uint8_t>(t.Offset(1), 0x11));
       t.Answer("address " + std::to_string(t.Offset(1)) + "\r", "O");
     },
     {Box("Image file is too small.", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "address 2048"},
    {"NoChunkToPlaceTheImageAfter",
     [](DownloadFailureTest& t) {
       // No chunk is known, so the download stops after its own probe, whose "comtest 10" is the
       // last command.
       t.ForgetChunks();
       t.WholeImage(false);
     },
     {Box("The target reports no chunk after its bootloader.", "Error", MessageIcon::Error),
      Failed(Outcome::SendFailed)},
     "comtest 10"},
    {"RawTransferRefused",
     [](DownloadFailureTest& t) {
       t.WholeImage(true);
       t.Answer("address 0\r", "O");
       t.Answer("transferraw 12288\r", "E");
     },
     {RecordedBox(OP_TRANSFERRAW, STEP_CHECK_RESULT, RC_TARGET_ERROR), Failed(Outcome::SendFailed)},
     "transferraw 12288"},
    {"MoveRefused",
     [](DownloadFailureTest& t) {
       // A kernel-only update first moves the boot chunk, and refusing that move ends the download
       // there.
       t.KernelFile(100);
       t.Answer("address 0\r", "O");
       t.Answer(MoveLine(kBootChunkId, t.Offset(1)), "E");
     },
     {RecordedBox(OP_MOVE, STEP_CHECK_RESULT, RC_TARGET_ERROR), Failed(Outcome::SendFailed)},
     "move 3808428048 2048"},
    {"ChunkFileDoesNotOpen",
     [](DownloadFailureTest& t) {
       t.Chunk(2, {"/nonexistent/kernel.bin", 0, t.Extent(2), 0});
       t.AcceptUpToKernel();
     },
     {Box("Can not open file!", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "move 83558656 0"},
    {"NoBufferForTheBlock",
     [](DownloadFailureTest& t) {
       t.KernelFile(100);
       // A length of -1 gets no buffer; this box alone shows no icon.
       t.choice_.selections[2].length = -1;
       t.AcceptUpToKernel();
     },
     {Box("Can not read file, not enough memory!", "Error", MessageIcon::None),
      Failed(Outcome::SendFailed)},
     "move 83558656 0"},
    {"ChunkPastTheEndOfItsImage",
     [](DownloadFailureTest& t) {
       t.WholeImage(true);
       // The selection reads the kernel's extent from the data chunk's offset in the whole image,
       // which runs past the image's end.
       t.Chunk(2, {t.choice_.imagePath, t.Offset(4), t.Extent(2), 1});
       t.AcceptUpToKernel();
     },
     {Box("Read file error!", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "move 83558656 0"},
    {"SingleChunkFileGrewPastItsBlock",
     [](DownloadFailureTest& t) {
       // One byte more than the kernel's extent less 128 is too much for its block.
       t.KernelFile(size_t(t.Extent(2)) - 128 + 1);
       t.AcceptUpToKernel();
     },
     {Box("Read file error!", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "move 83558656 0"},
    {"BootloaderFileGrewPastItsBlock",
     [](DownloadFailureTest& t) {
       // The bootloader file is one byte over Extent(0) itself, with no 128 held back.
       t.Chunk(0, {t.WriteFile("boot.bin", std::vector<uint8_t>(size_t(t.Extent(0)) + 1, 1)), 0,
                   t.Extent(0), 0});
       t.Answer("address 0\r", "O");
     },
     {Box("Read file error!", "Error", MessageIcon::Error), Failed(Outcome::SendFailed)},
     "address 0"},
    {"ChunkTransferFailsAtTheThirdChunk",
     [](DownloadFailureTest& t) {
       t.KernelFile(100);
       // The last command is the chunk transfer, and only the reboot's first byte goes out.
       t.FaultyBox({.rejectedPackages = 2});
     },
     {RecordedBox(OP_TRANSFER, STEP_SEND_DATA, RC_RETRIES_EXHAUSTED), Failed(Outcome::SendFailed)},
     "transfer 4096",
     "r"},
    {"BurnFails",
     [](DownloadFailureTest& t) {
       t.WholeImage(true);
       t.FaultyBox({.burnError = true});
     },
     {RecordedBox(OP_BURN, STEP_BURN, RC_BURN_ERROR), Failed(Outcome::BurnFailed)},
     "burn"},
};

// Each row's name becomes its test name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, DownloadFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& row) {
                           return row.param.name;
                         });

}  // namespace
}  // namespace workflow_test
