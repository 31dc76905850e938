#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kMaxMaskedChunks = 15;

// The settings file, in the working directory.
inline constexpr const char* kSettingsFileName = "setting.txt";

// What setting.txt decides for a family of set-top boxes.
struct UpgradeSettingsRecord {
  int32_t transferFormat = 0;     // "[TRANSFER_FORMAT2]:", 1 or 2 after a successful load
  int32_t includeBootOption = 0;  // "[Include_Boot]:", 0 hides "Include bootloader"
  uint32_t maskedChunks[kMaxMaskedChunks] = {};  // "[Chunk_Masked]:" ids, in file order
  int32_t maskedCount = 0;
  // "[Verify]:", optional (an older file without it reads as 0): 1 ticks "Verify after burn".
  bool verifyAfterBurn = false;
  std::string text;  // the whole file as loaded, for its "[COMn]:" port lines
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
// Remembers the choice in setting.txt (working directory); false when the file can not be
// rewritten.
bool SaveVerifySetting(bool verify);

// The device COMn stands for: the "[COMn]:" line of the loaded file, else the system's own.
std::string PortDevice(const UpgradeSettingsRecord& settings, int32_t comNumber);
