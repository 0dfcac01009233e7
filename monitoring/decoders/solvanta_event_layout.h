// The wire layout of the Solvanta panels' event messages: the kind of value each event
// parameter type carries, and how many data bytes a parameter of each type has in a
// protocol version-2 record. Shared by the decoder and by whatever walks the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace monitoring::solvanta {

// Version-1 record header.
inline constexpr size_t kV1RecordHeaderSize = 24;
// Version-2 record framing and trailer tags.
enum : uint8_t {
  kV2RecordStart = 0xA6, kV2BodyMarker = 0xF0, kV2TagBank = 0xA0, kV2TagIdBase = 0xA1, kV2TagIdOffset = 0xA2,
  kV2TagTimeOffset = 0xA3, kV2TagLatestIds = 0xA4, kV2TagLatestIdsEnd = 0xA5,
};
// Body bytes before the parameters: marker, four time bytes, group, sub-group.
inline constexpr size_t kV2BodyHeaderSize = 7;
// Seconds since 1970 to days since 1899-12-30.
inline constexpr double kUnixEpochDays = 25569.0;
// Parameter types with a meaning of their own in a version-2 body.
inline constexpr uint8_t kV2ParamBankAndId = 78;  // bank and event id, not a parameter
inline constexpr uint8_t kV2ParamEnd = 88;        // ends the list

enum class TParamKind : uint8_t { Number, Text, DottedText, SerialNo, CardSerialNo, DateTime, RawData, RawOrNumber };

namespace detail {
constexpr void SetKinds(std::array<TParamKind, 256>& kinds, int first, int last, TParamKind kind) {
  for (int t = first; t <= last; ++t) kinds[static_cast<size_t>(t)] = kind;
}
constexpr std::array<TParamKind, 256> MakeParamKinds() {
  std::array<TParamKind, 256> k{};  // Number for every type not named below
  for (int t : {2, 4, 6, 21, 25, 35, 67, 72}) k[static_cast<size_t>(t)] = TParamKind::Text;
  SetKinds(k, 42, 46, TParamKind::Text);
  SetKinds(k, 48, 50, TParamKind::Text);
  k[73] = TParamKind::DottedText;
  for (int t : {7, 12, 22, 26, 69}) k[static_cast<size_t>(t)] = TParamKind::SerialNo;
  SetKinds(k, 16, 18, TParamKind::SerialNo);
  k[11] = TParamKind::CardSerialNo;
  k[37] = k[53] = TParamKind::DateTime;
  for (int t : {59, 89, 168, 78, 82, 88}) k[static_cast<size_t>(t)] = TParamKind::RawData;
  SetKinds(k, 90, 155, TParamKind::RawData);
  SetKinds(k, 157, 162, TParamKind::RawData);
  SetKinds(k, 164, 166, TParamKind::RawData);
  SetKinds(k, 169, 255, TParamKind::RawData);
  k[167] = TParamKind::RawOrNumber;
  return k;
}

// Data bytes per type; kEnd ends the parameter list.
inline constexpr int8_t kEnd = -1;
constexpr void SetLengths(std::array<int8_t, 256>& l, int first, int last, int8_t length) {
  for (int t = first; t <= last; ++t) l[static_cast<size_t>(t)] = length;
}
constexpr std::array<int8_t, 256> MakeV2Lengths() {
  std::array<int8_t, 256> l{};
  l.fill(kEnd);
  for (int t : {5, 9, 10, 13, 14, 19, 23, 32, 33, 51, 52, 54, 55, 60, 61, 68, 71, 79, 81, 83, 163, 167})
    l[static_cast<size_t>(t)] = 1;
  SetLengths(l, 63, 66, 1);
  SetLengths(l, 74, 77, 1);
  for (int t : {1, 3, 12, 20, 34, 38, 39, 53, 56, 70, 80, 84, 87, 156}) l[static_cast<size_t>(t)] = 2;
  SetLengths(l, 27, 31, 2);
  l[67] = l[85] = 3;
  for (int t : {7, 8, 11, 22, 26, 36, 57, 58, 69, 73, 82, 86}) l[static_cast<size_t>(t)] = 4;
  SetLengths(l, 16, 18, 4);
  l[78] = 5;
  l[72] = l[240] = l[244] = 6;
  l[37] = 8;
  l[248] = 9;
  l[90] = 10;
  l[92] = 12;
  l[91] = 14;
  l[59] = l[89] = 16;
  return l;
}
}  // namespace detail

inline constexpr std::array<TParamKind, 256> kParamKinds = detail::MakeParamKinds();
inline constexpr std::array<int8_t, 256> kV2ParamLengths = detail::MakeV2Lengths();

// The data bytes of a version-2 parameter of that type; negative when the type ends the list.
constexpr int V2ParamLength(uint8_t type) { return kV2ParamLengths[type]; }

// A number parameter's value: the bytes summed little-endian, the weight growing by 256 for
// each of the first four bytes and staying at 2^24 after them; the sum wraps at 2^32.
inline uint32_t ParamNumber(const uint8_t* data, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value += static_cast<uint32_t>(data[i]) << (8 * (i < 3 ? i : 3));
  return value;
}

}  // namespace monitoring::solvanta
