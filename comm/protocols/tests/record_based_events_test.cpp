// Buffered and live events of the record-based panels and the WQ1550 call-back and receiver
// registration, end to end: the process's communication manager, a site's real link with the
// site's status decoder (the Solvanta decoder; the WQ1550's played by the test decoder) and
// the simulated record-based panel, with a fake site manager that stores the events it is
// handed and plays the site manager's part with the link's notices.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "comm/events/event_list.h"
#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0020_messages.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"
#include "tools/peers/record_panel_sim.h"

namespace comm::record_based_test::events_test {

namespace {

using foundation::E_FAIL;
using Ids = std::vector<uint32_t>;
// The serial port number that UsePtyLine maps to the simulated panel's line for WQ1550 sessions;
// TearDown clears the mapping under the same number.
constexpr int32_t kSerialPort = 62;

// Both ends are included: Range(301, 400) holds 100 ids. To may be as low as From - 1, which gives
// an empty list; anything lower wraps the unsigned size to a huge value.
Ids Range(uint32_t From, uint32_t To) {
  Ids ids(To - From + 1);
  std::iota(ids.begin(), ids.end(), From);
  return ids;
}

// Takes its argument by value, so the store's arrival order stays as it was for checks that
// compare without sorting.
Ids Sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The program's store as far as these Parts reach it: the events handed over, by bank, the
// highest id kept per bank, and the ranges of missing events it hands back.
class EventSiteManager : public FakeSiteManager {
 public:
  std::map<int32_t, Ids> buffered;  // bank -> ids, in arrival order
  // Ids of the events handed over with BufferEvents false, in arrival order and without their
  // bank.
  Ids live;
  // What the store knows it is missing. A test fills it before the first sync;
  // RaiseDeleteBufferedEventsRange empties it, so a later sync does not get the same ranges again.
  std::vector<TBufferedEventObjectRange> storedRanges;
  std::vector<std::pair<int32_t, int32_t>> addedRanges;
  std::vector<uint32_t> cancelled;
  int finished = 0, acknowledged = 0, rangesDeleted = 0, ramQueries = 0, smsSent = 0;

  // Takes the maximum, not the last id, because a filled gap arrives after higher ids: 1, 2, 6
  // followed by 3, 4, 5 still gives 6. A bank without events answers 0 and true, so the caller
  // sees an empty store and not a failure.
  bool GetHighestEventIDPerBank(TAccount*, int32_t Bank, int32_t& EventID) override {
    const Ids& ids = buffered[Bank];
    EventID = ids.empty() ? 0 : static_cast<int32_t>(*std::max_element(ids.begin(), ids.end()));
    return true;
  }
  // The highest id over banks 0 to 7, or 0 when all of them are empty. The last parameter has no
  // influence here.
  bool GetHighestEventID(TAccount* Account, int32_t& EventID, bool) override {
    EventID = 0;
    for (int32_t bank = 0; bank < 8; ++bank) {
      int32_t id = 0;
      GetHighestEventIDPerBank(Account, bank, id);
      EventID = std::max(EventID, id);
    }
    return true;
  }
  // Appends to the account's list without clearing it first; ranges already in the list stay in
  // front.
  bool GetBufferedEventsRangeList(TAccount* Account) override {
    for (const TBufferedEventObjectRange& r : storedRanges)
      Account->PanelInfo()->BufferEventRangeList.AddRange(r.EventLowID, r.EventHighID, r.EventBank);
    return true;
  }
  bool AddBufferedEventsRange(TAccount*, int32_t Low, int32_t High, int32_t, int32_t) override {
    addedRanges.emplace_back(Low, High);
    return true;
  }
  bool RaiseDeleteBufferedEventsRange(TAccount*) override {
    ++rangesDeleted;
    storedRanges.clear();
    return true;
  }
  // Reads from the stream's current position, so whoever wrote the stream must rewind it first.
  // Ids are appended without a check for duplicates on purpose of the tests: an event delivered
  // twice makes the comparison with Range fail.
  void RaiseNewEvents(TAccount*, foundation::TStream& MS, bool BufferEvents, bool& Result) override {
    TNXEventList events;
    events.LoadFromStream(MS);
    for (int i = 0; i < events.Count(); ++i) {
      const TNXCustomEvent* e = events.GetItems(i);
      (BufferEvents ? buffered[e->Bank] : live).push_back(e->EventID);
    }
    Result = true;
  }
  void RaiseBufferEventUploadFinished(TPanelInfo*) override { ++finished; }
  void RaiseAcknowledgeNoNewBufferedEvents() override { ++acknowledged; }
  void RaiseRAMStatusQueryFinished(TPanelInfo*) override { ++ramQueries; }
  void RaiseSMSRegistrationRequestSent(TPanelInfo*) override { ++smsSent; }
  // Notes the job and then really cancels it on the link in site. That pointer has to be the
  // current session's link, which is why Open and Listen set fake_.site.
  foundation::HRESULT NXCancelMessages(TPanelInfo*, uint32_t JobID) override {
    cancelled.push_back(JobID);
    return GetCommunicationManager()->CancelMessages(site, JobID);
  }
};

// Shared by the end-to-end tests and the tests of bare first-sync answers: it registers the panel
// classes and the status decoders and swaps the usual fake for the one that stores events.
class EventsTest : public ProtocolTest<EventSiteManager> {
 protected:
  void RegisterPanels() override {
    panel::RegisterPanelModelClasses();
    panel::RegisterSolvantaPanels();
    panel::RegisterWQ1550Panel();
    netmsg::RegisterClass(panel::TWQ1550Panel::StaticClassInfo());
    monitoring::RegisterStatusDecoders();
  }
  void SetUp() override {
    ProtocolTest::SetUp();
    // Bounds the wait for links that are still closing, so a link left waiting for a call-back
    // does not hold up the end of a test.
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    // The path is set through a free function and belongs to no site, so destroying the site would
    // not remove it; a null path does.
    hn_set_serial_port_path(kSerialPort, nullptr);
    ProtocolTest::TearDown();
  }
};

// Selects the panel, the protocol version and the transport together: V1 and V2 are product 173
// over UDP, with V2 reached by SwitchCOMProtocol; WQ is product 45397 over a pseudo-terminal.
enum class Family { V1, V2, WQ };

// A connected site: the simulated panel, the site over UDP (the WQ1550 over its serial line)
// and the site manager's part with the link's notices.
struct Session {
  explicit Session(EventSiteManager& Fake) : fake(Fake) {}
  EventSiteManager& fake;
  // The order of these three members matters: they are destroyed in reverse, so the driver goes
  // before the site it was built on, and the site before the panel at the other end of its line.
  std::unique_ptr<peers::RecordPanelSim> sim;
  std::unique_ptr<RecordSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  // Index in the site manager thread's received messages of the first one Pump has not looked at
  // yet. It carries over from one Pump to the next, so no notice is handled twice.
  size_t cursor = 0;
  int completed = 0;
  // Counts the notices that a request's events are stored. It rises for a request that ended early
  // too, unlike fake.finished, which stands for the end of the whole upload.
  int uploadEnds = 0;

