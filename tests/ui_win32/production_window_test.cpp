// The production window as the system builds it: each tile painted from the table of states,
// the port named on its check box, the job read from the fields, the ticks reaching the bench,
// and the wizard's system menu opening the window.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lineless_frame.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "text_fit.h"
#include "ui_win32/wide_text.h"
#include "window_driver.h"
#include "wizard/production_job.h"

namespace win32_test {
namespace {

// Two ports to build tiles for. The first fills all four text fields, while the second has only a
// name, a path equal to that name and empty description and serial. Both carry true as the last
// field, and the tests expect both check boxes to open ticked.
const std::vector<ProductionPort> kPorts = {
    {"COM3", "/dev/ttyUSB0", "FTDI FT232R", "A10K3X", true},
    {"COM4", "COM4", "", "", true},
};

// Unpacks a 0xRRGGBB value into a COLORREF, which keeps red in its low byte. For example, 0x336699
// becomes RGB(0x33, 0x66, 0x99), which is 0x996633.
COLORREF ColourOf(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// What a static control is painted with: the dialog's answer to WM_CTLCOLORSTATIC on a memory
// DC, read back from the DC and the brush.
struct Paint {
  COLORREF text;
  COLORREF background;
  // The colour of the brush the dialog returned, or CLR_INVALID when there was no usable brush.
  COLORREF brush;
};

// The message is sent synchronously, so the dialog's handler has already set the colours on the
// fresh memory DC when they are read back. A colour the handler leaves alone reads as the DC's
// default.
Paint PaintOf(HWND dialog, HWND control) {
  const HDC dc = CreateCompatibleDC(nullptr);
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  LOGBRUSH look{};
  // A null answer, or a handle GetObjectW cannot fill a whole LOGBRUSH from, gives CLR_INVALID.
  // The brush check then fails instead of comparing an empty LOGBRUSH.
  const bool isBrush = brush != nullptr && GetObjectW(brush, sizeof look, &look) == sizeof look;
  const Paint paint{GetTextColor(dc), GetBkColor(dc), isBrush ? look.lbColor : CLR_INVALID};
  DeleteDC(dc);
  return paint;
}

// Reads the whole file in binary, so line endings reach the comparison unchanged. A missing file
// yields an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Members are built in declaration order, so dialogs_ exists before window_ takes it. They are
// destroyed in reverse, so the window goes before the dialogs it uses.
class ProductionWindowTest : public testing::Test {
 protected:
  test_support::TempWorkDir dir_;
  ScriptedDialogs dialogs_;
  RunningProduction window_{dialogs_, kPorts};
};

TEST_F(ProductionWindowTest, EveryStateShowsTheTablesTextInTheTablesColours) {
  ASSERT_FALSE(window_.Closed());
  ProductionWindow& view = window_.View();
  // Walks the integer values from Waiting through Stopped, one tile state per pass.
  for (auto state = static_cast<int32_t>(TileState::Waiting);
       state <= static_cast<int32_t>(TileState::Stopped); ++state) {
    const auto shown = static_cast<TileState>(state);
    // The counts 3 and 1 must show as "done 3  failed 1", and the detail has two lines.
    const Tile tile{shown, TileText(shown, 42), "no answer\nhint: check the cable", 3, 1};
    // The tile is changed on the window's own thread. The texts and colours are read after this
    // call returns.
    window_.OnWindowThread([&view, &tile] { view.ShowTile(1, tile); });
    const TileLook& look = LookOf(shown);
    SCOPED_TRACE(look.text);
    EXPECT_EQ(TextOf(view.TileStateText(1)), TileText(shown, 42));
    EXPECT_EQ(TextOf(view.TileDetail(1)), tile.detail);
    EXPECT_EQ(TextOf(view.TileCounts(1)), "done 3  failed 1");
    // The state, the detail and the counts are each painted in the look's colours. The brush
    // matches the background, so the area around the text has the same colour.
    for (const HWND part : {view.TileStateText(1), view.TileDetail(1), view.TileCounts(1)}) {
      const Paint paint = PaintOf(window_.Dialog(), part);
      EXPECT_EQ(paint.text, ColourOf(look.foreground));
      EXPECT_EQ(paint.background, ColourOf(look.background));
      EXPECT_EQ(paint.brush, ColourOf(look.background));
    }
    // The other port's tile keeps its own state's colours.
    EXPECT_EQ(PaintOf(window_.Dialog(), view.TileStateText(0)).brush,
              ColourOf(LookOf(TileState::Waiting).background));
  }
}

TEST_F(ProductionWindowTest, EachTileOpensWaitingWithItsPortNamedOnItsTickedCheckBox) {
  ProductionWindow& view = window_.View();
  EXPECT_EQ(TextOf(view.TileCheckBox(0)), "COM3  /dev/ttyUSB0  FTDI FT232R  A10K3X");
  EXPECT_EQ(TextOf(view.TileCheckBox(1)), "COM4");  // Windows opens COM4 as COM4
  // Index 2 is past the two ports, so there is no check box there.
  EXPECT_EQ(view.TileCheckBox(2), nullptr);
  for (size_t port = 0; port < kPorts.size(); ++port) {
    EXPECT_EQ(SendMessageW(view.TileCheckBox(port), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(view.TileStateText(port)), "Waiting for a box");
    EXPECT_EQ(TextOf(view.TileCounts(port)), "done 0  failed 0");
  }
  // The state's type is larger than the rest, and bold.
  LOGFONTW state{};
  LOGFONTW detail{};
  // lfHeight is compared by magnitude, since a font's height can be given as a negative character
  // height.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(view.TileStateText(0), WM_GETFONT, 0, 0)),
             sizeof state, &state);
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(view.TileDetail(0), WM_GETFONT, 0, 0)),
             sizeof detail, &detail);
  EXPECT_GT(std::abs(state.lfHeight), std::abs(detail.lfHeight));
  EXPECT_GE(state.lfWeight, FW_BOLD);
}

TEST_F(ProductionWindowTest, UntickingEveryPortLeavesTheBenchNothingToRunOn) {
  // The image is typed first, so the only thing missing when Start is clicked is a ticked port.
  // That is why the ports message is expected and no other. Start stays enabled and Stop disabled,
  // which shows no run began.
  TypeInto(window_.Control(kProductionImageField), "upgrade.abs");
  Click(window_.View().TileCheckBox(0));
  Click(window_.View().TileCheckBox(1));
  Click(window_.Control(kProductionStart));
  EXPECT_EQ(TextOf(window_.Control(kProductionProblemText)), "Tick the ports to run on.");
  EXPECT_TRUE(Enabled(window_.Control(kProductionStart)));
  EXPECT_FALSE(Enabled(window_.Control(kProductionStop)));
}

TEST_F(ProductionWindowTest, OpensWith115200AndEvenAndSavesTheJobItsFieldsHold) {
  EXPECT_EQ(TextOf(window_.Control(kProductionBaudList)), "115200");
  EXPECT_EQ(TextOf(window_.Control(kProductionParityList)), "Even");
  // The port page's rates, then "Auto".
  EXPECT_EQ(SendMessageW(window_.Control(kProductionBaudList), CB_GETCOUNT, 0, 0), 14);

  // Ticking single chunks switches input from the image field to the chunks field.
  Click(window_.Control(kProductionSingleChunksBox));
  EXPECT_FALSE(Enabled(window_.Control(kProductionImageField)));
  EXPECT_TRUE(Enabled(window_.Control(kProductionChunksField)));
  // Spaces are trimmed and empty entries are dropped. Here the ";;" and the trailing ";" produce
  // nothing, which leaves the two chunks listed in the expected job.
  TypeInto(window_.Control(kProductionChunksField), " logo=logo.bin ;; 0x01FE0002=data.bin;");
  Click(window_.Control(kProductionVerifyBox));
  TypeInto(window_.Control(kProductionBackupField), "backups");
  TypeInto(window_.Control(kProductionReportField), "day.csv");
  // The lists show "Auto" and "Mark", but the job stores them in lower case, as the expected job
  // below shows.
  ASSERT_TRUE(ChooseItem(window_.Control(kProductionBaudList), "Auto"));
  ASSERT_TRUE(ChooseItem(window_.Control(kProductionParityList), "Mark"));
  const std::filesystem::path saved = dir_.Path() / "bench.job";
  // The save dialog's answer is scripted before the click, so the dialog that opens returns this
  // path.
  dialogs_.AnswerSave(saved.string());
  Click(window_.Control(kProductionSaveJob));

  ProductionJob expected;
  expected.singleChunks = true;
  expected.chunks = {"logo=logo.bin", "0x01FE0002=data.bin"};
  expected.verify = true;
  // The expected backup is built by the same helper from the typed folder, rather than spelled
  // out.
  expected.backup = BackupPatternIn("backups");
  expected.baud = "auto";
  expected.parity = "mark";
  expected.report = "day.csv";
  // The saved file must match, byte for byte, what serialising the expected job gives.
  EXPECT_EQ(FileText(saved), JobFileText(expected));
  EXPECT_EQ(TextOf(window_.Control(kProductionProblemText)), "");
}

// The reverse of saving. A job file is written and loaded, and each field shows the value for
// display: "odd" appears as "Odd", and the backup pattern appears as its folder.
TEST_F(ProductionWindowTest, ALoadedJobFillsTheFields) {
  ProductionJob job;
  job.image = "upgrade.abs";
  job.changedOnly = true;
  job.backup = BackupPatternIn("C:\\flash");
  job.baud = "57600";
  job.parity = "odd";
  job.report = "bench.csv";
  dir_.WriteFile("day.job", JobFileText(job));
  dialogs_.AnswerOpen((dir_.Path() / "day.job").string());
  Click(window_.Control(kProductionLoadJob));
  EXPECT_EQ(TextOf(window_.Control(kProductionImageField)), "upgrade.abs");
  EXPECT_TRUE(IsDlgButtonChecked(window_.Dialog(), kProductionChangedOnlyBox));
  EXPECT_EQ(TextOf(window_.Control(kProductionBackupField)), "C:\\flash");
  EXPECT_EQ(TextOf(window_.Control(kProductionBaudList)), "57600");
  EXPECT_EQ(TextOf(window_.Control(kProductionParityList)), "Odd");
  EXPECT_EQ(TextOf(window_.Control(kProductionReportField)), "bench.csv");
}

// Ports with names as long as adapters give, from COM11 on.
std::vector<ProductionPort> PortsFrom11(int32_t count) {
  std::vector<ProductionPort> ports;
  // For example, a count of 8 gives COM11 through COM18, each with a matching /dev/ttyUSB path and
  // serial. The two-digit numbers make every name longer.
  for (int32_t number = 11; number < 11 + count; ++number) {
    ports.push_back({"COM" + std::to_string(number), "/dev/ttyUSB" + std::to_string(number),
                     "FTDI FT232R", "A10K3X" + std::to_string(number), true});
  }
  return ports;
}

class ProductionFitTest : public testing::Test {
 protected:
  // Every test of this fixture needs the window still open.
  ProductionFitTest() { EXPECT_FALSE(window_.Closed()); }

