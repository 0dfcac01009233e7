#include "panel/items/solvanta_users.h"

#include "foundation/cached_cast.h"
#include "panel/items/areas.h"
#include "panel/options/owned_lists.h"

namespace panel {

HRVS_OPTION_DEFINE(TSolvanta_CardRemote, HRVS_SOLVANTA_CARD_REMOTE)
HRVS_OPTION_DEFINE(TUserCardSelection, HRVS_USER_CARD_SELECTION)

// The kept values field by field, as AssignFields copies an object's.
#define HRVS_KEPT_ASSIGN_(T, N, D, S, A) F##N = Values.F##N;
void TSolvanta_CardRemote::AssignValues(const solvanta_kept::TCardRemoteValues& Values) {
  HRVS_SOLVANTA_CARD_REMOTE(HRVS_KEPT_ASSIGN_)
}
void TUserCardSelection::AssignValues(const solvanta_kept::TSelectionValues& Values) {
  HRVS_USER_CARD_SELECTION(HRVS_KEPT_ASSIGN_)
}
#undef HRVS_KEPT_ASSIGN_

HRVS_OPTION_TABLE(TSolvanta_User, HRVS_SOLVANTA_USER)
HRVS_OPTION_FIELD_OPS(TSolvanta_User, HRVS_SOLVANTA_USER)
HRVS_OPTION_TABLE(TSolvanta_SystemMaster, HRVS_SOLVANTA_MASTER)
HRVS_OPTION_FIELD_OPS(TSolvanta_SystemMaster, HRVS_SOLVANTA_MASTER)

// ---- Kept objects --------------------------------------------------------------------------------

namespace {

// A slot's text (a few digits) against a new one, compared here byte by byte: a fill compares
// two for each of thousands of users, and the library's compare of a few bytes costs a call
// and a wide load each.
bool SameShortText(const std::string& Held, std::string_view Text) {
  if (Held.size() != Text.size()) return false;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Held[i] != Text[i]) return false;
  return true;
}

}  // namespace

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
  if (!Value) return;
  if (TUserCardSelection* selection = FSelection.Made()) {
    if (TakeIfDifferent(*selection, Value)) User.SetChanged(true);
    return;
  }
  // The selection's comparison and copy (no notice: Assign gives none), on its values.
  if (Value->No == FSelection.Part.No && !FSelection.Read().Differ(*Value)) return;
  FSelection.Part.From(*Value);
  FSelection.Written().From(*Value);
  User.SetChanged(true);
}

void TSolvantaUserSlots::TakeSelectionFrom(foundation::THalvionObject& User, const TSolvantaUserSlots& Source) {
  if (&Source == this) return;
  if (const TUserCardSelection* source = Source.FSelection.Made()) {
    TakeSelection(User, source);
    return;
  }
  if (TUserCardSelection* selection = FSelection.Made()) {
    // TakeSelection from the object the source would make, without making one: its
    // comparison, then its object part and values straight into the selection (no setter or
    // handler running), the user marked. Only the GUID Assign copies is drawn.
    const solvanta_kept::TObjectPart& part = Source.FSelection.Part;
    const solvanta_kept::TSelectionValues& values = Source.FSelection.Read();
    if (part.No == selection->No && !values.Differ(*selection)) return;
    selection->AssignObjectPart(part.Guid.Guid(), part.Changed, part.No, part.ItemIndex, part.UserHasAccess);
    selection->AssignValues(values);
    User.SetChanged(true);
    return;
  }
  if (Source.FSelection.Part.No == FSelection.Part.No && Source.FSelection.Read() == FSelection.Read()) return;
  FSelection.Part.From(Source.FSelection.Part);
  FSelection.TakeValues(Source.FSelection);
  User.SetChanged(true);
}

solvanta_kept::TSelectionValues TSolvantaUserSlots::SelectionValues() const {
  if (const TUserCardSelection* selection = FSelection.Made()) {
    solvanta_kept::TSelectionValues values;
    values.From(*selection);
    return values;
  }
  return FSelection.Read();
}

bool TSolvantaUserSlots::SelectionIs(uint32_t No, const solvanta_kept::TSelectionValues& Values) const {
  if (const TUserCardSelection* selection = FSelection.Made()) return selection->No == No && !Values.Differ(*selection);
  return FSelection.Part.No == No && FSelection.Read() == Values;
}

