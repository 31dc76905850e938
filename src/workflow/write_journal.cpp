/*
 * Keeps one small file per adapter in a folder. Enter creates the folder and writes the file,
 * StrikeOut deletes it, and Stands checks whether it is there. The file's name is a hash of the
 * adapter's identity, so any text gives a name of hex digits only. Filesystem errors never throw:
 * Enter turns them into false, and StrikeOut and Stands ignore them.
 */
#include "workflow/write_journal.h"

#include <filesystem>
#include <span>

#include "image/sha256.h"
#include "platform/files.h"

namespace {

// An entry's file is named after the adapter's identity, which may be any text.
std::string EntryName(const std::string& adapter) {
  // The first 32 hex digits (128 bits) of the SHA-256 of the identity stay the same across runs.
  // Separators, spaces or non-ASCII bytes in the identity never reach the file system, and one
  // identity always finds its own entry.
  Sha256 sha;
  sha.Update(std::span(reinterpret_cast<const uint8_t*>(adapter.data()), adapter.size()));
  return HexDigest(sha.Finish()).substr(0, 32) + ".unfinished";
}

}  // namespace

std::optional<WriteJournal> WriteJournal::ForUser() {
  // No state folder means no journal at all, so a caller gets nothing rather than a journal in
  // some default place.
  const std::optional<std::string> state = platform::UserStateFolder();
  if (!state) {
    return std::nullopt;
  }
  return WriteJournal(*state + "/stbflash/unfinished-writes");
}

std::string WriteJournal::EntryFor(const std::string& adapter) const {
  return folder_ + "/" + EntryName(adapter);
}

bool WriteJournal::Enter(const std::string& adapter, const std::string& port) {
  std::error_code error;
  // The folder must exist before ReplaceContents writes into it. If the folder already exists,
  // that is not an error.
  std::filesystem::create_directories(platform::FilePath(folder_), error);
  if (error) {
    return false;
  }
  // The text is for a person who opens the file; Stands only asks whether the file exists, never
  // what it holds.
  const std::string entry = "adapter " + adapter + "\nport " + port + "\n";
  return platform::ReplaceContents(EntryFor(adapter),
                                   std::span(reinterpret_cast<const uint8_t*>(entry.data()),
                                             entry.size())) == platform::WriteResult::Written;
}

void WriteJournal::StrikeOut(const std::string& adapter) {
  // Deleting an entry that is not there is not an error. If the delete fails, the entry stays and
  // later runs still see the write as unfinished.
  std::error_code ignored;
  std::filesystem::remove(platform::FilePath(EntryFor(adapter)), ignored);
}

bool WriteJournal::Stands(const std::string& adapter) const {
  std::error_code ignored;
  // With an error_code, exists returns false on error, so a folder that cannot be read counts as
  // having no entry.
  return std::filesystem::exists(platform::FilePath(EntryFor(adapter)), ignored);
}
