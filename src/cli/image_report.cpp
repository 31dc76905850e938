#include "image_report.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "console.h"
#include "protocol/crc32.h"
#include "protocol/target_info.h"
#include "runs.h"

namespace cli {
namespace {

constexpr uint32_t kHeaderSize = 128;
// No chunk of an image reaches further than this to the next.
constexpr uint32_t kMaxNextOffset = 0x200000;

struct Header {
  uint32_t id;
  uint32_t length;
  uint32_t nextOffset;
  uint32_t crc;
  std::string name;
  std::string version;
};

uint32_t BigEndianAt(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// A header text as far as its zero byte, with anything unprintable shown as '?'.
std::string HeaderText(const uint8_t* field) {
  std::string text;
  for (size_t i = 0; i < 16 && field[i] != 0; ++i) {
    text.push_back(field[i] >= 0x20 && field[i] < 0x7F ? char(field[i]) : '?');
  }
  return text;
}

Header Decode(const std::vector<uint8_t>& image, size_t at) {
  const uint8_t* bytes = image.data() + at;
  return {BigEndianAt(bytes),      BigEndianAt(bytes + 4), BigEndianAt(bytes + 8),
          BigEndianAt(bytes + 12), HeaderText(bytes + 16), HeaderText(bytes + 32)};
}

// Why a chunk's header can not stand where it is; nothing when it can.
std::optional<std::string> HeaderFault(const Header& header, size_t at, bool first,
                                       size_t fileSize) {
  if (!first && ((header.id >> 24) + ((header.id >> 16) & 0xFF)) != 0xFF) {
    return "its id is not allowed after the first chunk";
  }
  if (header.nextOffset > kMaxNextOffset) {
    return "its next offset is beyond 2 MiB";
  }
  if (header.nextOffset != 0 && header.length > header.nextOffset - 16) {
    return "its length does not fit before the next chunk";
  }
  if (header.crc != NCRC && at + 16 + uint64_t(header.length) > fileSize) {
    return "its CRC covers bytes past the end of the file";
  }
  return std::nullopt;
}

std::string CrcState(const std::vector<uint8_t>& image, size_t at, const Header& header) {
  if (header.crc == NCRC) {
    return "NCRC";
  }
  const uint32_t crc = Crc32Bitwise(kCrcStart, image.data() + at + 16, header.length);
  return crc == header.crc ? "ok" : "BAD";
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

int RunImageInfo(const std::string& path) {
  const std::optional<std::vector<uint8_t>> image = ReadWhole(path);
  if (!image) {
    Console::Instance().Line(std::string(kProgramName) + ": cannot read " + path);
    return kRefused;
  }
  std::printf("%-10s  %-10s  %-15s  %-15s  %-10s  %-11s  %s\n", "Offset", "ID", "Name", "Version",
              "Length", "Next offset", "CRC");
  bool sound = true;
  size_t at = 0;
  for (bool first = true; at + kHeaderSize <= image->size(); first = false) {
    const Header header = Decode(*image, at);
    const std::optional<std::string> fault = HeaderFault(header, at, first, image->size());
    const std::string crc = fault ? "-" : CrcState(*image, at, header);
    std::printf("%-10s  %-10s  %-15s  %-15s  %-10s  %-11s  %s\n", Hex(uint32_t(at)).c_str(),
                Hex(header.id).c_str(), header.name.c_str(), header.version.c_str(),
                Hex(header.length).c_str(), Hex(header.nextOffset).c_str(), crc.c_str());
    if (fault) {
      std::printf("chunk at %s: %s\n", Hex(uint32_t(at)).c_str(), fault->c_str());
      return kFailed;
    }
    sound = sound && crc != "BAD";
    if (header.nextOffset == 0) {
      std::printf("%s\n", sound ? "image is sound" : "image has chunks whose CRC does not hold");
      return sound ? kSucceeded : kFailed;
    }
    at += header.nextOffset;
  }
  std::printf("the file ends at %s before a last chunk (next offset 0)\n",
              Hex(uint32_t(image->size())).c_str());
  return kFailed;
}

}  // namespace cli
