/*
 * Builds and queries the catalogues of events a programmable output can follow. One family holds
 * flat lines, each with an event value, a feature, a number range and perhaps an area; its group,
 * feature and end queries expand those lines into choices through shared functions, with the
 * differences between KRN and Solvanta passed in as rules. The WQ family instead makes one object
 * per sub-event and nests the lists in named groups, searched by event and sub-event number. A
 * process-wide hook, guarded by a mutex, supplies the zone count of the selected panel to the KRN
 * queries, which may write it back into a line.
 */
#include "panel/items/pgm_event_catalogues.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"
#include "netmsg/stream_errors.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

namespace panel {

HRVS_ITEM_GROUP_DEFINE(TPGMEventGroup, HRVS_PGM_EVENT_GROUP)
HRVS_ITEM_GROUP_DEFINE(TKRN_PGMEventGroup, HRVS_KRN_PGM_EVENT_GROUP)
HRVS_ITEM_GROUP_DEFINE(TSolvanta_PGMEventGroup, HRVS_SOLVANTA_PGM_EVENT_GROUP)
NX_DEFINE_CLASS(TPGMEventList)
NX_DEFINE_CLASS(TKRN_PGMEventList)
NX_DEFINE_CLASS(TSolvanta_PGMEventList)
NX_DEFINE_CLASS(TWQ_PGMEventList)
NX_DEFINE_CLASS(TWQ_GroupPGMEvent)
NX_DEFINE_CLASS(TWQ_GroupPGMEventList)
NX_DEFINE_CLASS(TWQ_PGMGroup)
NX_DEFINE_CLASS(TWQ_PGMGroupList)
NX_DEFINE_CLASS(TWQ1550_PGMGroupList)

// ---- The selected panel's zone count ------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the hook can be set from another unit's static
// initialisation without depending on the order of initialisation.
std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}
// The reference outlives the caller's guard, so it must be read or assigned while the lock is held
// and not kept.
TSelectedPanelZoneCount& Hook() {
  static TSelectedPanelZoneCount hook;  // guarded by HookLock()
  return hook;
}

// A 32-bit result of catalogue arithmetic; "Integer overflow" outside the range.
int32_t Checked32(int64_t Value) {
  // The sum must reach here still in 64 bits, since a signed 32-bit overflow would be undefined
  // before it could be tested. Feature 8388607 with item 255 gives 2147483647 and passes; feature
  // 8388608 with item 0 gives 2147483648 and throws.
  if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
    throw foundation::Exception("Integer overflow");
  return static_cast<int32_t>(Value);
}
}  // namespace

// Replaces the hook held so far. An empty function removes it, after which SelectedPanelZoneCount
// answers with no value.
void SetSelectedPanelZoneCountHook(TSelectedPanelZoneCount Value) {
  std::lock_guard<std::mutex> guard(HookLock());
  Hook() = std::move(Value);
}

// No value comes back both when no hook is set and when the hook itself has no count to give;
// callers can't tell the two apart.
std::optional<int32_t> SelectedPanelZoneCount() {
  TSelectedPanelZoneCount hook;
  {
    // Only the copy is made under the lock. The hook runs after the release, so it may itself set
    // a new hook without deadlocking on the non-recursive mutex; in turn, a hook just replaced may
    // still be running.
    std::lock_guard<std::mutex> guard(HookLock());
    hook = Hook();
  }
  return hook ? hook() : std::nullopt;
}

// ---- The queries, shared by the KRN and Solvanta catalogues -----------------------------------------

