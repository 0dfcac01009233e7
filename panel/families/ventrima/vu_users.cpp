// The users of the VU panel: the 10-byte user record (code, code options, partition assignment,
// access level and schedule, card options, card family and number) and the 16-byte label, read
// into the users and written from them, and the in-use markers of users, partitions, telephone
// numbers and reporting accounts. The bodies run on every panel derived from the VU panel; the
// OLA panels replace what they do differently (ola_users.cpp) and say through MatchedUsersOnly,
// CardExtendedDelay and LinksUserAccess where one body serves both.
//
// User codes are secrets and names personal data: neither goes into a log or an error text.
#include <array>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/permission_links.h"
#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/kept_bytes.h"
#include "panel/families/ventrima/user_codec.h"
#include "panel/families/ventrima/vu_label_codec.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/family_areas.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

constexpr size_t kUserLabelBytes = 16;
constexpr size_t kUserCodeBytes = 3;
constexpr uint32_t kMaxCardFamily = 255;
constexpr uint32_t kMaxCardNumber = 65535;
constexpr uint8_t kExtendedDelayBit = 0x04;
constexpr uint8_t kArmTypeBits = 0x18;
// The in-use markers of the data stream (group 65536, 65537 for users; record = number).
constexpr uint32_t kUserUsedRecordType = 3;
constexpr uint32_t kUserUsedGroup = 65537;
constexpr uint32_t kPartitionUsedRecordType = 10;
constexpr uint32_t kPhoneNumberUsedRecordType = 11;
// Its own record type: under the telephone numbers' it would overwrite the marker of the
// telephone number of the same number.
constexpr uint32_t kReportingAccountUsedRecordType = 12;
constexpr uint32_t kUsedMarkerGroup = 65536;

std::u16string Wide(const std::string& Text) { return netmsg::Utf8ToWide(Text); }

// The last Digits decimal digits of Value, zero-padded: a card family or number read from its
// bytes (which never has more digits than its field).
std::string CardDigits(uint32_t Value, size_t Digits) {
  std::string text(Digits, '0');
  for (size_t i = Digits; i-- > 0; Value /= 10) text[i] = static_cast<char>('0' + Value % 10);
  return text;
}

// The card family (Family) or number of the master, else of the user, becomes Text; the
// master's is emptied first with ClearMaster, the user's with ClearUser.
void SetCardPart(TKRNSystemMaster* Master, TKRNUser* User, bool Family, const std::string& Text, bool ClearMaster,
                 bool ClearUser) {
  if (Master) {
    const auto set = Family ? &TKRNSystemMaster::SetSystemMasterCardAccessSerialNOFamilly
                            : &TKRNSystemMaster::SetSystemMasterCardAccessSerialNO;
    if (ClearMaster) (Master->*set)("");
    (Master->*set)(Text);
  } else if (User) {
    const auto set = Family ? &TKRNUser::SetUserCardAccessSerialNOFamilly : &TKRNUser::SetUserCardAccessSerialNO;
    if (ClearUser) (User->*set)("");
    (User->*set)(Text);
  }
}

// Asks for the lines of Object ahead of its use: a hint, nothing is read from them.
template <class T>
void FetchAhead(const T& Object) {
  const auto* at = reinterpret_cast<const char*>(&Object);
  for (size_t k = 0; k < sizeof(T); k += 64) __builtin_prefetch(at + k, 1);
}

}  // namespace

// ---- Lookups ------------------------------------------------------------------------------------

TKRNUser* TVentrimaPanel_VU::AsPanelUser(TPanelUser* User) const { return ventrima::As<TKRNUser>(User); }

TKRNSystemMaster* TVentrimaPanel_VU::AsPanelMaster(TPanelUser* User) const {
  return ventrima::As<TKRNSystemMaster>(User);
}

