/*
 * Converts the production window's job between command-line arguments for the bench, the text of a
 * job file, and the function the bench runs on each box. Settings gives the optional parts once,
 * in one order, for both the arguments and the file. ProductionJobFrom reads a file back and
 * refuses anything the job can not hold.
 */
#include "wizard/production_job.h"

#include <algorithm>
#include <filesystem>

#include "cli/commands/boxes.h"
#include "cli/system/job_file.h"

namespace {

constexpr const char* kWrite = "write";
constexpr const char* kWriteChunks = "write-chunks";
constexpr const char* kBackupName = "{port}-{n}.bin";

// What the options of a job set in the window's job; false for one it has no place for.
bool TakeOption(const std::string& option, const std::string* value, ProductionJob& job) {
  // Flags come first and take no value. A flag given a value, such as --verify with one, falls
  // through to the valued options and is refused.
  if (option == "--verify" && value == nullptr) {
    job.verify = true;
  } else if (option == "--changed-only" && value == nullptr && !job.singleChunks) {
    job.changedOnly = true;
  } else if (value == nullptr) {
    return false;
  } else if (option == "--backup") {
    job.backup = *value;
  } else if (option == "--baud") {
    job.baud = *value;
  } else if (option == "--parity") {
    job.parity = *value;
  } else if (option == "--report") {
    job.report = *value;
  } else {
    return false;
  }
  return true;
}

// The job's own options, as the command line names them.
std::vector<std::pair<std::string, std::string>> Settings(const ProductionJob& job) {
  // Baud and parity are always given. An empty value marks a flag, which both writers put out
  // without a value.
  std::vector<std::pair<std::string, std::string>> settings{{"baud", job.baud},
                                                            {"parity", job.parity}};
  if (job.verify) {
    settings.emplace_back("verify", "");
  }
  if (job.changedOnly && !job.singleChunks) {
    settings.emplace_back("changed-only", "");
  }
  if (!job.backup.empty()) {
    settings.emplace_back("backup", job.backup);
  }
  if (!job.report.empty()) {
    settings.emplace_back("report", job.report);
  }
  return settings;
}

}  // namespace

std::string BackupPatternIn(const std::string& folder) {
  return (std::filesystem::path(folder) / kBackupName).string();
}

std::vector<std::string> BenchArguments(const ProductionJob& job,
                                        const std::vector<std::string>& ports) {
  std::vector<std::string> arguments;
  for (const std::string& port : ports) {
    // Example: ports COM3 and COM4 with image a.bin and the defaults give --port COM3 --port COM4
    // --wait write a.bin --baud 115200 --parity even.
    arguments.insert(arguments.end(), {"--port", port});
  }
  arguments.emplace_back("--wait");
  if (job.singleChunks) {
    arguments.emplace_back(kWriteChunks);
    arguments.insert(arguments.end(), job.chunks.begin(), job.chunks.end());
  } else {
    arguments.insert(arguments.end(), {kWrite, job.image});
  }
  // The program's options may follow its command, as a job file puts them.
  for (const auto& [name, value] : Settings(job)) {
    arguments.push_back("--" + name);
    if (!value.empty()) {
      arguments.push_back(value);
    }
  }
  return arguments;
}

cli::PortJob ProductionPortJob(const ProductionJob& job) {
  const cli::WriteSafeguards safeguards{job.verify, job.backup};
  // The job and safeguards are copied into the function, so it keeps running the job it was made
  // with.
  return [job, safeguards](const cli::Session& session, unsigned box) {
    cli::WriteOptions options = safeguards.For(session, box);
    if (job.singleChunks) {
      return cli::RunWriteChunks(session, job.chunks, options);
    }
    // changedOnly applies only to the whole-image write; the chunk write gets the options just as
    // the safeguards give them.
    options.changedOnly = job.changedOnly;
    return cli::RunWrite(session, job.image, false, options);
  };
}

std::string JobFileText(const ProductionJob& job) {
  std::string text = std::string("command = ") + (job.singleChunks ? kWriteChunks : kWrite) + "\n";
  if (job.singleChunks) {
    for (const std::string& chunk : job.chunks) {
      text += "chunk = " + chunk + "\n";
    }
  } else if (!job.image.empty()) {
    text += "file = " + job.image + "\n";
  }
  for (const auto& [name, value] : Settings(job)) {
    // A flag becomes a bare name line and a setting a name = value line. For image a.bin and the
    // defaults the lines are command = write, file = a.bin, baud = 115200, parity = even, wait.
    text += value.empty() ? name + "\n" : name + " = " + value + "\n";
  }
  return text + "wait\n";
}

std::optional<ProductionJob> ProductionJobFrom(std::string_view text, std::string& error) {
  const std::optional<std::vector<std::string>> arguments = cli::ParseJob(text, error);
  if (!arguments) {
    return std::nullopt;
  }
  ProductionJob job;
  const std::string& command = arguments->front();
  if (command != kWrite && command != kWriteChunks) {
    error = "the production window writes boxes (write, write-chunks), not " + command;
    return std::nullopt;
  }
  // Set before the options are read, since TakeOption refuses --changed-only for write-chunks.
  job.singleChunks = command == kWriteChunks;
  auto argument = arguments->begin() + 1;
  // Arguments up to the first one starting with -- belong to the command. Each is a chunk for
  // write-chunks; for write each replaces the image, so the last one wins.
  for (; argument != arguments->end() && !argument->starts_with("--"); ++argument) {
    if (job.singleChunks) {
      job.chunks.push_back(*argument);
    } else {
      job.image = *argument;
    }
  }
  while (argument != arguments->end()) {
    const std::string& option = *argument++;
    // An option takes the next argument as its value unless that argument starts with --.
    const bool valued = argument != arguments->end() && !argument->starts_with("--");
    const std::string* value = valued ? &*argument++ : nullptr;
    if (option == "--wait" && value == nullptr) {
      continue;  // the window always waits for the next box
    }
    if (!TakeOption(option, value, job)) {
      error = "the production window has no place for " + option;
      return std::nullopt;
    }
  }
  return job;
}
