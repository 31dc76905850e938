/*
 * Builds the order in which line settings are tried, and runs the search over that order.
 * AutoRateOrder lists the settings. FindBoxLine opens the port at each setting in turn, asks
 * AnswersQuickly with a wait from QuickEchoBudget, closes the port and stops at the first answer.
 * The text helpers name settings for the user through ParityName. Calls share no state.
 */
#include "workflow/auto_rate.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>

#include "protocol/probe.h"
#include "serial/serial_port.h"

namespace {

// These codes index kParityNames, so their order must match it; a code without a name there shows
// as "?".
constexpr uint32_t kNone = 0;
constexpr uint32_t kOdd = 1;
constexpr uint32_t kEven = 2;
constexpr uint32_t kMark = 3;
constexpr uint32_t kSpace = 4;

constexpr std::array<uint32_t, 5> kCommonRates = {115200, 57600, 38400, 19200, 9600};
constexpr std::array<uint32_t, 8> kOtherRates = {56000, 14400, 4800, 2400, 1200, 600, 300, 110};

// Start, 8 data bits, parity and stop.
constexpr uint32_t kBitsPerByte = 11;
constexpr uint32_t kMsPerSecond = 1000;
constexpr int32_t kAdapterLatencyMs = 20;

constexpr std::array<const char*, 5> kParityNames = {"None", "Odd", "Even", "Mark", "Space"};

const char* ParityName(uint32_t parity) {
  return parity < kParityNames.size() ? kParityNames[parity] : "?";
}

// Rates form the outer loop, so each rate takes all its parities before the next: {kEven, kNone}
// over the common rates gives 115200 Even, 115200 None, 57600 Even, and so on.
template <size_t N>
void AddLines(std::vector<platform::LineSettings>& order, const std::array<uint32_t, N>& rates,
              std::initializer_list<uint32_t> parities) {
  for (const uint32_t rate : rates) {
    for (const uint32_t parity : parities) {
      order.push_back({.baudRate = rate, .parity = parity});
    }
  }
}

// Both lists are merged and sorted descending, so 56000 falls between 57600 and 38400, and 14400
// between 19200 and 9600.
std::array<uint32_t, kCommonRates.size() + kOtherRates.size()> AllRatesFastestFirst() {
  std::array<uint32_t, kCommonRates.size() + kOtherRates.size()> rates{};
  const auto next = std::copy(kCommonRates.begin(), kCommonRates.end(), rates.begin());
  std::copy(kOtherRates.begin(), kOtherRates.end(), next);
  std::sort(rates.begin(), rates.end(), std::greater<>());
  return rates;
}

}  // namespace

// Yields 65 settings (10 + 5 + 24 + 26), and no rate and parity pair is in two groups.
std::vector<platform::LineSettings> AutoRateOrder() {
  std::vector<platform::LineSettings> order;
  AddLines(order, kCommonRates, {kEven, kNone});
  AddLines(order, kCommonRates, {kOdd});
  AddLines(order, kOtherRates, {kEven, kNone, kOdd});
  AddLines(order, AllRatesFastestFirst(), {kMark, kSpace});
  return order;
}

// Worked: two bytes take 22000 bit-milliseconds. At 9600 that is 22000 / 9600 rounded up to 3,
// plus 20 gives 23. At 115200 it rounds up to 1, giving 21.
int32_t QuickEchoBudget(uint32_t baudRate) {
  const uint32_t twoBytes = 2 * kBitsPerByte * kMsPerSecond;
  return static_cast<int32_t>((twoBytes + baudRate - 1) / baudRate) + kAdapterLatencyMs;
}

std::string LineName(const platform::LineSettings& line) {
  return std::to_string(line.baudRate) + " " + ParityName(line.parity);
}

std::string LineFoundText(const platform::LineSettings& line) {
  return "Found the box at " + std::to_string(line.baudRate) + " bit/s, parity " +
         ParityName(line.parity);
}

std::string NoLineAnsweredText(const std::vector<platform::LineSettings>& tried) {
  std::string text = "No box answered at any rate: tried ";
  for (size_t i = 0; i < tried.size(); ++i) {
    text.append(i == 0 ? "" : ", ").append(LineName(tried[i]));
  }
  return text;
}

LineSearch FindBoxLine(Link& link, const platform::PortChoice& port, const std::stop_token& stop) {
  LineSearch search;
  for (const platform::LineSettings& line : AutoRateOrder()) {
    if (stop.stop_requested()) {
      search.result = LineSearchResult::Cancelled;
      return search;
    }
    // Only rate and parity vary; the stop bits stay those of the user's port choice.
    const platform::LineSettings tried{line.baudRate, line.parity, port.line.stopBits};
    // Many adapters refuse 56000, 14400, 110 or mark and space parity: a box on such an
    // adapter can not be at that setting, so the search goes on.
    if (!ComOpen(link.Port(), {port.name, port.device, tried})) {
      continue;
    }
    // A setting counts as tried only once the port has opened with it.
    search.tried.push_back(tried);
    const bool answered = AnswersQuickly(link, QuickEchoBudget(tried.baudRate));
    ComClose(link.Port());
    if (answered) {
      search.result = LineSearchResult::Found;
      search.line = tried;
      return search;
    }
  }
  // When some setting opened but none answered, the default NoneAnswered stands.
  if (search.tried.empty()) {
    search.result = LineSearchResult::PortNotOpened;
  }
  return search;
}
