/*
 * Builds the settings dialog, fills it from the live settings object and writes the edited values
 * back. The constructor creates the widgets, Init loads them and remembers what it showed, and the
 * user moves through the pages by a selector whose rows carry page numbers. OK and the close box
 * compare the fields with the settings, check the numbers and then run ApplySettings, which
 * changes the settings step by step and writes the settings file near its end. Pages with lists
 * are served by optional hooks called at fixed points. ExecuteReceiverSettings decides who may
 * open the dialog.
 */
#include "forms/settings/settings_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <limits>

#include "common/records/text_routines.h"
#include "forms/change_password_form.h"
#include "forms/settings/settings_list_pages.h"
#include "forms/settings/settings_rules.h"
#include "forms/settings/signal_meter.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/eventlog/event_logger.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

std::string Std(const QString& Text) { return Text.toStdString(); }

// Holds the one dialog that ActiveSettingsDialog and SettingsSignalStrength can reach from
// outside. The constructor enters the dialog, the destructor takes it out, and null means that
// none exists.
TfrmSettings*& SettingsReference() {
  static TfrmSettings* reference = nullptr;
  return reference;
}

// Filled with SettingsListPagesHooks on the first call, so it is ready no matter which source
// file's static objects are built first. SetSettingsListHooks overwrites it as a whole.
TSettingsListHooks& HookStore() {
  static TSettingsListHooks hooks = SettingsListPagesHooks();
  return hooks;
}

constexpr int32_t kSettingsChangedEvent = 4115;
constexpr int32_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// Keeps backspace, Enter, space and the digits; any other character is dropped, with a beep
// unless Quiet.
class TNumericKeyFilter : public QObject {
 public:
  // Being a child of Owner, the filter is deleted with the form, and one filter can serve several
  // fields.
  TNumericKeyFilter(QObject* Owner, bool Quiet) : QObject(Owner), FQuiet(Quiet) {}

 protected:
  // Returning false lets the edit handle the key, returning true swallows it: the digit 7 passes,
  // while the letter a is dropped. Only key presses are judged, so text that arrives by pasting is
  // not checked until CheckNumericFields reads it.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    const QString text = key->text();
    // Keys without text, such as the arrows, and Ctrl combinations such as copy and paste must
    // reach the edit.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter || (key->modifiers() & Qt::ControlModifier))
      return false;
    const QChar c = text.at(0);
    if (c == ' ' || (c >= '0' && c <= '9')) return false;
    if (!FQuiet) QApplication::beep();
    return true;
  }

 private:
  bool FQuiet;
};

QLineEdit* MaskedEdit(QWidget* Owner, const char* Name) {
  auto* edit = new QLineEdit(Owner);
  edit->setObjectName(Name);
  // The mask only changes what is drawn; text() still gives the real characters, on which the
  // comparison with the FShown copies depends.
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QString ThousandsText(int64_t Value) {
  QString digits = QString::number(Value);
  // Works from the right so that an inserted comma does not shift the places still to come:
  // 1234567 gets a comma at 4, then at 1, and becomes 1,234,567. With three digits or fewer the
  // loop does not run.
  for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
  return digits;
}

// The width is a minimum: 7 becomes 07, while 123 stays 123.
QString TwoDigits(int64_t Value) { return QString("%1").arg(Value, 2, 10, QChar('0')); }
// Gives 0A for 10 and FF for 255; SettingsChanged formats the stored byte the same way before
// comparing.
QString TwoHexDigits(uint8_t Value) { return QString("%1").arg(Value, 2, 16, QChar('0')).toUpper(); }

// A text field's whole number, or Fallback when it holds none.
int64_t NumberOr(const QLineEdit* Edit, int64_t Fallback, bool Thousands = false) {
  std::string text = Std(Edit->text());
  // ThousandsText puts commas in, and they have to go before reading: 1,500 is read as 1500.
  if (Thousands) std::erase(text, ',');
  // Text that is not a number, or one outside 0 to the largest 32-bit integer, gives Fallback, so
  // a caller picks one that suits its case, such as -1 to differ from a stored number.
  return ReadWholeNumber(text, 0, kMaxInt32).value_or(Fallback);
}

int ComboValue(const QComboBox* Combo, int Fallback) {
  // With no row selected currentData() is invalid and would turn into 0, so the row is tested
  // first.
  return Combo->currentIndex() < 0 ? Fallback : Combo->currentData().toInt();
}

// findData gives -1 for a value the list does not hold, which leaves the combo without a
// selection. SettingsChanged counts that as no change.
void SelectValue(QComboBox* Combo, int Value) { Combo->setCurrentIndex(Combo->findData(Value)); }

void FillBaudRateCombo(QComboBox* Combo, int32_t BaudRate) {
  // Cleared first so that a repeated fill does not double the rows; the rate itself is kept as
  // item data, apart from the translated text.
  Combo->clear();
  for (const int32_t rate : BaudRates())
    Combo->addItem(QString::number(rate) + " " + foundation::TranslateQ(1429, "bps"), rate);
  SelectValue(Combo, BaudRate);
}

// "%d" of a text replaced by the number.
QString WithNumber(int32_t Id, const char* English, int Number) {
  return foundation::TranslateQ(Id, English).replace("%d", QString::number(Number));
}

QSpinBox* Spin(QWidget* Owner, const char* Name, int Min, int Max) {
  auto* spin = new QSpinBox(Owner);
  spin->setObjectName(Name);
  // The range has to be set before a value is: QSpinBox starts with 0 to 99 and would cut larger
  // values down.
  spin->setRange(Min, Max);
  return spin;
}

QLineEdit* Edit(QWidget* Owner, const char* Name, const QString& Initial = {}) {
  auto* edit = new QLineEdit(Initial, Owner);
  edit->setObjectName(Name);
  return edit;
}

// Returns the widget under its own type, so that creating, naming and assigning fit in one
// expression.
template <class W>
W* Named(W* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> Widgets) {
  // Has no parent yet; the form layout that receives the row takes it over. The stretch at the end
  // keeps the widgets together on the left.
  auto* row = new QHBoxLayout;
  for (QWidget* w : Widgets) row->addWidget(w);
  row->addStretch();
  return row;
}

// A labelled numeric field of the input check: the field, its caption, its range.
struct TNumericField {
  QLineEdit* Edit;
  QString Caption;
  int64_t Min;
  int64_t Max;
  // Set for a field that shows commas between groups of digits, which are removed before the
  // number is read.
  bool Thousands;
};

// The page sizes of the selector (width, height).
constexpr int kPageSizes[kSettingsPageCount][2] = {{675, 720}, {675, 575}, {745, 575},  {915, 575}, {700, 700},
                                                   {1080, 575}, {675, 575}, {1135, 575}, {675, 575}};

}  // namespace

// A hook left empty is skipped, as the dialog tests each one before calling it.
void SetSettingsListHooks(TSettingsListHooks Hooks) { HookStore() = std::move(Hooks); }
const TSettingsListHooks& SettingsListHooks() { return HookStore(); }

// ---- TfrmModemAdvanced ---------------------------------------------------------------------

TfrmModemAdvanced::TfrmModemAdvanced(QWidget* Owner) : QDialog(Owner) {
  // Only creates and connects the widgets; the captions and the text come with Init, which has to
  // run before the dialog is shown.
  setObjectName("frmModemAdvanced");
  lblSuggestedConfigInfo = new QLabel(this);
  lbxModemData = Named(new QPlainTextEdit(this), "lbxModemData");
  btnResetModemString = Named(new QPushButton(this), "btnResetModemString");
  btnCancel = Named(new QPushButton(this), "btnCancel");
  btnOK = Named(new QPushButton(this), "btnOK");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSuggestedConfigInfo);
  layout->addWidget(lbxModemData);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnResetModemString);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Reset goes through Init, so it also replaces ModemString. That has no effect after Cancel,
  // because the caller takes ModemString only when the dialog was accepted.
  connect(btnResetModemString, &QPushButton::clicked, this,
          [this] { Init(receiver::THVXReceiverSettings::GetDefaultModemConfigString()); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // The editor keeps bare LF; the stored string ends each line with CR LF.
    QString text = lbxModemData->toPlainText();
    // Line ends are first brought to LF and then to CR LF. In one step, a CR LF already present
    // would become CR CR LF.
    text.replace("\r\n", "\n").replace("\n", "\r\n");
    ModemString = Std(text);
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmModemAdvanced::Init(const std::string& Modem) {
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(357, "Advanced Modem Configuration"));
  lblSuggestedConfigInfo->setText(foundation::TranslateQ(344, "Configuration string for GSM/GPRS modem"));
  btnResetModemString->setText(foundation::TranslateQ(345, "&Reset"));
  btnCancel->setText(foundation::TranslateQ(1733, "&Cancel"));
  btnOK->setText(foundation::TranslateQ(33, "&Ok"));
  ModemString = Modem;
  lbxModemData->clear();
  lbxModemData->setPlainText(QString::fromStdString(Modem));
}

// ---- TfrmSettings: building -----------------------------------------------------------------

TfrmSettings::TfrmSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM)
    : TFrmGuiState(Owner, false), FDM(DM), FHooks(SettingsListHooks()) {
  setObjectName("frmSettings");
  SettingsReference() = this;
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(195, "Settings"));
  // Returns Start when the user cancels, so the callers can put the result into their field
  // without a test.
  PickFolder = [](QWidget* Owner, const QString& Title, const QString& Start) {
    const QString folder = QFileDialog::getExistingDirectory(Owner, Title, Start);
    return folder.isEmpty() ? Start : folder;
  };
  PickLogo = [](QWidget* Owner) {
    return QFileDialog::getOpenFileName(Owner, {}, {}, "Images (*.png *.jpg *.jpeg *.bmp *.gif)");
  };

  VstSelector = Named(new QListWidget(this), "VstSelector");
  VstSelector->setSelectionMode(QAbstractItemView::SingleSelection);
  VstSelector->setFixedWidth(200);
  QFont selectorFont("Arial", 12);
  selectorFont.setBold(true);
  VstSelector->setFont(selectorFont);
  clientNotebook = Named(new QStackedWidget(this), "clientNotebook");
  const char* pageNames[kSettingsPageCount] = {"Input", "Output",        "Events",   "Profiles",     "Other",
                                               "Operators", "EmailAccount", "Accounts", "VideoSettings"};
  // The pages enter the stack in index order, so a page number is at once the index into FPages,
  // pageNames, kPageSizes and clientNotebook. A new page has to get the same place in all of them.
  for (int i = 0; i < kSettingsPageCount; ++i) {
    FPages[i] = Named(new QWidget(clientNotebook), pageNames[i]);
    clientNotebook->addWidget(FPages[i]);
  }
  // Created before BuildInputPage, which puts this label at the top of the page's layout.
  lblDefaultSettingsWarning = Named(
      new QLabel(foundation::TranslateQ(346, "Please configure HRVS-7 parameters (passwords, ports)"), FPages[spInput]),
      "lblDefaultSettingsWarning");
  BuildInputPage(FPages[spInput]);
  BuildOutputPage(FPages[spOutput]);
  BuildOtherPage(FPages[spOther]);
  BuildEmailPage(FPages[spEmailAccount]);
  BuildVideoPage(FPages[spVideo]);
  // The flag comes from the settings; ApplySettings works it out anew after each successful save.
  lblDefaultSettingsWarning->setVisible(Settings().AutoShowSettings);

  btnOK = Named(new QPushButton(foundation::TranslateQ(33, "&OK"), this), "btnOK");
  btnCancel = Named(new QPushButton(foundation::TranslateQ(1733, "&Cancel"), this), "btnCancel");
  // In a dialog push buttons are auto-default, and Enter typed in a field could press one. These
  // two are taken out of that, so Enter in a field does not press OK or Cancel.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto* body = new QHBoxLayout;
  body->addWidget(VstSelector);
  body->addWidget(clientNotebook, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // Cleared first, so that a close event during reject() does not ask whether to save.
    FValidateChanges = false;
    reject();
  });
  // Rows and page numbers differ, so the page comes from the item's data. A row of -1 means that
  // nothing is selected and leaves the page as it is.
  connect(VstSelector, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row < 0) return;
    ShowPage(VstSelector->item(Row)->data(Qt::UserRole).toInt());
  });
}

