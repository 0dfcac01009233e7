// TfrmEvents: the program's main window as a shell: header with the two logos, toolbar,
// the events and accounts tabs, the internal-events pane and the status bar with its
// channel indicators; the operator login that guards it at start, at Exit and after a
// log-off; its life in the tray; the registered message of a second start; the inactivity
// log-off. The settings dialog and the translation editor open from here; the event lists
// and the other toolbar commands enter through the hooks below.
#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/hint_balloon_form.h"  // login_form.h reads the balloon through a QPointer
#include "forms/login_form.h"
#include "forms/main/status_indicators.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/video_player/player_log.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QToolButton;

namespace forms {

class TfrmOverview;
class TfrmImportProgress;
class TfrmAccounts;
class TEventLists;
class TVideoLogger;

// The window offers its video log notifier: the player window it owns observes the lines
// of the video library logged on this window's thread.
class TfrmEvents : public QWidget, public receiver::IPlayerLogNotifier {
  Q_OBJECT
 public:
  // Creation steps 1 to 9 (the start-up login is StartUpLogin). Args: the program's
  // parameters without the program name.
  TfrmEvents(receiver::TDMHalvionReceiver& DM, std::vector<std::string> Args);
  ~TfrmEvents() override;

  // Creation step 10: the start-up login. On failure the program ends (OnTerminate) unless
  // it was started with "NOLOGIN", which keeps it hidden in the tray.
  void StartUpLogin();
  // The end of the session (stop signal, the desktop's session end): closes without login.
  void EndSession();
  // The program is to end (the main block stops the receiver in order).
  std::function<void()> OnTerminate;

  // The operator login (steps 1 to 6); true when an operator logged in.
  bool Login(TLoginScreenMode Mode);

  // Tray and visibility.
  void ShowFromTray();   // Show menu, tray click, the posted 0x2401
  void HideToTray();     // Hide menu: every other window closes, this one goes to the tray
  void LogOff();         // Log off button and the session time-out
  void ExitProgram();    // Exit menu: confirmation, then the exit login
  // The registered message "HalvionIPReceiverNotify" (main thread).
  void NotifyMessage(uint32_t WParam);

  void UpdateStatusBar();
  void LoadCustomLogo();
  // Language menu and captions.
  void LoadLanguageAndRefresh();
  void SelectLanguage(const std::string& LanguageName);
  void FillCaptions();

  // The channel indicators' state (as the tests and the screenshots read it).
  static QColor PaneColour(const QLabel* Pane);
  bool CanClose() const { return FCanClose; }
  bool ShowLogin() const { return FShowLogin; }
  bool WaitingForClosingConfirmation() const { return FWaitingForClosingConfirmation; }

  // The settings and translation commands; each checks the operator's rights itself.
  void SettingsClick();                    // btnSettings (and TimerAutoOpenSettings)
  void SettingsMenuClick(int PageIndex);   // a PopupMenuSettings item (its tag)
  void CustomLogoClick();                  // imgCustomLogo
  void TranslateClick();                   // btnTranslate
  // The accounts tab's commands and the connect routine (a refusal shows text 1005).
  void ConnectPanelClick();                // btnConnectPanel: the accounts window's selected account
  void ConnectAccount(receiver::THVXReceiverAccount* Account, bool Connect);
  void AccountsTabShown();                 // the page changed to the accounts tab
  void AccountAdvancedSettings(void* Object);  // the accounts window's advanced settings
  // The translation editor saved a language: the language folder is read again and the
  // saved language becomes the program's (written to the settings when it differs).
  void LanguageSaved(const std::string& LanguageName);

  // IPlayerLogNotifier, handed to the owned observer list.
  void Attach(receiver::IPlayerLogObserver* Observer) override;
  void Detach(receiver::IPlayerLogObserver* Observer) override;
  void NotifyLogObservers(void* aObject, const std::string& aMsg) override;
  size_t LogObserverCount() const { return fNotifyLogObservers.Count(); }

  // Hooks of the commands and lists that arrive with their own windows (empty: nothing).
  std::function<void(TfrmEvents&, int Tag)> OnBackupMenu;
  std::function<void(TfrmEvents&)> OnConnectPanelClick;
  std::function<void(TfrmEvents&, receiver::THVXReceiverEvent*)> OnNewEventListed;
  std::function<void(TfrmEvents&, receiver::THVXReceiverEvent*)> OnEventStatusListed;
  std::function<void(TfrmEvents&, int32_t EventID)> OnMaxEventListed;
  std::function<void(TfrmEvents&)> OnClearEventLists;
  std::function<void(TfrmEvents&, receiver::THVXReceiverAccount*, bool Added)> OnAccountListed;
  std::function<void(TfrmEvents&, int32_t Percent)> OnImportProgress;
  std::function<void(TfrmEvents&, int32_t Count)> OnImportSuccessfull;
  // The monitoring window's disconnect at a central-station logout (empty: the open
  // monitoring windows registered with the data module are asked directly).
  std::function<void(TfrmEvents&, int32_t OperatorID)> OnCMSDisconnect;

