// The status streams against hand-assembled goldens (tests/data, made by
// build_status_fixtures.py from the layouts), and what a hostile or short stream or record
// may not do.
#include "monitoring/model/monitoring.h"

#include "foundation/streams.h"
#include "netmsg/memory_stream.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace status_streams_test {
using namespace monitoring;

std::string Golden(const std::string& name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  foundation::TMemoryStream bytes;
  const std::string path = std::string(folder ? folder : "") + "/" + name;
  EXPECT_TRUE(bytes.LoadFromFile(path)) << path;
  return bytes.Bytes();
}

void SetBytes(netmsg::TNXMemoryStream& stream, const std::string& bytes) {
  stream.Clear();
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
}

std::string Bytes(const netmsg::TNXMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

std::unique_ptr<netmsg::TPSPersistent> Load(const std::string& bytes) {
  RegisterMonitoringClasses();
  netmsg::TNXMemoryStream ms;
  SetBytes(ms, bytes);
  std::unique_ptr<netmsg::TPSPersistent> object;
  EXPECT_EQ(netmsg::StreamToPersistent(object, &ms), foundation::S_OK);
  return object;
}

TEST(StatusStreams, GoldensLoadAndSaveBackByteForByte) {
  struct Row {
    const char* file;
    const char* cls;
  } rows[] = {
      {"zone_item.bin", "TMZoneStatus"},
      {"door_item.bin", "TMDoorStatus"},
      {"module_status.bin", "TModuleStatus"},
      {"write_progression.bin", "TPanelWriteProgressionStatus"},
      {"global_troubles.bin", "TMGlobalSystemStatus"},
      {"panel_status.bin", "TMMonitoringPanelStatus"},
      {"panel_event_status.bin", "TMMonitoringPanelEventStatus"},
  };
  for (const Row& r : rows) {
    const std::string golden = Golden(r.file);
    auto object = Load(golden);
    ASSERT_TRUE(object) << r.file;
    EXPECT_EQ(object->ClassName(), r.cls);
    netmsg::TNXMemoryStream back;
    ASSERT_EQ(netmsg::PersistentToStream(object.get(), &back), foundation::S_OK);
    EXPECT_EQ(Bytes(back), golden) << r.file;
  }

  auto zone = Load(Golden("zone_item.bin"));
  const auto& z = static_cast<TMZoneStatus&>(*zone);
  EXPECT_EQ(z.ZoneStatus(), (panel::TZonesStatus{panel::TZoneStatus::zsOpened, panel::TZoneStatus::zsInAlarm}));
  auto module = Load(Golden("module_status.bin"));
  const auto& m = static_cast<TModuleStatus&>(*module);
  EXPECT_EQ(m.Status(), (panel::TModulesStatus{panel::TModule_Status::msOK, panel::TModule_Status::msIPConnected}));
  EXPECT_EQ(m.TroublesModule(), panel::TTroublesModule{panel::TTroubleModule::trblModuleACFail});
  auto troubles = Load(Golden("global_troubles.bin"));
  const auto& g = static_cast<TMGlobalSystemStatus&>(*troubles);
  EXPECT_EQ(g.TroublesBus(), panel::TTroublesBus{panel::TTroubleBus::trblMissingModule});
  EXPECT_EQ(g.Mirror(6).size(), 7u);
}

TEST(StatusStreams, AnAreaReadBackAlsoHoldsNone) {
  auto area = Load(Golden("area_item_armed.bin"));
  ASSERT_TRUE(area && area->Is<TMAreaStatus>());
  EXPECT_EQ(static_cast<TMAreaStatus&>(*area).PartitionStatus(),
            (panel::TPartitionsStatus{panel::TPartitionStatus::ptNone, panel::TPartitionStatus::ptArmed}));
}

TEST(StatusStreams, OutputListLoadsIntoItsModelAndSavesBack) {
  RegisterMonitoringClasses();
  const std::string golden = Golden("output_list.bin");
  TMonitoring model;
  netmsg::TNXMemoryStream ms;
  SetBytes(ms, golden);
  model.Outputs.LoadFromStream(ms);
  ASSERT_EQ(model.Outputs.Count(), 2);
  EXPECT_EQ(model.Outputs.Items(1)->Owner(), &model);
  EXPECT_EQ(model.Outputs.Items(1)->Index, 1);
  EXPECT_EQ(model.Outputs.Items(1)->Data().Size(), 14);
  netmsg::TNXMemoryStream back;
  model.Outputs.SaveToStream(back);
  EXPECT_EQ(Bytes(back), golden);
}

// A door mirror of 255 bits for 23 members: a bit past the last member adds nothing.
TEST(StatusStreams, MirrorBitsPastTheLastMemberAreIgnored) {
  std::string bytes = Golden("door_item.bin");
  const size_t mirror = bytes.size() - 255;  // the Booleans, bit 0 first
  bytes[mirror + 40] = 0x09;
  auto door = Load(bytes);
  ASSERT_TRUE(door);
  EXPECT_EQ(static_cast<TMDoorStatus&>(*door).DoorStatus(),
            (panel::TDoorsStatus{panel::TDoorStatus::dsDoorOpen, panel::TDoorStatus::dsLocked}));
}

// Lengths and counts that the bytes left cannot hold fail with the reader's error.
TEST(StatusStreams, ClaimedLengthsBeyondTheBytesLeftFail) {
  RegisterMonitoringClasses();
  struct Row {
    const char* what;
    std::string bytes;
  } rows[3];
  {
    std::string door = Golden("door_item.bin");
    const size_t length = door.size() - 255 - 3;  // vaInt16 255
    door = door.substr(0, length) + std::string("\x04\x00\x00\x00\x80", 5) + door.substr(length + 3);
    rows[0] = {"door mirror of 2^31 Booleans", door};
  }
  {
    std::string list = Golden("output_list.bin");
    // "TPF0", the list's class name (2 + 17 bytes), then the count vaInt8 2.
    list = list.substr(0, 4 + 19) + std::string("\x04\x00\x00\x00\x40", 5) + list.substr(4 + 19 + 2);
    rows[1] = {"list count beyond the bytes", list};
  }
  {
    std::string list = Golden("output_list.bin");
    const size_t count = list.find(std::string("\x02\x0A\x01\x00", 4));  // the first record's byte count
    ASSERT_NE(count, std::string::npos);
    list = list.substr(0, count) + std::string("\x04\xFF\xFF\xFF\x7F", 5) + list.substr(count + 2);
    rows[2] = {"output data of 2^31 - 1 bytes", list};
  }
  {
    netmsg::TNXMemoryStream ms;
    SetBytes(ms, rows[0].bytes);
    std::unique_ptr<netmsg::TPSPersistent> object;
    EXPECT_THROW(netmsg::StreamToPersistent(object, &ms), netmsg::EReadError) << rows[0].what;
  }
  for (int i = 1; i < 3; ++i) {
    TOutputStatusList list;
    netmsg::TNXMemoryStream ms;
    SetBytes(ms, rows[i].bytes);
    EXPECT_THROW(list.LoadFromStream(ms), netmsg::EReadError) << rows[i].what;
    EXPECT_EQ(list.Count(), 0) << rows[i].what;
  }
}

TEST(StatusStreams, OutputAndMacroRecords) {
  TMonitoring model;
  model.Outputs.Add(std::make_unique<TMOutputStatus>());
  model.Macros.Add(std::make_unique<TMMacroStatus>());
  int raised = 0;
  model.OnOutputStatusChanged = [&](TMonitoring&, int32_t) { ++raised; };
  model.OnMacroStatusChanged = [&](TMonitoring&, int32_t) { ++raised; };
  TMOutputStatus& out = *model.Outputs.First();
  TMMacroStatus& macro = *model.Macros.First();
  netmsg::TNXMemoryStream ms;
  struct Row {
    const char* what;
    std::string record;
    uint32_t count, type;
    int raises;
    std::function<void()> check;
  } rows[] = {
      {"type 90", std::string("\x01\0\0\0\0\x43\x51\x02\x01\x04", 10), 10, 90, 1,
       [&] {
         EXPECT_FALSE(out.Manual);
         EXPECT_TRUE(out.ManualInMacro);
         EXPECT_FALSE(out.FullOverride);
         EXPECT_EQ(out.ControlledBy, 3);
         EXPECT_EQ(out.DimmingValue, 10);
         EXPECT_TRUE(out.Enable);
         EXPECT_TRUE(out.Status);
         EXPECT_EQ(out.DelayTimer, 0x0102);
         EXPECT_TRUE(out.OffDelay);
       }},
      {"the same record again", std::string("\x01\0\0\0\0\x43\x51\x02\x01\x04", 10), 10, 90, 0, [] {}},
      // A record shorter than its layout is stored and raises; only whole fields decode.
      {"type 91 cut after byte 5", std::string("\x01\0\0\0\0\x61", 6), 14, 91, 1,
       [&] {
         EXPECT_EQ(out.Data().Size(), 6);
         EXPECT_TRUE(out.FullOverride);
         EXPECT_EQ(out.ControlledBy, 1);
         EXPECT_EQ(out.DimmingValue, 10) << "byte 6 is not there";
       }},
  };
  for (const Row& r : rows) {
    raised = 0;
    SetBytes(ms, r.record);
    out.SetData(&ms, r.count, r.type, 45000.5);
    EXPECT_EQ(raised, r.raises) << r.what;
    r.check();
  }
  EXPECT_EQ(out.Hour, 12);

  macro.Manual = true;
  raised = 0;
  SetBytes(ms, std::string("\0\0\0\0\0\0\x80\x7D\x38\0\0\x05", 12));
  macro.SetData(&ms, 12);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(macro.Manual) << "byte 7 0x7D keeps Manual";
  EXPECT_TRUE(macro.FullOverride);
  EXPECT_TRUE(macro.Enable);
  EXPECT_TRUE(macro.AutoMode);
  EXPECT_EQ(macro.DimmingValue, 5);
  EXPECT_TRUE(macro.Status);
  EXPECT_EQ(macro.Day, 30) << "a held time of zero";
  SetBytes(ms, std::string("\0\0\0\0\0\0\0\x7D", 8));
  macro.SetData(&ms, 12);
  EXPECT_EQ(macro.Data().Size(), 8);
}

}  // namespace status_streams_test
