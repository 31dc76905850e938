/*
 * Serves one simulated box at a time on a pseudo-terminal from a worker thread, which is stopped
 * through an eventfd handed to the serve call. Start must be followed by Stop before the next
 * Start; Stop reopens the line when an unplugged box fell silent.
 */
#include "served_box.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace bench {

ServedBox::ServedBox() : stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (stopFd_ < 0) {
    throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  }
  OpenLine();
}

ServedBox::~ServedBox() {
  if (serving_.joinable()) {
    Halt();
  }
  close(stopFd_);
}

void ServedBox::OpenLine() {
  std::string error;
  server_ = sim::PtyServer::Open(error);
  if (!server_) {
    throw std::runtime_error(error);
  }
}

void ServedBox::Start(sim::Bootloader& box, bool unplugWhenSilent) {
  box_ = &box;
  options_.unplugWhenSilent = unplugWhenSilent;
  served_ = false;
  error_.clear();
  // served_ and error_ are read by Stop only after the join in Halt.
  serving_ = std::thread([this] { served_ = server_->Serve(*box_, options_, stopFd_, error_); });
}

bool ServedBox::Stop(std::string& error) {
  if (!Halt()) {
    error = std::string("stopping the box: ") + std::strerror(errno);
    return false;
  }
  // A hung-up line can not be served again, so the next Start gets a fresh pseudo-terminal.
  if (options_.unplugWhenSilent && box_->Silent()) {
    OpenLine();
  }
  box_ = nullptr;
  error = error_;
  return served_;
}

bool ServedBox::Halt() {
  const uint64_t stop = 1;
  const bool asked = write(stopFd_, &stop, sizeof stop) == sizeof stop;
  serving_.join();
  uint64_t taken = 0;
  // Reading resets the eventfd to zero, so the next serving does not start already stopped.
  const bool reset = read(stopFd_, &taken, sizeof taken) == sizeof taken;
  return asked && reset;
}

}  // namespace bench
