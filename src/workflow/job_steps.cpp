#include "workflow/job_steps.h"

#include <cstring>

#include "errors/error_record.h"
#include "serial/serial_port.h"

int32_t OpenPortFromSettings() {
  return ComOpen(PortSettings.portIndex + 1, PortSettings.baudRate, PortSettings.parity, 1);
}

MessageBoxText RecordedFailure(MessageIcon icon) {
  ErrorText text{};
  GetErrorText(text);
  return MessageBoxText{std::string(text.data(), strnlen(text.data(), text.size())), std::string(),
                        icon};
}
