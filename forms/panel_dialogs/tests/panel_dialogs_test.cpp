/*
 * Drives the connection settings, panel time and door lock timer dialogs through their widgets and
 * checks the values they hand back. MessageRecorder and Saver take the place of the message box
 * and the database, so a test can count refusals and saves. RunModal queues a button press before
 * exec, which blocks until the dialog finishes; tests of a dialog that must stay open click
 * directly and look at result. The panel time dialog is created on the heap because it deletes
 * itself, the others live on the stack.
 */
#include "forms/panel_dialogs/connection_settings_form.h"
#include "forms/panel_dialogs/door_lock_timer_form.h"
#include "forms/panel_dialogs/panel_time_form.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "controls/edits/ip_edit.h"
#include "controls/edits/spin_edit.h"
#include "foundation/app_message.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "receiver/records/receiver_accounts.h"

namespace panel_dialogs_test {

// Records the message boxes instead of showing them.
struct MessageRecorder {
  std::vector<std::string> Messages;
  MessageRecorder() {
    // The hook captures this object, so a recorder must stay where it was built until its
    // destructor installs an empty hook. Answering mrOk lets the code under test go on as if the
    // box had been confirmed.
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&,
                                         const std::vector<std::string>&) {
      Messages.push_back(Msg);
      return foundation::mrOk;
    });
  }
  ~MessageRecorder() { foundation::SetAppMessageHook({}); }
};

// Counts the saves and reports each as successful with 0. The routine from Hook points back to
// this object, so a Saver is declared before the dialog and outlives it.
struct Saver {
  int Calls = 0;
  forms::TfrmConnectionSettings::TSaveAccounts Hook() {
    return [this] {
      ++Calls;
      return 0;
    };
  }
};

// Runs the dialog modally and presses `Press` once the modal loop runs.
template <class Dialog, class Press>
int RunModal(Dialog& dialog, Press press) {
  // The timer fires once exec runs its event loop, so the press meets a dialog that is already
  // modal. With the dialog as context object, the press is dropped if the dialog is destroyed
  // first.
  QTimer::singleShot(0, &dialog, [press] { press(); });
  return dialog.exec();
}

// An empty list skips the write and hands over an empty stream.
void SetLastIP(receiver::THVXReceiverAccount& Account, const std::vector<uint8_t>& Bytes) {
  foundation::TMemoryStream stream;
  if (!Bytes.empty()) stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Account.SetAccountLastIPAddress(&stream);
}

}  // namespace panel_dialogs_test

using namespace panel_dialogs_test;

