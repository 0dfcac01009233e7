/*
 * Moves remote-control patterns between objects in memory and the groups of a panel record store.
 * A read goes from RetrieveRecord through one helper per kind of value into the private fields; a
 * write goes from SetRecord through matching helpers, most of which read a group, alter its first
 * byte and store it back. The list numbers its patterns, hands them the shared DSMan pointer and
 * passes changed patterns of another list to its own by index. The store must be set before
 * reading or writing, since both do nothing without it.
 */
#include "panel/items/solvanta_remote_patterns.h"

#include "foundation/helpers.h"

#include <algorithm>

namespace panel {

NX_DEFINE_CLASS(TSolvanta_RemoteControlPattern_V2)
NX_DEFINE_CLASS(TSolvantaRemoteControlPetternList)

namespace {

constexpr uint32_t kPatternAreaGroup[2] = {8, 12};  // the first of the four groups of each list
constexpr uint32_t kPatternOptionsGroup = 16;
constexpr uint32_t kPatternRemoteIDGroup = 18;
constexpr uint32_t kPatternFlagsGroup = 63;
constexpr uint32_t kPatternLabelGroup = 64;

// Reads the group from the current image (the default image where the current one lacks
// it), lets Change rework its first byte and stores it into the file image. Nothing when
// the group cannot be read.
template <class F>
void UpdatePatternGroup(const TRecordBinding& Binding, uint32_t RecordNo, uint32_t GroupID, F Change) {
  TDynArray da;
  bool fromDefaults = false;
  if (!Binding.ReadGroup(RecordNo, GroupID, false, da, fromDefaults)) return;
  // Only the first byte is replaced, so any further bytes of the group go back as they were read.
  // When they came from the default image, this write puts them into the file image too.
  da[0] = Change(da[0]);
  Binding.WriteGroup(RecordNo, GroupID, da);
}

TSolvanta_ButtonAction ButtonFromByte(uint8_t Value) {
  // The stored byte is the enumerator's position, so reordering TSolvanta_ButtonAction would
  // change the meaning of stored records: 11 reads as btnUtilityKey1, while 0 and 16 both give
  // btnDisabled.
  return Value >= 1 && Value <= 15 ? static_cast<TSolvanta_ButtonAction>(Value) : TSolvanta_ButtonAction::btnDisabled;
}

}  // namespace

// ---- TSolvanta_RemoteControlPattern_V2 ----------------------------------------------------------

std::string TSolvanta_RemoteControlPattern_V2::RemoteControlPatternLabel() const {
  // Blanks are trimmed for the test only; a label with leading blanks is returned with them. With
  // a blank label and No 3, the untranslated result is "Remote Profile 03".
  if (!TrimLeftBlanks(FRemoteControlPatternLabel).empty()) return FRemoteControlPatternLabel;
  return TranslateText(455, "Remote Profile") + " " + foundation::IntToStrZeroPadded(static_cast<int32_t>(No), 2);
}

// The clamp keeps k inside FButtons and below group 8, where the area lists begin: a ButtonCount
// of 12 gives 8, and a negative one gives 0, so no button is read or written.
int TSolvanta_RemoteControlPattern_V2::ButtonGroups() const { return std::clamp(ButtonCount, 0, kButtonGroups); }

bool TSolvanta_RemoteControlPattern_V2::GetArea(int List, uint32_t AreaNo) const {
  // The range test comes first because AreaNo is unsigned and 0 - 1 would wrap to a huge index.
  // List is not checked and must be 0 or 1.
  return AreaNo >= 1 && AreaNo <= 32 && FAreaLists[static_cast<size_t>(List)][AreaNo - 1];
}

void TSolvanta_RemoteControlPattern_V2::SetArea(int List, uint32_t AreaNo, bool Value) {
  if (AreaNo < 1 || AreaNo > 32) return;
  StoreAndMark(*this, FAreaLists[static_cast<size_t>(List)][AreaNo - 1], Value);
}

void TSolvanta_RemoteControlPattern_V2::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_RemoteControlPattern_V2*>(&Source)) {
    DSMan = source->DSMan;
    // Takes the label the source shows, so a blank one arrives as fixed text built from the
    // source's No and no longer follows a number.
    FRemoteControlPatternLabel = source->RemoteControlPatternLabel();
    FRemoteID = source->FRemoteID;
    FButtons = source->FButtons;
    FCodeEntryForOffKey = source->FCodeEntryForOffKey;
    FCodeEntryForPGMKey = source->FCodeEntryForPGMKey;
    FAllAssigned = source->FAllAssigned;
    FAreaLists = source->FAreaLists;
  }
}

