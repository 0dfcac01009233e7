/*
 * Runs the backup window with its three pages: automatic backup settings, restore from archives,
 * and the recycle bin of deleted accounts. The constructor builds the widgets once; Init must
 * follow before the window is shown, as it fills the captions, the settings and the bin. Edits
 * stay in the widgets until SaveSettings applies them to the data module's settings and writes the
 * file, and ChangeMask tells whether there is anything to save. The bin's rows point at the data
 * module's own accounts, whose marks decide what RunOnMarked restores or deletes.
 */
#include "forms/backup/backup_restore_form.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "common/records/text_routines.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/tree_editors.h"
#include "controls/tree/tree_setup.h"
#include "forms/accounts/accounts_rules.h"
#include "forms/backup/action_progress_form.h"
#include "forms/backup/backup_hooks.h"
#include "forms/backup/manual_backup_form.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

using receiver::THVXReceiverAccount;
using controls::TVirtualNode;

std::string EditString(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// Holds the address of the latest window built, or null. The constructor sets it, the destructor
// clears it, and ActiveBackupRestoreForm hands it out.
TfrmBackupRestore*& BackupRestoreReference() {
  static TfrmBackupRestore* reference = nullptr;
  return reference;
}

// Returns the widget it was given, with its type kept, so that creating, naming and storing fit in
// one expression.
template <class W>
W* BackupNamed(W* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

QLineEdit* MaskedBackupEdit(QWidget* Owner, const char* Name) {
  auto* edit = BackupNamed(new QLineEdit(Owner), Name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Makes a field for a computed file name: the operator can read and copy it but not type in it,
// and the pale yellow base sets it apart from the editable ones.
QLineEdit* PreviewEdit(QWidget* Owner, const char* Name) {
  auto* edit = BackupNamed(new QLineEdit(Owner), Name);
  edit->setReadOnly(true);
  QPalette info = edit->palette();
  info.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
  edit->setPalette(info);
  return edit;
}

// The captions of the pages' labels, by slot.
struct TBackupCaption {
  // Index into FLabels. The page builders place labels by this same number, so a slot cannot be
  // renumbered here alone.
  int Slot;
  int32_t TextID;
  const char* English;
};
// Slots 0 to 15 belong to the backup page, 16 to 22 to the restore page, and 23 and 24 to the
// recycle bin. Some texts serve two slots: 92, "Filename prefix", is used in slot 6 for accounts
// and in slot 12 for events.
constexpr TBackupCaption kBackupCaptions[] = {
    {0, 83, "Backup: "},        {1, 86, "Password: "},       {2, 87, "Password"},
    {3, 89, "Accounts: "},      {4, 90, "Auto-Backup"},
    {5, 91, "Every time an account is modified, added or deleted and/or when the HRVS-7 settings are changed"},
    {6, 92, "Filename prefix"}, {7, 93, "(optional)"},       {8, 94, "Backup filename"},
    {9, 95, "Destination path"}, {10, 97, "Events: "},       {11, 98, "Every"},
    {12, 92, "Filename prefix"}, {13, 93, "(optional)"},     {14, 94, "Backup filename"},
    {15, 95, "Destination path"}, {16, 102, "Restore: "},    {17, 89, "Accounts: "},
    {18, 105, "Select backup"}, {19, 106, "Type Password"},  {20, 97, "Events: "},
    {21, 105, "Select backup"}, {22, 106, "Type Password"},  {23, 81, "Recycle Bin: "},
    {24, 82, "Select which deleted account you wish to restore or permanently delete"},
};

// Recycle-bin columns: caption and displayed position, by index.
struct TBinColumn {
  int32_t TextID;
  const char* English;
  // Place on the screen, counted from 0, which is separate from the column's index.
  int Position;
  int AccountsColumn;  // the accounts window's column of the same text (-1: none)
};
// The row's place in this table is the column index that the tree's callbacks receive, so the
// order must follow the rb constants. For example, "Label" has index 7 but position 3, which shows
// it between "Account #" at 2 and "Panel Type" at 4.
constexpr TBinColumn kBinColumns[rbColumnCount] = {
    {107, "Select", 0, -1},         {23, "Status", 1, -1},          {43, "Account #", 2, acAccountNo},
    {44, "Panel Type", 4, acPanelType}, {45, "Module Type", 6, acModuleType}, {46, "Registered", 8, acRegistered},
    {108, "Deleted", 9, -1},        {1401, "Label", 3, acLabel},    {1814, "Panel Serial #", 5, acPanelSerial},
    {1826, "Module Serial #", 7, acModuleSerial},
};

// Joins date and time in the formats of the current settings, as in "date, time".
std::string DeletionText(platform::DateTime Value) {
  const foundation::TFormatSettings& fs = foundation::FormatSettings();
  return foundation::FormatDateTime(fs.ShortDateFormat, Value) + ", " +
         foundation::FormatDateTime(fs.LongTimeFormat, Value);
}

// The error code overload makes a path that cannot be examined count as missing instead of
// throwing. A folder does not count as an archive either.
bool ArchiveFileExists(const std::string& Name) {
  std::error_code ec;
  return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

}  // namespace

// ---- Building ----------------------------------------------------------------------------------

TfrmBackupRestore::TfrmBackupRestore(QWidget* Owner, receiver::TDMHalvionReceiver& DM)
    : TFrmGuiState(Owner, false), FDM(DM) {
  setObjectName("frmBackupRestore");
  BackupRestoreReference() = this;
  // The labels must exist before the page builders run, since those put them into their layouts.
  // The window is their first parent; the layouts move them to their pages.
  for (QLabel*& label : FLabels) label = new QLabel(this);
  VstSelector = BackupNamed(new QListWidget(this), "VstSelector");
  VstSelector->setSelectionMode(QAbstractItemView::SingleSelection);
  VstSelector->setFixedWidth(180);
  QFont selectorFont("Arial", 12);
  selectorFont.setBold(true);
  VstSelector->setFont(selectorFont);
  Pages = BackupNamed(new QStackedWidget(this), "Pages");
  // The order of these three calls fixes the page numbers 0, 1 and 2. The selector's rows and the
  // menu tags use the same numbers.
  Pages->addWidget(BuildBackupPage());
  Pages->addWidget(BuildRestorePage());
  Pages->addWidget(BuildRecycleBinPage());
  btnCancel = BackupNamed(new QPushButton(this), "btnCancel");
  // Without this, QDialog could take Cancel as its default button and press it when Enter is typed
  // in an edit.
  btnCancel->setAutoDefault(false);
  auto* body = new QHBoxLayout;
  body->addWidget(VstSelector);
  body->addWidget(Pages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);
  resize(900, 560);
  FfrmManualBackup = new TfrmManualBackup(this, FDM);

  // Clearing the selector in FillCaptions reports row -1, which must not change the page.
  connect(VstSelector, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row >= 0) ShowPage(Row);
  });
  // Cancel drops the unsaved changes without asking.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FValidateChanges = false;
    reject();
  });
  // A backup that wrote no archive is shown to the operator here, after the message that
  // told of it is handled.
  FDM.Events.OnBackupFailed = [this](receiver::TDMHalvionReceiver&, bool, int32_t ResultCode) {
    // With this window as the timer's context, a pending message is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this, ResultCode] {
      BackupHooks().MessageBox(this, foundation::FromAnsi(receiver::BackupErrorText(ResultCode)),
                               foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
    });
  };
}

