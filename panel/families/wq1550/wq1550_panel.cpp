/*
 * Builds the object model of a WQ1550 panel, reads and writes its records through a data stream
 * manager, and lists the records and groups that belong to each transfer page. CreateModelObjects
 * makes the objects, AfterCreateModelObjects prepares the character set and the pages, and
 * FreeModelObjects takes the model down again. Reads use the data type held in FDSMDataType, while
 * writes go to the file type. To fill a caller's object, the panel points its own field at that
 * object for a moment and runs its ordinary filler, so its fields are shared state while a fill is
 * running.
 */
#include "panel/families/wq1550/wq1550_panel.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "panel/items/areas.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"
#include "panel/record_types.h"

namespace panel {

NX_DEFINE_CLASS(TWQ1550Panel)

void RegisterWQ1550Panel() {
  // The flag makes repeated or simultaneous calls register the class once; a caller that arrives
  // during the first registration waits until it has finished.
  static std::once_flag once;
  std::call_once(once, [] { netmsg::RegisterClass(TWQ1550Panel::StaticClassInfo()); });
}

// ---- The group read -----------------------------------------------------------------------------

bool RetrieveWQ1550RecordGroup(TDataStreamManager* DSMan, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                               uint32_t DALength, TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                               bool IsDefaultValue, TDataType DataType) {
  // What the shared group read needs to know about this family: how long a group is and which data
  // type is its default. The lambda fixes the third argument of the length function at false,
  // which gives it the two-parameter shape used here.
  static constexpr TRecordGroupRules kWQ1550{
      [](uint32_t RecordType, uint32_t GroupID) { return GetWQ1550GroupIDLength(RecordType, GroupID, false); },
      &GetWQ1550DefaultDataType};
  return RetrieveRecordGroup(kWQ1550, DSMan, RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                             DefaultByteValue, IsDefaultValue, DataType);
}

// ---- Making and freeing -------------------------------------------------------------------------

TWQ1550Panel::TWQ1550Panel() {
  // The language state of a panel whose language is not known yet.
  FLanguageNameLabel = "English";
  // 1252 is the Windows code page for Western European text, which suits the English label set
  // above.
  SetCodePage(1252);
  // These two lists are made here, while CreateModelObjects gives them their section numbers and
  // items. FreeModelObjects leaves them alone, so they live as long as the panel. The unique_ptr
  // owns each list and the plain pointer is what the rest of the class works through.
  FOwnUserReportCodeslist = std::make_unique<TWQ1550UserReportCodeslist>(this);
  FOwnZoneReportCodeslist = std::make_unique<TWQ1550ZoneReportCodeslist>(this);
  FUserReportCodeslist = FOwnUserReportCodeslist.get();
  FZoneReportCodeslist = FOwnZoneReportCodeslist.get();
  FTransferRTGList = std::make_unique<TSRecordTypeListGroup>();
  // Reads address the file data unless a TImageCopyScope is active; that scope puts this same
  // value back when it ends.
  FDSMDataType = TDataType::dtFile;
  FPGMActivationGroupList = std::make_unique<TWQ1550_PGMGroupList>(this);
  FPGMDeactivationGroupList = std::make_unique<TWQ1550_PGMGroupList>(this);
}

// Defaulted here and not in the class because a unique_ptr member can be destroyed only where its
// type is complete, and the includes above supply those types.
TWQ1550Panel::~TWQ1550Panel() = default;

// Each part follows the same order: make the list, create its items, then set limits or callbacks
// on the items. The order matters because the loops reach just the items that exist when they run.
void TWQ1550Panel::CreateModelObjects() {
  SetProductID(45397);
  SetProductName("WQ1550");
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  SetNbPanelInput(2);
  // Set early because the HoldQ path and the wireless keypads further down are both given this
  // count.
  FNbrHoldQ = 4;
  // These four are borrowed pointers to lists that other members own. FillFromImage may redirect
  // them to a caller's object for the length of a fill, so code that means "the current target"
  // has to go through them and not through the owning members.
  FZones = FZoneList.get();
  FUsers = FUserList.get();
  FPGMs = FPGMList.get();
  FPartitions = FPartitionList.get();

  FPGMEventList = std::make_unique<TWQ_PGMEventList>(this);
  FZones->CreateItems(&TWQ1550Zone::StaticClassInfo(), 64);
  // The pairs of FOwn... and F... members split ownership from use. The FOwn... member keeps the
  // panel's object alive, while the plain pointer can be aimed at a caller's object during a fill
  // without anything being freed.
  FOwnDoorBellList = std::make_unique<TWQ1550DoorBellList>(this);
  FDoorBellList = FOwnDoorBellList.get();
  FDoorBellList->CreateItems(&TWQ1550DoorBell::StaticClassInfo(), 2);
  FPGMs->CreateItems(&TWQ1550_PGM::StaticClassInfo(), 8);
  for (int i = 0; i < FPGMs->Count(); ++i)
    if (auto* pgm = dynamic_cast<TWQ1550_PGM*>(FPGMs->GetItem(i))) {
      // The limits repeat the sizes of the lists built in this method: 64 zones, 2 partitions, and
      // 16 users. A change to one of those sizes has to be made here too, and again for the
      // repeaters and personal reporting entries below.
      pgm->SetNbrZones(64);
      // Sixteen is the system master plus the 15 regular users created below; the installer and
      // the maintenance user are not in this number.
      pgm->SetNbrUsers(16);
      pgm->SetNbrAreas(2);
    }

  FOwnHoldQPath = std::make_unique<TWQ1550HoldQPath>(this);
  FHoldQPath = FOwnHoldQPath.get();
  FHoldQPath->SetNbrHoldQ(static_cast<uint32_t>(FNbrHoldQ));
  FOwnRemoteControlList = std::make_unique<TRemoteControlList>(this);
  FRemoteControlList = FOwnRemoteControlList.get();
  FRemoteControlList->CreateItems(&TWQ1550RemoteControl::StaticClassInfo(), 17);

  // The users, one block at a time, each block given its kind as soon as it exists.
  auto addUsers = [this](const netmsg::TClassInfo& ItemClass, int Count, TUserType Kind) {
    // Remembering the old count confines the kind to the new block. Starting from an empty list,
    // the second call finds 1 user, adds 15 and marks indexes 1 to 15, so the system master at
    // index 0 keeps its kind.
    const int first = FUsers->Count();
    FUsers->CreateItems(&ItemClass, Count);
    for (int i = first; i < FUsers->Count(); ++i) FUsers->GetItem(i)->SetUserType(Kind);
  };
  // The order of these calls fixes the positions in a list that starts empty: the system master at
  // 0, regular users at 1 to 15, the installer at 16 and maintenance at 17. Moving a call would
  // shift the users after it.
  addUsers(TWQ1550SystemMaster::StaticClassInfo(), 1, TUserType::uSystemMaster);
  addUsers(TWQ1550User::StaticClassInfo(), 15, TUserType::uRegularUser);
  addUsers(TMGInstaller::StaticClassInfo(), 1, TUserType::uInstaller);
  addUsers(TPanelUser::StaticClassInfo(), 1, TUserType::uMaintenance);
  // The list now holds items of four classes, so the class it refers to is named outright as the
  // regular user's and does not hang on which block was added last.
  FUsers->SetClassRef(&TWQ1550User::StaticClassInfo());
  // Comes after the blocks so that all 18 users exist and have their kinds when the labels are
  // set.
  SetDefaultUserLabels();

  FPartitions->CreateItems(&TWQ1550Partition::StaticClassInfo(), 2);
  FOwnPanelTiming = std::make_unique<TWQ1550PanelTiming>(this);
  FPanelTiming = FOwnPanelTiming.get();

  // The four zone ranges start 20 numbers apart. 64 zones in groups of 4 make 16 groups, so at one
  // section a group the alarm codes run from 1621 to 1636 and stay below the next start at 1641.
  FZoneReportCodeslist->StartAlarmSectionNo = 1621;
  FZoneReportCodeslist->StartAlarmRestoreSectionNo = 1641;
  FZoneReportCodeslist->StartTamperSectionNo = 1661;
  FZoneReportCodeslist->StartTamperrestoreSectionNo = 1681;
  FZoneReportCodeslist->SetZonesGroupBy(4);
  FZoneReportCodeslist->CreateItems(&TWQ1550ZoneReportCode::StaticClassInfo(), 64);
  // The same sum for users: 16 users in groups of 4 make 4 groups, so at one section a group
  // arming takes 1601 to 1604, below the disarming start at 1609.
  FUserReportCodeslist->SetStartArmingSectionNo(1601);
  FUserReportCodeslist->SetStartDisarmingSectionNo(1609);
  FUserReportCodeslist->SetUsersGroupBy(4);
  FUserReportCodeslist->CreateItems(&TWQ1550UserReportCode::StaticClassInfo(), 16);
  // The callbacks look the name up in the panel when they are called, so a report code need not
  // keep a copy that could go stale. They capture this, which holds because the panel owns both
  // lists and outlives their items.
  for (int i = 0; i < FZoneReportCodeslist->Count(); ++i)
    if (auto* code = dynamic_cast<TWQ1550ZoneReportCode*>(FZoneReportCodeslist->GetItem(i)))
      code->OnGetZoneName = [this](uint32_t ZoneNo, std::string& Name) { GetZoneNameForReportCode(ZoneNo, Name); };
  for (int i = 0; i < FUserReportCodeslist->Count(); ++i)
    if (auto* code = dynamic_cast<TWQ1550UserReportCode*>(FUserReportCodeslist->GetItem(i)))
      code->OnGetUserName = [this](uint32_t UserNo, std::string& Name) { GetUserNameForReportCode(UserNo, Name); };

  // The special report-code lists, each filled by its own routine and given its type.
  auto special = [this](void (TWQ1550SpecialReportCodesList::*Fill)(), uint32_t Type) {
    // The member pointer chooses which routine fills the new list, so one lambda serves all the
    // special lists. It returns a unique_ptr and leaves each call below to keep that ownership or
    // release it.
    auto list = std::make_unique<TWQ1550SpecialReportCodesList>(this);
    ((*list).*Fill)();
    // UpdateSpecialReportingCodeList switches on this number to decide which field a list belongs
    // to, so types 11 to 15 given below have to agree with its cases.
    list->SetSpecialReportCodeType(Type);
    return list;
  };
  // The first six lists are held by plain pointers that own them, hence release().
  // FreeModelObjects deletes them by hand, and it has to run before the model is built a second
  // time, or the old lists would be lost when these fields are overwritten.
  FSpecialArmingReportCodeslist = special(&TWQ1550SpecialReportCodesList::FillSpecialArmingReportCodeslist, 2).release();
  FSpecialDisarmingReportCodeslist =
      special(&TWQ1550SpecialReportCodesList::FillSpecialDisarmingReportCodeslist, 3).release();
  FSpecialAlarmReportCodeslist = special(&TWQ1550SpecialReportCodesList::FillSpecialAlarmReportCodeslist, 4).release();
  FSpecialSystemReportCodeslist = special(&TWQ1550SpecialReportCodesList::FillSpecialSystemReportCodeList, 1).release();
  FTroubleReportCodeslist = special(&TWQ1550SpecialReportCodesList::FillTroubleReportCodeslist, 5).release();
  FTroubleRestoreReportCodeslist =
      special(&TWQ1550SpecialReportCodesList::FillTroubleRestoreReportCodeslist, 6).release();
  // From here on the lists stay in unique_ptr members; the plain pointers assigned after them are
  // views and must not be deleted.
  FOwnZoneTroubleRestoreReportCodesList =
      special(&TWQ1550SpecialReportCodesList::FillZoneTroubleRestoreReportCodesList, 11);
  FOwnWirelessOutputTroubleRestoreReportCodesList =
      special(&TWQ1550SpecialReportCodesList::FillWirelessOutputTroubleRestoreReportCodesList, 12);
  FOwnWirelessKeypadTroubleRestoreReportCodesList =
      special(&TWQ1550SpecialReportCodesList::FillWirelessKeypadTroubleRestoreReportCodesList, 13);
  FOwnWirelessRepeaterTroubleRestoreReportCodesList =
      special(&TWQ1550SpecialReportCodesList::FillWirelessRepeaterTroubleRestoreReportCodesList, 14);
  FOwnWirelessSirenTroubleRestoreReportCodesList =
      special(&TWQ1550SpecialReportCodesList::FillWirelessSirenTroubleRestoreReportCodesList, 15);
  FZoneTroubleRestoreReportCodesList = FOwnZoneTroubleRestoreReportCodesList.get();
  FWirelessOutputTroubleRestoreReportCodesList = FOwnWirelessOutputTroubleRestoreReportCodesList.get();
  FWirelessKeypadTroubleRestoreReportCodesList = FOwnWirelessKeypadTroubleRestoreReportCodesList.get();
  FWirelessRepeaterTroubleRestoreReportCodesList = FOwnWirelessRepeaterTroubleRestoreReportCodesList.get();
  FWirelessSirenTroubleRestoreReportCodesList = FOwnWirelessSirenTroubleRestoreReportCodesList.get();

  FOwnSysOptions = std::make_unique<TWQ1550SystemOptions>(this);
  FSysOptions = FOwnSysOptions.get();
  // Links the partitioning option to the areas in use: when the option object raises this event,
  // its value goes straight to SetAreasUsed.
  FSysOptions->GeneralOptionsA()->OnPartitioning = [this](bool Value) { SetAreasUsed(Value); };

  FOwnWirelessRepeaterList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessRepeaterList = FOwnWirelessRepeaterList.get();
  FWirelessRepeaterList->CreateItems(&TWQ1550WirelessRepeater::StaticClassInfo(), 4);
  for (int i = 0; i < FWirelessRepeaterList->Count(); ++i)
    if (auto* repeater = dynamic_cast<TWQ1550WirelessRepeater*>(FWirelessRepeaterList->GetItem(i))) {
      // The same sizes as the lists in this method: 8 PGMs, 4 wireless keypads and 64 zones.
      repeater->SetNbrPGM(8);
      repeater->SetNbrKeypad(4);
      repeater->SetNbrZones(64);
    }
  FOwnWirelessKeypadList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessKeypadList = FOwnWirelessKeypadList.get();
  FWirelessKeypadList->CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  for (int i = 0; i < FWirelessKeypadList->Count(); ++i)
    if (auto* keypad = dynamic_cast<TWQWirelessKeypad*>(FWirelessKeypadList->GetItem(i)))
      keypad->SetNbrHoldQ(static_cast<uint32_t>(FNbrHoldQ));
  FOwnWirelessSirenList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessSirenList = FOwnWirelessSirenList.get();
  FWirelessSirenList->CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);

