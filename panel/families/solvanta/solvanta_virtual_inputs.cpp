// The virtual inputs of the Solvanta panel and their report codes: record type 1, record n for
// virtual input n (its KeyswitchNo) and its report codes. The fields are the tables below; the
// panel's named operations run them through the record-access pattern.
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/key_switches.h"
#include "panel/items/report_codes.h"

namespace panel {

namespace {

// Every field table below and the label calls use this record type. The record number within it is
// the item's KeyswitchNo, so an input and its report codes share one record and differ by group.
constexpr uint32_t kVirtualInputRecordType = 1;
constexpr uint32_t kVILabelGroup = 10;
constexpr uint32_t kVILabelLength = 32;
constexpr uint32_t kVIGuidGroup = 65537;
constexpr uint32_t kVIGuidGroupLength = 38;
const std::string kVIBlankSerial = "00000000";

using VI = TSolvanta_VirtualInput;
using VRC = TSolvanta_VirtualInputReportCode;

// ---- Bytes of groups 1, 11 and 2 --------------------------------------------------------------

// Group 1: one bit per type, the highest set bit wins; the PGM type has no bit.
constexpr TKeySwitchType kTypeOfBit[8] = {
    TKeySwitchType::kstDisabled,         TKeySwitchType::kstMomentary,
    TKeySwitchType::kstMaintained,       TKeySwitchType::kstUtilityKeyEventOnOpen,
    TKeySwitchType::kstUtilityKeyEventOnOpenAndClose, TKeySwitchType::kstPanicPolice,
    TKeySwitchType::kstPanicUrgency,     TKeySwitchType::kstPanicFire};

// Scans from bit 7 down and stops at the first set bit, so 0x28 (bits 5 and 3) gives 5. A zero
// byte gives -1, which callers must test before using the result as an index.
int HighestBit(uint8_t b) {
  for (int bit = 7; bit >= 0; --bit)
    if (b >> bit & 1u) return bit;
  return -1;
}

// An empty group and a zero byte both read as disabled, the same as bit 0. With several bits set
// the highest decides: 0x12 has bits 4 and 1, so entry 4 of the table,
// kstUtilityKeyEventOnOpenAndClose, is the result.
TKeySwitchType DecodeType(TGroupBytes DA) {
  const int bit = DA.empty() ? -1 : HighestBit(DA[0]);
  return bit < 0 ? TKeySwitchType::kstDisabled : kTypeOfBit[bit];
}

// Searches kTypeOfBit in reverse, so the table serves both directions and its order is the stored
// format: moving an entry changes the meaning of existing records. kstMaintained sits at index 2
// and is stored as 0x04. A type absent from the table leaves the byte 0, which DecodeType reads as
// disabled.
void EncodeType(const TKeySwitchType& V, TDynArray& DA) {
  if (DA.empty()) return;
  DA[0] = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    if (kTypeOfBit[bit] == V) DA[0] = static_cast<uint8_t>(1u << bit);
}

// Group 11: bit 0 disabled, bit 1 closed, bit 2 open; the highest set bit wins.
TKeySwitchStatus DecodeStatus(TGroupBytes DA) {
  // The mask drops bits 3 to 7 before the search, so the cast never sees a number above 2. For
  // example 0x86 becomes 0x06 and gives status 2, while 0xF8 becomes 0 and reads as disabled.
  const int bit = DA.empty() ? -1 : HighestBit(static_cast<uint8_t>(DA[0] & 0x07));
  return bit <= 0 ? TKeySwitchStatus::kssDisabled : static_cast<TKeySwitchStatus>(bit);
}

// The numeric value of the status is its bit number, here and in DecodeStatus, so the enum values
// must not be renumbered. Value 2 is stored as 0x04; the byte is replaced whole.
void EncodeStatus(const TKeySwitchStatus& V, TDynArray& DA) {
  if (!DA.empty()) DA[0] = static_cast<uint8_t>(1u << static_cast<unsigned>(V));
}

// Group 2 byte 0; the eight area flags of the option object are not stored.
uint8_t VIOptionsByte(const TKeySwitchOptions& O) {
  // Starts from zero, so bits 0 and 1 are always clear in the result. Arm-only with the force
  // method gives 0x10 | 0x40 = 0x50.
  uint8_t b = 0;
  if (O.DisarmOnly()) b |= 0x04;
  if (O.DisarmOnlyIfStayInstantArmed()) b |= 0x08;
  if (O.ArmOnly()) b |= 0x10;
  // At most one of the three method bits is set. The regular method has no bit of its own and is
  // recognised by the absence of the others.
  switch (O.ArmingMethod()) {
    case TKeySwitchArmingOptions::ksaStay: b |= 0x20; break;
    case TKeySwitchArmingOptions::ksaForce: b |= 0x40; break;
    case TKeySwitchArmingOptions::ksaInstant: b |= 0x80; break;
    case TKeySwitchArmingOptions::ksaRegular: break;
  }
  return b;
}

// Tests the bits from high to low, so a byte with more than one method bit still gives one method:
// 0x60 reads as force, and VIOptionsByte would write it back as 0x40. No method bit means regular.
TKeySwitchArmingOptions ArmingMethodOf(uint8_t b) {
  if (b & 0x80) return TKeySwitchArmingOptions::ksaInstant;
  if (b & 0x40) return TKeySwitchArmingOptions::ksaForce;
  if (b & 0x20) return TKeySwitchArmingOptions::ksaStay;
  return TKeySwitchArmingOptions::ksaRegular;
}

// Begins with a copy of the item's present options because the byte covers just four of the
// settings. Starting from a fresh object would wipe the area flags each time the byte is loaded or
// set.
void TakeVIOptionsByte(VI& Item, uint8_t b) {
  TKeySwitchOptions options;
  options.Assign(Item.KeySwitchOption());
  options.SetDisarmOnly((b & 0x04) != 0);
  options.SetDisarmOnlyIfStayInstantArmed((b & 0x08) != 0);
  options.SetArmOnly((b & 0x10) != 0);
  options.SetArmingMethod(ArmingMethodOf(b));
  Item.SetKeySwitchOption(&options);
}

// Bit 0 is the one bit taken from this byte; the rest are ignored. A fresh object suffices here,
// since no other setting of it is read from or written to the record in this table.
void TakeVIOptionsBByte(VI& Item, uint8_t b) {
  TSolvanta_VirtualInputOptionsB options;
  options.SetUnknown((b & 0x01) != 0);
  Item.SetVirtualInputOptionsB(&options);
}

// ---- The record table of a virtual input ------------------------------------------------------

const TRecordField<VI, bool> kUsed{
    kVirtualInputRecordType, 12, 1, true, [](const VI& I) { return I.Used(); },
    [](VI& I, const bool& V) { I.SetUsed(V); }, &TBitCodec<0, 0>::Decode, &TBitCodec<0, 0>::Encode};
// The serial number and the input number live in the same five-byte group 0. Both are marked
// shared, so that writing one keeps the bytes of the other.
const TRecordField<VI, std::string> kSerialNo{
    kVirtualInputRecordType, 0, 5, true, [](const VI& I) { return I.KeySwitchSerialNo(); },
    [](VI& I, const std::string& V) { I.SetKeySwitchSerialNo(V); }, &TSerialCodec::Decode, &TSerialCodec::Encode};
// The input number is byte 4 of group 0, the last of its five. The getter narrows the item's wider
// number to one byte, so 300 would become 44.
const TRecordField<VI, uint8_t> kInputNo{
    kVirtualInputRecordType, 0, 5, true, [](const VI& I) { return static_cast<uint8_t>(I.KeySwitchInputNo()); },
    [](VI& I, const uint8_t& V) { I.SetKeySwitchInputNo(V); }, &TByteCodec<4>::Decode, &TByteCodec<4>::Encode};
// The GUID has a group to itself and is therefore not marked shared: there are no neighbouring
// bytes to keep.
const TRecordField<VI, platform::Guid> kModuleGuid{
    kVirtualInputRecordType, kVIGuidGroup, kVIGuidGroupLength, false, [](const VI& I) { return I.ModuleGuid(); },
    [](VI& I, const platform::Guid& V) { I.SetModuleGuid(V); }, &TGuidCodec::Decode, &TGuidCodec::Encode};
// Written only when the group can be read first (shared), its byte replaced whole.
const TRecordField<VI, TKeySwitchType> kType{
    kVirtualInputRecordType, 1, 1, true, [](const VI& I) { return I.KeySwitchType(); },
    [](VI& I, const TKeySwitchType& V) { I.SetKeySwitchType(V); }, &DecodeType, &EncodeType};
// Group 11 has a single byte, which EncodeStatus overwrites completely.
const TRecordField<VI, TKeySwitchStatus> kStatus{
    kVirtualInputRecordType, 11, 1, true, [](const VI& I) { return I.KeySwitchStatus(); },
    [](VI& I, const TKeySwitchStatus& V) { I.SetKeySwitchStatus(V); }, &DecodeStatus, &EncodeStatus};
// The value of this field is the packed byte itself. Packing and unpacking happen in the getter
// and setter, so the codec has nothing to do but move byte 0 of group 2; byte 1 belongs to
// kOptionsB and survives through the shared mark.
const TRecordField<VI, uint8_t> kOptions{
    kVirtualInputRecordType, 2, 2, true, [](const VI& I) { return VIOptionsByte(I.KeySwitchOption()); },
    [](VI& I, const uint8_t& V) { TakeVIOptionsByte(I, V); }, &TByteCodec<0>::Decode, &TByteCodec<0>::Encode};
// Uses byte 1 of the group that holds kOptions in byte 0. Group number, length and shared mark
// must stay the same in both entries.
const TRecordField<VI, uint8_t> kOptionsB{
    kVirtualInputRecordType, 2, 2, true,
    [](const VI& I) { return static_cast<uint8_t>(I.VirtualInputOptionsB().Unknown() ? 1 : 0); },
    [](VI& I, const uint8_t& V) { TakeVIOptionsBByte(I, V); }, &TByteCodec<1>::Decode,
    [](const uint8_t& V, TDynArray& DA) {
      // Keeps bit 0 of the value and clears the other seven bits of the byte, so 3 is stored as 1.
      // A group shorter than two bytes is left untouched.
      if (DA.size() > 1) DA[1] = static_cast<uint8_t>(V & 0x01);
    }};
const TRecordField<VI, TSolvantaPartitionOptions> kAreaAssignment{
    kVirtualInputRecordType, 3, 4, false, [](const VI& I) { return I.AreaAssignment(); },
    [](VI& I, const TSolvantaPartitionOptions& V) { I.SetAreaAssignment(V); }, &TAreaFlagsCodec::Decode,
    &TAreaFlagsCodec::Encode};
// This entry serves the writing of a label. Reading goes through RetrieveLabel in
// LoadVirtualInputLabel, with the same group, length and codec, so the two paths must be changed
// together.
const TRecordField<VI, std::string> kLabel{
    kVirtualInputRecordType, kVILabelGroup, kVILabelLength, false, [](const VI& I) { return I.KeySwitchLabel(); },
    [](VI& I, const std::string& V) { I.SetKeySwitchLabel(V); }, &TRecordLabelCodec::Decode, &TRecordLabelCodec::Encode};

// The twelve report codes, in the order of the fill.
constexpr uint32_t kVIType = kVirtualInputRecordType;
// The codes come in pairs, two to a group, from group 4 to group 9. The last number tells the two
// apart: arming is 0 and disarming 1 here, and in the later pairs the event is 0 and its restoral
// 1.
const TReportCodeField<VRC> kArmingCode =
    ReportCodeField<VRC, &VRC::ArmingReportCode, &VRC::SetArmingReportCode, kVIType, 4, 0>();
const TReportCodeField<VRC> kDisarmingCode =
    ReportCodeField<VRC, &VRC::DisarmingReportCode, &VRC::SetDisarmingReportCode, kVIType, 4, 1>();
const TReportCodeField<VRC> kTamperCode =
    ReportCodeField<VRC, &VRC::TamperReportCode, &VRC::SetTamperReportCode, kVIType, 5, 0>();
const TReportCodeField<VRC> kTamperRestoreCode =
    ReportCodeField<VRC, &VRC::TamperRestoreReportCode, &VRC::SetTamperRestoreReportCode, kVIType, 5, 1>();
const TReportCodeField<VRC> kLowBatteryCode =
    ReportCodeField<VRC, &VRC::ZoneLowBatteryReportCode, &VRC::SetZoneLowBatteryReportCode, kVIType, 6, 0>();
const TReportCodeField<VRC> kBatteryOKCode =
    ReportCodeField<VRC, &VRC::ZoneBatteryOKReportCode, &VRC::SetZoneBatteryOKReportCode, kVIType, 6, 1>();
const TReportCodeField<VRC> kSupervisionLossCode =
    ReportCodeField<VRC, &VRC::ZoneSupervisionLossReportCode, &VRC::SetZoneSupervisionLossReportCode, kVIType, 7, 0>();
const TReportCodeField<VRC> kSupervisionOKCode =
    ReportCodeField<VRC, &VRC::ZoneSupervisionOKReportCode, &VRC::SetZoneSupervisionOKReportCode, kVIType, 7, 1>();
const TReportCodeField<VRC> kMaskingCode =
    ReportCodeField<VRC, &VRC::ZoneMaskingReportCode, &VRC::SetZoneMaskingReportCode, kVIType, 8, 0>();
const TReportCodeField<VRC> kMaskingOKCode =
    ReportCodeField<VRC, &VRC::ZoneMaskingOKReportCode, &VRC::SetZoneMaskingOKReportCode, kVIType, 8, 1>();
const TReportCodeField<VRC> kMissingCode =
    ReportCodeField<VRC, &VRC::ZoneMissingReportCode, &VRC::SetZoneMissingReportCode, kVIType, 9, 0>();
const TReportCodeField<VRC> kMissingOKCode =
    ReportCodeField<VRC, &VRC::ZoneMissingOKReportCode, &VRC::SetZoneMissingOKReportCode, kVIType, 9, 1>();

// The whole-item write, the reset to zero and the reading of defaults all walk this array. A new
// code must be added here as well as to the macro list and FillVirtualInputGroup, or those three
// would pass over it.
const TReportCodeField<VRC>* const kReportCodes[] = {
    &kArmingCode,          &kDisarmingCode,     &kTamperCode,   &kTamperRestoreCode,
    &kLowBatteryCode,      &kBatteryOKCode,     &kSupervisionLossCode, &kSupervisionOKCode,
    &kMaskingCode,         &kMaskingOKCode,     &kMissingCode,  &kMissingOKCode};

}  // namespace

// ---- The fill -----------------------------------------------------------------------------------

void TSolvanta::FillVirtualInputGroup() {
  // Each call reads one field for the whole list, so groups with two fields are visited twice.
  // Labels are not part of this pass; FillVirtualInputLabels reads them.
  FillVirtualInputUsed();
  FillVirtualInputSerialNos();
  FillVirtualInputModuleGuids();
  FillVirtualInputInputNos();
  FillVirtualInputTypes();
  FillVirtualInputStatuses();
  FillVirtualInputOptions();
  FillVirtualInputOptionsB();
  FillVirtualInputAreaAssignments();
  // The twelve code fills work on the report-code list, a separate list from the inputs, though
  // both read the same records.
  FillVirtualInputArmingReportCodes();
  FillVirtualInputDisarmingReportCodes();
  FillVirtualInputTamperReportCodes();
  FillVirtualInputTamperRestoreReportCodes();
  FillVirtualInputLowBatteryReportCodes();
  FillVirtualInputBatteryOKReportCodes();
  FillVirtualInputSupervisionLossReportCodes();
  FillVirtualInputSupervisionOKReportCodes();
  FillVirtualInputMaskingReportCodes();
  FillVirtualInputMaskingOKReportCodes();
  FillVirtualInputMissingReportCodes();
  FillVirtualInputMissingOKReportCodes();
  // Freshly read codes match their records, so the list must not count as changed:
  // SetSolvanta_VirtualInputReportCode writes an item only if it is marked so.
  if (FSolvanta_VirtualInputReportCodeList) FSolvanta_VirtualInputReportCodeList->ResetChanged();
}

// Load, set and fill of one field of the virtual-input table.
#define HRVS_SOLVANTA_VI_FIELD(Name, Field, FillName, ValueType, Arg)                                  \
  void TSolvanta::LoadVirtualInput##Name(uint32_t RecordNo, bool IsDefault, VI* Target) {             \
    LoadOne(RecordAccess(), FSolvanta_VirtualInputList.get(), Field, RecordNo, IsDefault, Target);    \
  }                                                                                                    \
  void TSolvanta::SetVirtualInput##Name(uint32_t RecordNo, ValueType Value) {                          \
    SetOne(RecordAccess(), FSolvanta_VirtualInputList.get(), Field, RecordNo, Arg);                   \
  }                                                                                                    \
  void TSolvanta::FillVirtualInput##FillName() { FillAll(RecordAccess(), FSolvanta_VirtualInputList.get(), Field); }