TfrmBackupRestore::~TfrmBackupRestore() {
  // The data module outlives the window, and a backup failing later would otherwise call into a
  // destroyed object.
  FDM.Events.OnBackupFailed = nullptr;
  // The rows only point at the data module's accounts.
  vstRecyclebin->Clear();
  // If another window has been built since, the reference is that window's and must stay.
  if (BackupRestoreReference() == this) BackupRestoreReference() = nullptr;
}

QWidget* TfrmBackupRestore::BuildBackupPage() {
  auto* page = BackupNamed(new QWidget(this), "Backup");
  lblBackupLegend = BackupNamed(new QLabel(page), "lblBackupLegend");
  lblBackupLegend->setWordWrap(true);
  edtCurrentPassword = MaskedBackupEdit(page, "edtCurrentPassword");
  edtConfirmPassword = MaskedBackupEdit(page, "edtConfirmPassword");
  rzLlblConfirmPassword = BackupNamed(new QLabel(page), "rzLlblConfirmPassword");
  rzLblPasswordResult = BackupNamed(new QLabel(page), "rzLblPasswordResult");
  edtAccountFileNamePrefix = BackupNamed(new QLineEdit(page), "edtAccountFileNamePrefix");
  edtAccountBackupFileName = PreviewEdit(page, "edtAccountBackupFileName");
  edtAccountBackupFolder = BackupNamed(new QLineEdit(page), "edtAccountBackupFolder");
  btnSelectAccountBackupFolder = BackupNamed(new QPushButton(page), "btnSelectAccountBackupFolder");
  cbxEventBackupInterval = BackupNamed(new QComboBox(page), "cbxEventBackupInterval");
  cbxEventBackupTimeUnit = BackupNamed(new QComboBox(page), "cbxEventBackupTimeUnit");
  edtEventFileNamePrefix = BackupNamed(new QLineEdit(page), "edtEventFileNamePrefix");
  edtEventBackupFileName = PreviewEdit(page, "edtEventBackupFileName");
  edtEventBackupFolder = BackupNamed(new QLineEdit(page), "edtEventBackupFolder");
  btnSelectEventBackupFolder = BackupNamed(new QPushButton(page), "btnSelectEventBackupFolder");
  chkbDeleteEventAfterBackup = BackupNamed(new QCheckBox(page), "chkbDeleteEventAfterBackup");
  btnManualBackup = BackupNamed(new QPushButton(page), "btnManualBackup");
  btnSaveBackupSettings = BackupNamed(new QPushButton(page), "btnSaveBackupSettings");
  for (QPushButton* b : {btnSelectAccountBackupFolder, btnSelectEventBackupFolder, btnManualBackup,
                         btnSaveBackupSettings})
    b->setAutoDefault(false);

  auto* grid = new QGridLayout;
  // The row counter moves on with the last widget placed in a line. A widget added at the end of a
  // line has to take over the increment, or the following one lands in the same row.
  int row = 0;
  grid->addWidget(FLabels[1], row++, 0, 1, 4);
  grid->addWidget(FLabels[2], row, 0);
  grid->addWidget(edtCurrentPassword, row, 1);
  grid->addWidget(rzLlblConfirmPassword, row, 2);
  grid->addWidget(edtConfirmPassword, row++, 3);
  grid->addWidget(rzLblPasswordResult, row++, 3);
  grid->addWidget(FLabels[3], row, 0);
  grid->addWidget(FLabels[4], row++, 1, 1, 3);
  grid->addWidget(FLabels[5], row++, 1, 1, 3);
  grid->addWidget(FLabels[6], row, 0);
  grid->addWidget(edtAccountFileNamePrefix, row, 1);
  grid->addWidget(FLabels[7], row++, 2);
  grid->addWidget(FLabels[8], row, 0);
  grid->addWidget(edtAccountBackupFileName, row++, 1, 1, 3);
  grid->addWidget(FLabels[9], row, 0);
  grid->addWidget(edtAccountBackupFolder, row, 1, 1, 2);
  grid->addWidget(btnSelectAccountBackupFolder, row++, 3);
  grid->addWidget(FLabels[10], row, 0);
  auto* every = new QHBoxLayout;
  every->addWidget(FLabels[11]);
  every->addWidget(cbxEventBackupInterval);
  every->addWidget(cbxEventBackupTimeUnit);
  every->addStretch();
  grid->addLayout(every, row++, 1, 1, 3);
  grid->addWidget(FLabels[12], row, 0);
  grid->addWidget(edtEventFileNamePrefix, row, 1);
  grid->addWidget(FLabels[13], row++, 2);
  grid->addWidget(FLabels[14], row, 0);
  grid->addWidget(edtEventBackupFileName, row++, 1, 1, 3);
  grid->addWidget(FLabels[15], row, 0);
  grid->addWidget(edtEventBackupFolder, row, 1, 1, 2);
  grid->addWidget(btnSelectEventBackupFolder, row++, 3);
  grid->addWidget(chkbDeleteEventAfterBackup, row++, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnManualBackup);
  buttons->addStretch();
  buttons->addWidget(btnSaveBackupSettings);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(FLabels[0]);
  layout->addWidget(lblBackupLegend);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // textEdited reports typing alone, not setText or clear. Loading the page therefore leaves the
  // confirmation fields hidden, and the first typed character brings them up.
  connect(edtCurrentPassword, &QLineEdit::textEdited, this, [this] {
    rzLlblConfirmPassword->show();
    edtConfirmPassword->show();
    rzLblPasswordResult->show();
  });
  connect(edtCurrentPassword, &QLineEdit::editingFinished, this, [this] { PasswordLeft(); });
  connect(edtConfirmPassword, &QLineEdit::editingFinished, this, [this] { ConfirmLeft(); });
  // The name preview is worked out when the prefix edit is left or Enter is pressed in it, not at
  // each key.
  const auto preview = [](QLineEdit* Prefix, QLineEdit* Name, TBackupKind Kind) {
    SetBackupEditText(Name, BackupFileNamePreview(EditString(Prefix), Kind));
  };
  connect(edtAccountFileNamePrefix, &QLineEdit::editingFinished, this,
          [this, preview] { preview(edtAccountFileNamePrefix, edtAccountBackupFileName, TBackupKind::Accounts); });
  connect(edtEventFileNamePrefix, &QLineEdit::editingFinished, this,
          [this, preview] { preview(edtEventFileNamePrefix, edtEventBackupFileName, TBackupKind::Events); });
  connect(btnSelectAccountBackupFolder, &QPushButton::clicked, this,
          [this] { SelectBackupFolder(this, edtAccountBackupFolder, TBackupKind::Accounts, "Accounts archive"); });
  connect(btnSelectEventBackupFolder, &QPushButton::clicked, this,
          [this] { SelectBackupFolder(this, edtEventBackupFolder, TBackupKind::Events, "Events archive"); });
  // The entries start at unit value 2, so index 0 means 2 and index 1 means 3. FLoading holds this
  // back while LoadBackupPage fills the box, because a refill at that point would disturb the
  // interval just selected.
  connect(cbxEventBackupTimeUnit, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int Index) {
    if (!FLoading && Index >= 0) FillIntervals(static_cast<uint8_t>(Index + 2), cbxEventBackupInterval->currentIndex());
  });
  connect(btnManualBackup, &QPushButton::clicked, this, [this] { ManualBackupClick(); });
  connect(btnSaveBackupSettings, &QPushButton::clicked, this, [this] { SaveClick(); });
  return page;
}