namespace {

// A linear search on Value alone; the description and the other fields play no part in what counts
// as a duplicate.
bool HasValue(const TEventObjectList& Destination, int32_t Value) {
  return std::any_of(Destination.begin(), Destination.end(), [&](const TEventObject& e) { return e.Value == Value; });
}

// What the queries read of a line, in the family's terms.
struct TLineView {
  uint8_t EventVal;
  int32_t Feature;  // the KRN feature code; 0 for Solvanta lines
  // Borrowed, not copied: the view must not outlive the line it was taken from.
  const std::string* FeatureDesc;
  int32_t StartMin;
  // The area the line belongs to, -1 for a line without one. The feature and end queries branch on
  // this.
  int32_t Partition;
};

// The family rules of the feature and end queries.
struct TQueryRules {
  // The FeatureValue by which a caller of the end query asks for all features.
  int32_t AllMarker;        // 255 (KRN) or 65535 (Solvanta)
  bool KRN;                 // feature codes in values and repeaters, the 255 line test, group always
  std::function<int32_t(int)> RangeMax;  // of the line at an index without area
};

// Reduces a line to the fields the queries need. A line of neither family still gets a usable
// view, with an empty description and no area.
TLineView ViewOf(const TPGMEventGroup& Line) {
  if (const auto* krn = dynamic_cast<const TKRN_PGMEventGroup*>(&Line))
    return {krn->EventVal(), krn->EventGroupFeatureVal(), &krn->EventFeatureDesc(), krn->EventRangeStartMin(),
            krn->EventPartition()};
  // Static because the view keeps a pointer to it after this function has returned.
  static const std::string kNone;
  if (const auto* sol = dynamic_cast<const TSolvanta_PGMEventGroup*>(&Line))
    return {sol->EventVal(), 0, &sol->EventFeatureDesc(), sol->EventRangeStartMin(), sol->EventPartition()};
  return {Line.EventVal(), 0, &kNone, Line.EventRangeStartMin(), -1};
}

// Packs the feature code above the low byte so that one number names both feature and item:
// feature 2 with item 5 gives 2 * 256 + 5 = 517. Without a feature code, or for Solvanta, it is
// the item number itself.
int32_t Repeater(const TLineView& Line, int64_t Item, bool KRN) {
  if (KRN && Line.Feature != 0) return Checked32(Item + 256 * static_cast<int64_t>(Line.Feature));
  return Checked32(Item);
}

// Gives one entry per event value in list order. The first line with a value supplies the
// description; later lines with the same value are passed over.
void ListGroups(const TPGMEventList& List, TEventObjectList& Destination) {
  Destination.clear();
  for (int k = 0; k < List.Count(); ++k) {
    const TPGMEventGroup* line = List.GetItem(k);
    if (!line || HasValue(Destination, line->EventVal())) continue;
    Destination.push_back({line->EventVal(), line->EventDescription(), 0, -1});
  }
}

// Expands the lines of one event into choices. A line with an area adds its area number to
// PartitionTexts and one entry for its start; a line without an area adds one entry per number of
// its range. A KRN line of feature 2 ranging from 1 to 3 gives three entries of value 2 with
// repeaters 513, 514 and 515.
void ListFeatures(const TPGMEventList& List, const TQueryRules& Rules, TEventObjectList& Destination,
                  std::vector<std::string>& PartitionTexts, uint8_t EventGroup) {
  PartitionTexts.clear();
  Destination.clear();
  for (int k = 0; k < List.Count(); ++k) {
    const TPGMEventGroup* item = List.GetItem(k);
    if (!item || item->EventVal() != EventGroup) continue;
    const TLineView line = ViewOf(*item);
    const int32_t value = Rules.KRN ? line.Feature : 0;
    if (line.Partition != -1) {
      const std::string area = std::to_string(line.Partition);
      if (std::find(PartitionTexts.begin(), PartitionTexts.end(), area) == PartitionTexts.end())
        PartitionTexts.push_back(area);
      // The same start repeated for several areas is one choice here; the areas themselves are
      // told apart by PartitionTexts.
      if (!HasValue(Destination, line.StartMin))
        Destination.push_back({line.StartMin, *line.FeatureDesc, line.StartMin, -1});
      continue;
    }
    // Asked once per line, because for KRN the call can also update the line. A maximum equal to
    // the start gives a single entry with repeater -1; one below the start gives none.
    const int32_t max = Rules.RangeMax(k);
    if (max == line.StartMin) {
      Destination.push_back({value, *line.FeatureDesc, line.StartMin, -1});
      continue;
    }
    // The counter is 64-bit so that a maximum of 2147483647 still ends the loop instead of
    // overflowing on the last increment.
    for (int64_t i = line.StartMin; i <= max; ++i)
      Destination.push_back({value, *line.FeatureDesc, static_cast<int32_t>(i), Repeater(line, i, Rules.KRN)});
  }
}

// Lists the possible range ends from StartRange upwards. FeatureValue is compared only with the
// family's marker for all features; any other value does not narrow the lines by feature.
void ListEnds(const TPGMEventList& List, const TQueryRules& Rules, TEventObjectList& Destination, uint8_t EventGroup,
              int32_t StartRange, int32_t FeatureValue, bool UsePartitions) {
  Destination.clear();
  const bool all = FeatureValue == Rules.AllMarker;
  // A request for all features has an answer only when areas are in use; otherwise the list stays
  // empty.
  if (all && !UsePartitions) return;
  for (int k = 0; k < List.Count(); ++k) {
    const TPGMEventGroup* item = List.GetItem(k);
    if (!item) continue;
    const TLineView line = ViewOf(*item);
    // KRN lines must match the event even when all features are asked for, and those with feature
    // 255 are left out. Solvanta drops the event test in that case and takes lines of any event.
    if (Rules.KRN) {
      if (line.EventVal != EventGroup || line.Feature == 255) continue;
    } else if (!all && line.EventVal != EventGroup) {
      continue;
    }
    const int32_t value = Rules.KRN ? line.Feature : 0;
    if (line.Partition != -1) {
      // For lines with an area the lower bound holds even when all features are asked for, unlike
      // for the lines below.
      if (line.StartMin >= StartRange && !HasValue(Destination, line.StartMin))
        Destination.push_back({line.StartMin, *line.FeatureDesc, line.StartMin, -1});
      continue;
    }
    const int32_t max = Rules.RangeMax(k);
    if (max == line.StartMin) {
      if (line.StartMin >= StartRange || all) Destination.push_back({value, *line.FeatureDesc, line.StartMin, -1});
      continue;
    }
    // With StartRange 5, a line from 1 to 8 gives the entries 5 to 8; when all features are asked
    // for it gives 1 to 8.
    for (int64_t i = line.StartMin; i <= max; ++i)
      if (i >= StartRange || all)
        Destination.push_back({value, *line.FeatureDesc, static_cast<int32_t>(i), Repeater(line, i, Rules.KRN)});
  }
}

}  // namespace