// These six fields pass their value on as it is and get load, set and fill from the macro. The
// others are written out: the used mark has no load here, the options arrive as objects, and the
// label is compared before it is written.
HRVS_SOLVANTA_VI_FIELD(SerialNo, kSerialNo, SerialNos, const std::string&, Value)
HRVS_SOLVANTA_VI_FIELD(ModuleGuid, kModuleGuid, ModuleGuids, const platform::Guid&, Value)
HRVS_SOLVANTA_VI_FIELD(InputNo, kInputNo, InputNos, uint8_t, Value)
HRVS_SOLVANTA_VI_FIELD(Type, kType, Types, TKeySwitchType, Value)
HRVS_SOLVANTA_VI_FIELD(Status, kStatus, Statuses, TKeySwitchStatus, Value)
HRVS_SOLVANTA_VI_FIELD(AreaAssignment, kAreaAssignment, AreaAssignments, const TSolvantaPartitionOptions&, Value)

#undef HRVS_SOLVANTA_VI_FIELD

void TSolvanta::FillVirtualInputUsed() { FillAll(RecordAccess(), FSolvanta_VirtualInputList.get(), kUsed); }

// Writes the used mark alone. SetSolvanta_VirtualInput calls it before deciding whether the
// input's own values or the defaults follow.
void TSolvanta::SetVirtualInputUsed(uint32_t RecordNo, bool Value) {
  SetOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kUsed, RecordNo, Value);
}