  TRecordBasedCOMProtocol& P() const { return site->P(); }
  TPanelInfo& Info() const { return site->info; }

  // Hands the site's notices to the protocol as the site manager does, until Done.
  bool Pump(const std::function<bool()>& Done) {
    // The link's notices carry the site's id in wParam; matching on it keeps out messages that
    // belong to another site.
    const uintptr_t id = site->Id();
    // The heartbeat's results keep coming: a bound on the whole wait, not only on each one.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Done is asked before each wait. A condition that already holds takes no message, and
    // whatever arrives after it turns true is left for the next Pump.
    while (!Done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Looks for this site's next notice of the five kinds handled below. Other messages lying
      // before the match are passed over for good, since the cursor moves beyond it.
      const long at = SiteManager().thread().WaitForMatch(cursor, [&](const platform::ThreadMessage& x) {
        return x.wParam == id &&
               (x.message == em::kLinkJobResult || x.message == em::kLinkNewBufferedEvents ||
                x.message == em::kLinkBufferedEventStored || x.message == em::kLinkNewLiveEvents ||
                x.message == em::kRequestResult);
      });
      // A negative index means no matching message came; the caller's ASSERT_TRUE on Pump then
      // fails the test.
      if (at < 0) return false;
      const platform::ThreadMessage m = SiteManager().thread().Received()[static_cast<size_t>(at)];
      // Moved before the message is dispatched, so a handler cannot lead to the same message being
      // picked up again.
      cursor = static_cast<size_t>(at) + 1;
      TMessage message{m.message, m.wParam, m.lParam, 0};
      TCommunicationManager* manager = GetCommunicationManager();
      switch (m.message) {
        case em::kLinkJobResult:
          P().NXHandleBatchMessageReceived(message);
          break;
        case em::kLinkNewBufferedEvents:
          P().NXHandleBufferedEvents(message);
          break;
        case em::kLinkBufferedEventStored:
          // The link gets the site's last event ids first, then the protocol handles the end of
          // the request. The counter rises last, so a Done that waits for uploadEnds sees the
          // state the protocol left behind.
          manager->SetMonitoringLastEventID(site->site.get(), Info().LastEventIDs());
          P().NXHandleBufferEventUploadFinished(message);
          ++uploadEnds;
          break;
        // The events are fetched from the link even while HandleLiveEvents is false; in that case
        // they are dropped here and do not reach the store.
        case em::kLinkNewLiveEvents: {
          foundation::TMemoryStream events;
          uint32_t total = 0;
          if (manager->GetLiveEvents(site->site.get(), events, static_cast<uint32_t>(m.lParam), total) >= 0 &&
              Info().HandleLiveEvents && events.Size() > 0) {
            bool taken = false;
            // GetLiveEvents has just written the stream, so its position is at the end; without
            // the rewind LoadFromStream would find nothing to read.
            events.SetPosition(0);
            fake.RaiseNewEvents(&site->account, events, false, taken);
          }
          break;
        }
        case em::kRequestResult:
          P().NXHandleMsgCompleted(message);
          break;
        default:
          break;
      }
    }
    return true;
  }
};

// Tests with a live link usually prepare the simulated panel first (event buffers, chunk size,
// scripted replies), then call Open, start a request and Pump until the store or the panel
// information shows the result.
class RecordBasedEvents : public EventsTest {
 protected:
  static peers::RecordPanelSimOptions Options(Family Kind) {
    peers::RecordPanelSimOptions options =
        Kind == Family::WQ ? peers::WQ1550PanelOptions() : peers::SolvantaPanelOptions();
    // V1 reaches its panel through the IP module; the other two are left with the panel's default.
    if (Kind == Family::V1) options.panel.ipModule = true;
    return options;
  }

  // Serves a first connection and a reconnection alike. A panel or site already in the session is
  // kept, so a prepared panel keeps its events and scripts. Options then supply the login alone,
  // and must be the ones that panel was built with. It asserts inside, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void Open(Session& s, Family Kind, peers::RecordPanelSimOptions Options) {
    const bool wq = Kind == Family::WQ;
    if (!s.sim) s.sim = std::make_unique<peers::RecordPanelSim>(Options);
    if (wq) {
      // The counters are seeded with ones because a block of zeros can be taken for an empty
      // panel, which would raise an event these tests do not want.
      s.sim->Panel().SetRecord(28, 1, 0, std::vector<uint8_t>(panel::GetWQ1550GroupIDLength(28, 0, false), 1));
      s.sim->Panel().SetRecord(28, 1, 1, std::vector<uint8_t>(8, 1));
    } else {
      s.sim->Panel().SetRecord(23, 0, 0, std::vector<uint8_t>(64, 1));
    }
    // After Drop the site is still there with its protocol already switched, so both the creation
    // and the switch are left out the second time.
    if (!s.site) {
      s.site = std::make_unique<RecordSite>(fake_, wq ? 45397 : 173, wq ? "wireless" : "solvanta");
      if (Kind == Family::V2) {
        ASSERT_EQ(s.site->site->BaseSiteManager()->SwitchCOMProtocol(), 0);
      }
    }
    fake_.site = s.site->site.get();
    if (wq) {
      ASSERT_NO_FATAL_FAILURE(UsePtyLine(s.sim->Panel(), s.Info(), kSerialPort));
    } else {
      std::string error;
      uint16_t port = 0;
      // The simulator reports the port it got, and a replacement panel may get a different one.
      // The connection parameters are therefore written again at every Open.
      ASSERT_TRUE(s.sim->Panel().OpenUdp(&port, &error)) << error;
      s.Info().SelectedConnectionType = TConnectionType::ctIPSocket;
      s.Info().ConnectSocketParams().Address = "127.0.0.1";
      s.Info().ConnectSocketParams().Port = port;
      s.Info().FCOMProtocolVersion = Kind == Family::V2 ? 2 : 1;  // the decoder's record layout
    }
    // Without the reset a reconnection would find the count left by the first connection, and the
    // Pump below would return at once.
    s.completed = 0;
    fake_.OnConnectionCompleted = [&s]() { ++s.completed; };
    s.driver = std::make_unique<ConnectionDriver>(*s.site, TSMConnectionSequence::csConnectAndLogin,
                                                  Options.panel.loginName, Options.panel.password);
    // Taken before Start, so notices posted while the connection steps run are still seen by Pump,
    // while those of an earlier connection are skipped.
    s.cursor = SiteManager().thread().Received().size();
    ASSERT_NO_FATAL_FAILURE(s.driver->Start());
    ASSERT_TRUE(s.driver->RunSteps()) << "step " << s.driver->failedStep;
    ASSERT_TRUE(s.Pump([&s] { return s.completed > 0; }));
  }

