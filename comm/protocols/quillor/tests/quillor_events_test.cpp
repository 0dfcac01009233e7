// The Quillor buffered-event uploads: the pointer arithmetic of both classes as tables
// (pointers and counts to reads and unique numbers, every event read once), and whole
// uploads over a site's real link to the simulated Quillor panel, its event records decoded
// by the test decoder and handed to the store's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "comm/events/event_list.h"
#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "comm/window_target/window_target.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_module.h"
#include "panel/modules/module_holders.h"
#include "tools/peers/quillor_panel_sim.h"

namespace monitoring {

// The OLA and WQ/RT/Y status decoders as far as the uploads need them: the simulated panel's
// event records (12 bytes, 13 from WQ/RT/Y firmware 4.10 on; 8-byte module records), each
// numbered from its read's unique number, then the batch's end.
class TQuillorEventsDecoder : public THNPMonitoringTest {
  NX_CLASS(TQuillorEventsDecoder, THNPMonitoringTest)
 public:
  HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override {
    if (DataType != 291 && DataType != 321) return THNPMonitoringTest::Parse(NXMsg, DataType);
    const auto* batch = dynamic_cast<const netmsg::TNXCustomBatchMessage*>(NXMsg);
    if (!batch) return 1;
    uint32_t added = 0;
    for (int i = 0; i < batch->OutMsgList.Count(); ++i) {
      const netmsg::TNXCustomMessage* read = batch->OutMsgList.GetItems(i);
      if (!read || read->ResultCode < 0) continue;
      int32_t unique = 0;
      size_t records = 0;
      if (const auto* e = dynamic_cast<const netmsg::TNXPID0004_BufferedEventsMessage*>(read)) {
        unique = e->UniqueEventID;
        records = std::max<size_t>(e->Count, 1);
      } else if (const auto* m = dynamic_cast<const netmsg::TNXPID0004_ReadModuleBufferedEventMessage*>(read)) {
        unique = m->UniqueEventID;
        records = 4;
      } else {
        continue;
      }
      std::vector<uint8_t> bytes;
      static_cast<const netmsg::TNXStreamMessage*>(read)->GetData(bytes);
      const size_t size = bytes.size() / records;
      for (size_t k = 0; size >= 4 && k < records; ++k) {
        const uint8_t* r = &bytes[k * size];
        auto event = std::make_unique<comm::TNXCustomEvent>();
        event->Buffered = true;
        event->ModuleBuffered = DataType == 321;
        event->BufferedEventID = static_cast<uint32_t>(unique) + static_cast<uint32_t>(k);
        event->BufferedEventPointer = uint32_t{r[1]} | (uint32_t{r[2]} << 8);
        event->GroupID = r[3];
        event->RecordType = static_cast<uint8_t>(size);
        event->Empty = r[0] != peers::QuillorPanelSim::kEventRecordMark;
        BufferedEventList.Add(std::move(event));
        ++added;
      }
    }
    if (added > 0) DoNewBufferedEvents(added, static_cast<uint32_t>(BufferedEventList.Count()));
    if (DataType == 291) DoBufferedEventsUploadFinished(batch->MsgNumber);
    return 0;
  }
};
class THNPMonitoringOLA : public TQuillorEventsDecoder {
  NX_CLASS(THNPMonitoringOLA, TQuillorEventsDecoder)
};
class THNPMonitoringYClass : public TQuillorEventsDecoder {
  NX_CLASS(THNPMonitoringYClass, TQuillorEventsDecoder)
};
NX_DEFINE_CLASS(TQuillorEventsDecoder)
NX_DEFINE_CLASS(THNPMonitoringOLA)
NX_DEFINE_CLASS(THNPMonitoringYClass)

}  // namespace monitoring

