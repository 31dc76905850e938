#pragma once

#include <cstdint>

// The protocol versions at which the wire forms change. The version in effect starts as
// kPacketVersion, setting.txt may choose kPlainVersion, and a box may announce its own.
inline constexpr uint32_t kPlainVersion = 16;
// From this version on, transfer and dump use package heads.
inline constexpr uint32_t kPacketVersion = 32;
// From this version on, dump package heads carry CRCs and a good head is answered 'G'. It is
// also the first version a box announces.
inline constexpr uint32_t kHeadCrcVersion = 33;