// The byte reaches the item through TakeVIOptionsByte, so the area flags of the receiving item
// keep their state after a load.
void TSolvanta::LoadVirtualInputOptions(uint32_t RecordNo, bool IsDefault, VI* Target) {
  LoadOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptions, RecordNo, IsDefault, Target);
}

void TSolvanta::SetVirtualInputOptions(uint32_t RecordNo, const TKeySwitchOptions* Value) {
  VI* item = RecordItem<VI>(FSolvanta_VirtualInputList.get(), RecordNo);
  // An unknown number or a null object ends the call before item or record is touched.
  if (!item || !Value) return;
  // The item's options are assigned from the given object (the area flags the byte lacks too).
  if (Value != &item->KeySwitchOption()) item->SetKeySwitchOption(Value);
  // The record receives the packed byte and not the object: disarm-only with the stay method goes
  // in as 0x04 | 0x20 = 0x24. The area flags assigned above stay in memory.
  SetOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptions, RecordNo, VIOptionsByte(*Value));
}

void TSolvanta::FillVirtualInputOptions() { FillAll(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptions); }

void TSolvanta::LoadVirtualInputOptionsB(uint32_t RecordNo, bool IsDefault, VI* Target) {
  LoadOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptionsB, RecordNo, IsDefault, Target);
}

