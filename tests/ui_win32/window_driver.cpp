/*
 * Drives the wizard frame and the production window from the test's thread while each runs its
 * modal loop on a thread of its own. That thread starts in the constructor, which then waits until
 * the window shows or its loop has ended. The destructor posts a cancel if the window is still
 * open, then joins. ScriptedDialogs answers file prompts from queues the test fills beforehand and
 * records every question under one mutex, because the window's thread asks while the test reads.
 * The free functions send the messages a user's keyboard or mouse would cause, or read back what a
 * control shows.
 */
#include "window_driver.h"

#include <commctrl.h>

#include <chrono>

#include "resources/resource_ids.h"
#include "ui_win32/wide_text.h"
#include "workflow/job_thread.h"

namespace win32_test {

namespace {

// Far beyond any job of these tests on the virtual line: only a stuck wizard reaches it.
constexpr std::chrono::seconds kWaitLimit{120};
// A 5 ms look keeps each wait's overshoot small; at the 120 s limit that is about 24000 looks.
constexpr std::chrono::milliseconds kLookInterval{5};

}  // namespace

void ScriptedDialogs::ShowMessage(const MessageBoxText& message) {
  const std::lock_guard lock(mutex_);
  messages_.push_back(message);
}

// Every yes/no question is recorded like a message and answered no.
bool ScriptedDialogs::AskYesNo(const MessageBoxText& question) {
  ShowMessage(question);
  return false;
}

// Records filter and title, then hands out the oldest queued answer; with none queued it returns
// nullopt, as a cancelled dialog does.
std::optional<std::string> ScriptedDialogs::AskOpenFile(const std::string& filter,
                                                        const std::string& title) {
  const std::lock_guard lock(mutex_);
  filters_.push_back(filter);
  titles_.push_back(title);
  if (openAnswers_.empty()) {
    return std::nullopt;
  }
  std::string answer = openAnswers_.front();
  openAnswers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::AskSaveFile(const std::string& filter,
                                                        const std::string& defaultExtension) {
  const std::lock_guard lock(mutex_);
  // The default extension is folded into the filter record, so a test compares one string such as
  // the filter followed by " ext=abs".
  filters_.push_back(filter + " ext=" + defaultExtension);
  if (saveAnswers_.empty()) {
    return std::nullopt;
  }
  std::string answer = saveAnswers_.front();
  saveAnswers_.pop_front();
  return answer;
}

void ScriptedDialogs::AnswerOpen(const std::string& path) {
  const std::lock_guard lock(mutex_);
  openAnswers_.push_back(path);
}

void ScriptedDialogs::AnswerSave(const std::string& path) {
  const std::lock_guard lock(mutex_);
  saveAnswers_.push_back(path);
}

// Copies are taken under the lock so the test can walk them while the window's thread keeps
// appending.
std::vector<MessageBoxText> ScriptedDialogs::Messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> ScriptedDialogs::Filters() const {
  const std::lock_guard lock(mutex_);
  return filters_;
}

std::vector<std::string> ScriptedDialogs::Titles() const {
  const std::lock_guard lock(mutex_);
  return titles_;
}

// done() is checked before the clock, so a condition that already holds returns true without
// sleeping; steady_clock keeps wall-clock changes from moving the deadline.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kLookInterval);
  }
  return true;
}

RunningFrame::RunningFrame(std::unique_ptr<WizardFrame> frame)
    : frame_(std::move(frame)), closed_(std::make_shared<std::atomic<bool>>(false)) {
  // The thread captures the frame's raw pointer and a shared copy of the flag rather than this, so
  // it touches no member of RunningFrame; the flag is set only after Run has returned.
  ui_ = std::thread([frame = frame_.get(), closed = closed_] {
    frame->Run();
    closed->store(true);
  });
  // The frame shows once it has made its pages.
  WaitUntil([this] { return IsWindowVisible(Frame()) || Closed(); });
}

// The cancel is posted rather than sent, so this thread does not block on the window's handler;
// join then waits for the loop to end, and the jobs are finished only after that.
RunningFrame::~RunningFrame() {
  if (!Closed()) {
    PostMessageW(Frame(), WM_COMMAND, IDCANCEL, 0);
  }
  ui_.join();
  frame_->FinishJobs(kJobStopLimit);
}

bool RunningFrame::Closed() const {
  return closed_->load();
}

bool RunningFrame::WaitFor(const std::function<bool()>& done) const {
  const bool held = WaitUntil(done);
  // A sent message is handled only once the thread is back in its message loop.
  SendMessageW(Frame(), WM_NULL, 0, 0);
  // The result is whether done() held within the limit; the WM_NULL round trip runs either way.
  return held;
}

HWND RunningFrame::Page(int32_t pageId) const {
  // The upload panel is a child of the port page, so it is looked up there; every other id is a
  // direct child of the frame.
  if (pageId == kUploadPanelId) {
    return GetDlgItem(Page(kPortPageId), pageId);
  }
  return GetDlgItem(Frame(), pageId);
}

HWND RunningFrame::Control(int32_t pageId, int32_t controlId) const {
  return GetDlgItem(Page(pageId), controlId);
}

