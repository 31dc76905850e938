#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <tuple>

#include "platform/files.h"
#include "platform/temporary_name.h"

namespace platform {
namespace {

constexpr int kOutputFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
// A plain create's permissions: the user's umask takes its bits away.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kModeBits = 07777;
// Names tried for a temporary: one clash is already unlikely.
constexpr int kTemporaryAttempts = 16;
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkLevels = 40;

// 0 when every byte was written, else the system's error number.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return EIO;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

WriteOutcome Failed(WriteResult result, int error) {
  return {result, std::generic_category().message(error)};
}

// The file a name leads to through symbolic links, also when it does not exist yet: that file is
// replaced, so that the links stay.
std::string LinkTarget(const std::string& name) {
  std::filesystem::path path = name;
  std::error_code error;
  for (int level = 0; level < kMaxLinkLevels && std::filesystem::is_symlink(path, error); ++level) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) {
      break;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

// A file descriptor that is closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // 0, or the error number closing reported (some file systems report a failed write only here).
  int Close() {
    if (fd_ < 0) {
      return 0;
    }
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// What stands at a name that is to be written, opened for writing without being changed.
class Target {
 public:
  explicit Target(const std::string& name)
      : path_(LinkTarget(name)),
        file_(open(path_.c_str(), kOutputFlags)),
        error_(file_.IsOpen() ? 0 : errno) {
    if (file_.IsOpen() && fstat(file_.Get(), &status_) != 0) {
      error_ = errno;
      file_.Close();
    }
  }

  const std::string& Path() const { return path_; }
  Descriptor& File() { return file_; }
  int Error() const { return error_; }
  bool Missing() const { return error_ == ENOENT; }
  // Neither there to be replaced nor missing: not to be written.
  bool Refused() const { return error_ != 0 && !Missing(); }
  // A device or a FIFO: written where it stands, since a rename would put a file in its place.
  bool IsStream() const { return file_.IsOpen() && !S_ISREG(status_.st_mode); }
  const struct stat* Status() const { return file_.IsOpen() ? &status_ : nullptr; }

 private:
  std::string path_;
  Descriptor file_;
  int error_;
  struct stat status_ {};
};

// Opens a new file beside target under a name no file had; -1 (and name empty) when the folder
// refused one, with errno telling why.
int CreateBeside(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    name = TemporaryNameBeside(target);
    const int fd = open(name.c_str(), kTemporaryFlags, kNewFileMode);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  name.clear();
  return -1;
}

// A new file beside the one it is to replace, removed again unless it took that file's place.
class Temporary {
 public:
  explicit Temporary(const std::string& target)
      : file_(CreateBeside(target, name_)), error_(file_.IsOpen() ? 0 : errno) {}
  ~Temporary() {
    file_.Close();
    if (!name_.empty()) {
      unlink(name_.c_str());
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int Error() const { return error_; }

  // The old file's owner, group and permission bits, as far as this user may give them; the
  // owner first, since a change of owner clears the set-id bits.
  void TakeOwnerAndMode(const struct stat& old) {
    const bool ownerKept = fchown(file_.Get(), old.st_uid, old.st_gid) == 0;
    if (!ownerKept) {
      std::ignore = fchown(file_.Get(), static_cast<uid_t>(-1), old.st_gid);
    }
    std::ignore = fchmod(file_.Get(), old.st_mode & kModeBits);
  }

  // 0 when the bytes are on the disk and the file is closed, else the system's error number.
  int Fill(std::span<const uint8_t> bytes) {
    int error = WriteAll(file_.Get(), bytes);
    if (error == 0 && fsync(file_.Get()) != 0) {
      error = errno;
    }
    const int closeError = file_.Close();
    return error != 0 ? error : closeError;
  }

  // 0 when the file took target's place, else the system's error number.
  int MoveTo(const std::string& target) {
    if (rename(name_.c_str(), target.c_str()) != 0) {
      return errno;
    }
    name_.clear();
    return 0;
  }

 private:
  std::string name_;
  Descriptor file_;
  int error_;
};

// A device or a FIFO takes the bytes as they come; one that can not be synced counts as written.
// It was opened without waiting (a FIFO nobody reads would hold the open forever), but its writes
// must wait for a slow reader rather than fail once the pipe is full.
WriteOutcome WriteInPlace(Descriptor& file, std::span<const uint8_t> bytes) {
  const int flags = fcntl(file.Get(), F_GETFL);
  int error = flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
  if (error == 0) {
    error = WriteAll(file.Get(), bytes);
  }
  if (error == 0 && fsync(file.Get()) != 0 && errno != EINVAL) {
    error = errno;
  }
  const int closeError = file.Close();
  error = error != 0 ? error : closeError;
  return error == 0 ? WriteOutcome{} : Failed(WriteResult::NotWritten, error);
}

// A rename is on the disk only once its folder is: until then a power loss may bring the old file
// back. The file is in place by now whatever this gives, and some file systems refuse to sync a
// folder, so a failure here changes nothing.
void SyncFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  Descriptor file(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (file.IsOpen()) {
    std::ignore = fsync(file.Get());
  }
}

// old: the file being replaced, whose owner and mode the new one takes; nullptr for a new file.
WriteOutcome ReplaceByRename(const std::string& path, std::span<const uint8_t> bytes,
                             const struct stat* old) {
  Temporary temporary(path);
  if (temporary.Error() != 0) {
    return Failed(WriteResult::NotOpened, temporary.Error());
  }
  if (old != nullptr) {
    temporary.TakeOwnerAndMode(*old);
  }
  if (const int error = temporary.Fill(bytes); error != 0) {
    return Failed(WriteResult::NotWritten, error);
  }
  if (const int error = temporary.MoveTo(path); error != 0) {
    return Failed(WriteResult::NotWritten, error);
  }
  SyncFolderOf(path);
  return {};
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
      WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) == 0;
  return close(fd) == 0 && written;
}

bool CanWrite(const std::string& name) {
  const Target target(name);
  if (target.IsStream()) {
    return true;
  }
  return !target.Refused() && Temporary(target.Path()).Error() == 0;
}

WriteOutcome ReplaceContents(const std::string& name, std::span<const uint8_t> bytes) {
  Target target(name);
  if (target.IsStream()) {
    return WriteInPlace(target.File(), bytes);
  }
  if (target.Refused()) {
    return Failed(WriteResult::NotOpened, target.Error());
  }
  return ReplaceByRename(target.Path(), bytes, target.Status());
}

namespace {

// An XDG base folder: the variable when it holds an absolute path (relative values are to be
// ignored, as the XDG base directory rules say), else the default under the home folder.
std::optional<std::string> BaseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + underHome;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> UserConfigFolder() {
  return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::optional<std::string> UserStateFolder() {
  return BaseFolder("XDG_STATE_HOME", "/.local/state");
}

std::filesystem::path ProgramFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace platform
