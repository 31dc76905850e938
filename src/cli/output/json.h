#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "cli/exit_status.h"
#include "cli/output/reporter.h"

namespace cli {

// text as a JSON string: quoted, escaped, and each byte that does not belong to UTF-8 as U+FFFD,
// so that whatever a box or a file name holds, a line still parses.
std::string JsonString(std::string_view text);

// One JSON object, field after field in the order they are added.
class JsonObject {
 public:
  JsonObject& AddString(std::string_view key, std::string_view text);
  JsonObject& AddBool(std::string_view key, bool value);
  JsonObject& AddNull(std::string_view key);
  // value with the given number of decimals.
  JsonObject& AddFixed(std::string_view key, double value, int decimals);
  // A value that already is JSON text (an object or an array).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  template <std::integral Number>
  requires(!std::same_as<Number, bool>) JsonObject& AddNumber(std::string_view key, Number value) {
    return AddRaw(key, std::to_string(value));
  }

  std::string Text() const { return "{" + fields_ + "}"; }

 private:
  std::string fields_;
};

// JSON texts as one array.
class JsonArray {
 public:
  JsonArray& Add(std::string_view json);
  std::string Text() const { return "[" + items_ + "]"; }

 private:
  std::string items_;
};

// The version of the JSON lines' layout; it grows when a field changes meaning or goes.
inline constexpr int kJsonSchema = 1;

// The start of one JSON line of a run: its schema, its event and its port (null when the run
// has none).
JsonObject JsonEvent(std::string_view event, const std::string* port);

// The start of a run's "result" line: its port (null when it has none), command, success, exit
// status and the facts the run learnt.
JsonObject JsonResult(const std::string* port, const std::string& command, ExitStatus status,
                      const RunFacts& facts);

// Prints the object as one line on standard output, whole even when several threads print.
void PrintJsonLine(const JsonObject& object);

}  // namespace cli