TPanelUser* TVentrimaPanel_VU::ListedUser(uint32_t UserNo) const {
  if (!FUserList || UserNo == 0 || UserNo > static_cast<uint32_t>(FUserList->Count())) return nullptr;
  return FUserList->GetItem(static_cast<int>(UserNo - 1));
}

TKRNUser* TVentrimaPanel_VU::MatchingUnheld(uint32_t UserNo, TPanelUser* const* At) const {
  const TFoundUser* found = FoundUser(UserNo);
  TKRNUser* user = found ? found->Matching : AsPanelUser(At ? *At : UserAt(UserNo));
  return user && user->UserNo() == UserNo ? user : nullptr;
}

TVentrimaPanel_VU::TUsersFound::TUsersFound(TVentrimaPanel_VU& Panel) : FPanel(Panel) {
  if (!Panel.FFindUsersOnce || !Panel.FFoundUsers.empty() || !Panel.FUserList) return;
  const int count = Panel.FUserList->Count();
  Panel.FFoundUsers.resize(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    TFoundUser& found = Panel.FFoundUsers[static_cast<size_t>(i) + 1];
    found.Entry = Panel.FUserList->netmsg::TPersistentObjectList::GetItem(i);
    found.User = Panel.FUserList->GetItem(i);
    found.Matching = Panel.AsPanelUser(found.User);
  }
  FMade = true;
}

TVentrimaPanel_VU::TUsersFound::~TUsersFound() {
  if (FMade) FPanel.FFoundUsers.clear();
}

TVentrimaPanel_VU::TUserHeld::TUserHeld(TVentrimaPanel_VU& Panel, uint32_t UserNo, TPanelUser* const* At)
    : FPanel(Panel), FOuterNo(Panel.FHeldUserNo), FOuterUser(Panel.FHeldUser), FOuterMatching(Panel.FHeldMatching) {
  // Found the way they are found without a held user (the list is not asked twice).
  Panel.FHeldUserNo = 0;
  TPanelUser* user = At ? *At : Panel.UserAt(UserNo);
  TKRNUser* matching = UserNo <= 1 ? nullptr : Panel.MatchingUnheld(UserNo, &user);
  Panel.FHeldUser = user;
  Panel.FHeldMatching = matching;
  Panel.FHeldUserNo = UserNo;
}

TVentrimaPanel_VU::TUserHeld::~TUserHeld() {
  FPanel.FHeldUserNo = FOuterNo;
  FPanel.FHeldUser = FOuterUser;
  FPanel.FHeldMatching = FOuterMatching;
}

TKRNSystemMaster* TVentrimaPanel_VU::MatchingMaster() const {
  TKRNSystemMaster* master = AsPanelMaster(UserAt(1));
  return master && master->UserNo() == 1 ? master : nullptr;
}

// ---- The group reader ---------------------------------------------------------------------------

void TVentrimaPanel_VU::FillUserGroup() {
  // Every user's fields are set one reader after the other: each user tells its list and the
  // panel once at the end, not at every field.
  const TUserChangesHeld held(FUserList.get());
  const TUsersFound found(*this);
  LoadExtraUserData();
  FillUserUsed();
  FillUserLabels();
  FillUserCodes();
  FillUserOptions();
  FillUserCardSerialFamilies();
  FillUserCardSerialNumbers();
  FillSystemMasterCardOptions();
  FillUserAccess();
}

void TVentrimaPanel_VU::FillUserUsed() {
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n)
    if (TPanelUser* user = UserAt(n)) user->SetUsed(true);
}

void TVentrimaPanel_VU::FillUserLabels() {
  const TLabelCodec codec = ventrima::VULabelCodec(*this);
  ReadUserField(fields::kUserLabel, kUserLabelBytes, [this, &codec](uint32_t n, const TValuesArray& Bytes) {
    TPanelUser* user = MatchingAnyUser(n);
    if (!user) return;
    user->SetUserLabel(u"");
    user->SetUserLabel(Wide(DecodeLabel(Bytes, codec, true)));
  });
}

