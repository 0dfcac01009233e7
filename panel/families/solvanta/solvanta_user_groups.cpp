// The user groups (alarm permissions) of the Solvanta panel: record type 4, record n for user
// group n (list item n; group 0 has no record). The door groups: one streamed list in a pseudo
// record, their used flags and labels in pseudo groups of it. The users' links to their group
// (group 1 of a user record), the groups' active flags and the user access cards.
#include <algorithm>
#include <typeinfo>

#include "panel/families/solvanta/list_prefetch.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/door_groups.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/user_cards.h"

namespace panel {

namespace {

using UG = TSolvanta_AlarmPermission;

constexpr uint32_t kUserGroupRecordType = 4;
constexpr uint32_t kUGOptionsGroup = 0;
constexpr uint32_t kUGAccessGroup = 1;
constexpr uint32_t kUGLabelGroup = 5;
constexpr uint32_t kUGLabelLength = 32;
constexpr uint32_t kUGWordLength = 4;
// User group 1 is the master group; the groups from 2 on are free.
constexpr uint32_t kMasterUserGroup = 1;
constexpr uint32_t kFirstFreeUserGroup = 2;
constexpr int kTextMasterSecurityRights = 407;
constexpr int kTextSecurityRights = 408;

constexpr uint32_t kUGUserRecordType = 3;
constexpr uint32_t kUGUserGroupLinkGroup = 1;

constexpr uint32_t kUGDoorGroupLabelGroup = 65537;
constexpr uint32_t kUGDoorGroupLabelLength = 32;
constexpr uint32_t kUGFirstFreeDoorGroup = 2;
constexpr uint32_t kUGUserAccessCardRecordType = 65540;

// The item of user group N (numbered from 0); null for another class or outside the list.
UG* GroupItem(const TAlarmPermissionList* List, uint32_t N) { return RecordItem<UG>(List, N, 0); }

// ---- Option bytes -------------------------------------------------------------------------------

// Group 0 byte 0: bits 0-1 the master feature (1 master, 3 full master), then duress, bypass,
// arm only, stay/instant, force arming, keypad follows code assignment.
uint8_t CodeOptionsByte(const TKRNCodeOptions& O) {
  uint8_t b = 0;
  if (O.MasterFeature() == TMasterFeature::uMaster) b = 0x01;
  if (O.MasterFeature() == TMasterFeature::uFullMaster) b = 0x03;
  if (O.Duress()) b |= 0x04;
  if (O.Bypass()) b |= 0x08;
  if (O.Arm_Only()) b |= 0x10;
  if (O.Stay_Instant()) b |= 0x20;
  if (O.Force_Arming()) b |= 0x40;
  if (O.Keypad_Follows_Code_Assignment()) b |= 0x80;
  return b;
}

void TakeCodeOptionsByte(UG& Group, const uint8_t& B) {
  TKRNCodeOptions& o = Group.UserGroupOptions1();
  const uint8_t master = B & 0x03;
  o.SetMasterFeature(master == 0x01   ? TMasterFeature::uMaster
                     : master == 0x03 ? TMasterFeature::uFullMaster
                                      : TMasterFeature::uMasterDisable);
  o.SetDuress((B & 0x04) != 0);
  o.SetBypass((B & 0x08) != 0);
  o.SetArm_Only((B & 0x10) != 0);
  o.SetStay_Instant((B & 0x20) != 0);
  o.SetForce_Arming((B & 0x40) != 0);
  o.SetKeypad_Follows_Code_Assignment((B & 0x80) != 0);
}

// Group 1 byte 0: access control, disarm on access, bit 2 unused, bits 3-4 the card arming,
// tolerance window, PIN on schedule, card and PIN to disarm.
constexpr uint8_t kUGArmTypeBits = 0x18;
constexpr unsigned kUGArmTypeShift = 3;

uint8_t AccessOptionsByte(const TAccessControlOptions& O) {
  uint8_t b = static_cast<uint8_t>(static_cast<unsigned>(O.ArmType()) << kUGArmTypeShift & kUGArmTypeBits);
  if (O.Access_Control_Enabled()) b |= 0x01;
  if (O.Can_Disarm_On_Access()) b |= 0x02;
  if (O.Tolerence_Window()) b |= 0x20;
  if (O.PIN_On_Schedule()) b |= 0x40;
  if (O.Card_And_PIN_Disarm()) b |= 0x80;
  return b;
}

void TakeAccessOptionsByte(UG& Group, const uint8_t& B) {
  TAccessControlOptions& o = Group.AccessPermission().AccessControlOptions();
  o.SetAccess_Control_Enabled((B & 0x01) != 0);
  o.SetCan_Disarm_On_Access((B & 0x02) != 0);
  o.SetArmType(static_cast<TArmType>((B & kUGArmTypeBits) >> kUGArmTypeShift));
  o.SetTolerence_Window((B & 0x20) != 0);
  o.SetCard_And_PIN_Disarm((B & 0x80) != 0);
  o.SetPIN_On_Schedule((B & 0x40) != 0);
}

// ---- The record table of a user group -----------------------------------------------------------

const TRecordField<UG, bool> kUGUsed{kUserGroupRecordType, 6, 1, true, [](const UG& G) { return G.Used(); },
                                   [](UG& G, const bool& V) { G.SetUsed(V); }, &TBitCodec<0, 0>::Decode,
                                   &TBitCodec<0, 0>::Encode};
const TRecordField<UG, bool> kUGActive{kUserGroupRecordType, 6, 1, true, [](const UG& G) { return G.Status(); },
                                     [](UG& G, const bool& V) { G.SetStatus(V); }, &TBitCodec<0, 1>::Decode,
                                     &TBitCodec<0, 1>::Encode};
const TRecordField<UG, uint8_t> kUGOptions1{kUserGroupRecordType,
                                          kUGOptionsGroup,
                                          kUGWordLength,
                                          true,
                                          [](const UG& G) { return CodeOptionsByte(G.UserGroupOptions1()); },
                                          &TakeCodeOptionsByte,
                                          &TByteCodec<0>::Decode,
                                          &TByteCodec<0>::Encode};
const TRecordField<UG, uint8_t> kUGOptions2{
    kUserGroupRecordType, kUGOptionsGroup, kUGWordLength, true, [](const UG& G) { return G.UserGroupOptions2(); },
    [](UG& G, const uint8_t& V) { G.SetUserGroupOptions2(V); }, &TByteCodec<1>::Decode, &TByteCodec<1>::Encode};
const TRecordField<UG, uint8_t> kUGOptions3{
    kUserGroupRecordType, kUGOptionsGroup, kUGWordLength, true, [](const UG& G) { return G.UserGroupOptions3(); },
    [](UG& G, const uint8_t& V) { G.SetUserGroupOptions3(V); }, &TByteCodec<2>::Decode, &TByteCodec<2>::Encode};
const TRecordField<UG, uint8_t> kUGOptions4{
    kUserGroupRecordType, kUGOptionsGroup, kUGWordLength, true, [](const UG& G) { return G.UserGroupOptions4(); },
    [](UG& G, const uint8_t& V) { G.SetUserGroupOptions4(V); }, &TByteCodec<3>::Decode, &TByteCodec<3>::Encode};
const TRecordField<UG, uint8_t> kUGAccess1{
    kUserGroupRecordType,
    kUGAccessGroup,
    kUGWordLength,
    true,
    [](const UG& G) { return AccessOptionsByte(G.AccessPermission().AccessControlOptions()); },
    &TakeAccessOptionsByte,
    &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};
const TRecordField<UG, uint8_t> kUGAccess2{
    kUserGroupRecordType, kUGAccessGroup, kUGWordLength, true,
    [](const UG& G) { return G.AccessPermission().AccessControlOptions2(); },
    [](UG& G, const uint8_t& V) { G.AccessPermission().SetAccessControlOptions2(V); }, &TByteCodec<1>::Decode,
    &TByteCodec<1>::Encode};
const TRecordField<UG, uint8_t> kUGAccess3{
    kUserGroupRecordType, kUGAccessGroup, kUGWordLength, true,
    [](const UG& G) { return G.AccessPermission().AccessControlOptions3(); },
    [](UG& G, const uint8_t& V) { G.AccessPermission().SetAccessControlOptions3(V); }, &TByteCodec<2>::Decode,
    &TByteCodec<2>::Encode};
const TRecordField<UG, uint8_t> kUGAccess4{
    kUserGroupRecordType, kUGAccessGroup, kUGWordLength, true,
    [](const UG& G) { return G.AccessPermission().AccessControlOptions4(); },
    [](UG& G, const uint8_t& V) { G.AccessPermission().SetAccessControlOptions4(V); }, &TByteCodec<3>::Decode,
    &TByteCodec<3>::Encode};
const TRecordField<UG, uint8_t> kUGToleranceWindow{
    kUserGroupRecordType, 2, 1, false, [](const UG& G) { return G.ScheduleToleranceWindow(); },
    [](UG& G, const uint8_t& V) { G.SetScheduleToleranceWindow(V); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};
// Stored as the schedule number - 1.
const TRecordField<UG, uint32_t> kUGCodeEntrySchedule{
    kUserGroupRecordType,
    3,
    1,
    false,
    [](const UG& G) { return G.CodeEntrySchedule(); },
    [](UG& G, const uint32_t& V) { G.SetCodeEntrySchedule(V); },
    [](TGroupBytes DA) { return uint32_t{TByteCodec<0>::Decode(DA)} + 1; },
    [](const uint32_t& V, TDynArray& DA) { TByteCodec<0>::Encode(static_cast<uint8_t>(V - 1), DA); }};
// The area flags as TAreaFlagsCodec reads them (bit k of byte j is area 8j + k + 1; the areas
// past the group's bytes clear), a byte at a time: every fill and every default read of a
// group decodes them.
TSolvantaPartitionOptions DecodeUGAreas(TGroupBytes DA) {
  TSolvantaPartitionOptions flags{};
  const size_t bytes = std::min<size_t>(DA.size(), flags.size() / 8);
  for (size_t j = 0; j < bytes; ++j) {
    const unsigned b = DA[j];
    for (unsigned k = 0; k < 8; ++k) flags[8 * j + k] = (b >> k & 1u) != 0;
  }
  return flags;
}

const TRecordField<UG, TSolvantaPartitionOptions> kUGAreas{
    kUserGroupRecordType, 4, kUGWordLength, false, [](const UG& G) { return G.AreaAssignment(); },
    [](UG& G, const TSolvantaPartitionOptions& V) { G.SetAreaAssignment(V); }, &DecodeUGAreas,
    &TAreaFlagsCodec::Encode};

// The fields that share group 0 and group 1: each group is read and written once for all of
// them.
const TRecordField<UG, uint8_t>* const kUGOptionFields[] = {&kUGOptions1, &kUGOptions2, &kUGOptions3, &kUGOptions4};
const TRecordField<UG, uint8_t>* const kUGAccessFields[] = {&kUGAccess1, &kUGAccess2, &kUGAccess3, &kUGAccess4};

// The text without its leading and trailing characters 0 to 32.
std::string TrimmedBothEnds(std::string Text) {
  while (!Text.empty() && static_cast<uint8_t>(Text.back()) <= 32) Text.pop_back();
  size_t first = 0;
  while (first < Text.size() && static_cast<uint8_t>(Text[first]) <= 32) ++first;
  return Text.substr(first);
}

}  // namespace

// ---- Loads, sets and fills of the user-group table ----------------------------------------------

#define HRVS_SOLVANTA_UG_LOAD(Name, Field)                                                     \
  void TSolvanta::LoadUserGroup##Name(uint32_t UserGroupNo, bool IsDefault, UG* Target) {      \
    if (UserGroupNo == 0) return;                                                              \
    LoadOne(RecordAccess(), FAlarmPermissionList.get(), Field, UserGroupNo, IsDefault, Target, 0); \
  }

HRVS_SOLVANTA_UG_LOAD(Used, kUGUsed)
HRVS_SOLVANTA_UG_LOAD(Options1, kUGOptions1)
HRVS_SOLVANTA_UG_LOAD(Options2, kUGOptions2)
HRVS_SOLVANTA_UG_LOAD(Options3, kUGOptions3)
HRVS_SOLVANTA_UG_LOAD(Options4, kUGOptions4)
HRVS_SOLVANTA_UG_LOAD(ToleranceWindow, kUGToleranceWindow)
HRVS_SOLVANTA_UG_LOAD(AccessOptions, kUGAccess1)
HRVS_SOLVANTA_UG_LOAD(AccessOptions2, kUGAccess2)
HRVS_SOLVANTA_UG_LOAD(AccessOptions3, kUGAccess3)
HRVS_SOLVANTA_UG_LOAD(AccessOptions4, kUGAccess4)

#undef HRVS_SOLVANTA_UG_LOAD

// The byte fields whose set one stores the value in the item and writes its byte.
#define HRVS_SOLVANTA_UG_SET(Name, Field, ValueType)                                          \
  void TSolvanta::SetUserGroup##Name(uint32_t RecordNo, ValueType Value) {                    \
    if (RecordNo == 0) return;                                                                \
    SetOne(RecordAccess(), FAlarmPermissionList.get(), Field, RecordNo, Value, 0);             \
  }