  ScriptedDialogs dialogs_;
  // Eight: the most the window shows at once.
  RunningProduction window_{dialogs_, PortsFrom11(8)};
};

TEST_F(ProductionFitTest, EveryControlLiesInsideTheWindowAndEveryCaptionFits) {
  RECT client;
  GetClientRect(window_.Dialog(), &client);
  for (const ControlEntry& entry : kProductionTemplate.controls) {
    // Entries without an id cannot be fetched by id. The second loop reaches them by their
    // position in the table.
    if (entry.id == kNoId) {
      continue;  // labels and the job's box: their captions are measured below by position
    }
    const HWND control = window_.Control(entry.id);
    ASSERT_NE(control, nullptr) << entry.id;
    const RECT placed = InDialog(window_.Dialog(), control);
    EXPECT_TRUE(Inside(placed, client)) << entry.id << ": " << Describe(placed);
  }
  const std::vector<HWND> children = TableControls(window_.Dialog(), kProductionTemplate);
  // TableControls must yield one window per table entry, so that index pairs each entry with its
  // control.
  ASSERT_EQ(children.size(), kProductionTemplate.controls.size());
  for (size_t index = 0; index < children.size(); ++index) {
    const ControlEntry& entry = kProductionTemplate.controls[index];
    EXPECT_TRUE(Inside(InDialog(window_.Dialog(), children[index]), client)) << entry.caption;
    if (HoldsText(entry.kind) && *entry.caption != '\0') {
      ExpectTextFits(children[index], entry, entry.caption, entry.caption);
    }
  }
}

TEST_F(ProductionFitTest, EightTilesLieInsideTheirAreaApartAndShowEveryTextInFull) {
  ProductionWindow& view = window_.View();
  const RECT area = InDialog(window_.Dialog(), window_.Control(kProductionTileArea));
  std::vector<RECT> tiles;
  for (size_t port = 0; port < 8; ++port) {
    const std::string where = "COM" + std::to_string(port + 11);
    const RECT check = InDialog(window_.Dialog(), view.TileCheckBox(port));
    const RECT counts = InDialog(window_.Dialog(), view.TileCounts(port));
    // A tile's extent runs from its check box's top-left corner to its counts' bottom-right
    // corner.
    const RECT tile{check.left, check.top, counts.right, counts.bottom};
    EXPECT_TRUE(Inside(tile, area)) << where << ": " << Describe(tile) << " " << Describe(area);
    // Each tile is checked against every tile placed before it, so no two of the eight overlap.
    for (const RECT& other : tiles) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &tile, &other)) << where;
    }
    tiles.push_back(tile);
    // The check box text as shown, e.g. "COM11  /dev/ttyUSB11  FTDI FT232R  A10K3X11", is the
    // longest a tile carries.
    ExpectTextFits(view.TileCheckBox(port), ControlKind::CheckBox, true,
                   TextOf(view.TileCheckBox(port)), where);
  }
  for (auto state = static_cast<int32_t>(TileState::Waiting);
       state <= static_cast<int32_t>(TileState::Stopped); ++state) {
    const std::string text = TileText(static_cast<TileState>(state), 100);
    ExpectTextFits(view.TileStateText(7), ControlKind::Text, true, text, "state");
  }
  // Three-digit counts on the last tile.
  ExpectTextFits(view.TileCounts(7), ControlKind::Text, false, "done 999  failed 999", "counts");
  // A failure's reason and its hint, a line each.
  ExpectTextFits(view.TileDetail(7), ControlKind::Text, true, "Burn failed.\nhint: try again",
                 "detail");
  // Every item of both drop-down lists must show in full in the closed list.
  for (const int32_t id : {kProductionBaudList, kProductionParityList}) {
    for (const std::string& item : ListItems(window_.Control(id))) {
      ExpectTextFits(window_.Control(id), ControlKind::DropDownList, false, item, item);
    }
  }
  // Each message the problem line can show must fit it.
  for (const char* problem : {"Tick the ports to run on.", "Choose the image to write.",
                              "Give a file to at least one chunk."}) {
    ExpectTextFits(window_.Control(kProductionProblemText), ControlKind::Text, true, problem,
                   problem);
  }
}