  FOwnSiteName = std::make_unique<TWQ1550SiteName>(this);
  FSiteName = FOwnSiteName.get();
  FSiteName->SetNbrSIMCards(2);
  FOwnPersonalReportingList = std::make_unique<TWQ1550PersonalReportingList>(this);
  FPersonalReportingList = FOwnPersonalReportingList.get();
  FPersonalReportingList->CreateItems(&TWQ1550PersonalReporting::StaticClassInfo(), 8);
  for (int i = 0; i < FPersonalReportingList->Count(); ++i)
    if (auto* entry = dynamic_cast<TWQ1550PersonalReporting*>(FPersonalReportingList->GetItem(i))) {
      entry->SetNbrZones(64);
      entry->SetNbrUsers(16);
    }
  FOwnCentralStationReceiversSetting = std::make_unique<TWQ1550CentralStationReceiversSetting>(this);
  FCentralStationReceiversSetting = FOwnCentralStationReceiversSetting.get();
  FCentralStationReceiversSetting->CentralStationReportingAccountTelephoneNumbers()->CreateItems(
      &TCommReportingAccount::StaticClassInfo(), 2);
  FCentralStationReceiversSetting->IpGPRSReceivers()->CreateItems(&TPanel_IPReceiver::StaticClassInfo(), 2);
  FCentralStationReceiversSetting->SMSReceivers()->CreateItems(&TPanel_SMSReceiver::StaticClassInfo(), 2);
  FOwnZoneDefinitionTemplateList = std::make_unique<TWQ1550ZoneDefinitionTemplateList>(this);
  FZoneDefinitionTemplateList = FOwnZoneDefinitionTemplateList.get();
  FZoneDefinitionTemplateList->CreateItems(&TWQ1550ZoneDefinitionTemplate::StaticClassInfo(), 4);
}