HRVS_SOLVANTA_UG_SET(Options2, kUGOptions2, uint8_t)
HRVS_SOLVANTA_UG_SET(Options3, kUGOptions3, uint8_t)
HRVS_SOLVANTA_UG_SET(Options4, kUGOptions4, uint8_t)
HRVS_SOLVANTA_UG_SET(ToleranceWindow, kUGToleranceWindow, uint8_t)
HRVS_SOLVANTA_UG_SET(CodeEntrySchedule, kUGCodeEntrySchedule, uint32_t)
HRVS_SOLVANTA_UG_SET(Areas, kUGAreas, const TSolvantaPartitionOptions&)

#undef HRVS_SOLVANTA_UG_SET

void TSolvanta::SetUserGroupUsed(uint32_t RecordNo, bool Value) {
  if (RecordNo < kFirstFreeUserGroup) return;
  SetOne(RecordAccess(), FAlarmPermissionList.get(), kUGUsed, RecordNo, Value, 0);
}

void TSolvanta::SetUserGroupActive(uint32_t RecordNo, bool Value) {
  if (RecordNo < kFirstFreeUserGroup) return;
  SetOne(RecordAccess(), FAlarmPermissionList.get(), kUGActive, RecordNo, Value, 0);
}

void TSolvanta::SetUserGroupOptions1(uint32_t RecordNo, const TKRNCodeOptions* Value) {
  if (RecordNo == 0 || !Value) return;
  SetOne(RecordAccess(), FAlarmPermissionList.get(), kUGOptions1, RecordNo, CodeOptionsByte(*Value), 0);
}

