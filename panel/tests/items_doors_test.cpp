// Doors, the record-based door's option groups, the door lists and their stored form
// (against streams assembled by hand, tests/data/build_item_stream_fixtures.py), and the
// keypad numbering entries.
#include "panel/items/doors.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/panel_module.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_doors_test {

using testing::ChangeRecorder;
using testing::DataPath;
using testing::Hex;
using testing::LoadBytes;
using testing::Saved;

// The braces and upper-case digits match the form in which ModuleGUIDStr returns a GUID, so tests
// can compare the texts directly. The text parses, which is why the result of StringToGuid is
// dereferenced without a check.
const char* const kGuid1 = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

// Counts the change notifications a door's handler receives, with their senders.
struct Notes {
  // Senders are kept in order of arrival, so a test can tell a notice of an option group from the
  // one its door gives afterwards.
  std::vector<netmsg::TPersistent*> senders;
  // The returned handler captures this, so the Notes object must outlive every change made to a
  // door that holds it.
  foundation::TNotifyEvent Handler() {
    return [this](netmsg::TPersistent* sender) { senders.push_back(sender); };
  }
};

// ---- The door's setters ------------------------------------------------------------------------

TEST(Doors, SettersStoreDifferentValuesAndMarkTheDoor) {
  // Each row runs one setter on a freshly prepared door. Storing and marking are checked apart,
  // because some setters, such as those for the door number and the keypad label, store a new
  // value without marking the door.
  const struct {
    const char* what;
    std::function<void(TPanelDoor&)> set;
    // True when the setter must raise the Changed flag and tell the owner exactly once; false when
    // neither may happen, whether or not the value was stored.
    bool marks;
    std::function<bool(const TPanelDoor&)> holds;
  } cases[] = {
      {"label", [](TPanelDoor& d) { d.SetDoorLabel(u"Back "); }, true,
       [](const TPanelDoor& d) { return d.DoorLabel() == u"Back "; }},
      {"label differing by blanks and controls only", [](TPanelDoor& d) { d.SetDoorLabel(u"\t Front\r\n"); }, false,
       [](const TPanelDoor& d) { return d.DoorLabel() == u"Front"; }},
      {"keypad label", [](TPanelDoor& d) { d.SetLCDDoorLabel(foundation::AnsiString("REAR")); }, false,
       [](const TPanelDoor& d) { return d.LCDDoorLabel().str() == "REAR"; }},
      {"keypad label differing by blanks only", [](TPanelDoor& d) { d.SetLCDDoorLabel(foundation::AnsiString("FRONT")); },
       false, [](const TPanelDoor& d) { return d.LCDDoorLabel().str() == " FRONT "; }},
      {"door number", [](TPanelDoor& d) { d.SetDoorNo(9); }, false,
       [](const TPanelDoor& d) { return d.DoorNo() == 9 && d.No == 9; }},
      {"location", [](TPanelDoor& d) { d.SetLocation("Hall"); }, true,
       [](const TPanelDoor& d) { return d.Location() == "Hall"; }},
      {"equal location", [](TPanelDoor& d) { d.SetLocation(""); }, false,
       [](const TPanelDoor& d) { return d.Location().empty(); }},
      {"access modes", [](TPanelDoor& d) { d.SetAccessModes({TAccessMode::RestrictDisarming}); }, true,
       [](const TPanelDoor& d) { return d.AccessModes().Contains(TAccessMode::RestrictDisarming); }},
      {"status", [](TPanelDoor& d) { d.SetDoorStatus({TDoorStatus::dsDoorOpen}); }, true,
       [](const TPanelDoor& d) { return d.DoorStatus() == TDoorsStatus{TDoorStatus::dsDoorOpen}; }},
      {"module GUID", [](TPanelDoor& d) { d.SetModuleGuid(*platform::StringToGuid(kGuid1)); }, true,
       [](const TPanelDoor& d) { return d.ModuleGUIDStr() == netmsg::Utf8ToWide(kGuid1); }},
      {"module GUID text", [](TPanelDoor& d) { d.SetModuleGUIDStr(netmsg::Utf8ToWide(kGuid1)); }, true,
       [](const TPanelDoor& d) { return d.ModuleGuid() == *platform::StringToGuid(kGuid1); }},
  };
  for (const auto& c : cases) {
    TPanelDoor door;
    // The starting labels give the rows for blanks something to differ from. The door label
    // ignores a change from "Front" to the same word with tabs and line ends around it, and the
    // keypad label likewise keeps " FRONT " when given "FRONT".
    door.SetDoorLabel(u"Front");
    door.SetLCDDoorLabel(foundation::AnsiString(" FRONT "));
    // The flag is cleared before the owner is attached, so the marks from this preparation are not
    // counted in the checks.
    door.SetChanged(false);
    ChangeRecorder owner;
    door.SetOwner(&owner);
    c.set(door);
    EXPECT_EQ(door.Changed(), c.marks) << c.what;
    EXPECT_EQ(owner.marks, c.marks ? 1 : 0) << c.what;
    EXPECT_TRUE(c.holds(door)) << c.what;
    // The owner is declared after the door and so is destroyed first; detaching it keeps the door
    // from holding a dangling pointer while its own destructor runs.
    door.SetOwner(nullptr);
  }
}

