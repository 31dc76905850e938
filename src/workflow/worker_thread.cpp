#include "workflow/worker_thread.h"

#include <utility>

namespace {
// Held by the worker that uses the serial port.
std::mutex portTurn;
UpgradeJob* activeJob = nullptr;
WizardView* activeWizardView = nullptr;
UploadView* activeUploadView = nullptr;
}  // namespace

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) {
    thread_.detach();
  }
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (thread_.joinable()) {
    thread_.detach();
  }
  thread_ = std::move(other.thread_);
  return *this;
}

WorkerThread WorkerThread::Start(std::function<void()> procedure) {
  WorkerThread worker;
  worker.thread_ = std::thread(std::move(procedure));
  return worker;
}

void WorkerThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

JobTurn::JobTurn(UpgradeJob& job, WizardView& view) : lock_(portTurn) {
  activeJob = &job;
  activeWizardView = &view;
}

JobTurn::JobTurn(UploadView& view) : lock_(portTurn) {
  activeUploadView = &view;
}

void JobTurn::End() {
  if (!lock_.owns_lock()) {
    return;
  }
  activeJob = nullptr;
  activeWizardView = nullptr;
  activeUploadView = nullptr;
  lock_.unlock();
}

UpgradeJob* ActiveJob() {
  return activeJob;
}
WizardView* ActiveWizardView() {
  return activeWizardView;
}
UploadView* ActiveUploadView() {
  return activeUploadView;
}