void TSolvanta::SetVirtualInputOptionsB(uint32_t RecordNo, const TSolvanta_VirtualInputOptionsB* Value) {
  // A null object writes nothing. Otherwise the flag is turned into 1 or 0, the form in which
  // kOptionsB carries it.
  if (Value)
    SetOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptionsB, RecordNo,
           static_cast<uint8_t>(Value->Unknown() ? 1 : 0));
}

void TSolvanta::FillVirtualInputOptionsB() { FillAll(RecordAccess(), FSolvanta_VirtualInputList.get(), kOptionsB); }

// With IsDefault the text goes to Target and the listed item is left alone; otherwise Target is
// ignored. The number must be in the list in both cases, even for a default.
void TSolvanta::LoadVirtualInputLabel(uint32_t RecordNo, bool IsDefault, VI* Target) {
  VI* item = RecordItem<VI>(FSolvanta_VirtualInputList.get(), RecordNo);
  if (!item) return;
  TDynArray da;
  // When no label can be retrieved the receiver keeps the one it has; it is not blanked.
  if (!RecordAccess().RetrieveLabel(kVirtualInputRecordType, RecordNo, kVILabelGroup, kVILabelLength, IsDefault, da))
    return;
  // A default read without a Target has nowhere to put the text and ends quietly.
  if (VI* into = IsDefault ? Target : item) into->SetKeySwitchLabel(TRecordLabelCodec::Decode(da));
}

