#include "workflow/job_steps.h"

#include <cstring>
#include <new>
#include <string>

#include "errors/error_record.h"
#include "protocol/commands.h"
#include "serial/serial_port.h"

void EndJob(Link& link, JobEnding ending, Link::Turn& turn) {
  link.SetCancelFlag(0);
  // Its result does not change what the user is told. A port that never opened has no box to
  // reboot.
  if (ending == JobEnding::RebootAndClose && link.Port().IsOpen()) {
    Reboot(link);
  }
  ComClose(link.Port());
  turn.unlock();
}

MessageBoxText RecordedFailure(Link& link, MessageIcon icon) {
  ErrorText text{};
  link.Errors().GetErrorText(text);
  return MessageBoxText{std::string(text.data(), strnlen(text.data(), text.size())), std::string(),
                        icon};
}

bool Refuse(WizardChannel& view, const MessageBoxText& message) {
  view.ShowMessage(message);
  return false;
}

bool RefuseRecorded(Link& link, WizardChannel& view) {
  return Refuse(view, RecordedFailure(link, MessageIcon::Warning));
}

CancelCheck CancelFlagOf(Link& link) {
  return [&link] { return link.GetCancelFlag(); };
}

ProgressCallback ProbeDots(WizardChannel& view) {
  return [&view](int32_t /*tryNumber*/) { view.SetPortStatusText(view.PortStatusText() + "."); };
}

std::optional<std::vector<uint8_t>> AllocateFlashBuffer() {
  try {
    return std::vector<uint8_t>(kUploadBufferSize);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
