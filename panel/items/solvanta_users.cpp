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

// ---- Kept objects --------------------------------------------------------------------------------

namespace solvanta_kept {

void TObjectPart::From(const foundation::THalvionObject& Source) {
  Guid.Take(Source.Guid());
  Changed = Source.Changed();
  No = Source.No;
  ItemIndex = Source.ItemIndex;
  UserHasAccess = Source.UserHasAccess;
}

void TObjectPart::From(const TObjectPart& Source) {
  Guid.Take(Source.Guid.Guid());
  Changed = Source.Changed;
  No = Source.No;
  ItemIndex = Source.ItemIndex;
  UserHasAccess = Source.UserHasAccess;
}

void TObjectPart::Into(foundation::THalvionObject& Object) const {
  Object.SetObjectGuid(Guid);
  Object.No = No;
  Object.ItemIndex = ItemIndex;
  Object.UserHasAccess = UserHasAccess;
  Object.SetChanged(Changed);
}

}  // namespace solvanta_kept

// ---- TSolvantaUserSlots --------------------------------------------------------------------------

// The five owned objects are counted now, as if made with the user.
TSolvantaUserSlots::TSolvantaUserSlots(foundation::THalvionObject* Owner) : FOwner(Owner) {
  if (Owner) Owner->OwnAll({}, 5);
}

template <class T, class V>
T& TSolvantaUserSlots::Made(const solvanta_kept::TKept<T, V>& Kept, bool Handed) const {
  if (T* made = Kept.Made()) return *made;
  auto fresh = std::make_unique<T>();
  // The values first: their setters mark the object, and the object part then gives it its
  // own mark.
  if (Kept.Values) Kept.Values->Into(*fresh);
  Kept.Part.Into(*fresh);
  if (Handed && FSharedHandler) fresh->ReferToOnChanged(*FSharedHandler);
  else if (Handed && FOwner && FOwner->OnChanged()) fresh->SetOnChanged(FOwner->OnChanged());
  if (FOwner) {
    fresh->SetOwner(FOwner);
    FOwner->_Release();  // counted when the user was made
  }
  T* expected = nullptr;
  if (Kept.Object.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire))
    return *fresh.release();
  return *expected;  // another thread made it first
}

TUserCardSelection& TSolvantaUserSlots::Selection() const { return Made(FSelection, false); }

TSolvanta_CardRemote& TSolvantaUserSlots::Slot(int Index) const {
  return Made(FSlots[static_cast<size_t>(Index)], true);
}

template <class T, class V>
void TSolvantaUserSlots::AssignKept(solvanta_kept::TKept<T, V>& Target, const solvanta_kept::TKept<T, V>& Source,
                                    const TSolvantaUserSlots& SourceSlots, bool Handed) {
  const T* source = Source.Made();
  if (T* target = Target.Made()) {
    target->Assign(source ? *source : SourceSlots.Made(Source, Handed));
  } else if (source) {
    Target.Part.From(*source);
    Target.Written().From(*source);
  } else {
    Target.Part.From(Source.Part);
    Target.TakeValues(Source);
  }
}

void TSolvantaUserSlots::Assign(const TSolvantaUserSlots& Source) {
  AssignKept(FSelection, Source.FSelection, Source, false);
  for (size_t k = 0; k < FSlots.size(); ++k) AssignKept(FSlots[k], Source.FSlots[k], Source, true);
}

void TSolvantaUserSlots::TakeSelection(foundation::THalvionObject& User, const TUserCardSelection* Value) {
  if (TakeIfDifferent(Selection(), Value)) User.SetChanged(true);
}

bool TSolvantaUserSlots::TakeSlot(TPanelUser& User, int Index, const TSolvanta_CardRemote* Value) {
  if (!Value) return false;
  TKeptSlot& kept = FSlots[static_cast<size_t>(Index)];
  if (TSolvanta_CardRemote* slot = kept.Made()) {
    if (!slot->IsDifferent(Value)) return false;
    slot->Assign(*Value);
  } else {
    // The slot's comparison and copy, on its values.
    if (Value->No == kept.Part.No && !kept.Read().Differ(*Value)) return false;
    kept.Part.From(*Value);
    kept.Written().From(*Value);
  }
  User.SetChanged(true);
  if (Value->Empty()) return false;
  User.SetUsed(true);
  return true;
}

void TSolvantaUserSlots::StoreUsedRemote1(bool Value) {
  if (TUserCardSelection* selection = FSelection.Made()) selection->StoreUsedRemote1(Value);
  else FSelection.Written().FUsedRemote1 = Value;
}

void TSolvantaUserSlots::SetOnChanged(const foundation::TNotifyEvent& Handler) {
  FSharedHandler = nullptr;
  for (auto& kept : FSlots)
    if (TSolvanta_CardRemote* slot = kept.Made()) slot->SetOnChanged(Handler);
}

void TSolvantaUserSlots::ShareOnChanged(const foundation::TNotifyEvent& Handler) {
  FSharedHandler = &Handler;
  for (auto& kept : FSlots)
    if (TSolvanta_CardRemote* slot = kept.Made()) slot->ReferToOnChanged(Handler);
}

// ---- TSolvanta_User ------------------------------------------------------------------------------

TSolvanta_User::TSolvanta_User() : FObjects(this) {}

void TSolvanta_User::SetUserCardRemoteA(const TSolvanta_CardRemote* Value) {
  if (FObjects.TakeSlot(*this, 0, Value)) FObjects.StoreUsedRemote1(true);
}

void TSolvanta_User::SetUserCardRemoteB(const TSolvanta_CardRemote* Value) {
  if (FObjects.TakeSlot(*this, 1, Value)) FObjects.StoreUsedRemote1(false);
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

void TSolvanta_User::ShareOnChanged(const foundation::TNotifyEvent& Handler) {
  FObjects.ShareOnChanged(Handler);
  ReferToOnChanged(Handler);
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

void TSolvanta_SystemMaster::ShareOnChanged(const foundation::TNotifyEvent& Handler) {
  FObjects.ShareOnChanged(Handler);
  ReferToOnChanged(Handler);
}

}  // namespace panel
