/*
 * Builds the object model of an OLA panel, loads the panel's memory image from the data store and
 * decodes that image into the objects. CreateModelObjects makes the lists with the counts of the
 * panel type, and FillThePanel loads the image once and then runs the group readers over it.
 * FillPanelObject and FillPanelObjectList reuse those readers for objects handed in from outside:
 * they select the file or device image, put the outside object in the panel's own slot where a
 * reader works on that slot, and put things back on exit. The readers share the selected image and
 * FDSMDataType, so both must be set before a reader runs. The module and default-setting methods
 * go the other way and change the object first, then the stored programming.
 */
#include "panel/families/ventrima/ola_panel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/errors.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/ola_hidden_sections.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/door_groups.h"
#include "panel/items/holidays.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_module.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/user_cards.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/ola_sirens.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "panel/panel_factory.h"

namespace panel {

// Some of these flags steer the code below: SupportPseudoRecordStructure gates
// RebuildPseudoRecords, SupportFB35 gates SetFB35Defaults, and SupportRemoteControlPattern_OLA_150
// picks the class of the remote control patterns.
NX_DEFINE_CLASS(TVentrimaPanel_OLA,
                NX_PROP_RW(SupportRemoteControlPattern_OLA_150, SupportRemoteControlPattern_OLA_150,
                           SetSupportRemoteControlPattern_OLA_150),
                NX_PROP_RW(SupportRemoteControlPattern_OLA45_889_V210, SupportRemoteControlPattern_OLA45_889_V210,
                           SetSupportRemoteControlPattern_OLA45_889_V210),
                NX_PROP_RW(SupportBDMQ4Module, SupportBDMQ4Module, SetSupportBDMQ4Module),
                NX_PROP_RW(SupportGSM903, SupportGSM903, SetSupportGSM903),
                NX_PROP_RW(SupportIPReporting, SupportIPReporting, SetSupportIPReporting),
                NX_PROP_RW(SupportKLQ4, SupportKLQ4, SetSupportKLQ4),
                NX_PROP_RW(SupportPseudoRecordStructure, SupportPseudoRecordStructure, SetSupportPseudoRecordStructure),
                NX_PROP_RW(SupportAccessControlReportingOptions, SupportAccessControlReportingOptions,
                           SetSupportAccessControlReportingOptions),
                NX_PROP_RW(SupportBuzzerAlarmOptions, SupportBuzzerAlarmOptions, SetSupportBuzzerAlarmOptions),
                NX_PROP_RW(SupportSelectableResistor, SupportSelectableResistor, SetSupportSelectableResistor),
                NX_PROP_RW(SupportFB35, SupportFB35, SetSupportFB35),
                NX_PROP_RW(SupportDisarmDelay, SupportDisarmDelay, SetSupportDisarmDelay),
                NX_PROP_RW(SupportWirelessSiren, SupportWirelessSiren, SetSupportWirelessSiren),
                NX_PROP_RW(SupportMoreThanOneBufferedEventList, SupportMoreThanOneBufferedEventList,
                           SetSupportMoreThanOneBufferedEventList))

namespace {

constexpr int32_t kOLABlockCounterSize = 208;
constexpr int kOLADoorCount = 32;
// Leaves out door group 0, which is made on its own, so the finished list holds 16 groups.
constexpr int kOLAUpperDoorGroupCount = 15;
// Leaves out the default schedule 0, so the finished list holds 33 schedules.
// SetAccessScheduleUsed takes this as its highest valid number.
constexpr int kOLAUpperScheduleCount = 32;
constexpr int kOLAHolidayCount = 99;
constexpr int kOLAHardwareInputCount = 16;
// One-based input number. The inputs from here up to kOLAHardwareInputCount, 9 to 16, are marked
// as ATZ inputs.
constexpr int kOLAFirstATZInput = 9;
constexpr int kOLAKeySwitchCount = 32;
constexpr int kOLAIPAccountCount = 8;
constexpr int kOLAIPReceiverCount = 4;
constexpr int kOLARemotePatternCount = 16;
constexpr int kOLAHiddenSectionCount = 32;
constexpr int kOLAWirelessSirenCount = 8;
constexpr int kOLALabelLength = 16;
constexpr int32_t kOLAZoneReportStartSection = 201;
constexpr int kTextAccessRights = 405;

constexpr const char* kModuleSerialMap = "Map_KRN_OLA_ModuleSN";
constexpr const char* kModuleLabelMap = "Map_KRN_OLA_ModuleCodes_Labels";
constexpr uint32_t kModuleLabelBytes = 16;
// Highest module number that has a row in the label table; SetModuleLabel writes no image bytes
// for numbers above it.
constexpr uint32_t kModuleLabelItems = 254;

// Item counts of one panel type.
struct TOlaSizes {
  // RegularUsers leaves out the system master, which is always made as one extra user: 95 here
  // means 96 entries in the user list.
  int Zones, PGMs, RegularUsers, Partitions, UserReportCodes;
  uint32_t MaxModules;
};

// OLA889 and OLAQD leave the switch and take the last return, which also serves a value outside
// the enum. A new panel type therefore gets the largest sizes until it has a case of its own.
TOlaSizes SizesOf(TOlaPanelType Type) {
  switch (Type) {
    case TOlaPanelType::eptOLA45: return {48, 5, 95, 4, 96, 127};
    case TOlaPanelType::eptOLA46: return {96, 3, 998, 8, 99, 127};
    case TOlaPanelType::eptOLA889:
    case TOlaPanelType::eptOLAQD: break;
  }
  return {192, 5, 998, 8, 99, 254};
}

// The running flags of FillPanelObject and FillPanelObjectList, shared by every OLA panel.
bool gFillingPanelObject = false;
// Kept apart from the object flag, so a list fill that is under way does not stop a call of
// FillPanelObject. While it is set, a second list fill on any OLA panel returns without doing
// anything.
bool gFillingPanelObjectList = false;

// Sets a flag for the life of the scope.
class TRunningFlag {
 public:
  // The destructor clears the flag instead of putting an earlier value back, so a scope may only
  // be opened after the flag was found clear. Both users test it just before.
  explicit TRunningFlag(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TRunningFlag() { FFlag = false; }
  // Copying is barred because the first copy to be destroyed would clear the flag while the other
  // scope is still running.
  TRunningFlag(const TRunningFlag&) = delete;
  TRunningFlag& operator=(const TRunningFlag&) = delete;

 private:
  bool& FFlag;
};

// Selects an image for the life of the scope and records its data type; the selection before
// and dtFile come back on every exit.
class TImageSelection {
 public:
  // FSaved is read in the initializer list, before the body changes the selection. Only eeDevice
  // maps to dtDevice; every other image type counts as file data.
  TImageSelection(TEEpromManager& Manager, TEEpromFileType Type, TDataType& DataType)
      : FManager(Manager), FSaved(Manager.EEpromFileType()), FDataType(DataType) {
    FManager.SetEEpromFileType(Type);
    FDataType = Type == TEEpromFileType::eeDevice ? TDataType::dtDevice : TDataType::dtFile;
  }
  ~TImageSelection() {
    FManager.SetEEpromFileType(FSaved);
    FDataType = TDataType::dtFile;
  }
  TImageSelection(const TImageSelection&) = delete;
  TImageSelection& operator=(const TImageSelection&) = delete;

