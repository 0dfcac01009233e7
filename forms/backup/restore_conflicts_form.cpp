/*
 * Shows, after a restore, which accounts share a number with an existing one and which were left
 * out because of their MAC address. ShowAccountRestoreConflicts is the way in: it skips the window
 * when there is nothing to tell, and otherwise builds one, fills it through Init and runs it
 * modally. Each conflict list has a panel with a grid, and the dialog keeps its own copies of the
 * accounts shown.
 */
#include "forms/backup/restore_conflicts_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "forms/accounts/accounts_rules.h"

namespace forms {

namespace {

// Grid is a reference to the caller's pointer, so the new tree ends up in the dialog's member,
// where Init later finds it.
QWidget* ConflictPanel(QWidget* Owner, const char* Name, const char* Title, const char* Text, QTreeWidget*& Grid,
                       const char* GridName) {
  auto* panel = new QWidget(Owner);
  panel->setObjectName(Name);
  auto* title = new QLabel(Title, panel);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* text = new QLabel(Text, panel);
  text->setWordWrap(true);
  Grid = new QTreeWidget(panel);
  Grid->setObjectName(GridName);
  Grid->setRootIsDecorated(false);
  // These headings and the column list in FillConflicts must stay in the same order, as the cells
  // are matched by position only.
  Grid->setHeaderLabels({"Account #", "Panel Type", "Module Type", "Registered", "MAC Address"});
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addWidget(Grid);
  // An explicit hide keeps the panel out of sight when the dialog is shown; Init shows it when it
  // is given a list.
  panel->hide();
  return panel;
}

// Appends to both the grid and Own without clearing them, so a second Init on the same dialog
// would add to the rows already there.
void FillConflicts(const receiver::THVXReceiverAccountList& Source, receiver::THVXReceiverAccountList& Own,
                   QTreeWidget* Grid) {
  for (int i = 0; i < Source.Count(); ++i) {
    const receiver::THVXReceiverAccount* a = Source.GetItem(i);
    if (!a) continue;
    auto copy = std::make_unique<receiver::THVXReceiverAccount>();
    copy->Assign(*a);
    // The accounts window's texts of the same columns.
    QStringList row;
    for (const int column : {acAccountNo, acPanelType, acModuleType, acRegistered, acMACAddress})
      row << QString::fromStdString(AccountCellText(*copy, column));
    Grid->addTopLevelItem(new QTreeWidgetItem(row));
    // The move leaves copy empty, so this must follow the loop that reads the cell texts from it.
    Own.Add(std::move(copy));
  }
}

}  // namespace

TfrmAccountRestoreConflicts::TfrmAccountRestoreConflicts(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmAccountRestoreConflicts");
  // Without a frame there is no title bar to close the window by, so btnClose takes that part.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle("Restore Complete");
  auto* heading = new QLabel("Restore completed with the the following warnings", this);
  heading->setObjectName("lblHeading");
  pnlDuplicateAccountNo = ConflictPanel(
      this, "pnlDuplicateAccountNo", "Same account #:",
      "The following accounts have been restored but share the same account # with existing accounts",
      VSTDuplicateAccountNo, "VSTDuplicateAccountNo");
  pnlDuplicateMACAddress = ConflictPanel(
      this, "pnlDuplicateMACAddress", "Already in use:",
      "The following accounts have not been restored because their MAC address is curently being used",
      VSTDuplicateMACAddress, "VSTDuplicateMACAddress");
  btnClose = new QPushButton("&Close", this);
  btnClose->setObjectName("btnClose");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(pnlDuplicateAccountNo);
  layout->addWidget(pnlDuplicateMACAddress);
  layout->addWidget(btnClose, 0, Qt::AlignRight);
  resize(640, 420);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// A null pointer is what leaves a panel hidden; a list without entries still shows its panel, with
// an empty grid.
void TfrmAccountRestoreConflicts::Init(const receiver::THVXReceiverAccountList* DuplicateAccountNoList,
                                       const receiver::THVXReceiverAccountList* DuplicateMACAddressList) {
  if (DuplicateAccountNoList) {
    pnlDuplicateAccountNo->show();
    FillConflicts(*DuplicateAccountNoList, fDuplicateAccountNoList, VSTDuplicateAccountNo);
  }
  if (DuplicateMACAddressList) {
    pnlDuplicateMACAddress->show();
    FillConflicts(*DuplicateMACAddressList, fDuplicateMACAddressList, VSTDuplicateMACAddress);
  }
}

void ShowAccountRestoreConflicts(QWidget* Owner, const receiver::THVXReceiverAccountList& DuplicateAccountNoList,
                                 const receiver::THVXReceiverAccountList& DuplicateMACAddressList) {
  if (DuplicateAccountNoList.Count() == 0 && DuplicateMACAddressList.Count() == 0) return;
  TfrmAccountRestoreConflicts window(Owner);
  window.Init(&DuplicateAccountNoList, &DuplicateMACAddressList);
  // Returns only once the window is closed, so the window can live on the stack.
  window.exec();
}

}  // namespace forms
