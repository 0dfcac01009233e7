#include "receiver/eventtexts/panel_event_texts.h"

#include <algorithm>
#include <tuple>

#include "foundation/language_manager.h"
#include "receiver/eventtexts/panel_event_tables.h"

namespace receiver {

const TPanelEventTextRow* FindPanelEventRow(std::span<const TPanelEventTextRow> Rows,
                                            uint16_t GroupID, uint16_t SubGroupID) {
  // The last row starting at or before (GroupID, SubGroupID); it holds the pair when it is
  // of the same group and its range reaches the subgroup.
  auto after = std::upper_bound(Rows.begin(), Rows.end(), std::make_tuple(GroupID, SubGroupID),
                                [](const std::tuple<uint16_t, uint16_t>& key, const TPanelEventTextRow& row) {
                                  return key < std::make_tuple(row.Group, row.FirstSubGroup);
                                });
  if (after == Rows.begin()) return nullptr;
  const TPanelEventTextRow& row = *(after - 1);
  if (row.Group != GroupID || SubGroupID > row.LastSubGroup) return nullptr;
  return &row;
}

std::string PanelEventFallbackText(uint16_t GroupID, uint16_t SubGroupID) {
  return "GroupID= " + std::to_string(GroupID) + " SubGroupID= " + std::to_string(SubGroupID);
}

namespace {

std::string Decode(std::span<const TPanelEventTextRow> Rows, uint16_t GroupID, uint16_t SubGroupID,
                   const TPanelEventDetailText* DetailText, TPanelEventNumbers& Numbers) {
  Numbers = TPanelEventNumbers{};
  Numbers.EventGroup = GroupID;
  Numbers.EventFeature = SubGroupID;
  const TPanelEventTextRow* row = FindPanelEventRow(Rows, GroupID, SubGroupID);
  if (!row) return PanelEventFallbackText(GroupID, SubGroupID);

  Numbers = row->Numbers;
  if (row->Keep & kKeepGroup) Numbers.EventGroup = GroupID;
  if (row->Keep & kKeepSubGroup) Numbers.EventFeature = SubGroupID;
  if (row->TextID == kNoText) return PanelEventFallbackText(GroupID, SubGroupID);

  int32_t id = DetailText ? DetailText->TextID : row->TextID;
  const char* english = DetailText ? DetailText->DefaultText : row->DefaultText;
  // Safe on the save-event thread: TranslateConst only reads the loaded language (a const
  // lookup by position in the translated texts, copied out; no cache, no lazy loading, no
  // shared scratch). It is not safe while a language file is being loaded or the language
  // manager created or freed at the same time; none of that may overlap the saving of events.
  return std::string(row->Prefix) + foundation::TranslateConst(id, english) + row->Suffix;
}

}  // namespace

std::string Y43EventToText(uint16_t GroupID, uint16_t SubGroupID, TPanelEventNumbers& Numbers) {
  return Decode(Y43EventTextRows(), GroupID, SubGroupID, nullptr, Numbers);
}

std::string WQ1550EventToText(uint16_t GroupID, uint16_t SubGroupID, TPanelEventNumbers& Numbers) {
  return Decode(WQ1550EventTextRows(), GroupID, SubGroupID, nullptr, Numbers);
}

std::string OLAEventToText(uint16_t GroupID, uint16_t SubGroupID, uint32_t Detail,
                           TPanelEventNumbers& Numbers) {
  const TPanelEventDetailText* detailText = nullptr;
  if (GroupID == 33 || GroupID == 34) {
    for (const TPanelEventDetailText& entry : OLADetailTexts())
      if (entry.Group == GroupID && entry.Detail == Detail) detailText = &entry;
  }
  return Decode(OLAEventTextRows(), GroupID, SubGroupID, detailText, Numbers);
}

}  // namespace receiver
