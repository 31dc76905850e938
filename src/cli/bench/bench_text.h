#pragma once

#include <string>
#include <string_view>
#include <vector>

// Texts a bench of several ports makes of port names and results.
namespace cli {

// text without the blanks around it: spaces, tabs, and the carriage return of a Windows line.
std::string_view Trimmed(std::string_view text);

// The ports' names in file names, in their order, fit for a file name on every system: each
// one's last path component, with every character but letters, digits, '-' and '_' replaced by
// '_' ("/dev/ttyUSB0" gives "ttyUSB0"), unless two of them would be one ("/dev/bench/a/tty" and
// "/dev/bench/b/tty"): those take as many of their path's last components as tell them apart
// ("a_tty", "b_tty").
std::vector<std::string> PortFileNames(const std::vector<std::string>& ports);

// The error log of one port among several: "ErrorInfo-<port's file name>.log".
std::string PortErrorLogName(std::string_view fileName);

// A file name pattern with "{port}" replaced by the port's file name and "{n}" by the box's
// number. A name that would then be a Windows device ("{port}.bin" of COM3) gets "_" after
// its stem ("COM3_.bin"), so that it is a file on every system.
std::string ExpandFilePattern(std::string pattern, std::string_view fileName, unsigned boxNumber);

// value with that many decimals ("12.5").
std::string Decimals(double value, int decimals);

// A list of ports as one option gives it: "COM1,COM3,/dev/ttyUSB2" (spaces around names
// ignored, empty names dropped).
std::vector<std::string> SplitPortList(std::string_view list);

// fields as one CSV row (RFC 4180: a field with a comma, quote or line end is quoted, its
// quotes doubled), ended by a line feed, which the system's text files make its own line end.
std::string CsvRow(const std::vector<std::string>& fields);

}  // namespace cli
