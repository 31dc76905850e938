/*
 * Defines the constant dialog templates and the chunk menu that the windows are built from: a
 * frame with Exit, Back and Next along its bottom, three pages sized to the frame's room above
 * those buttons, an upload panel, an About box and a production window. Every template uses one
 * face and point size, so all their rectangles are in the same dialog units. Each template reaches
 * its control array through a span, and because the arrays are constexpr at namespace scope, the
 * spans stay valid for the whole run. Controls with kNoId are fixed texts, pictures and group
 * boxes.
 */
#include "resources/dialog_templates.h"

#include <array>

#include "resources/resource_ids.h"

namespace {

using enum ControlKind;

// One font for every template, so that the frame, its pages and the upload panel share their
// dialog units and each page covers the frame's room above its buttons. The shell's dialog face
// is the one that Windows and Wine both resolve to a font of their own at any size.
constexpr const char* kDialogFace = kShellDialogFace;
// Because dialog units follow the font, changing this rescales every rectangle below; frame and
// pages stay matched only while every template shares it.
constexpr int32_t kDialogPoints = 8;

// The picture beside every page, at one place so that it stands still when the page changes.
constexpr DialogRect kSidePictureRect{4, 6, 80, 162};

// Back, Next and Exit sit side by side at x 159, 202 and 245, each 40 wide, ending at 285 of the
// frame's 292; at y 176 with height 16 they end at 192, below the pages' 171. Back starts
// disabled.
constexpr std::array kFrameControls = {
    ControlEntry{kCancelButton, PushButton, "Exit", {245, 176, 40, 16}, kNoFlags},
    ControlEntry{kBackButton, PushButton, "Back", {159, 176, 40, 16}, kDisabled},
    ControlEntry{kNextButton, PushButton, "Next", {202, 176, 40, 16}, kNoFlags},
};

// The ok button is the default button, so Enter presses it; its right edge at 228 stays inside the
// 235-wide box.
constexpr std::array kAboutControls = {
    ControlEntry{kNoId, Picture, kAppIconPath, {11, 17, 20, 20}, kNoFlags},
    ControlEntry{kNoId, Text, "stbflash Version 1.0", {40, 10, 119, 8}, kNoFlags},
    ControlEntry{kOkButton, PushButton, "ok", {178, 7, 50, 14}, kDefaultButton},
};

// The drop-down heights 60, 59 and 52 are those of the open lists, not the closed boxes. The
// open-failure text spans y 120 to 146: it covers the first status line at 133 to 141 and stops
// just above the second at 147.
constexpr std::array kPortPageControls = {
    ControlEntry{kNoId, Picture, kSidePicturePath, kSidePictureRect, kNoFlags},
    ControlEntry{kNoId, Text, "Please connect your PC with STB and ", {95, 13, 171, 9}, kNoFlags},
    ControlEntry{
        kNoId, Text, "(1) Click \"Next\" to Upgrade STB File", {95, 30, 173, 11}, kNoFlags},
    ControlEntry{kNoId, Text, "(2) Click", {95, 45, 28, 11}, kNoFlags},
    ControlEntry{kDumpButton, PushButton, "Dump", {125, 44, 29, 12}, kNoFlags},
    ControlEntry{kNoId, Text, "to UpLoad STB File", {159, 46, 94, 10}, kNoFlags},
    ControlEntry{kNoId, GroupBox, "Com Setting", {95, 66, 173, 52}, kNoFlags},
    ControlEntry{kNoId, Text, "Port", {100, 86, 15, 10}, kNoFlags},
    ControlEntry{kPortList, DropDownList, "", {122, 85, 43, 60}, kNoFlags},
    ControlEntry{kNoId, Text, "Bits Rate", {180, 86, 30, 10}, kNoFlags},
    ControlEntry{kBaudList, DropDownList, "", {216, 85, 43, 59}, kNoFlags},
    ControlEntry{kNoId, Text, "Parity", {100, 102, 21, 10}, kNoFlags},
    ControlEntry{kParityList, DropDownList, "", {122, 102, 43, 52}, kNoFlags},
    // What the chosen port is, beside the lists.
    ControlEntry{kPortDeviceText, Text, "", {170, 100, 96, 17}, kWrapped},
    ControlEntry{kStatusLine1, Text, "", {94, 133, 164, 8}, kNoFlags},
    ControlEntry{kStatusLine2, Text, "", {95, 147, 170, 10}, kNoFlags},
    // Where and why a port did not open, over the first status line, which is empty then.
    ControlEntry{kOpenFailureText, Text, "", {95, 120, 183, 26}, kHidden | kWrapped},
};

// The list starts disabled while Update All starts ticked, the state the hint asks the user to
// untick first. The verify box ends at y 171, the page's full height.
constexpr std::array kChunkPageControls = {
    ControlEntry{kNoId, Picture, kSidePicturePath, kSidePictureRect, kNoFlags},
    ControlEntry{kNoId,
                 Text,
                 "Untick \"Update All Chunk\", then double-click a chunk or right-click \u2192 "
                 "Open File",
                 {90, 43, 186, 18},
                 kWrapped},
    // Five rows and more, in the room the page has above the boxes.
    ControlEntry{kChunkList, ReportList, "", {88, 62, 190, 73}, kDisabled},
    ControlEntry{kUpdateAllBox, CheckBox, "Update All Chunk", {90, 138, 65, 8}, kChecked},
    ControlEntry{kIncludeBootBox, CheckBox, "Include bootloader", {186, 138, 80, 9}, kNoFlags},
    ControlEntry{kImagePathField, TextField, "", {90, 150, 165, 12}, kReadOnly},
    ControlEntry{kBrowseButton, PushButton, "...", {258, 150, 14, 12}, kNoFlags},
    ControlEntry{kVerifyBox, CheckBox, "Verify after burn", {90, 163, 80, 8}, kNoFlags},
};

// The verify title, bar and percent start hidden, unlike the download and burn rows. Each percent
// text starts at 0% and stands just right of its bar, for example at 250 after a bar that ends at
// 245.
constexpr std::array kProgressPageControls = {
    ControlEntry{kNoId, Picture, kSidePicturePath, kSidePictureRect, kNoFlags},
    ControlEntry{kNoId, Text, "Download to SD-Ram", {100, 27, 71, 10}, kNoFlags},
    ControlEntry{kDownloadBar, ProgressBar, "", {100, 43, 145, 9}, kNoFlags},
    ControlEntry{kDownloadPercent, Text, "0%", {250, 43, 24, 10}, kNoFlags},
    ControlEntry{kNoId, Text, "Burn Flash", {100, 64, 72, 9}, kNoFlags},
    ControlEntry{kBurnBar, ProgressBar, "", {100, 78, 146, 9}, kNoFlags},
    ControlEntry{kBurnPercent, Text, "0%", {253, 79, 24, 10}, kNoFlags},
    ControlEntry{kVerifyTitle, Text, "Verify", {100, 91, 72, 9}, kHidden},
    ControlEntry{kVerifyBar, ProgressBar, "", {100, 101, 146, 9}, kHidden},
    ControlEntry{kVerifyPercent, Text, "0%", {253, 101, 24, 10}, kHidden},
    ControlEntry{kMessageLine1, Text, "", {92, 114, 186, 11}, kNoFlags},
    ControlEntry{kMessageLine2, Text, "", {93, 132, 185, 11}, kNoFlags},
};

// Only the first step and its Finished text start visible, while the other steps, the bar and the
// saved path start hidden. The Cancel button has the id kCancelButton, like the frame's Exit and
// the production window's Close.
constexpr std::array kUploadPanelControls = {
    ControlEntry{kNoId, Picture, kSidePicturePath, kSidePictureRect, kNoFlags},
    ControlEntry{kOpenPortStep, Text, "Open serial port", {96, 22, 96, 9}, kNoFlags},
    ControlEntry{kOpenPortDone, Text, "Finished", {218, 20, 35, 11}, kNoFlags},
    ControlEntry{kTestPortStep, Text, "Test serial port status", {95, 40, 120, 8}, kHidden},
    ControlEntry{kTestPortDone, Text, "Finished", {221, 40, 32, 9}, kHidden},
    ControlEntry{kUploadStep, Text, "Start uploading", {95, 57, 120, 8}, kHidden},
    ControlEntry{kUploadDone, Text, "Finished", {223, 59, 29, 8}, kHidden},
    ControlEntry{kUploadBar, ProgressBar, "Progress1", {95, 76, 120, 8}, kHidden},
    ControlEntry{kUploadPercent, Text, "0%", {227, 76, 20, 8}, kHidden},
    ControlEntry{kSaveStep, Text, "Save data ...", {95, 101, 120, 8}, kHidden},
    ControlEntry{kSaveDone, Text, "Finished", {222, 99, 30, 10}, kHidden},
    ControlEntry{kSavedPathText, Text, "", {95, 116, 184, 34}, kHidden | kWrapped},
    ControlEntry{kCancelButton, PushButton, "Cancel", {248, 154, 31, 12}, kNoFlags},
    ControlEntry{kFinishButton, PushButton, "Finish", {217, 154, 31, 12}, kNoFlags},
};

// The items of the chunk list's context menu; Open File is the command that the chunk page's hint
// names.
constexpr std::array kChunkMenuItems = {
    MenuEntry{kOpenFileCommand, "Open File"},
    MenuEntry{kCancelSelectCommand, "Cancel Select"},
};

}  // namespace