// Defaults are not simply zero. A plain door starts with the disabled status, and a record-based
// one with schedule group 256 and reader settings of its own, so clearing every field to zero
// would not give a new door.
TEST(Doors, ANewDoorHoldsItsDefaults) {
  const TPanelDoor door;
  EXPECT_EQ(door.DoorSerialNo(), "00000000");
  EXPECT_EQ(door.ModuleGUIDStr(), u"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(door.DoorStatus(), TDoorsStatus{TDoorStatus::dsDisabled});
  EXPECT_FALSE(door.Used());
  EXPECT_FALSE(door.Changed());
  const TSolvanta_PanelDoor solvanta;
  EXPECT_EQ(solvanta.UnlockScheduleGroup(), 256u);
  EXPECT_EQ(solvanta.Reader3Location(), TReaderLocation::rl_Out);
  EXPECT_EQ(solvanta.Reader4BlueLEDIntensity(), TLedIntensity::li_25);
}

// A text that is not a GUID changes nothing: neither the text nor the GUID.
TEST(Doors, ModuleGuidTextIsParsedBeforeItIsStored) {
  TPanelDoor door;
  door.SetModuleGUIDStr(netmsg::Utf8ToWide(kGuid1));
  // The flag raised by the valid text is cleared here, so the last check shows that the rejected
  // text did not mark the door.
  door.SetChanged(false);
  EXPECT_THROW(door.SetModuleGUIDStr(u"{not a guid}"), foundation::EConvertError);
  EXPECT_EQ(door.ModuleGUIDStr(), netmsg::Utf8ToWide(kGuid1));
  EXPECT_EQ(door.ModuleGuid(), *platform::StringToGuid(kGuid1));
  EXPECT_FALSE(door.Changed());
}

// Three kinds of text stand for no device: eight zeros, eight Fs, and blanks. The text is compared
// as a whole and not as a number, so "0000" counts as a real serial number and makes the door
// used.
TEST(Doors, SerialNumbersOfNoDeviceLeaveTheDoorUnused) {
  const struct {
    const char* serial;
    bool used;
  } cases[] = {{"00000000", false}, {"FFFFFFFF", false}, {"   ", false}, {"0A1B2C3D", true}, {"0000", true}};
  for (const auto& c : cases) {
    TPanelDoor door;
    door.SetDoorSerialNo("12345678");  // so that "00000000" differs too
    // The serial number set just above may have made the door used, so the flag is put back and
    // the result comes from the case's own text.
    door.SetUsed(false);
    std::vector<std::string> asked;
    TPanelModule* given = reinterpret_cast<TPanelModule*>(&door);  // any address stands for a module
    // The door asks for its module whenever the serial number differs, even when the new one
    // stands for no device. What the handler writes to the reference parameter ends up in
    // AccessModule.
    door.OnGetAccessModule = [&](const std::string& serial, TPanelModule*& module) {
      asked.push_back(serial);
      module = given;
    };
    door.SetChanged(false);
    door.SetDoorSerialNo(c.serial);
    EXPECT_EQ(door.Used(), c.used) << c.serial;
    EXPECT_TRUE(door.Changed()) << c.serial;
    EXPECT_EQ(asked, std::vector<std::string>{c.serial}) << c.serial;
    EXPECT_EQ(door.AccessModule, given) << c.serial;
    // The record is emptied so that the repeated call can be judged alone; an equal serial number
    // must not start another module lookup.
    asked.clear();
    door.SetDoorSerialNo(c.serial);  // equal: nothing
    EXPECT_TRUE(asked.empty()) << c.serial;
  }
}

// Whether an event fires depends on the Changed flag after the setter has run, not on whether the
// value differed. The value picks the event: true gives the add event and false the delete event.
TEST(Doors, UsedFiresTheDoorEventsWhileTheDoorIsMarked) {
  TDoorList list;
  std::vector<std::string> events;
  list.OnAddDoor = [&](TPanelDoor* door) { events.push_back("add " + std::to_string(door->DoorNo())); };
  list.OnDeletedDoor = [&](TPanelDoor* door) { events.push_back("delete " + std::to_string(door->DoorNo())); };
  // The list numbers its doors from 1, which is where the number in the event texts comes from. It
  // also passes the events of the door on to the handlers set above.
  list.AddNewItem();
  TPanelDoor* door = list.GetItem(0);
  door->SetUsed(true);
  door->SetUsed(true);  // already marked changed: the event fires again
  // With the flag cleared and the value equal, the next call has nothing to report. Without this
  // line it would add a third "add 1".
  door->SetChanged(false);
  door->SetUsed(true);  // not marked: nothing
  // The flag is still clear here, but the differing value marks the door first, and so the delete
  // event fires.
  door->SetUsed(false);
  EXPECT_EQ(events, (std::vector<std::string>{"add 1", "add 1", "delete 1"}));
}

// ---- The record-based door -----------------------------------------------------------------------

TEST(Doors, AreaFlagsMarkTheDoorOncePerDifferingFlag) {
  TSolvanta_PanelDoor door;
  Notes notes;
  door.SetOnChanged(notes.Handler());
  // The braces set every flag to false, as on the new door, so just the three flags set next
  // differ.
  TSolvantaPartitionOptions areas{};
  areas[0] = areas[7] = areas[31] = true;
  door.SetAreaAssignment(areas);
  // Notices are counted for each flag, not for each call: flags 0, 7 and 31 differ, giving three.
  // A handler that does costly work therefore runs several times for one assignment.
  EXPECT_EQ(notes.senders.size(), 3u);
  door.SetAreaAssignment(areas);
  EXPECT_EQ(notes.senders.size(), 3u);
  EXPECT_EQ(door.AreaAssignment(), areas);
}

// The door owns its option groups. A change made directly in a group travels up to the door, while
// the setters for whole groups copy values into the group the door already has.
TEST(Doors, OptionGroupsMarkTheDoorAndAreSetByValue) {
  TSolvanta_PanelDoor door;
  ChangeRecorder owner;
  door.SetOwner(&owner);
  Notes notes;
  door.SetOnChanged(notes.Handler());
  door.LockoutOptions().SetCardRejectLockout(true);
  EXPECT_TRUE(door.Changed());
  // The group's own notice, then the door's.
  ASSERT_EQ(notes.senders.size(), 2u);
  // The order matters to handlers that look at the sender: the group reports first, and the door
  // follows because the group's change marked it.
  EXPECT_EQ(notes.senders[0], &door.LockoutOptions());
  EXPECT_EQ(notes.senders[1], &door);

  door.SetChanged(false);
  TSolvanta_DoorAccessOptions2 given;
  given.SetLeftOpenAlarmType(TDoorAlarmType::da_Audible);
  // Only the values are taken, so the caller keeps its object and may let it go afterwards.
  door.SetDoorAccessOptions2(&given);
  EXPECT_TRUE(door.Changed());
  EXPECT_EQ(door.DoorAccessOptions2().LeftOpenAlarmType(), TDoorAlarmType::da_Audible);
  EXPECT_NE(&door.DoorAccessOptions2(), &given);
  door.SetChanged(false);
  door.SetDoorAccessOptions2(&given);  // equal now
  // Null is accepted and ignored; like the equal group before it, it leaves the door unmarked.
  door.SetDoorAccessOptions2(nullptr);
  EXPECT_FALSE(door.Changed());
  TSolvanta_PGM output;
  output.SetPGM_RekickTimer(true);
  door.SetDoorPGM(&output);
  EXPECT_TRUE(door.DoorPGM().PGM_RekickTimer());
  EXPECT_TRUE(door.Changed());
  door.SetOwner(nullptr);
}

// Assign copies both feature parts without marks, except a different locate feedback; the
// virtual-door part alone leaves the access side.
TEST(Doors, FeaturePartsCopyTheirOwnValues) {
  TSolvanta_PanelDoor source;
  // The values from here to the AC fail shutdown flag belong to the virtual-door part, and those
  // after it to the access side. Each differs from its default, so a value that is not copied is
  // noticed.
  source.SetDoorInputNo(3);
  source.SetReader2ID("R2");
  source.SetReader4Mode7_8Color(5);
  source.SetACFailDelay(30);
  source.HardwareOptions().SetEOLOnRex(true);
  source.DoorPGM().SetPGM_ACFailShutdown(true);
  source.SetDoorLeftOpenInterval(40);
  source.SetUnlockScheduleGroup(2);
  source.DoorAccessOptions4().SetSAS(true);
  source.DoorAccessOptions4().SetLocateFeedback(TFeedBackMode::fm_VisualAndAudible);
  source.DoorAccessOptions3().SetUnlockDoorOnREX(true);
  source.SetAccessModes({TAccessMode::amOr});
  TSolvantaPartitionOptions areas{};
  areas[4] = true;
  source.SetAreaAssignment(areas);

  TSolvanta_PanelDoor virtualDoor;
  virtualDoor.AssignVirtualDoorFeatures(source);
  EXPECT_EQ(virtualDoor.DoorInputNo(), 3u);
  EXPECT_EQ(virtualDoor.Reader2ID(), "R2");
  EXPECT_EQ(virtualDoor.Reader4Mode7_8Color(), 5u);
  EXPECT_EQ(virtualDoor.ACFailDelay(), 30u);
  EXPECT_TRUE(virtualDoor.HardwareOptions().EOLOnRex());
  EXPECT_TRUE(virtualDoor.DoorPGM().PGM_ACFailShutdown());
  // The access side was not touched: the interval still has its default of 0 and not the source's
  // 40.
  EXPECT_EQ(virtualDoor.DoorLeftOpenInterval(), 0u);
  EXPECT_FALSE(virtualDoor.DoorAccessOptions4().SAS());
  EXPECT_FALSE(virtualDoor.Changed());

  TSolvanta_PanelDoor door;
  door.AssignDoorFeatures(source);
  EXPECT_EQ(door.DoorLeftOpenInterval(), 40u);
  EXPECT_EQ(door.UnlockScheduleGroup(), 2u);
  EXPECT_TRUE(door.DoorAccessOptions4().SAS());
  EXPECT_TRUE(door.DoorAccessOptions3().UnlockDoorOnREX());
  EXPECT_TRUE(door.AccessModes().Contains(TAccessMode::amOr));
  EXPECT_EQ(door.AreaAssignment(), areas);
  EXPECT_EQ(door.Reader2ID(), "");
  EXPECT_EQ(door.DoorAccessOptions4().LocateFeedback(), TFeedBackMode::fm_VisualAndAudible);
  EXPECT_TRUE(door.Changed());  // the locate feedback went through its setter

  // This door already has the source's locate feedback, so its setter finds nothing to change. The
  // other values, such as the interval of 40, are still copied, but without a mark.
  TSolvanta_PanelDoor same;
  same.DoorAccessOptions4().SetLocateFeedback(TFeedBackMode::fm_VisualAndAudible);
  same.SetChanged(false);
  // The group has a Changed flag of its own, so it is cleared along with the door's before the
  // copy.
  same.DoorAccessOptions4().SetChanged(false);
  same.AssignDoorFeatures(source);
  EXPECT_FALSE(same.Changed());
}

// CopyFrom takes over settings, including the serial number, but keeps what ties the door to its
// place: number, item index, record index, GUID and label.
TEST(Doors, CopyFromKeepsTheDoorsIdentityAndLabel) {
  TDoorList doors;
  doors.CreateItems(&TSolvanta_PanelDoor::StaticClassInfo(), 2);
  // The list hands out base class pointers, so the cast is needed to reach the setters of the
  // record-based door. The assertion below guards against a list that made doors of another class.
  auto* target = dynamic_cast<TSolvanta_PanelDoor*>(doors.GetItem(0));
  auto* source = dynamic_cast<TSolvanta_PanelDoor*>(doors.GetItem(1));
  ASSERT_TRUE(target && source);
  target->SetDoorLabel(u"Target");
  // A record index of 7 is set on the target alone, so it would be lost if the copy took the
  // source's.
  target->RecordIndex = 7;
  source->SetDoorLabel(u"Source");
  source->SetStayLockDelay(12);
  source->SetDoorSerialNo("0A1B2C3D");
  const platform::Guid guid = target->Guid();
  ASSERT_TRUE(target->CopyFrom(source));
  EXPECT_EQ(target->DoorNo(), 1u);
  EXPECT_EQ(target->ItemIndex, 0u);
  EXPECT_EQ(target->RecordIndex, 7u);
  EXPECT_EQ(target->Guid(), guid);
  EXPECT_EQ(target->DoorLabel(), u"Target");
  EXPECT_EQ(target->StayLockDelay(), 12u);
  EXPECT_EQ(target->DoorSerialNo(), "0A1B2C3D");
  TPanelDoor plain;
  plain.SetLocation("Elsewhere");
  // A plain door is not a source of the same class, so the copy is refused with false rather than
  // copying the part both classes have in common.
  EXPECT_FALSE(target->CopyFrom(&plain));
  EXPECT_EQ(target->Location(), "");
}

// ---- The door list -----------------------------------------------------------------------------

TEST(DoorLists, SyncFromAShorterListTakesWhatItHasThenRaises) {
  TDoorList doors;
  doors.CreateItems(&TPanelDoor::StaticClassInfo(), 3);
  TDoorList shorter;
  shorter.CreateItems(&TPanelDoor::StaticClassInfo(), 2);
  shorter.GetItem(1)->SetLocation("Second");
  // Items are copied by index until the source runs out: doors 0 and 1 are taken, then asking for
  // a third raises the error. What was copied is not rolled back, and the list keeps its three
  // doors.
  EXPECT_THROW(doors.SyncList(&shorter), foundation::EListError);
  EXPECT_EQ(doors.GetItem(1)->Location(), "Second");
  EXPECT_EQ(doors.Count(), 3);

  TSolvanta_KeypadNumberingList keypads;
  keypads.CreateItems(&TSolvanta_KeypadNumbering::StaticClassInfo(), 2);
  TSolvanta_KeypadNumberingList one;
  one.CreateItems(&TSolvanta_KeypadNumbering::StaticClassInfo(), 1);
  one.GetItem(0)->SetKeypadNumLabel("Hall");
  // The keypad list behaves the same way: entry 0 has taken the label before the missing second
  // entry raises the error.
  EXPECT_THROW(keypads.SyncList(&one), foundation::EListError);
  EXPECT_EQ(keypads.GetItem(0)->KeypadNumLabel(), "Hall");
}

// Copying keeps the class of each door, even into a list of another type. Otherwise values found
// only in the record-based door, such as the code lock timer, would be lost.
TEST(DoorLists, CopyListMakesDoorsOfTheSourceClassesWithTheirValues) {
  TDoorList source;
  source.CreateItems(&TPanelDoor::StaticClassInfo(), 1);
  // CreateItems appends, so the second call adds a door of another class behind the first, and one
  // list holds both kinds.
  source.CreateItems(&TSolvanta_PanelDoor::StaticClassInfo(), 1);
  source.GetItem(0)->SetLocation("Gate");
  dynamic_cast<TSolvanta_PanelDoor*>(source.GetItem(1))->SetCodeLockTimer(8);
  TVirtualDoorList copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0)->Location(), "Gate");
  auto* solvanta = dynamic_cast<TSolvanta_PanelDoor*>(copy.GetItem(1));
  ASSERT_NE(solvanta, nullptr);
  EXPECT_EQ(solvanta->CodeLockTimer(), 8u);
  // Although the copy was filled with new doors, it counts as unchanged afterwards.
  EXPECT_FALSE(copy.Changed());
}

