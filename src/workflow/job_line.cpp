/*
 * Builds the Link a front end keeps for its jobs and sets its protocol version from the settings.
 * Maps a COM number to the device and line a job opens, and phrases why a port did not open.
 * StartJobRecord and JobFailure together confine the line's first recorded error to one job.
 * BoxAnswers checks for a bootloader while holding the line's turn.
 */
#include "workflow/job_line.h"

#include <utility>

#include "protocol/probe.h"
#include "serial/serial_port.h"
#include "workflow/auto_rate.h"

std::shared_ptr<Link> MakeJobLine(const UpgradeSettingsRecord& settings,
                                  const std::string& errorLogName) {
  // The error log sits beside the settings file, and the link runs on the system serial driver.
  auto link = std::make_shared<Link>(platform::MakeSystemSerialDriver(),
                                     BesideSettings(settings, errorLogName));
  // The protocol version is set before the link is returned, so its first job already uses it.
  ApplyTransferFormat(*link, settings);
  return link;
}

void ApplyTransferFormat(Link& line, const UpgradeSettingsRecord& settings) {
  line.SetProtocolVersion(TransferFormatVersion(settings));
}

platform::PortChoice ComPortChoice(const UpgradeSettingsRecord& settings, int32_t comNumber,
                                   const platform::LineSettings& line) {
  // The name is "COM" plus the number, so 3 gives "COM3", while the device comes from the
  // settings' mapping.
  return {"COM" + std::to_string(comNumber), PortDevice(settings, comNumber), line};
}

platform::OpenFailure PortOpenFailure(Link& link) {
  return ComLastOpenFailure(link.Port());
}

std::string OpenFailureExplanation(const std::string& portName,
                                   const platform::OpenFailure& failure) {
  std::string text = portName;
  // Windows opens COMn as \\.\COMn: naming it again says nothing.
  const std::string_view windowsPrefix = "\\\\.\\";
  // With portName "COM3" and device "\\.\COM3", stripping the prefix leaves "COM3", so no arrow is
  // added. A device of "/dev/ttyUSB0" gives "COM3 → /dev/ttyUSB0".
  const bool windowsForm = failure.device.starts_with(windowsPrefix) &&
                           failure.device.substr(windowsPrefix.size()) == portName;
  if (failure.device != portName && !windowsForm) {
    text.append(" \u2192 ").append(failure.device);
  }
  text.append(": ").append(failure.reason);
  // The dash and hint are added only when the platform has a hint for this failure.
  const std::string hint = platform::OpenFailureHint(failure);
  if (!hint.empty()) {
    text.append(" \u2014 ").append(hint);
  }
  return text;
}

void StartJobRecord(Link& link) {
  link.Errors().ForgetFirstError();
}

std::optional<ErrorFields> JobFailure(Link& link) {
  // Only the first error since StartJobRecord is described; later ones on the same job do not
  // change the result.
  const std::optional<ErrorRecord>& failure = link.Errors().FirstError();
  if (!failure) {
    return std::nullopt;
  }
  return DescribeError(*failure);
}

LineTraffic Traffic(Link& link) {
  return {link.Port().BytesSent(), link.Port().BytesReceived()};
}

bool BoxAnswers(Link& link, const platform::PortChoice& port, const std::stop_token& stop) {
  // The turn is held until this function returns, so no job can use the line during the check.
  const Link::Turn turn = link.TakeTurn();
  if (port.autoRate) {
    // Only Found counts as an answer, so a stopped search or a port that would not open both give
    // false.
    return FindBoxLine(link, port, stop).result == LineSearchResult::Found;
  }
  if (!ComOpen(link.Port(), port)) {
    return false;
  }
  const bool answered = AnswersEchoTest(link);
  // The port is closed whether or not the echo test was answered.
  ComClose(link.Port());
  return answered;
}
