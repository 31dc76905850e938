#pragma once

// Serves a simulated bootloader on a pseudo-terminal: the host opens the slave side as its
// serial port, and the box answers on the master side, optionally paced to a baud rate.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/pseudo_terminal.h"
#include "sim/bootloader.h"

namespace sim {

struct PtyOptions {
  // 0: bytes pass as fast as the pseudo-terminal carries them. Otherwise the line carries
  // 11 bits a byte (8E1): a host byte counts as received only once its time on the line has
  // passed (the box's answer to it leaves no earlier than that), and the box's bytes leave no
  // faster than the rate. Between a box that stands at one line (Config::line) and a host at
  // other settings, the spoilt bytes cross at the host's rate.
  uint32_t baudRate = 0;
  // Called with each command line the box accepts, as it accepts it.
  std::function<void(const std::string&)> onCommand;
  // Called with the host's bytes as they are read.
  std::function<void(std::span<const uint8_t>)> onHostBytes;
  // The moment the box falls silent the line hangs up, as when its cable is pulled.
  bool unplugWhenSilent = false;
};

class PtyServer {
 public:
  // Opens a pseudo-terminal; nullptr and a reason in error when that fails.
  static std::unique_ptr<PtyServer> Open(std::string& error);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // The path the host opens, e.g. /dev/pts/5.
  const std::string& SlavePath() const { return pty_.SlavePath(); }

  // Answers the host until stopFd becomes readable or the box is unplugged (or reports an
  // error: false and a reason). The host may close and reopen the slave any number of times
  // meanwhile; the box is told of each close (Bootloader::HostClosedPort).
  bool Serve(Bootloader& box, const PtyOptions& options, int stopFd, std::string& error);

 private:
  PtyServer() = default;

  platform::PseudoTerminal pty_;
  // Our own descriptor of the slave: while it is open the master never sees the hang-up of
  // the host's last close, so the host can close and reopen the port at will. It is never
  // read and its settings are never touched; the host's own setup decides the line mode.
  int heldSlave_ = -1;
  // Since the master cannot see the host's close, the slave's node is watched for closes.
  int closeWatch_ = -1;
};

}  // namespace sim