// The frame is 292 by 194, so a 285-by-171 page fits above its button row at y 176.
const DialogTemplate kFrameTemplate{
    kFrameDialogId, "stbflash", kDialogFace, kDialogPoints, 292, 194, kFrameControls};
// The production window: the job above, a tile for each port present in the middle (laid out at
// run time in the tile area), Start and Stop below.
constexpr std::array kProductionControls = {
    ControlEntry{kNoId, GroupBox, "Job", {6, 4, 408, 92}, kNoFlags},
    ControlEntry{kNoId, Text, "Image", {12, 18, 40, 10}, kNoFlags},
    ControlEntry{kProductionImageField, TextField, "", {56, 16, 324, 13}, kNoFlags},
    ControlEntry{kProductionImageBrowse, PushButton, "...", {384, 16, 20, 13}, kNoFlags},
    ControlEntry{kProductionChangedOnlyBox,
                 CheckBox,
                 "Send only the chunks that changed",
                 {56, 31, 200, 10},
                 kNoFlags},
    ControlEntry{kProductionSingleChunksBox, CheckBox, "Single chunks", {12, 45, 60, 10}, kNoFlags},
    ControlEntry{kProductionChunksField, TextField, "", {76, 44, 304, 13}, kDisabled},
    ControlEntry{kProductionVerifyBox, CheckBox, "Verify after burn", {12, 62, 80, 10}, kNoFlags},
    ControlEntry{kNoId, Text, "Backup folder", {96, 62, 50, 10}, kNoFlags},
    ControlEntry{kProductionBackupField, TextField, "", {150, 60, 206, 13}, kNoFlags},
    ControlEntry{kProductionBackupBrowse, PushButton, "...", {360, 60, 20, 13}, kNoFlags},
    ControlEntry{kNoId, Text, "Bits Rate", {12, 79, 32, 10}, kNoFlags},
    ControlEntry{kProductionBaudList, DropDownList, "", {46, 77, 50, 80}, kNoFlags},
    ControlEntry{kNoId, Text, "Parity", {104, 79, 24, 10}, kNoFlags},
    ControlEntry{kProductionParityList, DropDownList, "", {130, 77, 46, 60}, kNoFlags},
    ControlEntry{kNoId, Text, "Report", {184, 79, 28, 10}, kNoFlags},
    ControlEntry{kProductionReportField, TextField, "", {214, 77, 142, 13}, kNoFlags},
    ControlEntry{kProductionReportBrowse, PushButton, "...", {360, 77, 20, 13}, kNoFlags},
    ControlEntry{kProductionLoadJob, PushButton, "Load job...", {6, 278, 50, 16}, kNoFlags},
    ControlEntry{kProductionSaveJob, PushButton, "Save job...", {58, 278, 50, 16}, kNoFlags},
    ControlEntry{kProductionTileArea, GroupBox, "Ports", {6, 100, 408, 170}, kNoFlags},
    ControlEntry{kProductionProblemText, Text, "", {112, 276, 174, 18}, kWrapped},
    ControlEntry{kProductionStart, PushButton, "Start", {290, 278, 40, 16}, kDefaultButton},
    ControlEntry{kProductionStop, PushButton, "Stop", {332, 278, 40, 16}, kDisabled},
    ControlEntry{kCancelButton, PushButton, "Close", {374, 278, 40, 16}, kNoFlags},
};

