/*
 * Parses INI text into a list of section names and a parallel list of line lists, answers typed
 * reads and writes from that memory, and puts the whole text back into the stream on request. The
 * typed calls convert to and from text and go through the string calls; those turn a section name
 * into an index and then look the key up through a hash in that section's lines. The hashes are
 * caches that edits mark stale and the next look-up rebuilds. Edits reach the stream only through
 * UpdateStream, and a section index holds only until sections are erased or reloaded.
 */
#include "foundation/mem_ini_stream.h"

#include <cmath>

#include "foundation/ansi_text.h"
#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "foundation/streams.h"
#include "platform/text_utf16.h"

namespace foundation {

namespace {

// Decodes hexadecimal pairs into `out` until the first pair that is not two digits;
// returns the number of bytes decoded.
size_t DecodeHex(std::string_view text, uint8_t* out, size_t n) {
  // The caller must supply at least 2 * n characters, as there is no length check here. "4A" gives
  // 4 * 16 + 10 = 74; bytes of `out` from the first bad pair on are left untouched.
  for (size_t k = 0; k < n; ++k) {
    int hi = HexDigitValue(text[2 * k]), lo = HexDigitValue(text[2 * k + 1]);
    if (hi < 0 || lo < 0) return k;
    out[k] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return n;
}

}  // namespace

// The marks are tested before the ANSI fallback because their bytes could also be read as ordinary
// ANSI characters.
std::string DecodeTextBytes(std::string_view bytes) {
  std::string text;
  auto u8 = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) {
    text = std::string(bytes.substr(3));
  } else if (bytes.size() >= 2 && ((u8(0) == 0xFF && u8(1) == 0xFE) || (u8(0) == 0xFE && u8(1) == 0xFF))) {
    bool little = u8(0) == 0xFF;
    std::u16string units;
    // An odd byte at the end is ignored, since a unit needs two. The bytes 41 00 after an FF FE
    // mark give 0x0041; after FE FF the same unit is stored as 00 41.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units += static_cast<char16_t>(little ? (u8(i) | (u8(i + 1) << 8)) : ((u8(i) << 8) | u8(i + 1)));
    text = platform::Utf16ToUtf8(units);
  } else {
    text = FromAnsi(AnsiString(bytes));
  }
  // The cut comes after decoding: in UTF-16 bytes a zero is half of many ordinary characters, so
  // searching the raw bytes would end the text too early.
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

// ---- TSStringHash ------------------------------------------------------------------------

TSStringHash::TSStringHash(uint32_t Size) : Buckets(Size == 0 ? 1 : Size, nullptr) {}

// The buckets hold raw owning pointers, so the items have to be freed explicitly before the vector
// goes.
TSStringHash::~TSStringHash() { Clear(); }

// Rotates the 32-bit hash left by two bits and XORs in the next byte, so the order of characters
// matters. "AB" gives 65, then 260 ^ 66 = 326, which lands in bucket 70 of 256.
uint32_t TSStringHash::HashKey(const std::string& Key) const {
  uint32_t h = 0;
  for (char c : Key) h = ((h << 2) | (h >> 30)) ^ static_cast<unsigned char>(c);
  return h;
}

// Returns the address of the pointer that leads to the item, either the bucket head or the
// previous item's Next, so Remove can unlink without tracking a predecessor. For an absent key the
// result points to the null that ends the chain and is itself never null.
TSStringHash::TSHashItem** TSStringHash::Find(const std::string& Key) const {
  auto** link = const_cast<TSHashItem**>(&Buckets[HashKey(Key) % Buckets.size()]);
  while (*link && (*link)->Key != Key) link = &(*link)->Next;
  return link;
}

// Because the newest item goes first, it hides older ones with the same key until it is removed.
// The table takes ownership of the item and frees it in Remove or Clear.
void TSStringHash::Add(const std::string& Key, int32_t Value) {
  TSHashItem*& head = Buckets[HashKey(Key) % Buckets.size()];
  head = new TSHashItem{head, Key, Value};
}

int32_t TSStringHash::ValueOf(const std::string& Key) const {
  TSHashItem* item = *Find(Key);
  return item ? item->Value : -1;
}

// Changes just the first match in the chain and never adds an item; false means the key is absent.
bool TSStringHash::Modify(const std::string& Key, int32_t Value) {
  TSHashItem* item = *Find(Key);
  if (!item) return false;
  item->Value = Value;
  return true;
}

// Takes out one item only. If the key was added twice, the older value becomes visible again.
void TSStringHash::Remove(const std::string& Key) {
  TSHashItem** link = Find(Key);
  if (TSHashItem* item = *link) {
    *link = item->Next;
    delete item;
  }
}

// Frees the chains but keeps the bucket array, so the table can be filled again without a new
// allocation. Next is read before the delete because it lives inside the item.
void TSStringHash::Clear() {
  for (TSHashItem*& head : Buckets) {
    while (head) {
      TSHashItem* next = head->Next;
      delete head;
      head = next;
    }
  }
}

// ---- TSHashedStringList -------------------------------------------------------------------

TSHashedStringList::~TSHashedStringList() = default;

// The reference points into the list's storage, so it must not be kept across an edit of the list.
const std::string& TSHashedStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}
void TSHashedStringList::Put(int Index, const std::string& S) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  FItems[static_cast<size_t>(Index)] = S;
  Changed();
}
int TSHashedStringList::Add(const std::string& S) {
  FItems.push_back(S);
  Changed();
  return Count() - 1;
}
// An Index equal to Count is allowed and appends. Lines after the insertion point move up by one,
// which makes the hashed indexes stale.
void TSHashedStringList::Insert(int Index, const std::string& S) {
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, S);
  Changed();
}
void TSHashedStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}
void TSHashedStringList::Clear() {
  FItems.clear();
  Changed();
}
// Must follow every edit of FItems or of the case setting, because both hashes store line
// positions under folded or unfolded keys. It only drops the flags; the tables are refilled when a
// look-up needs them, so a run of edits costs no rebuild.
void TSHashedStringList::Changed() {
  FValueHashValid = false;
  FNameHashValid = false;
}
// The stored keys were built under the old setting, so a real change discards them, while setting
// the same value keeps the hashes.
void TSHashedStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  Changed();
}
// Look-ups and hash filling must both go through this folding; otherwise a key stored in upper
// case would be missed when asked for in its original spelling.
std::string TSHashedStringList::KeyOf(const std::string& s) const { return FCaseSensitive ? s : Utf8UpperCase(s); }

