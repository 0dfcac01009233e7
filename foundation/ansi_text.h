// 8-bit text in the ANSI code page, kept apart from the UTF-8 std::string that the rest of
// the program holds. The code page is Windows-1252 unless a setting changes it at start-up.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// One byte per character, positions counted by the caller (the string routines count
// from 1). The constructors are explicit so that UTF-8 text never passes as 8-bit text
// by accident; conversions go through ToAnsi / FromAnsi.
class AnsiString {
 public:
  AnsiString() = default;
  explicit AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit AnsiString(std::string_view bytes) : bytes_(bytes) {}
  explicit AnsiString(const char* bytes) : bytes_(bytes) {}
  AnsiString(const char* bytes, size_t count) : bytes_(bytes, count) {}
  AnsiString(size_t count, char c) : bytes_(count, c) {}

  const std::string& str() const { return bytes_; }
  std::string& str() { return bytes_; }
  std::string_view view() const { return bytes_; }
  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  size_t length() const { return bytes_.size(); }
  int Length() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }
  void resize(size_t n, char c = '\0') { bytes_.resize(n, c); }
  void push_back(char c) { bytes_.push_back(c); }
  char& operator[](size_t i) { return bytes_[i]; }
  char operator[](size_t i) const { return bytes_[i]; }
  auto begin() { return bytes_.begin(); }
  auto end() { return bytes_.end(); }
  auto begin() const { return bytes_.begin(); }
  auto end() const { return bytes_.end(); }

  AnsiString& operator+=(const AnsiString& other) { bytes_ += other.bytes_; return *this; }
  AnsiString& operator+=(char c) { bytes_ += c; return *this; }
  friend AnsiString operator+(AnsiString a, const AnsiString& b) { return a += b; }
  friend AnsiString operator+(AnsiString a, char c) { return a += c; }
  friend AnsiString operator+(char c, const AnsiString& b) { return AnsiString(1, c) + b; }
  friend bool operator==(const AnsiString&, const AnsiString&) = default;
  friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) {
    return a.bytes_ <=> b.bytes_;
  }

 private:
  std::string bytes_;
};

// The ANSI code page of 8-bit text (1252 at start). Changing it is a start-up setting:
// it rebuilds the character tables of the string routines and must happen before other
// threads use them.
uint16_t AnsiCodePage();
void SetAnsiCodePage(uint16_t codePage);

// The iconv name of a Windows code page ("CP1252", "UTF-8" for 65001).
std::string CodePageCharset(uint16_t codePage);

// Windows-1252, the code page of the program's 8-bit text and of the message stream, as
// one table that every reader and writer of that code page shares. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control
// characters of the same number, so that every byte 0..255 has a character of its own
// and a text read and written again keeps its bytes.
char16_t Cp1252ToChar(unsigned char b);
// The byte of a character in Windows-1252, or -1 when the code page has none.
int CharToCp1252(char32_t c);

// UTF-8 to 8-bit text of a code page: characters that the code page lacks become '?'.
// Invalid UTF-8 bytes also become '?'.
AnsiString ToAnsi(std::string_view utf8);
AnsiString ToAnsi(std::string_view utf8, uint16_t codePage);
// 8-bit text of a code page to UTF-8. Windows-1252 (and a code page that iconv does not
// know, which is read as Windows-1252) goes through the table above; in other code pages
// bytes that the code page leaves undefined become U+FFFD.
std::string FromAnsi(const AnsiString& text);
std::string FromAnsi(const AnsiString& text, uint16_t codePage);

// Any charset iconv knows to UTF-8 and back, replacing what cannot be converted
// (U+FFFD when decoding, '?' when encoding). Windows-1252 and charsets iconv does not know
// go through the Windows-1252 table.
std::string DecodeCharset(std::string_view bytes, const char* charset);
std::string EncodeCharset(std::string_view utf8, const char* charset);

// A single Unicode code point of an 8-bit character (0 when the code page leaves it undefined).
char32_t AnsiCharToCodePoint(unsigned char c, uint16_t codePage);

// Unicode case mapping and classes from a fixed locale (never the process locale).
char32_t UnicodeUpper(char32_t c);
char32_t UnicodeLower(char32_t c);
bool UnicodeIsUpper(char32_t c);
bool UnicodeIsLower(char32_t c);
bool UnicodeIsPunct(char32_t c);
// UTF-8 text upper-cased code point by code point.
std::string Utf8UpperCase(std::string_view utf8);

}  // namespace foundation
