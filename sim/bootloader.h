#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
  int wrongConfirmations = 0;         // headed transfer: the first k confirmations have a bad CRC
  bool badInfoCrc = false;            // flash information with a wrong CRC
  bool oversizedInfoBlock = false;    // flash-information block longer than 2048 bytes
  bool burnError = false;             // burn ends with 'E' and 8 position bytes
  bool oversizedDumpTotal = false;    // dump announces more than 2 MiB
  bool oversizedDumpPackage = false;  // a dump package longer than 1024 bytes
  bool dumpPackagePastEnd = false;    // a dump package placed past a 2 MiB buffer
  bool missingPlainDumpCrc = false;   // plain dump ends without its CRC
  bool resentDumpPackage = false;     // packet dump sends one package twice
  int rejectedHeads = 0;              // headed transfer: the first k package heads get 'E'
  int corruptDumpPackages = 0;        // packet dump: the first k package bodies carry a bad CRC
  int badDumpHeadCrcs = 0;            // version 33+: the first k dump heads carry a bad CRC
  // k > 0: the box falls silent for good once the transfers of the current session (each
  // package counting as a whole KiB) and every byte dumps have sent since power-up come to
  // k KiB; the answer that reached the limit never leaves (a plain dump, sent as one answer,
  // thus falls silent before its data).
  int silentAfterKiB = 0;
  std::optional<uint32_t> corruptBurnAddress{};  // the burn writes the byte at this address wrong
  // The first burn that has more than k KiB to write loses the box's power once k KiB are
  // burnt: the flash keeps what was written by then, and the box answers nothing until the host
  // closes its port, when it is switched on again (see Bootloader::HostClosedPort). Strikes once.
  std::optional<uint32_t> powerLossAfterKiB{};
  bool staleCrcs = false;  // the flash information reports every chunk CRC off by one bit
};

struct Config {
  uint32_t version = 32;  // the wire forms it speaks: below 32 plain, 32 headed, 33+ CRC heads
  bool announceVersion = false;  // precede the flash information with 0xB700 + version
  uint8_t flashType = 14;        // first byte of the flash information (14: 2 MiB)
  uint8_t flashParam = 0;        // second byte of the flash information
  int burnReports = 4;           // 'B' reports per burn, evenly spread up to the burnt count
  // A host pause longer than Bootloader::kQuietResetUs returns the box to its prompt. Off, a
  // stall of either process on a loaded machine can never look like a host that gave up.
  bool quietReset = true;
  // The rate and parity the box's port stands at (stop bits aside); none: a host at any
  // settings reaches it. See Bootloader::HostLineIs.
  std::optional<platform::LineSettings> line{};
  Faults faults;
};

// Flash size in bytes for the first byte of the flash information; 0 for an unlisted type.
uint32_t FlashSizeForType(uint8_t flashType);