TfrmSettings::~TfrmSettings() {
  // Clears the entry only if it still names this dialog, so that a dialog created later keeps its
  // own.
  if (SettingsReference() == this) SettingsReference() = nullptr;
}

// Gives the live settings object, not a copy: whatever is assigned through it is changed in memory
// at once, before the file is written. The pointer from the data module must not be null.
receiver::THVXReceiverSettings& TfrmSettings::Settings() const { return *FDM.HVXReceiverSettings(); }

void TfrmSettings::BuildInputPage(QWidget* Page) {
  auto* numeric = new TNumericKeyFilter(this, false);
  edtIPRPass = MaskedEdit(Page, "edtIPRPass");
  edtIPRPass->setFont(QFont("Arial"));
  edtIPRPass->installEventFilter(numeric);
  cbxWANEnabled = Named(new QCheckBox(foundation::TranslateQ(178, "IP Reporting"), Page), "cbxWANEnabled");
  edtInputIPPort = Edit(Page, "edtInputIPPort", "10001");
  edtInputIPPort->installEventFilter(numeric);
  cbxIPSrvAddr = Named(new QComboBox(Page), "cbxIPSrvAddr");
  edtPanelIPPassword = MaskedEdit(Page, "edtPanelIPPassword");
  edtPanelIPPassword2 = MaskedEdit(Page, "edtPanelIPPassword2");
  cbxGPRSEnabled = Named(new QCheckBox(foundation::TranslateQ(179, "SMS Reporting"), Page), "cbxGPRSEnabled");
  cbxModemCOMPort = Named(new QComboBox(Page), "cbxModemCOMPort");
  cbxModemBaudRate = Named(new QComboBox(Page), "cbxModemBaudRate");
  edtSIMPIN = MaskedEdit(Page, "edtSIMPIN");
  cbxModemMonitoringFrequency = Named(new QComboBox(Page), "cbxModemMonitoringFrequency");
  edtSMSEventRetryTimeout = Edit(Page, "edtSMSEventRetryTimeout", "20");
  edtSMSEventRetryTimeout->installEventFilter(numeric);
  meterSignalStrength = new TSignalStrengthMeter(Page);
  btnRefreshSignalStrength = Named(new QPushButton("↻", Page), "btnRefreshSignalStrength");
  btnRefreshSignalStrength->setToolTip(foundation::TranslateQ(231, "Refresh signal strength"));
  btnModemAdvanced = Named(new QPushButton(foundation::TranslateQ(271, "&Advanced"), Page), "btnModemAdvanced");
  cbxEnableInput = Named(new QCheckBox(foundation::TranslateQ(1467, "Remote Connection"), Page), "cbxEnableInput");
  // The two radio buttons end up with the same parent, the group box, so Qt keeps them exclusive
  // without further code.
  cbxInputSerial = Named(new QRadioButton(foundation::TranslateQ(272, "Serial"), Page), "cbxInputSerial");
  cbxCMSInputIP = Named(new QRadioButton(foundation::TranslateQ(274, "IP"), Page), "cbxCMSInputIP");
  cbxInputCOMPort = Named(new QComboBox(Page), "cbxInputCOMPort");
  cbxInputBaudRate = Named(new QComboBox(Page), "cbxInputBaudRate");
  edtCMSInputIPPort = Edit(Page, "edtCMSInputIPPort", "15000");
  edtCMSInputIPPort->installEventFilter(numeric);

  auto* password = new QGroupBox(foundation::TranslateQ(87, "Password"), Page);
  auto* passwordForm = new QFormLayout(password);
  passwordForm->addRow(foundation::TranslateQ(261, "Receiver Password"), edtIPRPass);
  auto* ip = new QGroupBox(foundation::TranslateQ(262, "IP Devices") + " (" + foundation::TranslateQ(1489, "WAN") + ")", Page);
  auto* ipForm = new QFormLayout(ip);
  ipForm->addRow(cbxWANEnabled);
  ipForm->addRow(foundation::TranslateQ(263, "IP Port"), edtInputIPPort);
  ipForm->addRow("IP Server Address", cbxIPSrvAddr);
  ipForm->addRow("Panel IP Password", edtPanelIPPassword);
  ipForm->addRow("Panel IP Password (2)", edtPanelIPPassword2);
  auto* gsm = new QGroupBox(foundation::TranslateQ(264, "GSM/GPRS Modem"), Page);
  auto* gsmForm = new QFormLayout(gsm);
  gsmForm->addRow(cbxGPRSEnabled);
  gsmForm->addRow(foundation::TranslateQ(265, "SMS Modem COM Port"), cbxModemCOMPort);
  gsmForm->addRow(foundation::TranslateQ(266, "Baud Rate"), cbxModemBaudRate);
  gsmForm->addRow(foundation::TranslateQ(267, "SIM Card PIN"), edtSIMPIN);
  gsmForm->addRow(foundation::TranslateQ(268, "Polling"), cbxModemMonitoringFrequency);
  gsmForm->addRow(foundation::TranslateQ(238, "Event retry delay"), Row({edtSMSEventRetryTimeout, new QLabel("sec", Page)}));
  gsmForm->addRow(foundation::TranslateQ(269, "Signal Strength"), Row({meterSignalStrength, btnRefreshSignalStrength}));
  gsmForm->addRow(foundation::TranslateQ(270, "Modem Configuration"), btnModemAdvanced);
  auto* cms = new QGroupBox(foundation::TranslateQ(176, "Automation Software"), Page);
  auto* cmsForm = new QFormLayout(cms);
  cmsForm->addRow(cbxEnableInput);
  cmsForm->addRow(Row({cbxInputSerial, cbxCMSInputIP}));
  cmsForm->addRow(foundation::TranslateQ(1468, "Input COM Port"), cbxInputCOMPort);
  cmsForm->addRow(foundation::TranslateQ(266, "Baud Rate"), cbxInputBaudRate);
  cmsForm->addRow(foundation::TranslateQ(263, "IP Port"), edtCMSInputIPPort);
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(lblDefaultSettingsWarning);
  layout->addWidget(password);
  layout->addWidget(ip);
  layout->addWidget(gsm);
  layout->addWidget(cms);
  layout->addStretch();

  // Switches the five fields of the remote connection together with its box.
  const auto remoteInput = [this](bool On) {
    for (QWidget* w : {static_cast<QWidget*>(cbxInputSerial), static_cast<QWidget*>(cbxInputCOMPort),
                       static_cast<QWidget*>(cbxInputBaudRate), static_cast<QWidget*>(cbxCMSInputIP),
                       static_cast<QWidget*>(edtCMSInputIPPort)})
      w->setEnabled(On);
  };
  connect(cbxEnableInput, &QCheckBox::toggled, this, remoteInput);
  // Called once by hand, since toggled is not emitted until the box changes, and an unchecked box
  // set to unchecked does not change.
  remoteInput(false);
  // activated is emitted for a choice by the user only, so filling the list from the settings
  // raises no warning.
  connect(cbxInputCOMPort, &QComboBox::activated, this, [this] { CheckPortConflict(); });
  connect(btnModemAdvanced, &QPushButton::clicked, this, [this] { btnModemAdvancedClick(); });
  connect(btnRefreshSignalStrength, &QPushButton::clicked, this, [this] {
    // The saved setting decides, not the box.
    if (Settings().GPRSEnabled) FDM.RequestSignalStrengthUpdate();
  });
}