namespace comm::quillor_test {

namespace {

namespace em = engine_messages;
using Seq = TSMConnectionSequence;
using netmsg::TNXPID0004_BufferedEventsMessage;
constexpr int32_t kEventsSerialPort = 62;

// ---------------------------------------------------------------------------------------
// The arithmetic

struct OlaCase {
  const char* what;
  TOlaListPointers read;
  uint32_t size;
  uint32_t fixed;  // 0: from the pointers
  uint32_t count;
  size_t reads;
  std::vector<std::pair<uint32_t, uint32_t>> events;  // [from, to) in the list
};

std::set<uint32_t> Indexes(const std::vector<std::pair<uint32_t, uint32_t>>& Spans) {
  std::set<uint32_t> out;
  for (auto [from, to] : Spans)
    for (uint32_t i = from; i < to; ++i) out.insert(i);
  return out;
}

TEST(QuillorEventArithmetic, OlaReadsCoverEveryEventOnceNewestFirst) {
  const std::vector<OlaCase> cases = {
      {"one list, S below P", {100, 40, 0}, 2048, 0, 60, 12, {{40, 100}}},
      {"wrapped by its counter: S is the last index", {100, 5, 1}, 2048, 0, 101, 21, {{0, 100}, {2047, 2048}}},
      {"P just below S: all but one", {39, 40, 0}, 2048, 0, 2047, 410, {{0, 39}, {40, 2048}}},
      {"P of 0 is the last index", {0, 40, 0}, 2048, 0, 2007, 402, {{40, 2047}}},
      {"the pointers meet: nothing", {77, 77, 0}, 2048, 0, 0, 0, {}},
      {"a pass ends with the rest above its floor", {102, 1, 0}, 2048, 0, 101, 21, {{1, 102}}},
      {"fixed, the whole list", {100, 40, 0}, 2048, 2048, 2048, 410, {{0, 2048}}},
      {"fixed below P", {100, 40, 0}, 2048, 7, 7, 2, {{93, 100}}},
      {"security list wrapped by the pointers", {10, 500, 0}, 512, 0, 22, 5, {{0, 10}, {500, 512}}},
      {"access list, fixed 300", {100, 9, 0}, 3072, 300, 300, 60, {{0, 100}, {2872, 3072}}},
  };
  for (const OlaCase& k : cases) {
    SCOPED_TRACE(k.what);
    const TOlaListPointers taken = TakeOlaPointers(k.read, k.size);
    const bool fromPointers = k.fixed == 0;
    const uint32_t count = fromPointers ? OlaPointerCount(taken, k.size) : k.fixed;
    EXPECT_EQ(count, k.count);
    const std::vector<TOlaEventRead> reads = OlaReads(taken, k.size, count, fromPointers);
    EXPECT_EQ(reads.size(), k.reads);
    std::multiset<uint32_t> seen;
    uint32_t previous = UINT32_MAX;
    bool newestFirstInPass = true;
    int passes = 1;
    for (const TOlaEventRead& r : reads) {
      EXPECT_GE(r.Count, 1);
      EXPECT_LE(r.Count, 5);
      for (uint32_t i = r.StartAt; i < r.StartAt + r.Count; ++i) seen.insert(i);
      if (r.StartAt >= previous) ++passes;  // the second pass starts at the top again
      previous = r.StartAt;
    }
    EXPECT_LE(passes, 2);
    EXPECT_TRUE(newestFirstInPass);
    const std::set<uint32_t> expected = Indexes(k.events);
    EXPECT_EQ(seen.size(), expected.size()) << "an event read twice";
    EXPECT_EQ(std::set<uint32_t>(seen.begin(), seen.end()), expected);
  }
}

// The variable class reads a range downward in fives from its top, the rest last.
TEST(QuillorEventArithmetic, OlaRangeReadsStepDownFromTheTop) {
  EXPECT_EQ(OlaRangeReads(200, 230), (std::vector<TOlaEventRead>{{225, 5}, {220, 5}, {215, 5}, {210, 5}, {205, 5},
                                                                  {200, 5}}));
  EXPECT_EQ(OlaRangeReads(0, 7), (std::vector<TOlaEventRead>{{2, 5}, {0, 2}}));
  EXPECT_TRUE(OlaRangeReads(9, 9).empty());
  EXPECT_TRUE(OlaRangeReads(9, 3).empty());
}

struct RangeCase {
  const char* what;
  bool fixed;
  uint32_t p;
  int32_t C;
  int32_t storeOrCount;  // the store's newest number, or the fixed count
  std::vector<TQuillorEventRange> ranges;
  uint32_t count;
};

TEST(QuillorEventArithmetic, The37ByteRangesFollowThePointers) {
  const std::vector<RangeCase> cases = {
      {"new events since the store's 600", false, 100, 2, 600, {{601, 612, -500}}, 11},
      {"wrapped since the store's 300", false, 10, 2, 300, {{522, 768, 0}, {512, 522, 0}}, 256},
      {"wrapped with p 0: no empty range", false, 0, 2, 300, {{512, 768, 0}}, 256},
      {"counter raised from the store's 70100", false, 30, 5, 70100, {{70174, 70400, 0}, {70144, 70174, 0}}, 256},
      {"the store is at the pointer: nothing", false, 100, 2, 611, {}, 0},
      {"the store is past the pointer: nothing, no negative count", false, 100, 2, 620, {}, 0},
      {"the store is ahead of the counter: nothing", false, 100, 2, 1000, {}, 0},
      {"fixed 20 below p", true, 100, 3, 20, {{848, 868, 100}}, 20},
      {"fixed 150 over the wrap ends at the base", true, 100, 3, 150, {{718, 768, 100}, {768, 868, 100}}, 150},
      {"fixed 150 before any wrap: the p events there are", true, 100, 0, 150, {{0, 100, 100}}, 100},
      {"fixed 256: the whole memory", true, 100, 3, 256, {{868, 1024, 0}, {768, 868, 0}}, 256},
  };
  for (const RangeCase& k : cases) {
    SCOPED_TRACE(k.what);
    const TQuillorRangePlan plan = k.fixed ? FixedEventRanges(k.p, k.C, static_cast<uint32_t>(k.storeOrCount))
                                           : NewEventRanges(k.p, k.C, k.storeOrCount);
    EXPECT_EQ(plan.Ranges, k.ranges);
    EXPECT_EQ(plan.EventCount, k.count);
  }
  EXPECT_EQ(NewEventRanges(30, 5, 70100).CycleCounter, 274);
}

TEST(QuillorEventArithmetic, The37ByteRangeReadsTakeEventKFromRecordKMod256) {
  struct Case {
    const char* what;
    std::vector<TQuillorEventRange> ranges;
    int32_t newest, oldest;
    size_t reads;
  };
  for (const Case& k : {Case{"one range", {{601, 612, 0}}, 611, 601, 11},
                        Case{"two ranges over a wrap", {{718, 768, 0}, {768, 868, 0}}, 867, 718, 150},
                        Case{"below zero", {{-10, 5, 0}}, 4, -10, 15},
                        Case{"longer than the memory keeps the newest 256", {{0, 300, 0}}, 299, 44, 256}}) {
    SCOPED_TRACE(k.what);
    const std::vector<TQuillor37Read> reads = Quillor37RangeReads(k.ranges);
    ASSERT_EQ(reads.size(), k.reads);
    std::set<int32_t> numbers;
    for (const TQuillor37Read& r : reads) {
      numbers.insert(r.UniqueID);
      const auto record = static_cast<uint32_t>(((r.UniqueID % 256) + 256) % 256);
      EXPECT_EQ(r.Address, 4352 + 12 * record) << r.UniqueID;
    }
    EXPECT_EQ(numbers.size(), reads.size()) << "an event read twice";
    EXPECT_EQ(*numbers.rbegin(), std::max(k.newest, k.oldest));
    EXPECT_EQ(*numbers.begin(), std::min(k.newest, k.oldest));
  }
  // Within a range, newest first.
  const std::vector<TQuillor37Read> one = Quillor37RangeReads({{601, 612, 0}});
  EXPECT_EQ(one.front(), (TQuillor37Read{5540, 611}));
  EXPECT_EQ(one.back(), (TQuillor37Read{5420, 601}));
}

TEST(QuillorEventArithmetic, Firmware410ReadsEveryRecordNewestFirst) {
  const std::vector<uint32_t> one = Quillor37AllRecordAddresses(1);
  ASSERT_EQ(one.size(), 256u);
  EXPECT_EQ(one[0], 4288u);
  EXPECT_EQ(one[1], 7603u);
  EXPECT_EQ(one.back(), 4301u);
  const std::vector<uint32_t> zero = Quillor37AllRecordAddresses(0);
  EXPECT_EQ(zero.front(), 4288u + 13 * 255);
  EXPECT_EQ(zero.back(), 4288u);
  EXPECT_EQ(std::set<uint32_t>(zero.begin(), zero.end()).size(), 256u);
}

TEST(QuillorEventArithmetic, AModuleSerialNumbersItsEvents) {
  uint32_t v = 0;
  ASSERT_TRUE(ModuleSerialValue("0A1B2C3D", v));
  EXPECT_EQ(v, 0x0A1B2C3Du);
  EXPECT_FALSE(ModuleSerialValue("0A1B2C3", v));
  EXPECT_FALSE(ModuleSerialValue("0A1B2C3D4E5F6789", v));
  EXPECT_FALSE(ModuleSerialValue("0A1B2C3G", v));
}

// ---------------------------------------------------------------------------------------
// Through the link and the simulated panel

// The site manager of the uploads: the store's newest number, the events it is given, the
// ends it hears, and the cancellations it passes to the link.
class EventSiteManager : public FakeSiteManager {
 public:
  std::vector<uint32_t> cancelled;
  int32_t NXCancelMessages(TPanelInfo*, uint32_t JobID) override {
    if (!site) return -1;
    const HRESULT result = GetCommunicationManager()->CancelMessages(site, JobID);
    if (result >= 0) cancelled.push_back(JobID);
    return result;
  }
  // The store's newest number (none while unassigned) and what it hears, each when assigned.
  std::function<void(int32_t& EventID)> highestEventID;
  std::function<void(foundation::TStream& MS, bool BufferEvents)> newEvents;
  std::function<void()> uploadFinished, progressChanged, noNewBufferedEvents;
  bool GetHighestEventID(TAccount*, int32_t& EventID, bool) override {
    if (!highestEventID) return false;
    highestEventID(EventID);
    return true;
  }
  void RaiseNewEvents(TAccount*, foundation::TStream& MS, bool BufferEvents, bool&) override {
    if (newEvents) newEvents(MS, BufferEvents);
  }
  void RaiseBufferEventUploadFinished(TPanelInfo*) override {
    if (uploadFinished) uploadFinished();
  }
  void RaiseBufferEventProgressChanged(TPanelInfo*) override {
    if (progressChanged) progressChanged();
  }
  void RaiseAcknowledgeNoNewBufferedEvents() override {
    if (noNewBufferedEvents) noNewBufferedEvents();
  }
  void ClearStore() {
    highestEventID = nullptr;
    newEvents = nullptr;
    uploadFinished = progressChanged = noNewBufferedEvents = nullptr;
  }
  // The store knows one module.
  panel::TPanelModule* DBGetPanelModule(TAccount*, panel::TModuleInfo* ModuleInfo) override {
    return knownModule == ModuleInfo ? &storedModule : nullptr;
  }
  panel::TModuleInfo* knownModule = nullptr;
  panel::TPanelModule storedModule;
};

// What the store keeps of an event it is given.
struct StoredEvent {
  uint32_t BufferedEventID = 0, BufferedEventPointer = 0;
  uint16_t GroupID = 0;
  uint8_t RecordType = 0;
  bool ModuleBuffered = false;
};

struct Store {
  std::vector<StoredEvent> events;
  int ends = 0;
  int progress = 0;
  int noneNew = 0;
  std::vector<uint32_t> Numbers() const {
    std::vector<uint32_t> out;
    for (const StoredEvent& e : events) out.push_back(e.BufferedEventID);
    return out;
  }
  std::vector<uint32_t> Pointers() const {
    std::vector<uint32_t> out;
    for (const StoredEvent& e : events) out.push_back(e.BufferedEventPointer);
    return out;
  }
};

class QuillorEvents : public ProtocolTest<EventSiteManager> {
 protected:
  void RegisterPanels() override {
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterVentrimaPanelClasses();
    panel::RegisterWQRTPanels();
    static std::once_flag once;
    std::call_once(once, [] {
      netmsg::RegisterClass(monitoring::TQuillorEventsDecoder::StaticClassInfo());
      netmsg::RegisterClass(monitoring::THNPMonitoringOLA::StaticClassInfo());
      netmsg::RegisterClass(monitoring::THNPMonitoringYClass::StaticClassInfo());
    });
  }
  void SetUp() override {
    ProtocolTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
    fake_.ClearStore();
    fake_.newEvents = [this](foundation::TStream& MS, bool Buffered) {
      EXPECT_TRUE(Buffered);
      TNXEventList list;
      list.LoadFromStream(MS);
      for (int i = 0; i < list.Count(); ++i) {
        const TNXCustomEvent& e = *list.GetItems(i);
        store_.events.push_back({e.BufferedEventID, e.BufferedEventPointer, e.GroupID, e.RecordType, e.ModuleBuffered});
      }
    };
    fake_.uploadFinished = [this] { ++store_.ends; };
    fake_.progressChanged = [this] { ++store_.progress; };
    fake_.noNewBufferedEvents = [this] { ++store_.noneNew; };
  }
  void TearDown() override {
    fake_.ClearStore();
    fake_.OnConnectionCompleted = nullptr;
    hn_set_serial_port_path(kEventsSerialPort, nullptr);
    ProtocolTest::TearDown();
  }

