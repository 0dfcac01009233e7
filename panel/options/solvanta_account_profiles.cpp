/*
 * Keeps account profiles and reporting event group profiles in memory and moves them to and from
 * the numbered byte groups of a panel record. WriteGroups sends each member to its group,
 * ReadGroups fetches them back, and each step deals with its own group, so one that fails leaves
 * the others to go on. The element arrays must be sized through the count setters before reading,
 * because the loops run over the array and not over what the record holds. Setters mark a profile
 * changed, whereas reading groups assigns the members directly. Both classes share one group
 * layout.
 */
#include "panel/options/solvanta_account_profiles.h"

#include "panel/items/areas.h"

#include <algorithm>

namespace panel {

namespace {

// Group 0 holds the flags, 1 to 64 the elements, and 65 to 67 the single values. Only account
// profiles use the length group.
constexpr uint32_t kProfileFlagsGroup = 0;
constexpr uint32_t kProfileOptionGroup = 65;
constexpr uint32_t kProfileLabelGroup = 66;
constexpr uint32_t kProfileLengthGroup = 67;

// Elements 0 to 63 have groups (1 to 64); the others stay in memory only.
size_t ElementsWithGroups(size_t Count) { return std::min(Count, kRecordElementGroups); }

// Element 0 goes to group 1 and element 63 to group 64. Index 64 would give 65, the option group,
// so loops must stop at ElementsWithGroups.
uint32_t ElementGroup(size_t Index) { return static_cast<uint32_t>(Index + 1); }

}  // namespace

// ---- TSolvanta_AccountProfile ------------------------------------------------------------------------

NX_DEFINE_CLASS(TSolvanta_AccountProfile)

void TSolvanta_AccountProfile::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_AccountProfile*>(&Source);
  if (!source) return;
  AssignBinding(*source);
  // Copied directly, because SetNbrAccountNumbers would empty the numbers.
  FNbrAccountNumbers = source->FNbrAccountNumbers;
  // The array grows when needed but never shrinks, so the copy below always has room. With 8
  // numbers here and 4 in the source, the first 4 are replaced and the last 4 stay.
  if (FReportingAccountNumbers.size() < source->FReportingAccountNumbers.size())
    FReportingAccountNumbers.resize(source->FReportingAccountNumbers.size());
  std::copy(source->FReportingAccountNumbers.begin(), source->FReportingAccountNumbers.end(),
            FReportingAccountNumbers.begin());
  FReportingAccountLength = source->FReportingAccountLength;
  // Read through the getter, so the target stores the label as the source shows it.
  FAccountProfileLabel = source->AccountProfileLabel();
  FReportingOption = source->FReportingOption;
}

bool TSolvanta_AccountProfile::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TSolvanta_AccountProfile*>(Source);
  // The source's label is compared as shown, which is the form Assign stores, so a fresh copy does
  // not differ by its label.
  if (!source || BindingDiffers(*source) || FNbrAccountNumbers != source->FNbrAccountNumbers ||
      FReportingAccountLength != source->FReportingAccountLength ||
      FAccountProfileLabel != source->AccountProfileLabel() || FReportingOption != source->FReportingOption)
    return true;
  // Only the leading numbers both arrays have are compared, which keeps the comparison inside the
  // shorter one. Differing counts were already caught above.
  const size_t common = std::min(FReportingAccountNumbers.size(), source->FReportingAccountNumbers.size());
  return !std::equal(FReportingAccountNumbers.begin(), FReportingAccountNumbers.begin() + common,
                     source->FReportingAccountNumbers.begin());
}

void TSolvanta_AccountProfile::SetAccountProfileNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

std::u16string TSolvanta_AccountProfile::AccountProfileLabel() const {
  return RecordItemLabel(FAccountProfileLabel, RecordIndex, 461, "Account Profile", No);
}

// The cut to 255 UTF-16 units comes before the comparison, so a longer text with the same first
// 255 units is no change.
void TSolvanta_AccountProfile::SetAccountProfileLabel(const std::u16string& Value) {
  if (StoreIfDifferent(FAccountProfileLabel, Value.substr(0, 255))) SetChanged(true);
}

// A new count drops the numbers held so far, so it has to be set before they are filled. The same
// count again keeps them. The profile is not marked changed by this.
void TSolvanta_AccountProfile::SetNbrAccountNumbers(uint32_t Value) {
  if (!StoreIfDifferent(FNbrAccountNumbers, Value)) return;
  ResizeReportingAccountNumbers();
}

void TSolvanta_AccountProfile::ResizeReportingAccountNumbers() {
  // Replaces the whole array with empty strings, and carries no old number over.
  FReportingAccountNumbers.assign(FNbrAccountNumbers, std::string());
}

