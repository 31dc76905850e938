#include "ui_win32/window_gate.h"

#include <array>
#include <chrono>
#include <future>

namespace {

// How often a waiting worker looks whether the window has gone.
constexpr std::chrono::milliseconds kDetachCheckInterval{10};

constexpr std::array kFinalMessages = {UM_CONNECT_FAILED, UM_CONNECT_DONE, UM_DOWNLOAD_FAILED,
                                       UM_DOWNLOAD_DONE};

struct PendingCall {
  std::function<void()> call;
  std::promise<void> done;
};

bool WaitUnlessDetached(std::future<void>& done, const std::atomic<bool>& detached) {
  while (done.wait_for(kDetachCheckInterval) != std::future_status::ready) {
    if (detached.load()) {
      return false;
    }
  }
  try {
    done.get();
    return true;
  } catch (const std::future_error&) {
    return false;  // dropped with the window, never run
  }
}

// Removes the window's queued messages of one number, handing each one's payload to drop.
template <typename Drop>
void DropQueued(HWND window, UINT message, Drop drop) {
  MSG queued;
  while (PeekMessageW(&queued, window, message, message, PM_REMOVE)) {
    drop(queued);
  }
}

}  // namespace

void WindowGate::Attach(HWND window) {
  const std::lock_guard lock(mutex_);
  window_ = window;
  thread_ = GetCurrentThreadId();
}

bool WindowGate::Run(std::function<void()> call) {
  std::future<void> done;
  {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) {
      return false;
    }
    if (GetCurrentThreadId() != thread_) {
      auto pending = std::make_unique<PendingCall>(PendingCall{std::move(call), {}});
      done = pending->done.get_future();
      if (!PostMessageW(window_, kRunCallMessage, 0, reinterpret_cast<LPARAM>(pending.get()))) {
        return false;
      }
      pending.release();  // the window's thread owns it now
    }
  }
  if (!done.valid()) {
    call();  // already on the window's thread, the only one that detaches the gate
    return true;
  }
  return WaitUnlessDetached(done, detached_);
}

bool WindowGate::Post(WorkerMessage message, std::unique_ptr<WorkerReport> report) {
  const std::lock_guard lock(mutex_);
  if (window_ == nullptr || !PostMessageW(window_, static_cast<UINT>(message),
                                          reinterpret_cast<WPARAM>(report.get()), 0)) {
    return false;
  }
  report.release();  // the window's thread owns it now
  return true;
}

void WindowGate::Detach() {
  HWND window = nullptr;
  {
    const std::lock_guard lock(mutex_);
    window = window_;
    window_ = nullptr;
    detached_.store(true);
  }
  if (window == nullptr) {
    return;
  }
  // Nothing is posted any more: what is queued is dropped, and a worker waiting for its call
  // learns so at once.
  DropQueued(window, kRunCallMessage,
             [](const MSG& queued) { delete reinterpret_cast<PendingCall*>(queued.lParam); });
  for (const WorkerMessage message : kFinalMessages) {
    DropQueued(window, static_cast<UINT>(message),
               [](const MSG& queued) { Receive(queued.wParam); });
  }
}

void WindowGate::Serve(LPARAM call) {
  const std::unique_ptr<PendingCall> pending(reinterpret_cast<PendingCall*>(call));
  pending->call();
  pending->done.set_value();
}

std::unique_ptr<WorkerReport> WindowGate::Receive(WPARAM report) {
  return std::unique_ptr<WorkerReport>(reinterpret_cast<WorkerReport*>(report));
}
