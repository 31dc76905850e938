#include "image/settings.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "image/input_file.h"
#include "platform/files.h"
#include "platform/port_map.h"
#include "protocol/protocol_version.h"

namespace {

constexpr std::string_view kTransferFormatKey = "[TRANSFER_FORMAT2]:";
constexpr std::string_view kIncludeBootKey = "[Include_Boot]:";
constexpr std::string_view kChunkMaskedKey = "[Chunk_Masked]:";
constexpr std::string_view kVerifyKey = "[Verify]:";
// "[Zip]:" may stand in the file too; nothing depends on it, so it is not read.

// What a new user's setting.txt holds: the packet transfer format, the bootloader never offered
// for a whole-image write, no chunk masked.
constexpr std::string_view kDefaultSettings =
    "[TRANSFER_FORMAT2]:2\n[Include_Boot]:0\n[Chunk_Masked]:\n";

// Longer pieces, or more ids than there is room for, fail the load: silently dropping an id
// could offer a chunk that was meant to be protected. Blanks and line ends before an id do not
// count, so an id may stand on a line of its own, also with "\r\n" line ends.
constexpr size_t kMaxMaskedPieceBytes = 11;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipBlanks(std::string_view text) {
  const auto first = std::ranges::find_if_not(text, IsBlank);
  return text.substr(static_cast<size_t>(first - text.begin()));
}

// Drops an optional sign; true when it was a minus.
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) {
    return false;
  }
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

std::optional<uint32_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// Blanks, an optional sign, decimal digits up to the first other byte; no digits give 0. A
// value beyond the 32-bit range stops at its limit.
int32_t ReadDecimal(std::string_view text) {
  text = SkipBlanks(text);
  const bool negative = TakeSign(text);
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    value = std::min(value * 10 + (c - '0'), kLimit);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value,
                                                  std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Blanks, an optional sign (a minus negates modulo 2^32), an optional 0x, hexadecimal digits up
// to the first other byte; no digits give 0, a value beyond 32 bits gives 0xFFFFFFFF.
uint32_t ReadHex(std::string_view text) {
  text = SkipBlanks(text);
  const bool negative = TakeSign(text);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  uint64_t value = 0;
  for (const char c : text) {
    const auto digit = HexDigit(c);
    if (!digit) {
      break;
    }
    value = value * 16 + *digit;
    if (value > std::numeric_limits<uint32_t>::max()) {
      return std::numeric_limits<uint32_t>::max();
    }
  }
  const auto magnitude = static_cast<uint32_t>(value);
  return negative ? 0U - magnitude : magnitude;
}

// The text after the first occurrence of key; nothing when the key is missing.
std::optional<std::string_view> TextAfterKey(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return text.substr(at + key.size());
}

// A key with a value counts as present only when at least one byte follows it.
std::optional<std::string_view> ValueAfterKey(std::string_view text, std::string_view key) {
  auto value = TextAfterKey(text, key);
  if (!value || value->empty()) {
    return std::nullopt;
  }
  return value;
}

bool StoreMaskedPiece(std::string_view piece, UpgradeSettingsRecord& settings) {
  if (piece.empty() || SkipBlanks(piece).size() > kMaxMaskedPieceBytes ||
      settings.maskedCount >= kMaxMaskedChunks) {
    return false;
  }
  settings.maskedChunks[settings.maskedCount] = ReadHex(piece);
  ++settings.maskedCount;
  return true;
}

// Every comma ends a piece, except the byte right after the key's colon, which is never taken
// as a separator. The list runs to the end of the file; bytes after the last comma are ignored.
bool ParseMaskedList(std::string_view list, UpgradeSettingsRecord& settings) {
  size_t pieceStart = 0;
  for (auto comma = list.find(',', 1); comma != std::string_view::npos;
       comma = list.find(',', pieceStart)) {
    if (!StoreMaskedPiece(list.substr(pieceStart, comma - pieceStart), settings)) {
      return false;
    }
    pieceStart = comma + 1;
  }
  return true;
}

}  // namespace

bool ParseSettings(std::string_view text, UpgradeSettingsRecord& settings) {
  const auto transferFormat = ValueAfterKey(text, kTransferFormatKey);
  if (!transferFormat) {
    return false;
  }
  settings.transferFormat = ReadDecimal(*transferFormat);
  if (settings.transferFormat != 1 && settings.transferFormat != 2) {
    return false;
  }
  const auto includeBoot = ValueAfterKey(text, kIncludeBootKey);
  if (!includeBoot) {
    return false;
  }
  settings.includeBootOption = ReadDecimal(*includeBoot);
  const auto verify = ValueAfterKey(text, kVerifyKey);
  settings.verifyAfterBurn = verify && ReadDecimal(*verify) != 0;
  settings.maskedCount = 0;
  // The list may be empty, so its key may be the file's last bytes.
  const auto maskedList = TextAfterKey(text, kChunkMaskedKey);
  if (!maskedList) {
    return false;
  }
  return ParseMaskedList(*maskedList, settings);
}

namespace {

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool LoadSettingsFrom(const std::string& path, UpgradeSettingsRecord& settings) {
  auto text = ReadWholeFile(path);
  if (!text || !ParseSettings(*text, settings)) {
    return false;
  }
  settings.text = std::move(*text);
  settings.path = path;
  return true;
}

// A path as the program's texts carry file names (UTF-8 on Windows).
std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

}  // namespace

