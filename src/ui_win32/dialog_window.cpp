/*
 * Common base of the Win32 dialogs: CreateChild or RunModal turns the subclass's control table
 * into an in-memory template and passes this along. The shared Procedure takes the object up at
 * WM_INITDIALOG, finds it through DWLP_USER for later messages and drops it at WM_NCDESTROY.
 */
#include "ui_win32/dialog_window.h"

#include <commctrl.h>

#include "ui_win32/dialog_template_win32.h"
#include "ui_win32/wide_text.h"
#include "wizard/wizard_pages.h"

namespace {

// Never the program's own: resources are looked for in the program file.
HINSTANCE Program() {
  return GetModuleHandleW(nullptr);
}

}  // namespace

std::string DialogWindow::Text(int32_t id) const {
  const HWND control = Control(id);
  // One extra character for the terminating null; the resize then keeps only what GetWindowTextW
  // copied, which is zero when it fails.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void DialogWindow::SetText(int32_t id, std::string_view utf8) const {
  SetWideText(id, Widen(utf8));
}

void DialogWindow::SetWideText(int32_t id, const std::wstring& text) const {
  SetDlgItemTextW(Window(), id, text.c_str());
}

void DialogWindow::Show(int32_t id, bool shown) const {
  ::ShowWindow(Control(id), shown ? SW_SHOW : SW_HIDE);
}

void DialogWindow::Enable(int32_t id, bool enabled) const {
  EnableWindow(Control(id), enabled ? TRUE : FALSE);
}

bool DialogWindow::Checked(int32_t id) const {
  return IsDlgButtonChecked(Window(), id) == BST_CHECKED;
}

void DialogWindow::ShowPercent(int32_t bar, int32_t label, int32_t percent) const {
  SendMessageW(Control(bar), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  SetText(label, PercentText(percent));
}

void DialogWindow::ShowWindow(bool shown) const {
  ::ShowWindow(Window(), shown ? SW_SHOW : SW_HIDE);
}

void DialogWindow::CreateChild(HWND parent, DWORD exStyle) {
  const std::vector<WORD> words = BuildDialogTemplate(table_, WS_CHILD | DS_CONTROL, exStyle);
  const HWND window =
      CreateDialogIndirectParamW(Program(), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), parent,
                                 Procedure, reinterpret_cast<LPARAM>(this));
  // An extended template has no id field for the dialog itself, so the table's id is given to the
  // window afterwards, letting the parent reach it by id.
  SetWindowLongPtrW(window, GWLP_ID, table_.id);
  // The system puts the client area at the template's origin, and a client edge above and left
  // of the parent's client area, where it is cut off: the whole window goes there instead.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DialogWindow::RunModal(HWND owner, DWORD style, DWORD exStyle) {
  const std::vector<WORD> words = BuildDialogTemplate(table_, style, exStyle);
  return DialogBoxIndirectParamW(Program(), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner,
                                 Procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the this passed to the create call; it is kept in DWLP_USER, and the group boxes
    // are lowered and the initial ticks set before the subclass sees the message.
    auto* self = reinterpret_cast<DialogWindow*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_.store(window);
    LowerGroupBoxes(window, self->table_);
    CheckInitialBoxes(window, self->table_);
  }
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) {
    return FALSE;  // before the dialog's first own message
  }
  const INT_PTR result = self->OnMessage(message, wParam, lParam);
  // The subclass has already had the message; afterwards the window is gone, so both the object's
  // handle and the window's pointer are cleared.
  if (message == WM_NCDESTROY) {
    self->window_.store(nullptr);
    SetWindowLongPtrW(window, DWLP_USER, 0);
  }
  return result;
}