QWidget* TfrmBackupRestore::BuildRestorePage() {
  auto* page = BackupNamed(new QWidget(this), "Restore");
  lblRestoreLegend = BackupNamed(new QLabel(page), "lblRestoreLegend");
  lblRestoreLegend->setWordWrap(true);
  edtAccountRestoreFilename = BackupNamed(new QLineEdit(page), "edtAccountRestoreFilename");
  btnSelectAccountBackupFile = BackupNamed(new QPushButton(page), "btnSelectAccountBackupFile");
  edtAccountRestorePassword = MaskedBackupEdit(page, "edtAccountRestorePassword");
  edtEventRestoreFileName = BackupNamed(new QLineEdit(page), "edtEventRestoreFileName");
  btnSelectEventBackupFile = BackupNamed(new QPushButton(page), "btnSelectEventBackupFile");
  edtEventRestorePassword = MaskedBackupEdit(page, "edtEventRestorePassword");
  btRestoreFromBackup = BackupNamed(new QPushButton("R&estore", page), "btRestoreFromBackup");
  for (QPushButton* b : {btnSelectAccountBackupFile, btnSelectEventBackupFile, btRestoreFromBackup})
    b->setAutoDefault(false);
  auto* grid = new QGridLayout;
  grid->addWidget(FLabels[17], 0, 0, 1, 3);
  grid->addWidget(FLabels[18], 1, 0);
  grid->addWidget(edtAccountRestoreFilename, 1, 1);
  grid->addWidget(btnSelectAccountBackupFile, 1, 2);
  grid->addWidget(FLabels[19], 2, 0);
  grid->addWidget(edtAccountRestorePassword, 2, 1);
  grid->addWidget(FLabels[20], 3, 0, 1, 3);
  grid->addWidget(FLabels[21], 4, 0);
  grid->addWidget(edtEventRestoreFileName, 4, 1);
  grid->addWidget(btnSelectEventBackupFile, 4, 2);
  grid->addWidget(FLabels[22], 5, 0);
  grid->addWidget(edtEventRestorePassword, 5, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(FLabels[16]);
  layout->addWidget(lblRestoreLegend);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(btRestoreFromBackup, 0, Qt::AlignRight);
  connect(btnSelectAccountBackupFile, &QPushButton::clicked, this,
          [this] { ChooseArchive(edtAccountRestoreFilename, true); });
  connect(btnSelectEventBackupFile, &QPushButton::clicked, this,
          [this] { ChooseArchive(edtEventRestoreFileName, false); });
  connect(btRestoreFromBackup, &QPushButton::clicked, this, [this] { RestoreClick(); });
  return page;
}

QWidget* TfrmBackupRestore::BuildRecycleBinPage() {
  auto* page = BackupNamed(new QWidget(this), "RecycleBin");
  lblNoofAccounts = BackupNamed(new QLabel(page), "lblNoofAccounts");
  vstRecyclebin = BackupNamed(new controls::TVirtualStringTree(page), "vstRecyclebin");
  btnRestore = BackupNamed(new QPushButton(page), "btnRestore");
  btnDelete = BackupNamed(new QPushButton(page), "btnDelete");
  btnRestore->setAutoDefault(false);
  btnDelete->setAutoDefault(false);
  popupmenu_Accounts = BackupNamed(new QMenu(this), "popupmenu_Accounts");
  mnuDeleteAccounts = popupmenu_Accounts->addAction("Mark selected account(s)");
  Unmarkselectedaccounts1 = popupmenu_Accounts->addAction("Unmark selected account(s)");
  popupmenu_Accounts->addSeparator();
  mnuSelectAllAccounts = popupmenu_Accounts->addAction("Select all accounts");
  auto* title = new QHBoxLayout;
  title->addWidget(FLabels[23]);
  title->addWidget(lblNoofAccounts);
  title->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnDelete);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(title);
  layout->addWidget(FLabels[24]);
  layout->addWidget(vstRecyclebin, 1);
  layout->addLayout(buttons);
  // The tree must already exist here, as SetupRecycleBin hangs its callbacks on it.
  SetupRecycleBin();
  connect(btnRestore, &QPushButton::clicked, this, [this] { RecycleBinRestoreClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { RecycleBinDeleteClick(); });
  connect(mnuDeleteAccounts, &QAction::triggered, this, [this] { MarkSelected(true); });
  connect(Unmarkselectedaccounts1, &QAction::triggered, this, [this] { MarkSelected(false); });
  connect(mnuSelectAllAccounts, &QAction::triggered, this, [this] { SelectAllRows(); });
  return page;
}

void TfrmBackupRestore::SetupRecycleBin() {
  controls::SetupVirtualStringTree(vstRecyclebin);
  for (int c = 0; c < rbColumnCount; ++c) vstRecyclebin->Header()->AddColumn(QString(), c <= rbStatus ? 60 : 110);
  // Positions are set in a second pass because they may refer to columns added later: column 3
  // goes to position 4, which does not exist while there are just four columns.
  for (int c = 0; c < rbColumnCount; ++c) vstRecyclebin->Header()->Column(c)->SetPosition(kBinColumns[c].Position);
  // Options are added to those that SetupVirtualStringTree chose, so its settings stay in force.
  auto* o = vstRecyclebin->TreeOptions();
  o->SetSelectionOptions(o->SelectionOptions() + controls::TVTSelectionOption::toMultiSelect +
                         controls::TVTSelectionOption::toRightClickSelect);
  o->SetMiscOptions(o->MiscOptions() + controls::TVTMiscOption::toEditable + controls::TVTMiscOption::toGridExtensions);
  // The tree holds no text of its own and asks here for each cell. The deletion date is formatted
  // on the spot; columns with a counterpart in the accounts window take their text from
  // AccountCellText, so both windows show the same.
  vstRecyclebin->OnGetText = [this](QObject*, TVirtualNode* Node, int Column, controls::TVSTTextType, QString& Out) {
    Out.clear();
    const THVXReceiverAccount* a = AccountOf(Node);
    if (!a || Column < 0 || Column >= rbColumnCount) return;
    if (Column == rbDeleted)
      Out = QString::fromStdString(DeletionText(a->AccountDeletionDate));
    else if (kBinColumns[Column].AccountsColumn >= 0)
      Out = QString::fromStdString(AccountCellText(*a, kBinColumns[Column].AccountsColumn));
  };
  // The mark column alone can be edited, and just on a row that has an account.
  vstRecyclebin->OnEditing = [this](QObject*, TVirtualNode* Node, int Column, bool& Allowed) {
    Allowed = Column == rbSelect && AccountOf(Node) != nullptr;
  };
  // Focusing a row's mark cell opens its check box at once (without toggling it).
  vstRecyclebin->OnFocusChanged = [this](QObject*, TVirtualNode* Node, int Column) {
    if (Node && Column == rbSelect && vstRecyclebin->CanEdit(Node, Column)) vstRecyclebin->EditNode(Node, Column);
  };
  controls::TExEditors* ed = vstRecyclebin->ExEditors();
  // Gives the mark column a centred check box whose state is read from the account, and other
  // columns no editor. The mark is kept in the account and not in the tree, so a repaint shows its
  // current value.
  ed->OnGetExEditor = [this](QObject*, TVirtualNode* Node, int Column, controls::TvtEditorType& Kind, int,
                             controls::TvtEditorPaintSetup* Setup, bool&) {
    Kind = controls::TvtEditorType::vt_None;
    const THVXReceiverAccount* a = AccountOf(Node);
    if (!a || Column != rbSelect) return;
    Kind = controls::TvtEditorType::vc_CheckBox;
    Setup->HorzAlignment = controls::TAlignment::taCenter;
    Setup->SetChecked(a->SelectedForPurgeorRestore);
  };
  // Carries the box's new state back into the account, where BinAccounts' callers read it, and
  // then repaints the tree.
  ed->OnExEditorNewText = [this](QObject*, TVirtualNode* Node, int Column, QWidget* Editor, int, const QString&) {
    THVXReceiverAccount* a = AccountOf(Node);
    if (!a || Column != rbSelect) return;
    if (auto* box = dynamic_cast<controls::TVCCheckBox*>(Editor)) a->SelectedForPurgeorRestore = box->Checked();
    vstRecyclebin->viewport()->update();
  };
  vstRecyclebin->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vstRecyclebin, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { popupmenu_Accounts->popup(vstRecyclebin->viewport()->mapToGlobal(P)); });
}

