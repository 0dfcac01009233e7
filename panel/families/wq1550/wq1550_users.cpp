// The WQ1550 panel's users: the system master and fifteen users in record type 7 (label,
// access code and code options, login pair, arming and disarming report codes), the installer
// and the maintenance user in record type 25. Codes, login names and passwords are secrets:
// nothing here logs them or puts them in an error text.
#include <algorithm>

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_users.h"
#include "panel/items/report_codes.h"
#include "panel/options/panel_settings.h"

namespace panel {

namespace {

// Carries the users' settings between the panel's records and the list FUsers, and the report
// codes between the records and FUserReportCodeslist. The Fill methods decode record bytes into
// the list entries; the Set methods compare a given value with the entry and, where it differs,
// update the entry and write the record. Helpers pick the record and group of a code or login pair
// from the user's type, so reading and writing share one addressing rule. FillUserGroup loads and
// SetUserList saves, and both end by clearing the change marks. Writers that use SetRecordEx first
// read the same bytes, since it takes the buffer that read filled.
constexpr uint32_t kUserRecordType = 7;
constexpr uint32_t kUserLabelGroup = 1;
constexpr uint32_t kUserArmingGroup = 2;
constexpr uint32_t kUserDisarmingGroup = 3;
constexpr uint32_t kUserCodeGroup = 4;
constexpr uint32_t kUserLoginGroup = 5;
constexpr uint32_t kStaffRecordType = 25;
constexpr uint32_t kStaffLockGroup = 0;
constexpr uint32_t kStaffInstallerCodeGroup = 1;
constexpr uint32_t kMaintenanceCodeGroup = 2;
constexpr uint32_t kInstallerLoginGroup = 3;
constexpr uint32_t kMaintenanceLoginGroup = 4;
// The high byte is a byte count and the low byte an offset in the group: 0x0300 is three bytes
// from offset 0, 0x0103 one byte at offset 3, 0x1010 sixteen bytes from offset 16. Code and
// options thus sit side by side in group 4 and can be written separately, as can login name and
// password.
constexpr TSubGIDInfo kUserCodeBytes = 0x0300;
constexpr TSubGIDInfo kUserCodeOptionsByte = 0x0103;
constexpr TSubGIDInfo kLoginNameBytes = 0x1000;
constexpr TSubGIDInfo kLoginPasswordBytes = 0x1010;
// Has to equal the count in both login sub-groups, 0x10, because WriteUserLogin sizes its buffer
// by it.
constexpr size_t kLoginLength = 16;

// The code-option bits of byte 3 of group 4.
constexpr uint8_t kArea1Bit = 0x01;
constexpr uint8_t kArea2Bit = 0x02;
constexpr uint8_t kBypassBit = 0x04;
constexpr uint8_t kPGMActivationBit = 0x40;
constexpr uint8_t kDuressBit = 0x80;

// Where a user's code or login pair is kept: record type, record and group.
struct TUserPlace {
  // For the installer and the maintenance user recordNo is the constant 1, so only the group tells
  // the two apart.
  uint32_t recordType;
  uint32_t recordNo;
  uint32_t group;
};

bool IsInstaller(const TPanelUser& User) { return dynamic_cast<const TMGInstaller*>(&User) != nullptr; }
// The installer is ruled out first, so a user never counts as both, whatever type number an
// installer object reports.
bool IsMaintenance(const TPanelUser& User) {
  return !IsInstaller(User) && User.UserType() == TUserType::uMaintenance;
}

// The code options of the system master and of a user; null for any other user.
TWQ1550CodeOptions* CodeOptionsOf(TPanelUser& User) {
  // The returned pointer refers to the options inside the user object, so it is valid only as long
  // as the user is, and changes made through it change the user.
  if (auto* user = dynamic_cast<TWQ1550User*>(&User)) return &user->UserCodeOptions();
  if (auto* master = dynamic_cast<TWQ1550SystemMaster*>(&User)) return &master->UserCodeOptions();
  return nullptr;
}
// Having code options is the test for a user kept in record type 7; a new user class there must be
// added to CodeOptionsOf, or labels, codes and logins will pass it by.
bool IsMasterOrUser(TPanelUser& User) { return CodeOptionsOf(User) != nullptr; }

// The code's place: group 4 of record 7 for the system master and the users, groups 1 and 2
// of record 25 for the installer and the maintenance user.
std::optional<TUserPlace> CodePlaceOf(TPanelUser& User) {
  // The user number serves as record number here, while the label and login readers use list
  // position plus one. Both reach the same record only while the user at position 0 has number 1,
  // the next number 2, and so on.
  if (IsMasterOrUser(User)) return TUserPlace{kUserRecordType, User.UserNo(), kUserCodeGroup};
  if (IsInstaller(User)) return TUserPlace{kStaffRecordType, 1, kStaffInstallerCodeGroup};
  if (IsMaintenance(User)) return TUserPlace{kStaffRecordType, 1, kMaintenanceCodeGroup};
  return std::nullopt;
}

// The login pair's place; RecordNo is the record of the system master or user.
std::optional<TUserPlace> LoginPlaceOf(TPanelUser& User, uint32_t RecordNo) {
  if (IsMasterOrUser(User)) return TUserPlace{kUserRecordType, RecordNo, kUserLoginGroup};
  if (IsInstaller(User)) return TUserPlace{kStaffRecordType, 1, kInstallerLoginGroup};
  if (IsMaintenance(User)) return TUserPlace{kStaffRecordType, 1, kMaintenanceLoginGroup};
  return std::nullopt;
}

// Anything that is not a hex digit gives 0, the same value as an empty position. PackWQ1550Code
// relies on this when it pads with spaces.
uint8_t CodeNibble(char Digit) {
  if (Digit >= '0' && Digit <= '9') return static_cast<uint8_t>(Digit - '0');
  if (Digit >= 'A' && Digit <= 'F') return static_cast<uint8_t>(Digit - 'A' + 10);
  if (Digit >= 'a' && Digit <= 'f') return static_cast<uint8_t>(Digit - 'a' + 10);
  return 0;
}

}  // namespace

// The high nibble comes first and both are upper case, so 0x3F gives "3F" and 5 gives "05". The
// result has two characters for any byte.
std::string WQ1550ReportCodeText(uint8_t Code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[Code >> 4], kDigits[Code & 0x0F]};
}

