#pragma once

#include <string>

namespace cli {

// Walks an image file's chunk headers as the chunk choice does and prints each chunk and
// whether its CRC holds. 0 when the whole image is sound, 1 otherwise, 2 when it can not be
// read. Needs neither the port nor setting.txt.
int RunImageInfo(const std::string& path);

}  // namespace cli
