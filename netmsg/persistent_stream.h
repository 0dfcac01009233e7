// The persistent stream: a "TPF0" signature followed by an object's class name and its
// published properties as tagged values. Every streamable class carries a class info
// (name, parent, factory, property table); the writer and reader walk that table.
// Message families declare their classes with the macros of published_properties.h.
#pragma once

#include "foundation/streams.h"
#include "netmsg/stream_errors.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace netmsg {

class TPersistent;
class TPSWriter;
class TPSReader;
class TNXCollection;
class TNXMemoryStream;

// Value tags of the stream.
enum class TValueType : uint8_t {
  vaNull = 0x00, vaList = 0x01, vaInt8 = 0x02, vaInt16 = 0x03, vaInt32 = 0x04,
  vaExtended = 0x05, vaString = 0x06, vaIdent = 0x07, vaFalse = 0x08, vaTrue = 0x09,
  vaBinary = 0x0A, vaSet = 0x0B, vaLString = 0x0C, vaNil = 0x0D, vaCollection = 0x0E,
  vaSingle = 0x0F, vaCurrency = 0x10, vaDate = 0x11, vaWString = 0x12, vaInt64 = 0x13,
  vaUTF8String = 0x14, vaDouble = 0x15,
};

enum class TPropKind : uint8_t {
  Integer, Char, Boolean, Enumeration, Set, Float, Int64, String, Object, Collection,
  StringList,  // a list of UTF-16 texts: vaList, one text value per line, vaNull
};

// One published property: name, kind and type-erased access. Built by the MakeProp
// templates of published_properties.h, never by hand.
struct TPropInfo {
  std::string_view Name;
  TPropKind Kind = TPropKind::Integer;
  uint8_t Bits = 32;     // integer width, enumeration width, set storage width
  bool Signed = false;   // integers
  bool Wide = false;     // strings: UTF-16 text instead of 8-bit text
  const std::string_view* EnumNames = nullptr;  // enumerations and the members of sets
  size_t EnumCount = 0;
  // Ordinal kinds (integer, character, Boolean, enumeration, set, 64-bit integer).
  int64_t (*GetOrd)(const TPersistent&) = nullptr;
  void (*SetOrd)(TPersistent&, int64_t) = nullptr;
  double (*GetFloat)(const TPersistent&) = nullptr;
  void (*SetFloat)(TPersistent&, double) = nullptr;
  std::string (*GetAnsi)(const TPersistent&) = nullptr;
  void (*SetAnsi)(TPersistent&, std::string) = nullptr;
  // The 8-bit text where the object keeps it (a field, or a getter giving a reference):
  // the writer looks at it in place instead of copying it first. Null otherwise.
  std::string_view (*ViewAnsi)(const TPersistent&) = nullptr;
  std::u16string (*GetWide)(const TPersistent&) = nullptr;
  void (*SetWide)(TPersistent&, std::u16string) = nullptr;
  // Objects: the nested object (nullptr when nil) and clearing the reference.
  TPersistent* (*GetObject)(const TPersistent&) = nullptr;
  void (*ClearObject)(TPersistent&) = nullptr;
  TNXCollection* (*GetCollection)(const TPersistent&) = nullptr;
  // Text lists (StringList): written only when they hold a line.
  std::vector<std::u16string> (*GetLines)(const TPersistent&) = nullptr;
  void (*SetLines)(TPersistent&, std::vector<std::u16string>) = nullptr;
  // Copies the value from a source of the declaring class (Assign).
  void (*Copy)(TPersistent& target, const TPersistent& source) = nullptr;
  bool ReadOnly = false;
  // A declared default of an ordinal property (integer, character, Boolean, enumeration,
  // set): the writer leaves the property out while it holds that value. Opted into per
  // property (NX_PROP_DEFAULT); a property without one is always written.
  bool HasDefault = false;
  int64_t Default = 0;
};

