// The status streams against hand-assembled goldens (tests/data, made by
// build_status_fixtures.py from the layouts), and what a hostile or short stream or record
// may not do.
#include "monitoring/model/monitoring.h"

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "netmsg/memory_stream.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

namespace status_streams_test {

// The largest single request to operator new while a probe is armed: every container the
// readers could size from a claimed length (bit mirrors, byte streams, lists) allocates
// through it.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

class TLargestAllocation {
 public:
  TLargestAllocation() {
    largest = 0;
    watching = true;
  }
  ~TLargestAllocation() { watching = false; }
  size_t Bytes() const { return largest; }
};

}  // namespace status_streams_test

// Out of line, so that no inlined free meets the new expression it pairs with.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (status_streams_test::watching.load(std::memory_order_relaxed)) {
    size_t seen = status_streams_test::largest.load(std::memory_order_relaxed);
    while (size > seen && !status_streams_test::largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
      {"area_item_armed.bin", "TMAreaStatus"},
      {"output_list.bin", "TOutputStatusList"},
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

}  // namespace status_streams_test

namespace monitoring {
// An output class that is not entered into the class registry.
class TUnlistedOutputStatus : public TMOutputStatus {
  NX_CLASS(TUnlistedOutputStatus, TMOutputStatus)
};
NX_DEFINE_CLASS(TUnlistedOutputStatus)
}  // namespace monitoring

namespace status_streams_test {

std::string Pulled(const netmsg::TPSPersistent& object) {
  netmsg::TNXMemoryStream ms;
  EXPECT_EQ(netmsg::PersistentToStream(&object, &ms), foundation::S_OK);
  return Bytes(ms);
}

struct TListKind {
  const char* name;
  bool copies;
  // A list of the kind with two items, in `model`.
  std::function<std::unique_ptr<netmsg::TPSPersistent>(TMonitoring& model)> make;
  std::function<int(const netmsg::TPSPersistent&)> count;
};

template <class List, class Item>
TListKind Kind(const char* name, bool copies) {
  return {name, copies,
          [](TMonitoring& model) {
            auto list = std::make_unique<List>(&model);
            for (int i = 0; i < 2; ++i) list->Add(std::make_unique<Item>());
            return std::unique_ptr<netmsg::TPSPersistent>(std::move(list));
          },
          [](const netmsg::TPSPersistent& list) { return static_cast<const List&>(list).Count(); }};
}

// Every list is a class of the registry: a pull of it is its own stream form, and it comes
// back by name. Only the kinds whose items copy themselves copy; the others, and every
// foreign source, raise the assignment error and leave the list as it was.
TEST(StatusStreams, ListsStreamByNameAndCopyOnlyTheirOwnKinds) {
  RegisterMonitoringClasses();
  const TListKind kinds[] = {
      Kind<TZoneStatusList, TMZoneStatus>("TZoneStatusList", false),
      Kind<TVirtualInputStatusList, TMVirtualInputStatus>("TVirtualInputStatusList", false),
      Kind<TPGMStatusList, TMPGMStatus>("TPGMStatusList", false),
      Kind<TOutputStatusList, TMOutputStatus>("TOutputStatusList", true),
      Kind<TMacroStatusList, TMMacroStatus>("TMacroStatusList", true),
      Kind<TAUXStatusList, TMAUXStatus>("TAUXStatusList", false),
      Kind<TIPStatusList, TMIPStatus>("TIPStatusList", false),
      Kind<TIPReceiverList, TMIPReceiverStatus>("TIPReceiverList", false),
      Kind<TDoorStatusList, TMDoorStatus>("TDoorStatusList", true),
      Kind<TAreaStatusList, TMAreaStatus>("TAreaStatusList", false),
      Kind<TSupplyStatusList, TMSupplyStatus>("TSupplyStatusList", false),
      Kind<TRFDeviceList, TMRFDeviceStatus>("TRFDeviceList", false),
      Kind<TDoorbellStatusList, TMDoorbellStatus>("TDoorbellStatusList", false),
      Kind<TKeypadStatusList, TMKeypadStatus>("TKeypadStatusList", false),
      Kind<TRepeaterStatusList, TMRepeaterStatus>("TRepeaterStatusList", false),
      Kind<TSirenStatusList, TMSirenStatus>("TSirenStatusList", false),
      Kind<TModuleStatusList, TModuleStatus>("TModuleStatusList", true),
  };
  TMonitoring model, other;
  for (const TListKind& k : kinds) {
    SCOPED_TRACE(k.name);
    auto list = k.make(model);
    EXPECT_EQ(list->ClassName(), k.name);
    netmsg::TNXMemoryStream own;
    list->SaveToStream(own);
    const std::string pulled = Pulled(*list);
    EXPECT_EQ(Bytes(own), pulled);
    auto back = Load(pulled);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ClassName(), k.name);
    EXPECT_EQ(k.count(*back), 2);
    EXPECT_EQ(Pulled(*back), pulled);

    auto target = k.make(other);
    target->Assign(*target);
    EXPECT_EQ(k.count(*target), 2) << "itself: nothing";
    const TListKind& foreign = &k == &kinds[0] ? kinds[1] : kinds[0];
    auto stranger = foreign.make(model);
    for (const netmsg::TPSPersistent* source : {stranger.get(), list.get()}) {
      if (source == list.get() && k.copies) continue;
      try {
        target->Assign(*source);
        ADD_FAILURE() << "assigned from " << source->ClassName();
      } catch (const foundation::EAssignError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot assign a " + source->ClassName() + " to a " + k.name);
      }
      EXPECT_EQ(k.count(*target), 2);
    }
  }