void TfrmSettings::BuildOutputPage(QWidget* Page) {
  auto* numeric = new TNumericKeyFilter(this, false);
  rbSerialOutput = Named(new QRadioButton(foundation::TranslateQ(272, "Serial"), Page), "rbSerialOutput");
  rbIPOutput = Named(new QRadioButton(foundation::TranslateQ(274, "IP"), Page), "rbIPOutput");
  // With Qt's own exclusion off, SelectOutputType has to keep the pair exclusive by setting both
  // buttons.
  rbSerialOutput->setAutoExclusive(false);
  rbIPOutput->setAutoExclusive(false);
  cbxOutputComPort = Named(new QComboBox(Page), "cbxOutputComPort");
  cbxOutputBaudRate = Named(new QComboBox(Page), "cbxOutputBaudRate");
  umOutputIPAddress = Edit(Page, "umOutputIPAddress");
  // Hidden, yet its text is still filled, compared and stored with the others, so the stored
  // address is carried through a save.
  umOutputIPAddress->setVisible(false);
  edtOutputIPPort = Edit(Page, "edtOutputIPPort", "10000");
  edtOutputIPPort->installEventFilter(numeric);
  cbUDP = Named(new QCheckBox(foundation::TranslateQ(276, "UDP"), Page), "cbUDP");
  cbUDP->setToolTip("Check for UDP socket otherwise TCP");
  cbxOutputFormat = Named(new QComboBox(Page), "cbxOutputFormat");
  edtReceiverID = Edit(Page, "edtReceiverID");
  edtReceiverID->setToolTip("Numeric values (0..99) are solely accepted");
  edtGroupLineNo = Edit(Page, "edtGroupLineNo");
  edtHeader = Edit(Page, "edtHeader");
  edtHeader->setToolTip("Hex values (0x00..0xFF) are solely accepted");
  edtTrailer = Edit(Page, "edtTrailer");
  edtTrailer->setToolTip("Hex values (0x00..0xFF) are solely accepted");
  cbACK = Named(new QCheckBox(foundation::TranslateQ(282, "ACK/NACK"), Page), "cbACK");
  edtWaitForACK = Edit(Page, "edtWaitForACK");
  edtWaitForACK->installEventFilter(numeric);
  cbTestMessage = Named(new QCheckBox(foundation::TranslateQ(285, "Test Message"), Page), "cbTestMessage");
  edtTestMsgSec = Edit(Page, "edtTestMsgSec");
  edtTestMsgSec->setMaxLength(3);
  edtTestMsgSec->installEventFilter(numeric);
  cbForcePartition = Named(new QCheckBox(foundation::TranslateQ(1851, "Force Partition"), Page), "cbForcePartition");
  edtPartitionNo = Edit(Page, "edtPartitionNo");
  edtPartitionNo->installEventFilter(numeric);
  edtPartitionNo->setEnabled(false);
  cbUseMACAddress = Named(new QCheckBox(foundation::TranslateQ(2163, "Append MAC Address"), Page), "cbUseMACAddress");
  // Rows follow the order of ProtocolDefaults(), because ApplyProtocolDefaults uses the row as an
  // index into that table. The item data is the format value stored in the settings.
  for (const TProtocolDefaults& format : ProtocolDefaults()) cbxOutputFormat->addItem(format.Name, format.Format);
  cbxOutputFormat->setCurrentIndex(-1);

  auto* link = new QGroupBox(foundation::TranslateQ(176, "Automation Software"), Page);
  auto* linkGrid = new QGridLayout(link);
  linkGrid->addWidget(rbSerialOutput, 0, 0);
  linkGrid->addWidget(new QLabel(foundation::TranslateQ(273, "Output COM Port"), Page), 0, 1);
  linkGrid->addWidget(cbxOutputComPort, 0, 2);
  linkGrid->addWidget(new QLabel(foundation::TranslateQ(266, "Baud Rate"), Page), 1, 1);
  linkGrid->addWidget(cbxOutputBaudRate, 1, 2);
  linkGrid->addWidget(rbIPOutput, 2, 0);
  linkGrid->addWidget(new QLabel(foundation::TranslateQ(263, "IP Port"), Page), 2, 1);
  linkGrid->addWidget(edtOutputIPPort, 2, 2);
  linkGrid->addWidget(cbUDP, 3, 2);
  linkGrid->addWidget(umOutputIPAddress, 4, 2);
  auto* protocol = new QGroupBox(foundation::TranslateQ(277, "Output protocol"), Page);
  auto* protocolForm = new QFormLayout(protocol);
  protocolForm->addRow(foundation::TranslateQ(278, "Output Format"), cbxOutputFormat);
  protocolForm->addRow(foundation::TranslateQ(279, "Receiver ID"), edtReceiverID);
  protocolForm->addRow(foundation::TranslateQ(359, "Group (line) #"), edtGroupLineNo);
  protocolForm->addRow(foundation::TranslateQ(280, "Header"), edtHeader);
  protocolForm->addRow(foundation::TranslateQ(281, "Trailer"), edtTrailer);
  protocolForm->addRow(cbACK, Row({new QLabel(foundation::TranslateQ(283, "Wait for ACK"), Page), edtWaitForACK,
                                   new QLabel(foundation::TranslateQ(284, "sec"), Page)}));
  protocolForm->addRow(cbTestMessage, Row({new QLabel(foundation::TranslateQ(98, "Every"), Page), edtTestMsgSec,
                                           new QLabel(foundation::TranslateQ(284, "sec"), Page)}));
  protocolForm->addRow(cbForcePartition,
                       Row({new QLabel(foundation::TranslateQ(1852, "Partition #"), Page), edtPartitionNo}));
  protocolForm->addRow(cbUseMACAddress);
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(link);
  layout->addWidget(protocol);
  layout->addStretch();

  // A click on the checked radio keeps it checked.
  connect(rbSerialOutput, &QRadioButton::clicked, this, [this] {
    rbSerialOutput->setChecked(true);
    SelectOutputType(totSerial);
  });
  // clicked is not emitted by setChecked, so neither this call nor the ones in SelectOutputType
  // lead back here.
  connect(rbIPOutput, &QRadioButton::clicked, this, [this] {
    rbIPOutput->setChecked(true);
    SelectOutputType(totIP);
  });
  connect(cbxOutputFormat, &QComboBox::activated, this, [this] { ApplyProtocolDefaults(); });
  // A field is open only while its box is checked. FillFields sets the same states itself, because
  // toggled stays silent when a box already has the stored value.
  connect(cbACK, &QCheckBox::toggled, edtWaitForACK, &QWidget::setEnabled);
  connect(cbTestMessage, &QCheckBox::toggled, edtTestMsgSec, &QWidget::setEnabled);
  connect(cbForcePartition, &QCheckBox::toggled, edtPartitionNo, &QWidget::setEnabled);
}

void TfrmSettings::BuildOtherPage(QWidget* Page) {
  chbEnableMemoryLog = Named(new QCheckBox(foundation::TranslateQ(297, "Enable memory log"), Page), "chbEnableMemoryLog");
  chbEnableFileLog = Named(new QCheckBox(foundation::TranslateQ(298, "Enable file log"), Page), "chbEnableFileLog");
  cbxLogLevel = Named(new QComboBox(Page), "cbxLogLevel");
  // A spin box holds a number in its range at all times, so these fields need no entry in
  // CheckNumericFields.
  spnMaxFileLogDiskSpace = Spin(Page, "spnMaxFileLogDiskSpace", 0, kMaxInt32);
  spnMaxFileLogLifeTime = Spin(Page, "spnMaxFileLogLifeTime", 0, kMaxInt32);
  spnFileLogInterval = Spin(Page, "spnFileLogInterval", 0, kMaxInt32);
  edtLogFolder = Edit(Page, "edtLogFolder");
  btnSelectLogFolder = Named(new QPushButton(foundation::TranslateQ(96, "..."), Page), "btnSelectLogFolder");
  chbEnableEventLog = Named(new QCheckBox(foundation::TranslateQ(2204, "Enable Event File Log"), Page), "chbEnableEventLog");
  edtEventLogFolder = Edit(Page, "edtEventLogFolder");
  btnSelectEventLogFolder = Named(new QPushButton("...", Page), "btnSelectEventLogFolder");
  // Counted in KB, while the settings hold bytes; FillFields divides by 1024 and ApplySettings
  // multiplies.
  spnMaxFileEventLogSize = Spin(Page, "spnMaxFileEventLogSize", 0, kEventLogMaxKB);
  cbxEventFolderFrequency = Named(new QComboBox(Page), "cbxEventFolderFrequency");
  edtSiteName = Edit(Page, "edtSiteName");
  edtSessionTimeOut = Spin(Page, "edtSessionTimeOut", 0, 60);
  cbxShowCustomLogo = Named(new QCheckBox(foundation::TranslateQ(295, "Show custom logo"), Page), "cbxShowCustomLogo");
  edtCustomLogo = Edit(Page, "edtCustomLogo");
  btnCustomLogo = Named(new QPushButton(foundation::TranslateQ(96, "..."), Page), "btnCustomLogo");
  cbxBufferedEvent = Named(new QComboBox(Page), "cbxBufferedEvent");

  auto* log = new QGroupBox("     " + foundation::TranslateQ(296, "Log") + "     ", Page);
  auto* logForm = new QFormLayout(log);
  logForm->addRow(chbEnableMemoryLog);
  logForm->addRow(chbEnableFileLog);
  logForm->addRow(foundation::TranslateQ(299, "Log level"), cbxLogLevel);
  logForm->addRow(new QLabel(foundation::TranslateQ(300, "File log parameters"), Page));
  logForm->addRow(foundation::TranslateQ(365, "Max disk size (MB)"), spnMaxFileLogDiskSpace);
  logForm->addRow(foundation::TranslateQ(366, "Log file lifetime (days)"), spnMaxFileLogLifeTime);
  logForm->addRow(foundation::TranslateQ(367, "Log file interval (min)"), spnFileLogInterval);
  logForm->addRow(foundation::TranslateQ(260, "Log folder"), Row({edtLogFolder, btnSelectLogFolder}));
  auto* eventLog = new QGroupBox("     " + foundation::TranslateQ(2203, "Event Log to File") + "     ", Page);
  auto* eventForm = new QFormLayout(eventLog);
  eventForm->addRow(chbEnableEventLog);
  eventForm->addRow(foundation::TranslateQ(2205, "Log folder"), Row({edtEventLogFolder, btnSelectEventLogFolder}));
  eventForm->addRow(foundation::TranslateQ(2206, "Max file size (in Kb)"), spnMaxFileEventLogSize);
  eventForm->addRow(foundation::TranslateQ(2207, "Frequency for folder creation"), cbxEventFolderFrequency);
  auto* site = new QFormLayout;
  site->addRow(foundation::TranslateQ(1193, "Site Name"), edtSiteName);
  site->addRow(foundation::TranslateQ(1194, "Session Expiry Timeout (0-60min)"), edtSessionTimeOut);
  site->addRow(cbxShowCustomLogo);
  site->addRow(foundation::TranslateQ(364, "Custom Logo (375x45)"), Row({edtCustomLogo, btnCustomLogo}));
  site->addRow(foundation::TranslateQ(294, "Buffered Events"), cbxBufferedEvent);
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(log);
  layout->addWidget(eventLog);
  layout->addLayout(site);
  layout->addStretch();

  // The row number is the stored log level: 0 for ERROR, 1 for ACTIVITY, 2 for DEBUG.
  cbxLogLevel->addItems({foundation::TranslateQ(1442, "ERROR"), foundation::TranslateQ(1443, "ACTIVITY"), foundation::TranslateQ(1444, "DEBUG")});
  const char* periods[] = {"Daily", "Weekly", "Monthly", "Yearly"};
  for (int i = 0; i < 4; ++i) cbxEventFolderFrequency->addItem(periods[i], i);
  // Adds five rows, from 10,000 to 50,000; the plain number is the data.
  for (int count = 10000; count <= 50000; count += 10000) cbxBufferedEvent->addItem(ThousandsText(count), count);

  const auto customLogo = [this](bool On) {
    edtCustomLogo->setEnabled(On);
    btnCustomLogo->setEnabled(On);
  };
  connect(cbxShowCustomLogo, &QCheckBox::toggled, this, customLogo);
  connect(btnSelectLogFolder, &QPushButton::clicked, this, [this] {
    edtLogFolder->setText(PickFolder(this, foundation::TranslateQ(260, "Log folder"), edtLogFolder->text()));
  });
  connect(btnSelectEventLogFolder, &QPushButton::clicked, this, [this] {
    QString start = edtEventLogFolder->text();
    // An empty field lets the picker start in the Events folder. The name is joined without a
    // separator, so FolderDocGUID has to end with one.
    if (start.isEmpty()) start = QString::fromStdString(foundation::ApplicationEnvironment.FolderDocGUID + "Events");
    edtEventLogFolder->setText(PickFolder(this, foundation::TranslateQ(2205, "Event log folder"), start));
  });
  connect(btnCustomLogo, &QPushButton::clicked, this, [this] {
    const QString chosen = PickLogo(this);
    if (chosen.isEmpty()) return;
    // The logo is copied at once (a later Cancel keeps the copy).
    std::string error;
    // Failure shows as an empty target, with the reason in error; the field then keeps its old
    // path.
    const std::string target = receiver::TDMHalvionReceiver::CopyCustomLogo(Std(chosen), error);
    if (target.empty()) {
      Message(Std(foundation::TranslateQ(364, "Custom Logo (375x45)")) + ": " + error,
              static_cast<int>(foundation::TMsgDlgType::mtError));
      return;
    }
    // The path of the copy is stored, so the logo no longer depends on the file the user picked.
    edtCustomLogo->setText(QString::fromStdString(target));
  });
}

