// The users of the OLA panels where they differ from the VU panel's (vu_users.cpp): the OLA user
// classes, the two label blocks with the LCD labels, the code length, the writers that touch
// only a matching user, the remote controls of the users, and the stored access-card list.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netmsg/published_properties.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/item_rows.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/kept_bytes.h"
#include "panel/families/ventrima/user_codec.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/family_areas.h"
#include "panel/items/user_cards.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

constexpr size_t kOLAUserLabelBytes = 16;
constexpr size_t kOLAUserCodeBytes = 3;
// Users above this number keep their label in the second block, as item user - 256.
constexpr uint32_t kFirstLabelBlockUsers = 256;
constexpr const char* kSecondLabelBlockMap = "Map_KRN_OLA_UsersCodes_Labels_Block2";
constexpr uint32_t kAccessCardListRecordType = 65540;
constexpr uint32_t kAccessCardListRecordNo = 1;
constexpr uint32_t kAccessCardListGroup = 65536;
constexpr uint32_t kOLAPartitionSwitches = 8;
// Bits 3 and 4 of a user's card-option byte: the arm type.
constexpr uint8_t kOLACardArmTypeBits = 0x18;

// Source as the system master of a list, which only user 1 can be: the other users skip the
// cast that would fail (a failing cast is not memoised).
TOLASystemMaster* MasterOfList(TPanelUser* Source) {
  return Source && Source->UserNo() == 1 ? ventrima::As<TOLASystemMaster>(Source) : nullptr;
}

}  // namespace

TKRNUser* TVentrimaPanel_OLA::AsPanelUser(TPanelUser* User) const { return ventrima::As<TOLAUser>(User); }

TKRNSystemMaster* TVentrimaPanel_OLA::AsPanelMaster(TPanelUser* User) const {
  return ventrima::As<TOLASystemMaster>(User);
}

TPanelUser* TVentrimaPanel_OLA::GetUser(int32_t UserNo) const {
  if (!FUserList || FUserList->Count() == 0 || UserNo <= 0 || UserNo > FUserList->Count()) return nullptr;
  for (int i = 0; i < FUserList->Count(); ++i)
    if (TPanelUser* user = FUserList->GetItem(i); user && user->UserNo() == static_cast<uint32_t>(UserNo)) return user;
  return nullptr;
}

// ---- A user record's rows ----------------------------------------------------------------------

TVentrimaPanel_OLA::TUserRowsHeld::TUserRowsHeld(TVentrimaPanel_OLA& Panel) : FPanel(Panel) {
  if (!Panel.FUserRowsOnce || Panel.FUserRows) return;
  auto rows = std::make_unique<TUserRecordRows>();
  const TMapTable& table = ventrima::OLAMapTable();
  // The fields of one map each (no Ex map): the item is the user number.
  for (const TVentrimaField* field :
       {&fields::kUserCode, &fields::kUserOptions, &fields::kUserAssignment, &fields::kUserAccessLevel,
        &fields::kUserAccessSchedule, &fields::kUserCardOptions, &fields::kUserCardFamily, &fields::kUserCardNumber,
        &fields::kRemoteSerialNo, &fields::kRemoteAssignedPattern}) {
    rows->Fields[field->Group] = field;
    rows->Rows[field->Group] = ventrima::RowOf(table.Field(field->OLAMap));
  }
  rows->Label = ventrima::RowOf(table.Field(fields::kUserLabel.OLAMap));
  rows->SecondLabel = ventrima::RowOf(table.Field(kSecondLabelBlockMap));
  Panel.FUserRows = std::move(rows);
  FMade = true;
}

TVentrimaPanel_OLA::TUserRowsHeld::~TUserRowsHeld() {
  if (FMade) FPanel.FUserRows.reset();
}

