// The 16-bit cyclic redundancy check of panel data blocks and reporting frames: reflected
// polynomial 0xA001, callers seed with 0xFFFF, no final XOR (the CRC-16/MODBUS value).
#pragma once

#include <cstdint>
#include <span>

namespace netmsg {

// The CRC after the `count` bytes of `buffer` from index `start`, starting from `seed`;
// `seed` itself when `count` is below 1. Feeding a block in several calls, each seeded with the
// previous result, gives the value of the whole block. Bytes outside `buffer` are never
// read: a range that runs past its end is cut at the end.
uint16_t CRC16Update(std::span<const uint8_t> buffer, int32_t start, int32_t count,
                     uint16_t seed);

}  // namespace netmsg