  // The link goes: a new panel with the same buffer takes the old one's place.
  static void Drop(Session& s) {
    // The link is destroyed first; clearing the two flags then marks link and monitoring as not
    // created, so the next Open can build them anew. The site object stays, and with it the panel
    // information and its progress. The caller must put a new panel in s.sim before Open, or Open
    // makes one with no events in it.
    GetCommunicationManager()->DestroyComLink(s.site->site.get());
    s.site->site->SetComLinkCreated(false);
    s.site->site->SetMonitoringCreated(false);
    s.driver.reset();
    s.sim.reset();
  }

  // Returns the panel's received messages of class T in arrival order. The shared pointers keep
  // them alive after the frame list is gone, and the dynamic_cast here is what makes the callers'
  // static_cast to T valid.
  template <class T>
  static std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> Sent(Session& s) {
    std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> out;
    for (const peers::PanelFrame& f : s.sim->Panel().Frames())
      if (dynamic_cast<const T*>(f.message.get())) out.push_back(f.message);
    return out;
  }
};

// ---------------------------------------------------------------------------------------
// Version 2: the ranges of the answer and of the store, one request each

TEST_F(RecordBasedEvents, V2UploadReadsEveryRangeOnceAndFinishesOnce) {
  // The store starts with a known gap in bank 1 and nothing in banks 0 and 2, so one upload has to
  // combine stored ranges with new ones.
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V2);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 10);
  s.sim->SetEventBuffer(1, 1, 5);
  s.sim->SetEventBuffer(2, 1, 6);
  // Splits bank 0's ten events into chunks of 4, 4 and 2, so a single request is answered in
  // several parts.
  s.sim->SetChunkSize(4);
  // Bank 1's highest stored id is 6, above the panel's 5, so the sync is expected to add no new
  // range for it and to read just the stored gap.
  fake_.buffered[1] = {1, 2, 6};  // the store misses 3 to 5 of bank 1 and knows it
  fake_.storedRanges.push_back({3, 5, 1});
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));

  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), job, &s.Info().BufferEventRangeList), 0);
  // Nothing from the link is handled outside Pump, so these two checks see the paused state
  // however quickly the panel answers.
  EXPECT_FALSE(s.Info().HandleLiveEvents);
  EXPECT_FALSE(s.Info().EnableRetrieveMissingEvents);
  ASSERT_TRUE(s.Pump([&] { return fake_.finished > 0; }));

  // One request per range: the store's first, then the panel's banks in order.
  std::vector<std::tuple<int, uint32_t, uint32_t>> requests;
  for (const auto& m : Sent<netmsg::TNXPID0003_BufferEvent_V2_Message>(s)) {
    const auto& r = static_cast<const netmsg::TNXPID0003_BufferEvent_V2_Message&>(*m);
    requests.emplace_back(r.Bank, r.LowerID, r.UpperID);
  }
  EXPECT_EQ(requests, (std::vector<std::tuple<int, uint32_t, uint32_t>>{{1, 3, 5}, {0, 1, 10}, {2, 1, 6}}));
  // Requests are served in the order store range, bank 0, bank 2, and bank 1 ends up as 1, 2, 6,
  // 3, 4, 5; the sort makes the comparison independent of arrival.
  EXPECT_EQ(Sorted(fake_.buffered[0]), Range(1, 10));
  EXPECT_EQ(Sorted(fake_.buffered[1]), (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Sorted(fake_.buffered[2]), Range(1, 6));
  // The gap of 3, bank 0's 10 and bank 2's 6 add up to 19; expected and received counts must agree
  // for the upload to count as finished.
  EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 19u);
  EXPECT_EQ(s.Info().BufferEventProgress.EventCount(), 19u);
  EXPECT_EQ(fake_.finished, 1);
  EXPECT_TRUE(s.Info().HandleLiveEvents);
  EXPECT_TRUE(s.Info().EnableRetrieveMissingEvents);
  EXPECT_EQ(s.Info().BufferEventRangeList.Count(), 0);
  EXPECT_EQ(s.Info().BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_EQ(fake_.acknowledged, 0);

  // A second upload while bank 2 uploads: nothing is asked.
  s.Info().UploadingBufferedEventsBank[2] = true;
  // The flag is set by hand to play a running upload. The call below answers 0 all the same, so
  // its result alone does not tell that nothing was asked; the unchanged flags and sync count do.
  const size_t syncs = s.sim->Panel().Count("TNXPID0003_FirstSyncExMessage");
  uint32_t again = 0;
  EXPECT_EQ(s.P().NXGetAllNewBufferEvents(&s.Info(), again), 0);
  EXPECT_TRUE(s.Info().HandleLiveEvents);            // a first sync would have paused them
  EXPECT_TRUE(s.Info().EnableRetrieveMissingEvents);  // and cleared this
  EXPECT_EQ(s.sim->Panel().Count("TNXPID0003_FirstSyncExMessage"), syncs);
  s.Info().UploadingBufferedEventsBank[2] = false;

  // Nothing new: no request, total 0, acknowledged.
  const size_t reads = Sent<netmsg::TNXPID0003_BufferEvent_V2_Message>(s).size();
  // The highest stored ids are now 10, 6 and 6. The store's range list must have been emptied by
  // the first upload too, or 3 to 5 would be requested a second time.
  ASSERT_EQ(s.P().NXGetAllNewBufferEvents(&s.Info(), again), 0);
  ASSERT_TRUE(s.Pump([&] { return fake_.acknowledged > 0; }));
  EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 0u);
  EXPECT_EQ(Sent<netmsg::TNXPID0003_BufferEvent_V2_Message>(s).size(), reads);
  EXPECT_TRUE(s.Info().HandleLiveEvents);
}