const DialogTemplate kAboutTemplate{
    kAboutDialogId, "About stbflash", kDialogFace, kDialogPoints, 235, 55, kAboutControls};
// The pages have no caption and all share the size 285 by 171.
const DialogTemplate kPortPageTemplate{kPortPageId, "",  kDialogFace,      kDialogPoints,
                                       285,         171, kPortPageControls};
const DialogTemplate kChunkPageTemplate{kChunkPageId, "",  kDialogFace,       kDialogPoints,
                                        285,          171, kChunkPageControls};
const DialogTemplate kProgressPageTemplate{
    kProgressPageId, "", kDialogFace, kDialogPoints, 285, 171, kProgressPageControls};
// The upload panel is 286 by 173, and its Finish and Cancel buttons at y 154 end at 166, inside
// it.
const DialogTemplate kUploadPanelTemplate{
    kUploadPanelId, "", kDialogFace, kDialogPoints, 286, 173, kUploadPanelControls};

// At 420 by 300, the job box and the tile area span x 6 to 414, leaving 6 units on each side, and
// the bottom buttons end at 294.
const DialogTemplate kProductionTemplate{
    kProductionDialogId, "stbflash production bench", kDialogFace, kDialogPoints, 420, 300,
    kProductionControls};

// A span over the constexpr array, so it stays valid for the whole run.
const std::span<const MenuEntry> kChunkMenu = kChunkMenuItems;

// The ampersand marks the next letter as the item's access key.
const char* const kAboutMenuText = "About stbflash(&A)...";
const char* const kProductionMenuText = "Production bench(&P)...";
