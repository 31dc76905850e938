#include "support/file_size_limit.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace test_support {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0 ||
      getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0) {
    throw std::system_error(errno, std::generic_category(), "file size limit");
  }
  // Only the soft limit moves, so that it can be raised back without privileges.
  rlimit limit = previousLimit_;
  limit.rlim_cur = std::min(bytes, limit.rlim_max);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    throw std::system_error(errno, std::generic_category(), "file size limit");
  }
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace test_support
