#include "cli/doctor/doctor.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/output/terminal_text.h"
#include "platform/serial_driver.h"

namespace cli {
namespace {

// The mark in front of a finding, as wide as the widest, so that the texts line up.
std::string MarkWord(Mark mark) {
  switch (mark) {
    case Mark::Ok:
      return "ok      ";
    case Mark::Note:
      return "note    ";
    case Mark::Problem:
      break;
  }
  return "problem ";
}

// Device names and process names come from the system and the command line: escaped.
void Print(const Finding& finding) {
  std::cout << MarkWord(finding.mark) << Escaped(finding.text) << '\n';
}

bool IsProblem(const Finding& finding) {
  return finding.mark == Mark::Problem;
}

// Whether the port opens with its line settings, and why not.
Finding Opens(const platform::PortChoice& port) {
  const std::unique_ptr<platform::SerialDriver> driver = platform::MakeSystemSerialDriver();
  std::string text = port.device;
  if (driver->Open(port.device, port.line)) {
    driver->Close();
    return {Mark::Ok, text + " opens"};
  }
  const platform::OpenFailure failure = driver->LastOpenFailure();
  text += " does not open: ";
  text += failure.reason + " (" + platform::OpenFailureCode(failure) + ")";
  const std::string hint = platform::OpenFailureHint(failure);
  return {Mark::Problem, hint.empty() ? text : text + ": " + hint};
}

// What stands in the port's way; the open is tried only when nothing seen so far does.
std::vector<Finding> PortFindings(const platform::PortChoice& port) {
  std::vector<Finding> findings = SystemFindings(port.device);
  if (std::none_of(findings.begin(), findings.end(), IsProblem)) {
    findings.push_back(Opens(port));
  }
  return findings;
}

}  // namespace

std::vector<Finding> SettingsFindings(const SettingsSearch& search, const std::string& path) {
  std::string text = "setting.txt ";
  if (search.loaded) {
    return {{Mark::Ok, text + "is " + path}};
  }
  if (search.found) {
    text += "at ";
    text += AbsoluteName(search.places.back());
    text += " is not a valid settings file: correct it";
  } else {
    text += "is in none of";
    for (const std::string& place : search.places) {
      text += ' ';
      text += AbsoluteName(place);
    }
    text += ": put one there (the README shows one)";
  }
  return {
      {Mark::Problem, text + ", or name one with --settings; the other commands refuse to run"}};
}

ExitStatus RunDoctor(const std::vector<platform::PortChoice>& ports,
                     const std::vector<Finding>& settingsFindings) {
  size_t problems = 0;
  const auto report = [&](const std::vector<Finding>& findings) {
    std::for_each(findings.begin(), findings.end(), Print);
    problems += size_t(std::count_if(findings.begin(), findings.end(), IsProblem));
  };
  report(settingsFindings);
  for (const platform::PortChoice& port : ports) {
    std::string heading = port.name;
    if (port.device != port.name) {
      heading += " is ";
      heading += port.device;
    }
    std::cout << Escaped(heading) << ":\n";
    report(PortFindings(port));
  }
  if (problems == 0) {
    std::cout << "no problem found\n";
    return kSucceeded;
  }
  std::cout << problems << (problems == 1 ? " problem" : " problems") << " found\n";
  return kFailed;
}

}  // namespace cli
