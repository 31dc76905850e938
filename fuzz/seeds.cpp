/*
 * Builds, for each fuzz entry, inputs that replay a complete, successful exchange or file. An
 * exchange input opens with the values the entry reads first, in that order: a version or form
 * byte, a length, total or buffer size, and, where the entry reads one, a cancel-call byte of 0,
 * so that only the cap cancels. A Stream of box answers follows, one slice per host write, in the
 * order the host writes. The helpers build the big-endian numbers, CRCs and chunk headers that
 * these answers carry.
 */
#include "fuzz/seeds.h"

#include <initializer_list>
#include <string_view>

#include "fuzz/fuzzed_box.h"
#include "image/chunk_header.h"
#include "protocol/crc32.h"
#include "protocol/target_info.h"

namespace fuzz {
namespace {

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

Bytes Text(std::string_view text) {
  return {text.begin(), text.end()};
}

// Keeps only the low 16 bits, high byte first: 1500 (0x05DC) gives 05 DC, and any higher bits are
// dropped.
Bytes Big16(uint32_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes Big32(uint32_t value) {
  const auto bytes = U32BE(value);
  return {bytes.begin(), bytes.end()};
}

uint32_t Crc(const Bytes& bytes) {
  return Crc32Update(kCrcStart, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The CRC goes after the bytes, big-endian, which is how every checked block and package in these
// seeds ends.
Bytes WithCrc(const Bytes& bytes) {
  return Join({bytes, Big32(Crc(bytes))});
}

// Byte i is (i * 13 + seed) modulo 256, so seed 3 gives 3, 16, 29 and so on.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 13 + seed);
  }
  return bytes;
}

// The text must be shorter than the field so that its terminating zero fits; every byte after that
// zero stays 0xFF.
ChunkText Field(std::string_view text) {
  ChunkText field;
  field.fill(0xFF);
  std::copy(text.begin(), text.end(), field.begin());
  field[text.size()] = 0;
  return field;
}

ChunkHeader Header(uint32_t id, uint32_t length, uint32_t nextOffset, uint32_t crc,
                   std::string_view name) {
  return {id, length, nextOffset, crc, Field(name), Field("1.0.7"), Field("")};
}

Bytes HeaderBytes(const ChunkHeader& header) {
  const ChunkHeaderBytes bytes = BuildChunkHeaderBytes(header);
  return {bytes.begin(), bytes.end()};
}

// A box stream: the slices that answer the host's writes, in order.
class Stream {
 public:
  explicit Stream(Bytes hostSide) : bytes_(std::move(hostSide)) {}
  Stream& Answer(const Bytes& answer) {
    AppendSlice(bytes_, answer);
    return *this;
  }
  // An empty slice: the box answers that host write with nothing.
  Stream& Silence() { return Answer({}); }
  Bytes Done() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The answer to "version -r\r": an optional announcement, the block length, block and CRC.
Bytes InfoAnswer(const Bytes& announcement, uint8_t flashType,
                 std::initializer_list<ChunkHeader> chunks) {
  // The block opens with the flash type and a zero byte, followed by each chunk header in list
  // order, so one chunk gives 2 bytes plus one header; the block's length goes out as 16 bits
  // ahead of the block and its CRC.
  Bytes block = {flashType, 0};
  for (const ChunkHeader& chunk : chunks) {
    block = Join({block, HeaderBytes(chunk)});
  }
  return Join({announcement, Big16(static_cast<uint32_t>(block.size())), WithCrc(block)});
}

// Form bytes of RunTransfer: plain (version 16), headed (32 and 33), raw.
constexpr uint8_t kPlainForm = 0;
constexpr uint8_t kHeadedForm = 1;
constexpr uint8_t kAnnouncedHeadedForm = 2;
constexpr uint8_t kRawForm = 3;
// Two packages: a whole one and a part.
constexpr uint32_t kTransferLength = 1500;
constexpr uint32_t kTransferPackages = 2;

Bytes NumberWithCrc(uint32_t number) {
  return WithCrc(Big32(number));
}

// The leading bytes are the form, the 1500-byte length and a zero cancel byte; raw transfers
// answer the command line with 'O', the others with silence.
Bytes TransferSeed(uint8_t form) {
  Stream stream(Join({{form}, Big16(kTransferLength), {0}}));
  if (form == kRawForm) {
    stream.Answer({'O'});
  } else {
    stream.Silence();
  }
  // Per package, the headed forms answer the head write with 'C'; the package write gets silence,
  // and the CRC write gets 'O', which the headed forms follow with the package number and its CRC.
  for (uint32_t number = 0; number < kTransferPackages; ++number) {
    const bool headed = form == kHeadedForm || form == kAnnouncedHeadedForm;
    if (headed) {
      stream.Answer({'C'});
    }
    stream.Silence().Answer(headed ? Join({{'O'}, NumberWithCrc(number)}) : Bytes{'O'});
  }
  return stream.Done();
}

// A dump package head's field CRC: over the field's bytes least significant first.
Bytes FieldCrc(uint32_t value) {
  // Value 1 gives the bytes 01 00 00 00, and their CRC is written high byte first.
  const Bytes reversed = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Big32(Crc(reversed));
}

constexpr uint32_t kDumpBuffer = 4096;
constexpr uint32_t kDumpPackage = 1024;

Bytes DumpPacketsSeed(uint8_t versionByte) {
  const bool headCrcs = versionByte % 2 == 1;
  Stream stream(Join({{versionByte}, Big16(kDumpBuffer), {0}}));
  // The first answer is the total: two full 1024-byte packages, 2048 bytes, which fits the
  // 4096-byte buffer.
  stream.Answer(Big32(2 * kDumpPackage));
  const Bytes blank = Join({Text("BLANKPCK"), Big32(Crc(Text("BLANKPCK")))});
  const Bytes bodies[] = {WithCrc(Pattern(kDumpPackage, 5)), blank};
  for (uint32_t number = 0; number < 2; ++number) {
    const Bytes head = Join({Big32(number), Big32(kDumpPackage)});
    // Head-CRC versions send the head with its two field CRCs as one slice and the body as the
    // next; the others send head and body together.
    if (headCrcs) {
      stream.Answer(Join({head, FieldCrc(number), FieldCrc(kDumpPackage)})).Answer(bodies[number]);
    } else {
      stream.Answer(Join({head, bodies[number]}));
    }
    stream.Silence();
  }
  return stream.Done();
}

// An id that may follow the first chunk: its two top bytes add up to 255.
constexpr uint32_t kKernelId = 0x01FE0000;

// One chunk of an image: its header, with the CRC of the covered bytes when checked, and its
// payload, padded with 0xFF up to nextOffset.
Bytes ImageChunk(uint32_t id, uint32_t nextOffset, const Bytes& payload, bool checked,
                 std::string_view name) {
  const auto length = static_cast<uint32_t>(kCoveredHeaderBytes + payload.size());
  ChunkHeader header = Header(id, length, nextOffset, NCRC, name);
  if (checked) {
    // The CRC is taken while the field still holds NCRC, over the header bytes from kCoveredStart
    // on, followed by the payload.
    const Bytes unchecked = HeaderBytes(header);
    header.crc = Crc(Join({Bytes(unchecked.begin() + kCoveredStart, unchecked.end()), payload}));
  }
  Bytes chunk = Join({HeaderBytes(header), payload});
  // Header and payload must fit below nextOffset: the boot chunk's 0x40 payload is padded to
  // 0x100, while a last chunk with nextOffset 0 gets no padding.
  if (nextOffset != 0) {
    chunk.resize(nextOffset, 0xFF);
  }
  return chunk;
}

}  // namespace

// Version 32 with no announcement, flash type 5 and the boot chunk alone; then version 16 with a
// two-byte announcement, flash type 12 and three chunks.
std::vector<Bytes> TargetInfoSeeds() {
  const ChunkHeader boot = Header(kBootChunkId, 0x7F0, 0x800, 0x12345678, "boot");
  const ChunkHeader kernel = Header(0x01FE0000, 0x1000, 0x2000, 0xCAFEF00D, "kernel");
  const ChunkHeader last = Header(kZeroMoveChunkId, 0x70, 0, 0x11111111, "config");
  return {
      Stream({32}).Answer(InfoAnswer({}, 5, {boot})).Done(),
      Stream({16}).Answer(InfoAnswer({0xB7, 0x21}, 12, {boot, kernel, last})).Done(),
  };
}

std::vector<Bytes> TransferSeeds() {
  return {TransferSeed(kPlainForm), TransferSeed(kHeadedForm), TransferSeed(kAnnouncedHeadedForm),
          TransferSeed(kRawForm)};
}

std::vector<Bytes> BurnSeeds() {
  return {Stream(Big32(0x100000)).Answer(Text("OB0256\r\nB1024\r\n\r\nF")).Done()};
}

// Buffer size 4096 and cancel byte 0; the box then answers with the 2500-byte total, followed by
// 2500 pattern bytes and their CRC.
std::vector<Bytes> DumpPlainSeeds() {
  constexpr uint32_t kTotal = 2500;
  return {Stream(Join({Big16(kDumpBuffer), {0}}))
              .Answer(Big32(kTotal))
              .Answer(WithCrc(Pattern(kTotal, 3)))
              .Done()};
}

std::vector<Bytes> DumpPacketsSeeds() {
  return {DumpPacketsSeed(0), DumpPacketsSeed(1)};
}

// The chunks sit at offsets 0, 0x100 and 0x300, and the two seeds differ only in the 32-bit id
// ahead of the image.
std::vector<Bytes> ImageWalkSeeds() {
  const Bytes image = Join({ImageChunk(kBootChunkId, 0x100, Pattern(0x40, 1), false, "boot"),
                            ImageChunk(kKernelId, 0x200, Pattern(0x100, 2), true, "kernel"),
                            ImageChunk(kZeroMoveChunkId, 0, Pattern(0x40, 3), true, "config")});
  return {Join({Big32(kKernelId), image}), Join({Big32(kZeroMoveChunkId), image})};
}

std::vector<Bytes> SettingsSeeds() {
  return {
      Text("[TRANSFER_FORMAT2]:2\r\n[Include_Boot]:1\r\n[Chunk_Masked]:4FB0100,E3000010,\r\n"
           "[Zip]:0\r\n[COM1]: /dev/pts/3\r\n")};
}

}  // namespace fuzz
