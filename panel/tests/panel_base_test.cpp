// The panel base class and the auto-detect panel: making and freeing through the creator and
// the deleter, the base answers of the virtual operations, the record helpers over a data
// stream manager with factory defaults, module inputs, list synchronisation, permissions,
// module references and the EEPROM images.
#include "panel/auto_detect_panel.h"
#include "panel/panel_base.h"

#include "panel/default_file.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/doors.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_module.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/user_cards.h"
#include "panel/items/zones.h"

#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dsm_test_support.h"

namespace panel {
namespace panel_base_test {

using foundation::AnsiString;

// A family with lists of its own: doors that hold modules and a special-report-code list,
// made and freed by its hooks; it publishes the base zone and user lists and records what
// the base asks of it.
class TTestFamilyPanel : public THalvion_Panel {
 public:
  // The journal is borrowed, not owned. It must outlive the panel, because FreeModelObjects still
  // writes to it while the panel is being destroyed. Without a journal the steps are not recorded.
  explicit TTestFamilyPanel(std::vector<std::string>* Journal = nullptr) : FJournal(Journal) {}

  TDoorList* DoorList() const { return FDoorList.get(); }
  // The base class answers nil for its lists, so a family has to publish the inherited FZoneList
  // and FUserList itself.
  TZoneList* GetZoneList() const override { return FZoneList.get(); }
  TUserlist* GetUserList() const override { return FUserList.get(); }
  TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const override { return FSpecialSystemReportCodeslist; }
  // Lets a test set the number of inputs on the panel itself, which UpdateModuleInputs later turns
  // into the limits handed to AddModuleInputs.
  void SetNbInputs(uint32_t Value) { SetNbPanelInput(Value); }

  // The image's first byte is the number of zones in use.
  void FillThePanel() override {
    // Clearing first makes a second fill replace the zones instead of adding to them.
    FZoneList->Clear();
    // An image of size zero has no first byte to read and counts as no zones.
    const uint8_t zones = EEpromManager()->EEpromFile().Size() > 0 ? EEpromManager()->EEpromFile().Memory()[0] : 0;
    for (uint8_t i = 0; i < zones; ++i) FZoneList->Add(std::make_unique<TPanelZone>());
  }

  // Records the limits the base hands over, then adds one input set for the panel itself and one
  // for each module in the list. It doesn't clear PanelInputList, so it relies on the base having
  // done so before the call.
  void AddModuleInputs(TModuleInfo* ModuleInfo) override {
    maxInputs.push_back(ModuleInfo->MaxInputCount);
    minInputs.push_back(ModuleInfo->MinInputCount);
    auto own = std::make_unique<TModuleInputs>();
    own->ModuleGuid = ModuleInfo->Guid;
    PanelInputList()->Add(std::move(own));
    for (int i = 0; i < ModuleList()->Count(); ++i) {
      auto set = std::make_unique<TModuleInputs>();
      set->ModuleGuid = ModuleList()->GetItem(i)->Guid();
      PanelInputList()->Add(std::move(set));
    }
  }

  std::vector<uint32_t> maxInputs;
  std::vector<uint32_t> minInputs;
  std::vector<uint32_t> permissionUsers;
  std::vector<std::string> serialUpdates;
  // -1 means that FreeModelObjects has not run yet, which keeps "never called" apart from "called
  // with no zones left".
  int freeZoneCount = -1;
  bool freeSawDoors = false;

