/*
 * Converts between the receiver's raw bytes, ids and codes and their texts, using free functions
 * that keep no state between calls. The text forms and the name lookups take a stream's whole
 * content through AllBytes, which puts the position back, so the caller's position neither matters
 * nor changes. The reading helpers at the end start at the current position instead and move it on
 * only when they succeed, because ReadExactly and ReadCountedText go back on a short read. The
 * firmware tests first check the product id with OneOf and only then compare version numbers.
 */
#include "common/records/text_routines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "common/records/account_text.h"
#include "common/records/event_code_texts.h"
#include "foundation/language_manager.h"
#include "netmsg/persistent_stream.h"

namespace receiver {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The whole stream from its first byte; the position is restored.
std::vector<uint8_t> AllBytes(foundation::TStream& stream) {
  const int64_t position = stream.Position();
  const int64_t size = stream.Size();
  // A size of zero or less gives an empty buffer, and the read is then skipped.
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  stream.SetPosition(0);
  const int64_t read = bytes.empty() ? 0 : stream.Read(bytes.data(), size);
  // A short read cuts the buffer to the bytes received, and a failed one empties it, so callers
  // never take the zero fill for stream content.
  bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
  stream.SetPosition(position);
  return bytes;
}

// High half of the byte first: 0x3A gives "3A". Each byte gives two digits, so SerialNoStreamToStr
// can take four bytes as eight characters.
std::string HexOf(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0x0F]);
  }
  return text;
}