void TWQ1550Panel::AfterCreateModelObjects() {
  THalvion_Panel::AfterCreateModelObjects();
  LoadPanelCharsetMap(FLCDCharSet, LanguageID());
  // ReadSerialNo passes this flag on when it turns the two stored bytes into text, so it has to be
  // set before the first serial number is read.
  FIsReversed = true;
  BuildTransferPages();
}

// Afterwards the cleared fields are null, so FillFromImage returns at once for them and
// GetPanelUsedRecNoList gives null for its record types. The zone and user report code lists made
// in the constructor stay in place.
void TWQ1550Panel::FreeModelObjects() {
  // The base lists are the base's: only the pointers that named them are cleared.
  FZones = nullptr;
  FUsers = nullptr;
  FPGMs = nullptr;
  FPartitions = nullptr;
  // Takes the field by reference so that the member itself is cleared, and clears it before the
  // object is destroyed. Code that runs during the destructor then finds null and not a pointer to
  // an object that is going away.
  auto drop = [](auto*& Field, auto& Own) {
    Field = nullptr;
    Own.reset();
  };
  drop(FSysOptions, FOwnSysOptions);
  drop(FPanelTiming, FOwnPanelTiming);
  drop(FRemoteControlList, FOwnRemoteControlList);
  drop(FWirelessRepeaterList, FOwnWirelessRepeaterList);
  drop(FWirelessKeypadList, FOwnWirelessKeypadList);
  drop(FWirelessSirenList, FOwnWirelessSirenList);
  // The loop goes over the addresses of the fields so that it can both delete each list and null
  // its pointer. Deleting null does nothing, so a second call, or a call before the lists were
  // made, passes through without effect.
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FTroubleReportCodeslist, &FTroubleRestoreReportCodeslist}) {
    delete *list;
    *list = nullptr;
  }
  drop(FZoneTroubleRestoreReportCodesList, FOwnZoneTroubleRestoreReportCodesList);
  drop(FWirelessOutputTroubleRestoreReportCodesList, FOwnWirelessOutputTroubleRestoreReportCodesList);
  drop(FWirelessKeypadTroubleRestoreReportCodesList, FOwnWirelessKeypadTroubleRestoreReportCodesList);
  drop(FWirelessRepeaterTroubleRestoreReportCodesList, FOwnWirelessRepeaterTroubleRestoreReportCodesList);
  drop(FWirelessSirenTroubleRestoreReportCodesList, FOwnWirelessSirenTroubleRestoreReportCodesList);
  // CreateModelObjects makes no list for this field, so there is nothing to free and the pointer
  // is just cleared.
  FRemoteReportCodesList = nullptr;
  drop(FZoneDefinitionTemplateList, FOwnZoneDefinitionTemplateList);
  drop(FDoorBellList, FOwnDoorBellList);
  drop(FHoldQPath, FOwnHoldQPath);
  FPGMEventList.reset();
  drop(FSiteName, FOwnSiteName);
  drop(FPersonalReportingList, FOwnPersonalReportingList);
  drop(FCentralStationReceiversSetting, FOwnCentralStationReceiversSetting);
}