// Runs at each Init rather than once in the constructor, so the texts and the font follow the
// language in use when the window is opened.
void TfrmBackupRestore::FillCaptions() {
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(75, "Backup/Restore"));
  for (const TBackupCaption& c : kBackupCaptions) FLabels[c.Slot]->setText(foundation::TranslateQ(c.TextID, c.English));
  lblBackupLegend->setText(foundation::TranslateQ(84, "Manage automatic backups and/or perform manual backup") + "\n" +
                           foundation::TranslateQ(85, "Account backup includes HRVS-7 settings. Event backup includes activity "
                                          "logs"));
  rzLlblConfirmPassword->setText(foundation::TranslateQ(88, "Confirm Password"));
  // The result label starts with the same words as the caption; ConfirmLeft or CheckPasswords puts
  // the outcome there later.
  rzLblPasswordResult->setText(foundation::TranslateQ(88, "Confirm Password"));
  for (QPushButton* b : {btnSelectAccountBackupFolder, btnSelectEventBackupFolder, btnSelectAccountBackupFile,
                         btnSelectEventBackupFile})
    b->setText(foundation::TranslateQ(96, "..."));
  chkbDeleteEventAfterBackup->setText(foundation::TranslateQ(99, "Delete events after backup"));
  btnManualBackup->setText(foundation::TranslateQ(100, "&Manual backup"));
  btnSaveBackupSettings->setText(foundation::TranslateQ(101, "&Save"));
  lblRestoreLegend->setText(
      foundation::TranslateQ(103, "Restored account will be merged with existing accounts. Any conflicts will be identified") +
      "\n" + foundation::TranslateQ(104, "Restored events will appear in a separate view, that won't affect the live events view"));
  btnRestore->setText(foundation::TranslateQ(79, "Restore"));
  btnDelete->setText(foundation::TranslateQ(80, "&Delete"));
  btnCancel->setText(foundation::TranslateQ(1733, "&Cancel"));
  for (int c = 0; c < rbColumnCount; ++c)
    vstRecyclebin->Header()->Column(c)->SetText(foundation::TranslateQ(kBinColumns[c].TextID, kBinColumns[c].English));
  // The rows are rebuilt, which loses the current one. Init therefore calls ShowPage after this
  // method to select a row again.
  VstSelector->clear();
  for (const QString& row : {foundation::TranslateQ(76, "Backup"), foundation::TranslateQ(77, "Restore"), foundation::TranslateQ(78, "Recycle Bin")}) {
    // Giving the list as parent also appends the item, and the list then owns it.
    auto* item = new QListWidgetItem("   " + row, VstSelector);
    item->setSizeHint(QSize(0, 40));
  }
}