 private:
  TEEpromManager& FManager;
  TEEpromFileType FSaved;
  TDataType& FDataType;
};

// Puts a borrowed object in the place of the panel's own for the life of the scope; the own one
// comes back on every exit and the borrowed one is never freed here.
template <class T>
class TBorrowed {
 public:
  // The own object moves into FOwn first, which leaves the slot null, so the reset that follows
  // frees nothing. If the panel had no own object, FOwn is null and the slot becomes null again at
  // the end.
  TBorrowed(std::unique_ptr<T>& Slot, T* Borrowed) : FSlot(Slot), FOwn(std::move(Slot)) { FSlot.reset(Borrowed); }
  ~TBorrowed() {
    (void)FSlot.release();
    // The slot was emptied by the release above, so this move frees nothing. Without the release,
    // the assignment would delete the caller's object.
    FSlot = std::move(FOwn);
  }
  TBorrowed(const TBorrowed&) = delete;
  TBorrowed& operator=(const TBorrowed&) = delete;

 private:
  std::unique_ptr<T>& FSlot;
  std::unique_ptr<T> FOwn;
};

// The same for the lists the panel holds by plain pointer.
class TBorrowedRaw {
 public:
  // Plain pointers carry no ownership, so saving and putting back the address is enough here and
  // no release step is needed.
  TBorrowedRaw(TSpecialReportCodesList*& Slot, TSpecialReportCodesList* Borrowed) : FSlot(Slot), FOwn(Slot) {
    FSlot = Borrowed;
  }
  ~TBorrowedRaw() { FSlot = FOwn; }
  TBorrowedRaw(const TBorrowedRaw&) = delete;
  TBorrowedRaw& operator=(const TBorrowedRaw&) = delete;

 private:
  TSpecialReportCodesList*& FSlot;
  TSpecialReportCodesList* FOwn;
};

// Copies as many of Bytes as fit (and at most Limit) into the stream's memory from offset 0.
void OverwriteImage(TDSMemoryStream& Image, const TDynArray& Bytes, int64_t Limit) {
  // The smallest of the three lengths wins: 300 bytes for an image of 256 with a limit of 1000
  // copies 256. A shorter source leaves the tail of the image as it was, and a length of zero or
  // less copies nothing.
  const int64_t n = std::min<int64_t>({static_cast<int64_t>(Bytes.size()), Image.Size(), Limit});
  if (n > 0) std::memcpy(Image.Memory(), Bytes.data(), static_cast<size_t>(n));
}

// Works for smart and plain pointers alike, and a list that has not been made yet counts as 0.
template <class L>
uint32_t CountOf(const L& List) {
  return List ? static_cast<uint32_t>(List->Count()) : 0;
}

}  // namespace

// These two lists are made here and not in CreateModelObjects. AfterCreateModelObjects clears the
// record type list without testing it for null, so it has to exist from the start.
TVentrimaPanel_OLA::TVentrimaPanel_OLA()
    : FDaylightSavingTimeScheduleList(std::make_unique<TDaylightSavingTimeScheduleList>(this)),
      FOLA_PseudoRecordTypeList(std::make_unique<TRecordTypeGroupList>()) {}

// The special report code lists are held by plain pointer and would leak without the explicit
// delete. The other members are then reset in a fixed order, all before the base class destructor
// runs.
TVentrimaPanel_OLA::~TVentrimaPanel_OLA() {
  FreeOwnSpecialLists();
  FDaylightSavingTimeScheduleList.reset();
  FRemoteControlPatternList.reset();
  FOLA_IPReportingAccountList.reset();
  FOLA_IPReceiverList.reset();
  FOLA_IPReportingOptions.reset();
  FPartitionNoMovementScheduleList.reset();
  FPanelTiming.reset();
  FPanelSetting.reset();
  FOLAEventList.reset();
  FOLA45_889_EventList.reset();
  FOLAQD_EventList.reset();
  FCommunicationSetting.reset();
  fOLA_TroubleRestoreCallDirection.reset();
  fOLA_TroubleSpecialReportCodeCallDirection.reset();
  FOLA_PseudoRecordTypeList.reset();
  FHiddenSectionList.reset();
  FWirelessSirenList.reset();
}

// Names the same ten slots that CreateModelObjects fills, so a list added there must be added here
// too. Deleting null does nothing, and each pointer is nulled after its delete, which makes a
// second call harmless.
void TVentrimaPanel_OLA::FreeOwnSpecialLists() {
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FIPReportCodesList, &FIPRestoreReportCodesList, &FTroubleReportCodeslist,
        &FTroubleRestoreReportCodeslist, &FCommunicationReportCodeslist, &FCommunicationRestoreReportCodeslist}) {
    delete *list;
    *list = nullptr;
  }
}

