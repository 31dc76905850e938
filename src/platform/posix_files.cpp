#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace platform {
namespace {

constexpr int kOutputFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

std::filesystem::path FilePath(const std::string& name) {
  return name;
}

bool AppendText(const std::string& name, std::string_view text) {
  // One write to a file opened for appending lands whole at its end.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  const bool written =
      WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return close(fd) == 0 && written;
}

bool CanWrite(const std::string& name, bool& created) {
  int fd = open(name.c_str(), kOutputFlags | O_CREAT | O_EXCL, 0666);
  created = fd >= 0;
  if (!created && errno == EEXIST) {
    fd = open(name.c_str(), kOutputFlags);
  }
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

WriteResult ReplaceContents(const std::string& name, std::span<const uint8_t> bytes) {
  const int fd = open(name.c_str(), kOutputFlags | O_TRUNC);
  if (fd < 0) {
    return WriteResult::NotOpened;
  }
  const bool written = WriteAll(fd, bytes) && (fsync(fd) == 0 || errno == EINVAL);
  const bool closed = close(fd) == 0;
  return written && closed ? WriteResult::Written : WriteResult::NotWritten;
}

std::optional<std::string> UserConfigFolder() {
  // Relative values are to be ignored, as the XDG base directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return config;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config";
  }
  return std::nullopt;
}

}  // namespace platform