void TSolvanta::FillVirtualInputLabels() {
  if (!FSolvanta_VirtualInputList) return;
  // The record number comes from the item and not from its position i, so the list need not be in
  // number order or free of gaps. Null entries are passed over.
  for (int i = 0; i < FSolvanta_VirtualInputList->Count(); ++i)
    if (const VI* item = FSolvanta_VirtualInputList->GetItem(i)) LoadVirtualInputLabel(item->KeyswitchNo(), false, nullptr);
}

void TSolvanta::SetVirtualInputLabel(uint32_t VirtualInputNo, const std::string& Value) {
  VI* item = RecordItem<VI>(FSolvanta_VirtualInputList.get(), VirtualInputNo);
  // The comparison is with the item in memory, not with the record, so a label equal to the one
  // held causes no record access.
  if (!item || item->KeySwitchLabel() == Value) return;
  SetOne(RecordAccess(), FSolvanta_VirtualInputList.get(), kLabel, VirtualInputNo, Value);
}

// ---- Report codes -------------------------------------------------------------------------------

#define HRVS_SOLVANTA_VI_CODE(Name, Field)                                                                     \
  void TSolvanta::LoadVirtualInput##Name##ReportCode(uint32_t RecordNo, bool IsDefault, VRC* Target) {          \
    LoadOne(RecordAccess(), FSolvanta_VirtualInputReportCodeList.get(), Field, RecordNo, IsDefault, Target);  \
  }                                                                                                            \
  void TSolvanta::SetVirtualInput##Name##ReportCode(uint32_t RecordNo, const std::string& Value) {             \
    SetOne(RecordAccess(), FSolvanta_VirtualInputReportCodeList.get(), Field, RecordNo, ReportCodeByte(Value)); \
  }                                                                                                            \
  void TSolvanta::FillVirtualInput##Name##ReportCodes() {                                                      \
    FillAll(RecordAccess(), FSolvanta_VirtualInputReportCodeList.get(), Field);                               \
  }

