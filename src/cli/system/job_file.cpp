/*
 * Turns a job file into command-line arguments. ExpandJobFile finds --job, reads the file and
 * gives its text to ParseJob, which feeds each line to TakeSetting; the collected Job is flattened
 * to the command, its file, the chunks and the options, in that order, and spliced in where --job
 * stood.
 */
#include "cli/system/job_file.h"

#include <algorithm>

#include "cli/bench/bench_text.h"
#include "image/input_file.h"

namespace cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view kJobOption = "--job";

// What a job's lines have said so far.
struct Job {
  std::optional<std::string> command;
  std::optional<std::string> file;
  std::vector<std::string> chunks;
  std::vector<std::string> options;
};

// Takes one "name = value" or "name" line into the job; an error text when it can not.
std::optional<std::string> TakeSetting(Job& job, std::string_view line) {
  const size_t equals = line.find('=');
  // Without '=' equals is npos, so the whole line is the name and there is no value.
  const std::string name(Trimmed(line.substr(0, equals)));
  const std::optional<std::string> value =
      equals == std::string_view::npos
          ? std::nullopt
          : std::optional(std::string(Trimmed(line.substr(equals + 1))));
  // A name such as "port COM3" or "--verify" is refused; the "--" is added below for every option.
  if (name.empty() || name.find_first_of(" \t") != std::string::npos || name.starts_with("-")) {
    std::string why = "'";
    why += line;
    return why + "' is not \"name = value\" or a lone name";
  }
  if (name == "command" || name == "file") {
    std::optional<std::string>& slot = name == "command" ? job.command : job.file;
    // command and file may each appear once and need a value; chunk lines may repeat and keep
    // their order.
    if (slot || !value || value->empty()) {
      return name + " is given " + (slot ? "twice" : "without a value");
    }
    slot = value;
    return std::nullopt;
  }
  if (name == "chunk") {
    if (!value || value->empty()) {
      return "chunk is given without NAME_OR_ID=FILE";
    }
    job.chunks.push_back(*value);
    return std::nullopt;
  }
  // kJobOption.substr(2) is "job", so a job file cannot name another.
  if (name == kJobOption.substr(2)) {
    return "a job file can not name another job file";
  }
  // Example: "ports = COM3, COM4" gives "--ports" and "COM3, COM4" as one argument; a lone name
  // gives only the flag.
  job.options.push_back("--" + name);
  if (value) {
    job.options.push_back(*value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> ParseJob(std::string_view text, std::string& error) {
  Job job;
  // Notepad starts a UTF-8 file with a byte order mark.
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  // number counts blank and comment lines too, so an error names the file's own line.
  for (size_t number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // A last line without '\n' consumes the rest of the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    if (const std::optional<std::string> wrong = TakeSetting(job, line)) {
      error = "line " + std::to_string(number) + ": " + *wrong;
      return std::nullopt;
    }
  }
  if (!job.command) {
    error = "no \"command = ...\" line";
    return std::nullopt;
  }
  std::vector<std::string> arguments{*job.command};
  if (job.file) {
    arguments.push_back(*job.file);
  }
  arguments.insert(arguments.end(), job.chunks.begin(), job.chunks.end());
  arguments.insert(arguments.end(), job.options.begin(), job.options.end());
  return arguments;
}

std::optional<std::vector<std::string>> ExpandJobFile(std::vector<std::string> arguments,
                                                      std::string& error) {
  const std::string withValue = std::string(kJobOption) + "=";
  const auto option = std::find_if(arguments.begin(), arguments.end(), [&](const std::string& a) {
    return a == kJobOption || a.starts_with(withValue);
  });
  if (option == arguments.end()) {
    return arguments;
  }
  // "--job FILE" takes two arguments, "--job=FILE" one.
  const bool separate = *option == kJobOption;
  if (separate && option + 1 == arguments.end()) {
    error = "--job needs a file";
    return std::nullopt;
  }
  const std::string path = separate ? *(option + 1) : option->substr(withValue.size());
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    error = "cannot read the job file " + path;
    return std::nullopt;
  }
  const std::optional<std::vector<std::string>> job = ParseJob(*text, error);
  if (!job) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // erase returns the position after the removed arguments, where the job's arguments go, so those
  // before and after --job keep their places.
  const auto rest = arguments.erase(option, option + (separate ? 2 : 1));
  if (std::find_if(rest, arguments.end(), [&](const std::string& a) {
        return a == kJobOption || a.starts_with(withValue);
      }) != arguments.end()) {
    error = "--job is given twice";
    return std::nullopt;
  }
  arguments.insert(rest, job->begin(), job->end());
  return arguments;
}

}  // namespace cli
