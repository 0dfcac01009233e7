// Panel users: one code slot of a panel each (number, label, a code of four or six digits, a
// type and the family's rights), held in the panel's TUserlist. The base classes carry the
// code rule; the family classes add the access-control permissions and card serials (KRN,
// OLA), the WQ/RT and WQ1550 code options and the installer of the wired panels. The record-
// based family's users are in solvanta_users.h. The panels convert users to and from their
// programming images; a user holds values only.
//
// Codes and login passwords are secrets: they never go into an error text.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/options/option_group.h"
#include "panel/options/option_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace panel {

enum class TUserType : uint8_t {
  uNone, uInstaller, uSystemMaster, uMaintenance, uRegularUser, uMasterPartition1, uMasterPartition2,
};

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TUserType, "uNone", "uInstaller", "uSystemMaster", "uMaintenance", "uRegularUser",
              "uMasterPartition1", "uMasterPartition2");
}  // namespace netmsg

namespace panel {

// A user code has at most six characters.
inline constexpr size_t kUserCodeWidth = 6;

class TPanelUser : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelUser, foundation::TCustomHalvionObject)
 public:
  TPanelUser() = default;
  explicit TPanelUser(foundation::IHvxIntfBase* OwnerObject) : TPanelUser() { SetOwner(OwnerObject); }

  // ---- Published, in stream order after the custom object's.
  uint32_t UserNo() const { return No; }
  // The item's number; no change mark.
  virtual void SetUserNo(uint32_t Value) { No = Value; }
  const std::u16string& UserLabel() const { return FUserLabel; }
  // Compared trimmed, stored as given.
  virtual void SetUserLabel(const std::u16string& Value);
  const std::string& UserCode() const { return FUserCode; }
  // A value other than the stored code is laid over six blanks; unless UserCodeLength is
  // uclFlexible, a code of four characters or fewer repeats its first two in places 5 and 6.
  // The six characters are stored, the user set used (an empty code too) and marked. More
  // than six characters raise foundation::EConvertError and store nothing.
  virtual void SetUserCode(const std::string& Value);
  TUserType UserType() const { return FUserType; }
  virtual void SetUserType(TUserType Value);
  const std::u16string& UserLoginName() const { return FUserLoginName; }
  void SetUserLoginName(const std::u16string& Value);
  const std::u16string& UserLoginPassword() const { return FUserLoginPassword; }
  void SetUserLoginPassword(const std::u16string& Value);
  TUserCodeLength UserCodeLength() const { return FUserCodeLength; }
  virtual void SetUserCodeLength(TUserCodeLength Value);

  // ---- Public.
  const foundation::AnsiString& LCDUserLabel() const { return FLCDUserLabel; }
  // Keypad character codes; compared trimmed, stored without a change mark.
  virtual void SetLCDUserLabel(const foundation::AnsiString& Value);
  // The same from the codes as they lie in a buffer: nothing is made for an unchanged label
  // (a list writer hands every user's label back as it was read).
  void SetLCDUserLabel(std::string_view Value);

  // Takes another user's programming, keeping this user's identity; false here.
  virtual bool CopyFrom(const TPanelUser* Source) { return false; }
  // A user's picture lives in its extra data: these do nothing.
  virtual bool AssignPicture(const std::string& NewPicture) { return true; }
  virtual bool DeletePicture() { return true; }
  bool PictureEmpty() const { return true; }

  // The custom object's copy; from another user its number, labels, code, type, login pair
  // and code length, without marks.
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers; for another user also label (exact), code, type, login pair, code length.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  std::u16string FUserLabel;
  std::string FUserCode;
  TUserType FUserType = TUserType::uNone;
  std::u16string FUserLoginName;
  std::u16string FUserLoginPassword;
  TUserCodeLength FUserCodeLength = ucl4Digits;
  foundation::AnsiString FLCDUserLabel;
};

