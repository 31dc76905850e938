#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "image/settings.h"
#include "ui_win32/dialog_window.h"
#include "workflow/upgrade_job.h"

// The wizard's second page: a whole image file ("Update All Chunk" ticked) or a file of its
// own for each chosen chunk of the target's list.
class ChunkPage final : public DialogWindow {
 public:
  // settings: the loaded setting.txt (bootloader option, masked chunks).
  ChunkPage(DialogService& dialogs, const UpgradeSettingsRecord& settings);

  // The page's window, hidden, in the frame.
  void Create(HWND frame);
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
  void OnBrowse();

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetUpList();
  void OnCommand(int32_t id);
  // True when the page handled the notification.
  bool OnListNotification(const NMHDR& notification);
  void ShowMenu();
  void OnUpdateAllClicked();
  void SetItem(int32_t position, const std::wstring& text, int32_t image);
  std::vector<int32_t> ItemChunkIndices() const;
  std::wstring ChunkText(int32_t index) const;

  DialogService& dialogs_;
  const UpgradeSettingsRecord& settings_;
  const ChunkInfo* chunks_ = nullptr;
  int32_t chunkCount_ = 0;
  BootVersionText bootVersion_{};
  std::vector<ChunkSelection> selections_;
  bool updateAllChunks_ = true;
  bool includeBootloader_ = false;
  std::string imagePath_;
};
