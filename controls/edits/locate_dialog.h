// The locate dialog of the data grid: a field, a value, case and partial-key choices, and
// First and Next buttons that move the table to a matching record.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace controls {

class TMemTable;

class TLocateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TLocateDialog(QWidget* Parent = nullptr);

  // The table searched; the field list follows it.
  void SetDataSet(TMemTable* Table, const QString& FieldName = {});
  TMemTable* DataSet() const { return FTable; }

  // From the first record, or from the one after the current; whether one was found.
  bool FindFirst();
  bool FindNext();

  QComboBox* FieldBox() const { return FFieldBox; }
  QLineEdit* ValueEdit() const { return FValue; }
  QCheckBox* CaseSensitiveBox() const { return FCaseSensitive; }
  QCheckBox* PartialKeyBox() const { return FPartialKey; }

 private:
  bool Find(int From);

  TMemTable* FTable = nullptr;
  QComboBox* FFieldBox;
  QLineEdit* FValue;
  QCheckBox* FCaseSensitive;
  QCheckBox* FPartialKey;
  QPushButton* FFirst;
  QPushButton* FNext;
};

}  // namespace controls