// ---- Making -------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::CreateModelObjects() {
  // The type decides the counts, the event list class and the family mark of the special lists, so
  // it is read before anything is made. The zone, door, user and partition lists are used below
  // without a null test and must already exist at this point.
  const TOlaPanelType type = SupportOlaPanelType();
  const TOlaSizes sizes = SizesOf(type);

  // This is one of the values IsValidSerialNo refuses, so a new panel counts as having no serial
  // number until a real one is set.
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  SetBuild(0);
  MaxModuleCount = sizes.MaxModules;

  FPanelTiming = std::make_unique<TOLAPanelTiming>(this);
  FPanelSetting = std::make_unique<TOLAPanelSetting>(this);
  FCommunicationSetting = std::make_unique<TKRNCommunicationSetting>(this);

  // One of the three event lists is made, in a slot of its own class; OLA45 and OLA889 share
  // theirs. Code that needs the event list has to look in the slot that fits the type.
  switch (type) {
    case TOlaPanelType::eptOLA46: FOLAEventList = std::make_unique<TVentrimaPanel_OLA46_EventList>(this); break;
    case TOlaPanelType::eptOLA45:
    case TOlaPanelType::eptOLA889:
      FOLA45_889_EventList = std::make_unique<TVentrimaPanel_OLA889_45_EventList>(this);
      break;
    case TOlaPanelType::eptOLAQD: FOLAQD_EventList = std::make_unique<TVentrimaPanel_OLAQD_EventList>(this); break;
  }

  // The zones of firmware 2.60 and later carry the tamper, antimask and buzzer settings.
  FZoneList->LabelLength = kOLALabelLength;
  // The class is matched by its name as text, so renaming the class without changing this string
  // would give its panels plain TKRNZone zones, and the compiler would not notice.
  const bool olaZones = IsClassNamed(*this, "TVentrimaPanel_OLA889_V260");
  FZoneList->CreateItems(olaZones ? &TOLAZone::StaticClassInfo() : &TKRNZone::StaticClassInfo(), sizes.Zones);
  // A zone asks the panel for its module by serial number through this handler. The handler
  // captures the panel as a bare pointer, so it must not be called once the panel is gone.
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (TPanelZone* zone = FZoneList->GetItem(i))
      zone->OnGetZoneModule = [this](const std::string& SerialNo, TPanelModule*& Module) { GetModule(SerialNo, Module); };

  FPGMList->CreateItems(&TKRN_PGM::StaticClassInfo(), sizes.PGMs);

  // Door group 0 first ("Not used"), then the access levels 1 to 15.
  FDoorList->LabelLength = kOLALabelLength;
  FDoorList->CreateItems(&TPanelDoor::StaticClassInfo(), kOLADoorCount);
  // CreateItems adds to what the list already holds, so two calls are needed: one for group 0 and
  // one for the groups after it.
  FDoorGroupList->CreateItems(&TPanelDoorGroup::StaticClassInfo(), 1);
  if (TPanelDoorGroup* none = FDoorGroupList->GetItem(0)) none->SetDoorGroupID(0);
  FDoorGroupList->CreateItems(&TPanelDoorGroup::StaticClassInfo(), kOLAUpperDoorGroupCount);
  if (TPanelDoorGroup* first = FDoorGroupList->GetDoorGroup(1))
    first->SetDoorGroupLabel(TranslateText(kTextAccessRights, "Access Rights") + " 001");

  // The default schedule is number 0, not marked used; schedules 1 to 32 follow it.
  FAccessScheduleList->CreateItems(&TPanelAccessSchedule::StaticClassInfo(), 1);
  // The number and the used mark are set after the default values, so they hold whatever
  // SetDefaultSchedule writes into the schedule.
  if (auto* first = dynamic_cast<TPanelAccessSchedule*>(FAccessScheduleList->GetItem(0))) {
    SetDefaultSchedule(*first);
    first->SetScheduleID(0);
    first->SetUsed(false);
  }
  // With the default schedule at index 0, the index in this list equals the schedule number:
  // schedule 5 is item 5. SetAccessScheduleUsed relies on this.
  FAccessScheduleList->CreateItems(&TPanelAccessSchedule::StaticClassInfo(), kOLAUpperScheduleCount);
  FHolidayList->CreateItems(&TPanelHoliday::StaticClassInfo(), kOLAHolidayCount);

  FUserList->LabelLength = kOLALabelLength;
  // The system master has a class of its own and must be made first, because item 0 is treated as
  // the master and the loop below gives the regular user type from index 1 on.
  FUserList->CreateItems(&TOLASystemMaster::StaticClassInfo(), 1);
  if (TPanelUser* master = FUserList->GetItem(0)) {
    master->SetUserType(TUserType::uSystemMaster);
    master->SetUsed(true);
  }
  FUserList->CreateItems(&TOLAUser::StaticClassInfo(), sizes.RegularUsers);
  for (int i = 1; i < FUserList->Count(); ++i)
    if (TPanelUser* user = FUserList->GetItem(i)) user->SetUserType(TUserType::uRegularUser);

  CreateDefaultPermissions();
  // At most the first two default permissions are changed, and the count test keeps the loop valid
  // when fewer were made. Each takes its own object GUID as its permission GUID.
  for (int i = 0; i < FAccessPermissionList->Count() && i < 2; ++i)
    if (auto* permission = dynamic_cast<TPanelAccessPermission*>(FAccessPermissionList->GetItem(i))) {
      permission->SetAccessPermissionGUID(permission->Guid());
      permission->AccessControlOptions().SetExtended_Delay(true);
    }
  // Only the first alarm permission loses the duress and arm-only options. If it is not a
  // TKRNAlarmPermission, the cast gives null and nothing changes.
  if (auto* master = dynamic_cast<TKRNAlarmPermission*>(FAlarmPermissionList->GetItem(0))) {
    master->KRNCodeOptions().SetDuress(false);
    master->KRNCodeOptions().SetArm_Only(false);
  }

  FPartitionList->LabelLength = kOLALabelLength;
  FPartitionList->CreateItems(&TOLAPartition::StaticClassInfo(), sizes.Partitions);
  // The arm, disarm and no-movement lists get one schedule for each partition, so the same index
  // means the same partition in all of them. A panel with 8 partitions has 8 schedules in each
  // list.
  FPartitionArmScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), sizes.Partitions);
  FPartitionDisarmScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), sizes.Partitions);
  // Unlike the arm and disarm lists, which exist already, this one is made here. Its constructor
  // takes no panel, so the owner is set by a separate call.
  FPartitionNoMovementScheduleList = std::make_unique<TPartitionNoMovementScheduleList>();
  FPartitionNoMovementScheduleList->SetOwner(this);
  FPartitionNoMovementScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), sizes.Partitions);

  FHardwareInputList->CreateItems(&THardwareInput::StaticClassInfo(), kOLAHardwareInputCount);
  // The constant counts from 1 and the list from 0, so the loop starts at index 8, which is input
  // 9. Inputs 1 to 8 keep their setting.
  for (int i = kOLAFirstATZInput - 1; i < FHardwareInputList->Count(); ++i)
    if (THardwareInput* input = FHardwareInputList->GetItem(i)) input->SetInputATZ(true);

  FZoneReportCodeslist->SetStartSectionNo(kOLAZoneReportStartSection);
  FZoneReportCodeslist->CreateItems(&TZoneReportCode::StaticClassInfo(), sizes.Zones);
  // The number of codes does not follow the number of users: OLA46 has 999 users with the master
  // but 99 codes. A user's index is therefore not always a valid index here.
  FUserReportCodeslist->CreateItems(&TUserReportCode::StaticClassInfo(), sizes.UserReportCodes);
  BindReportCodeNames();

  FKeySwitchList->CreateItems(&TPanelKeySwitch::StaticClassInfo(), kOLAKeySwitchCount);
  // The same lookup as for the zones, again through the captured panel pointer.
  for (int i = 0; i < FKeySwitchList->Count(); ++i)
    if (TPanelKeySwitch* keySwitch = FKeySwitchList->GetItem(i))
      keySwitch->OnGetKeySwitchModule = [this](const std::string& SerialNo, TPanelModule*& Module) {
        GetModule(SerialNo, Module);
      };
  // Uses the key switch count, so there is one report code for each key switch.
  FKeyswitchReportCodeslist->CreateItems(&TKeyswitchReportCode::StaticClassInfo(), kOLAKeySwitchCount);

  // The ten special lists, then the call directions, then each list fills itself and is typed.
  TSpecialReportCodesList** specials[] = {
      &FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist,       &FSpecialDisarmingReportCodeslist,
      &FSpecialAlarmReportCodeslist,  &FTroubleReportCodeslist,             &FTroubleRestoreReportCodeslist,
      &FCommunicationReportCodeslist, &FCommunicationRestoreReportCodeslist, &FIPReportCodesList,
      &FIPRestoreReportCodesList};
  // The position in this array matters: entry k is filled and typed by entry k of the fills table
  // below.
  for (TSpecialReportCodesList** slot : specials) {
    // The unique_ptr owns the new list until it is put in the slot, so an exception while the
    // family is being set does not leak it. From then on FreeOwnSpecialLists is responsible for
    // it.
    auto list = std::make_unique<TOLASpecialReportCodesList>(this);
    // The family is marked before the fill loop runs, so the list already knows it when it makes
    // its codes.
    if (type == TOlaPanelType::eptOLAQD) list->SetPanelFamilly(TPanelFamilly::pfOLAQD);
    *slot = list.release();
  }
  fOLA_TroubleRestoreCallDirection = std::make_unique<TOLA_TroubleRestoreCallDirection>();
  fOLA_TroubleRestoreCallDirection->SetOwner(this);
  fOLA_TroubleSpecialReportCodeCallDirection = std::make_unique<TOLA_TroubleSpecialReportCodeCallDirection>();
  fOLA_TroubleSpecialReportCodeCallDirection->SetOwner(this);
  using TFill = void (TOLASpecialReportCodesList::*)();
  // Pairs each list with its fill method and type number in the order of specials. The numbers are
  // not the positions: entry 6, the communication list, has type 17, and entry 8, the IP list, has
  // type 9. FillPanelObjectList picks its slot by the same numbers, so a change here must be made
  // there too.
  const std::pair<TFill, uint32_t> fills[] = {
      {&TOLASpecialReportCodesList::FillSpecialSystemReportCodeList, 1},
      {&TOLASpecialReportCodesList::FillSpecialArmingReportCodeslist, 2},
      {&TOLASpecialReportCodesList::FillSpecialDisarmingReportCodeslist, 3},
      {&TOLASpecialReportCodesList::FillSpecialAlarmReportCodeslist, 4},
      {&TOLASpecialReportCodesList::FillTroubleReportCodeslist, 5},
      {&TOLASpecialReportCodesList::FillTroubleRestoreReportCodeslist, 6},
      {&TOLASpecialReportCodesList::FillCommunicationReportCodeslist, 17},
      {&TOLASpecialReportCodesList::FillCommunicationRestoreReportCodeslist, 18},
      {&TOLASpecialReportCodesList::FillIPTroubleReportCodeslist, 9},
      {&TOLASpecialReportCodesList::FillIPTroubleRestoreReportCodesList, 10},
  };
  for (size_t k = 0; k < std::size(fills); ++k) {
    // The static_cast is valid because the loop above has just put a TOLASpecialReportCodesList in
    // each of these slots.
    auto* list = static_cast<TOLASpecialReportCodesList*>(*specials[k]);
    (list->*fills[k].first)();
    // Set after the fill, so the number from the table stands even if the fill method sets one
    // itself.
    list->SetSpecialReportCodeType(fills[k].second);
  }

  FOLA_IPReportingAccountList = std::make_unique<TCommReportingAccountList>(this);
  FOLA_IPReportingAccountList->CreateItems(&TCommReportingAccount::StaticClassInfo(), kOLAIPAccountCount);
  // All accounts are marked used at once, as are the receivers below; neither waits for
  // programming to be read.
  for (int i = 0; i < FOLA_IPReportingAccountList->Count(); ++i)
    if (TCommReportingAccount* account = FOLA_IPReportingAccountList->GetItem(i)) account->SetUsed(true);
  FOLA_IPReportingOptions = std::make_unique<TPanel_IPReportingOptions>(this);
  FOLA_IPReceiverList = std::make_unique<TPanel_IPReceiverList>(this);
  FOLA_IPReceiverList->CreateItems(&TPanel_IPReceiver::StaticClassInfo(), kOLAIPReceiverCount);
  for (int i = 0; i < FOLA_IPReceiverList->Count(); ++i)
    if (TPanel_IPReceiver* receiver = FOLA_IPReceiverList->GetItem(i)) receiver->SetUsed(true);

  FRemoteControlPatternList = std::make_unique<TRemoteControlPatternList>(this);
  // The class is chosen once, when the items are made. The flag must have its final value before
  // this runs, because changing it later does not change the patterns that already exist.
  FRemoteControlPatternList->CreateItems(SupportRemoteControlPattern_OLA_150()
                                             ? &TOLA46_150_RemoteControlPattern::StaticClassInfo()
                                             : &TOLA45_889_V210_RemoteControlPattern::StaticClassInfo(),
                                         kOLARemotePatternCount);

  // The hidden sections and the wireless sirens get the same fixed counts on every panel type, and
  // no support flag is asked before they are made.
  FHiddenSectionList = std::make_unique<TOLAHiddenSectionList>(this);
  FHiddenSectionList->CreateItems(&TOLAHiddenSection::StaticClassInfo(), kOLAHiddenSectionCount);
  FWirelessSirenList = std::make_unique<TOlaWirelessSirenList>(this);
  FWirelessSirenList->CreateItems(&TOlaWirelessSiren::StaticClassInfo(), kOLAWirelessSirenCount);
}

