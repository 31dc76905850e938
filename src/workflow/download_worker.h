#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "image/chunk_header.h"
#include "protocol/target_info.h"
#include "workflow/connect_worker.h"

// The download-and-burn worker's procedure: connects again, sends the whole image or the
// chosen chunks (frame.choice), has the target burn them and posts UM_DOWNLOAD_DONE or
// UM_DOWNLOAD_FAILED with its texts. Never reboots and never closes the port: the receiver
// of the message does both. Returns 1 after success, 0 after a failure.
int32_t DownloadWorker(WorkerFrame& frame);

// Sends the image file from address 0 (bootloader included) or from the end of the target's
// bootloader chunk with TransferRaw. 1 when sent; 0 after a failure, its message box shown.
int32_t DownloadWholeImage(WorkerFrame& frame, int32_t includeBootloader);

// Walks the target's chunk table: sends each chosen chunk, names each kept one with MoveChunk.
// 1 when every chunk was kept or sent; 0 after a failure, its message box shown.
int32_t DownloadChunks(WorkerFrame& frame);

// Builds the block of chunk index from its chosen file and sends it with Transfer.
// 1 when sent; 0 after a failure, its message box shown.
int32_t SendChunk(WorkerFrame& frame, int32_t index);

// A chunk header from the target's record of the chunk; bytes 64 to 127 are 0xFF.
void BuildChunkHeader(const ChunkInfo& chunk, std::span<uint8_t, kChunkHeaderSize> header);

// Gives loaded bootloader data the target's own header numbers and texts (its first 64 bytes;
// the bytes after each copied text's zero byte keep what the file had).
void CopyBootHeader(const ChunkInfo& chunk, std::span<uint8_t> data);

// Has the target burn what it received, scaled by the job's burnLength.
// 1 when burnt; 0 after a failure, its message box shown.
int32_t BurnImage(WorkerFrame& frame);

// The download's progress callbacks.
void RawProgress(int32_t percent);
void ChunkProgress(int32_t percent);
void BurnProgress(int32_t percent);

// The download bar's overall percentage while a chunk block is under way:
// (bytesDone + percent * chunkBytes / 100) * 100 / bytesTotal in unsigned 32-bit arithmetic,
// each division truncating.
uint32_t OverallChunkPercent(uint32_t bytesDone, uint32_t chunkBytes, uint32_t bytesTotal,
                             int32_t percent);

// Starts DownloadWorker on its own thread with its own copy of the chunk page's choice.
WorkerThread StartDownloadWorker(std::shared_ptr<UpgradeJob> job, std::shared_ptr<WizardLink> view,
                                 ChunkChoice choice);