void TfrmSettings::BuildEmailPage(QWidget* Page) {
  // This filter drops wrong keys without a beep, unlike the filters of the input, output and video
  // pages.
  auto* quiet = new TNumericKeyFilter(this, true);
  cbxSMTPActive = Named(new QCheckBox(foundation::TranslateQ(321, "Active"), Page), "cbxSMTPActive");
  edtSMTPHost = Edit(Page, "edtSMTPHost");
  edtSMTPUserName = Edit(Page, "edtSMTPUserName");
  edtSMTPPassword = MaskedEdit(Page, "edtSMTPPassword");
  edtSMTPPort = Edit(Page, "edtSMTPPort");
  edtSMTPPort->installEventFilter(quiet);
  cbxSMTPUseSSL = Named(new QCheckBox(foundation::TranslateQ(1436, "Use SSL"), Page), "cbxSMTPUseSSL");
  edtSMTPEmailAddress = Edit(Page, "edtSMTPEmailAddress");
  btnTestEmail = Named(new QPushButton(foundation::TranslateQ(981, "Test Email"), Page), "btnTestEmail");
  auto* smtp = new QGroupBox(foundation::TranslateQ(1433, "Outgoing Server (SMTP)"), Page);
  auto* form = new QFormLayout(smtp);
  form->addRow(cbxSMTPActive);
  form->addRow(foundation::TranslateQ(1434, "Host") + ":", edtSMTPHost);
  form->addRow(foundation::TranslateQ(219, "User Name") + ":", edtSMTPUserName);
  form->addRow(foundation::TranslateQ(87, "Password") + ":", edtSMTPPassword);
  form->addRow(foundation::TranslateQ(1435, "Port") + ":", edtSMTPPort);
  form->addRow(cbxSMTPUseSSL);
  form->addRow(foundation::TranslateQ(979, "Email Address") + ":", edtSMTPEmailAddress);
  form->addRow(btnTestEmail);
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(new QLabel(foundation::TranslateQ(1008, "Email Account"), Page));
  layout->addWidget(smtp);
  layout->addStretch();
  connect(cbxSMTPActive, &QCheckBox::toggled, btnTestEmail, &QWidget::setEnabled);
  connect(btnTestEmail, &QPushButton::clicked, this, [this] { btnTestEmailClick(); });
}

void TfrmSettings::BuildVideoPage(QWidget* Page) {
  auto* numeric = new TNumericKeyFilter(this, false);
  chkDisplayVideoThumbnail =
      Named(new QCheckBox(foundation::TranslateQ(2165, "Display Video Thumbnail"), Page), "chkDisplayVideoThumbnail");
  spinThumbnailSpeed = Spin(Page, "spinThumbnailSpeed", 0, 60);
  edtVideoDownloadLocation = Edit(Page, "edtVideoDownloadLocation");
  btnSelectVideoLocation = Named(new QPushButton("...", Page), "btnSelectVideoLocation");
  spinVideoFileLifetime = Spin(Page, "spinVideoFileLifetime", 0, kMaxInt32);
  btnCleanUpfileNow = Named(new QPushButton(foundation::TranslateQ(2169, "Clean Now"), Page), "btnCleanUpfileNow");
  cbxEnableProxyServer =
      Named(new QCheckBox(foundation::TranslateQ(2171, "Enable Proxy Server"), Page), "cbxEnableProxyServer");
  edtProxyServerPort = Edit(Page, "edtProxyServerPort", "8080");
  edtProxyServerPort->installEventFilter(numeric);
  edtProxyServerPort->setEnabled(false);
  cbxEnableFTPServer = Named(new QCheckBox(foundation::TranslateQ(2174, "Enable FTP Server"), Page), "cbxEnableFTPServer");
  edtFTPServerPort = Edit(Page, "edtFTPServerPort", "25");
  edtFTPServerPort->installEventFilter(numeric);
  edtFTPServerPort->setEnabled(false);
  auto* form = new QFormLayout;
  form->addRow(chkDisplayVideoThumbnail);
  form->addRow(foundation::TranslateQ(2166, "Video Thumbnail Speed (secs)"), spinThumbnailSpeed);
  form->addRow(foundation::TranslateQ(2167, "Video File Location"), Row({edtVideoDownloadLocation, btnSelectVideoLocation}));
  form->addRow(foundation::TranslateQ(2168, "Video file lifetime (days)"), Row({spinVideoFileLifetime, btnCleanUpfileNow}));
  form->addRow(new QLabel(foundation::TranslateQ(2170, "Live Streaming Parameters"), Page));
  form->addRow(cbxEnableProxyServer);
  form->addRow(foundation::TranslateQ(2172, "Proxy Server Port"), edtProxyServerPort);
  form->addRow(new QLabel(foundation::TranslateQ(2173, "File Transfer Paramaters"), Page));
  form->addRow(cbxEnableFTPServer);
  form->addRow(foundation::TranslateQ(2175, "FTP Server Port"), edtFTPServerPort);
  auto* layout = new QVBoxLayout(Page);
  layout->addWidget(new QLabel(foundation::TranslateQ(2164, "Video Parameters"), Page));
  layout->addLayout(form);
  layout->addStretch();
  connect(chkDisplayVideoThumbnail, &QCheckBox::toggled, spinThumbnailSpeed, &QWidget::setEnabled);
  connect(cbxEnableProxyServer, &QCheckBox::toggled, edtProxyServerPort, &QWidget::setEnabled);
  connect(cbxEnableFTPServer, &QCheckBox::toggled, edtFTPServerPort, &QWidget::setEnabled);
  // The path can be longer than the field, and the tooltip shows it in full.
  connect(edtVideoDownloadLocation, &QLineEdit::textChanged, edtVideoDownloadLocation, &QWidget::setToolTip);
  connect(btnSelectVideoLocation, &QPushButton::clicked, this, [this] {
    edtVideoDownloadLocation->setText(
        PickFolder(this, foundation::TranslateQ(260, "Video File Location"), edtVideoDownloadLocation->text()));
  });
  connect(btnCleanUpfileNow, &QPushButton::clicked, this, [this] {
    // Takes no arguments, so a lifetime changed on this page but not yet applied is not passed on.
    FDM.CleanUpVideoFiles();
    Message("Clean-up is successful", static_cast<int>(foundation::TMsgDlgType::mtInformation));
  });
}

// ---- Filling ----------------------------------------------------------------------------------

void TfrmSettings::FillCOMPortCombo(QComboBox* Combo, int PortIndex) {
  Combo->clear();
  for (const std::string& item : FSerialPortItems) Combo->addItem(QString::fromStdString(item));
  // Row 0 is port 1. A stored port of 3 arrives as 2 and selects the third row, while a stored 0
  // arrives as -1 and selects nothing; on saving, row + 1 gives 3 and 0 back.
  Combo->setCurrentIndex(PortIndex >= 0 && PortIndex < kSerialPortCount ? PortIndex : -1);
}

// Loads the dialog and has to run before it is shown. The fields come first, then the list hook,
// then the selector, and last the snapshot of the numeric texts, which must see the final texts.
void TfrmSettings::Init(int PageIndex) {
  FInitializing = true;
  // The destructor puts FInitializing back on every way out of Init, an exception included.
  struct TInitEnd {
    bool& Flag;
    ~TInitEnd() { Flag = false; }
  } initEnd{FInitializing};
  // 1.
  clientNotebook->setCurrentIndex(PageIndex >= 0 && PageIndex < kSettingsPageCount ? PageIndex : 0);
  // From here on closing the window checks for changes; OK, Cancel and a finished close turn this
  // off.
  FValidateChanges = true;
  // 2 to 11: the plain fields.
  FillFields();
  // 3, 4, 8 (monitoring account), 13: the list pages.
  if (FHooks.Init) FHooks.Init(*this);
  // 12.
  BuildSelector(PageIndex);
  // What Init showed in the numeric text fields and the masked ones.
  FShownNumbers.clear();
  // These are the ten fields of CheckNumericFields, and the two lists have to stay in step. A
  // stored number outside the allowed range, say a port of 0, would otherwise block OK even if the
  // user never touched it.
  for (QLineEdit* edit : {edtInputIPPort, edtSMSEventRetryTimeout, edtCMSInputIPPort, edtOutputIPPort, edtWaitForACK,
                          edtTestMsgSec, edtPartitionNo, edtSMTPPort, edtProxyServerPort, edtFTPServerPort})
    FShownNumbers.emplace_back(edit, edit->text());
}