// Twelve ports: two rows in sight, the third a click on the scroll bar away.
TEST(ProductionScrollTest, RowsBeyondTheSecondScrollIntoSightARowAtATime) {
  ScriptedDialogs dialogs;
  RunningProduction window(dialogs, PortsFrom11(12));
  ProductionWindow& view = window.View();
  const HWND bar = view.RowBar();
  // Twelve ports need the row bar, unlike eight.
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(Visible(bar));
  const RECT area = InDialog(window.Dialog(), window.Control(kProductionTileArea));
  const RECT barPlace = InDialog(window.Dialog(), bar);
  EXPECT_TRUE(Inside(barPlace, area)) << Describe(barPlace);
  // Every part of all twelve ports is checked. A part in sight must be visible, lie inside the
  // tile area and stay clear of the bar. A part out of sight only has to be hidden.
  const auto expectInSight = [&](size_t first, size_t last, const std::string& when) {
    for (size_t port = 0; port < 12; ++port) {
      const bool inSight = port >= first && port <= last;
      SCOPED_TRACE(when + ", port " + std::to_string(port));
      for (const HWND part : {view.TileCheckBox(port), view.TileStateText(port),
                              view.TileDetail(port), view.TileCounts(port)}) {
        EXPECT_EQ(Visible(part), inSight);
        RECT placed = InDialog(window.Dialog(), part);
        RECT overlap;
        if (inSight) {
          EXPECT_TRUE(Inside(placed, area)) << Describe(placed);
          EXPECT_FALSE(IntersectRect(&overlap, &placed, &barPlace)) << Describe(placed);
        }
      }
    }
  };
  expectInSight(0, 7, "opened");
  const auto scroll = [&window, bar](WORD request) {
    SendMessageW(window.Dialog(), WM_VSCROLL, MAKEWPARAM(request, 0),
                 reinterpret_cast<LPARAM>(bar));
  };
  // One line down shifts the view by four ports, from 0–7 to 4–11, so a row holds four tiles.
  scroll(SB_LINEDOWN);
  expectInSight(4, 11, "a row down");
  // Paging down past the third row leaves the view at 4–11; it goes no further.
  scroll(SB_PAGEDOWN);
  expectInSight(4, 11, "past the last row");
  // One line up returns to the first two rows.
  scroll(SB_LINEUP);
  expectInSight(0, 7, "back up");
}

