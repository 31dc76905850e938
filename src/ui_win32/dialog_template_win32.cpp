#include "ui_win32/dialog_template_win32.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "resources/dialog_templates.h"
#include "ui_win32/picture_resources.h"
#include "ui_win32/wide_text.h"

namespace {

// The two marks of an extended template: its version and the word that tells it from a plain
// one.
constexpr WORD kExtendedVersion = 1;
constexpr WORD kExtendedSignature = 0xFFFF;
// A name field that holds a resource number instead of a text starts with this word.
constexpr WORD kOrdinalMark = 0xFFFF;

class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const std::wstring& text) {
    for (const wchar_t character : text) {
      Word(static_cast<WORD>(character));
    }
    Word(0);
  }
  void Ordinal(WORD number) {
    Word(kOrdinalMark);
    Word(number);
  }
  // Every control's entry starts on a four-byte boundary.
  void AlignToDword() {
    if (words_.size() % 2 != 0) {
      Word(0);
    }
  }
  void Rect(const DialogRect& rect) {
    for (const int32_t value : {rect.x, rect.y, rect.width, rect.height}) {
      Word(static_cast<WORD>(static_cast<int16_t>(value)));
    }
  }
  std::vector<WORD> Take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

bool IsIcon(const ControlEntry& control) {
  return control.kind == ControlKind::Picture && std::strcmp(control.caption, kAppIconPath) == 0;
}

WORD PictureNumber(const ControlEntry& control) {
  return IsIcon(control) ? STBFLASH_APP_ICON : STBFLASH_SIDE_PICTURE;
}

DWORD KindStyle(const ControlEntry& control) {
  switch (control.kind) {
    case ControlKind::Picture:
      return IsIcon(control) ? SS_ICON : SS_BITMAP | SS_REALSIZECONTROL;
    case ControlKind::Text:
      return SS_LEFT | SS_NOPREFIX;
    case ControlKind::PushButton:
      return WS_TABSTOP |
             ((control.flags & kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    case ControlKind::CheckBox:
      return WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::GroupBox:
      return BS_GROUPBOX;
    case ControlKind::DropDownList:
      return WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    case ControlKind::ReportList:
      return WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER |
             LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    case ControlKind::TextField:
      return WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL |
             ((control.flags & kReadOnly) != 0 ? ES_READONLY : 0);
    case ControlKind::ProgressBar:
      return WS_BORDER | PBS_SMOOTH;
  }
  return 0;
}

void WriteControl(TemplateWriter& writer, const ControlEntry& control) {
  writer.AlignToDword();
  writer.Dword(0);  // help id
  writer.Dword(0);  // extended style
  writer.Dword(ControlStyle(control));
  writer.Rect(control.rect);
  writer.Dword(static_cast<DWORD>(control.id));
  writer.Text(ControlClass(control.kind));
  if (control.kind == ControlKind::Picture) {
    writer.Ordinal(PictureNumber(control));
  } else {
    writer.Text(Widen(control.caption));
  }
  writer.Word(0);  // no creation data
}

}  // namespace

const wchar_t* ControlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::Picture:
    case ControlKind::Text:
      return L"Static";
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
      return L"Button";
    case ControlKind::DropDownList:
      return L"ComboBox";
    case ControlKind::ReportList:
      return WC_LISTVIEWW;
    case ControlKind::TextField:
      return L"Edit";
    case ControlKind::ProgressBar:
      return PROGRESS_CLASSW;
  }
  return L"Static";
}

DWORD ControlStyle(const ControlEntry& control) {
  // A control leaves out what lies above it, so that the upload panel laid over the port page
  // is not painted over by the page's own controls.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | KindStyle(control);
  if ((control.flags & kHidden) == 0) {
    style |= WS_VISIBLE;
  }
  if ((control.flags & kDisabled) != 0) {
    style |= WS_DISABLED;
  }
  return style;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog, DWORD style, DWORD exStyle) {
  TemplateWriter writer;
  writer.Word(kExtendedVersion);
  writer.Word(kExtendedSignature);
  writer.Dword(0);  // help id
  writer.Dword(exStyle);
  // The shell font: the face the table names is then the system's dialog font, which the
  // system scales to the point size, so every template gets the same dialog units.
  writer.Dword(style | DS_SHELLFONT);
  writer.Word(static_cast<WORD>(dialog.controls.size()));
  writer.Rect({0, 0, dialog.width, dialog.height});
  writer.Word(0);  // no menu
  writer.Word(0);  // the system's dialog class
  writer.Text(Widen(dialog.caption));
  writer.Word(static_cast<WORD>(dialog.pointSize));
  writer.Word(FW_NORMAL);
  writer.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // not italic; the character set
  writer.Text(Widen(dialog.fontFace));
  for (const ControlEntry& control : dialog.controls) {
    WriteControl(writer, control);
  }
  return writer.Take();
}

void LowerGroupBoxes(HWND dialog, const DialogTemplate& table) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  for (size_t index = 0; index < table.controls.size() && index < controls.size(); ++index) {
    if (table.controls[index].kind == ControlKind::GroupBox) {
      SetWindowPos(controls[index], HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

void CheckInitialBoxes(HWND dialog, const DialogTemplate& table) {
  for (const ControlEntry& control : table.controls) {
    if (control.kind == ControlKind::CheckBox && (control.flags & kChecked) != 0) {
      CheckDlgButton(dialog, control.id, BST_CHECKED);
    }
  }
}
