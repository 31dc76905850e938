#pragma once

#include <QEvent>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "wizard/ui_thread.h"

// The workers' final messages as Qt events: the message's own number (1034 to 1037) when Qt had
// it free, which it has unless another part of the program took it first.
QEvent::Type FinalMessageType(FinalMessage message);

// Qt's user-interface thread as the presenters' jobs reach it: the thread that makes this object.
// Detach it when the window closes; from then on every call returns at once and runs nothing.
class QtUiThread final : public UiThread {
 public:
  QtUiThread();
  ~QtUiThread() override;

  bool Run(std::function<void()> call) override;
  bool Post(FinalMessage message, std::function<void()> call) override;
  void Detach() override;

 private:
  class Receiver;
  std::mutex mutex_;
  std::unique_ptr<Receiver> receiver_;
  std::atomic<bool> detached_{false};
};
