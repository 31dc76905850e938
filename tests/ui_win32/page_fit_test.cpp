// The wizard as the system lays it out: each page and the upload panel inside the frame's room
// above its buttons, each control inside its page, and each text the wizard shows as wide and
// as high as the control it stands in allows, measured with the control's own font.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lineless_frame.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/later_texts.h"
#include "text_fit.h"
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
