#include "resources/dialog_templates.h"

#include <array>

#include "resources/resource_ids.h"

namespace {

using enum ControlKind;

// "System" is the face of every template: like the raster font it stands for, it comes in one
// size, so all dialogs share their dialog units and the pages fit the frame exactly.
constexpr const char* kDialogFace = "System";

constexpr std::array kFrameControls = {
    ControlSpec{kCancelButton, PushButton, "Exit", {245, 176, 40, 16}, kNoFlags},
    ControlSpec{kBackButton, PushButton, "Back", {159, 176, 40, 16}, kDisabled},
    ControlSpec{kNextButton, PushButton, "Next", {202, 176, 40, 16}, kNoFlags},
};

constexpr std::array kAboutControls = {
    ControlSpec{kNoId, Picture, kAppIconPath, {11, 17, 20, 20}, kNoFlags},
    ControlSpec{kNoId, Text, "stbflash Version 1.0", {40, 10, 119, 8}, kNoFlags},
    ControlSpec{kOkButton, PushButton, "ok", {178, 7, 50, 14}, kDefaultButton},
};

constexpr std::array kPortPageControls = {
    ControlSpec{kNoId, Picture, kSidePicturePath, {4, 6, 80, 162}, kNoFlags},
    ControlSpec{kNoId, Text, "Please connect your PC with STB and ", {95, 13, 171, 9}, kNoFlags},
    ControlSpec{kNoId, Text, "(1) Click \"Next\" to Upgrade STB File", {95, 30, 173, 11}, kNoFlags},
    ControlSpec{kNoId, Text, "(2) Click", {95, 45, 28, 11}, kNoFlags},
    ControlSpec{kDumpButton, PushButton, "Dump", {125, 44, 29, 12}, kNoFlags},
    ControlSpec{kNoId, Text, "to UpLoad STB File", {159, 46, 94, 10}, kNoFlags},
    ControlSpec{kNoId, GroupBox, "Com Setting", {95, 66, 173, 52}, kNoFlags},
    ControlSpec{kNoId, Text, "Port", {100, 86, 15, 10}, kNoFlags},
    ControlSpec{kPortList, DropDownList, "", {122, 85, 43, 60}, kNoFlags},
    ControlSpec{kNoId, Text, "Bits Rate", {180, 86, 30, 10}, kNoFlags},
    ControlSpec{kBaudList, DropDownList, "", {216, 85, 43, 59}, kNoFlags},
    ControlSpec{kNoId, Text, "Parity", {100, 102, 21, 10}, kNoFlags},
    ControlSpec{kParityList, DropDownList, "", {122, 102, 43, 52}, kNoFlags},
    ControlSpec{kStatusLine1, Text, "", {94, 133, 164, 8}, kNoFlags},
    ControlSpec{kStatusLine2, Text, "", {95, 147, 170, 10}, kNoFlags},
};

constexpr std::array kChunkPageControls = {
    ControlSpec{kNoId, Picture, kSidePicturePath, {3, 5, 80, 162}, kNoFlags},
    ControlSpec{kChunkList, ReportList, "", {88, 109, 190, 26}, kDisabled},
    ControlSpec{kUpdateAllBox, CheckBox, "Update All Chunk", {90, 138, 65, 8}, kChecked},
    ControlSpec{kIncludeBootBox, CheckBox, "Include bootloader", {186, 138, 80, 9}, kNoFlags},
    ControlSpec{kImagePathField, TextField, "", {90, 150, 165, 12}, kReadOnly},
    ControlSpec{kBrowseButton, PushButton, "...", {258, 150, 14, 12}, kNoFlags},
};

constexpr std::array kProgressPageControls = {
    ControlSpec{kNoId, Picture, kSidePicturePath, {7, 7, 81, 157}, kNoFlags},
    ControlSpec{kNoId, Text, "Download to SD-Ram", {100, 27, 71, 10}, kNoFlags},
    ControlSpec{kDownloadBar, ProgressBar, "", {100, 43, 145, 9}, kNoFlags},
    ControlSpec{kDownloadPercent, Text, "0%", {250, 43, 24, 10}, kNoFlags},
    ControlSpec{kNoId, Text, "Burn Flash", {100, 64, 72, 9}, kNoFlags},
    ControlSpec{kBurnBar, ProgressBar, "", {100, 78, 146, 9}, kNoFlags},
    ControlSpec{kBurnPercent, Text, "0%", {253, 79, 24, 10}, kNoFlags},
    ControlSpec{kMessageLine1, Text, "", {92, 114, 186, 11}, kNoFlags},
    ControlSpec{kMessageLine2, Text, "", {93, 132, 185, 11}, kNoFlags},
};

constexpr std::array kUploadPanelControls = {
    ControlSpec{kNoId, Picture, kSidePicturePath, {7, 7, 81, 159}, kNoFlags},
    ControlSpec{kOpenPortStep, Text, "Open serial port", {96, 22, 96, 9}, kNoFlags},
    ControlSpec{kOpenPortDone, Text, "Finished", {218, 20, 35, 11}, kNoFlags},
    ControlSpec{kTestPortStep, Text, "Test serial port status", {95, 40, 120, 8}, kHidden},
    ControlSpec{kTestPortDone, Text, "Finished", {221, 40, 32, 9}, kHidden},
    ControlSpec{kUploadStep, Text, "Start uploading", {95, 57, 120, 8}, kHidden},
    ControlSpec{kUploadDone, Text, "Finished", {223, 59, 29, 8}, kHidden},
    ControlSpec{kUploadBar, ProgressBar, "Progress1", {95, 76, 120, 8}, kHidden},
    ControlSpec{kUploadPercent, Text, "0%", {227, 76, 17, 8}, kHidden},
    ControlSpec{kSaveStep, Text, "Save data ...", {95, 101, 120, 8}, kHidden},
    ControlSpec{kSaveDone, Text, "Finished", {222, 99, 30, 10}, kHidden},
    ControlSpec{kCancelButton, PushButton, "Cancel", {248, 154, 31, 12}, kNoFlags},
    ControlSpec{kFinishButton, PushButton, "Finish", {217, 154, 31, 12}, kNoFlags},
};

constexpr std::array kChunkMenuItems = {
    MenuItemSpec{kOpenFileCommand, "Open File"},
    MenuItemSpec{kCancelSelectCommand, "Cancel Select"},
};

}  // namespace

const DialogTemplate kFrameTemplate{kFrameDialogId, "stbflash", kDialogFace, 9, 292, 194,
                                    kFrameControls};
const DialogTemplate kAboutTemplate{kAboutDialogId, "About stbflash", kDialogFace, 9, 235, 55,
                                    kAboutControls};
const DialogTemplate kPortPageTemplate{kPortPageId, "",  kDialogFace,      10,
                                       285,         171, kPortPageControls};
const DialogTemplate kChunkPageTemplate{kChunkPageId, "",  kDialogFace,       10,
                                        285,          171, kChunkPageControls};
const DialogTemplate kProgressPageTemplate{kProgressPageId,      "", kDialogFace, 10, 285, 171,
                                           kProgressPageControls};
const DialogTemplate kUploadPanelTemplate{kUploadPanelId,      "", kDialogFace, 10, 286, 173,
                                          kUploadPanelControls};

const std::span<const MenuItemSpec> kChunkMenu = kChunkMenuItems;

const char* const kAboutMenuText = "About stbflash(&A)...";