// Each line produces load, set and fill for one code. The setter takes the code as text and stores
// the byte ReportCodeByte makes of it; the names must match the calls in FillVirtualInputGroup.
HRVS_SOLVANTA_VI_CODE(Arming, kArmingCode)
HRVS_SOLVANTA_VI_CODE(Disarming, kDisarmingCode)
HRVS_SOLVANTA_VI_CODE(Tamper, kTamperCode)
HRVS_SOLVANTA_VI_CODE(TamperRestore, kTamperRestoreCode)
HRVS_SOLVANTA_VI_CODE(LowBattery, kLowBatteryCode)
HRVS_SOLVANTA_VI_CODE(BatteryOK, kBatteryOKCode)
HRVS_SOLVANTA_VI_CODE(SupervisionLoss, kSupervisionLossCode)
HRVS_SOLVANTA_VI_CODE(SupervisionOK, kSupervisionOKCode)
HRVS_SOLVANTA_VI_CODE(Masking, kMaskingCode)
HRVS_SOLVANTA_VI_CODE(MaskingOK, kMaskingOKCode)
HRVS_SOLVANTA_VI_CODE(Missing, kMissingCode)
HRVS_SOLVANTA_VI_CODE(MissingOK, kMissingOKCode)

#undef HRVS_SOLVANTA_VI_CODE

