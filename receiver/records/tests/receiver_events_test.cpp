/*
 * Checks the event definitions a receiver starts with and the texts given for event IDs. The first
 * two tests fill a list with the defaults, find definitions by position and by ID, and follow the
 * changed mark through setters, streams and list copies. The third runs a table of IDs through the
 * text, source and origin functions. The last loads a German file into the global language
 * manager, which those same functions read, so its fixture has to free the manager again for tests
 * that expect English.
 */
#include "receiver/records/receiver_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/records/event_code_texts.h"
#include "common/records/text_routines.h"
#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "receiver/records/receiver_objects.h"

namespace receiver::testing {

// A definition class of its own, to see that list copies keep their items' classes.
class TSpecialReceiverEvent : public TReceiverEvent {
  NX_CLASS(TSpecialReceiverEvent, TReceiverEvent)
};
NX_DEFINE_CLASS(TSpecialReceiverEvent)

}  // namespace receiver::testing

namespace receiver_events_test {

using receiver::TReceiverEvent;
using receiver::TReceiverEventList;

TEST(ReceiverEventDefinitions, DefaultsInTableOrder) {
  TReceiverEventList list;
  // This entry must be gone afterwards: loading the defaults replaces the list's content instead
  // of adding to it, hence 66 items and no ID 99 below.
  receiver::AddReceiverEventDefinition(list, 99, receiver::ecAccount, "123", false, false, true);
  receiver::LoadDefaultReceiverEvents(list);
  ASSERT_EQ(list.Count(), 66);
  EXPECT_EQ(list.GetItem(0)->ID, 1);
  EXPECT_EQ(list.GetItem(16)->ID, 6);  // the account kinds follow the receiver's
  // Twelve definitions are not receiver kinds, which fits positions 16 to 27; position 28 goes on
  // with the receiver's.
  EXPECT_EQ(list.GetItem(28)->ID, 4107);
  EXPECT_EQ(list.GetItem(65)->ID, 4166);
  EXPECT_EQ(list.GetReceiverEvent(99), nullptr);
  // The IDs have gaps, so a lookup must search by ID and answer null for a missing one; an ID
  // cannot be turned into a position.
  EXPECT_EQ(list.GetReceiverEvent(4098), nullptr);

  std::set<int32_t> ids;
  int receiverKinds = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const TReceiverEvent& e = *list.GetItem(i);
    ids.insert(e.ID);
    const bool supervision = e.ID == 16 || e.ID == 17;
    EXPECT_EQ(e.Reported(), supervision) << e.ID;
    EXPECT_EQ(e.ReportCID(), supervision ? "350" : "000") << e.ID;
    EXPECT_EQ(e.Editable, !supervision) << e.ID;
    EXPECT_TRUE(e.Visible) << e.ID;
    EXPECT_NE(e.Category, receiver::ecNone) << e.ID;
    receiverKinds += e.Category == receiver::ecReceiver;
    // Compares addresses: the lookup returns the list's own item, so an edit made through it
    // changes the list. It also fails if an earlier item has the same ID.
    EXPECT_EQ(list.GetReceiverEvent(e.ID), &e);
    EXPECT_FALSE(receiver::InternalEventText(e.ID).empty()) << e.ID;
    EXPECT_FALSE(receiver::InternalEventSourceText(e.ID).empty()) << e.ID;
  }
  EXPECT_EQ(ids.size(), 66u);
  EXPECT_EQ(receiverKinds, 66 - 12);
  // Built by the setters: a definition whose values differ from a fresh one is marked.
  EXPECT_TRUE(list.GetReceiverEvent(16)->Changed());
  // The defaults of ID 1 equal the values of a fresh definition (not reported, "000"), so its
  // setters found nothing to change. ID 16 was set to reported and "350".
  EXPECT_FALSE(list.GetReceiverEvent(1)->Changed());
  EXPECT_TRUE(list.GetItemChanged());
}