// Gives the line's position or -1. Although const, it may refill the mutable hash, so look-ups
// from several threads need a lock just as edits do.
int TSHashedStringList::IndexOf(const std::string& S) const {
  if (!FValueHashValid) {
    if (!FValueHash) FValueHash = std::make_unique<TSStringHash>(256);
    else FValueHash->Clear();
    // Lines are added in ascending order and Add puts the newest first, so for equal lines at 2
    // and 5 the look-up finds 5.
    for (int k = 0; k < Count(); ++k) FValueHash->Add(KeyOf(FItems[static_cast<size_t>(k)]), k);
    FValueHashValid = true;
  }
  return FValueHash->ValueOf(KeyOf(S));
}

// Works like IndexOf but with a separate hash over the part before the first "=". A line without
// "=" is left out and cannot be found by name, not even by the empty name.
int TSHashedStringList::IndexOfName(const std::string& Name) const {
  if (!FNameHashValid) {
    if (!FNameHash) FNameHash = std::make_unique<TSStringHash>(256);
    else FNameHash->Clear();
    for (int k = 0; k < Count(); ++k) {
      const std::string& line = FItems[static_cast<size_t>(k)];
      size_t eq = line.find('=');
      if (eq != std::string::npos) FNameHash->Add(KeyOf(line.substr(0, eq)), k);
    }
    FNameHashValid = true;
  }
  return FNameHash->ValueOf(KeyOf(Name));
}

std::string TSHashedStringList::Names(int Index) const {
  const std::string& line = Get(Index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

// Splits at the first "=" only, so "a=b=c" has the name "a" and the value "b=c". A line without
// "=" and a line with nothing after it both give the empty text.
std::string TSHashedStringList::ValueFromIndex(int Index) const {
  const std::string& line = Get(Index);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// ---- TCustomIniStream ---------------------------------------------------------------------

TCustomIniStream::TCustomIniStream(TStream* Stream) : FS(FormatSettings()), FStream(Stream) {}

// A "0x" prefix is rewritten to the "$" form before conversion, so "0x1F" is converted as "$1F";
// the length test leaves a bare "0x" alone. Text that does not convert gives Default.
int32_t TCustomIniStream::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  std::string s = ReadString(Section, Ident, "");
  if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  auto v = TryStrToInt(s);
  return v ? *v : Default;
}
int32_t TCustomIniStream::ReadIntegerEx(int SectionIndex, const std::string& Ident, int32_t Default) {
  std::string s = ReadStringEx(SectionIndex, Ident, "");
  if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  auto v = TryStrToInt(s);
  return v ? *v : Default;
}
void TCustomIniStream::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}
void TCustomIniStream::WriteIntegerEx(int SectionIndex, const std::string& Ident, int32_t Value) {
  WriteStringEx(SectionIndex, Ident, std::to_string(Value));
}
// The default travels as 1 or 0 and any non-zero number counts as true, so "2" reads as true,
// while a text that is not an integer gives Default.
bool TCustomIniStream::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}
bool TCustomIniStream::ReadBoolEx(int SectionIndex, const std::string& Ident, bool Default) {
  return ReadIntegerEx(SectionIndex, Ident, Default ? 1 : 0) != 0;
}
void TCustomIniStream::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}
void TCustomIniStream::WriteBoolEx(int SectionIndex, const std::string& Ident, bool Value) {
  WriteStringEx(SectionIndex, Ident, Value ? "1" : "0");
}

