// The PGMs of the Solvanta panel: record type 2 (PGM), record n = PGM n (1 to 5) = list item
// n - 1.
//
//   group 0  5 bytes  activation: byte 0 the event group, bytes 1-2 the range start and bytes
//                     3-4 the range end (16 bits, low byte first); for event groups 64 to 66
//                     byte 1 is also the feature value
//   group 1  5 bytes  deactivation, as group 0
//   group 2  1 byte   the options byte (solvanta_pgm_options.h)
//   group 3  2 bytes  byte 0 the timer, byte 1 the output pulse delay
//   group 4 32 bytes  the label, blank-padded
//   group 6  1 byte   bit 0 used, the other bits kept
// Group 5 (the panel's live state) is neither read nor written here.
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_pgm_options.h"
#include "panel/items/pgms.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

using SolvantaPGM = TSolvanta_PGM;

constexpr uint32_t kPGMRecordType = 2;
constexpr uint32_t kPGMActivationGroup = 0;
constexpr uint32_t kPGMDeactivationGroup = 1;
// Both event groups have this length. RetrievePGMEvent pads a shorter record up to it, so the
// store helpers can touch bytes 0 to 2 without checking the size again.
constexpr uint32_t kPGMEventLength = 5;
constexpr uint32_t kPGMOptionsGroup = 2;
constexpr uint32_t kPGMOptionsLength = 1;
constexpr uint32_t kPGMDelayGroup = 3;
constexpr uint32_t kPGMDelayLength = 2;
constexpr uint32_t kPGMLabelGroup = 4;
constexpr uint32_t kPGMLabelLength = 32;
constexpr uint32_t kPGMFlagsGroup = 6;
constexpr uint32_t kPGMFlagsLength = 1;

// Event groups whose byte 1 is a feature value (and still the low byte of the range start).
bool IsPGMFeatureGroup(uint8_t EventVal) { return EventVal >= 64 && EventVal <= 66; }

// The event of group 0 (activation) or 1 (deactivation).
template <uint32_t Group>
TKRN_PGMEvent& PGMEventOf(const SolvantaPGM& PGM) {
  // Any Group other than 0 gives the deactivation event. The reference is mutable even from a
  // const PGM, so the getters and the setters of the fields below share this one selector.
  return Group == kPGMActivationGroup ? PGM.PGM_EventActivation() : PGM.PGM_EventDeActivation();
}

// Byte 0 alone. Writing an event group through this field decides how later feature and range
// start writes treat bytes 1 and 2, because those read the stored byte 0 back.
template <uint32_t Group>
TRecordField<SolvantaPGM, uint8_t> PGMEventValField() {
  return {kPGMRecordType,
          Group,
          kPGMEventLength,
          true,
          [](const SolvantaPGM& P) { return PGMEventOf<Group>(P).EventVal(); },
          [](SolvantaPGM& P, const uint8_t& V) { PGMEventOf<Group>(P).SetEventVal(V); },
          &TByteCodec<0>::Decode,
          &TByteCodec<0>::Encode};
}

// The range start is read as bytes 1-2; its write is PGMRangeStartStore (byte 2 depends on
// the event group).
template <uint32_t Group>
TRecordField<SolvantaPGM, uint32_t> PGMRangeStartField() {
  // Bytes 0x2C 0x01 read as 300. The same read is used for groups 64 to 66, so there the low byte
  // of the range start equals the feature value.
  return {kPGMRecordType,
          Group,
          kPGMEventLength,
          true,
          [](const SolvantaPGM& P) { return uint32_t{PGMEventOf<Group>(P).EventRangeStart()}; },
          [](SolvantaPGM& P, const uint32_t& V) { PGMEventOf<Group>(P).SetEventRangeStart(static_cast<uint16_t>(V)); },
          &TWordCodec<1>::Decode,
          &TWordCodec<1>::Encode};
}

// Bytes 3-4 have one meaning whatever the event group is, so unlike the range start this field
// serves loads, fills and writes alike.
template <uint32_t Group>
TRecordField<SolvantaPGM, uint32_t> PGMRangeEndField() {
  return {kPGMRecordType,
          Group,
          kPGMEventLength,
          true,
          [](const SolvantaPGM& P) { return uint32_t{PGMEventOf<Group>(P).EventRangeEnd()}; },
          [](SolvantaPGM& P, const uint32_t& V) { PGMEventOf<Group>(P).SetEventRangeEnd(static_cast<uint16_t>(V)); },
          &TWordCodec<3>::Decode,
          &TWordCodec<3>::Encode};
}