// ---- TPGMEventList ---------------------------------------------------------------------------------

TPGMEventList::TPGMEventList() {
  SetClassRef(&TPGMEventGroup::StaticClassInfo());
  InitializeCounts();
}

void TPGMEventList::InitializeCounts() {
  NbrZones = 0;
  NbrDoors = 0;
  NbrKeyswitches = 0;
}

// The base catalogue has no family rules to answer with, so the three queries throw here and a
// family must override them.
void TPGMEventList::GetEventListGroup(TEventObjectList&) { throw EAbstractError(); }
void TPGMEventList::GetEventListFeature(TEventObjectList&, std::vector<std::string>&, uint8_t) {
  throw EAbstractError();
}
void TPGMEventList::GetEventListEnd(TEventObjectList&, uint8_t, int32_t, int32_t, bool) { throw EAbstractError(); }

void TPGMEventList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // The lines' own fields are assigned only when the source's class inherits from this list's
  // class; for another kind of list the base copy is all that happens.
  if (Source->ClassInfo().InheritsFrom(ClassInfo())) AssignEachItemFrom(*this, *Source, FCountMessage);
}

void TPGMEventList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  const netmsg::TClassInfo* lineClass = ClassRef() ? ClassRef() : &TPGMEventGroup::StaticClassInfo();
  for (int k = 0; k < Count(); ++k) {
    if (k >= Source->Count()) foundation::RaiseListIndexError(k);
    foundation::THalvionObject* item = GetItem(k);
    foundation::THalvionObject* source = Source->GetItem(k);
    if (!item || !source || !source->Changed() || !source->InheritsFrom(*lineClass)) continue;
    item->Assign(*source);
    // Clearing the mark keeps the next sync from assigning the line again. It changes the source's
    // items although the list comes in as const.
    source->SetChanged(false);
  }
}

// ---- TKRN_PGMEventList -----------------------------------------------------------------------------

TKRN_PGMEventList::TKRN_PGMEventList() {
  // The class set here is also the filter SyncList applies: source lines that don't inherit from
  // it are skipped.
  SetClassRef(&TKRN_PGMEventGroup::StaticClassInfo());
  FCountMessage = "TKRN_PGMEventList.CopyList count";
  FillList();
}