void TVentrimaPanel_VU::FillUserCodes() {
  ReadUserField(fields::kUserCode, kUserCodeBytes, [this](uint32_t n, const TValuesArray& Bytes) {
    TPanelUser* user = MatchingAnyUser(n);
    if (!user) return;
    // Nibbles 11 to 15 read as two characters each; the user holds six at most.
    std::string code = ventrima::DecodeUserCode(Bytes);
    if (code.size() > kUserCodeWidth) code.resize(kUserCodeWidth);
    user->SetUserCode("");
    user->SetUserCode(code);
  });
}

void TVentrimaPanel_VU::FillUserOptions() {
  // The list itself: asking for it would put the items kept by an earlier fill into it.
  const ventrima::TAlarmPermissionLinks links(FAlarmPermissionList.get(), UserCount());
  TValuesArray assignment(1, 0);
  TValuesArray options(1, 0);
  const TVentrimaFieldItems assignments = FieldItems(fields::kUserAssignment);
  const TVentrimaFieldItems optionBytes = FieldItems(fields::kUserOptions);
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n) {
    assignment[0] = options[0] = 0;
    assignments.Read(n, assignment);
    optionBytes.Read(n, options);
    TKRNUser* user = MatchingUser(n);
    if (!user) continue;
    TKRNAlarmPermission& permission = user->AlarmPermission();
    permission.SetUserPartitions(TUserPartitions::FromBits(assignment[0]));
    ventrima::ReadCodeOptions(options[0], permission.KRNCodeOptions());
    AssignUserAlarmPermission(&permission);
  }
}

void TVentrimaPanel_VU::FillUserCardSerialFamilies() {
  ReadUserField(fields::kUserCardFamily, 1, [this](uint32_t n, const TValuesArray& Bytes) {
    SetCardPart(n == 1 ? MatchingMaster() : nullptr, MatchingUser(n), true,
                CardDigits(Bytes[0], 3), true, !MatchedUsersOnly());
  });
}

void TVentrimaPanel_VU::FillUserCardSerialNumbers() {
  ReadUserField(fields::kUserCardNumber, 2, [this](uint32_t n, const TValuesArray& Bytes) {
    SetCardPart(n == 1 ? MatchingMaster() : nullptr, MatchingUser(n), false,
                CardDigits(Bytes[0] * 256u + Bytes[1], 5), true, !MatchedUsersOnly());
  });
}

void TVentrimaPanel_VU::FillSystemMasterCardOptions() {
  TValuesArray byte(1, 0);
  ReadField(fields::kUserCardOptions, 1, byte);
  if (TKRNSystemMaster* master = MatchingMaster())
    ventrima::ReadCardOptions(byte[0], master->AccessControlOption(), CardExtendedDelay());
}

