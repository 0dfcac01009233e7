// The version record a program carries in its ELF section ".hrvs_version" (read back by
// TVersionInfo, version_info.h). Layout, little-endian, no padding between the fields:
//   8 bytes   magic "HRVSVER" and a null
//   4 bytes   signature 0xFEEF04BD
//   2 x 2     structure version, major then minor
//   4 x 2     file version: major, minor, release, build
//   4 x 2     product version: major, minor, release, build
//   strings   pairs of null-terminated key and value, ended by an empty key
#pragma once

#include <cstddef>
#include <cstdint>

namespace foundation {

inline constexpr char kVersionSectionName[] = ".hrvs_version";
inline constexpr char kVersionRecordMagic[8] = {'H', 'R', 'V', 'S', 'V', 'E', 'R', '\0'};
inline constexpr uint32_t kVersionRecordSignature = 0xFEEF04BD;
// Magic, signature, structure version and the two version numbers.
inline constexpr std::size_t kVersionRecordHeaderSize = 8 + 4 + 2 * 2 + 4 * 2 + 4 * 2;

template <std::size_t N>
struct TVersionRecordImage {
  char Magic[8];
  uint32_t Signature;
  uint16_t StructureVersion[2];
  uint16_t FileVersion[4];
  uint16_t ProductVersion[4];
  char Strings[N];
};

}  // namespace foundation

// Defines the record of the program (or library) being linked. STRINGS is a literal of
// "Key\0Value\0" pairs; the literal's own terminating null is the empty key that ends them.
#define HRVS_VERSION_RECORD(NAME, F1, F2, F3, F4, P1, P2, P3, P4, STRINGS)                                             \
  __attribute__((used, section(".hrvs_version"))) const ::foundation::TVersionRecordImage<sizeof(STRINGS "")> NAME = { \
      {'H', 'R', 'V', 'S', 'V', 'E', 'R', '\0'},                                                                       \
      ::foundation::kVersionRecordSignature,                                                                           \
      {1, 0},                                                                                                          \
      {F1, F2, F3, F4},                                                                                                \
      {P1, P2, P3, P4},                                                                                                \
      STRINGS ""}
