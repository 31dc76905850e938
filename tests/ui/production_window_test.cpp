// The production window in Qt: its tiles drawn from the table of states, its texts inside their
// controls, a whole run on simulated boxes through its widgets, and its entry in the wizard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "text_fit.h"
#include "ui/production_window.h"
#include "ui_test_support.h"
#include "wizard/production_job.h"
#include "wizard/production_states.h"
#include "wizard/wizard_pages.h"

namespace {

constexpr const char* kSettings = "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 0\n[Chunk_Masked]:\n";
// A watchdog for a run that hangs, far beyond what two boxes of the small flash need.
constexpr int kRunWaitMs = 120000;

constexpr std::array kAllStates = {TileState::Waiting, TileState::Connecting, TileState::BackingUp,
                                   TileState::Writing, TileState::Burning,    TileState::Verifying,
                                   TileState::Done,    TileState::Failed,     TileState::Stopped};

QColor Colour(uint32_t rgb) {
  return QColor::fromRgb(rgb);
}

std::string ReadText(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class ProductionWindowTest : public testing::Test {
 protected:
  ProductionWindowTest() { ParseSettings(kSettings, settings); }

  // The window offscreen on ports, laid out as it is shown.
  std::unique_ptr<ProductionWindow> Window(const std::vector<ProductionPort>& onPorts) {
    auto window = std::make_unique<ProductionWindow>(nullptr, dialogs, settings, onPorts);
    window->show();
    QApplication::processEvents();
    return window;
  }
  template <class W>
  static W& Control(const ProductionWindow& window, int32_t id) {
    return window.Controls().Get<W>(id);
  }

  // A simulated box on a port of its own, the small flash in it; extra: stbsim's options.
  void AddBox(const std::vector<std::string>& extra = {}) {
    if (boxes.empty()) {
      flash.WriteFiles(dir.Path());
    }
    const std::string name = "box" + std::to_string(boxes.size() + 1);
    boxes.push_back(std::make_unique<test_support::SimulatedBox>("flash.bin", extra, name));
    ports.push_back({"COM" + std::to_string(boxes.size()), boxes.back()->Link(), "", "", true});
  }
  // Every box stopped, its flash holding the image after the bootloader.
  void ExpectEveryBoxWritten() {
    const std::vector<uint8_t> written = flash.AfterWholeImage(false);
    for (const auto& box : boxes) {
      box->Stop();
      const std::vector<uint8_t> saved = box->SavedFlash();
      ASSERT_GE(saved.size(), written.size());
      EXPECT_TRUE(std::equal(written.begin(), written.end(), saved.begin()));
    }
  }
  // The image and the report given through the fields' "..." buttons.
  void ChooseImageAndReport(const ProductionWindow& window) {
    dialogs.openAnswers.push_back((dir.Path() / "new.abs").string());
    Control<QPushButton>(window, kProductionImageBrowse).click();
    dialogs.saveAnswers.push_back("day.csv");
    Control<QPushButton>(window, kProductionReportBrowse).click();
  }

  test_support::TempWorkDir dir;
  UpgradeSettingsRecord settings;
  ui_test::ScriptedDialogs dialogs;
  const test_support::SmallFlash flash;
  std::vector<std::unique_ptr<test_support::SimulatedBox>> boxes;
  std::vector<ProductionPort> ports;
};

constexpr size_t kLongPathPort = 7;

// Adapters with their system's names, eight of them as a bench holds.
std::vector<ProductionPort> EightAdapters() {
  std::vector<ProductionPort> ports;
  for (int i = 0; i < 8; ++i) {
    ports.push_back({"COM" + std::to_string(i + 3), "/dev/ttyUSB" + std::to_string(i),
                     "FTDI FT232R", "A10K3X" + std::to_string(i), true});
  }
  return ports;
}

TEST_F(ProductionWindowTest, EveryTileStateShowsTheTablesTextAndColours) {
  const auto window = Window({{"COM3", "/dev/ttyUSB0", "FTDI FT232R", "A10K3X", true},
                              {"COM4", "/dev/ttyS1", "", "", false}});
  EXPECT_EQ(window->windowTitle(), "stbflash production bench");
  ProductionTile& tile = window->TileOf(0);
  EXPECT_EQ(tile.Tick().text(), "COM3  /dev/ttyUSB0\nFTDI FT232R  A10K3X");
  EXPECT_TRUE(tile.Tick().isChecked());
  EXPECT_EQ(window->TileOf(1).Tick().text(), "COM4  /dev/ttyS1");
  EXPECT_FALSE(window->TileOf(1).Tick().isChecked());
  EXPECT_TRUE(tile.State().font().bold());
  EXPECT_GE(tile.State().font().pointSizeF(), 1.5 * window->font().pointSizeF());

  for (const TileState state : kAllStates) {
    const std::string text = TileText(state, 42);
    SCOPED_TRACE(text);
    window->ShowTile(0, {state, text, "Burn failed\nhint: unplug the box", 3, 1});
    QApplication::processEvents();
    const TileLook& look = LookOf(state);
    EXPECT_EQ(tile.State().text().toStdString(), text);
    EXPECT_EQ(tile.palette().color(tile.backgroundRole()), Colour(look.background));
    EXPECT_EQ(tile.State().palette().color(tile.State().foregroundRole()), Colour(look.foreground));
    EXPECT_EQ(tile.Detail().text(), "Burn failed\nhint: unplug the box");
    EXPECT_EQ(tile.Counts().text(), "done 3  failed 1");
    // The margin right of the texts shows what the tile is painted with.
    const QImage painted = tile.grab().toImage();
    EXPECT_EQ(painted.pixelColor(painted.width() - 4, painted.height() / 2),
              Colour(look.background));
  }
  EXPECT_EQ(window->TileOf(1).State().text().toStdString(), TileText(TileState::Waiting, 0));
}

// The template's captions, the lists' items and every tile text, eight ports at once, none
// scrolled out of the tile area; a port with a long device path widens no tile (its caption is
// cut, its tip holds it).
TEST_F(ProductionWindowTest, EveryTextFitsItsControlWithEightPorts) {
  std::vector<ProductionPort> eight = EightAdapters();
  eight[kLongPathPort].device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3X7-if00-port0";
  const auto window = Window(eight);
  for (const QWidget* control : window->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(window->rect().contains(control->geometry()))
        << ui_test::Describe(control->geometry());
    if (const std::optional<QString> text = ui_test::ShownText(*control)) {
      ui_test::ExpectTextFits(*control, *text, "caption");
    }
  }
  for (const int32_t id : {kProductionBaudList, kProductionParityList}) {
    const auto& list = Control<QComboBox>(*window, id);
    for (int item = 0; item < list.count(); ++item) {
      ui_test::ExpectTextFits(list, list.itemText(item), "list " + std::to_string(id));
    }
  }
  const auto* scroll = window->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "eight ports fit without scrolling";
  for (size_t port = 0; port < 8; ++port) {
    ProductionTile& tile = window->TileOf(port);
    const QRect placed = ui_test::PlacedIn(tile, *scroll->viewport());
    EXPECT_TRUE(scroll->viewport()->rect().contains(placed)) << ui_test::Describe(placed);
    if (port == kLongPathPort) {
      EXPECT_EQ(tile.Tick().toolTip(), tile.Tick().text());
    } else {
      ui_test::ExpectTextFits(tile.Tick(), tile.Tick().text(), "port");
    }
    for (const TileState state : kAllStates) {
      const std::string text = TileText(state, 100);
      window->ShowTile(port, {state, text, "", 999, 999});
      QApplication::processEvents();
      ui_test::ExpectTextFits(tile.State(), QString::fromStdString(text), "state");
      ui_test::ExpectTextFits(tile.Counts(), tile.Counts().text(), "counts");
    }
  }
}

// A job file loaded into the fields and saved from them again is the same job: the fields keep
// everything a job file says (a rate the list lacks, a backup pattern that is not a folder's).
TEST_F(ProductionWindowTest, AJobLoadedIntoTheFieldsIsSavedAsItCame) {
  ProductionJob whole;
  whole.image = "firmware.abs";
  whole.changedOnly = true;
  whole.backup = BackupPatternIn("backups");
  whole.baud = "auto";
  whole.parity = "odd";
  whole.report = "day.csv";
  ProductionJob chunks;
  chunks.singleChunks = true;
  chunks.chunks = {"kernel=k.bin", "0x02FD0003=rootfs.bin"};
  chunks.verify = true;
  chunks.backup = "saved/{port}.bin";
  chunks.baud = "250000";
  chunks.parity = "space";
  const auto window = Window({{"COM1", "/dev/ttyS0", "", "", true}});
  for (const ProductionJob& job : {whole, chunks}) {
    SCOPED_TRACE(JobFileText(job));
    dir.WriteFile("in.job", JobFileText(job));
    dialogs.openAnswers.push_back("in.job");
    Control<QPushButton>(*window, kProductionLoadJob).click();
    EXPECT_EQ(Control<QLineEdit>(*window, kProductionChunksField).isEnabled(), job.singleChunks);
    EXPECT_EQ(Control<QLineEdit>(*window, kProductionImageField).isEnabled(), !job.singleChunks);
    dialogs.saveAnswers.push_back("out.job");
    Control<QPushButton>(*window, kProductionSaveJob).click();
    std::string error;
    EXPECT_EQ(ProductionJobFrom(dir.ReadFile("out.job"), error), job) << error;
    EXPECT_EQ(Control<QLabel>(*window, kProductionProblemText).text(), "");
  }
  EXPECT_EQ(Control<QLineEdit>(*window, kProductionBackupField).text(), "saved/{port}.bin");

  dir.WriteFile("bad.job", "command = dump\n");
  dialogs.openAnswers.push_back("bad.job");
  Control<QPushButton>(*window, kProductionLoadJob).click();
  EXPECT_TRUE(Control<QLabel>(*window, kProductionProblemText).text().startsWith("bad.job: "));
  EXPECT_EQ(Control<QLineEdit>(*window, kProductionChunksField).text(),
            "kernel=k.bin;0x02FD0003=rootfs.bin")
      << "a job file that is not one leaves the fields";
}

// Two boxes on pseudo-terminals, the job given through the window's widgets: both are written,
// the report has a row for each.
TEST_F(ProductionWindowTest, AWholeRunWritesEveryBoxOnItsTile) {
  AddBox();
  AddBox();
  const auto window = Window(ports);
  EXPECT_EQ(Control<QComboBox>(*window, kProductionBaudList).currentText(), "115200");
  EXPECT_EQ(Control<QComboBox>(*window, kProductionParityList).currentText(), "Even");
  ChooseImageAndReport(*window);
  Control<QCheckBox>(*window, kProductionVerifyBox).click();
  EXPECT_EQ(Control<QLineEdit>(*window, kProductionImageField).text().toStdString(),
            (dir.Path() / "new.abs").string());

  Control<QPushButton>(*window, kProductionStart).click();
  EXPECT_FALSE(Control<QPushButton>(*window, kProductionStart).isEnabled());
  EXPECT_TRUE(Control<QPushButton>(*window, kProductionStop).isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(*window, kProductionImageField).isEnabled());
  EXPECT_FALSE(window->TileOf(0).Tick().isEnabled());
  const QString done = QString::fromLatin1(LookOf(TileState::Done).text);
  ASSERT_TRUE(ui_test::WaitUntil(
      [&] {
        return window->TileOf(0).State().text() == done && window->TileOf(1).State().text() == done;
      },
      kRunWaitMs))
      << Control<QLabel>(*window, kProductionProblemText).text().toStdString() << " / "
      << window->TileOf(0).Detail().text().toStdString();
  for (size_t port : {0, 1}) {
    EXPECT_EQ(window->TileOf(port).Counts().text(), "done 1  failed 0");
  }
  Control<QPushButton>(*window, kProductionStop).click();
  ASSERT_TRUE(ui_test::WaitUntil(
      [&] { return Control<QPushButton>(*window, kProductionStart).isEnabled(); }, kRunWaitMs));
  EXPECT_FALSE(Control<QPushButton>(*window, kProductionStop).isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(*window, kProductionImageField).isEnabled());

  const std::string report = ReadText("day.csv");
  EXPECT_EQ(Count(report, ",ok,"), 2u) << report;
  EXPECT_EQ(Count(report, "\n"), 3u) << report;
  EXPECT_THAT(report, testing::HasSubstr(",COM1,"));
  EXPECT_THAT(report, testing::HasSubstr(",COM2,"));
  ExpectEveryBoxWritten();
}

// Close while a box is being burnt: the window goes at once, and as it is let go it waits for
// the burn, which finishes.
TEST_F(ProductionWindowTest, ClosingDuringABurnLetsTheBoxFinish) {
  // A slow line and a burn that reports often: the burn lasts long enough to be seen between
  // two looks at the tile.
  AddBox({"--baud", "9600", "--burn-reports", "200"});
  auto window = Window(ports);
  ChooseImageAndReport(*window);
  Control<QComboBox>(*window, kProductionBaudList).setCurrentText("9600");
  Control<QPushButton>(*window, kProductionStart).click();
  const QString burning =
      QString::fromStdString(TileText(TileState::Burning, 0)).section('0', 0, 0);
  ASSERT_TRUE(ui_test::WaitUntil(
      [&] { return window->TileOf(0).State().text().startsWith(burning); }, kRunWaitMs));
  Control<QPushButton>(*window, kCancelButton).click();
  EXPECT_FALSE(window->isVisible());
  window.reset();
  const std::string report = ReadText("day.csv");
  EXPECT_EQ(Count(report, ",ok,"), 1u) << report;
  ExpectEveryBoxWritten();
}

}  // namespace
