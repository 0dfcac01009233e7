// What the event and parameter streams share: an owned byte stream after the published
// properties, and lists of objects framed by a count and, per object, its class name.
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/stream_values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

namespace comm {

// The stream form of objects gathered in a buffer and handed to the writer some kilobytes at
// a time: the bytes the writer's own calls give, without a call into the stream for every
// tag, name and number. Flush before the writer is used directly, and at the end.
class TStreamBytes {
 public:
  explicit TStreamBytes(netmsg::TPSWriter& writer) : writer_(writer) {}
  TStreamBytes(const TStreamBytes&) = delete;
  TStreamBytes& operator=(const TStreamBytes&) = delete;

  netmsg::TPSWriter& Writer() { return writer_; }
  void Flush() {
    if (used_ == 0) return;
    const size_t used = used_;
    used_ = 0;
    writer_.Write(buffer_.data(), static_cast<int64_t>(used));
  }
  void Put(const void* bytes, size_t count) {
    if (count > kSize - used_) return PutAfterFlush(bytes, count);
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
  }
  void Value(netmsg::TValueType value) {
    const auto b = static_cast<uint8_t>(value);
    Put(&b, 1);
  }
  void Boolean(bool value) { Value(value ? netmsg::TValueType::vaTrue : netmsg::TValueType::vaFalse); }
  // TPSWriter::WriteInteger and WriteInteger64.
  void Integer(int32_t value) { used_ += netmsg::EncodeInteger(value, Room(netmsg::kMaxIntegerBytes)); }
  void Integer64(int64_t value) { used_ += netmsg::EncodeInteger64(value, Room(netmsg::kMaxIntegerBytes)); }
  // TPSWriter::WriteFloat.
  void Float(double value);
  // WriteCountedStream.
  void CountedStream(const netmsg::TNXMemoryStream& stream) {
    Integer64(stream.Size());
    if (stream.Size() > 0) Put(stream.Memory(), static_cast<size_t>(stream.Size()));
  }
  template <size_t N>
  void Put(const std::array<uint8_t, N>& bytes) {
    Put(bytes.data(), N);
  }

 private:
  static constexpr size_t kSize = 4096;
  void PutAfterFlush(const void* bytes, size_t count);
  // At least `count` (far below kSize) free bytes at the end of the buffer.
  uint8_t* Room(size_t count) {
    if (count > kSize - used_) Flush();
    return buffer_.data() + used_;
  }
  netmsg::TPSWriter& writer_;
  size_t used_ = 0;
  std::array<uint8_t, kSize> buffer_;
};

// A property name as the stream carries it (a length byte, then the name), made at compile
// time for the direct writers of single classes.
template <size_t N>
constexpr std::array<uint8_t, N> PropertyName(const char (&name)[N]) {
  static_assert(N >= 2 && N <= 256, "a name of 1 to 255 characters");
  std::array<uint8_t, N> bytes{};
  bytes[0] = static_cast<uint8_t>(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) bytes[i + 1] = static_cast<uint8_t>(name[i]);
  return bytes;
}

// A class name of ASCII letters as TPSWriter::WriteString writes it: vaString, the length
// byte and the name.
template <size_t N>
constexpr std::array<uint8_t, N + 1> ClassNameValue(const char (&name)[N]) {
  std::array<uint8_t, N + 1> bytes{};
  bytes[0] = static_cast<uint8_t>(netmsg::TValueType::vaString);
  const std::array<uint8_t, N> text = PropertyName(name);
  for (size_t i = 0; i < N; ++i) bytes[i + 1] = text[i];
  return bytes;
}

// The byte count as an integer value, then the bytes, unframed.
void WriteCountedStream(netmsg::TPSWriter& writer, const netmsg::TNXMemoryStream& stream);
// Gives the stream exactly the count and bytes read, and position 0. A negative count or
// one beyond the bytes left raises netmsg::EReadError before anything is allocated.
void ReadCountedStream(netmsg::TPSReader& reader, netmsg::TNXMemoryStream& stream);

// True for the tags of a string value.
bool IsTextValue(netmsg::TValueType value);

// The object's class name as a string value, then its Write_Data.
void WriteObject(netmsg::TPSWriter& writer, const netmsg::TPSPersistent& object);
// The same bytes gathered in `out`: the plain event and the number and raw-data parameters
// are written there directly, any other class through WriteObject.
void PutObject(TStreamBytes& out, const netmsg::TPSPersistent& object);
// The count of the list's objects, then each as WriteObject writes it; empty slots are left
// out of the count and the stream.
template <class List>
void WriteObjects(netmsg::TPSWriter& writer, const List& list) {
  int32_t count = 0;
  for (int k = 0; k < list.Count(); ++k)
    if (list.GetItems(k)) ++count;
  writer.WriteInteger(count);
  for (int k = 0; k < list.Count(); ++k)
    if (const auto* item = list.GetItems(k)) WriteObject(writer, *item);
}
// What WriteObjects writes, gathered in `out`: `item(k)` gives the k-th of `count` slots
// (an object or nullptr).
template <class Item>
void PutObjects(TStreamBytes& out, int count, Item item) {
  int32_t present = 0;
  for (int k = 0; k < count; ++k)
    if (item(k)) ++present;
  out.Integer(present);
  for (int k = 0; k < count; ++k)
    if (const netmsg::TPSPersistent* object = item(k)) PutObject(out, *object);
}
// A count, then that many objects as WriteObject wrote them, each handed to `take` once
// read. Only registered classes that derive from `expected` are made: any other name ends
// the read with netmsg::EReadError naming the class, since the bytes that follow belong to
// a class this reader does not know. With stopAtNonText the read ends quietly, before
// the count is reached, at a value that is not a text (where the next class name belongs).
void ReadObjects(netmsg::TPSReader& reader, const netmsg::TClassInfo& expected,
                 const std::function<void(std::unique_ptr<netmsg::TPSPersistent>)>& take,
                 bool stopAtNonText = false);

// A new object of the source's own class, assigned from it.
template <class T>
std::unique_ptr<T> CopyOf(const T& source) {
  std::unique_ptr<netmsg::TPersistent> copy = source.ClassInfo().CreateInstance();
  copy->Assign(source);
  return std::unique_ptr<T>(static_cast<T*>(copy.release()));
}

// Ownership of an object known to be a T (or nothing).
template <class T, class Base>
std::unique_ptr<T> TakeAs(std::unique_ptr<Base> object) {
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

}  // namespace comm
