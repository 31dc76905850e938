#pragma once

// The box's side of "transfer" (plain and headed forms) and "transferraw" (plain form after
// the go-ahead): it takes the host's packages one byte at a time, checks them and stores the
// accepted ones at their place in the staging memory.

#include <cstdint>

#include "sim/bootloader.h"
#include "sim/bootloader_memory.h"
#include "sim/bootloader_wire.h"

namespace sim {

class TransferReceiver {
 public:
  // Plain and Headed carry a chunk block ("transfer"), Raw any bytes ("transferraw").
  enum class Form { Plain, Headed, Raw };

  // Expects a block of length bytes, to be stored from the memory's cursor on.
  void Start(Form form, int32_t length, uint32_t blockStart);
  bool Active() const { return phase_ != Phase::Idle; }
  void Abandon() { phase_ = Phase::Idle; }

  // Takes one host byte. False when the byte is no part of the transfer: the block is complete
  // and the byte begins a command line.
  bool Take(uint8_t byte, Memory& memory, Faults& remaining, wire::Bytes& answer);

 private:
  // Done: the whole block is in, but the host may still send the last head again when it
  // lost the last confirmation (headed form).
  enum class Phase { Idle, PlainData, Head, HeadedData, Done };

  uint32_t PackageLength(uint32_t number) const;
  void FinishPlainPackage(Memory& memory, Faults& remaining, wire::Bytes& answer);
  void FinishHead(Faults& remaining, wire::Bytes& answer);
  void FinishHeadedPackage(Memory& memory, Faults& remaining, wire::Bytes& answer);
  // Checks the package in buffer_ and stores it; false when it is to be answered 'E'.
  bool StorePackage(uint32_t number, Memory& memory, Faults& remaining);
  void AcceptPackage(uint32_t number, Memory& memory);

  Phase phase_ = Phase::Idle;
  bool chunkBlock_ = false;
  uint32_t length_ = 0;
  uint32_t blockStart_ = 0;
  uint32_t packages_ = 0;
  uint32_t nextNumber_ = 0;  // the first package not yet accepted
  uint32_t number_ = 0;      // headed: the package whose head was accepted
  wire::Bytes buffer_;
};

}  // namespace sim