void TSolvanta::SetUserGroupAccessOptions(uint32_t RecordNo, const TAccessControlOptions* Value) {
  UG* item = RecordNo == 0 ? nullptr : GroupItem(FAlarmPermissionList.get(), RecordNo);
  if (!item || !Value) return;
  TAccessControlOptions& own = item->AccessPermission().AccessControlOptions();
  if (Value != &own) own.Assign(*Value);
  if (RecordNo != kMasterUserGroup) {
    SetOne(RecordAccess(), FAlarmPermissionList.get(), kUGAccess1, RecordNo, AccessOptionsByte(own), 0);
    return;
  }
  // The master group keeps the other bits as read; a disabled card arming is stored as 3.
  const TArmType armType = own.ArmType();
  const unsigned bits = armType == TArmType::atArmWithCardDisabled ? 3u : static_cast<unsigned>(armType);
  RecordAccess().Rewrite(kUserGroupRecordType, RecordNo, kUGAccessGroup, kUGWordLength, [&](TDynArray& DA) {
    DA[0] = static_cast<uint8_t>((DA[0] & ~kUGArmTypeBits) | (bits << kUGArmTypeShift & kUGArmTypeBits));
  });
}

void TSolvanta::SetUserGroupAccess(uint32_t RecordNo, const TAccessControlOptions* Value, uint8_t Access2,
                                   uint8_t Access3, uint8_t Access4) {
  UG* item = RecordNo == 0 ? nullptr : GroupItem(FAlarmPermissionList.get(), RecordNo);
  if (!item) return;
  // Byte 0 as SetUserGroupAccessOptions takes it (the item takes it too), bytes 1 to 3 as the
  // byte writers (the item keeps its values).
  TAccessControlOptions& own = item->AccessPermission().AccessControlOptions();
  const bool master = RecordNo == kMasterUserGroup;
  uint8_t first = 0;
  unsigned armBits = 0;
  if (Value) {
    if (Value != &own) own.Assign(*Value);
    if (!master) {
      first = AccessOptionsByte(own);
      kUGAccess1.Set(*item, first);
    } else {
      const TArmType armType = own.ArmType();
      armBits = armType == TArmType::atArmWithCardDisabled ? 3u : static_cast<unsigned>(armType);
    }
  }
  RecordAccess().Rewrite(kUserGroupRecordType, RecordNo, kUGAccessGroup, kUGWordLength, [&](TDynArray& DA) {
    if (Value && !master) TByteCodec<0>::Encode(first, DA);
    if (Value && master)
      DA[0] = static_cast<uint8_t>((DA[0] & ~kUGArmTypeBits) | (armBits << kUGArmTypeShift & kUGArmTypeBits));
    TByteCodec<1>::Encode(Access2, DA);
    TByteCodec<2>::Encode(Access3, DA);
    TByteCodec<3>::Encode(Access4, DA);
  });
}