// The stream's 8-bit text, trimmed and upper-cased, as the name tables compare it.
std::string NameOf(foundation::TStream& stream) {
  const std::vector<uint8_t> bytes = AllBytes(stream);
  // Trimming drops every byte up to the space, so zero padding and line ends go too. The bytes are
  // unsigned, so values from 0x80 up are kept.
  size_t first = 0;
  size_t last = bytes.size();
  while (first < last && bytes[first] <= ' ') ++first;
  while (last > first && bytes[last - 1] <= ' ') --last;
  std::string name;
  for (size_t i = first; i < last; ++i) {
    const char c = static_cast<char>(bytes[i]);
    // Only a to z change, whatever the locale; all other bytes pass through as they are.
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  return name;
}

struct TNamedProduct {
  const char* Name;
  uint16_t ProductId;
};

// The names must match in full. A null stream and an unknown name both give 0, so 0 must not be
// used as an id in a table.
uint16_t LookUp(const TNamedProduct* table, size_t count, foundation::TStream* stream) {
  if (stream == nullptr) return 0;
  const std::string name = NameOf(*stream);
  for (size_t i = 0; i < count; ++i)
    if (name == table[i].Name) return table[i].ProductId;
  return 0;
}

// Names here and in kModuleNames must be in upper case without outer spaces, because LookUp
// compares them with the output of NameOf.
constexpr TNamedProduct kPanelNames[] = {
    {"OLA46", 41216},  {"OLA889", 41251}, {"OLAQD", 41325},  {"RT1590", 44627},
    {"RT1630", 42014}, {"RT1670", 42015}, {"RT1710", 42016}, {"RT44", 44628},
    {"WQ1430", 42276}, {"WQ1470", 42278}, {"WQ1510", 48},
};

// MDX861 and MDX945 share id 124, so the id alone does not tell them apart.
constexpr TNamedProduct kModuleNames[] = {
    {"QP903", 112},  {"QP910", 113},   {"GSM903", 120}, {"MDX938", 121}, {"MDX854", 123},
    {"MDX854G", 110}, {"MDX896", 75}, {"MDX861", 124}, {"MDX945", 124}, {"WQ1550", 45397},
};

bool OneOf(uint16_t id, std::initializer_list<uint16_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Both letter cases are accepted. Any other character gives 0, the same as the digit '0', so a
// caller cannot detect bad input from the result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Reads exactly `count` bytes, or puts the position back and gives false.
bool ReadExactly(foundation::TStream& stream, void* buffer, int64_t count) {
  // Kept because a short read may already have moved the position.
  const int64_t position = stream.Position();
  if (stream.Read(buffer, count) == count) return true;
  stream.SetPosition(position);
  return false;
}

// Count and UTF-16 characters; `zeroIsText` tells whether a count of 0 is the empty text.
bool ReadCountedText(foundation::TStream* stream, std::string& result, bool zeroIsText) {
  if (stream == nullptr) return false;
  // Taken before the count, so that every failure lets the caller read the same field again from
  // its beginning.
  const int64_t start = stream->Position();
  uint8_t countBytes[4];
  if (!ReadExactly(*stream, countBytes, 4)) return false;
  // Low byte first, whatever the host's byte order. A count of 0x80000000 or more turns negative
  // here and is refused below.
  const int32_t count = static_cast<int32_t>(
      static_cast<uint32_t>(countBytes[0]) | (static_cast<uint32_t>(countBytes[1]) << 8) |
      (static_cast<uint32_t>(countBytes[2]) << 16) | (static_cast<uint32_t>(countBytes[3]) << 24));
  // The count comes from a file: it is checked against the bytes left before anything is
  // allocated for it.
  const int64_t left = stream->Size() - stream->Position();
  // The product is computed in 64 bits: a count of 0x40000000 would need 2^31 bytes, which does
  // not fit a signed 32-bit number.
  if (count < 0 || (count == 0 && !zeroIsText) || int64_t{count} * 2 > left) {
    stream->SetPosition(start);
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  if (count > 0 && !ReadExactly(*stream, bytes.data(), int64_t{count} * 2)) {
    // ReadExactly went back only to the end of the count; this goes back to before it.
    stream->SetPosition(start);
    return false;
  }
  std::u16string text(static_cast<size_t>(count), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  // Assigned only once everything has been read, so a failed call leaves the caller's text
  // unchanged.
  result = netmsg::WideToUtf8(text);
  return true;
}

}  // namespace

bool TryParseDecimal(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  // At most one sign is taken. A sign alone then fails the next check, because at least one digit
  // must follow.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The limit is 2^31 rather than INT32_MAX so that "-2147483648" can pass. Stopping here also
    // keeps v from overflowing on a long run of digits.
    if (v > 0x80000000LL) return false;
  }
  if (negative) v = -v;
  // Refuses 2147483648 without a minus sign, which the check in the loop lets through.
  if (v > INT32_MAX || v < INT32_MIN) return false;
  // The only write to value; it keeps its old content when the text is refused.
  value = static_cast<int32_t>(v);
  return true;
}

// ---- Panels and modules ------------------------------------------------------------------

void ProductIdToModelName(uint16_t ProductId, std::string& Name) {
  static constexpr TNamedProduct kModels[] = {
      {"VU46", 2},        {"WQ_1510", 48},    {"OLA46", 41216},  {"OLA45", 41250},
      {"OLA889", 41251},  {"OLAQD", 41325},   {"RT1630", 42014}, {"RT1670", 42015},
      {"RT1710", 42016},  {"WQ1430", 42276},  {"WQ1470", 42278}, {"RT1590", 44627},
      {"RT44", 44628},    {"WQ1550", 45397},
  };
  // Cleared first so that an unknown id does not leave the caller's earlier text. The ids in the
  // table are distinct, so at most one entry matches.
  Name.clear();
  for (const TNamedProduct& model : kModels)
    if (model.ProductId == ProductId) Name = model.Name;
}

uint16_t PanelNameToProductID(foundation::TStream* Stream) {
  return LookUp(kPanelNames, std::size(kPanelNames), Stream);
}

uint16_t ModuleNameToProductID(foundation::TStream* Stream) {
  return LookUp(kModuleNames, std::size(kModuleNames), Stream);
}

bool IsSupportedModuleName(foundation::TStream* Stream) {
  if (Stream == nullptr) return false;
  // An unknown name arrives as 0, which is not in the list, so it counts as unsupported.
  return OneOf(ModuleNameToProductID(Stream), {110, 112, 113, 121, 123, 124, 45397});
}

bool IsPanelVersionAbove415(uint16_t ProductId, uint16_t Version, uint16_t Revision) {
  if (!OneOf(ProductId, {42014, 42015, 42016, 42276, 42278})) return false;
  // The first version that passes is 4.16; 4.15 does not, and 5.0 does whatever its revision.
  return Version > 4 || (Version == 4 && Revision >= 16);
}

bool IsPanelVersionAbove4144(uint16_t ProductId, uint16_t Version, uint16_t Revision,
                             uint16_t Build) {
  if (!OneOf(ProductId, {44627, 44628})) return false;
  // The build counts only at exactly 4.144: 4.144.92 fails, 4.144.93 passes, and 4.145 passes with
  // any build.
  return Version > 4 || (Version == 4 && Revision > 144) ||
         (Version == 4 && Revision == 144 && Build >= 93);
}

bool IsPanelVersionBelow4144(uint16_t ProductId, uint16_t Version, uint16_t Revision) {
  if (!OneOf(ProductId, {42014, 42015, 42016, 42276, 42278, 44627, 44628})) return false;
  // Not the opposite of IsPanelVersionAbove4144: for product 44627 at 4.144.92 both tests give
  // false, and the other ids listed here are never "above" there.
  return Version < 4 || (Version == 4 && Revision < 144);
}

bool IsPanelVersionAbove517(uint16_t ProductId, uint16_t Version, uint16_t Revision) {
  if (ProductId != 44627) return false;
  // 5.17 fails, while 5.18 and 6.0 pass.
  return Version > 5 || (Version == 5 && Revision >= 18);
}

bool IsPanelVersionAbove5(uint16_t ProductId, uint16_t Version) {
  if (!OneOf(ProductId, {42014, 42015, 42016})) return false;
  // Compares the main version only, so every 5.x gives false.
  return Version >= 6;
}

// ---- Text forms of byte data -------------------------------------------------------------

std::string AccountNoBytesToStr(foundation::TStream* Stream, int Count) {
  // Count is checked before the cast below, where a negative number would become a huge size.
  if (Stream == nullptr || Count <= 0) return {};
  std::vector<uint8_t> bytes = AllBytes(*Stream);
  if (bytes.size() > static_cast<size_t>(Count)) bytes.resize(static_cast<size_t>(Count));
  std::string text = HexOf(bytes);
  // The digit A stands for 0 in these account numbers: bytes 0x1A 0x2A give "1020". The other
  // letters stay.
  std::replace(text.begin(), text.end(), 'A', '0');
  return text;
}

std::string SerialNoStreamToStr(foundation::TStream* Stream) {
  // A null stream gives the empty text, whereas a stream without bytes gives the "N/A" text below.
  if (Stream == nullptr) return {};
  const std::string digits = HexOf(AllBytes(*Stream)).substr(0, 8);
  if (digits.empty() || digits == "00000000")
    return foundation::TranslateNameID("", "N/A");
  return digits;
}

std::string MACAddressStreamToStr(foundation::TStream* Stream) {
  if (Stream == nullptr) return {};
  std::string text;
  for (const uint8_t b : AllBytes(*Stream)) {
    // The separator goes before each pair but the first, so none trails: 0x00 0x1A 0x2B gives
    // "00:1A:2B". The length is not checked here.
    if (!text.empty()) text.push_back(':');
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0x0F]);
  }
  return text;
}

