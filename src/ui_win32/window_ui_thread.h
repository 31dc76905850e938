#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>

#include "wizard/ui_thread.h"

// The message that carries a job's call to the window's thread; its second argument holds the
// call.
inline constexpr UINT kRunCallMessage = WM_APP + 1;

// The workers' final messages: UM_CONNECT_FAILED, UM_CONNECT_DONE, UM_DOWNLOAD_FAILED and
// UM_DOWNLOAD_DONE, in the order of FinalMessage; their second argument holds the handling.
inline constexpr UINT kFirstFinalMessage = WM_USER + 10;
inline constexpr UINT kLastFinalMessage = WM_USER + 13;

// A window's thread as the presenters' jobs reach it. The window detaches it while it is being
// destroyed; from then on every call returns at once and does nothing, and whatever was still
// queued is dropped, so a job never touches a window that has gone nor waits for it in vain.
class WindowUiThread final : public UiThread {
 public:
  // The window's thread calls this once the window exists.
  void Attach(HWND window);
  bool Run(std::function<void()> call) override;
  bool Post(FinalMessage message, std::function<void()> call) override;
  // While the window still exists, so that what is queued for it can be dropped (it is, at
  // WM_DESTROY).
  void Detach() override;

  // Whether the window's message is one of ours.
  static bool Carries(UINT message);
  // The window's handling of such a message: carries out its call.
  static void Serve(LPARAM call);

 private:
  bool PostCall(UINT message, std::function<void()> call, std::future<void>* done);

  std::mutex mutex_;
  HWND window_ = nullptr;
  DWORD thread_ = 0;
  std::atomic<bool> detached_{false};
};