// Byte Offset of group 1; the item keeps its value.
#define HRVS_SOLVANTA_UG_ACCESS_BYTE(Name, Offset)                                                        \
  void TSolvanta::SetUserGroup##Name(uint32_t RecordNo, uint8_t Value) {                                  \
    if (RecordNo == 0 || !GroupItem(FAlarmPermissionList.get(), RecordNo)) return;                       \
    RecordAccess().Rewrite(kUserGroupRecordType, RecordNo, kUGAccessGroup, kUGWordLength,                \
                           [&](TDynArray& DA) { TByteCodec<Offset>::Encode(Value, DA); });                \
  }

HRVS_SOLVANTA_UG_ACCESS_BYTE(AccessOptions2, 1)
HRVS_SOLVANTA_UG_ACCESS_BYTE(AccessOptions3, 2)
HRVS_SOLVANTA_UG_ACCESS_BYTE(AccessOptions4, 3)

#undef HRVS_SOLVANTA_UG_ACCESS_BYTE

void TSolvanta::LoadUserGroupCodeEntrySchedule(uint32_t UserGroupNo, bool IsDefault, UG* Target) {
  if (UserGroupNo == 0) return;
  LoadOne(RecordAccess(), FAlarmPermissionList.get(), kUGCodeEntrySchedule, UserGroupNo, IsDefault, Target, 0);
  if (IsDefault || UserGroupNo != kMasterUserGroup) return;
  // The master group always takes its codes in schedule 1; the record follows.
  const UG* item = GroupItem(FAlarmPermissionList.get(), UserGroupNo);
  if (item && item->CodeEntrySchedule() != 1) SetUserGroupCodeEntrySchedule(kMasterUserGroup, 1);
}

void TSolvanta::LoadUserGroupAreas(uint32_t UserGroupNo, bool IsDefault, UG* Target) {
  if (UserGroupNo == 0) return;
  LoadOne(RecordAccess(), FAlarmPermissionList.get(), kUGAreas, UserGroupNo, IsDefault, Target, 0);
  if (UserGroupNo != kMasterUserGroup) return;
  // The master group operates every area.
  UG* into = IsDefault ? Target : GroupItem(FAlarmPermissionList.get(), UserGroupNo);
  if (!into) return;
  TSolvantaPartitionOptions all;
  all.fill(true);
  into->SetAreaAssignment(all);
}

void TSolvanta::LoadUserGroupLabel(uint32_t UserGroupNo, bool IsDefault, UG* Target) {
  if (UserGroupNo == 0) return;
  UG* item = GroupItem(FAlarmPermissionList.get(), UserGroupNo);
  UG* into = IsDefault ? Target : item;
  if (!item || !into) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kUserGroupRecordType, UserGroupNo, kUGLabelGroup, kUGLabelLength, IsDefault, da))
    return;
  const bool fromDefaults = FDefaultRecordFound;
  std::string label = TrimmedBothEnds(TDataStreamManager::DynArrayToString(da));
  const bool blank = label.empty();
  if (blank)
    label = UserGroupNo == kMasterUserGroup
                ? TranslateText(kTextMasterSecurityRights, "Master Security Rights")
                : TranslateText(kTextSecurityRights, "Security Rights") + " " + std::to_string(UserGroupNo);
  into->SetAlarmPermissionLabel(label);
  // A default read leaves the group's current record as it is.
  if (IsDefault || !DSMan()) return;
  if (blank) {
    TDynArray padded;
    DSMan()->SetNewLabelFormatWithBlancs(label, kUserGroupRecordType, UserGroupNo, kUGLabelGroup, padded,
                                         static_cast<int32_t>(kUGLabelLength));
  } else {
    DSMan()->PadLabelWithBlancs(kUserGroupRecordType, UserGroupNo, kUGLabelGroup,
                                static_cast<int32_t>(kUGLabelLength), fromDefaults ? &da : nullptr);
  }
}

