// TfrmImportOverwriteAccount: the question of an account import when the account exists
// already (overwrite, keep, or cancel the import; optionally for all that follow).
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace receiver {
class TDMHalvionReceiver;
}

namespace forms {

class TfrmImportOverwriteAccount : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImportOverwriteAccount(QWidget* Owner);
  void Init(const std::string& Description);

  QLabel* lblDescription = nullptr;
  QCheckBox* cbxApplyToAll = nullptr;
  QPushButton* btnOverwrite = nullptr;
  QPushButton* btnKeep = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Shows the question modally and frees it: Yes (6) overwrite, No (7) keep, Cancel (2),
// also when closed by its close box; ApplyToAll gets the check box.
int ShowImportOverwriteDialog(QWidget* Owner, const std::string& Description, bool& ApplyToAll);

// The open question while it runs (none otherwise).
TfrmImportOverwriteAccount* ImportOverwriteDialog();

// Lets the data module ask its import question through this window.
void InstallImportOverwriteHook(receiver::TDMHalvionReceiver& DM, QWidget* Owner);

}  // namespace forms
