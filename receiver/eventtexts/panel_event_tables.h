// The constant tables behind the panel-event decoders: one row per group and subgroup, or per
// group and subgroup range ("any" subgroup is the range 0..65535). Rows of a family are sorted
// by group and first subgroup and never overlap, so a row is found by binary search.
#pragma once

#include <cstdint>
#include <span>

#include "receiver/eventtexts/panel_event_texts.h"

namespace receiver {

// TextID of a row that sets the numbers but keeps the fallback text.
inline constexpr int32_t kNoText = -1;
inline constexpr uint16_t kLastSubGroup = 0xFFFF;

// Keep flags: the number stays the raw GroupID / SubGroupID instead of the row's value.
inline constexpr uint8_t kKeepGroup = 1;
inline constexpr uint8_t kKeepSubGroup = 2;

struct TPanelEventTextRow {
  uint16_t Group;
  uint16_t FirstSubGroup;
  uint16_t LastSubGroup;
  int32_t TextID;           // language text id, or kNoText
  const char* DefaultText;  // English wording of TextID; null with kNoText
  const char* Prefix;       // fixed literal before the translated text ("" when none)
  const char* Suffix;       // fixed literal after it
  uint8_t Keep;             // kKeepGroup | kKeepSubGroup
  TPanelEventNumbers Numbers;  // heading and row merged; kept numbers are 0 here
};

// OLA groups 33 and 34: the text chosen by the event's detail value instead of the row's.
struct TPanelEventDetailText {
  uint16_t Group;
  uint32_t Detail;
  int32_t TextID;
  const char* DefaultText;
};

std::span<const TPanelEventTextRow> Y43EventTextRows();
std::span<const TPanelEventTextRow> WQ1550EventTextRows();
std::span<const TPanelEventTextRow> OLAEventTextRows();
std::span<const TPanelEventDetailText> OLADetailTexts();

// The row holding (GroupID, SubGroupID), or null.
const TPanelEventTextRow* FindPanelEventRow(std::span<const TPanelEventTextRow> Rows,
                                            uint16_t GroupID, uint16_t SubGroupID);

}  // namespace receiver