// ---- Opening and pages -----------------------------------------------------------------------

void TfrmBackupRestore::Init(int PageIndex) {
  // Starts the window from a clean state: nothing changed, confirmation hidden, restore fields
  // empty. A second Init on the same window discards edits that were not saved.
  FPasswordChanged = false;
  rzLlblConfirmPassword->hide();
  edtConfirmPassword->hide();
  rzLblPasswordResult->hide();
  FValidateChanges = true;
  FManualChanges = 0;
  // While this is set, a change of the unit box does not refill the interval box. It has to cover
  // the whole of LoadBackupPage.
  FLoading = true;
  FillCaptions();
  LoadBackupPage();
  FLoading = false;
  edtAccountRestoreFilename->clear();
  edtAccountRestorePassword->clear();
  edtEventRestoreFileName->clear();
  edtEventRestorePassword->clear();
  FfrmManualBackup->Init(nullptr);
  FillRecycleBin();
  // Comes last, since FillCaptions emptied the selector and the chosen page needs its row back.
  ShowPage(PageIndex);
}

// A number outside the three pages falls back to the backup page, so 7 shows page 0.
void TfrmBackupRestore::ShowPage(int PageIndex) {
  if (PageIndex < bpBackup || PageIndex > bpRecycleBin) PageIndex = bpBackup;
  FSelectedMainNode = PageIndex;
  Pages->setCurrentIndex(PageIndex);
  // Selecting a row signals currentRowChanged, which calls this method again. The second call
  // finds the row already equal and stops there.
  if (VstSelector->currentRow() != PageIndex) VstSelector->setCurrentRow(PageIndex);
}

int TfrmBackupRestore::ActivePage() const { return Pages->currentIndex(); }

void TfrmBackupRestore::LoadBackupPage() {
  const receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  // The stored password is never shown: both edits start empty, and empty keeps it.
  edtCurrentPassword->clear();
  edtConfirmPassword->clear();
  SetBackupEditText(edtAccountFileNamePrefix, s.AccountBackupPrefix);
  SetBackupEditText(edtAccountBackupFileName, BackupFileNamePreview(s.AccountBackupPrefix, TBackupKind::Accounts));
  SetBackupEditText(edtAccountBackupFolder, s.AccountBackupDir);
  // The interval entries depend on the unit, so they are filled from the stored unit before an
  // index is selected among them.
  FillIntervals(s.EventBackupIntervalTimeUnit, -1);
  cbxEventBackupTimeUnit->clear();
  cbxEventBackupTimeUnit->addItem(QString::fromStdString(receiver::TimeUnitText(kBackupUnitHours)));
  cbxEventBackupTimeUnit->addItem(QString::fromStdString(receiver::TimeUnitText(kBackupUnitDays)));
  // Settings count intervals from 1 and the box from 0: a stored 6 selects index 5. A stored 0
  // gives -1, which is no selection, as does a value beyond the last entry.
  const int interval = s.EventBackupInterval - 1;
  cbxEventBackupInterval->setCurrentIndex(interval < cbxEventBackupInterval->count() ? interval : -1);
  // Stored units 2 and 3 become indexes 0 and 1, matching the two entries added above; another
  // value leaves the box without a selection.
  const int unit = s.EventBackupIntervalTimeUnit - 2;
  cbxEventBackupTimeUnit->setCurrentIndex(unit >= 0 && unit < 2 ? unit : -1);
  SetBackupEditText(edtEventFileNamePrefix, s.EventBackupPrefix);
  SetBackupEditText(edtEventBackupFileName, BackupFileNamePreview(s.EventBackupPrefix, TBackupKind::Events));
  SetBackupEditText(edtEventBackupFolder, s.EventBackupDir);
  chkbDeleteEventAfterBackup->setChecked(s.EventBackupDeleteOldEvents);
}

// Rebuilds the entries for a unit and lets KeptIntervalIndex decide which index to select, given
// the one that was selected before. Keep must be read by the caller beforehand, as clearing the
// box loses it. The load passes -1.
void TfrmBackupRestore::FillIntervals(uint8_t Unit, int Keep) {
  cbxEventBackupInterval->clear();
  for (const std::string& entry : BackupIntervalEntries(Unit))
    cbxEventBackupInterval->addItem(QString::fromStdString(entry));
  cbxEventBackupInterval->setCurrentIndex(KeptIntervalIndex(Keep, Unit));
}

// ---- Backup page ---------------------------------------------------------------------------

void TfrmBackupRestore::PasswordLeft() { FPasswordChanged = !edtCurrentPassword->text().isEmpty(); }

// Gives early feedback when the confirmation edit is left. It does nothing until PasswordLeft has
// seen a password. With "abc" in both edits it shows the OK text in grey; with "abc" and "abd"
// both edits are emptied, so the operator types the pair again.
void TfrmBackupRestore::ConfirmLeft() {
  if (!FPasswordChanged) return;
  QPalette palette = rzLblPasswordResult->palette();
  if (edtConfirmPassword->text() == edtCurrentPassword->text()) {
    rzLblPasswordResult->setText(foundation::TranslateQ(342, "Password OK"));
    palette.setColor(QPalette::WindowText, QColor(0x69, 0x69, 0x69));
  } else {
    // Both edits start over; the stored password stays as it is.
    edtConfirmPassword->clear();
    edtCurrentPassword->clear();
    FPasswordChanged = false;
    rzLblPasswordResult->setText(foundation::TranslateQ(343, "Password mismatch"));
    palette.setColor(QPalette::WindowText, Qt::red);
  }
  rzLblPasswordResult->setPalette(palette);
}

