// Text forms of the account numbers and IP addresses that the receiver and its driver
// keep as bytes in streams. Shared by the driver and the receiver program.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams.h"

namespace receiver {

// Every byte of the stream, from its first, as two upper-case hexadecimal digits, with
// every "A" then replaced by "0": account digits are stored one per nibble with the digit
// 0 kept as the value 10, so 0x12 0x3A 0xA5 0x67 reads 12300567. A missing stream gives
// the empty text. The stream's position is left where it was.
std::string AccountNoStreamToStr(foundation::TStream* Stream);

// The first four bytes of the stream as a dotted decimal address ("192.168.1.10"), or the
// empty text when the stream is missing or holds fewer than four bytes. The stream's
// position is 0 afterwards.
void IPAddressStreamToStr(foundation::TStream* Stream, std::string& Text);

// The bytes 0 to HighestIndex in decimal joined by "."; a negative HighestIndex gives the
// empty text.
std::string IPBytesToStr(const uint8_t* Bytes, int HighestIndex);

}  // namespace receiver
