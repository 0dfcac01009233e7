/*
 * Builds the receiver's main window and joins the data module's events, the operator's clicks and
 * the login state in it. The constructor makes the widgets first, then the accounts window and the
 * event lists, and only then subscribes to the data module and loads the language, because those
 * handlers and captions reach through the objects made before. Reports from the data module end in
 * a list, a coloured status pane or UpdateStatusBar, which asks for the counts afresh on each
 * call. Bringing the hidden window back and leaving by the menu both pass through Login. Closing
 * merely hides the window until FCanClose is set, and FTerminated makes Login, EndSession and
 * Terminate return at once.
 */
#include "forms/main/events_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <mutex>

#include "forms/accounts/account_connect.h"
#include "forms/accounts/accounts_form.h"
#include "forms/app_security_form.h"
#include "forms/event_lists/event_lists.h"
#include "forms/form_bases.h"
#include "forms/import_progress_form.h"
#include "forms/main/splash_form.h"
#include "forms/overview_form.h"
#include "forms/settings/settings_form.h"
#include "forms/translation/translation_entry.h"
#include "forms/video_player/video_logger.h"
#include "forms/video_player/video_player_actions.h"
#include "forms/video_player/video_player_form.h"
#include "foundation/app_message.h"
#include "foundation/language_fonts.h"
#include "foundation/language_manager.h"
#include "foundation/single_instance.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "platform/folders.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

using foundation::TranslateConst;

// The window's private messages, as posted work.
constexpr uint32_t kInternalEventLogin = 4105;
// Login records this number when it was opened with login_ExitApp. LogOff records nothing itself;
// the login that follows it is recorded as 4105.
constexpr uint32_t kInternalEventLogout = 4106;
// How long the RX or TX pane stays coloured after the last report of traffic.
constexpr int kPulseMs = 150;
constexpr int kAutoOpenSettingsMs = 250;
// The property a window with a close question reads: set, it closes without asking and
// drops its unsaved changes.
constexpr const char* kCloseWithoutQuestion = "hrvsCloseWithoutQuestion";

// Fills the first "%s" only, so a format with two places is filled by two nested calls. "HRVS-7 %s
// [%s]" with "1.0" gives "HRVS-7 1.0 [%s]", and the outer call then fills the brackets. A "%s"
// inside the first value would be taken by the second call. Without a place the text comes back
// unchanged.
QString WithValue(const std::string& Format, const std::string& Value) {
  std::string text = Format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, Value);
  return QString::fromStdString(text);
}

// Read from the application's palette at each call, so a pane that is reset later takes the colour
// valid at that moment.
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// The pane must fill its own background: SetIndicator shows a state through the palette's Window
// colour, which a child label would otherwise not paint.
QLabel* MakePane(QWidget* Owner, const char* Name, const QString& Caption) {
  auto* pane = new QLabel(Caption, Owner);
  pane->setObjectName(Name);
  pane->setAlignment(Qt::AlignCenter);
  pane->setFrameShape(QFrame::Panel);
  pane->setFrameShadow(QFrame::Sunken);
  pane->setAutoFillBackground(true);
  pane->setMinimumWidth(44);
  return pane;
}

// The button starts without text and is text only, so it stays blank until FillCaptions gives it a
// caption.
QToolButton* MakeToolButton(QToolBar* Bar, const char* Name) {
  auto* button = new QToolButton(Bar);
  button->setObjectName(Name);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Bar->addWidget(button);
  return button;
}

// The tag travels as the action's data and is what the menu's triggered handler reads. The object
// name is the key by which FillCaptions finds the action, so both places must use the same name.
QAction* AddMenuItem(QMenu* Menu, const char* Name, int Tag) {
  QAction* item = Menu->addAction(QString());
  item->setObjectName(Name);
  item->setData(Tag);
  return item;
}

// Only keyboard and mouse input counts as the operator being present. Paints, timers and incoming
// traffic do not, so a busy receiver with nobody at it still reaches its inactivity time-out.
bool IsActivityEvent(QEvent::Type Type) {
  switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TfrmEvents::Attach(receiver::IPlayerLogObserver* Observer) { fNotifyLogObservers.Attach(Observer); }

void TfrmEvents::Detach(receiver::IPlayerLogObserver* Observer) { fNotifyLogObservers.Detach(Observer); }

// The constructor hands this window to TVideoLogger as its log notifier. What is reported here
// goes on to the observers in fNotifyLogObservers, which come and go by Attach and Detach.
void TfrmEvents::NotifyLogObservers(void* aObject, const std::string& aMsg) {
  fNotifyLogObservers.NotifyLogObservers(aObject, aMsg);
}

// Finds the window among the application's top-level widgets instead of through a global pointer.
// With no such window the loop simply does nothing.
void UpdateEventsForms() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TfrmEvents*>(widget)) {
      form->LoadCustomLogo();
      form->UpdateStatusBar();
    }
}

// CreateComponents must run first, as the accounts window and the event lists are built into
// pnlAccountsTop, TabSheetEvents and pnlBottom. LoadLanguageAndRefresh needs both of them in turn.
// The constructor neither shows the window nor asks for a login; StartUpLogin does that.
TfrmEvents::TfrmEvents(receiver::TDMHalvionReceiver& DM, std::vector<std::string> Args)
    : QWidget(nullptr), FDM(DM), FArgs(std::move(Args)) {
  setObjectName("frmEvents");
  // 2. The caption until the status bar's update.
  setWindowTitle(QString::fromStdString(TranslateConst(113, "HRVS-7") + " " + HalvionVersionText()));
  // 3. Closing only hides; hints stay long.
  FCanClose = false;
  // True means that a failed start-up login ends the program; ReadCommandLine may clear it.
  FShowLogin = true;
  FWaitingForClosingConfirmation = false;
  CreateComponents();
  // 4. The overview and import progress windows.
  FfrmOverview = new TfrmOverview(this);
  FfrmImportProgress = new TfrmImportProgress(this, [this] { FDM.CancelAccountImport(); });
  CreateAccountsWindow();
  FEventLists = new TEventLists(FDM, TabSheetEvents, pnlBottom, PageControl);
  FEventLists->OnConnectAccount = [this](receiver::THVXReceiverAccount* Account, bool Connect) {
    ConnectAccount(Account, Connect);
  };
  // The video commands of the lists: the data module finds (or makes) the player window
  // with this window as its owner, so the player observes this window's video log.
  RegisterVideoPlayerWindow(FDM);
  FEventLists->OnPlayVideo = [this](receiver::THVXReceiverEvent* Event) { PlayRecordedVideo(FDM, Event, this); };
  FEventLists->OnStartLiveStreaming = [this](receiver::THVXReceiverEvent* Event) {
    StartLiveStreaming(FDM, Event, this);
  };
  FEventLists->OnOpenFileLocation = [this](receiver::THVXReceiverEvent* Event) {
    OpenVideoFileLocation(FDM, Event);
  };
  // The video library's log lines of this thread go to the player's log.
  FFLoggerGlobal = std::make_unique<TVideoLogger>(static_cast<receiver::IPlayerLogNotifier&>(*this));
  // 6. Counters; the connect command and the central-station pane start hidden.
  FAccountEventsCount = 1;
  FInternalEventsCount = 1;
  // Stays disabled until the accounts window reports a selected account that the current operator
  // may connect.
  btnConnectPanel->setEnabled(false);
  stbCMSClient->hide();
  // 7. The data module's events.
  SubscribeToDataModule();
  // 8. Language, captions, logo, status bar.
  LoadLanguageAndRefresh();
  // 9. The command line; the events tab.
  ReadCommandLine();
  PageControl->setCurrentWidget(TabSheetEvents);
  // Operator activity restarts the inactivity count; the logos' clicks come this way too (a
  // filter of their own as well would run each click twice).
  qApp->installEventFilter(this);
  // A second start of the program asks this copy to show itself (on the listener's thread).
  if (foundation::SingleInstance)
    foundation::SingleInstance->RegisterWindow(foundation::kEventsWindowClass,
                                               [this](uint32_t, uint32_t WParam, uint32_t) {
                                                 // Widgets may be touched only on their own thread,
                                                 // so the listener's call is queued to the window's
                                                 // event loop. With the window as context object, Qt
                                                 // drops a call still waiting when the window is
                                                 // destroyed.
                                                 QMetaObject::invokeMethod(
                                                     this, [this, WParam] { NotifyMessage(WParam); },
                                                     Qt::QueuedConnection);
                                               });
}

