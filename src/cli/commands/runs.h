#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/output/reporter.h"
#include "image/settings.h"
#include "workflow/job_line.h"
#include "workflow/write_journal.h"

namespace cli {

// What every run that talks to a target works with.
struct Session {
  std::shared_ptr<Link> line;
  platform::PortChoice port;
  std::string fileName;  // the port in file names: unique among the run's ports
  const std::optional<WriteJournal>& journal;  // where unfinished writes are remembered
  const UpgradeSettingsRecord& settings;
  Reporter& reporter;
  std::stop_token stop;  // the run's end: the job stops at its next check
};

// What a write does besides writing, when asked.
struct WriteOptions {
  bool verify = false;                    // read back and compare what was burnt
  std::optional<std::string> backupPath;  // dump the whole flash into this file first
  bool changedOnly = false;               // whole image only: send just the chunks that differ
};

// Each run connects to the target on the session's port, like the wizard's "Next".
ExitStatus RunInfo(const Session& session);
ExitStatus RunWrite(const Session& session, const std::string& image, bool includeBootloader,
                    const WriteOptions& options);
// chunkFiles: "NAME_OR_ID=FILE" each.
ExitStatus RunWriteChunks(const Session& session, const std::vector<std::string>& chunkFiles,
                          const WriteOptions& options);
ExitStatus RunDump(const Session& session, const std::string& file);

// Asks on the terminal before a flash file is written over the boxes on these ports,
// bootloaders included; only "y" or "yes" goes ahead.
bool ConfirmRestore(const std::string& file, const std::vector<std::string>& ports);
// Asks on standard error and reads the answer from standard input; only "y" or "yes" agrees.
bool AskYesNo(const std::string& question);

}  // namespace cli
