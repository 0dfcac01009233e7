/*
 * Holds the values of panel users and the rules for changing them, together with the list that
 * finds and copies those users. A marking setter compares the new value with the stored one and
 * marks the user on a difference, and that mark travels up through the owners. Assign runs from
 * the base class down, and each level takes its own part when the source has that class too.
 * Option and permission groups belong to their user and are assigned in place. TUserChangesHeld
 * puts a note in the place of each user's owner during a bulk change and passes on one report per
 * changed user when it ends.
 */
#include "panel/items/panel_users.h"

#include "foundation/cached_cast.h"
#include "foundation/errors.h"
#include "panel/items/areas.h"
#include "panel/items/doors.h"
#include "panel/items/item_list_stream.h"
#include "panel/options/owned_lists.h"

namespace panel {

// The order of the properties is the order in the stream, so moving an entry changes the stream.
// The LCD label is not published.
NX_DEFINE_CLASS(TPanelUser, NX_PROP_RW(UserNo, UserNo, SetUserNo), NX_PROP_RW(UserLabel, UserLabel, SetUserLabel),
                NX_PROP_RW(UserCode, UserCode, SetUserCode), NX_PROP_RW(UserType, UserType, SetUserType),
                NX_PROP_RW(UserLoginName, UserLoginName, SetUserLoginName),
                NX_PROP_RW(UserLoginPassword, UserLoginPassword, SetUserLoginPassword),
                NX_PROP_RW(UserCodeLength, UserCodeLength, SetUserCodeLength))
NX_DEFINE_CLASS(TRegularUser, NX_PROP_RW(FirstName, FirstName, SetFirstName),
                NX_PROP_RW(LastName, LastName, SetLastName), NX_PROP_RW(UserSection, UserSection, SetUserSection))
NX_DEFINE_CLASS(TSystemMaster)
NX_DEFINE_CLASS(TKRNUser, NX_PROP_RW(UserCardAccessSerial, UserCardAccessSerial, SetUserCardAccessSerial))
HRVS_OPTION_TABLE(TOLAUser, HRVS_OLA_USER_REMOTE)
HRVS_OPTION_FIELD_OPS(TOLAUser, HRVS_OLA_USER_REMOTE)
NX_DEFINE_CLASS(TKRNSystemMaster,
                NX_PROP_RW(SystemMasterCardAccessSerial, SystemMasterCardAccessSerial, SetSystemMasterCardAccessSerial))
HRVS_OPTION_TABLE(TOLASystemMaster, HRVS_OLA_USER_REMOTE)
HRVS_OPTION_FIELD_OPS(TOLASystemMaster, HRVS_OLA_USER_REMOTE)
NX_DEFINE_CLASS(TMGUser)
NX_DEFINE_CLASS(TWQSystemMaster)
HRVS_OPTION_DEFINE(TWQ1550CodeOptions, HRVS_WQ1550_CODE_OPTIONS)
NX_DEFINE_CLASS(TWQ1550User)
NX_DEFINE_CLASS(TWQ1550SystemMaster)
HRVS_OPTION_TABLE(TMGInstaller, HRVS_MG_INSTALLER)
HRVS_OPTION_FIELD_OPS(TMGInstaller, HRVS_MG_INSTALLER)
NX_DEFINE_CLASS(TUserlist)

namespace {

// A value of the full width or more comes back whole and is never cut. That test also keeps width
// - size, which is unsigned, from wrapping round. "42" at width 5 gives "00042".
std::string ZeroPadded(const std::string& value, size_t width) {
  return value.size() >= width ? value : std::string(width - value.size(), '0') + value;
}

// Stores a different group and marks the holder.
template <class G>
void TakeUserGroup(foundation::THalvionObject& Holder, G& Held, const G* Value) {
  if (TakeIfDifferent(Held, Value)) Holder.SetChanged(true);
}

}  // namespace

// ---- TPanelUser ----------------------------------------------------------------------------------

void TPanelUser::SetUserLabel(const std::u16string& Value) {
  if (StoreTrimmedText(FUserLabel, Value)) SetChanged(true);
}

void TPanelUser::SetUserCode(const std::string& Value) {
  // Compares the raw value with the stored, filled form. With "123412" stored, "1234" is not equal
  // and goes on to be stored and marked again.
  if (Value == FUserCode) return;
  // The code itself stays out of the message: it is a secret.
  if (Value.size() > kUserCodeWidth) throw foundation::EConvertError("A user code has at most six characters");
  // Starting from six blanks gives the stored code its fixed width, so places 5 and 6 can be read
  // below for a value of any length, the empty one included.
  std::string code(kUserCodeWidth, ' ');
  code.replace(0, Value.size(), Value);
  // With ucl4Digits, "1234" becomes "1234" and two blanks, then "123412". "12345" has a character
  // in place 5 and keeps its blank in place 6. An empty code copies blanks onto blanks and stays
  // six blanks.
  if (FUserCodeLength != uclFlexible && code[4] == ' ' && code[5] == ' ') {
    code[4] = code[0];
    code[5] = code[1];
  }
  FUserCode = std::move(code);
  // This call is virtual and the masters answer it differently: TKRNSystemMaster acts on it while
  // it is not used, and TWQSystemMaster and TWQ1550SystemMaster ignore it because they are used
  // from construction.
  SetUsed(true);
  SetChanged(true);
}

void TPanelUser::SetUserType(TUserType Value) {
  if (StoreIfDifferent(FUserType, Value)) SetChanged(true);
}

void TPanelUser::SetUserLoginName(const std::u16string& Value) {
  if (StoreIfDifferent(FUserLoginName, Value)) SetChanged(true);
}

void TPanelUser::SetUserLoginPassword(const std::u16string& Value) {
  if (StoreIfDifferent(FUserLoginPassword, Value)) SetChanged(true);
}

// The stored code is not filled again or stripped when the length changes. The length must
// therefore be set before the code if the code is to follow it: "1234" stored under ucl4Digits
// stays "123412" after a change to uclFlexible.
void TPanelUser::SetUserCodeLength(TUserCodeLength Value) {
  if (StoreIfDifferent(FUserCodeLength, Value)) SetChanged(true);
}

// When the two labels differ only in what TrimBlanks removes, the stored one keeps its own blanks.
void TPanelUser::SetLCDUserLabel(const foundation::AnsiString& Value) {
  if (TrimBlanks(FLCDUserLabel.view()) != TrimBlanks(Value.view())) FLCDUserLabel = Value;
}

void TPanelUser::SetLCDUserLabel(std::string_view Value) {
  // Into the room the label has: a user's labels are all of one length.
  const std::string_view kept = FLCDUserLabel.view();
  // The plain comparison comes first, so an identical label is settled without trimming either
  // side. The assignment reuses the string's buffer when its capacity is enough.
  if (kept != Value && TrimBlanks(kept) != TrimBlanks(Value)) FLCDUserLabel.str().assign(Value);
}

void TPanelUser::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // Users of a list are nearly all of one class: the class last proved is checked first.
  static foundation::TCastCache seen;
  // A source of another class is no error: the base part has been copied by then, and the rest of
  // this user stays as it was.
  const auto* source = foundation::CachedDownCast<const TPanelUser>(&Source, seen);
  if (!source) return;
  // The number goes through its virtual setter, so an override takes part. The fields below are
  // copied directly, which avoids the marks and also keeps the code exactly as stored, without a
  // new fill under this user's code length.
  SetUserNo(source->UserNo());
  FUserLabel = source->FUserLabel;
  FLCDUserLabel = source->FLCDUserLabel;
  FUserCode = source->FUserCode;
  FUserType = source->FUserType;
  FUserLoginName = source->FUserLoginName;
  FUserLoginPassword = source->FUserLoginPassword;
  FUserCodeLength = source->FUserCodeLength;
}

