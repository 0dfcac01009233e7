/*
 * Edits one account's panel port, module password, user code and label language. The constructor
 * builds the controls and the language list with OK disabled; Init then keeps a pointer to the
 * account, loads its values and enables OK. Pressing OK checks the port, writes the fields into
 * the account and runs the save function given at construction, closing the dialog unless that
 * reports a failure. The account is not owned, so it must stay alive while the dialog can still be
 * confirmed. The chosen language is held in FLanguageID, which both the combo box and
 * SetLanguageID update.
 */
#include "forms/panel_dialogs/connection_settings_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "controls/edits/ip_edit.h"
#include "forms/form_bases.h"
#include "foundation/app_message.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

struct TLabelLanguage {
  int32_t LanguageID;
  int32_t TextID;
  const char* English;
};

// The panel label languages (no panel language has id 26).
constexpr TLabelLanguage kLabelLanguages[] = {
    {0, 418, "English"},     {1, 419, "French"},      {2, 420, "Spanish"},    {3, 421, "Italian"},
    {4, 422, "Swedish"},     {5, 423, "Polish"},      {6, 424, "Portuguese"}, {7, 425, "German"},
    {8, 426, "Turkish"},     {9, 427, "Hungarian"},   {10, 428, "Czech"},     {11, 429, "Dutch"},
    {12, 430, "Croatian"},   {13, 431, "Greek"},      {14, 432, "Hebrew"},    {15, 433, "Russian"},
    {16, 434, "Bulgarian"},  {17, 435, "Romanian"},   {18, 436, "Slovak"},    {19, 437, "Chinese"},
    {20, 438, "Serbian"},    {21, 1519, "Malay"},     {22, 1520, "Slovenian"}, {23, 1521, "Lithuanian"},
    {24, 1522, "Finnish"},   {25, 1523, "Estonian"},  {27, 1524, "Belgian"},  {28, 1525, "Latvian"},
};

// The port field takes digits, the space, backspace and Enter; every other character is
// dropped before it reaches the edit.
bool PortCharAllowed(char16_t Ch) {
  return (Ch >= u'0' && Ch <= u'9') || Ch == u' ' || Ch == 8 || Ch == 13;
}

// The dotted decimal of the first four bytes; empty when fewer are held.
QString LastIPText(const receiver::THVXReceiverAccount& Account) {
  const foundation::TMemoryStream& stream = Account.AccountLastIPAddress();
  if (stream.Size() < 4) return {};
  const uint8_t* b = stream.Memory();
  return QString("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

}  // namespace

// Blanks are trimmed at the ends only: " 8080 " gives 8080, while "80 80", "+80" and a text of
// blanks alone give no value.
std::optional<uint16_t> ReadPanelIPPort(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  if (Text.empty() || !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::optional<int32_t> value = foundation::TryStrToInt(Text);
  // Refuses 0 and 65536 as well as digits that do not convert, so the cast below cannot lose bits.
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

// The lambda holds a reference to the data module, so the module must outlive the dialog.
TfrmConnectionSettings::TfrmConnectionSettings(QWidget* Owner, receiver::TDMHalvionReceiver& DM)
    : TfrmConnectionSettings(Owner, [&DM] { return static_cast<int32_t>(DM.SaveAccountsToDB()); }) {}

TfrmConnectionSettings::TfrmConnectionSettings(QWidget* Owner, TSaveAccounts SaveAccounts)
    : QDialog(Owner), FSaveAccounts(std::move(SaveAccounts)) {
  setObjectName("frmConnectionSettings");
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(1011, "Connection Settings"));

  RzPageControlMain = new QTabWidget(this);
  tabGeneral = new QWidget;
  tabAlarmLabel = new QWidget;
  RzPageControlMain->addTab(tabGeneral, foundation::TranslateQ(1516, "General"));
  RzPageControlMain->addTab(tabAlarmLabel, foundation::TranslateQ(1517, "Alarm System Label"));

  umIPEdit1 = new controls::TumIPEdit(tabGeneral);
  // The address is for display: Init fills it with the account's last IP address, and btnOKClick
  // does not write it back.
  umIPEdit1->SetEnabled(false);
  txtPort = new QLineEdit(tabGeneral);
  // The filter sees key presses only. Text that arrives another way, such as from the context
  // menu's Paste, is first checked by ReadPanelIPPort when OK is pressed.
  txtPort->installEventFilter(this);
  txtIPPassword = new QLineEdit(tabGeneral);
  txtIPPassword->setEchoMode(QLineEdit::Password);
  edtUserCode = new QLineEdit(tabGeneral);
  edtUserCode->setEchoMode(QLineEdit::Password);
  auto* general = new QFormLayout(tabGeneral);
  general->addRow(foundation::TranslateQ(275, "IP Address"), umIPEdit1);
  general->addRow(foundation::TranslateQ(263, "IP Port"), txtPort);
  general->addRow(foundation::TranslateQ(1460, "IP Module Password"), txtIPPassword);
  general->addRow(foundation::TranslateQ(1461, "Panel User Code"), edtUserCode);

  cbxAlarmSystemLabel = new QComboBox(tabAlarmLabel);
  auto* alarmLabel = new QFormLayout(tabAlarmLabel);
  alarmLabel->addRow(foundation::TranslateQ(1518, "Language"), cbxAlarmSystemLabel);

  btnOK = new QPushButton(foundation::TranslateQ(33, "OK"), this);
  btnOK->setEnabled(false);  // until an account is given: there is nothing to write into
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RzPageControlMain);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling the
  // list or calling SetLanguageID does not come back through here.
  connect(cbxAlarmSystemLabel, &QComboBox::activated, this, [this](int Index) {
    if (Index >= 0) FLanguageID = cbxAlarmSystemLabel->itemData(Index).toInt();
  });

  RzPageControlMain->setCurrentWidget(tabGeneral);
  FillLanguages();
}

// Rows are sorted by their translated text, so a row's position says nothing about its language.
// Each row therefore carries its LanguageID as item data, which findData and the activated handler
// use.
void TfrmConnectionSettings::FillLanguages() {
  struct Item {
    QString Text;
    int32_t LanguageID;
  };
  std::vector<Item> items;
  for (const TLabelLanguage& l : kLabelLanguages) items.push_back({foundation::TranslateQ(l.TextID, l.English), l.LanguageID});
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return QString::localeAwareCompare(a.Text, b.Text) < 0; });
  cbxAlarmSystemLabel->clear();
  for (const Item& item : items) cbxAlarmSystemLabel->addItem(item.Text, item.LanguageID);
  cbxAlarmSystemLabel->setCurrentIndex(0);
  // FLanguageID starts at -1, so this first call passes the equality guard and moves the selection
  // from the first sorted row to English. Had the field started at 0, the call would return at
  // once and the box could show another language than the one stored.
  SetLanguageID(0);
}

