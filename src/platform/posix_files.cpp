#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

std::FILE* OpenForAppending(const std::string& name) {
  return std::fopen(name.c_str(), "a+");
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

}  // namespace platform