std::string TSolvanta_AccountProfile::ReportingAccountNumbers(uint32_t Index) const {
  // Index counts from 0, and one past the end reads as an empty string.
  return Index < FReportingAccountNumbers.size() ? FReportingAccountNumbers[Index] : std::string();
}

// An index past the end is ignored. A number at index 64 or above still marks the profile changed,
// although it has no group to be written to.
void TSolvanta_AccountProfile::SetReportingAccountNumbers(uint32_t Index, const std::string& Value) {
  if (Index < FReportingAccountNumbers.size() && StoreIfDifferent(FReportingAccountNumbers[Index], Value))
    SetChanged(true);
}

void TSolvanta_AccountProfile::SetReportingAccountLength(uint32_t Value) {
  if (StoreIfDifferent(FReportingAccountLength, Value)) SetChanged(true);
}

void TSolvanta_AccountProfile::SetReportingOption(bool Value) {
  if (StoreIfDifferent(FReportingOption, Value)) SetChanged(true);
}

// Each step writes groups that no other step touches, so none depends on the result of an earlier
// one.
void TSolvanta_AccountProfile::WriteGroups() {
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_ReportingAccountNumbers();
  SetRecord_ReportingOption();
  SetRecord_ReportingAccountLength();
}

// IsDefault is handed unchanged to each step. A group that cannot be read leaves its member at the
// value it had.
void TSolvanta_AccountProfile::ReadGroups(bool IsDefault) {
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_ReportingAccountNumbers(IsDefault);
  RetrieveRecord_ReportingOption(IsDefault);
  RetrieveRecord_ReportingAccountLength(IsDefault);
}

void TSolvanta_AccountProfile::SetRecord_Label() { WriteLabelGroup(kProfileLabelGroup, FAccountProfileLabel); }

void TSolvanta_AccountProfile::SetRecord_Flags() { WriteFlagsGroup(kProfileFlagsGroup); }

void TSolvanta_AccountProfile::SetRecord_ReportingAccountNumbers() {
  for (size_t i = 0; i < ElementsWithGroups(FReportingAccountNumbers.size()); ++i) {
    TDynArray da;
    // A failed group skips this one number, and the loop goes on with the next.
    if (!ReadForWrite(ElementGroup(i), 4, true, "SetRecord_ReportingAccountNumbers", da)) continue;
    // The digits are packed into the four-byte buffer just fetched, which is then stored as the
    // whole group.
    PackAccountDigits(FReportingAccountNumbers[i], da);
    StoreGroup(ElementGroup(i), da);
  }
}

void TSolvanta_AccountProfile::SetRecord_ReportingOption() {
  TDynArray da;
  if (!ReadForWrite(kProfileOptionGroup, 1, false, "SetRecord_ReportingOption", da)) return;
  // Replaces bit 0 and keeps the other seven as read: 0xA4 becomes 0xA5 with the option on, and
  // 0xA5 becomes 0xA4 with it off. This is why the group is read before it is written.
  da[0] = static_cast<uint8_t>((da[0] & ~0x01u) | (FReportingOption ? 0x01u : 0u));
  StoreGroup(kProfileOptionGroup, da);
}

void TSolvanta_AccountProfile::SetRecord_ReportingAccountLength() {
  TDynArray da;
  if (!ReadForWrite(kProfileLengthGroup, 1, false, "SetRecord_ReportingAccountLength", da)) return;
  // The group takes one byte, so lengths from 0 to 255 come back as they were set.
  da[0] = static_cast<uint8_t>(FReportingAccountLength);
  StoreGroup(kProfileLengthGroup, da);
}

void TSolvanta_AccountProfile::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  // Read into a local first, so a failed read cannot disturb the label held.
  if (ReadLabelGroup(kProfileLabelGroup, IsDefault, true, label)) FAccountProfileLabel = label;
}

void TSolvanta_AccountProfile::RetrieveRecord_Flags(bool IsDefault) { ReadFlagsGroup(kProfileFlagsGroup, IsDefault); }

void TSolvanta_AccountProfile::RetrieveRecord_ReportingAccountNumbers(bool IsDefault) {
  for (size_t i = 0; i < ElementsWithGroups(FReportingAccountNumbers.size()); ++i) {
    TDynArray da;
    if (!ReadForRead(ElementGroup(i), IsDefault, 4, "RetrieveRecord_ReportingAccountNumbers", da)) continue;
    // Makes the buffer exactly four bytes, the size the writing side uses, before it is unpacked.
    da.resize(4);
    FReportingAccountNumbers[i] = UnpackAccountDigits(da);
  }
}

