// The event lists over the data module on a temporary database: what each kind of cell
// shows in the main window and in a restored window, the rows at the buffer maximum, the
// date sort, the popup by event kind and operator group, and the restored tab's life.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "forms/event_lists/event_list_texts.h"
#include "forms/event_lists/event_lists.h"
#include "forms/event_lists/restore_events_form.h"
#include "forms/logic/tests/login_fixture.h"
#include "receiver/backup/backup_jobs.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"

namespace event_lists_test {

using forms::TEventLists;
using forms::TEventTree;
using receiver::THVXReceiverEvent;

// An event with its record set as the decoder would (raw data present: it has a record).
std::unique_ptr<THVXReceiverEvent> MakeEvent(receiver::TEventType Type, uint8_t Format, const char* Qualifier,
                                             const char* Code, bool Record = true) {
  // Without Record the Qualifier and Code arguments are ignored: no raw data is set and
  // EventRecord keeps its defaults, which is how the tables below get an event without a record.
  auto e = std::make_unique<THVXReceiverEvent>();
  e->EventType = Type;
  e->EventFormatID = Format;
  if (Record) {
    foundation::TMemoryStream raw(std::string("\x12\x34\x18\x11\x31\x01\x01\x50", 8));
    e->SetEventRawData(&raw);
    // The trouble table expects this number back as the additional info of troubles 1, 4103 and
    // 4135, so the two have to change together.
    e->EventRecord.EventAccountNo = "1234";
    e->EventRecord.EventId = Qualifier;
    e->EventRecord.EventCode = Code;
    e->EventRecord.GroupID = "01";
    e->EventRecord.ZoneUser = "015";
  }
  e->ReceivedFrom = "IP";
  // The status case relies on this value: tesQueued has to read "Received, to be reported".
  e->EventStatus = tesQueued;
  return e;
}

TEST(EventCells, TextsPerFormatAndKindInBothWindows) {
  struct Case {
    const char* what;
    receiver::TEventType type;
    uint8_t format;
    bool record;
    uint16_t trouble;
    int column;
    std::string main;      // the main window's list of that kind
    std::string restored;  // the restored window's list of that kind
  };
  // For account events the restored text is compared in the ecEventCode rows alone; in the other
  // account rows its empty string is a filler that no check reads. For internal events both texts
  // are compared.
  const Case cases[] = {
      {"CID protocol", receiver::etAccountEvent, 0, true, 0, forms::ecProtocolID, "ADEMCO CID", ""},
      {"SIA protocol", receiver::etAccountEvent, 1, true, 0, forms::ecProtocolID, "SIA", ""},
      {"other protocol", receiver::etAccountEvent, 2, true, 0, forms::ecProtocolID, "Not supported (02)", ""},
      {"CID code", receiver::etAccountEvent, 0, true, 0, forms::ecEventCode, "1 131", "1 131"},
      {"SIA code (restored: id and code)", receiver::etAccountEvent, 1, true, 0, forms::ecEventCode, "131", "1 131"},
      {"invalid format code", receiver::etAccountEvent, 2, true, 0, forms::ecEventCode, "Invalid event format",
       "Invalid event format"},
      {"CID description", receiver::etAccountEvent, 0, true, 0, forms::ecDescription, "Perimeter", ""},
      {"status", receiver::etAccountEvent, 0, true, 0, forms::ecStatus, "Received, to be reported", ""},
      {"internal CID with record", receiver::etInternalEvent, 0, true, 4105, forms::icEventCID, "1 131", "1 131"},
      {"internal CID without record", receiver::etInternalEvent, 0, false, 4105, forms::icEventCID, "", ""},
      {"internal invalid format", receiver::etInternalEvent, 2, true, 4105, forms::icEventCID, "Invalid event format",
       "Invalid event format"},
      {"additional info without record", receiver::etInternalEvent, 0, false, 1, forms::icAdditionalInfo, "", ""},
      {"hidden status column", receiver::etInternalEvent, 0, true, 4105, forms::icStatus, "", ""},
  };
  for (const Case& c : cases) {
    // Each case gets qualifier "1" and code "131", so the CID form is "1 131". A SIA event drops
    // the qualifier in the main list ("131") but keeps it in the restored one.
    auto e = MakeEvent(c.type, c.format, "1", "131", c.record);
    e->TroubleID = c.trouble;
    e->EventVisualId = 7;
    e->EventId = 4711;
    if (c.type == receiver::etAccountEvent) {
      EXPECT_EQ(forms::AccountEventCellText(*e, c.column), c.main) << c.what;
      // The restored window numbers its columns with its own rc constants, so a column of the main
      // list can't be passed on; the code column is the one paired by hand here.
      if (c.column == forms::ecEventCode) {
        EXPECT_EQ(forms::RestoredEventCellText(*e, forms::rcEventCode), c.restored) << c.what;
      }
    } else {
      // Internal events share one function for both windows, and the last argument selects the
      // restored one.
      EXPECT_EQ(forms::InternalEventCellText(*e, c.column, false), c.main) << c.what;
      EXPECT_EQ(forms::InternalEventCellText(*e, c.column, true), c.restored) << c.what;
    }
  }
  // The main lists number the rows; a restored window shows the event's own id.
  auto e = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  // The two ids differ on purpose: with equal values a list that showed the wrong one would still
  // pass.
  e->EventVisualId = 7;
  e->EventId = 4711;
  EXPECT_EQ(forms::AccountEventCellText(*e, forms::ecID), "7");
  EXPECT_EQ(forms::RestoredEventCellText(*e, forms::rcID), "4711");
  EXPECT_EQ(forms::InternalEventCellText(*e, forms::icID, true), "4711");
}

TEST(EventCells, TroubleTextsOfBothWindows) {
  struct Case {
    uint16_t trouble;
    std::string type, log, mainInfo, restoredInfo;
  };
  // The two windows differ for 4103 and 4104 alone: the main list adds the account number, the
  // restored one leaves the cell empty. Trouble 7 stands for a number without texts, which has to
  // give empty cells in all three columns.
  const Case cases[] = {
      {1, "GPRS Modem", "Link lost", "1234", "1234"},
      {7, "", "", "", ""},
      {4103, "Backup", "Events backup", "1234", ""},
      {4104, "Backup", "Events restored from backup", "1234", ""},
      {4105, "Operator", "Login", "oper", "oper"},
      {4116, "HRVS7", "Operator Disabled", "oper", "oper"},
      {4119, "Operator", "Remote Login", "oper", "oper"},
      {4135, "Account", "Alarm with Video Verification", "1234", "1234"},
      {4167, "Operator", "Disarm Delay", "oper", "oper"},
  };
  for (const Case& c : cases) {
    auto e = MakeEvent(receiver::etInternalEvent, 0, "1", "131");
    e->TroubleID = c.trouble;
    // The operator name is set for every trouble, next to the record's account number "1234", so
    // the expected info shows which of the two sources a trouble uses.
    e->OperatorName = "oper";
    for (bool restored : {false, true}) {
      EXPECT_EQ(forms::InternalEventCellText(*e, forms::icActivityType, restored), c.type) << c.trouble;
      EXPECT_EQ(forms::InternalEventCellText(*e, forms::icActivityLog, restored), c.log) << c.trouble;
      EXPECT_EQ(forms::InternalEventCellText(*e, forms::icAdditionalInfo, restored),
                restored ? c.restoredInfo : c.mainInfo)
          << c.trouble;
    }
  }
}

TEST(EventCells, TextColoursOfBothWindows) {
  using forms::TEventTextColour;
  auto cid = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  auto sia = MakeEvent(receiver::etAccountEvent, 1, "", "BA");
  auto other = MakeEvent(receiver::etAccountEvent, 2, "", "");
  // A SIA event has the normal colour in the main list's status column, yet the restored window
  // paints it red.
  EXPECT_EQ(forms::AccountEventTextColour(*sia, forms::ecStatus, false), TEventTextColour::WindowText);
  EXPECT_EQ(forms::RestoredEventTextColour(*sia, false), TEventTextColour::Red);
  // Red for an unsupported format wins over the highlight: with the same column and the same last
  // argument the CID event below gets HighlightText.
  EXPECT_EQ(forms::AccountEventTextColour(*other, forms::ecID, true), TEventTextColour::Red);
  EXPECT_EQ(forms::AccountEventTextColour(*cid, forms::ecID, true), TEventTextColour::HighlightText);
  // An invalid-format status reddens the status cell but leaves the id cell normal, unlike format
  // 2, whose id cell is red as well.
  cid->EventStatus = tesInvalidEventFormat;
  EXPECT_EQ(forms::AccountEventTextColour(*cid, forms::ecStatus, false), TEventTextColour::Red);
  EXPECT_EQ(forms::AccountEventTextColour(*cid, forms::ecID, false), TEventTextColour::WindowText);
}

// The lists of a main window made of plain widgets, over the data module's events.
class EventLists : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    LoginDatabase::SetUp();
    auto* events = new QWidget(&window_);
    new QVBoxLayout(events);
    auto* pane = new QWidget(&window_);
    new QVBoxLayout(pane);
    pages_ = new QTabWidget(&window_);
    pages_->addTab(events, "Events");
    pages_->addTab(new QWidget(pages_), "Accounts");
    // The lists are built on the finished pages, and the handlers below are set after this line
    // because they call through lists_.
    lists_ = new TEventLists(*dm_, events, pane, pages_);
    receiver::TDataModuleEvents& e = dm_->Events;
    e.OnNewEvent = [this](receiver::TDMHalvionReceiver&, THVXReceiverEvent* Event) { lists_->NewEvent(Event); };
    e.OnMaxEventCount = [this](receiver::TDMHalvionReceiver&, int32_t Id) { lists_->MaxEventCount(Id); };
  }
  void TearDown() override {
    // The handlers capture this fixture and call lists_, so they are dropped before lists_ is
    // deleted. The lists in turn go before the base class takes down the data module they were
    // built on.
    dm_->Events = {};
    delete lists_;
    LoginDatabase::TearDown();
  }
  // Through the data module's own store, as a driver event arrives.
  THVXReceiverEvent* Store(std::unique_ptr<THVXReceiverEvent> Event) {
    // The pointer is taken before the move, which leaves Event empty. The data module then keeps
    // the event, and the buffer maximum may drop it, so callers should read through the result
    // only while the event is still listed.
    THVXReceiverEvent* e = Event.get();
    {
      // The lock covers the store alone; the inner scope gives it back before the wait for the
      // commit.
      std::lock_guard<platform::CriticalSection> lock(receiver::ReceiverListsLock);
      dm_->StoreEvent(std::move(Event));
    }
    // Listed once its row is committed.
    EXPECT_TRUE(dm_->WaitForStoredEvents());
    return e;
  }
  // Walks the root's direct children from top to bottom, so element 0 is the top row and back()
  // the lowest. A tree without rows gives an empty vector.
  static std::vector<THVXReceiverEvent*> Rows(const TEventTree& Tree) {
    std::vector<THVXReceiverEvent*> rows;
    for (controls::TVirtualNode* n = Tree.RootNode()->FirstChild; n; n = n->NextSibling)
      rows.push_back(TEventTree::EventOf(n));
    return rows;
  }

  // The pages hang below window_ as its Qt children. Being a fixture member, it outlives lists_,
  // which TearDown deletes by hand.
  QWidget window_;
  QTabWidget* pages_ = nullptr;
  TEventLists* lists_ = nullptr;
};