// The base runs first so that the OLA block counter size and image size set here are the ones that
// stay.
void TVentrimaPanel_OLA::AfterCreateModelObjects() {
  TVentrimaPanel_VU::AfterCreateModelObjects();
  SetBlockCounterSize(kOLABlockCounterSize);
  EEpromManager()->SetEEpromSize(ventrima::kOLAImageSize);
  FillDaylightSavingTimeScheduleList();
  // The list and its index are built together by FillPseudoRecordStructure, so they are also
  // cleared together; clearing just one would leave them out of step.
  FOLA_PseudoRecordTypeList->Clear();
  FOLA_PseudoRecordIndex.Clear();
}

// ---- Counts -------------------------------------------------------------------------------------

uint32_t TVentrimaPanel_OLA::PartitionNoMovementScheduleCount() const {
  // Goes through the getter and CountOf, so it gives 0 until CreateModelObjects has made the list.
  return CountOf(GetPartitionNoMovementScheduleList());
}
uint32_t TVentrimaPanel_OLA::DaylightSavingTimeScheduleCount() const {
  return CountOf(FDaylightSavingTimeScheduleList);
}
uint32_t TVentrimaPanel_OLA::RemoteControlPatternCount() const { return CountOf(GetRemoteControlPatternList()); }

// ---- Filling the panel --------------------------------------------------------------------------

bool TVentrimaPanel_OLA::LoadImageRecord(bool AlsoDevice) {
  // Returns false, with both images untouched, when no record could be retrieved. The data store
  // is dereferenced further down without a test, so callers must check DSMan() first, as both of
  // them do.
  TDynArray bytes;
  bool defaultFound = false;
  // defaultFound comes back as true when the bytes are default programming and not a stored
  // record; it decides below where the device image gets its bytes.
  if (!ventrima::RetrieveRecordOLAEx(DSMan(), ventrima::kOLAImageRecordType, ventrima::kOLAImageRecordNo,
                                     ventrima::kOLAImageGroupID, kOLAImageLength, bytes, defaultFound, 0, false))
    return false;
  TEEpromManager& manager = *EEpromManager();
  // The file image is overwritten on every successful load. The limit is the image's own size, so
  // only the record's length can shorten the copy.
  OverwriteImage(manager.EEpromFile(), bytes, manager.EEpromFile().Size());
  if (!AlsoDevice) return true;
  // Default programming reaches the device image as well; a stored record brings its own
  // device version unless the caller asked for the file alone.
  if (defaultFound) {
    // Here the limit is the configured memory size, which also bounds the copy if the device
    // stream is longer than that.
    OverwriteImage(manager.EEpromDevice(), bytes, manager.EEpromSize());
  } else if (!FileOnly()) {
    TDynArray device;
    // A negative result means there is no device version. The device image then keeps its contents
    // and the method still returns true, because the file image was loaded.
    if (DSMan()->GetRecord(ventrima::kOLAImageRecordType, ventrima::kOLAImageRecordNo, ventrima::kOLAImageGroupID,
                           device, kOLAImageLength, 0, TDataType::dtDevice) >= 0)
      OverwriteImage(manager.EEpromDevice(), device, manager.EEpromSize());
  }
  return true;
}

void TVentrimaPanel_OLA::RebuildPseudoRecords() {
  // Panels without this support keep the empty list from AfterCreateModelObjects. Both callers run
  // this after the image load, so the structure follows the record that was just read.
  if (SupportPseudoRecordStructure())
    ventrima::FillPseudoRecordStructure(*FOLA_PseudoRecordTypeList, ventrima::OLAMapTable(), DSMan(),
                                        &FOLA_PseudoRecordIndex);
}