// The panel frees a module only after the doors let go of it.
TEST(DoorLists, ReleaseModuleClearsEveryDoorHoldingIt) {
  auto module = CreatePanelModule<TPanelModule>();
  auto other = CreatePanelModule<TPanelModule>();
  TDoorList doors;
  doors.CreateItems(&TPanelDoor::StaticClassInfo(), 3);
  doors.GetItem(0)->AccessModule = module.get();
  // The middle door holds a different module, which shows that the release compares pointers and
  // does not clear all doors.
  doors.GetItem(1)->AccessModule = other.get();
  doors.GetItem(2)->AccessModule = module.get();
  // This must come before the module is freed. The doors hold plain pointers that do not keep it
  // alive, and they would dangle after the reset below.
  doors.ReleaseModule(module.get());
  module.reset();
  EXPECT_EQ(doors.GetItem(0)->AccessModule, nullptr);
  EXPECT_EQ(doors.GetItem(1)->AccessModule, other.get());
  EXPECT_EQ(doors.GetItem(2)->AccessModule, nullptr);
}

// ---- The stored form -----------------------------------------------------------------------------

TEST(DoorStreams, DoorListSavesAsAssembledAndLoadsBack) {
  TDoorList doors;
  doors.CreateItems(&TPanelDoor::StaticClassInfo(), 1);
  // The second door is record-based, so the stored form must carry the class of each door as well
  // as its values.
  doors.CreateItems(&TSolvanta_PanelDoor::StaticClassInfo(), 1);
  TPanelDoor* front = doors.GetItem(0);
  front->SetDoorLabel(u"Front Door");
  front->SetDoorSerialNo("0A1B2C3D");
  front->SetAccessModes({TAccessMode::amOr, TAccessMode::RestrictArming});
  front->SetLocation("Lobby");
  front->SetModuleGUIDStr(netmsg::Utf8ToWide(kGuid1));
  dynamic_cast<TSolvanta_PanelDoor*>(doors.GetItem(1))->SetStayLockDelay(4);  // not streamed
  // Flags are reset before each of the two saves compared with the fixture, so both are made from
  // the same state.
  doors.ResetChanged();
  EXPECT_EQ(Hex(Saved(doors)), Hex(testing::ItemStreamFixture("door_list.bin")));

  TDoorList read;
  LoadBytes(read, testing::ItemStreamFixture("door_list.bin"));
  ASSERT_EQ(read.Count(), 2);
  const TPanelDoor* readFront = read.GetItem(0);
  EXPECT_EQ(readFront->DoorNo(), 1u);
  EXPECT_EQ(readFront->DoorLabel(), u"Front Door");
  EXPECT_EQ(readFront->DoorSerialNo(), "0A1B2C3D");
  // No line here sets Used directly. On the saved door it came from setting the serial number,
  // while the second door was given none and reads back unused.
  EXPECT_TRUE(readFront->Used());
  EXPECT_EQ(readFront->AccessModes(), (TAccessModes{TAccessMode::amOr, TAccessMode::RestrictArming}));
  EXPECT_EQ(readFront->Location(), "Lobby");
  EXPECT_EQ(readFront->ModuleGuid(), *platform::StringToGuid(kGuid1));
  // Loading has to create the class named in the stream; a plain door in this place would make the
  // cast give null.
  auto* readSolvanta = dynamic_cast<const TSolvanta_PanelDoor*>(read.GetItem(1));
  ASSERT_NE(readSolvanta, nullptr);
  EXPECT_EQ(readSolvanta->DoorNo(), 2u);
  EXPECT_FALSE(readSolvanta->Used());
  // The saved door had a delay of 4, but that value is not in the stream, so the loaded door shows
  // its default.
  EXPECT_EQ(readSolvanta->StayLockDelay(), 0u);
  read.ResetChanged();
  // Saving what was loaded must give the same bytes again, so reading loses nothing that writing
  // stores.
  EXPECT_EQ(Hex(Saved(read)), Hex(testing::ItemStreamFixture("door_list.bin")));
}