void TfrmSettings::FillFields() {
  receiver::THVXReceiverSettings& s = Settings();
  // 2. The lists (the machine's serial ports looked up once for the three port lists).
  FSerialPortItems = SerialPortItems(EnumerateSerialPorts());
  FillCOMPortCombo(cbxModemCOMPort, s.GPRSCOMPort - 1);
  FillBaudRateCombo(cbxModemBaudRate, s.GPRSBaudRate);
  FillCOMPortCombo(cbxOutputComPort, s.OutputCOMPort - 1);
  FillBaudRateCombo(cbxOutputBaudRate, s.OutputBaudRate);
  SelectValue(cbxOutputFormat, s.OutputFormat);
  // Runs before the stored receiver ID, line, header, trailer and times are shown below, which
  // replace the format's defaults. What remains from this call is whether the header and trailer
  // fields are enabled.
  if (cbxOutputFormat->currentIndex() >= 0) ApplyProtocolDefaults();
  cbxModemMonitoringFrequency->clear();
  // The data is the interval in seconds, so 5 minutes is kept as 300 and None as 0.
  cbxModemMonitoringFrequency->addItem(foundation::TranslateQ(458, "None"), 0);
  cbxModemMonitoringFrequency->addItem(WithNumber(1430, "%d seconds", 15), 15);
  cbxModemMonitoringFrequency->addItem(WithNumber(1430, "%d seconds", 30), 30);
  cbxModemMonitoringFrequency->addItem(WithNumber(1431, "%d minute", 1), 60);
  cbxModemMonitoringFrequency->addItem(WithNumber(1432, "%d minutes", 5), 300);
  SelectValue(cbxModemMonitoringFrequency, s.GPRSMonitoringFrequency);
  SelectValue(cbxBufferedEvent, s.BufferEventsMaxCount);
  // 5, 6.
  cbxLogLevel->setCurrentIndex(s.Loglevel < cbxLogLevel->count() ? s.Loglevel : -1);
  edtSiteName->setText(QString::fromStdString(s.SiteName));
  edtSessionTimeOut->setValue(s.SessionTimeOut);
  // 7. The listening address: a host with one address has it stored at once.
  cbxWANEnabled->setChecked(s.WANEnabled);
  edtInputIPPort->setText(QString::number(s.IPPort));
  cbxIPSrvAddr->clear();
  for (const std::string& address : GetLocalIPAddresses()) cbxIPSrvAddr->addItem(QString::fromStdString(address));
  // Writing the address into the settings here means that SettingsChanged finds the list and the
  // settings equal.
  if (cbxIPSrvAddr->count() == 1) {
    cbxIPSrvAddr->setCurrentIndex(0);
    s.SrvListeningAddress = Std(cbxIPSrvAddr->currentText());
  } else {
    // An address this machine no longer has gives -1 and an empty choice, which OKClick refuses
    // while the WAN box is checked.
    cbxIPSrvAddr->setCurrentIndex(cbxIPSrvAddr->findText(QString::fromStdString(s.SrvListeningAddress)));
  }
  // 8. GSM, the secrets (only ever in masked edits).
  cbxGPRSEnabled->setChecked(s.GPRSEnabled);
  // Each secret is read once and kept as shown. SettingsChanged compares the edit with this copy,
  // and ApplySettings calls the setter only when the two differ.
  FShownSIMPIN = s.SIMCardPin();
  edtSIMPIN->setText(QString::fromStdString(FShownSIMPIN));
  meterSignalStrength->setValue(std::clamp(s.SignalStrength, 0, 100));
  FShownIPRPass = s.IPRPassword();
  edtIPRPass->setText(QString::fromStdString(FShownIPRPass));
  FShownPanelIPPassword = s.PanelIPPassword();
  edtPanelIPPassword->setText(QString::fromStdString(FShownPanelIPPassword));
  FShownPanelIPPassword2 = s.PanelIPPassword2();
  edtPanelIPPassword2->setText(QString::fromStdString(FShownPanelIPPassword2));
  cbxShowCustomLogo->setChecked(s.ShowCustomLogo);
  edtCustomLogo->setText(QString::fromStdString(s.CustomLogoFileName));
  edtCustomLogo->setEnabled(s.ShowCustomLogo);
  btnCustomLogo->setEnabled(s.ShowCustomLogo);
  // 9. Output protocol, SMS delay, modem string, output link, remote input.
  edtReceiverID->setText(TwoDigits(s.OutputReceiverID()));
  // Keeps the last two digits without a sign: 1234 shows as 34 and -7 as 07. SettingsChanged uses
  // the same formula, so an untouched field counts as unchanged.
  edtGroupLineNo->setText(TwoDigits(std::abs(s.OutputGroupLineNo % 100)));
  edtHeader->setText(TwoHexDigits(s.OutputHeaderID));
  edtTrailer->setText(TwoHexDigits(s.OutputTrailerID));
  cbACK->setChecked(s.OutputAckNack);
  // Shown with commas, 1500 as 1,500, so each reader of this field has to strip them.
  edtWaitForACK->setText(ThousandsText(s.WaitForACK));
  cbTestMessage->setChecked(s.OutputTestMessage);
  edtTestMsgSec->setText(QString::number(s.TestMsgDelay));
  cbForcePartition->setChecked(s.ForcePartition);
  edtPartitionNo->setText(QString::number(s.PartitionNo));
  cbUseMACAddress->setChecked(s.UseMACAddress);
  edtWaitForACK->setEnabled(s.OutputAckNack);
  edtTestMsgSec->setEnabled(s.OutputTestMessage);
  edtPartitionNo->setEnabled(s.ForcePartition);
  edtSMSEventRetryTimeout->setText(QString::number(s.SMSEventRetryTimeout));
  FGPRSModemString = s.GPRSModemConfigString;
  SelectOutputType(s.OutputType);
  umOutputIPAddress->setText(QString::fromStdString(s.OutputIPAddress));
  edtOutputIPPort->setText(QString::number(s.OutputIPPort));
  cbUDP->setChecked(s.OutputIPUDP);
  cbxEnableInput->setChecked(s.CMSInputEnabled);
  // Neither button is checked when the stored type is neither of the two, and SettingsChanged and
  // ApplySettings then keep the stored type.
  cbxInputSerial->setChecked(s.CMSInputType == totSerial);
  cbxCMSInputIP->setChecked(s.CMSInputType == totIP);
  FillCOMPortCombo(cbxInputCOMPort, s.CMSInputCOMPort - 1);
  FillBaudRateCombo(cbxInputBaudRate, s.CMSInputBaudRate);
  edtCMSInputIPPort->setText(QString::number(s.CMSInputIPPort));
  // 10. Logs, event log, SMTP, video.
  chbEnableMemoryLog->setChecked(s.MemLogEnabled);
  chbEnableFileLog->setChecked(s.FileLogEnabled);
  spnMaxFileLogDiskSpace->setValue(s.LogMaxDiskSize);
  spnMaxFileLogLifeTime->setValue(s.LogLifeTime);
  spnFileLogInterval->setValue(s.FileInterval);
  edtLogFolder->setText(QString::fromStdString(s.LogFileDir));
  chbEnableEventLog->setChecked(s.EventToFileEnabled);
  edtEventLogFolder->setText(QString::fromStdString(s.EventToFileFolder));
  // Turns bytes into KB, so 1048576 shows as 1024. The limit is applied before the cast to int, so
  // a large stored size cannot overflow it.
  spnMaxFileEventLogSize->setValue(static_cast<int>(std::min<int64_t>(s.EventToFileMaxSize / 1024, kEventLogMaxKB)));
  SelectValue(cbxEventFolderFrequency, s.intEventToFileFrequency());
  cbxSMTPActive->setChecked(s.SMTPEnabled);
  btnTestEmail->setEnabled(s.SMTPEnabled);
  edtSMTPHost->setText(QString::fromStdString(s.SMTPJHost));
  edtSMTPUserName->setText(QString::fromStdString(s.SMTPUserName));
  FShownSMTPPassword = s.SMTPPassword();
  edtSMTPPassword->setText(QString::fromStdString(FShownSMTPPassword));
  edtSMTPPort->setText(QString::number(s.SMTPPort));
  cbxSMTPUseSSL->setChecked(s.SMTPUseSSL);
  edtSMTPEmailAddress->setText(QString::fromStdString(s.SMTPEmailAddress));
  chkDisplayVideoThumbnail->setChecked(s.DisplayVideoThumbnail);
  spinThumbnailSpeed->setEnabled(s.DisplayVideoThumbnail);
  spinThumbnailSpeed->setValue(s.VideoThumbnailSpeed);
  edtVideoDownloadLocation->setText(QString::fromStdString(s.VideoDownloadLocation));
  edtVideoDownloadLocation->setToolTip(edtVideoDownloadLocation->text());
  spinVideoFileLifetime->setValue(s.VideoFileLifetimeinDays);
  cbxEnableProxyServer->setChecked(s.EnableProxyServer);
  edtProxyServerPort->setEnabled(s.EnableProxyServer);
  edtProxyServerPort->setText(QString::number(s.ProxyServerPort));
  cbxEnableFTPServer->setChecked(s.EnableFTPServer);
  edtFTPServerPort->setEnabled(s.EnableFTPServer);
  edtFTPServerPort->setText(QString::number(s.FTPServerPort));
  // 11. The meter waits for a reading.
  meterSignalStrength->ShowReading(0);
}

void TfrmSettings::BuildSelector(int PageIndex) {
  struct TRow {
    int Page;
    int32_t Text;
    const char* English;
  };
  std::vector<TRow> rows = {{spInput, 198, "Input"},          {spOutput, 199, "Output"},
                            {spEvents, 200, "Events"},        {spProfiles, 201, "Security profiles"},
                            {spOther, 202, "Miscellaneous"},  {spOperators, 203, "Operators"},
                            {spEmailAccount, 1008, "Email Account"}};
  // Administrators get nine rows, others seven. The rows stand in screen order, and the page
  // number travels in the item data.
  if (FDM.GetCurrentOperatorGroup() == receiver::ogAdmin) {
    rows.push_back({spVideo, 1830, "Video Settings"});
    rows.push_back({spAccounts, 66, "Accounts"});
  }
  // Signals stay blocked while the rows change, or clear() and the reset to -1 could call ShowPage
  // for a row that is about to go.
  VstSelector->blockSignals(true);
  VstSelector->clear();
  for (const TRow& row : rows) {
    auto* item = new QListWidgetItem(foundation::TranslateQ(row.Text, row.English), VstSelector);
    item->setData(Qt::UserRole, row.Page);
    item->setSizeHint(QSize(0, 40));
  }
  // With no row current, selecting even the first row counts as a change and is signalled.
  VstSelector->setCurrentRow(-1);
  VstSelector->blockSignals(false);
  // Done with signals on, so that selecting the row runs ShowPage and gives the window the size of
  // that page.
  for (int i = 0; i < VstSelector->count(); ++i)
    if (VstSelector->item(i)->data(Qt::UserRole).toInt() == PageIndex) VstSelector->setCurrentRow(i);
  // No row for that page: the notebook still shows it.
  clientNotebook->setCurrentIndex(PageIndex >= 0 && PageIndex < kSettingsPageCount ? PageIndex : 0);
}

// Gives the page numbers in the order of the rows, so the result depends on the operator's group
// at the last Init.
std::vector<int> TfrmSettings::SelectorPages() const {
  std::vector<int> pages;
  for (int i = 0; i < VstSelector->count(); ++i) pages.push_back(VstSelector->item(i)->data(Qt::UserRole).toInt());
  return pages;
}

int TfrmSettings::ActivePage() const { return clientNotebook->currentIndex(); }

void TfrmSettings::ShowPage(int PageIndex) {
  // A number outside the table is ignored, since it would read past kPageSizes.
  if (PageIndex < 0 || PageIndex >= kSettingsPageCount) return;
  clientNotebook->setCurrentIndex(PageIndex);
  // A maximised window keeps its size; any other is set to the size listed for the page, for
  // instance 675 by 720 for page 0.
  if (!isMaximized()) resize(kPageSizes[PageIndex][0], kPageSizes[PageIndex][1]);
}

void TfrmSettings::SelectAccount(int32_t AccountID) {
  // Has to come after Init, which runs the hook for the list pages first.
  if (FHooks.SelectAccount) FHooks.SelectAccount(*this, AccountID);
}

