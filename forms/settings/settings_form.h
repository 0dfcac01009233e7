// TfrmSettings: the receiver settings dialog. It edits the data module's settings object
// page by page; OK checks every numeric field first, then, only when something changed,
// applies the pages in a fixed order, writes the settings file once, reconfigures the
// driver and inserts internal event 4115. The list pages (receiver events, security
// profiles, operators, accounts) plug in through TSettingsListHooks.
//
// Secrets (receiver password, SIM PIN, SMTP password, panel IP passwords) are shown only in
// masked edits; a masked field left as it was keeps the stored secret untouched.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "forms/form_bases.h"

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverSettings;
}  // namespace receiver

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace forms {

class TfrmSettings;
class TSignalStrengthMeter;

// Page numbers (= selector row = the settings menu items' tag).
enum TSettingsPage : int {
  spInput = 0,
  spOutput = 1,
  spEvents = 2,
  spProfiles = 3,
  spOther = 4,
  spOperators = 5,
  spEmailAccount = 6,
  spAccounts = 7,
  spVideo = 8,
};
inline constexpr int kSettingsPageCount = 9;

// The list pages' steps. Each is optional; an empty one does nothing (lists unchanged).
struct TSettingsListHooks {
  // Fills the list pages (their owned copies) after the plain fields; Init steps 3, 4, 13.
  std::function<void(TfrmSettings&)> Init;
  // Ends any edit in the list pages' trees (OK step 1, close step 1).
  std::function<void(TfrmSettings&)> EndEdits;
  // The operator check; false (its message shown) stops OK and closes without saving.
  std::function<bool(TfrmSettings&)> ValidateOperators;
  // True when any owned list reports a changed item.
  std::function<bool(TfrmSettings&)> ListsChanged;
  // Apply step 5 (monitoring account number), 10 (receiver events) and 12 (profiles,
  // operators, accounts into the data module and its database; false: failed).
  std::function<void(TfrmSettings&)> ApplyMonitoringAccount;
  std::function<void(TfrmSettings&)> ApplyReceiverEvents;
  std::function<bool(TfrmSettings&)> ApplyLists;
  // Selects the account with that id on the Accounts page.
  std::function<void(TfrmSettings&, int32_t AccountID)> SelectAccount;
};
// The hooks every settings dialog made afterwards takes (SettingsListPagesHooks of
// settings_list_pages until set otherwise).
void SetSettingsListHooks(TSettingsListHooks Hooks);
const TSettingsListHooks& SettingsListHooks();

class TfrmModemAdvanced : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmModemAdvanced(QWidget* Owner);
  void Init(const std::string& ModemString);
  std::string ModemString;

  QLabel* lblSuggestedConfigInfo = nullptr;
  QPlainTextEdit* lbxModemData = nullptr;
  QPushButton* btnResetModemString = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOK = nullptr;
};

