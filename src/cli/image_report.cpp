/*
 * Prints an image file's chunk chain as a table and judges it. RunImageInfo starts at offset 0 and
 * follows each header's next offset. Each header is checked with HeaderFault before its length is
 * trusted for the CRC, and the walk stops at the first fault, at a chunk whose next offset is 0,
 * or when too few bytes remain for a header. Only a chain that ends with next offset 0 and has no
 * BAD CRC succeeds; a fault or a chain that runs past the end fails.
 */
#include "image_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "console.h"
#include "image/chunk_header.h"
#include "image/input_file.h"
#include "runs.h"

namespace cli {
namespace {

// A header text as far as its zero byte, with anything unprintable shown as '?'.
std::string Printable(const ChunkText& field) {
  std::string text;
  // Copying stops at the first zero byte or at the field's end, so a field without a terminator
  // still ends.
  for (size_t i = 0; i < field.size() && field[i] != 0; ++i) {
    text.push_back(field[i] >= 0x20 && field[i] < 0x7F ? char(field[i]) : '?');
  }
  return text;
}

ChunkHeader HeaderAt(const std::string& image, size_t at) {
  ChunkHeaderBytes bytes;
  // The caller must make sure a whole header fits from at; no bounds are checked here.
  std::copy_n(image.begin() + long(at), bytes.size(), bytes.begin());
  return DecodeChunkHeader(bytes);
}

// Why a chunk's header can not stand where it is; nothing when it can.
std::optional<std::string> HeaderFault(const ChunkHeader& header, size_t at, bool first,
                                       size_t fileSize) {
  // Only the first chunk may carry an id that IdFitsLaterChunk rejects.
  if (!first && !IdFitsLaterChunk(header.id)) {
    return "its id is not allowed after the first chunk";
  }
  if (header.nextOffset > kMaxNextOffset) {
    return "its next offset is beyond 2 MiB";
  }
  if (header.nextOffset != 0 && header.length > header.nextOffset - kCoveredStart) {
    return "its length does not fit before the next chunk";
  }
  // The sum is widened to 64 bits so that a huge length can not wrap past the size check; NCRC
  // chunks skip the check, since no CRC is computed for them.
  if (header.crc != NCRC && at + kCoveredStart + uint64_t{header.length} > fileSize) {
    return "its CRC covers bytes past the end of the file";
  }
  return std::nullopt;
}

std::string CrcState(const std::string& image, size_t at, const ChunkHeader& header) {
  if (header.crc == NCRC) {
    return "NCRC";
  }
  const auto* covered = reinterpret_cast<const uint8_t*>(image.data()) + at + kCoveredStart;
  return CoveredCrc(std::span(covered, header.length)) == header.crc ? "ok" : "BAD";
}

void PrintRow(const std::string& offset, const std::string& id, const std::string& name,
              const std::string& version, const std::string& length, const std::string& nextOffset,
              const std::string& crc) {
  std::printf("%-10s  %-10s  %-15s  %-15s  %-10s  %-11s  %s\n", offset.c_str(), id.c_str(),
              name.c_str(), version.c_str(), length.c_str(), nextOffset.c_str(), crc.c_str());
}

}  // namespace

ExitStatus RunImageInfo(const std::string& path) {
  const std::optional<std::string> image = ReadWholeFile(path);
  if (!image) {
    Console::Instance().Line(std::string(kProgramName) + ": cannot read " + path);
    return kRefused;
  }
  PrintRow("Offset", "ID", "Name", "Version", "Length", "Next offset", "CRC");
  bool sound = true;
  size_t at = 0;
  // The loop runs only while a whole header fits; first is cleared after the first pass, so later
  // ids are checked.
  for (bool first = true; at + kChunkHeaderSize <= image->size(); first = false) {
    const ChunkHeader header = HeaderAt(*image, at);
    const std::optional<std::string> fault = HeaderFault(header, at, first, image->size());
    // A faulty header's CRC is not computed, since its length may reach past the file.
    const std::string crc = fault ? "-" : CrcState(*image, at, header);
    PrintRow(Hex(uint32_t(at)), Hex(header.id), Printable(header.name), Printable(header.version),
             Hex(header.length), Hex(header.nextOffset), crc);
    if (fault) {
      std::printf("chunk at %s: %s\n", Hex(uint32_t(at)).c_str(), fault->c_str());
      return kFailed;
    }
    // A BAD CRC is remembered, but the walk goes on so that every chunk is listed.
    sound = sound && crc != "BAD";
    if (header.nextOffset == 0) {
      std::printf("%s\n", sound ? "image is sound" : "image has chunks whose CRC does not hold");
      return sound ? kSucceeded : kFailed;
    }
    // nextOffset is relative to the current chunk: a chunk at 0 with next offset 0x100, followed
    // by one with next offset 0x80, leads to chunks at 0x100 and 0x180.
    at += header.nextOffset;
  }
  std::printf("the file ends at %s before a last chunk (next offset 0)\n",
              Hex(uint32_t(image->size())).c_str());
  return kFailed;
}

}  // namespace cli