// An upload cut by the link: the events that came are kept, the rest come with the next
// connection's first sync, none twice and none left out.
TEST_F(RecordBasedEvents, V2UploadCutByTheLinkResumesWithoutLossOrDuplicate) {
  // The first panel sends one chunk and closes the line; a second panel with the same buffer then
  // takes over on the same site object.
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V2);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 12);
  s.sim->SetChunkSize(4);
  // One chunk of four events leaves the panel before the scripted close, so ids 1 to 4 arrive and
  // 5 to 12 do not.
  s.sim->LimitChunks(1);
  peers::PanelReply cut;
  cut.close = true;
  s.sim->Panel().Script("TNXPID0003_BufferEvent_V2_Message", cut);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));

  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), job, &s.Info().BufferEventRangeList), 0);
  // Waits for the end of the request and not for finished, which stays 0 when the link is cut.
  ASSERT_TRUE(s.Pump([&] { return s.uploadEnds > 0; }));
  EXPECT_EQ(fake_.buffered[0], Range(1, 4));
  EXPECT_EQ(fake_.finished, 0);  // not every event came
  EXPECT_FALSE(s.Info().EnableRetrieveMissingEvents);

  Drop(s);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 12);
  s.sim->SetChunkSize(4);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));
  uint32_t resumed = 0;
  // The store's highest id is now 4, so this sync has to continue at 5.
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), resumed, &s.Info().BufferEventRangeList), 0);
  ASSERT_TRUE(s.Pump([&] { return fake_.finished > 0; }));
  // Compared unsorted: the resumed events must follow the first four in order, with no repeat.
  EXPECT_EQ(fake_.buffered[0], Range(1, 12));
  // The new simulator counts from its own start, so this shows that 1 to 4 were not even sent
  // again.
  EXPECT_EQ(s.sim->EventIDsSent(), Range(5, 12));
  EXPECT_EQ(fake_.finished, 1);
  EXPECT_EQ(s.Info().BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
}

// A chunk the panel never sent: the request ends without the upload's end, the missing
// events stay missing (the store learns nothing of them) and no new upload starts.
TEST_F(RecordBasedEvents, V2LostChunkLeavesTheUploadUnfinished) {
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V2);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 12);
  s.sim->SetChunkSize(4);
  // The index counts from zero: of the chunks 1 to 4, 5 to 8 and 9 to 12 the middle one is lost.
  s.sim->LoseChunk(1);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), job, &s.Info().BufferEventRangeList), 0);
  ASSERT_TRUE(s.Pump([&] { return s.uploadEnds > 0; }));
  Ids expected = Range(1, 4);
  const Ids tail = Range(9, 12);
  // What is left is 1 to 4 followed by 9 to 12, that is 8 of the 12 events. The gap between the
  // two counters below is how the upload stays recognisable as incomplete.
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(fake_.buffered[0], expected);
  EXPECT_EQ(s.Info().BufferEventProgress.EventCount(), 8u);
  EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 12u);
  EXPECT_EQ(fake_.finished, 0);
  EXPECT_FALSE(s.Info().EnableRetrieveMissingEvents);
  uint32_t again = 0;
  // The return value is 0 although no upload starts; the next check tells the difference, because
  // a first sync would have set HandleLiveEvents to false.
  EXPECT_EQ(s.P().NXGetAllNewBufferEvents(&s.Info(), again), 0);
  EXPECT_TRUE(s.Info().HandleLiveEvents);  // no first sync went out
}

// A first sync the panel refuses: nothing is read and live events go on.
TEST_F(RecordBasedEvents, V2FailedFirstSyncReadsNothingAndRestartsLiveEvents) {
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V2);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 3);
  peers::PanelReply refused;
  // The top bit is set, so as an int32_t the result is negative.
  refused.result = static_cast<int32_t>(0x82030001);
  s.sim->Panel().Script("TNXPID0003_FirstSyncExMessage", refused);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), job, &s.Info().BufferEventRangeList), 0);
  // Live events are paused as soon as the sync is sent, which gives the Pump below a real change
  // to wait for.
  EXPECT_FALSE(s.Info().HandleLiveEvents);
  ASSERT_TRUE(s.Pump([&] { return s.Info().HandleLiveEvents; }));
  EXPECT_TRUE(Sent<netmsg::TNXPID0003_BufferEvent_V2_Message>(s).empty());
  // A refused sync must not look like an answer without new events, which is what the
  // acknowledgement stands for.
  EXPECT_EQ(fake_.acknowledged, 0);
}

// Cancelling while a request is open: the store's range was read, the panel's is still on
// its way.
TEST_F(RecordBasedEvents, CancelMidUploadCancelsTheOpenJobsAndFinishes) {
  // Bank 1's gap of 3 and 4 gives the first request, bank 0's 1 to 8 the second. Bank 1 gets no
  // further request, because the store already holds its highest id, 5.
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V2);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 8);
  s.sim->SetEventBuffer(1, 1, 5);
  fake_.buffered[1] = {1, 2, 5};
  fake_.storedRanges.push_back({3, 4, 1});
  peers::PanelReply held;
  // The first request is answered at once and the delay applies from the second on, so exactly one
  // job is open when the upload is cancelled.
  held.answered = 1;
  held.delay = std::chrono::seconds(30);  // the second request is still open when cancelled
  s.sim->Panel().Script("TNXPID0003_BufferEvent_V2_Message", held);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V2, options));
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetFirstSyncEvent(&s.Info(), job, &s.Info().BufferEventRangeList), 0);
  ASSERT_TRUE(s.Pump([&] { return s.uploadEnds > 0; }));
  EXPECT_EQ(Sorted(fake_.buffered[1]), (Ids{1, 2, 3, 4, 5}));
  ASSERT_EQ(s.Info().BufferEventProgress.NXBufferEventJobIDList.Count(), 1);
  // Copied before the cancellation, which empties the list, so that the cancelled job can be
  // compared with it.
  const Ids open = {static_cast<uint32_t>(s.Info().BufferEventProgress.NXBufferEventJobIDList[0])};
  EXPECT_EQ(fake_.finished, 0);
  // 2 events from the store's gap plus 8 from bank 0.
  EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 10u);
  EXPECT_EQ(s.P().NXCancelBufferEventUpload(&s.Info()), 0);
  EXPECT_EQ(fake_.cancelled, open);
  // The total comes down from 10 to the 2 events that arrived, so the progress reads as complete
  // and not as stuck at 2 of 10.
  EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 2u);
  EXPECT_EQ(s.Info().BufferEventProgress.EventCount(), 2u);
  EXPECT_EQ(s.Info().BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_FALSE(s.Info().UploadingBufferedEventsBank[0]);
  EXPECT_EQ(fake_.finished, 1);
}