TfrmEvents::~TfrmEvents() {
  // The logger and the player window go while the observer list they use still exists (the
  // window's children are deleted only after its members).
  FFLoggerGlobal.reset();
  // Only direct children are taken, which are the players created with this window as their owner.
  qDeleteAll(findChildren<TfrmVideoPlayer*>(QString(), Qt::FindDirectChildrenOnly));
  // The handler registered in the constructor captured this window, so an empty one is given
  // before the window goes.
  if (foundation::SingleInstance) foundation::SingleInstance->RegisterWindow(foundation::kEventsWindowClass, {});
  qApp->removeEventFilter(this);
  // The data module outlives the window: nothing of it may reach the window any more.
  receiver::TDataModuleEvents& e = FDM.Events;
  // The handlers set in SubscribeToDataModule are cleared here. One added there has to be added
  // here too, or the data module would go on calling into a destroyed window.
  e.OnAccountRegistration = e.OnAccountUpdate = e.OnAccountDelete = e.OnAccountPurge = nullptr;
  e.OnAccountProfileUpdate = nullptr;
  e.OnAccountStatusChanged = nullptr;
  e.OnNewEvent = e.OnEventStatusChanged = nullptr;
  e.OnEventsRestored = nullptr;
  e.OnDeleteAccount = e.OnTransmit = e.OnReceive = e.OnClearVSTEvents = e.OnSessionTimeOut = nullptr;
  e.OnGPRSSignalStrengthUpdate = e.OnMaxEventCount = nullptr;
  e.OnGPRSModemConnect = e.OnCOMPortClose = e.OnGPRSModemConfigure = nullptr;
  e.OnOutputDeviceConnect = e.OnOutputDeviceSocketListen = e.OnOutputDeviceDisconnect = nullptr;
  e.OnSocketOpen = e.OnSocketClose = nullptr;
  e.OnCMSLogin = e.OnCMSLogout = e.OnImportProgress = e.OnImportSuccessfull = nullptr;
  e.UpdateEventsForm = nullptr;
  if (TrayIcon) TrayIcon->hide();
}

