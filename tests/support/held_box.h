#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <span>

#include "platform/virtual_line.h"

namespace test_support {

// The box behind a virtual line, except that it holds the first data package until the test
// lets it go: a window can close while the download runs.
class HeldBox final : public platform::TargetModel {
 public:
  explicit HeldBox(platform::TargetModel& box) : box_(box) {}

  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override {
    if (!held_.load() && bytes.size() >= 1024) {
      held_.store(true);
      released_.wait();
    }
    box_.OnHostBytes(line, bytes);
  }

  bool Held() const { return held_.load(); }
  void Release() { release_.set_value(); }

 private:
  platform::TargetModel& box_;
  std::atomic<bool> held_{false};
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

}  // namespace test_support
