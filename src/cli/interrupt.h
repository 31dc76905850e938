#pragma once

#include <memory>

#include "workflow/job_line.h"

namespace cli {

// Ctrl-C (or SIGTERM) cancels the job on the line: a transfer, probe or dump stops at its next
// check with its recorded error. A second one ends the program at once. Call before any other
// thread starts, so that every thread leaves the signals to the one that waits for them.
void InstallInterruptHandling(std::shared_ptr<Link> line);

// Whether the user has asked to stop; a run takes no further step after that.
bool Interrupted();

}  // namespace cli