 protected:
  // The hook the creator runs to build the family's own objects. They are made here and not in the
  // constructor, and FreeModelObjects is its counterpart: whatever is added here must be released
  // there.
  void CreateModelObjects() override {
    Note("create");
    FDoorList = std::make_unique<TDoorList>(this);
    auto codes = std::make_unique<TSpecialReportCodesList>();
    codes->SetSpecialReportCodeType(1);
    // The inherited member is a raw pointer, so ownership leaves the unique_ptr here and the list
    // must be deleted by hand in FreeModelObjects.
    FSpecialSystemReportCodeslist = codes.release();
    // Doors hold plain pointers to modules. The handler lets the door list drop them when a module
    // goes. It uses FDoorList without a null check, so it must not be run once FreeModelObjects
    // has reset that list.
    AddModuleReleaseHandler([this](const TPanelModule* Module) { FDoorList->ReleaseModule(Module); });
  }
  void FreeModelObjects() override {
    Note("free");
    // Both observations must be taken before the reset below, or they would describe what this
    // method did and not the state in which the base called it.
    freeZoneCount = ZoneCount();
    freeSawDoors = FDoorList != nullptr;
    FDoorList.reset();
    delete FSpecialSystemReportCodeslist;
    // Set to null so that GetSpecialSystemReportCodeslist can't hand out a freed list and a
    // repeated call deletes nothing twice.
    FSpecialSystemReportCodeslist = nullptr;
  }
  // Only notes the user number, so a test can check which users were updated and in what order.
  void UpdateUserPermission(uint32_t UserNo, TPanelAlarmPermission* Permission) override {
    permissionUsers.push_back(UserNo);
  }

 public:
  // Answers true where the base answers false, and notes the serial number so that repeated calls
  // can be counted.
  bool UpdateZoneSerialNo(const platform::Guid& GUID, const std::string& SerialNo) override {
    serialUpdates.push_back(SerialNo);
    return true;
  }

