/*
 * Support code for the UI tests: scripted and recorded dialog answers, made-up target data, a wait
 * that keeps serving events, simulated input on menus and lists, and the WizardOnVirtualLine
 * fixture. The fixture writes the image and setting files, attaches the simulated box to the
 * virtual line, and then builds the wizard with Restart. Its tests then go through Connect,
 * ChooseImage and Download, page by page.
 */
#include "ui_test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstring>

#include "resources/resource_ids.h"

namespace ui_test {
namespace {

// An empty queue gives nullopt, which reads as a cancel; a queued nullopt cancels in the same way.
std::optional<std::string> NextAnswer(std::deque<std::optional<std::string>>& answers) {
  if (answers.empty()) {
    return std::nullopt;
  }
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

// The small flash's box speaks the packet forms that the wizard's settings choose, and keeps the
// size of its flash.
sim::Config SmallBoxConfig() {
  sim::Config config;
  config.flashType = 0;
  return config;
}

}  // namespace

std::optional<std::string> ScriptedDialogs::AskOpenFile(const std::string& filter,
                                                        const std::string& title) {
  openFilters.push_back(filter);
  openTitles.push_back(title);
  return NextAnswer(openAnswers);
}

std::optional<std::string> ScriptedDialogs::AskSaveFile(const std::string& filter,
                                                        const std::string& defaultExtension) {
  // For example, the filter "…|*.bin|" with extension "abs" is recorded as "…|*.bin| ext=abs".
  saveRequests.push_back(filter + " ext=" + defaultExtension);
  return NextAnswer(saveAnswers);
}

// Each chunk is 0x100 long and carries NCRC. The struct is zeroed and strncpy copies at most
// size−1 bytes, so a name that is too long is cut short but still ends in a zero byte.
ChunkInfo MakeChunk(uint32_t id, const char* name, uint32_t nextOffset) {
  ChunkInfo chunk{};
  chunk.id = id;
  chunk.length = 0x100;
  chunk.nextOffset = nextOffset;
  chunk.crc = NCRC;
  std::strncpy(chunk.name, name, sizeof(chunk.name) - 1);
  std::strncpy(chunk.version, "1.0", sizeof(chunk.version) - 1);
  return chunk;
}

// The last chunk's nextOffset is 0, while the others point 0x10000 ahead.
TargetInfo FourChunkTarget() {
  TargetInfo info{};
  info.flashSize = 0x200000;
  info.chunkCount = 4;
  info.chunks[0] = MakeChunk(kBootChunkId, "boot", 0x10000);
  info.chunks[1] = MakeChunk(0x01FE0001, "kernel", 0x10000);
  info.chunks[2] = MakeChunk(kMaskedChunkId, "rootfs", 0x10000);
  info.chunks[3] = MakeChunk(0x03FC0003, "user", 0);
  return info;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  // How often the condition is looked at while no event arrives.
  constexpr int kCheckIntervalMs = 5;
  const QDeadlineTimer deadline(timeoutMs);
  QEventLoop loop;
  QTimer check;
  // The timer fires inside loop.exec, so the job's queued calls are served between checks. The
  // loop quits once done() holds or the deadline has passed.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || deadline.hasExpired()) {
      loop.quit();
    }
  });
  check.start(kCheckIntervalMs);
  // If done() already holds, no loop is run. The final done() is the result, so false means the
  // deadline ran out.
  if (!done()) {
    loop.exec();
  }
  return done();
}

// For example, SettingsText(1, "4FB0100,") gives
// "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:4FB0100,\n".
std::string SettingsText(int includeBoot, const std::string& masked) {
  return "[TRANSFER_FORMAT2]:2\n[Include_Boot]:" + std::to_string(includeBoot) +
         "\n[Chunk_Masked]:" + masked + "\n";
}

QStringList EntryTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    texts << action->text();
  }
  return texts;
}

// Making the entry active and then pressing Return triggers it the way the keyboard would. When no
// entry matches, the menu is closed so that the loop running it still returns.
void ChooseEntry(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      menu.setActiveAction(action);
      QTest::keyClick(&menu, Qt::Key_Return);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
  menu.close();
}

