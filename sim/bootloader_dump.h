#pragma once

// The box's side of "dump\r" (plain form: total, the host's 'O', every byte, CRC) and
// "dump %u %u\r" (packet form: total, then one package per 'H', blank ranges as "BLANKPCK",
// the host's 9-byte return head after each; from version 33 the head carries CRCs and the body
// waits for the host's 'G', while an 'H' rejects the head and the next 'H' asks for it again).
// A package the host answers 'E' (or with a spoilt return head) goes out again at the next 'H'.

#include <cstdint>

#include "sim/bootloader.h"
#include "sim/bootloader_memory.h"
#include "sim/bootloader_wire.h"

namespace sim {

class DumpSender {
 public:
  void StartPlain(const Memory& memory, const Faults& faults, wire::Bytes& answer);
  void StartPackets(const Memory& memory, uint32_t address, uint32_t count, uint32_t version,
                    const Faults& faults, wire::Bytes& answer);
  bool Active() const { return phase_ != Phase::Idle; }
  void Abandon() { phase_ = Phase::Idle; }

  // Takes one host byte. False when the byte is no part of the dump (it begins a command line).
  bool Take(uint8_t byte, const Memory& memory, Faults& remaining, wire::Bytes& answer);

 private:
  enum class Phase { Idle, AwaitPlainGo, AwaitRequest, AwaitHeadAccepted, AwaitReturnHead };

  void SendPlainData(const Memory& memory, bool withCrc, wire::Bytes& answer) const;
  void SendHead(Faults& remaining, wire::Bytes& answer);
  void SendBody(const Memory& memory, Faults& remaining, wire::Bytes& answer) const;
  void FinishReturnHead(Faults& remaining);

  Phase phase_ = Phase::Idle;
  uint32_t total_ = 0;
  uint32_t start_ = 0;
  uint32_t packages_ = 0;
  uint32_t current_ = 0;  // the package being sent
  bool headCrcs_ = false;
  // The number and length the current head stated (they differ from the package's own only
  // under a fault).
  uint32_t statedNumber_ = 0;
  uint32_t statedLength_ = 0;
  bool resentOnce_ = false;
  wire::Bytes buffer_;
};

}  // namespace sim