namespace {

// Unlike DateOr, a text that does not convert gives the default here, the same as a missing or
// empty one.
double FloatOr(const std::string& s, double def, const TFormatSettings& fs) {
  if (s.empty()) return def;
  auto v = TryStrToFloat(s, fs);
  return v ? *v : def;
}

enum class DateKind { kDate, kTime, kDateTime };

DateTime DateOr(const std::string& s, DateTime def, DateKind kind, const TFormatSettings& fs) {
  if (s.empty()) return def;
  std::optional<DateTime> v = kind == DateKind::kDate   ? TryStrToDate(s, fs)
                              : kind == DateKind::kTime ? TryStrToTime(s, fs)
                                                        : TryStrToDateTime(s, fs);
  if (v) return *v;
  // A text that does not convert gives the current moment, not the default.
  DateTime now = platform::Now();
  // The whole part of a DateTime is the day and the fraction is the time of day: a moment of
  // 45000.75 gives 45000 as a date and 0.75 as a time.
  if (kind == DateKind::kDate) return std::floor(now);
  if (kind == DateKind::kTime) return now - std::floor(now);
  return now;
}

// Writes the high half of each byte first, the order DecodeHex expects: 74 becomes "4A".
std::string HexOf(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (size_t k = 0; k < n; ++k) {
    s += digits[bytes[k] >> 4];
    s += digits[bytes[k] & 15];
  }
  return s;
}

// Takes what lies from the stream's position to its end, not the whole stream. The memory stream
// is read in place and its position stays where it was; at or past the end the result is empty.
std::string BinaryText(TStream& Value) {
  if (auto* mem = dynamic_cast<TMemoryStream*>(&Value)) {
    int64_t pos = mem->Position();
    if (pos >= mem->Size()) return {};
    return HexOf(mem->Memory() + pos, static_cast<size_t>(mem->Size() - pos));
  }
  std::string rest = Value.ReadRest();
  return HexOf(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
}

// Returns 0 and leaves the stream alone for an empty text, which is also what a missing key gives.
// The byte count is half the length, so an odd last digit is dropped.
int64_t ReadBinary(const std::string& text, TStream& Value) {
  if (text.empty()) return 0;
  size_t n = text.size() / 2;
  if (auto* mem = dynamic_cast<TMemoryStream*>(&Value)) {
    // The bytes go in at the current position, which is put back afterwards so that the caller can
    // read them at once. With an empty stream and "4A4B" the size becomes 2, both bytes are stored
    // from 0, and 2 is returned.
    int64_t p = mem->Position();
    mem->SetSize(mem->Size() + static_cast<int64_t>(n));
    size_t room = static_cast<size_t>(mem->Size() - p);
    DecodeHex(text, mem->Memory() + p, std::min(n, room));
    mem->SetPosition(p);
    return mem->Size() - p;
  }
  // The buffer starts as zeros and is written whole, so a bad pair leaves zeros from there on:
  // "4AZZ" writes the bytes 4A 00 and returns 2.
  std::vector<uint8_t> bytes(n, 0);
  DecodeHex(text, bytes.data(), n);
  Value.WriteBuffer(bytes.data(), static_cast<int64_t>(n));
  return static_cast<int64_t>(n);
}

}  // namespace

int64_t TCustomIniStream::ReadBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value) {
  return ReadBinary(ReadString(Section, Ident, ""), Value);
}
int64_t TCustomIniStream::ReadBinaryStreamEx(int SectionIndex, const std::string& Ident, TStream& Value) {
  return ReadBinary(ReadStringEx(SectionIndex, Ident, ""), Value);
}
DateTime TCustomIniStream::ReadDate(const std::string& Section, const std::string& Ident, DateTime Default) {
  return DateOr(ReadString(Section, Ident, ""), Default, DateKind::kDate, FS);
}
DateTime TCustomIniStream::ReadDateEx(int SectionIndex, const std::string& Ident, DateTime Default) {
  return DateOr(ReadStringEx(SectionIndex, Ident, ""), Default, DateKind::kDate, FS);
}
DateTime TCustomIniStream::ReadDateTime(const std::string& Section, const std::string& Ident, DateTime Default) {
  return DateOr(ReadString(Section, Ident, ""), Default, DateKind::kDateTime, FS);
}
DateTime TCustomIniStream::ReadDateTimeEx(int SectionIndex, const std::string& Ident, DateTime Default) {
  return DateOr(ReadStringEx(SectionIndex, Ident, ""), Default, DateKind::kDateTime, FS);
}
double TCustomIniStream::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
  return FloatOr(ReadString(Section, Ident, ""), Default, FS);
}
double TCustomIniStream::ReadFloatEx(int SectionIndex, const std::string& Ident, double Default) {
  return FloatOr(ReadStringEx(SectionIndex, Ident, ""), Default, FS);
}
DateTime TCustomIniStream::ReadTime(const std::string& Section, const std::string& Ident, DateTime Default) {
  return DateOr(ReadString(Section, Ident, ""), Default, DateKind::kTime, FS);
}
DateTime TCustomIniStream::ReadTimeEx(int SectionIndex, const std::string& Ident, DateTime Default) {
  return DateOr(ReadStringEx(SectionIndex, Ident, ""), Default, DateKind::kTime, FS);
}
void TCustomIniStream::WriteBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value) {
  WriteString(Section, Ident, BinaryText(Value));
}
void TCustomIniStream::WriteBinaryStreamEx(int SectionIndex, const std::string& Ident, TStream& Value) {
  WriteStringEx(SectionIndex, Ident, BinaryText(Value));
}
// Dates, times and floats are written with the same FS that the read methods parse with; changing
// the format on one side only would make stored values unreadable.
void TCustomIniStream::WriteDate(const std::string& Section, const std::string& Ident, DateTime Value) {
  WriteString(Section, Ident, DateToStr(Value, FS));
}
void TCustomIniStream::WriteDateEx(int SectionIndex, const std::string& Ident, DateTime Value) {
  WriteStringEx(SectionIndex, Ident, DateToStr(Value, FS));
}
void TCustomIniStream::WriteDateTime(const std::string& Section, const std::string& Ident, DateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value, FS));
}
void TCustomIniStream::WriteDateTimeEx(int SectionIndex, const std::string& Ident, DateTime Value) {
  WriteStringEx(SectionIndex, Ident, DateTimeToStr(Value, FS));
}
void TCustomIniStream::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value, FS));
}
void TCustomIniStream::WriteFloatEx(int SectionIndex, const std::string& Ident, double Value) {
  WriteStringEx(SectionIndex, Ident, FloatToStr(Value, FS));
}
void TCustomIniStream::WriteTime(const std::string& Section, const std::string& Ident, DateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value, FS));
}
void TCustomIniStream::WriteTimeEx(int SectionIndex, const std::string& Ident, DateTime Value) {
  WriteStringEx(SectionIndex, Ident, TimeToStr(Value, FS));
}