bool TPanelUser::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  // A source that is null or no panel user gives a null pointer here, and the answer is then false
  // unless the base class has already found a difference.
  const auto* source = dynamic_cast<const TPanelUser*>(Source);
  // The LCD label is not compared, so a difference in it alone does not count.
  return source && (source->UserNo() != UserNo() || source->FUserLabel != FUserLabel ||
                    source->FUserCode != FUserCode || source->FUserType != FUserType ||
                    source->FUserLoginName != FUserLoginName || source->FUserLoginPassword != FUserLoginPassword ||
                    source->FUserCodeLength != FUserCodeLength);
}

// ---- TRegularUser --------------------------------------------------------------------------------

void TRegularUser::SetFirstName(const std::u16string& Value) {
  if (StoreTrimmedText(FFirstName, Value)) SetChanged(true);
}

void TRegularUser::SetLastName(const std::u16string& Value) {
  if (StoreTrimmedText(FLastName, Value)) SetChanged(true);
}

void TRegularUser::SetUserSection(const std::u16string& Value) {
  if (StoreIfDifferent(FUserSection, Value)) SetChanged(true);
}

void TRegularUser::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // Users of a list are nearly all of one class: the class last proved is checked first.
  static foundation::TCastCache seen;
  const auto* source = foundation::CachedDownCast<const TRegularUser>(&Source, seen);
  // A TMGInstaller, for instance, is a panel user but no regular user: its number, code and other
  // common fields have been taken, and the three names here stay.
  if (!source) return;
  FFirstName = source->FFirstName;
  FLastName = source->FLastName;
  FUserSection = source->FUserSection;
}

