#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/temporary_name.h"
#include "platform/win32_system.h"

namespace platform {
namespace {

// Shared so that a reader (an editor, a viewer) may open the file while the tool has it open. One
// that holds it open without sharing its deletion still makes the rename fail: the old bytes stay.
constexpr DWORD kShareMode = FILE_SHARE_READ;
// What a replacement takes over from the file it replaces; read-only is never there, since such a
// file does not open for writing.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Names tried for a temporary: one clash is already unlikely.
constexpr int kTemporaryAttempts = 16;

HANDLE OpenForWriting(const std::string& name, DWORD disposition, DWORD attributes) {
  return CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, kShareMode, nullptr, disposition,
                     attributes, nullptr);
}

// ERROR_SUCCESS when every byte was written, else the system's error code.
DWORD WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) {
      return GetLastError();
    }
    if (written == 0) {
      return ERROR_WRITE_FAULT;
    }
    bytes = bytes.subspan(written);
  }
  return ERROR_SUCCESS;
}

WriteOutcome Failed(WriteResult result, DWORD error) {
  return {result, SystemErrorText(error)};
}

// A handle that is closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // ERROR_SUCCESS, or the error code closing reported.
  DWORD Close() {
    if (!IsOpen()) {
      return ERROR_SUCCESS;
    }
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? ERROR_SUCCESS : GetLastError();
  }

 private:
  HANDLE handle_;
};

// What stands at a name that is to be written, opened for writing without being changed.
class Target {
 public:
  explicit Target(const std::string& name)
      : file_(OpenForWriting(name, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)),
        error_(file_.IsOpen() ? ERROR_SUCCESS : GetLastError()),
        stream_(file_.IsOpen() && GetFileType(file_.Get()) != FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (file_.IsOpen() && !stream_ && GetFileInformationByHandle(file_.Get(), &information)) {
      attributes_ = information.dwFileAttributes & kKeptAttributes;
    }
  }

  Handle& File() { return file_; }
  DWORD Error() const { return error_; }
  // Neither there to be replaced nor missing: not to be written.
  bool Refused() const { return error_ != ERROR_SUCCESS && error_ != ERROR_FILE_NOT_FOUND; }
  // A device or a pipe (NUL, a COM port): written where it stands.
  bool IsStream() const { return stream_; }
  // The attributes its replacement is made with.
  DWORD Attributes() const { return attributes_ == 0 ? FILE_ATTRIBUTE_NORMAL : attributes_; }

 private:
  Handle file_;
  DWORD error_;
  bool stream_;
  DWORD attributes_ = 0;
};

// Opens a new file beside target under a name no file had; INVALID_HANDLE_VALUE (and name empty)
// when the folder refused one, with GetLastError telling why.
HANDLE CreateBeside(const std::string& target, DWORD attributes, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    name = TemporaryNameBeside(target);
    const HANDLE file = OpenForWriting(name, CREATE_NEW, attributes);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  name.clear();
  return INVALID_HANDLE_VALUE;
}

// A new file beside the one it is to replace, removed again unless it took that file's place.
class Temporary {
 public:
  Temporary(const std::string& target, DWORD attributes)
      : file_(CreateBeside(target, attributes, name_)),
        error_(file_.IsOpen() ? ERROR_SUCCESS : GetLastError()) {}
  ~Temporary() {
    file_.Close();
    if (!name_.empty()) {
      DeleteFileW(WideFromUtf8(name_).c_str());
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  DWORD Error() const { return error_; }

  // ERROR_SUCCESS when the bytes are on the disk and the file is closed, else the error code.
  DWORD Fill(std::span<const uint8_t> bytes) {
    DWORD error = WriteAll(file_.Get(), bytes);
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file_.Get())) {
      error = GetLastError();
    }
    const DWORD closeError = file_.Close();
    return error != ERROR_SUCCESS ? error : closeError;
  }

  // ERROR_SUCCESS when the file took target's place, on the disk, else the error code.
  DWORD MoveTo(const std::string& target) {
    if (!MoveFileExW(WideFromUtf8(name_).c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return GetLastError();
    }
    name_.clear();
    return ERROR_SUCCESS;
  }

 private:
  std::string name_;
  Handle file_;
  DWORD error_;
};

// How a device or a pipe says it can not be flushed (Wine's NUL refuses with access denied).
bool CanNotBeFlushed(DWORD error) {
  return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_ACCESS_DENIED;
}

// A device or a pipe takes the bytes as they come; one that can not be flushed counts as written.
WriteOutcome WriteInPlace(Handle& file, std::span<const uint8_t> bytes) {
  DWORD error = WriteAll(file.Get(), bytes);
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file.Get()) && !CanNotBeFlushed(GetLastError())) {
    error = GetLastError();
  }
  const DWORD closeError = file.Close();
  error = error != ERROR_SUCCESS ? error : closeError;
  return error == ERROR_SUCCESS ? WriteOutcome{} : Failed(WriteResult::NotWritten, error);
}

WriteOutcome ReplaceByRename(const std::string& name, std::span<const uint8_t> bytes,
                             DWORD attributes) {
  Temporary temporary(name, attributes);
  if (temporary.Error() != ERROR_SUCCESS) {
    return Failed(WriteResult::NotOpened, temporary.Error());
  }
  if (const DWORD error = temporary.Fill(bytes); error != ERROR_SUCCESS) {
    return Failed(WriteResult::NotWritten, error);
  }
  if (const DWORD error = temporary.MoveTo(name); error != ERROR_SUCCESS) {
    return Failed(WriteResult::NotWritten, error);
  }
  return {};
}

// A folder the system names in an environment variable; nothing when it is not set.
std::optional<std::string> EnvironmentFolder(const wchar_t* variable) {
  const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
  if (size == 0) {
    return std::nullopt;
  }
  std::wstring folder(size, L'\0');
  folder.resize(GetEnvironmentVariableW(variable, folder.data(), size));
  if (folder.empty()) {
    return std::nullopt;
  }
  return Utf8FromWide(folder);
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

bool CanWrite(const std::string& name) {
  const Target target(name);
  if (target.IsStream()) {
    return true;
  }
  return !target.Refused() && Temporary(name, target.Attributes()).Error() == ERROR_SUCCESS;
}

WriteOutcome ReplaceContents(const std::string& name, std::span<const uint8_t> bytes) {
  Target target(name);
  if (target.IsStream()) {
    return WriteInPlace(target.File(), bytes);
  }
  if (target.Refused()) {
    return Failed(WriteResult::NotOpened, target.Error());
  }
  // Its own handle, which does not share deletion, would keep the rename from replacing it.
  target.File().Close();
  return ReplaceByRename(name, bytes, target.Attributes());
}

std::optional<std::string> UserConfigFolder() {
  return EnvironmentFolder(L"APPDATA");
}

std::optional<std::string> UserStateFolder() {
  return EnvironmentFolder(L"LOCALAPPDATA");
}

std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
