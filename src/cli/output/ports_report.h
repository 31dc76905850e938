#pragma once

#include <string>
#include <vector>

#include "cli/output/json.h"
#include "platform/serial_devices.h"

namespace cli {

// The ports as a table for people: one row per COM number, with the device it opens, the adapter
// behind it and where the number came from.
std::string PortsTable(const std::vector<platform::NumberedPort>& ports);

// One port as a JSON line's fields.
JsonObject PortJson(const platform::NumberedPort& port);

}  // namespace cli
