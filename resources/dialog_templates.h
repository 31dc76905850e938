#pragma once

#include <span>

#include "resources/dialog_template.h"

// The wizard's dialogs, menu and strings, defined in dialog_templates.cpp.
extern const DialogTemplate kFrameTemplate;
extern const DialogTemplate kAboutTemplate;
extern const DialogTemplate kPortPageTemplate;
extern const DialogTemplate kChunkPageTemplate;
extern const DialogTemplate kProgressPageTemplate;
extern const DialogTemplate kUploadPanelTemplate;
extern const DialogTemplate kProductionTemplate;

// Menu 135: the chunk list's pop-up menu.
extern const std::span<const MenuEntry> kChunkMenu;

// String 101: the About item of the frame's menu; empty leaves the item out.
extern const char* const kAboutMenuText;
// The entry beside About that opens the production window.
extern const char* const kProductionMenuText;

// The save dialog's filter and default extension for a file of the whole flash: the upload's,
// and the copy taken before a download.
inline constexpr const char* kFlashFileFilter =
    "binary File(*.abs) |*.abs|binary File(*.bin) |*.bin|";
inline constexpr const char* kFlashFileExtension = "abs";
// The open dialog's filter for the image the chunk page's "..." chooses, and its title.
inline constexpr const char* kImageFileFilter = "binary File(*.abs) |*.abs|All File(*.*) |*.*|";
inline constexpr const char* kImageFileTitle = "Open";

// The production window's job files (the command line's --job files) and its report.
inline constexpr const char* kJobFileFilter = "job File(*.job) |*.job|All File(*.*) |*.*|";
inline constexpr const char* kJobFileExtension = "job";
inline constexpr const char* kJobFileTitle = "Open job";
inline constexpr const char* kReportFileFilter = "CSV File(*.csv) |*.csv|All File(*.*) |*.*|";
inline constexpr const char* kReportFileExtension = "csv";

// Names shown to the user.
inline constexpr const char* kToolName = "stbflash";
inline constexpr const char* kToolVersion = STBFLASH_VERSION;
// The fixed title of the wizard's window.
inline constexpr const char* kWizardTitle = "stbflash - STB Upgrade Tool (2026-12)";

// Pictures, in the application's resources.
inline constexpr const char* kAppIconPath = ":/stbflash/app_icon.png";
inline constexpr const char* kSidePicturePath = ":/stbflash/side_picture.png";
inline constexpr const char* kChunkIconStripPath = ":/stbflash/chunk_icons.png";