// Adds one line, with -1 for DisplayMin or DisplayMax meaning that the display value is to be
// derived from the start range. Feature 2 with a start of 1 to 8 then shows 513 to 520; feature 0
// shows 1 to 8.
void TKRN_PGMEventList::AddEvent(uint8_t EventVal, const std::string& EventDesc, int32_t FeatureVal,
                                 const std::string& FeatureDesc, int32_t StartMin, int32_t StartMax, int32_t EndMin,
                                 int32_t EndMax, int32_t Partition, int32_t DisplayMin, int32_t DisplayMax) {
  auto line = std::make_unique<TKRN_PGMEventGroup>();
  line->SetEventVal(EventVal);
  line->SetEventDescription(EventDesc);
  line->SetEventGroupFeatureVal(FeatureVal);
  line->SetEventFeatureDesc(FeatureDesc);
  line->SetEventRangeStartMin(StartMin);
  line->SetEventRangeStartMax(StartMax);
  line->SetEventRangeEndMin(EndMin);
  line->SetEventRangeEndMax(EndMax);
  line->SetEventPartition(Partition);
  auto display = [&](int32_t Given, int32_t Bound) {
    if (Given != -1) return Given;
    return FeatureVal <= 0 ? Bound : Checked32(static_cast<int64_t>(FeatureVal) * 256 + Bound);
  };
  line->DisplayValueMin = display(DisplayMin, StartMin);
  line->DisplayValueMax = display(DisplayMax, StartMax);
  // Added last, so an overflow thrown while deriving the display values leaves the list as it was
  // and frees the line.
  Add(std::move(line));
}

// Removes the first line that matches on all six numbers, or nothing when none does. Area and
// descriptions are not compared, so lines differing only in those are removed one per call, in
// list order.
void TKRN_PGMEventList::RemoveEvent(uint8_t EventVal, int32_t FeatureVal, int32_t StartMin, int32_t StartMax,
                                    int32_t EndMin, int32_t EndMax) {
  for (int k = 0; k < Count(); ++k) {
    TKRN_PGMEventGroup* line = GetItem(k);
    if (line && line->EventVal() == EventVal && line->EventGroupFeatureVal() == FeatureVal &&
        line->EventRangeStartMin() == StartMin && line->EventRangeStartMax() == StartMax &&
        line->EventRangeEndMin() == EndMin && line->EventRangeEndMax() == EndMax) {
      Delete(k);
      // The walk ends here because the deletion shifts the indexes and leaves the line pointer
      // dangling.
      return;
    }
  }
}

bool TKRN_PGMEventList::HasEventValue(const TEventObjectList& Destination, uint8_t Value) const {
  return HasValue(Destination, Value);
}

void TKRN_PGMEventList::GetEventListGroup(TEventObjectList& Destination) { ListGroups(*this, Destination); }

namespace {
// The maximum of a KRN line without area: its start maximum, or for a "Zone" line the zone
// count of the selected panel, which the line then keeps.
TQueryRules KRNRules(const TKRN_PGMEventList& List) {
  // The function refers to the list, so the rules must not outlive it. It reads the line without a
  // null test, relying on the queries to ask only for an index whose line they have already found.
  return {255, true, [&List](int Index) {
            TKRN_PGMEventGroup* line = List.GetItem(Index);
            // The line is recognised by its description, compared with the translated text, so the
            // two must be in the same language for the panel's count to apply.
            if (line->EventFeatureDesc() == line->TranslateText(469, "Zone")) {
              if (std::optional<int32_t> zones = SelectedPanelZoneCount()) {
                // For a line starting at 1, a count of 32 makes the queries list 32 zones, a count
                // of 1 a single entry without repeater, and a count of 0 nothing. Without a count
                // the maximum already held is used.
                line->SetEventRangeStartMax(*zones);
                return *zones;
              }
            }
            return line->EventRangeStartMax();
          }};
}

TQueryRules SolvantaRules(const TSolvanta_PGMEventList& List) {
  // Solvanta ranges come from the line alone; the selected panel is not consulted and nothing is
  // written back.
  return {65535, false, [&List](int Index) { return List.GetItem(Index)->EventRangeStartMax(); }};
}
}  // namespace

