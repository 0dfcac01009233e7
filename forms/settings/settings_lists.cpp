/*
 * Keeps working copies of the receiver's events, security profiles, operators and accounts and
 * decides which cell edits they take. Fill loads the copies and resets the change tracking; the
 * Commit methods then write into the copies, not into the live data. Three sets of ids remember
 * added profiles, added operators and edited accounts, and Changed and ApplyLists read them
 * together with the copies' own changed flags. The Apply methods carry the copies back to the data
 * module, and ApplyLists resets the tracking only after a full success. Deletions do not wait for
 * that: a confirmed one goes to the data module at once.
 */
#include "forms/settings/settings_lists.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "common/records/text_routines.h"
#include "forms/settings/settings_rules.h"
#include "foundation/app_message.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_settings.h"

namespace forms {

using receiver::THVXReceiverAccount;
using receiver::THVXReceiverOperator;
using receiver::THVXReceiverProfile;

namespace {

constexpr int kListInformation = static_cast<int>(foundation::TMsgDlgType::mtInformation);
constexpr int kListWarning = static_cast<int>(foundation::TMsgDlgType::mtWarning);
constexpr int kListError = static_cast<int>(foundation::TMsgDlgType::mtError);
// Of this profile only the name (column 1) and the event retries (column 7) can be edited, and
// FirstInvalidProfile passes it over.
constexpr int32_t kDriverOnlyProfile = 255;

bool AllDigits(const std::string& Text) {
  // An empty text is refused, so a text ending in a blank has no last number for NaturalKey to
  // pad.
  return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The comparison key of NaturalCompareText.
std::string NaturalKey(const std::string& Text) {
  // Case is dropped and a number in the last word is padded to four digits: "Zone 7" gives "ZONE
  // 0007" and "Zone 12" gives "ZONE 0012", so 7 sorts before 12, which a plain text comparison
  // would turn round.
  std::string key = Text;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t blank = key.find_last_of(' ');
  // A text without a blank is its own last word, so "12" alone becomes "0012".
  const std::string last = blank == std::string::npos ? key : key.substr(blank + 1);
  if (AllDigits(last) && last.size() < 4)
    key = key.substr(0, key.size() - last.size()) + std::string(4 - last.size(), '0') + last;
  return key;
}

// The first Count characters of a UTF-8 text.
std::string FirstCharacters(const std::string& Text, size_t Count) {
  // The position counts bytes while the limit counts characters, because one UTF-8 character can
  // take up to four bytes.
  size_t at = 0, characters = 0;
  while (at < Text.size() && characters < Count) {
    // Steps over the lead byte, then over its continuation bytes (binary 10xxxxxx), so the cut
    // cannot split a character. With a limit of 1, a text starting with the two bytes C3 A9 is cut
    // after both.
    ++at;
    while (at < Text.size() && (static_cast<unsigned char>(Text[at]) & 0xC0) == 0x80) ++at;
    ++characters;
  }
  return Text.substr(0, at);
}

std::optional<uint32_t> ProfileNumber(const std::string& Text) {
  // The bounds are those of uint32_t, so the narrowing cast below loses nothing.
  const std::optional<int64_t> n = ReadWholeNumber(Text, 0, std::numeric_limits<uint32_t>::max());
  if (!n) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

}  // namespace

// Cuts to the first three characters, then pads on the left with zeros: "1a" becomes "01A",
// "e1305" becomes "E13" and an empty text "000".
std::string NormalizeReportCID(const std::string& Text) {
  std::string code;
  for (char c : Text) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (code.size() > 3) code.resize(3);
  if (code.size() < 3) code.insert(0, 3 - code.size(), '0');
  // Checked after the cut, so a bad fourth character does no harm ("130x" gives "130"), while one
  // among the first three turns the whole code into "000".
  for (char c : code)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "000";
  return code;
}

// Gives exactly -1, 0 or 1. Texts that differ only in case or in leading zeros of a short last
// number are equal, as "Zone 7" and "zone 007".
int NaturalCompareText(const std::string& A, const std::string& B) {
  const int result = NaturalKey(A).compare(NaturalKey(B));
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// The columns are name (1), polling time (2), polling retries (3), polling retry delay (4),
// supervision time (5), event retry delay (6) and event retries (7). Profile 0 opens only the
// first two of them.
bool ProfileCellEditable(int32_t ProfileID, int Column) {
  switch (Column) {
    case 1: return true;
    case 2: return ProfileID != kDriverOnlyProfile;
    case 3:
    case 4:
    case 5:
    case 6: return ProfileID != 0 && ProfileID != kDriverOnlyProfile;
    case 7: return ProfileID != 0;
    default: return false;
  }
}

// Returns true only when the supervision time was really changed; the Commit methods keep that
// answer in SupervisionWarning.
bool AdjustSupervision(THVXReceiverProfile& Profile) {
  // Supervision time 0 of "No supervision" means none; raising it would start supervising.
  if (Profile.ProfileID() == 0) return false;
  // The call itself alters the profile, and 0 means that nothing had to be raised.
  if (Profile.AdjustSupervisionValue() == 0) return false;
  // The raised time must reach the table and the driver like any edit.
  Profile.SetChanged(true);
  return true;
}

// Operator 0 may edit everyone. An administrator may edit himself and those who are not
// administrators: with id 3 he can change guest 5 and himself, but not administrator 4. Other
// groups edit nobody, not even themselves.
bool CanEditOperator(int32_t CurrentID, receiver::TOperatorGroup CurrentGroup, const THVXReceiverOperator& Operator) {
  if (CurrentID == 0) return true;
  return CurrentGroup == receiver::ogAdmin &&
         (Operator.Group() != receiver::ogAdmin || Operator.OperatorID == CurrentID);
}

// Enabled (0) and level (4) stay closed for operator 0 whoever is logged in, so the built-in
// administrator cannot be switched off or moved to another group here. His full name and login
// name stay open.
bool OperatorCellEditable(bool CanEdit, int32_t OperatorID, int Column) {
  if (!CanEdit) return false;
  switch (Column) {
    case 0:
    case 4: return OperatorID > 0;
    case 1:
    case 2: return true;
    default: return false;
  }
}

bool AccountListed(const THVXReceiverAccount& Account) {
  // The module lookup takes a pointer to a non-const stream, so the const of the account is cast
  // away; nothing is copied.
  auto* info = const_cast<foundation::TMemoryStream*>(&Account.AccountModuleInfo());
  return Account.AccountStatus != receiver::tasDeleted && receiver::IsSupportedModuleName(info);
}

bool IsSMSCallbackModule(const THVXReceiverAccount& Account) {
  auto* info = const_cast<foundation::TMemoryStream*>(&Account.AccountModuleInfo());
  const uint16_t id = receiver::ModuleNameToProductID(info);
  // Just these ids open column 7 and let CommitAccountCallBack store a value.
  return id == 110 || id == 121 || id == 123 || id == 124 || id == 45397;
}

bool AccountCellEditable(const THVXReceiverAccount& Account, int Column) {
  // Must come before the range test, since 7 also lies between 2 and 10 and would otherwise be
  // open for every module.
  if (Column == 7) return IsSMSCallbackModule(Account);
  return Column >= 2 && Column <= 10;
}

const std::vector<TPanelLanguage>& PanelLanguages() {
  // The last number does not follow the position in the list: Bulgarian is the fourteenth entry
  // but carries 16, and 26 does not occur. Find a language by its number, not by its index. The
  // list is built on the first call and lives on, so the returned reference stays valid.
  static const std::vector<TPanelLanguage> languages = {
      {418, "English", 0},     {419, "French", 1},     {420, "Spanish", 2},   {421, "Italian", 3},
      {422, "Swedish", 4},     {423, "Polish", 5},     {424, "Portuguese", 6}, {425, "German", 7},
      {426, "Turkish", 8},     {427, "Hungarian", 9},  {428, "Czech", 10},    {429, "Dutch", 11},
      {430, "Croatian", 12},   {434, "Bulgarian", 16}, {435, "Romanian", 17}, {436, "Slovak", 18},
      {438, "Serbian", 20},    {1519, "Malay", 21},    {1520, "Slovenian", 22}, {1521, "Lithuanian", 23},
      {1522, "Finnish", 24},   {1523, "Estonian", 25}, {1524, "Belgian", 27}, {1525, "Latvian", 28},
      {433, "Russian", 15},    {431, "Greek", 13},     {432, "Hebrew", 14},   {437, "Chinese", 19},
  };
  return languages;
}

// ---- The copies -----------------------------------------------------------------------------

TSettingsLists::TSettingsLists(receiver::TDMHalvionReceiver& DM) : FDM(DM) {}

void TSettingsLists::Fill() {
  receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  ReceiverEvents.Assign(&s.ReceiverEventList());
  for (int i = 0; i < ReceiverEvents.Count(); ++i) {
    receiver::TReceiverEvent* e = ReceiverEvents.GetItem(i);
    // These two events are made visible in the copy whatever the receiver's settings say.
    if (e->ID == 16 || e->ID == 17) e->Visible = true;
  }
  MonitoringAccountNo = s.MonitoringAccountNo;
  FDM.CopyLists(Profiles, Operators, Accounts);
  // The flags may come over set from the live lists; cleared here, they later stand only for edits
  // made on these copies.
  for (int i = 0; i < Profiles.Count(); ++i) {
    Profiles.GetItem(i)->SetChanged(false);
    Profiles.GetItem(i)->Highlighted = false;
  }
  for (int i = 0; i < Operators.Count(); ++i) Operators.GetItem(i)->SetChanged(false);
  for (int i = 0; i < Accounts.Count(); ++i) Accounts.GetItem(i)->SetChanged(false);
  // The sets belong to the former copies. Ids left in them would make Changed report edits that
  // the new copies do not have.
  FAddedOperators.clear();
  FAddedProfiles.clear();
  FEditedAccounts.clear();
}

bool TSettingsLists::Changed() const {
  // The monitoring account has no flag and is compared with the live setting. An added row counts
  // as a change by its id alone, until it is applied or deleted again.
  return ReceiverEvents.GetItemChanged() || MonitoringAccountNo != FDM.HVXReceiverSettings()->MonitoringAccountNo ||
         Profiles.GetItemChanged() || !FAddedProfiles.empty() || Operators.GetItemChanged() ||
         !FAddedOperators.empty() || !FEditedAccounts.empty();
}

// ---- Receiver events ----------------------------------------------------------------------

void TSettingsLists::SetEventReported(receiver::TReceiverEvent& Event, bool Reported) {
  if (Event.Editable) Event.SetReported(Reported);
}

void TSettingsLists::SetEventCode(receiver::TReceiverEvent& Event, const std::string& Text) {
  // What is stored is three hexadecimal digits in any case; a text that cannot be read as such
  // stores "000" without a message.
  if (Event.Editable) Event.SetReportCID(NormalizeReportCID(Text));
}

// ---- Security profiles -----------------------------------------------------------------------

void TSettingsLists::CommitProfileText(THVXReceiverProfile& Profile, int Column, const std::string& Text) {
  // A closed cell keeps its value and no message is shown.
  if (!ProfileCellEditable(Profile.ProfileID(), Column)) return;
  const std::optional<uint32_t> number = ProfileNumber(Text);
  switch (Column) {
    case 1: Profile.SetProfileName(Text); break;
    case 2:
    case 4: {
      const bool polling = Column == 2;
      // Not a number: the polling time stays; the retry delay becomes 0 (and is refused).
      if (!number && polling) return;
      if (polling)
        Profile.SetPollingInterval(number.value_or(0));
      else
        Profile.SetPollingRetryTimeOut(number.value_or(0));
      // The value is already stored when it is checked. A refused one, such as 10 seconds,
      // therefore stays in the profile after the message, and FirstInvalidProfile finds it again
      // later.
      const receiver::HRESULT valid = polling ? Profile.ValidatePollingTime(Profile.PollingInterval())
                                    : Profile.ValidatePollingRetryTimeOut(Profile.PollingRetryTimeOut());
      if (valid != 0) {
        Say(polling ? foundation::TranslateConst(241, "Module polling time must be at least 20s and at max 24h.")
                    : foundation::TranslateConst(2177, "Polling retry delay must be at least 20s and at max 24h."),
            kListInformation);
        return;
      }
      break;
    }
    // A text that is no number sets 0 here, and AdjustSupervision then has the last word on the
    // time.
    case 5: Profile.SetSupervisionTimeOut(number.value_or(0)); break;
    case 6:
      // An unchanged delay ends here, so it neither shows a message nor marks the profile as
      // changed.
      if (!number || *number == Profile.EventTimeOut()) return;
      // One byte in the driver: a delay the check refuses is never stored.
      if (Profile.ValidateEventTimeOut(*number) != 0) {
        Say(foundation::TranslateConst(2250, "Event retry delay must be at least 5s and at max 24h."), kListInformation);
        return;
      }
      Profile.SetEventTimeOut(static_cast<uint8_t>(*number));
      break;
    case 3:
    case 7: {
      // The value -1 stands for a text that is no number, so that the range check refuses it like
      // any other value outside 1 to 255. What passes fits the byte it is cast to.
      const int64_t value = number ? static_cast<int64_t>(*number) : -1;
      if (THVXReceiverProfile::ValidateRetryValue(value) != 0) {
        Say(Column == 3 ? foundation::TranslateConst(242, "Module polling retries value must be between 1 and 255.")
                        : foundation::TranslateConst(245, "Module event retries value must be between 1 and 255."),
            kListInformation);
        return;
      }
      if (Column == 3)
        Profile.SetPollingRetries(static_cast<uint8_t>(value));
      else
        Profile.SetEventRetries(static_cast<uint8_t>(value));
      break;
    }
    default: return;
  }
  // Reached only by accepted edits, a new name included. It also sets the warning back to false
  // when nothing was raised, while a refused edit leaves the earlier answer standing.
  SupervisionWarning = AdjustSupervision(Profile);
}

void TSettingsLists::CommitProfileUnit(THVXReceiverProfile& Profile, int Column, receiver::TTimeUnit Unit) {
  if (!ProfileCellEditable(Profile.ProfileID(), Column)) return;
  switch (Column) {
    case 2:
      if (Unit == Profile.PollingTimeUnit()) return;
      // The unit is set before the check because the same number means another time under it: 20
      // is allowed in seconds but not in hours. A refused unit stays set, as a refused number does
      // in CommitProfileText.
      Profile.SetPollingTimeUnit(Unit);
      if (Profile.ValidatePollingTime(Profile.PollingInterval()) != 0) {
        Say(foundation::TranslateConst(241, "Module polling time must be at least 20s and at max 24h."), kListInformation);
        return;
      }
      break;
    case 4:
      if (Unit == Profile.PollingRetryTimeUnit()) return;
      Profile.SetPollingRetryTimeUnit(Unit);
      if (Profile.ValidatePollingRetryTimeOut(Profile.PollingRetryTimeOut()) != 0) {
        Say(foundation::TranslateConst(2177, "Polling retry delay must be at least 20s and at max 24h."), kListInformation);
        return;
      }
      break;
    case 5:
      if (Unit == Profile.SupervisionTimeUnit()) return;
      Profile.SetSupervisionTimeUnit(Unit);
      break;
    case 6: {
      if (Unit == Profile.EventTimeoutUnit()) return;
      // Only the change to seconds converts the number, which must still fit the driver's byte: 3
      // minutes become 180, while 5 minutes would be 300 and are refused with the old unit kept.
      // Towards larger units nothing is converted here.
      if (Unit == receiver::tuSecond) {
        // Has to run before SetEventTimeoutUnit, because it reads the number in the old unit.
        const int64_t seconds =
            THVXReceiverProfile::ConvertTimeUnitToSeconds(Profile.EventTimeOut(), Profile.EventTimeoutUnit());
        if (seconds > receiver::kMaxEventTimeOutSeconds) {
          Say(foundation::TranslateConst(2250, "Event retry delay must be at least 5s and at max 24h."), kListInformation);
          return;
        }
        Profile.SetEventTimeOut(static_cast<uint8_t>(seconds));
      }
      Profile.SetEventTimeoutUnit(Unit);
      if (Profile.ValidateEventTimeOut(Profile.EventTimeOut()) != 0) {
        Say(foundation::TranslateConst(2250, "Event retry delay must be at least 5s and at max 24h."), kListInformation);
        return;
      }
      break;
    }
    default: return;
  }
  SupervisionWarning = AdjustSupervision(Profile);
}

THVXReceiverProfile* TSettingsLists::AddProfile() {
  const int id = Profiles.GetNextAvailableProfileID();
  // A negative id means that no number is free for another profile.
  if (id < 0) {
    Say(foundation::TranslateConst(246, "You have reach the maximum number of security profiles that can be created."),
        kListInformation);
    return nullptr;
  }
  auto profile = std::make_unique<THVXReceiverProfile>();
  profile->SetProfileID(static_cast<uint8_t>(id));
  profile->ProfileType = receiver::spCustom;
  profile->SetProfileName(foundation::TranslateConst(1440, "Custom"));
  // No units are set here, so these times count in the units a new profile starts with.
  profile->SetPollingInterval(20);
  profile->SetPollingRetries(3);
  profile->SetPollingRetryTimeOut(20);
  profile->SetSupervisionTimeOut(80);
  profile->SetEventTimeOut(20);
  profile->SetEventRetries(3);
  // Taken before the move, which empties the unique_ptr. The list owns the profile afterwards, and
  // the caller gets only a borrowed pointer.
  THVXReceiverProfile* added = profile.get();
  Profiles.Add(std::move(profile));
  FAddedProfiles.insert(id);
  return added;
}

void TSettingsLists::ResetProfile(THVXReceiverProfile& Profile) {
  // The question is asked only when accounts use the profile; otherwise it is reset straight away.
  if (Profile.AccountsCount > 0 &&
      !Ask(foundation::TranslateConst(247, "Reset to default a security profile that applies to registered accounts?")))
    return;
  Profile.ResetToDefault();
}

bool TSettingsLists::DeleteProfile(int32_t ProfileID) {
  THVXReceiverProfile* profile = nullptr;
  for (int i = 0; i < Profiles.Count(); ++i)
    if (Profiles.GetItem(i)->ProfileID() == ProfileID) profile = Profiles.GetItem(i);
  // An unknown id ends without a message. The refusals below come before the question, so the user
  // is not asked about a deletion that cannot happen.
  if (!profile) return false;
  if (ProfileID <= receiver::kLastBuiltInProfile) {
    Say(foundation::TranslateConst(248, "Cannot delete a default security profile"), kListInformation);
    return false;
  }
  if (profile->AccountsCount > 0) {
    Say(foundation::TranslateConst(249, "Cannot delete a security profile that has registered accounts"), kListInformation);
    return false;
  }
  if (!Ask(foundation::TranslateConst(250, "Delete security profile?"))) return false;
  // The list owned the profile, so the pointer found above must not be used after this. If the
  // copy cannot be removed, the data module is not touched.
  if (Profiles.DeleteItem(ProfileID) < 0) return false;
  // A profile added in this dialog exists nowhere else yet.
  if (FAddedProfiles.erase(ProfileID) == 0) FDM.DeleteSecurityProfile(ProfileID);
  return true;
}

// Returns the first offender in list order, or null when there is none. It tests the two times
// that the Commit methods store even after refusing them.
THVXReceiverProfile* TSettingsLists::FirstInvalidProfile() const {
  for (int i = 0; i < Profiles.Count(); ++i) {
    THVXReceiverProfile* p = Profiles.GetItem(i);
    // Both of its times are closed to editing, so the user could not correct them.
    if (p->ProfileID() == kDriverOnlyProfile) continue;
    if (p->ValidatePollingTime(p->PollingInterval()) != 0 ||
        p->ValidatePollingRetryTimeOut(p->PollingRetryTimeOut()) != 0)
      return p;
  }
  return nullptr;
}

// ---- Operators --------------------------------------------------------------------------------

bool TSettingsLists::CanEdit(const THVXReceiverOperator& Operator) const {
  return CanEditOperator(FDM.CurrentOperatorID(), static_cast<receiver::TOperatorGroup>(FDM.GetCurrentOperatorGroup()),
                         Operator);
}

void TSettingsLists::CommitOperatorEnabled(THVXReceiverOperator& Operator, bool Enabled) {
  if (OperatorCellEditable(CanEdit(Operator), Operator.OperatorID, 0)) Operator.SetEnabled(Enabled);
}

void TSettingsLists::CommitOperatorFullName(THVXReceiverOperator& Operator, const std::string& Text) {
  if (OperatorCellEditable(CanEdit(Operator), Operator.OperatorID, 1)) Operator.SetFullName(Text);
}

void TSettingsLists::CommitOperatorLoginName(THVXReceiverOperator& Operator, const std::string& Text) {
  if (!OperatorCellEditable(CanEdit(Operator), Operator.OperatorID, 2)) return;
  // Cleared first so that the operator's own former name does not count as taken. After a refusal
  // the name stays empty, and ValidateOperators reports it.
  Operator.SetUserName("");
  // Cut before the comparison, so that two long names which become equal only by the cut are still
  // found.
  const std::string name = Operators.ValidateUniqueName(FirstCharacters(Text, receiver::kOperatorUserNameMax));
  if (name.empty()) {
    Say(foundation::TranslateConst(1419, "Operator already exists"), kListInformation);
    return;
  }
  Operator.SetUserName(name);
}

void TSettingsLists::CommitOperatorLevel(THVXReceiverOperator& Operator, receiver::TOperatorGroup Group,
                                         const std::vector<THVXReceiverOperator*>& Selected) {
  // If the edited operator itself is closed, the rest of the selection does not change either.
  if (!OperatorCellEditable(CanEdit(Operator), Operator.OperatorID, 4)) return;
  // Each selected operator is checked on its own: a selection never carries rights.
  std::vector<THVXReceiverOperator*> editable;
  // An administrator with id 3 who changes a guest's level while guest 5 and administrator 4 are
  // also selected changes guest 5 too, but leaves 4 as it was.
  for (THVXReceiverOperator* other : Selected)
    if (other && other != &Operator && OperatorCellEditable(CanEdit(*other), other->OperatorID, 4))
      editable.push_back(other);
  Operator.SetGroup(Group);
  for (THVXReceiverOperator* other : editable) other->SetGroup(Group);
}

THVXReceiverOperator* TSettingsLists::AddOperator() {
  const int id = Operators.GetNextOperatorID();
  if (id < 0) {
    Say(foundation::TranslateConst(255, "You have reach the maximum number of operators that can be created."), kListInformation);
    return nullptr;
  }
  // The new operator gets neither a login name nor a password here; ValidateOperators asks for
  // both before it accepts the list.
  auto op = std::make_unique<THVXReceiverOperator>();
  op->OperatorID = id;
  op->SetGroup(receiver::ogGuest);
  op->SetEnabled(true);
  THVXReceiverOperator* added = op.get();
  Operators.Add(std::move(op));
  FAddedOperators.insert(id);
  return added;
}

bool TSettingsLists::DeleteOperator(int32_t OperatorID) {
  // Covers the built-in administrator, whose id is 0.
  if (OperatorID <= 0) {
    Say(foundation::TranslateConst(256, "Cannot delete a default operator"), kListInformation);
    return false;
  }
  if (OperatorID == FDM.CurrentOperatorID()) {
    Say(foundation::TranslateConst(257, "Cannot delete currently logged in operator"), kListInformation);
    return false;
  }
  if (!Ask(foundation::TranslateConst(258, "Delete operator?"))) return false;
  if (Operators.DeleteItem(OperatorID) < 0) return false;
  // The erase answers and forgets in one step: 1 means the operator was added here and is unknown
  // to the data module, 0 means the deletion must be passed on.
  if (FAddedOperators.erase(OperatorID) == 0) FDM.DeleteOperator(OperatorID);
  return true;
}

// An empty result means that all operators pass. Otherwise it describes the first one that fails,
// and InvalidOperatorID holds its id.
std::string TSettingsLists::ValidateOperators() const {
  // Reset to -1 on each call, so an id from an earlier check cannot linger. The cast is needed
  // because the method is const.
  const_cast<TSettingsLists*>(this)->InvalidOperatorID = -1;
  for (int i = 0; i < Operators.Count(); ++i) {
    const THVXReceiverOperator& op = *Operators.GetItem(i);
    // The built-in administrator by its id, wherever the list's order puts it.
    if (op.OperatorID == 0) continue;
    std::string message;
    if (op.UserName().empty())
      message = foundation::TranslateConst(1935, "Please enter a valid login name");
    else if (op.Password().empty())
      message = foundation::TranslateConst(1936, "Please enter a valid password");
    else
      continue;
    const_cast<TSettingsLists*>(this)->InvalidOperatorID = op.OperatorID;
    // The number shown is one higher than the id: id 4 appears as "Operator #5", while
    // InvalidOperatorID keeps 4.
    return message + " [" + foundation::TranslateConst(1937, "Operator #") + std::to_string(op.OperatorID + 1) + "]";
  }
  return {};
}

// ---- Accounts -----------------------------------------------------------------------------------

void TSettingsLists::CommitAccountControl(THVXReceiverAccount& Account, bool Enabled) {
  Account.SetPanelControlEnabled(Enabled);
  // ApplyLists sends only accounts whose id is in this set. It holds an id once, however many
  // cells of the account are edited.
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
}

void TSettingsLists::CommitAccountLevel(THVXReceiverAccount& Account, receiver::TPanelSecurityGroup Level,
                                        const std::vector<THVXReceiverAccount*>& Selected) {
  Account.SetPanelSecurityLevel(Level);
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
  // The selection may hold null entries, which are skipped, and the edited account itself, which
  // just gets the same level twice.
  for (THVXReceiverAccount* other : Selected) {
    if (!other) continue;
    other->SetPanelSecurityLevel(Level);
    if (other->Changed()) FEditedAccounts.insert(other->AccountID());
  }
}

void TSettingsLists::CommitAccountPort(THVXReceiverAccount& Account, const std::string& Text) {
  // Outside 1-65535 the port changes nothing, as a text that is no number.
  const std::optional<int64_t> port = ReadWholeNumber(Text, kPortMin, kPortMax);
  if (!port) return;
  // The hook may be unset and its text may be no number; in both cases there is no reporting port
  // to collide with.
  const std::optional<int64_t> reporting =
      InputIPPortText ? ReadWholeNumber(InputIPPortText(), kPortMin, kPortMax) : std::nullopt;
  // If reporting uses 5000, entering 5000 shows the message and the account keeps its former port.
  if (reporting && *reporting == *port) {
    Say(foundation::TranslateConst(1476, "IP Port") + " (" + std::to_string(*port) + ") " +
            foundation::TranslateConst(1474, "is already used for IP reporting.") + "\r" + foundation::TranslateConst(1475, "Please select another IP Port."),
        kListError);
    return;
  }
  Account.SetPanelIPPort(static_cast<uint16_t>(*port));
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
}

void TSettingsLists::CommitAccountCallBack(THVXReceiverAccount& Account, bool Use) {
  if (!IsSMSCallbackModule(Account)) return;
  Account.SetUseCallBack(Use);
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
  // The setting is already stored and stays so; the message only tells the user what is still
  // needed. Without the hook no warning appears.
  if (Account.UseCallBack() && SMSReportingEnabled && !SMSReportingEnabled())
    Say(foundation::TranslateConst(1470, "The SMS callback feature requires to have a GSM/GPRS modem connected to your computer.") +
            "\r" +
            foundation::TranslateConst(1471,
                     "Please go to /Settings/Input and then configure and enable the GSM/GPRS SMS reporting feature."),
        kListWarning);
}

// Takes only the plain text columns: password (5), user code (6), phone number (8) and label (10).
// The others return before the account can be marked as edited.
void TSettingsLists::CommitAccountText(THVXReceiverAccount& Account, int Column, const std::string& Text) {
  switch (Column) {
    case 5: Account.SetPanelIPPassword(Text); break;
    case 6: Account.SetPanelUserCode(Text); break;
    case 8: Account.SetAccountLastPhoneNumber(Text); break;
    case 10: Account.SetAccountLabel(Text); break;
    default: return;
  }
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
}

void TSettingsLists::CommitAccountLanguage(THVXReceiverAccount& Account, int32_t LanguageID) {
  Account.SetLanguageID(LanguageID);
  if (Account.Changed()) FEditedAccounts.insert(Account.AccountID());
}

// ---- Apply ------------------------------------------------------------------------------------------

void TSettingsLists::ApplyMonitoringAccount() { FDM.HVXReceiverSettings()->MonitoringAccountNo = MonitoringAccountNo; }

// The whole event list is handed over, not only the edited events.
void TSettingsLists::ApplyReceiverEvents() { FDM.HVXReceiverSettings()->ReceiverEventList().Assign(&ReceiverEvents); }

bool TSettingsLists::ApplyLists() {
  bool ok = true;
  // Each list has its own try block, so a profile save that throws still lets the operators and
  // accounts be saved.
  try {
    // Profiles: the edited and the added ones; the accounts count stays the data module's.
    std::vector<const THVXReceiverProfile*> profiles;
    for (int i = 0; i < Profiles.Count(); ++i) {
      const THVXReceiverProfile* copy = Profiles.GetItem(i);
      if (copy->Changed() || FAddedProfiles.count(copy->ProfileID()) != 0) profiles.push_back(copy);
    }
    // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
    // skip this save. The two saves below do the same.
    if (!profiles.empty()) ok = FDM.ApplyEditedProfiles(profiles) == 0 && ok;
  } catch (const std::exception&) {
    ok = false;
  }
  try {
    // The operators are the main thread's; their save mails new operators (not under the
    // lists' lock).
    receiver::THVXReceiverOperatorList& operators = *FDM.HVXReceiverOperatorList();
    bool anyOperator = false;
    for (int i = 0; i < Operators.Count(); ++i) {
      const THVXReceiverOperator& copy = *Operators.GetItem(i);
      // An added operator goes along even if its changed flag is not set, since the live list does
      // not have it yet.
      if (!copy.Changed() && FAddedOperators.count(copy.OperatorID) == 0) continue;
      anyOperator = true;
      // A known operator is overwritten in place, so its object stays the same; an unknown one
      // becomes a new object owned by the live list.
      if (THVXReceiverOperator* own = operators.GetOperator(copy.OperatorID)) {
        own->Assign(copy);
      } else {
        auto added = std::make_unique<THVXReceiverOperator>();
        added->Assign(copy);
        operators.Add(std::move(added));
      }
    }
    // Saved once, after all copies have been merged into the live list.
    if (anyOperator) ok = FDM.SaveOperatorsToDB() == 0 && ok;
  } catch (const std::exception&) {
    ok = false;
  }
  // Only the panel settings of the edited accounts, all in one transaction.
  std::vector<const THVXReceiverAccount*> edited;
  // An id whose account is no longer among the copies gives null and is left out.
  for (int32_t id : FEditedAccounts)
    if (const THVXReceiverAccount* copy = Accounts.GetAccount(id); copy && copy->Changed()) edited.push_back(copy);
  if (!edited.empty()) ok = FDM.ApplyAccountPanelSettings(edited) == 0 && ok;
  // After any failure all flags and sets stay, so the next call sends everything again, including
  // the lists that were saved this time.
  if (ok) {
    for (int i = 0; i < Profiles.Count(); ++i) Profiles.GetItem(i)->SetChanged(false);
    for (int i = 0; i < Operators.Count(); ++i) Operators.GetItem(i)->SetChanged(false);
    for (int32_t id : FEditedAccounts)
      if (THVXReceiverAccount* edited = Accounts.GetAccount(id)) edited->SetChanged(false);
    FAddedProfiles.clear();
    FAddedOperators.clear();
    FEditedAccounts.clear();
  }
  return ok;
}

}  // namespace forms
