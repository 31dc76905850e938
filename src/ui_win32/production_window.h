#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "ui_win32/dialog_window.h"
#include "ui_win32/window_ui_thread.h"
#include "wizard/production_presenter.h"

// The production bench as a native window: the job's fields above, one tile a port in the
// middle, coloured by its state so that it can be read from across the room, Start and Stop
// below. Modal over its owner; Close and the close box stop a run and wait for a burn under
// way.
class ProductionWindow final : public DialogWindow, public ProductionView {
 public:
  ProductionWindow(DialogService& dialogs, UpgradeSettingsRecord settings,
                   std::vector<ProductionPort> ports);
  ~ProductionWindow() override;

  // The scroll bar of the tiles' rows; null while they are all in sight.
  HWND RowBar() const { return rowBar_; }

  // Runs the window modally on the calling thread until it closes.
  void Run(HWND owner);

  // A tile's windows, by the port's place in the list; null past the last port. Eight are in
  // sight at once; the rows of more scroll.
  HWND TileCheckBox(size_t port) const;
  HWND TileStateText(size_t port) const;
  HWND TileDetail(size_t port) const;
  HWND TileCounts(size_t port) const;

  void ShowPorts(const std::vector<ProductionPort>& ports) override;
  void ShowTile(size_t port, const Tile& tile) override;
  void ShowJob(const ProductionJob& job) override;
  void ShowRunning(bool running) override;
  void ShowProblem(const std::string& text) override;

 private:
  struct TileWindows {
    HWND check = nullptr;
    HWND state = nullptr;
    HWND detail = nullptr;
    HWND counts = nullptr;
    TileState shown = TileState::Waiting;
  };

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnInit();
  void MakeFontAndBrushes();
  void FillLists() const;
  bool OnCommand(WORD id, WORD code);
  void OnBrowse(int32_t id);
  void OnJobFile(int32_t id);
  void Close();
  // The job as the fields hold it, given to the presenter.
  void PushJob();
  ProductionJob JobOfFields() const;
  void EnableJobFields(bool enabled) const;
  void ChooseListItem(int32_t list, const std::string& text) const;
  std::string ListChoice(int32_t list) const;
  void DestroyTiles();
  void MakeTile(size_t port, const ProductionPort& row);
  int32_t TileRows() const;
  RECT TileArea() const;
  void MakeRowBar();
  void ScrollRows(WORD request);
  void LayOutTiles() const;
  const TileWindows* TileOf(HWND control) const;
  INT_PTR ColourTile(HDC dc, HWND control) const;

  DialogService& dialogs_;
  const UpgradeSettingsRecord settings_;
  const std::vector<ProductionPort> ports_;
  WindowUiThread ui_;
  std::vector<TileWindows> tiles_;
  HWND rowBar_ = nullptr;  // when there are more rows of tiles than in sight
  int32_t firstRow_ = 0;   // the first row in sight
  HFONT stateFont_ = nullptr;
  std::map<uint32_t, HBRUSH> brushes_;  // one a colour of the tiles' table
  bool showingJob_ = false;             // the fields change from the job, not from the user
  bool running_ = false;
  // Last: it goes first, waiting for a run under way while the window's parts still exist.
  std::optional<ProductionPresenter> presenter_;
};
