/*
 * Builds JSON text by joining strings. JsonString quotes and escapes a text while checking it as
 * UTF-8. JsonObject and JsonArray append comma-separated members to a string and wrap them in
 * braces or brackets in Text(). JsonEvent and JsonResult build the fields that start each line,
 * and PrintJsonLine writes a finished object as one line under a mutex shared by the whole
 * process.
 */
#include "cli/output/json.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

namespace cli {
namespace {

template <typename Number>
void AddOptionalNumber(JsonObject& object, std::string_view key,
                       const std::optional<Number>& number) {
  // A missing fact becomes null instead of being left out.
  if (number) {
    object.AddNumber(key, *number);
  } else {
    object.AddNull(key);
  }
}

// The UTF-8 bytes of U+FFFD.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence text starts with; 0 when it starts with none.
size_t Utf8SequenceLength(std::string_view text) {
  // Text must not be empty; JsonString's loop calls this only while text is left.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0, C1 and F5 to FF are never lead bytes: the first two would only encode overlong forms, the
  // rest go past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After F0 a second byte below 0x90 would be overlong; after F4 one above 0x8F would go past
    // U+10FFFF.
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed: a lone "\xE2\x82" returns 0.
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  // Every byte after the second must be a continuation byte, 0x80 to 0xBF.
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

void AppendEscaped(std::string& json, char c) {
  switch (c) {
    case '"':
      json += "\\\"";
      return;
    case '\\':
      json += "\\\\";
      return;
    case '\n':
      json += "\\n";
      return;
    case '\r':
      json += "\\r";
      return;
    case '\t':
      json += "\\t";
      return;
    default:
      break;
  }
  if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    json += escape;
    return;
  }
  json.push_back(c);
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const size_t length = Utf8SequenceLength(text);
    // Only the one bad byte is replaced and skipped, so the next byte is tried as a new lead: a
    // cut-off "\xE2\x82" gives two replacement characters.
    if (length == 0) {
      json += kReplacement;
      text.remove_prefix(1);
    } else if (length == 1) {
      AppendEscaped(json, text.front());
      text.remove_prefix(1);
    } else {
      // A valid multi-byte sequence is copied unchanged.
      json += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return json + "\"";
}

JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  // A comma goes before every field but the first. Keys are not checked for repeats, so a key
  // added twice is written twice.
  if (!fields_.empty()) {
    fields_ += ",";
  }
  fields_ += JsonString(key);
  fields_ += ":";
  fields_ += json;
  return *this;
}

JsonObject& JsonObject::AddString(std::string_view key, std::string_view text) {
  return AddRaw(key, JsonString(text));
}

JsonObject& JsonObject::AddBool(std::string_view key, bool value) {
  return AddRaw(key, value ? "true" : "false");
}

JsonObject& JsonObject::AddNull(std::string_view key) {
  return AddRaw(key, "null");
}

JsonObject& JsonObject::AddFixed(std::string_view key, double value, int decimals) {
  if (!std::isfinite(value)) {
    return AddNull(key);  // JSON has no infinity and no NaN
  }
  char text[64];
  // For example 1.5 with 2 decimals is written as 1.50.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return AddRaw(key, text);
}

JsonArray& JsonArray::Add(std::string_view json) {
  if (!items_.empty()) {
    items_ += ",";
  }
  items_ += json;
  return *this;
}

JsonObject JsonEvent(std::string_view event, const std::string* port) {
  JsonObject object;
  object.AddNumber("schema", kJsonSchema).AddString("event", event);
  if (port == nullptr) {
    object.AddNull("port");
  } else {
    object.AddString("port", *port);
  }
  return object;
}

void PrintJsonLine(const JsonObject& object) {
  // The mutex is static and shared by all callers. The line is built before locking, so only the
  // write and flush are held under it.
  static std::mutex mutex;
  const std::string line = object.Text() + "\n";
  std::lock_guard lock(mutex);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

JsonObject JsonResult(const std::string* port, const std::string& command, ExitStatus status,
                      const RunFacts& facts) {
  JsonObject object = JsonEvent("result", port);
  object.AddString("command", command)
      .AddBool("ok", status == kSucceeded)
      .AddNumber("status", int(status));
  AddOptionalNumber(object, "flash_size", facts.flashSize);
  AddOptionalNumber(object, "protocol_version", facts.protocolVersion);
  // The hash's key depends on the command: a dump reports file_sha256, every other command
  // image_sha256; a missing hash is null.
  const char* shaKey = command == "dump" ? "file_sha256" : "image_sha256";
  if (facts.sha256) {
    object.AddString(shaKey, *facts.sha256);
  } else {
    object.AddNull(shaKey);
  }
  // file, chunks and file_error appear only when set, unlike the number fields and the hash, which
  // are written as null.
  if (facts.file) {
    object.AddString("file", *facts.file);
  }
  if (facts.chunksJson) {
    object.AddRaw("chunks", *facts.chunksJson);
  }
  if (facts.fileProblem) {
    object.AddString("file_error", *facts.fileProblem);
  }
  return object;
}

}  // namespace cli
