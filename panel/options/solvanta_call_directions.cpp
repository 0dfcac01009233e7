/*
 * Moves call-direction profiles between memory and the groups of their record. WriteGroups and
 * ReadGroups run one method per group, and the three direction parts share WriteDirections and
 * ReadDirections, which turn channel flags into map bits and back. The channel counts belong to
 * the profile: they size the flag arrays and bound both loops, so they have to be set before a
 * read. Changing a count later resets the flags of the parts concerned.
 */
#include "panel/options/solvanta_call_directions.h"

#include "foundation/language_manager.h"

#include <algorithm>

namespace panel {

namespace {

constexpr uint32_t kDirectionPhoneGroup = 0;
constexpr uint32_t kDirectionIPGroup = 1;
constexpr uint32_t kDirectionGPRSGroup = 2;
constexpr uint32_t kDirectionLabelGroup = 3;
constexpr uint32_t kDirectionFlagsGroup = 4;
// A direction group: the map (bytes 0-3), the backups (bytes 4-9), the panel's bytes.
constexpr size_t kDirectionGroupLength = 16;
constexpr size_t kDirectionMapLength = 4;
// The backups start right behind the map and end at byte 9 (4 + 6 = 10), so the last 6 of the 16
// bytes are not written here.
constexpr size_t kDirectionBackupAt = 4;
constexpr size_t kDirectionBackupBytes = 6;

}  // namespace

// 0 to 15 channels give 1 byte, 16 to 23 give 2, and 40 would give 5 but is held at 4. Without
// that limit the map loops would run into the backups at byte 4.
size_t CallDirectionMapBytes(uint32_t Count) {
  return std::min<size_t>(Count < 8 ? 1 : Count / 8, kDirectionMapLength);
}

// ---- TCallDirectionPart ---------------------------------------------------------------------------

NX_DEFINE_CLASS(TCallDirectionPart)
NX_DEFINE_CLASS(TCallDirectionPhone)
NX_DEFINE_CLASS(TCallDirectionIP)

void TCallDirectionPart::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TCallDirectionPart*>(&Source);
  // The cast alone would let a dialer part take an IP part's flags, since both derive from this
  // class; comparing the class info requires an exact match.
  if (!source || &source->ClassInfo() != &ClassInfo()) return;
  FCount = source->FCount;
  // std::copy does not extend its target, so the room must exist first. With 8 flags here and 4 in
  // the source, flags 4 to 7 keep their values.
  if (FElements.size() < source->FElements.size()) FElements.resize(source->FElements.size());
  std::copy(source->FElements.begin(), source->FElements.end(), FElements.begin());
  FBackup = source->FBackup;
}

bool TCallDirectionPart::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TCallDirectionPart*>(Source);
  if (!source || &source->ClassInfo() != &ClassInfo()) return true;
  if (FCount != source->FCount || FBackup != source->FBackup) return true;
  // Element answers false past the source's array, so a longer array here is compared without
  // reading out of range, and its extra flags count as different only when true.
  for (uint32_t i = 0; i < FElements.size(); ++i)
    if (FElements[i] != source->Element(i)) return true;
  return false;
}

void TCallDirectionPart::SetBackupByte(size_t Index, uint8_t Value) {
  if (Index < FBackup.size() && StoreIfDifferent(FBackup[Index], Value)) SetChanged(true);
}

void TCallDirectionPart::SetCount(uint32_t Value) {
  // An equal count returns early and so keeps the current flags; any other count discards them.
  if (!StoreIfDifferent(FCount, Value)) return;
  ResizeElements();
}

void TCallDirectionPart::ResizeElements() {
  // assign replaces the whole content, where resize would keep old flags. A count of 3 gives true,
  // false, false; a count of 0 leaves the array empty, hence the test before element 0 is touched.
  FElements.assign(FCount, false);
  if (!FElements.empty()) FElements[0] = true;
}

void TCallDirectionPart::SetElement(uint32_t Index, bool Value) {
  if (Index >= FElements.size() || FElements[Index] == Value) return;
  FElements[Index] = Value;
  SetChanged(true);
}

// ---- TSolvanta_CallDirectionProfile -----------------------------------------------------------------

NX_DEFINE_CLASS(TSolvanta_CallDirectionProfile)

TSolvanta_CallDirectionProfile::TSolvanta_CallDirectionProfile()
    : TRecordBoundItem(kCallDirectionProfileRecordType),
      FCallDirectionPhone(std::make_unique<TCallDirectionPhone>(this)),
      FCallDirectionIP(std::make_unique<TCallDirectionIP>(this)),
      FCallDirectionGPRS(std::make_unique<TCallDirectionIP>(this)) {}

TSolvanta_CallDirectionProfile::~TSolvanta_CallDirectionProfile() = default;