void TSolvanta::SetSolvanta_VirtualInputReportCode(TKeyswitchReportCode* tmpKeyswitchReportCode) {
  // The cast answers null both for a null pointer and for a report code of another panel type, so
  // one test covers the two.
  const auto* source = dynamic_cast<const VRC*>(tmpKeyswitchReportCode);
  if (!source || !source->Changed()) return;
  // The source's own KeyswitchNo chooses the record. All twelve codes are handed over even if one
  // changed, since the changed mark belongs to the item as a whole.
  SetFields(RecordAccess(), FSolvanta_VirtualInputReportCodeList.get(), kReportCodes, source->KeyswitchNo(), *source);
}

void TSolvanta::SetSolvanta_VirtualInputReportCodeList(TSolvanta_VirtualInputReportCodeList* Value) {
  if (!Value) return;
  // The items are matched to the panel by their number, not by their place in Value. Unchanged and
  // null entries drop out in the called method.
  for (int i = 0; i < Value->Count(); ++i) SetSolvanta_VirtualInputReportCode(Value->GetItem(i));
}

// ---- Items, lists and defaults ------------------------------------------------------------------

void TSolvanta::SetSolvanta_VirtualInput(TPanelKeySwitch* tmpVirtualInput, bool IsDefaul) {
  auto* source = dynamic_cast<VI*>(tmpVirtualInput);
  if (!source) return;
  // The number is taken from the source, and an input the panel does not have is ignored before
  // anything is written.
  const uint32_t recordNo = source->KeyswitchNo();
  if (!RecordItem<VI>(FSolvanta_VirtualInputList.get(), recordNo)) return;
  // A default item is written whatever its mark: its values are the default record's, which
  // may equal a fresh item's, and the record must lose what the input held before.
  if (!IsDefaul) {
    if (!source->Changed()) return;
    // The used mark is stored before the branch, because the default path below does not write it.
    // Without this step an input switched off would still be marked used in its record.
    SetVirtualInputUsed(recordNo, source->Used());
    if (!source->Used()) {
      // An unused input gets the default values in place of those in the source.
      // LoadVirtualInputDefault calls this method again with IsDefaul true, which skips this
      // block, so the nesting ends after one level.
      LoadVirtualInputDefault(recordNo);
      return;
    }
  }
  // The source's values first: it may be the panel's own item, which each writer changes.
  const std::string serial = source->KeySwitchSerialNo();
  const uint32_t inputNo = source->KeySwitchInputNo();
  const platform::Guid guid = source->ModuleGuid();
  const std::string label = source->KeySwitchLabel();
  const TKeySwitchType type = source->KeySwitchType();
  const TKeySwitchStatus status = source->KeySwitchStatus();
  // KeySwitchOption gives a reference into the item, so the options need a real copy. A reference
  // would follow the item while the setters below alter it.
  TKeySwitchOptions options;
  options.Assign(source->KeySwitchOption());
  TSolvanta_VirtualInputOptionsB optionsB;
  optionsB.Assign(source->VirtualInputOptionsB());
  const TSolvantaPartitionOptions areas = source->AreaAssignment();
  // Serial number and input number are two writes to the same group 0. Each relies on the shared
  // mark to keep what the other stored.
  SetVirtualInputSerialNo(recordNo, serial);
  // Only the low byte of the input number is kept, so 256 would be stored as 0.
  SetVirtualInputInputNo(recordNo, static_cast<uint8_t>(inputNo));
  SetVirtualInputModuleGuid(recordNo, guid);
  SetVirtualInputLabel(recordNo, label);
  SetVirtualInputType(recordNo, type);
  SetVirtualInputStatus(recordNo, status);
  SetVirtualInputOptions(recordNo, &options);
  SetVirtualInputOptionsB(recordNo, &optionsB);
  SetVirtualInputAreaAssignment(recordNo, areas);
}