void TVentrimaPanel_VU::FillUserAccess() {
  TValuesArray level(1, 0);
  TValuesArray schedule(1, 0);
  TValuesArray options(1, 0);
  // The doors of each level read so far: a level fills an empty group the same way for every
  // user, so it is read once and its list is held by the next users of it as well (a user's
  // group copies it only when the user's doors change).
  std::array<TPanelDoorGroup::TSharedDoorList, 16> levelDoors;
  std::array<bool, 16> levelRead{};
  // So is each schedule's record (FillAccessSchedule's read, decoded into every user of it).
  std::array<TValuesArray, 16> scheduleRecords;
  std::array<bool, 16> scheduleRead{};
  const TVentrimaFieldItems levels = FieldItems(fields::kUserAccessLevel);
  const TVentrimaFieldItems schedules = FieldItems(fields::kUserAccessSchedule);
  const TVentrimaFieldItems cardOptions = FieldItems(fields::kUserCardOptions);
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n) {
    FetchUserAccessAhead(n);
    level[0] = schedule[0] = options[0] = 0;
    levels.Read(n, level);
    schedules.Read(n, schedule);
    cardOptions.Read(n, options);
    TKRNUser* user = MatchingUser(n);
    if (!user) continue;
    TPanelAccessPermission& permission = user->AccessPermission();
    const uint32_t levelNo = level[0] >> 4;
    permission.SetAccessLevel(0);
    permission.SetAccessLevel(levelNo);
    permission.DoorGroup().SetDoorGroupID(permission.AccessLevel());
    // The group holds the doors of the level read now, not those of an earlier read as well.
    permission.DoorGroup().SetDoorList({});
    if (levelRead[levelNo]) {
      permission.DoorGroup().ShareDoorList(levelDoors[levelNo]);
    } else {
      FillAccessLevel(levelNo, &permission.DoorGroup());
      levelDoors[levelNo] = permission.DoorGroup().SharedDoorList();
      levelRead[levelNo] = true;
    }
    const uint32_t scheduleNo = schedule[0] & 0x0F;
    permission.AccessSchedule().SetScheduleID(0);
    permission.SetAccessScheduleID(scheduleNo);
    permission.AccessSchedule().SetScheduleID(permission.AccessScheduleID());
    if (!scheduleRead[scheduleNo]) {
      ReadAccessScheduleRecord(scheduleNo, scheduleRecords[scheduleNo]);
      scheduleRead[scheduleNo] = true;
    }
    ventrima::DecodeScheduleRecord(scheduleRecords[scheduleNo], permission.AccessSchedule().ScheduleIntervalA(),
                                   permission.AccessSchedule().ScheduleIntervalB());
    ventrima::ReadCardOptions(options[0], permission.AccessControlOptions(), CardExtendedDelay());
    if (LinksUserAccess()) AssignUserAccessPermission(&permission);
  }
}

void TVentrimaPanel_VU::FetchUserAccessAhead(uint32_t UserNo) const {
  // Each user's access is six objects of their own (the permission, its door group, schedule
  // and card options, the schedule's two windows), each set and marked up its owners, and each
  // long out of the cache: they are asked for a few users ahead, in steps, each step reading
  // only what the step before fetched (the users found through the fill's table alone).
  auto found = [this](uint32_t No) -> const TKRNUser* {
    const TFoundUser* user = FoundUser(No);
    return user ? user->Matching : nullptr;
  };
  if (const TKRNUser* user = found(UserNo + 3)) FetchAhead(user->AccessPermission());
  if (const TKRNUser* user = found(UserNo + 2)) {
    const TPanelAccessPermission& permission = user->AccessPermission();
    FetchAhead(permission.DoorGroup());
    FetchAhead(permission.AccessSchedule());
    FetchAhead(permission.AccessControlOptions());
  }
  if (const TKRNUser* user = found(UserNo + 1)) {
    const TPanelAccessSchedule& schedule = user->AccessPermission().AccessSchedule();
    FetchAhead(schedule.ScheduleIntervalA());
    FetchAhead(schedule.ScheduleIntervalB());
  }
}

// ---- Code and label -----------------------------------------------------------------------------

void TVentrimaPanel_VU::RefuseOverlongCode(const std::string& Code) {
  if (Code.size() > kUserCodeWidth) TPanelUser().SetUserCode(Code);
}

void TVentrimaPanel_VU::SetUserCode(int32_t UserNo, const std::string& Code) {
  RefuseOverlongCode(Code);
  if (UserNo <= 0 || UserNo > UserCount()) return;
  const auto n = static_cast<uint32_t>(UserNo);
  if (TPanelUser* user = MatchingAnyUser(n); user && user->UserCode() != Code) user->SetUserCode(Code);
  TValuesArray bytes(kUserCodeBytes, 0);
  ventrima::EncodeUserCode(Code, false, bytes);
  WriteField(fields::kUserCode, n, bytes);
}