foundation::AnsiString StreamToAnsiText(foundation::TStream* Stream) {
  if (Stream == nullptr) return {};
  const std::vector<uint8_t> bytes = AllBytes(*Stream);
  return foundation::AnsiString(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string IntToHex4(int32_t Number) {
  char buffer[16];
  // Four is the least width, not a limit: 31 gives "001F" and -1 gives "FFFFFFFF". The buffer has
  // room for the longest result, eight digits and the terminator.
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<uint32_t>(Number));
  return buffer;
}

// Cuts from the right: 5 with Count 3 gives "005", and 12345 with Count 3 gives "345", losing the
// leading digits. A Count above the padded length returns the whole padded text, so 5 never gives
// more than 21 characters.
std::string IntToZeroPaddedStr(int32_t Number, int Count) {
  const std::string text = std::string(20, '0') + std::to_string(Number);
  if (Count <= 0) return {};
  const size_t keep = std::min({static_cast<size_t>(Count), text.size(), size_t{255}});
  return text.substr(text.size() - keep);
}

// ---- Text to bytes -----------------------------------------------------------------------

void StrToIPBytes(std::string_view Text, uint8_t* Buffer, int HighestIndex) {
  if (Buffer == nullptr || HighestIndex < 0) return;
  // HighestIndex is the last index, not a size: Buffer must hold one byte more than that. Clearing
  // comes before the empty-text return, so that case leaves zeros.
  std::memset(Buffer, 0, static_cast<size_t>(HighestIndex) + 1);
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  if (Text.empty()) return;
  std::string_view rest = Text;
  for (int i = 0; i <= HighestIndex; ++i) {
    std::string_view part = rest;
    const size_t dot = rest.find('.');
    // Without a dot, rest is not shortened, which is why the last part repeats. Parts beyond
    // HighestIndex are ignored.
    if (dot != std::string_view::npos) {
      part = rest.substr(0, dot);
      rest.remove_prefix(dot + 1);
    }
    int32_t value = 0;
    if (!TryParseDecimal(part, value)) value = 0;
    // Keeps the low 8 bits: "300" gives 44 and "-1" gives 255.
    Buffer[i] = static_cast<uint8_t>(value);
  }
}

void StrToByteArray(std::string_view Text, int Count, uint8_t* Buffer) {
  if (Buffer == nullptr || Count <= 0) return;
  // A shorter text ends up padded with zeros; one of Count characters or more leaves no
  // terminator.
  std::memset(Buffer, 0, static_cast<size_t>(Count));
  const std::u16string characters = netmsg::Utf8ToWide(Text);
  const size_t n = std::min(characters.size(), static_cast<size_t>(Count));
  // Characters above 0xFF lose their high byte: U+0142 is stored as 0x42.
  for (size_t i = 0; i < n; ++i) Buffer[i] = static_cast<uint8_t>(characters[i]);
}

uint8_t HexDigitsToByte(std::string_view Text) {
  // "1F" gives 1 * 16 + 15 = 31. In the other branch "F" gives 15 and "123" gives 1 + 2 + 3 = 6.
  if (Text.size() == 2) return static_cast<uint8_t>(HexValue(Text[0]) * 16 + HexValue(Text[1]));
  int sum = 0;
  for (const char c : Text) sum += HexValue(c);
  return static_cast<uint8_t>(sum);
}

bool ByteArrayToMACAddress(std::span<const uint8_t> Bytes, TMACAddress& Result) {
  Result = TMACAddress{};
  if (Bytes.size() != 6) return false;
  // The first byte of each pair is the low one: 0x00 0x1A gives 0x1A00.
  Result.MAC_ADDRESS_1 = static_cast<uint16_t>(Bytes[0] | (Bytes[1] << 8));
  Result.MAC_ADDRESS_2 = static_cast<uint16_t>(Bytes[2] | (Bytes[3] << 8));
  Result.MAC_ADDRESS_3 = static_cast<uint16_t>(Bytes[4] | (Bytes[5] << 8));
  return true;
}

// ---- Texts of enumerations -----------------------------------------------------------------

std::string AccountStatusText(uint8_t ModuleProperty, uint8_t Status) {
  using foundation::TranslateConst;
  // Checked before the status, so a non-reporting module hides even a deleted or failed account.
  if (ModuleProperty == 1) return TranslateConst(1825, "Non-reporting");
  switch (Status) {
    case tasActive: return TranslateConst(321, "Active");
    case tasNotResponding: return TranslateConst(60, "Not Responding");
    case tasSMSRegistration: return TranslateConst(320, "Unavailable - SMS account");
    case tasDeleted: return TranslateConst(108, "Deleted");
    case tasUpdating: return TranslateConst(63, "Updating");
    case tasProfileError: return TranslateConst(1021, "Error");
    default: return TranslateConst(319, "Unknown");
  }
}

std::string EventStatusText(uint8_t Status) {
  using foundation::TranslateConst;
  // The values of the driver's TEventStatus.
  switch (Status) {
    // Both values share one text, so the status cannot be recovered from it.
    case 1:  // tesQueued
    case 9:  // tesWaitingForACK
      return TranslateConst(1494, "Received, to be reported");
    case 2: return TranslateConst(1486, "Reported successfully");                        // tesReported
    case 3: return TranslateConst(1487, "Reported, waiting for ACK");                    // tesReportedWaitingForACK
    case 4: return TranslateConst(324, "Reported acknowledged");                         // tesACKed
    case 5: return TranslateConst(325, "Reported NACKed");                               // tesNACKed
    case 6: return TranslateConst(326, "Not reported, ACK timed out");                   // tesACKTimedOut
    case 7: return TranslateConst(1488, "Not reported, monitoring software link lost");  // tesCMSDown
    case 8: return TranslateConst(1496, "Not reportable");                               // tesNotReportable
    case 10: return TranslateConst(1497, "Not reported, invalid event CRC");             // tesInvalidEventCRC
    case 11: return TranslateConst(2519, "Not reported, invalid output format");         // tesInvalidEventFormat
    default: return TranslateConst(319, "Unknown");                                      // tesUnknown
  }
}

std::string OperatorGroupText(uint8_t Group) {
  using foundation::TranslateConst;
  switch (Group) {
    case ogGuest: return TranslateConst(251, "Guests");
    case ogHigh: return TranslateConst(1189, "High Security");
    case ogAdmin: return TranslateConst(252, "Administrators");
    case ogMedium: return TranslateConst(1188, "Medium Security");
    case ogLow: return TranslateConst(1187, "Low Security");
    default: return {};
  }
}

std::string TimeUnitText(uint8_t Unit) {
  using foundation::TranslateConst;
  switch (Unit) {
    case tuSecond: return TranslateConst(333, "seconds");
    case tuMinute: return TranslateConst(334, "minutes");
    case tuHour: return TranslateConst(335, "hours");
    case tuDay: return TranslateConst(336, "days");
    default: return {};
  }
}

// Compares with the texts in the language now in use, so a text made under another language may
// not be found. The tuSecond result does not tell a match from an unknown text.
TTimeUnit TextToTimeUnit(const std::string& Text) {
  for (const TTimeUnit unit : {tuSecond, tuMinute, tuHour, tuDay})
    if (Text == TimeUnitText(unit)) return unit;
  return tuSecond;
}

foundation::AnsiString BackupErrorText(int32_t ResultCode) {
  // Unsigned, because the archive codes have the top bit set and would be negative as int32_t.
  const auto code = static_cast<uint32_t>(ResultCode);
  if (code == 0x86300100u || code == 0x86400100u)
    return foundation::ToAnsi(foundation::TranslateConst(337, "Invalid events archive"));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08X", code);
  return foundation::ToAnsi(foundation::TranslateConst(338, "Unknown error") + digits);
}

void EventCodeText(const std::string& Qualifier, const std::string& Code, bool Video,
                   std::string& Result, int Format) {
  // Clearing first gives the empty text for unknown formats. Qualifier and Video matter only for
  // format 0.
  Result.clear();
  if (Format == 0)
    ContactIdEventText(Qualifier, Code, Video, Result);
  else if (Format == 1)
    SiaEventText(Code, Result);
}

// ---- Stream helpers ------------------------------------------------------------------------

bool WriteWordToStream(foundation::TStream* Stream, uint16_t Value) {
  if (Stream == nullptr) return false;
  // Low byte first on any host: 0x1234 is written as 0x34 0x12.
  const uint8_t bytes[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
  return Stream->Write(bytes, 2) == 2;
}

bool ReadWordFromStream(foundation::TStream* Stream, uint16_t& Value) {
  if (Stream == nullptr) return false;
  uint8_t bytes[2];
  if (!ReadExactly(*Stream, bytes, 2)) return false;
  Value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool WriteGUIDToStream(foundation::TStream* Stream, const platform::Guid& Value) {
  if (Stream == nullptr) return false;
  // Writes the value's bytes as they lie in memory, with no byte-order conversion as in the word
  // helpers; ReadGUIDFromStream relies on the same layout.
  return Stream->Write(&Value, sizeof Value) == static_cast<int64_t>(sizeof Value);
}

bool ReadGUIDFromStream(foundation::TStream* Stream, platform::Guid& Value) {
  if (Stream == nullptr) return false;
  // Read into a local first, so a short read leaves Value unchanged.
  platform::Guid read;
  if (!ReadExactly(*Stream, &read, sizeof read)) return false;
  Value = read;
  return true;
}

bool ReadWideStringFromStream(foundation::TStream* Stream, std::string& Result) {
  return ReadCountedText(Stream, Result, false);
}

bool WriteStringToStream(foundation::TStream* Stream, const std::string& Text) {
  if (Stream == nullptr) return false;
  const std::u16string text = netmsg::Utf8ToWide(Text);
  std::vector<uint8_t> bytes(4 + text.size() * 2);
  // Counts UTF-16 units, not UTF-8 bytes; a character outside the basic plane counts as two. "Hi"
  // becomes 02 00 00 00 48 00 69 00.
  const auto count = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[4 + 2 * i] = static_cast<uint8_t>(text[i]);
    bytes[5 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
  }
  // Count and text go out in a single write. Unlike the readers, a short write does not put the
  // position back.
  return Stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())) ==
         static_cast<int64_t>(bytes.size());
}

bool ReadStringFromStream(foundation::TStream* Stream, std::string& Result) {
  // Accepts a count of 0, which WriteStringToStream produces for an empty text, so its output can
  // be read back.
  return ReadCountedText(Stream, Result, true);
}

}  // namespace receiver