void TSolvanta::SetSolvanta_VirtualInputList(TSolvanta_VirtualInputList* Value) {
  if (!Value) return;
  // Passing false lets each item be judged by its own marks: unchanged ones are skipped, and a
  // changed one that is unused is reset to its defaults.
  for (int i = 0; i < Value->Count(); ++i) SetSolvanta_VirtualInput(Value->GetItem(i), false);
}

// Sets values on the items directly and calls no record operation, unlike LoadVirtualInputDefault,
// which writes to the record. The used mark, status, module GUID and label are not set here.
void TSolvanta::SetVirtualInputDefault(uint32_t KeyswitchNo) {
  if (VI* item = RecordItem<VI>(FSolvanta_VirtualInputList.get(), KeyswitchNo)) {
    item->SetKeySwitchSerialNo(kVIBlankSerial);
    item->SetKeySwitchInputNo(0);
    item->SetKeySwitchType(TKeySwitchType::kstDisabled);
    // The options are edited in place through the reference, so the area flags they also hold are
    // left as they were.
    TKeySwitchOptions& options = item->KeySwitchOption();
    options.SetDisarmOnly(false);
    options.SetDisarmOnlyIfStayInstantArmed(false);
    options.SetArmOnly(false);
    options.SetArmingMethod(TKeySwitchArmingOptions::ksaRegular);
    item->VirtualInputOptionsB().SetUnknown(false);
    item->SetAreaAssignment(TSolvantaPartitionOptions{});
  }
  // The report codes are looked up by themselves, so they are zeroed even if the input list has no
  // item of this number, and the other way round.
  if (VRC* codes = RecordItem<VRC>(FSolvanta_VirtualInputReportCodeList.get(), KeyswitchNo))
    for (const auto* field : kReportCodes) field->Set(*codes, 0);
}

// Fills the caller's object from the default values; passing true sends each result there and not
// to the listed item. The module GUID is not among the loads, so the object keeps the one it came
// with.
void TSolvanta::GetVirtualInputDefault(uint32_t VirtualInputNo, VI* DefaultVirtualInput) {
  if (!DefaultVirtualInput) return;
  DefaultVirtualInput->SetKeyswitchNo(VirtualInputNo);
  // The used mark is fixed as false and not read, so a default input is an unused one.
  DefaultVirtualInput->SetUsed(false);
  LoadVirtualInputSerialNo(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputInputNo(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputType(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputStatus(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputAreaAssignment(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputOptions(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputOptionsB(VirtualInputNo, true, DefaultVirtualInput);
  LoadVirtualInputLabel(VirtualInputNo, true, DefaultVirtualInput);
}

void TSolvanta::GetVirtualInputReportDefault(uint32_t VirtualInputNo, VRC* DefaultVirtualInputReportCode) {
  // Reads the defaults for all the codes in kReportCodes into the caller's object, the counterpart
  // of GetVirtualInputDefault for the second list.
  LoadDefaultFields(RecordAccess(), FSolvanta_VirtualInputReportCodeList.get(), kReportCodes, VirtualInputNo,
                    DefaultVirtualInputReportCode);
}

// Works through temporaries: the defaults are read into a local item, which is then stored like
// any other source. The used mark in the record is not written on this path, so a caller that
// wants it cleared must do so first, as SetSolvanta_VirtualInput does.
void TSolvanta::LoadVirtualInputDefault(uint32_t VirtualInputNo) {
  if (!RecordItem<VI>(FSolvanta_VirtualInputList.get(), VirtualInputNo)) return;
  VI item;
  VRC codes;
  GetVirtualInputDefault(VirtualInputNo, &item);
  // True is needed because the temporary item is unused: with false it would either be dropped as
  // unchanged or lead back into this method.
  SetSolvanta_VirtualInput(&item, true);
  GetVirtualInputReportDefault(VirtualInputNo, &codes);
  // The temporary codes keep number 0: no report code is written here.
  SetSolvanta_VirtualInputReportCode(&codes);
}

}  // namespace panel
