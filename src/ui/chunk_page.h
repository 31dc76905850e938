#pragma once

#include <QFrame>
#include <QIcon>
#include <QPoint>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "image/settings.h"
#include "ui/dialog_builder.h"
#include "workflow/upgrade_job.h"

// The wizard's second page: a whole image file ("Update All Chunk" ticked) or a file of its
// own for each chosen chunk of the target's list.
class ChunkPage final : public QFrame {
 public:
  // settings: the loaded setting.txt (bootloader option, masked chunks).
  ChunkPage(QWidget& parent, DialogService& dialogs, const UpgradeSettingsRecord& settings);

  // Lists the target's chunks, leaving out the masked ones, and drops every earlier choice. An
  // image chosen for one chunk must carry bootVersion. False (and the list unchanged) when
  // there are no chunks.
  bool FillChunkList(const ChunkInfo* chunks, int32_t count, const BootVersionText& bootVersion);
  // Marks a list item as having a file (tick, "name:    path") or not (page symbol, name; the
  // chunk's file is forgotten).
  void SetItemChosen(int32_t position, bool chosen);
  // Position of the selected item; -1 when none is.
  int32_t SelectedItem() const;
  // Takes the controls' state; false, after telling the user, when the choice is incomplete.
  bool ValidateSelection();
  // The choice as the last ValidateSelection took it, for the download.
  ChunkChoice Choice() const;

  void OnOpenFile();
  void OnCancelSelect();
  void OnMenuCommand(int32_t command);
  void OnBrowse();

  QTreeWidget& List() const;
  const std::vector<ChunkSelection>& Selections() const { return selections_; }
  const DialogControls& Controls() const { return controls_; }

 private:
  void OnUpdateAllClicked(bool ticked);
  void OnListContextMenu(const QPoint& at);
  std::vector<int32_t> ItemChunkIndices() const;
  QString ChunkText(int32_t index) const;

  DialogService& dialogs_;
  const UpgradeSettingsRecord& settings_;
  DialogControls controls_;
  std::array<QIcon, 2> icons_;
  const ChunkInfo* chunks_ = nullptr;
  int32_t chunkCount_ = 0;
  BootVersionText bootVersion_{};
  std::vector<ChunkSelection> selections_;
  bool updateAllChunks_ = true;
  bool includeBootloader_ = false;
  std::string imagePath_;
};
