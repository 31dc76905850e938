#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workflow/job_line.h"

// What the command line needs of the system's console, one implementation per system.
namespace cli {

// Whether standard error is a terminal that can redraw a line in place.
bool StandardErrorIsTerminal();

// The program's arguments as UTF-8 text, whatever the system handed to main.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Ctrl-C (or SIGTERM on Linux, closing the console on Windows) cancels the job on the line: a
// transfer, probe or dump stops at its next check with its recorded error. A second one ends
// the program at once. Call before any other thread starts.
void InstallInterruptHandling(std::shared_ptr<Link> line);

// Whether the user has asked to stop; a run takes no further step after that.
bool Interrupted();

}  // namespace cli
