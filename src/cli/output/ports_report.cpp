/*
 * Shows numbered serial ports either as an aligned text table or as one JSON object per port.
 * PortRow turns a port into six cells, with dashes for missing data and "not present" for a COM
 * number whose device was not found. Lines escapes every cell, measures each column's width in
 * UTF-8 characters, and pads every column but the last to its width plus two spaces.
 */
#include "cli/output/ports_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/output/terminal_text.h"

namespace cli {
namespace {

constexpr size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

std::string Adapter(const platform::SerialDevice& device) {
  std::string adapter = device.vendor;
  if (!device.product.empty()) {
    // The space is added only when there is a vendor; with neither vendor nor product the cell is
    // "-".
    adapter.append(adapter.empty() ? "" : " ").append(device.product);
  }
  return adapter.empty() ? "-" : adapter;
}

Row PortRow(const platform::NumberedPort& port) {
  std::string opens = port.device;
  if (port.fromSettings) {
    // Marks a port whose number came from setting.txt.
    opens.append("  (setting.txt)");
  }
  const std::string name = "COM" + std::to_string(port.comNumber);
  if (!port.found) {
    // A port that was not found keeps its number and the device it would open, with dashes for the
    // rest.
    return {name, "not present", "-", "-", "-", opens};
  }
  const platform::SerialDevice& device = *port.found;
  const auto OrDash = [](const std::string& text) { return text.empty() ? "-" : text; };
  return {name, device.path, Adapter(device), OrDash(device.serialNumber), OrDash(device.driver),
          opens};
}

// How many characters of the terminal a cell takes: one per UTF-8 character.
size_t Width(std::string_view cell) {
  return static_cast<size_t>(
      std::count_if(cell.begin(), cell.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

std::string Lines(std::vector<Row> rows) {
  // Adapters name themselves: their texts are escaped like a box's, before they are measured.
  for (Row& row : rows) {
    for (std::string& cell : row) {
      // Escaping comes before measuring, so the widths match what is printed.
      cell = Escaped(cell);
    }
  }
  std::array<size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (size_t column = 0; column < kColumns; ++column) {
      widths[column] = std::max(widths[column], Width(row[column]));
    }
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (size_t column = 0; column < kColumns; ++column) {
      line.append(row[column]);
      if (column + 1 < kColumns) {
        // A cell of width 5 in a column of width 8 is followed by 5 spaces.
        line.append(widths[column] - Width(row[column]) + 2, ' ');
      }
    }
    text.append(line).append("\n");
  }
  return text;
}

}  // namespace

std::string PortsTable(const std::vector<platform::NumberedPort>& ports) {
  if (ports.empty()) {
    // With no ports, a hint is returned instead of a table with only its heading.
    return "no serial port found: plug in the adapter, or name its device in setting.txt "
           "([COM1]: /dev/ttyUSB0)\n";
  }
  std::vector<Row> rows = {{"Port", "Device", "Adapter", "Serial", "Driver", "Opens"}};
  for (const platform::NumberedPort& port : ports) {
    rows.push_back(PortRow(port));
  }
  return Lines(rows);
}

JsonObject PortJson(const platform::NumberedPort& port) {
  const std::string name = "COM" + std::to_string(port.comNumber);
  JsonObject object = JsonEvent("port", &name);
  object.AddString("opens", port.device)
      .AddString("source", port.fromSettings ? "setting.txt" : "found")
      .AddBool("present", port.found.has_value());
  if (port.found) {
    object.AddString("device", port.found->path)
        .AddString("stable_name", port.found->stableName)
        .AddString("vendor", port.found->vendor)
        .AddString("product", port.found->product)
        .AddString("serial", port.found->serialNumber)
        .AddString("driver", port.found->driver);
  }
  return object;
}

}  // namespace cli