// ---- Card serials --------------------------------------------------------------------------------

std::string TUserCardSerial::Text() const { return ZeroPadded(Family, 3) + ":" + ZeroPadded(Number, 5); }

// The family is not cut, whatever its length, while the number is limited to five characters.
// "12:345" gives "12" and "345", and the zeros are added when the parts are stored or shown.
void TUserCardSerial::Split(const std::string& Text, std::string& Family, std::string& Number) {
  const size_t colon = Text.find(':');
  if (colon == std::string::npos) {
    Family = "000";
    Number = Text.substr(0, 5);
  } else {
    Family = Text.substr(0, colon);
    // With the colon as the last character, colon + 1 equals the size, which substr accepts: the
    // number is then empty and is stored as "00000".
    Number = Text.substr(colon + 1, 5);
  }
}

// Works for users and masters alike. Part must refer to a member of Card, because the test for ten
// zeros reads the new value through Card.
void StoreUserCardPart(TPanelUser& User, TUserCardSerial& Card, std::string& Part, size_t Width,
                       const std::string& Value) {
  // Stored parts are padded, so "12" does not match a stored "012" and is stored and marked, while
  // "012" itself ends here.
  if (Value == Part) return;
  // ZeroPadded into the part's own room: a fill sets two parts of every user.
  if (Value.size() >= Width) {
    // A value wider than Width is kept whole.
    Part = Value;
  } else {
    // Overwriting Part cannot destroy Value: if both were the same string, they would have
    // compared equal above. "42" at width 5 becomes three zeros, then "00042".
    Part.assign(Width - Value.size(), '0');
    Part += Value;
  }
  // Ten zeros, although an ordinary card is eight characters: every change of an ordinary
  // card part thus sets the user used.
  const auto zeros = [](const std::string& Text) { return Text.find_first_not_of('0') == std::string::npos; };
  // "000" and "00000" make eight characters, so even a card set back to zeros sets the user used.
  // A family of "00000" with a number of "00000" makes ten and leaves the flag alone.
  if (Card.Family.size() + Card.Number.size() != 10 || !zeros(Card.Family) || !zeros(Card.Number)) User.SetUsed(true);
  User.SetChanged(true);
}

// ---- TKRNUser ------------------------------------------------------------------------------------

TKRNUser::TKRNUser()
    : FAccessPermission(std::make_unique<TPanelAccessPermission>(this)),
      FAlarmPermission(std::make_unique<TKRNAlarmPermission>(this)) {}

TKRNUser::~TKRNUser() = default;

void TKRNUser::SetAccessPermission(const TPanelAccessPermission* Value) {
  TakeUserGroup(*this, *FAccessPermission, Value);
}

void TKRNUser::SetAlarmPermission(const TKRNAlarmPermission* Value) { TakeUserGroup(*this, *FAlarmPermission, Value); }

// "12:345" ends up as family "012" and number "00345". Each part is compared and marked on its
// own, so a new card can mark the user twice.
void TKRNUser::SetUserCardAccessSerial(const std::string& Value) {
  std::string family, number;
  TUserCardSerial::Split(Value, family, number);
  SetUserCardAccessSerialNO(number);
  SetUserCardAccessSerialNOFamilly(family);
}