void TSolvanta::SetUserGroupLabel(uint32_t UserGroupNo, const std::string& Value) {
  if (UserGroupNo == 0 || !FAlarmPermissionList || UserGroupNo >= static_cast<uint32_t>(FAlarmPermissionList->Count()))
    return;
  if (UG* item = GroupItem(FAlarmPermissionList.get(), UserGroupNo))
    if (item->AlarmPermissionLabel() != Value) item->SetAlarmPermissionLabel(Value);
  // The bytes StringToDynArray makes of Value (its first 32 characters, blank-padded), composed
  // in place: each write of a group writes its label twice.
  RecordAccess().Compose(kUserGroupRecordType, UserGroupNo, kUGLabelGroup, [&](TDynArray& DA) {
    DA.assign(kUGLabelLength, ' ');
    std::copy_n(Value.begin(), std::min<size_t>(Value.size(), kUGLabelLength), DA.begin());
  });
}

// The fill alls: user groups First to the last in list order, each at its number.
#define HRVS_SOLVANTA_UG_FILL(FillName, LoadName, First)                             \
  void TSolvanta::FillName() {                                                       \
    if (!FAlarmPermissionList) return;                                               \
    for (int i = First; i < FAlarmPermissionList->Count(); ++i)                      \
      if (const TPanelAlarmPermission* group = FAlarmPermissionList->GetItem(i))     \
        LoadName(group->AlarmPermissionID(), false, nullptr);                        \
  }

HRVS_SOLVANTA_UG_FILL(FillUserGroupUsed, LoadUserGroupUsed, kFirstFreeUserGroup)
HRVS_SOLVANTA_UG_FILL(FillAlarmPermissionActive, LoadAlarmPermissionActive, 1)
HRVS_SOLVANTA_UG_FILL(FillUserGroupLabels, LoadUserGroupLabel, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupOptions1, LoadUserGroupOptions1, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupOptions2, LoadUserGroupOptions2, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupOptions3, LoadUserGroupOptions3, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupOptions4, LoadUserGroupOptions4, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupToleranceWindows, LoadUserGroupToleranceWindow, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupCodeEntrySchedules, LoadUserGroupCodeEntrySchedule, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupAreas, LoadUserGroupAreas, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupAccessOptions, LoadUserGroupAccessOptions, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupAccessOptions2, LoadUserGroupAccessOptions2, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupAccessOptions3, LoadUserGroupAccessOptions3, kMasterUserGroup)
HRVS_SOLVANTA_UG_FILL(FillUserGroupAccessOptions4, LoadUserGroupAccessOptions4, kMasterUserGroup)

#undef HRVS_SOLVANTA_UG_FILL

void TSolvanta::LoadAlarmPermissionActive(uint32_t UserGroupNo, bool IsDefault, UG* Target) {
  // The two fixed groups keep the flag set-up gave them.
  if (!FAlarmPermissionList || UserGroupNo < kFirstFreeUserGroup ||
      UserGroupNo >= static_cast<uint32_t>(FAlarmPermissionList->Count()))
    return;
  LoadOne(RecordAccess(), FAlarmPermissionList.get(), kUGActive, UserGroupNo, IsDefault, Target, 0);
}

// ---- The list, the item and the defaults --------------------------------------------------------

namespace {

// The loads of a user group's fields in the order of the field fills, each from its first
// list index (the used flags from group 2 on, the active flags from 1, the rest from 1).
using TUGLoad = void (TSolvanta::*)(uint32_t, bool, UG*);
struct TUGFieldLoad {
  TUGLoad Load;
  uint32_t First;
};
constexpr TUGFieldLoad kUGFieldLoads[] = {
    {&TSolvanta::LoadUserGroupUsed, kFirstFreeUserGroup},
    {&TSolvanta::LoadAlarmPermissionActive, 1},
    {&TSolvanta::LoadUserGroupLabel, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupOptions1, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupOptions2, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupOptions3, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupOptions4, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupAccessOptions, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupAccessOptions2, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupAccessOptions3, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupAccessOptions4, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupToleranceWindow, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupCodeEntrySchedule, kMasterUserGroup},
    {&TSolvanta::LoadUserGroupAreas, kMasterUserGroup},
};

// A read's bytes are the store's own when it gave them in place (nothing made, nothing taken
// from the defaults and stored): a second read of the group gives the same bytes. A read that
// came through a copy (the group missing or short, perhaps filled from the default image and
// stored, after which the next read may find other bytes) is made again by each field's load.
bool UGReadInPlace(const TGroupRead& Read) { return Read.Bytes.data() != Read.Spare.data(); }

// The loads of Fields (sharing one group) of user group N into its list item, in order: from one
// read of the group when the store gives it in place, else each field's load as it reads.
template <class Value, size_t N>
void LoadSharedGroup(const TRecordAccess& Access, const TAlarmPermissionList* List,
                     const TRecordField<UG, Value>* const (&Fields)[N], uint32_t No) {
  UG* item = GroupItem(List, No);
  if (!item) return;
  const TRecordField<UG, Value>& group = *Fields[0];
  TGroupRead read;
  if (Access.Read(group.RecordType, No, group.GroupID, group.Length, false, read)) {
    if (UGReadInPlace(read)) {
      // Every value is decoded before any goes in, as LoadGroupFields takes them.
      Value values[N];
      for (size_t i = 0; i < N; ++i) values[i] = Fields[i]->Decode(read.Bytes);
      for (size_t i = 0; i < N; ++i) Fields[i]->Set(*item, std::move(values[i]));
      return;
    }
    Fields[0]->Set(*item, Fields[0]->Decode(read.Bytes));
  }
  for (size_t i = 1; i < N; ++i) LoadOne(Access, List, *Fields[i], No, false, static_cast<UG*>(nullptr), 0);
}

}  // namespace