TEST_F(ProductionFitTest, EightPortsNeedNoScrollBar) {
  // Eight ports fit in the area, so no bar is created.
  EXPECT_EQ(window_.View().RowBar(), nullptr);
}

using ProductionMenuTest = LinelessFrameTest;

HWND ProductionDialogOf(HWND frame) {
  const HWND found = FindWindowW(nullptr, Widen(kProductionTemplate.caption).c_str());
  // A window with the same caption is accepted only if the frame owns it.
  return found != nullptr && GetWindow(found, GW_OWNER) == frame ? found : nullptr;
}

TEST_F(ProductionMenuTest, TheSystemMenuEntryBesideAboutOpensTheProductionWindow) {
  const HMENU menu = GetSystemMenu(frame_->Frame(), FALSE);
  const int items = GetMenuItemCount(menu);
  std::vector<std::string> texts;
  for (int item = 0; item < items; ++item) {
    // Room for 64 wide characters. GetMenuStringW returns the count copied, and the resize trims
    // the buffer to that count.
    std::wstring text(64, L'\0');
    text.resize(static_cast<size_t>(GetMenuStringW(menu, static_cast<UINT>(item), text.data(),
                                                   static_cast<int>(text.size()), MF_BYPOSITION)));
    texts.push_back(Narrow(text));
  }
  ASSERT_GE(texts.size(), 2U);
  // The production entry is expected second to last, just before About.
  EXPECT_EQ(texts[texts.size() - 2], kProductionMenuText);
  EXPECT_EQ(texts.back(), kAboutMenuText);

  const UINT command = GetMenuItemID(menu, items - 2);
  // The command is posted, so this call returns while the window opens. The test then polls for
  // the window.
  PostMessageW(frame_->Frame(), WM_SYSCOMMAND, command, 0);
  HWND production = nullptr;
  // production is assigned inside the condition, so it holds the found window once the wait
  // succeeds.
  ASSERT_TRUE(
      WaitUntil([&] { return (production = ProductionDialogOf(frame_->Frame())) != nullptr; }));
  EXPECT_TRUE(WaitUntil([production] { return IsWindowVisible(production) != FALSE; }));
  EXPECT_FALSE(IsWindowEnabled(frame_->Frame()));  // modal over the wizard
  // Closing the window must end its modal run. The frame is then enabled again, with the port page
  // still shown.
  PostMessageW(production, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([production] { return IsWindow(production) == FALSE; }));
  EXPECT_TRUE(frame_->WaitFor([this] { return IsWindowEnabled(frame_->Frame()) != FALSE; }));
  EXPECT_TRUE(Visible(frame_->Page(kPortPageId)));
  EXPECT_FALSE(frame_->Closed());
}

}  // namespace
}  // namespace win32_test