void TVentrimaPanel_OLA::FillThePanel() {
  // Loading happens on the first call only. Later calls decode the image already in memory again,
  // so changes made to that image are not overwritten by the stored record.
  if (!DefaultLoaded()) {
    if (DSMan()) LoadImageRecord(true);
    RebuildPseudoRecords();
    // Set even when there was no data store or the load failed, so the load is not tried again
    // from here. ReloadEEpromFile is the way to read the record once more.
    SetDefaultLoaded(true);
  }
  // LoadImageRecord reads this flag, so it may only be cleared after the load. The request for the
  // file alone therefore lasts for one fill.
  SetFileOnly(false);

  FillSystemGroup();
  // Null stands for the panel's own system options.
  FillSystemOptions(nullptr);
  FillDoorGroup();
  FillAccessScheduleGroup();
  FillAlarmPermissionList();
  FillAccessPermissionList();
  FillUserGroup();
  FillUserReportCodes();
  FillInputSpeeds();
  FillHardwareInputWiring();
  // Zones and key switches look their modules up by serial number, so the modules get their
  // numbers before those groups are filled.
  FillModuleGroup();
  FillZoneProgrammingGroup();
  FillKeySwitchGroup();
  FillPGMGroup();
  FillSpecialReportCodes();
  FillPartitionGroup();
  FillHardwareInputGroup();
  FillUserAccessCardList();
  FillIPReporting();
  FillRemoteControlPatternGroup();
  FillHiddenSections();
  FillWirelessSirens();
}

void TVentrimaPanel_OLA::ReloadEEpromFile() {
  // Passing false loads the file image alone and leaves the device image as it is. The objects are
  // not filled here, so they show the old values until the readers run; a following FillThePanel
  // decodes the new image without loading it again.
  if (DSMan()) LoadImageRecord(false);
  RebuildPseudoRecords();
}

// The last two readers belong to the key switch report codes, a list of their own, which
// FillPanelObjectList can also fill with just those two.
void TVentrimaPanel_OLA::FillKeySwitchGroup() {
  InitKeySwitchesUsed();
  FillKeySwitchSerialNos();
  FillKeySwitchInputNos();
  FillKeySwitchDefinitions();
  FillKeySwitchAssignments();
  FillKeySwitchOptions();
  FillKeySwitchArmingTypes();
  FillKeySwitchArmingReportCodes();
  FillKeySwitchDisarmingReportCodes();
}

// Covers several lists at once: doors, access levels, holidays and schedules. FillPanelObjectList
// runs parts of this sequence for a single list, so a reader added here for one of them has to be
// added to its branch there as well.
void TVentrimaPanel_OLA::FillDoorGroup() {
  InitDoorsUsed();
  FillDoorSerialNos();
  FillDoorAccessModes();
  FillAccessLevels();
  FillHolidays();
  FillAccessSchedules();
  FillAccessScheduleLinks();
  // The cast gives the null a type, which settles the FillAccessOptions that is called.
  FillAccessOptions(static_cast<TKRNAccessOptions*>(nullptr));
  FillDoorLabels();
}

// With null the panel's own options are the target, and if there are none either, nothing is read.
// Each part is taken from the target, so filling an outside object leaves the panel's own options
// alone.
void TVentrimaPanel_OLA::FillSystemOptions(TKRNSystemOptions* Value) {
  TKRNSystemOptions* target = Value ? Value : SysOptions();
  if (!target) return;
  FillPanelExtraOptions(target->PanelExtraOptions());
  FillSystemOptions1(target->SystemOptions1());
  FillPartitionsEnabled(target->PartitionOptions1());
  FillPartitionBells(target->PartitionOptions2());
  FillSystemOptions2(target->SystemOptions2());
  FillSystemOptions3(target->SystemOptions3());
  FillRestrictOptions(target->RestrictOptions());
  FillDialerOptions1(target->DialerOptions1());
  FillDialerOptions2(target->DialerOptions2());
  FillAccessOptions(target->AccessOptions());
}

// ---- Filling an outside object or list ----------------------------------------------------------

void TVentrimaPanel_OLA::FillPanelObject(foundation::THalvionObject* ExternalObject, TEEpromFileType DataType,
                                         bool /*InitializeObject*/) {
  // A null object or a call made while another fill is running is dropped without an error. The
  // tests below run in order and the first match wins, so a derived class must be tested before
  // its base. An object that matches none is left unchanged, whereas FillPanelObjectList throws
  // for an unknown list.
  if (!ExternalObject || gFillingPanelObject) return;
  TRunningFlag running(gFillingPanelObject);
  // Must come before the first reader, because the readers take their bytes from the selected
  // image. It is undone after the chosen reader returns, also when that reader throws.
  TImageSelection image(*EEpromManager(), DataType, FDSMDataType);
  foundation::THalvionObject* o = ExternalObject;
  if (auto* setting = dynamic_cast<TOLAPanelSetting*>(o)) return FillOLAPanelSetting(setting);
  if (auto* installer = dynamic_cast<TPanelInstaller*>(o)) return FillInstallerGroup(installer);
  if (auto* timing = dynamic_cast<TKRNPanelTiming*>(o)) return FillOLAPanelTiming(timing);
  // The whole options object fills all its parts in one go; the branches after it serve callers
  // that hold just one part.
  if (auto* options = dynamic_cast<TKRNSystemOptions*>(o)) return FillSystemOptions(options);
  if (auto* extra = dynamic_cast<TKRNPanelExtraOptions*>(o)) return FillPanelExtraOptions(extra);
  if (auto* options1 = dynamic_cast<TKRNSystemOptions1*>(o)) return FillSystemOptions1(options1);
  if (auto* restrict = dynamic_cast<TKRNRestrictOptions*>(o)) return FillRestrictOptions(restrict);
  if (auto* options2 = dynamic_cast<TKRNSystemOptions2*>(o)) return FillSystemOptions2(options2);
  if (auto* options3 = dynamic_cast<TKRNSystemOptions3*>(o)) return FillSystemOptions3(options3);
  if (auto* access = dynamic_cast<TKRNAccessOptions*>(o)) return FillAccessOptions(access);
  if (auto* gsm = dynamic_cast<TGSM_903_OLA*>(o)) return Fill_GSM_903_OLA(gsm);
  if (auto* enabled = dynamic_cast<TKRNPartitionOptions1*>(o)) return FillPartitionsEnabled(enabled);
  if (auto* dialer1 = dynamic_cast<TKRNDialerOptions1*>(o)) return FillDialerOptions1(dialer1);
  if (auto* dialer2 = dynamic_cast<TKRNDialerOptions2*>(o)) return FillDialerOptions2(dialer2);
  if (auto* bells = dynamic_cast<TKRNPartitionOptions2*>(o)) return FillPartitionBells(bells);
  if (auto* ip = dynamic_cast<TPanel_IPReportingOptions*>(o)) return FillIPReportingOptions(ip);
  // Both call direction classes share one reader. The static_cast is made only after the tests
  // have shown that the object is one of the two.
  if (dynamic_cast<TOLA_TroubleRestoreCallDirection*>(o) || dynamic_cast<TOLA_TroubleSpecialReportCodeCallDirection*>(o))
    return FillOLACallDirections(static_cast<TPartitionArmDisarmEventCallDirection*>(o));
  if (auto* communication = dynamic_cast<TKRNCommunicationSetting*>(o)) {
    // FillReportingAccounts takes no argument and works on the panel's slot, so the outside object
    // has to stand in that slot while it runs.
    TBorrowed<TKRNCommunicationSetting> borrowed(FCommunicationSetting, communication);
    return FillReportingAccounts();
  }
  if (auto* dialer = dynamic_cast<TBDMQ4*>(o)) return Fill_BDMQ4(dialer);
}