const std::string& TSolvantaUserSlots::SlotSiteCode(int Index) const {
  const TKeptSlot& kept = FSlots[static_cast<size_t>(Index)];
  if (const TSolvanta_CardRemote* slot = kept.Made()) return slot->CardSiteCode();
  return kept.Read().FCardSiteCode;
}

const std::string& TSolvantaUserSlots::SlotRemoteSerial(int Index) const {
  const TKeptSlot& kept = FSlots[static_cast<size_t>(Index)];
  if (const TSolvanta_CardRemote* slot = kept.Made()) return slot->CardRemoteSerial();
  return kept.Read().FCardRemoteSerial;
}

// As Made gives a slot its handler.
bool TSolvantaUserSlots::SlotHandlerSet() const {
  if (FSharedHandler) return static_cast<bool>(*FSharedHandler);
  return FOwner && FOwner->OnChanged();
}

void TSolvantaUserSlots::SetSlotText(int Index, std::string_view Value,
                                     std::string solvanta_kept::TCardRemoteValues::*Field,
                                     const std::string& (TSolvanta_CardRemote::*Get)() const,
                                     void (TSolvanta_CardRemote::*Set)(const std::string&)) {
  TKeptSlot& kept = FSlots[static_cast<size_t>(Index)];
  // The setter's comparison: an equal text (after its cut) changes nothing.
  const std::string_view cut = Value.substr(0, 255);
  if (const TSolvanta_CardRemote* slot = kept.Made()) {
    if (SameShortText((slot->*Get)(), cut)) return;
  } else if (SameShortText(kept.Read().*Field, cut)) {
    return;
  }
  if (kept.Made() || SlotHandlerSet()) {
    (Slot(Index).*Set)(std::string(Value));
    return;
  }
  // The setter's store and mark: a fresh slot's mark tells no handler and no notifier, only
  // its owner.
  (kept.Written().*Field).assign(cut);
  kept.Part.Changed = true;
  if (FOwner) FOwner->SetChanged(true);
}

void TSolvantaUserSlots::SetSlotSiteCode(int Index, std::string_view Value) {
  SetSlotText(Index, Value, &solvanta_kept::TCardRemoteValues::FCardSiteCode, &TSolvanta_CardRemote::CardSiteCode,
              &TSolvanta_CardRemote::SetCardSiteCode);
}

void TSolvantaUserSlots::SetSlotRemoteSerial(int Index, std::string_view Value) {
  SetSlotText(Index, Value, &solvanta_kept::TCardRemoteValues::FCardRemoteSerial,
              &TSolvanta_CardRemote::CardRemoteSerial, &TSolvanta_CardRemote::SetCardRemoteSerial);
}

void TSolvantaUserSlots::AssignSlot(int Index, const TSolvanta_CardRemote& Value) {
  TKeptSlot& kept = FSlots[static_cast<size_t>(Index)];
  if (TSolvanta_CardRemote* slot = kept.Made()) {
    if (slot != &Value) slot->Assign(Value);
    return;
  }
  kept.Part.From(Value);
  kept.Written().From(Value);
}

void TSolvantaUserSlots::AssignSlotFrom(int Index, const TSolvantaUserSlots& Source) {
  if (&Source == this) return;
  const auto k = static_cast<size_t>(Index);
  const TKeptSlot& source = Source.FSlots[k];
  if (TSolvanta_CardRemote* slot = FSlots[k].Made(); slot && !source.Made()) {
    // Assign from the object the source would make, without making one: its object part and
    // its values straight into the slot, no setter or handler running. Nothing changes when
    // the slot shows them already (a copy's slot taken from this one and unchanged since).
    // Only the GUID Assign copies is drawn: the source's text GUID, which Assign leaves,
    // waits for a reader.
    const solvanta_kept::TObjectPart& part = source.Part;
    const platform::Guid& guid = part.Guid.Guid();
    const solvanta_kept::TCardRemoteValues& values = source.Read();
    if (slot->Guid() == guid && slot->Changed() == part.Changed && slot->No == part.No &&
        slot->ItemIndex == part.ItemIndex && slot->UserHasAccess == part.UserHasAccess && !values.Differ(*slot))
      return;
    slot->AssignObjectPart(guid, part.Changed, part.No, part.ItemIndex, part.UserHasAccess);
    slot->AssignValues(values);
    return;
  }
  AssignKept(FSlots[k], source, Source, true);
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