void TSolvanta_CallDirectionProfile::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSolvanta_CallDirectionProfile*>(&Source);
  if (!source) return;
  inherited::Assign(Source);
  AssignBinding(*source);
  // Because the getter is used, a source without a label of its own hands over its fallback text,
  // which is then stored here as an ordinary label.
  FCallDirectionProfileLabel = source->CallDirectionProfileLabel();
  FCallDirectionPhone->Assign(*source->FCallDirectionPhone);
  FCallDirectionIP->Assign(*source->FCallDirectionIP);
  FCallDirectionGPRS->Assign(*source->FCallDirectionGPRS);
}

bool TSolvanta_CallDirectionProfile::IsDifferent(const foundation::THalvionObject* Source) const {
  const bool differs = inherited::IsDifferent(Source);
  const auto* source = dynamic_cast<const TSolvanta_CallDirectionProfile*>(Source);
  // A source that is not a profile adds nothing to the comparison; the inherited answer stands.
  if (differs || !source) return differs;
  // The stored label is compared with the one the source shows, which is exactly what Assign
  // stores, so the labels match right after an Assign.
  return RecordType() != source->RecordType() || FCallDirectionProfileLabel != source->CallDirectionProfileLabel() ||
         FCallDirectionPhone->IsDifferent(source->FCallDirectionPhone.get()) ||
         FCallDirectionIP->IsDifferent(source->FCallDirectionIP.get()) ||
         FCallDirectionGPRS->IsDifferent(source->FCallDirectionGPRS.get());
}

std::u16string TSolvanta_CallDirectionProfile::CallDirectionProfileLabel() const {
  // Built from an empty label to get the pure numbered text for comparison. Profile 1 holding
  // "Call Direction Profile 001" therefore still shows the text for profile 1.
  const std::u16string numbered = LabelOrDefault(std::u16string(), 459, "Call Direction Profile", No);
  if (!TrimLeftBlanks(FCallDirectionProfileLabel).empty() && FCallDirectionProfileLabel != numbered)
    return FCallDirectionProfileLabel;
  if (No == 1) return netmsg::Utf8ToWide(foundation::TranslateConst(460, "Default Call Direction Profile"));
  if (No == 255) return netmsg::Utf8ToWide(foundation::TranslateConst(458, "None"));
  return numbered;
}