  // The kinds that copy: new items of the source items' classes, each copied by its own
  // Assign and added to the target (its model, its position); an unregistered class is skipped.
  TOutputStatusList outputs(&model);
  netmsg::TNXMemoryStream record;
  SetBytes(record, std::string("\x01\0\0\0\0\x43\x51\x02\x01\x04", 10));
  for (int relay = 1; relay <= 2; ++relay) {
    auto output = std::make_unique<TMOutputStatus>();
    output->ModuleID = 7;
    output->RelayNo = relay;
    record.SetPosition(0);
    output->SetData(&record, 10, 90, 45000.5);
    outputs.Add(std::move(output));
  }
  outputs.Insert(1, std::make_unique<TUnlistedOutputStatus>());
  model.Outputs.Assign(outputs);
  ASSERT_EQ(model.Outputs.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TMOutputStatus& copy = *model.Outputs.Items(i);
    EXPECT_EQ(copy.ClassName(), "TMOutputStatus");
    EXPECT_EQ(copy.RelayNo, i + 1);
    EXPECT_EQ(copy.Owner(), &model);
    EXPECT_EQ(copy.Index, i);
    EXPECT_EQ(Bytes(copy.Data()), Bytes(record));
    EXPECT_EQ(copy.PanelTime(), 45000.5);
    EXPECT_NE(&copy, outputs.Items(i == 0 ? 0 : 2));
  }

