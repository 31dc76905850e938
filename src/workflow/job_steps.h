#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "image/dialog_service.h"
#include "protocol/command.h"
#include "protocol/link.h"
#include "workflow/view_channel.h"

// Steps that every worker takes the same way.

// A message box whose texts never change. It needs no construction at start and no destruction
// at exit, so a worker still ending while the program ends never meets a destroyed one.
struct FixedMessageBox {
  const char* text;
  const char* caption;
  MessageIcon icon;
  operator MessageBoxText() const { return {text, caption, icon}; }
};

// How a job leaves its line.
enum class JobEnding {
  Close,           // a connect: the port closed
  RebootAndClose,  // a download, done or failed: the box rebooted first when the port is open
};

// The end of a connect or a download, done by its worker before the final message: the
// cancel flag cleared, the box rebooted when asked, the port closed and the turn given back.
void EndJob(Link& link, JobEnding ending, Link::Turn& turn);

// The line's last recorded protocol failure as the user sees it, in a box captioned with the
// application's name. The failure is taken: the line records afresh.
MessageBoxText RecordedFailure(Link& link, MessageIcon icon);

// Shows the message box and answers false, so that a failing step reads `return Refuse(...)`.
bool Refuse(WizardChannel& view, const MessageBoxText& message);
// The same with the line's recorded failure.
bool RefuseRecorded(Link& link, WizardChannel& view);

// The cancel check every job passes to the protocol: the line's cancel flag.
CancelCheck CancelFlagOf(Link& link);

// The probe's progress as the port page shows it: one more "." on its status line per try.
ProgressCallback ProbeDots(WizardChannel& view);

// The buffer a whole flash is dumped into: the most a target may send.
inline constexpr int32_t kUploadBufferSize = 2097152;
// Such a buffer, or nothing when memory is short.
std::optional<std::vector<uint8_t>> AllocateFlashBuffer();
