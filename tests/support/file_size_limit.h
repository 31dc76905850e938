#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

// While it lives, a write past the first bytes of any file fails with EFBIG ("File too large")
// as one onto a disk that fills up there fails; SIGXFSZ, which would end the program, is ignored
// meanwhile. Both come back as they were when it goes, so keep it to the write under test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previousLimit_{};
  struct sigaction previousAction_ {};
};

}  // namespace test_support
