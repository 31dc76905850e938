#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "workflow/upgrade_job.h"
#include "workflow/wizard_view.h"

// A worker's final message as the frame receives it: its own copies of the job and the texts,
// carried by the message's first argument.
struct WorkerReport {
  UpgradeJob job;
  std::optional<std::string> first;
  std::optional<std::string> second;
};

// The message that carries a worker's call to the window's thread; its second argument holds
// the call.
inline constexpr UINT kRunCallMessage = WM_APP + 1;

// The way a worker thread reaches a window: calls carried out on the window's thread while the
// worker waits, and the final messages posted to it. The window detaches the gate while it is
// being destroyed; from then on every call returns at once and does nothing, and whatever was
// still queued is dropped, so a worker that outlives the window never touches it and never
// waits for it in vain.
class WindowGate {
 public:
  // The window's thread calls this once the window exists.
  void Attach(HWND window);
  // Runs call on the window's thread and waits until it has run. False when the gate was
  // detached before or while waiting. The call must hold copies of what it uses.
  bool Run(std::function<void()> call);
  // Posts one of the four final messages with its report; false (and the report dropped) once
  // detached.
  bool Post(WorkerMessage message, std::unique_ptr<WorkerReport> report);
  // On the window's thread, while the window still exists.
  void Detach();

  // The window's handling of kRunCallMessage: carries out the call.
  static void Serve(LPARAM call);
  // The window's handling of a final message: takes over its report.
  static std::unique_ptr<WorkerReport> Receive(WPARAM report);

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
  DWORD thread_ = 0;
  std::atomic<bool> detached_{false};
};