// Makes the widgets, wires their signals and sets up the timers and the tray icon. Ownership
// follows the Qt parents, so nothing made here is deleted by hand. Most texts are left empty,
// because FillCaptions sets them in the chosen language and runs again at each change of language.
void TfrmEvents::CreateComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Header: the Halvion logo left, the custom logo right.
  pnlHeader = new QWidget(this);
  pnlHeader->setObjectName("pnlHeader");
  pnlHeader->setFixedHeight(62);
  pnlHeader->setAutoFillBackground(true);
  QPalette headerPalette = pnlHeader->palette();
  headerPalette.setColor(QPalette::Window, Qt::white);
  pnlHeader->setPalette(headerPalette);
  imgHalvionLogo = new QLabel(pnlHeader);
  imgHalvionLogo->setObjectName("imgHalvionLogo");
  imgHalvionLogo->setPixmap(HalvionLogoPicture(220, 56));
  imgCustomLogo = new QLabel(pnlHeader);
  imgCustomLogo->setObjectName("imgCustomLogo");
  imgCustomLogo->setCursor(Qt::PointingHandCursor);  // its click: the application-wide filter
  auto* header = new QHBoxLayout(pnlHeader);
  header->setContentsMargins(4, 3, 4, 3);
  header->addWidget(imgHalvionLogo);
  header->addStretch();
  header->addWidget(imgCustomLogo);
  layout->addWidget(pnlHeader);

  // Toolbar.
  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName("MainToolBar");
  btnSettings = MakeToolButton(toolBar, "btnSettings");
  PopupMenuSettings = new QMenu(this);
  // The tags 0 to 8 are page numbers: a click on mnuVideoSettings carries 8 through
  // SettingsMenuClick to ExecuteReceiverSettings. A new entry needs the tag of its page, whatever
  // its place in the menu.
  AddMenuItem(PopupMenuSettings, "menuInputSettings", 0);
  AddMenuItem(PopupMenuSettings, "menuOutputSettings", 1);
  AddMenuItem(PopupMenuSettings, "menuEventsSettings", 2);
  AddMenuItem(PopupMenuSettings, "menuSecurityProfilesSettings", 3);
  AddMenuItem(PopupMenuSettings, "menuOtherSettings", 4);
  AddMenuItem(PopupMenuSettings, "mnuOperators", 5);
  AddMenuItem(PopupMenuSettings, "mnuEmailAccountSettings", 6);
  AddMenuItem(PopupMenuSettings, "mnuAccountsSettings", 7);
  AddMenuItem(PopupMenuSettings, "mnuVideoSettings", 8);
  btnSettings->setMenu(PopupMenuSettings);
  // The button has two parts: its face runs SettingsClick and its arrow opens the menu.
  // btnTranslate works the same way.
  btnSettings->setPopupMode(QToolButton::MenuButtonPopup);
  btnBakupRestore = MakeToolButton(toolBar, "btnBakupRestore");
  PopupMenuBackupRestore = new QMenu(this);
  // These tags are not pages; they are handed to OnBackupMenu. With no handler set, a choice from
  // this menu does nothing.
  AddMenuItem(PopupMenuBackupRestore, "menuBackup", 0);
  AddMenuItem(PopupMenuBackupRestore, "menuRestore", 1);
  AddMenuItem(PopupMenuBackupRestore, "menuRecycleBin", 2);
  AddMenuItem(PopupMenuBackupRestore, "menuImportACC", 3);
  AddMenuItem(PopupMenuBackupRestore, "menuConvertNRX840DB", 4);
  btnBakupRestore->setMenu(PopupMenuBackupRestore);
  // This button has no click action of its own, so a press opens the menu at once.
  btnBakupRestore->setPopupMode(QToolButton::InstantPopup);
  btnTranslate = MakeToolButton(toolBar, "btnTranslate");
  PopupMenuLanguages = new QMenu(this);
  btnTranslate->setMenu(PopupMenuLanguages);
  btnTranslate->setPopupMode(QToolButton::MenuButtonPopup);
  btnConnectPanel = MakeToolButton(toolBar, "btnConnectPanel");
  btnLogOff = MakeToolButton(toolBar, "btnLogOff");
  btnAbout = MakeToolButton(toolBar, "btnAbout");
  layout->addWidget(toolBar);
  connect(btnSettings, &QToolButton::clicked, this, &TfrmEvents::SettingsClick);
  connect(PopupMenuSettings, &QMenu::triggered, this,
          [this](QAction* item) { SettingsMenuClick(item->data().toInt()); });
  connect(PopupMenuBackupRestore, &QMenu::triggered, this, [this](QAction* item) {
    if (OnBackupMenu) OnBackupMenu(*this, item->data().toInt());
  });
  connect(btnTranslate, &QToolButton::clicked, this, &TfrmEvents::TranslateClick);
  connect(PopupMenuLanguages, &QMenu::triggered, this,
          [this](QAction* item) { SelectLanguage(item->data().toString().toStdString()); });
  // A handler in OnConnectPanelClick replaces the window's own command; the two are not run one
  // after the other.
  connect(btnConnectPanel, &QToolButton::clicked, this, [this] {
    if (OnConnectPanelClick)
      OnConnectPanelClick(*this);
    else
      ConnectPanelClick();
  });
  connect(btnLogOff, &QToolButton::clicked, this, &TfrmEvents::LogOff);
  connect(btnAbout, &QToolButton::clicked, this, &TfrmEvents::AboutClick);

  // The tabs above, the internal-events pane and the status bar below.
  EventSplitter = new QSplitter(Qt::Vertical, this);
  EventSplitter->setObjectName("EventSplitter");
  EventSplitter->setHandleWidth(12);
  // Together with the minimum height of 110 on both parts, this keeps the operator from dragging
  // either of them out of sight.
  EventSplitter->setChildrenCollapsible(false);
  PageControl = new QTabWidget(EventSplitter);
  PageControl->setObjectName("PageControl");
  PageControl->setMinimumHeight(110);
  TabSheetEvents = new QWidget(PageControl);
  TabSheetEvents->setObjectName("TabSheetEvents");
  lblEventsCount = new QLabel(TabSheetEvents);
  lblEventsCount->setObjectName("lblEventsCount");
  auto* eventsLayout = new QVBoxLayout(TabSheetEvents);
  eventsLayout->addWidget(lblEventsCount);
  TabSheetAccounts = new QWidget(PageControl);
  TabSheetAccounts->setObjectName("TabSheetAccounts");
  lblAccountsCount = new QLabel(TabSheetAccounts);
  lblAccountsCount->setObjectName("lblAccountsCount");
  // The accounts tab: its count and commands above the accounts window.
  auto* accountsBar = new QHBoxLayout;
  accountsBar->addWidget(lblAccountsCount);
  accountsBar->addStretch();
  // The loop runs over the addresses of the member pointers, so it both fills the members and sets
  // the order of the buttons from left to right. Names and texts follow one by one below.
  for (QToolButton** button : {&btnGroupAccountFilter, &btnRefreshAccountSort, &btnAutoScrollAccounts}) {
    *button = new QToolButton(TabSheetAccounts);
    accountsBar->addWidget(*button);
  }
  btnGroupAccountFilter->setObjectName("btnGroupAccountFilter");
  btnGroupAccountFilter->setCheckable(true);
  btnRefreshAccountSort->setObjectName("btnRefreshAccountSort");
  btnRefreshAccountSort->setText(QStringLiteral("\u21BB"));
  btnAutoScrollAccounts->setObjectName("btnAutoScrollAccounts");
  btnAutoScrollAccounts->setCheckable(true);
  btnAutoScrollAccounts->setText(QStringLiteral("\u21A7"));
  pnlAccountsTop = new QWidget(TabSheetAccounts);
  pnlAccountsTop->setObjectName("pnlAccountsTop");
  auto* accountsLayout = new QVBoxLayout(TabSheetAccounts);
  accountsLayout->addLayout(accountsBar);
  accountsLayout->addWidget(pnlAccountsTop, 1);
  PageControl->addTab(TabSheetEvents, QString());
  PageControl->addTab(TabSheetAccounts, QString());

  pnlBottom = new QWidget(EventSplitter);
  pnlBottom->setObjectName("pnlBottom");
  pnlBottom->setMinimumHeight(110);
  auto* bottom = new QVBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  stbMain = new QStatusBar(pnlBottom);
  stbMain->setObjectName("stbMain");
  stbMain->setSizeGripEnabled(false);
  bottom->addWidget(stbMain);
  EventSplitter->addWidget(PageControl);
  EventSplitter->addWidget(pnlBottom);
  // Index 0 is PageControl, the first widget added. It alone has a stretch factor, so extra height
  // goes to the tabs while the lower pane roughly keeps its share.
  EventSplitter->setStretchFactor(0, 1);
  EventSplitter->setSizes({600, 154});
  layout->addWidget(EventSplitter, 1);

  RzStatusPanelIP = MakePane(stbMain, "RzStatusPanelIP", "WAN");
  RzStatusPanelOutput = MakePane(stbMain, "RzStatusPanelOutput", "OUT");
  RzStatusPanelSMS = MakePane(stbMain, "RzStatusPanelSMS", "SMS");
  stbRxLed = MakePane(stbMain, "stbRxLed", "RX");
  stbTxLed = MakePane(stbMain, "stbTxLed", "TX");
  stbAccountCount = MakePane(stbMain, "stbAccountCount", QString());
  stbEventCount = MakePane(stbMain, "stbEventCount", QString());
  stbClock = MakePane(stbMain, "stbClock", QString());
  stbOperatorLabel = MakePane(stbMain, "stbOperatorLabel", QString());
  stbCMSClient = MakePane(stbMain, "stbCMSClient", "CMS");
  stbCMSClient->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* disconnectRemote = new QAction(stbCMSClient);
  disconnectRemote->setObjectName("mnuDisconnectRemoteConnection");
  stbCMSClient->addAction(disconnectRemote);  // it has no effect
  imgOverview = new QLabel(stbMain);
  imgOverview->setObjectName("imgOverview");
  imgOverview->setPixmap(TrayIconPicture(true).scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  imgOverview->setCursor(Qt::PointingHandCursor);  // its click: the application-wide filter
  stbMain->addWidget(RzStatusPanelIP);
  stbMain->addWidget(RzStatusPanelOutput);
  stbMain->addWidget(new QLabel(stbMain));
  stbMain->addWidget(RzStatusPanelSMS);
  stbMain->addWidget(new QLabel(stbMain));
  stbMain->addWidget(stbRxLed);
  stbMain->addWidget(stbTxLed);
  stbMain->addWidget(stbAccountCount);
  stbMain->addWidget(stbEventCount);
  stbMain->addWidget(stbClock);
  // The only pane with a stretch factor: it takes the spare width and so pushes the remote
  // connection pane and the overview picture to the right end.
  stbMain->addWidget(stbOperatorLabel, 1);
  stbMain->addWidget(stbCMSClient);
  stbMain->addWidget(imgOverview);
  // Until the first report arrives these three panes show the neutral colour and the hint
  // "Disconnected". The reports then replace both through SetIndicator.
  for (QLabel* pane : {RzStatusPanelIP, RzStatusPanelOutput, RzStatusPanelSMS}) {
    ResetPaneColour(pane);
    pane->setToolTip(foundation::TranslateQ(133, "Disconnected"));
  }
  ResetPaneColour(stbRxLed);
  ResetPaneColour(stbTxLed);

  // Pulses, the clock, the automatic settings.
  for (QTimer* timer : {&TimerTxEndPulse, &TimerRxEndPulse}) {
    // Starting a running single-shot timer begins its interval again. With reports at 0 ms and 100
    // ms the pane goes dark at 250 ms, not at 150, so steady traffic shows as a steady light.
    timer->setSingleShot(true);
    timer->setInterval(kPulseMs);
  }
  connect(&TimerTxEndPulse, &QTimer::timeout, this, [this] { ResetPaneColour(stbTxLed); });
  connect(&TimerRxEndPulse, &QTimer::timeout, this, [this] { ResetPaneColour(stbRxLed); });
  TimerAutoOpenSettings.setSingleShot(true);
  // Clicks the button instead of calling the settings directly, so the automatic opening takes the
  // same path as the operator's.
  connect(&TimerAutoOpenSettings, &QTimer::timeout, this, [this] { btnSettings->click(); });
  auto tick = [this] { stbClock->setText(QDateTime::currentDateTime().toString("HH:mm:ss")); };
  // Called once by hand, since the timer's first tick comes only after a second and the clock
  // would be blank until then.
  tick();
  connect(&TimerClock, &QTimer::timeout, this, tick);
  TimerClock.start(1000);

  // The tray icon; without a tray the window is withdrawn and a second start brings it back.
  FTrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  // Made even when there is no tray, so that the icon, its menu and its actions exist for the code
  // that uses them; only the call of show depends on the tray.
  TrayIcon = new QSystemTrayIcon(QIcon(TrayIconPicture(true)), this);
  TrayIcon->setObjectName("TrayIcon");
  TrayIcon->setToolTip("Halvion Receiver HRVS-7");
  HintPopupMenu = new QMenu(this);
  HintPopupMenu->setObjectName("HintPopupMenu");
  menuShowHRVS7 = HintPopupMenu->addAction("Show HRVS-7");
  menuShowHRVS7->setObjectName("menuShowHRVS7");
  MenuHideHRVS7 = HintPopupMenu->addAction("Hide");
  MenuHideHRVS7->setObjectName("MenuHideHRVS7");
  MenuExitHRVS7 = HintPopupMenu->addAction("Exit");
  MenuExitHRVS7->setObjectName("MenuExitHRVS7");
  TrayIcon->setContextMenu(HintPopupMenu);
  connect(menuShowHRVS7, &QAction::triggered, this, &TfrmEvents::ShowFromTray);
  connect(MenuHideHRVS7, &QAction::triggered, this, &TfrmEvents::HideToTray);
  connect(MenuExitHRVS7, &QAction::triggered, this, &TfrmEvents::ExitProgram);
  // A double click may arrive as Trigger and then as DoubleClick. If the first one opened the
  // login, the second finds it open and Login just brings it to the front.
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
    if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
  });
  if (FTrayAvailable) TrayIcon->show();
  resize(1024, 720);
}