// ---- Record access ------------------------------------------------------------------------------

namespace {

// Offset and count of a sub-group descriptor.
struct SubGroup {
  size_t offset;
  size_t count;
};
// Turns the two output parameters into one value of size_t, the type of DA.size(), so that the
// bounds checks below compare like with like. The descriptors built in this file put the count in
// the high byte and the offset in the low byte: 0x0105 means 1 byte at offset 5.
SubGroup SplitSubGroup(TSubGIDInfo SubGroupID) {
  uint32_t offset = 0, count = 0;
  SplitWQ1550SubGroupInfo(SubGroupID, offset, count);
  return {offset, count};
}

}  // namespace

// Adds FDSMDataType to the request. The other read helpers all end up here, so switching that one
// member moves their reads from the file to the device image without the fillers having to know.
bool TWQ1550Panel::RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                  TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                                  bool IsDefaultValue) {
  return RetrieveWQ1550RecordGroup(DSMan(), RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                                   DefaultByteValue, IsDefaultValue, FDSMDataType);
}

// Reads the whole group into DA and then cuts the sub-group out into DAValues. Callers keep DA
// because SetRecordEx needs the complete group to write a part of it back. The result is that of
// the group read alone and says nothing about whether the sub-group lay fully inside it.
bool TWQ1550Panel::RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID,
                                  uint32_t DALength, TDynArray& DA, TDynArray& DAValues, bool& DefaultRecordFound,
                                  uint8_t DefaultByteValue, bool IsDefaultValue) {
  const bool result =
      RetrieveRecord(RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound, DefaultByteValue, IsDefaultValue);
  // Only the bytes the group holds are copied; the rest of the sub-group reads 0.
  const SubGroup sub = SplitSubGroup(SubGroupID);
  // DAValues gets exactly sub.count bytes whatever the read returned, and callers such as
  // ReadSerialNo rely on this when they index it without a size check.
  DAValues.assign(sub.count, 0);
  // With a group of 4 bytes and a sub-group of 2 at offset 3, the loop copies DA[3] to DAValues[0]
  // and stops, and DAValues[1] stays 0.
  for (size_t i = 0; i < sub.count && sub.offset + i < DA.size(); ++i) DAValues[i] = DA[sub.offset + i];
  return result;
}

// Changes a part of a group by writing all of it, so DA must already hold the group as it was
// read. Bytes outside the sub-group go back just as they stand in DA, and DA keeps the patched
// content after the call.
void TWQ1550Panel::SetRecordEx(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID,
                               TDynArray& DA, TDynArray& DAValues) {
  // Only bytes both arrays hold are copied: nothing outside DA or DAValues is touched.
  const SubGroup sub = SplitSubGroup(SubGroupID);
  for (size_t i = 0; i < sub.count && i < DAValues.size() && sub.offset + i < DA.size(); ++i)
    DA[sub.offset + i] = DAValues[i];
  WriteGroup(RecordType, RecordNo, GroupID, DA);
}

// Takes the length from the family's table, so callers give just the record and group. Whether a
// default record was used goes into FDefaultRecordFound, which the next read overwrites; test it
// before reading again.
bool TWQ1550Panel::ReadGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TDynArray& DA) {
  return RetrieveRecord(RecordType, RecordNo, GroupID, GetWQ1550GroupIDLength(RecordType, GroupID, false), DA,
                        FDefaultRecordFound, 0, false);
}

bool TWQ1550Panel::ReadSubGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, TSubGIDInfo SubGroupID,
                                TDynArray& DA, TDynArray& DAValues) {
  return RetrieveRecord(RecordType, RecordNo, GroupID, SubGroupID, GetWQ1550GroupIDLength(RecordType, GroupID, false),
                        DA, DAValues, FDefaultRecordFound, 0, false);
}

void TWQ1550Panel::WriteGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, const TDynArray& DA) {
  // The type is fixed at dtFile and does not follow FDSMDataType as reads do. Without a manager
  // the data is dropped, and since nothing is returned the caller is not told.
  if (DSMan()) DSMan()->SetRecord(RecordType, RecordNo, GroupID, DA, TDataType::dtFile);
}

bool TWQ1550Panel::ReadRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Offset,
                                  uint8_t& Value) {
  TDynArray DA, values;
  // 0x100 asks for a count of 1, and the low byte is the offset: offset 5 gives 0x105. On a failed
  // read the method leaves Value as the caller had it.
  if (!ReadSubGroup(RecordType, RecordNo, GroupID, static_cast<TSubGIDInfo>(0x100 | Offset), DA, values)) return false;
  Value = values[0];
  return true;
}