// ---------------------------------------------------------------------------------------
// Version 1

TEST_F(RecordBasedEvents, V1AsksFromTheIdBeforeTheFirstNewOne) {
  // The store ends at 4, so the first new event is 5, yet the request carries 4 as its lower id.
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V1);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 10);
  fake_.buffered[0] = Range(1, 4);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V1, options));
  uint32_t job = 0;
  ASSERT_GE(s.P().NXGetAllNewBufferEvents(&s.Info(), job), 0);
  ASSERT_TRUE(s.Pump([&] { return fake_.finished > 0; }));
  const auto reads = Sent<netmsg::TNXPID0003_BufferEvent_V1_Message>(s);
  ASSERT_EQ(reads.size(), 1u);
  const auto& read = static_cast<const netmsg::TNXPID0003_BufferEvent_V1_Message&>(*reads[0]);
  EXPECT_EQ(read.LowerID, 4u);  // a start of 5
  EXPECT_EQ(read.UpperID, 10u);
  // The low four bits are set: the one request names four banks by mask, where version 2 sends a
  // request per bank and range.
  EXPECT_EQ(read.Banks.Bits, 0x0F);
  // Unsorted and without duplicates: although the request says 4, event 4 does not reach the store
  // a second time.
  EXPECT_EQ(fake_.buffered[0], Range(1, 10));
  EXPECT_EQ(fake_.finished, 1);
}

// ---------------------------------------------------------------------------------------
// WQ1550

TEST_F(RecordBasedEvents, WQ1550FixedCountReadsTheLastEventsOfItsWindow) {
  // A count of 50 on a buffer ending at 1000 starts at 1000 - 50 + 1 = 951. A count of 300 does
  // not give the last 300 but the whole buffer from 1.
  struct Case {
    int32_t count;
    uint32_t lower;
  };
  for (const Case& c : {Case{50, 951}, Case{300, 1}}) {
    SCOPED_TRACE(c.count);
    Session s(fake_);
    // The fake outlives the session of each round. Ids from the first round would spoil the second
    // comparison, and a finished count left at 1 would end the Pump before anything was read.
    fake_.buffered.clear();
    fake_.finished = 0;
    peers::RecordPanelSimOptions options = Options(Family::WQ);
    s.sim = std::make_unique<peers::RecordPanelSim>(options);
    s.sim->SetEventBuffer(1, 1, 1000);
    s.sim->SetChunkSize(100);
    ASSERT_NO_FATAL_FAILURE(Open(s, Family::WQ, options));
    uint32_t job = 0;
    ASSERT_EQ(s.P().NXGetFixedNumberOfEvents(&s.Info(), c.count, 0, job), 0);
    ASSERT_TRUE(s.Pump([&] { return fake_.finished > 0; }));
    const auto reads = Sent<netmsg::TNXPID0020_Message_RequestBuffered>(s);
    ASSERT_EQ(reads.size(), 1u);
    const auto& read = static_cast<const netmsg::TNXPID0020_Message_RequestBuffered&>(*reads[0]);
    ASSERT_EQ(read.Banks.Count(), 1);
    EXPECT_EQ(read.Banks.Items(0)->BankLowerID, c.lower);
    EXPECT_EQ(read.Banks.Items(0)->BankUpperID, 1000u);
    EXPECT_EQ(fake_.buffered[1], Range(c.lower, 1000));
    // 1000 - 951 + 1 = 50 for the first case and 1000 for the second.
    EXPECT_EQ(s.Info().BufferEventProgress.TotalEvent, 1000 - c.lower + 1);
    EXPECT_FALSE(s.Info().UploadingBufferedEventsBank[0]);
    EXPECT_GE(fake_.ramQueries, 1);
  }
}

// Live events: a registration of the monitoring start turns monitoring on, the reports reach
// the store while live events are handled, a refused registration turns monitoring off.
TEST_F(RecordBasedEvents, WQ1550LiveRegistrationAndReports) {
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::WQ);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::WQ, options));
  uint32_t start = NewJobID();
  // The id is stored in the panel information before the request goes out; the answer is
  // recognised as the monitoring start by that id.
  s.Info().MonitoringStartJobID = start;
  ASSERT_GE(s.P().NXRegisterLiveEvent(&s.Info(), start, netmsg::TNXEventGroup{netmsg::TNXEventType::eg_Security}, true),
            0);
  ASSERT_TRUE(s.Pump([&] { return s.Info().MonitoringEnabled; }));
  const auto registrations = Sent<netmsg::TNXPID0020_Message_RegisterLiveEvents>(s);
  ASSERT_EQ(registrations.size(), 1u);
  const auto& banks = static_cast<const netmsg::TNXPID0020_Message_RegisterLiveEvents&>(*registrations[0]).Banks;
  ASSERT_EQ(banks.Count(), 1);
  EXPECT_EQ(banks.Items(0)->BankID, 1);
  EXPECT_EQ(banks.Items(0)->BankAction, 1);

  ASSERT_TRUE(s.sim->Panel().SendLiveReports(5, 200, 101));
  ASSERT_TRUE(s.Pump([&] { return fake_.live.size() >= 5; }));
  // Five reports starting at id 101; their ids land in live, not in a bank of buffered.
  EXPECT_EQ(fake_.live, Range(101, 105));
  EXPECT_EQ(s.P().NXMonitoringStop(&s.Info(), netmsg::TNXEventGroup{}), E_FAIL);

  peers::PanelReply refused;
  refused.result = static_cast<int32_t>(0x82200001);
  s.sim->Panel().Script("TNXPID0020_Message_RegisterLiveEvents", refused);
  // A fresh id, stored again as the monitoring start, so that the refusal is taken for the start's
  // own answer.
  uint32_t again = NewJobID();
  s.Info().MonitoringStartJobID = again;
  ASSERT_GE(s.P().NXRegisterLiveEvent(&s.Info(), again, netmsg::TNXEventGroup{netmsg::TNXEventType::eg_Security}, true),
            0);
  // Monitoring is still on from the first registration, so this wait can end only once the refusal
  // has been handled.
  ASSERT_TRUE(s.Pump([&] { return !s.Info().MonitoringEnabled; }));
}