RunningProduction::RunningProduction(DialogService& dialogs, std::vector<ProductionPort> ports,
                                     UpgradeSettingsRecord settings)
    : window_(dialogs, std::move(settings), std::move(ports)) {
  // Unlike RunningFrame, this thread captures this; closed_ is set only once the window's Run has
  // returned.
  ui_ = std::thread([this] {
    window_.Run(nullptr);
    closed_.store(true);
  });
  WaitUntil([this] { return IsWindowVisible(Dialog()) || Closed(); });
}

RunningProduction::~RunningProduction() {
  if (!Closed()) {
    PostMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
  }
  ui_.join();
}

void RunningProduction::OnWindowThread(std::function<void()> call) const {
  WindowUiThread dispatcher;
  // Attached on another thread than this one, so that the call goes through the window's queue.
  std::thread([this, &dispatcher] { dispatcher.Attach(Dialog()); }).join();
  dispatcher.Run(std::move(call));
}

void TypeInto(HWND field, const std::string& text) {
  SetWindowTextW(field, Widen(text).c_str());
}

// A start index of -1 searches the whole list. CB_SETCURSEL itself notifies no one, so
// CBN_SELCHANGE is sent to the parent by hand, as a click would send it.
bool ChooseItem(HWND list, const std::string& text) {
  const LRESULT item = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(Widen(text).c_str()));
  if (item == CB_ERR) {
    return false;
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
  return true;
}

std::vector<HWND> ChildrenOf(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// Children are split into group boxes and all others, each list kept in z-order, and each table
// entry takes the next window from its list. Example: a table of Text, GroupBox, Edit over a
// z-order of Text, Edit, box yields Text, box, Edit.
std::vector<HWND> TableControls(HWND dialog, const DialogTemplate& table) {
  std::vector<HWND> boxes;
  std::vector<HWND> others;
  for (const HWND child : ChildrenOf(dialog)) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    wchar_t windowClass[16] = {};
    // Names of 16 or more characters are cut short and never match; "Button" fits.
    GetClassNameW(child, windowClass, 16);
    const bool box = _wcsicmp(windowClass, L"Button") == 0 && (style & BS_TYPEMASK) == BS_GROUPBOX;
    (box ? boxes : others).push_back(child);
  }
  std::vector<HWND> controls;
  size_t nextBox = 0;
  size_t nextOther = 0;
  for (const ControlEntry& entry : table.controls) {
    const bool box = entry.kind == ControlKind::GroupBox;
    const std::vector<HWND>& windows = box ? boxes : others;
    size_t& next = box ? nextBox : nextOther;
    if (next >= windows.size()) {
      return {};
    }
    controls.push_back(windows[next++]);
  }
  return controls;
}

RECT InDialog(HWND dialog, HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // Both corners of the screen rectangle are mapped, giving left, top, right and bottom in the
  // dialog's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string TextOf(HWND window) {
  // One extra character leaves room for the terminating null GetWindowTextW writes; the resize to
  // the count it returns drops that null.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

bool Visible(HWND window) {
  return IsWindowVisible(window) != FALSE;
}

bool Enabled(HWND window) {
  return IsWindowEnabled(window) != FALSE;
}

void Click(HWND button) {
  SendMessageW(button, BM_CLICK, 0, 0);
}

int32_t BarPosition(HWND bar) {
  return static_cast<int32_t>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}

int32_t ListCount(HWND list) {
  return static_cast<int32_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// Reads a combo box's current item, not a list view's; CB_ERR (-1) when nothing is selected.
int32_t ListSelection(HWND list) {
  return static_cast<int32_t>(SendMessageW(list, CB_GETCURSEL, 0, 0));
}

std::string ListText(HWND list, int32_t item) {
  // Texts longer than 511 characters are cut by the list view; the returned length sizes the
  // string.
  std::wstring text(512, L'\0');
  LVITEMW request{};
  request.iSubItem = 0;
  request.pszText = text.data();
  request.cchTextMax = static_cast<int>(text.size());
  const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                   reinterpret_cast<LPARAM>(&request));
  text.resize(static_cast<size_t>(length));
  return Narrow(text);
}

namespace {

// Only the fields named in mask are filled; all the others stay zero.
LVITEMW Item(HWND list, int32_t item, UINT mask) {
  LVITEMW request{};
  request.mask = mask;
  request.iItem = item;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
  return request;
}

}  // namespace

LPARAM ItemData(HWND list, int32_t item) {
  return Item(list, item, LVIF_PARAM).lParam;
}

int32_t ItemImage(HWND list, int32_t item) {
  return Item(list, item, LVIF_IMAGE).iImage;
}

void SelectItem(HWND list, int32_t item) {
  LVITEMW state{};
  // Both mask and state carry the two flags, so this item becomes selected and focused.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

void Notify(HWND list, UINT code) {
  NMITEMACTIVATE notification{};
  notification.hdr.hwndFrom = list;
  notification.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  notification.hdr.code = code;
  // The first selected item found from the start, or -1 when none is selected; the parent receives
  // the notification as if from the list, with its control id.
  notification.iItem =
      static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  SendMessageW(GetParent(list), WM_NOTIFY, notification.hdr.idFrom,
               reinterpret_cast<LPARAM>(&notification));
}

}  // namespace win32_test
