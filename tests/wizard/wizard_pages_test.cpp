// The page table both wizards move by, the buttons each move leaves live, and the texts of
// bars and chunk list rows.
#include "wizard/wizard_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/port_map.h"

namespace {

using enum WizardInput;

// The frame as a front end keeps it: the page table's state and the live buttons, from the
// start (only "Back" disabled). Each action agrees unless the chunk page refuses "Next".
struct Frame {
  WizardMachine machine;
  bool next = true;
  bool back = false;
  bool dump = true;

  // Asks the table for the step an input leads to, and an input with no step leaves state and
  // buttons as they were. A button the step leaves unset keeps its present value, so the three
  // flags carry over from move to move.
  void Press(WizardInput input) {
    const std::optional<WizardStep> step = machine.StepFor(input);
    if (!step) {
      return;
    }
    machine.Advance(*step);
    const WizardButtons buttons = ButtonsAfter(step->action);
    next = buttons.next.value_or(next);
    back = buttons.back.value_or(back);
    dump = buttons.dump.value_or(dump);
  }
};

// One row holds the inputs pressed from a fresh frame, then the page, the state and the three
// button flags expected afterwards, with name labelling a failing row.
struct Walk {
  const char* name;
  std::vector<WizardInput> inputs;
  WizardPage page;
  WizardState state;
  bool next;
  bool back;
  bool dump;
};

// Rows cover each page's moves and, in the last three, inputs the state has no step for, which
// must change nothing. For instance "download done" ends in DownloadFinished, yet PageOf still
// gives Progress, with only Back and the dump button live.
const std::array kWalks = {
    Walk{"start", {}, WizardPage::Port, WizardState::PortPage, true, false, true},
    Walk{"connecting", {Next}, WizardPage::Port, WizardState::PortPage, false, false, false},
    Walk{"connect failed",
         {Next, ConnectFailed},
         WizardPage::Port,
         WizardState::PortPage,
         true,
         false,
         true},
    Walk{"chunk choice",
         {Next, ConnectDone},
         WizardPage::Chunks,
         WizardState::ChunkPage,
         true,
         true,
         true},
    Walk{"chunk page back",
         {Next, ConnectDone, Back},
         WizardPage::Port,
         WizardState::PortPage,
         true,
         false,
         true},
    Walk{"downloading",
         {Next, ConnectDone, Next},
         WizardPage::Progress,
         WizardState::ProgressPage,
         false,
         false,
         true},
    Walk{"download failed",
         {Next, ConnectDone, Next, DownloadFailed},
         WizardPage::Progress,
         WizardState::ProgressPage,
         false,
         true,
         true},
    Walk{"back after a failure",
         {Next, ConnectDone, Next, DownloadFailed, Back},
         WizardPage::Chunks,
         WizardState::ChunkPage,
         true,
         true,
         true},
    Walk{"download done",
         {Next, ConnectDone, Next, DownloadDone},
         WizardPage::Progress,
         WizardState::DownloadFinished,
         false,
         true,
         true},
    Walk{"back after a success",
         {Next, ConnectDone, Next, DownloadDone, Back},
         WizardPage::Port,
         WizardState::PortPage,
         true,
         false,
         true},
    Walk{"what means nothing on the port page",
         {Back, DownloadFailed, DownloadDone},
         WizardPage::Port,
         WizardState::PortPage,
         true,
         false,
         true},
    Walk{"what means nothing on the chunk page",
         {Next, ConnectDone, ConnectDone, ConnectFailed, DownloadDone},
         WizardPage::Chunks,
         WizardState::ChunkPage,
         true,
         true,
         true},
    Walk{"what means nothing while downloading",
         {Next, ConnectDone, Next, Next, ConnectDone},
         WizardPage::Progress,
         WizardState::ProgressPage,
         false,
         false,
         true},
};

TEST(WizardPagesTest, EveryWalkEndsOnItsPageWithItsButtons) {
  for (const Walk& walk : kWalks) {
    // Each walk starts from a fresh Frame, so no row depends on the one before.
    Frame frame;
    for (const WizardInput input : walk.inputs) {
      frame.Press(input);
    }
    EXPECT_EQ(PageOf(frame.machine.State()), walk.page) << walk.name;
    EXPECT_EQ(frame.machine.State(), walk.state) << walk.name;
    EXPECT_EQ(frame.next, walk.next) << walk.name;
    EXPECT_EQ(frame.back, walk.back) << walk.name;
    EXPECT_EQ(frame.dump, walk.dump) << walk.name;
  }
}

TEST(WizardPagesTest, PercentAndBackupTexts) {
  EXPECT_EQ(PercentText(0), "0%");
  EXPECT_EQ(PercentText(41), "41%");
  EXPECT_EQ(PercentText(100), "100%");
  EXPECT_EQ(BackupProgressText(7), "Backup 7%");
  // A full backup shows a text of its own, not "Backup 100%".
  EXPECT_EQ(BackupProgressText(100), "Backup saved.");
}

ChunkInfo Chunk(uint32_t id, const char* name) {
  // Zero-fills the chunk, then copies at most size minus one bytes, so a short name always ends in
  // a NUL inside the field.
  ChunkInfo chunk{};
  chunk.id = id;
  std::strncpy(chunk.name, name, sizeof chunk.name - 1);
  return chunk;
}

// The masked id 0x04FB0100 drops maincode, and the other rows keep their positions 0, 2 and 3 in
// the chunk table, not 0, 1 and 2. A zero count and a null table each give no rows.
TEST(WizardPagesTest, ChunkRowsLeaveOutMaskedChunksAndKeepTheirIndices) {
  std::array chunks = {Chunk(0xE3000010, "boot"), Chunk(0x04FB0100, "maincode"),
                       Chunk(0x01FE0200, "logo"), Chunk(0x02FD0300, "channels")};
  // A full name fills the field without a NUL; the byte after it is not part of the name.
  std::memcpy(chunks[3].name, "0123456789abcdef", sizeof chunks[3].name);
  // Gives version a non-NUL first byte, and the expected row still holds only the sixteen name
  // characters.
  chunks[3].version[0] = 'X';
  UpgradeSettingsRecord settings;
  // The one mask matches maincode's id.
  settings.maskedChunks[0] = 0x04FB0100;
  settings.maskedCount = 1;
  EXPECT_EQ(ChunkRows(chunks.data(), 4, settings),
            (std::vector<ChunkRow>{{0, "boot"}, {2, "logo"}, {3, "0123456789abcdef"}}));
  EXPECT_TRUE(ChunkRows(chunks.data(), 0, settings).empty());
  EXPECT_TRUE(ChunkRows(nullptr, 4, settings).empty());
}

// Builds a present adapter numbered as COM<number>, with the given stable name, a ttyUSB path and
// a product text.
platform::NumberedPort Adapter(int32_t number, const std::string& stableName) {
  const platform::SerialDevice device{.path = "/dev/ttyUSB" + std::to_string(number),
                                      .stableName = stableName,
                                      .product = "USB UART"};
  return {number, stableName, device, false};
}

// The list is COM1 to COM32 whatever is present, and a present adapter numbered above 32 is
// appended, so adapters 2 and 40 give 32 + 1 = 33 items. A present port takes its stable name as
// device and its product and path as description, while an absent one uses the default device for
// its number.
TEST(PortListTest, ThirtyTwoPortsThenThePresentOnesAboveThem) {
  const std::vector<PortListItem> items =
      PortListItems({Adapter(2, "/dev/serial/by-id/a"), Adapter(40, "/dev/serial/by-id/b")});
  ASSERT_EQ(items.size(), 33u);
  EXPECT_EQ(items[0].name, "COM1");
  EXPECT_EQ(items[0].description, "");
  EXPECT_EQ(items[0].device, platform::DefaultComDevice(1));
  EXPECT_EQ(items[1].description, "USB UART (/dev/ttyUSB2)");
  EXPECT_EQ(items[1].device, "/dev/serial/by-id/a");
  EXPECT_EQ(PortListText(items[1]), "COM2 \u2014 USB UART (/dev/ttyUSB2)");
  EXPECT_EQ(PortListText(items[2]), "COM3");
  EXPECT_EQ(items[32].name, "COM40");
  EXPECT_EQ(items[32].device, "/dev/serial/by-id/b");
}

TEST(PortListTest, TheChoiceFollowsItsAdapterWhenTheNumbersMove) {
  const auto before =
      PortListItems({Adapter(1, "/dev/serial/by-id/a"), Adapter(2, "/dev/serial/by-id/b")});
  // Adapter a taken out: b is COM1 now.
  const auto after = PortListItems({Adapter(1, "/dev/serial/by-id/b")});
  // Adapter b was index 1 (COM2) before and is index 0 (COM1) after.
  EXPECT_EQ(FollowChoice(before, 1, after), 0);
  // The chosen adapter itself went: the same position, which its page shows the device of.
  EXPECT_EQ(FollowChoice(before, 0, after), 0);
  // Index 5, COM6, had no adapter before, so the position is kept.
  EXPECT_EQ(FollowChoice(before, 5, after), 5);
  // A choice beyond a shorter list stays inside it; nothing chosen before starts at COM1.
  const auto high = PortListItems({Adapter(40, "/dev/serial/by-id/c")});
  // Here high has 33 items, index 32 being COM40, but before has only 32, so the choice is clamped
  // to its last index, 31.
  EXPECT_EQ(FollowChoice(high, 32, before), 31);
  EXPECT_EQ(FollowChoice({}, 0, before), 0);
}

// TakeFailedMark gives the Finished mark of a step shown but not yet finished, here UploadFinished
// for StartUpload, and clears it, so a second call gives nothing.
TEST(StepUnderWayTest, AFailureMarksTheStepUnderWayOnce) {
  StepUnderWay steps;
  EXPECT_EQ(steps.TakeFailedMark(), std::nullopt);  // before the first step
  steps.Shown(UploadStep::OpenPort);
  steps.Shown(UploadStep::OpenPortFinished);
  EXPECT_EQ(steps.TakeFailedMark(), std::nullopt);  // between steps
  steps.Shown(UploadStep::StartUpload);
  EXPECT_EQ(steps.TakeFailedMark(), UploadStep::UploadFinished);
  EXPECT_EQ(steps.TakeFailedMark(), std::nullopt);
  steps.Shown(UploadStep::SaveData);
  // Reset forgets SaveData, which was shown with no Finished after it.
  steps.Reset();
  EXPECT_EQ(steps.TakeFailedMark(), std::nullopt);
  EXPECT_EQ(SavedFileText("/tmp/box.abs"), "Saved to /tmp/box.abs");
}

}  // namespace
