/*
 * Carries a reporting path's five numbers between memory and its record. The setters change only
 * the fields and mark the path changed; WriteGroups puts the fields into the record and ReadGroups
 * fills them from it. The channel numbers sit in one array whose index is also the byte position
 * in group 2, so WriteChannel and ReadChannel serve the primary and the backups alike. Numbers
 * read are stored straight into the fields, not through the setters.
 */
#include "panel/options/solvanta_reporting_paths.h"

#include "panel/items/areas.h"

namespace panel {

namespace {

constexpr uint32_t kPathFlagsGroup = 0;
constexpr uint32_t kPathProfileGroup = 1;
constexpr uint32_t kPathChannelsGroup = 2;
// Must match the size of FChannels: an index into that array is used unchanged as the byte
// position in the group.
constexpr size_t kPathChannelBytes = 4;

}  // namespace

NX_DEFINE_CLASS(TSolvanta_ReportingPath)

void TSolvanta_ReportingPath::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_ReportingPath*>(&Source);
  if (!source) return;
  AssignBinding(*source);
  FReportingEventGroupProfile = source->FReportingEventGroupProfile;
  FChannels = source->FChannels;
}

bool TSolvanta_ReportingPath::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TSolvanta_ReportingPath*>(Source);
  return !source || BindingDiffers(*source) || FReportingEventGroupProfile != source->FReportingEventGroupProfile ||
         FChannels != source->FChannels;
}

bool TSolvanta_ReportingPath::CopyFrom(const TSolvanta_ReportingPath* Source) {
  if (!Source) return false;
  // Taken before Assign, which overwrites the record binding. Path 3 copying path 5 gets its
  // profile and channels but is still path 3.
  const TItemIdentity identity(*this);
  Assign(*Source);
  identity.Restore(*this);
  No = identity.No;
  return true;
}

void TSolvanta_ReportingPath::SetReportingPathNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

void TSolvanta_ReportingPath::SetReportingEventGroupProfile(uint8_t Value) {
  if (StoreIfDifferent(FReportingEventGroupProfile, Value)) SetChanged(true);
}

void TSolvanta_ReportingPath::SetChannel(size_t Index, uint8_t Value) {
  if (StoreIfDifferent(FChannels[Index], Value)) SetChanged(true);
}

void TSolvanta_ReportingPath::SetPrimaryChannel(uint8_t Value) { SetChannel(0, Value); }

void TSolvanta_ReportingPath::SetBackup1(uint8_t Value) {
  // SetChannel does not tell whether it changed something, so equality is tested here first:
  // setting 0 on a new path leaves Backup1Assigned false.
  if (Value == FChannels[1]) return;
  SetChannel(1, Value);
  Backup1Assigned = true;
}

void TSolvanta_ReportingPath::SetBackup2(uint8_t Value) {
  if (Value == FChannels[2]) return;
  SetChannel(2, Value);
  Backup2Assigned = true;
}

void TSolvanta_ReportingPath::SetBackup3(uint8_t Value) { SetChannel(3, Value); }

void TSolvanta_ReportingPath::WriteGroups() {
  SetRecord_ReportingEventGroupProfile();
  SetRecord_Flags();
  SetRecord_PrimaryChannel();
  SetRecord_Backup1();
  SetRecord_Backup2();
  SetRecord_Backup3();
}

void TSolvanta_ReportingPath::ReadGroups(bool IsDefault) {
  RetrieveRecord_ReportingEventGroupProfile(IsDefault);
  RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_PrimaryChannel(IsDefault);
  RetrieveRecord_Backup1(IsDefault);
  RetrieveRecord_Backup2(IsDefault);
  RetrieveRecord_Backup3(IsDefault);
}

void TSolvanta_ReportingPath::SetRecord_ReportingEventGroupProfile() {
  TDynArray da;
  if (!ReadForWrite(kPathProfileGroup, 1, false, "SetRecord_ReportingEventGroupProfile", da)) return;
  da[0] = FReportingEventGroupProfile;
  StoreGroup(kPathProfileGroup, da);
}

void TSolvanta_ReportingPath::SetRecord_Flags() { WriteFlagsGroup(kPathFlagsGroup); }

void TSolvanta_ReportingPath::WriteChannel(size_t Index, const char* Operation) {
  TDynArray da;
  if (!ReadForWrite(kPathChannelsGroup, kPathChannelBytes, false, Operation, da)) return;
  // Replaces one byte of the four just read, so the others go back as they were: with 1 2 3 4 in
  // the group and 7 in FChannels[2], 1 2 7 4 is stored.
  da[Index] = FChannels[Index];
  StoreGroup(kPathChannelsGroup, da);
}

void TSolvanta_ReportingPath::RetrieveRecord_ReportingEventGroupProfile(bool IsDefault) {
  TDynArray da;
  if (ReadForRead(kPathProfileGroup, IsDefault, 1, "RetrieveRecord_ReportingEventGroupProfile", da))
    FReportingEventGroupProfile = da[0];
}

void TSolvanta_ReportingPath::RetrieveRecord_Flags(bool IsDefault) { ReadFlagsGroup(kPathFlagsGroup, IsDefault); }

bool TSolvanta_ReportingPath::ReadChannel(size_t Index, bool IsDefault, const char* Operation) {
  TDynArray da;
  if (ReadForRead(kPathChannelsGroup, IsDefault, kPathChannelBytes, Operation, da)) FChannels[Index] = da[Index];
  // Tells whether bytes arrived, not whether the field was set: if ReadForRead refuses an array
  // that does hold bytes, the number stays as it was but the backup still counts as assigned.
  return !da.empty();
}

void TSolvanta_ReportingPath::RetrieveRecord_Backup1(bool IsDefault) {
  if (ReadChannel(1, IsDefault, "RetrieveRecord_Backup1")) Backup1Assigned = true;
}

void TSolvanta_ReportingPath::RetrieveRecord_Backup2(bool IsDefault) {
  if (ReadChannel(2, IsDefault, "RetrieveRecord_Backup2")) Backup2Assigned = true;
}

HRVS_RECORD_LIST_DEFINE(TSolvanta_ReportingPathList, TSolvanta_ReportingPath, false, "CopyList Count")

}  // namespace panel