// Timer and pulse delay are two bytes of the same group 3 record, each with its own field, so a
// change to the layout of one has to respect the other's byte.
const TRecordField<SolvantaPGM, uint8_t> kPGMTimerField{kPGMRecordType,
                                                        kPGMDelayGroup,
                                                        kPGMDelayLength,
                                                        true,
                                                        [](const SolvantaPGM& P) { return P.PGM_Timer(); },
                                                        [](SolvantaPGM& P, const uint8_t& V) { P.SetPGM_Timer(V); },
                                                        &TByteCodec<0>::Decode,
                                                        &TByteCodec<0>::Encode};

// The item keeps the whole number; the record its low byte.
const TRecordField<SolvantaPGM, int32_t> kPGMPulseDelayField{
    kPGMRecordType,
    kPGMDelayGroup,
    kPGMDelayLength,
    true,
    [](const SolvantaPGM& P) { return P.PGM_OutputPulseDelay(); },
    [](SolvantaPGM& P, const int32_t& V) { P.SetPGM_OutputPulseDelay(V); },
    [](TGroupBytes DA) { return int32_t{TByteCodec<1>::Decode(DA)}; },
    [](const int32_t& V, TDynArray& DA) { TByteCodec<1>::Encode(static_cast<uint8_t>(V), DA); }};

const TRecordField<SolvantaPGM, bool> kPGMUsedField{kPGMRecordType,
                                                    kPGMFlagsGroup,
                                                    kPGMFlagsLength,
                                                    true,
                                                    [](const SolvantaPGM& P) { return P.Used(); },
                                                    [](SolvantaPGM& P, const bool& V) { P.SetUsed(V); },
                                                    &TBitCodec<0, 0>::Decode,
                                                    &TBitCodec<0, 0>::Encode};

// Group 0 or 1 of record RecordNo as the store holds it (at least the event length), or
// false when it cannot be read.
bool RetrievePGMEvent(TSolvanta& Panel, uint32_t RecordNo, uint32_t Group, TDynArray& DA) {
  // The false asks for the current record, not the default one. A failed read makes the callers
  // return without storing, although their item has already taken the new value.
  if (!Panel.RecordAccess().Retrieve(kPGMRecordType, RecordNo, Group, kPGMEventLength, false, DA)) return false;
  // Missing bytes become 0, and the padded array is what a caller stores back. An empty record
  // therefore reads as event group 0, which is outside the feature groups.
  if (DA.size() < kPGMEventLength) DA.resize(kPGMEventLength, 0);
  return true;
}

// Reads the feature value out of byte 1 of an event record. When the stored event group is outside
// 64 to 66 nothing is set, so the event keeps the feature value it had before.
template <uint32_t Group>
void LoadPGMFeature(TSolvanta& Panel, uint32_t RecordNo, bool IsDefault, SolvantaPGM* Target) {
  // The panel's own item must exist even for a default load that goes to Target, so a number with
  // no PGM in the list loads nothing.
  SolvantaPGM* item = RecordItem<SolvantaPGM>(Panel.GetPGMList(), RecordNo);
  if (!item) return;
  TDynArray da;
  // The size test has to precede da[0] and da[1]; a one-byte record has an event group but no
  // feature byte and is passed over.
  if (!Panel.RecordAccess().Retrieve(kPGMRecordType, RecordNo, Group, kPGMEventLength, IsDefault, da) ||
      da.size() < 2 || !IsPGMFeatureGroup(da[0]))
    return;
  // A default load goes to Target and is dropped when Target is null. A current load goes to the
  // list item and ignores Target, which is why the fills pass nullptr.
  if (SolvantaPGM* into = IsDefault ? Target : item) PGMEventOf<Group>(*into).SetEventFeatureVal(da[1]);
}