void TVentrimaPanel_VU::SetUserLabel(int32_t UserNo, const std::string& Label) {
  if (UserNo <= 0 || UserNo > UserCount()) return;
  const auto n = static_cast<uint32_t>(UserNo);
  if (TPanelUser* user = MatchingAnyUser(n); user && user->UserLabel() != Wide(Label)) user->SetUserLabel(Wide(Label));
  TValuesArray bytes(kUserLabelBytes, ' ');
  EncodeLabel(Label, bytes, ventrima::VULabelCodec(*this));
  WriteField(fields::kUserLabel, n, bytes);
}

void TVentrimaPanel_VU::SetListUserLabel(uint32_t UserNo, const std::u16string& Label) {
  SetUserLabel(static_cast<int32_t>(UserNo), netmsg::WideToUtf8(Label));
}

void TVentrimaPanel_VU::GetUserLabel(uint32_t UserNo, std::string& Label) {
  if (!FUserList) return;
  for (int i = 0; i < FUserList->Count(); ++i)
    if (TPanelUser* user = FUserList->GetItem(i); user && user->UserNo() == UserNo) {
      Label = netmsg::WideToUtf8(user->UserLabel());
      return;
    }
}

void TVentrimaPanel_VU::SetUserSection(uint32_t UserNo, const std::string& Section) {
  if (auto* user = dynamic_cast<TRegularUser*>(UserAt(UserNo))) user->SetUserSection(Wide(Section));
}

// ---- Assignment and code options ----------------------------------------------------------------

const TValuesArray* TVentrimaPanel_VU::UserAssignmentPart(TKRNUser* User, TUserPartitions Partitions) {
  if (User)
    User->AlarmPermission().SetUserPartitions(Partitions);
  else if (MatchedUsersOnly())
    return nullptr;
  return &ventrima::KeptBytes<0x101>({Partitions.Bits});
}

void TVentrimaPanel_VU::SetUserAssignment(uint32_t UserNo, TUserPartitions Partitions) {
  if (UserNo <= 1 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (const TValuesArray* bytes = UserAssignmentPart(MatchingUser(UserNo), Partitions))
    WriteField(fields::kUserAssignment, UserNo, *bytes);
}

const TValuesArray* TVentrimaPanel_VU::UserOptionsPart(TKRNUser* User, TKRNCodeOptions& Options) {
  if (MatchedUsersOnly() &&
      (!User || ventrima::CodeOptionsByte(User->AlarmPermission().KRNCodeOptions()) ==
                    ventrima::CodeOptionsByte(Options)))
    return nullptr;
  if (User && &User->AlarmPermission().KRNCodeOptions() != &Options)
    User->AlarmPermission().KRNCodeOptions().Assign(Options);
  return &ventrima::KeptBytes<0x102>({ventrima::CodeOptionsByte(Options)});
}

void TVentrimaPanel_VU::SetUserOptions(uint32_t UserNo, TKRNCodeOptions* Options) {
  if (!Options || UserNo <= 1 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (const TValuesArray* bytes = UserOptionsPart(MatchingUser(UserNo), *Options))
    WriteField(fields::kUserOptions, UserNo, *bytes);
}

void TVentrimaPanel_VU::UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) {
  auto* permission = ventrima::As<TKRNAlarmPermission>(Permission);
  if (!permission || UserNo < 2 || UserNo > static_cast<uint32_t>(UserCount())) return;
  SetUserAssignment(UserNo, permission->UserPartitions());
  SetUserOptions(UserNo, &permission->KRNCodeOptions());
}

// ---- Card serial --------------------------------------------------------------------------------

const TValuesArray* TVentrimaPanel_VU::CardPartBytes(TKRNSystemMaster* Master, TKRNUser* User, const std::string& Text,
                                                    bool Family) {
  const std::optional<ventrima::TCardPart> part = ventrima::CardPartOfText(Text, Family ? kMaxCardFamily : kMaxCardNumber);
  if (!part) return nullptr;
  if (!Master && !User && MatchedUsersOnly()) return nullptr;
  static const std::string zero = "0";
  SetCardPart(Master, User, Family, part->Digits ? Text : zero, false, false);
  if (Family) return &ventrima::KeptBytes<0x103>({static_cast<uint8_t>(part->Value)});
  return &ventrima::KeptBytes<0x104>(
      {static_cast<uint8_t>(part->Value >> 8), static_cast<uint8_t>(part->Value & 0xFF)});
}

void TVentrimaPanel_VU::WriteCardPart(uint32_t UserNo, const std::string& Text, bool Family) {
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (const TValuesArray* bytes =
          CardPartBytes(UserNo == 1 ? MatchingMaster() : nullptr, MatchingUser(UserNo), Text, Family))
    WriteField(Family ? fields::kUserCardFamily : fields::kUserCardNumber, UserNo, *bytes);
}

void TVentrimaPanel_VU::SetUserCardSerialFamily(uint32_t UserNo, const std::string& Family) {
  WriteCardPart(UserNo, Family, true);
}

void TVentrimaPanel_VU::SetUserCardSerialNumber(uint32_t UserNo, const std::string& Number) {
  WriteCardPart(UserNo, Number, false);
}

void TVentrimaPanel_VU::SetSystemMasterCardSerialFamily(const std::string& Family) {
  SetUserCardSerialFamily(1, Family);
}

void TVentrimaPanel_VU::SetSystemMasterCardSerialNumber(const std::string& Number) {
  SetUserCardSerialNumber(1, Number);
}

TPanelUser* TVentrimaPanel_VU::GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                                     const std::string& UserCardAccessSerialNO) {
  if (!FUserList) return nullptr;
  for (int i = 0; i < FUserList->Count(); ++i) {
    auto* user = dynamic_cast<TKRNUser*>(FUserList->GetItem(i));
    if (user && user->UserCardAccessSerialNOFamilly() == UserCardAccessSerialNOFamilly &&
        user->UserCardAccessSerialNO() == UserCardAccessSerialNO)
      return user;
  }
  return nullptr;
}

