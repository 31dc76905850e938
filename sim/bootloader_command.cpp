/*
 * Splits a command line at single blanks and matches its first word against the bootloader's
 * command names, checking the word count and parsing any decimal numbers into a ParsedCommand.
 * Words feeds ParseCommand, which hands the numeric forms to WithUnsigned (the unsigned fields
 * first and second) or WithLength (the signed length); any mismatch yields nullopt.
 */
#include "sim/bootloader_command.h"

#include <charconv>
#include <vector>

namespace sim {
namespace {

using Kind = ParsedCommand::Kind;

// Every blank ends a word, so a doubled or leading blank gives an empty word, which no name
// matches and ParseNumber rejects; an empty line gives one empty word, so words[0] always exists.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (true) {
    const size_t blank = line.find(' ', start);
    // When blank is npos, blank - start is huge and substr takes the rest of the line.
    words.push_back(line.substr(start, blank - start));
    if (blank == std::string_view::npos) {
      return words;
    }
    start = blank + 1;
  }
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view word) {
  Number value{};
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // stop != end rejects trailing characters such as "12x", and an error covers a missing digit or
  // a value outside Number, so "-1" fails for uint32_t but parses for int32_t.
  if (word.empty() || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

std::optional<ParsedCommand> WithoutNumbers(Kind kind, size_t count) {
  return count == 1 ? std::optional(ParsedCommand{kind}) : std::nullopt;
}

// Callers pass two or three words; a third word fills second, otherwise second stays 0.
std::optional<ParsedCommand> WithUnsigned(Kind kind, const std::vector<std::string_view>& words) {
  ParsedCommand command{kind};
  const auto first = ParseNumber<uint32_t>(words[1]);
  if (!first) {
    return std::nullopt;
  }
  command.first = *first;
  if (words.size() == 3) {
    const auto second = ParseNumber<uint32_t>(words[2]);
    if (!second) {
      return std::nullopt;
    }
    command.second = *second;
  }
  return command;
}

std::optional<ParsedCommand> WithLength(Kind kind, const std::vector<std::string_view>& words) {
  // Exactly one number must follow, so a bare "transfer" or one with two numbers fails.
  const auto length = words.size() == 2 ? ParseNumber<int32_t>(words[1]) : std::nullopt;
  if (!length) {
    return std::nullopt;
  }
  ParsedCommand command{kind};
  command.length = *length;
  return command;
}

}  // namespace

std::optional<ParsedCommand> ParseCommand(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  const std::string_view name = words[0];
  const size_t count = words.size();
  if (name == "burn") {
    return WithoutNumbers(Kind::Burn, count);
  }
  if (name == "reboot") {
    return WithoutNumbers(Kind::Reboot, count);
  }
  if (name == "version") {
    // Only the exact form "version -r" is accepted.
    return count == 2 && words[1] == "-r" ? std::optional(ParsedCommand{Kind::Version})
                                          : std::nullopt;
  }
  if (name == "transfer") {
    return WithLength(Kind::Transfer, words);
  }
  if (name == "transferraw") {
    return WithLength(Kind::TransferRaw, words);
  }
  // For these names a wrong word count falls through to the final nullopt.
  if (name == "comtest" && count == 2) {
    return WithUnsigned(Kind::Comtest, words);
  }
  if (name == "address" && count == 2) {
    return WithUnsigned(Kind::Address, words);
  }
  if (name == "move" && count == 3) {
    return WithUnsigned(Kind::Move, words);
  }
  if (name == "dump") {
    if (count == 1) {
      return ParsedCommand{Kind::DumpPlain};
    }
    // Two numbers are the packet form, address then count; a single number is rejected.
    return count == 3 ? WithUnsigned(Kind::DumpPackets, words) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace sim
