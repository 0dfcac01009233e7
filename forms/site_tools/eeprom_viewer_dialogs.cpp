/*
 * Builds the dialogs for finding, replacing and entering a number, and the window that lists the
 * differences of the file and device EEPROM. The three dialogs follow one path: a free function
 * makes the dialog on the stack, fills it from the caller's values, runs it and writes back only
 * when it was accepted, so a cancel leaves those values untouched. The differences window lives on
 * its own instead: it fetches both sides through one callback whenever UpdateLists runs, reports a
 * double-clicked address through another, and deletes itself when closed.
 */
#include "forms/site_tools/eeprom_viewer_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace forms::site_tools {

namespace {

QCheckBox* TriStateBox(const QString& Caption, QWidget* Owner) {
  auto* box = new QCheckBox(Caption, Owner);
  box->setTristate(true);
  // The middle state is the starting one and means that the user has not decided, so IsTextBy
  // judges by the content of the field.
  box->setCheckState(Qt::PartiallyChecked);
  return box;
}

// Whether a kind box says text: ticked, or left undecided and the text is no hex data.
bool IsTextBy(const QCheckBox* Box, const QString& Text) {
  if (Box->checkState() == Qt::PartiallyChecked) return !IsHexDataText(Text.toStdString());
  return Box->checkState() == Qt::Checked;
}

// Owned by Owner's window, so it stays above it; the application's when Owner is none.
template <class TDialog>
void PlaceOver(TDialog& Dialog) {
  // This has to happen before exec shows the dialog, as Qt does not apply a new modality to a
  // visible window. The parent is set by the dialog's constructor, not here.
  Dialog.setWindowModality(Qt::ApplicationModal);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Find

TdlgFind::TdlgFind(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("dlgFind"));
  setWindowTitle(QStringLiteral("Find"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter text or hex data to search for:"), this), 0, 0, 1, 2);
  edFind = new QLineEdit(this);
  edFind->setObjectName(QStringLiteral("edFind"));
  layout->addWidget(edFind, 1, 0, 1, 2);
  cbText = TriStateBox(QStringLiteral("Find text"), this);
  cbText->setObjectName(QStringLiteral("cbText"));
  cbNoCase = new QCheckBox(QStringLiteral("Ignore case"), this);
  cbNoCase->setObjectName(QStringLiteral("cbNoCase"));
  layout->addWidget(cbText, 2, 0);
  layout->addWidget(cbNoCase, 3, 0);
  btnFind = new QPushButton(QStringLiteral("Find"), this);
  btnFind->setObjectName(QStringLiteral("btnFind"));
  btnFind->setDefault(true);
  // The field starts empty, so the button starts disabled; after that the textChanged handler
  // keeps the two in step, also when Load fills in an earlier text.
  btnFind->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(btnFind, 2, 1);
  layout->addWidget(btnCancel, 3, 1);
  connect(edFind, &QLineEdit::textChanged, this, [this](const QString& T) { btnFind->setEnabled(!T.isEmpty()); });
  connect(btnFind, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgFind::Load(const TFindRec& Rec) {
  edFind->setText(QString::fromStdString(Rec.StrText));
  // Without an earlier text the box stays undecided and the content decides. With one, the box
  // shows the earlier result as ticked or clear, because Store has reduced the three states to a
  // plain bool.
  if (!Rec.StrText.empty()) cbText->setCheckState(Rec.BoolFindText ? Qt::Checked : Qt::Unchecked);
  cbNoCase->setChecked(Rec.BoolIgnoreCase);
}

void TdlgFind::Store(TFindRec& Rec) const {
  Rec.StrText = edFind->text().toStdString();
  Rec.BoolFindText = IsTextBy(cbText, edFind->text());
  Rec.StrData = Rec.StrText;
  Rec.BoolIgnoreCase = cbNoCase->isChecked();
}

bool ShowFindDialog(QWidget* Owner, TFindRec& Rec) {
  TdlgFind dialog(Owner);
  PlaceOver(dialog);
  dialog.Load(Rec);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(Rec);
  return true;
}

// ---------------------------------------------------------------------------------------
// Replace

TdlgReplace::TdlgReplace(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("dlgReplace"));
  setWindowTitle(QStringLiteral("Replace"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter text or hex data to search for:"), this), 0, 0);
  edFind = new QLineEdit(this);
  edFind->setObjectName(QStringLiteral("edFind"));
  layout->addWidget(edFind, 1, 0);
  cbFindText = TriStateBox(QStringLiteral("Find text"), this);
  cbFindText->setObjectName(QStringLiteral("cbFindText"));
  layout->addWidget(cbFindText, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("Enter replacement text or hex data:"), this), 2, 0);
  edReplace = new QLineEdit(this);
  edReplace->setObjectName(QStringLiteral("edReplace"));
  layout->addWidget(edReplace, 3, 0);
  cbReplaceText = TriStateBox(QStringLiteral("Is text"), this);
  cbReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
  layout->addWidget(cbReplaceText, 3, 1);
  cbNoCase = new QCheckBox(QStringLiteral("Ignore case"), this);
  cbNoCase->setObjectName(QStringLiteral("cbNoCase"));
  layout->addWidget(cbNoCase, 4, 0);
  auto* buttons = new QHBoxLayout();
  btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
  btnReplace->setObjectName(QStringLiteral("btnReplace"));
  btnReplace->setDefault(true);
  btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
  btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnReplace);
  buttons->addWidget(btnReplaceAll);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons, 5, 0, 1, 2);
  connect(edFind, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(edReplace, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(btnReplace, &QPushButton::clicked, this, [this] {
    // The choice is stored before accept, which ends exec; Store then copies it into
    // BoolReplaceAll. Enter in a field presses the default button and so counts as Replace, not as
    // Replace All.
    FReplaceAll = false;
    accept();
  });
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
    FReplaceAll = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

void TdlgReplace::UpdateButtons() {
  // Only the search field decides, so an empty replacement is allowed.
  const bool any = !edFind->text().isEmpty();
  btnReplace->setEnabled(any);
  btnReplaceAll->setEnabled(any);
}

void TdlgReplace::Load(const TReplaceRec& Rec) {
  edFind->setText(QString::fromStdString(Rec.StrTextToFind));
  edReplace->setText(QString::fromStdString(Rec.StrTextToReplace));
  // Each box is restored only when its own text is present, so a record with a search text but no
  // replacement gives one decided box and one undecided.
  if (!Rec.StrTextToFind.empty()) cbFindText->setCheckState(Rec.BoolFindText ? Qt::Checked : Qt::Unchecked);
  if (!Rec.StrTextToReplace.empty())
    cbReplaceText->setCheckState(Rec.BoolReplaceText ? Qt::Checked : Qt::Unchecked);
  cbNoCase->setChecked(Rec.BoolIgnoreCase);
}

void TdlgReplace::Store(TReplaceRec& Rec) const {
  Rec.StrTextToFind = edFind->text().toStdString();
  Rec.StrTextToReplace = edReplace->text().toStdString();
  // Each box is judged against its own field, so the search can be text while the replacement is
  // hex data.
  Rec.BoolFindText = IsTextBy(cbFindText, edFind->text());
  Rec.BoolReplaceText = IsTextBy(cbReplaceText, edReplace->text());
  Rec.StrDataToFind = Rec.StrTextToFind;
  Rec.StrDataToReplace = Rec.StrTextToReplace;
  Rec.BoolIgnoreCase = cbNoCase->isChecked();
  Rec.BoolReplaceAll = FReplaceAll;
}

bool ShowReplaceDialog(QWidget* Owner, TReplaceRec& Rec) {
  TdlgReplace dialog(Owner);
  PlaceOver(dialog);
  dialog.Load(Rec);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(Rec);
  return true;
}

// ---------------------------------------------------------------------------------------
// Number entry

TdlgInputNumber::TdlgInputNumber(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("dlgInputNumber"));
  setWindowTitle(QStringLiteral("Select new value"));
  auto* layout = new QGridLayout(this);
  lblValue = new QLabel(QStringLiteral("Select new value:"), this);
  layout->addWidget(lblValue, 0, 0);
  seEdit = new QSpinBox(this);
  seEdit->setObjectName(QStringLiteral("seEdit"));
  seEdit->setAlignment(Qt::AlignRight);
  seEdit->setWrapping(false);
  layout->addWidget(seEdit, 0, 1);
  lblDefaultHexValue = new QLabel(QStringLiteral("Default byte value:"), this);
  lblDefaultHexValue->setObjectName(QStringLiteral("lblDefaultHexValue"));
  edtHex = new QSpinBox(this);
  edtHex->setObjectName(QStringLiteral("edtHex"));
  edtHex->setRange(0, 255);
  // The value is shown in hex behind a "$", 255 as "$ff", while value() stays a plain integer. The
  // range keeps it to one byte.
  edtHex->setDisplayIntegerBase(16);
  edtHex->setPrefix(QStringLiteral("$"));
  layout->addWidget(lblDefaultHexValue, 1, 0);
  layout->addWidget(edtHex, 1, 1);
  lblDefaultHexValue->hide();
  edtHex->hide();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons, 2, 0, 1, 2);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool InputNumber(QWidget* Owner, const std::string& Caption, int& Value, int Min, int Max, int& HexValue, bool ShowHex,
                 int Increment) {
  TdlgInputNumber dialog(Owner);
  PlaceOver(dialog);
  dialog.setWindowTitle(QString::fromStdString(Caption));
  // The range comes before the value, because QSpinBox clamps a value to its current range, which
  // starts as 0 to 99. With Min 0, Max 1000 and Value 300, the reverse order would leave 99. A
  // Value outside Min to Max enters as the nearer limit.
  dialog.seEdit->setRange(Min, Max);
  dialog.seEdit->setSingleStep(Increment);
  dialog.seEdit->setValue(Value);
  dialog.edtHex->setValue(HexValue);
  dialog.lblDefaultHexValue->setVisible(ShowHex);
  dialog.edtHex->setVisible(ShowHex);
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.seEdit->value();
  // Written back even when the box was hidden. A HexValue from 0 to 255 then returns unchanged,
  // but 300 was clamped when it was set and returns as 255.
  HexValue = dialog.edtHex->value();
  return true;
}

// ---------------------------------------------------------------------------------------
// Data differences

TfrmChanges::TfrmChanges(QWidget* Owner, TSidesProvider Sides, TGotoAddress GotoAddress)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), FSides(std::move(Sides)),
      FGotoAddress(std::move(GotoAddress)) {
  // Closing deletes the window, so it must be created with new, and a pointer to it must not be
  // used after that. Qt::Window makes it a separate window even though it has an owner.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmChanges"));
  setWindowTitle(QStringLiteral("Data Differences"));
  resize(560, 420);
  auto* layout = new QHBoxLayout(this);
  // List and Info are references to the members passed in, so one call builds a column and also
  // sets its two pointers. Capturing by reference is fine here because the lambda runs only inside
  // the constructor.
  auto makeSide = [&](const QString& Title, const char* Name, int OldWidth, QTreeWidget*& List, QLabel*& Info) {
    auto* column = new QVBoxLayout();
    column->addWidget(new QLabel(Title, this));
    List = new QTreeWidget(this);
    List->setObjectName(QString::fromLatin1(Name));
    List->setRootIsDecorated(false);
    List->setAllColumnsShowFocus(true);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setUniformRowHeights(true);
    List->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Data"), QStringLiteral("Old Data")});
    List->setColumnWidth(0, 80);
    List->setColumnWidth(1, 77);
    List->setColumnWidth(2, OldWidth);
    column->addWidget(List);
    Info = new QLabel(this);
    column->addWidget(Info);
    layout->addLayout(column);
  };
  makeSide(QStringLiteral("File eeprom Changes:"), "FileChangesList", 83, FileChangesList, lblFileInfo);
  makeSide(QStringLiteral("Device eeprom Changes:"), "DeviceChangesList", 81, DeviceChangesList, lblDeviceInfo);
  lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
  lblDeviceInfo->setObjectName(QStringLiteral("lblDeviceInfo"));
  auto hook = [this](QTreeWidget* List, bool FileSide) {
    // This inner lambda outlives the constructor, so it takes FileSide by value. Both lists share
    // one callback, and the flag tells it which side was clicked. Passing this as the context ends
    // the connection with the window.
    connect(List, &QTreeWidget::itemDoubleClicked, this, [this, FileSide](QTreeWidgetItem* Item, int) {
      if (Item && FGotoAddress) FGotoAddress(FileSide, Item->data(0, Qt::UserRole).toLongLong());
    });
  };
  hook(FileChangesList, true);
  hook(DeviceChangesList, false);
}

void TfrmChanges::Fill(QTreeWidget* List, const std::vector<TDifferenceRow>& Rows) {
  // This deletes the old items, so the selection is lost on each update and pointers to earlier
  // items become invalid.
  List->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(Rows.size()));
  for (const TDifferenceRow& row : Rows) {
    QStringList cells{QString::fromStdString(row.Address), QString::fromStdString(row.Data)};
    if (row.OldData) cells << QString::fromStdString(*row.OldData);
    auto* item = new QTreeWidgetItem(cells);
    // The row carries its numeric offset beside the address text, so the double-click handler need
    // not parse that text. It reads the value back from the same column and role with toLongLong.
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(row.Offset));
    items << item;
  }
  // The items are built without a parent and added in one step; from here on the list owns them.
  List->addTopLevelItems(items);
}

void TfrmChanges::UpdateLists() {
  lblFileInfo->clear();
  TDifferenceSide file, device;
  // Without a provider both sides stay as constructed and are compared that way. The constructor
  // does not call UpdateLists, so the lists are empty until someone does.
  if (FSides) FSides(file, device);
  std::vector<TDifferenceRow> fileRows, deviceRows;
  DifferenceLists(file, device, fileRows, deviceRows);
  Fill(FileChangesList, fileRows);
  Fill(DeviceChangesList, deviceRows);
}

}  // namespace forms::site_tools
