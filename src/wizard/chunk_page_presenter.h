#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "image/settings.h"
#include "protocol/target_info.h"
#include "wizard/views.h"
#include "workflow/upgrade_job.h"

// The chunk page: a whole image file ("Update All Chunk" ticked) or a file of its own for each
// chosen chunk of the target's list, and whether to verify after the burn.
class ChunkPagePresenter {
 public:
  // settings: the loaded setting.txt (bootloader option, masked chunks, the verify choice, and
  // where that choice is remembered).
  ChunkPagePresenter(ChunkPageView& view, DialogService& dialogs,
                     const UpgradeSettingsRecord& settings);

  // The page as it opens: "Update All Chunk" ticked, no image, the verify box as remembered.
  void Start();
  // Lists the target's chunks, leaving out the masked ones, and drops every earlier choice; an
  // image chosen for one chunk must carry the target's bootloader version. A target without
  // chunks leaves the list as it was.
  void FillChunkList(const UpgradeJob& connected);

  void OnUpdateAllClicked(bool ticked);
  void OnIncludeBootClicked(bool ticked);
  // Remembered in setting.txt for the next time; a file that can not be rewritten only forgets
  // it.
  void OnVerifyClicked(bool ticked);
  // "...": asks for the image file.
  void OnBrowse();
  // "Open File" (or a double click) on the item at position: asks for the chunk's file, checks
  // it and takes it, or says why not; -1: no item is selected.
  void OnOpenFile(int32_t position);
  // "Cancel Select" on the item at position: the chunk's file is forgotten.
  void OnCancelSelect(int32_t position);

  // The choice for a download; nothing, after telling the user, when it is incomplete.
  std::optional<ChunkChoice> ValidateSelection() const;

  const std::vector<ChunkSelection>& Selections() const { return selections_; }

 private:
  // The chunk index the item at position stands for; nothing when there is no such item.
  std::optional<size_t> ChunkAt(int32_t position) const;
  ChunkListItem ItemFor(size_t chunk) const;

  ChunkPageView& view_;
  DialogService& dialogs_;
  const UpgradeSettingsRecord& settings_;
  std::vector<ChunkInfo> chunks_;
  BootVersionText bootVersion_{};
  std::vector<ChunkSelection> selections_;
  std::vector<int32_t> items_;  // the chunk index of each list item
  bool updateAllChunks_ = true;
  bool includeBootloader_ = false;
  bool verifyAfterBurn_ = false;
  std::string imagePath_;
};
