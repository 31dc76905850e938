#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui_win32/dialog_window.h"
#include "wizard/chunk_page_presenter.h"
#include "wizard/views.h"

// The wizard's second page: a whole image file ("Update All Chunk" ticked) or a file of its
// own for each chosen chunk of the target's list.
class ChunkPage final : public DialogWindow, public ChunkPageView {
 public:
  ChunkPage();

  // The page's window, hidden, in the frame, with what the user does on it going to chunks.
  void Create(HWND frame, ChunkPagePresenter& chunks);

  void ShowChunks(const std::vector<ChunkListItem>& items) override;
  void ShowChunk(int32_t position, const ChunkListItem& item) override;
  void ShowWholeImageMode(bool wholeImage) override;
  void ShowIncludeBootBox(bool shown, bool ticked) override;
  void ShowImagePath(const std::string& path) override;
  void TickVerify(bool ticked) override;

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SetUpList();
  // Position of the selected item; -1 when none is.
  int32_t SelectedItem() const;
  void OnCommand(int32_t id);
  // True when the page handled the notification.
  bool OnListNotification(const NMHDR& notification);
  void ShowMenu();
  void SetItem(UINT message, int32_t position, const ChunkListItem& item);

  ChunkPagePresenter* chunks_ = nullptr;
};
