// The driver's log routine: every driver line goes to the network library's debug entry,
// and only while the memory log is switched on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Levels of the driver's lines.
constexpr uint32_t kLogLevelInfo = 0x05020001;   // entry, exit, progress
constexpr uint32_t kLogLevelError = 0x05020002;  // failures
constexpr uint32_t kLogLevelEnd = 0x05020003;    // the exit lines of the account-file work

// Writes one line (UTF-8) through hn_manager_debug as 8-bit text; managerID 0 for the
// driver's own lines. Returns E_FAIL without writing while the memory log is off, else the
// library's result.
int32_t DriverLog(uint32_t level, std::string_view text, int32_t managerID = 0);

// DriverLog with a printf format.
int32_t DriverLogFormat(uint32_t level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

namespace hvnet {

// UTF-8 to Windows-1252; characters without a place in that code page become '?'.
std::string ToWindows1252(std::string_view utf8);

}  // namespace hvnet
