/*
 * Implements two recording test doubles, one for the wizard and one for the upload panel, that
 * turn each view call into a line of text and append it to a list under a mutex. Every recording
 * call goes through Record, which stores the line and then calls onEvent after releasing the lock.
 * A callback may therefore read Events or Status, or stop the job, without blocking on the mutex.
 * Outcome and Bar filter the recorded lines by prefix, and the free functions build the same lines
 * so tests can compare expected text with what was recorded.
 */
#include "recording_views.h"

#include "support/error_block.h"

namespace workflow_test {
namespace {

// A value outside the three enumerators still yields a line, with "?" in the icon field.
const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return "none";
    case MessageIcon::Warning:
      return "warning";
    case MessageIcon::Error:
      return "error";
  }
  return "?";
}

// Matching events are kept in the order they were recorded.
std::vector<std::string> WithPrefixes(const std::vector<std::string>& events,
                                      std::initializer_list<const char*> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& event : events) {
    for (const char* prefix : prefixes) {
      if (event.starts_with(prefix)) {
        kept.push_back(event);
      }
    }
  }
  return kept;
}

}  // namespace

std::string BoxEvent(const MessageBoxText& message) {
  return "box:" + message.caption + "|" + IconName(message.icon) + "|" + message.text;
}

// An absent first or second text is written as "-"; for a message whose value is 5 and no texts,
// the line is "post:5|-|-".
std::string PostEvent(WorkerMessage message, std::optional<std::string> first,
                      std::optional<std::string> second) {
  return "post:" + std::to_string(message) + "|" + first.value_or("-") + "|" + second.value_or("-");
}

// The step is written as its underlying number, so a step whose value is 2 gives "step:2".
std::string StepEvent(UploadStep step) {
  return "step:" + std::to_string(static_cast<int>(step));
}

// The box gets an empty caption, the ErrorBlock text as its body and the given icon, so the line
// starts "box:|warning|" by default.
std::string RecordedBox(Operation operation, Step step, int32_t code, const char* remark,
                        MessageIcon icon) {
  return BoxEvent({test_support::ErrorBlock(operation, step, code, remark), "", icon});
}

std::string RecordingWizardView::PortStatusText() {
  std::lock_guard lock(mutex_);
  return status_;
}

// The status is stored before the line is recorded, so an onEvent callback that calls
// PortStatusText already sees the new text.
void RecordingWizardView::SetPortStatusText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    status_ = text;
  }
  Record("status:" + text);
}

void RecordingWizardView::SetDownloadProgress(int32_t percent) {
  Record("download:" + std::to_string(percent));
}

void RecordingWizardView::SetBurnProgress(int32_t percent) {
  Record("burn:" + std::to_string(percent));
}

void RecordingWizardView::SetBackupProgress(int32_t percent) {
  Record("backup:" + std::to_string(percent));
}

void RecordingWizardView::SetVerifyProgress(int32_t percent) {
  Record("verify:" + std::to_string(percent));
}

void RecordingWizardView::ShowMessage(const MessageBoxText& message) {
  Record(BoxEvent(message));
}

// The job is stored before the post line is recorded, so a callback that reacts to the post can
// already read it through PostedJob.
void RecordingWizardView::Post(WorkerMessage message, const UpgradeJob& job,
                               std::optional<std::string> first,
                               std::optional<std::string> second) {
  {
    std::lock_guard lock(mutex_);
    postedJob_ = job;
  }
  Record(PostEvent(message, std::move(first), std::move(second)));
}

UpgradeJob RecordingWizardView::PostedJob() const {
  std::lock_guard lock(mutex_);
  return postedJob_;
}

std::vector<std::string> RecordingWizardView::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingWizardView::Outcome() const {
  return WithPrefixes(Events(), {"box:", "post:"});
}

// The bar name and its colon are skipped before parsing: for bar "burn", the line "burn:40" gives
// substr(5), which is "40", so 40 is pushed.
std::vector<int32_t> RecordingWizardView::Bar(const std::string& bar) const {
  std::vector<int32_t> values;
  for (const std::string& event : WithPrefixes(Events(), {bar.c_str()})) {
    values.push_back(std::stoi(event.substr(bar.size() + 1)));
  }
  return values;
}

std::string RecordingWizardView::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// The event is taken by value and copied into the list, because the same text is still passed to
// the callback once the lock is released.
void RecordingWizardView::Record(std::string event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  if (onEvent) {
    onEvent(event);
  }
}

void RecordingUploadView::ShowStep(UploadStep step) {
  Record(StepEvent(step));
}

void RecordingUploadView::SetUploadProgress(int32_t percent) {
  Record("upload:" + std::to_string(percent));
}

void RecordingUploadView::ShowMessage(const MessageBoxText& message) {
  Record(BoxEvent(message));
}

void RecordingUploadView::ShowFinishButton() {
  Record("finish");
}

std::vector<std::string> RecordingUploadView::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The "finish" line is the panel's closing event, so it is kept together with any boxes.
std::vector<std::string> RecordingUploadView::Outcome() const {
  return WithPrefixes(Events(), {"box:", "finish"});
}

// Works the same way as the wizard's Record: the line is appended under the lock, and the callback
// is called after the lock is released.
void RecordingUploadView::Record(std::string event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  if (onEvent) {
    onEvent(event);
  }
}

}  // namespace workflow_test
