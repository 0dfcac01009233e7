/*
 * Implements access permissions, which join a door group, control options and, in the derived
 * classes, a schedule, together with the list that numbers, finds, copies and streams them. A
 * permission owns these parts from construction on, and its setters copy into them instead of
 * replacing the objects. The access level number and the door group are tied: setting the group
 * takes over its number, and setting the number has the OnGetDoorGroup callback, when there is
 * one, fill the group. Setters that see a difference store it first and then call SetChanged. The
 * list leaves copying, syncing and streaming of items to shared helper functions.
 */
#include "panel/items/access_permissions.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

namespace panel {

HRVS_OPTION_DEFINE(TAccessControlOptions, HRVS_ACCESS_CONTROL_OPTIONS)
NX_DEFINE_CLASS(TBaseAccessPermission,
                NX_PROP_RW(AccessPermissionStrGUID, AccessPermissionStrGUID, SetAccessPermissionStrGUID),
                NX_PROP_RW(AccessPermissionLabel, AccessPermissionLabel, SetAccessPermissionLabel),
                NX_PROP_RW(AccessLevel, AccessLevel, SetAccessLevel), NX_PROP_AS("DoorGroup", FDoorGroup),
                NX_PROP_AS("AccessControlOptions", FAccessControlOptions),
                NX_PROP_RW(Extended_Delay, Extended_Delay, SetExtended_Delay),
                NX_PROP_RW(AccessPermissionID, AccessPermissionID, SetAccessPermissionID))
NX_DEFINE_CLASS(TPanelAccessPermission, NX_PROP_RW(AccessScheduleID, AccessScheduleID, SetAccessScheduleID),
                NX_PROP_AS("AccessSchedule", FAccessSchedule))
NX_DEFINE_CLASS(TSolvantaAccessPermission,
                NX_PROP_RW(AccessControlOptions2, AccessControlOptions2, SetAccessControlOptions2),
                NX_PROP_RW(AccessControlOptions3, AccessControlOptions3, SetAccessControlOptions3),
                NX_PROP_RW(AccessControlOptions4, AccessControlOptions4, SetAccessControlOptions4),
                NX_PROP_AS("AccessSchedule", FAccessSchedule))
NX_DEFINE_CLASS(TAccessPermissionList)

const std::string& NullPermissionGuidText() {
  // Formatted once, on the first call, and then handed out by reference, so constructing many
  // permissions does not repeat the conversion.
  static const std::string text = platform::GuidToString(platform::Guid{});
  return text;
}

namespace {

// Number 7 gives "Access Permission 7" when the text is untranslated; the number is not
// zero-padded, unlike the default label of an access level.
std::string AccessPermissionLabelOf(uint32_t Number) {
  return foundation::TranslateConst(406, "Access Permission") + " " + std::to_string(Number);
}

}  // namespace

// ---- TAccessControlOptions -----------------------------------------------------------------------

HRVS_DEFINE_OWN_BLOCK(TAccessControlOptions)

// ---- TBaseAccessPermission -----------------------------------------------------------------------

TBaseAccessPermission::TBaseAccessPermission()
    : FAccessPermissionStrGUID(NullPermissionGuidText()),
      FDoorGroup(std::make_unique<TPanelDoorGroup>(this)),
      FAccessControlOptions(std::make_unique<TAccessControlOptions>(this)) {}

void TBaseAccessPermission::SetAccessPermissionGUID(const platform::Guid& Value) {
  if (StoreIfDifferent(FAccessPermissionGUID, Value)) SetChanged(true);
}

void TBaseAccessPermission::SetAccessPermissionStrGUID(const std::string& Value) {
  // The comparison is on the text, so another spelling of the same GUID still counts as a change.
  if (Value == FAccessPermissionStrGUID) return;
  const std::optional<platform::Guid> parsed = platform::StringToGuid(Value);
  // Thrown before either field is written, so a text that does not parse leaves both the old text
  // and the old GUID in place.
  if (!parsed) throw foundation::EConvertError("'" + Value + "' is not a valid GUID value");
  FAccessPermissionStrGUID = Value;
  FAccessPermissionGUID = *parsed;
  SetChanged(true);
}

void TBaseAccessPermission::SetAccessPermissionLabel(const std::string& Value) {
  if (StoreIfDifferent(FAccessPermissionLabel, Value)) SetChanged(true);
}

void TBaseAccessPermission::SetAccessLevel(uint32_t Value) {
  if (Value == FAccessLevel) return;
  FAccessLevel = Value;
  // Runs after the number is stored and before the change mark, so the group has been refilled by
  // the time SetChanged runs. Without a callback the group keeps its former contents.
  if (OnGetDoorGroup) OnGetDoorGroup(Value, *FDoorGroup);
  SetChanged(true);
}

void TBaseAccessPermission::SetDoorGroup(const TPanelDoorGroup* Value) {
  // Groups are compared by GUID alone: one with the same GUID but other contents is ignored, and
  // null leaves the current group.
  if (!Value || Value->Guid() == FDoorGroup->Guid()) return;
  FDoorGroup->Assign(*Value);
  // Written to the field directly, because SetAccessLevel would call OnGetDoorGroup and have the
  // group just copied filled again.
  FAccessLevel = Value->DoorGroupID();
  SetChanged(true);
}

void TBaseAccessPermission::SetAccessControlOptions(const TAccessControlOptions* Value) {
  // The mark follows the helper's answer, so options it did not take leave the permission
  // unmarked.
  if (TakeWhenChanged(*FAccessControlOptions, Value)) SetChanged(true);
}

void TBaseAccessPermission::SetExtended_Delay(bool Value) {
  if (StoreIfDifferent(FExtended_Delay, Value)) SetChanged(true);
}

void TBaseAccessPermission::SetAccessPermissionID(uint32_t Value) {
  // The ID is the item's own number (No), so setting it renumbers the item; there is no second
  // field to keep in step.
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

void TBaseAccessPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The parts get copies of the handler and the inherited call takes it by move. That call has to
  // stay last, because a moved-from handler could no longer be passed on.
  FAccessControlOptions->SetOnChanged(Handler);
  FDoorGroup->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TBaseAccessPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TBaseAccessPermission*>(&Source)) {
    FAccessPermissionLabel = source->FAccessPermissionLabel;
    // Copies the contents into this permission's own group, so the two permissions share no parts.
    // The level number below is likewise taken directly, without asking OnGetDoorGroup, since the
    // matching group arrives with it.
    FDoorGroup->Assign(*source->FDoorGroup);
    FAccessLevel = source->FAccessLevel;
    FAccessControlOptions->Assign(*source->FAccessControlOptions);
    FAccessPermissionGUID = source->FAccessPermissionGUID;
    FAccessPermissionStrGUID = source->FAccessPermissionStrGUID;
  }
}

