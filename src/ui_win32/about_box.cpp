/*
 * Runs the About box as a modal popup with caption, system menu and centred frame, ending it on OK
 * or Cancel.
 */
#include "ui_win32/about_box.h"

#include "resources/dialog_templates.h"

AboutBox::AboutBox() : DialogWindow(kAboutTemplate) {}

void AboutBox::Run(HWND owner) {
  RunModal(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0);
}

INT_PTR AboutBox::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    return TRUE;  // the focus on "ok"
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The command's id becomes the dialog's result.
    EndDialog(Window(), LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