void TSolvanta::FillAlarmPermissionList() {
  if (!FAlarmPermissionList) return;
  // A user group's fields are groups of its one record: it is found once for all of them, and
  // its fields are read in the order the field fills above take (each from its own first group),
  // which is what the label padding writes in. Each field reads and writes its own record only,
  // and only the label (group 5) and the master's code-entry schedule (group 3) write: the
  // fields that share group 6 (used, active), group 0 (the option bytes) or group 1 (the access
  // bytes) take their values from one read of it, in the order of their loads. A panel class
  // that may load a field its own way gets each load called.
  const bool ownLoads = typeid(*this) == typeid(TSolvanta);
  // Each group waits on cold lines, its item's, its label's and its record's in the store: they
  // are asked for ahead (a hint only), the item four groups on, the label two on (from the
  // item's lines brought in), the record in stages.
  list_prefetch::TStoredRecords records(kUserGroupRecordType);
  for (int i = 1; i < FAlarmPermissionList->Count(); ++i) {
    if (i + 4 < FAlarmPermissionList->Count())
      list_prefetch::Lines(FAlarmPermissionList->netmsg::TPersistentObjectList::GetItem(i + 4), sizeof(UG));
    if (i + 2 < FAlarmPermissionList->Count())
      if (const auto* ahead =
              AsItem<TPanelAlarmPermission>(FAlarmPermissionList->foundation::THalvionObjectList::GetItem(i + 2)))
        list_prefetch::Line(ahead->AlarmPermissionLabel().data());
    // The list's own items, through the cached cast rather than its GetItem's dynamic_cast.
    const auto* group =
        AsItem<TPanelAlarmPermission>(FAlarmPermissionList->foundation::THalvionObjectList::GetItem(i));
    if (!group) continue;
    const uint32_t n = group->AlarmPermissionID();
    list_prefetch::RecordStages(records, DSMan(), n);
    const TDataStreamManager::TRecordHold hold(DSMan(), kUserGroupRecordType, n);
    if (!ownLoads) {
      for (const TUGFieldLoad& field : kUGFieldLoads)
        if (static_cast<uint32_t>(i) >= field.First) (this->*field.Load)(n, false, nullptr);
      continue;
    }
    // LoadUserGroupUsed (from index 2 on), then LoadAlarmPermissionActive: both take group 6 of
    // the item of a number from 2 to the last.
    UG* flagged = i >= static_cast<int>(kFirstFreeUserGroup) && n >= kFirstFreeUserGroup &&
                          n < static_cast<uint32_t>(FAlarmPermissionList->Count())
                      ? GroupItem(FAlarmPermissionList.get(), n)
                      : nullptr;
    if (flagged) {
      TGroupRead flags;
      const bool read = RecordAccess().Read(kUserGroupRecordType, n, kUGUsed.GroupID, kUGUsed.Length, false, flags);
      if (read && UGReadInPlace(flags)) {
        const bool used = kUGUsed.Decode(flags.Bytes);
        const bool active = kUGActive.Decode(flags.Bytes);
        kUGUsed.Set(*flagged, used);
        kUGActive.Set(*flagged, active);
      } else {
        if (read) kUGUsed.Set(*flagged, kUGUsed.Decode(flags.Bytes));
        LoadAlarmPermissionActive(n, false, nullptr);
      }
    } else {
      if (i >= static_cast<int>(kFirstFreeUserGroup)) LoadUserGroupUsed(n, false, nullptr);
      LoadAlarmPermissionActive(n, false, nullptr);
    }
    LoadUserGroupLabel(n, false, nullptr);
    if (n != 0) {
      LoadSharedGroup(RecordAccess(), FAlarmPermissionList.get(), kUGOptionFields, n);
      LoadSharedGroup(RecordAccess(), FAlarmPermissionList.get(), kUGAccessFields, n);
    }
    LoadUserGroupToleranceWindow(n, false, nullptr);
    LoadUserGroupCodeEntrySchedule(n, false, nullptr);
    LoadUserGroupAreas(n, false, nullptr);
  }
  FAlarmPermissionList->ResetChanged();
}

void TSolvanta::GetUserGroupDefault(uint32_t UserGroupNo, TPanelAlarmPermission* DefaultUserGroup) {
  if (!DefaultUserGroup) return;
  DefaultUserGroup->SetAlarmPermissionID(UserGroupNo);
  DefaultUserGroup->SetUsed(false);
  DefaultUserGroup->SetStatus(false);
  auto* target = AsItem<UG>(DefaultUserGroup);
  if (!target) return;
  LoadUserGroupLabel(UserGroupNo, true, target);
  LoadUserGroupCodeEntrySchedule(UserGroupNo, true, target);
  // The fields of groups 0 and 1 each from one read of their group.
  if (UserGroupNo != 0)
    LoadGroupFields(RecordAccess(), FAlarmPermissionList.get(), kUGOptionFields, UserGroupNo, true, target, 0);
  LoadUserGroupAreas(UserGroupNo, true, target);
  LoadUserGroupToleranceWindow(UserGroupNo, true, target);
  if (UserGroupNo != 0)
    LoadGroupFields(RecordAccess(), FAlarmPermissionList.get(), kUGAccessFields, UserGroupNo, true, target, 0);
}

