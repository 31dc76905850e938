#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// The thread a worker runs on. Move-only. Destroying or overwriting a handle whose thread is
// still running detaches that thread (never std::terminate): a worker holds shared ownership
// of all it uses, so it may run on after its front end has gone.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept = default;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs procedure on a new thread of normal priority.
  static WorkerThread Start(std::function<void()> procedure);

  // Waits until the procedure has returned. Does nothing when there is no thread, or when
  // called on the worker thread itself.
  void Join();
  // Waits at most limit for the procedure to return; true when it has (or there is no
  // thread), and the thread is then joined.
  bool JoinWithin(std::chrono::milliseconds limit);
  bool Joinable() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  std::shared_future<void> ended_;
};