void TSolvanta_AccountProfile::RetrieveRecord_ReportingOption(bool IsDefault) {
  TDynArray da;
  // Only bit 0 counts, so 0xA5 reads as on and 0xA4 as off.
  if (ReadForRead(kProfileOptionGroup, IsDefault, 1, "RetrieveRecord_ReportingOption", da))
    FReportingOption = (da[0] & 0x01) != 0;
}

void TSolvanta_AccountProfile::RetrieveRecord_ReportingAccountLength(bool IsDefault) {
  TDynArray da;
  if (ReadForRead(kProfileLengthGroup, IsDefault, 1, "RetrieveRecord_ReportingAccountLength", da))
    FReportingAccountLength = da[0];
}

// ---- TSolvanta_ReportingEventGroupProfile --------------------------------------------------------------

NX_DEFINE_CLASS(TSolvanta_ReportingEventGroupProfile)

void TSolvanta_ReportingEventGroupProfile::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_ReportingEventGroupProfile*>(&Source);
  if (!source) return;
  AssignBinding(*source);
  FNbrReportingOptionAreas = source->FNbrReportingOptionAreas;
  // Grows but never shrinks, as for the account numbers, so options beyond the source's size stay.
  if (FReportingOptionAreas.size() < source->FReportingOptionAreas.size())
    FReportingOptionAreas.resize(source->FReportingOptionAreas.size());
  for (size_t i = 0; i < source->FReportingOptionAreas.size(); ++i)
    FReportingOptionAreas[i] = source->ReportingOptionAreas(static_cast<uint32_t>(i));
  FReportingEventGroupProfileLabel = source->ReportingEventGroupProfileLabel();
  FReportingOptionSystem = source->FReportingOptionSystem;
}

bool TSolvanta_ReportingEventGroupProfile::IsDifferent(const foundation::THalvionObject* Source) const {
  const bool differs = inherited::IsDifferent(Source);
  const auto* source = dynamic_cast<const TSolvanta_ReportingEventGroupProfile*>(Source);
  // A source that is no event group profile gets the inherited answer alone.
  if (differs || !source) return differs;
  if (BindingDiffers(*source) || FNbrReportingOptionAreas != source->FNbrReportingOptionAreas ||
      FReportingEventGroupProfileLabel != source->ReportingEventGroupProfileLabel() ||
      FReportingOptionSystem != source->FReportingOptionSystem)
    return true;
  const size_t common = std::min(FReportingOptionAreas.size(), source->FReportingOptionAreas.size());
  for (size_t i = 0; i < common; ++i)
    if (FReportingOptionAreas[i] != source->ReportingOptionAreas(static_cast<uint32_t>(i))) return true;
  return false;
}

// Takes the source's settings but keeps this profile's identity, number and shown label. Without a
// source nothing is touched and the answer is false.
bool TSolvanta_ReportingEventGroupProfile::CopyFrom(const TSolvanta_ReportingEventGroupProfile* Source) {
  if (!Source) return false;
  const TItemIdentity identity(*this);
  // Read before Assign replaces the members the label is made from.
  const std::u16string label = ReportingEventGroupProfileLabel();
  Assign(*Source);
  identity.Restore(*this);
  // Put back in a step of its own after Restore, from the value saved ahead of Assign.
  No = identity.No;
  // Goes through the setter, so the profile is marked changed when its own label differs from the
  // one just copied.
  SetReportingEventGroupProfileLabel(label);
  return true;
}

void TSolvanta_ReportingEventGroupProfile::SetReportingEventGroupProfileNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

std::u16string TSolvanta_ReportingEventGroupProfile::ReportingEventGroupProfileLabel() const {
  return RecordItemLabel(FReportingEventGroupProfileLabel, RecordIndex, 462, "Event Group Profile", No);
}

void TSolvanta_ReportingEventGroupProfile::SetReportingEventGroupProfileLabel(const std::u16string& Value) {
  if (StoreIfDifferent(FReportingEventGroupProfileLabel, Value.substr(0, 255))) SetChanged(true);
}

// As with the account numbers, a new count resets all area options to their defaults and does not
// mark the profile changed.
void TSolvanta_ReportingEventGroupProfile::SetNbrReportingOptionAreas(uint32_t Value) {
  if (!StoreIfDifferent(FNbrReportingOptionAreas, Value)) return;
  ResizeReportingOptionAreas();
}

void TSolvanta_ReportingEventGroupProfile::ResizeReportingOptionAreas() {
  FReportingOptionAreas.assign(FNbrReportingOptionAreas, TReportingOptionArea());
}

TReportingOptionArea TSolvanta_ReportingEventGroupProfile::ReportingOptionAreas(uint32_t Index) const {
  // An index past the end reads as a default option.
  return Index < FReportingOptionAreas.size() ? FReportingOptionAreas[Index] : TReportingOptionArea();
}