class TfrmSettings : public TFrmGuiState {
  Q_OBJECT
 public:
  TfrmSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM);
  ~TfrmSettings() override;

  // Fills every page and shows PageIndex (the layout restore of the base stays reachable).
  using TFrmGuiState::Init;
  void Init(int PageIndex);
  void SelectAccount(int32_t AccountID);
  bool SettingsChanged() const;
  // The OK button's work; true when the dialog closed.
  bool OKClick();
  // Applies every page (the pages' input checked before); false when a step failed (its
  // message shown). 4115 is inserted in any case.
  bool ApplySettings();
  // The shown selector page.
  int ActivePage() const;
  void ShowPage(int PageIndex);

  receiver::TDMHalvionReceiver& DM() const { return FDM; }
  receiver::THVXReceiverSettings& Settings() const;
  // The page widgets, for the list pages to fill.
  QWidget* Page(int PageIndex) const { return FPages[PageIndex]; }
  // The selector rows' page numbers, in row order.
  std::vector<int> SelectorPages() const;

  // Frame
  QListWidget* VstSelector = nullptr;
  QStackedWidget* clientNotebook = nullptr;
  QLabel* lblDefaultSettingsWarning = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // Input: password, WAN, GSM
  QLineEdit* edtIPRPass = nullptr;
  QCheckBox* cbxWANEnabled = nullptr;
  QLineEdit* edtInputIPPort = nullptr;
  QComboBox* cbxIPSrvAddr = nullptr;
  QLineEdit* edtPanelIPPassword = nullptr;
  QLineEdit* edtPanelIPPassword2 = nullptr;
  QCheckBox* cbxGPRSEnabled = nullptr;
  QComboBox* cbxModemCOMPort = nullptr;
  QComboBox* cbxModemBaudRate = nullptr;
  QLineEdit* edtSIMPIN = nullptr;
  QComboBox* cbxModemMonitoringFrequency = nullptr;
  QLineEdit* edtSMSEventRetryTimeout = nullptr;
  TSignalStrengthMeter* meterSignalStrength = nullptr;
  QPushButton* btnRefreshSignalStrength = nullptr;
  QPushButton* btnModemAdvanced = nullptr;
  // Input: remote input (CMS)
  QCheckBox* cbxEnableInput = nullptr;
  QRadioButton* cbxInputSerial = nullptr;
  QRadioButton* cbxCMSInputIP = nullptr;
  QComboBox* cbxInputCOMPort = nullptr;
  QComboBox* cbxInputBaudRate = nullptr;
  QLineEdit* edtCMSInputIPPort = nullptr;
  // Output
  QRadioButton* rbSerialOutput = nullptr;
  QRadioButton* rbIPOutput = nullptr;
  QComboBox* cbxOutputComPort = nullptr;
  QComboBox* cbxOutputBaudRate = nullptr;
  QLineEdit* umOutputIPAddress = nullptr;
  QLineEdit* edtOutputIPPort = nullptr;
  QCheckBox* cbUDP = nullptr;
  QComboBox* cbxOutputFormat = nullptr;
  QLineEdit* edtReceiverID = nullptr;
  QLineEdit* edtGroupLineNo = nullptr;
  QLineEdit* edtHeader = nullptr;
  QLineEdit* edtTrailer = nullptr;
  QCheckBox* cbACK = nullptr;
  QLineEdit* edtWaitForACK = nullptr;
  QCheckBox* cbTestMessage = nullptr;
  QLineEdit* edtTestMsgSec = nullptr;
  QCheckBox* cbForcePartition = nullptr;
  QLineEdit* edtPartitionNo = nullptr;
  QCheckBox* cbUseMACAddress = nullptr;
  // Other
  QCheckBox* chbEnableMemoryLog = nullptr;
  QCheckBox* chbEnableFileLog = nullptr;
  QComboBox* cbxLogLevel = nullptr;
  QSpinBox* spnMaxFileLogDiskSpace = nullptr;
  QSpinBox* spnMaxFileLogLifeTime = nullptr;
  QSpinBox* spnFileLogInterval = nullptr;
  QLineEdit* edtLogFolder = nullptr;
  QPushButton* btnSelectLogFolder = nullptr;
  QCheckBox* chbEnableEventLog = nullptr;
  QLineEdit* edtEventLogFolder = nullptr;
  QPushButton* btnSelectEventLogFolder = nullptr;
  QSpinBox* spnMaxFileEventLogSize = nullptr;
  QComboBox* cbxEventFolderFrequency = nullptr;
  QLineEdit* edtSiteName = nullptr;
  QSpinBox* edtSessionTimeOut = nullptr;
  QCheckBox* cbxShowCustomLogo = nullptr;
  QLineEdit* edtCustomLogo = nullptr;
  QPushButton* btnCustomLogo = nullptr;
  QComboBox* cbxBufferedEvent = nullptr;
  // Email Account
  QCheckBox* cbxSMTPActive = nullptr;
  QLineEdit* edtSMTPHost = nullptr;
  QLineEdit* edtSMTPUserName = nullptr;
  QLineEdit* edtSMTPPassword = nullptr;
  QLineEdit* edtSMTPPort = nullptr;
  QCheckBox* cbxSMTPUseSSL = nullptr;
  QLineEdit* edtSMTPEmailAddress = nullptr;
  QPushButton* btnTestEmail = nullptr;
  // Video Settings
  QCheckBox* chkDisplayVideoThumbnail = nullptr;
  QSpinBox* spinThumbnailSpeed = nullptr;
  QLineEdit* edtVideoDownloadLocation = nullptr;
  QPushButton* btnSelectVideoLocation = nullptr;
  QSpinBox* spinVideoFileLifetime = nullptr;
  QPushButton* btnCleanUpfileNow = nullptr;
  QCheckBox* cbxEnableProxyServer = nullptr;
  QLineEdit* edtProxyServerPort = nullptr;
  QCheckBox* cbxEnableFTPServer = nullptr;
  QLineEdit* edtFTPServerPort = nullptr;

  // The modem initialisation string that apply step 8 stores.
  std::string FGPRSModemString;
  TOutputType SelectedOutputType() const { return FSelectedOutputType; }
  void SelectOutputType(TOutputType Kind);
  void ApplyProtocolDefaults();
  void ApplySMTPSettings();
  void btnTestEmailClick();
  void btnModemAdvancedClick();
  // A folder picker: answers the chosen folder, or Start when cancelled. A test replaces it.
  std::function<QString(QWidget* Owner, const QString& Title, const QString& Start)> PickFolder;
  std::function<QString(QWidget* Owner)> PickLogo;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void BuildInputPage(QWidget* Page);
  void BuildOutputPage(QWidget* Page);
  void BuildOtherPage(QWidget* Page);
  void BuildEmailPage(QWidget* Page);
  void BuildVideoPage(QWidget* Page);
  void FillCOMPortCombo(QComboBox* Combo, int PortIndex);
  void FillFields();
  void BuildSelector(int PageIndex);
  // The first numeric field holding something not allowed: its message, its page and the
  // focus; false. True when every field is fine.
  bool CheckNumericFields();
  bool ApplyStep(bool Done, const std::string& Failure);
  void InsertSettingsChangedEvent();
  void CheckPortConflict();
  void Message(const std::string& Text, int Type) const;

  receiver::TDMHalvionReceiver& FDM;
  TSettingsListHooks FHooks;
  QWidget* FPages[kSettingsPageCount] = {};
  TOutputType FSelectedOutputType = totUnknown;
  bool FValidateChanges = false;
  bool FInitializing = false;
  // What Init showed in the numeric text fields (a field left so is not checked again).
  std::vector<std::pair<QLineEdit*, QString>> FShownNumbers;
  std::vector<std::string> FSerialPortItems;
  // The secrets as Init showed them.
  std::string FShownIPRPass, FShownSIMPIN, FShownSMTPPassword, FShownPanelIPPassword, FShownPanelIPPassword2;
};

// ---- What the main window calls ----------------------------------------------------------

// Who opens the settings, for the refusal of a non-administrator.
enum class TSettingsCaller {
  SettingsButton,   // btnSettings: page 0; others get their own credentials dialog
  SettingsMenu,     // a settings menu item (its tag): others get text 194
  CustomLogo,       // the custom logo: page 4; others get text 129
  AccountSettings,  // an account's advanced settings: page 7 and that account; others: text 194
};
// Opens the settings dialog modally for an administrator (the logged-in operator's group
// ogAdmin), or what the caller gives others. The dialog is the process-wide
// ActiveSettingsDialog() while it exists. Answers the dialog's modal result (0 when none).
int ExecuteReceiverSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM, TSettingsCaller Caller,
                            int PageIndex = spInput, int32_t AccountID = -1);
TfrmSettings* ActiveSettingsDialog();
// The main window's signal-strength update (OnGPRSSignalStrengthUpdate): into the dialog's
// meter while it exists.
void SettingsSignalStrength(int32_t DBmBelowZero);

}  // namespace forms
