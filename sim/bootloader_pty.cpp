#include "sim/bootloader_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace sim {
namespace {

// 8 data bits, a parity bit, a start and a stop bit.
constexpr int64_t kBitsPerByte = 11;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr size_t kReadChunk = 4096;
// About what a pseudo-terminal buffers; more would only be copied and refused.
constexpr size_t kWriteChunk = 4096;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

struct TimedByte {
  uint8_t value;
  int64_t dueNs;
};

// Both directions of the line. A byte is due when its time on the line has passed: the line
// carries one byte after the other, each taking byteNs, and starts a byte no earlier than the
// moment it was handed over. With a byte time of 0 every byte is due at once.
class PacedLine {
 public:
  explicit PacedLine(uint32_t baudRate)
      : byteNs_(baudRate == 0 ? 0 : kBitsPerByte * kNsPerSecond / baudRate) {}

  void FromHost(std::span<const uint8_t> bytes, int64_t nowNs) {
    Schedule(bytes, nowNs, hostFreeNs_, toBox_);
  }
  // The box answers at the moment the byte it answers was due.
  void FromBox(std::span<const uint8_t> bytes, int64_t sinceNs) {
    Schedule(bytes, sinceNs, boxFreeNs_, toHost_);
  }

  std::deque<TimedByte>& ToBox() { return toBox_; }
  std::deque<TimedByte>& ToHost() { return toHost_; }
  const std::deque<TimedByte>& ToBox() const { return toBox_; }
  const std::deque<TimedByte>& ToHost() const { return toHost_; }

 private:
  void Schedule(std::span<const uint8_t> bytes, int64_t startNs, int64_t& freeNs,
                std::deque<TimedByte>& queue) const {
    for (const uint8_t value : bytes) {
      freeNs = std::max(freeNs, startNs) + byteNs_;
      queue.push_back({value, freeNs});
    }
  }

  int64_t byteNs_;
  int64_t hostFreeNs_ = 0;
  int64_t boxFreeNs_ = 0;
  std::deque<TimedByte> toBox_;
  std::deque<TimedByte> toHost_;
};

// One pass of serving: what the box has to take and to send, and when to look again.
class Session {
 public:
  Session(int master, Bootloader& box, const PtyOptions& options)
      : master_(master),
        box_(box),
        options_(options),
        line_(options.baudRate),
        commandsReported_(box.Commands().size()) {}

  void FeedDueBytes(int64_t nowNs);
  // False on a write error.
  bool WriteDueBytes(int64_t nowNs);
  // False on a read error.
  bool ReadHostBytes();
  // Nanoseconds until the next byte falls due; nullopt when none waits for a time.
  std::optional<int64_t> NextWakeNs(int64_t nowNs) const;
  bool WriteBlocked() const { return writeBlocked_; }

 private:
  void ReportCommands();

  int master_;
  Bootloader& box_;
  const PtyOptions& options_;
  PacedLine line_;
  size_t commandsReported_;
  bool writeBlocked_ = false;
  std::vector<uint8_t> answer_;
};

void Session::FeedDueBytes(int64_t nowNs) {
  std::deque<TimedByte>& toBox = line_.ToBox();
  while (!toBox.empty() && toBox.front().dueNs <= nowNs) {
    const TimedByte byte = toBox.front();
    toBox.pop_front();
    answer_.clear();
    box_.ReceiveAt(static_cast<uint64_t>(byte.dueNs / 1000), std::span(&byte.value, 1), answer_);
    line_.FromBox(answer_, byte.dueNs);
  }
  ReportCommands();
}

void Session::ReportCommands() {
  const std::vector<std::string>& commands = box_.Commands();
  for (; commandsReported_ < commands.size(); ++commandsReported_) {
    if (options_.onCommand) {
      options_.onCommand(commands[commandsReported_]);
    }
  }
}

bool Session::WriteDueBytes(int64_t nowNs) {
  std::deque<TimedByte>& toHost = line_.ToHost();
  std::vector<uint8_t> due;
  for (auto byte = toHost.begin();
       byte != toHost.end() && byte->dueNs <= nowNs && due.size() < kWriteChunk; ++byte) {
    due.push_back(byte->value);
  }
  writeBlocked_ = false;
  if (due.empty()) {
    return true;
  }
  const ssize_t written = write(master_, due.data(), due.size());
  if (written < 0) {
    writeBlocked_ = errno == EAGAIN || errno == EINTR;
    return writeBlocked_;
  }
  toHost.erase(toHost.begin(), toHost.begin() + written);
  writeBlocked_ = static_cast<size_t>(written) < due.size();
  return true;
}

bool Session::ReadHostBytes() {
  uint8_t buffer[kReadChunk];
  while (true) {
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      line_.FromHost(std::span(buffer, static_cast<size_t>(count)), NowNs());
      continue;
    }
    return count < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

std::optional<int64_t> Session::NextWakeNs(int64_t nowNs) const {
  std::optional<int64_t> next;
  const auto consider = [&next](const std::deque<TimedByte>& queue) {
    if (!queue.empty()) {
      next = std::min(next.value_or(queue.front().dueNs), queue.front().dueNs);
    }
  };
  consider(line_.ToBox());
  if (!writeBlocked_) {
    consider(line_.ToHost());
  }
  if (!next) {
    return std::nullopt;
  }
  return std::max<int64_t>(*next - nowNs, 0);
}

}  // namespace

std::unique_ptr<PtyServer> PtyServer::Open(std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    error = Reason("posix_openpt");
    return nullptr;
  }
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0 ||
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    error = Reason("pseudo-terminal setup");
    close(master);
    return nullptr;
  }
  const int heldSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (heldSlave < 0) {
    error = Reason(name);
    close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyServer>(new PtyServer(master, heldSlave, name));
}

PtyServer::PtyServer(int master, int heldSlave, std::string slavePath)
    : master_(master), heldSlave_(heldSlave), slavePath_(std::move(slavePath)) {}

PtyServer::~PtyServer() {
  close(heldSlave_);
  close(master_);
}

bool PtyServer::Serve(Bootloader& box, const PtyOptions& options, int stopFd, std::string& error) {
  // Paced bytes are due every few microseconds; the default timer slack of 50 us would smear
  // them.
  prctl(PR_SET_TIMERSLACK, 1UL);
  Session session(master_, box, options);
  while (true) {
    const int64_t nowNs = NowNs();
    session.FeedDueBytes(nowNs);
    if (!session.WriteDueBytes(nowNs)) {
      error = Reason("write to the pseudo-terminal");
      return false;
    }
    const std::optional<int64_t> waitNs = session.NextWakeNs(NowNs());
    timespec timeout{};
    if (waitNs) {
      timeout = {static_cast<time_t>(*waitNs / kNsPerSecond),
                 static_cast<long>(*waitNs % kNsPerSecond)};
    }
    const auto outWanted = static_cast<short>(session.WriteBlocked() ? POLLOUT : 0);
    pollfd fds[2] = {{master_, static_cast<short>(POLLIN | outWanted), 0}, {stopFd, POLLIN, 0}};
    if (ppoll(fds, 2, waitNs ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
      error = Reason("ppoll");
      return false;
    }
    if (fds[1].revents != 0) {
      return true;
    }
    if ((fds[0].revents & POLLIN) != 0 && !session.ReadHostBytes()) {
      error = Reason("read from the pseudo-terminal");
      return false;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
      error = "the pseudo-terminal hung up";
      return false;
    }
  }
}

}  // namespace sim