void TSolvanta_RemoteControlPattern_V2::ResetToDefault() {
  using B = TSolvanta_ButtonAction;
  // The model decides every default below, so FRemoteID must be right before this runs. Label,
  // model, Used and Active are left alone.
  const bool klq4 = FRemoteID == TRemmoteID::rId_KLQ4;
  if (klq4)
    FButtons = {B::btnUtilityKey1, B::btnUtilityKey2, B::btnUtilityKey3, B::btnUtilityKey4,
                B::btnFutureUse1,  B::btnFutureUse2,  B::btnDisabled,    B::btnDisabled};
  else
    FButtons = {B::btnRegularArm, B::btnUtilityKey1, B::btnUtilityKey2, B::btnDisabled,
                B::btnDisabled,   B::btnDisabled,    B::btnDisabled,    B::btnDisabled};
  FAreaLists[0].fill(klq4);
  FAreaLists[1].fill(false);
  // Kept in step with the two fills above, as the area setters do not update these flags.
  FAllAssigned = {klq4, false};
  FCodeEntryForOffKey = klq4;
  FCodeEntryForPGMKey = klq4;
}

// ---- Reading ------------------------------------------------------------------------------------

void TSolvanta_RemoteControlPattern_V2::RetrieveRecord(bool IsDefault) {
  if (!DSMan) return;
  if (!IsDefault) RetrieveRecord_Flags();
  RetrieveRecord_Label(IsDefault);
  if (!IsDefault) {
    RetrieveRecord_RemoteID();
    RetrieveRecord_Options();
  }
  RetrieveRecord_Buttons(IsDefault);
  RetrieveRecord_AreaList1(IsDefault);
  RetrieveRecord_AreaList2(IsDefault);
}

// Flags only count when they come from the current image; the default image's leave the
// pattern unused. Set through the setters, so that a change marks the pattern.
void TSolvanta_RemoteControlPattern_V2::RetrieveRecord_Flags() {
  TDynArray da;
  bool fromDefaults = false;
  if (!Binding().ReadGroup(RecordIndex, kPatternFlagsGroup, false, da, fromDefaults)) return;
  // A byte of 0x03 from the current image gives used and active, 0x02 active only. A failed read
  // has already returned, leaving both flags as they were.
  SetUsed(!fromDefaults && (da[0] & 0x01) != 0);
  SetActive(!fromDefaults && (da[0] & 0x02) != 0);
}

// A label is taken only from the current image; otherwise the pattern keeps the label it
// shows (the default one when none is stored).
void TSolvanta_RemoteControlPattern_V2::RetrieveRecord_Label(bool IsDefault) {
  FRemoteControlPatternLabel = RemoteControlPatternLabel();
  TDynArray da;
  bool fromDefaults = false;
  if (Binding().ReadGroup(RecordIndex, kPatternLabelGroup, IsDefault, da, fromDefaults) && !IsDefault &&
      !fromDefaults)
    FRemoteControlPatternLabel = CutShortText(netmsg::WideToUtf8(LabelFromGroup(da)));
}

void TSolvanta_RemoteControlPattern_V2::RetrieveRecord_RemoteID() {
  TDynArray da;
  bool fromDefaults = false;
  if (!Binding().ReadGroup(RecordIndex, kPatternRemoteIDGroup, false, da, fromDefaults)) return;
  // A byte other than 0 or 1 keeps the model held so far, which ResetToDefault later uses to
  // choose its defaults.
  if (da[0] == 0) FRemoteID = TRemmoteID::rId_KLQ2_6;
  else if (da[0] == 1) FRemoteID = TRemmoteID::rId_KLQ4;
}

