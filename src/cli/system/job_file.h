#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A bench job in a file, so that an operator starts the whole bench with one argument. One
// setting a line, "name = value" or a lone flag; blank lines and lines starting with '#' are
// skipped:
//
//   command = write          the run: info, write, write-chunks, restore or dump
//   file = firmware.abs      the run's file: the image, the flash file or the dump's pattern
//   chunk = kernel=k.bin     write-chunks: a chunk and its file (one line each)
//   ports = COM3, COM4       any other name is the option "--name", with its value if given
//   verify
//   wait
//
// File names are taken as they stand, relative to the working folder like on the command line.
namespace cli {

// The command-line arguments the job's text stands for, the command first; nothing, and why in
// error, when the text is not a job.
std::optional<std::vector<std::string>> ParseJob(std::string_view text, std::string& error);

// The arguments with "--job FILE" (or "--job=FILE") replaced by what the file stands for; the
// arguments as they are without it. Nothing, and why in error, when the file can not be read or
// is not a job.
std::optional<std::vector<std::string>> ExpandJobFile(std::vector<std::string> arguments,
                                                      std::string& error);

}  // namespace cli