HRVS_DEFINE_OWN_BLOCK(TBaseAccessPermission)

// ---- TPanelAccessPermission ----------------------------------------------------------------------

TPanelAccessPermission::TPanelAccessPermission() : FAccessSchedule(std::make_unique<TPanelAccessSchedule>(this)) {}

void TPanelAccessPermission::SetAccessScheduleID(uint32_t Value) {
  // Only the number changes here; the owned schedule keeps its contents, and no callback is asked
  // for a matching one.
  if (StoreIfDifferent(FAccessScheduleID, Value)) SetChanged(true);
}

void TPanelAccessPermission::SetAccessSchedule(const TPanelAccessSchedule* Value) {
  // As with door groups, the GUID decides: a schedule with the GUID already held is not copied
  // again, even if its contents differ.
  if (!Value || Value->Guid() == FAccessSchedule->Guid()) return;
  FAccessSchedule->Assign(*Value);
  // The number follows the schedule just copied, so that the two agree when the change is marked.
  FAccessScheduleID = Value->ScheduleID();
  SetChanged(true);
}

void TPanelAccessPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The schedule is served before the inherited call, which passes the handler on to the options
  // and the door group and then consumes it.
  FAccessSchedule->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TPanelAccessPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelAccessPermission*>(&Source)) {
    FAccessScheduleID = source->FAccessScheduleID;
    FAccessSchedule->Assign(*source->FAccessSchedule);
  }
}

