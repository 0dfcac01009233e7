/*
 * Converts text between UTF-8 and UTF-16, putting U+FFFD where the input is malformed instead of
 * failing. Each direction decodes one code point at a time and encodes it in the other form. The
 * pointer variants settle null and the length first, then share the UTF-16 decoder.
 */
#include "platform/text_utf16.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate; the caller sees to that. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacement);  // a surrogate without its partner
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more code units than it has bytes.
  out.reserve(text.size());
  // `char` may be signed, and the range checks need values from 0 to 255.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i++);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      continue;
    }
    // Length and the allowed range of the second byte per lead byte; the narrow ranges
    // exclude overlong forms, encoded surrogates and values above U+10FFFF.
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += static_cast<char16_t>(kReplacement);
      continue;
    }
    // A broken sequence becomes one U+FFFD for its longest valid start; decoding resumes
    // at the first byte that did not fit.
    bool complete = true;
    // Only the second byte can have a narrowed range, so the step restores 80 to BF. E2 82 41
    // stops at 41 without consuming it and gives U+FFFD, then 'A'.
    for (size_t k = 0; k < extra; ++k, low = 0x80, high = 0xBF) {
      if (i >= text.size() || byte(i) < low || byte(i) > high) {
        complete = false;
        break;
      }
      c = (c << 6) | (byte(i++) & 0x3F);
    }
    if (!complete) {
      out += static_cast<char16_t>(kReplacement);
    } else if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16zToUtf8(const char16_t* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

std::string Utf16nToUtf8(const char16_t* text, long length) {
  if (!text) return {};
  // Only a negative length stops at a zero; an explicit length keeps zeros inside the text, and
  // that many units must be readable.
  if (length < 0) return Utf16zToUtf8(text);
  return Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(length)));
}

}  // namespace platform