TEST_F(EventLists, TheBufferMaximumRemovesTheOldestRowFromItsList) {
  // The maximum counts account and internal events together, though they are shown in two lists.
  // It is set before the first store so that the fourth event is the first one over it.
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 3;
  THVXReceiverEvent* internal = Store(MakeEvent(receiver::etInternalEvent, 0, "1", "131"));
  THVXReceiverEvent* first = Store(MakeEvent(receiver::etAccountEvent, 0, "1", "131"));
  THVXReceiverEvent* second = Store(MakeEvent(receiver::etAccountEvent, 1, "", "BA"));
  EXPECT_EQ(Rows(*lists_->VSTEvents), (std::vector<THVXReceiverEvent*>{second, first}));  // newest on top
  // Row numbers run per list: this is the third event stored but the second account event, hence
  // 2.
  EXPECT_EQ(second->EventVisualId, 2);
  // The fourth event: the oldest (an internal event) leaves its own list.
  THVXReceiverEvent* third = Store(MakeEvent(receiver::etAccountEvent, 0, "3", "131"));
  EXPECT_EQ(dm_->HVXReceiverEventList()->Count(), 3);
  // Despite its name VSTAccountEvents holds the internal events, while account events go to
  // VSTEvents. Its one row was the oldest event, so the list is now empty.
  EXPECT_TRUE(Rows(*lists_->VSTAccountEvents).empty());
  EXPECT_EQ(Rows(*lists_->VSTEvents), (std::vector<THVXReceiverEvent*>{third, second, first}));
  // The fifth event pushes out the oldest one left, first. The rows are then the new event, third
  // and second, which puts second at the bottom.
  Store(MakeEvent(receiver::etAccountEvent, 0, "1", "132"));
  EXPECT_EQ(Rows(*lists_->VSTEvents).size(), 3u);
  EXPECT_EQ(Rows(*lists_->VSTEvents).back(), second);
  (void)internal;
}