void TSolvanta_ReportingEventGroupProfile::SetReportingOptionAreas(uint32_t Index, TReportingOptionArea Value) {
  if (Index < FReportingOptionAreas.size() && StoreIfDifferent(FReportingOptionAreas[Index], Value))
    SetChanged(true);
}

void TSolvanta_ReportingEventGroupProfile::SetReportingOptionSystem(TReportingOptionSystem Value) {
  if (StoreIfDifferent(FReportingOptionSystem, Value)) SetChanged(true);
}

void TSolvanta_ReportingEventGroupProfile::WriteGroups() {
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_ReportingOptionAreas();
  SetRecord_ReportingOptionSystem();
}

void TSolvanta_ReportingEventGroupProfile::ReadGroups(bool IsDefault) {
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_ReportingOptionAreas(IsDefault);
  RetrieveRecord_ReportingOptionSystem(IsDefault);
}

void TSolvanta_ReportingEventGroupProfile::SetRecord_Label() {
  WriteLabelGroup(kProfileLabelGroup, FReportingEventGroupProfileLabel);
}

void TSolvanta_ReportingEventGroupProfile::SetRecord_Flags() { WriteFlagsGroup(kProfileFlagsGroup); }

void TSolvanta_ReportingEventGroupProfile::SetRecord_ReportingOptionAreas() {
  for (size_t i = 0; i < ElementsWithGroups(FReportingOptionAreas.size()); ++i) {
    TDynArray da;
    if (!ReadForWrite(ElementGroup(i), 1, false, "SetRecord_ReportingOptionAreas", da)) continue;
    // Only the low three bits are options. The byte is built anew, so its upper five bits are
    // written as 0, unlike the account profile's option byte.
    da[0] = static_cast<uint8_t>(FReportingOptionAreas[i].Bits & 0x07);
    StoreGroup(ElementGroup(i), da);
  }
}

void TSolvanta_ReportingEventGroupProfile::SetRecord_ReportingOptionSystem() {
  TDynArray da;
  if (!ReadForWrite(kProfileOptionGroup, 1, false, "SetRecord_ReportingOptionSystem", da)) return;
  // The system option has two bits, and the other six are written as 0.
  da[0] = static_cast<uint8_t>(FReportingOptionSystem.Bits & 0x03);
  StoreGroup(kProfileOptionGroup, da);
}

void TSolvanta_ReportingEventGroupProfile::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  if (ReadLabelGroup(kProfileLabelGroup, IsDefault, true, label)) FReportingEventGroupProfileLabel = label;
}

void TSolvanta_ReportingEventGroupProfile::RetrieveRecord_Flags(bool IsDefault) {
  ReadFlagsGroup(kProfileFlagsGroup, IsDefault);
}

void TSolvanta_ReportingEventGroupProfile::RetrieveRecord_ReportingOptionAreas(bool IsDefault) {
  for (size_t i = 0; i < ElementsWithGroups(FReportingOptionAreas.size()); ++i) {
    TDynArray da;
    // The mask drops bits outside the three options, so 0x0D is taken as 0x05. A failed read keeps
    // the area's present option.
    if (ReadForRead(ElementGroup(i), IsDefault, 1, "RetrieveRecord_ReportingOptionAreas", da))
      FReportingOptionAreas[i] = TReportingOptionArea::FromBits(static_cast<uint8_t>(da[0] & 0x07));
  }
}

void TSolvanta_ReportingEventGroupProfile::RetrieveRecord_ReportingOptionSystem(bool IsDefault) {
  TDynArray da;
  // Keeps the low two bits, so 0x07 is taken as 0x03, matching what the writing side stores.
  if (ReadForRead(kProfileOptionGroup, IsDefault, 1, "RetrieveRecord_ReportingOptionSystem", da))
    FReportingOptionSystem = TReportingOptionSystem::FromBits(static_cast<uint8_t>(da[0] & 0x03));
}

// ---- Lists --------------------------------------------------------------------------------------------

HRVS_RECORD_LIST_DEFINE(TSolvanta_AccountProfileList, TSolvanta_AccountProfile, true, "CopyList Count")
HRVS_RECORD_LIST_DEFINE(TSolvanta_ReportingEventGroupProfileList, TSolvanta_ReportingEventGroupProfile, true,
                        "CopyList Count")

void TSolvanta_AccountProfileList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef,
                                              int ItemCount) {
  TRecordBoundList::Initialize(ADSMan, ClassRef, ItemCount);
  // Runs after the base step has set up the list, and marks its first item as used. The count is
  // tested first so that an empty list is not asked for item 0.
  if (auto* none = dynamic_cast<foundation::TCustomHalvionObject*>(Count() > 0 ? GetItem(0) : nullptr))
    none->SetUsed(true);
}

}  // namespace panel