TEST(ReceiverEventDefinitions, ChangesAndCopies) {
  TReceiverEventList list;
  receiver::LoadDefaultReceiverEvents(list);
  // Loading the defaults leaves marks on some definitions; they are cleared so that the checks
  // below see just the edits made here.
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i)->SetChanged(false);
  EXPECT_FALSE(list.GetItemChanged());
  TReceiverEvent& moduleLinkRestored = *list.GetReceiverEvent(16);
  // "350" is already the value of ID 16, so setting it again must not mark it; "351" must.
  moduleLinkRestored.SetReportCID("350");
  EXPECT_FALSE(moduleLinkRestored.Changed());
  moduleLinkRestored.SetReportCID("351");
  EXPECT_TRUE(moduleLinkRestored.Changed());
  EXPECT_TRUE(list.GetItemChanged());

  // A definition loaded from its stream keeps its ID: the stream does not carry it.
  foundation::TMemoryStream stream;
  moduleLinkRestored.SaveToStream(stream);
  stream.SetPosition(0);
  // Loading replaces the published values of 4101 with those of 16, so it ends up as a second
  // "351" account definition under its old ID.
  TReceiverEvent& backup = *list.GetReceiverEvent(4101);
  backup.LoadFromStream(stream);
  EXPECT_EQ(backup.ID, 4101);
  EXPECT_EQ(backup.ReportCID(), "351");
  EXPECT_EQ(backup.Category, receiver::ecAccount);
  EXPECT_FALSE(backup.Editable);

  // A derived item among 66 plain ones: a copy that created its items as the base class would fail
  // the ClassInfo comparison below.
  auto special = std::make_unique<receiver::testing::TSpecialReceiverEvent>();
  special->ID = 7000;
  special->SetReportCID("777");
  list.Add(std::move(special));
  TReceiverEventList copy;
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    const TReceiverEvent& a = *list.GetItem(i);
    const TReceiverEvent& b = *copy.GetItem(i);
    EXPECT_NE(&a, &b);
    // Class information is compared by address, which works because both items refer to the same
    // object for their class.
    EXPECT_EQ(&a.ClassInfo(), &b.ClassInfo());
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.ReportCID(), b.ReportCID());
    EXPECT_EQ(a.Reported(), b.Reported());
    EXPECT_EQ(a.Category, b.Category);
    EXPECT_EQ(a.Editable, b.Editable);
    EXPECT_FALSE(b.Changed());  // not copied
  }
  // A null list leaves the copy's 67 items alone. The typed null selects the overload for lists;
  // the next call passes a single definition, which is not a list, and must throw.
  copy.Assign(static_cast<const TReceiverEventList*>(nullptr));
  EXPECT_EQ(copy.Count(), list.Count());
  EXPECT_THROW(copy.Assign(moduleLinkRestored), foundation::EAssignError);
}

