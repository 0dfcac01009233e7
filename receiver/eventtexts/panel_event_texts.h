// Display texts and classification numbers of the events that panels report by a group and a
// subgroup number. Each panel family has its own numbering; the seven numbers returned with
// the text are family-independent, so that the events of every family can be shown, filtered
// and sorted together.
//
// No state: the decoders read constant tables and the language texts only, so the save-event
// thread may call them while the main thread works.
#pragma once

#include <cstdint>
#include <string>

namespace receiver {

// The seven classification numbers stored with every panel event.
struct TPanelEventNumbers {
  int32_t EventGroup = 0;    // G: family-independent group (1 zones, 3 arming, 4 disarming...)
  int32_t EventFeature = 0;  // F: family-independent code of the event itself
  int32_t EventType = 0;     // T: category, a kind code of EventKindToText
  int32_t EventType1 = 0;    // T1: kind of the object named in the first detail
  int32_t EventType2 = 0;    // T2..T4: kinds of further details; 0 when unused
  int32_t EventType3 = 0;
  int32_t EventType4 = 0;
  bool operator==(const TPanelEventNumbers&) const = default;
};

// "GroupID= " n " SubGroupID= " m: the text of a pair that has no text of its own.
std::string PanelEventFallbackText(uint16_t GroupID, uint16_t SubGroupID);

// The text of the event in the current language and its numbers. A pair the family does not
// know gives the fallback text with EventGroup = GroupID, EventFeature = SubGroupID and the
// other numbers 0.
std::string Y43EventToText(uint16_t GroupID, uint16_t SubGroupID, TPanelEventNumbers& Numbers);
std::string WQ1550EventToText(uint16_t GroupID, uint16_t SubGroupID, TPanelEventNumbers& Numbers);
// Detail matters only for groups 33 and 34 (zone tamper and its restore): 1, 2 and 3 name
// the detector's mask or lens condition; any other value gives the zone-tamper text.
std::string OLAEventToText(uint16_t GroupID, uint16_t SubGroupID, uint32_t Detail,
                           TPanelEventNumbers& Numbers);

}  // namespace receiver