void TVentrimaPanel_OLA::FillPanelObjectList(foundation::THalvionObjectList* ExternalList, TEEpromFileType DataType,
                                             bool InitializeObject) {
  // Only one list fill runs at a time; null and nested calls return quietly. The branches below
  // find the slot by the class of the list, since the readers take no list argument and write to
  // the panel's members.
  if (!ExternalList || gFillingPanelObjectList) return;
  TRunningFlag running(gFillingPanelObjectList);
  foundation::THalvionObjectList* l = ExternalList;

  // Puts the list in the place of the panel's own, selects the image, copies the own list
  // first when asked, and runs the readers; everything comes back on every exit.
  auto fill = [&](auto& Slot, auto* Borrowed, auto&& Readers) {
    // Handing in the panel's own list does nothing: it is neither assigned to itself nor filled
    // again.
    if (Slot.get() == Borrowed) return;
    // Must come before the borrowing, because afterwards the slot holds the borrowed list and the
    // copy would be made from itself. Without InitializeObject the list goes to the readers with
    // the items it came with.
    if (InitializeObject && Slot) Borrowed->Assign(*Slot);
    TBorrowed<std::remove_reference_t<decltype(*Slot)>> borrowed(Slot, Borrowed);
    // Declared after the borrowing, so it is destroyed first: the image selection comes back, then
    // the panel's own list.
    TImageSelection image(*EEpromManager(), DataType, FDSMDataType);
    Readers();
  };
  // Same steps and same order as fill, for the slots that are plain pointers and so need
  // TBorrowedRaw.
  auto fillSpecial = [&](TSpecialReportCodesList*& Slot, TSpecialReportCodesList* Borrowed, auto&& Reader) {
    if (Slot == Borrowed) return;
    if (InitializeObject && Slot) Borrowed->Assign(*Slot);
    TBorrowedRaw borrowed(Slot, Borrowed);
    TImageSelection image(*EEpromManager(), DataType, FDSMDataType);
    Reader();
  };

  if (auto* partitions = dynamic_cast<TPartitionList*>(l))
    return fill(FPartitionList, partitions, [&] { FillPartitionGroup(); });
  // For example, a zone list with eeDevice stands in FZoneList while FillZoneProgrammingGroup
  // reads the device image into it. Afterwards FZoneList is the panel's own list again and its
  // zones have not changed.
  if (auto* zones = dynamic_cast<TZoneList*>(l)) return fill(FZoneList, zones, [&] { FillZoneProgrammingGroup(); });
  if (auto* users = dynamic_cast<TUserlist*>(l)) return fill(FUserList, users, [&] { FillUserGroup(); });
  if (auto* cards = dynamic_cast<TUserAccessCardList*>(l))
    return fill(FUserAccessCardList, cards, [&] { FillUserAccessCardList(); });
  // Runs only the two schedule readers out of FillDoorGroup, so the panel's doors, access levels
  // and holidays are not read from the selected image by accident.
  if (auto* schedules = dynamic_cast<TAccessScheduleList*>(l))
    return fill(FAccessScheduleList, schedules, [&] {
      FillAccessSchedules();
      FillAccessScheduleLinks();
    });
  if (auto* patterns = dynamic_cast<TRemoteControlPatternList*>(l))
    return fill(FRemoteControlPatternList, patterns, [&] { FillRemoteControlPatternGroup(); });
  if (auto* pgms = dynamic_cast<TPGMList*>(l)) return fill(FPGMList, pgms, [&] { FillPGMGroup(); });
  if (auto* doors = dynamic_cast<TDoorList*>(l))
    return fill(FDoorList, doors, [&] {
      InitDoorsUsed();
      FillDoorSerialNos();
      FillDoorAccessModes();
      FillDoorLabels();
    });
  if (auto* groups = dynamic_cast<TDoorGroupList*>(l))
    return fill(FDoorGroupList, groups, [&] { FillAccessLevels(); });
  if (auto* holidays = dynamic_cast<THolidayList*>(l)) return fill(FHolidayList, holidays, [&] { FillHolidays(); });
  if (auto* keySwitches = dynamic_cast<TKeySwitchList*>(l))
    return fill(FKeySwitchList, keySwitches, [&] { FillKeySwitchGroup(); });
  if (auto* zoneCodes = dynamic_cast<TZoneReportCodeslist*>(l))
    return fill(FZoneReportCodeslist, zoneCodes, [&] { FillZoneReportCodes(); });
  if (auto* userCodes = dynamic_cast<TUserReportCodeslist*>(l))
    return fill(FUserReportCodeslist, userCodes, [&] { FillUserReportCodes(); });
  if (auto* accounts = dynamic_cast<TCommReportingAccountList*>(l))
    return fill(FOLA_IPReportingAccountList, accounts, [&] { FillIPReportingAccounts(); });
  if (auto* keySwitchCodes = dynamic_cast<TKeyswitchReportCodeslist*>(l))
    return fill(FKeyswitchReportCodeslist, keySwitchCodes, [&] {
      FillKeySwitchArmingReportCodes();
      FillKeySwitchDisarmingReportCodes();
    });
  if (auto* receivers = dynamic_cast<TPanel_IPReceiverList*>(l))
    return fill(FOLA_IPReceiverList, receivers, [&] {
      FillIPReceiverAddressesWan1();
      FillIPReceiverPortsWan1();
      FillIPReceiverAddressesWan2();
      FillIPReceiverPortsWan2();
      FillIPReceiverPasswords();
      FillIPReceiverProfiles();
      FillIPReceiverStatus();
    });
  if (auto* inputs = dynamic_cast<THardwareInputList*>(l))
    return fill(FHardwareInputList, inputs, [&] { FillHardwareInputGroup(); });
  // All special lists have the same class, so the type number alone tells which slot is meant. A
  // list made by the caller must carry its number before it is passed in; the numbers are those of
  // the fills table in CreateModelObjects.
  if (auto* special = dynamic_cast<TSpecialReportCodesList*>(l)) {
    switch (special->SpecialReportCodeType()) {
      case 1: return fillSpecial(FSpecialSystemReportCodeslist, special, [&] { FillSpecialSystemReportCodes(); });
      case 2: return fillSpecial(FSpecialArmingReportCodeslist, special, [&] { FillSpecialArmingReportCodes(); });
      case 3:
        return fillSpecial(FSpecialDisarmingReportCodeslist, special, [&] { FillSpecialDisarmingReportCodes(); });
      case 4: return fillSpecial(FSpecialAlarmReportCodeslist, special, [&] { FillSpecialAlarmReportCodes(); });
      case 5: return fillSpecial(FTroubleReportCodeslist, special, [&] { FillTroubleReportCodes(); });
      case 6: return fillSpecial(FTroubleRestoreReportCodeslist, special, [&] { FillTroubleRestoreReportCodes(); });
      case 9: return fillSpecial(FIPReportCodesList, special, [&] { FillIPTroubleReportCodes(); });
      case 10: return fillSpecial(FIPRestoreReportCodesList, special, [&] { FillIPTroubleRestoreReportCodes(); });
      case 17:
        return fillSpecial(FCommunicationReportCodeslist, special, [&] { FillCommunicationReportCodes(); });
      case 18:
        return fillSpecial(FCommunicationRestoreReportCodeslist, special,
                           [&] { FillCommunicationRestoreReportCodes(); });
      // A number without a case, such as 0 or 7, throws before anything is borrowed. The running
      // flag is cleared as the exception leaves, so the next call works.
      default: throw foundation::Exception(kOLAUnknownListError);
    }
  }
  if (auto* sections = dynamic_cast<TOLAHiddenSectionList*>(l))
    return fill(FHiddenSectionList, sections, [&] { FillHiddenSections(); });
  if (auto* sirens = dynamic_cast<TOlaWirelessSirenList*>(l))
    return fill(FWirelessSirenList, sirens, [&] { FillWirelessSirens(); });
  // Reached when the class of the list matched no branch; at this point neither a slot nor the
  // image selection has been changed.
  throw foundation::Exception(kOLAUnknownListError);
}

