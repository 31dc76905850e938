#include <windows.h>
// timeapi.h needs the types of windows.h.
#include <timeapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_driver.h"
#include "platform/win32_dcb.h"
#include "platform/win32_system.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr DWORD kQueueSize = 4096;
constexpr DWORD kPollPauseMs = 1;
// The longest a wait for input trusts the receive event alone before it looks at the queue
// again: some drivers (some USB-serial ones; Wine's, at times, on a pseudo-terminal) leave the
// event unsignalled for bytes that refill the queue to the size it had when the wait began, and
// a sender held up by a full queue does exactly that.
constexpr std::chrono::milliseconds kEventSlice{10};
// How long a read of bytes that have arrived may take to complete before it is given up.
constexpr DWORD kReadCompletionLimitMs = 100;
// The system timer ticks every 15.6 ms unless asked for 1 ms: a poll pause, or a wait for an
// answer byte, would otherwise cost a whole tick.
constexpr UINT kTimerResolutionMs = 1;

// Reads return at once with what is there; a write's limit is set per write.
constexpr COMMTIMEOUTS kReadsNeverWait{MAXDWORD, 0, 0, 0, 0};

constexpr DWORD kPurgeReceive = PURGE_RXABORT | PURGE_RXCLEAR;
constexpr DWORD kPurgeTransmit = PURGE_TXABORT | PURGE_TXCLEAR;

// Applies the line's DCB. Wine hands a COM port to a Linux device, which may be a
// pseudo-terminal: one refuses a request for parity that changes nothing (it keeps parity off
// whatever it is asked), which Wine reports as an invalid parameter on every open after the
// first. Under Wine such a refusal that left everything but the parity as asked counts as
// applied.
DWORD ApplyDcb(HANDLE port, DCB wanted) {
  if (SetCommState(port, &wanted)) {
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  DCB actual{};
  actual.DCBlength = sizeof(DCB);
  if (error == ERROR_INVALID_PARAMETER && RunningUnderWine() && GetCommState(port, &actual) &&
      actual.BaudRate == wanted.BaudRate && actual.ByteSize == wanted.ByteSize &&
      actual.StopBits == wanted.StopBits) {
    return ERROR_SUCCESS;
  }
  return error;
}

// An event for one kind of overlapped operation, closed with its owner.
class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
    }
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // An OVERLAPPED for one operation that signals this event.
  OVERLAPPED Overlapped() const {
    OVERLAPPED overlapped{};
    ResetEvent(handle_);
    overlapped.hEvent = handle_;
    return overlapped;
  }
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

// The serial driver for Windows COM ports: "\\.\COMn" opened exclusively for overlapped I/O.
// A wait for input sleeps on the port's receive event in slices (the system timer raised to
// 1 ms while the port is open), looking at the queue between them, until a byte arrives or its
// pauses are spent. A read takes all that has arrived with one system read and hands it out as
// asked.
class Win32Serial final : public SerialDriver {
 public:
  Win32Serial() = default;
  ~Win32Serial() override { Close(); }
  Win32Serial(const Win32Serial&) = delete;
  Win32Serial& operator=(const Win32Serial&) = delete;

