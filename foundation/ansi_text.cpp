/*
 * Converts text between UTF-8 and 8-bit code pages, and maps or classifies single code points.
 * Windows-1252 goes through one table in both directions without iconv; other charsets go through
 * Convert, and one that iconv cannot open falls back to the Windows-1252 functions. The overloads
 * without a code page argument read the shared gCodePage, which SetAnsiCodePage stores before it
 * has the character tables rebuilt. Case and class questions go to a fixed locale, so the process
 * locale has no say in them.
 */
#include "foundation/ansi_text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>

#include "foundation/iconv_handle.h"

namespace foundation {

void RebuildCharTables();  // string_manager.cpp

namespace {

std::atomic<uint16_t> gCodePage{1252};

// The case and class source: a fixed UTF-8 locale, so that CI (POSIX) and a German
// desktop classify the same way.
locale_t FixedLocale() {
  // Built once, on the first call, and never freed, so the handle stays valid for callers until
  // the process ends.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Fallback for a system without C.UTF-8; in the plain C locale only ASCII letters change case.
    return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return loc;
}

// Takes the length from the top bits of the lead byte: 0xE2 & 0xF0 is 0xE0, so 3. Bytes that
// cannot lead a sequence (0x80 to 0xBF, 0xF8 and up) answer 1, so a loop that steps by the result
// always moves on.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Runs iconv over the whole input; on a byte it cannot convert, appends `replacement` and
// skips one input unit (`utf8Input` skips a whole UTF-8 sequence). Nothing when iconv
// does not know one of the two charsets.
std::optional<std::string> Convert(std::string_view input, const char* to, const char* from,
                                   std::string_view replacement, bool utf8Input) {
  IconvHandle h(to, from);
  if (!h.valid()) return std::nullopt;
  std::string out;
  if (input.empty()) return out;
  // The iconv interface wants a non-const pointer, though it only moves the pointer and does not
  // write to the input.
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(h.get(), &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1)) {
      // A full buffer is no error: its contents are already appended, and iconv has moved in and
      // inLeft to the first unread byte, so the next round goes on from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace one unit and go on.
      out += replacement;
      size_t skip = utf8Input ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
      // A cut sequence at the end claims more than is left: E2 82 asks for 3 with 2 remaining.
      // Without the limit inLeft would wrap around to a huge size.
      if (skip > inLeft) skip = inLeft;
      in += skip;
      inLeft -= skip;
      // Puts the converter back into its initial state, so that the rejected bytes do not affect
      // what follows.
      iconv(h.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* o = buffer;
  size_t oLeft = sizeof buffer;
  // A null input with an output buffer makes iconv write the closing bytes of a charset with shift
  // states; for stateless charsets nothing is added.
  iconv(h.get(), nullptr, nullptr, &o, &oLeft);
  out.append(buffer, static_cast<size_t>(o - buffer));
  return out;
}

// Splits the code point into groups of six bits below a lead byte that tells the length. U+20AC
// takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Windows-1252 from 0x80 to 0x9F; the undefined bytes keep their own number (C1 controls).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DecodeCp1252(std::string_view bytes) {
  std::string out;
  // A lower bound only: a byte from 0x80 up becomes two or three bytes, as 0x80 becomes E2 82 AC,
  // and the string grows then.
  out.reserve(bytes.size());
  // Runs of ASCII are the same bytes in UTF-8: copied whole, not byte by byte.
  size_t i = 0;
  while (i < bytes.size()) {
    size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + i, ascii - i);
    if (ascii == bytes.size()) break;
    AppendUtf8(out, Cp1252ToChar(static_cast<unsigned char>(bytes[ascii])));
    i = ascii + 1;
  }
  return out;
}

// The code point of the UTF-8 sequence at `i` and its length; false (with the length to
// skip) for a malformed, overlong or cut sequence, a surrogate or a value past U+10FFFF.
bool DecodeUtf8At(std::string_view utf8, size_t i, char32_t& c, size_t& length) {
  // The caller guarantees that i lies inside the text; this byte is read without a check.
  unsigned char lead = static_cast<unsigned char>(utf8[i]);
  length = Utf8SequenceLength(lead);
  if (length == 1) {
    c = lead;
    return lead < 0x80;
  }
  if (i + length > utf8.size()) {
    // The cut sequence takes the rest of the text, so the caller's next position is exactly the
    // end.
    length = utf8.size() - i;
    return false;
  }
  c = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t k = 1; k < length; ++k) {
    unsigned char b = static_cast<unsigned char>(utf8[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: C0 80 decodes to 0, which is below the 0x80
  // that two bytes must reach. Entries 0 and 1 only fill the places, since length 1 has returned
  // above.
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  return c >= kSmallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

std::string EncodeCp1252(std::string_view utf8) {
  std::string out;
  // Enough for the whole result: each round reads at least one byte and writes exactly one.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    size_t length = 1;
    int b = DecodeUtf8At(utf8, i, c, length) ? CharToCp1252(c) : -1;
    out += b < 0 ? '?' : static_cast<char>(b);
    i += length;
  }
  return out;
}

// Compares without regard to case. Callers use it to keep Windows-1252 away from iconv, so that
// its undefined bytes go through the table and survive a round trip.
bool IsCp1252Name(const char* charset) {
  return strcasecmp(charset, "CP1252") == 0 || strcasecmp(charset, "WINDOWS-1252") == 0;
}

}  // namespace

char16_t Cp1252ToChar(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
}

// Outside 0x80 to 0x9F the byte equals the code point; the rest is searched in the table. U+2122
// stands at index 25 and gives 0x99, U+0081 at index 1 gives 0x81, and U+0080 is not in the table,
// so it gives -1.
int CharToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

uint16_t AnsiCodePage() { return gCodePage.load(); }

void SetAnsiCodePage(uint16_t codePage) {
  // Stored first, because RebuildCharTables is given no page and has to find the new one already
  // in place.
  gCodePage.store(codePage);
  RebuildCharTables();
}

std::string CodePageCharset(uint16_t codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 936: return "GBK";
    // Page 1251 becomes "CP1251". Page 1252 also ends here, and IsCp1252Name recognizes the
    // result.
    default: return "CP" + std::to_string(codePage);
  }
}

AnsiString ToAnsi(std::string_view utf8) { return ToAnsi(utf8, AnsiCodePage()); }

AnsiString ToAnsi(std::string_view utf8, uint16_t codePage) {
  // The usual code page goes straight to its own table: no charset name is made and looked up.
  if (codePage == 1252) return AnsiString(EncodeCp1252(utf8));
  return AnsiString(EncodeCharset(utf8, CodePageCharset(codePage).c_str()));
}

std::string FromAnsi(const AnsiString& text) { return FromAnsi(text, AnsiCodePage()); }

std::string FromAnsi(const AnsiString& text, uint16_t codePage) {
  if (codePage == 1252) return DecodeCp1252(text.view());
  return DecodeCharset(text.view(), CodePageCharset(codePage).c_str());
}

std::string DecodeCharset(std::string_view bytes, const char* charset) {
  if (IsCp1252Name(charset)) return DecodeCp1252(bytes);
  auto text = Convert(bytes, "UTF-8", charset, "\xEF\xBF\xBD", false);
  // No value means that iconv could not open the charset; an empty text is a valid result and does
  // not lead to the fallback.
  return text ? *text : DecodeCp1252(bytes);
}

std::string EncodeCharset(std::string_view utf8, const char* charset) {
  if (IsCp1252Name(charset)) return EncodeCp1252(utf8);
  auto bytes = Convert(utf8, charset, "UTF-8", "?", true);
  return bytes ? *bytes : EncodeCp1252(utf8);
}

char32_t AnsiCharToCodePoint(unsigned char c, uint16_t codePage) {
  if (codePage == 1252) return Cp1252ToChar(c);
  std::string charset = CodePageCharset(codePage);
  if (IsCp1252Name(charset.c_str())) return Cp1252ToChar(c);
  char byte = static_cast<char>(c);
  // UTF-32LE fixes the byte order, so one character is exactly four bytes, lowest first. Byte 0xE0
  // of page 1251 gives 30 04 00 00, joined below to U+0430.
  auto utf32 = Convert(std::string_view(&byte, 1), "UTF-32LE", charset.c_str(), "", false);
  if (!utf32) return Cp1252ToChar(c);
  // A result of another size is not one code point, as with the lone lead byte of a double-byte
  // page.
  if (utf32->size() != 4) return 0;
  auto u = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>((*utf32)[i])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

char32_t UnicodeUpper(char32_t c) {
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), FixedLocale()));
}
char32_t UnicodeLower(char32_t c) {
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), FixedLocale()));
}
bool UnicodeIsUpper(char32_t c) { return iswupper_l(static_cast<wint_t>(c), FixedLocale()) != 0; }
bool UnicodeIsLower(char32_t c) { return iswlower_l(static_cast<wint_t>(c), FixedLocale()) != 0; }
bool UnicodeIsPunct(char32_t c) { return iswpunct_l(static_cast<wint_t>(c), FixedLocale()) != 0; }

// Decodes, maps and encodes each sequence: C3 A9 is U+00E9, becomes U+00C9 and is written as C3
// 89. Mapping is one code point to one, so a letter without a single capital stays as it is.
// Malformed bytes are copied, not replaced.
std::string Utf8UpperCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += (lead >= 'a' && lead <= 'z') ? static_cast<char>(lead - 32) : static_cast<char>(lead);
      ++i;
      continue;
    }
    size_t n = Utf8SequenceLength(lead);
    if (n == 1 || i + n > utf8.size()) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    char32_t c = n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char b = static_cast<unsigned char>(utf8[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (b & 0x3F);
    }
    // Only the lead byte is copied and the next one is judged afresh, so in C3 61 the letter "a"
    // still becomes "A".
    if (!valid) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    AppendUtf8(out, UnicodeUpper(c));
    i += n;
  }
  return out;
}

}  // namespace foundation
