/*
 * Holds what a user code may do at the panel: a neutral profile, three family profiles built on
 * it, and the list that numbers and labels them. Apart from SetAlarmPermissionID, which marks
 * nothing, a setter takes only a differing value, or nested options marked changed, and then marks
 * the profile. Assign starts at the base and each level adds its own fields when the source is of
 * its class. The GUID's text is spelt on demand, so GUID, text and flag must be kept in step.
 * AddNewItem draws its numbers from GetNextID, which answers a caller's hint once before it
 * searches the list.
 */
#include "panel/items/alarm_permissions.h"

#include "foundation/cached_cast.h"
#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <utility>

namespace panel {

HRVS_OPTION_DEFINE(TKRNCodeOptions, HRVS_KRN_CODE_OPTIONS)
HRVS_OPTION_DEFINE(TWQCodeOptions, HRVS_WQ_CODE_OPTIONS)
NX_DEFINE_CLASS(TPanelAlarmPermission, NX_PROP_RW(AlarmPermissionID, AlarmPermissionID, SetAlarmPermissionID),
                NX_PROP_RW(AlarmPermissionLabel, AlarmPermissionLabel, SetAlarmPermissionLabel),
                NX_PROP_RW(AlarmPermissionStrGUID, AlarmPermissionStrGUID, SetAlarmPermissionStrGUID))
NX_DEFINE_CLASS(TKRNAlarmPermission, NX_PROP_RW(UserPartitions, UserPartitions, SetUserPartitions),
                NX_PROP_AS("KRNCodeOptions", FKRNCodeOptions))
NX_DEFINE_CLASS(TWQAlarmPermission)
HRVS_OPTION_TABLE(TSolvanta_AlarmPermission, HRVS_SOLVANTA_USER_GROUP)
HRVS_OPTION_FIELD_OPS(TSolvanta_AlarmPermission, HRVS_SOLVANTA_USER_GROUP)
NX_DEFINE_CLASS(TAlarmPermissionList)

// ---- TPanelAlarmPermission -----------------------------------------------------------------------

TPanelAlarmPermission::TPanelAlarmPermission() = default;

void TPanelAlarmPermission::SpellStrGUID() const {
  // Into the room the text already has when it has some.
  platform::SpellGuid(FAlarmPermissionGUID, FAlarmPermissionStrGUID);
  // Cleared so that later reads return the held text without spelling it again.
  FStrGUIDToSpell = false;
}

void TPanelAlarmPermission::SetAlarmPermissionID(uint32_t Value) { No = Value; }

void TPanelAlarmPermission::SetAlarmPermissionLabel(const std::string& Value) {
  if (StoreIfDifferent(FAlarmPermissionLabel, Value)) SetChanged(true);
}

void TPanelAlarmPermission::SetStatus(bool Value) {
  if (Value == Active()) return;
  SetActive(Value);
  SetChanged(true);
}

void TPanelAlarmPermission::SetAlarmPermissionGUID(const platform::Guid& Value) {
  if (Value == FAlarmPermissionGUID) return;
  FAlarmPermissionGUID = Value;
  // From here the held text belongs to the old GUID; the flag makes the next read spell the new
  // one. Several GUID changes in a row therefore cost one spelling at most.
  FStrGUIDToSpell = true;
  SetChanged(true);
}

void TPanelAlarmPermission::SetAlarmPermissionStrGUID(const std::string& Value) {
  // Read through the getter, not the field: a text still to be spelt would otherwise be compared
  // in its outdated form. The comparison is by text, so another spelling of the same GUID counts
  // as different.
  if (Value == AlarmPermissionStrGUID()) return;
  // Parsed before a member is touched, so that the exception leaves text, GUID and flag as they
  // were.
  const std::optional<platform::Guid> parsed = platform::StringToGuid(Value);
  if (!parsed) throw foundation::EConvertError("'" + Value + "' is not a valid GUID value");
  FAlarmPermissionStrGUID = Value;
  // Without this a pending flag would let the next read replace the given text with the GUID's own
  // spelling.
  FStrGUIDToSpell = false;
  FAlarmPermissionGUID = *parsed;
  SetChanged(true);
}

void TPanelAlarmPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // Permissions of a list, and a user's own, are nearly all of one class: the class last
  // proved is checked first.
  static foundation::TCastCache seen;
  if (const auto* source = foundation::CachedDownCast<const TPanelAlarmPermission>(&Source, seen)) {
    FAlarmPermissionGUID = source->FAlarmPermissionGUID;
    // A text still to be spelt is spelt from the GUID just taken.
    FStrGUIDToSpell = source->FStrGUIDToSpell;
    // With the flag set, the source's text may be outdated, so it is not worth copying.
    if (!FStrGUIDToSpell) FAlarmPermissionStrGUID = source->FAlarmPermissionStrGUID;
    FAlarmPermissionLabel = source->FAlarmPermissionLabel;
  }
}

