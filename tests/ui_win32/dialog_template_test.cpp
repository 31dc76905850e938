// The windows the dialog manager builds from the in-memory templates: every control of every
// table with its class, style, caption, state and rectangle in the dialog's own units, and the
// file dialogs' filter form.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lineless_frame.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui_win32/wide_text.h"
#include "ui_win32/win32_dialogs.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"

namespace win32_test {
namespace {

struct KindWindow {
  ControlKind kind;
  const wchar_t* windowClass;
  DWORD styleMask;  // the style bits that tell this kind of control
  DWORD style;
};

constexpr KindWindow kKinds[] = {
    {ControlKind::Picture, L"Static", SS_TYPEMASK, SS_BITMAP},
    {ControlKind::Text, L"Static", SS_TYPEMASK, SS_LEFT},
    {ControlKind::PushButton, L"Button", BS_TYPEMASK, BS_PUSHBUTTON},
    {ControlKind::CheckBox, L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX},
    {ControlKind::GroupBox, L"Button", BS_TYPEMASK, BS_GROUPBOX},
    {ControlKind::DropDownList, L"ComboBox", CBS_DROPDOWNLIST, CBS_DROPDOWNLIST},
    {ControlKind::ReportList, L"SysListView32",
     LVS_TYPEMASK | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
    {ControlKind::TextField, L"Edit", ES_READONLY | ES_AUTOHSCROLL, ES_READONLY | ES_AUTOHSCROLL},
    {ControlKind::ProgressBar, L"msctls_progress32", PBS_SMOOTH, PBS_SMOOTH},
};

const KindWindow& WindowOf(ControlKind kind) {
  for (const KindWindow& entry : kKinds) {
    if (entry.kind == kind) {
      return entry;
    }
  }
  throw std::logic_error("a kind of control without its window");
}

void ExpectBuiltFromTable(HWND dialog, const DialogTemplate& table) {
  const std::vector<HWND> children = TableControls(dialog, table);
  ASSERT_EQ(children.size(), table.controls.size()) << table.id;
  for (size_t index = 0; index < table.controls.size(); ++index) {
    const ControlEntry& entry = table.controls[index];
    const HWND control = children[index];
    const std::string where =
        std::to_string(table.id) + "/" + std::to_string(entry.id) + " " + entry.caption;
    const KindWindow& kind = WindowOf(entry.kind);
    wchar_t windowClass[64] = {};
    GetClassNameW(control, windowClass, 64);
    EXPECT_EQ(_wcsicmp(windowClass, kind.windowClass), 0) << where;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    const bool icon =
        entry.kind == ControlKind::Picture && std::string(entry.caption) == kAppIconPath;
    const DWORD expectedStyle =
        icon ? SS_ICON : ((entry.flags & kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : kind.style);
    EXPECT_EQ(style & kind.styleMask, expectedStyle) << where;
    EXPECT_EQ(GetDlgCtrlID(control), entry.id == kNoId ? -1 : entry.id) << where;
    // Leaves out what lies above it, such as the upload panel over the port page.
    EXPECT_NE(style & WS_CLIPSIBLINGS, 0u) << where;
    EXPECT_EQ((style & WS_VISIBLE) == 0, (entry.flags & kHidden) != 0) << where;
    EXPECT_EQ((style & WS_DISABLED) != 0, (entry.flags & kDisabled) != 0) << where;
    if (entry.kind == ControlKind::CheckBox) {
      EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED,
                (entry.flags & kChecked) != 0)
          << where;
    }
    if (entry.kind == ControlKind::Picture) {
      EXPECT_NE(SendMessageW(control, icon ? STM_GETICON : STM_GETIMAGE, IMAGE_BITMAP, 0), 0)
          << where;
    } else if (entry.kind != ControlKind::DropDownList && entry.kind != ControlKind::ReportList &&
               entry.id != kPortDeviceText) {  // the page names the chosen port's device at once
      EXPECT_EQ(TextOf(control), entry.caption) << where;
    }
    // The dialog manager maps the position and the size each on its own.
    RECT origin{entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height};
    MapDialogRect(dialog, &origin);
    const RECT actual = InDialog(dialog, control);
    EXPECT_EQ(actual.left, origin.left) << where;
    EXPECT_EQ(actual.top, origin.top) << where;
    // An icon takes its own size; a drop-down list's height in the table is the open list's.
    if (!icon) {
      EXPECT_EQ(actual.right - actual.left, origin.right) << where;
    }
    if (!icon && entry.kind != ControlKind::DropDownList) {
      EXPECT_EQ(actual.bottom - actual.top, origin.bottom) << where;
    }
  }
}

using DialogTemplateTest = LinelessFrameTest;

TEST_F(DialogTemplateTest, EveryWindowHoldsItsTableInItsOwnDialogUnits) {
  ExpectBuiltFromTable(frame_->Frame(), kFrameTemplate);
  const struct {
    int32_t id;
    const DialogTemplate& table;
  } pages[] = {{kPortPageId, kPortPageTemplate},
               {kChunkPageId, kChunkPageTemplate},
               {kProgressPageId, kProgressPageTemplate},
               {kUploadPanelId, kUploadPanelTemplate}};
  for (const auto& page : pages) {
    const HWND window = frame_->Page(page.id);
    ASSERT_NE(window, nullptr) << page.id;
    ExpectBuiltFromTable(window, page.table);
    RECT size{0, 0, page.table.width, page.table.height};
    MapDialogRect(window, &size);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, size.right) << page.id;
    EXPECT_EQ(client.bottom, size.bottom) << page.id;
  }
  // The pages lie on the frame's client area with a sunken edge; the panel on its page without.
  EXPECT_NE(GetWindowLongPtrW(frame_->Page(kPortPageId), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_EQ(GetWindowLongPtrW(frame_->Page(kUploadPanelId), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(DialogTemplateTest, TheSystemMenuOpensTheAboutBox) {
  PostMessageW(frame_->Frame(), WM_SYSCOMMAND, 16, 0);
  HWND about = nullptr;
  ASSERT_TRUE(WaitUntil([&about] {
    // Shown once all its controls exist.
    about = FindWindowW(L"#32770", L"About stbflash");
    return IsWindowVisible(about) != FALSE;
  }));
  ExpectBuiltFromTable(about, kAboutTemplate);
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([about] { return IsWindow(about) == FALSE; }));
  EXPECT_FALSE(frame_->Closed());
}

bool HasVisibleChild(HWND window, const std::function<bool(HWND)>& match) {
  for (const HWND child : ChildrenOf(window)) {
    if (Visible(child) && match(child)) {
      return true;
    }
  }
  return false;
}

// The service's real message boxes: the caption (the program's name when none is given), the
// text, the icon or none, and one OK button that closes the box.
TEST(Win32DialogServiceTest, MessageBoxesShowTheirCaptionTextAndIcon) {
  struct Box {
    MessageBoxText message;
    const wchar_t* caption;
  };
  for (const Box& box :
       {Box{{"Please Select bin file to Upgrade.", "", MessageIcon::Warning}, L"ui_win32_tests"},
        Box{{"Can not open serial port!", "Error", MessageIcon::None}, L"Error"}}) {
    Win32DialogService dialogs;
    std::thread shown([&dialogs, &box] { dialogs.ShowMessage(box.message); });
    HWND window = nullptr;
    const bool opened = WaitUntil([&window, &box] {
      window = FindWindowW(L"#32770", box.caption);
      return IsWindowVisible(window) != FALSE;
    });
    EXPECT_TRUE(opened) << box.message.text;
    if (opened) {
      EXPECT_TRUE(HasVisibleChild(window, [&box](HWND child) {
        return TextOf(child) == box.message.text;
      })) << box.message.text;
      EXPECT_EQ(HasVisibleChild(
                    window, [](HWND child) { return SendMessageW(child, STM_GETICON, 0, 0) != 0; }),
                box.message.icon != MessageIcon::None)
          << box.message.text;
      EXPECT_TRUE(HasVisibleChild(window, [](HWND child) { return GetDlgCtrlID(child) == IDOK; }));
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    shown.join();
  }
}

// The service's real file dialogs: the filter's entries in the type list, the first chosen, no
// read-only box, and the typed name handed back as a full path, with the default extension
// added when saving.
TEST(Win32DialogServiceTest, FileDialogsOfferTheirFiltersAndGiveTheChosenPath) {
  const test_support::TempWorkDir dir;
  std::filesystem::create_directory(dir.Path() / "images");
  std::ofstream(dir.Path() / "images" / "new.abs") << "image";
  struct Ask {
    const wchar_t* title;
    std::function<std::optional<std::string>(DialogService&)> ask;
    const char* typed;
    const char* answer;
    std::vector<std::string> types;
  };
  const std::vector<Ask> asks = {
      {L"Open",
       [](DialogService& dialogs) {
         return dialogs.AskOpenFile("binary File(*.abs) |*.abs|All File(*.*) |*.*|", "Open");
       },
       "new.abs",
       "new.abs",
       {"binary File(*.abs) ", "All File(*.*) "}},
      {L"Save As",
       [](DialogService& dialogs) {
         return dialogs.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
       },
       "dump",
       "dump.abs",
       {"binary File(*.abs) ", "binary File(*.bin) "}},
  };
  for (const Ask& ask : asks) {
    Win32DialogService dialogs;
    std::optional<std::string> answer;
    std::thread asked([&dialogs, &ask, &answer] { answer = ask.ask(dialogs); });
    HWND window = nullptr;
    const bool opened = WaitUntil([&window, &ask] {
      window = FindWindowW(L"#32770", ask.title);
      return IsWindowVisible(window) != FALSE;
    });
    EXPECT_TRUE(opened) << ask.typed;
    if (opened) {
      const HWND types = GetDlgItem(window, cmb1);
      std::vector<std::string> shown;
      for (LRESULT item = 0; item < SendMessageW(types, CB_GETCOUNT, 0, 0); ++item) {
        wchar_t text[64] = {};
        SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(item),
                     reinterpret_cast<LPARAM>(text));
        shown.push_back(Narrow(text));
      }
      EXPECT_EQ(shown, ask.types);
      EXPECT_EQ(SendMessageW(types, CB_GETCURSEL, 0, 0), 0);
      EXPECT_FALSE(Visible(GetDlgItem(window, chx1)));
      const std::wstring typed = Widen((dir.Path() / "images" / ask.typed).string());
      SendMessageW(GetDlgItem(window, cmb13), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(typed.c_str()));
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    asked.join();
    EXPECT_EQ(answer, (dir.Path() / "images" / ask.answer).string());
  }
}

// The manifest every program with the wizard carries: visual styles from version 6 of the common
// controls, and awareness of each monitor's DPI.
TEST(ProgramResourcesTest, TheManifestAsksForVisualStylesAndPerMonitorDpi) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  const std::string manifest(bytes, SizeofResource(nullptr, found));
  for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                           ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true/pm</dpiAware>"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

TEST(FileDialogFilterTest, EveryBarEndsAFieldAndOneMoreNulEndsTheList) {
  EXPECT_EQ(FileDialogFilter("binary File(*.abs) |*.abs|All File(*.*) |*.*|"),
            std::wstring(L"binary File(*.abs) \0*.abs\0All File(*.*) \0*.*\0\0", 46));
  EXPECT_EQ(FileDialogFilter(""), std::wstring(1, L'\0'));
}

}  // namespace
}  // namespace win32_test
