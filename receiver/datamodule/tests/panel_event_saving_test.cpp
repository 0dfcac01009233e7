// Panel events delivered by the site manager: a fake site manager raises its events as the
// real one does (aResult false before each call) on a data module with a real database
// file, its panel-event tables and its save-event thread on a real main loop. Rows are read
// back from each panel's table; the record-type streams from table PanelRecord.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/events/custom_event.h"
#include "comm/events/event_list.h"
#include "foundation/keypad_charsets.h"
#include "foundation/language_manager.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/panel_event_details.h"
#include "receiver/datamodule/panel_event_saving.h"
#include "receiver/datamodule/panel_event_slots.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/panel_label_source.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_callbacks.h"
#include "receiver/datamodule/testing/fake_panel_model.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/eventtexts/panel_event_texts.h"

namespace panel_event_saving_test {

using namespace receiver;
using foundation::AnsiString;
namespace fs = std::filesystem;

using fake_panel_model::TFakePanelModel;

// The site manager: raises its events the way the real one does and hears of saved events.
class TFakeSiteManager : public ISiteManager, public IPanelLabelSource {
 public:
  // Empty until the fixture connects the callbacks. The raising methods below test each handler
  // first, so a disconnected one gives false instead of a failed call.
  TSiteManagerEvents Events;
  struct TNotified {
    int64_t RowID;
    uint32_t EventID;
    bool Buffered;
  };
  std::vector<TNotified> Notified;

  void DeletePanelFromSite(int32_t) override {}
  // Copies the numbers out instead of keeping the reference, so the tests can look at them
  // whatever becomes of the event. The order of the list is the order of the notifications.
  void NotifyNewEventSavedToDatabase(int64_t EventID, comm::TNXCustomEvent& Event) override {
    Notified.push_back({EventID, Event.EventID, Event.Buffered});
  }
  IPanelLabelSource* PanelLabels() override { return this; }

  bool NewGroup(TAccountGroup& Group) {
    bool result = false;
    if (Events.OnNewGroup) Events.OnNewGroup(this, Group, result);
    return result;
  }
  bool GetAccount(int32_t ItemNo, TAccount& Account) {
    bool result = false;
    if (Events.OnGetAccount) Events.OnGetAccount(this, ItemNo, &Account, result);
    return result;
  }
  bool GetPanelInfo(TAccount& Account, TPanelInfo& Info) {
    bool result = false;
    if (Events.OnGetPanelInfo) Events.OnGetPanelInfo(this, &Account, &Info, result);
    return result;
  }
  // The handler has to be done with MS when it returns: Deliver passes a local stream that is gone
  // right afterwards, while the saving happens later on the main loop.
  bool NewEvents(TAccount& Account, foundation::TStream& MS, bool Buffer) {
    bool result = false;
    if (Events.OnNewEvents) Events.OnNewEvents(this, &Account, MS, Buffer, result);
    return result;
  }
  bool GetStream(TObjectInfo& Info, foundation::TStream& MS, uint32_t RecordType) {
    bool result = false;
    if (Events.OnGetRecordTypeStream) Events.OnGetRecordTypeStream(this, &Info, MS, RecordType, result);
    return result;
  }
  bool SetStream(TObjectInfo& Info, foundation::TStream& MS, uint32_t RecordType) {
    bool result = false;
    if (Events.OnSetRecordTypeStream) Events.OnSetRecordTypeStream(this, &Info, MS, RecordType, result);
    return result;
  }