// The test is on lines, not on usable keys: ReadSection reports a line without "=" as an empty
// name, so a section holding just such a line exists.
bool TCustomIniStream::SectionExists(const std::string& Section) {
  TStringList names;
  ReadSection(Section, names);
  return !names.empty();
}
int TCustomIniStream::SectionExistsEx(const std::string& Section) {
  TStringList names;
  return ReadSection(Section, names);
}
// Compares upper-cased names itself instead of using the section's hash, so the match ignores case
// whatever the case setting is.
bool TCustomIniStream::ValueExists(const std::string& Section, const std::string& Ident) {
  TStringList names;
  ReadSection(Section, names);
  std::string key = Utf8UpperCase(Ident);
  for (const auto& n : names)
    if (Utf8UpperCase(n) == key) return true;
  return false;
}

// ---- TMemIniStream ------------------------------------------------------------------------

TMemIniStream::TMemIniStream(TStream* Stream) : TCustomIniStream(Stream) { LoadValues(); }

TMemIniStream::~TMemIniStream() = default;

// The two lists are parallel and must be emptied together.
void TMemIniStream::Clear() {
  FSections.Clear();
  FSectionLines.clear();
}

// Without Reload the content in memory stays and only the target of UpdateStream changes, which
// allows text loaded from one stream to be written to another.
void TMemIniStream::ChangeStream(TStream* aStream, bool Reload) {
  FStream = aStream;
  if (Reload) LoadValues();
}