void TfrmSettings::showEvent(QShowEvent* Event) {
  TFrmGuiState::showEvent(Event);
  if (clientNotebook->currentIndex() == spInput) edtIPRPass->setFocus();
}

// ---- Output page rules ------------------------------------------------------------------------

void TfrmSettings::ApplyProtocolDefaults() {
  // This also covers the case without a selection, where the return below leaves both fields open.
  edtHeader->setEnabled(true);
  edtTrailer->setEnabled(true);
  const int index = cbxOutputFormat->currentIndex();
  if (index < 0) return;
  const TProtocolDefaults& d = ProtocolDefaults()[static_cast<size_t>(index)];
  // Overwrites whatever the fields held, so the call belongs to a new choice of format or comes
  // before the stored values are shown.
  edtReceiverID->setText(d.ReceiverID);
  edtGroupLineNo->setText(d.Line);
  edtHeader->setText(d.Header);
  edtTrailer->setText(d.Trailer);
  edtWaitForACK->setText(d.WaitForACK);
  edtTestMsgSec->setText(d.TestMessageEvery);
  edtHeader->setEnabled(!d.HeaderDisabled);
  edtTrailer->setEnabled(!d.TrailerDisabled);
}

void TfrmSettings::SelectOutputType(TOutputType Kind) {
  // Nothing to do when the kind is unchanged. FSelectedOutputType, not the buttons, is what
  // SettingsChanged and ApplySettings read, so a change of kind has to come through here.
  if (Kind == FSelectedOutputType) return;
  FSelectedOutputType = Kind;
  const bool ip = Kind == totIP;
  rbIPOutput->setChecked(ip);
  rbSerialOutput->setChecked(!ip);
  cbxOutputComPort->setEnabled(!ip);
  cbxOutputBaudRate->setEnabled(!ip);
  umOutputIPAddress->setEnabled(ip);
  edtOutputIPPort->setEnabled(ip);
  cbUDP->setEnabled(ip);
}

void TfrmSettings::CheckPortConflict() {
  const int index = cbxInputCOMPort->currentIndex();
  // Both lists are filled from the same port items, so equal rows mean the same port. Without a
  // selection there is nothing to compare.
  if (index < 0 || index != cbxOutputComPort->currentIndex()) return;
  Message(Std(cbxInputCOMPort->currentText()) + " " +
              foundation::TranslateConst(1472, "already assigned to output COM port.") + "\r" +
              foundation::TranslateConst(1473, "Please select another COM port."),
          static_cast<int>(foundation::TMsgDlgType::mtError));
  // Takes the choice back; a save in this state stores port 0.
  cbxInputCOMPort->setCurrentIndex(-1);
}

// ---- Modem, e-mail ------------------------------------------------------------------------------

void TfrmSettings::btnModemAdvancedClick() {
  TfrmModemAdvanced dialog(this);
  dialog.Init(FGPRSModemString);
  // An accepted text stays in the form until ApplySettings stores it, so Cancel on the settings
  // dialog drops it.
  if (dialog.exec() == QDialog::Accepted) FGPRSModemString = dialog.ModemString;
}

// Shared by the test mail and ApplySettings. It changes the settings in memory and does not write
// the file.
void TfrmSettings::ApplySMTPSettings() {
  receiver::THVXReceiverSettings& s = Settings();
  s.SMTPEnabled = cbxSMTPActive->isChecked();
  s.SMTPJHost = Std(edtSMTPHost->text());
  s.SMTPUserName = Std(edtSMTPUserName->text());
  // FShownSMTPPassword follows only when the setter succeeded, so after a failure the edit still
  // differs from it and the next call tries again.
  if (Std(edtSMTPPassword->text()) != FShownSMTPPassword && s.SetSMTPPassword(Std(edtSMTPPassword->text())))
    FShownSMTPPassword = Std(edtSMTPPassword->text());
  // The port field was checked before apply; Test Email keeps a bad port out.
  if (const auto port = ReadWholeNumber(Std(edtSMTPPort->text()), kPortMin, kPortMax)) s.SMTPPort = int32_t(*port);
  s.SMTPUseSSL = cbxSMTPUseSSL->isChecked();
  s.SMTPEmailAddress = Std(edtSMTPEmailAddress->text());
}

void TfrmSettings::btnTestEmailClick() {
  // ApplySMTPSettings skips a bad port without a word, so the user is told here, before anything
  // is changed.
  if (!ReadWholeNumber(Std(edtSMTPPort->text()), kPortMin, kPortMax)) {
    Message(Std(foundation::TranslateQ(1435, "Port")) + " (SMTP): please enter a whole number from 1 to 65535.",
            static_cast<int>(foundation::TMsgDlgType::mtWarning));
    edtSMTPPort->setFocus();
    return;
  }
  // TestEmail receives the user name and recipient but not the host, port or password, so those
  // have to be in the settings before the call.
  ApplySMTPSettings();
  // One test at a time: each of the three handlers enables the button again.
  btnTestEmail->setEnabled(false);
  // The handlers may run after the dialog was deleted; the guarded pointer is then null and they
  // do nothing.
  QPointer<TfrmSettings> self(this);
  const std::string recipient = Std(edtSMTPEmailAddress->text());
  const auto failed = [self](const receiver::TEmailMessage*) {
    if (!self) return;
    self->btnTestEmail->setEnabled(true);
    self->Message(foundation::TranslateConst(983, "Unable to send email.") + "\r" +
                      foundation::TranslateConst(984, "Please verify the email account settings."),
                  static_cast<int>(foundation::TMsgDlgType::mtError));
  };
  const auto sent = [self, recipient](const receiver::TEmailMessage*) {
    if (!self) return;
    self->btnTestEmail->setEnabled(true);
    self->Message(foundation::TranslateConst(982, "Thank you, an email was sent to") + " " + recipient,
                  static_cast<int>(foundation::TMsgDlgType::mtInformation));
  };
  const auto cancelled = [self](const receiver::TEmailMessage*) {
    if (self) self->btnTestEmail->setEnabled(true);
  };
  // On a negative result the failure handler is called directly, which shows the message and frees
  // the button.
  if (FDM.TestEmail(Std(edtSMTPUserName->text()), recipient, sent, failed, cancelled) < 0) failed(nullptr);
}

void TfrmSettings::Message(const std::string& Text, int Type) const {
  foundation::AppMessageDlg(const_cast<TfrmSettings*>(this), Text, foundation::TranslateConst(113, "HRVS-7"),
                            static_cast<foundation::TMsgDlgType>(Type), {foundation::TMsgDlgBtn::mbOK},
                            {foundation::TranslateConst(33, "Ok")});
}

// ---- The change check ----------------------------------------------------------------------------

bool TfrmSettings::SettingsChanged() const {
  // OK and the close box call ApplySettings only when this method returns true. A new setting has
  // to be compared here as well, or an edit of it alone would not be stored.
  const receiver::THVXReceiverSettings& s = Settings();
  const auto text = [](const QLineEdit* e) { return Std(e->text()); };
  // Row -1 gives port 0, the stored form of no port, so an empty list equals a stored 0.
  const auto port = [](const QComboBox* c) { return c->currentIndex() + 1; };
  // A list without selection stores its stored value again (baud rates, formats, polling,
  // buffered events, log level): no change.
  const auto listDiffers = [](const QComboBox* c, int Stored) {
    return c->currentIndex() >= 0 && c->currentData().toInt() != Stored;
  };
  if (text(edtSiteName) != s.SiteName || edtSessionTimeOut->value() != s.SessionTimeOut) return true;
  // The port is compared as text, so 010001 counts as a change from 10001 although the number is
  // the same; the only result is one more save.
  if (cbxWANEnabled->isChecked() != s.WANEnabled || text(edtInputIPPort) != std::to_string(s.IPPort) ||
      (cbxIPSrvAddr->currentIndex() >= 0 && Std(cbxIPSrvAddr->currentText()) != s.SrvListeningAddress))
    return true;
  if (cbxGPRSEnabled->isChecked() != s.GPRSEnabled || port(cbxModemCOMPort) != s.GPRSCOMPort ||
      text(edtSIMPIN) != FShownSIMPIN || text(edtIPRPass) != FShownIPRPass ||
      text(edtPanelIPPassword) != FShownPanelIPPassword || text(edtPanelIPPassword2) != FShownPanelIPPassword2)
    return true;
  if (port(cbxOutputComPort) != s.OutputCOMPort) return true;
  if (cbxShowCustomLogo->isChecked() != s.ShowCustomLogo || text(edtCustomLogo) != s.CustomLogoFileName) return true;
  // The stored numbers are formatted as FillFields does before the comparison: a stored header
  // byte of 10 equals the text 0A, while a typed A counts as a change. The numbers below fall back
  // to -1, which marks unreadable text as a change from a stored 0 or more.
  if (text(edtReceiverID) != Std(TwoDigits(s.OutputReceiverID())) ||
      text(edtGroupLineNo) != Std(TwoDigits(std::abs(s.OutputGroupLineNo % 100))) ||
      text(edtHeader) != Std(TwoHexDigits(s.OutputHeaderID)) ||
      text(edtTrailer) != Std(TwoHexDigits(s.OutputTrailerID)) || cbACK->isChecked() != s.OutputAckNack ||
      cbTestMessage->isChecked() != s.OutputTestMessage ||
      NumberOr(edtWaitForACK, -1, true) != s.WaitForACK || NumberOr(edtTestMsgSec, -1) != s.TestMsgDelay ||
      cbForcePartition->isChecked() != s.ForcePartition || NumberOr(edtPartitionNo, -1) != s.PartitionNo ||
      cbUseMACAddress->isChecked() != s.UseMACAddress)
    return true;
  if (FGPRSModemString != s.GPRSModemConfigString) return true;
  if (listDiffers(cbxModemBaudRate, s.GPRSBaudRate) || listDiffers(cbxOutputBaudRate, s.OutputBaudRate) ||
      listDiffers(cbxOutputFormat, s.OutputFormat) ||
      listDiffers(cbxModemMonitoringFrequency, s.GPRSMonitoringFrequency) ||
      listDiffers(cbxBufferedEvent, s.BufferEventsMaxCount))
    return true;
  // Unreadable text falls back to 20 here and in ApplySettings, so both see the same number.
  if (NumberOr(edtSMSEventRetryTimeout, 20) != s.SMSEventRetryTimeout) return true;
  if (FSelectedOutputType != s.OutputType || cbUDP->isChecked() != s.OutputIPUDP ||
      text(umOutputIPAddress) != s.OutputIPAddress || text(edtOutputIPPort) != std::to_string(s.OutputIPPort))
    return true;
  // The log level is the row itself, so it is compared without item data. The file size is
  // multiplied as a 64-bit number, which keeps the product from overflowing.
  if (chbEnableMemoryLog->isChecked() != s.MemLogEnabled || chbEnableFileLog->isChecked() != s.FileLogEnabled ||
      (cbxLogLevel->currentIndex() >= 0 && cbxLogLevel->currentIndex() != s.Loglevel) ||
      spnMaxFileLogDiskSpace->value() != s.LogMaxDiskSize || spnMaxFileLogLifeTime->value() != s.LogLifeTime ||
      spnFileLogInterval->value() != s.FileInterval || text(edtLogFolder) != s.LogFileDir ||
      chbEnableEventLog->isChecked() != s.EventToFileEnabled || text(edtEventLogFolder) != s.EventToFileFolder ||
      int64_t(spnMaxFileEventLogSize->value()) * 1024 != int64_t(s.EventToFileMaxSize) ||
      listDiffers(cbxEventFolderFrequency, s.intEventToFileFrequency()))
    return true;
  // With neither button checked the stored type stands in, so that case is no change.
  const TOutputType inputType = cbxInputSerial->isChecked() ? totSerial
                                : cbxCMSInputIP->isChecked() ? totIP
                                                             : s.CMSInputType;
  if (cbxEnableInput->isChecked() != s.CMSInputEnabled || inputType != s.CMSInputType ||
      port(cbxInputCOMPort) != s.CMSInputCOMPort || listDiffers(cbxInputBaudRate, s.CMSInputBaudRate) ||
      text(edtCMSInputIPPort) != std::to_string(s.CMSInputIPPort))
    return true;
  if (cbxSMTPActive->isChecked() != s.SMTPEnabled || text(edtSMTPHost) != s.SMTPJHost ||
      text(edtSMTPUserName) != s.SMTPUserName || text(edtSMTPPassword) != FShownSMTPPassword ||
      text(edtSMTPPort) != std::to_string(s.SMTPPort) || cbxSMTPUseSSL->isChecked() != s.SMTPUseSSL ||
      text(edtSMTPEmailAddress) != s.SMTPEmailAddress)
    return true;
  if (chkDisplayVideoThumbnail->isChecked() != s.DisplayVideoThumbnail ||
      spinThumbnailSpeed->value() != s.VideoThumbnailSpeed ||
      text(edtVideoDownloadLocation) != s.VideoDownloadLocation ||
      spinVideoFileLifetime->value() != s.VideoFileLifetimeinDays ||
      cbxEnableProxyServer->isChecked() != s.EnableProxyServer ||
      text(edtProxyServerPort) != std::to_string(s.ProxyServerPort) ||
      cbxEnableFTPServer->isChecked() != s.EnableFTPServer || text(edtFTPServerPort) != std::to_string(s.FTPServerPort))
    return true;
  // The lists are asked last, only when no plain field has changed. The hook takes a non-const
  // form, hence the cast.
  return FHooks.ListsChanged && FHooks.ListsChanged(*const_cast<TfrmSettings*>(this));
}