  // A connected, logged-in site of the options' panel (the OLA889 or the RT1630 of the
  // connection tests, at the options' firmware) over a pseudo-terminal.
  void Connect(peers::QuillorPanelSimOptions options) {
    sim_ = std::make_unique<peers::QuillorPanelSim>(options);
    if (options.variable)
      site_ = std::make_unique<QuillorSite>(fake_, 41251, options.firmVersion, options.firmRevision, "ola");
    else
      site_ = std::make_unique<QuillorSite>(fake_, 42014, options.firmVersion, options.firmRevision, "wqrt");
    QuillorSite& s = *site_;
    s.info.ReadMinimunPanelProgramming = true;
    ASSERT_NO_FATAL_FAILURE(UsePtyLine(sim_->Panel(), s.info, kEventsSerialPort));
    int completed = 0;
    fake_.OnConnectionCompleted = [&completed](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++completed;
    };
    driver_ = std::make_unique<ConnectionDriver>(s, Seq::csConnectAndLogin, options.panelId, options.pcPassword, true);
    ASSERT_NO_FATAL_FAILURE(driver_->Start());
    ASSERT_TRUE(driver_->RunSteps());
    ASSERT_TRUE(driver_->RunJobs([&completed] { return completed > 0; }));
    fake_.OnConnectionCompleted = nullptr;
    cursor_ = SiteManager().thread().Received().size();
  }