bool TVentrimaPanel_OLA::WriteUserRecordField(const TVentrimaField& Field, uint32_t UserNo, const TValuesArray& Values,
                                              bool SecondLabelBlock) {
  TUserRecordRows& rows = *FUserRows;
  const TUserRecordRows::TRow* row = nullptr;
  const bool label = &Field == &fields::kUserLabel;
  if (label)
    row = SecondLabelBlock ? &rows.SecondLabel : &rows.Label;
  else if (Field.RecordType == fields::kUserCode.RecordType && Field.Group < TUserRecordRows::kGroups &&
           rows.Fields[Field.Group] == &Field)
    row = &rows.Rows[Field.Group];
  // A missing row goes the usual way, which raises its error.
  if (row == nullptr || row->Map == nullptr) return false;
  // The view is not rebuilt while a list is written; its tables are asked again if it was.
  const ventrima::TPseudoRecordIndex::TTables* tables = FOLA_PseudoRecordIndex.Tables();
  if (tables != rows.Tables) {
    rows.Tables = tables;
    rows.Records = FOLA_PseudoRecordIndex.Type(fields::kUserCode.RecordType);
    rows.LabelRecords = FOLA_PseudoRecordIndex.Type(fields::kUserLabel.RecordType);
    rows.UserNo = 0;
  }
  if (UserNo != rows.UserNo) {
    rows.UserNo = UserNo;
    rows.Record = rows.Records.Record(UserNo);
    rows.LabelRecord = rows.LabelRecords.Record(UserNo);
    rows.File = DSMan() ? ventrima::MirroredImageFileOf(*FOLA_PseudoRecordTypeList, *DSMan()) : nullptr;
  }
  const auto item = static_cast<int32_t>(SecondLabelBlock ? UserNo - kFirstLabelBlockUsers : UserNo);
  WriteHeldRow(*row, item, Field, UserNo, (label ? rows.LabelRecord : rows.Record).Group(Field.Group), rows.File,
               Values);
  return true;
}

// ---- Labels -------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::WriteUserLabel(uint32_t UserNo, const TValuesArray& Bytes) {
  const bool second = UserNo > kFirstLabelBlockUsers;
  if (FUserRows && WriteUserRecordField(fields::kUserLabel, UserNo, Bytes, second)) return;
  if (!second) {
    WriteField(fields::kUserLabel, UserNo, Bytes);
    return;
  }
  static const TMapField* const block2 = ventrima::OLAMapTable().Field(kSecondLabelBlockMap);
  WriteMapItem(*EEpromManager(), block2, Bytes, static_cast<int32_t>(UserNo - kFirstLabelBlockUsers));
  ventrima::SetPseudoRecordDataBlock(*FOLA_PseudoRecordTypeList, DSMan(), fields::kUserLabel.RecordType, UserNo,
                                     fields::kUserLabel.Group, Bytes, &FOLA_PseudoRecordIndex);
}

void TVentrimaPanel_OLA::FillUserLabels() {
  const TLabelCodec codec = LabelCodec();
  TValuesArray bytes(kOLAUserLabelBytes, 0);
  TValuesArray lcd;
  // Users above 256 keep their label in the second block.
  TVentrimaFieldItems labels = FieldItems(fields::kUserLabel);
  labels.Upper = ventrima::OLAMapTable().Field(kSecondLabelBlockMap);
  labels.Split = kFirstLabelBlockUsers;
  std::u16string wide;
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n) {
    std::fill(bytes.begin(), bytes.end(), 0);
    labels.Read(n, bytes);
    TPanelUser* user = MatchingAnyUser(n);
    if (!user) continue;
    if (!ventrima::DecodeWideLabel(bytes, codec, true, wide, &lcd))
      wide = netmsg::Utf8ToWide(DecodeLabel(bytes, codec, true, &lcd));
    user->SetLCDUserLabel(std::string_view(reinterpret_cast<const char*>(lcd.data()), lcd.size()));
    user->SetUserLabel(wide);
  }
}

void TVentrimaPanel_OLA::SetUserLabel(int32_t UserNo, const std::string& Label) {
  StoreUserLabel(UserNo, Label, nullptr);
}