void TKRN_PGMEventList::GetEventListFeature(TEventObjectList& Destination, std::vector<std::string>& PartitionTexts,
                                            uint8_t EventGroup) {
  ListFeatures(*this, KRNRules(*this), Destination, PartitionTexts, EventGroup);
}

void TKRN_PGMEventList::GetEventListEnd(TEventObjectList& Destination, uint8_t EventGroup, int32_t StartRange,
                                        int32_t FeatureValue, bool UsePartitions) {
  ListEnds(*this, KRNRules(*this), Destination, EventGroup, StartRange, FeatureValue, UsePartitions);
}

// ---- TSolvanta_PGMEventList ------------------------------------------------------------------------

TSolvanta_PGMEventList::TSolvanta_PGMEventList() {
  SetClassRef(&TSolvanta_PGMEventGroup::StaticClassInfo());
  FCountMessage = "TSolvanta_PGMEventList.CopyList count";
  FillList();
}

bool TSolvanta_PGMEventList::HasEventValue(const TEventObjectList& Destination, uint8_t Value) const {
  return HasValue(Destination, Value);
}

void TSolvanta_PGMEventList::GetEventListGroup(TEventObjectList& Destination) { ListGroups(*this, Destination); }

void TSolvanta_PGMEventList::GetEventListFeature(TEventObjectList& Destination,
                                                 std::vector<std::string>& PartitionTexts, uint8_t EventGroup) {
  ListFeatures(*this, SolvantaRules(*this), Destination, PartitionTexts, EventGroup);
}

void TSolvanta_PGMEventList::GetEventListEnd(TEventObjectList& Destination, uint8_t EventGroup, int32_t StartRange,
                                             int32_t FeatureValue, bool UsePartitions) {
  ListEnds(*this, SolvantaRules(*this), Destination, EventGroup, StartRange, FeatureValue, UsePartitions);
}

// ---- WQ catalogues ---------------------------------------------------------------------------------

TWQ_PGMEventList::TWQ_PGMEventList() { SetClassRef(&TWQ_PGMEvent::StaticClassInfo()); }

// Adds one event per number of the range, all with the same event value and area.
void TWQ_PGMEventList::AddToList(uint8_t EventGroup, const std::string& FeatureDesc, int32_t RangeStartMin,
                                 int32_t RangeStartMax, uint8_t PartitionCount, uint8_t PartitionValue,
                                 bool ReverseSubEventDesc) {
  // Set even when the range turns out empty, and overwritten by each call. The group search skips
  // a list whose value here differs, so one list should hold the events of one event value.
  GlobalPGMEvent = EventGroup;
  // Tested before the byte check, so a reversed range such as 300 to 200 returns quietly instead
  // of throwing.
  if (RangeStartMax < RangeStartMin) return;
  // Sub-event numbers are bytes: a range outside them adds nothing.
  if (RangeStartMin < 0 || RangeStartMax > 255) throw netmsg::ERangeError("Range check error");
  // The width follows the range's maximum, so that the numbers of one range line up: 1 to 8 gives
  // "1", 1 to 16 gives "01", 1 to 128 gives "001".
  const char* format = RangeStartMax >= 100 ? "%03lld" : RangeStartMax <= 9 ? "%lld" : "%02lld";
  for (int64_t s = RangeStartMin; s <= RangeStartMax; ++s) {
    auto owned = std::make_unique<TWQ_PGMEvent>();
    TWQ_PGMEvent* event = owned.get();
    // Ownership passes to the list here; the raw pointer taken before stays usable for filling in
    // the event.
    Add(std::move(owned));
    event->SetEventVal(EventGroup);
    event->SetSubEventVal(static_cast<uint8_t>(s));
    std::string description = FeatureDesc;
    // A range of one number keeps the bare description. Otherwise number 3 of "Zone" 1 to 16
    // becomes "Zone 03", or "03 Zone" when reversed.
    if (RangeStartMax > RangeStartMin) {
      char number[24];
      std::snprintf(number, sizeof number, format, static_cast<long long>(s));
      description = ReverseSubEventDesc ? std::string(number) + " " + FeatureDesc : FeatureDesc + " " + number;
    }
    event->SetSubEventDesc(description);
    if (RangeStartMax >= 100) event->SetSubEventMaxVal(RangeStartMax);
    event->SetPartitionCount(PartitionCount);
    event->SetEventPartition(PartitionValue);
  }
}

