#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "image/dialog_service.h"
#include "platform/serial_devices.h"
#include "platform/virtual_line.h"
#include "protocol/link.h"
#include "protocol/target_info.h"
#include "sim/bootloader.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "ui/dialog_builder.h"
#include "ui/upgrade_wizard.h"

namespace ui_test {

// Answers the wizard's dialogs the way the test scripted, and remembers what was asked.
class ScriptedDialogs final : public DialogService {
 public:
  void ShowMessage(const MessageBoxText& message) override { messages.push_back(message); }
  bool AskYesNo(const MessageBoxText& question) override {
    questions.push_back(question);
    return yes;
  }
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;

  std::vector<MessageBoxText> messages;
  std::vector<MessageBoxText> questions;
  bool yes = false;                                    // the answer to every question
  std::deque<std::optional<std::string>> openAnswers;  // none left: the user cancels
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<std::string> openFilters;
  std::vector<std::string> openTitles;
  std::vector<std::string> saveRequests;  // filter and extension, joined by " ext="
};

ChunkInfo MakeChunk(uint32_t id, const char* name, uint32_t nextOffset);

// A target with a bootloader chunk and three more; the third of them is masked by the settings
// the chunk page tests load.
TargetInfo FourChunkTarget();
inline constexpr uint32_t kMaskedChunkId = 0x02FD0002;

// Runs the user-interface thread's event loop until done() holds or timeoutMs have passed;
// whether done() holds. Unlike a polling wait it serves a job's calls the moment they come.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// setting.txt text with the required keys.
std::string SettingsText(int includeBoot, const std::string& masked);

// Acts on the next pop-up menu or modal dialog of type W that the code under test opens, from
// within the event loop that runs it; Seen() tells whether one opened while this object lived.
template <class W>
class OnNextWindow {
 public:
  explicit OnNextWindow(std::function<void(W&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (W* window = OpenWindow()) {
        timer_.stop();
        seen_ = true;
        act_(*window);
      }
    });
    timer_.start(kLookIntervalMs);
  }
  bool Seen() const { return seen_; }

 private:
  static constexpr int kLookIntervalMs = 5;

  static W* OpenWindow() {
    if constexpr (std::is_base_of_v<QMenu, W>) {
      return qobject_cast<W*>(QApplication::activePopupWidget());
    } else {
      return qobject_cast<W*>(QApplication::activeModalWidget());
    }
  }

  std::function<void(W&)> act_;
  QTimer timer_;
  bool seen_ = false;
};

// The texts of a menu's entries.
QStringList EntryTexts(const QMenu& menu);
// Chooses the entry with this text in an open menu, as the keyboard does.
void ChooseEntry(QMenu& menu, const QString& text);

// Chooses the item at position of a drop-down list in its open list, with the mouse.
void ChooseItem(QComboBox& list, int position);
// The middle of the item at position of a list, in its viewport.
QPoint ItemCenter(const QTreeWidget& list, int position);
// Clicks the list at a point of its viewport; twice for a double click.
void Click(QTreeWidget& list, QPoint at, bool twice = false);
// A right click on the list at a point of its viewport: the press selects the item there, and
// the list is asked for its context menu.
void RightClick(QTreeWidget& list, QPoint at);

QString LabelText(const DialogControls& controls, int32_t id);

// The wizard offscreen on a virtual line to the simulated box with the small flash (COM1 is
// "/tmp/box-line"), its dialogs answered by the test and its port list made of the adapters in
// devices, not of this machine's.
class WizardOnVirtualLine : public ::testing::Test {
 protected:
  // A watchdog for a job that hangs, far beyond what any job on the virtual line needs.
  static constexpr int kJobWaitMs = 60000;

  WizardOnVirtualLine();

  // A new wizard on the same line in place of the old one, which is closed.
  void Restart();
  // "Next" on the port page, up to the chunk page.
  void Connect();
  // "..." on the chunk page, answered with the small flash's new image.
  void ChooseImage();
  // "Next" on the chunk page, up to the end of the download.
  void Download();
  // The page shown: 0 for the port page, 1 for the chunk page, 2 for the progress page.
  int VisiblePage() const;
  void ExpectButtons(bool back, bool next) const;
  std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

  test_support::TempWorkDir dir;
  const test_support::SmallFlash flash;
  sim::Bootloader box;
  sim::VirtualTarget target{box};
  platform::VirtualLine line;
  std::shared_ptr<Link> link = std::make_shared<Link>(line, line);
  ScriptedDialogs dialogs;
  std::vector<platform::SerialDevice> devices;
  std::unique_ptr<UpgradeWizard> wizard;
};

}  // namespace ui_test