void TVentrimaPanel_OLA::SetListUserLabel(uint32_t UserNo, const std::u16string& Label) {
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  TValuesArray& bytes = ventrima::KeptBytes<0x205>({});
  bytes.assign(kOLAUserLabelBytes, ' ');
  if (ventrima::EncodeWideLabel(Label, bytes, LabelCodec())) {
    TPanelUser* user = MatchingAnyUser(UserNo);
    if (!user) return;
    user->SetUserLabel(Label);
    user->SetLCDUserLabel(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    WriteUserLabel(UserNo, bytes);
    return;
  }
  const std::string text = netmsg::WideToUtf8(Label);
  // UTF-16 without surrogates comes back from its UTF-8 form as it was: the user takes the
  // list's label as it is instead of decoding the UTF-8 again.
  const bool surrogates =
      std::any_of(Label.begin(), Label.end(), [](char16_t c) { return c >= 0xD800 && c < 0xE000; });
  StoreUserLabel(static_cast<int32_t>(UserNo), text, surrogates ? nullptr : &Label);
}

void TVentrimaPanel_OLA::StoreUserLabel(int32_t UserNo, const std::string& Label, const std::u16string* Wide) {
  if (UserNo <= 0 || UserNo > UserCount()) return;
  const auto n = static_cast<uint32_t>(UserNo);
  TPanelUser* user = MatchingAnyUser(n);
  if (!user) return;
  if (Wide)
    user->SetUserLabel(*Wide);
  else
    user->SetUserLabel(netmsg::Utf8ToWide(Label));
  TValuesArray bytes(kOLAUserLabelBytes, ' ');
  EncodeLabel(Label, bytes, LabelCodec());
  user->SetLCDUserLabel(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  WriteUserLabel(n, bytes);
}

// ---- Codes --------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillUserCodes() {
  const TUserCodeLength length = SysOptions() ? SysOptions()->SystemOptions2()->UserCodeLength() : ucl4Digits;
  ReadUserField(fields::kUserCode, kOLAUserCodeBytes, [this, length](uint32_t n, const TValuesArray& Bytes) {
    TPanelUser* user = MatchingAnyUser(n);
    if (!user) return;
    // Nibbles 11 to 15 read as two characters each; the user holds six at most.
    std::string code = ventrima::DecodeUserCode(Bytes);
    if (code.size() > kUserCodeWidth) code.resize(kUserCodeWidth);
    if (n == 1) {
      user->SetUserCode("");
    } else {
      user->SetUserCodeLength(length);
    }
    user->SetUserCode(code);
  });
}

void TVentrimaPanel_OLA::SetUserCode(int32_t UserNo, const std::string& Code) {
  RefuseOverlongCode(Code);
  if (UserNo <= 0 || UserNo > UserCount()) return;
  const auto n = static_cast<uint32_t>(UserNo);
  if (TPanelUser* user = MatchingAnyUser(n)) WriteUserField(fields::kUserCode, n, UserCodePart(*user, Code));
}

const TValuesArray& TVentrimaPanel_OLA::UserCodePart(TPanelUser& User, const std::string& Code) {
  if (SysOptions()) User.SetUserCodeLength(SysOptions()->SystemOptions2()->UserCodeLength());
  User.SetUserCode(Code);
  TValuesArray& bytes = ventrima::KeptBytes<0x204>({0, 0, 0});
  ventrima::EncodeUserCode(Code, true, bytes);
  return bytes;
}

// ---- Group reader and whole list ----------------------------------------------------------------

void TVentrimaPanel_OLA::FillUserGroup() {
  // The remote fields too: one change notice per user for the whole group.
  const TUserChangesHeld held(FUserList.get());
  const TUsersFound found(*this);
  TVentrimaPanel_VU::FillUserGroup();
  if (SupportRemoteControlPattern_OLA_150() || SupportRemoteControlPattern_OLA45_889_V210()) {
    FillUserRemotePatterns();
    FillUserRemoteSerialNos();
  }
}

void TVentrimaPanel_OLA::SetUserList(TUserlist* Value) {
  if (!Value) return;
  // Each user's dozen fields are mirrored into the same few records of the record view.
  const ventrima::TPseudoRecordMirrors mirrors(*FOLA_PseudoRecordTypeList, DSMan());
  const TUserRowsHeld rows(*this);
  const bool remotes = SupportRemoteControlPattern_OLA_150() || SupportRemoteControlPattern_OLA45_889_V210();
  const auto users = static_cast<uint32_t>(UserCount());
  // Every remote serial is checked before any user is written, so that a bad one leaves the
  // users and the image as they were; the checked serials are the ones written.
  std::vector<ventrima::TSixDigitSerial> serials;
  // A code the writer refuses raises half-way through the list: the remote fields then wait
  // for the whole list, as they always did, so that none is written before the error.
  bool refused = false;
  if (remotes) {
    serials.resize(static_cast<size_t>(Value->Count()));
    for (int i = 0; i < Value->Count(); ++i) {
      TPanelUser* source = Value->GetItem(i);
      if (source && source->UserCode().size() > kUserCodeWidth) refused = true;
      if (auto* master = MasterOfList(source))
        serials[static_cast<size_t>(i)] = ventrima::SixDigitSerial(master->RemoteSerialNo());
      else if (auto* user = ventrima::As<TOLAUser>(source); user && user->UserNo() > 1 && user->UserNo() <= users)
        serials[static_cast<size_t>(i)] = ventrima::SixDigitSerial(user->RemoteSerialNo());
    }
  }
  // Each user's remote fields are written with its other fields (SetListEntryDone), the user
  // and its record places still held.
  struct TSerialsHeld {
    const std::vector<ventrima::TSixDigitSerial>*& Held;
    ~TSerialsHeld() { Held = nullptr; }
  } held{FListSerials};
  if (remotes && !refused) FListSerials = &serials;
  TVentrimaPanel_VU::SetUserList(Value);
  if (!remotes || !refused) return;
  FListSerials = &serials;
  for (int i = 0; i < Value->Count(); ++i) PutListUserRemotes(i, Value->GetItem(i));
}

void TVentrimaPanel_OLA::SetListEntryDone(int Index, TPanelUser* Source) {
  if (FListSerials) PutListUserRemotes(Index, Source);
}

void TVentrimaPanel_OLA::PutListUserRemotes(int Index, TPanelUser* Source) {
  const auto users = static_cast<uint32_t>(UserCount());
  const ventrima::TSixDigitSerial& serial = (*FListSerials)[static_cast<size_t>(Index)];
  if (auto* master = MasterOfList(Source)) {
    if (users == 0) return;
    TPanelUser* own = UserAt(1);
    PutUserRemotePattern(1, own, static_cast<int32_t>(master->RemoteControlPatternID()));
    PutUserRemoteSerialNo(1, own, serial, true);
  } else if (auto* user = ventrima::As<TOLAUser>(Source); user && user->UserNo() > 1 && user->UserNo() <= users) {
    TPanelUser* own = UserAt(user->UserNo());
    PutUserRemotePattern(user->UserNo(), own, static_cast<int32_t>(user->RemoteControlPatternID()));
    PutUserRemoteSerialNo(user->UserNo(), own, serial, true);
  }
}

TPanelUser* TVentrimaPanel_OLA::GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                                      const std::string& UserCardAccessSerialNO) {
  TPanelUser* found = nullptr;
  if (!FUserList) return found;
  for (int i = 0; i < FUserList->Count(); ++i) {
    auto* user = dynamic_cast<TKRNUser*>(FUserList->GetItem(i));
    if (user && user->UserCardAccessSerialNOFamilly() == UserCardAccessSerialNOFamilly &&
        user->UserCardAccessSerialNO() == UserCardAccessSerialNO)
      found = user;
  }
  return found;
}

