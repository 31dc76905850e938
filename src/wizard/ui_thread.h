#pragma once

#include <atomic>
#include <functional>
#include <future>

// The workers' final messages to the wizard's frame; each toolkit posts them its own way.
enum class FinalMessage { ConnectFailed, ConnectDone, DownloadFailed, DownloadDone };

// The user-interface thread as a job's thread reaches it: the one thing a toolkit provides for
// the presenters besides its widgets. Once the window has gone every call returns at once and
// runs nothing, and whatever was still queued is dropped.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs call on the user-interface thread and waits until it has run; false when the window
  // went before or meanwhile. The call must hold copies of what it uses.
  virtual bool Run(std::function<void()> call) = 0;
  // Posts call as the final message and does not wait; false (and call dropped) once the window
  // has gone.
  virtual bool Post(FinalMessage message, std::function<void()> call) = 0;
  // On the user-interface thread: the window is going, and from now on no call reaches it.
  // Once is enough; again does nothing.
  virtual void Detach() = 0;
};

// A job's wait for its call queued on the user-interface thread: true once the call has run;
// false as soon as the window has gone (detached), or when the call was dropped with it.
bool AwaitCall(std::future<void>& done, const std::atomic<bool>& detached);
