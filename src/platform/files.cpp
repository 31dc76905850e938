/*
 * Names a temporary beside path: path, a dot, eight random hex digits and ".tmp", from a
 * per-thread generator seeded once.
 */
#include "platform/files.h"

#include <cstdio>
#include <random>

#include "platform/temporary_name.h"

namespace platform {

std::string TemporaryNameBeside(const std::string& path) {
  thread_local std::mt19937 random{std::random_device{}()};
  char part[16];
  std::snprintf(part, sizeof part, ".%08x", static_cast<unsigned>(random()));
  return path + part + ".tmp";
}

}  // namespace platform