// The item takes the value; byte 1 is written only while the stored event group has features.
template <uint32_t Group>
void StorePGMFeature(TSolvanta& Panel, uint32_t RecordNo, int32_t Value) {
  SolvantaPGM* item = RecordItem<SolvantaPGM>(Panel.GetPGMList(), RecordNo);
  if (!item) return;
  // The item keeps the full number while the record gets its low byte: 300 stays 300 here and
  // becomes 44 in byte 1.
  PGMEventOf<Group>(*item).SetEventFeatureVal(Value);
  TDynArray da;
  // The test uses the event group in the record, not the one in the item, so a new event group has
  // to be stored before its feature. With 10 still stored and 64 yet to come, the feature would
  // not reach the record.
  if (!RetrievePGMEvent(Panel, RecordNo, Group, da) || !IsPGMFeatureGroup(da[0])) return;
  da[1] = static_cast<uint8_t>(Value);
  Panel.RecordAccess().Store(kPGMRecordType, RecordNo, Group, da);
}

// Byte 1 takes the low byte always; byte 2 the high byte only outside the feature groups,
// whose byte 2 is left as it is.
template <uint32_t Group>
void StorePGMRangeStart(TSolvanta& Panel, uint32_t RecordNo, int32_t Value) {
  SolvantaPGM* item = RecordItem<SolvantaPGM>(Panel.GetPGMList(), RecordNo);
  if (!item) return;
  // The item takes the low 16 bits whatever the event group is; the group matters for the record
  // alone.
  PGMEventOf<Group>(*item).SetEventRangeStart(static_cast<uint16_t>(Value));
  TDynArray da;
  if (!RetrievePGMEvent(Panel, RecordNo, Group, da)) return;
  da[1] = static_cast<uint8_t>(Value);
  // Value 291 (0x0123) under event group 10 gives bytes 1-2 as 0x23 0x01. Under group 65, byte 1
  // becomes 0x23 and byte 2 stays as read, so the item's 291 and the record can differ in the high
  // byte.
  if (!IsPGMFeatureGroup(da[0])) da[2] = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> 8);
  Panel.RecordAccess().Store(kPGMRecordType, RecordNo, Group, da);
}

// Fill all over the PGM list by each PGM's number.
template <class Load>
void ForEachPGM(TPGMList* List, Load&& LoadOne) {
  // A null list is an empty fill, and items of another PGM type are skipped by the cast.
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (auto* pgm = dynamic_cast<SolvantaPGM*>(List->GetItem(i))) LoadOne(*pgm);
}

// What a PGM write takes from its source, read before any write: the source may be the
// panel's own item, which every set one changes.
struct TPGMValues {
  bool Used = false;
  // In this and the three arrays below, index 0 is the activation and index 1 the deactivation
  // event, matching record groups 0 and 1.
  uint8_t Event[2] = {};
  int32_t Feature[2] = {};
  uint16_t Start[2] = {};
  uint16_t End[2] = {};
  uint8_t Options = 0;
  uint8_t Timer = 0;
  int32_t PulseDelay = 0;
  // UTF-8, the form SetPGMLabel takes; it converts back to wide text before comparing and storing.
  std::string Label;
};

// Copies by value, so no later set one on the same item can alter what is still to be written. The
// six option properties are packed here into their record byte.
TPGMValues PGMValuesOf(const SolvantaPGM& P) {
  TPGMValues v;
  v.Used = P.Used();
  const TKRN_PGMEvent* events[2] = {&P.PGM_EventActivation(), &P.PGM_EventDeActivation()};
  for (int i = 0; i < 2; ++i) {
    v.Event[i] = events[i]->EventVal();
    v.Feature[i] = events[i]->EventFeatureVal();
    v.Start[i] = events[i]->EventRangeStart();
    v.End[i] = events[i]->EventRangeEnd();
  }
  // Packed now because SetPGMOptions unpacks the byte into the item and stores the same byte,
  // which keeps the two in step.
  v.Options = SolvantaPGMOptionsByte(P);
  v.Timer = P.PGM_Timer();
  v.PulseDelay = P.PGM_OutputPulseDelay();
  v.Label = netmsg::WideToUtf8(P.PGM_Label());
  return v;
}

}  // namespace

// ---- Load one, set one, fill all ---------------------------------------------------------------