 private:
  void Note(const std::string& step) {
    if (FJournal) FJournal->push_back(step);
  }
  // Not owned, and null when the test doesn't want the steps recorded.
  std::vector<std::string>* FJournal;
  std::unique_ptr<TDoorList> FDoorList;
};

// The journal proves the order: the create hook runs while the panel is being made,
// OnBeforeDestroyPanel runs while the lists are intact, and the free hook comes last.
TEST(PanelBase, FamilyIsMadeThroughTheCreatorAndFreedThroughTheDeleter) {
  std::vector<std::string> journal;
  TTestFamilyPanel* seen = nullptr;
  {
    // The inner block sets the panel's lifetime. journal and seen are declared outside it because
    // the destroy event and the free hook use them while the block is being left.
    auto panel = CreatePanelObject<TTestFamilyPanel>(&journal);
    seen = panel.get();
    ASSERT_NE(panel->DoorList(), nullptr);
    ASSERT_NE(panel->GetSpecialSystemReportCodeslist(), nullptr);
    EXPECT_EQ(panel->GetZoneList(), panel->GetZoneList());
    panel->EEpromManager()->SetEEpromSize(16);
    // The first byte of the 16-byte image is 3, so FillThePanel makes three zones, and both the
    // panel and its zone list must answer 3.
    panel->EEpromManager()->EEpromFile().Memory()[0] = 3;
    panel->FillThePanel();
    EXPECT_EQ(panel->ZoneCount(), 3);
    EXPECT_EQ(panel->GetZoneList()->Count(), 3);
    // The event gets the panel as its sender while its lists can still be read. The lambda
    // captures by reference, so what it uses must outlive the panel.
    panel->OnBeforeDestroyPanel = [&](THalvion_Panel* Sender) {
      EXPECT_EQ(Sender, seen);
      EXPECT_EQ(Sender->ZoneCount(), 3);  // the lists are still there
      journal.push_back("before destroy");
    };
  }
  // Checked after the block, since the deleter runs only when the panel goes out of scope.
  EXPECT_EQ(journal, (std::vector<std::string>{"create", "before destroy", "free"}));
}

// Calls DestroyPanel by hand so that the panel can still be looked at afterwards.
TEST(PanelBase, FamilyObjectsAreFreedAfterTheBaseLists) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  auto* raw = panel.get();
  // The deleter runs DestroyPanel again when the test ends, so a second call has to be tolerated.
  raw->DestroyPanel();  // what the deleter runs first
  // 0 and not -1: the hook did run, and the base's zones were already gone by then. The family's
  // doors were still there, so they are released after the base lists.
  EXPECT_EQ(raw->freeZoneCount, 0);
  EXPECT_TRUE(raw->freeSawDoors);
  EXPECT_EQ(raw->ModuleList(), nullptr);
  EXPECT_EQ(raw->DSMan(), nullptr);
}

// The answers of the virtual operations for a family that overrides nothing.
TEST(PanelBase, BaseAnswersOfTheVirtualOperations) {
  // Made from the base class itself, not from the test family, so no override can change an
  // answer.
  auto panel = CreatePanelObject<THalvion_Panel>();
  THalvion_Panel& p = *panel;
  TPanelPartition partition;
  TPanel_PGM pgm;
  const platform::Guid guid = platform::CreateGuid();
  // The answer is a function that returns text, so pointers, flags, numbers and names can share
  // one table and one comparison.
  struct Case {
    const char* what;
    std::function<std::string()> answer;
    std::string expected;
  };
  auto null = [](const void* ptr) { return std::string(ptr ? "object" : "nil"); };
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  // GetModuleList answers nil although the ModuleList field is an object: the virtual operation
  // and the field are separate things, and only a family joins them. "object0" is the word for a
  // non-null pointer followed by the count of that list.
  const std::vector<Case> cases = {
      {"GetUserList", [&] { return null(p.GetUserList()); }, "nil"},
      {"GetZoneList", [&] { return null(p.GetZoneList()); }, "nil"},
      {"GetPartitionList", [&] { return null(p.GetPartitionList()); }, "nil"},
      {"GetAlarmPermissionList", [&] { return null(p.GetAlarmPermissionList()); }, "nil"},
      {"GetModuleList", [&] { return null(p.GetModuleList()); }, "nil"},
      {"GetHardwareInputList", [&] { return null(p.GetHardwareInputList()); }, "nil"},
      {"GetPGMList", [&] { return null(p.GetPGMList()); }, "nil"},
      {"GetPanelSetting", [&] { return null(p.GetPanelSetting()); }, "nil"},
      {"GetSpecialSystemReportCodeslist", [&] { return null(p.GetSpecialSystemReportCodeslist()); }, "nil"},
      {"GetIPReportCodesList", [&] { return null(p.GetIPReportCodesList()); }, "nil"},
      {"GetCommunicationRestoreReportCodeslist", [&] { return null(p.GetCommunicationRestoreReportCodeslist()); },
       "nil"},
      {"GetPanelUsedRecNoList", [&] { return null(p.GetPanelUsedRecNoList(3)); }, "nil"},
      {"ModuleList field", [&] { return null(p.ModuleList()) + std::to_string(p.ModuleList()->Count()); }, "object0"},
      {"PanelInputList field", [&] { return null(p.PanelInputList()) + std::to_string(p.PanelInputList()->Count()); },
       "object0"},
      {"counts", [&] {
         // Seven counts are added up, so 0 means that each one is 0 as long as none is negative.
         return std::to_string(p.ZoneCount() + p.PartitionCount() + p.PGMCount() + p.UserCount() + p.ModuleCount() +
                               p.HDInputCount() + p.SpecialReportCodeCount());
       }, "0"},
      {"GetAvailableModuleCount", [&] { return std::to_string(p.GetAvailableModuleCount(0x0102)); }, "-1"},
      {"GetMaxBusModuleCount", [&] { return std::to_string(p.GetMaxBusModuleCount(0x0102)); }, "-1"},
      {"CountUsersWithPermission", [&] { return std::to_string(p.CountUsersWithPermission(guid)); }, "0"},
      {"CanDeletePartition", [&] { return flag(p.CanDeletePartition(&partition)); }, "true"},
      {"UpdateZoneSerialNo", [&] { return flag(p.UpdateZoneSerialNo(guid, "123456")); }, "false"},
      {"ReplaceZoneModule", [&] { return flag(p.ReplaceZoneModule(guid, guid, "1")); }, "false"},
      {"IsOnBoardPGM/ShowPGM/IsStandAlonePGM",
       [&] { return flag(p.IsOnBoardPGM(&pgm) || p.ShowPGM(&pgm) || p.IsStandAlonePGM(&pgm)); }, "false"},
      {"IsOnBoardInput", [&] { return flag(p.IsOnBoardInput(1)); }, "false"},
      {"PanelSupportsDoorbells", [&] { return flag(p.PanelSupportsDoorbells()); }, "false"},
      {"AddOfflineModule", [&] { return flag(p.AddOfflineModule("0102A", guid, 0x0102)); }, "false"},
      {"GetModuleName", [&] { return "[" + p.GetModuleName("0102A", 1, 2) + "]"; }, "[]"},
      {"GetSerialNoFromGroupId", [&] { return "[" + p.GetSerialNoFromGroupId(1, 2, 3) + "]"; }, "[]"},
      {"CodePage", [&] { return std::to_string(p.CodePage()); }, "1252"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer(), c.expected) << c.what;
}

// Three setters with different rules. Giving the same serial number twice updates the zones once,
// the serial number and the product ID leave the panel unmarked, and a new GUID marks it.
TEST(PanelBase, IdentitySettersFollowTheirRules) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  panel->SetPanelSerialNo("A1B2C3");
  panel->SetPanelSerialNo("A1B2C3");
  EXPECT_EQ(panel->serialUpdates, std::vector<std::string>{"A1B2C3"});
  EXPECT_FALSE(panel->Changed());
  panel->SetProductID(173);
  // The product ID is passed on to the data stream manager, so the two can't disagree after the
  // setter.
  EXPECT_EQ(panel->DSMan()->ProductId, 173);
  EXPECT_FALSE(panel->Changed());
  panel->SetPanelGUID(platform::CreateGuid());
  EXPECT_TRUE(panel->Changed());
}

// The lookup by text goes through the panel's own modules first. Only when none matches does it
// ask through OnGetNeededModule, and without a handler the answer is null.
TEST(PanelBase, GetModuleByTextIsExactAndAsksTheOwnerWhenNoneMatches) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  auto module = CreatePanelModule<TPanelModule>();
  module->SetSerialNo("0102ab");
  module->SetModuleNo(4);
  // AddModule takes the ownership, so the raw pointer is kept for the comparisons below.
  TPanelModule* held = module.get();
  panel->AddModule(std::move(module));
  TPanelModule* found = nullptr;
  panel->GetModule(std::string("0102ab"), found);
  EXPECT_EQ(found, held);
  // The braces pick the overload that takes a module number. It answers through its return value,
  // while the lookup by text answers through its second argument.
  EXPECT_EQ(panel->GetModule(uint32_t{4}), held);
  EXPECT_EQ(panel->GetModule(uint32_t{5}), nullptr);
  // Differs from the stored number only in upper and lower case. found still points to the module
  // from the first lookup, so null also shows that a failed lookup resets it.
  panel->GetModule(std::string("0102AB"), found);
  EXPECT_EQ(found, nullptr);
  // Held by the test and not added to the panel, so it must outlive the lookup. The handler hands
  // out only a pointer.
  auto needed = CreatePanelModule<TPanelModule>();
  panel->OnGetNeededModule = [&](THalvion_Panel*, const std::string& serial, TPanelModule*& m, uint32_t version,
                                 uint32_t revision) {
    EXPECT_EQ(serial, "0102AB");
    // A lookup by text alone has no version or revision to pass on, so the handler gets 0 for
    // both.
    EXPECT_EQ(version + revision, 0u);
    m = needed.get();
  };
  panel->GetModule(std::string("0102AB"), found);
  EXPECT_EQ(found, needed.get());
}