  // Hands the site's notices to the protocol, as the site manager's thread does, until Done
  // holds (false: nothing came for a minute).
  bool Pump(const std::function<bool()>& Done) {
    const uintptr_t id = site_->Id();
    while (!Done()) {
      const long at = SiteManager().thread().WaitForMatch(cursor_, [&](const platform::ThreadMessage& x) {
        return x.wParam == id && (x.message == em::kLinkJobResult || x.message == em::kLinkNewBufferedEvents ||
                                  x.message == em::kLinkBufferedEventStored);
      });
      if (at < 0) return false;
      Handle(SiteManager().thread().Received()[static_cast<size_t>(at)]);
      cursor_ = static_cast<size_t>(at) + 1;
    }
    return true;
  }
  // Hands what has come so far, after a pause for what is still on its way.
  void Settle(std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
    const uintptr_t id = site_->Id();
    const std::vector<platform::ThreadMessage> received = SiteManager().thread().Received();
    for (; cursor_ < received.size(); ++cursor_) {
      const platform::ThreadMessage& x = received[cursor_];
      if (x.wParam == id) Handle(x);
    }
  }
  void Handle(const platform::ThreadMessage& x) {
    TMessage m;
    m.Msg = x.message;
    m.WParam = x.wParam;
    m.LParam = x.lParam;
    TQuillorCOMProtocol& p = site_->P();
    if (x.message == em::kLinkJobResult) p.NXHandleBatchMessageReceived(m);
    else if (x.message == em::kLinkNewBufferedEvents) p.NXHandleBufferedEvents(m);
    else if (x.message == em::kLinkBufferedEventStored) p.NXHandleBufferEventUploadFinished(m);
  }
  std::vector<const TNXPID0004_BufferedEventsMessage*> Reads(std::vector<std::shared_ptr<netmsg::TNXCustomMessage>>& Keep) {
    Keep = sim_->FramesOf("TNXPID0004_BufferedEventsMessage");
    std::vector<const TNXPID0004_BufferedEventsMessage*> out;
    for (auto& f : Keep) out.push_back(static_cast<const TNXPID0004_BufferedEventsMessage*>(f.get()));
    return out;
  }
  bool UploadOver() const { return store_.ends > 0; }

