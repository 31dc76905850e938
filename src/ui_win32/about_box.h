#pragma once

#include "ui_win32/dialog_window.h"

// The About box: the icon, the tool's name and version, and "ok"; "ok", Enter, Escape and the
// close box all close it.
class AboutBox final : public DialogWindow {
 public:
  AboutBox();
  void Run(HWND owner);

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