// Packs up to six digits, two to a byte with the first in the high nibble; further characters are
// ignored. "1203" becomes "12A3" and then 0x12, 0xA3, 0x00. Trailing blanks and control characters
// are dropped first, and an empty code gives three zero bytes.
std::array<uint8_t, 3> PackWQ1550Code(const std::string& Code) {
  std::string digits = Code;
  while (!digits.empty() && static_cast<unsigned char>(digits.back()) <= 32) digits.pop_back();
  // A digit 0 becomes the nibble 0xA; the nibble 0 marks a position without a digit.
  std::replace(digits.begin(), digits.end(), '0', 'A');
  std::array<uint8_t, 3> bytes{};
  for (size_t k = 0; k < bytes.size(); ++k) {
    const char high = 2 * k < digits.size() ? digits[2 * k] : ' ';
    const char low = 2 * k + 1 < digits.size() ? digits[2 * k + 1] : ' ';
    bytes[k] = static_cast<uint8_t>((CodeNibble(high) << 4) | CodeNibble(low));
  }
  return bytes;
}

// The reverse of PackWQ1550Code for decimal digits: 0x12, 0xA3, 0x00 gives "1203". Zero nibbles
// are skipped wherever they stand, so a gap in the middle closes up and 0x10, 0x20 reads as "12".
std::string WQ1550CodeText(std::span<const uint8_t> Bytes) {
  std::string text;
  for (const uint8_t byte : Bytes)
    for (const uint8_t nibble : {static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 0x0F)}) {
      if (nibble == 0) continue;
      text += nibble == 0x0A ? std::string("0") : std::to_string(nibble);
    }
  // Nibbles 11 to 15 read as two characters each; a user code holds six.
  if (text.size() > kUserCodeWidth) text.resize(kUserCodeWidth);
  return text;
}

// Turns a missing list, a negative index or one past the end into null, so the setters need only
// one check before they touch a user.
TPanelUser* TWQ1550Panel::UserAtIndex(int32_t ItemIndex) const {
  if (!FUsers || ItemIndex < 0 || ItemIndex >= FUsers->Count()) return nullptr;
  return FUsers->GetItem(ItemIndex);
}

