// The 10-byte extended-precision float of the stream format (64-bit significand with an
// explicit integer bit, then the sign bit and a 15-bit exponent biased by 16383), converted
// to and from double by bit manipulation, whatever long double is on the host.
#pragma once

#include <array>
#include <cstdint>

namespace netmsg {

using Extended80 = std::array<uint8_t, 10>;

// Exact: every double has an extended form.
Extended80 DoubleToExtended(double value);
// Rounded to nearest, ties to even; too large gives infinity, too small zero or a
// subnormal; NaN payloads keep their top bits. A non-zero exponent without the integer
// bit is not a number on the x87 and becomes NaN.
double ExtendedToDouble(const Extended80& bytes);

}  // namespace netmsg