// The automatic operation: the last 100 events, then (marker 56) the whole programming, then
// (marker 55) the job finished with the connection kept.
TEST_F(RecordBasedEvents, WQ1550AutomaticOperationReadsEventsThenProgramming) {
  // Both rounds run the same tasks and differ in the ending alone: finished with the connection
  // kept, or an automatic disconnection.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close);
    fake_.buffered.clear();
    fake_.jobsFinished = fake_.automaticDisconnections = 0;
    Session s(fake_);
    peers::RecordPanelSimOptions options = Options(Family::WQ);
    s.sim = std::make_unique<peers::RecordPanelSim>(options);
    s.sim->SetEventBuffer(1, 1, 400);
    s.sim->SetChunkSize(50);
    ASSERT_NO_FATAL_FAILURE(Open(s, Family::WQ, options));
    s.Info().FAutomaticMode = amBatch;
    s.Info().AutoMaticJobeCloseConnection = close;
    // E_FAIL does not mean that nothing was started here: the events and the programming both
    // follow, as the checks below show.
    EXPECT_EQ(s.P().NXPrepareAutomaticOperations(&s.Info(), TScheduleEventType::et_Last100Events,
                                                 TScheduleProgrammingType::pt_PanelToPc),
              E_FAIL);
    // Waits for either ending, so a wrong one shows up in the two counts at the end and not as a
    // timeout.
    ASSERT_TRUE(s.Pump([&] { return fake_.jobsFinished > 0 || fake_.automaticDisconnections > 0; }));
    // The last 100 of 400 start at 400 - 100 + 1 = 301. The 50-event chunks make the answer arrive
    // in two parts.
    EXPECT_EQ(fake_.buffered[1], Range(301, 400));
    // The task stays at programming after the end, which shows that the second stage was reached
    // and not just the events.
    EXPECT_EQ(s.Info().CurrentAutomaticTask, TCurrentAutomaticTask::caoProg);
    EXPECT_GT(s.sim->Panel().Count("TNXPID0007_ReadMessage"), 10u);  // the whole programming
    EXPECT_EQ(fake_.jobsFinished, close ? 0 : 1);
    EXPECT_EQ(fake_.automaticDisconnections, close ? 1 : 0);
  }
}

// Version 1's event task of an automatic operation asks from the store's highest id; with no
// programming task the end of the events disconnects.
TEST_F(RecordBasedEvents, V1AutomaticNewEventsAskFromTheStoresHighestId) {
  // The store ends at 4 and the panel at 10, so the operation must fetch 5 to 10 before it
  // disconnects.
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::V1);
  s.sim = std::make_unique<peers::RecordPanelSim>(options);
  s.sim->SetEventBuffer(0, 1, 10);
  fake_.buffered[0] = Range(1, 4);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::V1, options));
  s.Info().FAutomaticMode = amBatch;
  EXPECT_EQ(s.P().NXPrepareAutomaticOperations(&s.Info(), TScheduleEventType::et_NewEventsOnly,
                                               TScheduleProgrammingType::pt_None),
            E_FAIL);
  ASSERT_TRUE(s.Pump([&] { return fake_.automaticDisconnections > 0; }));
  const auto syncs = Sent<netmsg::TNXPID0003_FirstSyncMessage>(s);
  ASSERT_EQ(syncs.size(), 1u);
  // The first sync already carries the store's highest id as its lower id, 4 and not 5.
  EXPECT_EQ(static_cast<const netmsg::TNXPID0003_FirstSyncMessage&>(*syncs[0]).BankParams.LowerID, 4u);
  EXPECT_EQ(fake_.buffered[0], Range(1, 10));
}

// ---------------------------------------------------------------------------------------
// GPRS call-back and receiver registration

uint16_t FreePort() {
  // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
  // then tells which it was. The socket is closed before returning so that the listening link can
  // bind the port itself.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), n);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Here the site listens and the panel calls, so Open does not fit; Listen prepares a session up to
// the point where the call-back request can be sent.
class RecordBasedCallBack : public RecordBasedEvents {
 protected:
  // A WQ1550 site waiting for its panel's call on a listening link; the call-back server is
  // the simulated panel's server face.
  void Listen(Session& s, bool Refuse) {
    s.sim = std::make_unique<peers::RecordPanelSim>(Options(Family::WQ));
    uint16_t server = 0;
    std::string error;
    ASSERT_TRUE(s.sim->ListenCallBackServer(&server, &error)) << error;
    // Set after the server is listening, because its port is still needed for the connection
    // parameters.
    if (Refuse) s.sim->RefuseCallBackServer();
    s.site = std::make_unique<RecordSite>(fake_, 45397, "call-back");
    fake_.site = s.site->site.get();
    TPanelInfo& info = s.Info();
    info.SelectedConnectionType = TConnectionType::ctAutomaticGPRSCallBack;
    // Two addresses are in play: Address and Port are the server that takes the request,
    // CallBackAddress and CallBackPort are where the site's own link listens for the panel.
    info.ConnectGPRSParams().Address = "127.0.0.1";
    info.ConnectGPRSParams().Port = server;
    info.ConnectGPRSParams().CallBackAddress = "127.0.0.1";
    info.ConnectGPRSParams().CallBackPort = FreePort();
    s.driver = std::make_unique<ConnectionDriver>(*s.site, TSMConnectionSequence::csConnectAndLogin, "installer",
                                                  "4321");
    // The connection steps are not run: they need a panel on the line, and it calls only after the
    // request.
    ASSERT_NO_FATAL_FAILURE(s.driver->Start());
    // Taken after Start, unlike in Open, so notices posted during the start are not replayed by
    // the test's own wait.
    s.cursor = SiteManager().thread().Received().size();
  }
};

TEST_F(RecordBasedCallBack, RequestGoesThroughItsOwnLinkAndThePanelCallsBack) {
  Session s(fake_);
  ASSERT_NO_FATAL_FAILURE(Listen(s, false));
  ASSERT_GE(s.P().NXAutomaticGPRSCallback_ConnectToServer(&s.Info()), 0);
  // The request travels over a second link, listed here by its id while it exists; the listening
  // link is not in this list.
  EXPECT_EQ(s.site->site->ThreadIDList().Count(), 1);
  // The list becomes empty through the handling of the link's notices, so Pump has to run for the
  // request link to be released.
  ASSERT_TRUE(s.Pump([&] { return s.site->site->ThreadIDList().Count() == 0; }));
  const auto requests = s.sim->CallBackRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, "127.0.0.1");
  // The request must name the port the site listens on, not the server's port it was sent to.
  EXPECT_EQ(requests[0].second, s.Info().ConnectGPRSParams().CallBackPort);
  EXPECT_TRUE(s.sim->Panel().WaitForPeer(std::chrono::seconds(30)));  // the panel reached the site's link
  EXPECT_TRUE(s.sim->CallBackServer().WaitForPeerGone(std::chrono::seconds(30)));
}

