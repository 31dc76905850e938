#pragma once

// The far end of the soak's line: one simulated box at a time, served in this process on a
// pseudo-terminal by a thread of its own, as stbsim serves one in a process of its own.

#include <memory>
#include <string>
#include <thread>

#include "sim/bootloader_pty.h"

namespace bench {

class ServedBox {
 public:
  // Opens the pseudo-terminal; throws std::runtime_error when it can not.
  ServedBox();
  ~ServedBox();
  ServedBox(const ServedBox&) = delete;
  ServedBox& operator=(const ServedBox&) = delete;

  // The device the host opens.
  const std::string& Port() const { return server_->SlavePath(); }

  // Serves box until Stop; when unplugWhenSilent, the line hangs up the moment the box falls
  // silent, as when its cable is pulled. The box must outlive the serving.
  void Start(sim::Bootloader& box, bool unplugWhenSilent);
  // Stops serving and waits for the thread. A line that hung up is replaced by a fresh
  // pseudo-terminal, so that Port may change. False, and why in error, when serving failed.
  bool Stop(std::string& error);

 private:
  void OpenLine();
  // Asks the thread to stop, waits for it and takes the stop back; false when the stop could
  // not be asked for or taken back.
  bool Halt();

  std::unique_ptr<sim::PtyServer> server_;
  // Readable while a stop is asked for.
  int stopFd_ = -1;
  std::thread serving_;
  sim::PtyOptions options_;
  sim::Bootloader* box_ = nullptr;
  bool served_ = false;
  std::string error_;
};

}  // namespace bench