// ---- Single writers -----------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetUserUsed(uint32_t UserNo, bool Used) {
  if (TPanelUser* user = UserAt(UserNo)) user->SetUsed(Used);
}

void TVentrimaPanel_OLA::SetUserAccessLevel(uint32_t UserNo, uint32_t Level) {
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  WriteUserField(fields::kUserAccessLevel, UserNo, UserAccessLevelPart(MatchingUser(UserNo), Level));
}

const TValuesArray& TVentrimaPanel_OLA::UserAccessLevelPart(TKRNUser* User, uint32_t Level) {
  if (User) User->AccessPermission().SetAccessLevel(Level);
  // The map keeps the high nibble: a level above 15 lands modulo 16.
  return ventrima::KeptBytes<0x201>({static_cast<uint8_t>(Level * 16)});
}

void TVentrimaPanel_OLA::SetUserAccessSchedule(uint32_t UserNo, uint32_t ScheduleID) {
  if (UserNo == 0 || UserNo > static_cast<uint32_t>(UserCount())) return;
  WriteUserField(fields::kUserAccessSchedule, UserNo, UserAccessSchedulePart(MatchingUser(UserNo), ScheduleID));
}

const TValuesArray& TVentrimaPanel_OLA::UserAccessSchedulePart(TKRNUser* User, uint32_t ScheduleID) {
  if (User) User->AccessPermission().AccessSchedule().SetScheduleID(ScheduleID);
  return ventrima::KeptBytes<0x202>({static_cast<uint8_t>(ScheduleID)});
}

