// What the event and parameter streams share: an owned byte stream after the published
// properties, and lists of objects framed by a count and, per object, its class name.
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/persistent_stream.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace comm {

// The byte count as an integer value, then the bytes, unframed.
void WriteCountedStream(netmsg::TPSWriter& writer, const netmsg::TNXMemoryStream& stream);
// Gives the stream exactly the count and bytes read, and position 0. A negative count or
// one beyond the bytes left raises netmsg::EReadError before anything is allocated.
void ReadCountedStream(netmsg::TPSReader& reader, netmsg::TNXMemoryStream& stream);

// True for the tags of a string value.
bool IsTextValue(netmsg::TValueType value);

// The object's class name as a string value, then its Write_Data.
void WriteObject(netmsg::TPSWriter& writer, const netmsg::TPSPersistent& object);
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