void TSolvanta::LoadPGMActivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMActivationGroup>(), RecordNo, IsDefault, Target);
}
void TSolvanta::LoadPGMActivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadPGMFeature<kPGMActivationGroup>(*this, RecordNo, IsDefault, Target);
}
void TSolvanta::SetPGMActivationFeature(uint32_t RecordNo, int32_t Value) {
  StorePGMFeature<kPGMActivationGroup>(*this, RecordNo, Value);
}
// PGM_ID serves as the record number, so each item has to carry its number before a fill of this
// kind runs.
void TSolvanta::FillPGMActivationFeatures() {
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { LoadPGMActivationFeature(P.PGM_ID(), false, nullptr); });
}
void TSolvanta::LoadPGMActivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMRangeStartField<kPGMActivationGroup>(), RecordNo, IsDefault, Target);
}
void TSolvanta::LoadPGMActivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMActivationGroup>(), RecordNo, IsDefault, Target);
}
void TSolvanta::LoadPGMDeactivationEvent(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMDeactivationGroup>(), RecordNo, IsDefault, Target);
}
void TSolvanta::LoadPGMDeactivationFeature(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadPGMFeature<kPGMDeactivationGroup>(*this, RecordNo, IsDefault, Target);
}
void TSolvanta::SetPGMDeactivationFeature(uint32_t RecordNo, int32_t Value) {
  StorePGMFeature<kPGMDeactivationGroup>(*this, RecordNo, Value);
}
void TSolvanta::FillPGMDeactivationFeatures() {
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { LoadPGMDeactivationFeature(P.PGM_ID(), false, nullptr); });
}
void TSolvanta::LoadPGMDeactivationRangeStart(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMRangeStartField<kPGMDeactivationGroup>(), RecordNo, IsDefault, Target);
}
void TSolvanta::LoadPGMDeactivationRangeEnd(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMDeactivationGroup>(), RecordNo, IsDefault, Target);
}

// Differs from the other loads: the values go to Target for current and default reads alike, and
// the list item is just checked for existence. A null Target leaves everything unchanged.
void TSolvanta::LoadPGMOptions(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  if (!RecordItem<SolvantaPGM>(FPGMList.get(), RecordNo)) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kPGMRecordType, RecordNo, kPGMOptionsGroup, kPGMOptionsLength, IsDefault, da) ||
      da.empty())
    return;
  if (Target) TakeSolvantaPGMOptionsByte(*Target, da[0]);
}
// The item takes six properties, while the record takes Value whole, bits 6 and 7 included.
// Example: 0x0B sets deactivation after the timer, the second time base and the initial state on;
// bit 2 is clear, so the item gets timer only.
void TSolvanta::SetPGMOptions(uint32_t RecordNo, uint8_t Value) {
  SolvantaPGM* item = RecordItem<SolvantaPGM>(FPGMList.get(), RecordNo);
  if (!item) return;
  TakeSolvantaPGMOptionsByte(*item, Value);
  RecordAccess().Store(kPGMRecordType, RecordNo, kPGMOptionsGroup, TDynArray{Value});
}
// Passes the item itself as Target, since LoadPGMOptions does not fall back to the list item.
void TSolvanta::FillPGMOptions() {
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { LoadPGMOptions(P.PGM_ID(), false, &P); });
}

void TSolvanta::LoadPGMTimer(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), kPGMTimerField, RecordNo, IsDefault, Target);
}
void TSolvanta::SetPGMTimer(uint32_t RecordNo, uint8_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), kPGMTimerField, RecordNo, Value);
}
void TSolvanta::LoadPGMPulseDelay(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  LoadOne(RecordAccess(), FPGMList.get(), kPGMPulseDelayField, RecordNo, IsDefault, Target);
}
void TSolvanta::SetPGMPulseDelay(uint32_t RecordNo, int32_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), kPGMPulseDelayField, RecordNo, Value);
}
void TSolvanta::FillPGMPulseDelays() { FillAll(RecordAccess(), FPGMList.get(), kPGMPulseDelayField); }
// Fills the timers, byte 0 of group 3. The pulse delays in byte 1 come from FillPGMPulseDelays, so
// a full fill needs both.
void TSolvanta::FillPGMDelays() { FillAll(RecordAccess(), FPGMList.get(), kPGMTimerField); }