// Reads the group, hands the current byte to Patch and writes the whole group back, so Patch can
// change some bits and keep the others. If the read fails, Patch is not called and nothing is
// written. True means that the read worked; the write gives no result to pass on.
bool TWQ1550Panel::PatchRecordByte(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint8_t Offset,
                                   const std::function<uint8_t(uint8_t)>& Patch) {
  const auto sub = static_cast<TSubGIDInfo>(0x100 | Offset);
  TDynArray DA, values;
  if (!ReadSubGroup(RecordType, RecordNo, GroupID, sub, DA, values)) return false;
  values[0] = Patch(values[0]);
  SetRecordEx(RecordType, RecordNo, GroupID, sub, DA, values);
  return true;
}

bool TWQ1550Panel::ReadLabelGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, std::u16string& Label,
                                  std::string& LCDLabel) {
  TDynArray DA;
  if (!ReadGroup(RecordType, RecordNo, GroupID, DA)) return false;
  std::string lcd;
  DecodeLabel(DA, Label, true, &lcd);
  // For Chinese the caller's LCDLabel keeps its old content, so a caller must not take a true
  // result to mean that both texts were set.
  if (LanguageID() != kWQ1550ChineseLanguage) LCDLabel = lcd;
  return true;
}

std::optional<std::string> TWQ1550Panel::WriteLabelGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                                         const std::u16string& Label, bool ReadFirst) {
  // The buffer starts as zeros at the full group length. With ReadFirst the stored bytes replace
  // them, so whatever EncodeLabel leaves alone keeps its stored value; without it, those bytes are
  // written as 0.
  TDynArray DA(GetWQ1550GroupIDLength(RecordType, GroupID, false), 0);
  if (ReadFirst && !ReadGroup(RecordType, RecordNo, GroupID, DA)) return std::nullopt;
  // A group with no length, or a label that cannot be encoded, ends here before anything is
  // written.
  if (DA.empty() || !EncodeLabel(Label, DA)) return std::nullopt;
  WriteGroup(RecordType, RecordNo, GroupID, DA);
  // Returns the bytes as handed to WriteGroup. Building the string from iterators keeps its length
  // equal to the group's, zero bytes included, where a C string would end at the first zero.
  return std::string(DA.begin(), DA.end());
}

namespace {
// Count 2 at offset 0: the first two bytes of the group, which hold the serial number.
constexpr TSubGIDInfo kSerialBytes = 0x0200;
}  // namespace

bool TWQ1550Panel::ReadSerialNo(uint32_t RecordType, uint32_t RecordNo, std::string& SerialNo) {
  TDynArray DA, values;
  if (!ReadSubGroup(RecordType, RecordNo, 0, kSerialBytes, DA, values)) return false;
  // Both indexes exist because the descriptor asks for two bytes and the read sizes its result to
  // that count. SerialNo is not touched when the read fails.
  SerialNo = WQ1550SerialText(values[0], values[1], FIsReversed);
  return true;
}

void TWQ1550Panel::WriteSerialBytes(uint32_t RecordType, uint32_t RecordNo, const std::array<uint8_t, 2>& Bytes) {
  TDynArray DA, values;
  // The read supplies the rest of group 0, which is written back with the new bytes. If it fails
  // the method stops, since writing would replace those other bytes with unknown content.
  if (!ReadSubGroup(RecordType, RecordNo, 0, kSerialBytes, DA, values)) return;
  // The bytes are stored in the order given. FIsReversed is not applied here as it is when
  // reading, so the caller has to pass them in stored order.
  values = {Bytes[0], Bytes[1]};
  SetRecordEx(RecordType, RecordNo, 0, kSerialBytes, DA, values);
}

bool TWQ1550Panel::IsPanelCompatibilityGreaterOrEqual(uint16_t RadicalCompatibilityID,
                                                      uint16_t CompatibilityID) const {
  // The radical ID must match exactly, and the compatibility ID is compared only within it. A
  // panel with 2 and 7 satisfies a request for 2 and 5, but not one for 1 and 5, although 7 is the
  // larger number.
  return RadicalCompatibilityID == PanelRadicalCompatibilityID && PanelCompatibilityID >= CompatibilityID;
}

// Maps a record type to the list whose items use its record numbers, with null for other types.
// The list still belongs to the panel, and during a fill into a caller's object it may be that
// object.
foundation::THalvionObjectList* TWQ1550Panel::GetPanelUsedRecNoList(uint32_t RecordType) {
  switch (RecordType) {
    case 1: return FZones;
    case 3: return FDoorBellList;
    case 7: return FUsers;
    case 26: return FPartitions;
    default: return nullptr;
  }
}

std::string TWQ1550Panel::GetSerialNoFromGroupId(uint32_t, uint32_t, uint32_t) { return {}; }

// ---- Transfer pages -----------------------------------------------------------------------------

void TWQ1550Panel::AddRecordTypeToPage(uint32_t PageID, uint32_t RecordType, const foundation::TIntegerList& GroupIDs) {
  // Looks for the page first and adds it if there is none, so the record types of one page gather
  // in a single entry, and building the pages again does not add a second page with the same ID.
  TSRecordTypeList* page = nullptr;
  for (int i = 0; i < FTransferRTGList->Count() && !page; ++i)
    if (FTransferRTGList->GetItems(i)->PageID == PageID) page = FTransferRTGList->GetItems(i);
  if (!page) {
    page = FTransferRTGList->Add();
    page->PageID = PageID;
  }
  TSRecordType* type = page->GetRecordType(static_cast<int32_t>(RecordType));
  type->Operation = TSOperation::opReadWrite;
  // Both ends are included. The numbers are signed, and a type whose highest number lies below its
  // lowest adds no records. Each record receives the same groups, and an empty list is assigned as
  // it is, since empty stands for all groups.
  for (int32_t no = GetWQ1550LowestItemNo(RecordType); no <= GetWQ1550HighestItemNo(RecordType); ++no) {
    TSRecordNo* record = type->GetRecordNo(no);
    record->Operation = TSOperation::opReadWrite;
    record->GroupIDList().Assign(GroupIDs);
  }
}

