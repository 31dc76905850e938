#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/virtual_line.h"

namespace sim {

// Switches that make the simulated box misbehave in one particular way.
struct Faults {
  bool silent = false;                // echoes and answers nothing
  int garbledPatternTries = 0;        // the first k comtest patterns come back garbled
  int rejectedPackages = 0;           // the first k transfer packages are answered 'E'
  bool wrongConfirmation = false;     // headed transfer: first confirmation has a bad CRC
  bool badInfoCrc = false;            // flash information with a wrong CRC
  bool oversizedInfoBlock = false;    // flash-information block longer than 2048 bytes
  bool burnError = false;             // burn ends with 'E' and 8 position bytes
  bool oversizedDumpTotal = false;    // dump announces more than 2 MiB
  bool oversizedDumpPackage = false;  // a dump package longer than 1024 bytes
  bool dumpPackagePastEnd = false;    // a dump package placed past a 2 MiB buffer
  bool missingPlainDumpCrc = false;   // plain dump ends without its CRC
  bool resentDumpPackage = false;     // packet dump sends one package twice
};

struct Config {
  uint32_t version = 32;         // the wire forms it speaks: below 32 plain, 32 headed, 33+ CRC heads
  bool announceVersion = false;  // precede the flash information with 0xB700 + version
  uint8_t flashType = 14;        // first byte of the flash information (14: 2 MiB)
  Faults faults;
};

// A byte-level model of the set-top box's bootloader. Feed it what the host sends; it appends
// what it answers. Its chunk table is read from the chunk headers in its flash.
class Bootloader {
 public:
  Bootloader(std::vector<uint8_t> flash, Config config);

  void Receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& answer);

  const std::vector<uint8_t>& Flash() const;
  bool Rebooted() const;
  // Commands the box has accepted, in order ("address 0", "move 83558656 0", "burn", ...).
  const std::vector<std::string>& Commands() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Plugs a Bootloader into a virtual line.
class VirtualTarget final : public platform::TargetModel {
 public:
  explicit VirtualTarget(Bootloader& box) : box_(box) {}
  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override;

 private:
  Bootloader& box_;
};

}  // namespace sim