void TKRNUser::SetUserCardAccessSerialNOFamilly(const std::string& Value) {
  StoreUserCardPart(*this, FCard, FCard.Family, 3, Value);
}

void TKRNUser::SetUserCardAccessSerialNO(const std::string& Value) {
  StoreUserCardPart(*this, FCard, FCard.Number, 5, Value);
}

// Both groups get copies of the handler and the base class gets the original. The move must stay
// last, or the groups would receive a moved-from handler.
void TKRNUser::SetOnChanged(foundation::TNotifyEvent Handler) {
  FAccessPermission->SetOnChanged(Handler);
  FAlarmPermission->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNUser::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNUser*>(&Source);
  if (!source) return;
  // The values are copied into the groups this user already has. The groups keep this user as
  // owner, and references obtained from AccessPermission and AlarmPermission stay valid.
  FAccessPermission->Assign(*source->FAccessPermission);
  FAlarmPermission->Assign(*source->FAlarmPermission);
  FCard = source->FCard;
}

void TOLAUser::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // From a plain TKRNUser, an OLA user takes the permissions and the card through the base class,
  // and its own remote serial and pattern number stay.
  if (const auto* source = dynamic_cast<const TOLAUser*>(&Source)) AssignFields(*source);
}

// The remote fields take no part in the comparison.
bool TOLAUser::IsDifferent(const foundation::THalvionObject* Source) const { return inherited::IsDifferent(Source); }

// ---- TKRNSystemMaster ----------------------------------------------------------------------------

namespace {

// The constructor and SetAccessControlOption both call this, so the two ways share one set of
// values. Assign does not call it and copies the source's group as it stands.
void ForceMasterAccessValues(TAccessControlOptions& Options) {
  Options.SetAccess_Control_Enabled(true);
  Options.SetCan_Disarm_On_Access(true);
  Options.SetTolerence_Window(true);
  Options.SetPIN_On_Schedule(false);
  Options.SetCard_And_PIN_Disarm(true);
}

}  // namespace

// The defaults are set before the constructor that takes an owner calls SetOwner, because that one
// delegates to this one first.
TKRNSystemMaster::TKRNSystemMaster()
    : FAccessControlOption(std::make_unique<TAccessControlOptions>(this)),
      FSystemMasterCodeOptions(std::make_unique<TKRNCodeOptions>(this)) {
  for (int area = 0; area < 8; ++area) FSystemMasterPartitions.Include(static_cast<TUserPartition>(area));
  ForceMasterAccessValues(*FAccessControlOption);
  TKRNCodeOptions& options = *FSystemMasterCodeOptions;
  options.SetStay_Instant(true);
  options.SetKeypad_Follows_Code_Assignment(true);
  options.SetMasterFeature(TMasterFeature::uFullMaster);
  options.SetDuress(false);
  options.SetArm_Only(false);
  options.SetForce_Arming(true);
  options.SetBypass(true);
}

TKRNSystemMaster::~TKRNSystemMaster() = default;

void TKRNSystemMaster::SetAccessControlOption(TAccessControlOptions* Value) {
  // The comparison runs before the forcing. A group that differs just in a forced value therefore
  // passes, is forced back to the master's value, and the master is still marked.
  if (!Value || Value == FAccessControlOption.get() || !FAccessControlOption->IsDifferent(Value)) return;
  // Forcing the caller's group before the copy lets the owned group receive the final values in
  // one Assign.
  ForceMasterAccessValues(*Value);
  FAccessControlOption->Assign(*Value);
  SetChanged(true);
}

void TKRNSystemMaster::SetSystemMasterCardAccessSerial(const std::string& Value) {
  std::string family, number;
  TUserCardSerial::Split(Value, family, number);
  SetSystemMasterCardAccessSerialNO(number);
  SetSystemMasterCardAccessSerialNOFamilly(family);
}

void TKRNSystemMaster::SetSystemMasterCardAccessSerialNOFamilly(const std::string& Value) {
  StoreUserCardPart(*this, FCard, FCard.Family, 3, Value);
}

void TKRNSystemMaster::SetSystemMasterCardAccessSerialNO(const std::string& Value) {
  StoreUserCardPart(*this, FCard, FCard.Number, 5, Value);
}

void TKRNSystemMaster::SetUsed(bool Value) {
  // SetUserCode and StoreUserCardPart call this with true, so a new code or card can make a master
  // used. A later false is then ignored.
  if (!Used()) inherited::SetUsed(Value);
}

