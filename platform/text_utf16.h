// UTF-8 <-> UTF-16 at the edges where records and files fix UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD; nothing is lost silently beyond that.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// A zero-terminated UTF-16 text (nullptr gives an empty text).
std::string Utf16zToUtf8(const char16_t* text);
// A UTF-16 text with a length in code units; a negative length reads to the terminator.
std::string Utf16nToUtf8(const char16_t* text, long length);

}  // namespace platform