void TMemIniStream::LoadValues() {
  if (!FStream) {
    Clear();
    return;
  }
  // The guard puts the stream back at its start on every way out of the function, including an
  // exception while reading or decoding.
  struct Rewind {
    TStream* s;
    ~Rewind() { s->SetPosition(0); }
  } rewind{FStream};
  std::string text = DecodeTextBytes(FStream->ReadRest());
  TStringList lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t br = text.find_first_of("\r\n", start);
    if (br == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, br - start));
    // CR LF counts as one break, a lone CR or LF as one each. In "a\r\nb" the break is at 1 and
    // the next line starts at 3; stepping by one would produce an extra empty line.
    start = br + ((text[br] == '\r' && br + 1 < text.size() && text[br + 1] == '\n') ? 2 : 1);
  }
  SetStrings(lines);
}

// Replaces the whole content. Blank lines, lines starting with ";" and lines ahead of the first
// section header are not kept, so they will not appear in a later UpdateStream. A repeated header
// makes a second section of that name, and look-ups by name then find the later one.
void TMemIniStream::SetStrings(const TStringList& List) {
  Clear();
  TSHashedStringList* current = nullptr;
  for (const std::string& raw : List) {
    std::string line(TrimBlanks(raw));
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      FSections.Add(std::string(TrimBlanks(std::string_view(line).substr(1, line.size() - 2))));
      FSectionLines.push_back(std::make_unique<TSHashedStringList>());
      // The pointer stays valid while FSectionLines grows, because the vector moves the owning
      // pointers and not the lists they own.
      current = FSectionLines.back().get();
      current->SetCaseSensitive(FSections.CaseSensitive());
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      current->Add(line);
    } else {
      // Blanks around the name and the value are trimmed, but not those inside: "key = a = b" is
      // stored as "key=a = b". Look-ups compare the stored name exactly apart from case, so an
      // untrimmed name would not be found.
      current->Add(std::string(TrimBlanks(std::string_view(line).substr(0, eq))) + "=" +
                   std::string(TrimBlanks(std::string_view(line).substr(eq + 1))));
    }
  }
}

// Appends to List without clearing it. The empty line after each section is only for layout;
// SetStrings skips it when the text is loaded again.
void TMemIniStream::GetStrings(TStringList& List) const {
  for (int k = 0; k < FSections.Count(); ++k) {
    List.push_back("[" + FSections.Get(k) + "]");
    for (const auto& line : FSectionLines[static_cast<size_t>(k)]->Strings()) List.push_back(line);
    List.emplace_back();
  }
}

void TMemIniStream::UpdateStream() {
  if (!FStream) return;
  TStringList lines;
  GetStrings(lines);
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  // Writing starts at 0 so that the old content is overwritten, and the size is set afterwards to
  // cut off its tail: 60 new bytes over 100 old ones would otherwise leave 40 stale bytes at the
  // end.
  FStream->SetPosition(0);
  if (FWriteUtf8) {
    const std::string bytes = "\xEF\xBB\xBF" + text;
    FStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    FStream->SetSize(static_cast<int64_t>(bytes.size()));
    return;
  }
  AnsiString bytes = ToAnsi(text);
  FStream->WriteBuffer(bytes.data(), bytes.Length());
  FStream->SetSize(bytes.Length());
}

TSHashedStringList& TMemIniStream::Lines(int SectionIndex) {
  if (SectionIndex < 0 || SectionIndex >= FSections.Count()) RaiseListIndexError(SectionIndex);
  return *FSectionLines[static_cast<size_t>(SectionIndex)];
}

const TSHashedStringList& TMemIniStream::SectionLines(int SectionIndex) const {
  if (SectionIndex < 0 || SectionIndex >= FSections.Count()) RaiseListIndexError(SectionIndex);
  return *FSectionLines[static_cast<size_t>(SectionIndex)];
}

std::string TMemIniStream::ReadString(const std::string& Section, const std::string& Ident,
                                      const std::string& Default) {
  return ReadStringEx(FSections.IndexOf(Section), Ident, Default);
}

