#include "netmsg/extended_float.h"

#include <bit>
#include <cstring>

namespace netmsg {

namespace {

constexpr int kExtBias = 16383;
constexpr int kDblBias = 1023;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }
double FromBits(uint64_t b) { return std::bit_cast<double>(b); }

}  // namespace

Extended80 DoubleToExtended(double value) {
  const uint64_t bits = Bits(value);
  const bool negative = bits >> 63;
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint16_t extExp = 0;
  uint64_t significand = 0;
  if (exp == 0x7FF) {
    extExp = 0x7FFF;
    significand = (uint64_t{1} << 63) | (fraction << 11);  // infinity or NaN with its payload
  } else if (exp == 0) {
    if (fraction != 0) {
      // Subnormal double: normal in the wider exponent range.
      const int shift = std::countl_zero(fraction);  // at least 12
      significand = fraction << shift;
      // value = fraction * 2^-1074 = significand * 2^(extExp - 16383 - 63)
      extExp = static_cast<uint16_t>(kExtBias + 63 - 1074 - shift);
    }
  } else {
    extExp = static_cast<uint16_t>(exp - kDblBias + kExtBias);
    significand = (uint64_t{1} << 63) | (fraction << 11);
  }
  if (negative) extExp |= 0x8000;
  Extended80 out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(significand >> (8 * i));
  out[8] = static_cast<uint8_t>(extExp);
  out[9] = static_cast<uint8_t>(extExp >> 8);
  return out;
}

double ExtendedToDouble(const Extended80& b) {
  uint64_t significand = 0;
  for (int i = 0; i < 8; ++i) significand |= static_cast<uint64_t>(b[i]) << (8 * i);
  const uint16_t se = static_cast<uint16_t>(b[8] | (b[9] << 8));
  const uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
  int exp = se & 0x7FFF;

  if (exp == 0x7FFF) {
    const uint64_t fraction = significand & ~(uint64_t{1} << 63);
    if (fraction == 0 && (significand >> 63)) return FromBits(sign | (uint64_t{0x7FF} << 52));
    uint64_t payload = fraction >> 11;
    if (payload == 0) payload = uint64_t{1} << 51;
    return FromBits(sign | (uint64_t{0x7FF} << 52) | payload | (uint64_t{1} << 51));
  }
  if (significand == 0) return FromBits(sign);
  if (exp != 0 && !(significand >> 63))  // unnormal
    return FromBits(sign | (uint64_t{0x7FF} << 52) | (uint64_t{1} << 51));
  if (exp == 0) exp = 1;  // denormal and pseudo-denormal share the smallest exponent

  // Normalise so that the top bit is set.
  const int lead = std::countl_zero(significand);
  significand <<= lead;
  int unbiased = exp - kExtBias - lead;

  int dExp = unbiased + kDblBias;
  int shift = 11;  // bits dropped to keep 53
  if (dExp <= 0) {
    shift += 1 - dExp;  // subnormal result
    dExp = 0;
  }
  if (shift > 64) return FromBits(sign);  // far below the smallest subnormal
  uint64_t kept;
  bool roundUp;
  if (shift == 64) {
    kept = 0;
    const uint64_t half = uint64_t{1} << 63;
    roundUp = significand > half;  // a tie rounds to the even 0
  } else {
    kept = significand >> shift;
    const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    roundUp = rest > half || (rest == half && (kept & 1));
  }
  if (roundUp) ++kept;
  uint64_t result;
  if (dExp == 0) {
    // Subnormal (or rounded up into the smallest normal: the carry sets the exponent bit).
    result = kept;
  } else {
    if (kept >> 53) {  // rounding carried into a new bit
      kept >>= 1;
      ++dExp;
    }
    if (dExp >= 0x7FF) return FromBits(sign | (uint64_t{0x7FF} << 52));
    result = (static_cast<uint64_t>(dExp) << 52) | (kept & ((uint64_t{1} << 52) - 1));
  }
  return FromBits(sign | result);
}

}  // namespace netmsg