// What the class registry knows of a class.
class TClassInfo {
 public:
  using Factory = std::unique_ptr<TPersistent> (*)();
  TClassInfo(std::string_view name, const TClassInfo* parent, Factory create,
             std::vector<TPropInfo> ownProps);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  std::string_view Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  std::unique_ptr<TPersistent> CreateInstance() const;
  // Properties declared by this class itself (also those it republishes).
  const std::vector<TPropInfo>& OwnProps() const { return ownProps_; }
  // The streaming table: the root's properties first, then each descendant's; a
  // republished name keeps its ancestor's place with the descendant's type.
  const std::vector<const TPropInfo*>& Props() const { return props_; }
  const TPropInfo* FindProp(std::string_view name) const;  // letter case ignored
  // The same answer, trying the table's entry at `hint` first (properties mostly come in
  // streaming order); `hint` becomes the place after the one found.
  const TPropInfo* FindProp(std::string_view name, size_t& hint) const;
  bool InheritsFrom(const TClassInfo& other) const;

 private:
  std::string_view name_;
  const TClassInfo* parent_;
  Factory create_;
  std::vector<TPropInfo> ownProps_;
  std::vector<const TPropInfo*> props_;
};

// Root of every streamable class.
class TPersistent {
 public:
  TPersistent() = default;
  virtual ~TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  std::string ClassName() const { return std::string(ClassInfo().Name()); }
  bool InheritsFrom(const TClassInfo& info) const { return ClassInfo().InheritsFrom(info); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClassInfo()); }

  // Copies, for every class level of this object that the source also has, that level's
  // published properties, then calls AssignData. Raises foundation::EConvertError
  // ("Cannot assign a %s to a %s") when the two share no level with properties.
  virtual void Assign(const TPersistent& source);

  // Data outside the property table that Assign copies (owned streams, hidden fields).
  // An override calls its parent's first, then copies its own when the source is of its class.
  virtual void AssignData(const TPersistent& source) {}

  // Binary properties declared by the class, written after the published properties as
  // name, vaBinary, 4-byte length and bytes.
  virtual void WriteBinaryProperties(TPSWriter& writer) const {}
  // Offered a record whose name is no published property; false when not taken.
  virtual bool ReadBinaryProperty(std::string_view name, TPSReader& reader) { return false; }

 protected:
  // Copies the published properties of the levels below `after` (all levels when null).
  void AssignPublished(const TPersistent& source, const TClassInfo* after);
};

// Writes the stream format to any foundation stream at its position.
class TPSWriter {
 public:
  // Collected: the bytes gather in the writer and go to the stream in pieces of up to
  // kCollectedBytes (a message's stream is a few hundred bytes of small records, and each
  // write to the stream costs more than its bytes). Stream() and Flush() hand on what was
  // collected, so the stream is as written whenever it is looked at through the writer; a
  // collecting writer is for code that reaches the stream only through it.
  enum class Mode { Direct, Collected };
  explicit TPSWriter(foundation::TStream& stream, Mode mode = Mode::Direct);
  virtual ~TPSWriter();
  TPSWriter(const TPSWriter&) = delete;
  TPSWriter& operator=(const TPSWriter&) = delete;
  foundation::TStream& Stream() {
    Flush();
    return stream_;
  }
  // Hands what was collected to the stream (raises what the stream's write raises).
  void Flush() {
    if (collectedSize_ != 0) FlushCollected();
  }