// ---- Access level, schedule and card options ----------------------------------------------------

void TVentrimaPanel_VU::SetUserAccessLevel(uint32_t UserNo, uint32_t Level) {
  if (UserNo < 2 || UserNo > static_cast<uint32_t>(UserCount()) || Level < 1 || Level > 15) return;
  if (TKRNUser* user = MatchingUser(UserNo)) user->AccessPermission().SetAccessLevel(Level);
  WriteField(fields::kUserAccessLevel, UserNo, ventrima::KeptBytes<0x105>({static_cast<uint8_t>(Level * 16)}));
}

void TVentrimaPanel_VU::SetUserAccessSchedule(uint32_t UserNo, uint32_t ScheduleID) {
  if (UserNo < 2 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (TKRNUser* user = MatchingUser(UserNo)) user->AccessPermission().AccessSchedule().SetScheduleID(ScheduleID);
  WriteField(fields::kUserAccessSchedule, UserNo, ventrima::KeptBytes<0x106>({static_cast<uint8_t>(ScheduleID)}));
}

void TVentrimaPanel_VU::SetUserCardOptions(uint32_t UserNo, TAccessControlOptions* Options) {
  if (!Options || UserNo <= 1 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (TKRNUser* user = MatchingUser(UserNo); user && &user->AccessPermission().AccessControlOptions() != Options)
    user->AccessPermission().AccessControlOptions().Assign(*Options);
  uint8_t byte = ventrima::CardOptionsByte(*Options, CardExtendedDelay());
  if (CardExtendedDelay()) {
    // The arm type has its own writer here: its bits keep what the image holds.
    TValuesArray current(1, 0);
    ReadField(fields::kUserCardOptions, UserNo, current);
    byte = static_cast<uint8_t>((current[0] & kArmTypeBits) | (byte & ~kArmTypeBits));
  }
  WriteField(fields::kUserCardOptions, UserNo, TValuesArray{byte});
}

void TVentrimaPanel_VU::SetUserCardArmType(uint32_t UserNo, TArmType ArmType) {
  if (UserNo <= 1 || UserNo > static_cast<uint32_t>(UserCount())) return;
  if (TKRNUser* user = MatchingUser(UserNo)) user->AccessPermission().AccessControlOptions().SetArmType(ArmType);
  TValuesArray current(1, 0);
  ReadField(fields::kUserCardOptions, UserNo, current);
  if (static_cast<uint8_t>(ArmType) <= static_cast<uint8_t>(TArmType::atForceArmWithCard))
    current[0] = static_cast<uint8_t>((current[0] & ~kArmTypeBits) | ventrima::ArmTypeBits(ArmType));
  WriteField(fields::kUserCardOptions, UserNo, current);
}

void TVentrimaPanel_VU::SetListUserCardOptions(uint32_t UserNo, TAccessControlOptions& Options) {
  SetUserCardOptions(UserNo, &Options);
  SetUserCardArmType(UserNo, Options.ArmType());
}

void TVentrimaPanel_VU::UpdateUserAccessPermission(uint32_t UserNo, TPanelAccessPermission* Permission) {
  if (!Permission || UserNo < 2 || UserNo > static_cast<uint32_t>(UserCount())) return;
  SetUserAccessLevel(UserNo, Permission->AccessLevel());
  SetUserAccessSchedule(UserNo, Permission->AccessScheduleID());
  SetUserCardOptions(UserNo, &Permission->AccessControlOptions());
  SetUserCardArmType(UserNo, Permission->AccessControlOptions().ArmType());
}

// ---- The system master --------------------------------------------------------------------------

void TVentrimaPanel_VU::SetSystemMasterCode(const std::string& Code) { SetUserCode(1, Code); }

void TVentrimaPanel_VU::SetSystemMasterLabel(const std::string& Label) { SetUserLabel(1, Label); }

void TVentrimaPanel_VU::SetSystemMasterCardOptions(TAccessControlOptions* Options) {
  if (!Options) return;
  if (TKRNSystemMaster* master = MatchingMaster()) master->SetAccessControlOption(Options);
  uint8_t byte = ventrima::CardOptionsByte(*Options, CardExtendedDelay());
  if (!CardExtendedDelay()) {
    // Bit 2 is not the VU panel's: it keeps what the image holds.
    TValuesArray current(1, 0);
    ReadField(fields::kUserCardOptions, 1, current);
    byte = static_cast<uint8_t>(byte | (current[0] & kExtendedDelayBit));
  }
  WriteField(fields::kUserCardOptions, 1, TValuesArray{byte});
}

// ---- Whole list ---------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetUserList(TUserlist* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelUser* source = Value->GetItem(i);
    TPanelUser* own = UserAt(static_cast<uint32_t>(i + 1));
    // Only user 1 can be the master: the others skip the cast that would fail.
    if (TKRNSystemMaster* master = source && source->UserNo() == 1 ? AsPanelMaster(source) : nullptr) {
      SetSystemMasterLabel(netmsg::WideToUtf8(master->UserLabel()));
      SetSystemMasterCode(master->UserCode());
      SetSystemMasterCardOptions(&master->AccessControlOption());
      SetSystemMasterCardSerialFamily(master->SystemMasterCardAccessSerialNOFamilly());
      SetSystemMasterCardSerialNumber(master->SystemMasterCardAccessSerialNO());
      if (MatchedUsersOnly()) SaveExtraUserData(1, master);
      if (own) own->SetUsed(master->Used());
      SetListEntryDone(i, source);
      continue;
    }
    TKRNUser* user = AsPanelUser(source);
    if (!user || user->UserNo() <= 1) {
      SetListEntryDone(i, source);
      continue;
    }
    const uint32_t u = user->UserNo();
    // A user at its own position (most are) was found above already.
    const TUserHeld held(*this, u, FHeldUserNo == 0 && u == static_cast<uint32_t>(i + 1) ? &own : nullptr);
    SetListUserFields(u, *user, own);
    SetListEntryDone(i, source);
  }
}

