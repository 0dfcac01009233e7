/*
 * Moves object headers through the property-list reader and writer, and little-endian fields
 * through a memory stream used as a record buffer. Fixed-size reads report a short buffer by
 * returning false, while images and UTF-16 text first pass CheckLeft, which throws. Reads and
 * writes advance the stream's own position, so fields must be read in the order they were written.
 */
#include "panel/ds_stream_io.h"

#include "netmsg/stream_errors.h"

namespace panel::dsio {

using netmsg::TValueType;

bool ReadClassNameIs(netmsg::TPSReader& reader, std::string_view expected) {
  switch (reader.NextValue()) {
    case TValueType::vaString:
    case TValueType::vaLString:
      return reader.ReadString() == expected;
    // A wide or UTF-8 name never matches, even with equal text, but is still read so that the
    // reader moves past it.
    case TValueType::vaWString:
    case TValueType::vaUTF8String:
      reader.ReadString();
      return false;
    default:
      return false;
  }
}

bool ReadObjectHeader(netmsg::TPSReader& reader, netmsg::TPersistent& object) {
  if (!ReadClassNameIs(reader, object.ClassName())) return false;
  reader.ReadListBegin();
  reader.ReadPropertyList(object);
  reader.ReadListEnd();
  return true;
}

void WriteObjectHeader(netmsg::TPSWriter& writer, const netmsg::TPersistent& object) {
  netmsg::WriteObjectProperties(writer, object);
}

void CheckLeft(const foundation::TStream& stream, uint64_t count) {
  const int64_t left = stream.Size() - stream.Position();
  // SetPosition allows a place past the end, so a negative remainder is refused before the cast
  // would turn it into a huge count.
  if (left < 0 || count > static_cast<uint64_t>(left)) throw netmsg::EReadError(netmsg::kStreamReadError);
}

namespace {

// The next `count` bytes of the buffer, taken (the position moves past them); null, nothing
// taken, when fewer are left.
const uint8_t* Take(TDSMemoryStream& ms, int64_t count) {
  // The pointer returned aims into the stream's own block, so it must be used before anything
  // resizes that stream.
  const int64_t at = ms.Position();
  if (at < 0 || at > ms.Size() || ms.Size() - at < count) return nullptr;
  ms.SetPosition(at + count);
  return ms.Memory() + at;
}

}  // namespace

bool ReadBytes(TDSMemoryStream& ms, void* buffer, int64_t count) {
  if (count <= 0) return true;
  // A short buffer still gives what it has, as a stream read does.
  return ms.Read(buffer, count) == count;
}

bool ReadU8(TDSMemoryStream& ms, uint8_t& value) {
  const uint8_t* b = Take(ms, 1);
  if (!b) return ReadBytes(ms, &value, 1);
  value = *b;
  return true;
}

bool ReadU32(TDSMemoryStream& ms, uint32_t& value) {
  const uint8_t* b = Take(ms, 4);
  uint8_t shortBuffer[4];
  if (!b) {
    // With two bytes left, this consumes both and returns false, leaving value unset.
    if (!ReadBytes(ms, shortBuffer, 4)) return false;
    b = shortBuffer;
  }
  // Bytes 78 56 34 12 give 0x12345678 whatever the host's byte order.
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool ReadI32(TDSMemoryStream& ms, int32_t& value) {
  uint32_t v;
  if (!ReadU32(ms, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

void ReadImage(TDSMemoryStream& ms, uint32_t count, TDSMemoryStream& image) {
  CheckLeft(ms, count);
  const uint8_t* bytes = Take(ms, count);
  if (bytes) {
    image.SetBytes(bytes, count);
    return;
  }
  // After CheckLeft, Take gives null only for a stream without a block, so count is 0 here and the
  // image is emptied.
  image.SetSize(count);
  image.SetPosition(0);
  if (count > 0) ms.ReadBuffer(image.Memory(), count);
}

std::u16string ReadUtf16(TDSMemoryStream& ms, uint32_t characters) {
  // Widened before doubling: 0x80000000 units would wrap to 0 in 32 bits and pass the check.
  CheckLeft(ms, uint64_t{characters} * 2);
  std::u16string text(characters, u'\0');
  for (uint32_t i = 0; i < characters; ++i) {
    uint8_t b[2];
    ms.ReadBuffer(b, 2);
    text[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return text;
}

void WriteU8(TDSMemoryStream& ms, uint8_t value) { ms.WriteBuffer(&value, 1); }

void WriteU32(TDSMemoryStream& ms, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  ms.WriteBuffer(b, 4);
}

void WriteBytes(TDSMemoryStream& ms, const void* buffer, int64_t count) {
  if (count > 0) ms.WriteBuffer(buffer, count);
}

// No length is written; the caller must store the number of 16-bit units for ReadUtf16.
void WriteUtf16(TDSMemoryStream& ms, std::u16string_view text) {
  for (char16_t c : text) {
    const uint8_t b[2] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)};
    ms.WriteBuffer(b, 2);
  }
}

// A three-byte image takes seven bytes: 03 00 00 00, then its content.
void WriteImage(TDSMemoryStream& ms, const TDSMemoryStream& image) {
  WriteU32(ms, static_cast<uint32_t>(image.Size()));
  WriteBytes(ms, image.Memory(), image.Size());
}

}  // namespace panel::dsio