void TSolvanta::LoadPGMLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PGM* Target) {
  SolvantaPGM* item = RecordItem<SolvantaPGM>(FPGMList.get(), RecordNo);
  if (!item) return;
  const std::u16string* label =
      RecordAccess().ReadLabel(kPGMRecordType, RecordNo, kPGMLabelGroup, kPGMLabelLength, IsDefault);
  // With no label to read, the item or Target keeps the label it has.
  if (!label) return;
  if (SolvantaPGM* into = IsDefault ? Target : item) into->SetPGM_Label(*label);
}
void TSolvanta::FillPGMLabels() {
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { LoadPGMLabel(P.PGM_ID(), false, nullptr); });
}
void TSolvanta::SetPGMLabel(int32_t PGMNo, const std::string& Value) {
  // Tested while still signed: cast first, -1 would turn into a very large record number.
  if (PGMNo <= 0) return;
  SolvantaPGM* item = RecordItem<SolvantaPGM>(FPGMList.get(), static_cast<uint32_t>(PGMNo));
  if (!item) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  // An equal label ends the call before the store, unlike the feature, range start and options
  // writes, which store without comparing.
  if (item->PGM_Label() == label) return;
  item->SetPGM_Label(label);
  TDynArray da;
  // The array is made to the full 32 bytes of the label group, so a shorter label leaves no tail
  // of the previous one in the record.
  TDataStreamManager::StringToDynArray(LabelBytes(label), da, kPGMLabelLength);
  RecordAccess().Store(kPGMRecordType, static_cast<uint32_t>(PGMNo), kPGMLabelGroup, da);
}

// ---- The VU panel's PGM slots -----------------------------------------------------------------------

void TSolvanta::SetPGMUsed(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FPGMList.get(), kPGMUsedField, RecordNo, Value);
}
// Values are cut to one byte: 256 becomes event group 0, in the item as well as in the record.
void TSolvanta::SetPGMActivationEvent(uint32_t RecordNo, int32_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMActivationGroup>(), RecordNo,
         static_cast<uint8_t>(Value));
}
// Goes through StorePGMRangeStart instead of SetOne because the plain word field would overwrite
// byte 2 for the feature groups too.
void TSolvanta::SetPGMActivationStart(uint32_t RecordNo, int32_t Value) {
  StorePGMRangeStart<kPGMActivationGroup>(*this, RecordNo, Value);
}
// Cut to 16 bits before it reaches the field, so 65536 becomes 0 and -1 becomes 65535.
void TSolvanta::SetPGMActivationEnd(uint32_t RecordNo, int32_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMActivationGroup>(), RecordNo,
         uint32_t{static_cast<uint16_t>(Value)});
}
void TSolvanta::SetPGMDeactivationEvent(uint32_t RecordNo, int32_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMDeactivationGroup>(), RecordNo,
         static_cast<uint8_t>(Value));
}
void TSolvanta::SetPGMDeactivationStart(uint32_t RecordNo, int32_t Value) {
  StorePGMRangeStart<kPGMDeactivationGroup>(*this, RecordNo, Value);
}
void TSolvanta::SetPGMDeactivationEnd(uint32_t RecordNo, int32_t Value) {
  SetOne(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMDeactivationGroup>(), RecordNo,
         uint32_t{static_cast<uint16_t>(Value)});
}
// Reads the used bits from the records into the items; nothing is reset or written to the records.
void TSolvanta::InitPGMsUsed() { FillAll(RecordAccess(), FPGMList.get(), kPGMUsedField); }
void TSolvanta::FillPGMActivationEvents() {
  FillAll(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMActivationGroup>());
}
void TSolvanta::FillPGMActivationStarts() {
  FillAll(RecordAccess(), FPGMList.get(), PGMRangeStartField<kPGMActivationGroup>());
}
void TSolvanta::FillPGMActivationEnds() {
  FillAll(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMActivationGroup>());
}
void TSolvanta::FillPGMDeactivationEvents() {
  FillAll(RecordAccess(), FPGMList.get(), PGMEventValField<kPGMDeactivationGroup>());
}
void TSolvanta::FillPGMDeactivationStarts() {
  FillAll(RecordAccess(), FPGMList.get(), PGMRangeStartField<kPGMDeactivationGroup>());
}
void TSolvanta::FillPGMDeactivationEnds() {
  FillAll(RecordAccess(), FPGMList.get(), PGMRangeEndField<kPGMDeactivationGroup>());
}