  bool Open(const std::string& device, const LineSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return port_ != INVALID_HANDLE_VALUE; }
  int32_t BytesWaiting() override;
  int32_t Read(uint8_t* buffer, int32_t max) override;
  int32_t Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) override;
  bool PurgeRx() override;
  bool PurgeTx() override { return IsOpen() && PurgeComm(port_, kPurgeTransmit) != 0; }
  uint32_t WaitForInput(uint32_t pauses) override;
  uint64_t InputErrors() override;
  OpenFailure LastOpenFailure() const override { return failure_; }

 private:
  enum class InputWait { Pending, Arrived, Unavailable };

  DWORD OpenConfigured(const std::string& device, const LineSettings& settings);
  int32_t QueuedBytes();
  bool TakeQueued();
  DWORD ReadArrived(uint8_t* buffer, DWORD count);
  int32_t HeldCount() const { return static_cast<int32_t>(heldTo_ - heldFrom_); }
  void DropHeld() { heldFrom_ = heldTo_ = 0; }
  InputWait StartWaitForInput();
  bool AwaitReceiveEvent(SteadyClock::time_point until);
  void EndWaitForInput();

  HANDLE port_ = INVALID_HANDLE_VALUE;
  bool timerRaised_ = false;
  Event readDone_;
  Event writeDone_;
  Event inputArrived_;
  // What one system read took beyond what its caller asked for, from heldFrom_ to heldTo_,
  // handed out before the system is asked again: a system read costs far more than a copy
  // (under Wine a round trip to its server), and a plain dump reads one byte at a time.
  std::array<uint8_t, kQueueSize> held_{};
  DWORD heldFrom_ = 0;
  DWORD heldTo_ = 0;
  // A wait for the receive event that outlasted its slice stays pending for the next one.
  OVERLAPPED inputWait_{};
  DWORD inputMask_ = 0;
  bool inputWaitPending_ = false;
  // Set when the system refuses to wait for input on this port: slices then simply sleep.
  bool inputWaitUnavailable_ = false;
  // Reports of bytes received with a parity or framing error: the DCB hands such bytes over
  // as they came, and ClearCommError, which every look at the queue calls, clears the report.
  uint64_t inputErrors_ = 0;
  OpenFailure failure_;
};

bool Win32Serial::Open(const std::string& device, const LineSettings& settings) {
  Close();
  if (const DWORD error = OpenConfigured(device, settings); error != ERROR_SUCCESS) {
    Close();
    failure_ = {device, static_cast<int>(error), SystemErrorText(error)};
    return false;
  }
  return true;
}

