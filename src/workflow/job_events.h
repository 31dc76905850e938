#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "errors/error_record.h"
#include "image/dialog_service.h"
#include "platform/serial_driver.h"
#include "workflow/upgrade_job.h"

// What a job reports while it runs. Every front end turns the same events into its own output
// (the wizards' controls, the command line's text, JSON lines, the bench board); nobody reads a
// text back to learn what happened.

// The steps of a job that move a bar.
enum class Phase { Backup, Download, Burn, Verify, Upload };

// The steps a job announces when it begins and when it has finished them.
enum class JobStep {
  OpenPort,  // the port opens
  Probe,     // the bootloader's echo test
  ReadInfo,  // the flash information
  Dump,      // the flash read back into memory (an upload)
  SaveFile,  // the upload's file written
};

// The probe's next try (from 1).
struct ProbeTry {
  int32_t tryNumber;
};
struct StepBegun {
  JobStep step;
};
struct StepFinished {
  JobStep step;
};
// How far a phase is, 0 to 100.
struct PhaseProgress {
  Phase phase;
  int32_t percent;
};
// Auto rate found the box: the job goes on at this rate and parity.
struct LineFound {
  platform::LineSettings line;
};
// A message the user must have read (and closed) before the job goes on.
struct Notice {
  MessageBoxText message;
};

// How a job ended.
enum class Outcome {
  Succeeded,
  Cancelled,       // stopped before it touched the box, or an upload stopped by the user
  PortNotOpened,   // the port did not open
  ProbeFailed,     // no bootloader answered the probe
  InfoFailed,      // the flash information could not be read
  BackupFailed,    // the copy of the flash before a download
  AddressRefused,  // the download's start address
  SendFailed,      // the download's data
  BurnFailed,
  VerifyFailed,
  DumpFailed,  // the upload's dump (or what it needs: memory, the output file's name)
  FileFailed,  // the upload's file could not be written
};

// A job's last event: how it ended, the failure recorded on its line when one ended it, why its
// port did not open or its file could not be written (in the system's words) when that is what
// failed, and the job as it left it (after a connect: what it learnt of the target).
struct JobOutcome {
  Outcome outcome = Outcome::Succeeded;
  std::optional<ErrorFields> failure;
  std::optional<platform::OpenFailure> openFailure;
  std::optional<std::string> fileProblem;
  UpgradeJob job;

  bool Succeeded() const { return outcome == Outcome::Succeeded; }
};

using JobEvent =
    std::variant<ProbeTry, StepBegun, StepFinished, PhaseProgress, LineFound, Notice, JobOutcome>;

// Where a job reports its events, on the job's own thread, in the order they happen. A Notice
// returns once the user has read it; everything else returns at once or soon.
class JobEvents {
 public:
  virtual ~JobEvents() = default;
  virtual void Report(const JobEvent& event) = 0;
};

// The two lines a download's outcome is told with, as both wizards' progress page and the
// command line show them; none for a download that never started.
struct OutcomeLines {
  std::optional<std::string> first;
  std::optional<std::string> second;
};
OutcomeLines DownloadOutcomeLines(Outcome outcome);

// The status a connect or download shows when its port did not open.
inline constexpr const char* kOpenPortFailedStatus = "Open Serail Port Failed";
// The status a connect shows while it probes the bootloader, and while it reads the flash
// information.
inline constexpr const char* kProbeStatus = "Test serial port ";
inline constexpr const char* kReadInfoStatus = "Get Flash Chunk Information";