bool TPanelAccessPermission::IsDifferent(const foundation::THalvionObject* Source) const {
  // The inherited comparison decides first. Only when it finds nothing are label and access level
  // compared, and a source that is not a TPanelAccessPermission then counts as not different.
  if (foundation::THalvionObject::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TPanelAccessPermission*>(Source);
  return source && (AccessPermissionLabel() != source->AccessPermissionLabel() ||
                    AccessLevel() != source->AccessLevel());
}

// ---- TSolvantaAccessPermission -------------------------------------------------------------------

TSolvantaAccessPermission::TSolvantaAccessPermission()
    : FAccessSchedule(std::make_unique<TSolvanta_PanelSchedule>(this)) {}

void TSolvantaAccessPermission::SetOptionByte(int Index, uint8_t Value) {
  // Index must be a valid position in FOptions; it is used as it comes.
  if (StoreIfDifferent(FOptions[Index], Value)) SetChanged(true);
}

void TSolvantaAccessPermission::SetAccessSchedule(const TSolvanta_PanelSchedule* Value) {
  if (!Value || Value->Guid() == FAccessSchedule->Guid()) return;
  // No schedule number is kept beside the schedule here, unlike in TPanelAccessPermission, so
  // copying the contents is all there is to do.
  FAccessSchedule->Assign(*Value);
  SetChanged(true);
}

void TSolvantaAccessPermission::SetOnChanged(foundation::TNotifyEvent Handler) {
  // Same order as in TPanelAccessPermission: the own part first, then the inherited call that
  // moves the handler away.
  FAccessSchedule->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TSolvantaAccessPermission::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvantaAccessPermission*>(&Source))
    FAccessSchedule->Assign(*source->FAccessSchedule);
}

// ---- TAccessPermissionList -----------------------------------------------------------------------

TAccessPermissionList::TAccessPermissionList() { SetClassRef(&TPanelAccessPermission::StaticClassInfo()); }

foundation::THalvionObject* TAccessPermissionList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* permission = dynamic_cast<TBaseAccessPermission*>(item)) {
    // The ID has to be set before the label, which is built from it. Both go through the setters,
    // so a value that differs from the item's initial one marks it changed.
    permission->SetAccessPermissionID(GetNextID());
    permission->SetAccessPermissionLabel(AccessPermissionLabelOf(permission->AccessPermissionID()));
  }
  return item;
}

void TAccessPermissionList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // Item contents are taken over only from a list of this class; for another kind of list the
  // inherited copy is all that happens.
  if (dynamic_cast<const TAccessPermissionList*>(Source)) AssignCopiedItems(*this, *Source, "TAccessPermissionList");
}

void TAccessPermissionList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TPanelAccessPermission::StaticClassInfo());
}

uint32_t TAccessPermissionList::GetNextID() const { return NextFreeItemNumber(*this); }

TPanelAccessPermission* TAccessPermissionList::GetAccessPremission(const platform::Guid& Guid) const {
  // A linear search that returns the first match in list order. It compares the binary GUID, not
  // its text, and passes over items that GetItem gives as null.
  for (int k = 0; k < Count(); ++k)
    if (TPanelAccessPermission* permission = GetItem(k); permission && permission->AccessPermissionGUID() == Guid)
      return permission;
  return nullptr;
}

TPanelAccessPermission* TAccessPermissionList::DuplcateProfile(const TPanelAccessPermission* Source) {
  if (!Source) return nullptr;
  CreateItems(&TPanelAccessPermission::StaticClassInfo(), 1);
  // Takes the last item as the one just created, so it depends on CreateItems adding at the end.
  TPanelAccessPermission* copy = GetItem(Count() - 1);
  if (!copy) return nullptr;
  copy->Assign(*Source);
  // Must follow Assign, which brings in the source's label. The number is the list's count
  // including the copy, not a free ID: in a list that now holds 4 items the label ends in 4.
  copy->SetAccessPermissionLabel(AccessPermissionLabelOf(static_cast<uint32_t>(Count())));
  return copy;
}

void TAccessPermissionList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

namespace {

// The writer leaves out schedule times that are 0, so a loaded schedule starts from 0 rather
// than from the time of loading: what was saved reads back.
void ClearScheduleTimes(netmsg::TPersistent& Item) {
  // Items of other classes pass through untouched.
  if (auto* permission = dynamic_cast<TPanelAccessPermission*>(&Item)) ClearWindowTimes(permission->AccessSchedule());
}

}  // namespace

void TAccessPermissionList::LoadFromStream(foundation::TStream& Stream) {
  // ClearScheduleTimes goes along as a callback for the loaded items; LoadFromFile passes the same
  // one, so both ways of loading treat omitted times alike.
  LoadItemList(*this, Stream, TPanelAccessPermission::StaticClassInfo(), ClearScheduleTimes);
}

void TAccessPermissionList::SaveToFile(const std::string& FileName) const { SaveItemListToFile(*this, FileName); }

void TAccessPermissionList::LoadFromFile(const std::string& FileName) {
  LoadItemListFromFile(*this, FileName, TPanelAccessPermission::StaticClassInfo(), ClearScheduleTimes);
}

}  // namespace panel