void TSolvanta_RemoteControlPattern_V2::RetrieveRecord_Buttons(bool IsDefault) {
  const TRecordBinding binding = Binding();
  // The group number is the button's index: 11 in group 1 makes FButtons[1] btnUtilityKey1. A
  // group that cannot be read keeps its action.
  for (int k = 0; k < ButtonGroups(); ++k) {
    TDynArray da;
    bool fromDefaults = false;
    if (binding.ReadGroup(RecordIndex, static_cast<uint32_t>(k), IsDefault, da, fromDefaults))
      FButtons[static_cast<size_t>(k)] = ButtonFromByte(da[0]);
  }
}

void TSolvanta_RemoteControlPattern_V2::RetrieveRecord_Options() {
  TDynArray da;
  bool fromDefaults = false;
  if (!Binding().ReadGroup(RecordIndex, kPatternOptionsGroup, false, da, fromDefaults)) return;
  FCodeEntryForOffKey = (da[0] & 0x01) != 0;
  FCodeEntryForPGMKey = (da[0] & 0x02) != 0;
}

// Group j of the list holds areas 8j + 1 to 8j + 8, bit 0 first. A group that cannot be
// read leaves its areas as they were.
void TSolvanta_RemoteControlPattern_V2::ReadAreaList(int List, bool IsDefault) {
  const auto list = static_cast<size_t>(List);
  const TRecordBinding binding = Binding();
  // Starts true and is cleared by the first bit read as 0.
  FAllAssigned[list] = true;
  for (uint32_t j = 0; j < 4; ++j) {
    TDynArray da;
    bool fromDefaults = false;
    if (!binding.ReadGroup(RecordIndex, kPatternAreaGroup[list] + j, IsDefault, da, fromDefaults)) continue;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const bool assigned = ((da[0] >> bit) & 1u) != 0;
      // For list 0 and j = 1, group 9 holding 0x05 sets indexes 8 and 10, which are areas 9 and
      // 11.
      FAreaLists[list][8 * j + bit] = assigned;
      if (!assigned) FAllAssigned[list] = false;
    }
  }
}

// ---- Writing ------------------------------------------------------------------------------------

void TSolvanta_RemoteControlPattern_V2::SetRecord(const TBaseRemoteControlPattern* Value) {
  if (!DSMan) return;
  // Null, a pattern of another class or this pattern itself skips the copy, and the pattern's own
  // values are written if it is marked changed.
  if (const auto* source = dynamic_cast<const TSolvanta_RemoteControlPattern_V2*>(Value); source && source != this)
    Assign(*source);
  if (!Changed()) return;
  // Must stay after Assign, so that the defaults follow the model just taken, and before the
  // writes, so that they reach the record.
  if (!Used()) ResetToDefault();
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_RemoteID();
  SetRecord_Options();
  SetRecord_Buttons();
  SetRecord_AreaList1();
  SetRecord_AreaList2();
  SetChanged(false);
}

void TSolvanta_RemoteControlPattern_V2::SetRecord_Label() {
  Binding().WriteLabel(RecordIndex, kPatternLabelGroup, netmsg::Utf8ToWide(FRemoteControlPatternLabel));
}

void TSolvanta_RemoteControlPattern_V2::SetRecord_Flags() {
  Binding().WriteFlags(RecordIndex, kPatternFlagsGroup, Used(), Active());
}

void TSolvanta_RemoteControlPattern_V2::SetRecord_RemoteID() {
  UpdatePatternGroup(Binding(), RecordIndex, kPatternRemoteIDGroup,
                     [this](uint8_t) { return static_cast<uint8_t>(FRemoteID); });
}

