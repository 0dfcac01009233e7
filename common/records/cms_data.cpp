/*
 * Converts between plain text and bytes with a 4-byte length in front. Writing puts the length
 * down low byte first and copies the text behind it. Reading rebuilds the length, checks it
 * against the bytes present and passes the text through the UTF-8 check before handing it out.
 */
#include "common/records/cms_data.h"

#include <algorithm>

#include "foundation/helpers.h"

namespace receiver {

int32_t StrToCMSData(const std::string& Text, std::vector<uint8_t>& Data) {
  Data.clear();
  if (Text.empty()) return foundation::E_FAIL;
  const auto count = static_cast<uint32_t>(Text.size());
  Data.resize(Text.size() + 4);
  // Low byte first: 300 is 0x012C and gives 2C 01 00 00.
  for (size_t i = 0; i < 4; ++i) Data[i] = static_cast<uint8_t>(count >> (8 * i));
  std::copy(Text.begin(), Text.end(), Data.begin() + 4);
  return foundation::S_OK;
}

int32_t CMSDataToStr(const uint8_t* Data, size_t Length, std::string& Text) {
  if (Data == nullptr || Length == 0) return foundation::E_FAIL;
  Text.clear();
  if (Length < 4) return foundation::S_OK;
  const uint32_t raw = static_cast<uint32_t>(Data[0]) | static_cast<uint32_t>(Data[1]) << 8 |
                       static_cast<uint32_t>(Data[2]) << 16 | static_cast<uint32_t>(Data[3]) << 24;
  const auto count = static_cast<int32_t>(raw);
  // The sign is tested first, since a negative count cast to size_t would become huge. Length is
  // at least 4 here, so Length - 4 cannot wrap.
  if (count <= 0 || static_cast<size_t>(count) > Length - 4) return foundation::S_OK;
  const uint8_t* bytes = Data + 4;
  if (!IsValidUTF8(bytes, static_cast<size_t>(count))) return foundation::S_OK;
  Text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  return foundation::S_OK;
}

int32_t CMSDataToStr(const std::vector<uint8_t>& Data, std::string& Text) {
  return CMSDataToStr(Data.data(), Data.size(), Text);
}

bool IsValidUTF8(const uint8_t* Bytes, size_t Length) {
  size_t i = 0;
  while (i < Length) {
    const uint8_t lead = Bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
      cp = lead & 0x07;
    } else {
      return false;  // a continuation byte or 0xF8..0xFF in lead position
    }
    // The lead byte and its extra bytes must all fit; i is below Length, so the subtraction cannot
    // wrap.
    if (Length - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t next = Bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      // Six bits per continuation byte: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
      cp = cp << 6 | (next & 0x3F);
    }
    // min catches overlong forms: C0 AF decodes to 0x2F, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace receiver