// A stream written for a virtual door list loads without an error but leaves no doors. One with a
// foreign class, or one cut short, raises EReadError partway through.
TEST(DoorStreams, StreamsThatAreNotADoorListsOwn) {
  TDoorList doors;
  // The list starts with two doors, so the count of 0 shows that loading removes what was there
  // before.
  doors.CreateItems(&TPanelDoor::StaticClassInfo(), 2);
  LoadBytes(doors, testing::ItemStreamFixture("door_list_virtual.bin"));
  EXPECT_EQ(doors.Count(), 0);

  const struct {
    const char* fixture;
    const char* named;  // the class the error names, or empty
  } cases[] = {{"door_list_foreign.bin", "TPanelDoorGroup"}, {"door_list_cut.bin", ""}};
  for (const auto& c : cases) {
    TDoorList list;
    try {
      LoadBytes(list, testing::ItemStreamFixture(c.fixture));
      // This is reached only if loading raised nothing, which is the failure here. An exception of
      // another type is not caught and fails the test as well.
      ADD_FAILURE() << c.fixture << " loaded";
    } catch (const netmsg::EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.fixture << ": " << e.what();
    }
    // The door read before stays.
    ASSERT_EQ(list.Count(), 1) << c.fixture;
    EXPECT_EQ(list.GetItem(0)->DoorLabel(), u"Front Door") << c.fixture;
  }
}