// The id is stored even when no row carries it. With 26, for instance, the box keeps its old row,
// FLanguageID becomes 26, and OK writes 26 back to the account unless the user picks a language.
void TfrmConnectionSettings::SetLanguageID(int32_t Value) {
  if (Value == FLanguageID) return;
  FLanguageID = Value;
  const int index = cbxAlarmSystemLabel->findData(Value);
  if (index >= 0) cbxAlarmSystemLabel->setCurrentIndex(index);
}

// Only reads from the account; its values change when OK is pressed, so Cancel leaves it as it
// was. A further call with another account replaces the pointer and the shown values.
void TfrmConnectionSettings::Init(receiver::THVXReceiverAccount* Account) {
  if (!Account) return;
  FAccount = Account;
  umIPEdit1->SetText(LastIPText(*Account));
  txtPort->setText(QString::number(Account->PanelIPPort()));
  txtIPPassword->setText(QString::fromStdString(Account->PanelIPPassword()));
  edtUserCode->setText(QString::fromStdString(Account->PanelUserCode()));
  SetLanguageID(Account->LanguageID());
  btnOK->setEnabled(true);
}

void TfrmConnectionSettings::btnOKClick() {
  if (!FAccount) return;
  // The port is checked before anything is written, so a refused port leaves the account
  // and the database as they were.
  const std::optional<uint16_t> port = ReadPanelIPPort(txtPort->text().toStdString());
  if (!port) {
    foundation::AppMessageBox(foundation::TranslateConst(263, "IP Port") + ": 1 - 65535",
                              foundation::TranslateConst(113, "HRVS-7"), foundation::TMsgDlgType::mtError,
                              {foundation::TMsgDlgBtn::mbOK}, {foundation::TranslateConst(33, "Ok")});
    txtPort->setFocus();
    return;
  }
  FAccount->SetPanelIPPort(*port);
  FAccount->SetPanelIPPassword(txtIPPassword->text().toLatin1().toStdString());
  FAccount->SetPanelUserCode(edtUserCode->text().toLatin1().toStdString());
  FAccount->SetLanguageID(FLanguageID);
  // An empty save function counts as success, and so does a result of 0 or more; the dialog then
  // closes with mrOk.
  if (FSaveAccounts && FSaveAccounts() < 0) return;  // not saved: the dialog stays open
  done(foundation::mrOk);
}

// Returning true swallows the key before the edit sees it: typing "a" is dropped, "5" goes on.
// Keys that produce no text, such as the arrows, skip the test so that the cursor can still be
// moved.
bool TfrmConnectionSettings::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == txtPort && Event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(Event)->text();
    if (!text.isEmpty()) {
      const char16_t ch = text.at(0).unicode();
      if (ch > 255 || !PortCharAllowed(ch)) return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace forms
