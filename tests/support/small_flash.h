#pragma once

// A small simulated box for whole-tool runs over a pseudo-terminal, and what its flash holds
// after each job. Small enough that every job crosses a 9600 bit/s line in seconds.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/big_endian.h"
#include "protocol/crc32.h"
#include "sim/image_builder.h"

namespace test_support {

// One protocol version of the box and the rate of the line, which the box paces its answers to
// and the tool opens the port at.
struct LineCase {
  uint32_t version;
  uint32_t baudRate;
};

// "v16_9600": the line in a test's name.
inline std::string LineName(const LineCase& line) {
  std::ostringstream name;
  name << 'v' << line.version << '_' << line.baudRate;
  return name.str();
}

inline std::ostream& operator<<(std::ostream& out, const LineCase& line) {
  return out << "version " << line.version << " at " << line.baudRate << " bit/s";
}

// stbsim options for the line: a flash type without a listed size keeps the flash file's size,
// and no stall of a process on a busy machine returns the box to its prompt mid-exchange.
// A box of version 33 announces it, so the tool must take the announcement over setting.txt.
inline std::vector<std::string> BoxOptions(const LineCase& line) {
  std::vector<std::string> options{"--flash-type",    "0",
                                   "--version",       std::to_string(line.version),
                                   "--baud",          std::to_string(line.baudRate),
                                   "--no-quiet-reset"};
  if (line.version >= 33) {
    options.emplace_back("--announce");
  }
  return options;
}

// setting.txt for the box family: plain forms (format 1) unless the box speaks version 32
// without announcing it. The chunk 0x04FB0100 is masked, so a chunk download keeps it.
inline std::string SettingsFor(const LineCase& line) {
  return std::string("[TRANSFER_FORMAT2]: ") + (line.version == 32 ? "2" : "1") +
         "\n[Include_Boot]: 1\n[Chunk_Masked]: 4FB0100,\n";
}

// Five chunks in 4 KiB, then 1 KiB of erased flash (a blank dump package):
//   0x0000 boot   0xE3000010  512 bytes, NCRC
//   0x0200 config 0x04FB0100  512 bytes, NCRC (masked)
//   0x0400 kernel 0x01FE0002  2048 bytes: two transfer packages
//   0x0C00 rootfs 0x02FD0003  512 bytes
//   0x0E00 data   0x03FC0004  the last chunk
class SmallFlash {
 public:
  // The box's flash before the job.
  const std::vector<uint8_t>& Old() const { return old_; }

  // Writes the box's flash (flash.bin), the image the user writes (new.abs: the same layout and
  // bootloader version, new contents) and a single-chunk file for rootfs (rootfs.bin: payload
  // only, longer than the chunk's old payload).
  void WriteFiles(const std::filesystem::path& dir) const {
    Write(dir / "flash.bin", old_);
    Write(dir / "new.abs", image_);
    Write(dir / "rootfs.bin", rootfsPayload_);
  }

  // The image written from the start (with the bootloader) or after the box's bootloader
  // chunk; the erased tail stays.
  std::vector<uint8_t> AfterWholeImage(bool includeBootloader) const {
    std::vector<uint8_t> flash = old_;
    const size_t from = includeBootloader ? 0 : kBootExtent;
    std::copy(image_.begin() + long(from), image_.end(), flash.begin() + long(from));
    return flash;
  }

  // The image written after the box's bootloader chunk by a burn whose power failed once it
  // had written burnt bytes: new up to there, old after.
  std::vector<uint8_t> AfterCutBurn(size_t burnt) const {
    std::vector<uint8_t> flash = old_;
    std::copy_n(image_.begin() + long(kBootExtent), burnt, flash.begin() + long(kBootExtent));
    return flash;
  }

  // kernel taken from the image as the image holds it, rootfs from its payload file behind a
  // header built from the box's own record of the chunk; every other byte unchanged.
  std::vector<uint8_t> AfterChunks() const {
    std::vector<uint8_t> flash = old_;
    std::copy_n(image_.begin() + long(kKernelAt), kKernelExtent, flash.begin() + long(kKernelAt));
    const std::vector<uint8_t> rootfs = RootfsBlock();
    std::copy(rootfs.begin(), rootfs.end(), flash.begin() + long(kRootfsAt));
    return flash;
  }

 private:
  static constexpr size_t kBootExtent = 0x200;
  static constexpr size_t kKernelAt = 0x400;
  static constexpr size_t kKernelExtent = 0x800;
  static constexpr size_t kRootfsAt = 0xC00;
  static constexpr size_t kRootfsExtent = 0x200;
  static constexpr size_t kHeaderSize = 128;
  static constexpr size_t kErasedTail = 0x400;

  static void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // Built whole rather than member by member, which GCC 12's optimiser takes for a read of an
  // uninitialised string in some of the programs that include this.
  static sim::ChunkDescription Chunk(uint32_t id, const char* name, uint32_t payload, bool withCrc,
                                     uint8_t seed) {
    return {.id = id,
            .name = name,
            .version = "V1",
            .extra = {},
            .payloadSize = payload,
            .withCrc = withCrc,
            .extent = 0,
            .align = 0x200,
            .payloadSeed = seed,
            .headerLength = {},
            .headerNextOffset = {},
            .headerCrc = {}};
  }

  static std::vector<uint8_t> Build(uint8_t seed) {
    const std::vector<sim::ChunkDescription> chunks{
        Chunk(0xE3000010, "boot", 300, false, seed),
        Chunk(0x04FB0100, "config", 200, false, uint8_t(seed + 1)),
        Chunk(0x01FE0002, "kernel", 1500, true, uint8_t(seed + 2)),
        Chunk(0x02FD0003, "rootfs", 300, true, uint8_t(seed + 3)),
        Chunk(0x03FC0004, "data", 300, true, uint8_t(seed + 4))};
    return sim::BuildImage(chunks);
  }

  // The box's header of rootfs as the tool learns it (each text's bytes after its zero byte
  // read as 0xFF), with its length and CRC made to cover the new payload; then the payload and
  // 0xFF to the chunk's end.
  std::vector<uint8_t> RootfsBlock() const {
    std::vector<uint8_t> block(kRootfsExtent, 0xFF);
    std::copy_n(old_.begin() + long(kRootfsAt), 16, block.begin());
    for (size_t text = 16; text < 64; text += 16) {
      const auto from = old_.begin() + long(kRootfsAt + text);
      const auto end = std::find(from, from + 16, uint8_t{0});
      std::copy(from, std::min(end + 1, from + 16), block.begin() + long(text));
    }
    std::copy(rootfsPayload_.begin(), rootfsPayload_.end(), block.begin() + long(kHeaderSize));
    const auto length = uint32_t(rootfsPayload_.size() + kHeaderSize - 16);
    WriteU32BE(length, &block[4]);
    WriteU32BE(Crc32Bitwise(kCrcStart, &block[16], length), &block[12]);
    return block;
  }

  std::vector<uint8_t> old_ = WithErasedTail(Build(1));
  std::vector<uint8_t> image_ = Build(9);
  std::vector<uint8_t> rootfsPayload_ = Pattern(350);

  static std::vector<uint8_t> WithErasedTail(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() + kErasedTail, 0xFF);
    return bytes;
  }
  // No two neighbours alike, so a byte lost or repeated on the way shows.
  static std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
      bytes[i] = uint8_t(i * 7 + 3);
    }
    return bytes;
  }
};

}  // namespace test_support
