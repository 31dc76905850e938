#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/dialog_template.h"

// A window built from a control table, whose messages go to the object. The object outlives
// its window.
class DialogWindow {
 public:
  explicit DialogWindow(const DialogTemplate& table) : table_(table) {}
  virtual ~DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Null before the window exists and after it has gone; any thread may ask.
  HWND Window() const { return window_.load(); }
  HWND Control(int32_t id) const { return GetDlgItem(Window(), id); }

  std::string Text(int32_t id) const;
  void SetText(int32_t id, std::string_view utf8) const;
  void SetWideText(int32_t id, const std::wstring& text) const;
  void Show(int32_t id, bool shown) const;
  void Enable(int32_t id, bool enabled) const;
  bool Checked(int32_t id) const;
  // The control's bar at the percentage, and its label reading it.
  void ShowPercent(int32_t bar, int32_t label, int32_t percent) const;
  void ShowWindow(bool shown) const;

 protected:
  // A child of parent, hidden, known to the parent by the table's number; the window is
  // created and initialised when this returns.
  void CreateChild(HWND parent, DWORD exStyle);
  // A modal window owned by owner, until it ends.
  INT_PTR RunModal(HWND owner, DWORD style, DWORD exStyle);

  // Messages of the window after its creation; as a dialog procedure's result.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const DialogTemplate& table_;
  std::atomic<HWND> window_{nullptr};
};
