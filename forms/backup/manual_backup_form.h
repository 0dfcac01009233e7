// TfrmManualBackup: a one-off backup of the accounts and/or the events, into folders and with
// prefixes of its own (kept as the manual settings) and the saved backup password.
#pragma once

#include <QDialog>
#include <cstdint>

#include "forms/backup/backup_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace receiver {
class TDMHalvionReceiver;
}

namespace forms {

class TfrmManualBackup : public QDialog {
  Q_OBJECT
 public:
  TfrmManualBackup(QWidget* Owner, receiver::TDMHalvionReceiver& DM);

  // Captions, both boxes checked, the manual settings or, where one is empty, OwnerValues'
  // (the backup window's automatic edits).
  void Init(const TManualBackupValues* OwnerValues);
  // Sets the bits 0x0200 to 0x2000 of WhatChanged for the values that differ from the
  // manual settings; true when any differs.
  bool ManualBackupSettingsChanged();
  // btnLaunch: the checks, then the backups of the checked kinds; closes unless a check failed.
  void LaunchClick();
  TManualBackupValues Values() const;

  bool CanClose() const { return FCanClose; }
  bool Changed() const { return FChanged; }
  uint16_t WhatChanged() const { return FWhatChanged; }

  QLabel* lblLegend = nullptr;
  QCheckBox* chkbAccounts = nullptr;
  QCheckBox* chkbEvents = nullptr;
  QLineEdit* edtAccountFileNamePrefix = nullptr;
  QLineEdit* edtAccountBackupFileName = nullptr;
  QLineEdit* edtAccountBackupFolder = nullptr;
  QPushButton* btnSelectAccountBackupFolder = nullptr;
  QLineEdit* edtEventFileNamePrefix = nullptr;
  QLineEdit* edtEventBackupFileName = nullptr;
  QLineEdit* edtEventBackupFolder = nullptr;
  QPushButton* btnSelectEventBackupFolder = nullptr;
  QCheckBox* chkbDeleteEventAfterBackup = nullptr;
  QPushButton* btnLaunch = nullptr;
  QPushButton* btnCancelBackup = nullptr;

 private:
  void FillCaptions();
  void SelectFolder(QLineEdit* Folder, TBackupKind Kind);

  receiver::TDMHalvionReceiver& FDM;
  bool FCanClose = false;
  bool FChanged = false;
  uint16_t FWhatChanged = 0;
  QLabel* FCaptionLabels[14] = {};
};

// Fills a folder edit from a folder button: an empty edit first gets the kind's default
// folder (made private), then the browser opened there decides.
void SelectBackupFolder(QWidget* Owner, QLineEdit* Folder, TBackupKind Kind, const QString& Title);
// A prefix, folder or preview edit shows its own text as hint.
void SetBackupEditText(QLineEdit* Edit, const std::string& Text);

}  // namespace forms
