/*
 * Feeds fuzz input to the host as a box's answers, echoing the command line first. A session wires
 * the box to a virtual line and a link.
 */
#include "fuzz/fuzzed_box.h"

#include "fuzz/invariant.h"
#include "protocol/target_info.h"
#include "serial/serial_port.h"

namespace fuzz {

// Until a write holds '\r', each byte is echoed on its own. The write that completes the command,
// and each later write, draws one slice.
void FuzzedBox::OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) {
  if (commandDone_) {
    writes_.emplace_back(bytes.begin(), bytes.end());
    AnswerSlice(line);
    return;
  }
  for (const uint8_t byte : bytes) {
    line.Answer({byte});
    commandDone_ = commandDone_ || byte == '\r';
  }
  if (commandDone_) {
    AnswerSlice(line);
  }
}

void FuzzedBox::AnswerSlice(platform::VirtualLine& line) {
  // Input 00 05 02 followed by five bytes answers those five bytes after 2 * kSliceDelayUnitUs; a
  // zero length or an exhausted input answers nothing.
  const uint16_t length = stream_.U16();
  const uint8_t delay = stream_.Byte();
  const Input answer = stream_.Take(length);
  if (!answer.empty()) {
    line.Answer(answer, delay * kSliceDelayUnitUs);
  }
}

void AppendSlice(Bytes& stream, std::span<const uint8_t> answer, uint8_t delay) {
  // The length goes high byte first, the order in which FuzzInput::U16 reads it.
  stream.push_back(static_cast<uint8_t>(answer.size() >> 8));
  stream.push_back(static_cast<uint8_t>(answer.size()));
  stream.push_back(delay);
  stream.insert(stream.end(), answer.begin(), answer.end());
}

BoxSession::BoxSession(FuzzInput& stream, uint32_t version) : box_(stream) {
  link_.SetProtocolVersion(version);
  line_.SetTarget(&box_);
  Require(ComOpen(link_.Port(), {"COM1", "/dev/ttyS0", {115200, 2, 1}}), "the virtual line opens");
}

Bytes BoxSession::BoxBytes() const {
  Bytes bytes;
  for (const platform::WireByte& wireByte : line_.Transcript()) {
    if (wireByte.from == platform::WireByte::From::Target) {
      bytes.push_back(wireByte.value);
    }
  }
  return bytes;
}

}  // namespace fuzz
