// INI text held in a caller-owned stream: loaded at construction, read and written by
// section and key in memory, written back whole by UpdateStream. Texts are UTF-8 inside;
// the stream is decoded by its byte-order mark (UTF-8, UTF-16 LE/BE) or, without one, in
// the ANSI code page, and written back in the ANSI code page without a mark unless
// SetWriteUtf8 asks for UTF-8 with a mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/format_settings.h"

namespace foundation {

class TStream;

// A chained hash table of keys to line indexes.
class TSStringHash {
 public:
  explicit TSStringHash(uint32_t Size);
  virtual ~TSStringHash();
  TSStringHash(const TSStringHash&) = delete;
  TSStringHash& operator=(const TSStringHash&) = delete;

  // Puts a new item at the head of the key's chain (an existing one is not looked for).
  void Add(const std::string& Key, int32_t Value);
  // The value of the first item with exactly that key, or -1.
  int32_t ValueOf(const std::string& Key) const;
  bool Modify(const std::string& Key, int32_t Value);
  void Remove(const std::string& Key);
  void Clear();
  virtual uint32_t HashKey(const std::string& Key) const;

 private:
  struct TSHashItem {
    TSHashItem* Next;
    std::string Key;
    int32_t Value;
  };
  TSHashItem** Find(const std::string& Key) const;
  std::vector<TSHashItem*> Buckets;
};

// A list of lines with hashed look-ups of whole lines and of names ("name=value").
// The hashes are rebuilt lazily after any change; a key held by several lines resolves to
// the last of them.
class TSHashedStringList {
 public:
  TSHashedStringList() = default;
  ~TSHashedStringList();

  int Count() const { return static_cast<int>(FItems.size()); }
  // Raise EListError for a position outside the list.
  const std::string& Get(int Index) const;
  void Put(int Index, const std::string& S);
  int Add(const std::string& S);
  void Insert(int Index, const std::string& S);
  void Delete(int Index);
  void Clear();
  int IndexOf(const std::string& S) const;
  int IndexOfName(const std::string& Name) const;
  // The text before the first "=" (empty for a line without "=") and after it.
  std::string Names(int Index) const;
  std::string ValueFromIndex(int Index) const;
  const std::vector<std::string>& Strings() const { return FItems; }

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

 private:
  void Changed();
  std::string KeyOf(const std::string& s) const;

  std::vector<std::string> FItems;
  bool FCaseSensitive = false;
  mutable std::unique_ptr<TSStringHash> FValueHash;
  mutable std::unique_ptr<TSStringHash> FNameHash;
  mutable bool FValueHashValid = false;
  mutable bool FNameHashValid = false;
};

using TStringList = std::vector<std::string>;

// One entry of ReadSections: a section's name with the section's line list attached. The
// list stays the INI object's; it lives until the section is erased or the whole content
// is replaced (Clear, SetStrings, ChangeStream with reload, the object's end).
struct TSectionEntry {
  std::string Name;
  TSHashedStringList* Lines = nullptr;
  friend bool operator==(const TSectionEntry&, const TSectionEntry&) = default;
};
using TSectionList = std::vector<TSectionEntry>;

// Typed reads and writes over abstract string access.
class TCustomIniStream {
 public:
  explicit TCustomIniStream(TStream* Stream);
  virtual ~TCustomIniStream() = default;
  TCustomIniStream(const TCustomIniStream&) = delete;
  TCustomIniStream& operator=(const TCustomIniStream&) = delete;

  TStream* Stream() const { return FStream; }

  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) = 0;
  virtual std::string ReadStringEx(int SectionIndex, const std::string& Ident, const std::string& Default) = 0;
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
  virtual void WriteStringEx(int SectionIndex, const std::string& Ident, const std::string& Value) = 0;

  virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  virtual int32_t ReadIntegerEx(int SectionIndex, const std::string& Ident, int32_t Default);
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  virtual void WriteIntegerEx(int SectionIndex, const std::string& Ident, int32_t Value);
  virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  virtual bool ReadBoolEx(int SectionIndex, const std::string& Ident, bool Default);
  virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  virtual void WriteBoolEx(int SectionIndex, const std::string& Ident, bool Value);
  virtual int64_t ReadBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value);
  virtual int64_t ReadBinaryStreamEx(int SectionIndex, const std::string& Ident, TStream& Value);
  virtual DateTime ReadDate(const std::string& Section, const std::string& Ident, DateTime Default);
  virtual DateTime ReadDateEx(int SectionIndex, const std::string& Ident, DateTime Default);
  virtual DateTime ReadDateTime(const std::string& Section, const std::string& Ident, DateTime Default);
  virtual DateTime ReadDateTimeEx(int SectionIndex, const std::string& Ident, DateTime Default);
  virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
  virtual double ReadFloatEx(int SectionIndex, const std::string& Ident, double Default);
  virtual DateTime ReadTime(const std::string& Section, const std::string& Ident, DateTime Default);
  virtual DateTime ReadTimeEx(int SectionIndex, const std::string& Ident, DateTime Default);
  virtual void WriteBinaryStream(const std::string& Section, const std::string& Ident, TStream& Value);
  virtual void WriteBinaryStreamEx(int SectionIndex, const std::string& Ident, TStream& Value);
  virtual void WriteDate(const std::string& Section, const std::string& Ident, DateTime Value);
  virtual void WriteDateEx(int SectionIndex, const std::string& Ident, DateTime Value);
  virtual void WriteDateTime(const std::string& Section, const std::string& Ident, DateTime Value);
  virtual void WriteDateTimeEx(int SectionIndex, const std::string& Ident, DateTime Value);
  virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
  virtual void WriteFloatEx(int SectionIndex, const std::string& Ident, double Value);
  virtual void WriteTime(const std::string& Section, const std::string& Ident, DateTime Value);
  virtual void WriteTimeEx(int SectionIndex, const std::string& Ident, DateTime Value);

  // Clears Strings; adds the name of each line of the section; the section's index or -1.
  virtual int ReadSection(const std::string& Section, TStringList& Strings) = 0;
  // Strings becomes the sections in file order, each with its line list.
  virtual void ReadSections(TSectionList& Strings) = 0;
  virtual void ReadSectionValues(const std::string& Section, TStringList& Strings) = 0;
  virtual void EraseSection(const std::string& Section) = 0;
  virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
  virtual void UpdateStream() = 0;

  // An existing but empty section counts as absent.
  bool SectionExists(const std::string& Section);
  // The section's index (also when empty) or -1.
  int SectionExistsEx(const std::string& Section);
  bool ValueExists(const std::string& Section, const std::string& Ident);

 protected:
  TFormatSettings FS;
  TStream* FStream;
};

class TMemIniStream : public TCustomIniStream {
 public:
  // Loads the stream's text from its position (the stream may be null).
  explicit TMemIniStream(TStream* Stream);
  ~TMemIniStream() override;

  void Clear();
  void ChangeStream(TStream* aStream, bool Reload);
  void SetStrings(const TStringList& List);
  void GetStrings(TStringList& List) const;
  void UpdateStream() override;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
  std::string ReadStringEx(int SectionIndex, const std::string& Ident, const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void WriteStringEx(int SectionIndex, const std::string& Ident, const std::string& Value) override;
  int CreateSection(const std::string& Section);
  int ReadSection(const std::string& Section, TStringList& Strings) override;
  void ReadSections(TSectionList& Strings) override;
  void ReadSectionValues(const std::string& Section, TStringList& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void ReplaceSectionName(const std::string& Section, const std::string& NewSection);
  void ReplaceIdent(const std::string& Section, const std::string& Ident, const std::string& NewIdent);

  bool CaseSensitive() const { return FSections.CaseSensitive(); }
  void SetCaseSensitive(bool Value);
  // UpdateStream writes UTF-8 with a byte-order mark instead of the ANSI code page, so
  // texts outside the code page survive.
  bool WriteUtf8() const { return FWriteUtf8; }
  void SetWriteUtf8(bool Value) { FWriteUtf8 = Value; }

  // The section names (file order) and each section's lines.
  const TSHashedStringList& Sections() const { return FSections; }
  const TSHashedStringList& SectionLines(int SectionIndex) const;

 private:
  void LoadValues();
  TSHashedStringList& Lines(int SectionIndex);

  TSHashedStringList FSections;
  std::vector<std::unique_ptr<TSHashedStringList>> FSectionLines;  // parallel to FSections
  bool FWriteUtf8 = false;
};

// Decodes the bytes of a text file: a byte-order mark selects UTF-8 or UTF-16 (LE/BE)
// and is skipped; without one the bytes are read in the ANSI code page. A character 0
// ends the text.
std::string DecodeTextBytes(std::string_view bytes);

}  // namespace foundation