void TSolvanta_CallDirectionProfile::SetCallDirectionProfileLabel(const std::u16string& Value) {
  // The text is cut to 255 characters before the comparison, so setting the same overlong label
  // twice is no second change.
  if (StoreIfDifferent(FCallDirectionProfileLabel, Value.substr(0, 255))) SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionProfileNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionPhone(const TCallDirectionPhone& Value) {
  if (!FCallDirectionPhone->IsDifferent(&Value)) return;
  FCallDirectionPhone->Assign(Value);
  SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionIP(const TCallDirectionIP& Value) {
  if (!FCallDirectionIP->IsDifferent(&Value)) return;
  FCallDirectionIP->Assign(Value);
  SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionGPRS(const TCallDirectionIP& Value) {
  if (!FCallDirectionGPRS->IsDifferent(&Value)) return;
  FCallDirectionGPRS->Assign(Value);
  SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionProfileDialerChannelCount(uint32_t Value) {
  if (!StoreIfDifferent(FDialerChannelCount, Value)) return;
  // A new count puts the dialer flags back to first on, others off, so directions read earlier are
  // lost.
  FCallDirectionPhone->SetNbrCSTN(Value);
  SetChanged(true);
}

void TSolvanta_CallDirectionProfile::SetCallDirectionProfileIPChannelCount(uint32_t Value) {
  if (!StoreIfDifferent(FIPChannelCount, Value)) return;
  // One count serves both parts, so the IP and GPRS flags are reset together.
  FCallDirectionIP->SetNbrIPReceivers(Value);
  FCallDirectionGPRS->SetNbrIPReceivers(Value);
  SetChanged(true);
}

void TSolvanta_CallDirectionProfile::WriteGroups() {
  if (!Used()) {
    ResetToDefault();
    // Comes after the reset so that the profile stays unused whatever the default content brought
    // in.
    SetUsed(false);
  }
  SetRecord_Label();
  SetRecord_CallDirectionPhone();
  SetRecord_CallDirectionIP();
  SetRecord_CallDirectionGPRS();
  SetRecord_Flags();
}

void TSolvanta_CallDirectionProfile::ReadGroups(bool IsDefault) {
  // Loading defaults leaves the flags alone and replaces only the label and the directions.
  if (!IsDefault) RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_CallDirectionPhone(IsDefault);
  RetrieveRecord_CallDirectionIP(IsDefault);
  RetrieveRecord_CallDirectionGPRS(IsDefault);
}

void TSolvanta_CallDirectionProfile::SetRecord_Label() {
  // Passes the stored text, not the getter's, so a fallback made up for display is not written as
  // a label.
  WriteLabelGroup(kDirectionLabelGroup, FCallDirectionProfileLabel);
}

void TSolvanta_CallDirectionProfile::SetRecord_Flags() { WriteFlagsGroup(kDirectionFlagsGroup); }

void TSolvanta_CallDirectionProfile::WriteDirections(uint32_t GroupID, const TCallDirectionPart& Part, uint32_t Count,
                                                     const char* Operation) {
  TDynArray da;
  // The group is fetched first because only part of it is replaced: unused map bytes and bytes 10
  // to 15 go back as they were fetched. If this fails, nothing is stored.
  if (!ReadForWrite(GroupID, kDirectionGroupLength, false, Operation, da)) return;
  for (size_t k = 0; k < CallDirectionMapBytes(Count); ++k) {
    uint8_t byte = 0;
    for (uint32_t j = 0; j < 8; ++j) {
      // Count is the profile's, not the part's, which may have come from a profile with another
      // count. Channels 0 and 2 on out of 3 give 1 + 4 = 5; bits beyond the count are written as
      // 0.
      const auto i = static_cast<uint32_t>(8 * k + j);
      if (i < Count && Part.Element(i)) byte = static_cast<uint8_t>(byte | (1u << j));
    }
    da[k] = byte;
  }
  for (size_t b = 0; b < kDirectionBackupBytes; ++b) da[kDirectionBackupAt + b] = Part.BackupByte(b);
  StoreGroup(GroupID, da);
}

void TSolvanta_CallDirectionProfile::SetRecord_CallDirectionPhone() {
  WriteDirections(kDirectionPhoneGroup, *FCallDirectionPhone, FDialerChannelCount, "SetRecord_CallDirectionPhone");
}

void TSolvanta_CallDirectionProfile::SetRecord_CallDirectionIP() {
  WriteDirections(kDirectionIPGroup, *FCallDirectionIP, FIPChannelCount, "SetRecord_CallDirectionIP");
}

void TSolvanta_CallDirectionProfile::SetRecord_CallDirectionGPRS() {
  WriteDirections(kDirectionGPRSGroup, *FCallDirectionGPRS, FIPChannelCount, "SetRecord_CallDirectionGPRS");
}

void TSolvanta_CallDirectionProfile::RetrieveRecord_Flags(bool IsDefault) {
  ReadFlagsGroup(kDirectionFlagsGroup, IsDefault);
}

void TSolvanta_CallDirectionProfile::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  // The local variable keeps the current label intact when the group gives none.
  if (ReadLabelGroup(kDirectionLabelGroup, IsDefault, true, label)) FCallDirectionProfileLabel = label;
}

// The callback lets one loop serve parts that store flags differently. A map byte of 5 with 3
// channels calls it with true, false, true; a failed read leaves flags and backups untouched.
template <class StoreElement>
void TSolvanta_CallDirectionProfile::ReadDirections(uint32_t GroupID, bool IsDefault, TCallDirectionPart& Part,
                                                    uint32_t Count, const char* Operation, StoreElement Element) {
  TDynArray da;
  if (!ReadForRead(GroupID, IsDefault, kDirectionGroupLength, Operation, da)) return;
  for (size_t k = 0; k < CallDirectionMapBytes(Count); ++k)
    for (uint32_t j = 0; j < 8 && 8 * k + j < Count; ++j)
      Element(static_cast<uint32_t>(8 * k + j), ((da[k] >> j) & 1u) != 0);
  for (size_t b = 0; b < kDirectionBackupBytes; ++b) Part.SetBackupByte(b, da[kDirectionBackupAt + b]);
}

void TSolvanta_CallDirectionProfile::RetrieveRecord_CallDirectionPhone(bool IsDefault) {
  TCallDirectionPhone& part = *FCallDirectionPhone;
  ReadDirections(kDirectionPhoneGroup, IsDefault, part, FDialerChannelCount, "RetrieveRecord_CallDirectionPhone",
                 [&part](uint32_t i, bool Value) { part.StoreCallDirectionPhones(i, Value); });
}

// The marking setter makes a read visible as a change: with 2 channels just reset to true, false,
// a map byte of 2 flips both flags and marks the part, while 1 alters neither.
void TSolvanta_CallDirectionProfile::RetrieveRecord_CallDirectionIP(bool IsDefault) {
  TCallDirectionIP& part = *FCallDirectionIP;
  ReadDirections(kDirectionIPGroup, IsDefault, part, FIPChannelCount, "RetrieveRecord_CallDirectionIP",
                 [&part](uint32_t i, bool Value) { part.SetCallDirectionReceivers(i, Value); });
}

void TSolvanta_CallDirectionProfile::RetrieveRecord_CallDirectionGPRS(bool IsDefault) {
  TCallDirectionIP& part = *FCallDirectionGPRS;
  ReadDirections(kDirectionGPRSGroup, IsDefault, part, FIPChannelCount, "RetrieveRecord_CallDirectionGPRS",
                 [&part](uint32_t i, bool Value) { part.SetCallDirectionReceivers(i, Value); });
}

// ---- Lists --------------------------------------------------------------------------------------------

HRVS_RECORD_LIST_DEFINE(TSolvanta_CallDirectionProfileList, TSolvanta_CallDirectionProfile, false, "CopyList Count")
HRVS_RECORD_LIST_DEFINE(TSolvanta_CallDirectionAreaList, TSolvanta_CallDirectionArea, false, "CopyList Count")

}  // namespace panel