void TVentrimaPanel_VU::SetListUserFields(uint32_t UserNo, TKRNUser& User, TPanelUser* Own) {
  const uint32_t u = UserNo;
  if (Own) Own->SetUsed(User.Used());
  SetListUserLabel(u, User.UserLabel());
  SetUserCode(static_cast<int32_t>(u), User.UserCode());
  UpdateUserPermission(u, &User.AlarmPermission());
  SetUserCardSerialFamily(u, User.UserCardAccessSerialNOFamilly());
  SetUserCardSerialNumber(u, User.UserCardAccessSerialNO());
  TPanelAccessPermission& access = User.AccessPermission();
  SetUserAccessLevel(u, access.AccessLevel());
  SetUserAccessSchedule(u, access.AccessSchedule().ScheduleID());
  SetListUserCardOptions(u, access.AccessControlOptions());
  SaveExtraUserData(u, &User);
  SetUserUsed(u, User.Used());
}

// ---- In-use flags -------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetUserUsed(uint32_t UserNo, bool Used) {
  TPanelUser* user = UserAt(UserNo);
  if (!user) return;
  user->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kUserUsedRecordType, UserNo, kUserUsedGroup, Used);
}

void TVentrimaPanel_VU::SetPartitionUsed(uint32_t PartitionNo, bool Used) {
  if (!FPartitionList || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(FPartitionList->Count())) return;
  if (TBasePanelPartition* partition = FPartitionList->GetItem(static_cast<int>(PartitionNo - 1)))
    partition->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kPartitionUsedRecordType, PartitionNo, kUsedMarkerGroup, Used);
}