// ---- Modules ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillModuleGroup() {
  FillModuleLabels();
  FillModuleSerialNos();
}

void TVentrimaPanel_OLA::FillModuleSerialNos() {
  TModuleList* modules = ModuleList();
  if (!modules) return;
  for (int i = 0; i < modules->Count(); ++i) {
    TPanelModule* module = modules->GetItem(i);
    if (!module) continue;
    TValuesArray bytes;
    // Rows count from 1, so the module at index 0 reads row 1. A read that does not give exactly
    // four bytes leaves the module's serial number as it was.
    if (ReadMapItem(*EEpromManager(), ventrima::OLAMapTable(), kModuleSerialMap, bytes, i + 1) != 4) continue;
    module->SetSerialNo(SerialBytesToHex(bytes));
  }
}

// Built afresh for each use from the panel's current character map and code page. It points to the
// panel's map and does not hold a copy, so it must not outlive the panel.
TLabelCodec TVentrimaPanel_OLA::LabelCodec() const {
  TLabelCodec codec;
  codec.Map = &CharsetMap();
  codec.CodePage = CodePage();
  codec.UseMap = true;
  // 1256 is the Windows code page for Arabic.
  codec.Arabic = CodePage() == 1256;
  return codec;
}

void TVentrimaPanel_OLA::FillModuleLabels() {
  TModuleList* modules = ModuleList();
  if (!modules) return;
  const TLabelCodec codec = LabelCodec();
  for (int i = 0; i < modules->Count(); ++i) {
    TPanelModule* module = modules->GetItem(i);
    // Labels are read by module number and not by list position, unlike the serial numbers. Number
    // 0 has no row, so such a module is skipped.
    if (!module || module->ModuleNo() == 0) continue;
    TValuesArray bytes;
    // Only a full 16-byte label is decoded; any other length leaves the module's labels as they
    // are.
    if (ReadMapItem(*EEpromManager(), ventrima::OLAMapTable(), kModuleLabelMap, bytes,
                    static_cast<int32_t>(module->ModuleNo())) != static_cast<int32_t>(kModuleLabelBytes))
      continue;
    TValuesArray lcd;
    // One call gives both forms: the text for display and, in lcd, the bytes for the LCD label.
    const std::string text = DecodeLabel(bytes, codec, true, &lcd);
    module->SetModuleLabel(u"");
    module->SetLCDModuleLabel(foundation::AnsiString(std::string(lcd.begin(), lcd.end())));
    module->SetModuleLabel(netmsg::Utf8ToWide(text));
    if (!OnGetModuleInfo) continue;
    // Starts as null so that a handler that finds no entry can leave it alone; the module is then
    // skipped without an update event.
    TModuleInfo* info = nullptr;
    OnGetModuleInfo(this, module->SerialNo(), module->ModuleGUID(), info);
    if (!info) continue;
    // Taken back from the module and not from text, so the entry shows the label as the module
    // holds it.
    info->LabelName = netmsg::WideToUtf8(module->ModuleLabel());
    if (OnUpdateModuleInfo) OnUpdateModuleInfo(this);
  }
}

void TVentrimaPanel_OLA::SetModuleLabel(const platform::Guid& ModuleGuid, const std::string& Value) {
  TModuleList* modules = ModuleList();
  if (!modules) return;
  TPanelModule* module = nullptr;
  // The loop ends at the first module with this GUID. If none has it, the method returns without
  // changing anything.
  for (int i = 0; i < modules->Count() && !module; ++i)
    if (TPanelModule* candidate = modules->GetItem(i); candidate && candidate->ModuleGUID() == ModuleGuid)
      module = candidate;
  if (!module) return;
  module->SetModuleLabel(netmsg::Utf8ToWide(Value));
  // The buffer starts as 16 blanks, so places that EncodeLabel does not write stay blank and the
  // label keeps its fixed length.
  TValuesArray bytes(kModuleLabelBytes, ' ');
  EncodeLabel(Value, bytes, LabelCodec());
  module->SetLCDModuleLabel(foundation::AnsiString(std::string(bytes.begin(), bytes.end())));
  // Module numbers run from 1 to the table's 254 rows; item 0 would land on the last user
  // label before the module labels.
  const uint32_t no = module->ModuleNo();
  // The module object already has its new label here; a number outside the table only means that
  // no image is written.
  if (no == 0 || no > kModuleLabelItems) return;
  TEEpromManager& manager = *EEpromManager();
  {
    // The label goes to the device image first and then to the image that was selected before. The
    // local struct puts the selection back even if the write throws, and the inner block ends its
    // life before the second write. Unlike TImageSelection it leaves FDSMDataType alone.
    const TEEpromFileType saved = manager.EEpromFileType();
    manager.SetEEpromFileType(TEEpromFileType::eeDevice);
    struct TRestore {
      TEEpromManager& Manager;
      TEEpromFileType Type;
      ~TRestore() { Manager.SetEEpromFileType(Type); }
    } restore{manager, saved};
    WriteMapItem(manager, ventrima::OLAMapTable(), kModuleLabelMap, bytes, static_cast<int32_t>(no));
  }
  WriteMapItem(manager, ventrima::OLAMapTable(), kModuleLabelMap, bytes, static_cast<int32_t>(no));
}

bool TVentrimaPanel_OLA::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  const platform::Guid none{};
  // Zones and PGMs are detached before the module is deleted, so none of them keeps the GUID of a
  // module that is gone. They are matched by GUID alone, and this happens even when the module
  // itself is not found later.
  if (FZoneList)
    for (int i = 0; i < FZoneList->Count(); ++i)
      if (TPanelZone* zone = FZoneList->GetItem(i); zone && zone->ModuleGuid() == ModuleGUID) {
        zone->SetModuleGuid(none);
        // Eight zeros mean no module; IsValidSerialNo refuses this value.
        zone->SetZoneSerialNo("00000000");
      }
  if (FPGMList)
    for (int i = 0; i < FPGMList->Count(); ++i)
      if (TPanel_PGM* pgm = FPGMList->GetItem(i); pgm && pgm->ModuleGuid() == ModuleGUID) {
        pgm->SetModuleGuid(none);
        pgm->SetModuleSerialNo("00000000");
        pgm->SetRelayNo(0);
      }
  TPanelModule* found = nullptr;
  if (TModuleList* modules = ModuleList())
    for (int i = 0; i < modules->Count() && !found; ++i) {
      TPanelModule* module = modules->GetItem(i);
      if (!module) continue;
      // An unset serial number or an empty GUID is never accepted as a match, otherwise the first
      // module without one could be deleted by mistake. One of the two tests is enough, and the
      // first module that passes is taken.
      const bool bySerial = IsSerialNoSet(module->SerialNo()) && module->SerialNo() == ModuleSerialNo;
      const bool byGuid = module->ModuleGUID() != none && module->ModuleGUID() == ModuleGUID;
      if (bySerial || byGuid) found = module;
    }
  // The base deletion tells the doors and key switches holding the module before it goes.
  if (found) THalvion_Panel::DeleteModule(found);
  // Both events are raised whether or not a module was found, as zones or PGMs may have changed.
  // The return value tells only about the module.
  if (OnUpdateZoneList) OnUpdateZoneList(this);
  if (OnUpdatePGMList) OnUpdatePGMList(this);
  return found != nullptr;
}