// The two groups come before the move of the handler for the same reason as in TKRNUser.
void TKRNSystemMaster::SetOnChanged(foundation::TNotifyEvent Handler) {
  FAccessControlOption->SetOnChanged(Handler);
  FSystemMasterCodeOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNSystemMaster::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNSystemMaster*>(&Source);
  if (!source) return;
  FAccessControlOption->Assign(*source->FAccessControlOption);
  // Code options and areas are taken as the source has them, so the constructor's defaults do not
  // survive a copy from another KRN master.
  FSystemMasterCodeOptions->Assign(*source->FSystemMasterCodeOptions);
  FSystemMasterPartitions = source->FSystemMasterPartitions;
  FCard = source->FCard;
}

void TOLASystemMaster::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TOLASystemMaster*>(&Source)) AssignFields(*source);
}

bool TOLASystemMaster::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

// ---- The wired and wireless families -------------------------------------------------------------

TMGUser::TMGUser() : FWQCodeOptions(std::make_unique<TWQCodeOptions>(this)) {}
TMGUser::~TMGUser() = default;
void TMGUser::SetWQCodeOptions(const TWQCodeOptions* Value) { TakeUserGroup(*this, *FWQCodeOptions, Value); }
void TMGUser::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TMGUser*>(&Source)) FWQCodeOptions->Assign(*source->FWQCodeOptions);
}

// StoreUsed is needed because SetUsed is empty in this class, and a call to it would leave the
// flag unset.
TWQSystemMaster::TWQSystemMaster() : FWQCodeOptions(std::make_unique<TWQCodeOptions>(this)) { StoreUsed(true); }
TWQSystemMaster::~TWQSystemMaster() = default;
void TWQSystemMaster::SetWQCodeOptions(const TWQCodeOptions* Value) { TakeUserGroup(*this, *FWQCodeOptions, Value); }
void TWQSystemMaster::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQSystemMaster*>(&Source))
    FWQCodeOptions->Assign(*source->FWQCodeOptions);
}

TWQ1550User::TWQ1550User() : FUserCodeOptions(std::make_unique<TWQ1550CodeOptions>(this)) {}
TWQ1550User::~TWQ1550User() = default;
void TWQ1550User::SetUserCodeOptions(const TWQ1550CodeOptions* Value) {
  TakeUserGroup(*this, *FUserCodeOptions, Value);
}
void TWQ1550User::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550User*>(&Source))
    FUserCodeOptions->Assign(*source->FUserCodeOptions);
}

// As in TWQSystemMaster, the flag has to be stored directly, since SetUsed has an empty body here.
TWQ1550SystemMaster::TWQ1550SystemMaster() : FUserCodeOptions(std::make_unique<TWQ1550CodeOptions>(this)) {
  StoreUsed(true);
}
TWQ1550SystemMaster::~TWQ1550SystemMaster() = default;
void TWQ1550SystemMaster::SetUserCodeOptions(const TWQ1550CodeOptions* Value) {
  TakeUserGroup(*this, *FUserCodeOptions, Value);
}
void TWQ1550SystemMaster::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550SystemMaster*>(&Source))
    FUserCodeOptions->Assign(*source->FUserCodeOptions);
}

void TMGInstaller::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TMGInstaller*>(&Source)) AssignFields(*source);
}

// The installer lock is not compared, so a difference in it alone is not seen here.
bool TMGInstaller::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

// ---- TUserlist -----------------------------------------------------------------------------------

TUserlist::TUserlist() { SetClassRef(&TPanelUser::StaticClassInfo()); }

TPanelUser* TUserlist::GetUser(const std::u16string& UserLogin, const std::u16string& UserPsw) const {
  // GetItem gives null for an item that is no panel user, so the null test must come before the
  // comparisons. When several users share a login pair, the lowest index wins.
  for (int k = 0; k < Count(); ++k)
    if (TPanelUser* user = GetItem(k);
        user && user->UserLoginName() == UserLogin && user->UserLoginPassword() == UserPsw)
      return user;
  return nullptr;
}

