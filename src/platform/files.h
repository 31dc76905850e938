#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// File names travel through the program as text: UTF-8 on Windows, the system's own bytes on
// Linux. These open them the way the system wants.

// The path the system opens for a file name.
std::filesystem::path FilePath(const std::string& name);

// Appends text to a text file (made when missing) in one piece: lines appended by other jobs of
// the program never land inside it. False when the file can not be written.
bool AppendText(const std::string& name, std::string_view text);

// Whether ReplaceContents could put bytes at name, found out without touching what stands there:
// a job that fails must not cost the user the file they chose to replace. An existing file must
// open for writing (a read-only one is never replaced) and its folder must take a new file, which
// this makes and removes again. A FIFO or a device, written where it stands, is opened without
// waiting and never as a terminal.
bool CanWrite(const std::string& name);

// The folder a user's own configuration lives in: $XDG_CONFIG_HOME, else ~/.config on Linux;
// %APPDATA% on Windows, where an installed program's own folder is not the user's to write.
// Nothing when the system names none.
std::optional<std::string> UserConfigFolder();

// The folder a user's own state lives in (what the program remembers between runs):
// $XDG_STATE_HOME, else ~/.local/state on Linux; %LOCALAPPDATA% on Windows. Nothing when the
// system names none.
std::optional<std::string> UserStateFolder();

// The folder the running program's file was started from (where it was installed); empty when
// the system does not say.
std::filesystem::path ProgramFolder();

enum class WriteResult { Written, NotOpened, NotWritten };

// How a write went, with the system's own words for a failure ("No space left on device", "File
// too large") so that the user learns why.
struct WriteOutcome {
  WriteResult result = WriteResult::Written;
  std::string reason;  // empty when written

  // Callers that only tell the results apart switch on the outcome as on the result.
  operator WriteResult() const { return result; }
};

// Replaces the file at name with bytes, never in place: they go to a new file beside it, which is
// synced and then renamed over the old one, so that a full disk or a power loss leaves the old
// file whole and no temporary behind. A new file gets the permissions a plain create gives it; a
// replaced one keeps its mode (and owner) where the system allows. Through a symbolic link on
// Linux the file it leads to is replaced and the link stays (on Windows the link itself is
// replaced). A FIFO or a device is written where it stands (one that can not be synced counts as
// written).
// NotOpened: the file or its folder refused to be written; NotWritten: the bytes did not get
// onto the disk or into place.
WriteOutcome ReplaceContents(const std::string& name, std::span<const uint8_t> bytes);

}  // namespace platform
