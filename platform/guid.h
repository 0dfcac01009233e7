// 16-byte GUIDs in the usual layout, drawn from a cryptographic source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

#pragma pack(push, 1)
struct Guid {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  bool operator==(const Guid&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(Guid) == 16);

// A new random (version 4) GUID.
Guid CreateGuid();
// Count bytes from the cryptographic source (throws when it has none).
void RandomBytes(uint8_t* Out, size_t Count);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string GuidToString(const Guid& guid);
// The same text into Out, in the room Out already has when it has enough.
void SpellGuid(const Guid& guid, std::string& Out);
// Reads the form above (braces required); nothing for any other text.
std::optional<Guid> StringToGuid(std::string_view text);
// Whether StringToGuid reads the text, without reading it (a check of a text that is only
// passed on).
bool IsGuidText(std::string_view text);
bool IsNullGuid(const Guid& guid);

}  // namespace platform
