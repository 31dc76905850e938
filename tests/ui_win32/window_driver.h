#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image/dialog_service.h"
#include "resources/dialog_template.h"
#include "ui_win32/production_window.h"
#include "ui_win32/wizard_frame.h"

namespace win32_test {

// Answers the wizard's dialogs the way the test scripted, and remembers what was asked. The
// wizard asks on its own thread while the test reads.
class ScriptedDialogs final : public DialogService {
 public:
  void ShowMessage(const MessageBoxText& message) override;
  bool AskYesNo(const MessageBoxText& question) override;
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;

  void AnswerOpen(const std::string& path);
  void AnswerSave(const std::string& path);
  std::vector<MessageBoxText> Messages() const;
  std::vector<std::string> Filters() const;
  std::vector<std::string> Titles() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxText> messages_;
  std::vector<std::string> filters_;
  std::vector<std::string> titles_;
  std::deque<std::string> openAnswers_;  // none left: the user cancels
  std::deque<std::string> saveAnswers_;
};

// Waits until done() holds, looking every few milliseconds, for at most a limit far beyond
// any job of the tests; whether it holds.
bool WaitUntil(const std::function<bool()>& done);

// The wizard's frame running modally on a user-interface thread of its own, as the program
// runs it, while the test drives it from outside with messages.
class RunningFrame {
 public:
  explicit RunningFrame(std::unique_ptr<WizardFrame> frame);
  // Closes the frame if it is still open, then waits for its thread and lets its jobs end.
  ~RunningFrame();
  RunningFrame(const RunningFrame&) = delete;
  RunningFrame& operator=(const RunningFrame&) = delete;

  HWND Frame() const { return frame_->Window(); }
  WizardFrame& Wizard() const { return *frame_; }
  // A page (or the upload panel) by its template's number.
  HWND Page(int32_t pageId) const;
  HWND Control(int32_t pageId, int32_t controlId) const;
  // Whether the frame's thread has left its modal loop.
  bool Closed() const;
  // WaitUntil, and then until the frame's thread has finished what it was doing: a handler
  // that made done() hold may still be changing other controls.
  bool WaitFor(const std::function<bool()>& done) const;

 private:
  std::unique_ptr<WizardFrame> frame_;
  std::thread ui_;
  std::shared_ptr<std::atomic<bool>> closed_;
};

// The production window running modally on a user-interface thread of its own, driven from
// outside with messages.
class RunningProduction {
 public:
  RunningProduction(DialogService& dialogs, std::vector<ProductionPort> ports,
                    UpgradeSettingsRecord settings = {});
  // Closes the window if it is still open (which stops a run), then waits for its thread.
  ~RunningProduction();
  RunningProduction(const RunningProduction&) = delete;
  RunningProduction& operator=(const RunningProduction&) = delete;

  HWND Dialog() const { return window_.Window(); }
  HWND Control(int32_t id) const { return GetDlgItem(Dialog(), id); }
  ProductionWindow& View() { return window_; }
  bool Closed() const { return closed_.load(); }
  // Calls the window on its own thread, as its presenter does, and waits for the call.
  void OnWindowThread(std::function<void()> call) const;

 private:
  ProductionWindow window_;
  std::atomic<bool> closed_{false};
  std::thread ui_;
};

// Types into an edit field as the keyboard does: the field tells its dialog.
void TypeInto(HWND field, const std::string& text);
// Chooses a drop-down list's item of that text as a click would; false when it has none.
bool ChooseItem(HWND list, const std::string& text);

// The child windows of a window, from the top of their order to the bottom.
std::vector<HWND> ChildrenOf(HWND dialog);
// The controls of a dialog in the order of its table, or none when it has fewer: the dialog
// manager creates them in that order, each under the one before, and the group boxes then go
// under all the others.
std::vector<HWND> TableControls(HWND dialog, const DialogTemplate& table);
// A child's window rectangle in its dialog's client coordinates.
RECT InDialog(HWND dialog, HWND control);

// What a user sees of a control, read back through the window's messages.
std::string TextOf(HWND window);
bool Visible(HWND window);
bool Enabled(HWND window);
// A push button's or check box's click, as the mouse gives it.
void Click(HWND button);
int32_t BarPosition(HWND bar);
int32_t ListCount(HWND list);
int32_t ListSelection(HWND list);
std::string ListText(HWND list, int32_t item);
LPARAM ItemData(HWND list, int32_t item);
int32_t ItemImage(HWND list, int32_t item);
// Selects the item of a list view as a click would.
void SelectItem(HWND list, int32_t item);
// A list view notification as the list sends it to its page.
void Notify(HWND list, UINT code);

}  // namespace win32_test