// ---- OK, close, apply -------------------------------------------------------------------------------

bool TfrmSettings::CheckNumericFields() {
  // Each entry names the page to open, the caption for the message and the allowed range. Only the
  // ACK wait is marked for commas, as FillFields shows it with them.
  const std::vector<std::pair<int, TNumericField>> fields = {
      {spInput, {edtInputIPPort, foundation::TranslateQ(263, "IP Port") + " (" + foundation::TranslateQ(1489, "WAN") + ")", kPortMin, kPortMax, false}},
      {spInput, {edtSMSEventRetryTimeout, foundation::TranslateQ(238, "Event retry delay"), kSMSEventRetryMin, kSMSEventRetryMax, false}},
      {spInput, {edtCMSInputIPPort, foundation::TranslateQ(263, "IP Port") + " (" + foundation::TranslateQ(176, "Automation Software") + ")", kPortMin, kPortMax, false}},
      {spOutput, {edtOutputIPPort, foundation::TranslateQ(263, "IP Port") + " (" + foundation::TranslateQ(199, "Output") + ")", kPortMin, kPortMax, false}},
      {spOutput, {edtWaitForACK, foundation::TranslateQ(283, "Wait for ACK"), 0, kMaxInt32, true}},
      {spOutput, {edtTestMsgSec, foundation::TranslateQ(285, "Test Message"), 0, kTestMessageMax, false}},
      {spOutput, {edtPartitionNo, foundation::TranslateQ(1852, "Partition #"), 0, kPartitionMax, false}},
      {spEmailAccount, {edtSMTPPort, foundation::TranslateQ(1435, "Port") + " (SMTP)", kPortMin, kPortMax, false}},
      {spVideo, {edtProxyServerPort, foundation::TranslateQ(2172, "Proxy Server Port"), kPortMin, kPortMax, false}},
      {spVideo, {edtFTPServerPort, foundation::TranslateQ(2175, "FTP Server Port"), kPortMin, kPortMax, false}},
  };
  for (const auto& [page, field] : fields) {
    // A field still showing what Init put there stores its stored value again.
    bool shown = false;
    // The edit and its text both have to match the snapshot taken by Init; a field changed and
    // then changed back passes too.
    for (const auto& [edit, text] : FShownNumbers)
      if (edit == field.Edit && text == field.Edit->text()) shown = true;
    if (shown) continue;
    std::string text = Std(field.Edit->text());
    if (field.Thousands) std::erase(text, ',');
    // Tests the range as well: with 1 to 65535 the text 70000 fails.
    if (ReadWholeNumber(text, field.Min, field.Max)) continue;
    ShowPage(page);
    // The selector has to follow the page that was opened. If the operator's group has no row for
    // it, the page is still shown by the call above.
    for (int i = 0; i < VstSelector->count(); ++i)
      if (VstSelector->item(i)->data(Qt::UserRole).toInt() == page) VstSelector->setCurrentRow(i);
    Message(Std(field.Caption) + ": " + "please enter a whole number from " + std::to_string(field.Min) + " to " +
                std::to_string(field.Max) + ".",
            static_cast<int>(foundation::TMsgDlgType::mtWarning));
    // A field whose box is unchecked is disabled and could not take the focus, so it is opened for
    // the correction.
    field.Edit->setEnabled(true);
    field.Edit->setFocus();
    field.Edit->selectAll();
    // Stops at the first bad field, so one message appears per attempt.
    return false;
  }
  return true;
}

// Nothing is stored until the operators, the WAN address and the numbers have passed. A failed
// check returns false with the dialog open, and so does a failed save; without changes the dialog
// just closes.
bool TfrmSettings::OKClick() {
  // 1.
  if (FHooks.EndEdits) FHooks.EndEdits(*this);
  // 2.
  if (FHooks.ValidateOperators && !FHooks.ValidateOperators(*this)) return false;
  // 3.
  if (cbxWANEnabled->isChecked() && cbxIPSrvAddr->currentIndex() < 0) {
    Message("You must choice an IP Address for the WAN Server", static_cast<int>(foundation::TMsgDlgType::mtInformation));
    return false;
  }
  // Every numeric field before anything is applied.
  if (!CheckNumericFields()) return false;
  // 4.
  if (SettingsChanged() && !ApplySettings()) return false;
  // 5.
  FValidateChanges = false;
  accept();
  return true;
}

void TfrmSettings::closeEvent(QCloseEvent* Event) {
  // OK, Cancel and a completed save have turned this off, so they close without the question.
  if (FValidateChanges) {
    // The list hooks run in the same order as in OKClick, before the fields are compared.
    if (FHooks.EndEdits) FHooks.EndEdits(*this);
    const bool operatorsValid = !FHooks.ValidateOperators || FHooks.ValidateOperators(*this);
    if (operatorsValid && SettingsChanged()) {
      const int answer = foundation::AppMessageDlg(
          this, foundation::TranslateConst(117, "Save changes?"), foundation::TranslateConst(113, "HRVS-7"),
          foundation::TMsgDlgType::mtConfirmation,
          {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo, foundation::TMsgDlgBtn::mbCancel},
          {foundation::TranslateConst(21, "Yes"), foundation::TranslateConst(22, "No"),
           foundation::TranslateConst(1733, "Cancel")});
      if (answer == foundation::mrYes) {
        // A bad number or a failed save keeps the window open, so the user can correct the entry
        // or choose No next time.
        if (!CheckNumericFields() || !ApplySettings()) {
          Event->ignore();
          return;
        }
      } else if (answer != foundation::mrNo) {
        // Any answer but Yes and No, such as Cancel, leaves the window open with FValidateChanges
        // still set, so the next attempt asks again.
        Event->ignore();
        return;
      }
    }
    // Reached when nothing had to be saved, after a save or after No; a second close event then
    // asks nothing.
    FValidateChanges = false;
  }
  TFrmGuiState::closeEvent(Event);
}

void TfrmSettings::keyPressEvent(QKeyEvent* Event) {
  // Esc closes as the close box does (with the question), never as Cancel.
  if (Event->key() == Qt::Key_Escape) {
    // close() sends the close event and so reaches closeEvent. QDialog by itself answers Esc with
    // reject(), which would skip the question.
    close();
    return;
  }
  TFrmGuiState::keyPressEvent(Event);
}

bool TfrmSettings::ApplyStep(bool Done, const std::string& Failure) {
  // Passes success through, so a caller can wrap a step in one test; on failure the message is
  // shown before false is returned.
  if (Done) return true;
  Message(Failure, static_cast<int>(foundation::TMsgDlgType::mtError));
  return false;
}

void TfrmSettings::InsertSettingsChangedEvent() {
  // Runs on each way out of ApplySettings, failures included, because the settings in memory have
  // changed by then. The event carries the ID of the current operator.
  FDM.InsertInternalEvent(kSettingsChangedEvent, FDM.GetCurrentOperatorID());
}

