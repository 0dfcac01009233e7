// Two byte routines of the driver that the frame and account code share.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/streams.h"

// Removes Count bytes at From by moving the rest down, when at least 2 bytes would remain;
// a stream read to its end is emptied instead; with 1 byte or less remaining nothing
// changes. False only for a missing stream.
bool DeleteStreamBytes(foundation::TStream* Stream, int64_t From, int64_t Count);

// Six MAC bytes as three 16-bit words: b0 + 256 * b1, b2 + 256 * b3, b4 + 256 * b5.
std::array<uint16_t, 3> MACBytesToWords(const uint8_t bytes[6]);