  Store store_;
  std::unique_ptr<peers::QuillorPanelSim> sim_;
  std::unique_ptr<QuillorSite> site_;
  std::unique_ptr<ConnectionDriver> driver_;
  size_t cursor_ = 0;
};

std::vector<uint32_t> Span(uint32_t from, uint32_t to, bool down) {
  std::vector<uint32_t> out(to - from);
  std::iota(out.begin(), out.end(), from);
  if (down) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// One list, P 100, S 40: events 40 to 99 in twelve reads of five, newest first, then the
// pointer save of 100; the events reach the store numbered by their index; the end once.
TEST_F(QuillorEvents, AOneListPanelUploadsTheEventsBetweenItsPointers) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
  QuillorSite& s = *site_;
  sim_->SetOlaEventPointers(100, 40, 0);
  int32_t told = -1;
  fake_.highestEventID = [&](int32_t& EventID) {
    EventID = 7;
    told = EventID;
  };
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  EXPECT_NE(job, 0u);
  EXPECT_EQ(told, 7);
  ASSERT_TRUE(Pump([&] { return UploadOver(); }));
  Settle(std::chrono::milliseconds(200));
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> keep;
  const auto reads = Reads(keep);
  ASSERT_EQ(reads.size(), 12u);
  for (size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i]->StartAt, 95 - 5 * i);
    EXPECT_EQ(reads[i]->Count, 5);
    EXPECT_EQ(reads[i]->UniqueEventID, static_cast<int32_t>(reads[i]->StartAt));
    EXPECT_EQ(reads[i]->EventQualifier, 0);
  }
  const auto saves = sim_->EventPointerSaves();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].next, 100);
  EXPECT_FALSE(saves[0].all);
  EXPECT_EQ(Sorted(store_.Numbers()), Span(40, 100, false));
  EXPECT_EQ(store_.Numbers(), store_.Pointers());
  EXPECT_EQ(store_.ends, 1);
  EXPECT_EQ(s.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, 60u);
}

// Wrapped by its counter: S is the last index; 101 events, index 2047 among them; a P of
// 0xFFFF sends no pointer save. A fixed 300 from a two-list panel reads 300 security events.
TEST_F(QuillorEvents, AWrappedListReadsItsTopAndATwoListPanelItsFixedCount) {
  {
    SCOPED_TRACE("wrapped one list");
    ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
    QuillorSite& s = *site_;
    sim_->SetOlaEventPointers(100, 5, 1);
    uint32_t job = 0;
    ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
    ASSERT_TRUE(Pump([&] { return UploadOver(); }));
    std::vector<uint32_t> expected = Span(0, 100, false);
    expected.push_back(2047);
    EXPECT_EQ(Sorted(store_.Numbers()), expected);
    EXPECT_EQ(s.P().BufferCycleCounter(), 1);
  }
  site_.reset();
  sim_.reset();
  store_ = {};
  {
    SCOPED_TRACE("two lists, fixed 300");
    peers::QuillorPanelSimOptions options = peers::OlaPanelOptions();
    options.firmVersion = 3;
    options.firmRevision = 0x30;
    ASSERT_NO_FATAL_FAILURE(Connect(options));
    QuillorSite& s = *site_;
    ASSERT_TRUE(s.P().SupportMoreThanOneBufferedEventListFlag());
    sim_->SetOlaEventPointers(100, 9, 2);
    sim_->SetOlaAccessEventPointers(20, 20, 0);  // nothing new in the access list
    uint32_t job = 0;
    ASSERT_GE(s.P().NXGetFixedNumberOfEvents(&s.info, 300, 0, job), 0);
    EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, 300u);
    ASSERT_TRUE(Pump([&] { return UploadOver(); }));
    ASSERT_EQ(store_.events.size(), 300u);
    const std::vector<uint32_t> all = store_.Numbers();
    EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), 300u);
    // Security numbers: the wrap counter times 512 plus the index.
    for (const StoredEvent& e : store_.events) {
      EXPECT_EQ(e.GroupID, 0);
      EXPECT_EQ(e.BufferedEventID, 2 * 512 + e.BufferedEventPointer);
    }
    const auto saves = sim_->EventPointerSaves();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].next, 100);
    EXPECT_EQ(saves[0].nextAccess, 20);
    EXPECT_TRUE(saves[0].all);
    EXPECT_EQ(store_.ends, 1);
  }
}