// ---- Keypad numbering entries ------------------------------------------------------------------

TEST(KeypadEntries, AssignCopiesTheGroupsButNotTheModule) {
  TSolvanta_KeypadNumbering source;
  source.SetKeypadNumID(4);
  source.SetKeypadNumLabel("Hall");
  source.SetConfidentialTimer(9);
  source.KeypadNumBeepOptions().SetZoneClosureChime(true);
  source.KeypadNumDisplayOptions().SetHourFormat(true);
  source.KeypadNumGeneralOptions().SetTamperInput(true);
  // The module GUID is the one value set on the source that Assign must leave out, so the entry
  // ends with the null GUID while the areas and all three option groups are copied.
  source.SetModuleGuid(*platform::StringToGuid(kGuid1));
  TSolvantaPartitionOptions areas{};
  areas[2] = true;
  source.SetAreaAssignment(areas);
  TSolvanta_KeypadNumbering entry;
  entry.Assign(source);
  EXPECT_EQ(entry.KeypadNumID(), 4u);
  EXPECT_EQ(entry.KeypadNumLabel(), "Hall");
  EXPECT_EQ(entry.ConfidentialTimer(), 9);
  EXPECT_TRUE(entry.KeypadNumBeepOptions().ZoneClosureChime());
  EXPECT_TRUE(entry.KeypadNumDisplayOptions().HourFormat());
  EXPECT_TRUE(entry.KeypadNumGeneralOptions().TamperInput());
  EXPECT_EQ(entry.AreaAssignment(), areas);
  EXPECT_EQ(entry.ModuleGuid(), platform::Guid{});
}