void TSolvanta::SetAlarmPermission(TPanelAlarmPermission* Value) {
  if (!Value) return;
  const uint32_t n = Value->AlarmPermissionID();
  // The user group's fields are groups of its one record: it is found once for all of them.
  const TDataStreamManager::TRecordHold hold(DSMan(), kUserGroupRecordType, n);
  if (!Value->Used() && n >= kFirstFreeUserGroup) GetUserGroupDefault(n, Value);
  SetUserGroupLabel(n, Value->AlarmPermissionLabel());
  auto* source = AsItem<UG>(Value);
  if (n == 0 || n >= 256 || !source) return;
  // The values first: Value may be the list's own item, which each writer changes.
  const TSolvantaAccessPermission& access = source->AccessPermission();
  TAccessControlOptions accessOptions;
  accessOptions.Assign(access.AccessControlOptions());
  const uint8_t access2 = access.AccessControlOptions2();
  const uint8_t access3 = access.AccessControlOptions3();
  const uint8_t access4 = access.AccessControlOptions4();
  if (n != kMasterUserGroup) {
    const bool used = source->Used();
    const bool status = source->Status();
    const std::string label = source->AlarmPermissionLabel();
    TKRNCodeOptions options1;
    options1.Assign(source->UserGroupOptions1());
    const uint8_t options2 = source->UserGroupOptions2();
    const uint8_t options3 = source->UserGroupOptions3();
    const uint8_t options4 = source->UserGroupOptions4();
    const uint8_t tolerance = source->ScheduleToleranceWindow();
    const uint32_t schedule = source->CodeEntrySchedule();
    const TSolvantaPartitionOptions areas = source->AreaAssignment();
    SetUserGroupUsed(n, used);
    SetUserGroupLabel(n, label);
    SetUserGroupActive(n, status);
    // The four option bytes share group 0: one read and one write of it, the item taking each.
    const uint8_t optionBytes[] = {CodeOptionsByte(options1), options2, options3, options4};
    SetGroupFields(RecordAccess(), FAlarmPermissionList.get(), kUGOptionFields, n, optionBytes, 0);
    SetUserGroupToleranceWindow(n, tolerance);
    SetUserGroupCodeEntrySchedule(n, schedule);
    SetUserGroupAreas(n, areas);
  }
  SetUserGroupAccess(n, &accessOptions, access2, access3, access4);
}

void TSolvanta::SetAlarmPermissionList(TAlarmPermissionList* Value) {
  if (!Value) return;
  for (int i = static_cast<int>(kMasterUserGroup); i < Value->Count() && i < 256; ++i)
    if (TPanelAlarmPermission* group = Value->GetItem(i); group && group->Changed()) SetAlarmPermission(group);
}

// ---- Users and their groups ---------------------------------------------------------------------

TPanelAlarmPermission* TSolvanta::FindUserGroup(uint32_t N) {
  TAlarmPermissionList* groups = FAlarmPermissionList.get();
  if (!groups || groups->Count() == 0) return nullptr;
  const auto count = static_cast<uint32_t>(groups->Count());
  // Every user's read asks: the groups are taken through the cached cast, not the list's own.
  auto at = [groups](uint32_t Index) {
    return AsItem<TPanelAlarmPermission>(groups->foundation::THalvionObjectList::GetItem(static_cast<int>(Index)));
  };
  if (N < count)
    if (TPanelAlarmPermission* group = at(N); group && group->No == N) return group;
  if (N >= 1 && N - 1 < count)
    if (TPanelAlarmPermission* group = at(N - 1); group && group->No == N) return group;
  if (auto* group = dynamic_cast<TPanelAlarmPermission*>(groups->GetItemsWithNo(N))) return group;
  return groups->GetItem(0);
}

TSolvanta_User* TSolvanta::GetRegularUserItem(uint32_t RecordNo, TPanelUser* User) const {
  if (User) return AsItem<TSolvanta_User>(User);
  return RecordItem<TSolvanta_User>(FUserList.get(), RecordNo);
}

TSolvanta_SystemMaster* TSolvanta::GetSystemMasterItem(uint32_t RecordNo, TPanelUser* User) const {
  if (User) return AsItem<TSolvanta_SystemMaster>(User);
  return RecordItem<TSolvanta_SystemMaster>(FUserList.get(), RecordNo);
}

uint8_t TSolvanta::LoadUserAlarmPermission(uint32_t RecordNo, bool IsDefault, TPanelUser* User) {
  TSolvanta_User* user = GetRegularUserItem(RecordNo, User);
  if (!user) return 0;
  TGroupRead da;
  if (!RecordAccess().Read(kUGUserRecordType, RecordNo, kUGUserGroupLinkGroup, 1, IsDefault, da)) return 0;
  const uint8_t stored = da[0];
  if (const TPanelAlarmPermission* group = FindUserGroup(stored)) user->SetAlarmPermissionNo(group->No);
  return stored;
}

void TSolvanta::StoreUserAlarmPermission(uint32_t RecordNo, uint8_t Value) {
  if (RecordNo == 0) return;
  RecordAccess().Compose(kUGUserRecordType, RecordNo, kUGUserGroupLinkGroup, [&](TDynArray& DA) { DA.assign(1, Value); });
}

void TSolvanta::RelinkUserGroups() {
  if (!FUserList) return;
  for (int i = 1; i < FUserList->Count(); ++i) {
    auto* user = dynamic_cast<TSolvanta_User*>(FUserList->GetItem(i));
    if (!user) continue;
    const uint8_t stored = LoadUserAlarmPermission(user->UserNo(), false, user);
    if (const TPanelAlarmPermission* group = FindUserGroup(stored)) user->SetAlarmPermissionNo(group->No);
  }
}