// ---- Default labels -------------------------------------------------------------------------------

void TWQ1550Panel::SetDefaultUserLabels() {
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    if (!user) continue;
    // Users keep their number, which is also their record number and part of the label. Installer
    // and maintenance user get number 0, which does no harm to addressing because their places use
    // the fixed record 1. The last branch takes whatever the tests before it did not match.
    if (dynamic_cast<TWQ1550User*>(user)) {
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(451, "User") + " " + std::to_string(user->UserNo())));
    } else if (IsInstaller(*user)) {
      user->SetUserNo(0);
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(450, "Installer")));
    } else if (dynamic_cast<TWQ1550SystemMaster*>(user)) {
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(449, "System Master")));
    } else {
      user->SetUserNo(0);
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(452, "Maintenance")));
    }
  }
}

// ---- Readers ------------------------------------------------------------------------------------

void TWQ1550Panel::FillUserGroup() {
  // The marks are cleared last, so that values the readers store do not count as edits.
  FillUserUsed();
  FillUserLabels();
  FillUserCodes();
  FillUserLoginNames();
  FillUserLoginPasswords();
  FillUserCodeOptions();
  FillInstallerLock();
  if (FUsers) FUsers->ResetChanged();
}

// No record is read for this: each user present in the list counts as used.
void TWQ1550Panel::FillUserUsed() {
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i)
    if (TPanelUser* user = FUsers->GetItem(i)) user->SetUsed(true);
}

void TWQ1550Panel::FillUserLabels() {
  if (!FUsers) return;
  const std::u16string master = netmsg::Utf8ToWide(TranslateText(449, "System Master"));
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    if (!user) continue;
    // Installer and maintenance user have no label group, so their names come from the translation
    // table and no record is read.
    if (IsInstaller(*user)) {
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(450, "Installer")));
      continue;
    }
    if (user->UserType() == TUserType::uMaintenance) {
      user->SetUserLabel(netmsg::Utf8ToWide(TranslateText(452, "Maintenance")));
      continue;
    }
    if (!IsMasterOrUser(*user)) continue;
    const bool isMaster = dynamic_cast<TWQ1550SystemMaster*>(user) != nullptr;
    TDynArray DA;
    // A record that cannot be read leaves the present label in place.
    if (!ReadGroup(kUserRecordType, static_cast<uint32_t>(i + 1), kUserLabelGroup, DA)) continue;
    if (LanguageID() == kWQ1550ChineseLanguage) {
      // The system master keeps its translated name whatever the record holds.
      std::u16string label;
      if (!isMaster) DecodeLabel(DA, label, true);
      user->SetUserLabel(isMaster ? master : label);
      continue;
    }
    // Decoding starts from the present label, so a user whose record yields no LCD text keeps the
    // label it had; the system master then falls back to its translated name.
    std::u16string label = user->UserLabel();
    std::string lcd;
    DecodeLabel(DA, label, false, &lcd);
    if (!lcd.empty()) {
      user->SetLCDUserLabel(foundation::AnsiString(lcd));
      user->SetUserLabel(label);  // unchanged where the codec converts nothing
    } else if (isMaster) {
      user->SetUserLabel(master);
    }
  }
}

void TWQ1550Panel::FillUserCodes() {
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    if (!user) continue;
    const std::optional<TUserPlace> place = CodePlaceOf(*user);
    TDynArray DA, values;
    // Users without a code place and records that cannot be read are passed over, and their
    // present code stays.
    if (!place || !ReadSubGroup(place->recordType, place->recordNo, place->group, kUserCodeBytes, DA, values)) continue;
    user->SetUserCode(WQ1550CodeText(values));
  }
}

std::u16string TWQ1550Panel::DecodeLoginText(std::span<const uint8_t> Bytes) const {
  std::u16string text;
  std::string lcd;
  if (DecodeLabel(Bytes, text, true, &lcd)) return text;
  // Where the codec converts nothing the bytes are the characters' low bytes.
  text.clear();
  // The step through unsigned char matters where char is signed: byte 0xE9 must become 0x00E9,
  // while a direct conversion would extend the sign and give 0xFFE9.
  for (const char c : lcd) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return text;
}

