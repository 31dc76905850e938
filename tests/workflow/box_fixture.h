#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_line.h"
#include "recording_events.h"
#include "sim/bootloader.h"
#include "sim/image_builder.h"
#include "support/temp_dir.h"
#include "workflow/connect_worker.h"

namespace workflow_test {

// Chunk ids of the standard flash, in flash order.
inline constexpr uint32_t kKernelId = 0x01FE0002;  // carries a CRC
inline constexpr uint32_t kRootId = 0x02FD0003;    // carries NCRC
inline constexpr uint32_t kDataId = 0x03FC0004;    // the last chunk, carries a CRC

// Five chunks: bootloader, the zero-moved chunk, kernel, root (NCRC) and data (last).
// seed changes every payload, so two images of one layout differ in every chunk.
std::vector<sim::ChunkDescription> StandardChunks(uint8_t seed = 1);

// Payload bytes of a chunk built with this size and seed.
std::vector<uint8_t> Pattern(uint32_t size, uint8_t seed);

// "move" as the box logs it, for a chunk kept in place.
inline std::string MoveCommand(uint32_t id, uint32_t offset) {
  return "move " + std::to_string(id) + " " + std::to_string(offset);
}

// Where each chunk of an image starts.
std::vector<uint32_t> ChunkOffsets(const std::vector<sim::ChunkDescription>& chunks);

// A simulated box on a virtual line, with a fresh working directory, and the line's link,
// the port a worker opens and the job state as a new wizard has them.
class BoxFixture : public testing::Test {
 protected:
  // A box whose flash holds the given contents (the standard image when none), padded to its
  // flash type's size as the box pads it.
  void StartBox(sim::Config config = {}, std::optional<std::vector<uint8_t>> contents = {});
  // Puts a different target on the line (the flash information stays in the job).
  void UseTarget(platform::TargetModel& target) { line_.SetTarget(&target); }

  // Connects like the frame does, which keeps what the connect learnt as its job.
  void Connect();
  WorkerFrame Frame(ChunkChoice choice = {}) {
    return {link_, events_, kPort, stop_.get_token(), job_, std::move(choice)};
  }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // The flash before the download with bytes written over it from offset on.
  std::vector<uint8_t> FlashWith(size_t offset, const std::vector<uint8_t>& bytes) const;
  // What the box accepted after the probe and the flash information.
  std::vector<std::string> DownloadCommands() const;
  std::string HostText() const;

  // The port the workers open: COM1 as the wizard's defaults make it.
  inline static const platform::PortChoice kPort{"COM1", "/dev/ttyS0", {115200, 2, 1}};

  test_support::TempWorkDir dir_;
  platform::VirtualLine line_;
  std::shared_ptr<Link> link_ = std::make_shared<Link>(line_, line_);
  std::vector<uint8_t> flash_;
  std::unique_ptr<sim::Bootloader> box_;
  std::unique_ptr<sim::VirtualTarget> target_;
  UpgradeJob job_;
  RecordingEvents events_;
  // Stops the jobs the fixture's frames start.
  std::stop_source stop_;
};

}  // namespace workflow_test