void TSolvanta::UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) {
  TSolvanta_User* user = GetRegularUserItem(UserNo, nullptr);
  if (!user || !Permission) return;
  user->SetAlarmPermissionNo(Permission->No);
  StoreUserAlarmPermission(UserNo, static_cast<uint8_t>(Permission->AlarmPermissionID()));
}

namespace {

// The group number of a record-based user; false for a user of another class.
bool UserGroupNo(const TPanelUser* User, uint32_t& No) {
  if (const auto* user = dynamic_cast<const TSolvanta_User*>(User)) No = user->AlarmPermissionNo();
  else if (const auto* master = dynamic_cast<const TSolvanta_SystemMaster*>(User)) No = master->AlarmPermissionNo();
  else return false;
  return true;
}

}  // namespace

void TSolvanta::RemoveUserGroupInUserList(UG* Value) {
  if (!Value || !FUserList || !FAlarmPermissionList || FAlarmPermissionList->Count() == 0) return;
  const uint32_t none = FAlarmPermissionList->GetItem(0) ? FAlarmPermissionList->GetItem(0)->No : 0;
  for (int i = 0; i < FUserList->Count(); ++i) {
    TPanelUser* user = FUserList->GetItem(i);
    uint32_t no = 0;
    if (!UserGroupNo(user, no) || no != Value->No) continue;
    if (auto* regular = dynamic_cast<TSolvanta_User*>(user)) regular->SetAlarmPermissionNo(none);
    else if (auto* master = dynamic_cast<TSolvanta_SystemMaster*>(user)) master->SetAlarmPermissionNo(none);
  }
}

bool TSolvanta::IsUserGroupAssociatedInUserList(UG* Value) {
  if (!Value || !FUserList) return false;
  for (int i = 0; i < FUserList->Count(); ++i) {
    uint32_t no = 0;
    if (UserGroupNo(FUserList->GetItem(i), no) && no == Value->No) return true;
  }
  return false;
}

// ---- User access cards --------------------------------------------------------------------------

void TSolvanta::FillUserAccessCardList() {
  TUserAccessCardList* own = UserAccessCardList();
  if (!own) return;
  TUserAccessCardList stored;
  if (!LoadListFromRecord(kUGUserAccessCardRecordType, 1, stored, kSolvantaPseudoGroup)) return;
  // The stored cards replace the panel's: a second fill leaves the same cards.
  ReplaceWithCopies<TUserAccessCard>(*own, stored);
}

void TSolvanta::SetUserAccessCardList(TUserAccessCardList* Value) {
  TUserAccessCardList* own = UserAccessCardList();
  if (!own || !Value) return;
  own->SyncList(Value);
  SaveListToRecord(kUGUserAccessCardRecordType, 1, *own, kSolvantaPseudoGroup);
}

// ---- Door groups --------------------------------------------------------------------------------

void TSolvanta::FillDoorGroupUsed() {
  TDoorGroupList* groups = GetDoorGroupList();
  if (!groups || !DSMan()) return;
  for (int i = static_cast<int>(kUGFirstFreeDoorGroup); i < groups->Count(); ++i) {
    TPanelDoorGroup* group = groups->GetItem(i);
    if (!group) continue;
    group->SetUsed(false);
    if (DSMan()->GetRecord(kDoorGroupUsedRecordType, group->DoorGroupID(), kVUUsedFlagGroup) == 0)
      group->SetUsed(true);
  }
}

void TSolvanta::FillDoorGroups() {
  FillDoorGroupUsed();
  TDoorGroupList* groups = GetDoorGroupList();
  if (!groups) return;
  TDoorGroupList stored;
  if (LoadListFromRecord(kDoorGroupUsedRecordType, 1, stored, kSolvantaPseudoGroup)) {
    // Only the groups both lists have: a longer stored list would index past the panel's.
    const int last = std::min(stored.Count(), groups->Count());
    for (int i = static_cast<int>(kUGFirstFreeDoorGroup); i < last; ++i) {
      TPanelDoorGroup* group = groups->GetItem(i);
      const TPanelDoorGroup* source = stored.GetItem(i);
      if (!group || !source) continue;
      // Group N stays group N whatever numbers the stored list carries.
      const uint32_t no = group->No;
      const int index = group->ItemIndex;
      const std::string label = group->DoorGroupLabel();
      group->Assign(*source);
      group->No = no;
      group->ItemIndex = index;
      if (group->DoorGroupLabel().empty()) group->SetDoorGroupLabel(label);
    }
  }
  groups->ResetChanged();
}

void TSolvanta::SetDoorGroupLabel(uint32_t DoorGroupNo, const std::string& Value) {
  TDoorGroupList* groups = GetDoorGroupList();
  if (!groups || DoorGroupNo == 0 || DoorGroupNo > 255 || DoorGroupNo >= static_cast<uint32_t>(groups->Count()))
    return;
  if (TPanelDoorGroup* group = groups->GetItem(static_cast<int>(DoorGroupNo))) group->SetDoorGroupLabel(Value);
  TDynArray da;
  TDataStreamManager::StringToDynArray(Value, da, static_cast<int32_t>(kUGDoorGroupLabelLength));
  RecordAccess().Store(kDoorGroupUsedRecordType, DoorGroupNo, kUGDoorGroupLabelGroup, da);
}

}  // namespace panel
