#pragma once

#include <QEvent>
#include <optional>
#include <string>

#include "workflow/upgrade_job.h"
#include "workflow/wizard_view.h"

// The event type a worker's final message travels as: the message's own number (1034 to
// 1037) when Qt had it free, which it has unless another part of the program took it first.
QEvent::Type WorkerEventType(WorkerMessage message);

// A worker's final message with copies of the job and of its texts.
class WorkerEvent final : public QEvent {
 public:
  WorkerEvent(WorkerMessage message, UpgradeJob job, std::optional<std::string> first,
              std::optional<std::string> second);

  WorkerMessage Message() const { return message_; }
  const UpgradeJob& Job() const { return job_; }
  const std::optional<std::string>& First() const { return first_; }
  const std::optional<std::string>& Second() const { return second_; }

 private:
  WorkerMessage message_;
  UpgradeJob job_;
  std::optional<std::string> first_;
  std::optional<std::string> second_;
};

// The event as a worker message, or null when it is some other event.
const WorkerEvent* AsWorkerEvent(const QEvent& event);
