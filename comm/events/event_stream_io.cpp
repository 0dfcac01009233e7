/*
 * Reads and writes the framing shared by event and parameter streams: counted byte blocks, and
 * lists of objects led by their class names. Counts read from a stream are tested for sign and
 * against the bytes left before they are used. Classes are found by name in the registry, so they
 * must be registered before a list is read.
 */
#include "comm/events/event_stream_io.h"

#include "netmsg/extended_float.h"
#include "netmsg/stream_errors.h"

#include <string>

namespace comm {

void TStreamBytes::PutAfterFlush(const void* bytes, size_t count) {
  // Flushing first keeps the bytes in order. With 4000 bytes held, a block of 200 does not fit in
  // the 96 left: the 4000 go out and the 200 start the buffer. A block over 4096 goes straight to
  // the writer.
  Flush();
  if (count > kSize) {
    writer_.Write(bytes, static_cast<int64_t>(count));
    return;
  }
  std::memcpy(buffer_.data(), bytes, count);
  used_ = count;
}

void TStreamBytes::Float(double value) {
  Value(netmsg::TValueType::vaExtended);
  const netmsg::Extended80 e = netmsg::DoubleToExtended(value);
  Put(e.data(), e.size());
}

void WriteCountedStream(netmsg::TPSWriter& writer, const netmsg::TNXMemoryStream& stream) {
  writer.WriteInteger64(stream.Size());
  if (stream.Size() > 0) writer.Write(stream.Memory(), stream.Size());
}

void ReadCountedStream(netmsg::TPSReader& reader, netmsg::TNXMemoryStream& stream) {
  const int64_t size = reader.ReadInteger64();
  // Tested before the cast below, which would turn -1 into 18446744073709551615.
  if (size < 0) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  reader.CheckLength(static_cast<uint64_t>(size));
  stream.Clear();
  stream.SetSize(size);
  if (size > 0) reader.Read(stream.Memory(), size);
  stream.SetPosition(0);
}

bool IsTextValue(netmsg::TValueType value) {
  using netmsg::TValueType;
  return value == TValueType::vaString || value == TValueType::vaLString || value == TValueType::vaWString ||
         value == TValueType::vaUTF8String;
}

void WriteObject(netmsg::TPSWriter& writer, const netmsg::TPSPersistent& object) {
  writer.WriteString(object.ClassName());
  object.Write_Data(writer);
}

void ReadObjects(netmsg::TPSReader& reader, const netmsg::TClassInfo& expected,
                 const std::function<void(std::unique_ptr<netmsg::TPSPersistent>)>& take,
                 bool stopAtNonText) {
  const int32_t count = reader.ReadInteger();
  if (count < 0) throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  // Every object takes bytes of its own: a count beyond the bytes left cannot be right.
  reader.CheckLength(static_cast<uint64_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    // This only looks at the tag; ReadString then reads the same value. Objects already handed to
    // `take` stay there.
    if (stopAtNonText && !IsTextValue(reader.NextValue())) return;
    const std::string name = reader.ReadString();
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    if (!info || !info->InheritsFrom(expected)) throw netmsg::EReadError("Class " + name + " not found");
    std::unique_ptr<netmsg::TPersistent> made = info->CreateInstance();
    // The InheritsFrom test makes this cast valid, provided `expected` itself derives from
    // TPSPersistent.
    auto object = std::unique_ptr<netmsg::TPSPersistent>(static_cast<netmsg::TPSPersistent*>(made.release()));
    {
      // Scoped to one object, so objects that follow one another do not add up as nesting.
      netmsg::TPSReader::NestingGuard guard(reader);
      object->Read_Data(reader);
    }
    take(std::move(object));
  }
}

}  // namespace comm