HRVS_DEFINE_OWN_BLOCK(TPanelAlarmPermission)

// ---- TKRNAlarmPermission -------------------------------------------------------------------------

TKRNAlarmPermission::TKRNAlarmPermission() : FKRNCodeOptions(std::make_unique<TKRNCodeOptions>(this)) {}

void TKRNAlarmPermission::SetUserPartitions(TUserPartitions Value) {
  if (StoreIfDifferent(FUserPartitions, Value)) SetChanged(true);
}

void TKRNAlarmPermission::SetKRNCodeOptions(const TKRNCodeOptions* Value) {
  // TakeWhenChanged turns down a null pointer, the own options object and options without a change
  // mark; in these cases the profile is not marked either.
  if (TakeWhenChanged(*FKRNCodeOptions, Value)) SetChanged(true);
}

void TKRNAlarmPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The nested options get a copy of the handler first. The base call comes last because it moves
  // the handler away, and a moved-from handler could not be relied on.
  FKRNCodeOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNAlarmPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  static foundation::TCastCache seen;
  if (const auto* source = foundation::CachedDownCast<const TKRNAlarmPermission>(&Source, seen)) {
    FUserPartitions = source->FUserPartitions;
    // Unlike SetKRNCodeOptions, this copies the options whether or not the source's are marked
    // changed.
    FKRNCodeOptions->Assign(*source->FKRNCodeOptions);
  }
}

bool TKRNAlarmPermission::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TKRNAlarmPermission*>(Source);
  // With no source, or one of another class, the base comparison alone decides.
  return source && (!(FUserPartitions == source->FUserPartitions) ||
                    FKRNCodeOptions->IsDifferent(source->FKRNCodeOptions.get()));
}

HRVS_DEFINE_OWN_BLOCK(TKRNAlarmPermission)

// ---- TWQAlarmPermission --------------------------------------------------------------------------

TWQAlarmPermission::TWQAlarmPermission() : FWQCodeOptions(std::make_unique<TWQCodeOptions>(this)) {}

void TWQAlarmPermission::SetWQCodeOptions(const TWQCodeOptions* Value) {
  if (TakeWhenChanged(*FWQCodeOptions, Value)) SetChanged(true);
}

void TWQAlarmPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  FWQCodeOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TWQAlarmPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A profile of another family still hands over the neutral part above, while the WQ options here
  // keep their values.
  if (const auto* source = dynamic_cast<const TWQAlarmPermission*>(&Source))
    FWQCodeOptions->Assign(*source->FWQCodeOptions);
}

HRVS_DEFINE_OWN_BLOCK(TWQAlarmPermission)

// ---- TSolvanta_AlarmPermission -------------------------------------------------------------------

TSolvanta_AlarmPermission::TSolvanta_AlarmPermission()
    : FUserGroupOptions1(std::make_unique<TKRNCodeOptions>(this)),
      FAccessPermission(std::make_unique<TSolvantaAccessPermission>(this)) {}

void TSolvanta_AlarmPermission::SetUserGroupOptions1(const TKRNCodeOptions* Value) {
  if (TakeWhenChanged(*FUserGroupOptions1, Value)) SetChanged(true);
}

void TSolvanta_AlarmPermission::SetAccessPermission(const TSolvantaAccessPermission* Value) {
  if (TakeWhenChanged(*FAccessPermission, Value)) SetChanged(true);
}

void TSolvanta_AlarmPermission::SetAreaAssignment(const TSolvantaPartitionOptions& Value) {
  // Every fill and list write hands each group its flags, nearly always the ones it holds:
  // no flag differs, so none is stored and nothing is marked.
  if (Value == FAreaAssignment) return;
  // Goes through the item setter, so the profile is marked only for flags that differ. With area 1
  // held and areas 1 and 3 given, only index 2 is stored and marks.
  for (int k = 0; k < 32; ++k) SetAreaAssignmentItem(k, Value[static_cast<size_t>(k)]);
}

bool TSolvanta_AlarmPermission::GetAreaAssignmentItem(int Index) const {
  // The range test must come first: its short circuit keeps an outside index from reaching the
  // array.
  return Index >= 0 && Index <= 31 && FAreaAssignment[static_cast<size_t>(Index)];
}

void TSolvanta_AlarmPermission::SetAreaAssignmentItem(int Index, bool Value) {
  // A negative index is as far outside the 32 areas as one above 31.
  if (Index < 0 || Index > 31) return;
  if (StoreIfDifferent(FAreaAssignment[static_cast<size_t>(Index)], Value)) SetChanged(true);
}

void TSolvanta_AlarmPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  FUserGroupOptions1->SetOnChanged(Handler);
  // The access permission takes the handler too, so a change reported there reaches the same
  // listener as one in the options or the profile.
  FAccessPermission->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TSolvanta_AlarmPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_AlarmPermission*>(&Source)) {
    AssignFields(*source);
    FUserGroupOptions1->Assign(*source->FUserGroupOptions1);
    // Copied as a whole array, without the marks that SetAreaAssignment would make flag by flag.
    FAreaAssignment = source->FAreaAssignment;
    FAccessPermission->Assign(*source->FAccessPermission);
  }
}

