/*
 * Turns a download's Outcome into the status lines both wizards and the command line show. A
 * success gets two lines, each download failure one, and the remaining outcomes get none.
 */
#include "workflow/job_events.h"

OutcomeLines DownloadOutcomeLines(Outcome outcome) {
  switch (outcome) {
    case Outcome::Succeeded:
      return {"Success to Download.", "press \"Back\" to upgrade other."};
    case Outcome::PortNotOpened:
      return {kOpenPortFailedStatus, std::nullopt};
    case Outcome::ProbeFailed:
      return {"serial port probe error!", std::nullopt};
    case Outcome::BackupFailed:
      return {"Backup Failed!", std::nullopt};
    case Outcome::AddressRefused:
      return {"Set Start Address Failed!", std::nullopt};
    case Outcome::SendFailed:
      return {"Download Failed!", std::nullopt};
    case Outcome::BurnFailed:
      return {"Burn Flash Failed!", std::nullopt};
    case Outcome::VerifyFailed:
      return {"Verify Failed!", std::nullopt};
    // These break out of the switch and return both lines empty; DumpFailed and FileFailed are
    // upload outcomes.
    case Outcome::Cancelled:
    case Outcome::InfoFailed:
    case Outcome::DumpFailed:
    case Outcome::FileFailed:
      break;
  }
  return {};
}