// Blanks around a number are accepted, blanks inside it are not. Both ends of the range are tried
// with their outer neighbours 0 and 65536. A conversion that wrapped to 16 bits would turn 70000
// into 4464, so that text must give no port.
TEST(PanelDialogs, ReadPanelIPPortCases) {
  struct Case { const char* text; std::optional<uint16_t> port; };
  const Case cases[] = {
      {"", std::nullopt},    {"   ", std::nullopt},   {"abc", std::nullopt}, {"0", std::nullopt},
      {"1", 1},              {"10000", 10000},        {"65535", 65535},      {"65536", std::nullopt},
      {"70000", std::nullopt}, {" 80 ", 80},          {"1 2", std::nullopt}, {"-5", std::nullopt},
      {"0x50", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(forms::ReadPanelIPPort(c.text), c.port);
  }
}

// A port that is empty, not a number or outside 1-65535 is refused with a message: nothing
// reaches the account or the database and the dialog stays open.
TEST(PanelDialogs, ConnectionSettingsRefusesABadPortAndWritesNothing) {
  for (const char* text : {"", "70000", "0", "65536"}) {
    SCOPED_TRACE(text);
    MessageRecorder messages;
    Saver saver;
    receiver::THVXReceiverAccount account;
    // The starting values differ from those entered below, so a partial write before the refusal
    // would show.
    account.SetPanelIPPort(10001);
    account.SetPanelIPPassword("old");
    account.SetLanguageID(3);
    forms::TfrmConnectionSettings dialog(nullptr, saver.Hook());
    dialog.Init(&account);
    dialog.txtPort->setText(text);
    dialog.txtIPPassword->setText("new");
    dialog.SetLanguageID(7);
    // Clicked without a modal run, so result keeps its initial 0 unless the dialog finishes
    // itself.
    dialog.btnOK->click();
    EXPECT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(account.PanelIPPort(), 10001);
    EXPECT_EQ(account.PanelIPPassword(), "old");
    EXPECT_EQ(account.LanguageID(), 3);
    EXPECT_EQ(saver.Calls, 0);
    EXPECT_EQ(dialog.result(), 0);  // not finished
  }
}

TEST(PanelDialogs, ConnectionSettingsWritesTheAccountAndSaves) {
  MessageRecorder messages;
  Saver saver;
  receiver::THVXReceiverAccount account;
  // The four bytes are shown in stream order as the dotted address.
  SetLastIP(account, {192, 168, 1, 20});
  account.SetPanelIPPort(10000);
  account.SetPanelUserCode("1234");
  account.SetLanguageID(7);
  forms::TfrmConnectionSettings dialog(nullptr, saver.Hook());
  dialog.Init(&account);
  EXPECT_EQ(dialog.umIPEdit1->Text(), "192.168.1.20");
  EXPECT_EQ(dialog.txtPort->text(), "10000");
  EXPECT_EQ(dialog.edtUserCode->text(), "1234");
  EXPECT_EQ(dialog.cbxAlarmSystemLabel->currentText(), "German");

  dialog.txtPort->setText("10500");
  dialog.txtIPPassword->setText("pw");
  dialog.edtUserCode->setText("9876");
  const int result = RunModal(dialog, [&dialog] { dialog.btnOK->click(); });
  EXPECT_EQ(result, foundation::mrOk);
  EXPECT_EQ(account.PanelIPPort(), 10500);
  EXPECT_EQ(account.PanelIPPassword(), "pw");
  EXPECT_EQ(account.PanelUserCode(), "9876");
  // The language was not touched in the dialog, so the id read by Init must come back unchanged.
  EXPECT_EQ(account.LanguageID(), 7);
  EXPECT_EQ(saver.Calls, 1);
  EXPECT_TRUE(messages.Messages.empty());
}

// Without an account there is nothing to write into: OK is disabled, also after Init(nil).
TEST(PanelDialogs, ConnectionSettingsWithoutAccountDisablesOK) {
  Saver saver;
  forms::TfrmConnectionSettings dialog(nullptr, saver.Hook());
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  dialog.Init(nullptr);
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  // Qt ignores click on a disabled button, so no save may be counted.
  dialog.btnOK->click();
  EXPECT_EQ(saver.Calls, 0);
  receiver::THVXReceiverAccount account;
  dialog.Init(&account);
  EXPECT_TRUE(dialog.btnOK->isEnabled());
}

// The language list: 28 items in alphabetical order of their texts, no id 26; a new dialog
// shows English (id 0); an id no item carries keeps the item shown and is stored unchanged.
TEST(PanelDialogs, ConnectionSettingsLanguages) {
  Saver saver;
  forms::TfrmConnectionSettings dialog(nullptr, saver.Hook());
  QComboBox* list = dialog.cbxAlarmSystemLabel;
  ASSERT_EQ(list->count(), 28);
  EXPECT_EQ(list->currentText(), "English");
  EXPECT_EQ(dialog.LanguageID(), 0);
  EXPECT_EQ(list->itemText(0), "Belgian");
  EXPECT_EQ(list->itemData(0).toInt(), 27);
  EXPECT_EQ(list->itemText(27), "Turkish");
  // The strict comparison rules out duplicate texts as well as a wrong order.
  for (int i = 1; i < list->count(); ++i) EXPECT_LT(list->itemText(i - 1), list->itemText(i));
  EXPECT_EQ(list->findData(26), -1);

  receiver::THVXReceiverAccount account;
  SetLastIP(account, {10, 0, 0});  // fewer than four bytes: no address
  account.SetLanguageID(26);
  dialog.Init(&account);
  EXPECT_EQ(dialog.umIPEdit1->Text(), "");
  EXPECT_EQ(list->currentText(), "English");
  EXPECT_EQ(dialog.LanguageID(), 26);
  // The account is changed to 5 behind the dialog's back, so the 26 found after OK can only have
  // been written by the dialog.
  account.SetLanguageID(5);
  RunModal(dialog, [&dialog] { dialog.btnOK->click(); });
  EXPECT_EQ(account.LanguageID(), 26);
}

// The port field drops letters and takes digits and the space.
TEST(PanelDialogs, ConnectionSettingsPortKeys) {
  Saver saver;
  forms::TfrmConnectionSettings dialog(nullptr, saver.Hook());
  struct Case { const char* typed; const char* shown; };
  // Typing key by key exercises the filter on input, which is looser than the check on OK: "8 0"
  // may be typed, although ReadPanelIPPort refuses a blank between digits.
  for (const Case c : {Case{"1a2", "12"}, Case{"8 0", "8 0"}, Case{"x", ""}, Case{"+-.", ""}}) {
    SCOPED_TRACE(c.typed);
    dialog.txtPort->clear();
    QTest::keyClicks(dialog.txtPort, c.typed);
    EXPECT_EQ(dialog.txtPort->text(), c.shown);
  }
}

// The panel-time dialog: what TimeToUpdate holds for each way of closing, read right after
// the modal run; the dialog then frees itself.
TEST(PanelDialogs, PanelTimeResults) {
  enum Choice { kNone, kPC, kManual };
  struct Case { bool displayDate; Choice choice; bool escape; int result; };
  const Case cases[] = {
      {true, kNone, false, foundation::mrOk},  {true, kPC, false, foundation::mrOk},
      {false, kNone, false, foundation::mrOk}, {false, kPC, false, foundation::mrOk},
      {true, kManual, false, foundation::mrOk}, {true, kNone, true, foundation::mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayDate << c.choice << c.escape);
    const platform::DateTime before = platform::Now();
    // QPointer turns null when the dialog is destroyed, which lets the last check of the loop see
    // the self-deletion.
    QPointer<forms::TfrmControlPanelTime> dialog = new forms::TfrmControlPanelTime(nullptr);
    dialog->SetDisplayDate(c.displayDate);
    // The dialog is not shown yet, so isVisible would be false in both modes; isVisibleTo tells
    // whether the editor would appear with it.
    EXPECT_EQ(dialog->RzDateTimeEdit1->isVisibleTo(dialog), c.displayDate);
    EXPECT_EQ(dialog->RzTimeSpinEdit1->TimeDisplay(), controls::TRzTimeDisplay::td24Hour);
    if (c.choice == kPC) dialog->rdoPCDateTime->click();
    if (c.choice == kManual) {
      dialog->rdoManualDateTime->click();
      EXPECT_TRUE(dialog->RzTimeSpinEdit1->isEnabled());
      dialog->RzDateTimeEdit1->setDate(QDate(2031, 4, 5));
      dialog->RzTimeSpinEdit1->SetValue(controls::TimeValueOf({1, 30, 15}));
    }
    platform::DateTime pressed = 0;
    forms::TfrmControlPanelTime* raw = dialog;
    const int result = RunModal(*raw, [&] {
      // Read just before the click, this is the earliest time the PC choice may return.
      pressed = platform::Now();
      if (c.escape) QTest::keyClick(raw, Qt::Key_Escape);
      else raw->btnOK->click();
    });
    const platform::DateTime got = raw->TimeToUpdate();  // before the deferred release
    EXPECT_EQ(result, c.result);
    const platform::DateTime after = platform::Now();
    // Taking off the whole day turns a clock reading into the bare time of day that the mode
    // without a date returns.
    const double day = std::trunc(before);
    if (c.choice == kManual) {
      EXPECT_DOUBLE_EQ(got, platform::EncodeDateTime(2031, 4, 5, 1, 30, 15));
    } else if (c.choice == kPC) {
      // The clock at closing time, not at building time.
      const double from = c.displayDate ? pressed : pressed - day;
      const double to = c.displayDate ? after : after - day;
      // The margin of 1e-9 day is about 0.09 milliseconds and absorbs rounding in the subtraction.
      EXPECT_GE(got, from - 1e-9);
      EXPECT_LE(got, to + 1e-9);
    } else {
      // The moment the window was built, to the second.
      const double built = c.displayDate ? before : before - day;
      // The editor keeps whole seconds, so up to one second is lost; 1.001 / 86400 is that second
      // plus a millisecond, as a fraction of a day.
      EXPECT_LE(std::fabs(got - built), 1.001 / 86400);
      EXPECT_EQ(platform::DecodeDateTime(got).millisecond, 0);
    }
    // No event loop runs after exec has returned, so the deletion queued by deleteLater has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
  }
}

TEST(PanelDialogs, DoorLockTimerResults) {
  struct Case { controls::TTimeFields duration; bool unlock; int result; forms::SYSTEMTIME expected; };
  // The expected record lists four date fields first, then hour, minute, second and milliseconds.
  // The cancelled case shows that the duration stays readable after Cancel.
  const Case cases[] = {
      {{1, 30, 15}, true, foundation::mrOk, {0, 0, 0, 0, 1, 30, 15, 0}},
      {{23, 59, 59}, true, foundation::mrOk, {0, 0, 0, 0, 23, 59, 59, 0}},
      {{0, 5, 0}, false, foundation::mrCancel, {0, 0, 0, 0, 0, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    forms::TfrmDoorLockTimer dialog(nullptr);
    dialog.Init("Front door");
    EXPECT_EQ(dialog.btnUnlock->text(), "Unlock");
    EXPECT_EQ(dialog.DateTimePicker_Duration->Time(), (controls::TTimeFields{0, 5, 0}));
    dialog.DateTimePicker_Duration->SetValue(controls::TimeValueOf(c.duration));
    const int result = RunModal(dialog, [&dialog, &c] { (c.unlock ? dialog.btnUnlock : dialog.btnCancel)->click(); });
    EXPECT_EQ(result, c.result);
    // Filled with nines so that a field UnlockTime fails to set would show up in the comparison.
    forms::SYSTEMTIME time{9, 9, 9, 9, 9, 9, 9, 9};
    dialog.UnlockTime(time);
    EXPECT_EQ(time, c.expected);
  }
}

// A save that fails is not reported as done: the dialog stays open for another try.
TEST(PanelDialogs, ConnectionSettingsFailedSaveKeepsTheDialogOpen) {
  MessageRecorder messages;
  int calls = 0;
  forms::TfrmConnectionSettings dialog(nullptr, [&calls] {
    ++calls;
    // The top bit is set, so the cast gives a negative, nonzero result, unlike the 0 that Saver
    // returns for success.
    return static_cast<int32_t>(0x80004005);
  });
  receiver::THVXReceiverAccount account;
  dialog.Init(&account);
  dialog.btnOK->click();
  // One call proves that the port passed its check and that the dialog stayed open because of the
  // save.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog.result(), 0);
}