// Links each report of the data module to its place in the window. Where there is an outside hook
// such as OnNewEventListed, it is called after the window's own list has been changed, so the hook
// finds the event already listed. The lambdas capture the window, which is why the destructor
// clears them.
void TfrmEvents::SubscribeToDataModule() {
  receiver::TDataModuleEvents& e = FDM.Events;
  e.OnAccountRegistration = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount* Account) {
    AccountChanged(Account, true);
  };
  e.OnAccountUpdate = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount* Account) {
    AccountChanged(Account, false);
  };
  e.OnNewEvent = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverEvent* Event) {
    FEventLists->NewEvent(Event);
    if (OnNewEventListed) OnNewEventListed(*this, Event);
    UpdateStatusBar();
  };
  e.OnEventStatusChanged = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverEvent* Event) {
    FEventLists->EventStatusChanged(Event);
    if (OnEventStatusListed) OnEventStatusListed(*this, Event);
  };
  e.OnAccountDelete = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount* Account) {
    if (!Account) return;
    FfrmAccounts->DeleteVstAccount(Account);
    UpdateStatusBar();
  };
  // The row goes before the data module frees the account.
  e.OnAccountPurge = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount* Account) {
    if (!Account) return;
    FfrmAccounts->PurgeAccount(Account);
    UpdateStatusBar();
  };
  // A negative result marks the row with a profile error, and zero or more marks it as updating.
  // So -1 gives tasProfileError and 0 gives tasUpdating.
  e.OnAccountProfileUpdate = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount* Account,
                                    int32_t Result) {
    if (Account)
      FfrmAccounts->UpdateVstAccountStatus(Account, Result < 0 ? receiver::tasProfileError : receiver::tasUpdating);
  };
  // The row is refreshed only while the accounts window can be seen, which is not the case when
  // the other tab is in front or the main window is hidden. AccountsTabShown sets LastItemID again
  // when the tab is opened.
  e.OnAccountStatusChanged = [this](receiver::TDMHalvionReceiver&, int32_t, int32_t AccountID) {
    if (!FfrmAccounts->isVisible()) return;
    FfrmAccounts->UpdateAccout(AccountID);
    FfrmAccounts->LastItemID = FDM.GetLastAccountItemID();
  };
  e.OnDeleteAccount = [this](receiver::TDMHalvionReceiver&) { UpdateStatusBar(); };
  e.OnTransmit = [this](receiver::TDMHalvionReceiver&) {
    // SetIndicator always writes the hint, so the present one is passed back in; an empty text
    // here would wipe it at the first pulse.
    SetIndicator(stbTxLed, {true, clRed, stbTxLed->toolTip().toStdString()});
    TimerTxEndPulse.start();
  };
  e.OnReceive = [this](receiver::TDMHalvionReceiver&) {
    SetIndicator(stbRxLed, {true, clLime, stbRxLed->toolTip().toStdString()});
    TimerRxEndPulse.start();
  };
  e.OnGPRSSignalStrengthUpdate = [this](receiver::TDMHalvionReceiver&, int32_t Value) { SignalStrength(Value); };
  // One handler serves connecting, closing and configuring the modem. The message itself tells
  // them apart, in SMSIndicator.
  const auto sms = [this](receiver::TDMHalvionReceiver&, const receiver::TDMMessage& Msg) {
    SetIndicator(RzStatusPanelSMS, SMSIndicator(Msg));
  };
  e.OnGPRSModemConnect = sms;
  e.OnCOMPortClose = sms;
  e.OnGPRSModemConfigure = sms;
  // Makes a handler that remembers which of the three reports it stands for. The output type is
  // read when the message arrives, not at subscription, so a changed setting counts from the next
  // report on.
  const auto output = [this](TOutputDeviceReport Report) {
    return [this, Report](receiver::TDMHalvionReceiver& DM, const receiver::TDMMessage& Msg) {
      SetIndicator(RzStatusPanelOutput, OutputIndicator(Report, DM.HVXReceiverSettings()->OutputType, Msg));
    };
  };
  e.OnOutputDeviceConnect = output(TOutputDeviceReport::Connected);
  e.OnOutputDeviceSocketListen = output(TOutputDeviceReport::Listening);
  e.OnOutputDeviceDisconnect = output(TOutputDeviceReport::Disconnected);
  const auto wan = [this](receiver::TDMHalvionReceiver&, const receiver::TDMMessage& Msg) {
    SetIndicator(RzStatusPanelIP, WANIndicator(Msg));
  };
  e.OnSocketOpen = wan;
  e.OnSocketClose = wan;
  e.OnMaxEventCount = [this](receiver::TDMHalvionReceiver&, int32_t EventID) {
    FEventLists->MaxEventCount(EventID);
    if (OnMaxEventListed) OnMaxEventListed(*this, EventID);
    UpdateStatusBar();
  };
  e.OnClearVSTEvents = [this](receiver::TDMHalvionReceiver&) {
    FEventLists->ClearLists();
    if (OnClearEventLists) OnClearEventLists(*this);
  };
  e.OnEventsRestored = [this](receiver::TDMHalvionReceiver&, receiver::TBackupRestoreJob* Job) {
    FEventLists->EventsRestored(Job);
  };
  // The end of the inactivity count that eventFilter keeps restarting: the session is closed as if
  // the operator had pressed the log-off button.
  e.OnSessionTimeOut = [this](receiver::TDMHalvionReceiver&) { LogOff(); };
  e.OnCMSLogin = [this](receiver::TDMHalvionReceiver&, int32_t OperatorID) { CMSLogin(OperatorID); };
  e.OnCMSLogout = [this](receiver::TDMHalvionReceiver&, int32_t OperatorID) { CMSLogout(OperatorID); };
  e.OnImportProgress = [this](receiver::TDMHalvionReceiver&, int32_t Percent) {
    if (OnImportProgress) OnImportProgress(*this, Percent);
  };
  e.OnImportSuccessfull = [this](receiver::TDMHalvionReceiver&, int32_t Count) {
    if (OnImportSuccessfull) OnImportSuccessfull(*this, Count);
  };
  e.UpdateEventsForm = [](receiver::TDMHalvionReceiver&) { UpdateEventsForms(); };
}

