#include "netmsg/persistent_stream.h"

#include "netmsg/collections.h"
#include "netmsg/extended_float.h"
#include "netmsg/memory_stream.h"
#include "netmsg/message_units.h"
#include "netmsg/stream_values.h"

#include "foundation/ansi_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

namespace netmsg {

namespace {

constexpr uint8_t kSignature[4] = {'T', 'P', 'F', '0'};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Whether `count` bytes are the same, for names: a few loads that may overlap, without a
// call, up to 32 bytes.
inline bool SameBytes(const void* aBytes, const void* bBytes, size_t count) {
  const auto* a = static_cast<const uint8_t*>(aBytes);
  const auto* b = static_cast<const uint8_t*>(bBytes);
  auto word = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (count >= 8 && count <= 16)
    return word(a) == word(b) && word(a + count - 8) == word(b + count - 8);
  if (count > 16 && count <= 32)
    return word(a) == word(b) && word(a + 8) == word(b + 8) &&
           word(a + count - 16) == word(b + count - 16) && word(a + count - 8) == word(b + count - 8);
  if (count < 8) {
    for (size_t i = 0; i < count; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, count) == 0;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names read back are mostly written from the same table.
  if (SameBytes(a.data(), b.data(), a.size())) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

// 8-bit text is Windows-1252 through the program's one table (foundation), so that a text
// keeps its bytes between the message stream and every other reader of the code page.
char WideCharToAnsi(char16_t c) {
  const int b = foundation::CharToCp1252(c);
  return b < 0 ? '?' : static_cast<char>(b);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Hash and equality of class names with letter case ignored, so that a name read from a
// stream is looked up as it is, without an upper-case copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-case bytes
    for (char c : name) h = (h ^ static_cast<uint8_t>(AsciiUpper(c))) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};

struct Registry {
  std::mutex lock;  // guards classes and byName
  std::map<std::string, const TClassInfo*> classes;  // by upper-case name, for the listing
  std::unordered_map<std::string, const TClassInfo*, NameHash, NameEqual> byName;
  // Raised on every registration: a thread's last answer stands while it is unchanged.
  std::atomic<uint64_t> generation{1};
};

// The class a thread found last: a stream names the same few classes over and over (a
// message names its class up to three times), so most look-ups end here without the lock.
// The last two classes this thread looked up (streams of two classes often take turns: a
// reply and the message it brings about), for the registry's generation.
struct LastClass {
  uint64_t generation = 0;
  const TClassInfo* info[2] = {nullptr, nullptr};
};
thread_local LastClass tLastClass;

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

uint32_t ReadLE32(TPSReader& r) {
  uint8_t b[4];
  r.Read(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void WriteLE32(TPSWriter& w, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  w.Write(b, 4);
}

// A vaString value read into `buffer` (anything else is "Invalid property value"): a short
// text looked at without a copy of its own.
std::string_view ReadShortString(TPSReader& reader, char (&buffer)[255]) {
  reader.CheckValue(TValueType::vaString);
  const uint8_t n = reader.ReadByte();
  reader.Read(buffer, n);
  return {buffer, n};
}

// Copies `count` bytes. Names and short values are copied with a few loads and stores
// that may overlap, without a call: a message's stream is mostly such pieces. Longer runs
// go through the library's copy, never through an inlined string move instruction (which a
// known bound on the count, such as a name's 255 bytes, would otherwise give, and whose
// start-up costs more than the copy of a name).
#if defined(__clang__)
#define HRVS_NO_IPA [[gnu::noinline]]
#else
#define HRVS_NO_IPA [[gnu::noipa]]
#endif
HRVS_NO_IPA void CopyLong(void* to, const void* from, size_t count) {
  std::memcpy(to, from, count);
}
#undef HRVS_NO_IPA
// The first and the last sizeof(Word) bytes of `count` (at least that many, at most twice).
template <class Word>
inline void CopyEnds(uint8_t* to, const uint8_t* from, size_t count) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
}
struct Bytes16 {
  uint8_t b[16];
};
inline void CopyBytes(uint8_t* to, const uint8_t* from, size_t count) {
  if (count > 32) {
    CopyLong(to, from, count);
  } else if (count >= 16) {
    CopyEnds<Bytes16>(to, from, count);
  } else if (count >= 8) {
    CopyEnds<uint64_t>(to, from, count);
  } else if (count >= 4) {
    CopyEnds<uint32_t>(to, from, count);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

// One property record (name and a value of fixed or short length) put together before it
// goes to the stream in one write: most records are a few bytes, and each write to the
// stream costs more than the bytes themselves. A collecting writer lends the room at the
// end of what it collected, so that the record is put together in place.
class RecordBytes {
 public:
  // The name (at most 256 bytes) and the longest value put here: an identifier record.
  static constexpr size_t kCapacity = 256 + 1 + 256;
  RecordBytes() : bytes_(own_) {}
  // In `room` (kCapacity bytes) when given.
  explicit RecordBytes(uint8_t* room) : bytes_(room != nullptr ? room : own_) {}
  RecordBytes(const RecordBytes&) = delete;
  RecordBytes& operator=(const RecordBytes&) = delete;
  // Length byte and the name (`prefix` then `name`), cut to 255 bytes like WriteStr.
  [[gnu::always_inline]] void Name(std::string_view prefix, std::string_view name) {
    const size_t p = std::min<size_t>(prefix.size(), 255);
    const size_t n = std::min<size_t>(name.size(), 255 - p);
    bytes_[size_++] = static_cast<uint8_t>(p + n);
    Put(prefix.data(), p);
    Put(name.data(), n);
  }
  void Byte(uint8_t b) { bytes_[size_++] = b; }
  void Put(const void* data, size_t count) {
    CopyBytes(bytes_ + size_, static_cast<const uint8_t*>(data), count);
    size_ += count;
  }
  // The room left for a value after the name.
  uint8_t* End() { return bytes_ + size_; }
  void Grow(size_t count) { size_ += count; }
  const uint8_t* Data() const { return bytes_; }
  int64_t Size() const { return static_cast<int64_t>(size_); }
  size_t Left() const { return kCapacity - size_; }

 private:
  uint8_t* bytes_;
  size_t size_ = 0;
  uint8_t own_[kCapacity];
};

// The identifier form of an enumeration's or a Boolean's value name.
void PutIdent(RecordBytes& record, std::string_view name) {
  if (SameText(name, "False")) {
    record.Byte(static_cast<uint8_t>(TValueType::vaFalse));
  } else if (SameText(name, "True")) {
    record.Byte(static_cast<uint8_t>(TValueType::vaTrue));
  } else if (SameText(name, "Null")) {
    record.Byte(static_cast<uint8_t>(TValueType::vaNull));
  } else if (SameText(name, "nil")) {
    record.Byte(static_cast<uint8_t>(TValueType::vaNil));
  } else {
    record.Byte(static_cast<uint8_t>(TValueType::vaIdent));
    record.Name({}, name);
  }
}

bool IsIntegerTag(TValueType t) {
  return t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Text conversions

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    const auto b = static_cast<uint8_t>(ch);
    out += foundation::Cp1252ToChar(b);
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A surrogate pair is one character, and the code page has none of them.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      ++i;
    out += WideCharToAnsi(c);
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // an unpaired surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<uint8_t>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 < 0xF5) {
      extra = 3;
      cp = b0 & 0x07;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool ok = i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<uint8_t>(utf8[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (b & 0x3F);
    }
    if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
               (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += 1 + static_cast<size_t>(extra);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Class information and registry

TClassInfo::TClassInfo(std::string_view name, const TClassInfo* parent, Factory create,
                       std::vector<TPropInfo> ownProps)
    : name_(name), parent_(parent), create_(create), ownProps_(std::move(ownProps)) {
  if (parent_) props_ = parent_->props_;
  for (const TPropInfo& own : ownProps_) {
    auto same = std::find_if(props_.begin(), props_.end(),
                             [&](const TPropInfo* p) { return SameText(p->Name, own.Name); });
    if (same != props_.end())
      *same = &own;  // republished: the ancestor's place, the descendant's type
    else
      props_.push_back(&own);
  }
}

std::unique_ptr<TPersistent> TClassInfo::CreateInstance() const {
  return create_ ? create_() : nullptr;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (const TPropInfo* p : props_)
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name, size_t& hint) const {
  // Names in the table differ in more than letter case, so the entry at the hint, when it
  // matches, is the one the plain search finds.
  // The writer goes through the table in order and leaves out properties at their
  // defaults, so the search goes on from the hint before it wraps to the start.
  const size_t count = props_.size();
  const size_t start = hint < count ? hint : 0;
  for (size_t n = 0; n < count; ++n) {
    const size_t i = start + n < count ? start + n : start + n - count;
    if (SameText(props_[i]->Name, name)) {
      hint = i + 1;
      return props_[i];
    }
  }
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

void RegisterClass(const TClassInfo& info) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.classes[UpperKey(info.Name())] = &info;
  r.byName.insert_or_assign(std::string(info.Name()), &info);
  r.generation.fetch_add(1, std::memory_order_release);
}

const TClassInfo* FindClass(std::string_view name) {
  RegisterNetmsgUnits();
  Registry& r = TheRegistry();
  LastClass& last = tLastClass;
  const uint64_t generation = r.generation.load(std::memory_order_acquire);
  if (last.generation == generation) {
    for (const TClassInfo* info : last.info)
      if (info != nullptr && SameText(info->Name(), name)) return info;
  }
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byName.find(name);
  if (it == r.byName.end()) return nullptr;
  const uint64_t now = r.generation.load(std::memory_order_relaxed);
  if (last.generation != now) {
    last.generation = now;
    last.info[0] = nullptr;
  }
  last.info[1] = last.info[0];
  last.info[0] = it->second;
  return it->second;
}

std::vector<const TClassInfo*> RegisteredClasses() {
  RegisterNetmsgUnits();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<const TClassInfo*> all;
  for (const auto& entry : r.classes) all.push_back(entry.second);
  return all;
}

// ---------------------------------------------------------------------------------------
// TPersistent

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info("TPersistent", nullptr, nullptr, {});
  return info;
}

void TPersistent::AssignPublished(const TPersistent& source, const TClassInfo* after) {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = &ClassInfo(); c && c != after; c = c->Parent()) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!source.InheritsFrom(**it)) continue;
    for (const TPropInfo& p : (*it)->OwnProps())
      if (p.Copy) p.Copy(*this, source);
  }
}

void TPersistent::Assign(const TPersistent& source) {
  if (&source == this) return;
  // Assignable when one class descends from the other, or when they share a level that
  // publishes properties of its own.
  bool related = InheritsFrom(source.ClassInfo()) || source.InheritsFrom(ClassInfo());
  for (const TClassInfo* c = &ClassInfo(); c && !related; c = c->Parent())
    if (!c->OwnProps().empty() && source.InheritsFrom(*c)) related = true;
  if (!related)
    throw foundation::EAssignError("Cannot assign a " + source.ClassName() + " to a " +
                                   ClassName());
  AssignPublished(source, nullptr);
  AssignData(source);
}

// ---------------------------------------------------------------------------------------
// Writer

TPSWriter::TPSWriter(foundation::TStream& stream, Mode mode)
    : stream_(stream), collecting_(mode == Mode::Collected), unwinding_(std::uncaught_exceptions()) {
  // Only the memory stream itself, not a descendant that might write differently.
  if (typeid(stream) == typeid(TNXMemoryStream)) memory_ = static_cast<TNXMemoryStream*>(&stream);
}

TPSWriter::~TPSWriter() {
  // What was collected goes on unless the writer ends through an exception, whose handler
  // may already have emptied the stream; a failing write here has nobody to tell.
  if (collectedSize_ == 0 || std::uncaught_exceptions() > unwinding_) return;
  try {
    FlushCollected();
  } catch (...) {
  }
}

void TPSWriter::FlushCollected() {
  const auto count = static_cast<int64_t>(collectedSize_);
  collectedSize_ = 0;
  if (memory_ != nullptr)
    memory_->TNXMemoryStream::Write(collected_, count);  // the whole count, or it throws
  else
    stream_.WriteBuffer(collected_, count);
}

void TPSWriter::WriteOut(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (collecting_) {
    Flush();
    if (static_cast<uint64_t>(count) <= kCollectedBytes) {
      std::memcpy(collected_, buffer, static_cast<size_t>(count));
      collectedSize_ = static_cast<size_t>(count);
      return;
    }
  }
  if (memory_ != nullptr) {
    memory_->TNXMemoryStream::Write(buffer, count);  // the whole count, or it throws
    return;
  }
  stream_.WriteBuffer(buffer, count);
}

void TPSWriter::WriteSignature() { Write(kSignature, 4); }

void TPSWriter::WriteInteger(int32_t value) {
  uint8_t b[kMaxIntegerBytes];
  Write(b, static_cast<int64_t>(EncodeInteger(value, b)));
}

void TPSWriter::WriteInteger64(int64_t value) {
  uint8_t b[kMaxIntegerBytes];
  Write(b, static_cast<int64_t>(EncodeInteger64(value, b)));
}

void TPSWriter::WriteFloat(double value) {
  WriteValue(TValueType::vaExtended);
  const Extended80 e = DoubleToExtended(value);
  Write(e.data(), 10);
}

void TPSWriter::WriteString(std::string_view ansi) {
  // Plain ASCII is its own UTF-8: the tag and bytes WriteWideString would choose, without
  // the two conversions. The empty text and every other text take the general way.
  if (!ansi.empty() && std::all_of(ansi.begin(), ansi.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    if (ansi.size() > 255) {
      WriteValue(TValueType::vaLString);
      WriteLE32(*this, static_cast<uint32_t>(ansi.size()));
    } else {
      WriteValue(TValueType::vaString);
      WriteByte(static_cast<uint8_t>(ansi.size()));
    }
    Write(ansi.data(), static_cast<int64_t>(ansi.size()));
    return;
  }
  WriteWideString(AnsiToWide(ansi));
}

void TPSWriter::WriteWideString(std::u16string_view text) {
  // A short plain-ASCII text is its own UTF-8, a byte a character: the tag and bytes of the
  // general way below, without building the UTF-8 text first.
  if (!text.empty() && text.size() <= 255 &&
      std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; })) {
    char bytes[255];
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
    WriteValue(TValueType::vaString);
    WriteByte(static_cast<uint8_t>(text.size()));
    Write(bytes, static_cast<int64_t>(text.size()));
    return;
  }
  const std::string utf8 = WideToUtf8(text);
  if (utf8.size() < 2 * text.size()) {
    const bool high = std::any_of(utf8.begin(), utf8.end(),
                                  [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    if (high) {
      WriteValue(TValueType::vaUTF8String);
      WriteLE32(*this, static_cast<uint32_t>(utf8.size()));
    } else if (utf8.size() > 255) {
      WriteValue(TValueType::vaLString);
      WriteLE32(*this, static_cast<uint32_t>(utf8.size()));
    } else {
      WriteValue(TValueType::vaString);
      WriteByte(static_cast<uint8_t>(utf8.size()));
    }
    Write(utf8.data(), static_cast<int64_t>(utf8.size()));
    return;
  }
  WriteValue(TValueType::vaWString);
  WriteLE32(*this, static_cast<uint32_t>(text.size()));
  for (char16_t u : text) {
    const uint8_t b[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)};
    Write(b, 2);
  }
}

void TPSWriter::WriteStr(std::string_view utf8) {
  RecordBytes record;
  record.Name({}, utf8);
  Write(record.Data(), record.Size());
}

void TPSWriter::WriteIdent(std::string_view name) {
  RecordBytes record;
  PutIdent(record, name);
  Write(record.Data(), record.Size());
}

void TPSWriter::WriteBinary(std::string_view name, const void* data, uint32_t count) {
  WriteStr(prefix_ + std::string(name));
  WriteValue(TValueType::vaBinary);
  WriteLE32(*this, count);
  Write(data, count);
}

void TPSWriter::WriteProperties(const TPersistent& object, const std::string& prefix) {
  for (const TPropInfo* p : object.ClassInfo().Props()) WriteProperty(object, *p, prefix);
  const std::string saved = prefix_;
  prefix_ = prefix;
  object.WriteBinaryProperties(*this);
  prefix_ = saved;
}

void TPSWriter::WriteProperty(const TPersistent& object, const TPropInfo& p,
                              const std::string& prefix) {
  if (p.ReadOnly) return;  // a property without a setter is never written
  if (p.HasDefault && p.GetOrd && p.GetOrd(object) == p.Default) return;  // at its declared default
  // Records of a fixed or short value are put together and written at once; in place
  // unless something else is written between the record's start and its end (the parts of a
  // collection come before its own record).
  RecordBytes record(p.Kind != TPropKind::Collection ? RecordRoom(RecordBytes::kCapacity) : nullptr);
  record.Name(prefix, p.Name);
  auto put = [&] { PutRecord(record.Data(), record.Size()); };
  auto name = put;
  switch (p.Kind) {
    case TPropKind::Integer:
      // The 32-bit value read as signed.
      record.Grow(EncodeInteger(static_cast<int32_t>(static_cast<uint32_t>(p.GetOrd(object))),
                                record.End()));
      put();
      break;
    case TPropKind::Char:
      name();
      WriteString(std::string(1, static_cast<char>(p.GetOrd(object))));
      break;
    case TPropKind::Boolean:
      record.Byte(static_cast<uint8_t>(p.GetOrd(object) ? TValueType::vaTrue : TValueType::vaFalse));
      put();
      break;
    case TPropKind::Enumeration: {
      // Every enumeration is written, whatever its value. An ordinal without a value name
      // (a raw byte a device answered with, say) has no identifier to travel as, so it
      // travels as the integer itself; the reader takes it back as that ordinal.
      const int64_t v = p.GetOrd(object);
      if (v >= 0 && static_cast<size_t>(v) < p.EnumCount)
        PutIdent(record, p.EnumNames[v]);
      else
        record.Grow(EncodeInteger(static_cast<int32_t>(v), record.End()));
      put();
      break;
    }
    case TPropKind::Set: {
      const auto bits = static_cast<uint64_t>(p.GetOrd(object));
      // The members' names (length byte and bytes, as WriteStr puts them) and the empty name
      // that ends them, in the record when they fit there.
      size_t length = 2;
      for (size_t i = 0; i < p.EnumCount && i < 32; ++i)
        if ((bits >> i) & 1u) length += 1 + std::min<size_t>(p.EnumNames[i].size(), 255);
      if (length <= record.Left()) {
        record.Byte(static_cast<uint8_t>(TValueType::vaSet));
        for (size_t i = 0; i < p.EnumCount && i < 32; ++i)
          if ((bits >> i) & 1u) record.Name({}, p.EnumNames[i]);
        record.Byte(0);
        put();
        break;
      }
      name();
      WriteValue(TValueType::vaSet);
      for (size_t i = 0; i < p.EnumCount && i < 32; ++i)
        if ((bits >> i) & 1u) WriteStr(p.EnumNames[i]);
      WriteStr({});
      break;
    }
    case TPropKind::Float: {
      const double v = p.GetFloat(object);
      if (v == 0) return;
      record.Byte(static_cast<uint8_t>(TValueType::vaExtended));
      const Extended80 e = DoubleToExtended(v);
      record.Put(e.data(), 10);
      put();
      break;
    }
    case TPropKind::Int64: {
      const int64_t v = p.GetOrd(object);
      if (v == 0) return;
      record.Grow(EncodeInteger64(v, record.End()));
      put();
      break;
    }
    case TPropKind::String:
      if (p.Wide) {
        const std::u16string v = p.GetWide(object);
        if (v.empty()) return;
        name();
        WriteWideString(v);
      } else if (p.ViewAnsi != nullptr) {
        const std::string_view v = p.ViewAnsi(object);
        if (v.empty()) return;
        name();
        WriteString(v);
      } else {
        const std::string v = p.GetAnsi(object);
        if (v.empty()) return;
        name();
        WriteString(v);
      }
      break;
    case TPropKind::Object: {
      const TPersistent* nested = p.GetObject(object);
      if (!nested) return;
      WriteProperties(*nested, prefix + std::string(p.Name) + ".");
      break;
    }
    case TPropKind::Collection: {
      const TNXCollection* collection = p.GetCollection(object);
      if (!collection) return;
      WriteProperties(*collection, prefix + std::string(p.Name) + ".");
      name();
      WriteCollection(*collection);
      break;
    }
    case TPropKind::StringList: {
      const std::vector<std::u16string> lines = p.GetLines(object);
      if (lines.empty()) return;
      name();
      WriteListBegin();
      for (const std::u16string& line : lines) WriteWideString(line);
      WriteListEnd();
      break;
    }
  }
}

void TPSWriter::WriteCollection(const TNXCollection& collection) {
  WriteValue(TValueType::vaCollection);
  for (int i = 0; i < collection.Count(); ++i) {
    WriteListBegin();
    WriteProperties(*collection.GetItem(i));
    WriteListEnd();
  }
  WriteListEnd();
}

// ---------------------------------------------------------------------------------------
// Reader

TPSReader::TPSReader(foundation::TStream& stream) : stream_(stream) {
  // Only the memory stream itself, not a descendant that might read differently.
  if (typeid(stream) == typeid(TNXMemoryStream)) memory_ = static_cast<TNXMemoryStream*>(&stream);
}

int64_t TPSReader::BytesLeft() const {
  const int64_t left = memory_ != nullptr
                           ? memory_->TNXMemoryStream::Size() - memory_->TNXMemoryStream::Position()
                           : stream_.Size() - stream_.Position();
  return left > 0 ? left : 0;
}

void TPSReader::CheckLength(uint64_t count) const {
  if (count > static_cast<uint64_t>(BytesLeft())) throw EReadError(kStreamReadError);
}

void TPSReader::Read(void* buffer, int64_t count) {
  if (count <= 0) return;
  CheckLength(static_cast<uint64_t>(count));
  if (memory_ != nullptr) {
    const int64_t position = memory_->TNXMemoryStream::Position();
    std::memcpy(buffer, memory_->Memory() + position, static_cast<size_t>(count));
    memory_->TNXMemoryStream::SetPosition(position + count);
    return;
  }
  if (stream_.Read(buffer, count) != count) throw EReadError(kStreamReadError);
}

uint8_t TPSReader::ReadByte() {
  if (memory_ != nullptr) {
    const int64_t position = memory_->TNXMemoryStream::Position();
    if (position >= 0 && position < memory_->TNXMemoryStream::Size()) {
      memory_->TNXMemoryStream::SetPosition(position + 1);
      return memory_->Memory()[position];
    }
  }
  uint8_t b;
  Read(&b, 1);
  return b;
}

TValueType TPSReader::NextValue() {
  if (memory_ != nullptr) {
    const int64_t position = memory_->TNXMemoryStream::Position();
    if (position < 0 || position >= memory_->TNXMemoryStream::Size()) throw EReadError(kStreamReadError);
    return static_cast<TValueType>(memory_->Memory()[position]);
  }
  const TValueType v = ReadValue();
  stream_.SetPosition(stream_.Position() - 1);
  return v;
}

void TPSReader::CheckValue(TValueType expected) {
  if (ReadValue() != expected) throw EReadError(kInvalidPropertyValue);
}

void TPSReader::ReadSignature() {
  uint8_t sig[4];
  if (BytesLeft() < 4) throw EReadError(kInvalidStreamFormat);
  Read(sig, 4);
  if (std::memcmp(sig, kSignature, 4) != 0) throw EReadError(kInvalidStreamFormat);
}

int32_t TPSReader::ReadInteger() {
  switch (ReadValue()) {
    case TValueType::vaInt8:
      return static_cast<int8_t>(ReadByte());
    case TValueType::vaInt16: {
      uint8_t b[2];
      Read(b, 2);
      return static_cast<int16_t>(b[0] | (b[1] << 8));
    }
    case TValueType::vaInt32:
      return static_cast<int32_t>(ReadLE32(*this));
    default:
      throw EReadError(kInvalidPropertyValue);
  }
}

int64_t TPSReader::ReadInteger64() {
  if (NextValue() != TValueType::vaInt64) return ReadInteger();
  ReadValue();
  uint8_t b[8];
  Read(b, 8);
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return static_cast<int64_t>(v);
}

double TPSReader::ReadFloat() {
  const TValueType t = NextValue();
  if (t == TValueType::vaExtended) {
    ReadValue();
    Extended80 e;
    Read(e.data(), 10);
    return ExtendedToDouble(e);
  }
  if (t == TValueType::vaDouble) {
    ReadValue();
    uint8_t b[8];
    Read(b, 8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  if (IsIntegerTag(t) || t == TValueType::vaInt64) return static_cast<double>(ReadInteger64());
  throw EReadError(kInvalidPropertyValue);
}

std::string TPSReader::ReadString() {
  switch (ReadValue()) {
    case TValueType::vaString: {
      const uint8_t n = ReadByte();
      std::string s;
      CheckLength(n);
      s.resize(n);
      Read(s.data(), n);
      return s;
    }
    case TValueType::vaLString: {
      const uint32_t n = ReadLE32(*this);
      CheckLength(n);
      std::string s(n, '\0');
      Read(s.data(), n);
      return s;
    }
    case TValueType::vaUTF8String: {
      const uint32_t n = ReadLE32(*this);
      CheckLength(n);
      std::string s(n, '\0');
      Read(s.data(), n);
      return WideToAnsi(Utf8ToWide(s));
    }
    case TValueType::vaWString:
      stream_.SetPosition(stream_.Position() - 1);
      return WideToAnsi(ReadWideString());
    default:
      throw EReadError(kInvalidPropertyValue);
  }
}

std::u16string TPSReader::ReadWideString() {
  const TValueType t = NextValue();
  if (t != TValueType::vaWString) {
    if (t == TValueType::vaUTF8String) {
      ReadValue();
      const uint32_t n = ReadLE32(*this);
      CheckLength(n);
      std::string s(n, '\0');
      Read(s.data(), n);
      return Utf8ToWide(s);
    }
    return AnsiToWide(ReadString());
  }
  ReadValue();
  const uint32_t n = ReadLE32(*this);
  CheckLength(uint64_t{n} * 2);
  std::u16string s(n, u'\0');
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t b[2];
    Read(b, 2);
    s[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return s;
}

std::string TPSReader::ReadStr() {
  const uint8_t n = ReadByte();
  CheckLength(n);
  std::string s(n, '\0');
  Read(s.data(), n);
  return s;
}

TPSReader::NestingGuard::NestingGuard(TPSReader& reader) : reader_(reader) {
  if (++reader_.depth_ > kMaxNesting) {
    --reader_.depth_;
    throw EReadError(kInvalidStreamFormat);
  }
}

void TPSReader::ReadPropertyList(TPersistent& object) {
  size_t hint = 0;
  if (memory_ == nullptr) {
    while (!EndOfList()) ReadProperty(object, hint);
    return;
  }
  const std::vector<const TPropInfo*>& props = object.ClassInfo().Props();
  for (;;) {
    // The vaNull that ends the list, looked at where it lies; a stream that ends before it
    // raises EndOfList's error.
    const int64_t position = memory_->TNXMemoryStream::Position();
    if (position < 0 || position >= memory_->TNXMemoryStream::Size()) {
      if (EndOfList()) return;
    } else if (memory_->Memory()[position] == static_cast<uint8_t>(TValueType::vaNull)) {
      return;
    }
    if (!ReadExpectedRecord(object, props, hint)) ReadProperty(object, hint);
  }
}

namespace {

// An integer value (vaInt8, vaInt16, vaInt32) among the `left` bytes at `v`: its length
// with the tag, 0 when there is none or it is cut.
[[gnu::always_inline]] inline size_t TakeInteger(const uint8_t* v, size_t left, int32_t& value) {
  if (left < 2) return 0;
  switch (static_cast<TValueType>(v[0])) {
    case TValueType::vaInt8:
      value = static_cast<int8_t>(v[1]);
      return 2;
    case TValueType::vaInt16:
      if (left < 3) return 0;
      value = static_cast<int16_t>(v[1] | (v[2] << 8));
      return 3;
    case TValueType::vaInt32:
      if (left < 5) return 0;
      value = static_cast<int32_t>(static_cast<uint32_t>(v[1]) | (static_cast<uint32_t>(v[2]) << 8) |
                                   (static_cast<uint32_t>(v[3]) << 16) |
                                   (static_cast<uint32_t>(v[4]) << 24));
      return 5;
    default:
      return 0;
  }
}

// The place of a value name (length byte and bytes at `v`, `left` bytes there) among
// `count` names, letter case ignored; false when it is cut or none of them.
bool TakeName(const uint8_t* v, size_t left, const std::string_view* names, size_t count,
              size_t& length, size_t& index) {
  if (left < 1 || left - 1 < v[0]) return false;
  const std::string_view name(reinterpret_cast<const char*>(v + 1), v[0]);
  for (index = 0; index < count; ++index)
    if (SameText(names[index], name)) {
      length = 1 + name.size();
      return true;
    }
  return false;
}

}  // namespace

size_t TakeWrittenRecord(const TPropInfo& p, const uint8_t* at, size_t all, TWrittenValue& value) {
  if (p.ReadOnly || all < 1) return 0;
  const size_t n = at[0];
  if (n != p.Name.size() || all < 2 + n || !SameBytes(at + 1, p.Name.data(), n)) return 0;
  const uint8_t* const v = at + 1 + n;
  const size_t left = all - 1 - n;
  const auto tag = static_cast<TValueType>(v[0]);
  size_t used = 0;
  int64_t& ordinal = value.Ordinal;
  switch (p.Kind) {
    case TPropKind::Integer: {
      int32_t number = 0;
      used = TakeInteger(v, left, number);
      ordinal = number;
      break;
    }
    case TPropKind::Boolean:
      if (tag == TValueType::vaFalse || tag == TValueType::vaTrue) {
        used = 1;
        ordinal = tag == TValueType::vaTrue ? 1 : 0;
      }
      break;
    case TPropKind::Enumeration:
      if (tag == TValueType::vaIdent) {
        size_t length = 0, index = 0;
        if (TakeName(v + 1, left - 1, p.EnumNames, p.EnumCount, length, index)) {
          used = 1 + length;
          ordinal = static_cast<int64_t>(index);
        }
      } else {
        int32_t number = 0;
        used = TakeInteger(v, left, number);
        if (number < 0 || number >= (int32_t{1} << p.Bits)) used = 0;
        ordinal = number;
      }
      break;
    case TPropKind::Set: {
      if (tag != TValueType::vaSet) break;
      uint32_t bits = 0;
      size_t at_ = 1;
      for (;;) {
        if (at_ >= left) return 0;
        if (v[at_] == 0) {
          used = at_ + 1;
          break;
        }
        size_t length = 0, index = 0;
        if (!TakeName(v + at_, left - at_, p.EnumNames, p.EnumCount, length, index) ||
            index >= static_cast<size_t>(p.Bits))
          return 0;
        bits |= uint32_t{1} << index;
        at_ += length;
      }
      ordinal = bits;
      break;
    }
    case TPropKind::Float:
      if (tag == TValueType::vaExtended && left >= 11) {
        value.Extended = v + 1;
        used = 11;
      }
      break;
    case TPropKind::Int64:
      used = TakeInteger64(v, left, ordinal);
      break;
    case TPropKind::Char:
    case TPropKind::String:
      if (tag == TValueType::vaString && left >= 2 && left - 2 >= v[1]) {
        value.Text = std::string_view(reinterpret_cast<const char*>(v + 2), v[1]);
        used = 2 + value.Text.size();
        if (p.Kind == TPropKind::Char) {
          if (value.Text.size() > 1) used = 0;
          ordinal = value.Text.empty() ? 0 : static_cast<uint8_t>(value.Text[0]);
        }
      }
      break;
    default:
      break;
  }
  return used == 0 ? 0 : 1 + n + used;
}

size_t TakeInteger64(const uint8_t* v, size_t left, int64_t& value) {
  if (left >= 1 && static_cast<TValueType>(v[0]) == TValueType::vaInt64) {
    if (left < 9) return 0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(v[1 + i]) << (8 * i);
    value = static_cast<int64_t>(bits);
    return 9;
  }
  int32_t number = 0;
  const size_t used = TakeInteger(v, left, number);
  value = number;
  return used;
}

size_t ScanWrittenPropertyList(const TClassInfo& info, const uint8_t* data, size_t size, size_t at,
                               TWrittenRecordSink& sink) {
  const std::vector<const TPropInfo*>& props = info.Props();
  size_t hint = 0;
  for (;;) {
    if (at >= size) return 0;
    if (data[at] == static_cast<uint8_t>(TValueType::vaNull)) return at;
    TWrittenValue value;
    size_t used = hint < props.size() ? TakeWrittenRecord(*props[hint], data + at, size - at, value) : 0;
    if (used == 0) {
      // The writer leaves out properties at their defaults: the record is the first property
      // from the hint on of its name, letter case ignored (the one the reader's search
      // finds), and then has to be named exactly so.
      const size_t n = data[at];
      if (size - at < 1 + n) return 0;
      const std::string_view name(reinterpret_cast<const char*>(data + at + 1), n);
      size_t later = hint;
      while (later < props.size() && !SameText(props[later]->Name, name)) ++later;
      if (later == hint || later >= props.size()) return 0;
      hint = later;
      used = TakeWrittenRecord(*props[hint], data + at, size - at, value);
      if (used == 0) return 0;
    }
    if (!sink.Take(*props[hint], value)) return 0;
    at += used;
    ++hint;
  }
}

bool TPSReader::ReadExpectedRecord(TPersistent& object, const std::vector<const TPropInfo*>& props,
                                   size_t& hint) {
  // Most records are the next property of the class's table (the writer's order), named
  // exactly as the table names it, with a value of the form the writer gives it: such a
  // record is taken where it lies. Anything else (another name, a path, another form, a
  // value out of range, bytes that end early) is left untouched for ReadProperty, which
  // reads it or raises its error; what is taken here sets the same value.
  if (hint >= props.size()) return false;
  const TPropInfo& p = *props[hint];
  const int64_t position = memory_->TNXMemoryStream::Position();
  const int64_t size = memory_->TNXMemoryStream::Size();
  if (position < 0 || position >= size) return false;
  TWrittenValue value;
  const size_t used = TakeWrittenRecord(p, memory_->Memory() + position,
                                        static_cast<size_t>(size - position), value);
  if (used == 0) return false;
  memory_->TNXMemoryStream::SetPosition(position + static_cast<int64_t>(used));
  ++hint;
  try {
    switch (p.Kind) {
      case TPropKind::Float: {
        Extended80 e;
        std::memcpy(e.data(), value.Extended, 10);
        p.SetFloat(object, ExtendedToDouble(e));
        break;
      }
      case TPropKind::String:
        if (p.Wide)
          p.SetWide(object, AnsiToWide(value.Text));
        else
          p.SetAnsi(object, std::string(value.Text));
        break;
      default:
        p.SetOrd(object, value.Ordinal);
        break;
    }
  } catch (const EPropertyReadError&) {
    throw;
  } catch (const foundation::Exception& e) {
    throw EPropertyReadError("Error reading " + object.ClassName() + "." + std::string(p.Name) + ": " +
                             e.what());
  }
  return true;
}

void TPSReader::ReadProperty(TPersistent& object) {
  size_t hint = 0;
  ReadProperty(object, hint);
}

void TPSReader::ReadProperty(TPersistent& object, size_t& hint) {
  char pathBytes[256];
  const uint8_t pathLength = ReadByte();
  Read(pathBytes, pathLength);
  const std::string_view path(pathBytes, pathLength);
  try {
    TPersistent* current = &object;
    std::string_view rest = path;
    // Names are short: a plain scan finds the dot sooner than the library's search call.
    auto nextDot = [](std::string_view text) {
      const auto at = std::find(text.begin(), text.end(), '.');
      return at == text.end() ? std::string_view::npos : static_cast<size_t>(at - text.begin());
    };
    size_t dot;
    while ((dot = nextDot(rest)) != std::string_view::npos) {
      const TPropInfo* p = current->ClassInfo().FindProp(rest.substr(0, dot));
      TPersistent* nested = (p && (p->Kind == TPropKind::Object || p->Kind == TPropKind::Collection))
                                ? p->GetObject(*current)
                                : nullptr;
      if (!nested) throw EReadError(kInvalidPropertyPath);
      current = nested;
      rest.remove_prefix(dot + 1);
    }
    const TPropInfo* p = current == &object ? current->ClassInfo().FindProp(rest, hint)
                                            : current->ClassInfo().FindProp(rest);
    if (!p) {
      if (!current->ReadBinaryProperty(rest, *this))
        throw EReadError("Property " + std::string(rest) + " does not exist");
      return;
    }
    if (p->ReadOnly) throw EReadError(kPropertyReadOnly);
    ReadPropValue(*current, *p);
  } catch (const EPropertyReadError&) {
    throw;
  } catch (const foundation::Exception& e) {
    throw EPropertyReadError("Error reading " + object.ClassName() + "." + std::string(path) + ": " +
                             e.what());
  }
}

int64_t TPSReader::ReadOrdinalIdent(const TPropInfo& p) {
  std::string name;
  switch (ReadValue()) {
    case TValueType::vaIdent: name = ReadStr(); break;
    case TValueType::vaFalse: name = "False"; break;
    case TValueType::vaTrue: name = "True"; break;
    case TValueType::vaNil: name = "nil"; break;
    case TValueType::vaNull: name = "Null"; break;
    default: throw EReadError(kInvalidPropertyValue);
  }
  for (size_t i = 0; i < p.EnumCount; ++i)
    if (SameText(p.EnumNames[i], name)) return static_cast<int64_t>(i);
  throw EReadError(kInvalidPropertyValue);
}

void TPSReader::ReadPropValue(TPersistent& object, const TPropInfo& p) {
  switch (p.Kind) {
    case TPropKind::Integer: {
      if (!IsIntegerTag(NextValue())) throw EReadError(kInvalidPropertyValue);
      p.SetOrd(object, ReadInteger());  // stored truncated to the property's width
      break;
    }
    case TPropKind::Char: {
      const std::string s = ReadString();
      if (s.size() > 1) throw EReadError(kInvalidPropertyValue);
      p.SetOrd(object, s.empty() ? 0 : static_cast<uint8_t>(s[0]));
      break;
    }
    case TPropKind::Boolean:
      p.SetOrd(object, ReadOrdinalIdent(p));
      break;
    case TPropKind::Enumeration:
      if (IsIntegerTag(NextValue())) {
        // An ordinal without a value name, as the writer puts it: it must fit the
        // enumeration's width.
        const int32_t v = ReadInteger();
        if (v < 0 || v >= (int32_t{1} << p.Bits)) throw EReadError(kInvalidPropertyValue);
        p.SetOrd(object, v);
      } else {
        p.SetOrd(object, ReadOrdinalIdent(p));
      }
      break;
    case TPropKind::Set: {
      CheckValue(TValueType::vaSet);
      uint32_t bits = 0;
      for (;;) {
        const std::string member = ReadStr();
        if (member.empty()) break;
        size_t i = 0;
        while (i < p.EnumCount && !SameText(p.EnumNames[i], member)) ++i;
        if (i >= p.EnumCount || i >= static_cast<size_t>(p.Bits)) throw EReadError(kInvalidPropertyValue);
        bits |= uint32_t{1} << i;
      }
      p.SetOrd(object, bits);
      break;
    }
    case TPropKind::Float:
      p.SetFloat(object, ReadFloat());
      break;
    case TPropKind::Int64: {
      const TValueType t = NextValue();
      if (!IsIntegerTag(t) && t != TValueType::vaInt64) throw EReadError(kInvalidPropertyValue);
      p.SetOrd(object, ReadInteger64());
      break;
    }
    case TPropKind::String:
      if (p.Wide)
        p.SetWide(object, ReadWideString());
      else
        p.SetAnsi(object, ReadString());
      break;
    case TPropKind::Object:
    case TPropKind::Collection: {
      const TValueType t = ReadValue();
      if (t == TValueType::vaNil) {
        if (p.ClearObject) p.ClearObject(object);
      } else if (t == TValueType::vaCollection && p.Kind == TPropKind::Collection) {
        TNXCollection* collection = p.GetCollection(object);
        if (!collection) throw EReadError(kInvalidPropertyValue);
        ReadCollection(*collection);
      } else {
        throw EReadError(kInvalidPropertyValue);
      }
      break;
    }
    case TPropKind::StringList: {
      ReadListBegin();
      std::vector<std::u16string> lines;
      while (!EndOfList()) lines.push_back(ReadWideString());
      ReadListEnd();
      p.SetLines(object, std::move(lines));
      break;
    }
  }
}

void TPSReader::ReadCollection(TNXCollection& collection) {
  NestingGuard guard(*this);
  if (!EndOfList()) collection.Clear();
  while (!EndOfList()) {
    if (IsIntegerTag(NextValue())) ReadInteger();  // a stored item order, not used
    TPersistent& item = collection.AddItem();
    ReadListBegin();
    ReadPropertyList(item);
    ReadListEnd();
  }
  ReadListEnd();
}

// ---------------------------------------------------------------------------------------
// Object parts and stream routines

void WriteClassName(TPSWriter& writer, const TPersistent& object) {
  writer.WriteString(object.ClassInfo().Name());
}

bool CheckClassName(TPSReader& reader, const TPersistent& object) {
  const std::string_view expected = object.ClassInfo().Name();
  if (reader.NextValue() != TValueType::vaString) return reader.ReadString() == expected;
  // The usual short string: compared where it lies instead of copied out first.
  char bytes[255];
  return ReadShortString(reader, bytes) == expected;
}

const TClassInfo* ReadClassOfStream(TPSReader& reader) {
  if (reader.NextValue() != TValueType::vaString) return FindClass(reader.ReadString());
  char bytes[255];
  return FindClass(ReadShortString(reader, bytes));
}

void WriteObjectProperties(TPSWriter& writer, const TPersistent& object) {
  WriteClassName(writer, object);
  writer.WriteListBegin();
  writer.WriteProperties(object);
  writer.WriteListEnd();
}

void ReadObjectProperties(TPSReader& reader, TPersistent& object) {
  if (!CheckClassName(reader, object)) return;
  reader.ReadListBegin();
  reader.ReadPropertyList(object);
  reader.ReadListEnd();
}

const TClassInfo& TPSPersistent::StaticClassInfo() {
  static const TClassInfo info("TPSPersistent", &TPersistent::StaticClassInfo(),
                               [] () -> std::unique_ptr<TPersistent> {
                                 return std::make_unique<TPSPersistent>();
                               },
                               {});
  return info;
}

void TPSPersistent::Read_Data(TPSReader& reader) { ReadObjectProperties(reader, *this); }

void TPSPersistent::Write_Data(TPSWriter& writer) const { WriteObjectProperties(writer, *this); }

void TPSPersistent::SaveToStream(foundation::TStream& stream) const {
  TPSWriter writer(stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TPSPersistent::LoadFromStream(foundation::TStream& stream) {
  stream.SetPosition(0);
  TPSReader reader(stream);
  reader.ReadSignature();
  Read_Data(reader);
}

HRESULT PersistentToStream(const TPSPersistent* object, foundation::TStream* stream) {
  if (!object || !stream) return E_FAIL;
  stream->SetSize(0);
  stream->SetPosition(0);
  TPSWriter writer(*stream);
  writer.WriteSignature();
  WriteClassName(writer, *object);
  object->Write_Data(writer);
  return S_OK;
}

HRESULT StreamToPersistent(std::unique_ptr<TPSPersistent>& object, foundation::TStream* stream) {
  object.reset();
  if (!stream || stream->Size() == 0) return E_FAIL;
  stream->SetPosition(0);
  TPSReader reader(*stream);
  reader.ReadSignature();
  const TClassInfo* info = ReadClassOfStream(reader);
  if (!info || !info->InheritsFrom(TPSPersistent::StaticClassInfo())) return E_FAIL;
  std::unique_ptr<TPersistent> created = info->CreateInstance();
  if (!created) return E_FAIL;
  object.reset(static_cast<TPSPersistent*>(created.release()));
  try {
    object->Read_Data(reader);
  } catch (...) {
    object.reset();  // no half-read object stays in use
    throw;
  }
  return S_OK;
}

}  // namespace netmsg
