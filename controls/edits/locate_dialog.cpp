/*
 * Searches a table for a value in one chosen field and moves the table's cursor to the match.
 * SetDataSet fills the field list, and both buttons end in Find, which reads the controls, gets a
 * zero-based row from FindRow and sets the record number from it. A failed search leaves the
 * cursor where it was.
 */
#include "controls/edits/locate_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "controls/edits/mem_table.h"

namespace controls {

TLocateDialog::TLocateDialog(QWidget* Parent)
    : QDialog(Parent),
      FFieldBox(new QComboBox(this)),
      FValue(new QLineEdit(this)),
      FCaseSensitive(new QCheckBox(tr("Case sensitive"), this)),
      FPartialKey(new QCheckBox(tr("Partial match"), this)),
      FFirst(new QPushButton(tr("&First"), this)),
      FNext(new QPushButton(tr("&Next"), this)) {
  setWindowTitle(tr("Locate"));
  FPartialKey->setChecked(true);
  auto* form = new QFormLayout(this);
  form->addRow(tr("Field"), FFieldBox);
  form->addRow(tr("Value"), FValue);
  form->addRow(FCaseSensitive);
  form->addRow(FPartialKey);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FFirst);
  buttons->addWidget(FNext);
  auto* close = new QPushButton(tr("Close"), this);
  buttons->addWidget(close);
  form->addRow(buttons);
  FFirst->setDefault(true);
  connect(FFirst, &QPushButton::clicked, this, [this] { FindFirst(); });
  connect(FNext, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// A null table leaves the list empty, and Find then returns false. An unknown or hidden FieldName
// keeps the combo box's own choice, the first field added.
void TLocateDialog::SetDataSet(TMemTable* Table, const QString& FieldName) {
  FTable = Table;
  FFieldBox->clear();
  if (!Table) return;
  for (int f = 0; f < Table->FieldCount(); ++f) {
    const TField& field = Table->Fields(f);
    // The label is what the user sees; the field name travels as item data, because Find needs the
    // name.
    if (field.Visible && !field.IsLargeObject())
      FFieldBox->addItem(QString::fromStdString(field.Label()), QString::fromStdString(field.FieldName));
  }
  const int at = FFieldBox->findData(FieldName);
  if (at >= 0) FFieldBox->setCurrentIndex(at);
}

bool TLocateDialog::FindFirst() { return Find(0); }

// Record numbers count from 1 and rows from 0, so on record 3 (row 2) the search starts at row 3,
// the next record.
bool TLocateDialog::FindNext() { return FTable && Find(FTable->RecNo()); }

bool TLocateDialog::Find(int From) {
  if (!FTable || !FTable->Active() || FFieldBox->currentIndex() < 0) return false;
  const std::string field = FFieldBox->currentData().toString().toStdString();
  unsigned options = 0;
  if (!FCaseSensitive->isChecked()) options |= loCaseInsensitive;
  if (FPartialKey->isChecked()) options |= loPartialKey;
  // The value is passed as text and FindRow converts it to the field's type, so letters typed for
  // an integer field find nothing.
  const int row = FTable->FindRow(field, {FValue->text().toStdString()}, options, From);
  if (row < 0) return false;
  FTable->SetRecNo(row + 1);
  return true;
}

}  // namespace controls