// One panel saves a door list and a user object, then a second panel with a new manager reads them
// back. The two share only the store, so the second must get the layout of the record type from
// there too.
TEST(PanelBase, ListAndObjectSurviveTheirRecordTypeInAFreshManager) {
  testing::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  testing::Store store;
  {
    // The list is left empty, so the factory defaults don't describe kType and can't stand in for
    // its stored record type.
    TRecordTypeGroupList defaults;
    store.WriteDefaultFile(folder, defaults);
  }
  constexpr uint32_t kType = kSoftwareRecordBase + 7;
  const platform::Guid permission = platform::CreateGuid();
  {
    // The block ends the first panel before the second is made, so nothing can be read from its
    // memory.
    auto panel = CreatePanelObject<TTestFamilyPanel>();
    panel->SetProductID(173);
    store.Attach(*panel->DSMan());
    auto* door = static_cast<TPanelDoor*>(panel->DoorList()->AddNewItem());
    door->SetLabelObject(AnsiString("Front door"));
    TExtraUserData extra;
    extra.SetUserFirstName(u"Ada");
    extra.SetAlarmPermissionGUID(permission);
    // The list and the object are saved under the same record type and are told apart by 1 and 2.
    // The loads below must use the same pairs.
    ASSERT_TRUE(panel->SaveListToRecord(kType, 1, *panel->DoorList(), 0));
    ASSERT_TRUE(panel->SaveObjectToRecord(kType, 2, extra, 0));
    bool isNew = false;
    // The record type is put into the store by hand once both saves are done, so it describes the
    // records as they were written.
    store.recordTypes[kType] = testing::SaveRecordType(*panel->DSMan()->RTGList().GetRecordTypeList(kType, isNew));
  }
  auto fresh = CreatePanelObject<TTestFamilyPanel>();
  fresh->SetProductID(173);
  store.Attach(*fresh->DSMan());
  // Both targets start out empty, so the label, the name and the GUID checked below can only come
  // from the records.
  TDoorList doors;
  TExtraUserData extra;
  ASSERT_TRUE(fresh->LoadListFromRecord(kType, 1, doors, 0));
  ASSERT_TRUE(fresh->LoadObjectFromRecord(kType, 2, extra, 0));
  ASSERT_EQ(doors.Count(), 1);
  EXPECT_EQ(doors.GetItem(0)->LabelObject().str(), "Front door");
  EXPECT_EQ(extra.UserFirstName(), u"Ada");
  EXPECT_EQ(extra.AlarmPermissionGUID(), permission);
  // Shows that the new manager did ask the store for a record type.
  EXPECT_GT(store.recordTypeAsked, 0);
}

