#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kMaxMaskedChunks = 15;

// The settings file's name, first looked for in the working directory.
inline constexpr const char* kSettingsFileName = "setting.txt";

// What setting.txt decides for a family of set-top boxes.
struct UpgradeSettingsRecord {
  int32_t transferFormat = 0;     // "[TRANSFER_FORMAT2]:", 1 or 2 after a successful load
  int32_t includeBootOption = 0;  // "[Include_Boot]:", 0 hides "Include bootloader"
  uint32_t maskedChunks[kMaxMaskedChunks] = {};  // "[Chunk_Masked]:" ids, in file order
  int32_t maskedCount = 0;
  // "[Verify]:", optional (an older file without it reads as 0): 1 ticks "Verify after burn".
  bool verifyAfterBurn = false;
  std::string text;                      // the whole file as loaded, for its "[COMn]:" port lines
  std::string path = kSettingsFileName;  // the file it was loaded from
};

// Reads setting.txt in the working directory into settings; true when every required key was
// valid (otherwise the caller shows "Fail to Read setting.txt").
bool LoadSettings(UpgradeSettingsRecord& settings);
// The same parse over a text already in memory; settings.text is left alone.
bool ParseSettings(std::string_view text, UpgradeSettingsRecord& settings);
// The protocol version "[TRANSFER_FORMAT2]:" chooses: 1 the plain forms, else the packet forms.
uint32_t TransferFormatVersion(const UpgradeSettingsRecord& settings);
// Whether a chunk id is among the masked ones, which are never offered for a file of their own.
bool IsMaskedChunk(const UpgradeSettingsRecord& settings, uint32_t id);
// The settings text with "[Verify]:" set: its value replaced where the key stands, else a line
// of its own put before "[Chunk_Masked]:", whose list runs to the end of the file.
std::string WithVerifySetting(std::string_view text, bool verify);
// Remembers the choice in the settings file at path, which is replaced whole (a failed write
// leaves it as it was); false when the file can not be rewritten.
bool SaveVerifySetting(const std::string& path, bool verify);

// Where setting.txt is looked for, in this order: the working directory, then the user's own
// configuration folder (UserSettingsPath), when the system has one.
std::vector<std::string> SettingsPlaces();
// The user's own setting.txt ($XDG_CONFIG_HOME/stbflash/setting.txt, else
// ~/.config/stbflash/setting.txt); nothing where the system has no such folder.
std::optional<std::string> UserSettingsPath();

// How a search for setting.txt went.
struct SettingsSearch {
  bool loaded = false;              // a valid file was read (its path is in the settings)
  bool found = false;               // a file stood in one of the places, valid or not
  std::vector<std::string> places;  // where it looked, as far as the file it found
};
// Reads the first of places that holds a file into settings; a file that is there but not
// valid fails the search at once, so that a broken file is not passed over for another.
SettingsSearch FindSettings(const std::vector<std::string>& places,
                            UpgradeSettingsRecord& settings);
// A place of the settings search as a user finds it, from any working folder: the working
// directory's file with its folder named.
std::string AbsoluteName(const std::string& place);
// The sample setting.txt that came with the installed program, when it is there: the package's
// (share/doc/stbflash/setting.txt beside the program's bin folder) on Linux, setting-sample.txt
// beside the program on Windows. Nothing for a program run from its build.
std::optional<std::string> InstalledSampleSettings();
// "Fail to Read setting.txt", then the file that is not valid, or where the search looked and
// the sample to copy there, when one came with the program.
std::string SettingsFailureText(const SettingsSearch& search,
                                const std::optional<std::string>& sample = std::nullopt);
// Where safe defaults may be made after a search that found no file at all: the user's own
// setting.txt, when the search looked there. Nothing after a file that is there but not valid
// (it is the user's to mend) or a search of other places (a file the user named).
std::optional<std::string> DefaultSettingsPlace(const SettingsSearch& search);
// The offer to make the defaults at path, as a question without its ending.
std::string DefaultSettingsOffer(const std::string& path);
// Makes the user's own setting.txt with safe defaults (the packet transfer format, no
// bootloader offered for a whole-image write, no masked chunks) and its folder; false when it
// can not be written, and then no file is left there. Never replaces a file that is there.
bool CreateDefaultSettings(const std::string& path);

// A file beside the settings file that was loaded (ErrorInfo.log goes there).
std::string BesideSettings(const UpgradeSettingsRecord& settings, const std::string& fileName);

// The device COMn stands for: the "[COMn]:" line of the loaded file, else the system's own.
std::string PortDevice(const UpgradeSettingsRecord& settings, int32_t comNumber);
