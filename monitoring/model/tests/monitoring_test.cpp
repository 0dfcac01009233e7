// The status model as the engine meets it: made by class name, sized by its decoder,
// pulled from, drained of events while the link thread adds more, and raising its hooks.
#include "monitoring/model/monitoring.h"

#include "comm/events/custom_event.h"
#include "netmsg/memory_stream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace monitoring {

// A decoder of 5 zones, 3 areas, 2 doors and 15 RF devices; its Create also assigns a hook,
// which the factory clears.
class TTestStatusDecoder : public TMonitoring {
  NX_CLASS(TTestStatusDecoder, TMonitoring)
 public:
  // The base Create has to run first, and the list counts are taken before any sizing. Other tests
  // rely on the sizes set here: they expect zone 6, area 4 and door 3 to be just out of range.
  void Create() override {
    TMonitoring::Create();
    listsEmptyAtCreate = Zones.Count() == 0 && Areas.Count() == 0 && Modules.Count() == 0;
    SetZoneCount(5);
    SetAreaCount(3);
    SetDoorCount(2);
    SetRFDeviceCount(15);
    OnZoneStatusChanged = [](TMonitoring&, uint32_t, const panel::TZonesStatus&) {};
  }
  bool listsEmptyAtCreate = false;
};
NX_DEFINE_CLASS(TTestStatusDecoder)

}  // namespace monitoring