// Returns the first match, still owned by the list, or null when there is none.
TWQ_PGMEvent* TWQ_PGMEventList::GetPGMEvent(uint8_t EventVal, uint8_t SubEventVal) const {
  for (int k = 0; k < Count(); ++k)
    if (TWQ_PGMEvent* event = GetItem(k); event && event->EventVal() == EventVal && event->SubEventVal() == SubEventVal)
      return event;
  return nullptr;
}

void TWQ_PGMEventList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (const auto* source = dynamic_cast<const TWQ_PGMEventList*>(Source)) {
    AssignEachItemFrom(*this, *Source, "TWQ_PGMEventList.CopyList count");
    // Has to travel with the events, since the group search tests it before it looks inside the
    // list.
    GlobalPGMEvent = source->GlobalPGMEvent;
  }
}

// The list exists from the start, which lets AddToList of the group list use it without a null
// test.
TWQ_GroupPGMEvent::TWQ_GroupPGMEvent() : FPGMEventList(std::make_unique<TWQ_PGMEventList>()) {}

void TWQ_GroupPGMEvent::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ_GroupPGMEvent*>(&Source);
  if (!source) return;
  name = source->name;
  SelectedPGMEventIndx = source->SelectedPGMEventIndx;
  // A source without a list leaves the events held here untouched. Otherwise the list is copied
  // into this object's own one, so the two groups don't share a list.
  if (source->FPGMEventList) {
    if (!FPGMEventList) FPGMEventList = std::make_unique<TWQ_PGMEventList>();
    FPGMEventList->CopyList(source->FPGMEventList.get());
  }
}

bool TWQ_GroupPGMEvent::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TWQ_GroupPGMEvent*>(Source);
  if (!source) return false;
  if (name != source->name || SelectedPGMEventIndx != source->SelectedPGMEventIndx) return true;
  // The lists are compared only when both exist; a list on one side alone is not counted as a
  // difference here.
  return FPGMEventList && source->FPGMEventList && FPGMEventList->IsDifferent(source->FPGMEventList.get());
}

TWQ_GroupPGMEventList::TWQ_GroupPGMEventList() { SetClassRef(&TWQ_GroupPGMEvent::StaticClassInfo()); }

// Adds a named group holding the numbered events and, unless AllItemNo is negative, one more event
// for the whole. "Zone" 1 to 8 with "All zones" as number 99 gives "Zone 1" to "Zone 8" and then
// "All zones", which stays unnumbered because its range is a single number.
void TWQ_GroupPGMEventList::AddToList(uint8_t EventGroup, const std::string& EventGroupDesc,
                                      const std::string& FeatureDesc, int32_t RangeStartMin, int32_t RangeStartMax,
                                      const std::string& AllItemDesc, int32_t AllItemNo, uint8_t EventPartitionVal,
                                      bool ReverseSubEventDesc) {
  auto owned = std::make_unique<TWQ_GroupPGMEvent>();
  TWQ_GroupPGMEvent* group = owned.get();
  Add(std::move(owned));
  group->name = EventGroupDesc;
  TWQ_PGMEventList& events = *group->PGMEventList();
  events.AddToList(EventGroup, FeatureDesc, RangeStartMin, RangeStartMax, 2, EventPartitionVal, ReverseSubEventDesc);
  if (AllItemNo >= 0)
    events.AddToList(EventGroup, AllItemDesc, AllItemNo, AllItemNo, 2, EventPartitionVal, ReverseSubEventDesc);
}

void TWQ_GroupPGMEventList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TWQ_GroupPGMEventList*>(Source))
    AssignEachItemFrom(*this, *Source, "TWQ_GroupPGMEventList.CopyList count");
}

namespace {
// A new empty list of the class of List (one of the two WQ event list classes); nil for
// any other.
std::unique_ptr<foundation::THalvionObjectList> NewEventListOf(const netmsg::TClassInfo* ClassType) {
  // The class must match exactly; a class derived from one of the two gives null as well.
  if (ClassType == &TWQ_PGMEventList::StaticClassInfo()) return std::make_unique<TWQ_PGMEventList>();
  if (ClassType == &TWQ_GroupPGMEventList::StaticClassInfo()) return std::make_unique<TWQ_GroupPGMEventList>();
  return nullptr;
}
}  // namespace