TMGInstaller* TUserlist::GetInstaller() const {
  // Type and class must both fit. A user typed uInstaller but of another class is passed over and
  // the search goes on. A fresh TMGInstaller has type uNone and is not found until its type is
  // set.
  for (int k = 0; k < Count(); ++k)
    if (TPanelUser* user = GetItem(k); user && user->UserType() == TUserType::uInstaller)
      if (auto* installer = dynamic_cast<TMGInstaller*>(user)) return installer;
  return nullptr;
}

void TUserlist::SyncList(const foundation::THalvionObjectList* Source) {
  // A null source leaves the list as it is.
  if (Source) SyncItemsFrom(*this, *Source, TPanelUser::StaticClassInfo());
}

void TUserlist::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // Checked before the loop because the loop reads the source at every index of this list. By then
  // the base class has already made the new users, so after the exception the list holds them
  // without the source's values.
  if (Source->Count() < Count()) throw foundation::Exception("TUserlist.CopyList count");
  // Every user takes the source user at its index (every model object may be assigned from
  // any other). Users are large and lie apart: the next pair's first lines are asked for
  // while this pair is copied.
  const int count = Count();
  for (int k = 0; k < count; ++k) {
    if (k + 1 < count) {
      // The qualified calls bypass this list's own GetItem and its class check, since just the
      // address is needed. The 1 announces a write to the target, and the source is fetched for
      // reading. The count check above keeps k + 1 valid in both lists.
      __builtin_prefetch(netmsg::TPersistentObjectList::GetItem(k + 1), 1);
      __builtin_prefetch(Source->netmsg::TPersistentObjectList::GetItem(k + 1));
    }
    TPanelUser* user = GetItem(k);
    const foundation::THalvionObject* source = Source->GetItem(k);
    if (user && source) user->Assign(*source);
  }
}

// ---- TUserChangesHeld ----------------------------------------------------------------------------

namespace {

// The owner of a held user: it only notes that something in the user changed.
class TChangeNote final : public foundation::IHvxIntfBase {
 public:
  // Nothing is counted or freed through these two: the note is a member of THeldUser and lives as
  // long as the array of held users.
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  // Once true, the note stays true: a later SetChanged(false) does not take back an earlier
  // change.
  void SetChanged(bool Value) override { Told = Told || Value; }
  bool Told = false;
};

// The list held on this thread, so that a hold inside another of the same list does nothing.
thread_local const TUserlist* gHeldUsers = nullptr;

}  // namespace

// Owner is a plain pointer to the owner the user had before, so that object must outlive the hold.
// The user keeps the address of Note, which is stable because the array is allocated once and
// never grows.
struct TUserChangesHeld::THeldUser {
  TPanelUser* User = nullptr;
  foundation::IHvxIntfBase* Owner = nullptr;
  TChangeNote Note;
};

TUserChangesHeld::TUserChangesHeld(TUserlist* List) {
  // On this return FList stays null, and the destructor of the inner hold then leaves the users
  // and the outer hold alone.
  if (!List || gHeldUsers == List) return;
  FList = List;
  gHeldUsers = List;
  FCount = List->Count();
  FHeld = std::make_unique<THeldUser[]>(static_cast<size_t>(FCount));
  for (int k = 0; k < FCount; ++k) {
    TPanelUser* user = List->GetItem(k);
    // The slot of an item that is no panel user keeps its null User, which the destructor skips.
    if (!user) continue;
    THeldUser& held = FHeld[static_cast<size_t>(k)];
    held.User = user;
    // The old owner has to be read before SetOwner replaces it, since this is the one record of
    // where to report later.
    held.Owner = user->Owner();
    user->SetOwner(&held.Note);
  }
}

TUserChangesHeld::~TUserChangesHeld() {
  if (!FList) return;
  // Cleared before any report goes out, so code run by a report can start a new hold on the same
  // list.
  gHeldUsers = nullptr;
  for (int k = 0; k < FCount; ++k) {
    THeldUser& held = FHeld[static_cast<size_t>(k)];
    if (!held.User) continue;
    // The user gets its owner back before that owner is told, so whatever runs from the report
    // finds this user attached as before. Users further on are still held at that moment.
    held.User->SetOwner(held.Owner);
    // What the user would have reported to the list at each change, once.
    if (held.Note.Told && held.Owner) held.Owner->SetChanged(true);
  }
}

}  // namespace panel