void TVentrimaPanel_OLA::FillPanelModule(TPanelModule* Sender) {
  // The base fills the common part first; only the two classes tested below get more.
  TVentrimaPanel_VU::FillPanelModule(Sender);
  if (auto* gsm = dynamic_cast<TGSM_903_OLA*>(Sender)) {
    Fill_GSM_903_OLA(gsm);
  } else if (auto* dialer = dynamic_cast<TBDMQ4*>(Sender)) {
    TPhoneNumberList& numbers = dialer->PhoneNumberList();
    // The loop is bounded both by the list and by the number of phone numbers the dialer allows.
    // The partition count is given to the numbers before Fill_BDMQ4 reads them.
    for (int i = 0; i < numbers.Count() && static_cast<uint32_t>(i) < dialer->PhoneNumberMax(); ++i)
      if (TVD_TelephoneNumber* number = numbers.GetItem(i)) number->NbrPartitions = PartitionCount();
    Fill_BDMQ4(dialer);
  }
}

// The counterpart of FillPanelModule, with the same class tests in the same order. A module class
// added to one of them needs a branch in the other.
void TVentrimaPanel_OLA::UpdatePanelModule(TPanelModule* Sender) {
  TVentrimaPanel_VU::UpdatePanelModule(Sender);
  if (auto* gsm = dynamic_cast<TGSM_903_OLA*>(Sender))
    Set_GSM_903_OLA(gsm);
  else if (auto* dialer = dynamic_cast<TBDMQ4*>(Sender))
    Set_BDMQ4(dialer);
}

// ---- Compliance defaults ------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetFB35Defaults() {
  // Each value is set twice, on the object and through the panel's setter for that partition or
  // zone, so that the object and the panel's programming agree. Change both calls together. Panels
  // without this support are left untouched.
  if (!SupportFB35()) return;
  if (FPartitionList)
    for (int i = 0; i < FPartitionList->Count(); ++i) {
      auto* partition = dynamic_cast<TOLAPartition*>(FPartitionList->GetItem(i));
      if (!partition) continue;
      const uint32_t no = partition->PartitionNo();
      // SetPartitionExitDelay is given a signed number while the other setters take the unsigned
      // one, hence the second variable.
      const auto index = static_cast<int32_t>(no);
      partition->SetPartitionExitDelay(60);
      SetPartitionExitDelay(index, 60);
      partition->SetPartitionEntryDelay1(30);
      SetPartitionEntryDelay1(no, 30);
      partition->SetPartitionEntryDelay2(60);
      SetPartitionEntryDelay2(no, 60);
      partition->SetAutoZoneShutdown(2);
      SetPartitionAutoZoneShutdown(no, 2);
      partition->SetPartitionDuozoneDelay(48);
      SetPartitionDuozoneDelay(no, 48);
      partition->ArmingDisarmingOptions().SetExitDelayTermination(false);
      // The panel's setter takes the whole option set, so the object is changed first and its
      // other options go along unchanged.
      SetPartitionArmingDisarmingOptions(no, &partition->ArmingDisarmingOptions());
      partition->OneTouchFunctions().SetNoExitDelayWhenArmWithRemoteControl(false);
      SetPartitionOneTouchFunctions(no, &partition->OneTouchFunctions());
      TPartitionSpecialOptions& special = partition->SpecialOptions();
      special.SetDuozoneDoubleKnock(false);
      special.SetDuozoneZoneCrossing(true);
      special.SetDuozoneDelay(true);
      SetPartitionSpecialOptions(no, &special);
      // Starts with every entry false and then sets just the partition's own: partition 3 of 8
      // ends with only index 2 true. A number of 0 or beyond the size sets none, which keeps the
      // write inside the array.
      TKRNPartitionOptions options(partition->PartitionOptions().size(), false);
      if (no >= 1 && no <= options.size()) options[no - 1] = true;
      partition->SetPartitionOptions(options);
      SetPartitionOptions(no, partition->PartitionOptions());
    }
  if (TKRNPanelTiming* timing = PanelTiming()) {
    timing->SetDelayAlarmTransmission(30);
    SetDelayAlarmTransmission(30);
  }
  if (TKRNSystemOptions* options = SysOptions()) {
    options->DialerOptions2()->SetKPadBeepOnSuccesArmDisarm(true);
    SetDialerOptions2(options->DialerOptions2());
    options->PanelExtraOptions()->SetAutoVerifiedFireZone(false);
    SetPanelExtraOptions(options->PanelExtraOptions());
  }
  if (FZoneList)
    for (int i = 0; i < FZoneList->Count(); ++i) {
      // Zones of another class give null and are skipped. Of the zone's options only the three
      // below change; the others are written back as they were.
      auto* zone = dynamic_cast<TKRNZone*>(FZoneList->GetItem(i));
      if (!zone) continue;
      zone->ZoneOptions().SetDelayBeforeTransmission(true);
      zone->ZoneOptions().SetAutoShutdown(true);
      zone->ZoneOptions().SetForce(false);
      SetZoneOptions(zone->ZoneNo(), &zone->ZoneOptions());
    }
}

// ---- Own operations -----------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetAccessScheduleUsed(uint32_t RecordNo, bool Used) {
  // The number is used directly as the index, because the default schedule sits at index 0. That
  // schedule cannot be changed here: 0 is refused, 32 is the last number accepted, and a list too
  // short for the number is left alone.
  if (RecordNo == 0 || RecordNo > static_cast<uint32_t>(kOLAUpperScheduleCount) || !FAccessScheduleList ||
      static_cast<int>(RecordNo) >= FAccessScheduleList->Count())
    return;
  if (TPanelSchedule* schedule = FAccessScheduleList->GetItem(static_cast<int>(RecordNo))) schedule->SetUsed(Used);
}

void TVentrimaPanel_OLA::SetZoneUsed(uint32_t RecordNo, bool Used) {
  // Zones have no entry 0, so zone 1 is item 0 and the number is lowered by one, unlike for the
  // schedules. The range test also keeps 0 from wrapping around in the unsigned subtraction.
  if (RecordNo == 0 || RecordNo > static_cast<uint32_t>(ZoneCount())) return;
  if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(RecordNo - 1))) zone->SetUsed(Used);
}

bool TVentrimaPanel_OLA::CanDeletePartition(TBasePanelPartition* Partition) {
  // Partition 1 must always remain. A null partition counts as deletable, so callers must not take
  // true as proof that there is one.
  return !Partition || Partition->PartitionNo() != 1;
}

bool TVentrimaPanel_OLA::IsValidSerialNo(const std::string& SerialNo) {
  // Blanks are trimmed and letters raised before the comparison, so " ffffffff " is refused like
  // its upper-case form. Only an empty text and the two placeholder values are refused; length and
  // digits are not checked, so "12" passes.
  std::string text(TrimBlanks(SerialNo));
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return !text.empty() && text != "00000000" && text != "FFFFFFFF";
}

}  // namespace panel
