/*
 * Gives each of the four worker messages a Qt event type, registered the first time any is needed,
 * and recognises a WorkerEvent by comparing an event's type with those registered types.
 */
#include "ui/worker_events.h"

#include <array>

namespace {

constexpr std::array kMessages = {UM_CONNECT_FAILED, UM_CONNECT_DONE, UM_DOWNLOAD_FAILED,
                                  UM_DOWNLOAD_DONE};

const std::array<QEvent::Type, kMessages.size()>& RegisteredTypes() {
  // The static is set up once, on the first call; later calls get the same array.
  static const auto types = [] {
    std::array<QEvent::Type, kMessages.size()> registered{};
    for (size_t i = 0; i < kMessages.size(); ++i) {
      registered[i] = static_cast<QEvent::Type>(QEvent::registerEventType(kMessages[i]));
    }
    return registered;
  }();
  return types;
}

}  // namespace

QEvent::Type WorkerEventType(WorkerMessage message) {
  for (size_t i = 0; i < kMessages.size(); ++i) {
    if (kMessages[i] == message) {
      return RegisteredTypes()[i];
    }
  }
  // A message outside the four maps to QEvent::None.
  return QEvent::None;
}

WorkerEvent::WorkerEvent(WorkerMessage message, UpgradeJob job, std::optional<std::string> first,
                         std::optional<std::string> second)
    : QEvent(WorkerEventType(message)),
      message_(message),
      job_(std::move(job)),
      first_(std::move(first)),
      second_(std::move(second)) {}

const WorkerEvent* AsWorkerEvent(const QEvent& event) {
  for (const QEvent::Type type : RegisteredTypes()) {
    if (event.type() == type) {
      return static_cast<const WorkerEvent*>(&event);
    }
  }
  return nullptr;
}
