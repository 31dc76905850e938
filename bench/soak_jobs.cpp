/*
 * Defines the soak's jobs: a table of ways a box misbehaves, each paired with the job it hurts,
 * the outcome and failing module it must produce, and how many jobs meet it. PlanJobs expands that
 * table and pads it with sound jobs in a seeded order. FlashAfter derives the flash each job must
 * leave from its fault and kind. Every function here draws on one shared SmallFlash.
 */
#include "soak_jobs.h"

#include <algorithm>
#include <iterator>
#include <random>

#include "support/small_flash.h"

namespace bench {
namespace {

// Protocol versions a sound job may draw from; each fault names its own version in the table.
constexpr uint32_t kVersions[] = {16, 32, 33};
// Kinds a sound job may draw from, each equally likely.
constexpr JobKind kKinds[] = {JobKind::Connect, JobKind::ChunkWrite, JobKind::ImageWrite,
                              JobKind::Dump};

// Inside the rootfs chunk's payload: the chunk write sends it, and its read-back must see it.
constexpr uint32_t kSpoiltByte = 0xC80;
// The line hangs up the moment the box falls silent, as when its cable is pulled.
constexpr bool kHangsUp = true;

using enum JobKind;
using enum Outcome;

// A box that falls silent costs the poll budget of the step it silences: the probe's 100 tries
// (about 6 s here), a transfer's verdict (10 s), the burn's report (30 s). Those few jobs take
// about a minute together; the rest end within a fraction of a second each.
const SoakFault kFaults[] = {
    {"SilentBox", 32, {.silent = true}, Connect, ProbeFailed, "comtest", 1},
    {"GarbledEchoOnEveryTry", 32, {.garbledPatternTries = 100}, Connect, ProbeFailed, "comtest", 2},
    {"GarbledEchoForAFewTries", 32, {.garbledPatternTries = 3}, Connect, Succeeded, nullptr, 15},
    {"BadInformationCrc", 32, {.badInfoCrc = true}, Connect, InfoFailed, "version", 20},
    {"OversizedInformationBlock",
     33,
     {.oversizedInfoBlock = true},
     Connect,
     InfoFailed,
     "version",
     20},
    {"PackagesRefusedBeyondTheRetry",
     16,
     {.rejectedPackages = 2},
     ChunkWrite,
     SendFailed,
     "transfer",
     20},
    {"HeadsRefusedBeyondTheRetry",
     32,
     {.rejectedHeads = 2},
     ChunkWrite,
     SendFailed,
     "transfer",
     20},
    {"ConfirmationsLostBeyondTheRetry",
     33,
     {.wrongConfirmations = 2},
     ChunkWrite,
     SendFailed,
     "transfer",
     20},
    {"PackageRefusedOnce", 16, {.rejectedPackages = 1}, ChunkWrite, Succeeded, nullptr, 15},
    {"HeadRefusedOnce", 32, {.rejectedHeads = 1}, ChunkWrite, Succeeded, nullptr, 15},
    {"ConfirmationLostOnce", 33, {.wrongConfirmations = 1}, ChunkWrite, Succeeded, nullptr, 15},
    {"RawPackageRefusedOnce", 32, {.rejectedPackages = 1}, ImageWrite, Succeeded, nullptr, 15},
    {"SilentMidTransfer", 32, {.silentAfterKiB = 3}, ImageWrite, SendFailed, "transferraw", 1},
    {"UnpluggedMidTransfer",
     33,
     {.silentAfterKiB = 3},
     ImageWrite,
     SendFailed,
     "transferraw",
     1,
     kHangsUp},
    {"BurnError", 32, {.burnError = true}, ImageWrite, BurnFailed, "burn", 20},
    {"PowerLossMidBurn", 32, {.powerLossAfterKiB = 2}, ImageWrite, BurnFailed, "burn", 1},
    {"SpoiltBurnCaughtByTheReadBack",
     32,
     {.corruptBurnAddress = kSpoiltByte},
     ChunkWrite,
     VerifyFailed,
     "verify",
     20},
    {"OversizedDumpTotalPlain", 16, {.oversizedDumpTotal = true}, Dump, DumpFailed, "dump", 15},
    {"OversizedDumpPackage", 33, {.oversizedDumpPackage = true}, Dump, DumpFailed, "dump", 15},
    {"DumpPackagePastTheBuffer", 32, {.dumpPackagePastEnd = true}, Dump, DumpFailed, "dump", 15},
    {"UnpluggedMidDump", 33, {.silentAfterKiB = 3}, Dump, DumpFailed, "dump", 10, kHangsUp},
    {"CorruptDumpPackages", 32, {.corruptDumpPackages = 2}, Dump, Succeeded, nullptr, 15},
    {"BadDumpHeadCrcs", 33, {.badDumpHeadCrcs = 2}, Dump, Succeeded, nullptr, 15},
    {"ResentDumpPackage", 32, {.resentDumpPackage = true}, Dump, Succeeded, nullptr, 15},
    {"PlainDumpWithoutItsCrc", 16, {.missingPlainDumpCrc = true}, Dump, Succeeded, nullptr, 15},
};

// Built on first use and shared by every function below, so the files written, the starting flash
// and the expected flashes all come from the same image.
const test_support::SmallFlash& Flash() {
  static const test_support::SmallFlash flash;
  return flash;
}

}  // namespace

// Each fault contributes fault.jobs copies pointing at its table entry, and the table's counts add
// up to 336. A count below that still yields 336 jobs, and only a larger count adds sound ones:
// count 400, for example, adds 64.
std::vector<PlannedJob> PlanJobs(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<PlannedJob> jobs;
  for (const SoakFault& fault : kFaults) {
    jobs.insert(jobs.end(), static_cast<size_t>(fault.jobs),
                PlannedJob{fault.job, fault.version, &fault});
  }
  // Both draws and the shuffle take from the one generator, so a seed fixes the whole plan: kinds,
  // versions and order alike.
  std::uniform_int_distribution<size_t> kind(0, std::size(kKinds) - 1);
  std::uniform_int_distribution<size_t> version(0, std::size(kVersions) - 1);
  while (jobs.size() < count) {
    jobs.push_back({kKinds[kind(random)], kVersions[version(random)], nullptr});
  }
  std::shuffle(jobs.begin(), jobs.end(), random);
  return jobs;
}

void WriteJobFiles(const std::filesystem::path& dir) {
  Flash().WriteFiles(dir);
}

const std::vector<uint8_t>& FlashBefore() {
  return Flash().Old();
}

// The order matters. Power loss and a spoilt burn end in failure yet change the flash, so they are
// checked before the outcome decides. Every other failure, and every Connect or Dump job, expects
// the flash untouched.
std::vector<uint8_t> FlashAfter(const PlannedJob& job) {
  const sim::Faults faults = job.fault ? job.fault->faults : sim::Faults{};
  const bool succeeds = !job.fault || job.fault->outcome == Outcome::Succeeded;
  if (faults.powerLossAfterKiB) {
    // A cut after 2 KiB, for instance, expects what the burn wrote in its first 2048 bytes.
    return Flash().AfterCutBurn(size_t{*faults.powerLossAfterKiB} * 1024);
  }
  if (faults.corruptBurnAddress) {
    std::vector<uint8_t> flash = Flash().AfterChunks();
    // Inverts every bit of that one byte, so 0x5A becomes 0xA5 and the read-back cannot match.
    flash[*faults.corruptBurnAddress] = static_cast<uint8_t>(~flash[*faults.corruptBurnAddress]);
    return flash;
  }
  if (succeeds && job.kind == JobKind::ChunkWrite) {
    return Flash().AfterChunks();
  }
  if (succeeds && job.kind == JobKind::ImageWrite) {
    return Flash().AfterWholeImage(false);
  }
  return Flash().Old();
}

const char* KindName(JobKind kind) {
  switch (kind) {
    case JobKind::Connect:
      return "connect";
    case JobKind::ChunkWrite:
      return "chunk write";
    case JobKind::ImageWrite:
      return "image write";
    case JobKind::Dump:
      return "dump";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

}  // namespace bench