  TModuleStatusList modules;
  modules.Add(std::make_unique<TModuleStatus>());
  modules.First()->SetTroublesModule({panel::TTroubleModule::trblBusFault});
  int raised = 0;
  model.OnModuleStatusChanged = [&](TMonitoring&, TModuleStatus&) { ++raised; };
  model.Modules.Assign(modules);
  ASSERT_EQ(model.Modules.Count(), 1);
  EXPECT_EQ(model.Modules.First()->Status(), panel::TModulesStatus{panel::TModule_Status::msMissing});
  EXPECT_EQ(model.Modules.First()->Owner(), &model);
  EXPECT_EQ(raised, 0);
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

// Lengths and counts that the bytes left cannot hold fail with the reader's error as soon
// as they are read: nothing is sized from them and no item is read after them.
TEST(StatusStreams, ClaimedLengthsBeyondTheBytesLeftFail) {
  RegisterMonitoringClasses();
  const std::string door = Golden("door_item.bin");
  const size_t doorLength = door.size() - 255 - 3;  // vaInt16 255, then the Booleans
  const std::string list = Golden("output_list.bin");
  const size_t listCount = 4 + 19;  // "TPF0", the list's class name (2 + 17 bytes), vaInt8 2
  const size_t dataCount = list.find(std::string("\x02\x0A\x01\x00", 4));  // the first record's byte count
  ASSERT_NE(dataCount, std::string::npos);
  auto replace = [](const std::string& bytes, size_t at, size_t length, const char* with) {
    return bytes.substr(0, at) + std::string(with, 5) + bytes.substr(at + length);
  };
  struct Row {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"door mirror of 2^31 - 1 Booleans", replace(door, doorLength, 3, "\x04\xFF\xFF\xFF\x7F")},
      {"door mirror of a negative length", replace(door, doorLength, 3, "\x04\x00\x00\x00\x80")},
      {"list count beyond the bytes", replace(list, listCount, 2, "\x04\x00\x00\x00\x40")},
      {"output data of 16 MiB", replace(list, dataCount, 2, "\x04\x00\x00\x00\x01")},
  };
  constexpr size_t kLarge = 1 << 20;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    netmsg::TNXMemoryStream ms;
    SetBytes(ms, r.bytes);
    std::unique_ptr<netmsg::TPSPersistent> object;
    TLargestAllocation probe;
    EXPECT_THROW(netmsg::StreamToPersistent(object, &ms), netmsg::EReadError);
    EXPECT_LT(probe.Bytes(), kLarge);
    EXPECT_FALSE(object);
  }
  // Loaded into a list of the model, nothing after the count is read.
  TMonitoring model;
  netmsg::TNXMemoryStream ms;
  SetBytes(ms, rows[2].bytes);
  EXPECT_THROW(model.Outputs.LoadFromStream(ms), netmsg::EReadError);
  EXPECT_EQ(model.Outputs.Count(), 0);
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(listCount + 5));
}

// A model with one output and one macro, counting the changes they raise.
struct TRecordItems {
  TRecordItems() {
    model.Outputs.Add(std::make_unique<TMOutputStatus>());
    model.Macros.Add(std::make_unique<TMMacroStatus>());
    model.OnOutputStatusChanged = [this](TMonitoring&, int32_t) { ++raised; };
    model.OnMacroStatusChanged = [this](TMonitoring&, int32_t) { ++raised; };
  }
  TMonitoring model;
  int raised = 0;
};