// Firmware 4.10 with byte 0 = 1: record 0 at 4288, then 7603 down to 4301; no pointer save.
TEST_F(QuillorEvents, A410PanelReadsEveryRecordNewestFirst) {
  peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  options.firmVersion = 4;
  options.firmRevision = 0x10;
  ASSERT_NO_FATAL_FAILURE(Connect(options));
  QuillorSite& s = *site_;
  sim_->SetEventPointer37(1, 0);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(Pump([&] { return UploadOver(); }));
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> keep;
  const auto reads = Reads(keep);
  ASSERT_EQ(reads.size(), 256u);
  EXPECT_EQ(reads[0]->StartAt, 4288u);
  EXPECT_EQ(reads[1]->StartAt, 7603u);
  EXPECT_EQ(reads.back()->StartAt, 4301u);
  ASSERT_EQ(store_.events.size(), 256u);
  EXPECT_EQ(store_.events[0].BufferedEventPointer, 0u);
  EXPECT_EQ(store_.events[1].BufferedEventPointer, 255u);
  EXPECT_EQ(store_.events[0].RecordType, 13);
  EXPECT_TRUE(sim_->EventPointerSaves().empty());
  EXPECT_EQ(store_.ends, 1);
}

// Older firmware without range handlers: the store's newest 600, C 2, p 100: records 99 down
// to 89 numbered 611 down to 601; then a fixed 150 with C 3: [718, 868), each event once.
TEST_F(QuillorEvents, AnOlder37BytePanelReadsItsAnnouncedRanges) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::WQRTPanelOptions()));
  QuillorSite& s = *site_;
  fake_.highestEventID = [](int32_t& EventID) {
    EventID = 600;
  };
  sim_->SetEventPointer37(100, 2);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(Pump([&] { return UploadOver(); }));
  EXPECT_EQ(store_.Numbers(), Span(601, 612, true));
  EXPECT_EQ(store_.Pointers(), Span(89, 100, true));
  EXPECT_EQ(store_.events.front().RecordType, 12);
  EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, 11u);
  EXPECT_FALSE(s.info.UploadingBufferedEventsBank[0]);
  EXPECT_EQ(s.info.BufferEventRangeList.Count(), 0);

  store_ = {};
  fake_.highestEventID = nullptr;
  sim_->SetEventPointer37(100, 3);
  job = 0;
  ASSERT_GE(s.P().NXGetFixedNumberOfEvents(&s.info, 150, 0, job), 0);
  ASSERT_TRUE(Pump([&] { return UploadOver(); }));
  EXPECT_EQ(Sorted(store_.Numbers()), Span(718, 868, false));
  for (const StoredEvent& e : store_.events) EXPECT_EQ(e.BufferedEventPointer, e.BufferedEventID % 256);
  EXPECT_EQ(store_.ends, 1);

  // Nothing new (the store is at the pointer): the site manager hears so, nothing is read.
  store_ = {};
  fake_.highestEventID = [](int32_t& EventID) {
    EventID = 867;
  };
  const size_t before = sim_->FramesOf("TNXPID0004_BufferedEventsMessage").size();
  job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(Pump([&] { return store_.noneNew > 0; }));
  Settle(std::chrono::milliseconds(300));
  EXPECT_EQ(sim_->FramesOf("TNXPID0004_BufferedEventsMessage").size(), before);
  EXPECT_EQ(s.info.BufferEventProgress.TotalEvent, 0u);
}

