#pragma once

#include <QEvent>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The way a worker thread reaches the wizard: calls carried out on the user-interface thread
// while the worker waits, and events posted to the wizard. The wizard detaches the gate when it
// closes; from then on every call returns at once and does nothing, so a worker that outlives
// the wizard never touches it.
class UiGate {
 public:
  explicit UiGate(QObject& receiver) : receiver_(&receiver) {}

  // Runs call on the receiver's thread and waits until it has run. False when the gate was
  // detached before or while waiting, or when the receiver was destroyed before the call ran.
  // The call must hold copies of what it uses: it may run after the caller has given up.
  bool Run(std::function<void()> call);
  // Posts the event to the receiver; false (and the event dropped) once detached.
  bool Post(std::unique_ptr<QEvent> event);

  void Detach();
  bool Detached() const { return detached_.load(); }

 private:
  std::mutex mutex_;
  QObject* receiver_;
  std::atomic<bool> detached_{false};
};