// The test family adds one input set for the panel and one for each of the two modules, three in
// all. Two updates must still leave three. Without the clearing there would be six.
TEST(PanelBase, UpdateModuleInputsDescribesThePanelsOwnInputs) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  panel->AddModule(CreatePanelModule<TPanelModule>());
  panel->AddModule(CreatePanelModule<TPanelModule>());
  // With 7 inputs the panel describes itself with a maximum of 7 and a minimum of 3, and the same
  // pair is expected from both updates.
  panel->SetNbInputs(7);
  int raised = 0;
  panel->OnUpdateModuleInputs = [&](THalvion_Panel*) { ++raised; };
  panel->UpdateModuleInputs();
  panel->UpdateModuleInputs();
  EXPECT_EQ(panel->maxInputs, (std::vector<uint32_t>{7, 7}));
  EXPECT_EQ(panel->minInputs, (std::vector<uint32_t>{3, 3}));
  EXPECT_EQ(panel->PanelInputList()->Count(), 3);  // cleared before each rebuild
  EXPECT_EQ(raised, 2);
}

// Objects are matched by GUID. One is in both lists, one only in the target and one only in the
// source, which gives one update, one delete and one add.
TEST(PanelBase, SyncObjectListRaisesItsEventsInOrder) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  TPartitionList source;
  TPartitionList target;
  auto kept = std::make_unique<TPanelPartition>();
  auto dropped = std::make_unique<TPanelPartition>();
  auto keptSource = std::make_unique<TPanelPartition>();
  auto added = std::make_unique<TPanelPartition>();
  // The shared GUID is what pairs this object with the one in the target. The edited label is the
  // change that has to arrive.
  keptSource->SetGuid(kept->Guid());
  keptSource->SetLabelObject(AnsiString("kept, edited"));
  added->SetLabelObject(AnsiString("new"));
  // Copied now because kept is empty once it has been moved into the target.
  const platform::Guid keptGuid = kept->Guid();
  foundation::THalvionObject* droppedRaw = dropped.get();
  target.Add(std::move(kept));
  target.Add(std::move(dropped));
  // The new object stands before the kept one on purpose. The update is still expected first and
  // the add last, so the events follow their kind and not the order of the source.
  source.Add(std::move(added));
  source.Add(std::move(keptSource));
  std::vector<std::string> events;
  panel->OnUpdateHalvionObject = [&](THalvion_Panel*, foundation::THalvionObject* o) {
    events.push_back("update " + static_cast<TPanelPartition*>(o)->LabelObject().str());
  };
  panel->OnDeleteHalvionObject = [&](THalvion_Panel*, foundation::THalvionObject* o) {
    // The delete event must come while the object is still in the target, so that a handler can
    // still use it. The check compares pointers only and would not touch a freed object.
    events.push_back(std::string("delete ") + (target.IndexOf(o) >= 0 && o == droppedRaw ? "in target" : "gone"));
  };
  panel->OnAddHalvionObject = [&](THalvion_Panel*, foundation::THalvionObject* o) {
    events.push_back("add " + static_cast<TPanelPartition*>(o)->LabelObject().str());
  };
  panel->SyncObjectList(&source, &target);
  EXPECT_EQ(events, (std::vector<std::string>{"update kept, edited", "delete in target", "add new"}));
  // The source ends up empty and the new object is in the target, so a caller can't go on using
  // the source list after the call.
  EXPECT_EQ(source.Count(), 0);
  ASSERT_EQ(target.Count(), 2);
  // The kept object stays in first place with its GUID, and the new one comes after it.
  EXPECT_EQ(target.GetItem(0)->Guid(), keptGuid);
  EXPECT_EQ(target.GetItem(1)->LabelObject().str(), "new");
}

