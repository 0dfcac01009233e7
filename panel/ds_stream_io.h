// Shared by the readers and writers of the programming data stream: the class-name rule
// of the property-list encoding and the little-endian fields of the binary encoding.
#pragma once

#include "netmsg/persistent_stream.h"
#include "panel/ds_memory_stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace panel::dsio {

// Reads a class name where the encoding puts one. True only for a vaString or vaLString
// text equal to `expected`; another text is consumed, and any other value is left unread.
bool ReadClassNameIs(netmsg::TPSReader& reader, std::string_view expected);

// An object header: class name, vaList, properties, vaNull. Read only when the class name
// is the object's (ReadClassNameIs); otherwise the rest of the header stays unread.
bool ReadObjectHeader(netmsg::TPSReader& reader, netmsg::TPersistent& object);
void WriteObjectHeader(netmsg::TPSWriter& writer, const netmsg::TPersistent& object);

// A length taken from a stream, refused ("Stream read error") unless that many bytes are
// left: nothing is allocated for a length the stream cannot hold.
void CheckLeft(const foundation::TStream& stream, uint64_t count);

// Binary fields of a record buffer: false when fewer bytes are left than the field takes.
bool ReadBytes(TDSMemoryStream& ms, void* buffer, int64_t count);
bool ReadU8(TDSMemoryStream& ms, uint8_t& value);
bool ReadU32(TDSMemoryStream& ms, uint32_t& value);
bool ReadI32(TDSMemoryStream& ms, int32_t& value);
// Reads `count` bytes (after CheckLeft) into `image`, which ends at position 0.
void ReadImage(TDSMemoryStream& ms, uint32_t count, TDSMemoryStream& image);
std::u16string ReadUtf16(TDSMemoryStream& ms, uint32_t characters);

void WriteU8(TDSMemoryStream& ms, uint8_t value);
void WriteU32(TDSMemoryStream& ms, uint32_t value);
void WriteBytes(TDSMemoryStream& ms, const void* buffer, int64_t count);
void WriteUtf16(TDSMemoryStream& ms, std::u16string_view text);
// The size (4 bytes) and the bytes of an image.
void WriteImage(TDSMemoryStream& ms, const TDSMemoryStream& image);

}  // namespace panel::dsio