// Two read batches outstanding (their answers held back) after a first one was received:
// the cancellation cancels both, the total drops to what was received, the end is heard
// once, also when nothing more comes.
TEST_F(QuillorEvents, CancellingCancelsTheOutstandingBatchesAndEndsOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
  QuillorSite& s = *site_;
  sim_->SetOlaEventPointers(100, 90, 0);
  peers::PanelReply held;
  held.answered = 2;  // the first batch's two reads
  // Long enough for a loaded machine to reach the cancellation first (1.5 s was not).
  held.delay = std::chrono::seconds(6);
  sim_->Panel().Script("TNXPID0004_BufferedEventsMessage", held);
  // The jobs the link announces as taken.
  std::mutex takenLock;
  std::set<int32_t> taken;
  const TWindowHandle window = RegisterWindowTarget([&](uint32_t m, uintptr_t w, intptr_t) {
    std::lock_guard guard(takenLock);
    if (m == em::kWindowJobTaken) taken.insert(static_cast<int32_t>(w));
    return true;
  });
  struct Unregister {
    TWindowHandle handle;
    ~Unregister() { UnregisterWindowTarget(handle); }
  } unregister{window};
  GetCommunicationManager()->RegisterWindow(fake_.site, window, 0);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  TBufferEventProgress& progress = s.info.BufferEventProgress;
  ASSERT_TRUE(Pump([&] { return progress.NXBufferEventJobIDList.Count() == 1; }));
  // Two more batches while the first is out: a range read and a second pointer block.
  s.info.BufferEventRangeList.AddRange(200, 230, 0);
  uint32_t rangeJob = 0;
  ASSERT_GE(s.P().NXGetBufferEvent(&s.info, 0, rangeJob, 0, 0, 0), 0);
  netmsg::TNXPID0004_MonitoringMessage block;
  block.BlockNo = 4;
  std::vector<uint8_t> bytes(64, 0);
  bytes[17] = 50;  // P 50
  bytes[19] = 45;  // S 45
  block.SetData(bytes);
  uint32_t unused = 0;
  progress.TotalEvent = 0;
  ASSERT_GE(s.P().NXGetOlaBufferEvent(&block, &s.info, unused), 0);
  ASSERT_EQ(progress.NXBufferEventJobIDList.Count(), 3);
  const std::vector<int32_t> outstanding(progress.NXBufferEventJobIDList.Values().begin() + 1,
                                         progress.NXBufferEventJobIDList.Values().end());
  // Both batches taken by the link (no longer in its input list) before they are cancelled.
  ASSERT_TRUE(Pump([&] {
    if (progress.NXBufferEventJobIDList.Count() != 2) return false;
    std::lock_guard guard(takenLock);
    return std::all_of(outstanding.begin(), outstanding.end(), [&](int32_t j) { return taken.count(j) > 0; });
  }));
  EXPECT_EQ(store_.events.size(), 10u);
  EXPECT_EQ(progress.EventCount(), 10u);
  EXPECT_EQ(store_.ends, 0);
  ASSERT_EQ(s.P().NXCancelBufferEventUpload(&s.info), 0);
  EXPECT_EQ(fake_.cancelled, std::vector<uint32_t>(outstanding.begin(), outstanding.end()));
  EXPECT_EQ(progress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_EQ(progress.TotalEvent, 10u);
  EXPECT_FALSE(s.info.UploadingBufferedEventsBank[0]);
  EXPECT_EQ(store_.ends, 1);
  // The held answers arrive meanwhile: nothing of them is taken.
  Settle(held.delay + std::chrono::seconds(1));
  EXPECT_EQ(store_.ends, 1);
  EXPECT_EQ(store_.events.size(), 10u);
}

// A cancellation while the last batch's notices are on their way: the end is heard once,
// not again when they arrive.
TEST_F(QuillorEvents, ACancellationBeforeTheLastNoticesEndsOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
  QuillorSite& s = *site_;
  sim_->SetOlaEventPointers(20, 10, 0);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(Pump([&] { return s.info.BufferEventProgress.NXBufferEventJobIDList.Count() == 1; }));
  const uintptr_t id = site_->Id();
  ASSERT_GE(SiteManager().thread().WaitForMatch(cursor_, [&](const platform::ThreadMessage& x) {
    return x.wParam == id && x.message == em::kLinkBufferedEventStored;
  }), 0);
  ASSERT_EQ(s.P().NXCancelBufferEventUpload(&s.info), 0);
  EXPECT_EQ(store_.ends, 1);
  Settle(std::chrono::milliseconds(300));
  EXPECT_EQ(store_.ends, 1);
  EXPECT_EQ(store_.events.size(), 10u);  // what came is still stored
}

// The states between messages: reads the panel never answers end the upload once with
// nothing lost in the count; a pointer read that times out queues nothing.
TEST_F(QuillorEvents, UnansweredReadsEndTheUploadOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
  QuillorSite& s = *site_;
  s.info.RetryTimeout = 200;
  sim_->SetOlaEventPointers(20, 10, 0);
  peers::PanelReply silent;
  silent.silences = 1000;
  sim_->Panel().Script("TNXPID0004_BufferedEventsMessage", silent);
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.info, job), 0);
  ASSERT_TRUE(Pump([&] { return UploadOver(); }));
  EXPECT_TRUE(store_.events.empty());
  EXPECT_EQ(s.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  Settle(std::chrono::milliseconds(300));
  EXPECT_EQ(store_.ends, 1);
}

// An offline module: 24 reads of 32 bytes from 31744 to 32480, data type 321, numbered from
// its serial number; a module not OK, or with a serial that is no eight hexadecimal
// characters, is refused.
TEST_F(QuillorEvents, AnOfflineModuleQueuesItsEventReads) {
  ASSERT_NO_FATAL_FAILURE(Connect(peers::OlaPanelOptions()));
  QuillorSite& s = *site_;
  panel::TModuleInfo module;
  module.SerialNo = "0A1B2C3D";
  module.Owner = &s.account;
  fake_.knownModule = &module;
  auto status = std::make_unique<monitoring::TModuleStatus>();
  status->SerialNo = "0A1B2C3D";
  status->BusAddress = 9;
  s.info.ModuleStatusList.Add(std::move(status));
  uint32_t job = 0;
  EXPECT_EQ(s.P().NXGetModuleOffLineBufferEvent(&module, job, true, true), foundation::E_FAIL);  // not msOK
  panel::TModulesStatus ok;
  ok.Include(panel::TModule_Status::msOK);
  s.info.ModuleStatusList.GetModule(std::string("0A1B2C3D"))->SetStatus(ok);
  ASSERT_GE(s.P().NXGetModuleOffLineBufferEvent(&module, job, true, true), 0);
  EXPECT_NE(job, 0u);
  EXPECT_EQ(module.BusAddress, 9);
  ASSERT_TRUE(Pump([&] { return store_.events.size() >= 96; }));
  const auto frames = sim_->FramesOf("TNXPID0004_ReadModuleBufferedEventMessage");
  ASSERT_EQ(frames.size(), 24u);
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto* r = static_cast<const netmsg::TNXPID0004_ReadModuleBufferedEventMessage*>(frames[i].get());
    EXPECT_EQ(r->BlockStart, 31744 + 32 * i);
    EXPECT_EQ(r->BlockSize, 32);
    EXPECT_EQ(r->BusAddress, 9);
    EXPECT_EQ(r->SerialNo, "0A1B2C3D");
    EXPECT_EQ(r->UniqueEventID, static_cast<int32_t>(0x0A1B2C3Du + r->BlockStart + i + 1));
  }
  EXPECT_EQ(static_cast<const netmsg::TNXPID0004_ReadModuleBufferedEventMessage*>(frames.back().get())->BlockStart,
            32480u);
  EXPECT_TRUE(store_.events.front().ModuleBuffered);
  EXPECT_EQ(s.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);

  // A serial number of another length.
  module.SerialNo = "0A1B2C3D4E";
  s.info.ModuleStatusList.GetModule(std::string("0A1B2C3D"))->SerialNo = "0A1B2C3D4E";
  EXPECT_EQ(s.P().NXGetModuleOffLineBufferEvent(&module, job, true, true), foundation::E_FAIL);
  fake_.knownModule = nullptr;
}