TEST_F(EventLists, AnUnstoredOldestEventTakesItsOwnRowNotAnotherWithItsId) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 3;
  // Without the database the events are listed with id 0.
  dm_->SetReceiverDatabase(nullptr);
  // One event of each kind gets id 0. The maximum callback passes nothing but an id, so 0 alone
  // can't tell which of the two rows has to go.
  THVXReceiverEvent* oldInternal = Store(MakeEvent(receiver::etInternalEvent, 0, "1", "131"));
  THVXReceiverEvent* unstoredAccount = Store(MakeEvent(receiver::etAccountEvent, 0, "1", "131"));
  ASSERT_EQ(oldInternal->EventId, 0);
  ASSERT_EQ(unstoredAccount->EventId, 0);
  // With the database back, the next two events are stored normally. The first of them fills the
  // buffer to 3 and the second goes over it.
  dm_->SetReceiverDatabase(&db_);
  Store(MakeEvent(receiver::etAccountEvent, 0, "1", "132"));
  // The list is full: the oldest (the internal event, id 0) goes with its row.
  Store(MakeEvent(receiver::etAccountEvent, 0, "1", "133"));
  EXPECT_TRUE(Rows(*lists_->VSTAccountEvents).empty());
  const std::vector<THVXReceiverEvent*> rows = Rows(*lists_->VSTEvents);
  // Three account rows remain: the unstored one and the two stored later. Had the row been looked
  // up by id 0 among the account events, unstoredAccount would have gone and two would be left.
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), unstoredAccount), rows.end());
}