TEST_F(RecordBasedCallBack, RefusedServerSendsNoRequestAndKeepsTheLinkUntilTheSiteGoes) {
  Session s(fake_);
  ASSERT_NO_FATAL_FAILURE(Listen(s, true));
  ASSERT_GE(s.P().NXAutomaticGPRSCallback_ConnectToServer(&s.Info()), 0);
  ASSERT_EQ(s.site->site->ThreadIDList().Count(), 1);
  // Kept because the link outlives the failed request and has to be destroyed by its id below.
  const auto link = static_cast<uint32_t>(s.site->site->ThreadIDList()[0]);
  // The four pushes complete; the socket's (tag 58) failed.
  int completions = 0;
  const uintptr_t id = s.site->Id();
  // Not done with Pump, since the test has to count the completions and check what
  // NXHandleMsgCompleted returns for each of the four.
  while (completions < 4) {
    const long at = SiteManager().thread().WaitForMatch(s.cursor, [&](const platform::ThreadMessage& x) {
      return x.wParam == id && x.message == em::kRequestResult;
    });
    ASSERT_GE(at, 0);
    s.cursor = static_cast<size_t>(at) + 1;
    const platform::ThreadMessage m = SiteManager().thread().Received()[static_cast<size_t>(at)];
    TMessage message{m.message, m.wParam, m.lParam, 0};
    EXPECT_FALSE(s.P().NXHandleMsgCompleted(message));
    ++completions;
  }
  // Checked after all four completions, when nothing is left that could still carry a request to
  // the server.
  EXPECT_TRUE(s.sim->CallBackRequests().empty());
  EXPECT_EQ(s.site->site->ThreadIDList().Count(), 1);
  // The site going frees it.
  EXPECT_EQ(GetCommunicationManager()->DestroyComLinkEx(s.site->site.get(), link), 0);
}

TEST_F(RecordBasedEvents, SMSRegistrationWritesItsRecordAndForcesTheReceiver) {
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::WQ);
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::WQ, options));
  ASSERT_GE(s.P().NXSMSRegisterCommand(&s.Info(), 1), 0);
  EXPECT_EQ(fake_.smsSent, 1);
  ASSERT_TRUE(s.Pump([&] { return !s.sim->ForcedReceivers().empty(); }));
  // The command was given 1, and the force carries 3; the record written below has the same
  // number, 3.
  EXPECT_EQ(s.sim->ForcedReceivers(), (std::vector<uint8_t>{3}));
  // The force goes by the pass-through queue, the write by the job queue: either may lead.
  auto seen = [&](auto Match, const char* Class) {
    // Scans all frames again in every round, because the wanted one may have come before the first
    // look or be hidden among others of its class. Waiting for one frame more than now, at most
    // 100 ms, bounds 300 rounds to about 30 seconds.
    for (int round = 0; round < 300; ++round) {
      for (const peers::PanelFrame& f : s.sim->Panel().Frames())
        if (f.className == Class && Match(*f.message)) return true;
      s.sim->Panel().WaitForFrames(Class, s.sim->Panel().Count(Class) + 1, std::chrono::milliseconds(100));
    }
    return false;
  };
  // Matching on type and number is needed because a class name alone does not single out the
  // registration's record.
  EXPECT_TRUE(seen(
      [](const netmsg::TNXCustomMessage& m) {
        const auto& w = static_cast<const netmsg::TNXPID0007_WriteMessage&>(m);
        return w.RecordType == 20 && w.RecordNoStart == 3;
      },
      "TNXPID0007_WriteMessage"));
  // Record type 20 is also read, and any read of that type satisfies this check.
  EXPECT_TRUE(seen(
      [](const netmsg::TNXCustomMessage& m) {
        return static_cast<const netmsg::TNXPID0007_ReadMessage&>(m).RecordType == 20;
      },
      "TNXPID0007_ReadMessage"));
  // 0 is not a valid argument: it is refused with E_FAIL.
  EXPECT_EQ(s.P().ForceReceiverRegister(0), E_FAIL);
}

TEST_F(RecordBasedEvents, RegistrationNeedsCompatibilityThree) {
  Session s(fake_);
  peers::RecordPanelSimOptions options = Options(Family::WQ);
  // Has to be set before Open, which builds the simulated panel from these options.
  options.compatibilityId = 2;
  ASSERT_NO_FATAL_FAILURE(Open(s, Family::WQ, options));
  EXPECT_EQ(s.P().NXSMSRegisterCommand(&s.Info(), 1), E_FAIL);
  EXPECT_EQ(s.P().NXIPRRegisterCommand(&s.Info(), 1, 0), E_FAIL);
  // The refusal comes before the notice to the site manager, so a caller is not told of a request
  // that was not sent.
  EXPECT_EQ(fake_.smsSent, 0);
}

}  // namespace

}  // namespace comm::record_based_test::events_test