  // Labels: zones as keypad LCD bytes, everything else numbered in the language code page.
  AnsiString GetLCDZoneLabel(void*, const std::string&, int32_t ItemNo, uint16_t& CodePage) override {
    // Code page 0 marks keypad LCD bytes, as opposed to the numbered labels below, which carry the
    // language's code page.
    CodePage = 0;
    return AnsiString("Z" + std::to_string(ItemNo));
  }
  AnsiString GetLCDAreaLabel(void*, const std::string& D, int32_t N, uint16_t& CodePage) override {
    return Numbered(D, N, CodePage);
  }
  AnsiString GetLCDUserLabel(void*, const std::string& D, int32_t N, uint16_t& CodePage) override {
    return Numbered(D, N, CodePage);
  }
  AnsiString GetLCDDoorLabel(void*, const std::string& D, int32_t N, uint16_t& CodePage) override {
    return Numbered(D, N, CodePage);
  }
  std::string GetUserFirstName(void*, const std::string&, int32_t) override { return "Anna"; }
  std::string GetUserLastName(void*, const std::string&, int32_t) override { return "Berg"; }
  std::string GetKeyswitchLabel(void*, const std::string&, int32_t N) override { return "Key " + std::to_string(N); }
  AnsiString GetPanelSerialNo(void*) override { return AnsiString("PANEL001"); }
  // The cast holds only while the pointer passed in is that of a TPanelInfo.
  uint32_t GetPanelProductID(void* Info) override { return static_cast<TPanelInfo*>(Info)->ProductID; }
  std::optional<TPanelModuleLabel> GetPanelModule(void*, const std::string&) override { return std::nullopt; }
  std::optional<TPanelModuleLabel> GetSelectedAccountModule(const std::string&) override { return std::nullopt; }