TEST(ReceiverEventDefinitions, TextsSourcesAndOrigins) {
  struct Case {
    int32_t id;
    std::string text, source, origin;  // origin for operator "op" and account "1234"
  };
  // An ID without a text gives three empty strings, even though an operator and an account are
  // passed. Otherwise the origin follows the source: "Operator" and "HRVS7" give the operator, the
  // other sources the account. Texts are not unique: 4 and 13 both read "Link restored" and differ
  // in their source.
  const Case cases[] = {
      {1, "Link lost", "GPRS Modem", "1234"},
      {4, "Link restored", "Automation Software", "1234"},
      {6, "Account link lost", "Account", "1234"},
      {7, "", "", ""},
      {8, "Enabled", "IP Reporting", "1234"},
      {13, "Link restored", "WAN Communication", "1234"},
      {14, "", "", ""},
      {16, "Module link restored", "Account", "1234"},
      {17, "Module link lost", "Account", "1234"},
      {4097, "Account Registered", "Account", "1234"},
      {4098, "", "", ""},
      {4101, "Accounts backup", "Backup", "1234"},
      {4105, "Login", "Operator", "op"},
      {4116, "Operator Disabled", "HRVS7", "op"},
      {4117, "Operator Enabled", "HRVS7", "op"},
      {4119, "Remote Login", "Operator", "op"},
      {4120, "Remote Logout", "Operator", "op"},
      {4121, "Lock Door", "Operator", "op"},
      {4122, "", "", ""},
      {4128, "Unlock Door (steady)", "Operator", "op"},
      {4132, "Module Deleted", "Account", "1234"},
      {4135, "Alarm with Video Verification", "Account", "1234"},
      {4136, "Account Imported", "Account", "1234"},
      {4137, "Add Panel User", "Operator", "op"},
      {4138, "", "", ""},
      {4153, "Modify Polling Profile", "Operator", "op"},
      {4160, "Delete Polling Profile", "Operator", "op"},
      {4167, "Disarm Delay", "Operator", "op"},
      {4168, "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(receiver::InternalEventText(c.id), c.text) << c.id;
    EXPECT_EQ(receiver::InternalEventSourceText(c.id), c.source) << c.id;
    EXPECT_EQ(receiver::InternalEventOrigin(c.id, "op", "1234"), c.origin) << c.id;
  }
}

// ---- Texts from a language file ---------------------------------------------------------------

class TranslatedReceiverTexts : public ::testing::Test {
 protected:
  // Without the environment variable the path is relative, so the tests must then be started from
  // the matching directory. The trailing slash lets a file name be appended directly.
  static std::string LanguageFolder() {
    const char* dir = std::getenv("HRVS_TEST_DATA");
    return std::string(dir ? dir : "receiver/records/tests/data") + "/language/";
  }
  void SetUp() override {
    foundation::InitLanguageManager(LanguageFolder());
    // Stops the set-up before the next line would dereference a null manager.
    ASSERT_TRUE(foundation::LanguageManager);
    ASSERT_TRUE(foundation::LanguageManager->LoadTranslatedLanguageFile(LanguageFolder() + "Deutsch.lan"));
  }
  // The manager is global; left in place, it would turn the English texts expected by the other
  // tests into German.
  void TearDown() override { foundation::FreeLanguageManager(); }
};

TEST_F(TranslatedReceiverTexts, TextsComeFromTheLanguageFile) {
  std::string contactId, restore, sia, missing, video;
  receiver::ContactIdEventText("1", "131", false, contactId);
  receiver::ContactIdEventText("3", "131", false, restore);
  receiver::ContactIdEventText("1", "999", false, missing);
  receiver::ContactIdEventText("1", "131", true, video);
  // The leading blank and the lower case must not keep the code from being found.
  receiver::SiaEventText(" ba", sia);
  // C3 9F is the UTF-8 form of the sharp s. The literal is split because the "e" that follows is a
  // hex digit and would be read as part of the escape.
  EXPECT_EQ(contactId, "Au\xC3\x9F" "enhaut");
  EXPECT_EQ(restore, "Au\xC3\x9F" "enhaut Wiederherstellung");
  EXPECT_EQ(missing, "N/A");
  EXPECT_EQ(video, "Alarm with Video Verification");  // not in the file: English
  EXPECT_EQ(sia, "Einbruchalarm");

  EXPECT_EQ(receiver::InternalEventText(1), "Verbindung verloren");
  // Falling back to English happens text by text: ID 1 is translated, ID 2 is not, and the same
  // goes for the two halves of 4120 below.
  EXPECT_EQ(receiver::InternalEventText(2), "Link restored");
  EXPECT_EQ(receiver::InternalEventText(4105), "Anmeldung");
  EXPECT_EQ(receiver::InternalEventText(4119), "Fern Anmeldung");
  EXPECT_EQ(receiver::InternalEventText(4120), "Fern Logout");
  EXPECT_EQ(receiver::InternalEventSourceText(4116), "HRVS7");

  EXPECT_EQ(receiver::AccountStatusText(1, receiver::tasActive), "Nicht meldend");
  EXPECT_EQ(receiver::AccountStatusText(0, receiver::tasActive), "Active");
  // The code is appended as eight hex digits with no blank before it: 0x2A becomes 0000002A.
  EXPECT_EQ(receiver::BackupErrorText(0x2A).str(), "Unknown error0000002A");
}

}  // namespace receiver_events_test
