#include "sim/bootloader_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/termios2_speed.h"
#include "platform/termios_line.h"

namespace sim {
namespace {

// 8 data bits, a parity bit, a start and a stop bit.
constexpr int64_t kBitsPerByte = 11;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr size_t kReadChunk = 4096;
// About what a pseudo-terminal buffers; more would only be copied and refused.
constexpr size_t kWriteChunk = 4096;
// How long due answer bytes may gather before they are handed over together (see NextWakeNs).
constexpr int64_t kBatchNs = 200'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Reads every event the watch holds: closes that follow one another unread come as one, and
// one close is all the box needs to know of.
void DrainEvents(int watch) {
  alignas(inotify_event) char events[kReadChunk];
  while (read(watch, events, sizeof events) > 0) {
  }
}

// The rate and parity the host set its side to, which the master reads as the slave's; nothing
// when they can not be read.
std::optional<platform::LineSettings> HostLine(int master) {
  termios line{};
  platform::StoredSpeeds speeds;
  if (tcgetattr(master, &line) != 0 || platform::ReadStoredSpeeds(master, speeds) != 0) {
    return std::nullopt;
  }
  return platform::LineSettings{.baudRate = speeds.output, .parity = platform::ParityOf(line)};
}

struct TimedByte {
  uint8_t value;
  int64_t dueNs;
};

// The line between host and box. Each direction carries one byte after the other, each
// taking byteNs, and starts a byte no earlier than the moment it was handed over; a byte is
// due at the end of its time on the line. With a byte time of 0 every byte is due at once.
//
// The box is given each host byte as soon as it is read, stamped with its due time, and its
// answers are scheduled from that time: the host sees exactly what it would if the box waited
// for every byte, and the server wakes only to hand answers over.
class PacedLine {
 public:
  explicit PacedLine(uint32_t baudRate) : byteNs_(ByteNs(baudRate)) {}

  // hostRate: 0 when the bytes take the line's own time; otherwise the rate of a host that the
  // box does not understand, at which its spoilt bytes cross both ways.
  int64_t HostByteDue(int64_t handedOverNs, uint32_t hostRate) {
    return Next(handedOverNs, hostFreeNs_, ByteNsAt(hostRate));
  }
  void FromBox(std::span<const uint8_t> bytes, int64_t sinceNs, uint32_t hostRate) {
    for (const uint8_t value : bytes) {
      toHost_.push_back({value, Next(sinceNs, boxFreeNs_, ByteNsAt(hostRate))});
    }
  }
  // When the box's last byte so far is due at the host.
  int64_t BoxFreeNs() const { return boxFreeNs_; }
  std::deque<TimedByte>& ToHost() { return toHost_; }
  const std::deque<TimedByte>& ToHost() const { return toHost_; }

 private:
  static int64_t ByteNs(uint32_t baudRate) {
    return baudRate == 0 ? 0 : kBitsPerByte * kNsPerSecond / baudRate;
  }
  int64_t ByteNsAt(uint32_t hostRate) const {
    return byteNs_ == 0 || hostRate == 0 ? byteNs_ : ByteNs(hostRate);
  }
  static int64_t Next(int64_t startNs, int64_t& freeNs, int64_t byteNs) {
    freeNs = std::max(freeNs, startNs) + byteNs;
    return freeNs;
  }

  int64_t byteNs_;
  int64_t hostFreeNs_ = 0;
  int64_t boxFreeNs_ = 0;
  std::deque<TimedByte> toHost_;
};

// What the box has to send, and when to look again.
class Session {
 public:
  Session(int master, Bootloader& box, const PtyOptions& options)
      : master_(master),
        box_(box),
        options_(options),
        line_(options.baudRate),
        commandsReported_(box.Commands().size()) {}

  // False on a read error.
  bool ReadHostBytes();
  // False on a write error.
  bool WriteDueBytes(int64_t nowNs);
  // Nanoseconds until answer bytes are to be handed over; nullopt when none wait.
  std::optional<int64_t> NextWakeNs(int64_t nowNs) const;
  bool WriteBlocked() const { return writeBlocked_; }

 private:
  void Feed(std::span<const uint8_t> bytes, int64_t readNs);
  uint32_t MisunderstoodHostRate();
  void ReportCommands();

