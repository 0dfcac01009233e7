#include "forms/import_progress_form.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "receiver/datamodule/driver_api.h"

namespace forms {

TfrmImportProgress::TfrmImportProgress(QWidget* Owner, const receiver::THVNETDriverApi* Driver)
    : QDialog(Owner), FDriver(Driver) {
  setObjectName("frmImportProgress");
  // A dialog border with the system menu only, the hourglass cursor.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setCursor(Qt::WaitCursor);
  setWindowTitle(QString("HRVS7 - %1").arg("Import Accounts"));  // the English text, not translated
  rzImportProgress = new QProgressBar(this);
  rzImportProgress->setRange(0, 100);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rzImportProgress);
  ApplyLanguageFontToForm(this);
  Init();
}

int TfrmImportProgress::Progress() const { return rzImportProgress->value(); }

void TfrmImportProgress::SetProgress(int Percent) { rzImportProgress->setValue(Percent); }

void TfrmImportProgress::btnCancelClick() {
  if (FDriver && FDriver->ImportNRX840AccountCancel) FDriver->ImportNRX840AccountCancel();
}

}  // namespace forms