void TSolvanta_RemoteControlPattern_V2::SetRecord_Options() {
  UpdatePatternGroup(Binding(), RecordIndex, kPatternOptionsGroup, [this](uint8_t held) {
    // Bits 2 to 7 are kept: 0xF5 with the off key false and the PGM key true becomes 0xF6.
    return static_cast<uint8_t>((held & ~0x03u) | (FCodeEntryForOffKey ? 0x01u : 0u) |
                                (FCodeEntryForPGMKey ? 0x02u : 0u));
  });
}

void TSolvanta_RemoteControlPattern_V2::SetRecord_Buttons() {
  const TRecordBinding binding = Binding();
  for (int k = 0; k < ButtonGroups(); ++k)
    UpdatePatternGroup(binding, RecordIndex, static_cast<uint32_t>(k),
                       [&](uint8_t) { return static_cast<uint8_t>(FButtons[static_cast<size_t>(k)]); });
}

void TSolvanta_RemoteControlPattern_V2::WriteAreaList(int List) {
  const auto list = static_cast<size_t>(List);
  const TRecordBinding binding = Binding();
  for (uint32_t j = 0; j < 4; ++j)
    UpdatePatternGroup(binding, RecordIndex, kPatternAreaGroup[list] + j, [&](uint8_t) {
      // Built from zero, the reverse of ReadAreaList: areas 9 and 11 of list 0 give 0x05 in group
      // 9.
      uint8_t byte = 0;
      for (uint32_t bit = 0; bit < 8; ++bit)
        if (FAreaLists[list][8 * j + bit]) byte = static_cast<uint8_t>(byte | (1u << bit));
      return byte;
    });
}

// ---- TSolvantaRemoteControlPetternList -----------------------------------------------------------

TSolvantaRemoteControlPetternList::TSolvantaRemoteControlPetternList() {
  SetClassRef(&TSolvanta_RemoteControlPattern_V2::StaticClassInfo());
}

void TSolvantaRemoteControlPetternList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef,
                                                   int ItemCount) {
  // Stored before the items are created because AddNewItem copies it into each pattern; a later
  // change of the list's DSMan does not reach patterns already added.
  DSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
}

foundation::THalvionObject* TSolvantaRemoteControlPetternList::AddNewItem() {
  foundation::THalvionObject* item = TRemoteControlPatternList::AddNewItem();
  if (!item) return nullptr;
  // The count already includes the new item, so the third one gets No 3, ItemIndex 2 and
  // RecordIndex 2.
  const auto count = static_cast<uint32_t>(Count());
  item->No = count;
  item->ItemIndex = count - 1;
  if (auto* pattern = dynamic_cast<TSolvanta_RemoteControlPattern_V2*>(item)) {
    pattern->RecordIndex = count - 1;
    pattern->DSMan = DSMan;
  }
  return item;
}

void TSolvantaRemoteControlPetternList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (TSolvanta_RemoteControlPattern_V2* pattern = GetItem(k)) pattern->RetrieveRecord(false);
}

// Works in memory only: nothing is written, and since no pattern gets marked, SetRecord would
// still skip those that were unchanged.
void TSolvantaRemoteControlPetternList::ResetListToDefault() {
  for (int k = 0; k < Count(); ++k)
    if (TSolvanta_RemoteControlPattern_V2* pattern = GetItem(k)) pattern->ResetToDefault();
}

void TSolvantaRemoteControlPetternList::SetList(const TRemoteControlPatternList& Value) {
  for (int k = 0; k < Value.Count(); ++k) {
    const TBaseRemoteControlPattern* given = Value.GetItem(k);
    // Patterns are matched by ItemIndex, not by their place k in Value; an index past the end of
    // this list is skipped.
    if (!given || !given->Changed() || given->ItemIndex >= static_cast<uint32_t>(Count())) continue;
    if (TSolvanta_RemoteControlPattern_V2* own = GetItem(static_cast<int>(given->ItemIndex))) own->SetRecord(given);
  }
  ResetChanged();
}

foundation::THalvionObject* TSolvantaRemoteControlPetternList::GetItemsWithNo(uint32_t No) const {
  return dynamic_cast<TSolvanta_RemoteControlPattern_V2*>(TRemoteControlPatternList::GetItemsWithNo(No));
}

}  // namespace panel
