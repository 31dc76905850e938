#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/win32_system.h"

namespace platform {
namespace {

// Shared so that a reader (an editor, a viewer) does not make the write fail.
constexpr DWORD kShareMode = FILE_SHARE_READ;

HANDLE OpenForWriting(const std::string& name, DWORD disposition) {
  return CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, kShareMode, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) {
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace

std::filesystem::path FilePath(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

bool AppendText(const std::string& name, std::string_view text) {
  // Windows moves to the end and writes in two steps, so appends of this program's jobs take
  // turns; text mode gives the lines Windows line ends.
  static std::mutex appending;
  const std::lock_guard lock(appending);
  std::FILE* file = _wfopen(WideFromUtf8(name).c_str(), L"a+");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool CanWrite(const std::string& name, bool& created) {
  HANDLE file = OpenForWriting(name, CREATE_NEW);
  created = file != INVALID_HANDLE_VALUE;
  if (!created && GetLastError() == ERROR_FILE_EXISTS) {
    file = OpenForWriting(name, OPEN_EXISTING);
  }
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  CloseHandle(file);
  return true;
}

WriteResult ReplaceContents(const std::string& name, std::span<const uint8_t> bytes) {
  HANDLE file = OpenForWriting(name, TRUNCATE_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    return WriteResult::NotOpened;
  }
  // A device or a pipe can not be flushed; its bytes count as written.
  const bool written =
      WriteAll(file, bytes) && (FlushFileBuffers(file) || GetLastError() == ERROR_INVALID_HANDLE ||
                                GetLastError() == ERROR_INVALID_FUNCTION);
  const bool closed = CloseHandle(file) != 0;
  return written && closed ? WriteResult::Written : WriteResult::NotWritten;
}

std::optional<std::string> UserConfigFolder() {
  // A Windows user keeps setting.txt in the folder the program is started from.
  return std::nullopt;
}

}  // namespace platform