void TWQ1550Panel::BuildTransferPages() {
  struct Entry {
    uint32_t recordType;
    std::initializer_list<int32_t> groups;  // empty: every group of the record
  };
  struct Page {
    uint32_t id;
    std::initializer_list<Entry> types;
  };
  // Pages are added in the order written here, not by number, so 256 comes between 96 and 112. A
  // record type may stand on several pages with different groups: type 23 is whole on page 16, has
  // groups 1 and 2 on page 32, and group 1 on pages 48 and 80. An initializer_list does not own
  // its elements; these last because the table is static.
  static const Page kPages[] = {
      {16, {{17, {}}, {22, {}}, {21, {}}, {20, {}}, {15, {}}, {18, {}}, {19, {}}, {2, {}}, {6, {}}, {8, {}},
            {10, {}}, {23, {}}}},
      {32, {{26, {0, 1, 2}}, {23, {1, 2}}}},
      {48, {{23, {1}}, {4, {0}}, {1, {0, 1, 6}}}},
      {64, {{25, {0, 1, 2, 3, 4}}, {7, {0, 1, 4, 5}}}},
      {80, {{23, {1}}, {5, {0, 1}}}},
      {96, {{7, {0}}}},
      {256, {{3, {}}}},
      {112, {{9, {}}, {24, {}}}},
      {128, {{11, {}}, {12, {0}}}},
      {144, {{13, {}}, {14, {0}}}},
  };
  for (const Page& page : kPages)
    for (const Entry& entry : page.types) {
      // A fresh list for each entry keeps the groups of one record type from running into the
      // next. For page 32 this gives type 26 with groups 0, 1 and 2, then type 23 with 1 and 2.
      foundation::TIntegerList groups;
      for (int32_t group : entry.groups) groups.Add(group);
      AddRecordTypeToPage(page.id, entry.recordType, groups);
    }
}

// ---- Filling ------------------------------------------------------------------------------------

void TWQ1550Panel::FillThePanel() {
  // Language comes first because ReadLabelGroup checks LanguageID() for the labels that are read
  // through it.
  FillLanguageInfo();
  FillFamilyGroups();
  FillPartitionGroup();
  FillZoneDefinitionTemplateGroup();
  FillZoneProgrammingGroup();
  FillZoneReportCodes();
  FillDoorBellGroup();
  FillHoldQPathZones();
  FillRemoteControlGroup();
  FillUserGroup();
  FillUserReportCodes();
  FillSpecialReportCodes();
  FillPGMGroup();
  FillWirelessRepeaters();
  FillWirelessKeypads();
  FillWirelessSirens();
  // Raised after the repeaters, keypads and sirens have all been filled, so a handler that looks
  // at them finds the new data in all three lists.
  WirelessModulesSignalStrengthChange();
  UpdateModuleInfoLabels();
  FillTimings();
  FillSiteNameGroup();
  FillPersonalReportingGroup();
  FillCentralStationReceivers();
  SyncOnBoardZones(nullptr);
  FillDaylightSavingsCountryOption();
}

namespace {

// While a group filler reads into the caller's object: the field names that object, the
// EEPROM manager reads the chosen image and record reads address it. Every exit puts the
// panel's own object, the file type and dtFile back.
template <class T>
class TImageCopyScope {
 public:
  // own_ is taken from Field in the initialiser list, before the body overwrites Field with Value;
  // the other way round, the panel's object would be forgotten.
  TImageCopyScope(T*& Field, T* Value, TEEpromManager* Manager, TDataType& DSMDataType, TEEpromFileType DataType)
      : field_(Field), own_(Field), manager_(Manager), dsmDataType_(DSMDataType) {
    // The manager's file type has to be read before it is changed below. A panel without a manager
    // skips both steps, and the record reads still follow the data type.
    if (manager_) savedType_ = manager_->EEpromFileType();
    field_ = Value;
    if (manager_) manager_->SetEEpromFileType(DataType);
    // The manager and the record reads must point at the same image. eeDevice becomes dtDevice,
    // and other file types are read as dtFile.
    dsmDataType_ = DataType == TEEpromFileType::eeDevice ? TDataType::dtDevice : TDataType::dtFile;
  }
  // As a destructor this also runs when a filler throws. The data type goes back to dtFile and not
  // to a remembered value, so scopes must not be nested: the end of an inner one would send the
  // outer one's remaining reads to the file.
  ~TImageCopyScope() {
    field_ = own_;
    if (manager_) manager_->SetEEpromFileType(savedType_);
    dsmDataType_ = TDataType::dtFile;
  }
  // A copy would restore the field a second time, perhaps after it had been given something else.
  TImageCopyScope(const TImageCopyScope&) = delete;
  TImageCopyScope& operator=(const TImageCopyScope&) = delete;

 private:
  // A reference to the panel's member, so that assigning through it redirects the panel itself and
  // not a local copy of the pointer.
  T*& field_;
  T* own_;
  TEEpromManager* manager_;
  TDataType& dsmDataType_;
  // The initial value is just a placeholder: the destructor uses this member only when there is a
  // manager, and then the constructor has set it.
  TEEpromFileType savedType_ = TEEpromFileType::eeFile;
};

}  // namespace

// Lets one filler serve both the panel and a caller's object. The filler writes through Field,
// which names Value while the scope lives, so what it reads lands there and the panel's own object
// is left as it was. Field and Value must have exactly the same type for T to be deduced.
template <class T>
void TWQ1550Panel::FillFromImage(T*& Field, T* Value, bool InitializeObject, TReading Reading,
                                 TEEpromFileType DataType) {
  // A null argument, or a field the model does not have at the moment, ends the call quietly and
  // leaves Value unchanged.
  if (!Field || !Value || !Reading) return;
  // Has to come before the scope: once the scope has redirected Field, it points at Value, and
  // this would assign the object to itself.
  if (InitializeObject) Value->Assign(*Field);
  TImageCopyScope<T> scope(Field, Value, EEpromManager(), FDSMDataType, DataType);
  (this->*Reading)();
}

