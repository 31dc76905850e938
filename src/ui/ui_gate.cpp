#include "ui/ui_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <future>

namespace {

// How often a waiting worker looks whether the wizard has gone.
constexpr std::chrono::milliseconds kDetachCheckInterval{10};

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
    return false;  // the receiver died with the call still queued
  }
}

}  // namespace

bool UiGate::Run(std::function<void()> call) {
  std::future<void> done;
  {
    const std::lock_guard lock(mutex_);
    if (receiver_ == nullptr) {
      return false;
    }
    if (QThread::currentThread() != receiver_->thread()) {
      std::promise<void> promise;
      done = promise.get_future();
      QMetaObject::invokeMethod(
          receiver_,
          [call = std::move(call), promise = std::move(promise)]() mutable {
            call();
            promise.set_value();
          },
          Qt::QueuedConnection);
    }
  }
  if (!done.valid()) {
    call();  // already on the receiver's thread, the only one that detaches the gate
    return true;
  }
  return WaitUnlessDetached(done, detached_);
}

bool UiGate::Post(std::unique_ptr<QEvent> event) {
  const std::lock_guard lock(mutex_);
  if (receiver_ == nullptr) {
    return false;
  }
  QCoreApplication::postEvent(receiver_, event.release());
  return true;
}

void UiGate::Detach() {
  const std::lock_guard lock(mutex_);
  receiver_ = nullptr;
  detached_.store(true);
}
