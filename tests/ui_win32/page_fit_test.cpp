// The wizard as the system lays it out: each page and the upload panel inside the frame's room
// above its buttons, each control inside its page, and each text the wizard shows as wide and
// as high as the control it stands in allows, measured with the control's own font.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lineless_frame.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/later_texts.h"
#include "ui_win32/wide_text.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"

namespace win32_test {
namespace {

struct Page {
  int32_t id;
  const DialogTemplate& table;
};

const Page kPages[] = {{kPortPageId, kPortPageTemplate},
                       {kChunkPageId, kChunkPageTemplate},
                       {kProgressPageId, kProgressPageTemplate},
                       {kUploadPanelId, kUploadPanelTemplate}};

std::string Describe(const RECT& rect) {
  std::ostringstream text;
  text << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
  return text.str();
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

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

// The entry of the control with this id in a page's table.
const ControlEntry* EntryOf(int32_t page, int32_t id) {
  for (const Page& candidate : kPages) {
    for (const ControlEntry& entry : candidate.table.controls) {
      if (candidate.id == page && entry.id == id) {
        return &entry;
      }
    }
  }
  return nullptr;
}

void ExpectTextFits(HWND control, const ControlEntry& entry, const std::string& text,
                    const std::string& where) {
  const ControlKind kind = entry.kind;
  const bool wrapped = (entry.flags & kWrapped) != 0;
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

// The frame's client area above its buttons, which each page covers.
RECT PageArea(HWND frame) {
  RECT area;
  GetClientRect(frame, &area);
  for (const int32_t button : {kBackButton, kNextButton, kCancelButton}) {
    area.bottom = std::min(area.bottom, InDialog(frame, GetDlgItem(frame, button)).top);
  }
  return area;
}

using PageFitTest = LinelessFrameTest;

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// One font, so that a dialog unit is as long on every page as on the frame.
TEST_F(PageFitTest, TheFrameAndEveryPageShareOneFont) {
  const LOGFONTW frame = FontOf(frame_->Frame());
  for (const Page& page : kPages) {
    const LOGFONTW font = FontOf(frame_->Page(page.id));
    EXPECT_EQ(font.lfHeight, frame.lfHeight) << page.id;
    EXPECT_EQ(Narrow(font.lfFaceName), Narrow(frame.lfFaceName)) << page.id;
  }
}

TEST_F(PageFitTest, EveryPageAndTheUploadPanelLieAboveTheFramesButtons) {
  const RECT area = PageArea(frame_->Frame());
  for (const Page& page : kPages) {
    const RECT placed = InDialog(frame_->Frame(), frame_->Page(page.id));
    EXPECT_TRUE(Inside(placed, area))
        << page.id << ": " << Describe(placed) << " outside " << Describe(area);
  }
}

TEST_F(PageFitTest, EveryControlLiesInsideItsPage) {
  for (const Page& page : kPages) {
    const HWND window = frame_->Page(page.id);
    RECT client;
    GetClientRect(window, &client);
    const std::vector<HWND> children = TableControls(window, page.table);
    ASSERT_EQ(children.size(), page.table.controls.size()) << page.id;
    for (size_t index = 0; index < page.table.controls.size(); ++index) {
      const RECT placed = InDialog(window, children[index]);
      EXPECT_TRUE(Inside(placed, client))
          << page.id << "/" << page.table.controls[index].caption << ": " << Describe(placed)
          << " outside " << Describe(client);
    }
  }
}

// Every caption of the tables, in the font the system gave its control.
TEST_F(PageFitTest, EveryCaptionFitsItsControl) {
  const Page frame{kFrameDialogId, kFrameTemplate};
  std::vector<Page> dialogs(std::begin(kPages), std::end(kPages));
  dialogs.push_back(frame);
  for (const Page& dialog : dialogs) {
    const HWND window = dialog.id == kFrameDialogId ? frame_->Frame() : frame_->Page(dialog.id);
    const std::vector<HWND> children = TableControls(window, dialog.table);
    ASSERT_EQ(children.size(), dialog.table.controls.size()) << dialog.id;
    for (size_t index = 0; index < dialog.table.controls.size(); ++index) {
      const ControlEntry& entry = dialog.table.controls[index];
      if (HoldsText(entry.kind) && *entry.caption != '\0') {
        ExpectTextFits(children[index], entry, entry.caption,
                       std::to_string(dialog.id) + "/" + std::to_string(entry.id));
      }
    }
  }
}

// The texts the wizard puts into its controls while it runs, and the items of the drop-down
// lists, each in full in the closed list.
TEST_F(PageFitTest, EveryTextShownLaterFitsItsControl) {
  for (const test_support::LaterTexts& later : test_support::WizardLaterTexts()) {
    const std::string where = std::to_string(later.dialog) + "/" + std::to_string(later.control);
    const ControlEntry* entry = EntryOf(later.dialog, later.control);
    ASSERT_NE(entry, nullptr) << where;
    for (const std::string& text : later.texts) {
      ExpectTextFits(frame_->Control(later.dialog, later.control), *entry, text, where);
    }
  }
  for (const int32_t id : {kPortList, kBaudList, kParityList}) {
    const HWND list = frame_->Control(kPortPageId, id);
    std::vector<std::string> items = ListItems(list);
    EXPECT_FALSE(items.empty()) << id;
    if (id == kBaudList) {
      items.push_back(test_support::kAutoRateText);
    }
    for (const std::string& item : items) {
      ExpectTextFits(list, *EntryOf(kPortPageId, id), item, "list " + std::to_string(id));
    }
  }
}

}  // namespace
}  // namespace win32_test
