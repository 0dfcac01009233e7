// Shared by the data-stream tests: fixture files, a byte builder for hand-assembled
// streams, and a dump of a tree that lists what the binary encoding stores.
#pragma once

#include "panel/data_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>

namespace panel::testing {

inline std::string DataPath(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return std::string(dir ? dir : "panel/tests/data") + "/" + name;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(DataPath("datastream_fuzz/" + name), std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream of an item-stream fixture: its first byte (the fuzz loader's number) left out.
inline std::string ItemStreamFixture(const std::string& name) {
  std::ifstream in(DataPath("item_streams_fuzz/" + name), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes.empty() ? bytes : bytes.substr(1);
}

// Bytes written by hand, field by field.
class Bytes {
 public:
  Bytes() = default;
  Bytes& u8(std::initializer_list<int> values) {
    for (int v : values) s_ += static_cast<char>(v);
    return *this;
  }
  Bytes& le32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s_ += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Bytes& le64(int64_t v) {
    for (int i = 0; i < 8; ++i) s_ += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
    return *this;
  }
  Bytes& raw(const std::string& bytes) {
    s_ += bytes;
    return *this;
  }
  // A short 8-bit text value (vaString).
  Bytes& text(const std::string& t) {
    s_ += static_cast<char>(6);
    s_ += static_cast<char>(t.size());
    s_ += t;
    return *this;
  }
  // A property name: length byte and characters, no tag.
  Bytes& name(const std::string& n) {
    s_ += static_cast<char>(n.size());
    s_ += n;
    return *this;
  }
  const std::string& str() const { return s_; }
  size_t size() const { return s_.size(); }

 private:
  std::string s_;
};

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

inline std::string HexOf(const TDSMemoryStream& ms) {
  return Hex(std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size())));
}

inline std::string Content(const TDSMemoryStream& ms) {
  return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

inline void SetContent(TDSMemoryStream& ms, const std::string& bytes) {
  ms.SetBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

template <class T>
std::string Saved(T& object) {
  TDSMemoryStream ms;
  object.SaveToStream(ms);
  return Content(ms);
}

template <class T>
void LoadBytes(T& object, const std::string& bytes) {
  TDSMemoryStream ms;
  SetContent(ms, bytes);
  object.LoadFromStream(ms);
}

inline std::string Utf16Hex(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return Hex(bytes);
}

// What the binary encoding stores of a record: number, flag, GUID text and, per group,
// its id and its items' stored fields. A picture's extension is listed as the bytes the
// encoding keeps of it (its first n bytes of UTF-16).
inline std::string DumpStored(const TDataStreamList& record) {
  std::ostringstream out;
  out << "record " << record.RecordNo << (record.Different ? " different " : " ") << record.GuidStr() << "\n";
  for (const auto& group : record.List()) {
    out << " group " << group->GroupID << "\n";
    for (const auto& item : group->List()) {
      if (const auto* e = dynamic_cast<const TEepromData*>(item.get())) {
        out << "  eeprom " << e->EepromAreDifferent << " temp " << HexOf(e->TempFileData()) << "file "
            << HexOf(e->FileData()) << "device " << HexOf(e->DeviceData()) << "\n";
      } else if (const auto* x = dynamic_cast<const TExtraData*>(item.get())) {
        out << "  extra " << HexOf(x->Data()) << "\n";
      } else if (const auto* p = dynamic_cast<const TPictureData*>(item.get())) {
        const std::u16string& ext = p->Picture.Extension();
        out << "  picture ext " << ext.size() << ": " << Utf16Hex(ext).substr(0, ext.size() * 3) << "name "
            << Utf16Hex(p->Name) << "data " << Hex(std::string(p->Picture.SavedData().begin(), p->Picture.SavedData().end()))
            << "\n";
      } else if (const auto* t = dynamic_cast<const TTextData*>(item.get())) {
        out << "  text " << Utf16Hex(t->TextList.Text()) << "\n";
      } else if (const auto* a = dynamic_cast<const TAddressRange*>(item.get())) {
        out << "  range " << a->RangeStart << ".." << a->RangeEnd << " bits " << int{a->BitsUsed} << " blocks "
            << a->LoBlockCounterId << "," << a->HiBlockCounterId << " msg " << a->MsgID << " label " << a->LabelType
            << "\n";
      }
    }
  }
  return out.str();
}

inline std::string DumpStored(const TRecordTypeGroupList& image) {
  std::ostringstream out;
  for (const auto& recordType : image.List()) {
    out << "type " << recordType->RecordType << (recordType->Different ? " different" : "") << "\n";
    for (const auto& record : recordType->List()) out << DumpStored(*record);
  }
  return out.str();
}

}  // namespace panel::testing