DWORD Win32Serial::OpenConfigured(const std::string& device, const LineSettings& settings) {
  if (!IsSupported(settings)) {
    return ERROR_INVALID_PARAMETER;
  }
  // No sharing: the port is this program's alone while it is open.
  port_ = CreateFileW(WideFromUtf8(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port_ == INVALID_HANDLE_VALUE) {
    return GetLastError();
  }
  // The driver may keep its own queue sizes.
  SetupComm(port_, kQueueSize, kQueueSize);
  DCB current{};
  current.DCBlength = sizeof(DCB);
  if (!GetCommState(port_, &current)) {
    return GetLastError();
  }
  if (const DWORD error = ApplyDcb(port_, BuildLineDcb(current, settings));
      error != ERROR_SUCCESS) {
    return error;
  }
  COMMTIMEOUTS timeouts = kReadsNeverWait;
  if (!SetCommTimeouts(port_, &timeouts)) {
    return GetLastError();
  }
  // The DCB holds DTR and RTS low; these drop them at once on drivers that apply it lazily.
  EscapeCommFunction(port_, CLRDTR);
  EscapeCommFunction(port_, CLRRTS);
  inputWaitUnavailable_ = !SetCommMask(port_, EV_RXCHAR);
  if (!PurgeComm(port_, kPurgeReceive | kPurgeTransmit)) {
    return GetLastError();
  }
  timerRaised_ = timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR;
  return ERROR_SUCCESS;
}

void Win32Serial::Close() {
  if (IsOpen()) {
    EndWaitForInput();
    // Unsent output would otherwise hold the close until it has drained.
    PurgeComm(port_, kPurgeTransmit);
    CloseHandle(port_);
  }
  port_ = INVALID_HANDLE_VALUE;
  DropHeld();
  if (timerRaised_) {
    timeEndPeriod(kTimerResolutionMs);
  }
  timerRaised_ = false;
}

int32_t Win32Serial::BytesWaiting() {
  // While bytes are held the system is not asked: they are read first, and asking for every
  // byte would cost what holding them saves.
  return HeldCount() > 0 ? HeldCount() : QueuedBytes();
}

int32_t Win32Serial::QueuedBytes() {
  DWORD errors = 0;
  COMSTAT status{};
  if (!IsOpen() || !ClearCommError(port_, &errors, &status)) {
    return 0;
  }
  if ((errors & (CE_RXPARITY | CE_FRAME)) != 0) {
    ++inputErrors_;
  }
  return static_cast<int32_t>(std::min<DWORD>(status.cbInQue, INT32_MAX));
}

uint64_t Win32Serial::InputErrors() {
  QueuedBytes();  // takes up a report not yet collected
  return inputErrors_;
}

int32_t Win32Serial::Read(uint8_t* buffer, int32_t max) {
  if (!IsOpen() || max <= 0 || (HeldCount() == 0 && !TakeQueued())) {
    return 0;
  }
  const int32_t count = std::min(max, HeldCount());
  std::copy_n(held_.begin() + heldFrom_, count, buffer);
  heldFrom_ += static_cast<DWORD>(count);
  return count;
}

// Holds what has arrived, taken with one system read; false when nothing had.
bool Win32Serial::TakeQueued() {
  DropHeld();
  // Only what has arrived is asked for: not every serial driver honours reads that never wait
  // (Wine's waits for a byte), and a read of bytes already there completes at once everywhere.
  const int32_t waiting = QueuedBytes();
  if (waiting > 0) {
    heldTo_ = ReadArrived(held_.data(), std::min<DWORD>(waiting, kQueueSize));
  }
  return heldTo_ > 0;
}

DWORD Win32Serial::ReadArrived(uint8_t* buffer, DWORD count) {
  OVERLAPPED overlapped = readDone_.Overlapped();
  DWORD received = 0;
  if (ReadFile(port_, buffer, count, &received, &overlapped)) {
    return received;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    return 0;
  }
  if (WaitForSingleObject(readDone_.Handle(), kReadCompletionLimitMs) != WAIT_OBJECT_0) {
    CancelIoEx(port_, &overlapped);
  }
  return GetOverlappedResult(port_, &overlapped, &received, TRUE) ? received : 0;
}

bool Win32Serial::PurgeRx() {
  DropHeld();
  return IsOpen() && PurgeComm(port_, kPurgeReceive) != 0;
}

int32_t Win32Serial::Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) {
  if (!IsOpen() || count <= 0) {
    return 0;
  }
  OVERLAPPED overlapped = writeDone_.Overlapped();
  DWORD written = 0;
  if (!WriteFile(port_, buffer, static_cast<DWORD>(count), &written, &overlapped)) {
    if (GetLastError() != ERROR_IO_PENDING) {
      return 0;
    }
    if (WaitForSingleObject(writeDone_.Handle(), timeoutMs) != WAIT_OBJECT_0) {
      CancelIoEx(port_, &overlapped);
      GetOverlappedResult(port_, &overlapped, &written, TRUE);
      return 0;
    }
    if (!GetOverlappedResult(port_, &overlapped, &written, FALSE)) {
      return 0;
    }
  }
  return written == static_cast<DWORD>(count) ? count : 0;
}

// Whole milliseconds from now until then, rounded up: a sleep that ends early would only wake
// to sleep again.
DWORD MsUntil(SteadyClock::time_point then) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(then - SteadyClock::now());
  return static_cast<DWORD>(std::max<int64_t>(left.count(), 0));
}

uint32_t Win32Serial::WaitForInput(uint32_t pauses) {
  // The steady clock, not the tick count: a tick of 16 ms would charge a quick answer 16 pauses.
  const auto start = SteadyClock::now();
  const auto deadline = start + std::chrono::milliseconds(pauses * kPollPauseMs);
  for (auto now = start; now < deadline; now = SteadyClock::now()) {
    const auto sliceEnd = std::min(deadline, now + kEventSlice);
    const InputWait wait = IsOpen() ? StartWaitForInput() : InputWait::Unavailable;
    // A byte that came before the wait began does not end it: it is looked for first.
    if (wait == InputWait::Arrived || BytesWaiting() > 0) {
      break;
    }
    if (wait == InputWait::Pending && AwaitReceiveEvent(sliceEnd) && BytesWaiting() > 0) {
      break;
    }
    // A wait that ended with nothing there (Wine aborts a wait on a pseudo-terminal whenever it
    // wakes) is begun again only once the slice is out: waits that end at once must not spin.
    Sleep(MsUntil(sliceEnd));
  }
  return PausesElapsed(SteadyClock::now() - start, pauses);
}