// One loop serves both halves of the login pair; the flag picks the sub-group to read and the
// property to store. A failed read leaves the old text.
void TWQ1550Panel::ReadUserLogins(bool Password) {
  if (!FUsers) return;
  const TSubGIDInfo sub = Password ? kLoginPasswordBytes : kLoginNameBytes;
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    if (!user) continue;
    const std::optional<TUserPlace> place = LoginPlaceOf(*user, static_cast<uint32_t>(i + 1));
    TDynArray DA, values;
    if (!place || !ReadSubGroup(place->recordType, place->recordNo, place->group, sub, DA, values)) continue;
    const std::u16string text = DecodeLoginText(values);
    if (Password)
      user->SetUserLoginPassword(text);
    else
      user->SetUserLoginName(text);
  }
}

void TWQ1550Panel::FillUserLoginNames() { ReadUserLogins(false); }
void TWQ1550Panel::FillUserLoginPasswords() { ReadUserLogins(true); }

void TWQ1550Panel::FillUserCodeOptions() {
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    TWQ1550CodeOptions* options = user ? CodeOptionsOf(*user) : nullptr;
    uint8_t byte = 0;
    // The options are byte 3 of group 4, right behind the three code bytes. A byte of 0x85, for
    // example, sets area 1, bypass and duress and clears area 2 and PGM activation. If the read
    // fails the options stay as they were.
    if (!options || !ReadRecordByte(kUserRecordType, user->UserNo(), kUserCodeGroup, 3, byte)) continue;
    options->SetArea1((byte & kArea1Bit) != 0);
    options->SetArea2((byte & kArea2Bit) != 0);
    options->SetBypass((byte & kBypassBit) != 0);
    options->SetPGMActivation((byte & kPGMActivationBit) != 0);
    options->SetDuress((byte & kDuressBit) != 0);
  }
}

void TWQ1550Panel::FillInstallerLock() {
  TPanelInstaller* installer = PanelInstaller();
  if (!installer) return;
  // Zero goes in first, so an unreadable record leaves 0 and not the lock from an earlier load.
  // The value is then copied to the installer entries of the user list, which SetUser later reads
  // it from.
  installer->SetInstallerLock(0);
  uint8_t lock = 0;
  if (ReadRecordByte(kStaffRecordType, 1, kStaffLockGroup, 0, lock)) installer->SetInstallerLock(lock);
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i)
    if (auto* user = dynamic_cast<TMGInstaller*>(FUsers->GetItem(i))) user->SetInstallerLock(installer->InstallerLock());
}

// ---- Writers ------------------------------------------------------------------------------------

void TWQ1550Panel::SetUserList(TUserlist* Value) {
  // Without a given list nothing is written, yet the marks of the panel's own list are still
  // cleared. SetUser finds the target by the user's ItemIndex, not by the loop position.
  if (!FUsers) return;
  if (Value) {
    // Only the positions both lists have.
    const int common = std::min(Value->Count(), FUsers->Count());
    for (int i = 0; i < common; ++i)
      if (TPanelUser* user = Value->GetItem(i); user && user->Changed()) SetUser(user, false);
  }
  FUsers->ResetChanged();
}

// The label, code and login setters skip a value equal to the one the panel's user already holds,
// so the given user has to be a separate copy for an edit to show. The installer's code takes its
// own route because SetUserCode turns installers away. The flag parameter is not used.
void TWQ1550Panel::SetUser(TPanelUser* tmpUser, bool) {
  if (!tmpUser) return;
  const auto index = static_cast<int32_t>(tmpUser->ItemIndex);
  if (auto* installer = dynamic_cast<TMGInstaller*>(tmpUser)) {
    SetInstallerCode(installer->UserCode());
    SetInstallerLock(installer->InstallerLock());
  } else if (tmpUser->UserType() == TUserType::uMaintenance) {
    SetUserCode(index, tmpUser->UserCode());
  } else if (TWQ1550CodeOptions* options = CodeOptionsOf(*tmpUser)) {
    SetUserLabel(index, tmpUser->UserLabel());
    SetUserCode(index, tmpUser->UserCode());
    SetUserCodeOptions(index, options);
  } else {
    return;
  }
  // Reached by the installer, the maintenance user, the system master and the users alike; any
  // other kind has already returned.
  SetUserLoginName(index, tmpUser->UserLoginName());
  SetUserLoginPassword(index, tmpUser->UserLoginPassword());
}

