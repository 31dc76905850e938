/*
 * Tests UiGate, which runs a worker thread's call on the user-interface thread. GateCall makes one
 * call from its own thread. WaitUntil serves events so that the queued call can run. After Detach,
 * Run and Post fail without running anything, and a worker already waiting is let go.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

#include "ui/ui_gate.h"
#include "ui_test_support.h"

namespace {

constexpr int kWaitMs = 5000;

// A worker thread that makes one call through the gate.
class GateCall {
 public:
  // The thread starts inside the constructor. thread_ is declared last, so the two atomics it
  // writes are already initialised when it starts.
  GateCall(UiGate& gate, std::function<void()> call)
      : thread_([this, &gate, call = std::move(call)] {
          result_ = gate.Run(call);
          returned_ = true;
        }) {}
  // Joining here means a GateCall's scope ends only after its Run has returned.
  ~GateCall() { thread_.join(); }
  bool Returned() const { return returned_; }
  bool Result() const { return result_; }

 private:
  std::atomic<bool> returned_{false};
  std::atomic<bool> result_{false};
  std::thread thread_;
};

TEST(UiGate, RunsAWorkersCallOnTheUserInterfaceThread) {
  QObject receiver;
  UiGate gate(receiver);
  std::atomic<QThread*> ranOn{nullptr};
  GateCall call(gate, [&ranOn] { ranOn = QThread::currentThread(); });
  ASSERT_TRUE(ui_test::WaitUntil([&call] { return call.Returned(); }, kWaitMs));
  EXPECT_TRUE(call.Result());
  EXPECT_EQ(ranOn.load(), QApplication::instance()->thread());
}

TEST(UiGate, DetachedGateDoesNothing) {
  QObject receiver;
  UiGate gate(receiver);
  gate.Detach();
  bool ran = false;
  EXPECT_FALSE(gate.Run([&ran] { ran = true; }));
  EXPECT_FALSE(gate.Post(std::make_unique<QEvent>(QEvent::User)));
  EXPECT_FALSE(ran);
}

TEST(UiGate, DetachReleasesAWaitingWorker) {
  QObject receiver;
  UiGate gate(receiver);
  std::atomic<bool> ran{false};
  {
    // No events are served inside this block, so the call cannot run. If Detach did not release
    // the worker, the destructor's join would hang.
    GateCall call(gate, [&ran] { ran = true; });
    gate.Detach();  // the user-interface thread never got to the call
  }
  EXPECT_FALSE(ran.load());
}

}  // namespace
