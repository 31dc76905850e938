#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kMaxMaskedChunks = 15;

// What setting.txt decides for a family of set-top boxes.
struct UpgradeSettingsRecord {
  int32_t transferFormat = 0;     // "[TRANSFER_FORMAT2]:", 1 or 2 after a successful load
  int32_t includeBootOption = 0;  // "[Include_Boot]:", 0 hides "Include bootloader"
  uint32_t maskedChunks[kMaxMaskedChunks] = {};  // "[Chunk_Masked]:" ids, in file order
  int32_t maskedCount = 0;
};
extern UpgradeSettingsRecord UpgradeSettings;

// Reads setting.txt in the working directory into UpgradeSettings; 1 when every required key
// was valid, 0 otherwise (the caller shows "Fail to Read setting.txt").
int32_t LoadSettings();
// The same parse over a text already in memory.
int32_t ParseSettings(std::string_view text, UpgradeSettingsRecord& settings);
// Reads setting.txt again and sets protocolVersion from "[TRANSFER_FORMAT2]:" (1 -> 16, else 32).
void ApplyTransferFormat();
// Whether a chunk id is among the masked ones, which are never offered for a file of their own.
bool IsMaskedChunk(uint32_t id);