TEST_F(EventLists, DateColumnSortsByDateAndFlips) {
  std::vector<THVXReceiverEvent*> events;
  // Chosen so that each order is distinct: by arrival the rows are 2, 1, 0 (newest on top),
  // ascending by date 1, 0, 2 and descending 2, 0, 1. A click that sorted nothing would therefore
  // fail.
  const double dates[] = {45000.5, 45000.1, 45000.9};
  for (double date : dates) {
    auto e = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
    e->EventDateTime = date;
    // Noted before the move below empties e; the pointers serve only to compare rows.
    events.push_back(e.get());
    Store(std::move(e));
  }
  // The first left click on the column sorts ascending, and the second one below reverses it.
  lists_->VSTEvents->DoHeaderClick({forms::ecDateTime, Qt::LeftButton, Qt::NoModifier, 2, 2});
  EXPECT_EQ(Rows(*lists_->VSTEvents), (std::vector<THVXReceiverEvent*>{events[1], events[0], events[2]}));
  lists_->VSTEvents->DoHeaderClick({forms::ecDateTime, Qt::LeftButton, Qt::NoModifier, 2, 2});
  EXPECT_EQ(Rows(*lists_->VSTEvents), (std::vector<THVXReceiverEvent*>{events[2], events[0], events[1]}));
  // Another button does nothing; the refresh button sorts again on the header's settings.
  lists_->VSTEvents->DoHeaderClick({forms::ecDateTime, Qt::RightButton, Qt::NoModifier, 2, 2});
  // Still descending from the second left click, so the right click has changed nothing.
  EXPECT_EQ(lists_->VSTEvents->Header()->SortDirection(), controls::TSortDirection::sdDescending);
  auto later = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  later->EventDateTime = 46000;
  Store(std::move(later));  // added on top
  // Sorted descending again, the date 46000 belongs on top and 45000.1, events[1], at the bottom.
  lists_->RefreshEventSort();
  EXPECT_EQ(Rows(*lists_->VSTEvents).back(), events[1]);
}