bool TfrmSettings::ApplySettings() {
  // The assignments go straight into the live settings and are not taken back when a later step
  // fails. This method writes the file at step 17 only, after the other steps that can stop it
  // early.
  receiver::THVXReceiverSettings& s = Settings();
  const auto text = [](const QLineEdit* e) { return Std(e->text()); };
  // Checked before: every numeric field holds a whole number in its range, or what Init
  // showed (the stored value).
  const auto number = [](const QLineEdit* e, bool Thousands = false) {
    return static_cast<int32_t>(NumberOr(e, 0, Thousands));
  };
  bool ok = true;
  // Takes the setter as a member pointer, so that the four secrets share one rule: unchanged text
  // is left alone, and a refused one sets ok to false while the rest are still tried. Shown
  // changes only on success, so a refused secret still counts as edited.
  const auto secret = [&ok](QLineEdit* Edit, std::string& Shown, bool (receiver::THVXReceiverSettings::*Set)(const std::string&),
                            receiver::THVXReceiverSettings& Target) {
    const std::string value = Std(Edit->text());
    if (value == Shown) return;
    if ((Target.*Set)(value)) {
      Shown = value;
    } else {
      ok = false;
    }
  };
  // 1.
  s.SiteName = text(edtSiteName);
  s.SessionTimeOut = edtSessionTimeOut->value();
  s.AutoShowSettings = false;
  // 2.
  s.WANEnabled = cbxWANEnabled->isChecked();
  s.IPPort = number(edtInputIPPort);
  // No selection keeps the stored address, which OKClick allows while the WAN box is off.
  if (cbxIPSrvAddr->currentIndex() >= 0) s.SrvListeningAddress = Std(cbxIPSrvAddr->currentText());
  // 3. The secrets go through their setters only when edited.
  s.GPRSEnabled = cbxGPRSEnabled->isChecked();
  s.GPRSCOMPort = static_cast<uint8_t>(cbxModemCOMPort->currentIndex() + 1);
  secret(edtSIMPIN, FShownSIMPIN, &receiver::THVXReceiverSettings::SetSIMCardPin, s);
  s.SignalStrength = meterSignalStrength->value();
  secret(edtIPRPass, FShownIPRPass, &receiver::THVXReceiverSettings::SetIPRPassword, s);
  secret(edtPanelIPPassword, FShownPanelIPPassword, &receiver::THVXReceiverSettings::SetPanelIPPassword, s);
  secret(edtPanelIPPassword2, FShownPanelIPPassword2, &receiver::THVXReceiverSettings::SetPanelIPPassword2, s);
  // One message covers the four secrets. The method stops here, before the steps that save lists
  // and write the file.
  if (!ApplyStep(ok, "The passwords could not be stored: the settings key file cannot be used.")) {
    InsertSettingsChangedEvent();
    return false;
  }
  // 4.
  s.OutputCOMPort = cbxOutputComPort->currentIndex() + 1;
  // 5.
  if (FHooks.ApplyMonitoringAccount) FHooks.ApplyMonitoringAccount(*this);
  // 6.
  s.ShowCustomLogo = cbxShowCustomLogo->isChecked();
  s.CustomLogoFileName = text(edtCustomLogo);
  // 7.
  s.SetOutputReceiverID(static_cast<int32_t>(ReadWholeNumber(text(edtReceiverID), 0, kMaxInt32).value_or(0)));
  // The receiver ID and the line number are not in CheckNumericFields, so text that cannot be read
  // is stored as 0.
  s.OutputGroupLineNo = static_cast<int32_t>(ReadWholeNumber(text(edtGroupLineNo), 0, kMaxInt32).value_or(0));
  s.OutputHeaderID = receiver::HexDigitsToByte(text(edtHeader));
  s.OutputTrailerID = receiver::HexDigitsToByte(text(edtTrailer));
  s.OutputAckNack = cbACK->isChecked();
  s.OutputTestMessage = cbTestMessage->isChecked();
  s.WaitForACK = number(edtWaitForACK, true);
  s.TestMsgDelay = number(edtTestMsgSec);
  s.ForcePartition = cbForcePartition->isChecked();
  s.PartitionNo = static_cast<uint8_t>(number(edtPartitionNo));
  s.UseMACAddress = cbUseMACAddress->isChecked();
  // 8.
  s.GPRSModemConfigString = FGPRSModemString;
  // 9.
  s.GPRSBaudRate = ComboValue(cbxModemBaudRate, kDefaultBaudRate);
  s.OutputBaudRate = ComboValue(cbxOutputBaudRate, kDefaultBaudRate);
  s.OutputFormat = static_cast<TReportingProtocol>(ComboValue(cbxOutputFormat, tdpNone));
  s.GPRSMonitoringFrequency = ComboValue(cbxModemMonitoringFrequency, 30);
  s.BufferEventsMaxCount = ComboValue(cbxBufferedEvent, 50000);
  // 10.
  if (FHooks.ApplyReceiverEvents) FHooks.ApplyReceiverEvents(*this);
  // 11. The SMS profile carries the delay in one byte (checked to 5-255 when edited).
  const int32_t smsDelay = static_cast<int32_t>(NumberOr(edtSMSEventRetryTimeout, 20));
  // A notification is prepared only when the delay differs, and gets the new value before the
  // settings do.
  if (smsDelay != s.SMSEventRetryTimeout) {
    FDM.PrepareSMSProfileChangedNotification(static_cast<uint8_t>(smsDelay));
    s.SMSEventRetryTimeout = smsDelay;
  }
  // 12.
  if (FHooks.ApplyLists && !FHooks.ApplyLists(*this)) {
    Message("The security profiles, operators or accounts could not be saved to the database.",
            static_cast<int>(foundation::TMsgDlgType::mtError));
    InsertSettingsChangedEvent();
    return false;
  }
  // 13.
  s.OutputType = FSelectedOutputType;
  s.OutputIPUDP = cbUDP->isChecked();
  s.OutputIPAddress = text(umOutputIPAddress);
  s.OutputIPPort = number(edtOutputIPPort);
  // 14. A log-level list without selection keeps the stored level.
  s.MemLogEnabled = chbEnableMemoryLog->isChecked();
  s.FileLogEnabled = chbEnableFileLog->isChecked();
  if (cbxLogLevel->currentIndex() >= 0) s.Loglevel = static_cast<uint8_t>(cbxLogLevel->currentIndex());
  s.LogMaxDiskSize = spnMaxFileLogDiskSpace->value();
  s.LogLifeTime = spnMaxFileLogLifeTime->value();
  s.FileInterval = spnFileLogInterval->value();
  s.LogFileDir = text(edtLogFolder);
  s.EventToFileEnabled = chbEnableEventLog->isChecked();
  // The event logger is given the new switch and folder here, in addition to the settings, since
  // assigning a setting does not call it.
  receiver::GetEventLogger().SetEnabled(s.EventToFileEnabled);
  s.EventToFileFolder = text(edtEventLogFolder);
  receiver::GetEventLogger().SetDirectory(s.EventToFileFolder);
  // Back from KB to bytes: 1024 becomes 1048576.
  s.EventToFileMaxSize = spnMaxFileEventLogSize->value() * 1024;
  if (cbxEventFolderFrequency->currentIndex() >= 0)
    s.SetintEventToFileFrequency(cbxEventFolderFrequency->currentData().toInt());
  // 15.
  s.CMSInputEnabled = cbxEnableInput->isChecked();
  if (cbxInputSerial->isChecked()) {
    s.CMSInputType = totSerial;
  } else if (cbxCMSInputIP->isChecked()) {
    s.CMSInputType = totIP;
  }
  s.CMSInputCOMPort = cbxInputCOMPort->currentIndex() + 1;
  s.CMSInputBaudRate = ComboValue(cbxInputBaudRate, kDefaultBaudRate);
  s.CMSInputIPPort = number(edtCMSInputIPPort);
  // 16.
  ApplySMTPSettings();
  s.DisplayVideoThumbnail = chkDisplayVideoThumbnail->isChecked();
  s.VideoThumbnailSpeed = spinThumbnailSpeed->value();
  s.VideoDownloadLocation = text(edtVideoDownloadLocation);
  s.VideoFileLifetimeinDays = spinVideoFileLifetime->value();
  s.EnableProxyServer = cbxEnableProxyServer->isChecked();
  s.ProxyServerPort = number(edtProxyServerPort);
  s.EnableFTPServer = cbxEnableFTPServer->isChecked();
  s.FTPServerPort = number(edtFTPServerPort);
  // 17.
  if (!ApplyStep(s.WriteToInifile("") >= 0, "The settings file could not be written.")) {
    // On this way out the steps below are skipped: the timeout, the driver and the events form are
    // not updated.
    InsertSettingsChangedEvent();
    return false;
  }
  // 18 to 20.
  FDM.SetInactivityTimeOut(s.SessionTimeOut);
  FDM.UpdateHVNETDriver();
  FDM.UpdateEventsForm();
  // 21, 22: the banner comes back at the next opening while nothing is configured.
  FValidateChanges = false;
  // Worked out after the file write, so WriteToInifile is called with the false from step 1.
  // Either an empty receiver password or output port 0 is enough to show the banner again.
  s.AutoShowSettings = s.IPRPassword().empty() || s.OutputCOMPort == 0;
  // 23.
  InsertSettingsChangedEvent();
  return true;
}

// ---- The main window's entry ------------------------------------------------------------------------

int ExecuteReceiverSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM, TSettingsCaller Caller, int PageIndex,
                            int32_t AccountID) {
  // Shows the message and returns 0, which is also QDialog::Rejected, so a refusal looks like a
  // cancelled dialog to the caller.
  const auto refuse = [Owner](int32_t TextID, const char* English) {
    foundation::AppMessageDlg(Owner, foundation::TranslateConst(TextID, English),
                              foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtInformation,
                              {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
    return 0;
  };
  // Operators who are not administrators never reach the settings dialog: each branch below
  // returns.
  if (DM.GetCurrentOperatorGroup() != receiver::ogAdmin) {
    switch (Caller) {
      case TSettingsCaller::CustomLogo:
        return refuse(129, "You do not have enough rights to access this menu");
      case TSettingsCaller::SettingsButton:
        if (receiver::THVXReceiverOperator* op = DM.GetCurrentOperator()) {
          TfrmChangePassword credentials(Owner, DM);
          credentials.Init(op,
                           uc_ViewCurrentPassword | uc_ViewNewPassword | uc_ViewSecretQuestion |
                               uc_ViewEmailNotification,
                           true);
          const int result = credentials.exec();
          // The save happens only after an accepted dialog; ChangingPassword is reset either way.
          if (result == QDialog::Accepted) DM.SaveOperatorToDB(op);
          op->ChangingPassword = false;
          return result;
        }
        // Without a current operator there is nobody to edit, and the general refusal follows.
        [[fallthrough]];
      default:
        return refuse(194, "Only administrators can access the settings menu");
    }
  }
  // Three callers have a fixed page and override PageIndex; any other caller gets the page it
  // passed, which Init replaces by 0 when it is out of range.
  if (Caller == TSettingsCaller::SettingsButton) PageIndex = spInput;
  if (Caller == TSettingsCaller::CustomLogo) PageIndex = spOther;
  if (Caller == TSettingsCaller::AccountSettings) PageIndex = spAccounts;
  TfrmSettings dialog(Owner, DM);
  // Init loads the lists, so the account can be selected only afterwards, and both are done before
  // the dialog appears.
  dialog.Init(PageIndex);
  if (Caller == TSettingsCaller::AccountSettings) dialog.SelectAccount(AccountID);
  return dialog.ShowModal();
}

// Null while no settings dialog exists. The pointer is good only until that dialog is destroyed,
// so callers should not keep it.
TfrmSettings* ActiveSettingsDialog() { return SettingsReference(); }

void SettingsSignalStrength(int32_t DBmBelowZero) {
  // A reading that arrives while no dialog exists is dropped. It goes to the meter only, not to
  // the settings; ApplySettings takes the meter's value on a save.
  if (TfrmSettings* dialog = SettingsReference()) dialog->meterSignalStrength->ShowReading(DBmBelowZero);
}

}  // namespace forms