void TWQ1550Panel::SetUserLabel(int32_t ItemIndex, const std::string& Value) {
  SetUserLabel(ItemIndex, netmsg::Utf8ToWide(Value));
}

void TWQ1550Panel::SetUserLabel(int32_t ItemIndex, const std::u16string& Value) {
  TPanelUser* user = UserAtIndex(ItemIndex);
  // An equal label ends here without a record write, which keeps saving an unedited user from
  // touching the panel's data.
  if (!user || !IsMasterOrUser(*user) || user->UserLabel() == Value) return;
  user->SetUserLabel(Value);
  const std::optional<std::string> lcd =
      WriteLabelGroup(kUserRecordType, user->UserNo(), kUserLabelGroup, Value, true);
  // The LCD label follows the text WriteLabelGroup hands back, and stays as it is when there is
  // none or the panel's language is Chinese.
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) user->SetLCDUserLabel(foundation::AnsiString(*lcd));
}

void TWQ1550Panel::SetUserCode(int32_t ItemIndex, const std::string& Code) {
  TPanelUser* user = UserAtIndex(ItemIndex);
  if (!user || IsInstaller(*user)) return;
  const std::optional<TUserPlace> place = CodePlaceOf(*user);
  TDynArray DA, values;
  // Reading comes before any change, so with an unreadable record neither the user nor the record
  // is altered. DA then goes on to SetRecordEx together with the three new bytes.
  if (!place || !ReadSubGroup(place->recordType, place->recordNo, place->group, kUserCodeBytes, DA, values)) return;
  if (Code == user->UserCode()) return;
  const std::array<uint8_t, 3> packed = PackWQ1550Code(Code);
  // The user takes the code first: a code it refuses raises before the record changes.
  user->SetUserCode(Code);
  values.assign(packed.begin(), packed.end());
  SetRecordEx(place->recordType, place->recordNo, place->group, kUserCodeBytes, DA, values);
}

void TWQ1550Panel::SetUserCodeOptions(int32_t ItemIndex, const TWQ1550CodeOptions* Value) {
  TPanelUser* user = UserAtIndex(ItemIndex);
  TWQ1550CodeOptions* options = user ? CodeOptionsOf(*user) : nullptr;
  // The given options decide: an edit made in a copy reaches the record even while the
  // panel's own options are unmarked.
  if (!options || !Value || !Value->Changed()) return;
  // The panel's user takes the options before the record is read, so it holds them even if that
  // read fails and nothing is written.
  options->Assign(*Value);
  TDynArray DA, values;
  if (!ReadSubGroup(kUserRecordType, user->UserNo(), kUserCodeGroup, kUserCodeOptionsByte, DA, values)) return;
  // The byte is made up from the five flags alone: area 2 with PGM activation gives 0x02 | 0x40 =
  // 0x42.
  uint8_t byte = 0;
  if (options->Area1()) byte |= kArea1Bit;
  if (options->Area2()) byte |= kArea2Bit;
  if (options->Bypass()) byte |= kBypassBit;
  if (options->PGMActivation()) byte |= kPGMActivationBit;
  if (options->Duress()) byte |= kDuressBit;
  values = {byte};
  SetRecordEx(kUserRecordType, user->UserNo(), kUserCodeGroup, kUserCodeOptionsByte, DA, values);
}

// Shared by name and password. Unchanged text writes nothing; changed text goes into the user
// first and then, if the sub-group can be read and the text encoded, into the record.
void TWQ1550Panel::WriteUserLogin(int32_t ItemIndex, const std::u16string& Text, bool Password) {
  TPanelUser* user = UserAtIndex(ItemIndex);
  if (!user) return;
  const std::optional<TUserPlace> place = LoginPlaceOf(*user, user->UserNo());
  if (!place) return;
  if ((Password ? user->UserLoginPassword() : user->UserLoginName()) == Text) return;
  if (Password)
    user->SetUserLoginPassword(Text);
  else
    user->SetUserLoginName(Text);
  const TSubGIDInfo sub = Password ? kLoginPasswordBytes : kLoginNameBytes;
  TDynArray DA, values;
  if (!ReadSubGroup(place->recordType, place->recordNo, place->group, sub, DA, values)) return;
  // The bytes just read are replaced by sixteen zeros before encoding, so the encoder does not
  // start from the old text.
  values.assign(kLoginLength, 0);
  if (!EncodeLabel(Text, values)) return;
  SetRecordEx(place->recordType, place->recordNo, place->group, sub, DA, values);
}