class TRegularUser : public TPanelUser {
  NX_CLASS(TRegularUser, TPanelUser)
 public:
  TRegularUser() = default;
  explicit TRegularUser(foundation::IHvxIntfBase* OwnerObject) : TRegularUser() { SetOwner(OwnerObject); }

  const std::u16string& FirstName() const { return FFirstName; }
  // Compared trimmed.
  virtual void SetFirstName(const std::u16string& Value);
  const std::u16string& LastName() const { return FLastName; }
  virtual void SetLastName(const std::u16string& Value);
  const std::u16string& UserSection() const { return FUserSection; }
  virtual void SetUserSection(const std::u16string& Value);

  // The user's copy, then from another regular user the three names.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::u16string FFirstName;
  std::u16string FLastName;
  std::u16string FUserSection;
};

// The base of a panel's master user.
class TSystemMaster : public TRegularUser {
  NX_CLASS(TSystemMaster, TRegularUser)
 public:
  TSystemMaster() = default;
  explicit TSystemMaster(foundation::IHvxIntfBase* OwnerObject) : TSystemMaster() { SetOwner(OwnerObject); }
};

// The card serial of an access-control user: a family and a number, shown padded to three
// and five digits around a colon.
struct TUserCardSerial {
  std::string Family = "000";
  std::string Number = "00000";

  std::string Text() const;
  // With a colon: the family before the first one and at most five characters after it;
  // without: family "000" and the first five characters.
  static void Split(const std::string& Text, std::string& Family, std::string& Number);
};

// Stores a card part of User (Part is Card.Family or Card.Number) padded to Width: a value
// equal to the stored one (before padding) changes nothing; otherwise the user is set used
// unless family and number together read ten zeros, and marked.
void StoreUserCardPart(TPanelUser& User, TUserCardSerial& Card, std::string& Part, size_t Width,
                       const std::string& Value);

// The user of the KRN (VU) access-control panels.
class TKRNUser : public TRegularUser {
  NX_CLASS(TKRNUser, TRegularUser)
 public:
  TKRNUser();
  explicit TKRNUser(foundation::IHvxIntfBase* OwnerObject) : TKRNUser() { SetOwner(OwnerObject); }
  ~TKRNUser() override;

  // Owned, with the user as owner; the setters take a different group's values and mark.
  TPanelAccessPermission& AccessPermission() const { return *FAccessPermission; }
  void SetAccessPermission(const TPanelAccessPermission* Value);
  TKRNAlarmPermission& AlarmPermission() const { return *FAlarmPermission; }
  void SetAlarmPermission(const TKRNAlarmPermission* Value);
  std::string UserCardAccessSerial() const { return FCard.Text(); }
  // The number first, then the family, each through its setter.
  void SetUserCardAccessSerial(const std::string& Value);
  const std::string& UserCardAccessSerialNOFamilly() const { return FCard.Family; }
  void SetUserCardAccessSerialNOFamilly(const std::string& Value);
  const std::string& UserCardAccessSerialNO() const { return FCard.Number; }
  void SetUserCardAccessSerialNO(const std::string& Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The regular user's copy, then from another KRN user both permissions and the card.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TPanelAccessPermission> FAccessPermission;
  std::unique_ptr<TKRNAlarmPermission> FAlarmPermission;
  TUserCardSerial FCard;
};

// The remote control of an OLA user or master: the serial and the pattern number.
#define HRVS_OLA_USER_REMOTE(X)                          \
  X(std::string, RemoteSerialNo, "000000", published, plain) \
  X(uint32_t, RemoteControlPatternID, 0, published, plain)

class TOLAUser : public TKRNUser {
  HRVS_OPTION_CLASS(TOLAUser, TKRNUser, HRVS_OLA_USER_REMOTE)
 public:
  TOLAUser() = default;
  explicit TOLAUser(foundation::IHvxIntfBase* OwnerObject) : TOLAUser() { SetOwner(OwnerObject); }
};

class TKRNSystemMaster : public TSystemMaster {
  NX_CLASS(TKRNSystemMaster, TSystemMaster)
 public:
  // The access-control and code options get the master's values through their setters.
  TKRNSystemMaster();
  explicit TKRNSystemMaster(foundation::IHvxIntfBase* OwnerObject) : TKRNSystemMaster() { SetOwner(OwnerObject); }
  ~TKRNSystemMaster() override;

