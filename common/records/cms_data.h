// The framing of texts in the byte arrays of the central-station (CMS) records: the login
// name of a login request, the password of a login reply, and the XML payloads. A framed
// text is a 4-byte little-endian count of its UTF-8 bytes (no byte-order mark), then those
// bytes; the array's whole length (the count plus 4) is what goes into a record's length
// field. Shared by the driver and the receiver program, so both read and write the same
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace receiver {

// Text (UTF-8) to framed bytes. An empty text gives E_FAIL and no bytes (the caller then
// sends the record with length 0 and no array); else 0. "abc" gives 03 00 00 00 61 62 63.
int32_t StrToCMSData(const std::string& Text, std::vector<uint8_t>& Data);

// Framed bytes to text. An empty array (no bytes, or a null pointer) gives E_FAIL and
// leaves Text untouched. Any other array gives 0 and sets Text: the counted bytes when the
// count (a signed 32-bit value) is positive, at least that many bytes follow, and they are
// valid UTF-8; else the empty text. The bytes come from the central station's link, so a
// count that overruns the array or bytes that are not UTF-8 only ever give an empty text.
int32_t CMSDataToStr(const uint8_t* Data, size_t Length, std::string& Text);
int32_t CMSDataToStr(const std::vector<uint8_t>& Data, std::string& Text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUTF8(const uint8_t* Bytes, size_t Length);

}  // namespace receiver