void TVentrimaPanel_OLA::SetListUserCardOptions(uint32_t UserNo, TAccessControlOptions& Options) {
  if (UserNo <= 1 || UserNo > static_cast<uint32_t>(UserCount())) return;
  WriteUserField(fields::kUserCardOptions, UserNo, ListUserCardOptionsPart(UserNo, MatchingUser(UserNo), Options));
}

const TValuesArray& TVentrimaPanel_OLA::ListUserCardOptionsPart(uint32_t UserNo, TKRNUser* User,
                                                                TAccessControlOptions& Options) {
  if (User && &User->AccessPermission().AccessControlOptions() != &Options)
    User->AccessPermission().AccessControlOptions().Assign(Options);
  const TArmType armType = Options.ArmType();
  if (User) User->AccessPermission().AccessControlOptions().SetArmType(armType);
  TValuesArray& byte = ventrima::KeptBytes<0x203>({0});
  // While the user rows are held, the byte is read through its row found for the list, as the
  // reader would find it by the field's map.
  const TUserRecordRows* rows = FUserRows.get();
  const size_t group = fields::kUserCardOptions.Group;
  if (rows != nullptr && group < TUserRecordRows::kGroups && rows->Fields[group] == &fields::kUserCardOptions &&
      rows->Rows[group].Map != nullptr)
    ReadMapItem(*EEpromManager(), rows->Rows[group].Map, byte, static_cast<int32_t>(UserNo));
  else
    ReadField(fields::kUserCardOptions, UserNo, byte);
  // The options' writer keeps the arm bits the image holds; the arm type's then sets them
  // when the type has bits.
  const uint8_t options = ventrima::CardOptionsByte(Options, true);
  byte[0] = static_cast<uint8_t>((byte[0] & kOLACardArmTypeBits) | (options & ~kOLACardArmTypeBits));
  if (static_cast<uint8_t>(armType) <= static_cast<uint8_t>(TArmType::atForceArmWithCard))
    byte[0] = static_cast<uint8_t>((byte[0] & ~kOLACardArmTypeBits) | ventrima::ArmTypeBits(armType));
  return byte;
}

