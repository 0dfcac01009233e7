/*
 * Shows an import's percentage in a bar and forwards a cancel request to the function given at
 * construction. It does no import work and does not close itself.
 */
#include "forms/import_progress_form.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <utility>

#include "forms/form_bases.h"

namespace forms {

TfrmImportProgress::TfrmImportProgress(QWidget* Owner, std::function<void()> CancelImport)
    : QDialog(Owner), FCancelImport(std::move(CancelImport)) {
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
  // Needs the bar created above. Until a value is set a QProgressBar reports -1, so this makes
  // Progress start at 0.
  Init();
}

int TfrmImportProgress::Progress() const { return rzImportProgress->value(); }

// QProgressBar ignores a value outside its range: 120 leaves the bar where it was.
void TfrmImportProgress::SetProgress(int Percent) { rzImportProgress->setValue(Percent); }

void TfrmImportProgress::btnCancelClick() {
  // Calling an empty std::function would throw, hence the test.
  if (FCancelImport) FCancelImport();
}

}  // namespace forms