// The decisive check before a save, made on the current texts, so it also catches a confirmation
// that was never entered. In contrast to ConfirmLeft it leaves the typed texts in place. On a
// mismatch it returns false, and both callers then give up saving.
bool TfrmBackupRestore::CheckPasswords() {
  if (DecidePassword(EditString(edtCurrentPassword), EditString(edtConfirmPassword)) != TPasswordDecision::Mismatch)
    return true;
  // The confirmation fields may still be hidden, and the operator has to see them to correct the
  // entry.
  rzLlblConfirmPassword->show();
  edtConfirmPassword->show();
  rzLblPasswordResult->show();
  rzLblPasswordResult->setText(foundation::TranslateQ(343, "Password mismatch"));
  QPalette palette = rzLblPasswordResult->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  rzLblPasswordResult->setPalette(palette);
  // The operator may be on another page; the edit that gets the focus below is on this one.
  ShowPage(bpBackup);
  BackupInformation(this, 343, "Password mismatch");
  edtConfirmPassword->setFocus();
  return false;
}

// Collects the page as typed, without checking it. The two box values are indexes, with -1 for no
// selection, not the numbers held in the settings.
TBackupPageValues TfrmBackupRestore::PageValues() const {
  TBackupPageValues v;
  v.Password = EditString(edtCurrentPassword);
  v.ConfirmPassword = EditString(edtConfirmPassword);
  v.AccountPrefix = EditString(edtAccountFileNamePrefix);
  v.AccountDir = EditString(edtAccountBackupFolder);
  v.IntervalIndex = cbxEventBackupInterval->currentIndex();
  v.UnitIndex = cbxEventBackupTimeUnit->currentIndex();
  v.EventPrefix = EditString(edtEventFileNamePrefix);
  v.EventDir = EditString(edtEventBackupFolder);
  v.DeleteOldEvents = chkbDeleteEventAfterBackup->isChecked();
  return v;
}

// Each bit stands for one kind of change, and 0 means there is nothing to save. The page is
// compared with the settings afresh at each call, so an edit typed and then undone leaves no bit.
// Changes made in the manual backup window are added from FManualChanges, as the page's widgets do
// not show them.
uint16_t TfrmBackupRestore::ChangeMask() const {
  return BackupPageChanges(PageValues(), *FDM.HVXReceiverSettings()) | FManualChanges;
}

bool TfrmBackupRestore::SaveSettings() {
  receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  // Must be taken before the page is applied: afterwards the page and the settings agree, and the
  // interval bits tested at the end would be lost.
  const uint16_t mask = ChangeMask();
  // What the settings held, for a file that cannot be written.
  TBackupPageValues before;
  // The old values are put into the page's own form so that ApplyBackupPage can write them back.
  // Index and setting differ by a fixed amount: a stored interval of 6 with unit 3 becomes indexes
  // 5 and 1.
  before.AccountPrefix = s.AccountBackupPrefix;
  before.AccountDir = s.AccountBackupDir;
  before.IntervalIndex = s.EventBackupInterval - 1;
  before.UnitIndex = s.EventBackupIntervalTimeUnit - 2;
  before.EventPrefix = s.EventBackupPrefix;
  before.EventDir = s.EventBackupDir;
  before.DeleteOldEvents = s.EventBackupDeleteOldEvents;
  // The password is kept apart, in its stored form, because the page values carry just typed text
  // and an empty one leaves the password alone.
  const receiver::THVXReceiverSettings::TStoredSecret password = s.StoredBackupFilePassword();
  // A password that cannot be enciphered is not written as if it were taken.
  if (!ApplyBackupPage(PageValues(), s) || s.WriteToInifile("") < 0) {
    ApplyBackupPage(before, s);
    s.SetStoredBackupFilePassword(password);
    BackupHooks().MessageBox(this, "The settings file could not be written.", foundation::TMsgDlgType::mtError,
                             {foundation::TMsgDlgBtn::mbOK});
    return false;
  }
  FValidateChanges = false;
  // The password is now in the settings, and leaving it in the edits would make it look like a
  // fresh change.
  edtCurrentPassword->clear();
  edtConfirmPassword->clear();
  // The time of the next event backup depends on interval and unit, so it is worked out again just
  // when one of them changed.
  if (mask & (bcEventInterval | bcEventIntervalUnit)) FDM.SetUpEventBackupTime();
  return true;
}

// The checks run in order, and the first that fails keeps the window open with the focus on the
// edit to correct. Both folders must exist, even when neither was changed. False means that
// nothing was closed.
bool TfrmBackupRestore::SaveClick() {
  if (!FolderExists(EditString(edtAccountBackupFolder))) {
    BackupInformation(this, 115, "Please select a valid account backup directory");
    edtAccountBackupFolder->setFocus();
    return false;
  }
  if (!FolderExists(EditString(edtEventBackupFolder))) {
    BackupInformation(this, 116, "Please select a valid event backup directory");
    edtEventBackupFolder->setFocus();
    return false;
  }
  if (!CheckPasswords()) return false;
  // With no change the settings file is not written at all, and the window simply closes.
  if (ChangeMask() != 0 && !SaveSettings()) return false;
  // Cleared before accept() so that a close event that follows does not ask about changes again.
  FValidateChanges = false;
  accept();
  return true;
}

// Hands the prefixes and folders over as they stand in the edits, saved or not. The manual backup
// window works as a dialog of its own, and what it reports as changed is gathered over several
// openings and just when it was accepted.
void TfrmBackupRestore::ManualBackupClick() {
  TManualBackupValues owner;
  owner.AccountPrefix = EditString(edtAccountFileNamePrefix);
  owner.AccountDir = EditString(edtAccountBackupFolder);
  owner.EventPrefix = EditString(edtEventFileNamePrefix);
  owner.EventDir = EditString(edtEventBackupFolder);
  FfrmManualBackup->Init(&owner);
  if (FfrmManualBackup->exec() == QDialog::Accepted) FManualChanges |= FfrmManualBackup->WhatChanged();
}