// A negative index means "no such section" and gives Default, which lets ReadString pass on the -1
// of a failed look-up. An index past the last section raises EListError instead.
std::string TMemIniStream::ReadStringEx(int SectionIndex, const std::string& Ident, const std::string& Default) {
  if (SectionIndex < 0) return Default;
  TSHashedStringList& lines = Lines(SectionIndex);
  int k = lines.IndexOfName(Ident);
  return k < 0 ? Default : lines.ValueFromIndex(k);
}

// Creates the section when it is absent, so a write by name cannot fail for lack of one;
// WriteStringEx needs an index that exists.
void TMemIniStream::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  WriteStringEx(CreateSection(Section), Ident, Value);
}

// An existing key keeps its place in the section and a new one goes to the end. With repeated keys
// the last line is replaced, the same one that ReadStringEx reads.
void TMemIniStream::WriteStringEx(int SectionIndex, const std::string& Ident, const std::string& Value) {
  TSHashedStringList& lines = Lines(SectionIndex);
  std::string line = Ident + "=" + Value;
  int k = lines.IndexOfName(Ident);
  if (k >= 0) lines.Put(k, line);
  else lines.Add(line);
}

// Returns the index of an existing section or appends a new one. The name and its line list are
// added together to keep the indexes parallel, and the new list takes over the current case
// setting.
int TMemIniStream::CreateSection(const std::string& Section) {
  int k = FSections.IndexOf(Section);
  if (k >= 0) return k;
  FSections.Add(Section);
  FSectionLines.push_back(std::make_unique<TSHashedStringList>());
  FSectionLines.back()->SetCaseSensitive(FSections.CaseSensitive());
  return FSections.Count() - 1;
}

// Adds one entry per line, so positions in Strings match line positions; a line without "="
// contributes an empty name. An absent section gives -1 and an empty Strings.
int TMemIniStream::ReadSection(const std::string& Section, TStringList& Strings) {
  Strings.clear();
  int k = FSections.IndexOf(Section);
  if (k < 0) return -1;
  const TSHashedStringList& lines = Lines(k);
  for (int i = 0; i < lines.Count(); ++i) Strings.push_back(lines.Names(i));
  return k;
}

void TMemIniStream::ReadSections(TSectionList& Strings) {
  Strings.clear();
  for (int k = 0; k < FSections.Count(); ++k)
    Strings.push_back({FSections.Get(k), FSectionLines[static_cast<size_t>(k)].get()});
}

// Copies the full "name=value" lines, where ReadSection gives names only. An absent section leaves
// Strings empty.
void TMemIniStream::ReadSectionValues(const std::string& Section, TStringList& Strings) {
  Strings.clear();
  int k = FSections.IndexOf(Section);
  if (k >= 0) Strings = Lines(k).Strings();
}

// Removes the same position from both lists. Sections behind it move down by one, so indexes
// obtained earlier must be looked up again.
void TMemIniStream::EraseSection(const std::string& Section) {
  int k = FSections.IndexOf(Section);
  if (k < 0) return;
  FSections.Delete(k);
  FSectionLines.erase(FSectionLines.begin() + k);
}

void TMemIniStream::DeleteKey(const std::string& Section, const std::string& Ident) {
  int k = FSections.IndexOf(Section);
  if (k < 0) return;
  TSHashedStringList& lines = Lines(k);
  int i = lines.IndexOfName(Ident);
  if (i >= 0) lines.Delete(i);
}

// Changes only the name; the section keeps its index and its lines. Nothing is merged if
// NewSection is already in use: both sections remain and look-ups by name find the later one.
void TMemIniStream::ReplaceSectionName(const std::string& Section, const std::string& NewSection) {
  int k = FSections.IndexOf(Section);
  if (k >= 0) FSections.Put(k, NewSection);
}

// Rewrites the line in place, so the key keeps its position and value. An unknown section or key
// is silently ignored.
void TMemIniStream::ReplaceIdent(const std::string& Section, const std::string& Ident, const std::string& NewIdent) {
  int k = FSections.IndexOf(Section);
  if (k < 0) return;
  TSHashedStringList& lines = Lines(k);
  int i = lines.IndexOfName(Ident);
  if (i >= 0) lines.Put(i, NewIdent + "=" + lines.ValueFromIndex(i));
}

// Must reach both the section names and every existing line list; sections added later copy the
// setting from FSections.
void TMemIniStream::SetCaseSensitive(bool Value) {
  FSections.SetCaseSensitive(Value);
  for (auto& lines : FSectionLines) lines->SetCaseSensitive(Value);
}

}  // namespace foundation