TEST_F(EventLists, PopupItemsByEventKindAndOperatorGroup) {
  AddOperators({"guest"});
  auto account = std::make_unique<receiver::THVXReceiverAccount>();
  // Account 5 allows panel control at a low security level, so in the cases below the account
  // itself doesn't stand in the way of connecting.
  account->SetAccountID(5);
  account->SetPanelControlEnabled(true);
  account->SetPanelSecurityLevel(receiver::pgLowSecurity);
  {
    // The account list is shared and is changed under the same lock that Store takes for events.
    std::lock_guard<platform::CriticalSection> lock(receiver::ReceiverListsLock);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
  }
  auto plain = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  plain->EventAccountId = 5;
  auto video = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  video->EventAccountId = 5;
  video->IsOQ50PEvent = true;
  auto orphan = MakeEvent(receiver::etAccountEvent, 0, "1", "131");
  // No account has the id 99, so looking up this event's account finds nothing.
  orphan->EventAccountId = 99;
  const int32_t guestID = dm_->GetOperator("guest")->OperatorID;
  dm_->GetOperator("guest")->SetGroup(receiver::ogGuest);
  struct Case {
    const char* what;
    int32_t operatorID;
    THVXReceiverEvent* event;
    int selected;
    bool video, connect;
  };
  // The first row is the one that allows a connection. Each other row changes a single condition
  // of it: the operator's group, the event's kind, the account or the number of selected rows.
  const Case cases[] = {
      {"administrator, plain event", 0, plain.get(), 1, false, true},
      {"guest, plain event", guestID, plain.get(), 1, false, false},
      {"administrator, video event", 0, video.get(), 1, true, false},
      {"event of no account", 0, orphan.get(), 1, false, false},
      {"two selected", 0, plain.get(), 2, false, false},
  };
  for (const Case& c : cases) {
    // The state depends on the data module's current operator, so it is set anew for each case; 0
    // is the administrator.
    dm_->SetCurrentOperatorID(c.operatorID);
    const forms::TEventPopupState state = forms::EventPopupState(*dm_, c.event, c.selected);
    EXPECT_EQ(state.VideoItems, c.video) << c.what;
    EXPECT_EQ(state.ConnectToPanel, c.connect) << c.what;
  }
  // Through the list's menu: the selected video event shows the video items only.
  dm_->SetCurrentOperatorID(0);
  // The cases table holds a bare pointer to this event, so it is handed over only after the loop
  // has finished with it.
  THVXReceiverEvent* listed = Store(std::move(video));
  controls::TVirtualNode* node = lists_->VSTEvents->FindEventObject(listed);
  lists_->VSTEvents->SetSelected(node, true);
  // The menu items follow the selection, so the update comes after the row is selected.
  lists_->UpdatePopupMenu();
  EXPECT_TRUE(lists_->mnuPlayRecordedVideo->isVisible());
  EXPECT_FALSE(lists_->mnuConnectToPanel->isVisible());
}

TEST_F(EventLists, ARestoredTabReleasesItsJobOnlyAfterItsRowsAreGone) {
  // The backup manager's job list as the data module keeps it.
  auto job = std::make_shared<receiver::TBackupRestoreJob>();
  job->JobTag = receiver::brjtRestoreEvents;
  job->ZipFileName = "/tmp/HRVS7_Backup_Events_1.zip";
  // An internal event with trouble 4103, because its additional info differs between the windows:
  // the account number in the main one, nothing in the restored one.
  job->Events.Add(MakeEvent(receiver::etInternalEvent, 0, "1", "131"));
  job->Events.Item(0)->TroubleID = 4103;
  // A weak pointer shows whether the job is gone without keeping it alive.
  std::weak_ptr<receiver::TBackupRestoreJob> watched = job;
  auto released = std::make_shared<bool>(false);
  {
    // The form gets a plain pointer to the job's events and so does not keep the job alive. The
    // job has to last until the form's rows are gone.
    forms::TfrmRestoreEvents form(nullptr, 17, &job->Events, job->ZipFileName);
    EXPECT_EQ(form.lblEventsCount->text(), "1 restored events: ");
    EXPECT_TRUE(Rows(*form.VSTRestoredEvents).empty());
    // As in the main window, the internal event is in the list named for account events, and the
    // other list stays empty.
    EXPECT_EQ(Rows(*form.VSTRestoredAccountEvents).size(), 1u);
    EXPECT_EQ(form.VSTRestoredAccountEvents->Text(form.VSTRestoredAccountEvents->GetFirst(), forms::icAdditionalInfo),
              "");
    // Set after the checks above and expected to run while the form is destroyed at the end of
    // this scope. It stands in for the owner of the job list, which lets the job go on this call.
    form.OnRemoveEventsRestoredTab = [&form, &job, released](QObject*, int32_t JobId) {
      // The rows are gone before the job goes.
      EXPECT_EQ(form.VSTRestoredAccountEvents, nullptr);
      EXPECT_EQ(JobId, 17);
      // Drops the last strong reference, so the events are destroyed here, while the form's
      // destruction is still under way.
      job.reset();
      *released = true;
    };
  }
  // The flag proves that the callback ran at all; without it the checks inside the callback could
  // be skipped unnoticed.
  EXPECT_TRUE(*released);
  EXPECT_TRUE(watched.expired());
}

}  // namespace event_lists_test