// Sleeps on the pending receive event until then; true when the wait ended.
bool Win32Serial::AwaitReceiveEvent(SteadyClock::time_point until) {
  if (WaitForSingleObject(inputArrived_.Handle(), MsUntil(until)) != WAIT_OBJECT_0) {
    return false;
  }
  DWORD ignored = 0;
  GetOverlappedResult(port_, &inputWait_, &ignored, FALSE);
  inputWaitPending_ = false;
  return true;
}

// A wait for the port's receive event: begun now, or left pending by an earlier wait that ran
// out.
Win32Serial::InputWait Win32Serial::StartWaitForInput() {
  if (inputWaitUnavailable_) {
    return InputWait::Unavailable;
  }
  if (inputWaitPending_) {
    return InputWait::Pending;
  }
  inputWait_ = inputArrived_.Overlapped();
  inputMask_ = 0;
  if (WaitCommEvent(port_, &inputMask_, &inputWait_)) {
    return InputWait::Arrived;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    inputWaitUnavailable_ = true;  // the system will not wait on this port: slices sleep
    return InputWait::Unavailable;
  }
  inputWaitPending_ = true;
  return InputWait::Pending;
}

void Win32Serial::EndWaitForInput() {
  if (!inputWaitPending_) {
    return;
  }
  // A new mask ends the pending wait on Windows; cancelling it is what ends it everywhere, and
  // the system writes into the wait's state until it has ended.
  SetCommMask(port_, 0);
  CancelIoEx(port_, &inputWait_);
  DWORD ignored = 0;
  GetOverlappedResult(port_, &inputWait_, &ignored, TRUE);
  inputWaitPending_ = false;
}

// The COM ports the system knows of, by number: COM3 before COM10.
std::vector<std::string> PresentComPorts() {
  std::vector<SerialDevice> devices = ListSerialDevices();
  std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
    return a.ownComNumber < b.ownComNumber;
  });
  std::vector<std::string> ports;
  for (const SerialDevice& device : devices) {
    ports.push_back(device.path);
  }
  return ports;
}

std::string PortList() {
  const std::vector<std::string> ports = PresentComPorts();
  if (ports.empty()) {
    return "this computer shows no COM port: check that the adapter is plugged in and its "
           "driver installed (Device Manager, Ports (COM & LPT))";
  }
  std::string list = "COM ports present:";
  for (const std::string& port : ports) {
    list += " " + port;
  }
  return list;
}

}  // namespace

std::unique_ptr<SerialDriver> MakeSystemSerialDriver() {
  return std::make_unique<Win32Serial>();
}

void SystemClock::Sleep(uint32_t ms) {
  ::Sleep(ms);
}

std::string DefaultComDevice(int32_t comNumber) {
  // The device namespace form works for COM10 and above too.
  return "\\\\.\\COM" + std::to_string(comNumber);
}

std::string ComDevice(std::string_view /*settingsText*/, int32_t comNumber) {
  return DefaultComDevice(comNumber);
}

std::string OpenFailureCode(const OpenFailure& failure) {
  return "system error " + std::to_string(failure.errorNumber);
}

std::string OpenFailureHint(const OpenFailure& failure) {
  switch (failure.errorNumber) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "another program holds the port: close it (a terminal program, another flasher)";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such COM port: check --port against Device Manager. " + PortList();
    default:
      return {};
  }
}

}  // namespace platform