  // Components.
  QWidget* pnlHeader = nullptr;
  QLabel* imgHalvionLogo = nullptr;
  QLabel* imgCustomLogo = nullptr;
  QToolButton* btnSettings = nullptr;
  QToolButton* btnBakupRestore = nullptr;
  QToolButton* btnTranslate = nullptr;
  QToolButton* btnConnectPanel = nullptr;
  QToolButton* btnLogOff = nullptr;
  QToolButton* btnAbout = nullptr;
  QMenu* PopupMenuSettings = nullptr;
  QMenu* PopupMenuBackupRestore = nullptr;
  QMenu* PopupMenuLanguages = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* TabSheetEvents = nullptr;
  QWidget* TabSheetAccounts = nullptr;
  QWidget* pnlAccountsTop = nullptr;
  QLabel* lblEventsCount = nullptr;
  QLabel* lblAccountsCount = nullptr;
  QToolButton* btnGroupAccountFilter = nullptr;
  QToolButton* btnRefreshAccountSort = nullptr;
  QToolButton* btnAutoScrollAccounts = nullptr;
  QSplitter* EventSplitter = nullptr;
  QWidget* pnlBottom = nullptr;
  QStatusBar* stbMain = nullptr;
  QLabel* RzStatusPanelIP = nullptr;
  QLabel* RzStatusPanelOutput = nullptr;
  QLabel* RzStatusPanelSMS = nullptr;
  QLabel* stbRxLed = nullptr;
  QLabel* stbTxLed = nullptr;
  QLabel* stbAccountCount = nullptr;
  QLabel* stbEventCount = nullptr;
  QLabel* stbClock = nullptr;
  QLabel* stbOperatorLabel = nullptr;
  QLabel* stbCMSClient = nullptr;
  QLabel* imgOverview = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  QMenu* HintPopupMenu = nullptr;
  QAction* menuShowHRVS7 = nullptr;
  QAction* MenuHideHRVS7 = nullptr;
  QAction* MenuExitHRVS7 = nullptr;
  QTimer TimerTxEndPulse;
  QTimer TimerRxEndPulse;
  QTimer TimerAutoOpenSettings;
  QTimer TimerClock;
  TfrmOverview* FfrmOverview = nullptr;
  TfrmImportProgress* FfrmImportProgress = nullptr;
  TfrmAccounts* FfrmAccounts = nullptr;  // in pnlAccountsTop
  // The account-events list (events tab), the internal-events list (bottom pane), the video
  // panel and the restored-events tabs.
  TEventLists* FEventLists = nullptr;

  // The data module the window shows.
  receiver::TDMHalvionReceiver& DataModule() const { return FDM; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateComponents();
  void SubscribeToDataModule();
  void ReadCommandLine();
  void ShowMainForm();
  void HideMainForm();
  void CloseOtherForms();
  void PostShowAfterLogin();
  void Terminate();
  void SetIndicator(QLabel* Pane, const TIndicatorState& State);
  void ResetPaneColour(QLabel* Pane);
  void SignalStrength(int32_t Value);
  void CMSLogin(int32_t OperatorID);
  void CMSLogout(int32_t OperatorID);
  void AccountChanged(receiver::THVXReceiverAccount* Account, bool Added);
  void CreateAccountsWindow();
  void SubscribeAccountsWindow();
  void SetAutoScrollAccountsHint();
  void FillLanguageMenu();
  void AboutClick();

  receiver::TDMHalvionReceiver& FDM;
  std::vector<std::string> FArgs;
  bool FShowLogin = true;
  bool FCanClose = false;
  bool FWaitingForClosingConfirmation = false;
  bool FTerminated = false;
  // The login window open now (a second request activates it rather than cancel it).
  QPointer<TfrmHRVS7Login> FOpenLogin;
  int32_t FAccountEventsCount = 1;
  int32_t FInternalEventsCount = 1;
  bool FTrayAvailable = false;
  // The video player's log observers and the video library's logger feeding them.
  receiver::TNotifyLogObservers fNotifyLogObservers;
  std::unique_ptr<TVideoLogger> FFLoggerGlobal;
};

// The main events windows of the application (UpdateEventsForm of the data module).
void UpdateEventsForms();

}  // namespace forms