void TfrmBackupRestore::keyPressEvent(QKeyEvent* Event) {
  // Esc closes as the close box does (with the question), never as Cancel.
  if (Event->key() == Qt::Key_Escape) {
    // QDialog answers Esc with reject(), which would pass by the question in closeEvent; close()
    // goes through it.
    close();
    return;
  }
  TFrmGuiState::keyPressEvent(Event);
}

// Asks about unsaved changes unless a save, Cancel or a started restore has cleared
// FValidateChanges. Yes saves and closes, No closes without saving, and any other answer keeps the
// window open.
void TfrmBackupRestore::closeEvent(QCloseEvent* Event) {
  if (FValidateChanges && ChangeMask() != 0) {
    const int answer = BackupHooks().MessageBox(
        this, foundation::TranslateConst(117, "Save changes?"), foundation::TMsgDlgType::mtConfirmation,
        {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo, foundation::TMsgDlgBtn::mbCancel});
    if (answer == foundation::mrYes) {
      // If the passwords differ or the file cannot be written, the window stays open so that the
      // typed values are not lost.
      if (!CheckPasswords() || !SaveSettings()) {
        Event->ignore();
        return;
      }
    } else if (answer != foundation::mrNo) {
      Event->ignore();
      return;
    }
  }
  FValidateChanges = false;
  FfrmManualBackup->close();
  TFrmGuiState::closeEvent(Event);
}

// ---- Restore page ----------------------------------------------------------------------------

void TfrmBackupRestore::ChooseArchive(QLineEdit* Edit, bool Accounts) {
  // The dialog starts in the folder where the settings put the backups of that kind.
  const receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  const QString file =
      BackupHooks().PickFile(this, QString::fromStdString(Accounts ? s.AccountBackupDir : s.EventBackupDir),
                             Accounts ? "HRVS-7 zip files (*.*)" : "HRVS-7 zip files (*.zip)", "zip");
  // A cancelled dialog leaves the earlier name in place.
  if (!file.isEmpty()) Edit->setText(file);
}

void TfrmBackupRestore::RestoreClick() {
  // A typed password is this job's own (an archive made under an earlier password); none
  // typed: the stored one.
  const auto typed = [](QLineEdit* Edit) {
    std::optional<std::string> password;
    if (!Edit->text().isEmpty()) password = EditString(Edit);
    Edit->clear();
    return password;
  };
  const std::string accounts = EditString(edtAccountRestoreFilename);
  const std::string events = EditString(edtEventRestoreFileName);
  const std::optional<std::string> accountsPassword = typed(edtAccountRestorePassword);
  const std::optional<std::string> eventsPassword = typed(edtEventRestorePassword);
  // The two halves are independent: a name that is empty or leads to no file skips its half, and
  // the other still starts.
  if (ArchiveFileExists(accounts)) FDM.InitAccountsRestore(accounts, accountsPassword);
  if (ArchiveFileExists(events)) FDM.InitEventsRestore(events, eventsPassword);
  // Restoring leaves the window without the question about changes, so edits on the backup page
  // that were not saved are dropped.
  FValidateChanges = false;
  accept();
}

// ---- Recycle Bin page ------------------------------------------------------------------------

THVXReceiverAccount* TfrmBackupRestore::AccountOf(const TVirtualNode* Node) const {
  // The row holds a plain pointer to an account owned elsewhere. It gives null for a missing row,
  // which lets callers pass a node without testing it.
  return Node ? static_cast<THVXReceiverAccount*>(Node->ObjectData) : nullptr;
}

// Lists the accounts whose status is deleted. The rows must be cleared and rebuilt whenever
// accounts may have gone from the data module's list, as they do not follow it.
void TfrmBackupRestore::FillRecycleBin() {
  vstRecyclebin->Clear();
  receiver::THVXReceiverAccountList& list = *FDM.HVXReceiverAccountList();
  for (int i = 0; i < list.Count(); ++i) {
    THVXReceiverAccount* a = list.GetItem(i);
    if (!a || a->AccountStatus != receiver::tasDeleted) continue;
    // The mark is a field of the account and would survive from an earlier opening, so it is reset
    // before the row is shown.
    a->SelectedForPurgeorRestore = false;
    vstRecyclebin->AddChild(nullptr)->ObjectData = a;
  }
  UpdateAccountCount();
}

void TfrmBackupRestore::UpdateAccountCount() {
  lblNoofAccounts->setText("(" + QString::number(vstRecyclebin->RootNodeCount()) + " " +
                           foundation::TranslateQ(66, "Accounts") + ")");
}

// Returns a copy of the pointers in row order, which stays usable while rows are being removed
// from the tree.
std::vector<THVXReceiverAccount*> TfrmBackupRestore::BinAccounts() const {
  std::vector<THVXReceiverAccount*> accounts;
  for (TVirtualNode* n = vstRecyclebin->GetFirst(); n; n = vstRecyclebin->GetNext(n))
    if (THVXReceiverAccount* a = AccountOf(n)) accounts.push_back(a);
  return accounts;
}

bool TfrmBackupRestore::Marked(const THVXReceiverAccount* Account) const {
  return Account && Account->SelectedForPurgeorRestore;
}

void TfrmBackupRestore::SetMarked(THVXReceiverAccount* Account, bool Mark) {
  if (Account) Account->SelectedForPurgeorRestore = Mark;
  vstRecyclebin->viewport()->update();
}