// The two kinds of permission find their users differently: the TKRNUser by the GUID of the
// permission, the TSolvanta_User by its number. A user of another class must be skipped, not cast.
TEST(PanelBase, UpdateUsersOfPermissionPassesOverUsersOfAnotherClass) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  TUserlist& users = *panel->GetUserList();
  auto krn = std::make_unique<TKRNUser>();
  auto other = std::make_unique<TRegularUser>();
  auto solvanta = std::make_unique<TSolvanta_User>();
  TKRNAlarmPermission krnPermission;
  krnPermission.SetAlarmPermissionGUID(platform::CreateGuid());
  // The user gets only the GUID. The permission's label is set afterwards, so "Night staff" can
  // reach the user only through UpdateUsersOfPermission.
  krn->AlarmPermission().SetAlarmPermissionGUID(krnPermission.AlarmPermissionGUID());
  krnPermission.SetLabelObject(AnsiString("Night staff"));
  TSolvanta_AlarmPermission solvantaPermission;
  // The permission and the user share the number 5, which is the link between them.
  solvantaPermission.No = 5;
  solvanta->SetAlarmPermissionNo(5);
  TKRNUser* krnRaw = krn.get();
  users.Add(std::move(other));  // first, so a blind cast would meet it first
  users.Add(std::move(krn));
  users.Add(std::move(solvanta));
  // Read after all three users are in the list, so these are the numbers the panel sees during the
  // update.
  const uint32_t krnNo = krnRaw->UserNo();
  const uint32_t solvantaNo = users.GetItem(2)->UserNo();
  panel->UpdateUsersOfPermission(&krnPermission);
  EXPECT_EQ(panel->permissionUsers, std::vector<uint32_t>{krnNo});
  EXPECT_EQ(krnRaw->AlarmPermission().LabelObject().str(), "Night staff");
  // Emptied so that the second check sees only the user updated for the second permission.
  panel->permissionUsers.clear();
  panel->UpdateUsersOfPermission(&solvantaPermission);
  EXPECT_EQ(panel->permissionUsers, std::vector<uint32_t>{solvantaNo});
}