// A byte-level model of the set-top box's bootloader. Feed it what the host sends; it appends
// what it answers. Its chunk table is read from the chunk headers in its flash.
//
// Flash and staging memory. The flash holds FlashSizeForType(flashType) bytes (the given
// contents padded with 0xFF or cut to that size; an unlisted type keeps the given size). The
// staging memory is what a burn writes into flash. It is a copy of the flash whenever a session
// starts: at power-up, after a burn and after "reboot". Downloads edit it through a write
// cursor, which starts at 0:
// - "address A" puts the cursor at A ('E' when A lies past the flash).
// - "transfer N" and "transferraw N" write the block at the cursor; each accepted package
//   advances the cursor past it, so the cursor ends at A + N. A package that would pass the
//   end of the flash is answered 'E'. The host sends chunk 0x04FB0100 as its length + 16
//   bytes; a "transfer" block that begins with that chunk's header still ends at the chunk's
//   end (its nextOffset): the rest of its extent is erased and the cursor moves on to the
//   next chunk, as a move of it with S = 0 would.
// - "move ID S" copies S bytes of the chunk ID, from where that chunk lies in the flash, to the
//   cursor and advances the cursor by S. S = 0 stands for the chunk's extent (nextOffset, or
//   length + 16 for the last chunk). An unknown ID, or a range past the flash, is answered 'E'.
//   In a chunk-by-chunk download from address 0 the cursor always equals the kept chunk's own
//   position, so the move leaves it untouched.
// - "burn" copies the staging memory into the flash; a burn error leaves the flash unchanged.
//   Its 'B' reports count the 1024-byte units transferred since the session started. What it
//   writes, in address order, is the span of staging the session's downloads wrote (from the
//   lowest address a transfer or move wrote to the end of the highest): a burn cut short by a
//   power loss leaves the first bytes of that span new and the rest of the flash old.
// So after a chunk download and burn the flash holds each sent block at its place and every
// kept chunk unchanged; after a whole image sent from address A and burnt, the flash holds the
// image's bytes from A on and its old bytes before A and after the image's end.
//
// Dumps read the flash (not the staging memory). "dump\r" announces the whole flash.
// "dump A C\r" announces C bytes from A, or the rest of the flash from A when C is 0 (both cut
// at the flash's end); package n covers A + n * 1024 on.
//
// The flash information lists the chunks found by walking the chunk headers from offset 0 via
// nextOffset, at most 15 of them (what fits the host's 2048-byte buffer); the walk ends after a
// chunk whose nextOffset is 0 or points past the flash, and before a header of id 0xFFFFFFFF
// (erased flash).
//
// "reboot" starts a new session and the box stays in its bootloader, so a test can go on.
// A line that is not a command is echoed and otherwise ignored.
class Bootloader {
 public:
  // A pause of the host longer than this while the box waits for the rest of a package, a
  // pattern or an answer drops what it had and returns it to its prompt. The host pauses
  // 100 ms before every command line, so a half-finished exchange never swallows the next one.
  static constexpr uint64_t kQuietResetUs = 90'000;

  Bootloader(std::vector<uint8_t> flash, Config config);

  void Receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& answer);
  // The same, for bytes that arrived at nowUs on a clock of the caller's: a pause of more than
  // kQuietResetUs since the previous host byte (or the end of the box's answer to it, see
  // AnswerLeavesAt) first returns the box to its prompt.
  void ReceiveAt(uint64_t nowUs, std::span<const uint8_t> bytes, std::vector<uint8_t>& answer);
  // The box's answer is on the line until atUs (same clock): the host, which waits for all of
  // it, pauses only from then on.
  void AnswerLeavesAt(uint64_t atUs);
  // The rate and parity the host's port is set to from now on. While they are not the box's
  // own (Config::line), every byte each way arrives as something else, as a serial port at
  // other settings makes of it: never the byte that was sent and never a line end, so the box
  // takes no command and the host sees no echo. Returns whether the box understands the host.
  bool HostLineIs(const platform::LineSettings& host);
  // Whether the box stands at one rate and parity (Config::line): only then do the host's
  // settings matter to it.
  bool HasOwnLine() const;

  // The host closed its port. A box whose power was lost mid-burn is on again by then (whoever
  // gives up on a dead box power-cycles it before trying again): a new session at its prompt,
  // with the flash as the cut burn left it. Any other box does not notice.
  void HostClosedPort();

  const std::vector<uint8_t>& Flash() const;
  const std::vector<uint8_t>& Staging() const;
  uint32_t Cursor() const;
  bool Rebooted() const;
  // Echoes and answers nothing, from the start or since the silentAfterKiB fault struck.
  bool Silent() const;
  // Commands the box has accepted, in order ("address 0", "move 83558656 0", "burn", ...).
  const std::vector<std::string>& Commands() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Plugs a Bootloader into a virtual line: the box answers at once, and sees the line's virtual
// time, so the host's pauses reset a half-finished exchange as on a real line, and the host's
// closes of the port.
// The settings the host opened the line with reach the box (Bootloader::HostLineIs).
class VirtualTarget final : public platform::TargetModel {
 public:
  explicit VirtualTarget(Bootloader& box) : box_(box) {}
  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override;
  // Nothing reaches the box between the host's close and its next opening.
  void OnHostOpen() override { box_.HostClosedPort(); }

 private:
  Bootloader& box_;
};

}  // namespace sim
