// Small pieces the message families share: naming a result code from a family's table,
// and the limit of the short 8-bit texts that a peer reads with a length byte.
#pragma once

#include "netmsg/persistent_stream.h"
#include "netmsg/stream_errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace netmsg {

// Registers classes by name (a unit's registration routine).
template <class... T>
void RegisterClasses() {
  (RegisterClass(T::StaticClassInfo()), ...);
}

// "E_HN_PACK_FAIL": a message that cannot be put into its stream.
inline constexpr HRESULT E_HN_PACK_FAIL = static_cast<HRESULT>(0x81000002u);

struct TResultCodeName {
  uint32_t code;
  const char* name;
};

// The name of `value` in a family's table; empty text for a code it does not name.
template <size_t N>
std::string NameFromTable(const TResultCodeName (&table)[N], HRESULT value) {
  for (const TResultCodeName& entry : table)
    if (entry.code == static_cast<uint32_t>(value)) return entry.name;
  return {};
}

// Texts that the peer keeps in a length-byte string hold at most 255 characters.
inline constexpr size_t kShortTextMax = 255;

// Writing: a longer text would reach the peer cut, so the message is not packed at all.
inline void CheckShortTextForWrite(std::string_view property, const std::string& text) {
  if (text.size() > kShortTextMax)
    throw EPackError(std::string(property) + " is longer than 255 characters", E_HN_PACK_FAIL);
}

// Reading: a stream that puts a longer text there is malformed.
inline void CheckShortTextAfterRead(const std::string& text) {
  if (text.size() > kShortTextMax) throw EReadError(kInvalidPropertyValue);
}

// Every 8-bit text property of `object` is a short text (the families whose texts are
// file names, serial numbers and product names): the checks above for each of them.
inline void CheckShortTextsForWrite(const TPersistent& object) {
  for (const TPropInfo* p : object.ClassInfo().Props())
    if (p->Kind == TPropKind::String && !p->Wide && p->GetAnsi)
      CheckShortTextForWrite(p->Name, p->GetAnsi(object));
}
inline void CheckShortTextsAfterRead(const TPersistent& object) {
  for (const TPropInfo* p : object.ClassInfo().Props())
    if (p->Kind == TPropKind::String && !p->Wide && p->GetAnsi)
      CheckShortTextAfterRead(p->GetAnsi(object));
}

}  // namespace netmsg