// A record shorter than its layout, or than the count given, is stored as far as the
// stream holds it and raises; a field it does not hold whole keeps its value.
TEST(StatusStreams, ShortRecordsAreStoredAndDecodeOnlyWholeFields) {
  TRecordItems items;
  int& raised = items.raised;
  TMOutputStatus& out = *items.model.Outputs.First();
  TMMacroStatus& macro = *items.model.Macros.First();
  // Values no decode of a zero byte gives, so a field read past the record shows.
  auto mark = [&] {
    out.DimmingValue = macro.DimmingValue = 17;
    out.Enable = out.OffDelay = macro.Enable = macro.AutoMode = macro.FullOverride = macro.Manual = true;
    out.DelayTimer = 0x5555;
    out.ControlledBy = 30;
  };
  const std::string prefix("\xEE\xEE\xEE", 3);  // bytes before the record's position
  struct Row {
    const char* what;
    std::string record;  // what the stream holds from its position
    uint32_t count;
    int type;  // 90 or 91 for outputs, 0 for the macro
    int raises;
    std::function<void()> check;
  } rows[] = {
      {"type 91 of 6 bytes for 14", std::string("\x01\0\0\0\0\x61", 6), 14, 91, 1,
       [&] {
         EXPECT_TRUE(out.FullOverride);
         EXPECT_EQ(out.ControlledBy, 1);
         EXPECT_EQ(out.DimmingValue, 17);
         EXPECT_TRUE(out.Enable);
         EXPECT_EQ(out.DelayTimer, 0x5555);
         EXPECT_TRUE(out.OffDelay);
       }},
      {"type 90 of 8 bytes: the delay timer is cut", std::string("\x02\0\0\0\0\x20\x50\x07", 8), 10, 90, 1,
       [&] {
         EXPECT_TRUE(out.Manual);
         EXPECT_EQ(out.DimmingValue, 10);
         EXPECT_FALSE(out.Enable);
         EXPECT_EQ(out.DelayTimer, 0x5555);
         EXPECT_TRUE(out.OffDelay);
       }},
      {"type 90 whole, with bytes after it", std::string("\x03\0\0\0\0\x20\x09\x07\x00\x00\xEE\xEE", 12), 10, 90, 1,
       [&] {
         EXPECT_EQ(out.Data().Size(), 10);
         EXPECT_EQ(out.DelayTimer, 7);
         EXPECT_FALSE(out.OffDelay);
       }},
      {"nothing left", std::string(), 10, 90, 0, [&] { EXPECT_EQ(out.Data().Size(), 10); }},
      {"macro of 8 bytes for 12", std::string("\x04\0\0\0\0\0\x80\x00", 8), 12, 0, 1,
       [&] {
         EXPECT_TRUE(macro.Status);
         EXPECT_TRUE(macro.Manual);
         EXPECT_TRUE(macro.FullOverride);
         EXPECT_TRUE(macro.Enable);
         EXPECT_TRUE(macro.AutoMode);
         EXPECT_EQ(macro.DimmingValue, 17);
         EXPECT_EQ(macro.DelayTimer, 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    mark();
    raised = 0;
    netmsg::TNXMemoryStream ms;
    SetBytes(ms, prefix + r.record);
    ms.SetPosition(static_cast<int64_t>(prefix.size()));
    if (r.type) out.SetData(&ms, r.count, static_cast<uint32_t>(r.type), 45000.5);
    else macro.SetData(&ms, r.count);
    EXPECT_EQ(raised, r.raises);
    const netmsg::TNXMemoryStream& data = r.type ? out.Data() : macro.Data();
    if (r.raises) {
      EXPECT_EQ(Bytes(data), r.record.substr(0, std::min<size_t>(r.count, r.record.size())));
    }
    r.check();
  }
}

TEST(StatusStreams, OutputAndMacroRecords) {
  TRecordItems items;
  int& raised = items.raised;
  TMOutputStatus& out = *items.model.Outputs.First();
  TMMacroStatus& macro = *items.model.Macros.First();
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

namespace status_streams_test {

// The mirror of a bit-field set, a byte at a time, against the member-by-member rule: every
// member present sets its bit, members at or past `members` set nothing, and a mirror
// longer than the set keeps its length with its other bits cleared.
TEST(StatusStreams, BitFieldMirrorsFollowTheMemberByMemberRule) {
  using Set = panel::TBitFieldSet<panel::TZoneStatus, 256>;
  auto reference = [](TBitMirror mirror, const Set& set, size_t members) {
    std::fill(mirror.begin(), mirror.end(), false);
    for (size_t n = 0; n < members; ++n) {
      if (!set.Contains(static_cast<panel::TZoneStatus>(n))) continue;
      if (n >= mirror.size()) mirror.resize(n + 1);
      mirror[n] = true;
    }
    return mirror;
  };
  const std::vector<std::vector<size_t>> sets = {{}, {0}, {7, 8}, {1, 9, 63, 64, 200, 255}, {254, 255}};
  for (const auto& present : sets) {
    Set set;
    for (size_t n : present) set.Include(static_cast<panel::TZoneStatus>(n));
    for (size_t members : {size_t{0}, size_t{9}, size_t{200}, size_t{256}}) {
      for (size_t length : {size_t{0}, size_t{10}, size_t{255}, size_t{400}}) {
        TBitMirror start(length, true);
        TBitMirror mirror = start;
        RebuildMirror(mirror, set, members);
        EXPECT_EQ(mirror, reference(start, set, members)) << present.size() << " members " << members << " length " << length;
      }
    }
  }
}

}  // namespace status_streams_test