// A zone and a door both point to a module they don't own. Deleting the module must clear both
// pointers, or they would be left pointing to a removed object.
TEST(PanelBase, DeletingAModuleClearsTheZoneAndDoorThatHoldIt) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  auto module = CreatePanelModule<TPanelModule>();
  TPanelModule* held = module.get();
  panel->AddModule(std::move(module));
  panel->GetZoneList()->Add(std::make_unique<TPanelZone>());
  TPanelZone* zone = panel->GetZoneList()->GetItem(0);
  zone->SetZoneModule(held);
  auto* door = static_cast<TPanelDoor*>(panel->DoorList()->AddNewItem());
  // The door list belongs to the family, so this pointer is cleared by the release handler that
  // CreateModelObjects registered.
  door->AccessModule = held;
  // held must not be followed after this call. Only the pointers that referred to it are checked.
  panel->DeleteModule(held);
  EXPECT_EQ(panel->ModuleCount(), 0);
  EXPECT_EQ(zone->ZoneModule(), nullptr);
  EXPECT_EQ(door->AccessModule, nullptr);
}

TEST(PanelBase, LoadEEpromImagesTakesAtMostTheImageSizeFromOffsetZero) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  TEEpromManager& manager = *panel->EEpromManager();
  // Sets the size of both images to 8 bytes, the limit that the loads below are measured against.
  manager.SetEEpromSize(8);
  manager.EEpromFile().SetPosition(5);  // an image left elsewhere by an earlier access
  TDSMemoryStream exact;
  exact.SetBytes(TDynArray{1, 2, 3, 4, 5, 6, 7, 8});
  TDSMemoryStream device;
  device.SetBytes(TDynArray{9, 9});
  EXPECT_FALSE(panel->LoadEEpromImages(&exact, &device));
  EXPECT_EQ(manager.EEpromFile().Bytes(), (TDynArray{1, 2, 3, 4, 5, 6, 7, 8}));
  // Two bytes were given for an image of eight: they go to offsets 0 and 1, and the remaining six
  // keep the zeros they had.
  EXPECT_EQ(manager.EEpromDevice().Bytes(), (TDynArray{9, 9, 0, 0, 0, 0, 0, 0}));

  // One byte fits and nine don't. The images are taken one after the other, so the first is
  // already written when the second is refused: 7 replaces the 1 at offset 0 and 2 to 8 stay.
  TDSMemoryStream small;
  small.SetBytes(TDynArray{7});
  TDSMemoryStream tooBig;
  tooBig.SetBytes(TDynArray(9, 0xEE));
  // FAIL is reached only if the call doesn't throw. An exception of another type isn't caught here
  // and fails the test by itself.
  try {
    panel->LoadEEpromImages(&small, &tooBig);
    FAIL() << "one byte more than the image was taken";
  } catch (const netmsg::ERangeError& e) {
    // The message is compared letter for letter and ends with the image size, so a change of its
    // wording has to be made here too.
    EXPECT_STREQ(e.what(), "EEprom size exceedes maximum defined: 8");
  }
  EXPECT_EQ(manager.EEpromFile().Bytes(), (TDynArray{7, 2, 3, 4, 5, 6, 7, 8}));  // the first image stays
  // The refused image leaves the device bytes of the first load as they were, with no part of it
  // written.
  EXPECT_EQ(manager.EEpromDevice().Bytes(), (TDynArray{9, 9, 0, 0, 0, 0, 0, 0}));
}

// Each setter takes ownership and has to free the manager it replaces. The checks see only the
// last one. A double free would show as a crash or under a memory checker.
TEST(PanelBase, ReplacedImageManagersAreFreedOnce) {
  auto panel = CreatePanelObject<TTestFamilyPanel>();
  panel->SetEEpromManager(std::make_unique<TEEpromManager>(16));
  panel->SetEEpromManager(std::make_unique<TEEpromManager>(32));
  EXPECT_EQ(panel->EEpromManager()->EEpromSize(), 32);
  // The new manager is given the panel it works for, and the panel then owns it.
  panel->SetDSMan(std::make_unique<TDataStreamManager>(panel.get()));
  ASSERT_NE(panel->DSMan(), nullptr);
}

