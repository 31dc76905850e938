#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bench/bench.h"

// The job of the production window: the command line's write or write-chunks, as its bench runs
// it on every box that comes (--wait). It is kept in a job file of the command line's format, so
// that the window and the command line run the same files.
struct ProductionJob {
  bool singleChunks = false;             // write-chunks rather than a whole image
  std::string image = {};                // the whole image
  bool changedOnly = false;              // the whole image: send only the chunks that differ
  std::vector<std::string> chunks = {};  // single chunks: "NAME_OR_ID=FILE" each
  bool verify = false;                   // read back and compare what was burnt
  std::string backup = {};               // each box's flash first, into this pattern; empty: none
  std::string baud = "115200";           // a rate, or "auto"
  std::string parity = "even";
  std::string report = {};  // the CSV file a row per box goes to; empty: none

  bool operator==(const ProductionJob&) const = default;
};

// The backup pattern of a folder: one file a box, named as the command line names them.
std::string BackupPatternIn(const std::string& folder);

// The command line that runs the job on the ports, box after box: the program's name left out.
std::vector<std::string> BenchArguments(const ProductionJob& job,
                                        const std::vector<std::string>& ports);

// The job as a job file's text; the ports are the window's to choose.
std::string JobFileText(const ProductionJob& job);

// What the bench runs on each box for the job: the command line's write or write-chunks.
cli::PortJob ProductionPortJob(const ProductionJob& job);

// A job file's text as the window's job; nothing, and why in error, when it is not a job the
// window runs (another command, an option it has no place for).
std::optional<ProductionJob> ProductionJobFrom(std::string_view text, std::string& error);
