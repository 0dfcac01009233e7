// TfrmAccountRestoreConflicts: after an accounts restore, the restored accounts that share
// an account number with an existing account, and those not restored because their MAC
// address is in use. Its texts are fixed English. It keeps its own copies of the accounts.
#pragma once

#include <QDialog>

#include "receiver/records/receiver_accounts.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace forms {

class TfrmAccountRestoreConflicts : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAccountRestoreConflicts(QWidget* Owner);

  // Each list given shows its panel and one row per account (copied).
  void Init(const receiver::THVXReceiverAccountList* DuplicateAccountNoList,
            const receiver::THVXReceiverAccountList* DuplicateMACAddressList);

  QWidget* pnlDuplicateAccountNo = nullptr;
  QWidget* pnlDuplicateMACAddress = nullptr;
  QTreeWidget* VSTDuplicateAccountNo = nullptr;
  QTreeWidget* VSTDuplicateMACAddress = nullptr;
  QPushButton* btnClose = nullptr;

  const receiver::THVXReceiverAccountList& DuplicateAccountNoList() const { return fDuplicateAccountNoList; }
  const receiver::THVXReceiverAccountList& DuplicateMACAddressList() const { return fDuplicateMACAddressList; }

 private:
  receiver::THVXReceiverAccountList fDuplicateAccountNoList;
  receiver::THVXReceiverAccountList fDuplicateMACAddressList;
};

// What the main window does when an accounts restore was merged: with both lists given and
// at least one not empty, the window shows them modally and is freed.
void ShowAccountRestoreConflicts(QWidget* Owner, const receiver::THVXReceiverAccountList& DuplicateAccountNoList,
                                 const receiver::THVXReceiverAccountList& DuplicateMACAddressList);

}  // namespace forms
