// The way the presenters' jobs reach the Windows wizard's window: calls run on the window's
// thread while the job waits, the final messages posted as the window messages they always were,
// and nothing at all once the window has gone.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "ui_win32/window_ui_thread.h"
#include "window_driver.h"

namespace win32_test {
namespace {

constexpr wchar_t kWindowClass[] = L"stbflash_ui_thread_test";

// A message-only window of the test's thread, which is the window's thread: it serves what it
// was sent only when the test says so, and remembers the number of each message it served.
class ServingWindow {
 public:
  ServingWindow() {
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = Procedure;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kWindowClass;
      return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(registered, 0);
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ui_.Attach(window_);
  }
  ~ServingWindow() {
    ui_.Detach();
    DestroyWindow(window_);
  }
  ServingWindow(const ServingWindow&) = delete;
  ServingWindow& operator=(const ServingWindow&) = delete;

  WindowUiThread& Ui() { return ui_; }
  // Handles everything queued for the window.
  void Serve() {
    MSG queued;
    while (PeekMessageW(&queued, window_, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&queued);
    }
  }
  bool HasQueued() const {
    MSG queued;
    return PeekMessageW(&queued, window_, 0, 0, PM_NOREMOVE) != FALSE;
  }
  const std::vector<UINT>& Served() const { return served_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ServingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || !WindowUiThread::Carries(message)) {
      return DefWindowProcW(window, message, wParam, lParam);
    }
    self->served_.push_back(message);
    WindowUiThread::Serve(lParam);
    return 0;
  }

  WindowUiThread ui_;
  HWND window_ = nullptr;
  std::vector<UINT> served_;
};

// A job's thread that makes one call through the window's thread.
class JobCall {
 public:
  JobCall(UiThread& ui, std::function<void()> call)
      : thread_([this, &ui, call = std::move(call)] {
          result_ = ui.Run(call);
          returned_ = true;
        }) {}
  ~JobCall() { thread_.join(); }
  JobCall(const JobCall&) = delete;
  JobCall& operator=(const JobCall&) = delete;

  bool Returned() const { return returned_.load(); }
  bool Result() const { return result_.load(); }

 private:
  std::atomic<bool> returned_{false};
  std::atomic<bool> result_{false};
  std::thread thread_;
};

TEST(WindowUiThreadTest, FinalMessagesArriveAsWindowMessages1034To1037) {
  ServingWindow window;
  constexpr FinalMessage kFinals[] = {FinalMessage::ConnectFailed, FinalMessage::ConnectDone,
                                      FinalMessage::DownloadFailed, FinalMessage::DownloadDone};
  std::vector<FinalMessage> handled;
  for (const FinalMessage message : kFinals) {
    EXPECT_TRUE(window.Ui().Post(message, [&handled, message] { handled.push_back(message); }));
  }
  EXPECT_TRUE(handled.empty()) << "posted, not run";
  window.Serve();
  EXPECT_EQ(window.Served(), (std::vector<UINT>{1034, 1035, 1036, 1037}));
  EXPECT_EQ(handled, std::vector<FinalMessage>(std::begin(kFinals), std::end(kFinals)));
}

TEST(WindowUiThreadTest, AJobsCallRunsOnTheWindowsThreadWhileTheJobWaits) {
  ServingWindow window;
  std::atomic<DWORD> ranOn{0};
  {
    const JobCall job(window.Ui(), [&ranOn] { ranOn = GetCurrentThreadId(); });
    ASSERT_TRUE(WaitUntil([&window] { return window.HasQueued(); }));
    EXPECT_FALSE(job.Returned()) << "the job waits until its call has run";
    window.Serve();
    ASSERT_TRUE(WaitUntil([&job] { return job.Returned(); }));
    EXPECT_TRUE(job.Result());
  }
  EXPECT_EQ(ranOn.load(), GetCurrentThreadId());

  // Asked on the window's own thread, the call runs at once.
  bool ranAtOnce = false;
  EXPECT_TRUE(window.Ui().Run([&ranAtOnce] { ranAtOnce = true; }));
  EXPECT_TRUE(ranAtOnce);
}

// The window goes with a job's call and a final message still queued: the waiting job is let go
// and learns that its call never ran, what was queued is dropped, and later calls return at once.
TEST(WindowUiThreadTest, OnceDetachedNothingRunsAndNoJobWaits) {
  ServingWindow window;
  std::atomic<bool> ran{false};
  {
    const JobCall job(window.Ui(), [&ran] { ran = true; });
    ASSERT_TRUE(WaitUntil([&window] { return window.HasQueued(); }));
    EXPECT_TRUE(window.Ui().Post(FinalMessage::DownloadDone, [&ran] { ran = true; }));
    window.Ui().Detach();
    ASSERT_TRUE(WaitUntil([&job] { return job.Returned(); }));
    EXPECT_FALSE(job.Result());
  }
  EXPECT_FALSE(window.HasQueued());
  EXPECT_FALSE(window.Ui().Run([&ran] { ran = true; }));
  EXPECT_FALSE(window.Ui().Post(FinalMessage::ConnectDone, [&ran] { ran = true; }));
  window.Serve();
  EXPECT_TRUE(window.Served().empty());
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace win32_test