// ---- The whole PGM fill and the item and list writers -----------------------------------------------

void TSolvanta::FillPGMGroup() {
  InitPGMsUsed();
  // The module's GUID and serial number come from the panel itself, not from the PGM records, so
  // every PGM in the list gets the same two values.
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { P.SetModuleGuid(PanelGUID()); });
  ForEachPGM(FPGMList.get(), [this](SolvantaPGM& P) { P.SetModuleSerialNo(PanelSerialNo()); });
  FillPGMActivationEvents();
  FillPGMActivationFeatures();
  FillPGMActivationStarts();
  FillPGMActivationEnds();
  FillPGMDeactivationEvents();
  FillPGMDeactivationFeatures();
  FillPGMDeactivationStarts();
  FillPGMDeactivationEnds();
  FillPGMOptions();
  FillPGMDelays();
  FillPGMPulseDelays();
  FillPGMLabels();
  // Has to stay last. The setters used by the fills mark a PGM whose value differs, and SetPGM and
  // SetPGMList take that mark as an edit; without the reset, freshly loaded PGMs would be written
  // back.
  if (FPGMList) FPGMList->ResetChanged();
}

namespace {

// Both events (each with its feature, written before its range start), the timer, the pulse
// delay and the label of record RecordNo.
void WritePGMFields(TSolvanta& Panel, uint32_t RecordNo, const TPGMValues& V) {
  // The event group goes first because the next two calls read it back from the record. Going from
  // 64 to 10 in the other order, the range start would still see 64 and leave its high byte
  // unwritten.
  Panel.SetPGMActivationEvent(RecordNo, V.Event[0]);
  Panel.SetPGMActivationFeature(RecordNo, V.Feature[0]);
  // Under groups 64 to 66 this writes the same byte 1 as the feature call above, so the low byte
  // of the range start is what remains in the record.
  Panel.SetPGMActivationStart(RecordNo, V.Start[0]);
  Panel.SetPGMActivationEnd(RecordNo, V.End[0]);
  Panel.SetPGMDeactivationEvent(RecordNo, V.Event[1]);
  Panel.SetPGMDeactivationFeature(RecordNo, V.Feature[1]);
  Panel.SetPGMDeactivationStart(RecordNo, V.Start[1]);
  Panel.SetPGMDeactivationEnd(RecordNo, V.End[1]);
}

// Kept apart from WritePGMFields so that SetPGM and SetPGMList can store the options between the
// two, while the default write runs both without options.
void WritePGMTail(TSolvanta& Panel, uint32_t RecordNo, const TPGMValues& V) {
  Panel.SetPGMTimer(RecordNo, V.Timer);
  Panel.SetPGMPulseDelay(RecordNo, V.PulseDelay);
  Panel.SetPGMLabel(static_cast<int32_t>(RecordNo), V.Label);
}

}  // namespace

// Writes one PGM to the record named by its own PGM_ID. A default write covers events, timer,
// pulse delay and label, leaving the used flag and options alone; an edited PGM is written with
// both, unless it is unused, when the default record replaces its fields.
void TSolvanta::SetPGM(TPanel_PGM* tmpPgm, bool IsDefault) {
  auto* source = dynamic_cast<SolvantaPGM*>(tmpPgm);
  if (!source) return;
  const uint32_t recordNo = source->PGM_ID();
  const TPGMValues values = PGMValuesOf(*source);
  // Handled before the Changed test, so a default write does not depend on the state of that mark.
  if (IsDefault) {
    WritePGMFields(*this, recordNo, values);
    WritePGMTail(*this, recordNo, values);
    return;
  }
  if (!source->Changed()) return;
  SetPGMUsed(recordNo, values.Used);
  if (!values.Used) {
    // Calls SetPGM again with IsDefault true, which returns from the branch above before it gets
    // here, so the nesting ends after one level. The source's other values are not written.
    LoadPGMDefault(recordNo);
    return;
  }
  WritePGMFields(*this, recordNo, values);
  // The options of an edited PGM are stored with its other fields; only the default
  // record's write leaves them.
  SetPGMOptions(recordNo, values.Options);
  WritePGMTail(*this, recordNo, values);
}

