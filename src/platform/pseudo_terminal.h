#pragma once

#include <string>

namespace platform {

// A pseudo-terminal pair that stands in for a serial line: a serial driver opens the slave
// path like any device, and the owner of this object is the far end, through the master. The
// master is left as the kernel made it, so the slave's settings are the driver's alone.
class PseudoTerminal {
 public:
  // Throws std::system_error when the system has no pseudo-terminal to give.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Hangs up the line as the far end: the slave then sees POLLHUP.
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace platform
