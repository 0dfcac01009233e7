// The main window over the real data module on a temporary database: the channel
// indicators and the GSM error texts, the status bar, the start-up login with and without
// "NOLOGIN", the log-off with other windows open, the close box, and the registered message
// of a second start while a login is open.
#include "forms/main/events_form.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "driver/exports/host_messages.h"
#include "forms/main/status_indicators.h"
#include "forms/main/tests/events_fixture.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace events_form_test {

using events_fixture::CancelLogin;
using events_fixture::Count;
using events_fixture::EventsForm;
using events_fixture::ModalResponder;
using events_fixture::TypeLogin;
using events_fixture::WaitFor;
using forms::TfrmEvents;
using forms::TfrmHRVS7Login;

// A settings window stand-in: its close question ("Save changes?") keeps it open on Cancel.
class TSettingsStandIn : public QDialog {
 public:
  TSettingsStandIn() { setObjectName("frmSettings"); }
  void reject() override {
    const int answer = foundation::AppMessageDlg(
        this, "Save changes?", "HRVS-7", foundation::TMsgDlgType::mtConfirmation,
        {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo, foundation::TMsgDlgBtn::mbCancel});
    if (answer == foundation::mrCancel) return;
    QDialog::reject();
  }
};

// ---- Channel indicators and GSM texts --------------------------------------------------

struct TIndicatorCase {
  const char* Name;
  std::function<forms::TIndicatorState()> Run;
  bool ChangeColour;
  forms::TColor Colour;
  const char* Hint;
};

receiver::TDMMessage Message(uint32_t Number, uintptr_t WParam, int32_t LParam) {
  return {Number, WParam, static_cast<intptr_t>(LParam)};
}

TEST(ChannelIndicators, EachDriverMessageGivesItsColourAndHint) {
  using forms::TOutputDeviceReport;
  const auto kFailed = static_cast<int32_t>(0x80004005);
  const TIndicatorCase cases[] = {
      {"WAN open", [] { return forms::WANIndicator(Message(1124, 3061, 0)); }, true, forms::clLime, "Listening on socket: 3061"},
      {"WAN open failed", [=] { return forms::WANIndicator(Message(1124, 3061, kFailed)); }, true, forms::clYellow,
       "Failed to open socket: 3061"},
      {"WAN closed", [] { return forms::WANIndicator(Message(1125, 3061, 0)); }, true, forms::clRed, "Disconnected"},
      {"WAN close failed", [=] { return forms::WANIndicator(Message(1125, 3061, kFailed)); }, true, forms::clYellow,
       "Failed closing socket: 3061"},
      {"WAN other message", [] { return forms::WANIndicator(Message(1131, 1, 0)); }, false, 0, ""},
      {"SMS connected", [] { return forms::SMSIndicator(Message(1131, 4, 0)); }, true, forms::clLime,
       "GSM modem connected: COM4"},
      {"SMS connect failed", [=] { return forms::SMSIndicator(Message(1131, 4, kFailed)); }, true, forms::clYellow,
       "Failed to connect GSM modem: COM4"},
      {"SMS closed", [] { return forms::SMSIndicator(Message(1132, 4, 0)); }, true, forms::clRed, "Disconnected"},
      {"SMS close failed", [=] { return forms::SMSIndicator(Message(1132, 4, kFailed)); }, true, forms::clYellow,
       "Failed to disconnect GSM modem: COM4"},
      {"SMS configured", [] { return forms::SMSIndicator(Message(1133, 0, 0)); }, true, forms::clLime, "GSM modem ready"},
      {"SMS configure failed, unknown code",
       [] { return forms::SMSIndicator(Message(1133, 0, static_cast<int32_t>(0x85000313))); }, true, forms::clYellow,
       "Failed to configure GSM modem Unknown Error85000313"},
      {"SMS configure failed, PIN",
       [] { return forms::SMSIndicator(Message(1133, 0, static_cast<int32_t>(0x8500030B))); }, true, forms::clYellow,
       "Failed to configure GSM modem SIM card PIN required"},
      {"signal lost", [] { return forms::SignalStrengthIndicator(0); }, true, forms::clYellow,
       "GSM modem error: GSM network lost"},
      {"signal", [] { return forms::SignalStrengthIndicator(17); }, true, forms::clLime, "GSM modem ready"},
      {"OUT serial connected",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Connected, totSerial, Message(1134, 2, 0)); }, true,
       forms::clLime, "Output on port: COM2"},
      {"OUT IP connected",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Connected, totIP, Message(1134, 1025, 0)); }, true,
       forms::clLime, "Automation software connected to port 1025"},
      {"OUT unknown connected",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Connected, totUnknown, Message(1134, 1, 0)); }, true,
       forms::clLime, ""},
      {"OUT serial listening",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Listening, totSerial, Message(1183, 2, 0)); }, true,
       forms::clLime, "Output on port: COM2"},
      {"OUT IP listening",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Listening, totIP, Message(1183, 1025, 0)); }, true,
       forms::clYellow, "Automation software NOT connected to port 1025"},
      {"OUT unknown listening",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Listening, totUnknown, Message(1183, 1, 0)); }, true,
       forms::clRed, ""},
      {"OUT disconnected",
       [] { return forms::OutputIndicator(TOutputDeviceReport::Disconnected, totIP, Message(1142, 1025, 0)); }, true,
       forms::clRed, "Disconnected"},
  };
  for (const TIndicatorCase& c : cases) {
    const forms::TIndicatorState state = c.Run();
    EXPECT_EQ(state.ChangeColour, c.ChangeColour) << c.Name;
    if (c.ChangeColour) {
      EXPECT_EQ(state.Colour, c.Colour) << c.Name;
    }
    EXPECT_EQ(state.Hint, c.Hint) << c.Name;
  }
  EXPECT_EQ(forms::GSMErrorText(0x81000020), "Configuration task cancelled");
  EXPECT_EQ(forms::GSMErrorText(0x85000314), "Incorect PIN");
  EXPECT_EQ(forms::GSMErrorText(0x0000ABCD), "Unknown Error0000ABCD");
}

