#pragma once

#include <optional>
#include <string>

// Writes that did not finish, remembered per adapter across runs of the tool. The burn writes
// the flash in address order: a burn cut off (the power gone, the cable pulled, the tool ended)
// leaves the chunk under way with its new header, whose CRC the box then reports as the
// image's, over data that is half old. Nothing the box says tells such a chunk apart, so a write
// is entered here before its burn starts, and struck out once a whole image has been burnt (and
// read back, when asked); while an entry stands, no run trusts the box's table.
class WriteJournal {
 public:
  // The journal in folder (a file name as the program keeps them), one file per adapter that has
  // an unfinished write.
  explicit WriteJournal(std::string folder) : folder_(std::move(folder)) {}
  // The user's own: under the state folder ($XDG_STATE_HOME/stbflash/unfinished-writes,
  // %LOCALAPPDATA%\stbflash\unfinished-writes); nothing when the system names no such folder.
  static std::optional<WriteJournal> ForUser();

  // Enters a write on the adapter (AdapterIdentity); port names it for people. False when the
  // entry could not be written.
  bool Enter(const std::string& adapter, const std::string& port);
  void StrikeOut(const std::string& adapter);
  // Whether the last write on the adapter did not finish.
  bool Stands(const std::string& adapter) const;

 private:
  std::string EntryFor(const std::string& adapter) const;

  std::string folder_;
};