// Common path for new and changed accounts. An account marked as deleted is left alone, so a late
// update cannot bring its row back. The row has to be in the tree before it is sorted, and the
// hook and the counts come last, when the list is complete.
void TfrmEvents::AccountChanged(receiver::THVXReceiverAccount* Account, bool Added) {
  if (!Account || Account->AccountStatus == receiver::tasDeleted) return;
  if (Added)
    FfrmAccounts->AddVstAccount(Account);
  else
    FfrmAccounts->UpdateVstAccount(Account);
  FfrmAccounts->SortVstAccount(Account);
  FfrmAccounts->UpdateAccountTitle();
  if (OnAccountListed) OnAccountListed(*this, Account, Added);
  UpdateStatusBar();
}

void TfrmEvents::CreateAccountsWindow() {
  FfrmAccounts = new TfrmAccounts(FDM, pnlAccountsTop);
  auto* layout = new QVBoxLayout(pnlAccountsTop);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FfrmAccounts);
  // The handlers are connected before the button takes over the stored grouping. If grouping is
  // on, setChecked emits toggled and SetGroupAccount gets the value that the accounts window
  // already holds.
  SubscribeAccountsWindow();
  btnGroupAccountFilter->setChecked(FfrmAccounts->GroupAccount());
  FfrmAccounts->show();
}

void TfrmEvents::SubscribeAccountsWindow() {
  FfrmAccounts->OnSelectAccount = [this](QObject*, receiver::THVXReceiverAccount* Account) {
    bool connected = false;
    // Only the answer matters here; the second argument is a result the call demands and is not
    // used further. Without an account the check is not made and the button is disabled.
    btnConnectPanel->setEnabled(Account && FDM.CurrentOperatorCanConnectAccount(Account, connected));
    // Auto-scroll is down exactly when no row has the focus. setChecked emits toggled but not
    // clicked, so this does not run the handler below that clears the focus and the selection;
    // that one is for the operator's own press.
    btnAutoScrollAccounts->setChecked(FfrmAccounts->VstAccounts->FocusedNode() == nullptr);
    SetAutoScrollAccountsHint();
  };
  FfrmAccounts->OnConnectAccountClick = [this](QObject*, receiver::THVXReceiverAccount* Account) {
    ConnectAccount(Account, true);
  };
  FfrmAccounts->OnAdvancedSettingsClick = [this](QObject*, void* Object) { AccountAdvancedSettings(Object); };
  connect(btnGroupAccountFilter, &QToolButton::toggled, this, [this](bool Down) { FfrmAccounts->SetGroupAccount(Down); });
  connect(btnRefreshAccountSort, &QToolButton::clicked, this, [this] { FfrmAccounts->SortVstAccount(nullptr); });
  // Pressed down by the operator: the tree lets go of its row, so that new rows scroll in.
  connect(btnAutoScrollAccounts, &QToolButton::clicked, this, [this](bool Down) {
    if (!Down) return;
    FfrmAccounts->VstAccounts->SetFocusedNode(nullptr);
    FfrmAccounts->VstAccounts->ClearSelection();
  });
  connect(btnAutoScrollAccounts, &QToolButton::toggled, this, [this] { SetAutoScrollAccountsHint(); });
  // The tab is recognised by its widget and not by its index, so the order of the tabs may change
  // without harm here.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
    if (PageControl->widget(Index) == TabSheetAccounts) AccountsTabShown();
  });
}

// Must run again after a change of state and after a change of language, as the hint holds both:
// "Auto-scroll accounts ON" or "Auto-scroll accounts OFF".
void TfrmEvents::SetAutoScrollAccountsHint() {
  btnAutoScrollAccounts->setToolTip(foundation::TranslateQ(2161, "Auto-scroll accounts") + " " +
                                    (btnAutoScrollAccounts->isChecked() ? foundation::TranslateQ(1337, "ON") : foundation::TranslateQ(1338, "OFF")));
}

void TfrmEvents::AccountsTabShown() {
  FfrmAccounts->LastItemID = FDM.GetLastAccountItemID();
  FDM.UpdateDBAccountAccess();
}

// The connect commands' refusals: one Ok button, caption "HRVS-7".
static void ConnectRefusal(QWidget* Owner, int32_t TextID, const char* English) {
  foundation::AppMessageDlg(Owner, TranslateConst(TextID, English), TranslateConst(113, "HRVS-7"),
                            foundation::TMsgDlgType::mtInformation, {foundation::TMsgDlgBtn::mbOK},
                            {TranslateConst(33, "Ok")});
}

// Shared by the event lists, the accounts window and the toolbar. Only a refusal for lack of
// rights is reported here; any other result passes without a message from this window.
void TfrmEvents::ConnectAccount(receiver::THVXReceiverAccount* Account, bool Connect) {
  if (ConnectMonitoringAccount(FDM, Account, Connect) == TAccountConnectResult::NoRights)
    ConnectRefusal(this, 1005, "You do not have enough rights to connect the selected account.");
}

// The toolbar command works on the selected account. With none selected the operator is told so
// and no connection is tried.
void TfrmEvents::ConnectPanelClick() {
  if (receiver::THVXReceiverAccount* account = FfrmAccounts->SelectedAccount())
    ConnectAccount(account, true);
  else
    ConnectRefusal(this, 1004, "Please select the account you want to connect to");
}

