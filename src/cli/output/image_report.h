#pragma once

#include <string>

#include "cli/exit_status.h"
#include "cli/output/reporter.h"

namespace cli {

// Walks an image file's chunk headers as the chunk choice does and prints each chunk and
// whether its CRC holds. kSucceeded when the whole image is sound, kFailed otherwise, kRefused
// when it can not be read. Needs neither the port nor setting.txt.
ExitStatus RunImageInfo(const std::string& path, Reporter& reporter);

}  // namespace cli