  TAccessControlOptions& AccessControlOption() const { return *FAccessControlOption; }
  // A group the owned one finds different is first forced to the master's five access
  // values (the caller's group changes), then copied in; the master is marked.
  void SetAccessControlOption(TAccessControlOptions* Value);
  // All eight areas after construction; the panel code sets it.
  TUserPartitions SystemMasterPartitions() const { return FSystemMasterPartitions; }
  void SetSystemMasterPartitions(TUserPartitions Value) { FSystemMasterPartitions = Value; }
  TKRNCodeOptions& SystemMasterCodeOptions() const { return *FSystemMasterCodeOptions; }
  std::string SystemMasterCardAccessSerial() const { return FCard.Text(); }
  void SetSystemMasterCardAccessSerial(const std::string& Value);
  const std::string& SystemMasterCardAccessSerialNOFamilly() const { return FCard.Family; }
  void SetSystemMasterCardAccessSerialNOFamilly(const std::string& Value);
  const std::string& SystemMasterCardAccessSerialNO() const { return FCard.Number; }
  void SetSystemMasterCardAccessSerialNO(const std::string& Value);

  // Acts only while the master is not used: a used master stays used.
  void SetUsed(bool Value) override;
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The master's copy, then from another KRN master the two groups, areas and card.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TAccessControlOptions> FAccessControlOption;
  TUserPartitions FSystemMasterPartitions;
  std::unique_ptr<TKRNCodeOptions> FSystemMasterCodeOptions;
  TUserCardSerial FCard;
};

class TOLASystemMaster : public TKRNSystemMaster {
  HRVS_OPTION_CLASS(TOLASystemMaster, TKRNSystemMaster, HRVS_OLA_USER_REMOTE)
 public:
  TOLASystemMaster() = default;
  explicit TOLASystemMaster(foundation::IHvxIntfBase* OwnerObject) : TOLASystemMaster() { SetOwner(OwnerObject); }
};

// The user of the wired WQ/RT panels.
class TMGUser : public TRegularUser {
  NX_CLASS(TMGUser, TRegularUser)
 public:
  TMGUser();
  explicit TMGUser(foundation::IHvxIntfBase* OwnerObject) : TMGUser() { SetOwner(OwnerObject); }
  ~TMGUser() override;
  TWQCodeOptions& WQCodeOptions() const { return *FWQCodeOptions; }
  void SetWQCodeOptions(const TWQCodeOptions* Value);
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TWQCodeOptions> FWQCodeOptions;
};

// Born used; SetUsed does nothing.
class TWQSystemMaster : public TSystemMaster {
  NX_CLASS(TWQSystemMaster, TSystemMaster)
 public:
  TWQSystemMaster();
  explicit TWQSystemMaster(foundation::IHvxIntfBase* OwnerObject) : TWQSystemMaster() { SetOwner(OwnerObject); }
  ~TWQSystemMaster() override;
  TWQCodeOptions& WQCodeOptions() const { return *FWQCodeOptions; }
  void SetWQCodeOptions(const TWQCodeOptions* Value);
  void SetUsed(bool Value) override {}
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TWQCodeOptions> FWQCodeOptions;
};

#define HRVS_WQ1550_CODE_OPTIONS(X)         \
  X(bool, Area1, false, public, plain)      \
  X(bool, Area2, false, public, plain)      \
  X(bool, Bypass, false, public, plain)     \
  X(bool, PGMActivation, false, public, plain) \
  X(bool, Duress, false, public, plain)

class TWQ1550CodeOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TWQ1550CodeOptions, foundation::THalvionObject, HRVS_WQ1550_CODE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550CodeOptions)
};

