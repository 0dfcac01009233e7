#include "foundation/gb2312_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "foundation/errors.h"
#include "foundation/iconv_handle.h"
#include "platform/text_utf16.h"

namespace foundation {
namespace {

constexpr std::uint8_t kFirstByte = 0xA1;
constexpr std::uint8_t kLastRow = 0xF7;
constexpr std::uint8_t kLastColumn = 0xFE;
constexpr int kColumns = kLastColumn - kFirstByte + 1;  // 94
constexpr int kRows = kLastRow - kFirstByte + 1;        // 87
constexpr std::uint16_t kFirstCode = 0xA1A1;
constexpr std::uint16_t kLastCode = 0xF7FE;
// The published table assigns this many of the 87 x 94 codes.
constexpr int kAssignedCodes = 7445;
constexpr char16_t kBlank = u' ';

// Index of a code in the row/column grid, or -1 when either byte lies outside it.
int CellOf(std::uint16_t code) {
  const int high = code >> 8;
  const int low = code & 0xFF;
  if (high < kFirstByte || high > kLastRow || low < kFirstByte || low > kLastColumn) return -1;
  return (high - kFirstByte) * kColumns + (low - kFirstByte);
}

struct Tables {
  std::array<char16_t, kRows * kColumns> decode{};  // 0: unassigned
  std::array<std::uint16_t, 0x10000> encode{};      // 0: no code
};

// The published code -> character mapping, straight from the C library's GB2312 (EUC-CN)
// converter; it contains only characters of the Basic Multilingual Plane.
void ReadPublishedTable(Tables& tables) {
  IconvHandle cd("UTF-16LE", "GB2312");
  if (!cd.valid()) throw Exception("GB2312 conversion is not available");
  int assigned = 0;
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    char in[2] = {static_cast<char>(kFirstByte + cell / kColumns),
                  static_cast<char>(kFirstByte + cell % kColumns)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      if (errno == EILSEQ || errno == EINVAL) continue;  // unassigned code
      throw Exception("GB2312 conversion is not available");
    }
    if (inLeft != 0 || outLeft != 2) continue;  // not one BMP character
    const char16_t ch = static_cast<char16_t>(out[0] | (out[1] << 8));
    if (ch == 0) continue;
    tables.decode[cell] = ch;
    ++assigned;
  }
  if (assigned != kAssignedCodes) throw Exception("GB2312 conversion is not available");
}

std::unique_ptr<Tables> BuildTables() {
  auto tables = std::make_unique<Tables>();
  ReadPublishedTable(*tables);

  // Every character of the published table keeps its published code.
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    const char16_t ch = tables->decode[cell];
    if (ch == 0) continue;
    tables->encode[ch] = static_cast<std::uint16_t>(((kFirstByte + cell / kColumns) << 8) |
                                                    (kFirstByte + cell % kColumns));
  }

  // The panels' departures. Decoding: the ideographic space reads as a blank, the
  // full-width tilde as "~", and the full-width ASCII forms as ASCII, except the yuan sign
  // (A3A4) and the full-width macron (A3FE), which keep their published characters.
  tables->decode[CellOf(0xA1A1)] = u' ';
  tables->decode[CellOf(0xA1AB)] = u'~';
  for (std::uint16_t code = 0xA3A1; code <= 0xA3FD; ++code) {
    if (code == 0xA3A4) continue;
    tables->decode[CellOf(code)] = static_cast<char16_t>((code & 0xFF) - 0x80);
  }
  // Encoding: ASCII goes to the full-width forms; "$" has no code.
  tables->encode[u' '] = 0xA1A1;
  tables->encode[u'~'] = 0xA1AB;
  for (char16_t ch = u'!'; ch <= u'}'; ++ch) {
    if (ch == u'$') continue;
    tables->encode[ch] = static_cast<std::uint16_t>(0xA380 + ch);
  }
  return tables;
}

// Built once, on first use; the initialisation of a function-local static is thread-safe
// and is retried by the next caller if it failed.
const Tables& GetTables() {
  static const std::unique_ptr<Tables> tables = BuildTables();
  return *tables;
}

}  // namespace

std::uint16_t CharToGB2312Code(char16_t ch) { return GetTables().encode[ch]; }

char16_t GB2312CodeToChar(std::uint16_t code) {
  const int cell = CellOf(code);
  if (cell < 0) return kBlank;
  const char16_t ch = GetTables().decode[cell];
  return ch != 0 ? ch : kBlank;
}

GB2312Bytes TextToGB2312(std::string_view text, std::int32_t count) {
  const std::u16string chars = platform::Utf8ToUtf16(text);
  size_t n = chars.size();
  if (count >= 0) n = std::min(n, static_cast<size_t>(count));
  GB2312Bytes out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const std::uint16_t code = CharToGB2312Code(chars[i]);
    out.push_back(static_cast<std::uint8_t>(code >> 8));
    out.push_back(static_cast<std::uint8_t>(code & 0xFF));
  }
  return out;
}

std::int32_t TextToGB2312Bytes(std::string_view text, std::span<std::uint8_t> bytes) {
  try {
    GB2312Bytes converted = TextToGB2312(text, -1);
    converted.resize(bytes.size(), 0x20);
    std::copy(converted.begin(), converted.end(), bytes.begin());
    return 0;
  } catch (const std::exception&) {
    return kGB2312ConversionFailed;
  }
}

std::string GB2312BytesToText(std::span<const std::uint8_t> bytes) {
  std::u16string chars;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) break;
    const std::uint16_t code = static_cast<std::uint16_t>((bytes[i] << 8) | bytes[i + 1]);
    if (code >= kFirstCode && code <= kLastCode) chars += GB2312CodeToChar(code);
  }
  return platform::Utf16ToUtf8(chars);
}

std::string GB2312LoginText(const AnsiString& text, std::int32_t /*count*/) {
  return FromAnsi(text);
}

}  // namespace foundation
