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

// Whether the file can be written, found out without touching what it holds: a job that fails
// must not cost the user the file they chose to replace. created tells whether this made the
// file. A FIFO or a device is opened without waiting and never as a terminal.
bool CanWrite(const std::string& name, bool& created);

// Removes the file when it is an empty regular file: one that CanWrite made for a job that then
// failed, which must not be left behind looking like a result.
void RemoveEmptyFile(const std::string& name);

// The folder a user's own configuration lives in: $XDG_CONFIG_HOME, else ~/.config on Linux;
// nothing where the system has no such convention the tool follows (Windows).
std::optional<std::string> UserConfigFolder();

enum class WriteResult { Written, NotOpened, NotWritten };

// Replaces what an existing file holds with bytes, and makes sure they are on the disk before
// it returns Written (a file that can not be synced, such as a device, counts as written).
WriteResult ReplaceContents(const std::string& name, std::span<const uint8_t> bytes);

}  // namespace platform