// The methods that follow differ just in the field and filler they pair. With eeDevice and
// InitializeObject true, this one copies the panel's options into Value, points FSysOptions at
// Value, runs FillFamilyGroups on the device image, and then restores the field and the file type.
void TWQ1550Panel::FillSystemOptions(TWQ1550SystemOptions* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FSysOptions, Value, InitializeObject, &TWQ1550Panel::FillFamilyGroups, DataType);
}
void TWQ1550Panel::FillPartitionList(TPartitionList* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FPartitions, Value, InitializeObject, &TWQ1550Panel::FillPartitionGroup, DataType);
}
void TWQ1550Panel::FillCustomZoneList(TWQ1550ZoneDefinitionTemplateList* Value, TEEpromFileType DataType,
                                      bool InitializeObject) {
  FillFromImage(FZoneDefinitionTemplateList, Value, InitializeObject, &TWQ1550Panel::FillZoneDefinitionTemplateGroup,
                DataType);
}
void TWQ1550Panel::FillZoneList(TZoneList* Value, TWQ1550ZoneDefinitionTemplateList*, TEEpromFileType DataType,
                                bool InitializeObject) {
  FillFromImage(FZones, Value, InitializeObject, &TWQ1550Panel::FillZoneProgrammingGroup, DataType);
}
void TWQ1550Panel::FillZoneReportCodeList(TWQ1550ZoneReportCodeslist* Value, TEEpromFileType DataType,
                                          bool InitializeObject) {
  FillFromImage(FZoneReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillZoneReportCodes, DataType);
}
void TWQ1550Panel::FillDoorBellList(TWQ1550DoorBellList* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FDoorBellList, Value, InitializeObject, &TWQ1550Panel::FillDoorBellGroup, DataType);
}
void TWQ1550Panel::FillHoldQPath(TWQ1550HoldQPath* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FHoldQPath, Value, InitializeObject, &TWQ1550Panel::FillHoldQPathZones, DataType);
}
void TWQ1550Panel::FillRemoteControlList(TRemoteControlList* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FRemoteControlList, Value, InitializeObject, &TWQ1550Panel::FillRemoteControlGroup, DataType);
}
void TWQ1550Panel::FillUserList(TUserlist* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FUsers, Value, InitializeObject, &TWQ1550Panel::FillUserGroup, DataType);
}
void TWQ1550Panel::FillArmDisarmReportCodeList(TWQ1550UserReportCodeslist* Value, TEEpromFileType DataType,
                                               bool InitializeObject) {
  FillFromImage(FUserReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillUserReportCodes, DataType);
}
void TWQ1550Panel::FillPGMList(TPGMList* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FPGMs, Value, InitializeObject, &TWQ1550Panel::FillPGMGroup, DataType);
}
void TWQ1550Panel::FillWirelessRepeaterList(TWQWirelessModuleList* Value, TEEpromFileType DataType,
                                            bool InitializeObject) {
  FillFromImage(FWirelessRepeaterList, Value, InitializeObject, &TWQ1550Panel::FillWirelessRepeaters, DataType);
}
void TWQ1550Panel::FillWirelessKeypadList(TWQWirelessModuleList* Value, TEEpromFileType DataType,
                                          bool InitializeObject) {
  FillFromImage(FWirelessKeypadList, Value, InitializeObject, &TWQ1550Panel::FillWirelessKeypads, DataType);
}
void TWQ1550Panel::FillWirelessSirenList(TWQWirelessModuleList* Value, TEEpromFileType DataType,
                                         bool InitializeObject) {
  FillFromImage(FWirelessSirenList, Value, InitializeObject, &TWQ1550Panel::FillWirelessSirens, DataType);
}
void TWQ1550Panel::FillWQ1550PanelTiming(TWQ1550PanelTiming* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FPanelTiming, Value, InitializeObject, &TWQ1550Panel::FillTimings, DataType);
}
void TWQ1550Panel::FillSiteName(TWQ1550SiteName* Value, TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FSiteName, Value, InitializeObject, &TWQ1550Panel::FillSiteNameGroup, DataType);
}
void TWQ1550Panel::FillPersonalReportingList(TWQ1550PersonalReportingList* Value, TEEpromFileType DataType,
                                             bool InitializeObject) {
  FillFromImage(FPersonalReportingList, Value, InitializeObject, &TWQ1550Panel::FillPersonalReportingGroup, DataType);
}
void TWQ1550Panel::FillCentralStationReceiversSetting(TWQ1550CentralStationReceiversSetting* Value,
                                                      TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FCentralStationReceiversSetting, Value, InitializeObject, &TWQ1550Panel::FillCentralStationReceivers,
                DataType);
}
// Uses the same field as FillSystemOptions but runs just the country filler. With InitializeObject
// true, the other options in Value come from the panel's own object and not from the chosen image.
void TWQ1550Panel::FillDaylightSavingsCountry(TWQ1550SystemOptions* Value, TEEpromFileType DataType,
                                              bool InitializeObject) {
  FillFromImage(FSysOptions, Value, InitializeObject, &TWQ1550Panel::FillDaylightSavingsCountryOption, DataType);
}
// For the six lists held by owning plain pointers, putting the field back matters twice over:
// FreeModelObjects deletes whatever the field names, and that must be the panel's list and not the
// caller's.
void TWQ1550Panel::FillSpecialAlarmReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                  bool InitializeObject) {
  FillFromImage(FSpecialAlarmReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillSpecialAlarmReportCodes,
                DataType);
}
void TWQ1550Panel::FillSpecialArmingReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                   bool InitializeObject) {
  FillFromImage(FSpecialArmingReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillSpecialArmingReportCodes,
                DataType);
}
void TWQ1550Panel::FillSpecialDisarmingReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                      bool InitializeObject) {
  FillFromImage(FSpecialDisarmingReportCodeslist, Value, InitializeObject,
                &TWQ1550Panel::FillSpecialDisarmingReportCodes, DataType);
}
void TWQ1550Panel::FillSpecialSystemReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                   bool InitializeObject) {
  FillFromImage(FSpecialSystemReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillSpecialSystemReportCodes,
                DataType);
}
void TWQ1550Panel::FillTroubleReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                             bool InitializeObject) {
  FillFromImage(FTroubleReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillTroubleReportCodes, DataType);
}
void TWQ1550Panel::FillTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                    bool InitializeObject) {
  FillFromImage(FTroubleRestoreReportCodeslist, Value, InitializeObject, &TWQ1550Panel::FillTroubleRestoreReportCodes,
                DataType);
}
// Here the panel's own list stays in its FOwn... member throughout the fill, and just the plain
// pointer is moved to Value and back.
void TWQ1550Panel::FillWirelessKeypadTroubleRestoreReportCodeList(TSpecialReportCodesList* Value,
                                                                  TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FWirelessKeypadTroubleRestoreReportCodesList, Value, InitializeObject,
                &TWQ1550Panel::FillWirelessKeypadTroubleRestoreReportCodes, DataType);
}
void TWQ1550Panel::FillWirelessOutputTroubleRestoreReportCodeList(TSpecialReportCodesList* Value,
                                                                  TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FWirelessOutputTroubleRestoreReportCodesList, Value, InitializeObject,
                &TWQ1550Panel::FillWirelessOutputTroubleRestoreReportCodes, DataType);
}
void TWQ1550Panel::FillWirelessRepeaterTroubleRestoreReportCodeList(TSpecialReportCodesList* Value,
                                                                    TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FWirelessRepeaterTroubleRestoreReportCodesList, Value, InitializeObject,
                &TWQ1550Panel::FillWirelessRepeaterTroubleRestoreReportCodes, DataType);
}
void TWQ1550Panel::FillWirelessSirenTroubleRestoreReportCodeList(TSpecialReportCodesList* Value,
                                                                 TEEpromFileType DataType, bool InitializeObject) {
  FillFromImage(FWirelessSirenTroubleRestoreReportCodesList, Value, InitializeObject,
                &TWQ1550Panel::FillWirelessSirenTroubleRestoreReportCodes, DataType);
}
void TWQ1550Panel::FillZoneTroubleRestoreReportCodeList(TSpecialReportCodesList* Value, TEEpromFileType DataType,
                                                        bool InitializeObject) {
  FillFromImage(FZoneTroubleRestoreReportCodesList, Value, InitializeObject,
                &TWQ1550Panel::FillZoneTroubleRestoreReportCodes, DataType);
}