// Overrides three setters and notes which is called. The kind of the list alone decides: 5 goes to
// trouble, 7 to IP restore and 10 to communication, while 17 reaches none of the three.
TEST(PanelBase, SpecialReportCodeListsGoToTheSetterOfTheirKind) {
  struct Recorder : THalvion_Panel {
    std::vector<std::string> calls;
    void SetTroubleReportCodeslist(TSpecialReportCodesList*) override { calls.push_back("trouble"); }
    void SetIPRestoreReportCodesList(TSpecialReportCodesList*) override { calls.push_back("ip restore"); }
    void SetCommunicationReportCodeslist(TSpecialReportCodesList*) override { calls.push_back("communication"); }
  };
  auto panel = CreatePanelObject<Recorder>();
  TSpecialReportCodesList list;
  for (uint32_t type : {5u, 7u, 10u, 17u}) {
    // The same list object is used again for each kind, so nothing but its type can steer the
    // call.
    list.SetSpecialReportCodeType(type);
    panel->UpdateSpecialReportingCodeList(&list);
  }
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"trouble", "ip restore", "communication"}));
}

// This panel publishes the inherited user and zone lists and the report code lists for users and
// zones, but answers nil for the system and IP report codes.
TEST(AutoDetectPanel, PublishesTheBaseListsAndKeepsThemWhenGivenOthers) {
  auto panel = CreatePanelObject<TAutoDetect_Panel>();
  ASSERT_NE(panel->GetUserList(), nullptr);
  ASSERT_NE(panel->GetZoneList(), nullptr);
  EXPECT_EQ(panel->GetUserList()->Count(), 0);
  EXPECT_EQ(panel->GetZoneList()->Count(), 0);
  EXPECT_EQ(panel->GetSpecialSystemReportCodeslist(), nullptr);
  EXPECT_EQ(panel->GetIPReportCodesList(), nullptr);
  EXPECT_NE(panel->GetUserReportCodeslist(), nullptr);
  EXPECT_NE(panel->GetZoneReportCodeslist(), nullptr);
  TZoneList* own = panel->GetZoneList();
  TZoneList other;
  // The list given here is a local of the test. The panel must keep its own, because a stored
  // pointer would outlive the object it points to.
  panel->SetZoneList(&other);
  EXPECT_EQ(panel->GetZoneList(), own);
  // Filling this panel makes no zones.
  panel->FillThePanel();
  EXPECT_EQ(panel->ZoneCount(), 0);
}

// Asking for a group that exists returns the same list. 49 is added twice and 131075 once, so the
// count is 2.
TEST(TransferGroups, GroupsAreFoundByIdAndRangesKeepTheirOrder) {
  TPanelGroupAddressList groups;
  TPanelAddressList* zones = groups.AddGroup(49);
  EXPECT_EQ(groups.AddGroup(49), zones);
  // Looking up a missing ID answers null and doesn't create the group, as the count below
  // confirms.
  EXPECT_EQ(groups.Exists(48), nullptr);
  groups.AddGroup(131072 + 3);
  EXPECT_EQ(groups.Count(), 2);
  // AddRange answers the index of the new range, so 0 and then 1 show that ranges are appended in
  // the order given.
  EXPECT_EQ(zones->AddRange(0x100, 0x1FF, cmdProg, 0), 0);
  EXPECT_EQ(zones->AddRange(0x400, 0x40F, cmdZoneLabel, 0), 1);
  EXPECT_EQ(zones->GetItem(1)->Command, cmdZoneLabel);
  // A range added without a label type holds -1.
  EXPECT_EQ(zones->GetItem(1)->LabelType, -1);
  EXPECT_EQ(groups.GetItem(1)->ID(), 131075u);
  // Two ranges take the indexes 0 and 1, so 2 is the first one out of range and must throw rather
  // than answer null.
  EXPECT_ANY_THROW(zones->GetItem(2));
}

}  // namespace panel_base_test
}  // namespace panel
