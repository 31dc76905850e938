/*
 * Builds the standard five-chunk flash and the helpers that read it back, and implements the
 * fixture's box startup, connect and file and transcript helpers. StartBox must run before any
 * worker frame is used, since it is what puts a target on the line. Connect then copies the job
 * state the connect worker learnt into job_, so every later Frame() starts from that flash
 * information.
 */
#include "box_fixture.h"

#include <fstream>

#include "protocol/target_info.h"

namespace workflow_test {

namespace {

sim::ChunkDescription ChunkOf(uint32_t id, const char* name, const char* version, const char* extra,
                              uint32_t payloadSize, bool withCrc, uint8_t seed) {
  sim::ChunkDescription chunk;
  chunk.id = id;
  chunk.name = name;
  chunk.version = version;
  chunk.extra = extra;
  chunk.payloadSize = payloadSize;
  chunk.withCrc = withCrc;
  chunk.payloadSeed = seed;
  return chunk;
}

}  // namespace

// Each chunk's seed is the base seed plus its position, wrapping in uint8_t, so a seed of 254
// gives 254, 255, 0, 1 and 2.
std::vector<sim::ChunkDescription> StandardChunks(uint8_t seed) {
  return {
      ChunkOf(kBootChunkId, "boot", "B1.00", "loader", 1900, false, seed),
      ChunkOf(kZeroMoveChunkId, "config", "C1", "", 400, false, uint8_t(seed + 1)),
      ChunkOf(kKernelId, "kernel", "K2", "main", 3000, true, uint8_t(seed + 2)),
      ChunkOf(kRootId, "root", "R3", "", 2000, false, uint8_t(seed + 3)),
      ChunkOf(kDataId, "data", "D4", "", 1000, true, uint8_t(seed + 4)),
  };
}

// Only size and seed are set; every other field keeps its default.
std::vector<uint8_t> Pattern(uint32_t size, uint8_t seed) {
  sim::ChunkDescription chunk;
  chunk.payloadSize = size;
  chunk.payloadSeed = seed;
  return sim::PayloadFor(chunk);
}

// The image is built only to read each chunk's header: bytes 8 to 11, taken big-endian, are added
// to step from one chunk's start to the next. The value read for the last chunk is added but never
// pushed. In the standard image the second offset comes out as 2048.
std::vector<uint32_t> ChunkOffsets(const std::vector<sim::ChunkDescription>& chunks) {
  const std::vector<uint8_t> image = sim::BuildImage(chunks);
  std::vector<uint32_t> offsets;
  uint32_t offset = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    offsets.push_back(offset);
    offset += uint32_t(image[offset + 8]) << 24 | uint32_t(image[offset + 9]) << 16 |
              uint32_t(image[offset + 10]) << 8 | image[offset + 11];
  }
  return offsets;
}

// Given contents replace the standard image. The box is built before the target that wraps it, and
// the line keeps only a raw pointer to target_.
void BoxFixture::StartBox(sim::Config config, std::optional<std::vector<uint8_t>> contents) {
  flash_ = contents ? std::move(*contents) : sim::BuildImage(StandardChunks());
  // A flash type of size 0 leaves the image unpadded.
  if (const uint32_t size = sim::FlashSizeForType(config.flashType); size != 0) {
    flash_.resize(size, 0xFF);
  }
  box_ = std::make_unique<sim::Bootloader>(flash_, config);
  target_ = std::make_unique<sim::VirtualTarget>(*box_);
  line_.SetTarget(target_.get());
}

// The job the worker learnt is copied out before the assertion, and the only outcome accepted is
// success.
void BoxFixture::Connect() {
  WorkerFrame frame = Frame();
  ConnectWorker(frame);
  job_ = frame.job;
  ASSERT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
}

// The stream is flushed and closed as it leaves scope on return, so the returned path can be read
// at once.
std::string BoxFixture::WriteFile(const std::string& name,
                                  const std::vector<uint8_t>& bytes) const {
  std::ofstream file(dir_.Path() / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return (dir_.Path() / name).string();
}

// The caller must keep offset plus bytes.size() within flash_.
std::vector<uint8_t> BoxFixture::FlashWith(size_t offset, const std::vector<uint8_t>& bytes) const {
  std::vector<uint8_t> flash = flash_;
  std::copy(bytes.begin(), bytes.end(), flash.begin() + long(offset));
  return flash;
}

// Leaves out the probe's comtest and the information read's version, so only the download's own
// commands remain.
std::vector<std::string> BoxFixture::DownloadCommands() const {
  std::vector<std::string> commands;
  for (const std::string& command : box_->Commands()) {
    if (!command.starts_with("comtest") && !command.starts_with("version")) {
      commands.push_back(command);
    }
  }
  return commands;
}

std::string BoxFixture::HostText() const {
  const std::vector<uint8_t> bytes = line_.HostBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace workflow_test
