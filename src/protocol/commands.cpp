#include "protocol/commands.h"

#include <string>

#include "errors/error_record.h"
#include "protocol/wire.h"
#include "serial/serial_port.h"

namespace {

constexpr int32_t kAddressAnswerBudget = 1000;
// Moving a chunk takes the target ten times as long as taking an address.
constexpr int32_t kMoveAnswerBudget = 10000;

int32_t CommandAnsweredOk(Link& link, int32_t operation, const std::string& line, int32_t budget) {
  if (const int32_t sent = SendCommandLineFor(link, operation, line); sent != RC_SUCCESS) {
    return sent;
  }
  return ReceiveGoAhead(link, operation, budget);
}

}  // namespace

int32_t SetAddress(Link& link, uint32_t address) {
  return CommandAnsweredOk(link, OP_ADDRESS, "address " + std::to_string(address) + "\r",
                           kAddressAnswerBudget);
}

int32_t MoveChunk(Link& link, uint32_t chunkId, uint32_t offset) {
  return CommandAnsweredOk(link, OP_MOVE,
                           "move " + std::to_string(chunkId) + " " + std::to_string(offset) + "\r",
                           kMoveAnswerBudget);
}

int32_t Reboot(Link& link) {
  // No pause: the job is over and the target only has to restart.
  ComFlush(link.Port());
  if (SendCommand(link, "reboot\r", kEchoBudget) != RC_SUCCESS) {
    return Fail(link, OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR);
  }
  return RC_SUCCESS;
}