// ---- Small overrides ----------------------------------------------------------------------------

void TWQ1550Panel::UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList) {
  // The base handles the list first, and null is tested only afterwards, so the base call is made
  // for null as well.
  THalvion_Panel::UpdateSpecialReportingCodeList(SourceList);
  if (!SourceList) return;
  // The numbers are the types given to the lists in CreateModelObjects, with 16 added for the
  // remote report codes. Types 1 to 6 fall to the default and get nothing beyond the base call.
  switch (SourceList->SpecialReportCodeType()) {
    case 11: SetZoneTroubleRestoreReportCodesList(SourceList); break;
    case 12: SetWirelessOutputTroubleRestoreReportCodesList(SourceList); break;
    case 13: SetWirelessKeypadTroubleRestoreReportCodesList(SourceList); break;
    case 14: SetWirelessRepeaterTroubleRestoreReportCodesList(SourceList); break;
    case 15: SetWirelessSirenTroubleRestoreReportCodesList(SourceList); break;
    case 16: SetRemoteReportCodesList(SourceList); break;
    default: break;
  }
}

THardwareInputList* TWQ1550Panel::GetHardwareInputList() const { return FHardwareInputList.get(); }

void TWQ1550Panel::SetHardwareInputList(THardwareInputList* Value) {
  THardwareInputList* own = FHardwareInputList.get();
  // An unchanged source is skipped, so callers must have the list marked as changed for its values
  // to be taken over.
  if (!Value || !own || !Value->Changed()) return;
  // Only the indexes both lists have: a longer source adds nothing, a shorter one leaves
  // the panel's last inputs as they are.
  const int common = std::min(Value->Count(), own->Count());
  for (int i = 0; i < common; ++i) {
    THardwareInput* source = Value->GetItem(i);
    THardwareInput* target = own->GetItem(i);
    // The speed is set through the panel, which counts inputs from 1, while the list counts from
    // 0: item 0 is input 1. The other three values go straight to the target item.
    SetInputSpeed(i + 1, source->InputSpeed());
    target->SetInputName(source->InputName());
    target->SetInputATZ(source->InputATZ());
    target->SetInputNO(source->InputNO());
  }
}

bool TWQ1550Panel::CanDeletePartition(TBasePanelPartition* Partition) {
  // Of the two partitions the model creates, just the second can be deleted, so one remains. A
  // null partition gives false.
  return Partition && Partition->PartitionNo() == 2;
}

// ---- Events -------------------------------------------------------------------------------------

void TWQ1550Panel::GSM_StatusChange() {
  // Handlers are optional in this group of events: with none attached, the change passes without a
  // call.
  if (OnGSM_Status) OnGSM_Status(this);
}
void TWQ1550Panel::PGM_StatusChange() {
  if (OnPGM_Status) OnPGM_Status(this);
}
void TWQ1550Panel::ZonesSignalStrengthChange() {
  if (OnZoneSignalStrengthChange) OnZoneSignalStrengthChange(this);
}
void TWQ1550Panel::DoorBellsSignalStrengthChange() {
  if (OnDoorBellSignalStrengthChange) OnDoorBellSignalStrengthChange(this);
}
void TWQ1550Panel::WirelessModulesSignalStrengthChange() {
  if (OnWirelessModuleSignalStrengthChange) OnWirelessModuleSignalStrengthChange(this);
}

namespace {
// The hook is tested before it is called, so a missing one gives false. A negative result means
// failure, while 0 counts as success just as a positive number does.
bool AskHook(const TWQ1550ReadStatusEvent& Hook, THalvion_Panel* Panel) { return Hook && Hook(Panel) >= 0; }
}  // namespace

bool TWQ1550Panel::ReadIPRegistrationStatus() { return AskHook(OnReadIPRegistrationStatus, this); }
bool TWQ1550Panel::ReadAllPGMStatus() { return AskHook(OnReadAllPGMStatus, this); }
bool TWQ1550Panel::ReadAllZoneSignalStrength() { return AskHook(OnReadAllZoneSignalStrength, this); }
bool TWQ1550Panel::ReadAllDoorBellSignalStrength() { return AskHook(OnReadAllDoorBellSignalStrength, this); }
bool TWQ1550Panel::ReadAllWirelessModuleSignalStrength() {
  return AskHook(OnReadAllWirelessModuleSignalStrength, this);
}

}  // namespace panel
