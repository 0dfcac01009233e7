// The memory stream in which messages keep their binary parts and in which serialized
// messages travel, with byte, word, GUID and compact-number routines.
#pragma once

#include "foundation/streams.h"
#include "platform/guid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netmsg {

class TNXMemoryStream : public foundation::TStream {
 public:
  TNXMemoryStream() : TNXMemoryStream(0, false) {}
  TNXMemoryStream(uint32_t initCap, bool useGlobalAllocation);
  ~TNXMemoryStream() override = default;

  // foundation::TStream
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  int64_t Capacity() const { return capacity_; }
  void SetCapacity(int64_t capacity);
  void Clear();
  bool Empty() const { return data_.empty(); }
  bool UseGlobalAllocation() const { return useGlobalAllocation_; }
  int64_t BytesLeft() const { return position_ < Size() ? Size() - position_ : 0; }

  // Saves the position as the bookmark; returns the bookmark it replaces.
  int32_t BookMark();
  void BookMarkGoto() { SetPosition(bookMark_); }

  // Missing bytes of a short read count as 0.
  uint8_t ReadByte();
  void WriteByte(uint8_t value);
  uint16_t ReadWord();  // least significant byte first
  void WriteWord(uint16_t value);
  uint32_t ReadDWord();
  void WriteDWord(uint32_t value);
  // Most significant byte first: the byte order of the panels' protocols.
  uint16_t ReadWordFromLittleEndian();
  void WriteWordToLittleEndian(uint16_t value);
  uint32_t ReadDWordFromLittleEndian();
  void WriteDWordToLittleEndian(uint32_t value);
  platform::Guid ReadGuidFromLittleEndian();
  void WriteGuidToLittleEndian(const platform::Guid& value);
  // Compact number: one byte below 128, else two bytes (high byte with bit 7 set, then
  // the low byte); bit 15 of the value does not travel.
  uint16_t ReadHCValue();
  void WriteHCValue(uint16_t value);

  // Overwrites every byte with `value` from the start.
  void Initialize(uint8_t value);
  // The byte at `index`; the position ends just after it. Raises ERangeError outside 0..Size-1.
  uint8_t GetItem(int64_t index);
  void SetItem(int64_t index, uint8_t value);

  // Binary-property handlers: the payload is a 4-byte size and the bytes.
  void ReadProperty(foundation::TStream& source);
  void WriteProperty(foundation::TStream& target) const;
  bool ShouldWriteProperty() const { return !data_.empty(); }

  // Replaces the content with `bytes` (position 0).
  void Assign(const std::vector<uint8_t>& bytes);
  void CopyBytesFrom(const TNXMemoryStream& source);  // whole content, position 0

 private:
  void Grow(int64_t needed);
  void RangeCheck(int64_t index) const;

  std::vector<uint8_t> data_;
  int64_t position_ = 0;
  int64_t capacity_ = 0;
  bool useGlobalAllocation_ = false;
  int32_t bookMark_ = 0;
};

// Byte routines on arrays, streams and texts (texts are 8-bit).
void ByteArrayToStream(const std::vector<uint8_t>& bytes, TNXMemoryStream* stream);
void StreamToByteArray(TNXMemoryStream* stream, std::vector<uint8_t>& bytes);
void WriteBytesAt(const std::vector<uint8_t>& bytes, TNXMemoryStream* stream, int64_t offset,
                  int64_t count);
void ReadBytesAt(TNXMemoryStream* stream, std::vector<uint8_t>& bytes, int64_t offset,
                 int64_t count);
std::string IntToZeroPaddedText(int64_t value, int width);
std::string ZeroPadLeft(const std::string& text, int width);
std::string BytesToDecimalText(const uint8_t (&bytes)[8], int n, bool reverse);
std::string BytesToHexMasked(const uint8_t (&bytes)[8], uint16_t mask);
bool IsBitSet(uint32_t value, uint8_t bit);
uint8_t HexDigitsToByte(const std::string& text);
uint16_t HexToWord(const std::string& text);
// Hex pairs to bytes; an odd length raises foundation::Exception, a pair that is not
// hexadecimal raises foundation::EConvertError.
void MsgUUDecode(const std::string& text, TNXMemoryStream* stream);
// A 4-byte length (least significant first) and that many UTF-8 bytes; empty text when
// the stream holds less.
std::string ReadSizedUTF8Text(TNXMemoryStream* stream);

}  // namespace netmsg