bool TSolvanta_AlarmPermission::IsDifferent(const foundation::THalvionObject* Source) const {
  // Adds no comparison of its own at this level: the areas, the group options and the access
  // permission are not looked at here.
  return foundation::THalvionObject::IsDifferent(Source);
}

HRVS_DEFINE_OWN_BLOCK(TSolvanta_AlarmPermission)

// ---- TAlarmPermissionList ------------------------------------------------------------------------

TAlarmPermissionList::TAlarmPermissionList() { SetClassRef(&TPanelAlarmPermission::StaticClassInfo()); }

foundation::THalvionObject* TAlarmPermissionList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  auto* profile = dynamic_cast<TPanelAlarmPermission*>(item);
  // An item that is not an alarm permission is returned as the base made it, without number or
  // label from here.
  if (!profile) return item;
  const std::string securityRights = foundation::TranslateConst(408, "Security Rights");
  if (dynamic_cast<TSolvanta_AlarmPermission*>(profile)) {
    // GetNextID is asked once per item because asking uses up a hint. The number is one lower than
    // its answer: 1 gives 0, "Not used"; 2 gives 1, the master rights; 5 gives 4, "Security Rights
    // 4".
    const uint32_t id = GetNextID() - 1;
    profile->SetAlarmPermissionID(id);
    if (id == 0)
      profile->SetAlarmPermissionLabel(foundation::TranslateConst(403, "Not used"));
    else if (id == 1)
      profile->SetAlarmPermissionLabel(foundation::TranslateConst(407, "Master Security Rights"));
    else
      profile->SetAlarmPermissionLabel(securityRights + " " + std::to_string(id));
  } else {
    profile->SetAlarmPermissionID(GetNextID());
    // Takes the number back from the profile, since a second GetNextID could give another answer
    // now that the item is numbered.
    profile->SetAlarmPermissionLabel(securityRights + " " + std::to_string(profile->AlarmPermissionID()));
  }
  return item;
}

void TAlarmPermissionList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // The items are assigned only from another alarm permission list; for other lists the base copy
  // is all that happens.
  if (dynamic_cast<const TAlarmPermissionList*>(Source))
    AssignItemsFrom(*this, *Source, foundation::THalvionObject::StaticClassInfo());
}

void TAlarmPermissionList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TPanelAlarmPermission::StaticClassInfo());
}

uint32_t TAlarmPermissionList::GetNextID() const {
  // Reading the hint also resets it to 0, so it cannot number a second item. The field is mutable
  // because this happens in a const method. A hint of 0 falls through to the search.
  if (const uint32_t hint = std::exchange(FNextIDHint, 0)) return hint;
  return NextFreeItemNumber(*this);
}

TPanelAlarmPermission* TAlarmPermissionList::GetAlarmPermission(const platform::Guid& Guid) const {
  // The first match wins when profiles share a GUID, as a duplicate and its source do. New
  // profiles start with the null GUID, so searching for that one finds the first profile still
  // holding it.
  for (int k = 0; k < Count(); ++k)
    if (TPanelAlarmPermission* profile = GetItem(k); profile && profile->AlarmPermissionGUID() == Guid) return profile;
  return nullptr;
}

TPanelAlarmPermission* TAlarmPermissionList::DuplcateProfile(const TPanelAlarmPermission* Source) {
  if (!Source) return nullptr;
  // The copy is made as the neutral class whatever the source is, so a family profile passes on
  // its GUID, text, label and base part, but not its areas or code options.
  CreateItems(&TPanelAlarmPermission::StaticClassInfo(), 1);
  TPanelAlarmPermission* copy = GetItem(Count() - 1);
  if (!copy) return nullptr;
  copy->Assign(*Source);
  // Must follow Assign, which brings the source's label along. Count already includes the copy:
  // duplicating in a list of three gives "Alarm Permission 4".
  copy->SetAlarmPermissionLabel(foundation::TranslateConst(409, "Alarm Permission") + " " + std::to_string(Count()));
  return copy;
}

void TAlarmPermissionList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TAlarmPermissionList::LoadFromStream(foundation::TStream& Stream) {
  // The neutral class is passed as the item class, which covers the family profiles derived from
  // it.
  LoadItemList(*this, Stream, TPanelAlarmPermission::StaticClassInfo());
}

void TAlarmPermissionList::SaveToFile(const std::string& FileName) const { SaveItemListToFile(*this, FileName); }

void TAlarmPermissionList::LoadFromFile(const std::string& FileName) {
  LoadItemListFromFile(*this, FileName, TPanelAlarmPermission::StaticClassInfo());
}

}  // namespace panel
