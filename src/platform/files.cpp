#include "platform/files.h"

namespace platform {

void RemoveEmptyFile(const std::string& name) {
  const std::filesystem::path path = FilePath(name);
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored) && std::filesystem::is_empty(path, ignored)) {
    std::filesystem::remove(path, ignored);
  }
}

}  // namespace platform
