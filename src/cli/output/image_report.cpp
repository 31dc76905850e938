/*
 * Reads an image file whole, records its SHA-256 in the facts, then follows the chunk chain from
 * offset 0. Each header is decoded, checked for faults in where it stands, has its CRC checked
 * when it carries one, and gets a row in ImageTable. The walk stops at the first fault, at a chunk
 * whose next offset is 0, or when no whole header fits in what is left. ImageTable::End then adds
 * a closing line, stores the chunks as a JSON array in the facts, and passes the whole table out
 * as one answer.
 */
#include "cli/output/image_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/output/console.h"
#include "cli/output/json.h"
#include "cli/output/terminal_text.h"
#include "image/chunk_header.h"
#include "image/input_file.h"
#include "image/sha256.h"

namespace cli {
namespace {

// A header text as far as its zero byte.
std::string Text(const ChunkText& field) {
  // A field with no zero byte is taken at its full length.
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return {field.begin(), end};
}

// A header text for JSON, with anything unprintable shown as '?'.
std::string Printable(const ChunkText& field) {
  std::string text = Text(field);
  for (char& c : text) {
    // Every byte outside printable ASCII becomes '?', whatever char's signedness, so multi-byte
    // UTF-8 also turns into '?'s.
    c = c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text;
}

ChunkHeader HeaderAt(const std::string& image, size_t at) {
  ChunkHeaderBytes bytes;
  // The walk's loop calls this only while at + kChunkHeaderSize still lies within the image.
  std::copy_n(image.begin() + long(at), bytes.size(), bytes.begin());
  return DecodeChunkHeader(bytes);
}

// Why a chunk's header can not stand where it is; nothing when it can.
std::optional<std::string> HeaderFault(const ChunkHeader& header, size_t at, bool first,
                                       size_t fileSize) {
  // The first chunk may carry any id; only the ones after it are checked with IdFitsLaterChunk.
  if (!first && !IdFitsLaterChunk(header.id)) {
    return "its id is not allowed after the first chunk";
  }
  if (header.nextOffset > kMaxNextOffset) {
    return "its next offset is beyond 2 MiB";
  }
  // A next offset of 0 marks the last chunk, which has no following chunk to bound its length.
  // Otherwise, with next offset N, the length may be at most N - kCoveredStart.
  if (header.nextOffset != 0 && header.length > header.nextOffset - kCoveredStart) {
    return "its length does not fit before the next chunk";
  }
  // A chunk marked NCRC is not bounded by the file size. The sum is taken in 64 bits so a large
  // length cannot wrap it.
  if (header.crc != NCRC && at + kCoveredStart + uint64_t{header.length} > fileSize) {
    return "its CRC covers bytes past the end of the file";
  }
  return std::nullopt;
}

std::string CrcState(const std::string& image, size_t at, const ChunkHeader& header) {
  if (header.crc == NCRC) {
    return "NCRC";
  }
  // Reached only after HeaderFault found nothing, which for a chunk with a CRC means its covered
  // bytes lie inside the file.
  const auto* covered = reinterpret_cast<const uint8_t*>(image.data()) + at + kCoveredStart;
  return CoveredCrc(std::span(covered, header.length)) == header.crc ? "ok" : "BAD";
}

// The table's rows, the image's sound or faulty end, and its chunks as a fact.
class ImageTable {
 public:
  explicit ImageTable(Reporter& reporter) : reporter_(reporter) {
    // The heading row is written before any chunk row.
    Row("Offset", "ID", "Name", "Version", "Length", "Next offset", "CRC");
  }

  void Chunk(size_t at, const ChunkHeader& header, const std::string& crc) {
    // The table escapes name and version for the terminal, while the JSON uses Printable.
    Row(Hex(uint32_t(at)), Hex(header.id), Escaped(Text(header.name)),
        Escaped(Text(header.version)), Hex(header.length), Hex(header.nextOffset), crc);
    chunks_.Add(JsonObject()
                    .AddNumber("offset", at)
                    .AddString("id", Hex(header.id))
                    .AddString("name", Printable(header.name))
                    .AddString("version", Printable(header.version))
                    .AddNumber("length", header.length)
                    .AddNumber("next_offset", header.nextOffset)
                    .AddString("crc", crc)
                    .Text());
  }

  // The last line; the table goes out with it.
  ExitStatus End(const std::string& line, ExitStatus status) {
    text_ += line + "\n";
    // The chunks are stored even when the walk stops on a fault; the faulty chunk is included,
    // with crc "-".
    reporter_.Facts().chunksJson = chunks_.Text();
    reporter_.Answer(text_);
    return status;
  }

 private:
  void Row(const std::string& offset, const std::string& id, const std::string& name,
           const std::string& version, const std::string& length, const std::string& nextOffset,
           const std::string& crc) {
    char row[256];
    // Fixed column widths: a longer field pushes the later columns right, and snprintf cuts a row
    // at 255 characters.
    std::snprintf(row, sizeof row, "%-10s  %-10s  %-15s  %-15s  %-10s  %-11s  %s\n", offset.c_str(),
                  id.c_str(), name.c_str(), version.c_str(), length.c_str(), nextOffset.c_str(),
                  crc.c_str());
    text_ += row;
  }

  Reporter& reporter_;
  std::string text_;
  JsonArray chunks_;
};

}  // namespace

ExitStatus RunImageInfo(const std::string& path, Reporter& reporter) {
  const std::optional<std::string> image = ReadWholeFile(path);
  if (!image) {
    // An unreadable file yields kRefused with no table and no facts.
    reporter.Line(std::string(kProgramName) + ": cannot read " + path);
    return kRefused;
  }
  reporter.Facts().sha256 = FileSha256(path);
  ImageTable table(reporter);
  bool sound = true;
  size_t at = 0;
  for (bool first = true; at + kChunkHeaderSize <= image->size(); first = false) {
    const ChunkHeader header = HeaderAt(*image, at);
    const std::optional<std::string> fault = HeaderFault(header, at, first, image->size());
    // A header that cannot stand where it is gets "-" and no CRC check.
    const std::string crc = fault ? "-" : CrcState(*image, at, header);
    table.Chunk(at, header, crc);
    if (fault) {
      return table.End("chunk at " + Hex(uint32_t(at)) + ": " + *fault, kFailed);
    }
    // A BAD CRC does not stop the walk, it only spoils the verdict. NCRC counts as sound.
    sound = sound && crc != "BAD";
    if (header.nextOffset == 0) {
      return sound ? table.End("image is sound", kSucceeded)
                   : table.End("image has chunks whose CRC does not hold", kFailed);
    }
    // Next offsets are relative to the current chunk: a chunk at 0x100 with next offset 0x200
    // leads to 0x300. Because the offset is nonzero here, at always grows and the walk ends.
    at += header.nextOffset;
  }
  // Reached when the file runs out before a chunk with next offset 0; an empty file, or one
  // shorter than a header, ends here with only the heading row.
  return table.End(
      "the file ends at " + Hex(uint32_t(image->size())) + " before a last chunk (next offset 0)",
      kFailed);
}

}  // namespace cli