namespace {

// Item RecordNo (1 to the count) of List gets Used; false when there is none.
bool SetListItemUsed(foundation::THalvionObjectList& List, uint32_t RecordNo, bool Used) {
  if (RecordNo == 0 || RecordNo > static_cast<uint32_t>(List.Count())) return false;
  if (auto* item = dynamic_cast<foundation::TCustomHalvionObject*>(List.GetItem(static_cast<int>(RecordNo - 1))))
    item->SetUsed(Used);
  return true;
}

void SetAllUsed(foundation::THalvionObjectList& List) {
  for (int i = 0; i < List.Count(); ++i)
    if (auto* item = dynamic_cast<foundation::TCustomHalvionObject*>(List.GetItem(i))) item->SetUsed(true);
}

}  // namespace

void TVentrimaPanel_VU::SetPhoneNumberUsed(uint32_t RecordNo, bool Used) {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting || !SetListItemUsed(*setting->CommPhoneNumberList(), RecordNo, Used)) return;
  if (DSMan()) DSMan()->SetRecord(kPhoneNumberUsedRecordType, RecordNo, kUsedMarkerGroup, Used);
}

void TVentrimaPanel_VU::SetAllPhoneNumbersUsed() {
  if (TKRNCommunicationSetting* setting = CommunicationSetting()) SetAllUsed(*setting->CommPhoneNumberList());
}

void TVentrimaPanel_VU::SetReportingAccountUsed(uint32_t RecordNo, bool Used) {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting || !SetListItemUsed(*setting->ReportingAccountList(), RecordNo, Used)) return;
  if (DSMan()) DSMan()->SetRecord(kReportingAccountUsedRecordType, RecordNo, kUsedMarkerGroup, Used);
}

void TVentrimaPanel_VU::SetAllReportingAccountsUsed() {
  if (TKRNCommunicationSetting* setting = CommunicationSetting()) SetAllUsed(*setting->ReportingAccountList());
}

}  // namespace panel