// The panes follow the data module's events; another message keeps the colour, empties the hint.
TEST_F(EventsForm, StatusBarShowsTheOperatorCountsAndTheIndicators) {
  TfrmEvents& w = LoggedIn();
  EXPECT_EQ(w.stbOperatorLabel->text().toStdString(), "Operator: oper");
  EXPECT_EQ(w.stbEventCount->text().toStdString(), "0 / 50000 Events");
  EXPECT_EQ(w.stbAccountCount->text().toStdString(), "0 Account(s)");
  EXPECT_EQ(w.lblEventsCount->text(), w.stbEventCount->text());
  EXPECT_TRUE(w.windowTitle().endsWith(" [My Site]")) << w.windowTitle().toStdString();
  EXPECT_TRUE(w.windowTitle().startsWith("HRVS-7 ")) << w.windowTitle().toStdString();
  EXPECT_EQ(w.RzStatusPanelIP->toolTip().toStdString(), "Disconnected");

  dm_->Events.OnSocketOpen(*dm_, Message(WM_WANListening, 3061, 0));
  EXPECT_EQ(TfrmEvents::PaneColour(w.RzStatusPanelIP), QColor(0, 255, 0));
  EXPECT_EQ(w.RzStatusPanelIP->toolTip().toStdString(), "Listening on socket: 3061");
  dm_->Events.OnSocketClose(*dm_, Message(WM_GPRSModemConnected, 1, 0));
  EXPECT_EQ(TfrmEvents::PaneColour(w.RzStatusPanelIP), QColor(0, 255, 0));
  EXPECT_EQ(w.RzStatusPanelIP->toolTip().toStdString(), "");

  dm_->HVXReceiverSettings()->OutputType = totIP;
  dm_->Events.OnOutputDeviceSocketListen(*dm_, Message(WM_OutputListening, 1025, 0));
  EXPECT_EQ(TfrmEvents::PaneColour(w.RzStatusPanelOutput), QColor(255, 255, 0));
  dm_->Events.OnGPRSModemConfigure(*dm_, Message(WM_GPRSModemConfigResult, 0, static_cast<int32_t>(0x85000313)));
  EXPECT_EQ(w.RzStatusPanelSMS->toolTip().toStdString(), "Failed to configure GSM modem Unknown Error85000313");

  // Transmission: a red pulse that ends by itself.
  dm_->Events.OnTransmit(*dm_);
  EXPECT_EQ(TfrmEvents::PaneColour(w.stbTxLed), QColor(255, 0, 0));
  EXPECT_TRUE(WaitFor([&] { return TfrmEvents::PaneColour(w.stbTxLed) != QColor(255, 0, 0); }));

  // The central station's operator: shown with the name, hidden at the logout.
  dm_->Events.OnCMSLogin(*dm_, dm_->GetOperator("oper")->OperatorID);
  EXPECT_FALSE(w.stbCMSClient->isHidden());
  EXPECT_EQ(w.stbCMSClient->text().toStdString(), "Remote Connection (oper)");
  dm_->Events.OnCMSLogout(*dm_, dm_->GetOperator("oper")->OperatorID);
  EXPECT_TRUE(w.stbCMSClient->isHidden());
  dm_->Events.OnCMSLogin(*dm_, 999);
  EXPECT_TRUE(w.stbCMSClient->isHidden());
}