std::string AbsoluteName(const std::string& place) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(platform::FilePath(place), error);
  return error ? place : NameOf(absolute);
}

bool LoadSettings(UpgradeSettingsRecord& settings) {
  return LoadSettingsFrom(kSettingsFileName, settings);
}

std::string WithVerifySetting(std::string_view text, bool verify) {
  const std::string value = verify ? "1" : "0";
  std::string updated(text);
  const size_t key = updated.find(kVerifyKey);
  if (key != std::string::npos) {
    const size_t start = key + kVerifyKey.size();
    const size_t end = updated.find_first_of("\r\n", start);
    updated.replace(start, (end == std::string::npos ? updated.size() : end) - start, value);
    return updated;
  }
  const std::string lineEnd = updated.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const size_t masked = updated.find(kChunkMaskedKey);
  if (masked == std::string::npos) {
    if (!updated.empty() && updated.back() != '\n') {
      updated += lineEnd;
    }
    return updated + std::string(kVerifyKey) + value + lineEnd;
  }
  const size_t lineStart = updated.find_last_of('\n', masked);
  const size_t at = lineStart == std::string::npos ? 0 : lineStart + 1;
  updated.insert(at, std::string(kVerifyKey) + value + lineEnd);
  return updated;
}

bool SaveVerifySetting(const std::string& path, bool verify) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    return false;
  }
  const std::string updated = WithVerifySetting(*text, verify);
  return platform::ReplaceContents(path, AsBytes(updated)) == platform::WriteResult::Written;
}

std::optional<std::string> UserSettingsPath() {
  const std::optional<std::string> folder = platform::UserConfigFolder();
  if (!folder) {
    return std::nullopt;
  }
  return NameOf(platform::FilePath(*folder) / "stbflash" / kSettingsFileName);
}

std::vector<std::string> SettingsPlaces() {
  std::vector<std::string> places{kSettingsFileName};
  if (const std::optional<std::string> user = UserSettingsPath()) {
    places.push_back(*user);
  }
  return places;
}

SettingsSearch FindSettings(const std::vector<std::string>& places,
                            UpgradeSettingsRecord& settings) {
  SettingsSearch search;
  for (const std::string& place : places) {
    search.places.push_back(place);
    std::error_code error;
    if (std::filesystem::exists(platform::FilePath(place), error)) {
      search.found = true;
      search.loaded = LoadSettingsFrom(place, settings);
      break;
    }
  }
  return search;
}

std::optional<std::string> InstalledSampleSettings() {
  const std::filesystem::path program = platform::ProgramFolder();
  if (program.empty()) {
    return std::nullopt;  // not a path relative to the working folder, which names anything
  }
#ifdef _WIN32
  const std::filesystem::path sample = program / "setting-sample.txt";
#else
  const std::filesystem::path sample =
      (program / "../share/doc/stbflash" / kSettingsFileName).lexically_normal();
#endif
  std::error_code error;
  if (!std::filesystem::is_regular_file(sample, error)) {
    return std::nullopt;
  }
  return NameOf(sample);
}

std::string SettingsFailureText(const SettingsSearch& search,
                                const std::optional<std::string>& sample) {
  std::string text = "Fail to Read setting.txt\n\n";
  if (search.found) {
    return text + "Not a valid settings file:\n  " + AbsoluteName(search.places.back());
  }
  text += "No file in:";
  for (const std::string& place : search.places) {
    text += "\n  " + AbsoluteName(place);
  }
  if (sample) {
    text +=
        "\n\nA sample came with stbflash; copy it to one of these places and edit it for "
        "your boxes:\n  " +
        *sample;
  }
  return text;
}

std::optional<std::string> DefaultSettingsPlace(const SettingsSearch& search) {
  const std::optional<std::string> user = UserSettingsPath();
  if (search.found || !user || std::ranges::find(search.places, *user) == search.places.end()) {
    return std::nullopt;
  }
  return user;
}

std::string DefaultSettingsOffer(const std::string& path) {
  return "Create " + path +
         " with safe defaults (transfer format 2, the bootloader never written with a whole "
         "image, no masked chunks)";
}

bool CreateDefaultSettings(const std::string& path) {
  const std::filesystem::path file = platform::FilePath(path);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Also a link that leads nowhere counts as a file that is there.
  std::error_code absent;
  if (error || std::filesystem::exists(std::filesystem::symlink_status(file, absent))) {
    return false;
  }
  return platform::ReplaceContents(path, AsBytes(kDefaultSettings)) ==
         platform::WriteResult::Written;
}

std::string BesideSettings(const UpgradeSettingsRecord& settings, const std::string& fileName) {
  const std::filesystem::path folder = platform::FilePath(settings.path).parent_path();
  if (folder.empty()) {
    return fileName;
  }
  return NameOf(folder / platform::FilePath(fileName));
}

uint32_t TransferFormatVersion(const UpgradeSettingsRecord& settings) {
  return settings.transferFormat == 1 ? kPlainVersion : kPacketVersion;
}

bool IsMaskedChunk(const UpgradeSettingsRecord& settings, uint32_t id) {
  const auto count = static_cast<size_t>(std::clamp(settings.maskedCount, 0, kMaxMaskedChunks));
  const auto* masked = settings.maskedChunks;
  return std::find(masked, masked + count, id) != masked + count;
}

std::string PortDevice(const UpgradeSettingsRecord& settings, int32_t comNumber) {
  return platform::ComDevice(settings.text, comNumber);
}