void TWQ_PGMGroup::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ_PGMGroup*>(&Source);
  if (!source) return;
  name = source->name;
  // A source without a list changes the name only and leaves the list held here in place.
  if (!source->FPGMObjectList) return;
  const netmsg::TClassInfo& kind = source->FPGMObjectList->ClassInfo();
  // The list held is reused when its class matches and replaced otherwise, because a plain event
  // list and a grouped one can't take each other's items. A source list of a further class leaves
  // this group with no list.
  if (!FPGMObjectList || &FPGMObjectList->ClassInfo() != &kind) FPGMObjectList = NewEventListOf(&kind);
  if (FPGMObjectList) FPGMObjectList->CopyList(source->FPGMObjectList.get());
}

bool TWQ_PGMGroup::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TWQ_PGMGroup*>(Source);
  if (!source) return false;
  if (name != source->name) return true;
  // At least one side is null here, so the pointers are equal only when both are: two missing
  // lists are no difference, one missing list is.
  if (!FPGMObjectList || !source->FPGMObjectList) return FPGMObjectList.get() != source->FPGMObjectList.get();
  if (&FPGMObjectList->ClassInfo() != &source->FPGMObjectList->ClassInfo()) return true;
  return FPGMObjectList->IsDifferent(source->FPGMObjectList.get());
}

TWQ_PGMGroupList::TWQ_PGMGroupList() { SetClassRef(&TWQ_PGMGroup::StaticClassInfo()); }

// The returned group belongs to this list. A ClassType other than the two event list classes
// leaves it without an event list, and GetPGMEvent then passes it over.
TWQ_PGMGroup* TWQ_PGMGroupList::AddGroup(const netmsg::TClassInfo* ClassType, const std::string& GroupName) {
  auto owned = std::make_unique<TWQ_PGMGroup>();
  TWQ_PGMGroup* group = owned.get();
  Add(std::move(owned));
  group->name = GroupName;
  group->SetPGMObjectList(NewEventListOf(ClassType));
  return group;
}

// Searches the groups in order, going one level deeper where a group holds grouped events. The
// lookup also writes the description into the event it finds, so it changes stored data despite
// being const.
TWQ_PGMEvent* TWQ_PGMGroupList::GetPGMEvent(uint8_t EventVal, uint8_t SubEventVal) const {
  for (int k = 0; k < Count(); ++k) {
    const TWQ_PGMGroup* group = GetItem(k);
    if (!group) continue;
    if (const auto* grouped = dynamic_cast<const TWQ_GroupPGMEventList*>(group->PGMObjectList())) {
      for (int g = 0; g < grouped->Count(); ++g) {
        const TWQ_GroupPGMEvent* entry = grouped->GetItem(g);
        if (!entry || !entry->PGMEventList() || entry->PGMEventList()->GlobalPGMEvent != EventVal) continue;
        // An entry that has the event value but not the sub-event doesn't end the search; a later
        // entry or group may still hold it.
        if (TWQ_PGMEvent* event = entry->PGMEventList()->GetPGMEvent(EventVal, SubEventVal)) {
          // Group "Alarm" with entry "Fire" gives "Alarm - Fire". It is rebuilt at each lookup and
          // so follows a changed name.
          event->EventDescription = group->name + " - " + entry->name;
          return event;
        }
      }
    } else if (const auto* plain = dynamic_cast<const TWQ_PGMEventList*>(group->PGMObjectList());
               plain && plain->GlobalPGMEvent == EventVal) {
      // Events held directly by a group have no entry name, so the group's name alone describes
      // them.
      if (TWQ_PGMEvent* event = plain->GetPGMEvent(EventVal, SubEventVal)) {
        event->EventDescription = group->name;
        return event;
      }
    }
  }
  return nullptr;
}

void TWQ_PGMGroupList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TWQ_PGMGroupList*>(Source))
    AssignEachItemFrom(*this, *Source, "TWQ_PGMGroupList.CopyList count");
}

}  // namespace panel