// Only "NOLOGIN", exactly, keeps the program after a cancelled start-up login.
TEST_F(EventsForm, CancelledStartUpLoginEndsTheProgramUnlessNOLOGIN) {
  struct TCase {
    std::vector<std::string> Args;
    bool Ends;
  };
  const TCase cases[] = {{{}, true}, {{"nologin"}, true}, {{"x", "NOLOGIN"}, true}, {{"NOLOGIN"}, false}};
  for (const TCase& c : cases) {
    terminated_ = 0;
    TfrmEvents& w = MakeWindow(c.Args);
    ModalResponder responder;
    responder.OnModal = CancelLogin;
    w.StartUpLogin();
    EXPECT_EQ(terminated_, c.Ends ? 1 : 0) << (c.Args.empty() ? "" : c.Args.front());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Count(responder.Seen, "forms::TfrmHRVS7Login"), 1u);
  }
}

// Log off with a settings window and a message box open: both close without the settings'
// close question, the login comes at once, and Cancel leaves the program in the tray.
TEST_F(EventsForm, LogOffClosesOtherWindowsWithoutTheirQuestionAndAsksForALogin) {
  TfrmEvents& w = LoggedIn();
  QPointer<TSettingsStandIn> settings = new TSettingsStandIn;
  settings->setAttribute(Qt::WA_DeleteOnClose, false);
  bool boxReturned = false, settingsReturned = false;
  ModalResponder responder;
  responder.OnModal = [&](QWidget& m) {
    if (&m == settings.data()) {
      // The settings window opens a message box, during which the session times out.
      QTimer::singleShot(0, [&] {
        foundation::AppMessageDlg(settings, "Profile saved", "HRVS-7", foundation::TMsgDlgType::mtInformation,
                                  {foundation::TMsgDlgBtn::mbOK});
        boxReturned = true;
      });
    } else if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m)) {
      if (box->Message->text() == "Profile saved")
        QTimer::singleShot(0, [&] { dm_->Events.OnSessionTimeOut(*dm_); });
      else
        box->done(foundation::mrCancel);  // "Save changes?": Cancel would keep the settings open
    } else {
      CancelLogin(m);
    }
  };
  QTimer::singleShot(0, [&] {
    settings->exec();
    settingsReturned = true;
  });
  // A settings window left open would hold the test: it is ended after the wait.
  QTimer::singleShot(4000, [&] {
    if (settings && settings->isVisible()) settings->done(QDialog::Rejected);
  });
  ASSERT_TRUE(WaitFor([&] { return Count(responder.Seen, "forms::TfrmHRVS7Login") == 1 && settingsReturned; }));
  EXPECT_TRUE(boxReturned);
  EXPECT_FALSE(settings->isVisible());
  EXPECT_EQ(Count(responder.Seen, "Save changes?"), 0u);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(terminated_, 0);
  delete settings.data();
}

// The close box only hides; the end of the session closes without a login.
TEST_F(EventsForm, CloseBoxNeverEndsTheProgramTheSessionEndDoes) {
  TfrmEvents& w = LoggedIn();
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.CanClose());
  EXPECT_EQ(terminated_, 0);
  w.EndSession();
  EXPECT_TRUE(w.CanClose());
  EXPECT_EQ(terminated_, 1);
}

// A second start (registered message with 1) while a login is open starts no second login
// and cancels none; with the window hidden and no login open it brings one.
TEST_F(EventsForm, RegisteredMessageDuringAnOpenLoginStartsNone) {
  TfrmEvents& w = LoggedIn();
  // During the exit login.
  {
    ModalResponder responder;
    responder.OnModal = [&](QWidget& m) {
      if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(&m)) {
        box->done(foundation::mrYes);  // "Are you sure you wish to exit?"
      } else if (qobject_cast<TfrmHRVS7Login*>(&m)) {
        w.hide();
        w.NotifyMessage(1);
        QTimer::singleShot(50, [&m] { CancelLogin(m); });
      }
    };
    w.ExitProgram();
    EXPECT_EQ(Count(responder.Seen, "forms::TfrmHRVS7Login"), 1u);
    EXPECT_EQ(terminated_, 0);
    EXPECT_FALSE(w.WaitingForClosingConfirmation());
    // The cancelled exit login leaves the session's inactivity log-off on.
    EXPECT_TRUE(dm_->UseInactivityTimeOut);
  }
  // While the window is in the tray: one login, and the window comes back.
  {
    ModalResponder responder;
    int notified = 0;
    responder.OnModal = [&](QWidget& m) {
      if (notified++ == 0) w.NotifyMessage(1);  // a third start meanwhile
      TypeLogin(m, "oper", password_.c_str());
    };
    w.NotifyMessage(1);
    EXPECT_EQ(Count(responder.Seen, "forms::TfrmHRVS7Login"), 1u);
    EXPECT_TRUE(w.isVisible());
  }
  // wParam 0 hides without a login.
  w.NotifyMessage(0);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace events_form_test
