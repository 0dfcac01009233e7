#include "panel/items/solvanta_users.h"

#include "foundation/cached_cast.h"
#include "panel/items/areas.h"
#include "panel/options/owned_lists.h"

namespace panel {

HRVS_OPTION_DEFINE(TSolvanta_CardRemote, HRVS_SOLVANTA_CARD_REMOTE)
HRVS_OPTION_DEFINE(TUserCardSelection, HRVS_USER_CARD_SELECTION)
HRVS_OPTION_TABLE(TSolvanta_User, HRVS_SOLVANTA_USER)
HRVS_OPTION_FIELD_OPS(TSolvanta_User, HRVS_SOLVANTA_USER)
HRVS_OPTION_TABLE(TSolvanta_SystemMaster, HRVS_SOLVANTA_MASTER)
HRVS_OPTION_FIELD_OPS(TSolvanta_SystemMaster, HRVS_SOLVANTA_MASTER)

// ---- TSolvantaUserSlots --------------------------------------------------------------------------

TSolvantaUserSlots::TSolvantaUserSlots(foundation::THalvionObject* Owner) {
  if (Owner) Owner->OwnAll({&FSelection, &FSlots[0], &FSlots[1], &FSlots[2], &FSlots[3]});
}

void TSolvantaUserSlots::Assign(const TSolvantaUserSlots& Source) {
  FSelection.Assign(Source.FSelection);
  for (size_t k = 0; k < FSlots.size(); ++k) FSlots[k].Assign(Source.FSlots[k]);
}

void TSolvantaUserSlots::TakeSelection(foundation::THalvionObject& User, const TUserCardSelection* Value) {
  if (TakeIfDifferent(FSelection, Value)) User.SetChanged(true);
}

bool TSolvantaUserSlots::TakeSlot(TPanelUser& User, int Index, const TSolvanta_CardRemote* Value) {
  TSolvanta_CardRemote& slot = Slot(Index);
  if (!Value || !slot.IsDifferent(Value)) return false;
  slot.Assign(*Value);
  User.SetChanged(true);
  if (Value->Empty()) return false;
  User.SetUsed(true);
  return true;
}

void TSolvantaUserSlots::SetOnChanged(const foundation::TNotifyEvent& Handler) {
  for (auto& slot : FSlots) slot.SetOnChanged(Handler);
}

// ---- TSolvanta_User ------------------------------------------------------------------------------

TSolvanta_User::TSolvanta_User() : FObjects(this) {}

void TSolvanta_User::SetUserCardRemoteA(const TSolvanta_CardRemote* Value) {
  if (FObjects.TakeSlot(*this, 0, Value)) FObjects.Selection().StoreUsedRemote1(true);
}

void TSolvanta_User::SetUserCardRemoteB(const TSolvanta_CardRemote* Value) {
  if (FObjects.TakeSlot(*this, 1, Value)) FObjects.Selection().StoreUsedRemote1(false);
}

void TSolvanta_User::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // Users of a list are nearly all of one class: the class last proved is checked first.
  static foundation::TCastCache seen;
  const auto* source = foundation::CachedDownCast<const TSolvanta_User>(&Source, seen);
  if (!source) return;
  AssignFields(*source);
  FObjects.Assign(source->FObjects);
}

bool TSolvanta_User::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

void TSolvanta_User::SetOnChanged(foundation::TNotifyEvent Handler) {
  FObjects.SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

bool TSolvanta_User::CopyFrom(const TPanelUser* Source) {
  if (!dynamic_cast<const TSolvanta_User*>(Source)) return false;
  const TItemIdentity identity(*this);
  const std::u16string label = UserLabel(), firstName = FirstName(), lastName = LastName();
  const std::u16string loginName = UserLoginName(), loginPassword = UserLoginPassword();
  const std::string code = UserCode();
  const bool pcAccess = UserPCAccess();
  std::array<TSolvanta_CardRemote, 4> slots;
  for (int k = 0; k < 4; ++k) slots[static_cast<size_t>(k)].Assign(FObjects.Slot(k));

  Assign(*Source);

  identity.Restore(*this);
  No = identity.No;
  SetUserLabel(label);
  SetFirstName(firstName);
  SetLastName(lastName);
  SetUserCode(code);
  SetUserLoginName(loginName);
  SetUserLoginPassword(loginPassword);
  SetUserPCAccess(pcAccess);
  for (int k = 0; k < 4; ++k) FObjects.Slot(k).Assign(slots[static_cast<size_t>(k)]);
  return true;
}

void TSolvanta_User::SwitchUserNo(const TSolvanta_User& NewUser) {
  const platform::Guid guid = Guid();
  const uint32_t no = No, itemIndex = ItemIndex;
  Assign(NewUser);
  No = no;
  ItemIndex = itemIndex;
  SetGuid(guid);
}

// ---- TSolvanta_SystemMaster ----------------------------------------------------------------------

TSolvanta_SystemMaster::TSolvanta_SystemMaster() : FObjects(this) {}

void TSolvanta_SystemMaster::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_SystemMaster*>(&Source);
  if (!source) return;
  AssignFields(*source);
  FObjects.Assign(source->FObjects);
}

bool TSolvanta_SystemMaster::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

void TSolvanta_SystemMaster::SetOnChanged(foundation::TNotifyEvent Handler) {
  FObjects.SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

}  // namespace panel