// A change inside a group reaches the list's handler with the group as sender; the entry's
// own flag stays as it was.
TEST(KeypadEntries, GroupChangesReachTheListWithTheGroupAsSender) {
  TSolvanta_KeypadNumberingList list;
  list.CreateItems(&TSolvanta_KeypadNumbering::StaticClassInfo(), 2);
  // New entries start unmarked, so the same check after the group change shows that the change did
  // not mark the entry.
  EXPECT_FALSE(list.GetItem(1)->Changed());
  std::vector<netmsg::TPersistent*> senders;
  // The handler is attached after the entries are created, so the record holds only what the
  // changes below cause.
  list.OnObjectChangedInList = [&](netmsg::TPersistent* sender) { senders.push_back(sender); };
  TSolvanta_KeypadNumbering* entry = list.GetItem(1);
  entry->KeypadNumBeepOptions().SetMute(true);
  EXPECT_EQ(senders, std::vector<netmsg::TPersistent*>{&entry->KeypadNumBeepOptions()});
  EXPECT_FALSE(entry->Changed());
  // The list is marked although the entry is not. Code that looks for changes through the entries'
  // own flags would miss one made inside a group.
  EXPECT_TRUE(list.Changed());

  TSolvantaPartitionOptions areas{};
  areas[0] = areas[1] = areas[2] = true;
  senders.clear();
  entry->SetAreaAssignment(areas);
  // As with doors, each differing area flag gives its own notice: three flags make three, and
  // repeating the same assignment adds none.
  EXPECT_EQ(senders.size(), 3u);
  entry->SetAreaAssignment(areas);
  EXPECT_EQ(senders.size(), 3u);
}

}  // namespace items_doors_test
}  // namespace panel
