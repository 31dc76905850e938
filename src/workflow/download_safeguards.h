#pragma once

// What a download does besides writing when the user asks for it: keep a copy of the whole
// flash before anything is written, and read back what was written after the burn.

#include <cstdint>

#include "protocol/target_info.h"
#include "workflow/connect_worker.h"

// Dumps the whole flash, in the download's connection, into frame.choice.backupPath: written
// only once complete, and synced. True when the copy is on the disk; false after a failure, its
// message box shown (the dump's recorded failure, or what went wrong with the file).
bool BackUpFlash(WorkerFrame& frame);

// Reads back every block in frame.written and compares it byte for byte: each with a packet
// dump of its own range, or, below the packet version, the whole flash with one plain dump.
// True when the flash holds what was sent. False after its message box: the first difference
// ("Verify failed at 0x%08X (chunk "%s").", logged as verify / Check result / Burn error! with
// the address as remark), or the read-back's recorded failure.
bool VerifyWritten(WorkerFrame& frame);

// Where the chunk at index of the target's table starts in its flash: the chunks before it
// placed one after the other.
uint32_t ChunkAddress(const TargetInfo& info, uint32_t index);
