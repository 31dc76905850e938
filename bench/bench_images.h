#pragma once

#include <cstdint>
#include <string>

// The image the transfer benchmarks write, and the settings they write it under.
namespace bench {

inline constexpr uint32_t kImageSize = 256 * 1024;
inline constexpr const char* kSettings =
    "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 1\n[Chunk_Masked]: 4FB0100,\n";

// A bootloader chunk of 8 KiB and one data chunk that fills the rest of kImageSize, their
// payloads drawn from the seeds; as the bytes of a file.
std::string BootAndDataImage(uint8_t bootSeed, uint8_t dataSeed);

}  // namespace bench