  void Write(const void* buffer, int64_t count) {
    if (collecting_ && count > 0 && static_cast<uint64_t>(count) <= kCollectedBytes - collectedSize_) {
      std::memcpy(collected_ + collectedSize_, buffer, static_cast<size_t>(count));
      collectedSize_ += static_cast<size_t>(count);
      return;
    }
    WriteOut(buffer, count);
  }
  void WriteByte(uint8_t b) { Write(&b, 1); }
  void WriteValue(TValueType value) { WriteByte(static_cast<uint8_t>(value)); }
  void WriteSignature();
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }
  // Smallest of vaInt8, vaInt16, vaInt32.
  void WriteInteger(int32_t value);
  // The integer encoding when the value fits 32 bits, else vaInt64.
  void WriteInteger64(int64_t value);
  void WriteFloat(double value);  // vaExtended
  // A string value of 8-bit text (read through the ANSI code page) or of UTF-16 text:
  // vaUTF8String, vaLString, vaString or vaWString by the string-tag rule.
  void WriteString(std::string_view ansi);
  void WriteWideString(std::u16string_view text);
  // Length byte and UTF-8 bytes (cut to 255), no tag: property names, identifiers.
  void WriteStr(std::string_view utf8);
  void WriteIdent(std::string_view name);
  void WriteBinary(std::string_view name, const void* data, uint32_t count);
  // Property records of every written property of `object`, names prefixed by `prefix`.
  void WriteProperties(const TPersistent& object, const std::string& prefix = {});

 private:
  static constexpr size_t kCollectedBytes = 2048;
  void WriteProperty(const TPersistent& object, const TPropInfo& prop, const std::string& prefix);
  void WriteCollection(const TNXCollection& collection);
  void WriteOut(const void* buffer, int64_t count);
  // Room for a record of up to `count` bytes at the end of what was collected (null when
  // not collecting), and the record's bytes, put in place there or written.
  uint8_t* RecordRoom(size_t count) {
    if (!collecting_ || count > kCollectedBytes) return nullptr;
    if (kCollectedBytes - collectedSize_ < count) Flush();
    return collected_ + collectedSize_;
  }
  void PutRecord(const uint8_t* data, int64_t count) {
    if (collecting_ && data == collected_ + collectedSize_) {
      collectedSize_ += static_cast<size_t>(count);  // put together in place
      return;
    }
    Write(data, count);
  }
  void FlushCollected();
  foundation::TStream& stream_;
  // The stream itself when it is a plain memory stream: its bytes are then appended
  // directly, with the same result.
  TNXMemoryStream* memory_ = nullptr;
  std::string prefix_;  // path of the object whose binary properties are being written
  bool collecting_ = false;
  int unwinding_ = 0;  // exceptions under way when the writer was made
  size_t collectedSize_ = 0;
  uint8_t collected_[kCollectedBytes];
};

// Reads the stream format from any foundation stream at its position. Every count and
// length taken from the stream is checked against the bytes left before anything is
// allocated; a stream that ends early raises EReadError ("Stream read error").
class TPSReader {
 public:
  explicit TPSReader(foundation::TStream& stream);
  virtual ~TPSReader() = default;
  foundation::TStream& Stream() { return stream_; }
  int64_t Position() const { return stream_.Position(); }
  int64_t BytesLeft() const;

  void Read(void* buffer, int64_t count);
  uint8_t ReadByte();
  TValueType ReadValue() { return static_cast<TValueType>(ReadByte()); }
  TValueType NextValue();
  void CheckValue(TValueType expected);  // "Invalid property value" when another tag follows
  void ReadSignature();                  // "Invalid stream format" when not "TPF0"
  bool EndOfList() { return NextValue() == TValueType::vaNull; }
  void ReadListBegin() { CheckValue(TValueType::vaList); }
  void ReadListEnd() { CheckValue(TValueType::vaNull); }
  int32_t ReadInteger();   // vaInt8, vaInt16, vaInt32
  int64_t ReadInteger64(); // those and vaInt64
  double ReadFloat();      // vaExtended, vaDouble and every integer tag
  std::string ReadString();         // as 8-bit text
  std::u16string ReadWideString();  // as UTF-16 text
  std::string ReadStr();            // length byte and bytes
  // A length read from the stream, refused unless that many bytes are left.
  void CheckLength(uint64_t count) const;

  // Property records until vaNull (not consumed).
  void ReadPropertyList(TPersistent& object);
  void ReadProperty(TPersistent& object);

  // Nesting of objects read through lists and collections, bounded so that a hostile
  // stream cannot exhaust the call stack.
  class NestingGuard {
   public:
    explicit NestingGuard(TPSReader& reader);
    ~NestingGuard() { --reader_.depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
   private:
    TPSReader& reader_;
  };
  static constexpr int kMaxNesting = 32;