void TfrmEvents::AccountAdvancedSettings(void* Object) {
  // The settings list only accounts: a group row opens on its first account.
  int32_t accountID = -1;
  // An account row carries its account in ObjectDataEx, while a group row has none and lends that
  // of its first child. The value stays -1 when there is no node, or when a group has no child
  // with an account.
  if (controls::TVirtualNode* node = FfrmAccounts->GetVstAccount(Object)) {
    if (node->ObjectDataEx)
      accountID = static_cast<receiver::THVXReceiverAccount*>(node->ObjectDataEx)->AccountID();
    else if (node->FirstChild && node->FirstChild->ObjectDataEx)
      accountID = static_cast<receiver::THVXReceiverAccount*>(node->FirstChild->ObjectDataEx)->AccountID();
  }
  ExecuteReceiverSettings(this, FDM, TSettingsCaller::AccountSettings, spAccounts, accountID);
}

// Position and spelling both count: "nologin", or "NOLOGIN" as the second parameter, changes
// nothing. The login is still shown; only the result of its failure differs.
void TfrmEvents::ReadCommandLine() {
  // Exactly "NOLOGIN" as the first parameter: a failed start-up login keeps the program.
  if (!FArgs.empty() && FArgs.front() == "NOLOGIN") FShowLogin = false;
}

// Success shows the window. After a failure the program ends, or with NOLOGIN it keeps running
// with its window hidden. If the program was terminated while the login stood open, nothing more
// is done.
void TfrmEvents::StartUpLogin() {
  if (Login(login_EnterApp)) {
    ShowMainForm();
    return;
  }
  if (FTerminated) return;
  if (FShowLogin)
    Terminate();
  else
    HideMainForm();
}

void TfrmEvents::Terminate() {
  if (FTerminated) return;
  // Set before the other windows are closed: a Login waiting in its dialog comes back when that
  // dialog is rejected, and must then see that the program is ending. It also makes a second call
  // harmless.
  FTerminated = true;
  FCanClose = true;
  CloseOtherForms();
  hide();
  if (TrayIcon) TrayIcon->hide();
  if (OnTerminate) OnTerminate();
}

// Ends the program without the question and the login that ExitProgram asks for. FCanClose has to
// be set before close, or closeEvent would only hide the window.
void TfrmEvents::EndSession() {
  if (FTerminated) return;
  FCanClose = true;
  close();
  Terminate();
}

// True only when the dialog was accepted and the program is still running. A request made while a
// login is already open answers false, so its caller shows nothing; the first caller gets the
// result.
bool TfrmEvents::Login(TLoginScreenMode Mode) {
  if (FTerminated) return false;
  // A login already open is the one to answer: a second request must not cancel it.
  if (FOpenLogin) {
    FOpenLogin->raise();
    FOpenLogin->activateWindow();
    return false;
  }
  const bool usedInactivity = FDM.UseInactivityTimeOut;
  // While the login is open the time-out must not fire, because LogOff closes the open dialogs and
  // would reject this one too. Success switches it on in any case; failure restores the earlier
  // value.
  FDM.UseInactivityTimeOut = false;
  // A failed login leaves the session's inactivity log-off as it was.
  const auto failed = [this, usedInactivity] {
    FDM.UseInactivityTimeOut = usedInactivity;
    return false;
  };
  // A locked application has to be unlocked before anyone may log in. An accepted dialog is not
  // enough: the lock is asked for again, and if it remains the login fails without the password
  // dialog being shown.
  if (FDM.AppIsLock()) {
    TfrmAppSecurity security(this, FDM);
    if (security.exec() != QDialog::Accepted || FTerminated) return failed();
    if (FDM.AppIsLock()) return failed();
  }
  // It has no parent, since the main window is usually hidden at this point.
  TfrmHRVS7Login login(nullptr, FDM);
  // Points to an object on the stack, so it is cleared directly after exec, before any of the
  // returns below.
  FOpenLogin = &login;
  login.Init(Mode);
  const int result = login.exec();
  FOpenLogin = nullptr;
  if (result != QDialog::Accepted || FTerminated) return failed();
  FDM.InsertInternalEvent(Mode == login_EnterApp ? kInternalEventLogin : kInternalEventLogout, FDM.CurrentOperatorID());
  FDM.UseInactivityTimeOut = true;
  UpdateStatusBar();
  return true;
}

void TfrmEvents::ShowMainForm() {
  // show alone leaves a minimised window minimised, so its normal state is restored first.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TfrmEvents::HideMainForm() { hide(); }

// A window already on screen is only brought to the front. A hidden one needs a login, so hiding
// it from the tray means logging in again.
void TfrmEvents::ShowFromTray() {
  if (isVisible() || Login(login_EnterApp)) ShowMainForm();
}

void TfrmEvents::CloseOtherForms() {
  // Innermost first: a modal window's own loop must end before the one that opened it.
  for (int guard = 0; guard < 64; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      // The property must be set before done, because a window with a close question reads it
      // while it is closing. A question here would open one more modal window in the middle of the
      // clearing.
      dialog->setProperty(kCloseWithoutQuestion, true);
      dialog->done(QDialog::Rejected);
    } else {
      modal->setProperty(kCloseWithoutQuestion, true);
      modal->close();
    }
    if (modal->isVisible()) modal->hide();
  }
  // The second pass takes the windows that are not modal, such as the overview. The main window is
  // left out because its hiding is the caller's business, and menus are passed over.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget == this || !widget->isWindow() || !widget->isVisible()) continue;
    if (qobject_cast<QMenu*>(widget)) continue;
    widget->setProperty(kCloseWithoutQuestion, true);
    if (auto* dialog = qobject_cast<QDialog*>(widget))
      dialog->done(QDialog::Rejected);
    else
      widget->close();
    if (widget->isVisible()) widget->hide();
  }
}

// The other windows go first, so that none of them stays usable on the screen after the main
// window has gone.
void TfrmEvents::HideToTray() {
  CloseOtherForms();
  HideMainForm();
}

void TfrmEvents::PostShowAfterLogin() {
  // The window's message 0x2401: the login opens once the closed windows' loops have ended.
  QMetaObject::invokeMethod(this, [this] { ShowFromTray(); }, Qt::QueuedConnection);
}

// The login is posted and not called. A direct call would still run inside the loops of the
// dialogs just closed; if one of them was the login, FOpenLogin would still be set and Login would
// answer false.
void TfrmEvents::LogOff() {
  HideToTray();
  PostShowAfterLogin();
}

// Two steps guard the exit: the question and a login in exit mode. If either is refused, the
// program goes on as before. The question gets no owner while the main window is hidden.
void TfrmEvents::ExitProgram() {
  const int answer = foundation::AppMessageDlg(
      isVisible() ? this : nullptr, TranslateConst(143, "Are you sure you wish to exit?"), TranslateConst(113, "HRVS-7"),
      foundation::TMsgDlgType::mtConfirmation, {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo},
      {TranslateConst(21, "Yes"), TranslateConst(22, "No")});
  if (answer != foundation::mrYes) return;
  // While this is set, NotifyMessage does not answer a second start of the program with an entry
  // login in the middle of the exit.
  FWaitingForClosingConfirmation = true;
  const bool loggedIn = Login(login_ExitApp);
  FWaitingForClosingConfirmation = false;
  if (!loggedIn) return;
  // Comes before close, so that closeEvent accepts the closing instead of hiding the window.
  FCanClose = true;
  close();
  Terminate();
}

// 0 hides the window but leaves other windows open, unlike HideToTray. 1 asks for a login and
// shows the window, and does nothing if it is visible or an exit login is running. Other values
// are ignored.
void TfrmEvents::NotifyMessage(uint32_t WParam) {
  if (WParam == 0) {
    HideMainForm();
  } else if (WParam == 1) {
    if (!isVisible() && !FWaitingForClosingConfirmation && Login(login_EnterApp)) ShowMainForm();
  }
}

