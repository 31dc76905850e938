#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ui/qt_ui_thread.h"
#include "ui_test_support.h"

namespace {

constexpr int kWaitMs = 5000;

// The event dispatcher of a thread that never serves an event: what is posted to the thread
// stays queued there, and once armed it tells when the next post came.
class PostWatch final : public QAbstractEventDispatcher {
 public:
  std::future<void> NextPost() { return posted_.get_future(); }
  void Arm() { armed_.store(true); }

  // Called by the thread that posts.
  void wakeUp() override {
    if (armed_.exchange(false)) {
      posted_.set_value();
    }
  }
  bool processEvents(QEventLoop::ProcessEventsFlags /*flags*/) override { return false; }
  void registerSocketNotifier(QSocketNotifier* /*notifier*/) override {}
  void unregisterSocketNotifier(QSocketNotifier* /*notifier*/) override {}
  void registerTimer(int /*id*/, qint64 /*interval*/, Qt::TimerType /*type*/,
                     QObject* /*object*/) override {}
  bool unregisterTimer(int /*id*/) override { return false; }
  bool unregisterTimers(QObject* /*object*/) override { return false; }
  QList<TimerInfo> registeredTimers(QObject* /*object*/) const override { return {}; }
  int remainingTime(int /*id*/) override { return -1; }
  void interrupt() override {}

 private:
  std::atomic<bool> armed_{false};
  std::promise<void> posted_;
};

// The types of the user events the application delivers while it lives.
class UserEventTypes final : public QObject {
 public:
  UserEventTypes() { QApplication::instance()->installEventFilter(this); }
  std::vector<int> seen;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) {
      seen.push_back(event->type());
    }
    return false;
  }
};

TEST(QtUiThread, RunsAJobsCallOnTheUserInterfaceThreadAndTheJobWaitsForIt) {
  QtUiThread ui;
  std::atomic<QThread*> ranOn{nullptr};
  std::atomic<bool> callDone{false};
  std::atomic<bool> returned{false};
  bool result = false;
  bool doneWhenReturned = false;
  std::thread job([&] {
    result = ui.Run([&] {
      ranOn = QThread::currentThread();
      callDone = true;
    });
    doneWhenReturned = callDone.load();
    returned = true;
  });
  const bool ended = ui_test::WaitUntil([&returned] { return returned.load(); }, kWaitMs);
  job.join();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn.load(), QApplication::instance()->thread());
  EXPECT_TRUE(doneWhenReturned) << "Run returned before its call had run";
}

// The frame itself may go through the same way: the call runs at once instead of waiting for
// the thread that is waiting.
TEST(QtUiThread, RunOnTheUserInterfaceThreadRunsTheCallAtOnce) {
  QtUiThread ui;
  bool ran = false;
  EXPECT_TRUE(ui.Run([&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST(QtUiThread, DetachedRunsNothingAndReturnsAtOnce) {
  QtUiThread ui;
  ui.Detach();
  std::atomic<int> ran{0};
  // No event is served meanwhile: a job waiting for its call would never return.
  auto job = std::async(std::launch::async, [&] { return ui.Run([&ran] { ++ran; }); });
  ASSERT_EQ(job.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
  EXPECT_FALSE(job.get());
  EXPECT_FALSE(ui.Run([&ran] { ++ran; }));
  EXPECT_FALSE(ui.Post(FinalMessage::DownloadDone, [&ran] { ++ran; }));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.load(), 0);
}

TEST(QtUiThread, FinalMessagesArriveAsEventsOfTheirOwnNumbersAndRunTheirCalls) {
  const std::array messages = {FinalMessage::ConnectFailed, FinalMessage::ConnectDone,
                               FinalMessage::DownloadFailed, FinalMessage::DownloadDone};
  QtUiThread ui;
  UserEventTypes events;
  std::vector<int> handled;
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(FinalMessageType(messages[i]), 1034 + static_cast<int>(i));
    EXPECT_TRUE(ui.Post(messages[i], [&handled, i] { handled.push_back(static_cast<int>(i)); }));
  }
  EXPECT_TRUE(handled.empty()) << "a posted message runs only once the thread serves events";
  ASSERT_TRUE(ui_test::WaitUntil([&handled] { return handled.size() == 4; }, kWaitMs));
  EXPECT_EQ(handled, std::vector<int>({0, 1, 2, 3}));
  EXPECT_EQ(events.seen, std::vector<int>({1034, 1035, 1036, 1037}));
}

// The job's call is certainly queued, and the user-interface thread serves no event until it
// has detached: only the detach can let the job go.
TEST(QtUiThread, DetachReleasesAJobAlreadyWaitingInRun) {
  auto* watch = new PostWatch;  // the user-interface thread's, which deletes it
  std::future<void> posted = watch->NextPost();
  std::promise<QtUiThread*> made;
  std::atomic<bool> returned{false};
  std::promise<void> left;
  bool waitingAtDetach = false;
  const std::unique_ptr<QThread> uiThread(QThread::create([&] {
    QtUiThread ui;
    made.set_value(&ui);
    posted.wait();
    waitingAtDetach = !returned.load();
    ui.Detach();
    left.get_future().wait();  // the job is out of Run before ui goes
  }));
  uiThread->setEventDispatcher(watch);
  uiThread->start();
  QtUiThread& ui = *made.get_future().get();
  watch->Arm();

  std::atomic<bool> ran{false};
  bool result = true;
  std::thread job([&] {
    result = ui.Run([&ran] { ran = true; });
    returned = true;
    left.set_value();
  });
  job.join();
  uiThread->wait();
  EXPECT_TRUE(waitingAtDetach);
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran.load());
}

}  // namespace
