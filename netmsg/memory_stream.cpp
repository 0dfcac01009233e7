/*
 * A growable byte buffer with a read and write position, and helpers that turn numbers, GUIDs and
 * texts into bytes and back. The bytes live in data_, whose size is the stream's size; capacity_
 * is the stream's own figure and may be smaller than the vector's real room. The number methods
 * all go through Read and Write, which move position_. Read may return fewer bytes than asked for
 * without an error, so the number readers start from zeroed buffers.
 */
#include "netmsg/memory_stream.h"

#include "netmsg/stream_errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace netmsg {

namespace {

constexpr int64_t kGlobalBlock = 8192;
constexpr const char* kOutOfMemory = "Out of memory while expanding memory stream";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// useGlobalAllocation_ is set before SetCapacity runs, since the rounding there depends on it.
TNXMemoryStream::TNXMemoryStream(uint32_t initCap, bool useGlobalAllocation)
    : useGlobalAllocation_(useGlobalAllocation) {
  SetCapacity(initCap);
}

// The capacity never falls below Size, so this cannot cut data. Block rounding makes 1 into 8192
// and 8193 into 16384, but a capacity equal to Size is taken as it is.
void TNXMemoryStream::SetCapacity(int64_t capacity) {
  if (capacity < Size()) capacity = Size();
  // The global-heap variant hands out whole blocks of 8192 bytes.
  if (useGlobalAllocation_ && capacity > 0 && capacity != Size())
    capacity = (capacity + kGlobalBlock - 1) / kGlobalBlock * kGlobalBlock;
  if (capacity == capacity_) return;
  try {
    // Only an empty stream gets here, as the capacity is at least Size. The swap really frees the
    // memory, which clear() need not do; any other lower capacity changes just the figure.
    if (capacity == 0) {
      std::vector<uint8_t>().swap(data_);
    } else if (capacity > static_cast<int64_t>(data_.capacity())) {
      // The bytes' room at least doubles (the stream's Capacity stays as asked), so that a
      // stream written piece by piece is moved a few times, not on every write.
      data_.reserve(std::max(static_cast<size_t>(capacity), 2 * data_.capacity()));
    }
  } catch (const std::bad_alloc&) {
    throw foundation::EStreamError(kOutOfMemory);
  } catch (const std::length_error&) {
    throw foundation::EStreamError(kOutOfMemory);
  }
  // Set last, so a failed allocation leaves the old figure.
  capacity_ = capacity;
}

void TNXMemoryStream::Grow(int64_t needed) {
  if (needed > capacity_) SetCapacity(needed);
}

// New bytes are zero. The position stays unless it would lie past the new end, and shrinking keeps
// the capacity.
void TNXMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  const int64_t oldPosition = position_;
  Grow(size);
  try {
    data_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw foundation::EStreamError(kOutOfMemory);
  } catch (const std::length_error&) {
    throw foundation::EStreamError(kOutOfMemory);
  }
  if (oldPosition > size) position_ = size;
}

void TNXMemoryStream::Clear() {
  // Unlike SetSize(0), this gives the memory back.
  std::vector<uint8_t>().swap(data_);
  position_ = 0;
  capacity_ = 0;
}

