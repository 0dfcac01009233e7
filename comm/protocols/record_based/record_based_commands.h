// The values the record-based panels' commands are made of, shared by the command
// operations and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace comm {

// The last 16 characters of sixteen MaskChar characters followed by SerialNo.
std::string PaddedCommandSerial(const std::string& SerialNo, char MaskChar);
// The code a WQ1550 PGM command sends for the caller's Command (Compatible13: the panel's
// compatibility is at least (1, 3)).
uint8_t WQ1550PGMCode(int32_t Command, bool Compatible13);
// The clock value written to the panel: the Solvanta's 10 bytes (century, year in century,
// month, day, day of the week 1 = Sunday, hour, minute, second, millisecond low and high
// byte), or WQ the WQ1550's century, year in century, month, day, hour, minute, further
// bytes 0 up to Length. The century is never below 20 (no panel clock lies before 2000).
std::vector<uint8_t> PanelClockBytes(platform::DateTime DT, bool WQ, size_t Length);

}  // namespace comm
