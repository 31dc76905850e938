/*
 * Lets worker jobs reach the window's thread through posted messages, each carrying a
 * heap-allocated PendingCall in its second argument. Attach records the window and its thread. Run
 * waits for its call to finish, while Post does not. Serve runs and frees the call for any message
 * that Carries accepts. Detach clears the window under the mutex and deletes what is still queued;
 * that breaks the promises, so waiting futures become ready with an error.
 */
#include "ui_win32/window_ui_thread.h"

#include <future>
#include <memory>
#include <utility>

namespace {

struct PendingCall {
  std::function<void()> call;
  std::promise<void> done;
};

}  // namespace

void WindowUiThread::Attach(HWND window) {
  const std::lock_guard lock(mutex_);
  window_ = window;
  thread_ = GetCurrentThreadId();
}

// Called only while mutex_ is held, since it reads window_ without locking.
bool WindowUiThread::PostCall(UINT message, std::function<void()> call, std::future<void>* done) {
  auto pending = std::make_unique<PendingCall>(PendingCall{std::move(call), {}});
  // The future is taken before posting, because once the message is posted the window's thread may
  // run and delete the call at any moment.
  if (done != nullptr) {
    *done = pending->done.get_future();
  }
  if (!PostMessageW(window_, message, 0, reinterpret_cast<LPARAM>(pending.get()))) {
    // On failure pending still owns the call and frees it, and Run returns false.
    return false;
  }
  pending.release();  // the window's thread owns it now
  return true;
}

bool WindowUiThread::Run(std::function<void()> call) {
  std::future<void> done;
  {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) {
      return false;
    }
    // On the window's own thread PostCall is skipped by the &&, so call is never moved and stays
    // usable below.
    if (GetCurrentThreadId() != thread_ && !PostCall(kRunCallMessage, std::move(call), &done)) {
      return false;
    }
  }
  if (!done.valid()) {
    call();  // already on the window's thread, the only one that detaches
    return true;
  }
  return AwaitCall(done, detached_);
}

bool WindowUiThread::Post(FinalMessage message, std::function<void()> call) {
  const std::lock_guard lock(mutex_);
  return window_ != nullptr &&
         PostCall(kFirstFinalMessage + static_cast<UINT>(message), std::move(call), nullptr);
}

void WindowUiThread::Detach() {
  HWND window = nullptr;
  {
    const std::lock_guard lock(mutex_);
    window = window_;
    window_ = nullptr;
    // detached_ is set for callers that already passed the lock and are waiting outside it.
    detached_.store(true);
  }
  if (window == nullptr) {
    return;
  }
  // Nothing is posted any more: what is queued is dropped, and a job waiting for its call learns
  // so at once.
  for (const auto& [first, last] : {std::pair{kRunCallMessage, kRunCallMessage},
                                    std::pair{kFirstFinalMessage, kLastFinalMessage}}) {
    MSG queued;
    while (PeekMessageW(&queued, window, first, last, PM_REMOVE)) {
      // Calls dropped here never run; deleting them breaks their promises.
      delete reinterpret_cast<PendingCall*>(queued.lParam);
    }
  }
}

bool WindowUiThread::Carries(UINT message) {
  // WM_USER is 1024, so this accepts WM_APP+1 and the messages 1034 to 1037.
  return message == kRunCallMessage ||
         (message >= kFirstFinalMessage && message <= kLastFinalMessage);
}

void WindowUiThread::Serve(LPARAM call) {
  const std::unique_ptr<PendingCall> pending(reinterpret_cast<PendingCall*>(call));
  pending->call();
  // set_value comes only after call returns. If call throws, the unique_ptr deletes the promise
  // unset, and the waiter sees a broken promise.
  pending->done.set_value();
}