void TVentrimaPanel_OLA::SetListUserFields(uint32_t UserNo, TKRNUser& User, TPanelUser* Own) {
  // Without the rows, and for a number past the panel's users (each writer then writes
  // nothing), the writers themselves.
  if (!FUserRows || UserNo > static_cast<uint32_t>(UserCount())) {
    TVentrimaPanel_VU::SetListUserFields(UserNo, User, Own);
    return;
  }
  const uint32_t u = UserNo;
  if (Own) Own->SetUsed(User.Used());
  SetListUserLabel(u, User.UserLabel());
  TKRNUser* mine = MatchingUser(u);
  RefuseOverlongCode(User.UserCode());
  if (mine) WriteUserField(fields::kUserCode, u, UserCodePart(*mine, User.UserCode()));
  TKRNAlarmPermission& alarm = User.AlarmPermission();
  if (const TValuesArray* bytes = UserAssignmentPart(mine, alarm.UserPartitions()))
    WriteUserField(fields::kUserAssignment, u, *bytes);
  if (const TValuesArray* bytes = UserOptionsPart(mine, alarm.KRNCodeOptions()))
    WriteUserField(fields::kUserOptions, u, *bytes);
  if (const TValuesArray* bytes = CardPartBytes(nullptr, mine, User.UserCardAccessSerialNOFamilly(), true))
    WriteUserField(fields::kUserCardFamily, u, *bytes);
  if (const TValuesArray* bytes = CardPartBytes(nullptr, mine, User.UserCardAccessSerialNO(), false))
    WriteUserField(fields::kUserCardNumber, u, *bytes);
  TPanelAccessPermission& access = User.AccessPermission();
  WriteUserField(fields::kUserAccessLevel, u, UserAccessLevelPart(mine, access.AccessLevel()));
  WriteUserField(fields::kUserAccessSchedule, u, UserAccessSchedulePart(mine, access.AccessSchedule().ScheduleID()));
  WriteUserField(fields::kUserCardOptions, u, ListUserCardOptionsPart(u, mine, access.AccessControlOptions()));
  SaveExtraUserData(u, &User);
  SetUserUsed(u, User.Used());
}

void TVentrimaPanel_OLA::SetPartitionUsed(uint32_t PartitionNo, bool Used) {
  if (!FPartitionList || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(FPartitionList->Count())) return;
  if (TBasePanelPartition* partition = FPartitionList->GetItem(static_cast<int>(PartitionNo - 1)))
    partition->SetUsed(Used);
  if (PartitionNo > kOLAPartitionSwitches || !SysOptions()) return;
  TKRNPartitionOptions1& switches = *SysOptions()->PartitionOptions1();
  using Setter = void (TKRNPartitionOptions1::*)(const bool&);
  static constexpr Setter kSwitches[kOLAPartitionSwitches] = {
      &TKRNPartitionOptions1::SetOptPart1, &TKRNPartitionOptions1::SetOptPart2, &TKRNPartitionOptions1::SetOptPart3,
      &TKRNPartitionOptions1::SetOptPart4, &TKRNPartitionOptions1::SetOptPart5, &TKRNPartitionOptions1::SetOptPart6,
      &TKRNPartitionOptions1::SetOptPart7, &TKRNPartitionOptions1::SetOptPart8};
  (switches.*kSwitches[PartitionNo - 1])(Used);
}

// ---- Access cards -------------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetUserAccessCardList(TUserAccessCardList* Value) {
  TUserAccessCardList* own = UserAccessCardList();
  if (!Value || !own) return;
  if (Value != own) own->SyncList(Value);
  SaveListToRecord(kAccessCardListRecordType, kAccessCardListRecordNo, *own, kAccessCardListGroup);
}

void TVentrimaPanel_OLA::FillUserAccessCardList() {
  TUserAccessCardList* own = UserAccessCardList();
  if (!own) return;
  TUserAccessCardList loaded;
  try {
    if (!LoadListFromRecord(kAccessCardListRecordType, kAccessCardListRecordNo, loaded, kAccessCardListGroup)) return;
  } catch (const foundation::EStreamError&) {
    // A stored list that cannot be read leaves the panel's list as it is.
    return;
  }
  // The list becomes the stored cards, also when it held cards of an earlier read.
  own->Clear();
  for (int i = 0; i < loaded.Count(); ++i) {
    TUserAccessCard* card = loaded.GetItem(i);
    if (!card) continue;
    auto added = std::make_unique<TUserAccessCard>();
    added->Assign(*card);
    own->Add(std::move(added));
  }
}

}  // namespace panel