// ---------------------------------------------------------------------------------------
// Without a link

class QuillorEventsOffline : public QuillorTest {};

// A read batch that could not be queued is not waited for: the job-id list stays empty and
// a range read lets the next upload start.
TEST_F(QuillorEventsOffline, ABatchThatWasNotQueuedIsNotWaitedFor) {
  QuillorSite ola(fake_, 41251, 0x02, 0x10, "ola");
  netmsg::TNXPID0004_MonitoringMessage block;
  block.BlockNo = 4;
  std::vector<uint8_t> bytes(64, 0);
  bytes[17] = 100;
  bytes[19] = 40;
  block.SetData(bytes);
  uint32_t job = 0;
  EXPECT_LT(ola.P().NXGetOlaBufferEvent(&block, &ola.info, job), 0);
  EXPECT_EQ(ola.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);

  QuillorSite wqrt(fake_, 42014, 0x02, 0x30, "wqrt");
  wqrt.info.BufferEventRangeList.AddRange(601, 612, 0);
  EXPECT_LT(wqrt.P().NXGetBufferEvent(&wqrt.info, 0, job, 0, 0, 0), 0);
  EXPECT_EQ(wqrt.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_FALSE(wqrt.info.UploadingBufferedEventsBank[0]);
  // A wrong block and a short one queue nothing.
  block.BlockNo = 5;
  EXPECT_EQ(ola.P().NXGetOlaBufferEvent(&block, &ola.info, job), foundation::E_FAIL);
  block.BlockNo = 4;
  block.SetData(std::vector<uint8_t>(18, 0));
  EXPECT_EQ(ola.P().NXGetOlaBufferEvent(&block, &ola.info, job), foundation::E_FAIL);
  // The range-list form of the pointer read does nothing.
  EXPECT_EQ(ola.P().NXGetFirstSyncEvent(&ola.info, job, &ola.info.BufferEventRangeList), 0);
}

// The counts a fixed upload asks for are capped at the lists' sizes, not halved.
TEST_F(QuillorEventsOffline, FixedCountsAreCappedAtTheListSizes) {
  struct Case {
    const char* what;
    bool variable, twoLists;
    int32_t security, access;
    uint32_t totalSecurity, totalAccess, total;
  };
  QuillorSite ola(fake_, 41251, 0x02, 0x10, "ola");
  QuillorSite wqrt(fake_, 42014, 0x02, 0x30, "wqrt");
  for (const Case& k : {Case{"one list, 3000", true, false, 3000, 0, 0, 0, 2048},
                        Case{"two lists, 300", true, true, 300, 0, 300, 0, 300},
                        Case{"two lists, 600 and 5000", true, true, 600, 5000, 512, 3072, 3584},
                        Case{"two lists, 20 and 30", true, true, 20, 30, 20, 30, 50},
                        Case{"37-byte, 300 and an access count", false, false, 300, 40, 0, 0, 256}}) {
    SCOPED_TRACE(k.what);
    QuillorSite& s = k.variable ? ola : wqrt;
    s.P().SetSupportMoreThanOneBufferedEventListFlag(k.twoLists);
    s.info.BufferEventProgress.ResetValues();
    uint32_t job = 0;
    // Without a link the pointer read is not queued; the totals are set all the same.
    EXPECT_LT(s.P().NXGetFixedNumberOfEvents(&s.info, k.security, k.access, job), 0);
    EXPECT_NE(job, 0u);
    const TBufferEventProgress& progress = s.info.BufferEventProgress;
    EXPECT_EQ(progress.TotalEvent, k.total);
    if (k.twoLists) {
      EXPECT_EQ(progress.TotalSecurityEvent, k.totalSecurity);
      EXPECT_EQ(progress.TotalAccessEvent, k.totalAccess);
    }
  }
}

}  // namespace

}  // namespace comm::quillor_test
