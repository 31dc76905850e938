#pragma once

#include <string>

#include "workflow/connect_worker.h"

// The upload job: probes, reads the flash information (into frame.job), dumps the flash,
// reboots the box and writes what it sent into the file at outputPath, which it replaces only
// once the dump is complete. It ends its job on the line (the port closed) and reports its
// outcome: Succeeded once the file is written. A stopped upload ends without a message.
bool UploadWorker(WorkerFrame& frame, const std::string& outputPath);
