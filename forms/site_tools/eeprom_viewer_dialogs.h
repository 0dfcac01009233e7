// The EEPROM viewer's small dialogs and its differences window: find ("Find"), replace
// ("Replace"), number entry ("Select new value") and "Data Differences". Each dialog is
// shown modally over its owner and freed when it returns; the differences window is
// modeless, stays on top and frees itself when closed.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "forms/site_tools/eeprom_viewer_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace forms::site_tools {

// "Find": the text, its kind (three states: undecided decides by the hex-data test) and
// "Ignore case".
class TdlgFind : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgFind(QWidget* Owner);
  void Load(const TFindRec& Rec);
  void Store(TFindRec& Rec) const;

  QLineEdit* edFind = nullptr;
  QCheckBox* cbText = nullptr;
  QCheckBox* cbNoCase = nullptr;
  QPushButton* btnFind = nullptr;
  QPushButton* btnCancel = nullptr;
};
// Shows the dialog with Rec; on "Find" Rec takes what was typed and the answer is true.
bool ShowFindDialog(QWidget* Owner, TFindRec& Rec);

// "Replace": the two texts with their kinds, "Ignore case", "&Replace" and "Replace &All".
class TdlgReplace : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgReplace(QWidget* Owner);
  void Load(const TReplaceRec& Rec);
  void Store(TReplaceRec& Rec) const;
  bool ReplaceAll() const { return FReplaceAll; }

  QLineEdit* edFind = nullptr;
  QLineEdit* edReplace = nullptr;
  QCheckBox* cbFindText = nullptr;
  QCheckBox* cbReplaceText = nullptr;
  QCheckBox* cbNoCase = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnReplaceAll = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void UpdateButtons();
  bool FReplaceAll = false;
};
bool ShowReplaceDialog(QWidget* Owner, TReplaceRec& Rec);

// "Select new value": a number within Min..Max in steps of Increment, and with ShowHex the
// fill byte ("Default byte value:", hexadecimal).
class TdlgInputNumber : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgInputNumber(QWidget* Owner);

  QLabel* lblValue = nullptr;
  QSpinBox* seEdit = nullptr;
  QLabel* lblDefaultHexValue = nullptr;
  QSpinBox* edtHex = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
bool InputNumber(QWidget* Owner, const std::string& Caption, int& Value, int Min, int Max, int& HexValue, bool ShowHex,
                 int Increment);

// "Data Differences": the offsets where the file and the device images differ, each once in
// each list.
class TfrmChanges : public QWidget {
  Q_OBJECT
 public:
  // Sides: fills the two views' bytes when asked; GotoAddress: a double-clicked row (true:
  // the file list) moves that view's cursor.
  using TSidesProvider = std::function<void(TDifferenceSide& File, TDifferenceSide& Device)>;
  using TGotoAddress = std::function<void(bool FileSide, int64_t Offset)>;
  TfrmChanges(QWidget* Owner, TSidesProvider Sides, TGotoAddress GotoAddress);

  void UpdateLists();

  QTreeWidget* FileChangesList = nullptr;
  QTreeWidget* DeviceChangesList = nullptr;
  QLabel* lblFileInfo = nullptr;
  QLabel* lblDeviceInfo = nullptr;

 private:
  void Fill(QTreeWidget* List, const std::vector<TDifferenceRow>& Rows);
  TSidesProvider FSides;
  TGotoAddress FGotoAddress;
};

}  // namespace forms::site_tools
