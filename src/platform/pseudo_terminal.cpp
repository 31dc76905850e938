/*
 * Creates a pseudo-terminal pair: the constructor opens the master, grants and unlocks its slave
 * and records the slave's path, closing the master before any throw; CloseMaster and the
 * destructor share one guard, so the descriptor is closed once.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (master_ < 0) {
    ThrowErrno(errno, "posix_openpt");
  }
  std::array<char, 128> name{};
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    // Saved first: the close() in CloseMaster may change errno before the throw.
    const int error = errno;
    CloseMaster();
    ThrowErrno(error, "grantpt/unlockpt");
  }
  // ptsname_r returns its error number rather than setting errno.
  if (const int error = ptsname_r(master_, name.data(), name.size()); error != 0) {
    CloseMaster();
    ThrowErrno(error, "ptsname_r");
  }
  slavePath_ = name.data();
}

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

}  // namespace platform