// Writes each changed PGM of the list and skips the rest. An unused PGM is written here with its
// own values, whereas SetPGM would put the default record in their place.
void TSolvanta::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    auto* source = dynamic_cast<SolvantaPGM*>(Value->GetItem(i));
    if (!source || !source->Changed()) continue;
    const uint32_t recordNo = source->PGM_ID();
    // Taken before SetPGMUsed for the same reason as in SetPGM: Value may hold the very items that
    // the set calls change.
    const TPGMValues values = PGMValuesOf(*source);
    SetPGMUsed(recordNo, values.Used);
    WritePGMFields(*this, recordNo, values);
    SetPGMOptions(recordNo, values.Options);
    WritePGMTail(*this, recordNo, values);
  }
}

// ---- Defaults ---------------------------------------------------------------------------------------

void TSolvanta::SetPGMDefault(uint32_t PGMNo) {
  // Resets the list item to fixed values without reading or storing a record, unlike
  // LoadPGMDefault. The used flag and the label are left as they are.
  SolvantaPGM* pgm = RecordItem<SolvantaPGM>(FPGMList.get(), PGMNo);
  if (!pgm) return;
  for (TKRN_PGMEvent* event : {&pgm->PGM_EventActivation(), &pgm->PGM_EventDeActivation()}) {
    event->SetEventVal(0);
    event->SetEventFeatureVal(0);
    event->SetEventRangeStart(0);
    event->SetEventRangeEnd(0);
  }
  pgm->SetPGM_OutputPulseDelay(0);
  pgm->SetPGM_DeactivationAfter(false);
  pgm->SetFlexiblePGMDeacOption(TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  pgm->SetPGMInitialState(false);
  pgm->SetPGM_RekickTimer(false);
  pgm->SetPGM_ACFailShutdown(false);
  // The second time base is the one option bit that is set here: packed, these properties give
  // 0x02, whereas an options byte of 0 would mean minutes.
  pgm->SetPGMBaseTime(TBaseTime::tbtSecond);
  pgm->SetPGM_Timer(0);
}

// Fills the caller's PGM from the default records and leaves the panel's item and records
// unwritten. The feature and options loads still look for PGM PGMNo in the panel's list and,
// without it, leave those properties of DefaultPGM as they were.
void TSolvanta::GetPGMDefault(uint32_t PGMNo, TSolvanta_PGM* DefaultPGM) {
  if (!DefaultPGM) return;
  // SetPGM takes the record number from this ID, so it must be set for LoadPGMDefault to write the
  // right record.
  DefaultPGM->SetPGM_ID(PGMNo);
  // Set by hand, as the used flag is not among the default loads below. It does not reach the
  // record through LoadPGMDefault, because a default write leaves that flag out.
  DefaultPGM->SetUsed(false);
  LoadPGMActivationEvent(PGMNo, true, DefaultPGM);
  LoadPGMActivationFeature(PGMNo, true, DefaultPGM);
  LoadPGMActivationRangeStart(PGMNo, true, DefaultPGM);
  LoadPGMActivationRangeEnd(PGMNo, true, DefaultPGM);
  LoadPGMDeactivationEvent(PGMNo, true, DefaultPGM);
  LoadPGMDeactivationFeature(PGMNo, true, DefaultPGM);
  LoadPGMDeactivationRangeStart(PGMNo, true, DefaultPGM);
  LoadPGMDeactivationRangeEnd(PGMNo, true, DefaultPGM);
  LoadPGMOptions(PGMNo, true, DefaultPGM);
  LoadPGMTimer(PGMNo, true, DefaultPGM);
  LoadPGMPulseDelay(PGMNo, true, DefaultPGM);
  LoadPGMLabel(PGMNo, true, DefaultPGM);
}

// Puts the default record's events, timer, pulse delay and label into PGM PGMNo by way of a
// temporary PGM. The temporary can go at the end, since SetPGM copies its values before writing
// and does not put it into the list.
void TSolvanta::LoadPGMDefault(uint32_t PGMNo) {
  auto pgm = std::make_unique<SolvantaPGM>();
  GetPGMDefault(PGMNo, pgm.get());
  SetPGM(pgm.get(), true);
}

}  // namespace panel
