#pragma once

// The soak's jobs: what each does, how its box misbehaves, and what must come of it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "sim/bootloader.h"
#include "workflow/job_events.h"

namespace bench {

enum class JobKind {
  Connect,     // the flash information
  ChunkWrite,  // two single chunks (one from the image, one from a file of its own), read back
  ImageWrite,  // the image after the bootloader
  Dump,        // the whole flash into a file
};

// One way the box misbehaves, against the job it hurts, and how many of the soak's jobs meet
// it. A failed job leaves the flash as it was, but for what a burn wrote before the box lost
// its power or what a burn wrote wrong; a failed dump leaves the earlier file as it was.
struct SoakFault {
  const char* name;
  uint32_t version;  // 16 and 32 as setting.txt chooses them, 33 as the box announces it
  sim::Faults faults;
  JobKind job;
  Outcome outcome;
  const char* module;  // of the failure that ends the job; nullptr for a job that succeeds
  int jobs;
  bool unplug = false;  // the line hangs up the moment the box falls silent
};

struct PlannedJob {
  JobKind kind;
  uint32_t version;
  const SoakFault* fault;  // nullptr: a sound box
};

// count jobs: each fault's, and sound ones of every kind and version for the rest, in an order
// drawn from seed.
std::vector<PlannedJob> PlanJobs(size_t count, uint32_t seed);

// Writes the files the jobs take into dir: the image (new.abs) and the rootfs chunk's file of
// its own (rootfs.bin).
void WriteJobFiles(const std::filesystem::path& dir);
// The flash every box starts from.
const std::vector<uint8_t>& FlashBefore();
// What the box's flash must hold after the job.
std::vector<uint8_t> FlashAfter(const PlannedJob& job);

const char* KindName(JobKind kind);

}  // namespace bench