namespace comm::record_based_test::events_test {

namespace {

// The first-sync answers by themselves, on a site without a link (the requests fail to leave;
// what counts is what the answer makes of the ranges and the totals).
class FirstSyncAnswers : public EventsTest {};

// One bank as the panel describes it. The count is separate from the ids because an empty bank can
// have equal ids (5 and 5) or a lower id above the upper one (11 and 10); the count of 0 is what
// marks it.
struct BankAnswer {
  uint8_t bank;
  uint32_t lower, upper, count;
};

// One row of the table: the state before the answer (wq, fixed, stored), the answer itself, and
// what the panel information must hold afterwards.
struct AnswerCase {
  const char* name;
  bool wq;
  uint32_t fixed;  // the WQ1550's window from its first sync (0: none)
  std::vector<TBufferedEventObjectRange> stored;
  std::vector<BankAnswer> answer;
  std::vector<std::pair<int32_t, int32_t>> ranges;  // low and high ids read, in order
  uint32_t total;
  int acknowledged;
};

TEST_F(FirstSyncAnswers, RangesAndTotalsFollowTheAnswerTheStoreAndTheWindow) {
  // The fake's store holds no events here, so new ranges start from the panel's lower id. A stored
  // 5 to 20 reaches past the panel's 10 and stands alone, 20 - 5 + 1 = 16 events; a stored 7 to 9
  // is followed by both banks, 3 + 10 + 2 = 15.
  const AnswerCase cases[] = {
      {"v2 nothing new", false, 0, {}, {{0, 1, 1, 0}, {1, 5, 5, 0}}, {}, 0, 1},
      {"v2 store ends above the panel", false, 0, {{5, 20, 0}}, {{0, 1, 10, 10}}, {{5, 20}}, 16, 0},
      {"v2 store and two banks", false, 0, {{7, 9, 1}}, {{0, 1, 10, 10}, {2, 3, 4, 2}}, {{7, 9}, {1, 10}, {3, 4}}, 15,
       0},
      {"wq last 50 of 1000", true, 50, {}, {{1, 1, 1000, 1000}}, {{951, 1000}}, 50, 0},
      {"wq window of 256 reads all", true, 256, {}, {{1, 1, 1000, 1000}}, {{1, 1000}}, 1000, 0},
      {"wq last 50 of 30", true, 50, {}, {{1, 1, 30, 30}}, {{0, 30}}, 31, 0},
      {"wq nothing new", true, 0, {}, {{1, 11, 10, 0}}, {}, 0, 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.acknowledged = 0;
    fake_.storedRanges = c.stored;
    RecordSite site(fake_, c.wq ? 45397 : 173, "answers");
    if (!c.wq) {
      ASSERT_EQ(site.site->BaseSiteManager()->SwitchCOMProtocol(), 0);
    }
    fake_.site = site.site.get();
    // The field serves twice: before the answer it holds the WQ1550's requested window, afterwards
    // the number of events to read. With 50 set and a bank of 1 to 1000 the range becomes 951 to
    // 1000 and the total 50.
    site.info.BufferEventProgress.TotalEvent = c.fixed;
    std::unique_ptr<netmsg::TNXCustomMessage> answer;
    if (c.wq) {
      auto zero = std::make_unique<netmsg::TNXPID0020_Message_FirstSyncZero>();
      for (const BankAnswer& b : c.answer) {
        netmsg::TNXPID0020_Message_BankInfo_Item& item = zero->Banks.Add();
        item.BankID = b.bank;
        item.BankLowerID = b.lower;
        item.BankUpperID = b.upper;
        item.BankEventCount = b.count;
      }
      answer = std::move(zero);
    } else {
      auto ex = std::make_unique<netmsg::TNXPID0003_FirstSyncExMessage>();
      for (const BankAnswer& b : c.answer) {
        auto info = std::make_unique<netmsg::TNXPID0003_BankInfo>(b.bank, b.lower, b.upper);
        // The constructor takes bank and ids, not the count. It is filled in before the move,
        // after which info no longer owns the object.
        info->Count = b.count;
        ex->BankList.Add(std::move(info));
      }
      answer = std::move(ex);
    }
    // Cleared by hand, as a first sync would have done, so the last check shows that handling the
    // answer turned live events on again.
    site.info.HandleLiveEvents = false;
    site.P().NXProcess_FirstSyncAnswer(1, answer.get());
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // The ranges can be read back after the call because no request left the site, so no upload
    // has used them up.
    for (int i = 0; i < site.info.BufferEventRangeList.Count(); ++i) {
      const TBufferedEventObjectRange* r = site.info.BufferEventRangeList.GetItem(i);
      ranges.emplace_back(r->EventLowID, r->EventHighID);
    }
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(site.info.BufferEventProgress.TotalEvent, c.total);
    EXPECT_EQ(fake_.acknowledged, c.acknowledged);
    EXPECT_TRUE(site.info.HandleLiveEvents);
  }
  fake_.storedRanges.clear();
}

// Version 1: an answer whose lower and upper ids are equal asks nothing; a count of 0 is
// still acknowledged.
TEST_F(FirstSyncAnswers, V1EqualIdsAskNothing) {
  // One site serves both rounds; each answer overwrites the total of the one before, so the order
  // of the counts does not matter.
  RecordSite site(fake_, 173, "answers");
  fake_.site = site.site.get();
  for (uint32_t count : {0u, 1u}) {
    SCOPED_TRACE(count);
    fake_.acknowledged = 0;
    netmsg::TNXPID0003_FirstSyncMessage first;
    first.BankParams.LowerID = 5;
    first.BankParams.UpperID = 5;
    first.BankParams.Count = count;
    site.P().NXProcess_FirstSyncAnswer(1, &first);
    // Even a count of 1 with ids 5 and 5 starts no job. The total still becomes 1, and no
    // acknowledgement follows.
    EXPECT_EQ(site.info.BufferEventProgress.NXBufferEventJobIDList.Count(), 0);
    EXPECT_EQ(site.info.BufferEventProgress.TotalEvent, count);
    EXPECT_EQ(fake_.acknowledged, count == 0 ? 1 : 0);
  }
}

}  // namespace

}  // namespace comm::record_based_test::events_test
