/*
 * Turns the simulator's command line into Options and a sim::Config, then loads the flash image
 * those options name. ParseOptions registers every option with CLI11, with the fault switches and
 * the box line added by helpers. LoadFlash must run after it: it reads flashPath and flashType and
 * writes the chosen flash type back into the config. BoxLine both checks and converts the box line
 * text, serving as the validator and as the callback, so the two always agree.
 */
#include "cli11.h"

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <limits>

#include "sim/stbsim.h"
#include "version.h"

namespace stbsim {
namespace {

// Flash-type codes the default choice picks among. TypeForSize tries them in this order and takes
// the first whose sim::FlashSizeForType size holds the file.
constexpr unsigned kType512KiB = 1;
constexpr unsigned kType1MiB = 3;
constexpr unsigned kType2MiB = 14;

// Binds each fault switch straight to its sim::Faults field, so a parsed flag or count needs no
// further copying. They share the "Faults" help group with --unplug.
void AddFaultOptions(CLI::App& app, sim::Faults& faults) {
  const char* group = "Faults";
  app.add_flag("--silent", faults.silent, "Echo and answer nothing")->group(group);
  app.add_option("--garble-pattern", faults.garbledPatternTries,
                 "Garble the comtest pattern of the first K tries")
      ->group(group);
  app.add_option("--reject-packages", faults.rejectedPackages,
                 "Answer the first K transfer packages with 'E'")
      ->group(group);
  app.add_option("--reject-heads", faults.rejectedHeads,
                 "Answer the first K transfer package heads with 'E'")
      ->group(group);
  app.add_option("--wrong-confirmations", faults.wrongConfirmations,
                 "Spoil the CRC of the first K package confirmations")
      ->group(group);
  app.add_flag("--bad-info-crc", faults.badInfoCrc, "Send the flash information with a wrong CRC")
      ->group(group);
  app.add_flag("--oversized-info", faults.oversizedInfoBlock,
               "Send a flash-information block longer than 2048 bytes")
      ->group(group);
  app.add_flag("--burn-error", faults.burnError,
               "End the burn with 'E' and leave the flash unchanged")
      ->group(group);
  app.add_flag("--oversized-dump-total", faults.oversizedDumpTotal,
               "Announce a dump of more than 2 MiB")
      ->group(group);
  app.add_flag("--oversized-dump-package", faults.oversizedDumpPackage,
               "State a first dump package of 2048 bytes")
      ->group(group);
  app.add_flag("--dump-package-past-end", faults.dumpPackagePastEnd,
               "Number the first dump package to lie past 2 MiB")
      ->group(group);
  app.add_flag("--no-plain-dump-crc", faults.missingPlainDumpCrc,
               "End the plain dump without its CRC")
      ->group(group);
  app.add_flag("--resend-dump-package", faults.resentDumpPackage,
               "Send the first dump package twice")
      ->group(group);
  app.add_option("--corrupt-dump-packages", faults.corruptDumpPackages,
                 "Spoil the CRC of the first K dump packages")
      ->group(group);
  app.add_option("--bad-dump-head-crcs", faults.badDumpHeadCrcs,
                 "Spoil the number CRC of the first K dump heads (version 33 and above)")
      ->group(group);
  app.add_option("--silent-after-kib", faults.silentAfterKiB,
                 "Fall silent for good once K KiB of transfers or dumps have crossed")
      ->group(group);
  app.add_option("--corrupt-burn", faults.corruptBurnAddress,
                 "Have the burn write the byte at ADDR wrong (decimal or 0x hexadecimal)")
      ->group(group);
  app.add_option("--power-loss", faults.powerLossAfterKiB,
                 "Lose power once the burn has written KIB KiB (kept in the flash): answer "
                 "nothing until the host closes the port, then start afresh; once. A KIB at "
                 "or beyond the burn's size lets the burn finish")
      ->type_name("KIB")
      ->group(group);
  app.add_flag("--stale-crc", faults.staleCrcs,
               "Report every chunk CRC in the flash information off by one bit")
      ->group(group);
}

// "RATE:PARITY" as --box-line takes it (9600:odd); nothing when it is not.
std::optional<platform::LineSettings> BoxLine(const std::string& text) {
  constexpr std::array<const char*, 5> kParities = {"none", "odd", "even", "mark", "space"};
  const size_t colon = text.find(':');
  // Rejects text with no colon, an empty rate, or any non-digit before the colon. The first
  // non-digit must be the colon itself, so "96a0:odd" and "+9600:odd" both fail here.
  if (colon == std::string::npos || colon == 0 || text.find_first_not_of("0123456789") != colon) {
    return std::nullopt;
  }
  const std::string parity = text.substr(colon + 1);
  // The parity code is the name's index in kParities, so "odd" gives 1 and "space" gives 4. The
  // match is exact and case-sensitive, so "Odd" is refused.
  const auto code = std::find(kParities.begin(), kParities.end(), parity);
  unsigned long rate = 0;
  // A rate made only of digits can still overflow unsigned long. stoul then throws out_of_range,
  // which becomes nothing instead of an exception escaping the parser.
  try {
    rate = std::stoul(text.substr(0, colon));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Rate 0 and rates beyond uint32_t are refused, since LineSettings holds 32 bits. "9600:odd"
  // passes as baud 9600, parity 1.
  if (code == kParities.end() || rate == 0 || rate > std::numeric_limits<uint32_t>::max()) {
    return std::nullopt;
  }
  return platform::LineSettings{.baudRate = static_cast<uint32_t>(rate),
                                .parity = static_cast<uint32_t>(code - kParities.begin())};
}

// --box-line: the rate and parity the box's port stands at.
void AddBoxLineOption(CLI::App& app, std::optional<platform::LineSettings>& line) {
  // The validator runs before the callback, so the value the callback stores from BoxLine is never
  // empty. A refused text leaves line unchanged, and CLI11 reports the validator's message.
  app.add_option_function<std::string>(
         "--box-line", [&line](const std::string& text) { line = BoxLine(text); },
         "Stand at this rate and parity (RATE:PARITY, such as 9600:odd; parity none, even, odd, "
         "mark or space): bytes from a host set otherwise, and the answers to it, arrive "
         "spoilt (default: any host is understood)")
      ->type_name("RATE:PARITY")
      ->check(CLI::Validator(
          [](std::string& text) {
            // An empty string tells CLI11 the value is valid; any other text becomes the error
            // shown.
            return BoxLine(text) ? std::string() : "'" + text + "' is not RATE:PARITY";
          },
          ""));
}

// Returns the smallest of the three default types whose size holds size bytes. Any size beyond the
// middle type's gives kType2MiB, even one too big for it; LoadFlash then refuses the file.
unsigned TypeForSize(size_t size) {
  if (size <= sim::FlashSizeForType(kType512KiB)) {
    return kType512KiB;
  }
  return size <= sim::FlashSizeForType(kType1MiB) ? kType1MiB : kType2MiB;
}

// Opens at the end (ios::ate) so that tellg gives the length, then rewinds and reads the file
// whole. A file that cannot be opened leaves the stream failed, which the check below catches.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (!file || size < 0) {
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  file.seekg(0);
  // False whenever fewer than size bytes arrive, for example when the file shrank after tellg.
  return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

// Returns an exit code when the program should end now: help, the version, or a parse error, each
// printed by app.exit. Returns nothing when parsing succeeded and the run should go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  CLI::App app{"Serves a simulated set-top box bootloader on a pseudo-terminal.", "stbsim"};
  // "--version N" chooses the protocol version the box speaks.
  app.set_version_flag("-V,--program-version", VersionLine("stbsim"));
  sim::Config& config = options.config;
  app.add_option("--flash", options.flashPath,
                 "Flash contents, padded with 0xFF to the flash size (default: erased)")
      ->check(CLI::ExistingFile);
  // Left unset when not given, so that LoadFlash's value_or can tell an explicit type from the
  // default choice.
  app.add_option("--flash-type", options.flashType,
                 "First byte of the flash information; sets the flash size (default: the "
                 "smallest of 1, 3, 14 that holds the file)")
      ->check(CLI::Range(0U, 255U));
  app.add_option("--flash-param", config.flashParam, "Second byte of the flash information");
  app.add_option("--version", config.version,
                 "Protocol version: below 32 plain forms, 32 headed, 33 and above head CRCs")
      ->capture_default_str();
  app.add_flag("--announce", config.announceVersion,
               "Announce the version before the flash information");
  app.add_option("--baud", options.baudRate,
                 "Pace the line at this rate, 11 bits a byte (default: unpaced)");
  AddBoxLineOption(app, config.line);
  // The "{false}" suffix makes the flag store false into quietReset, so giving it turns quiet
  // reset off.
  app.add_flag("--no-quiet-reset{false}", config.quietReset,
               "Never return to the prompt after a host pause");
  app.add_option("--burn-reports", config.burnReports, "'B' reports per burn")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_option("--link", options.linkPath, "Symbolic link to the slave, removed on exit");
  app.add_option("--save", options.savePath, "Write the flash to this file on exit");
  app.add_flag("--log", options.logCommands, "Print each accepted command on standard error");
  app.add_option("--record", options.recordPath, "Write every byte the host sends to this file");
  app.add_flag("--unplug", options.unplugWhenSilent,
               "Hang up the line, as a pulled cable does, when the box falls silent")
      ->group("Faults");
  AddFaultOptions(app, config.faults);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    return app.exit(failure);
  }
  return std::nullopt;
}

// Fills flash from the file, if there is one, and settles the flash type. An explicit --flash-type
// wins; otherwise no file means kType2MiB and a file means TypeForSize of its length. On failure
// it returns false with error set and config.flashType untouched.
bool LoadFlash(Options& options, std::vector<uint8_t>& flash, std::string& error) {
  // Cleared first so that a call with no file leaves an empty image, not bytes from an earlier
  // call.
  flash.clear();
  if (!options.flashPath.empty() && !ReadFile(options.flashPath, flash)) {
    error = "cannot read " + options.flashPath;
    return false;
  }
  const unsigned type =
      options.flashType.value_or(options.flashPath.empty() ? kType2MiB : TypeForSize(flash.size()));
  const uint32_t size = sim::FlashSizeForType(static_cast<uint8_t>(type));
  // A type of size 0 fixes no length, so a file must supply one. Such a file is then taken at its
  // own length, because the fit check below is skipped.
  if (size == 0 && flash.empty()) {
    error = "flash type " + std::to_string(type) + " has no size: give a flash file";
    return false;
  }
  if (size != 0 && flash.size() > size) {
    error = options.flashPath + " holds " + std::to_string(flash.size()) +
            " bytes, more than the " + std::to_string(size) + " bytes of flash type " +
            std::to_string(type);
    return false;
  }
  // Stored only once every check has passed.
  options.config.flashType = static_cast<uint8_t>(type);
  return true;
}

}  // namespace stbsim