void ChooseItem(QComboBox& list, int position) {
  list.showPopup();
  QAbstractItemView& open = *list.view();
  const QRect item = open.visualRect(list.model()->index(position, 0));
  // ASSERT inside a void helper only leaves this function, so the caller carries on.
  ASSERT_TRUE(item.isValid()) << "no item " << position;
  // The open list chooses on the release, after the press that the view takes for a selection.
  QTest::mouseClick(open.viewport(), Qt::LeftButton, {}, item.center());
}

QPoint ItemCenter(const QTreeWidget& list, int position) {
  return list.visualItemRect(list.topLevelItem(position)).center();
}

// A double click is sent after a single click, which is the order of a real double click.
void Click(QTreeWidget& list, QPoint at, bool twice) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  if (twice) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  }
}

void RightClick(QTreeWidget& list, QPoint at) {
  QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
  // sendEvent delivers the event synchronously. If the handler runs a menu's own loop, this call
  // returns only after the menu closes, so an OnNextWindow<QMenu> must be armed beforehand.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &event);
}

QString LabelText(const DialogControls& controls, int32_t id) {
  return controls.Get<QLabel>(id).text();
}

// The box starts out holding the small flash's old image. setting.txt names COM1 as
// "/tmp/box-line", includes the boot chunk and masks one chunk. The target is attached to the line
// before the first wizard is built.
WizardOnVirtualLine::WizardOnVirtualLine() : box(flash.Old(), SmallBoxConfig()) {
  flash.WriteFiles(dir.Path());
  dir.WriteFile("setting.txt", "[COM1]: /tmp/box-line\n" + SettingsText(1, "4FB0100,"));
  line.SetTarget(&target);
  Restart();
}

void WizardOnVirtualLine::Restart() {
  // The old wizard is destroyed before the new one is created, so at most one exists at a time.
  wizard.reset();
  wizard = UpgradeWizard::Create(dialogs, link);
  ASSERT_NE(wizard, nullptr);
  // setting.txt is read once, here, and captured. Later edits to it only reach the port list at
  // the next Restart, whereas devices is read on every listing.
  wizard->Presenter().Port().ListPortsWith([this, settings = dir.ReadFile("setting.txt")] {
    return platform::NumberPorts(settings, devices);
  });
  wizard->show();
}

void WizardOnVirtualLine::Connect() {
  wizard->NextButton().click();
  // The message count is added to the failure to show whether a dialog message ended the wait
  // early.
  ASSERT_TRUE(WaitUntil([this] { return wizard->Chunks().isVisible(); }, kJobWaitMs))
      << dialogs.messages.size() << " messages";
}

void WizardOnVirtualLine::ChooseImage() {
  dialogs.openAnswers.push_back(Path("new.abs"));
  wizard->Chunks().Controls().Get<QPushButton>(kBrowseButton).click();
}

void WizardOnVirtualLine::Download() {
  wizard->NextButton().click();
  ASSERT_TRUE(WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kJobWaitMs))
      << dialogs.messages.size() << " messages";
}

int WizardOnVirtualLine::VisiblePage() const {
  const std::array<const QWidget*, 3> pages = {&wizard->Port(), &wizard->Chunks(),
                                               &wizard->Progress()};
  // This stays −1 when no page is visible. If two pages are visible, that is a failure and the
  // later page wins.
  int visible = -1;
  for (int page = 0; page < 3; ++page) {
    if (pages[static_cast<size_t>(page)]->isVisible()) {
      EXPECT_EQ(visible, -1) << "two pages visible";
      visible = page;
    }
  }
  return visible;
}

void WizardOnVirtualLine::ExpectButtons(bool back, bool next) const {
  EXPECT_EQ(wizard->BackButton().isEnabled(), back);
  EXPECT_EQ(wizard->NextButton().isEnabled(), next);
  EXPECT_TRUE(wizard->ExitButton().isEnabled());
}

}  // namespace ui_test
