/*
 * Text helpers for a bench: they trim and split port lists, turn port paths into distinct names
 * fit for files, expand file-name patterns, format decimals and write CSV rows. PortFileNames
 * builds on Components and SafeLastComponents. ExpandFilePattern keeps names made from a port away
 * from Windows device names.
 */
#include "cli/bench/bench_text.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

bool KeptInFileName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts past the inserted text, so a replacement that contains the searched
  // text is never replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string CsvField(const std::string& field) {
  // Only fields with a comma, quote, CR or LF are quoted: a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    return field;
  }
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  }
  return quoted + "\"";
}

// Whether Windows takes a file of this name (up to its first dot) for a device, as it does
// with "COM3.bin": a dump named after its port would go into the port.
bool IsWindowsDeviceName(std::string_view stem) {
  std::string upper;
  for (const char c : stem) {
    upper.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
    return true;
  }
  // Only a single digit counts: "COM3" and "LPT0" match, "COM10" does not.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

// The file name with "_" after its stem when the stem is a Windows device name.
std::string AwayFromDevices(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameAt = separator == std::string::npos ? 0 : separator + 1;
  // The stem ends at the first dot after the last separator, so "out/COM3.tar.gz" has stem "COM3"
  // and becomes "out/COM3_.tar.gz".
  const size_t dot = path.find('.', nameAt);
  const size_t stemEnd = dot == std::string::npos ? path.size() : dot;
  if (!IsWindowsDeviceName(std::string_view(path).substr(nameAt, stemEnd - nameAt))) {
    return path;
  }
  std::string away(path, 0, stemEnd);
  away += '_';
  away.append(path, stemEnd);
  return away;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The path's components, the empty ones left out.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  // Running to at == size closes the last component. Empty components from leading or doubled
  // separators are skipped, so "/dev//tty" gives "dev" and "tty".
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || IsSeparator(path[at])) {
      if (at > start) {
        components.push_back(path.substr(start, at - start));
      }
      start = at + 1;
    }
  }
  return components;
}

size_t ComponentCount(std::string_view path) {
  return Components(path).size();
}

// The path's last count components joined by '_', with every character but letters, digits,
// '-' and '_' replaced by '_'.
std::string SafeLastComponents(std::string_view path, size_t count) {
  const std::vector<std::string_view> components = Components(path);
  std::string safe;
  // min keeps count from reaching before the first component. A path with no components yields
  // "_", so a name is never empty.
  for (size_t i = components.size() - std::min(count, components.size()); i < components.size();
       ++i) {
    if (!safe.empty()) {
      safe.push_back('_');
    }
    for (const char c : components[i]) {
      safe.push_back(KeptInFileName(c) ? c : '_');
    }
  }
  return safe.empty() ? "_" : safe;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  // An all-blank text has already returned an empty view; here the view runs from the first
  // non-blank character to the last.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> PortFileNames(const std::vector<std::string>& ports) {
  std::vector<size_t> components(ports.size(), 1);
  std::vector<std::string> names(ports.size());
  // Repeats until a round lengthens nothing. A port's count only grows, up to its component count,
  // so the loop ends. "/dev/bench/a/tty" and "/dev/bench/b/tty" both start as "tty", both grow to
  // two components, and "a_tty" and "b_tty" stop it.
  for (bool lengthened = true; lengthened;) {
    for (size_t i = 0; i < ports.size(); ++i) {
      names[i] = SafeLastComponents(ports[i], components[i]);
    }
    lengthened = false;
    for (size_t i = 0; i < ports.size(); ++i) {
      const bool shared = std::count(names.begin(), names.end(), names[i]) > 1;
      if (shared && components[i] < ComponentCount(ports[i])) {
        ++components[i];
        lengthened = true;
      }
    }
  }
  // Names that are one even as whole paths ("a/b" and "a_b") are told apart by their place.
  for (size_t i = 0; i < names.size(); ++i) {
    // Only later duplicates are marked, with their place counted from 1. Ports "a/b", "a_b" and
    // "c/b" end as "a_b", "a_b-2" and "c_b".
    if (std::count(names.begin(), names.begin() + static_cast<long>(i), names[i]) > 0) {
      names[i].append(1, '-').append(std::to_string(i + 1));
    }
  }
  return names;
}

std::string PortErrorLogName(std::string_view fileName) {
  return "ErrorInfo-" + std::string(fileName) + ".log";
}

std::string ExpandFilePattern(std::string pattern, std::string_view fileName, unsigned boxNumber) {
  const bool namedAfterPort = pattern.find("{port}") != std::string::npos;
  ReplaceAll(pattern, "{port}", fileName);
  ReplaceAll(pattern, "{n}", std::to_string(boxNumber));
  // The device check applies only when {port} was used; a pattern without it is returned as
  // written.
  return namedAfterPort ? AwayFromDevices(pattern) : pattern;
}

std::string Decimals(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::vector<std::string> SplitPortList(std::string_view list) {
  std::vector<std::string> ports;
  while (true) {
    const size_t comma = list.find(',');
    // substr with npos takes the rest, so the last name is handled like the others: " COM1, ,COM3"
    // gives COM1 and COM3.
    const std::string_view name = Trimmed(list.substr(0, comma));
    if (!name.empty()) {
      ports.emplace_back(name);
    }
    if (comma == std::string_view::npos) {
      return ports;
    }
    list.remove_prefix(comma + 1);
  }
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) {
      row += ',';
    }
    row += CsvField(fields[i]);
  }
  return row + "\n";
}

}  // namespace cli
