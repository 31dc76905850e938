#pragma once

#include <array>
#include <cstdint>

// Numbers of the dialogs, menus, strings and controls of the wizard.
enum ResourceId : int32_t {
  kAboutDialogId = 100,
  kAboutMenuStringId = 101,
  kFrameDialogId = 102,
  kPortPageId = 132,
  kChunkPageId = 133,
  kProgressPageId = 134,
  kChunkMenuId = 135,
  kUploadPanelId = 137,
  kProductionDialogId = 138,
};

enum ControlId : int32_t {
  kOkButton = 1,
  kCancelButton = 2,  // "Exit" on the frame, "Cancel" on the upload panel

  // Frame
  kBackButton = 1002,
  kNextButton = 1003,

  // Port page
  kStatusLine1 = 1000,
  kStatusLine2 = 1001,
  kDumpButton = 1021,
  kPortList = 1039,
  kBaudList = 1040,
  kParityList = 1041,
  kOpenFailureText = 1046,
  kPortDeviceText = 1048,

  // Chunk page
  kChunkList = 1008,
  kUpdateAllBox = 1009,
  kImagePathField = 1010,
  kBrowseButton = 1011,
  kIncludeBootBox = 1014,
  kVerifyBox = 1042,

  // Progress page
  kDownloadBar = 1015,
  kDownloadPercent = 1016,
  kBurnBar = 1017,
  kBurnPercent = 1018,
  kMessageLine1 = 1019,
  kMessageLine2 = 1020,
  kVerifyTitle = 1043,
  kVerifyBar = 1044,
  kVerifyPercent = 1045,

  // Upload panel
  kOpenPortStep = 1037,
  kOpenPortDone = 1038,
  kTestPortStep = 1024,
  kTestPortDone = 1025,
  kUploadStep = 1026,
  kUploadDone = 1027,
  kUploadBar = 1034,
  kUploadPercent = 1035,
  kSaveStep = 1030,
  kSaveDone = 1031,
  kFinishButton = 1036,
  kSavedPathText = 1047,

  // Production window
  kProductionSingleChunksBox = 1100,
  kProductionImageField = 1101,
  kProductionImageBrowse = 1102,
  kProductionChangedOnlyBox = 1103,
  kProductionChunksField = 1104,  // "NAME_OR_ID=FILE" entries separated by ';'
  kProductionVerifyBox = 1105,
  kProductionBackupField = 1106,  // a folder; each box's flash goes in as {port}-{n}.bin
  kProductionBackupBrowse = 1107,
  kProductionBaudList = 1108,
  kProductionParityList = 1109,
  kProductionReportField = 1110,
  kProductionReportBrowse = 1111,
  kProductionLoadJob = 1112,
  kProductionSaveJob = 1113,
  kProductionTileArea = 1114,  // the ports' tiles are laid out in it, one a port present
  kProductionStart = 1115,
  kProductionStop = 1116,
  kProductionProblemText = 1117,
};

// The upload panel's step labels, each followed by its mark's, in the order the panel shows them.
inline constexpr std::array<int32_t, 8> kUploadStepControls = {
    kOpenPortStep, kOpenPortDone, kTestPortStep, kTestPortDone,
    kUploadStep,   kUploadDone,   kSaveStep,     kSaveDone};

// The progress page's bars, each with the label that reads it: download, burn, verify.
struct BarControls {
  int32_t bar;
  int32_t label;
};
inline constexpr std::array<BarControls, 3> kProgressBarControls = {
    BarControls{kDownloadBar, kDownloadPercent}, BarControls{kBurnBar, kBurnPercent},
    BarControls{kVerifyBar, kVerifyPercent}};

// Commands of the chunk list's pop-up menu.
enum MenuCommand : int32_t {
  kOpenFileCommand = 32771,
  kCancelSelectCommand = 32772,
};