void TfrmEvents::closeEvent(QCloseEvent* Event) {
  if (FCanClose) {
    Event->accept();
    return;
  }
  // The close box only hides; the program goes on receiving.
  Event->ignore();
  HideMainForm();
}

void TfrmEvents::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  if (settings && settings->AutoShowSettings) {
    settings->WriteToInifile("");
    // The settings open by timer a quarter of a second later, so that the show event is finished
    // first and the dialog does not start inside it.
    TimerAutoOpenSettings.start(kAutoOpenSettingsMs);
  }
}

// Installed on the application, so it sees the events of every object in it and should stay cheap.
// It watches without consuming: the result of the base class is returned, and the event goes on to
// its receiver.
bool TfrmEvents::eventFilter(QObject* Watched, QEvent* Event) {
  if (IsActivityEvent(Event->type()) && FDM.HVXReceiverSettings())
    FDM.SetInactivityTimeOut(FDM.HVXReceiverSettings()->SessionTimeOut);
  if (Event->type() == QEvent::MouseButtonRelease) {
    // Labels have no click signal, so the release of a mouse button on either picture stands for
    // one.
    if (Watched == imgOverview) {
      FfrmOverview->show();
      FfrmOverview->raise();
    } else if (Watched == imgCustomLogo) {
      CustomLogoClick();
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

QColor TfrmEvents::PaneColour(const QLabel* Pane) { return Pane->palette().color(QPalette::Window); }

// Restores the background only; the hint stays, so a pane whose pulse has ended still tells its
// last state.
void TfrmEvents::ResetPaneColour(QLabel* Pane) {
  QPalette palette = Pane->palette();
  palette.setColor(QPalette::Window, ButtonFace());
  Pane->setPalette(palette);
}

// The colour number holds red in its lowest byte, then green, then blue: 0x0000FF gives red 255,
// and 0x00FF00 gives green 255. The text is set to black so that it stays readable on the signal
// colours. The hint is replaced even when the colour is to stay.
void TfrmEvents::SetIndicator(QLabel* Pane, const TIndicatorState& State) {
  if (State.ChangeColour) {
    QPalette palette = Pane->palette();
    palette.setColor(QPalette::Window,
                     QColor(State.Colour & 0xFF, (State.Colour >> 8) & 0xFF, (State.Colour >> 16) & 0xFF));
    palette.setColor(QPalette::WindowText, Qt::black);
    Pane->setPalette(palette);
  }
  Pane->setToolTip(QString::fromStdString(State.Hint));
}

void TfrmEvents::SignalStrength(int32_t Value) {
  SetIndicator(RzStatusPanelSMS, SignalStrengthIndicator(Value));
  SettingsSignalStrength(Value);  // the open settings dialog's meter
}

void TfrmEvents::CMSLogin(int32_t OperatorID) {
  // Hidden and emptied first, so an operator number that GetOperator does not know leaves no pane
  // and no name from an earlier connection.
  stbCMSClient->hide();
  stbCMSClient->clear();
  if (receiver::THVXReceiverOperator* op = FDM.GetOperator(OperatorID)) {
    stbCMSClient->setText(QString::fromStdString(TranslateConst(1467, "Remote Connection") + " (" + op->UserName() + ")"));
    stbCMSClient->show();
  }
}

void TfrmEvents::CMSLogout(int32_t OperatorID) {
  stbCMSClient->hide();
  stbCMSClient->clear();
  // With a hook set, the disconnecting is left to it entirely. Otherwise the first monitoring
  // window that has a connected account is told to disconnect, and the search stops there.
  if (OnCMSDisconnect) {
    OnCMSDisconnect(*this, OperatorID);
    return;
  }
  for (receiver::IMonitoringWindow* window : FDM.MonitoringWindows.Windows())
    if (window->GetAccountConnectedStatus()) {
      window->DisconnectAccount(OperatorID);
      break;
    }
}

// Safe to repeat at any time, as it keeps no counts of its own: with 12 events and a limit of 500
// the pane reads "12 / 500 Events". The labels above the two lists copy the pane texts, so they
// must be set after them.
void TfrmEvents::UpdateStatusBar() {
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  if (!settings) return;
  setWindowTitle(WithValue(WithValue("HRVS-7 %s [%s]", HalvionVersionText()).toStdString(), settings->SiteName));
  int accounts = 0, events = 0;
  FDM.ListCounts(accounts, events);
  stbAccountCount->setText(QString::number(accounts) + " " + foundation::TranslateQ(66, "Account(s)"));
  stbEventCount->setText(QString::number(events) + " / " + QString::number(settings->BufferEventsMaxCount) + " " +
                         foundation::TranslateQ(200, "Events"));
  stbOperatorLabel->setText(foundation::TranslateQ(177, "Operator") + ": " + QString::fromStdString(FDM.GetCurrentOperatorUserName()));
  lblEventsCount->setText(stbEventCount->text());
  lblAccountsCount->setText(stbAccountCount->text());
  // Guests do not see the command at all. Whether it can be pressed by the others is decided apart
  // from this, by the selected account.
  btnConnectPanel->setVisible(FDM.GetCurrentOperatorGroup() != receiver::ogGuest);
}

// The default picture serves when no custom file is named or the named one does not exist. If
// nothing could be loaded, the empty picture clears the one shown before.
void TfrmEvents::LoadCustomLogo() {
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  if (!settings) return;
  imgCustomLogo->setVisible(settings->ShowCustomLogo);
  const std::string defaultLogo = foundation::InstallationDataFolder() + "/Images/DefaultLogo.PNG";
  QPixmap logo;
  if (!settings->CustomLogoFileName.empty() && platform::FileExists(settings->CustomLogoFileName))
    logo.load(QString::fromStdString(settings->CustomLogoFileName));
  else if (platform::FileExists(defaultLogo))
    logo.load(QString::fromStdString(defaultLogo));
  // The header is 62 high with margins of 3 above and below, which leaves 62 - 3 - 3 = 56 for the
  // picture. A null picture is not scaled.
  if (!logo.isNull()) logo = logo.scaledToHeight(56, Qt::SmoothTransformation);
  imgCustomLogo->setPixmap(logo);
}

// The language file comes first, because everything after it reads translated texts. If the
// language has no file, the texts already loaded stay in use. The lists are reloaded here, which
// SelectLanguage and LanguageSaved do not do.
void TfrmEvents::LoadLanguageAndRefresh() {
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  if (settings && foundation::LanguageManager) {
    const std::string file =
        foundation::LanguageManager->SupportedLanguageList.GetLanguageFileName(settings->LanguageName);
    if (!file.empty()) foundation::LanguageManager->LoadTranslatedLanguageFile(foundation::LanguageFolder + file);
  }
  FillLanguageMenu();
  FillCaptions();
  LoadCustomLogo();
  FEventLists->Reload();
  if (OnClearEventLists) OnClearEventLists(*this);  // the lists reload with the event lists
  UpdateStatusBar();
}

// Built anew each time, so the check mark follows the language of the settings. Each entry carries
// the language name as data, which the menu's handler passes to SelectLanguage. Without a language
// manager the menu stays empty.
void TfrmEvents::FillLanguageMenu() {
  PopupMenuLanguages->clear();
  if (!foundation::LanguageManager) return;
  const std::string current = FDM.HVXReceiverSettings() ? FDM.HVXReceiverSettings()->LanguageName : std::string();
  const foundation::TLanguageList& languages = foundation::LanguageManager->SupportedLanguageList;
  for (int i = 0; i < languages.Count(); ++i) {
    const std::string& name = languages.Items(i).LanguageName;
    QAction* item = PopupMenuLanguages->addAction(QString::fromStdString(name));
    item->setData(QString::fromStdString(name));
    item->setCheckable(true);
    item->setChecked(name == current);
  }
}

void TfrmEvents::SelectLanguage(const std::string& LanguageName) {
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  // Choosing the language already in use ends here, without loading its file again.
  if (!settings || LanguageName == settings->LanguageName) return;
  settings->LanguageName = LanguageName;
  settings->UpdateCurrentLanguageName();
  if (foundation::LanguageManager) {
    const std::string file = foundation::LanguageManager->SupportedLanguageList.GetLanguageFileName(LanguageName);
    if (!file.empty()) foundation::LanguageManager->LoadTranslatedLanguageFile(foundation::LanguageFolder + file);
  }
  FillLanguageMenu();
  FillCaptions();
  UpdateStatusBar();
}

void TfrmEvents::SettingsClick() { ExecuteReceiverSettings(this, FDM, TSettingsCaller::SettingsButton); }

void TfrmEvents::SettingsMenuClick(int PageIndex) {
  ExecuteReceiverSettings(this, FDM, TSettingsCaller::SettingsMenu, PageIndex);
}

void TfrmEvents::CustomLogoClick() { ExecuteReceiverSettings(this, FDM, TSettingsCaller::CustomLogo); }

void TfrmEvents::TranslateClick() {
  // Only operators of the administrator group may edit translations; anyone else gets the message
  // and the editor is not opened.
  if (FDM.GetCurrentOperatorGroup() != receiver::ogAdmin) {
    foundation::AppMessageDlg(this, TranslateConst(129, "You do not have enough rights to access this menu"),
                              TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtInformation,
                              {foundation::TMsgDlgBtn::mbOK}, {TranslateConst(33, "Ok")});
    return;
  }
  std::string file;
  if (foundation::LanguageManager && FDM.HVXReceiverSettings())
    file = foundation::LanguageManager->SupportedLanguageList.GetLanguageFileName(
        FDM.HVXReceiverSettings()->LanguageName);
  // The editor is modal: this window outlives every save it reports.
  translation::ShowLanguageTranslation(this, file, [this](const std::string& Name) { LanguageSaved(Name); });
}

// Called for each save in the translation editor. If the saved language cannot be reloaded,
// nothing changes. Otherwise it also becomes the current language, even when another one was in
// use before.
void TfrmEvents::LanguageSaved(const std::string& LanguageName) {
  if (!translation::ReloadSavedLanguage(LanguageName)) return;
  receiver::THVXReceiverSettings* settings = FDM.HVXReceiverSettings();
  if (settings && settings->LanguageName != LanguageName) {
    settings->LanguageName = LanguageName;
    settings->UpdateCurrentLanguageName();
  }
  FillLanguageMenu();
  FillCaptions();
  UpdateStatusBar();
}

// Needs the event lists and the accounts window, so it cannot run before the constructor has made
// both. Each text is looked up by its number, with the English wording given beside it. A new
// caption belongs here, not in CreateComponents, or it would not follow a change of language.
void TfrmEvents::FillCaptions() {
  ApplyLanguageFontToForm(this);
  PageControl->setTabText(PageControl->indexOf(TabSheetEvents), foundation::TranslateQ(200, "Events"));
  PageControl->setTabText(PageControl->indexOf(TabSheetAccounts), foundation::TranslateQ(66, "Accounts"));
  btnSettings->setText(foundation::TranslateQ(195, "Settings"));
  btnBakupRestore->setText(foundation::TranslateQ(75, "Backup/Restore"));
  btnTranslate->setText(foundation::TranslateQ(196, "Translate"));
  btnConnectPanel->setText(foundation::TranslateQ(1006, "Connect"));
  btnAbout->setText(foundation::TranslateQ(35, "About"));
  btnLogOff->setText(foundation::TranslateQ(1007, "Log off"));
  FEventLists->FillCaptions();
  btnGroupAccountFilter->setText(foundation::TranslateQ(301, "Group"));
  btnGroupAccountFilter->setToolTip(foundation::TranslateQ(1839, "Group by account #"));
  btnRefreshAccountSort->setToolTip(foundation::TranslateQ(2159, "Refresh - sort accounts"));
  SetAutoScrollAccountsHint();
  FfrmAccounts->FillCaptions();
  struct TMenuCaption {
    QMenu* Menu;
    const char* Name;
    int Id;
    const char* Text;
  };
  // The entries are matched by object name, and a name that is not found is passed over silently.
  // Renaming an action in CreateComponents without changing this table would leave it without a
  // caption.
  const TMenuCaption items[] = {
      {PopupMenuSettings, "menuInputSettings", 198, "Input"},
      {PopupMenuSettings, "menuOutputSettings", 199, "Output"},
      {PopupMenuSettings, "menuEventsSettings", 200, "Events"},
      {PopupMenuSettings, "menuSecurityProfilesSettings", 201, "Security Profiles"},
      {PopupMenuSettings, "menuOtherSettings", 202, "Miscellaneous"},
      {PopupMenuSettings, "mnuOperators", 203, "Operators"},
      {PopupMenuSettings, "mnuEmailAccountSettings", 1008, "Email Account"},
      {PopupMenuSettings, "mnuVideoSettings", 1830, "Video Settings"},
      {PopupMenuSettings, "mnuAccountsSettings", 66, "Accounts"},
      {PopupMenuBackupRestore, "menuBackup", 76, "Backup"},
      {PopupMenuBackupRestore, "menuRestore", 77, "Restore"},
      {PopupMenuBackupRestore, "menuRecycleBin", 78, "Recycle Bin"},
      {PopupMenuBackupRestore, "menuImportACC", 2138, "Import ACC file"},
      {PopupMenuBackupRestore, "menuConvertNRX840DB", 2157, "Convert NRX840 SD Card"},
  };
  for (const TMenuCaption& item : items)
    if (auto* action = item.Menu->findChild<QAction*>(item.Name)) action->setText(foundation::TranslateQ(item.Id, item.Text));
  if (auto* action = stbCMSClient->findChild<QAction*>("mnuDisconnectRemoteConnection"))
    action->setText(foundation::TranslateQ(1485, "Disconnect Remote Connection"));
  // The status bar's indicator captions.
  RzStatusPanelIP->setText(foundation::TranslateQ(1489, "WAN"));
  RzStatusPanelOutput->setText(foundation::TranslateQ(1490, "OUT"));
  RzStatusPanelSMS->setText(foundation::TranslateQ(1224, "SMS"));
  stbRxLed->setText(foundation::TranslateQ(1456, "RX"));
  stbTxLed->setText(foundation::TranslateQ(1456, "TX"));
  imgOverview->setToolTip(foundation::TranslateQ(1840, "Open System Overview"));
}

void TfrmEvents::AboutClick() {
  TfrmAboutHRVS7 about(this);
  about.exec();
}

}  // namespace forms