// Selected rows and marked accounts are two different things: selection says which rows this
// command applies to, and the mark says which accounts a later restore or delete takes.
void TfrmBackupRestore::MarkSelected(bool Mark) {
  const std::vector<TVirtualNode*> selection = vstRecyclebin->GetSortedSelection();
  if (selection.empty()) {
    BackupHooks().MessageBox(this, foundation::TranslateConst(991, "Please select at least one account."),
                             foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
    return;
  }
  for (TVirtualNode* node : selection) SetMarked(AccountOf(node), Mark);
}

// Selects the rows but does not mark them; the operator still has to choose the mark command.
void TfrmBackupRestore::SelectAllRows() {
  for (TVirtualNode* n = vstRecyclebin->GetFirst(); n; n = vstRecyclebin->GetNext(n))
    vstRecyclebin->SetSelected(n, true);
}

// Shared by restore and delete: it works through the marked accounts and calls Action for each,
// with a progress window that can stop it. It returns after the last account, a cancel or an
// error. With three accounts marked and Cancel pressed after the second, the third keeps its row
// and its mark.
void TfrmBackupRestore::RunOnMarked(const QString& Caption,
                                    const std::function<void(THVXReceiverAccount*)>& Action) {
  // The list is fixed before the first step, because the loop below takes rows out of the tree as
  // it goes.
  std::vector<THVXReceiverAccount*> marked;
  for (THVXReceiverAccount* a : BinAccounts())
    if (a->SelectedForPurgeorRestore) marked.push_back(a);
  // An open check box editor belongs to a row that may be deleted below, so it is closed first.
  vstRecyclebin->EndEditNode();
  auto* progress = new TfrmActionProgress(this);
  FProgress = progress;
  progress->Start(Caption, static_cast<int>(marked.size()));
  progress->show();
  // One account per turn of the event loop: the window repaints and its Cancel is seen;
  // accounts already handled stay handled.
  QEventLoop loop;
  QTimer step;
  // A timer of 0 fires as soon as the waiting events are handled, which gives clicks on Cancel
  // their turn between two accounts.
  step.setInterval(0);
  size_t next = 0;
  int done = 0;
  QObject::connect(&step, &QTimer::timeout, &loop, [&] {
    // Tested before an account is taken, so a cancel does not cut an account off halfway. A
    // progress window that is gone ends the run as well.
    if (next >= marked.size() || !FProgress || FProgress->CancelRequested()) {
      loop.quit();
      return;
    }
    THVXReceiverAccount* account = marked[next++];
    // The row is looked up again at each step, since events handled in between may have changed
    // the tree and a node kept from before could be stale.
    TVirtualNode* node = vstRecyclebin->GetFirst();
    while (node && AccountOf(node) != account) node = vstRecyclebin->GetNext(node);
    if (!node) return;  // left the bin meanwhile
    ++done;
    FProgress->Step(done);
    // The row goes before the action runs, because the action may remove the account and the row
    // would then point at nothing valid while the tree repaints.
    vstRecyclebin->DeleteNode(node);
    try {
      Action(account);
    } catch (const std::exception& e) {
      // An exception must not travel through Qt's event loop, so it is caught here. It ends the
      // run, and the accounts not yet reached keep their rows.
      loop.quit();
      BackupHooks().MessageBox(this, e.what(), foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
    }
  });
  step.start();
  loop.exec();
  step.stop();
  UpdateAccountCount();
  // Closing deletes the progress window, so the pointer is dropped right after.
  if (FProgress) FProgress->close();
  FProgress = nullptr;
}

void TfrmBackupRestore::RecycleBinRestoreClick() {
  if (vstRecyclebin->RootNodeCount() == 0) {
    BackupInformation(this, 109, "There are no account(s) in the Recycle Bin.");
    return;
  }
  // The marks are read next, so an editor still open on one of them is ended first.
  vstRecyclebin->EndEditNode();
  const std::vector<THVXReceiverAccount*> accounts = BinAccounts();
  if (std::none_of(accounts.begin(), accounts.end(), [](auto* a) { return a->SelectedForPurgeorRestore; })) {
    BackupInformation(this, 110, "Please select the account(s) you want to restore.");
    return;
  }
  RunOnMarked(foundation::TranslateQ(72, "Restore Progress"),
              [this](THVXReceiverAccount* Account) { FDM.RestoreAccountFromRecycleBin(Account); });
}

// Deletes for good, and so asks first, with the number of marked accounts. The order matters:
// check the marks, ask, have the backup prepared, then purge one by one.
void TfrmBackupRestore::RecycleBinDeleteClick() {
  if (vstRecyclebin->RootNodeCount() == 0) {
    BackupInformation(this, 109, "There are no account(s) in the Recycle Bin.");
    return;
  }
  vstRecyclebin->EndEditNode();
  const std::vector<THVXReceiverAccount*> accounts = BinAccounts();
  // Counted from the accounts' marks and not from the selection; the same count goes into the
  // question, so 3 marked accounts ask about "3 accounts".
  const auto count =
      std::count_if(accounts.begin(), accounts.end(), [](auto* a) { return a->SelectedForPurgeorRestore; });
  if (count == 0) {
    BackupInformation(this, 111, "Please select the account(s) you want to permanently delete.");
    return;
  }
  const QString question =
      foundation::TranslateQ(112, "Are you sure you want to permanently delete %d accounts from recycle bin?")
          .replace("%d", QString::number(count));
  // Anything other than Yes, closing the box included, leaves the bin as it is.
  if (BackupHooks().MessageBox(this, question.toStdString(), foundation::TMsgDlgType::mtConfirmation,
                               {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo}) != foundation::mrYes)
    return;
  // The accounts go into an archive first (the job copies them now).
  FDM.PrepareAccountsForBackup(receiver::btAutoAccount);
  RunOnMarked(foundation::TranslateQ(114, "Delete Progress"), [this](THVXReceiverAccount* Account) {
    // The data module is given the account's address bytes and registration type, not the pointer.
    // Both are taken from the account before the call, while it still exists, and the stream lives
    // just for this one call.
    foundation::TMemoryStream mac(std::string(Account->AccountMACAddress().View()));
    FDM.PurgeAccountFromRecycleBin(&mac, Account->AccountRegistrationType());
  });
}

// ---- The main window's command -----------------------------------------------------------

int ExecuteBackupRestore(QWidget* Owner, receiver::TDMHalvionReceiver& DM, int PageIndex) {
  // The right is checked before the window is built, so other operators get a message and none of
  // the settings are shown. The 0 returned equals QDialog::Rejected.
  if (DM.GetCurrentOperatorGroup() != receiver::ogAdmin) {
    BackupInformation(Owner, 129, "You do not have enough rights to access this menu");
    return 0;
  }
  // The window lives on the stack for the length of ShowModal and is destroyed on return, which
  // also takes its handler out of the data module. Init comes before ShowModal, as the constructor
  // leaves captions and fields empty.
  TfrmBackupRestore window(Owner, DM);
  window.Init(PageIndex);
  return window.ShowModal();
}

// Null while no such window exists. The pointer is good just as long as ExecuteBackupRestore is
// running, so callers should not store it.
TfrmBackupRestore* ActiveBackupRestoreForm() { return BackupRestoreReference(); }

}  // namespace forms
