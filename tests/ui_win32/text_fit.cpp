#include "text_fit.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <sstream>

#include "ui_win32/wide_text.h"

namespace win32_test {

std::string Describe(const RECT& rect) {
  std::ostringstream text;
  text << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
  return text.str();
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

namespace {

// The text a control shows, measured as the control draws it: in its own font, broken into
// lines at width when it wraps.
class TextMeasure {
 public:
  explicit TextMeasure(HWND control)
      : control_(control),
        dc_(GetDC(control)),
        previous_(
            SelectObject(dc_, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))) {}
  ~TextMeasure() {
    SelectObject(dc_, previous_);
    ReleaseDC(control_, dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  SIZE Line(const std::wstring& text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  SIZE Wrapped(const std::wstring& text, LONG width) const {
    RECT rect{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return {rect.right, rect.bottom};
  }
  // Half a digit's width: what a check box leaves between its box and its text.
  LONG HalfDigit() const {
    INT width = 0;
    GetCharWidth32W(dc_, L'0', L'0', &width);
    return width / 2;
  }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ previous_;
};

// The part of a control that its text may take: all of a static text; a button's face inside
// its edges and its text margins; a check box's room beside its box; a drop-down list's field.
RECT TextRoom(HWND control, ControlKind kind, const TextMeasure& measure) {
  RECT room;
  GetClientRect(control, &room);
  switch (kind) {
    case ControlKind::PushButton: {
      RECT margin{};
      SendMessageW(control, BCM_GETTEXTMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
      const int edge = GetSystemMetrics(SM_CXEDGE);
      room.left += edge + margin.left;
      room.right -= edge + margin.right;
      break;
    }
    case ControlKind::CheckBox:
      room.left += GetSystemMetrics(SM_CXMENUCHECK) + measure.HalfDigit();
      break;
    case ControlKind::DropDownList: {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      GetComboBoxInfo(control, &info);
      room = info.rcItem;
      break;
    }
    default:
      break;
  }
  return room;
}

}  // namespace

void ExpectTextFits(HWND control, ControlKind kind, bool wrapped, const std::string& text,
                    const std::string& where) {
  const TextMeasure measure(control);
  const RECT room = TextRoom(control, kind, measure);
  const LONG width = room.right - room.left;
  const LONG height = room.bottom - room.top;
  const std::wstring wide = Widen(text);
  const SIZE size = wrapped ? measure.Wrapped(wide, width) : measure.Line(wide);
  EXPECT_LE(size.cx, width) << where << " \"" << text << "\"";
  if (kind != ControlKind::DropDownList) {  // a closed list is as high as its font needs
    EXPECT_LE(size.cy, height) << where << " \"" << text << "\"";
  }
}

void ExpectTextFits(HWND control, const ControlEntry& entry, const std::string& text,
                    const std::string& where) {
  ExpectTextFits(control, entry.kind, (entry.flags & kWrapped) != 0, text, where);
}

bool HoldsText(ControlKind kind) {
  return kind == ControlKind::Text || kind == ControlKind::PushButton ||
         kind == ControlKind::CheckBox;
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT item = 0; item < count; ++item) {
    std::wstring text(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(Narrow(text));
  }
  return items;
}

}  // namespace win32_test
