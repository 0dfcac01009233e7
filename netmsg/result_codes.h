// Result codes: the protocol id inside a code and the symbolic name of a code for logs.
// A family code is 0x02PPPPcc (success) or 0x82PPPPcc (failure), PPPP the protocol id.
#pragma once

#include "netmsg/stream_errors.h"

#include <cstdint>
#include <string>

namespace netmsg {

// Bits 8 to 23 when the top byte is 0x02 or 0x82, else 0xFFFF.
uint16_t ResultCodePID(HRESULT code);
// The name that the code's own family gives it, for the protocol numbers whose families
// answer here (0000-000A, 000C, 000D, 0010, 0011, 002D, 0072, 00A5, 0111); else empty.
std::string ResultCodeErrorString(HRESULT code);
// ResultCodeErrorString, else the general table's name, else "E_PID_UNKNOWN_ERROR".
std::string ResultCodeName(HRESULT code);

// A family's ErrorString (the class operation of its base message class).
using ResultCodeErrorStringFn = std::string (*)(HRESULT code);
// A family joins ResultCodeErrorString under its protocol number when its unit is
// registered. Only the protocol numbers listed above are dispatched; for any other
// number nothing is recorded and false is returned. Returns true when recorded; `previous`
// receives the routine it replaces (nullptr when none).
bool RegisterResultCodeErrorString(uint16_t protocol, ResultCodeErrorStringFn fn,
                                   ResultCodeErrorStringFn* previous = nullptr);

}  // namespace netmsg