 private:
  // Appends the number to the text the caller passed as D: "Area" and 2 give "Area 2".
  static AnsiString Numbered(const std::string& D, int32_t N, uint16_t& CodePage) {
    CodePage = LanguageCodePage();
    return AnsiString(D + " " + std::to_string(N));
  }
};

// One event of a delivery.
struct TEv {
  // The defaults let a case name just id, group and subgroup, as in {12, 0, 6}; an empty label or
  // serial means the event gets no such parameter.
  TEv(uint32_t i, uint16_t g, uint16_t s, uint16_t a = 0, int32_t o = 0, std::string l = "", std::string n = "")
      : id(i), group(g), sub(s), area(a), offset(o), label(std::move(l)), serial(std::move(n)) {}
  uint32_t id;
  uint16_t group, sub;
  uint16_t area;
  // In seconds: 3600 moves the displayed time by 1/24 of a day.
  int32_t offset;
  std::string label;   // parameter 82: one character per LCD byte
  std::string serial;  // parameter 80
};

// Days with the time as fraction, so .25 is a quarter of a day. The value is exact in binary,
// which keeps the comparisons of the stored time simple.
constexpr double kPanelTime = 46000.25;  // 6:00 in the morning

// Writes the events as a streamed list, the form in which the site manager hands them over. The
// fields not taken from TEv are the same for each event, so tests tell the rows apart by EventID.
foundation::TMemoryStream Delivery(const std::vector<TEv>& events, bool buffered) {
  comm::TNXEventList list;
  for (const TEv& e : events) {
    auto event = std::make_unique<comm::TNXCustomEvent>();
    event->EventID = e.id;
    event->GroupID = e.group;
    event->SubGroupID = e.sub;
    event->AreaNo = e.area;
    event->TimeOffset = e.offset;
    event->DateTime = kPanelTime;
    // The flag is carried in each event as well as in the call; Deliver passes the same value for
    // both.
    event->Buffered = buffered;
    event->Bank = 2;
    event->ReportTime = 7;
    event->SpecialOptions = 3;
    event->ReportedTo = {1, 2, 3, 4, 5, 6, 7};
    // The length is given so that exactly three bytes are written, which the stored EventRawData
    // must equal.
    event->RawData().Write("\x01\x02\x03", 3);
    if (!e.label.empty()) {
      auto p = std::make_unique<comm::TNXParamString>();
      p->ParamType = 82;
      p->Text = e.label;
      event->ParamList().Add(std::move(p));
    }
    if (!e.serial.empty()) {
      auto p = std::make_unique<comm::TNXParamSerialNo>();
      p->ParamType = 80;
      p->SerialNo = e.serial;
      event->ParamList().Add(std::move(p));
    }
    list.Add(std::move(event));
  }
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  return stream;
}

class PanelEventSaving : public ::testing::Test {
 protected:
  // The order counts: the tables are open before the data module gets the database, and the event
  // tables and save thread are connected before DataModuleCreate. The callbacks come after it, so
  // no delivery can arrive at a half-built module.
  void SetUp() override {
    comm::RegisterCommEventClasses();
    root_ = test_installation::MakeTestInstallation("dm_panel_saving");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    // The code page is global to the process; it is kept here and put back in TearDown so that
    // other tests do not inherit 1252.
    savedCodePage_ = foundation::CurrentCodePage;
    foundation::CurrentCodePage = 1252;
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    ConnectPanelEventTables(*dm_);
    ConnectSaveEventThread(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->SiteManager = &sites_;
    dm_->Events.OnRefreshEventGrid = [this](TDMHalvionReceiver&) { ++refreshes_; };
    callbacks_ = std::make_unique<TSiteManagerCallbacks>(*dm_);
    callbacks_->Connect(sites_.Events);
    // The one panel with a loaded model, which makes the event's own label count as LCD bytes. The
    // next two take the paths without a model, and the fourth has a product of none of the three
    // families.
    Panel(y43_, 1, 42014, "RT1630", &model_);
    Panel(wq_, 2, 45397, "WQ1550", nullptr);
    Panel(ola_, 3, 41216, "OLA46", nullptr);
    ola_.Location = "Hall";
    Panel(other_, 4, 48, "WQ_1510", nullptr);
  }
  // Takes things down against the direction of use: handlers first, since they lead into the data
  // module, then the module, which holds a pointer to db_, then the tables. The directory goes
  // last, when its files are closed.
  void TearDown() override {
    TSiteManagerCallbacks::Disconnect(sites_.Events);
    dm_.reset();
    db_.CloseAllTables();
    foundation::CurrentCodePage = savedCodePage_;
    fs::remove_all(root_);
  }
  void Panel(TPanelInfo& info, int32_t item, uint16_t product, const std::string& name, panel::THalvion_Panel* model) {
    info.ItemNo = item;
    info.ProductID = product;
    info.Name = name;
    // A fresh GUID gives each panel a table name of its own, so rows of different panels cannot
    // mix.
    info.Guid = platform::CreateGuid();
    info.LinkedObject = model;
    // Keeps account and panel numbers distinct: item 1 belongs to account 101, and a mix-up of the
    // two columns would show.
    info.OwnerAccount()->ItemNo = 100 + item;
  }
  TAccount& AccountOf(const TPanelInfo& info) {
    if (TAccount* account = info.OwnerAccount()) return *account;
    throw std::logic_error("no account");
  }
  // Returns once the delivery is handed over; no row need exist yet. Tests run the main loop
  // through WaitFor, or stop the module, before they count rows.
  void Deliver(const TPanelInfo& info, const std::vector<TEv>& events, bool buffered) {
    foundation::TMemoryStream stream = Delivery(events, buffered);
    sites_.NewEvents(AccountOf(info), stream, buffered);
  }
  std::string Table(const TPanelInfo& info) { return QuoteIdentifier(PanelEventTableName(info.Guid)); }
  // A panel without a table counts as 0 rows, so this can be polled before the first save has
  // created the table.
  int64_t Rows(const TPanelInfo& info) {
    if (!db_.Connection().TableExists(PanelEventTableName(info.Guid))) return 0;
    return std::stoll(db_.Connection().QueryText("SELECT count(*) FROM " + Table(info)).value());
  }
  // The rows of the panel in the order they were written.
  std::vector<TPanelEventRow> RowsOf(const TPanelInfo& info) {
    if (!db_.Connection().TableExists(PanelEventTableName(info.Guid))) return {};
    TPanelEventRows rows(db_.Connection(), info.Guid);
    TPanelEventFilter filter;
    filter.Descending = false;
    return rows.Select(filter);
  }
  // Runs the main loop on the test's thread, which the save thread needs in order to hand over its
  // work. It gives up after its limit and returns false, so the result has to be asserted.
  bool WaitFor(const std::function<bool()>& done) { return loop_.RunUntil(done, 10000); }

  fs::path root_;
  platform::MainLoop loop_;
  // Bound to loop_, which must be declared before it.
  TLoopMainThread main_{loop_};
  TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  TFakeSiteManager sites_;
  std::unique_ptr<TSiteManagerCallbacks> callbacks_;
  TFakePanelModel model_;
  // Declared ahead of the references below, which are initialised from these accounts in the order
  // of declaration.
  TAccount y43Account_, wqAccount_, olaAccount_, otherAccount_;
  TPanelInfo& y43_ = *y43Account_.PanelInfo();
  TPanelInfo& wq_ = *wqAccount_.PanelInfo();
  TPanelInfo& ola_ = *olaAccount_.PanelInfo();
  TPanelInfo& other_ = *otherAccount_.PanelInfo();
  int refreshes_ = 0;
  uint16_t savedCodePage_ = 1252;
};

std::string Bytes(const AnsiString& text) { return text.str(); }

TEST_F(PanelEventSaving, LiveAndBufferedDeliveriesOfTheThreeFamiliesReachEachPanelsTable) {
  // Matches the buffered events delivered below, one for y43_ and two for ola_; reaching this
  // total is what triggers the single refresh.
  dm_->TotalBufferedCount = 3;
  Deliver(y43_, {{11, 0, 5, 1, 0, "Kitchen\u00FC", "12345678"}, {12, 0, 6}}, false);
  Deliver(wq_, {{21, 0, 5}}, false);
  Deliver(ola_, {{31, 0, 1, 0, 3600}}, false);
  Deliver(y43_, {{13, 0, 7}}, true);
  Deliver(ola_, {{32, 0, 2}, {33, 0, 3}}, true);
  // Counts rows in the database, which can be there before the notifications are; the next wait
  // covers those.
  ASSERT_TRUE(WaitFor([&] { return Rows(y43_) == 3 && Rows(wq_) == 1 && Rows(ola_) == 3; }));
  // The site manager and the window hear of a row once its commit is reported back.
  ASSERT_TRUE(dm_->WaitForStoredEvents());

  const std::vector<TPanelEventRow> y43 = RowsOf(y43_);
  ASSERT_EQ(y43.size(), 3u);
  const TPanelEventRow& first = y43[0];
  // Filled by the text function as a second result and reused by the later calls, so it is valid
  // only for the latest one.
  TPanelEventNumbers numbers;
  EXPECT_EQ(first.EventName, Y43EventToText(0, 5, numbers));
  EXPECT_EQ(first.EventGroup, numbers.EventGroup);
  EXPECT_EQ(first.EventType1, numbers.EventType1);
  EXPECT_EQ(first.EventNameID, 11);
  EXPECT_EQ(first.AccountNo, 101);
  EXPECT_EQ(first.FK_PanelItemNo, 1);
  EXPECT_EQ(first.EventStatus, 0);
  EXPECT_DOUBLE_EQ(first.EventPanelTime, kPanelTime);
  EXPECT_GT(first.EventPCTime, 40000.0);
  EXPECT_DOUBLE_EQ(first.EventTime, 0.25);
  EXPECT_DOUBLE_EQ(first.EventDateTimeDisplayed, kPanelTime);
  EXPECT_FALSE(first.EventBuffered);
  EXPECT_EQ(first.EventBank, 2);
  EXPECT_EQ(first.EventReportTime, 7);
  EXPECT_EQ(first.EventSpecialOptions, 3);
  EXPECT_EQ(first.EventReportedTo, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(first.EventRawData, std::string("\x01\x02\x03", 3));
  // The label of a panel whose model is loaded: the LCD bytes, code page 0 in EventExtra.
  EXPECT_EQ(Bytes(first.EventData[0]), "Kitchen\xFC");
  EXPECT_EQ(Bytes(first.EventData[1]), Bytes(AreaText(2)));  // Y43: AreaNo + 1
  EXPECT_EQ(first.EventTypeNumber1, 5);
  EXPECT_EQ(Bytes(first.EventSerialNo), "12345678");
  TEventCodePages pages;
  pages.ExtraData = first.EventExtra;
  // Unpacks the code pages from the stored bytes; before this call the fields hold nothing of the
  // row.
  pages.FromExtraData();
  EXPECT_EQ(pages.DataCodePage[0], 0);
  EXPECT_EQ(pages.NameCodePage, 1252);
  // Never written by the save: null.
  EXPECT_TRUE(first.EventGUID.empty());
  EXPECT_FALSE(first.EventsGUID);
  EXPECT_FALSE(first.EventTimeOffset);
  // Without a label: the zone's LCD label from the site manager; the panel's serial.
  EXPECT_EQ(Bytes(y43[1].EventData[0]), "Z6");
  EXPECT_EQ(Bytes(y43[1].EventSerialNo), "PANEL001");
  EXPECT_TRUE(y43[2].EventBuffered);

  const TPanelEventRow wq = RowsOf(wq_).at(0);
  EXPECT_EQ(wq.EventName, WQ1550EventToText(0, 5, numbers));
  EXPECT_EQ(Bytes(wq.EventData[0]), "Z5");  // no model: the site manager's label

  // The live OLA delivery came third of the live ones; a buffered one was saved before it.
  std::optional<TPanelEventRow> ola;
  // Looked up by event number, because buffered rows of the same panel may come before it.
  for (const TPanelEventRow& row : RowsOf(ola_))
    if (row.EventNameID == 31) ola = row;
  ASSERT_TRUE(ola);
  EXPECT_EQ(ola->EventName, OLAEventToText(0, 1, 0, numbers));
  // 3600 seconds of 86400 are 1/24 of a day. The tolerance of 1e-9 days is about a tenth of a
  // millisecond and absorbs the rounding of the sum.
  EXPECT_NEAR(ola->EventDateTimeDisplayed - ola->EventPanelTime, 1.0 / 24, 1e-9);
  EXPECT_NEAR(ola->EventTime, 0.25 + 1.0 / 24, 1e-9);  // OLA: plus the offset
  // What the details left empty comes from the panel description.
  EXPECT_EQ(Bytes(ola->EventData[0]), "OLA46");
  EXPECT_EQ(Bytes(ola->EventData[2]), "Hall");

  // The site manager hears of the live rows only, with their row ids.
  ASSERT_EQ(sites_.Notified.size(), 4u);
  for (const auto& n : sites_.Notified) EXPECT_FALSE(n.Buffered);
  EXPECT_EQ(sites_.Notified[0].EventID, 11u);
  EXPECT_EQ(sites_.Notified[0].RowID, first.EventID);
  // The last of the three buffered events refreshes the window once.
  EXPECT_EQ(dm_->BufferedCount, 3);
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(dm_->IgnoredEventCount, 0);
}

TEST_F(PanelEventSaving, AnUnknownProductIsSkippedAndAFailureLosesOnlyItsOwnEvent) {
  // The panel's table refuses one event's row.
  ASSERT_NE(dm_->PanelEventTables->GetPanelEventTable(y43_.Guid), nullptr);
  // ABORT fails the one insert with number 666 and leaves the others alone, which stands in for a
  // database error in the middle of a delivery.
  db_.Connection().Execute("CREATE TRIGGER refuse BEFORE INSERT ON " + Table(y43_) +
                           " WHEN NEW.EventNameID = 666 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Deliver(other_, {{1, 0, 5}}, false);
  Deliver(y43_, {{1, 0, 5}, {666, 0, 6}, {3, 0, 7}}, false);
  // A list that breaks off inside its third event: the two read before it are saved.
  foundation::TMemoryStream full = Delivery({{41, 0, 1}, {42, 0, 2}, {43, 0, 3}}, false);
  // Dropping the last 20 bytes ends the data inside event 43, so 41 and 42 can still be read
  // whole.
  foundation::TMemoryStream cut(full.View().substr(0, full.Size() - 20));
  sites_.NewEvents(AccountOf(wq_), cut, false);
  // Live deliveries are saved in order: once a last one is stored, nothing else is to come.
  Deliver(y43_, {}, false);
  // Serves as an end mark: its notification tells that the earlier live deliveries have been dealt
  // with, including those that leave no row to wait for.
  Deliver(y43_, {{99, 0, 9}}, false);
  ASSERT_TRUE(WaitFor([&] { return !sites_.Notified.empty() && sites_.Notified.back().EventID == 99; }));

  std::vector<int32_t> ids;
  for (const TPanelEventRow& row : RowsOf(y43_)) ids.push_back(row.EventNameID);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 99}));
  ids.clear();
  for (const TPanelEventRow& row : RowsOf(wq_)) ids.push_back(row.EventNameID);
  EXPECT_EQ(ids, (std::vector<int32_t>{41, 42}));
  // An unknown product does not even get a table.
  EXPECT_FALSE(db_.Connection().TableExists(PanelEventTableName(other_.Guid)));
  // Counts the refused row alone; neither the skipped product nor the broken-off list adds to it.
  EXPECT_EQ(dm_->SaveEventThread->FailedEvents(), 1u);
  // Events 1, 3 and 99 of one panel and 41 and 42 of the other.
  EXPECT_EQ(sites_.Notified.size(), 5u);
}

TEST_F(PanelEventSaving, EachStepSavesOneLiveThenOneBufferedDelivery) {
  // The main loop does not run yet: the thread holds the first delivery in its hand-over.
  Deliver(y43_, {{1, 0, 1}, {2, 0, 2}}, true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Pending at 0 means the thread has taken the first delivery. Without this wait the ones below
  // could be queued in time to be chosen ahead of it. The deadline keeps a stuck thread from
  // hanging the test.
  while (dm_->SaveEventThread->Pending() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Deliver(y43_, {{3, 0, 3}}, true);
  Deliver(y43_, {{4, 0, 4}}, false);
  Deliver(y43_, {{5, 0, 5}}, false);
  ASSERT_TRUE(WaitFor([&] { return Rows(y43_) == 5; }));
  std::vector<int32_t> order;
  for (const TPanelEventRow& row : RowsOf(y43_)) order.push_back(row.EventNameID);
  // After 1 and 2, the next step takes live 4 and then buffered 3, though 3 was queued earlier;
  // live 5 has to wait for the step after.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 4, 3, 5}));
}

TEST_F(PanelEventSaving, ADeliveryQueuedForAnAccountThatIsThenFreedIsSavedWithItsPanelInfo) {
  auto account = std::make_unique<TAccount>();
  TPanelInfo& info = *account->PanelInfo();
  info.ItemNo = 9;
  info.ProductID = 42014;
  info.Name = "RT1630";
  info.Guid = platform::CreateGuid();
  // A copy, because info dies with the account while the table name is still needed.
  const platform::Guid guid = info.Guid;
  account->ItemNo = 109;
  foundation::TMemoryStream stream = Delivery({{41, 0, 5}, {42, 0, 6}}, false);
  sites_.NewEvents(*account, stream, false);
  // The main loop has not run: nothing of the delivery can have been saved yet.
  account.reset();
  const auto rows = [&] {
    return std::stoll(
        db_.Connection().QueryText("SELECT count(*) FROM " + QuoteIdentifier(PanelEventTableName(guid))).value_or("0"));
  };
  // The table is checked first, so the count is not queried before the table exists.
  ASSERT_TRUE(WaitFor([&] { return db_.Connection().TableExists(PanelEventTableName(guid)) && rows() == 2; }));
  EXPECT_EQ(dm_->SaveEventThread->FailedEvents(), 0u);
}

TEST_F(PanelEventSaving, TheStopSavesTheDeliveriesStillQueued) {
  // Queued while the main loop is busy elsewhere; the stop comes before any is saved.
  for (uint32_t d = 0; d < 4; ++d) {
    // Deliveries 0 and 2 are buffered, 1 and 3 live, so both queues hold work at the stop. The
    // numbers 10 * d + n keep the events distinct.
    Deliver(y43_, {{10 * d + 1, 0, 1}, {10 * d + 2, 0, 2}}, d % 2 == 0);
    Deliver(ola_, {{10 * d + 3, 0, 3}}, false);
  }
  // The main loop is never run in this test, so the rows counted below must have been saved by the
  // stop itself.
  dm_->DataModuleDestroy();
  EXPECT_EQ(dm_->SaveEventThread, nullptr);
  EXPECT_EQ(Rows(y43_), 8);
  EXPECT_EQ(Rows(ola_), 4);
}

TEST_F(PanelEventSaving, SiteManagerAccountsPanelsAndGroups) {
  // Adds an account through the setters that take raw stored bytes, so the conversions to text are
  // tested too. The list takes ownership; the returned pointer stays usable because the list keeps
  // the object.
  auto make = [&](int32_t item, int32_t id, const std::string& model) {
    auto a = std::make_unique<THVXReceiverAccount>();
    a->ItemID = item;
    a->SetAccountID(id);
    // Two digits per byte, where A reads as 0: 12 3A A5 67 gives "12300567".
    foundation::TMemoryStream number(std::string("\x12\x3A\xA5\x67", 4));
    a->SetAccountNo(&number);
    std::string name = model;
    // The model name is handed over as a field of 16 bytes filled up with zeros, which must not
    // show up in the name read back.
    name.resize(16, '\0');
    foundation::TMemoryStream panel(name);
    a->SetAccountPanelInfo(&panel);
    foundation::TMemoryStream address(std::string("\x0A\x00\x00\x05", 4));
    a->SetAccountLastIPAddress(&address);
    a->AccountGUID = platform::CreateGuid();
    a->PanelVersion = 4;
    a->PanelRevision = 0x15;
    a->SetPanelUserCode("1234");
    a->SetPanelIPPort(10001);
    a->SetPanelIPPassword("pw");
    a->SetLanguageID(2);
    THVXReceiverAccount* raw = a.get();
    dm_->HVXReceiverAccountList()->Add(std::move(a));
    return raw;
  };
  THVXReceiverAccount* known = make(7, 3, "RT1630");
  make(8, 4, "NOSUCHPANEL");
  // Present in the list, yet expected as not found below: -1 does not count as an item number.
  make(-1, 5, "RT1630");

  TAccountGroup group;
  EXPECT_TRUE(sites_.NewGroup(group));

  TAccount account;
  EXPECT_FALSE(sites_.GetAccount(7, account));  // filled, and still false
  EXPECT_EQ(account.ItemNo, 7);
  EXPECT_EQ(account.AccountID, 3);
  EXPECT_EQ(account.AccountGuid, known->AccountGUID);
  EXPECT_EQ(account.AccountNumber, "12300567");
  EXPECT_EQ(account.Name, "Account # 12300567");
  EXPECT_EQ(account.Password1, "1234");
  EXPECT_EQ(account.GroupGUID, platform::Guid());
  EXPECT_GT(account.TimeStamp, 40000.0);

  // Item 8 has a model name that is not known, so it is found but gets product 0; 9 is in no
  // account.
  const struct {
    int32_t item;
    bool found;
    uint16_t product;
  } cases[] = {{7, true, 42014}, {8, true, 0}, {9, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    TAccount a;
    a.ItemNo = c.item;
    TPanelInfo info;
    info.Name = "untouched";
    EXPECT_EQ(sites_.GetPanelInfo(a, info), c.found) << c.item;
    if (!c.found) {
      // A failed lookup must leave the caller's description alone, not clear it.
      EXPECT_EQ(info.Name, "untouched");
      TAccount unknown;
      EXPECT_FALSE(sites_.GetAccount(c.item, unknown));
      EXPECT_EQ(unknown.ItemNo, 0) << c.item;
      continue;
    }
    EXPECT_EQ(info.ItemNo, c.item);
    EXPECT_EQ(info.ProductID, c.product) << c.item;
    if (c.item != 7) continue;
    EXPECT_EQ(info.Name, "RT1630");
    EXPECT_EQ(info.Guid, known->AccountGUID);
    EXPECT_EQ(info.Version, 4);
    EXPECT_EQ(info.Revision, 0x15);
    EXPECT_EQ(info.LanguageID(), 2);
    EXPECT_EQ(info.ConnectionOptions, co_AutoReadProgramming | co_AutoReadMonitoring);
    EXPECT_EQ(info.SelectedConnectionType, TConnectionType::ctIPSocket);
    EXPECT_EQ(info.ConnectSocketParams().Address, "10.0.0.5");
    EXPECT_EQ(info.ConnectSocketParams().Port, 10001);
    EXPECT_EQ(info.ConnectQP903Params().Password, "pw");
  }
}

TEST_F(PanelEventSaving, RecordTypeStreamsRoundTripThroughPanelRecord) {
  const auto count = [&] { return std::stoll(db_.Connection().QueryText("SELECT count(*) FROM PanelRecord").value()); };
  foundation::TMemoryStream first(std::string("first stream", 12));
  // Starts with a zero byte, so a stream stored as text would come back cut short; the length
  // counts it.
  foundation::TMemoryStream second(std::string("\x00\x01second", 8));
  EXPECT_TRUE(sites_.SetStream(y43_, first, 5));
  EXPECT_TRUE(sites_.SetStream(y43_, second, 5));  // the same key: one row, the second stream
  EXPECT_TRUE(sites_.SetStream(y43_, first, 6));
  EXPECT_EQ(count(), 2);
  foundation::TMemoryStream back;
  EXPECT_TRUE(sites_.GetStream(y43_, back, 5));
  EXPECT_EQ(back.Bytes(), second.Bytes());
  // Rewound, so the caller can read from the start without seeking.
  EXPECT_EQ(back.Position(), 0);

  // A stored stream of 0 or 1 byte leaves the caller's stream as it was.
  for (const char* stored : {"", "x"}) {
    foundation::TMemoryStream small(stored);
    EXPECT_TRUE(sites_.SetStream(wq_, small, 9));
    foundation::TMemoryStream kept(std::string("kept"));
    EXPECT_TRUE(sites_.GetStream(wq_, kept, 9));
    EXPECT_EQ(kept.Bytes(), "kept");
  }
  // No row; a description that is not a panel's.
  foundation::TMemoryStream none;
  EXPECT_FALSE(sites_.GetStream(ola_, none, 5));
  TObjectInfo module;
  // The same item number as a panel that has a stored stream 5, so the refusal can come only from
  // the kind of description.
  module.ItemNo = y43_.ItemNo;
  EXPECT_FALSE(sites_.GetStream(module, none, 5));
  EXPECT_FALSE(sites_.SetStream(module, first, 7));

  // A table error: the row is rolled back and the error reaches the caller.
  db_.Connection().Execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON PanelRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The key already exists, so this call updates and meets the trigger. The old stream must still
  // be there afterwards.
  EXPECT_THROW(sites_.SetStream(y43_, first, 5), ESQLiteError);
  EXPECT_TRUE(sites_.GetStream(y43_, back, 5));
  EXPECT_EQ(back.Bytes(), second.Bytes());

  // The table closed: nothing is stored.
  db_.CloseAllTables();
  EXPECT_FALSE(sites_.SetStream(y43_, first, 8));
  db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
  // The streams of y43_ under 5 and 6 and that of wq_ under 9, whose two stores share one row; the
  // refused types 7 and 8 left nothing.
  EXPECT_EQ(count(), 3);
}

}  // namespace panel_event_saving_test