int64_t TNXMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  // A read across the end is cut: at position 8 of 10 bytes, a request for 4 returns 2.
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TNXMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Writing at the end appends; anywhere else it overwrites and, where needed, lengthens the
  // stream.
  const int64_t end = position_ + count;
  if (position_ == Size()) {
    // Appending: the bytes go in once, not zeroed first and then copied over. Where the
    // bytes' room holds them already the capacity just follows the write, as SetCapacity
    // would set it (most writes are of a few bytes).
    if (end > capacity_) {
      // The global variant always goes through Grow, so that its capacity stays in whole blocks.
      if (!useGlobalAllocation_ && end <= static_cast<int64_t>(data_.capacity()))
        capacity_ = end;
      else
        Grow(end);
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    try {
      // The few bytes of a tag, a number or a name are pushed one by one: the room is there
      // (Grow keeps the vector's room at least the capacity), and the library's range insert
      // costs more than the bytes. Serializing an event list writes mostly such pieces.
      if (count == 1) {
        data_.push_back(bytes[0]);
      } else if (count <= 16) {
        const size_t old = data_.size();
        // The resize makes room within the reserved memory, and the data pointer is taken after it
        // because a resize may move the bytes.
        data_.resize(old + static_cast<size_t>(count));
        uint8_t* out = data_.data() + old;
        for (int64_t i = 0; i < count; ++i) out[i] = bytes[i];
      } else {
        data_.insert(data_.end(), bytes, bytes + count);
      }
    } catch (const std::bad_alloc&) {
      throw foundation::EStreamError(kOutOfMemory);
    } catch (const std::length_error&) {
      throw foundation::EStreamError(kOutOfMemory);
    }
    // The position moves only once the bytes are in, so a failed append leaves it where it was.
    position_ = end;
    return count;
  }
  // With 10 bytes and position 8, writing 4 lengthens the stream to 12; the first two bytes
  // replace old ones.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

// Marks the present position and returns the mark before it, so a caller can save and later
// compare the two.
int32_t TNXMemoryStream::BookMark() {
  const int32_t previous = bookMark_;
  bookMark_ = static_cast<int32_t>(position_);
  return previous;
}

// At the end of the stream this returns 0, which looks the same as a stored zero byte.
uint8_t TNXMemoryStream::ReadByte() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

void TNXMemoryStream::WriteByte(uint8_t value) { Write(&value, 1); }

// Least significant byte first: 34 12 reads as 0x1234. If only 34 is left, the missing high byte
// counts as 0 and the result is 0x0034.
uint16_t TNXMemoryStream::ReadWord() {
  uint8_t b[2] = {};
  Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void TNXMemoryStream::WriteWord(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Write(b, 2);
}

uint32_t TNXMemoryStream::ReadDWord() {
  uint8_t b[4] = {};
  Read(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The shifts fix the byte order whatever the host's is: 0x12345678 goes out as 78 56 34 12.
void TNXMemoryStream::WriteDWord(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Write(b, 4);
}

// Takes the most significant byte first, the reverse of ReadWord: 12 34 reads as 0x1234. A lone 12
// at the end gives 0x1200.
uint16_t TNXMemoryStream::ReadWordFromLittleEndian() {
  uint8_t b[2] = {};
  Read(b, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

// Puts the most significant byte first, so 0x1234 goes out as 12 34. The pair with
// ReadWordFromLittleEndian must stay in step.
void TNXMemoryStream::WriteWordToLittleEndian(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Write(b, 2);
}

uint32_t TNXMemoryStream::ReadDWordFromLittleEndian() {
  uint8_t b[4] = {};
  Read(b, 4);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

// The same order for four bytes: 0x12345678 goes out as 12 34 56 78.
void TNXMemoryStream::WriteDWordToLittleEndian(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  Write(b, 4);
}

// Takes 16 bytes: D1, D2 and D3 each with the most significant byte first, then the 8 bytes of D4
// as they stand.
platform::Guid TNXMemoryStream::ReadGuidFromLittleEndian() {
  platform::Guid g;
  g.D1 = ReadDWordFromLittleEndian();
  g.D2 = ReadWordFromLittleEndian();
  g.D3 = ReadWordFromLittleEndian();
  Read(g.D4, 8);
  return g;
}

void TNXMemoryStream::WriteGuidToLittleEndian(const platform::Guid& value) {
  WriteDWordToLittleEndian(value.D1);
  WriteWordToLittleEndian(value.D2);
  WriteWordToLittleEndian(value.D3);
  Write(value.D4, 8);
}

// A value takes one byte below 0x80 and two otherwise, the top bit of the first byte telling
// which. The bytes 81 2C read as 0x812C and, without that bit, as 0x012C, which is 300. An empty
// rest gives 0.
uint16_t TNXMemoryStream::ReadHCValue() {
  uint8_t first = 0;
  if (Read(&first, 1) != 1) return 0;
  if (first < 0x80) return first;
  // The first byte also holds the value's high bits, so it is read again as part of the word.
  SetPosition(position_ - 1);
  return static_cast<uint16_t>(ReadWordFromLittleEndian() & 0x7FFF);
}

// The two-byte form has 15 bits for the value, so callers must stay within 0x7FFF. 127 is written
// as 7F, 128 as 80 80 and 300 as 81 2C.
void TNXMemoryStream::WriteHCValue(uint16_t value) {
  if (value < 0x80) {
    WriteByte(static_cast<uint8_t>(value));
  } else {
    WriteByte(static_cast<uint8_t>((value >> 8) | 0x80));
    WriteByte(static_cast<uint8_t>(value));
  }
}

// Overwrites the bytes present without changing the size, and leaves the position at the end as if
// they had just been written.
void TNXMemoryStream::Initialize(uint8_t value) {
  SetPosition(0);
  std::fill(data_.begin(), data_.end(), value);
  position_ = Size();
}

void TNXMemoryStream::RangeCheck(int64_t index) const {
  if (index < 0 || index >= Size()) {
    char text[96];
    std::snprintf(text, sizeof text, "%lld is not within the valid range of %d..%lld",
                  static_cast<long long>(index), 0, static_cast<long long>(Size() - 1));
    throw ERangeError(text);
  }
}

// The position ends just after the byte, so a following Read goes on from there. A bad index
// throws before the position is touched.
uint8_t TNXMemoryStream::GetItem(int64_t index) {
  RangeCheck(index);
  position_ = index + 1;
  return data_[static_cast<size_t>(index)];
}

void TNXMemoryStream::SetItem(int64_t index, uint8_t value) {
  RangeCheck(index);
  data_[static_cast<size_t>(index)] = value;
  position_ = index + 1;
}

// Layout: a four-byte count, least significant byte first, then that many bytes. They replace the
// old contents.
void TNXMemoryStream::ReadProperty(foundation::TStream& source) {
  uint8_t b[4] = {};
  source.ReadBuffer(b, 4);
  const uint32_t count = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) |
                         (static_cast<uint32_t>(b[3]) << 24);
  // The size comes from outside: never allocate more than the source still holds.
  if (static_cast<int64_t>(count) > source.Size() - source.Position())
    throw EReadError(kStreamReadError);
  SetSize(count);
  SetPosition(0);
  // The bytes go straight into data_, so position_ stays at 0 for the next reader.
  if (count > 0) source.ReadBuffer(data_.data(), count);
}

// Writes the whole contents whatever the position is, and leaves the position alone.
void TNXMemoryStream::WriteProperty(foundation::TStream& target) const {
  const uint32_t count = static_cast<uint32_t>(data_.size());
  const uint8_t b[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                        static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
  target.WriteBuffer(b, 4);
  if (count > 0) target.WriteBuffer(data_.data(), count);
}

// The old bytes are dropped before the new ones are read, so the argument must not be this
// stream's own vector. The capacity is kept for reuse, and the position ends at 0.
void TNXMemoryStream::Assign(const std::vector<uint8_t>& bytes) {
  SetSize(0);
  SetPosition(0);
  if (!bytes.empty()) Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetPosition(0);
}

void TNXMemoryStream::CopyBytesFrom(const TNXMemoryStream& source) {
  // Copying from itself would empty the source before its bytes were read.
  if (&source == this) return;
  Assign(source.data_);
}

// ---------------------------------------------------------------------------------------

void ByteArrayToStream(const std::vector<uint8_t>& bytes, TNXMemoryStream* stream) {
  // Other than Assign, this leaves the position at the end of the bytes written.
  if (!stream) return;
  stream->SetSize(0);
  stream->SetPosition(0);
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void StreamToByteArray(TNXMemoryStream* stream, std::vector<uint8_t>& bytes) {
  // Cleared before the null test, so no stream means an empty array, not the caller's old bytes.
  bytes.clear();
  if (!stream) return;
  stream->SetPosition(0);
  bytes = stream->Bytes();
  stream->SetPosition(0);
}

void WriteBytesAt(const std::vector<uint8_t>& bytes, TNXMemoryStream* stream, int64_t offset,
                  int64_t count) {
  if (!stream || offset < 0 || count < 0 || offset + count > stream->Size()) return;
  stream->SetPosition(offset);
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadBytesAt(TNXMemoryStream* stream, std::vector<uint8_t>& bytes, int64_t offset,
                 int64_t count) {
  bytes.clear();
  // A range running past the end yields an empty array, not a part of it, and leaves the position
  // unchanged. A successful read rewinds to 0.
  if (!stream || offset < 0 || count < 0 || offset + count > stream->Size()) return;
  bytes.resize(static_cast<size_t>(count));
  stream->SetPosition(offset);
  if (count > 0) stream->Read(bytes.data(), count);
  stream->SetPosition(0);
}

std::string IntToZeroPaddedText(int64_t value, int width) {
  // Twenty zeros go in front and the last width characters are kept: 42 with width 5 gives
  // "00042", 12345 with width 3 gives "345".
  const std::string text = std::string(20, '0') + std::to_string(value);
  if (width <= 0) return {};
  if (static_cast<size_t>(width) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(width));
}

std::string ZeroPadLeft(const std::string& text, int width) {
  if (width <= 0) return {};
  // Putting width zeros in front guarantees enough characters for the cut: "7" with width 3
  // becomes "0007" and then "007". Longer text loses its left end.
  const std::string padded = std::string(static_cast<size_t>(width), '0') + text;
  return padded.substr(padded.size() - static_cast<size_t>(width));
}

std::string BytesToDecimalText(const uint8_t (&bytes)[8], int n, bool reverse) {
  std::string text;
  n = std::clamp(n, 0, 8);
  for (int i = 0; i < n; ++i) {
    // Three digits, as a byte is at most 255, and the closing zero.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(bytes[i]));
    // The order of bytes is reversed, not that of digits: 1, 20, 255 gives "001020255", or
    // "255020001" in reverse.
    text = reverse ? digits + text : text + digits;
  }
  return text;
}

std::string BytesToHexMasked(const uint8_t (&bytes)[8], uint16_t mask) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  // Mask bit j stands for character j from the left, so each of the 16 bits covers one hex digit.
  // Mask 0x0003 shows the first byte and turns the other 14 characters into '#'.
  for (size_t j = 0; j < text.size(); ++j)
    if (!(mask & (1u << j))) text[j] = '#';
  return text;
}

// The remainder keeps the shift below 32, where it is defined; bit 33 therefore tests bit 1.
bool IsBitSet(uint32_t value, uint8_t bit) { return (value >> (bit % 32)) & 1u; }

uint8_t HexDigitsToByte(const std::string& text) {
  uint8_t result = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit >= 0) result = static_cast<uint8_t>(result + digit);
    // In a two-character text the first digit is the high half: "1F" gives 1, then 16, then 31. A
    // character that is not a hex digit adds nothing.
    if (text.size() == 2 && i == 0) result = static_cast<uint8_t>(result << 4);
  }
  return result;
}

uint16_t HexToWord(const std::string& text) {
  // Weights are fixed from the left, the first character being the highest four bits.
  uint32_t sum = 0;
  int previous = 0;
  for (size_t i = 0; i < 4; ++i) {
    // A missing or non-hex character repeats the digit before it.
    int digit = i < text.size() ? HexValue(text[i]) : -1;
    if (digit < 0) digit = previous;
    previous = digit;
    // A non-hex character counts with the repeated digit, so "1G34" gives 0x1134; a place past the
    // end of the text adds nothing, so "12" gives 0x1200.
    if (i < text.size()) sum += static_cast<uint32_t>(digit) << (4 * (3 - i));
  }
  return static_cast<uint16_t>(sum);
}

// Decodes pairs of hex digits: "0AFF" becomes the bytes 0A FF. An odd length throws before the
// stream is touched.
void MsgUUDecode(const std::string& text, TNXMemoryStream* stream) {
  if (text.size() % 2 != 0)
    throw foundation::Exception("MsgUUDecode input ansistring length must be a multiple of two.");
  if (!stream) return;
  // Going through size 0 makes all bytes zero at the full length, instead of keeping old ones.
  stream->SetSize(0);
  stream->SetSize(static_cast<int64_t>(text.size() / 2));
  stream->SetPosition(0);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    // On a bad pair the bytes decoded so far stay, the rest are still zero, and the stream is
    // rewound before the exception.
    if (hi < 0 || lo < 0) {
      stream->SetPosition(0);
      throw foundation::EConvertError("'" + text.substr(i, 2) + "' is not a valid integer value");
    }
    stream->WriteByte(static_cast<uint8_t>(hi * 16 + lo));
  }
  stream->SetPosition(0);
}

std::string ReadSizedUTF8Text(TNXMemoryStream* stream) {
  if (!stream || stream->BytesLeft() < 4) return {};
  const uint32_t length = stream->ReadDWord();
  // The length is checked against the bytes left before the string is allocated. When it is
  // refused the position stays just after the four length bytes.
  if (length == 0 || length > static_cast<uint64_t>(stream->BytesLeft())) return {};
  std::string text(length, '\0');
  stream->Read(text.data(), length);
  return text;
}

}  // namespace netmsg