 private:
  void ReadProperty(TPersistent& object, size_t& hint);
  bool ReadExpectedRecord(TPersistent& object, const std::vector<const TPropInfo*>& props,
                          size_t& hint);
  void ReadPropValue(TPersistent& object, const TPropInfo& prop);
  int64_t ReadOrdinalIdent(const TPropInfo& prop);
  void ReadCollection(TNXCollection& collection);
  foundation::TStream& stream_;
  // The stream itself when it is a plain memory stream: its bytes are then read directly,
  // with the same bounds and the same position afterwards.
  TNXMemoryStream* memory_ = nullptr;
  int depth_ = 0;
};

// ---- Records in the writer's own form, looked at without an object ----------------------
// A reader of a memory stream takes such a record where it lies; what is taken here is
// exactly what it takes, and sets the same value.

// The value of a record taken: ordinal kinds in Ordinal (before the setter's truncation to
// the property's width), Float as the 10 bytes of its extended value at Extended, String
// and Char in Text (the bytes in the stream).
struct TWrittenValue {
  int64_t Ordinal = 0;
  const uint8_t* Extended = nullptr;
  std::string_view Text;
};
// The length of the property record at `at` (`left` bytes there) when it is property `p`
// (not read-only), named exactly as its table names it, with a value of the form the writer
// gives it; 0 for anything else.
size_t TakeWrittenRecord(const TPropInfo& p, const uint8_t* at, size_t left, TWrittenValue& value);
// The length (with its tag) of an integer value at `v` of any integer form, vaInt64 among
// them, as ReadInteger64 reads it; 0 when there is none or it is cut.
size_t TakeInteger64(const uint8_t* v, size_t left, int64_t& value);

class TWrittenRecordSink {
 public:
  virtual ~TWrittenRecordSink() = default;
  // A record taken; false stops the look (the sink cannot vouch for the value).
  virtual bool Take(const TPropInfo& p, const TWrittenValue& value) = 0;
};
// Looks at the property records of an object of class `info` from `at` to the vaNull that
// ends them, when every one of them is a property further on in the class's table than the
// one before (the writer's order, which leaves out properties at their defaults) in the
// writer's own form, so that a reader sets exactly those values: the place of that vaNull.
// 0 as soon as one is not, or the bytes end first (a reader may still read such a list;
// only reading it tells).
size_t ScanWrittenPropertyList(const TClassInfo& info, const uint8_t* data, size_t size, size_t at,
                               TWrittenRecordSink& sink);

// Root of the program's streamable objects that are not messages.
class TPSPersistent : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // Default object part: class name, vaList, property records, vaNull. A class name that
  // differs from the object's ends the read quietly after the name.
  virtual void Read_Data(TPSReader& reader);
  virtual void Write_Data(TPSWriter& writer) const;
  // Signature and object part at the stream's position.
  virtual void SaveToStream(foundation::TStream& stream) const;
  // From position 0: signature, then the object part.
  virtual void LoadFromStream(foundation::TStream& stream);
};

// Class name as a string value; the first copy in front of an object part.
void WriteClassName(TPSWriter& writer, const TPersistent& object);
// Reads a string value and tells whether it is the object's class name.
bool CheckClassName(TPSReader& reader, const TPersistent& object);
// Class name, vaList, property records, vaNull / the reverse (stops quietly after a
// class name that is not the object's).
void WriteObjectProperties(TPSWriter& writer, const TPersistent& object);
void ReadObjectProperties(TPSReader& reader, TPersistent& object);

// Writes the signature, the class name and the object part into an emptied stream.
HRESULT PersistentToStream(const TPSPersistent* object, foundation::TStream* stream);
// Rebuilds an object from such a stream by its registered class name. The target is freed
// first; on E_FAIL and on a read error it stays empty (read errors are raised).
HRESULT StreamToPersistent(std::unique_ptr<TPSPersistent>& object, foundation::TStream* stream);

// Class registry: exact class names, looked up with letter case ignored.
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);
// Every registered class, in name order.
std::vector<const TClassInfo*> RegisteredClasses();

// 8-bit text of the stream's ANSI code page (Windows-1252, every byte a character of its
// own so that 8-bit text survives a trip through UTF-16 unchanged).
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view text);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view utf8);

}  // namespace netmsg
