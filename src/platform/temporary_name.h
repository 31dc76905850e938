#pragma once

#include <string>

namespace platform {

// A name for a new file beside path (in its folder, so that a rename puts it in path's place)
// that no other file is likely to have: path with a random part and ".tmp" added.
std::string TemporaryNameBeside(const std::string& path);

}  // namespace platform
