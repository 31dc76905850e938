#pragma once

#include <cstdint>
#include <span>

#include "image/chunk_header.h"
#include "protocol/target_info.h"
#include "workflow/connect_worker.h"

// The download-and-burn job: connects again, keeps a copy of the flash first when asked, sends
// the whole image or the chosen chunks (frame.choice) by what frame.job holds of the target, has
// the target burn them, reads them back when asked, ends its job on the line (the box rebooted,
// the port closed) and reports its outcome. True after success.
bool DownloadWorker(WorkerFrame& frame);

// Sends the image file from address 0 (bootloader included) or from the end of the target's
// bootloader chunk with TransferRaw. True when sent; false after a failure, its message box
// shown.
bool DownloadWholeImage(WorkerFrame& frame);

// Walks the target's chunk table: sends each chosen chunk, names each kept one with MoveChunk.
// True when every chunk was kept or sent; false after a failure, its message box shown.
bool DownloadChunks(WorkerFrame& frame);

// Builds the block of chunk index from its chosen file and sends it with Transfer.
// True when sent; false after a failure, its message box shown.
bool SendChunk(WorkerFrame& frame, int32_t index);

// A chunk header from the target's record of the chunk; bytes 64 to 127 are 0xFF.
void BuildChunkHeader(const ChunkInfo& chunk, std::span<uint8_t, kChunkHeaderSize> header);

// Gives loaded bootloader data the target's own header numbers and texts (its first 64 bytes;
// the bytes after each copied text's zero byte keep what the file had).
void CopyBootHeader(const ChunkInfo& chunk, std::span<uint8_t> data);

// Has the target burn what it received, scaled by the job's burnLength.
// True when burnt; false after a failure, its message box shown.
bool BurnImage(WorkerFrame& frame);

// The download bar's overall percentage while a chunk block is under way:
// (bytesDone + percent * chunkBytes / 100) * 100 / bytesTotal in unsigned 32-bit arithmetic,
// each division truncating.
uint32_t OverallChunkPercent(uint32_t bytesDone, uint32_t chunkBytes, uint32_t bytesTotal,
                             int32_t percent);
