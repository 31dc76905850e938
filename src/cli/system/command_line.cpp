/*
 * Supplies the validators for --baud, --count and --parity and turns a CLI11 parse error into one
 * plain line. CommandLineProblem checks, in order, words left after parsing, an option lacking its
 * value and a missing command, and otherwise falls back to CLI11's own message.
 */
#include "cli/system/command_line.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/system/port_options.h"

namespace cli {
namespace {

// A whole number from 1 that fits 32 bits, written in decimal digits only.
std::optional<uint32_t> PositiveNumber(std::string_view text) {
  uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars takes no sign or spaces and fails on values past 32 bits, so "-5", " 9600",
  // "4294967296", "96k" and "0" are all refused.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number == 0) {
    return std::nullopt;
  }
  return number;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

// The program's commands, as a list to read: "info, write, ... or doctor".
std::string CommandNames(const CLI::App& app) {
  // With a predicate CLI11 lists every subcommand; the call without one lists only those chosen on
  // this command line.
  const std::vector<const CLI::App*> commands =
      app.get_subcommands([](const CLI::App*) { return true; });
  std::string names;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i != 0) {
      // The last two are joined by " or ": a, b, c gives "a, b or c".
      names += i + 1 == commands.size() ? " or " : ", ";
    }
    names += commands[i]->get_name();
  }
  return names;
}

// What a word the parser took for nothing is: an option, a command, or one argument too many.
std::string Unexpected(const std::string& word, const CLI::App& app) {
  if (word.starts_with('-')) {
    return "unknown option " + word;
  }
  // With no command chosen, a bare word is taken as a mistyped command; after one is chosen it is
  // an extra argument.
  if (app.get_subcommands().empty()) {
    std::string text = "unknown command ";
    text += Quoted(word);
    text += ": the commands are ";
    return text + CommandNames(app);
  }
  std::string text = "unexpected argument ";
  return text + Quoted(word);
}

// CLI11 says "--port: 1 required TEXT missing" of an option given without its value.
std::optional<std::string> OptionWithoutValue(const CLI::ParseError& error) {
  const std::string_view text = error.what();
  const size_t colon = text.find(": ");
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr ||
      colon == std::string_view::npos || !text.ends_with(" missing")) {
    return std::nullopt;
  }
  return std::string(text.substr(0, colon));
}

}  // namespace

CLI::Validator BitRateValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The validator may rewrite its text, so "auto" reaches the option as the number
        // kAutoRate; an empty return means valid.
        if (text == kAutoRateName) {
          text = std::to_string(kAutoRate);
          return {};
        }
        if (PositiveNumber(text)) {
          return {};
        }
        return Quoted(text) +
               " is not a bit rate: give a positive whole number, such as 9600 or 115200, "
               "or auto";
      },
      "");
}

CLI::Validator CountValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (PositiveNumber(text)) {
          return {};
        }
        return Quoted(text) + " is not a number of boxes: give a whole number from 1";
      },
      "");
}

CLI::Validator ParityValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParityCode(text)) {
          return {};
        }
        return Quoted(text) + " is not a parity: give none, even, odd, mark or space";
      },
      "");
}

std::string CommandLineProblem(const CLI::ParseError& error, const CLI::App& app) {
  // remaining(true) gathers unparsed words from subcommands too, so a stray word is named before
  // any other cause.
  const std::vector<std::string> left = app.remaining(true);
  if (!left.empty()) {
    return Unexpected(left.front(), app);
  }
  if (const std::optional<std::string> option = OptionWithoutValue(error)) {
    return *option + " needs a value";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && app.get_subcommands().empty()) {
    std::string text = "no command given: the commands are ";
    return text + CommandNames(app);
  }
  return error.what();
}

}  // namespace cli
