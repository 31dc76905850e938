#include "protocol/burn.h"

#include <algorithm>
#include <array>
#include <span>

#include "errors/error_record.h"
#include "protocol/wire.h"

namespace {

constexpr int32_t kGoAheadBudget = 1000;
// The target must send some byte at least this often while it erases and writes.
constexpr int32_t kReportHeadBudget = 30000;
constexpr int32_t kReportBodyBudget = 1000;

constexpr uint8_t kProgressReport = 'B';
constexpr uint8_t kFinished = 'F';
constexpr uint8_t kBurnFailed = 'E';
constexpr size_t kProgressBodySize = 6;
constexpr size_t kUnitsTextSize = 4;
constexpr size_t kErrorPositionSize = 8;
// One unit burnt is 1024 bytes; as a percentage of the total that is 102400 / total.
constexpr int32_t kUnitPercentScale = 1024 * 100;

bool IsBlank(uint8_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The number at the start of a text the way atoi reads it: blanks, an optional sign, digits up
// to the first non-digit; no digits give 0.
int32_t ParseLeadingNumber(std::span<const uint8_t> text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) {
    ++i;
  }
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    ++i;
  }
  int32_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// A total of 0 or less cannot scale anything: such a burn shows 0 until it finishes.
int32_t BurnPercent(int32_t units, int32_t total) {
  if (total <= 0) {
    return 0;
  }
  return std::clamp(units * kUnitPercentScale / total, 0, 100);
}

int32_t ReceiveProgressReport(Link& link, int32_t total, const ProgressCallback& progress) {
  std::array<uint8_t, kProgressBodySize> body{};
  if (!ReceiveBytes(link, body.data(), kProgressBodySize, kReportBodyBudget)) {
    return Fail(link, OP_BURN, STEP_READ_DATA, RC_READ_TIMEOUT, "Read burn progress");
  }
  const int32_t units = ParseLeadingNumber(std::span(body).first(kUnitsTextSize));
  Report(progress, BurnPercent(units, total));
  return RC_SUCCESS;
}

int32_t ReceiveBurnError(Link& link) {
  std::array<uint8_t, kErrorPositionSize> position{};
  if (!ReceiveBytes(link, position.data(), kErrorPositionSize, kReportBodyBudget)) {
    return Fail(link, OP_BURN, STEP_READ_DATA, RC_READ_TIMEOUT, "Read burn error position");
  }
  return Fail(link, OP_BURN, STEP_BURN, RC_BURN_ERROR);
}

}  // namespace

int32_t Burn(Link& link, int32_t total, const ProgressCallback& progress) {
  if (const int32_t sent = SendCommandLineFor(link, OP_BURN, "burn\r"); sent != RC_SUCCESS) {
    return sent;
  }
  if (const int32_t goAhead = ReceiveGoAhead(link, OP_BURN, kGoAheadBudget);
      goAhead != RC_SUCCESS) {
    return goAhead;
  }
  for (;;) {
    uint8_t head = 0;
    if (!ReceiveByte(link, head, kReportHeadBudget)) {
      return Fail(link, OP_BURN, STEP_READ_DATA, RC_READ_TIMEOUT, "Read burn progress head");
    }
    if (head == kProgressReport) {
      if (const int32_t read = ReceiveProgressReport(link, total, progress); read != RC_SUCCESS) {
        return read;
      }
    } else if (head == kFinished) {
      Report(progress, 100);
      return RC_SUCCESS;
    } else if (head == kBurnFailed) {
      return ReceiveBurnError(link);
    }
    // Anything else between reports, line ends for instance, means nothing.
  }
}