  int master_;
  Bootloader& box_;
  const PtyOptions& options_;
  PacedLine line_;
  size_t commandsReported_;
  bool writeBlocked_ = false;
  std::vector<uint8_t> answer_;
};

bool Session::ReadHostBytes() {
  uint8_t buffer[kReadChunk];
  while (true) {
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      Feed(std::span(buffer, static_cast<size_t>(count)), NowNs());
      continue;
    }
    return count < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

void Session::Feed(std::span<const uint8_t> bytes, int64_t readNs) {
  if (options_.onHostBytes) {
    options_.onHostBytes(bytes);
  }
  const uint32_t hostRate = MisunderstoodHostRate();
  for (const uint8_t& byte : bytes) {
    const int64_t dueNs = line_.HostByteDue(readNs, hostRate);
    answer_.clear();
    box_.ReceiveAt(static_cast<uint64_t>(dueNs / 1000), std::span(&byte, 1), answer_);
    line_.FromBox(answer_, dueNs, hostRate);
    if (!answer_.empty()) {
      box_.AnswerLeavesAt(static_cast<uint64_t>(line_.BoxFreeNs() / 1000));
    }
  }
  ReportCommands();
}

// A host the box does not understand is paced at its own rate, not at the box's: that rate, or 0
// when the box understands the host. A box without a line of its own understands any host, and
// the host's settings, two system calls to read, are not read for every chunk of its bytes.
uint32_t Session::MisunderstoodHostRate() {
  if (!box_.HasOwnLine()) {
    return 0;
  }
  const std::optional<platform::LineSettings> host = HostLine(master_);
  return host && !box_.HostLineIs(*host) ? host->baudRate : 0;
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

// Due bytes are handed over in batches, a batch at most kBatchNs after its first byte fell due,
// and the last byte of an answer, which the host may be waiting for, exactly when it is due.
// Nothing leaves early, so the line never runs faster than its rate.
std::optional<int64_t> Session::NextWakeNs(int64_t nowNs) const {
  const std::deque<TimedByte>& toHost = line_.ToHost();
  if (writeBlocked_ || toHost.empty()) {
    return std::nullopt;
  }
  const int64_t wakeNs = std::min(toHost.front().dueNs + kBatchNs, toHost.back().dueNs);
  return std::max<int64_t>(wakeNs - nowNs, 0);
}

}  // namespace

std::unique_ptr<PtyServer> PtyServer::Open(std::string& error) {
  std::unique_ptr<PtyServer> server;
  try {
    server.reset(new PtyServer());
  } catch (const std::system_error& failure) {
    error = failure.what();
    return nullptr;
  }
  const int master = server->pty_.MasterFd();
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    error = Reason("pseudo-terminal setup");
    return nullptr;
  }
  server->heldSlave_ =
      open(server->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (server->heldSlave_ < 0) {
    error = Reason(server->SlavePath().c_str());
    return nullptr;
  }
  server->closeWatch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (server->closeWatch_ < 0 || inotify_add_watch(server->closeWatch_, server->SlavePath().c_str(),
                                                   IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    error = Reason("watching the pseudo-terminal");
    return nullptr;
  }
  return server;
}

PtyServer::~PtyServer() {
  if (closeWatch_ >= 0) {
    close(closeWatch_);
  }
  if (heldSlave_ >= 0) {
    close(heldSlave_);
  }
}

bool PtyServer::Serve(Bootloader& box, const PtyOptions& options, int stopFd, std::string& error) {
  // The last byte of an answer is handed over the moment it falls due; the default timer
  // slack of 50 us would add to every turn of the conversation.
  prctl(PR_SET_TIMERSLACK, 1UL);
  Session session(pty_.MasterFd(), box, options);
  while (true) {
    if (!session.WriteDueBytes(NowNs())) {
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
    pollfd fds[3] = {{pty_.MasterFd(), static_cast<short>(POLLIN | outWanted), 0},
                     {stopFd, POLLIN, 0},
                     {closeWatch_, POLLIN, 0}};
    if (ppoll(fds, 3, waitNs ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
      error = Reason("ppoll");
      return false;
    }
    if (fds[1].revents != 0) {
      // What the host sent before the stop still reaches the box (and its recorder); a read
      // error no longer matters.
      session.ReadHostBytes();
      return true;
    }
    // The close comes first: what the host sent before it was read as it came, and what waits
    // now may come from a host that has opened the port again.
    if (fds[2].revents != 0) {
      DrainEvents(closeWatch_);
      box.HostClosedPort();
    }
    if ((fds[0].revents & POLLIN) != 0 && !session.ReadHostBytes()) {
      error = Reason("read from the pseudo-terminal");
      return false;
    }
    if (options.unplugWhenSilent && box.Silent()) {
      pty_.CloseMaster();
      return true;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
      error = "the pseudo-terminal hung up";
      return false;
    }
  }
}

}  // namespace sim
