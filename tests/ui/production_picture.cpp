// Saves a picture of the production window in the middle of a day's batch, for the README:
// six ports on simulated boxes, three written, one whose burn fails, one slow box still being
// written and one port ticked out. Usage: qt_production_picture OUTPUT.png
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "resources/resource_ids.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "ui/production_window.h"
#include "ui_test_support.h"
#include "wizard/production_states.h"

namespace {

constexpr const char* kSettings = "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 0\n[Chunk_Masked]:\n";
constexpr int kRunWaitMs = 120000;

struct Bench {
  std::string adapter;
  std::string serial;
  std::vector<std::string> faults;  // stbsim's options
  bool ticked;
};

// The ports as a workshop's hub names them; the fifth box answers at a slow pace, so that it is
// still being written when the picture is taken.
const std::vector<Bench> kBench = {
    {"FTDI FT232R", "A10K3X1", {}, true},
    {"FTDI FT232R", "A10K3X2", {}, true},
    {"Prolific PL2303", "", {}, true},
    {"FTDI FT232R", "A10K3X4", {"--burn-error"}, true},
    {"Silicon Labs CP2102", "", {"--baud", "2400"}, true},
    {"FTDI FT232R", "A10K3X6", {}, false},
};

bool Shows(ProductionWindow& window, size_t port, TileState state) {
  return window.TileOf(port).State().text().startsWith(
      QString::fromLatin1(LookOf(state).text).section(QLatin1Char('%'), 0, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qt_production_picture OUTPUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string output = std::filesystem::absolute(argv[1]).string();
  const test_support::TempWorkDir dir;
  const test_support::SmallFlash flash;
  flash.WriteFiles(dir.Path());
  UpgradeSettingsRecord settings;
  ParseSettings(kSettings, settings);
  std::vector<std::unique_ptr<test_support::SimulatedBox>> boxes;
  std::vector<ProductionPort> ports;
  for (const Bench& bench : kBench) {
    const std::string name = "ttyUSB" + std::to_string(boxes.size());
    boxes.push_back(std::make_unique<test_support::SimulatedBox>("flash.bin", bench.faults, name));
    // The box's line, relative to the working folder: short, as a device's name is.
    ports.push_back(
        {"COM" + std::to_string(boxes.size() + 2), "./" + name, bench.adapter, bench.serial, true});
  }
  ui_test::ScriptedDialogs dialogs;
  ProductionWindow window(nullptr, dialogs, settings, ports);
  window.show();
  for (size_t port = 0; port < kBench.size(); ++port) {
    window.TileOf(port).Tick().setChecked(kBench[port].ticked);
  }
  window.Controls().Get<QLineEdit>(kProductionImageField).setText("new.abs");
  window.Controls().Get<QLineEdit>(kProductionReportField).setText("day.csv");
  window.Controls().Get<QCheckBox>(kProductionVerifyBox).setChecked(true);
  window.Controls().Get<QPushButton>(kProductionStart).click();
  const bool mixed = ui_test::WaitUntil(
      [&] {
        return Shows(window, 0, TileState::Done) && Shows(window, 1, TileState::Done) &&
               Shows(window, 2, TileState::Done) && Shows(window, 3, TileState::Failed) &&
               Shows(window, 4, TileState::Writing);
      },
      kRunWaitMs);
  if (!mixed || !window.grab().toImage().save(QString::fromStdString(output))) {
    std::fprintf(stderr, "no picture: the run did not reach its mixed states (%s)\n",
                 window.Controls().Get<QLabel>(kProductionProblemText).text().toUtf8().data());
    return 1;
  }
  return 0;
}
