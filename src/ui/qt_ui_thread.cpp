#include "ui/qt_ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <array>
#include <future>

namespace {

// UM_CONNECT_FAILED, UM_CONNECT_DONE, UM_DOWNLOAD_FAILED and UM_DOWNLOAD_DONE, in the order of
// FinalMessage.
constexpr std::array<int, 4> kFinalMessageNumbers = {1034, 1035, 1036, 1037};

const std::array<QEvent::Type, 4>& RegisteredTypes() {
  static const auto types = [] {
    std::array<QEvent::Type, 4> registered{};
    for (size_t i = 0; i < kFinalMessageNumbers.size(); ++i) {
      registered[i] = static_cast<QEvent::Type>(QEvent::registerEventType(kFinalMessageNumbers[i]));
    }
    return registered;
  }();
  return types;
}

// A final message and what handling it means.
class FinalEvent final : public QEvent {
 public:
  FinalEvent(FinalMessage message, std::function<void()> call)
      : QEvent(FinalMessageType(message)), call_(std::move(call)) {}
  void Handle() const { call_(); }

 private:
  std::function<void()> call_;
};

bool IsFinalEvent(const QEvent& event) {
  for (const QEvent::Type type : RegisteredTypes()) {
    if (event.type() == type) {
      return true;
    }
  }
  return false;
}

}  // namespace

QEvent::Type FinalMessageType(FinalMessage message) {
  return RegisteredTypes()[static_cast<size_t>(message)];
}

// Lives on the user-interface thread; what is queued for it dies with it.
class QtUiThread::Receiver final : public QObject {
 protected:
  bool event(QEvent* event) override {
    if (!IsFinalEvent(*event)) {
      return QObject::event(event);
    }
    static_cast<const FinalEvent*>(event)->Handle();
    return true;
  }
};

QtUiThread::QtUiThread() : receiver_(std::make_unique<Receiver>()) {}

QtUiThread::~QtUiThread() {
  Detach();
}

bool QtUiThread::Run(std::function<void()> call) {
  std::future<void> done;
  {
    const std::lock_guard lock(mutex_);
    if (!receiver_) {
      return false;
    }
    if (QThread::currentThread() != receiver_->thread()) {
      std::promise<void> promise;
      done = promise.get_future();
      QMetaObject::invokeMethod(
          receiver_.get(),
          [call = std::move(call), promise = std::move(promise)]() mutable {
            call();
            promise.set_value();
          },
          Qt::QueuedConnection);
    }
  }
  if (!done.valid()) {
    call();  // already on the user-interface thread, the only one that detaches
    return true;
  }
  return AwaitCall(done, detached_);
}

bool QtUiThread::Post(FinalMessage message, std::function<void()> call) {
  const std::lock_guard lock(mutex_);
  if (!receiver_) {
    return false;
  }
  QCoreApplication::postEvent(receiver_.get(), new FinalEvent(message, std::move(call)));
  return true;
}

void QtUiThread::Detach() {
  std::unique_ptr<Receiver> receiver;
  {
    const std::lock_guard lock(mutex_);
    receiver = std::move(receiver_);
    detached_.store(true);
  }
  // Destroyed here, on the user-interface thread, with every call and message still queued for
  // it; a job waiting for its call learns so at once.
}