namespace monitoring_test {
using namespace monitoring;
using panel::TModule_Status;
using panel::TMonitoringRFDevice;

// The factory finds a class by its name, so both registrations come before CreateMonitoring. Many
// tests call this in one run, so registering the same classes again has to be harmless. The first
// number passed comes back as PanelFamily and the last as PanelBuild.
std::unique_ptr<TMonitoring> MakeDecoder() {
  RegisterMonitoringClasses();
  netmsg::RegisterClass(TTestStatusDecoder::StaticClassInfo());
  return CreateMonitoring("TTestStatusDecoder", 0x1234, 2, 7, 1, 30);
}

TEST(Monitoring, MadeByClassNameAndNumberedByKind) {
  auto model = MakeDecoder();
  ASSERT_TRUE(model);
  // The cast relies on the factory having made exactly the class that was named.
  EXPECT_TRUE(static_cast<TTestStatusDecoder&>(*model).listsEmptyAtCreate);
  EXPECT_FALSE(model->OnZoneStatusChanged) << "hooks are cleared after Create";
  EXPECT_EQ(model->PanelFamily, 0x1234);
  EXPECT_EQ(model->PanelBuild, 30);
  EXPECT_EQ(model->BufferCycleCounter, -1);
  EXPECT_GT(model->PanelDateTime, 40000.0);
  EXPECT_FALSE(CreateMonitoring("TNoSuchDecoder", 1, 1, 1, 1, 1));
  EXPECT_FALSE(CreateMonitoring("TMZoneStatus", 1, 1, 1, 1, 1)) << "not a model class";

  // Zones, areas and doors are numbered from 1, so item i carries i + 1. The RF devices further
  // down are numbered from 0 and carry their index unchanged.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(model->Zones.Items(i)->ZoneNo, uint32_t(i + 1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(model->Areas.Items(i)->PartitionNo, uint32_t(i + 1));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(model->Doors.Items(i)->DoorNo, uint32_t(i + 1));
  ASSERT_EQ(model->RFDeviceCount(), 15);
  for (int i = 0; i < 15; ++i) {
    const TMRFDeviceStatus* rf = model->RFDevices.Items(i);
    EXPECT_EQ(rf->RFDeviceNo, uint32_t(i));
    EXPECT_EQ(rf->Index, i);
    EXPECT_EQ(rf->Owner(), model.get());
    // The expected type follows from the position alone: 0 to 7 are rfWK, 8 and 9 rfWR, 10 to 13
    // rfWS. The count of 15 is just enough to reach index 14, the first one past the typed ranges.
    const TMonitoringRFDevice want = i < 8    ? TMonitoringRFDevice::rfWK
                                     : i < 10 ? TMonitoringRFDevice::rfWR
                                     : i < 14 ? TMonitoringRFDevice::rfWS
                                              : TMonitoringRFDevice::rfNone;
    EXPECT_EQ(rf->RFDeviceType, want) << i;
  }

  // Zero leaves a list; a new size replaces it with default items.
  model->Zones.Items(0)->SetZoneStatus({});
  model->SetZoneCount(0);
  EXPECT_EQ(model->ZoneCount(), 5);
  model->SetZoneCount(2);
  // Zone 1 was given an empty set above, so this tells a new item from a kept one: a fresh zone
  // holds the single member 255, the old one would hold nothing.
  EXPECT_EQ(model->Zones.Items(0)->ZoneStatus(), panel::TZonesStatus{static_cast<panel::TZoneStatus>(255)});

  // The number function brings each kind down to a count from 0, so one loop can check them all.
  // IP receivers, doorbells and sirens already start there, while the PGM number and the module
  // bus address start at 1 and have 1 taken off.
  struct Sized {
    const char* what;
    std::function<void(TMonitoring&)> size;
    std::function<uint32_t(TMonitoring&, int)> number;
  } kinds[] = {
      {"IP receivers", [](TMonitoring& m) { m.SetIPRCount(2); }, [](TMonitoring& m, int i) { return m.IPReceivers.Items(i)->IPReceiverNo; }},
      {"doorbells", [](TMonitoring& m) { m.SetDoorBellCount(2); }, [](TMonitoring& m, int i) { return m.DoorBells.Items(i)->DoorbellNo; }},
      {"sirens", [](TMonitoring& m) { m.SetSirenCount(2); }, [](TMonitoring& m, int i) { return m.Sirens.Items(i)->Number; }},
      {"PGMs", [](TMonitoring& m) { m.SetPGMCount(2); }, [](TMonitoring& m, int i) { return m.PGMs.Items(i)->No - 1; }},
      {"modules", [](TMonitoring& m) { m.SetModuleCount(2); },
       [](TMonitoring& m, int i) { return static_cast<uint32_t>(m.Modules.Items(i)->BusAddress - 1); }},
  };
  for (const Sized& k : kinds) {
    k.size(*model);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(k.number(*model, i), uint32_t(i)) << k.what;
  }
}

TEST(Monitoring, PullsOutOfRangeFailAndLeaveTheStream) {
  auto model = MakeDecoder();
  // PGMs are pulled by an index from 0, unlike zones, doors and areas, which are pulled by a
  // number from 1. With one PGM, both -1 and 1 are outside the list and 0 is the one good index.
  model->SetPGMCount(1);
  netmsg::TNXMemoryStream ms;
  const uint8_t marker[3] = {1, 2, 3};
  // Zone, door and area are tried just past the sizes the decoder gave them. The AUX, output,
  // macro and supply lists were never sized, so even their lowest index, or any supply type, finds
  // nothing.
  struct Pull {
    const char* what;
    std::function<foundation::HRESULT(TMonitoring&, foundation::TStream*)> call;
  } pulls[] = {
      {"zone 0", [](TMonitoring& m, foundation::TStream* s) { return m.GetZoneStatus(s, 0); }},
      {"zone 6", [](TMonitoring& m, foundation::TStream* s) { return m.GetZoneStatus(s, 6); }},
      {"door 3", [](TMonitoring& m, foundation::TStream* s) { return m.GetDoorStatus(s, 3); }},
      {"area 4", [](TMonitoring& m, foundation::TStream* s) { return m.GetAreaStatus(s, 4); }},
      {"PGM -1", [](TMonitoring& m, foundation::TStream* s) { return m.GetPGMStatus(s, -1); }},
      {"PGM 1", [](TMonitoring& m, foundation::TStream* s) { return m.GetPGMStatus(s, 1); }},
      {"AUX 0", [](TMonitoring& m, foundation::TStream* s) { return m.GetAUXStatus(s, 0); }},
      {"output 0", [](TMonitoring& m, foundation::TStream* s) { return m.GetOutputStatus(s, 0); }},
      {"macro 0", [](TMonitoring& m, foundation::TStream* s) { return m.GetMacroStatus(s, 0); }},
      {"supply", [](TMonitoring& m, foundation::TStream* s) { return m.GetSupplyStatus(s, panel::TSupplyType::ssAC); }},
      {"set door 3", [](TMonitoring& m, foundation::TStream* s) { return m.SetDoorStatus(s, 3); }},
  };
  for (const Pull& p : pulls) {
    // The stream is refilled for each case, so a failed pull that wrote, truncated or moved the
    // position shows up under its own name and cannot affect the next one.
    ms.SetSize(0);
    ms.Write(marker, 3);
    EXPECT_EQ(p.call(*model, &ms), foundation::E_FAIL) << p.what;
    EXPECT_EQ(ms.Size(), 3) << p.what;
    EXPECT_EQ(ms.Position(), 3) << p.what;
  }
  // The highest valid zone and the only valid PGM index succeed. Both go to the same stream, and
  // what is read back afterwards is the PGM, so the second pull does not leave the zone in front
  // of it.
  EXPECT_EQ(model->GetZoneStatus(&ms, 5), foundation::S_OK);
  EXPECT_EQ(model->GetPGMStatus(&ms, 0), foundation::S_OK);
  std::unique_ptr<netmsg::TPSPersistent> back;
  ASSERT_EQ(netmsg::StreamToPersistent(back, &ms), foundation::S_OK);
  ASSERT_TRUE(back && back->Is<TMPGMStatus>());
  // Index 0 was asked for, and the item there carries the number 1.
  EXPECT_EQ(static_cast<TMPGMStatus&>(*back).No, 1u);
}

// A door rebuilt from the site manager's stream gives the model's door its values; the
// stream of another item class changes nothing.
TEST(Monitoring, SetDoorStatusTakesOnlyADoor) {
  auto model = MakeDecoder();
  // Collects the door number passed to the hook, so both the count of calls and the number given
  // can be checked.
  std::vector<uint32_t> raised;
  model->OnDoorStatusChanged = [&](TMonitoring&, uint32_t no, panel::TDoorsStatus) { raised.push_back(no); };
  TMDoorStatus source;
  // Differs from the number of the door being set, which is 2, so the test can tell which of the
  // two the hook received.
  source.DoorNo = 7;
  source.UnlockTimer = 5;
  source.ContactStatus = panel::TDoorContactStatus::dcsOpen;
  source.SetDoorStatus({panel::TDoorStatus::dsDoorOpen});
  netmsg::TNXMemoryStream ms;
  ASSERT_EQ(netmsg::PersistentToStream(&source, &ms), foundation::S_OK);
  // Doors are counted from 1 here, so 2 reaches Items(1). No seek is needed between saving the
  // source and reading it back.
  EXPECT_EQ(model->SetDoorStatus(&ms, 2), foundation::S_OK);
  const TMDoorStatus& door = *model->Doors.Items(1);
  EXPECT_EQ(door.DoorStatus(), panel::TDoorsStatus{panel::TDoorStatus::dsDoorOpen});
  EXPECT_EQ(door.DoorNo, 7u);
  EXPECT_EQ(door.UnlockTimer, 5);
  EXPECT_EQ(door.ContactStatus, panel::TDoorContactStatus::dcsOpen);
  EXPECT_EQ(raised, std::vector<uint32_t>{2}) << "raised before the number is copied";
  // The mirror follows the status set: its single member dsDoorOpen shows up as bit 2.
  EXPECT_EQ(door.Mirror()[2], true);

  raised.clear();
  TMZoneStatus zone;
  zone.ZoneNo = 9;
  ASSERT_EQ(netmsg::PersistentToStream(&zone, &ms), foundation::S_OK);
  // An object of the wrong class still gives S_OK, so a caller cannot tell from the result that
  // nothing was copied.
  EXPECT_EQ(model->SetDoorStatus(&ms, 1), foundation::S_OK);
  // This is the status a door starts with, and number 1 is the one it got when the list was sized,
  // so neither was touched by the zone.
  EXPECT_EQ(model->Doors.Items(0)->DoorStatus(), panel::TDoorsStatus{panel::TDoorStatus::dsDisabled});
  EXPECT_EQ(model->Doors.Items(0)->DoorNo, 1u);
  EXPECT_TRUE(raised.empty());
}

TEST(Monitoring, LiveEventsDrainInOrderWhileMoreArrive) {
  auto model = MakeDecoder();
  constexpr uint32_t kEvents = 2000;
  // Adds from a second thread while the loop below drains, so the list has to stand both at once.
  // The ids rise from 1 without gaps, which lets the final check find a loss, a double or a swap
  // from the position alone.
  std::thread adder([&] {
    for (uint32_t id = 1; id <= kEvents; ++id) {
      auto event = std::make_unique<comm::TNXCustomEvent>();
      event->EventID = id;
      model->LiveEventList.Add(std::move(event));
    }
  });
  std::vector<uint32_t> seen;
  netmsg::TNXMemoryStream ms;
  while (seen.size() < kEvents) {
    uint32_t total = 0;
    const foundation::HRESULT r = model->GetEvents(ms, 0, total);
    // A result of 1 means no event was waiting. That is normal while the adder is still catching
    // up, so the thread yields and asks again, but the stream has to be empty and the total zero.
    if (r == 1) {
      EXPECT_EQ(ms.Size(), 0);
      EXPECT_EQ(total, 0u);
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(r, foundation::S_OK);
    comm::TNXEventList got;
    got.LoadFromStream(ms);
    // One pull can bring several events, so the total is compared with the number loaded and not
    // with a fixed value.
    ASSERT_EQ(uint32_t(got.Count()), total);
    for (int i = 0; i < got.Count(); ++i) seen.push_back(got.GetItems(i)->EventID);
  }
  adder.join();
  for (uint32_t i = 0; i < kEvents; ++i) ASSERT_EQ(seen[i], i + 1) << "lost, doubled or out of order";
  // Starts at a value other than zero, so the check below proves that the call sets the total even
  // when there is nothing to hand out.
  uint32_t total = 7;
  EXPECT_EQ(model->GetEvents(ms, 0, total), 1);
  EXPECT_EQ(total, 0u);
}

TEST(Monitoring, BufferedEventsCountTheIgnoredOnes) {
  auto model = MakeDecoder();
  for (int i = 0; i < 3; ++i) model->BufferedEventList.Add(std::make_unique<comm::TNXCustomEvent>());
  model->SetIgnoredEvents(2);
  netmsg::TNXMemoryStream ms;
  uint32_t number = 0, total = 0;
  // The first number adds the ignored events to the pulled ones, 3 + 2 = 5, while the total counts
  // just the 3 that were in the list. The pull also empties the list.
  EXPECT_EQ(model->GetBufferedEvents(ms, number, total), foundation::S_OK);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(model->BufferedEventList.Count(), 0);
}

TEST(Monitoring, NotifyEventTakesOnlyTheFirstWithTheId) {
  auto model = MakeDecoder();
  netmsg::TNXMemoryStream ms;
  EXPECT_EQ(model->GetNotifyEvent(ms, 1), 1) << "empty list";
  auto first = std::make_unique<comm::TNXRemoteControlNotifyMsg>();
  auto second = std::make_unique<comm::TNXRemoteControlNotifyMsg>();
  first->SerialNo = "first";
  second->SerialNo = "second";
  // Equal ids leave only the order in the list to decide which message is taken.
  second->UniqueId = first->UniqueId;
  // Copied now because release() below leaves first null.
  const uint32_t id = first->UniqueId;
  // The list is handed a bare pointer, so the unique_ptr has to give up ownership or the message
  // would be deleted twice.
  model->NotifyEventList.Add(first.release());
  model->NotifyEventList.Add(second.release());
  // No message has this id, and a miss has to leave both of them in the list.
  EXPECT_EQ(model->GetNotifyEvent(ms, id + 1), 1);
  EXPECT_EQ(model->NotifyEventList.GetCount(), 2);
  // A hit takes one message out, so the second with the same id stays behind for a later call.
  ASSERT_EQ(model->GetNotifyEvent(ms, id), foundation::S_OK);
  auto got = comm::ReadNotification(ms);
  ASSERT_TRUE(got && got->Is<comm::TNXRemoteControlNotifyMsg>());
  EXPECT_EQ(static_cast<comm::TNXRemoteControlNotifyMsg&>(*got).SerialNo, "first");
  EXPECT_EQ(model->NotifyEventList.GetCount(), 1);
}

TEST(Monitoring, ModuleTroublesMoveItsStatus) {
  auto model = MakeDecoder();
  model->SetModuleCount(1);
  TModuleStatus* module = model->Modules.First();
  // Set before the hook is assigned, so this change is not counted.
  module->SetStatus({TModule_Status::msOK});
  int raised = 0;
  model->OnModuleStatusChanged = [&](TMonitoring&, TModuleStatus& m) {
    EXPECT_EQ(&m, module);
    ++raised;
  };
  // A bus fault turns msOK into msMissing. This one call raises the hook twice, so a listener must
  // not take each call for a separate trouble.
  module->SetTroublesModule({panel::TTroubleModule::trblBusFault});
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(module->Status(), panel::TModulesStatus{TModule_Status::msMissing});

  raised = 0;
  // A module marked msToDelete goes quiet: neither this change nor the later trouble raises the
  // hook. The trouble is still stored in its own set, but it no longer moves the status.
  module->SetStatus({TModule_Status::msToDelete});
  EXPECT_EQ(raised, 0);
  module->SetTroublesModule({panel::TTroubleModule::trblModuleTamper});
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(module->Status(), panel::TModulesStatus{TModule_Status::msToDelete});
  EXPECT_EQ(module->TroublesModule(), panel::TTroublesModule{panel::TTroubleModule::trblModuleTamper});
}

TEST(Monitoring, SettersRaiseByTheirRules) {
  auto model = MakeDecoder();
  // The decoder gives no supplies, and the supply case below needs a first one.
  model->SetSupplyCount(1);
  int raised = 0;
  // A call for a zone other than number 3 adds 100, so a wrong number cannot pass for the single
  // call expected. Items(2) is zone 3.
  model->OnZoneStatusChanged = [&](TMonitoring&, uint32_t no, const panel::TZonesStatus&) { raised += no == 3 ? 1 : 100; };
  model->OnAreaExitDelayChanged = [&](TMonitoring&, uint32_t, panel::TDelayStatus, int32_t) { ++raised; };
  model->OnAreaDelayDisarmChanged = [&](TMonitoring&, uint32_t, panel::TDelayStatus, int32_t, int32_t) { ++raised; };
  model->OnSupplyStatusChanged = [&](TMonitoring&, panel::TSupplyType) { ++raised; };
  model->OnAreaStatusChanged = [&](TMonitoring&, uint32_t, const panel::TPartitionsStatus&) { ++raised; };
  model->OnIncIgnoredEvents = [&](TMonitoring&, uint32_t) { ++raised; };
  // The cases share one model and run in order, so the order matters: a repeated value expects no
  // call only because the case before it has just set that value.
  struct Case {
    const char* what;
    std::function<void(TMonitoring&)> act;
    int raises;
  } cases[] = {
      {"zone: new status", [](TMonitoring& m) { m.Zones.Items(2)->SetZoneStatus({}); }, 1},
      {"zone: same status", [](TMonitoring& m) { m.Zones.Items(2)->SetZoneStatus({}); }, 0},
      {"area: exit delay", [](TMonitoring& m) { m.Areas.First()->SetExitDelay(30); }, 1},
      {"area: same exit delay", [](TMonitoring& m) { m.Areas.First()->SetExitDelay(30); }, 0},
      {"area: exit delay status", [](TMonitoring& m) { m.Areas.First()->ExitDelayStatus = panel::TDelayStatus::eds_End; }, 0},
      {"area: same remaining time", [](TMonitoring& m) { m.Areas.First()->SetRemainingTimeBeforeDisarm(0); }, 1},
      {"supply: same value", [](TMonitoring& m) { m.Supplies.First()->SetSupplyValue(0); }, 1},
      {"hold-Q on three areas", [](TMonitoring& m) { m.SetHoldQEnabled(true); }, 3},
      {"hold-Q again", [](TMonitoring& m) { m.SetHoldQEnabled(true); }, 0},
      {"ignored events", [](TMonitoring& m) { m.IncIgnoredEventsCount(4); }, 1},
  };
  // Zone status, exit delay and hold-Q raise only on a change, hold-Q once for each of the three
  // areas. Remaining time and supply value raise even when the same value is set again, and
  // assigning ExitDelayStatus directly raises nothing.
  for (const Case& c : cases) {
    raised = 0;
    c.act(*model);
    EXPECT_EQ(raised, c.raises) << c.what;
  }
  EXPECT_TRUE(model->HoldQEnabled());
  // IncIgnoredEventsCount(4) raised its hook but left the model's own count at zero, so it informs
  // the listener and does no counting here.
  EXPECT_EQ(model->IgnoredEvents(), 0);

  // An item taken out of its list no longer raises.
  std::unique_ptr<TMZoneStatus> out = model->Zones.Extract(model->Zones.Items(2));
  raised = 0;
  // The zone held an empty set until now, so this is a real change and would have raised the hook
  // had the item still been in the list.
  out->SetZoneStatus({panel::TZoneStatus::zsOpened});
  EXPECT_EQ(raised, 0);
  // Extract also clears the owner, which leaves the item no model to raise through.
  EXPECT_EQ(out->Owner(), nullptr);
}

TEST(Monitoring, ModuleLookupsAndUpgradeReadiness) {
  using S = panel::TModulesStatus;
  // Being msOK is not enough: a download in progress blocks an upgrade, while an idle or
  // successfully finished one allows it. A missing module is not ready.
  struct Ready {
    S status;
    bool ready;
  } ready[] = {
      {{TModule_Status::msOK, TModule_Status::msModuleUpgradeDownloading}, false},
      {{TModule_Status::msOK, TModule_Status::msModuleUpgradeIdle}, true},
      {{TModule_Status::msOK, TModule_Status::msModuleUpgradeSuccessfull}, true},
      {{TModule_Status::msMissing}, false},
  };
  for (const Ready& r : ready) {
    TModuleStatus m;
    m.SetStatus(r.status);
    EXPECT_EQ(m.ReadyToUpgrade(), r.ready);
  }

  TModuleStatusList list;
  // The list takes ownership, so the bare pointer is kept for the checks below, which compare
  // which object was found and not its values.
  auto add = [&](int32_t bus, S status, const char* serial) {
    auto m = std::make_unique<TModuleStatus>();
    m->BusAddress = bus;
    m->SetStatus(status);
    m->SerialNo = serial;
    TModuleStatus* raw = m.get();
    list.Add(std::move(m));
    return raw;
  };
  // The missing module is put ahead of the working one at bus address 3, so a look-up that simply
  // took the first match would fail.
  add(3, {TModule_Status::msMissing}, "A");
  TModuleStatus* ok = add(3, {TModule_Status::msOK}, "B");
  TModuleStatus* laterMissing = add(4, {TModule_Status::msMissing}, "C");
  add(4, {TModule_Status::msMissing}, "C");
  TModuleStatus* fourth = list.Last();
  add(0, {TModule_Status::msOK}, "D");
  TModuleStatus* unassigned = add(5, {TModule_Status::msNotAssigned}, "E");
  // A module with msOK wins over an earlier one at the same address that lacks it.
  EXPECT_EQ(list.GetModule(3), ok);
  EXPECT_EQ(list.GetModule(4), fourth) << "none with msOK: the last at that address";
  EXPECT_NE(list.GetModule(4), laterMissing);
  EXPECT_EQ(list.GetModule(9), nullptr);
  // GetModuleEx passes over modules that cannot be addressed, so D and E are not found although
  // both serial numbers are in the list.
  EXPECT_EQ(list.GetModuleEx("D"), nullptr) << "bus address 0";
  EXPECT_EQ(list.GetModuleEx("E"), nullptr) << "msNotAssigned";
  // The plain look-up by serial number does not apply those limits and finds the unassigned
  // module.
  EXPECT_EQ(list.GetModule(std::string("E")), unassigned);
  EXPECT_EQ(list.GetModule(std::string()), nullptr);

  // A copy takes both sets and reports nothing.
  TMonitoring model;
  model.SetModuleCount(1);
  int raised = 0;
  model.OnModuleStatusChanged = [&](TMonitoring&, TModuleStatus&) { ++raised; };
  // The source has a different status history from the new module, but copying it must not go
  // through the path that raises the hook.
  model.Modules.First()->Assign(*ok);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(model.Modules.First()->Status(), S{TModule_Status::msOK});
  model.Modules.First()->SetStatus({TModule_Status::msOK, TModule_Status::msACTrouble});
  // No line here assigns ModuleVoltage, so the 2.0 comes from the model itself.
  EXPECT_EQ(model.Modules.First()->ModuleVoltage, 2.0);
}

// Each look-up walks its list from the front: the first item with the key, or none.
TEST(Monitoring, LookupsFindTheFirstItemWithTheirKey) {
  // Made directly and not through the factory, so every list used below is sized or filled by
  // hand.
  TMonitoring m;
  m.SetZoneCount(3);
  m.SetVirtualInputCount(2);
  m.SetDoorCount(2);
  m.SetAreaCount(2);
  m.SetDoorBellCount(2);
  m.SetKeypadCount(2);
  m.SetRepeaterCount(2);
  m.SetSirenCount(2);
  m.SetPGMCount(2);
  m.SetAUXCount(2);
  m.SetSupplyCount(3);
  m.Zones.Items(2)->ZoneNo = 2;  // a second zone 2, after the first
  // Both PGMs share a bus address, so the number has to decide between them. Moving them to 4 also
  // means a look-up at bus 0 must miss.
  m.PGMs.Items(0)->BusAddress = 4;
  m.PGMs.Items(1)->BusAddress = 4;
  m.AUXs.Items(1)->BusAddress = 6;
  // Two supplies of one type check that the first is returned. Item 0 keeps its default type,
  // which the AC case expects to find.
  m.Supplies.Items(1)->SupplyType = panel::TSupplyType::ssAux;
  m.Supplies.Items(2)->SupplyType = panel::TSupplyType::ssAux;
  // Outputs are keyed by module and relay together. The three added below share a module or a
  // relay with one another, so matching on one key alone would return the wrong item.
  auto output = [&](int32_t module, int32_t relay) {
    auto o = std::make_unique<TMOutputStatus>();
    o->ModuleID = module;
    o->RelayNo = relay;
    m.Outputs.Add(std::move(o));
  };
  output(1, 1);
  output(1, 2);
  output(2, 1);
  auto macro = [&](int32_t module, int32_t uid) {
    auto o = std::make_unique<TMMacroStatus>();
    o->ModuleID = module;
    o->SystemUID = uid;
    m.Macros.Add(std::move(o));
  };
  // UID 20 occurs on modules 2 and 3: the look-up with both keys has to reach the third macro,
  // while the one by UID alone stops at the second.
  macro(1, 10);
  macro(2, 20);
  macro(3, 20);
  // Numbers far from the indexes 0 and 1 show that the look-up goes by the receiver number and not
  // by position.
  for (uint32_t no : {5u, 9u}) {
    auto ip = std::make_unique<TMIPStatus>();
    ip->IPReceiverNo = no;
    m.IPs.Add(std::move(ip));
  }
  // The look-ups run while this table is being built, so every item must be in place before it.
  // With one argument GetOutput and GetMacro take an index, with two they take keys. Doorbells and
  // sirens count from 0, so number 2 misses in a list of two, where door 2 is found.
  struct Case {
    const char* what;
    const netmsg::TPersistent* found;
    const netmsg::TPersistent* want;
  } cases[] = {
      {"zone 2: the first of two", m.Zones.GetZone(2), m.Zones.Items(1)},
      {"zone 4", m.Zones.GetZone(4), nullptr},
      {"virtual input 2", m.VirtualInputs.GetVirtualInput(2), m.VirtualInputs.Items(1)},
      {"virtual input 0", m.VirtualInputs.GetVirtualInput(0), nullptr},
      {"PGM 2 at bus 4", m.PGMs.GetPGM(4, 2), m.PGMs.Items(1)},
      {"PGM 2 at bus 0", m.PGMs.GetPGM(0, 2), nullptr},
      {"output 2.1", m.Outputs.GetOutput(2, 1), m.Outputs.Items(2)},
      {"output 1.2", m.Outputs.GetOutput(1, 2), m.Outputs.Items(1)},
      {"output 2.2", m.Outputs.GetOutput(2, 2), nullptr},
      {"output at 0", m.Outputs.GetOutput(0), m.Outputs.Items(0)},
      {"output at 3", m.Outputs.GetOutput(3), nullptr},
      {"output at -1", m.Outputs.GetOutput(-1), nullptr},
      {"macro 3.20", m.Macros.GetMacro(3, 20), m.Macros.Items(2)},
      {"macro 1.20", m.Macros.GetMacro(1, 20), nullptr},
      {"macro at 1", m.Macros.GetMacro(1), m.Macros.Items(1)},
      {"macro at 3", m.Macros.GetMacro(3), nullptr},
      {"macro UID 20: the first", m.Macros.GetMacroByUID(20), m.Macros.Items(1)},
      {"macro UID 30", m.Macros.GetMacroByUID(30), nullptr},
      {"AUX 2 at bus 6", m.AUXs.GetAUX(6, 2), m.AUXs.Items(1)},
      {"AUX 1 at bus 6", m.AUXs.GetAUX(6, 1), nullptr},
      {"IP receiver 9", m.IPs.GetIP(9), m.IPs.Items(1)},
      {"IP receiver 1", m.IPs.GetIP(1), nullptr},
      {"door 2", m.Doors.GetDoor(2), m.Doors.Items(1)},
      {"door 3", m.Doors.GetDoor(3), nullptr},
      {"area 1", m.Areas.GetArea(1), m.Areas.Items(0)},
      {"area 0", m.Areas.GetArea(0), nullptr},
      {"AUX supply: the first", m.Supplies.GetSupply(panel::TSupplyType::ssAux), m.Supplies.Items(1)},
      {"AC supply", m.Supplies.GetSupply(panel::TSupplyType::ssAC), m.Supplies.Items(0)},
      {"battery supply", m.Supplies.GetSupply(panel::TSupplyType::ssBattery), nullptr},
      {"doorbell 1", m.DoorBells.GetDoorbell(1), m.DoorBells.Items(1)},
      {"doorbell 2", m.DoorBells.GetDoorbell(2), nullptr},
      {"keypad 0", m.Keypads.GetKeypad(0), m.Keypads.Items(0)},
      {"repeater 1", m.Repeaters.GetRepeater(1), m.Repeaters.Items(1)},
      {"siren 1", m.Sirens.GetSiren(1), m.Sirens.Items(1)},
      {"siren 2", m.Sirens.GetSiren(2), nullptr},
  };
  // Compares addresses, so another item with equal values does not pass.
  for (const Case& c : cases) EXPECT_EQ(c.found, c.want) << c.what;
}

TEST(Monitoring, SupplyVoltageText) {
  // Only aux gets a type; ac keeps the default, so the same voltage is put through both ways of
  // writing it.
  TMSupplyStatus aux, ac;
  aux.SupplyType = panel::TSupplyType::ssAux;
  aux.SetSupplyValue(13.8f);
  ac.SetSupplyValue(13.8f);
  // An ssAux supply is written with two decimals, the other without the trailing zero. As a float
  // 13.8 is not exact, so both texts depend on rounding.
  EXPECT_EQ(aux.SupplyVoltageStr(), "13.80");
  EXPECT_EQ(ac.SupplyVoltageStr(), "13.8");
}

}  // namespace monitoring_test