class TWQ1550User : public TRegularUser {
  NX_CLASS(TWQ1550User, TRegularUser)
 public:
  TWQ1550User();
  explicit TWQ1550User(foundation::IHvxIntfBase* OwnerObject) : TWQ1550User() { SetOwner(OwnerObject); }
  ~TWQ1550User() override;
  TWQ1550CodeOptions& UserCodeOptions() const { return *FUserCodeOptions; }
  void SetUserCodeOptions(const TWQ1550CodeOptions* Value);
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TWQ1550CodeOptions> FUserCodeOptions;
};

// Born used; SetUsed does nothing.
class TWQ1550SystemMaster : public TSystemMaster {
  NX_CLASS(TWQ1550SystemMaster, TSystemMaster)
 public:
  TWQ1550SystemMaster();
  explicit TWQ1550SystemMaster(foundation::IHvxIntfBase* OwnerObject) : TWQ1550SystemMaster() {
    SetOwner(OwnerObject);
  }
  ~TWQ1550SystemMaster() override;
  TWQ1550CodeOptions& UserCodeOptions() const { return *FUserCodeOptions; }
  void SetUserCodeOptions(const TWQ1550CodeOptions* Value);
  void SetUsed(bool Value) override {}
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TWQ1550CodeOptions> FUserCodeOptions;
};

#define HRVS_MG_INSTALLER(X) X(uint8_t, InstallerLock, 0, public, plain)

class TMGInstaller : public TPanelUser {
  HRVS_OPTION_CLASS(TMGInstaller, TPanelUser, HRVS_MG_INSTALLER)
 public:
  TMGInstaller() = default;
  explicit TMGInstaller(foundation::IHvxIntfBase* OwnerObject) : TMGInstaller() { SetOwner(OwnerObject); }
};

class TUserlist : public foundation::THalvionObjectList {
  NX_CLASS(TUserlist, foundation::THalvionObjectList)
 public:
  TUserlist();
  explicit TUserlist(foundation::IHvxIntfBase* OwnerObject) : TUserlist() { SetOwner(OwnerObject); }

  int32_t LabelLength = 0;

  // A list's users are nearly all of one class: the class last proved is checked first.
  TPanelUser* GetItem(int Index) const override {
    return foundation::CachedDownCast<TPanelUser>(foundation::THalvionObjectList::GetItem(Index), FUserClass);
  }
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TPanelUser> AItem) {
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));
  }

  // The first user with exactly this login name and password (case counts); null when none.
  TPanelUser* GetUser(const std::u16string& UserLogin, const std::u16string& UserPsw) const;
  // The first installer that is a TMGInstaller; null when none.
  TMGInstaller* GetInstaller() const;
  // Each user takes the source user at its index; a source shorter than the list raises
  // the list's index error after the users it has were taken.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Fresh users of the source users' classes, each then taking the source user at its index
  // ("TUserlist.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;

 private:
  mutable foundation::TCastCache FUserClass{nullptr};
};

// While it lives, the changes made in the users of List (and in what each user owns) go up
// the owners no further than each user: every object is marked and tells its change handler
// as its setters have it, and at the end each user in which anything changed reports to the
// list once (as it reports at each change otherwise), which tells the panel once. For a
// reader that sets a dozen fields of every user of a list from an image: each change
// travelled from the user up to the panel on its own. On the thread that owns the list,
// whose users stay the same meanwhile; inside another one for the same list it does nothing.
class TUserChangesHeld {
 public:
  explicit TUserChangesHeld(TUserlist* List);
  ~TUserChangesHeld();
  TUserChangesHeld(const TUserChangesHeld&) = delete;
  TUserChangesHeld& operator=(const TUserChangesHeld&) = delete;

 private:
  struct THeldUser;
  TUserlist* FList = nullptr;
  std::unique_ptr<THeldUser[]> FHeld;
  int FCount = 0;
};

}  // namespace panel