void TWQ1550Panel::SetUserLoginName(int32_t ItemIndex, const std::u16string& Name) {
  WriteUserLogin(ItemIndex, Name, false);
}
void TWQ1550Panel::SetUserLoginPassword(int32_t ItemIndex, const std::u16string& Password) {
  WriteUserLogin(ItemIndex, Password, true);
}

// ---- Report codes -----------------------------------------------------------------------------------

void TWQ1550Panel::ReadUserReportCodes(uint32_t GroupID, bool Arming) {
  if (!FUserReportCodeslist) return;
  for (int i = 0; i < FUserReportCodeslist->Count(); ++i) {
    auto* item = dynamic_cast<TWQ1550UserReportCode*>(FUserReportCodeslist->GetItem(i));
    uint8_t byte = 0;
    if (!item || !ReadRecordByte(kUserRecordType, item->UserNo(), GroupID, 0, byte)) continue;
    if (Arming)
      item->SetArmingReportCode(byte);
    else
      item->SetDisarmingReportCode(byte);
  }
}

void TWQ1550Panel::FillUserReportCodes() {
  FillUserArmingReportCodes();
  FillUserDisarmingReportCodes();
  if (FUserReportCodeslist) FUserReportCodeslist->ResetChanged();
}
void TWQ1550Panel::FillUserArmingReportCodes() { ReadUserReportCodes(kUserArmingGroup, true); }
void TWQ1550Panel::FillUserDisarmingReportCodes() { ReadUserReportCodes(kUserDisarmingGroup, false); }

void TWQ1550Panel::WriteUserReportCode(int32_t Index, const std::string& Code, uint32_t GroupID, bool Arming) {
  // Index counts from 1 and is both the record number and the list position plus one. The upper
  // limit 16 covers the system master and the fifteen users.
  if (!FUserReportCodeslist || Index < 1 || Index > 16 || Index > FUserReportCodeslist->Count()) return;
  auto* item = dynamic_cast<TWQ1550UserReportCode*>(FUserReportCodeslist->GetItem(Index - 1));
  const uint8_t byte = foundation::HexTextToByte(foundation::AnsiString(Code));
  // The null test on the item must stay first, since the comparison after it reads the item.
  if (!item || (Arming ? item->ArmingReportCode() : item->DisarmingReportCode()) == byte) return;
  if (Arming)
    item->SetArmingReportCode(byte);
  else
    item->SetDisarmingReportCode(byte);
  PatchRecordByte(kUserRecordType, static_cast<uint32_t>(Index), GroupID, 0, [byte](uint8_t) { return byte; });
}

void TWQ1550Panel::SetUserArmingReportCode(int32_t Index, const std::string& Code) {
  WriteUserReportCode(Index, Code, kUserArmingGroup, true);
}
void TWQ1550Panel::SetUserDisarmingReportCode(int32_t Index, const std::string& Code) {
  WriteUserReportCode(Index, Code, kUserDisarmingGroup, false);
}

void TWQ1550Panel::SetUserReportCodes(const TWQ1550UserReportCode* Value) {
  if (!Value || !Value->Changed()) return;
  const auto index = static_cast<int32_t>(Value->UserNo());
  // The setters take hex text, so each byte is turned into two digits here and parsed back in
  // WriteUserReportCode, which also drops a code that did not change.
  SetUserArmingReportCode(index, WQ1550ReportCodeText(Value->ArmingReportCode()));
  SetUserDisarmingReportCode(index, WQ1550ReportCodeText(Value->DisarmingReportCode()));
}

void TWQ1550Panel::SetUserReportCodeslist(TWQ1550UserReportCodeslist* Value) {
  if (!Value) return;
  // An entry of another type becomes null in the cast, and SetUserReportCodes ignores null.
  for (int i = 0; i < Value->Count(); ++i)
    SetUserReportCodes(dynamic_cast<const TWQ1550UserReportCode*>(Value->GetItem(i)));
}

}  // namespace panel
