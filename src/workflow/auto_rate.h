#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/port_choice.h"
#include "protocol/link.h"

// Auto rate: finding the rate and parity a box answers on by a quick try at each of the
// wizard's rates with each parity, the settings most boxes use first.

// Every rate of the wizard's list with every parity, each once, in the order they are tried:
// 115200, 57600, 38400, 19200 and 9600 (the rates boxes ship with, fastest first) with even
// parity (the wizard's default) and then none, each rate before the next; those five with odd
// parity; the other eight rates, fastest first, with even, none and odd; last every rate, fastest
// first, with mark and then space, which hardly any box uses. Within a group the faster rates
// come first since they cost the least time when no box answers.
std::vector<platform::LineSettings> AutoRateOrder();

// How long a quick try waits for each echo, in poll pauses: the host's byte on its way out and
// the echo on its way back (two byte times of 11 bits at the rate, rounded up) and what an
// adapter may hold a received byte (an FTDI chip's latency timer is 16 ms unless lowered).
int32_t QuickEchoBudget(uint32_t baudRate);

// "57600 Odd": a rate and parity as the lists show them.
std::string LineName(const platform::LineSettings& line);
// What a search that found the box says: "Found the box at 57600 bit/s, parity Odd".
std::string LineFoundText(const platform::LineSettings& line);
// What a search that found nothing says, in one line: "No box answered at any rate: tried
// 115200 Even, 115200 None, ...".
std::string NoLineAnsweredText(const std::vector<platform::LineSettings>& tried);

// How a search ended.
enum class LineSearchResult {
  Found,          // the box answered on line
  NoneAnswered,   // every setting was tried in vain
  PortNotOpened,  // the port opened at no setting (ComLastOpenFailure says why)
  Cancelled,      // the stop token was set
};
struct LineSearch {
  LineSearchResult result = LineSearchResult::NoneAnswered;
  platform::LineSettings line;
  std::vector<platform::LineSettings> tried;
};

// Opens the port with each setting of AutoRateOrder in turn for one quick try (AnswersQuickly)
// until the box answers, and closes it again; a setting the driver refuses is skipped and is not
// among those tried. Records nothing; stops before the next try once stop is set.
LineSearch FindBoxLine(Link& link, const platform::PortChoice& port, const std::stop_token& stop);
