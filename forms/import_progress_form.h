// TfrmImportProgress: the progress of an account import. The main window calls Init, shows
// it without blocking, sets Progress on each report and closes it at the end.
#pragma once

#include <QDialog>

#include <functional>

class QProgressBar;

namespace forms {

class TfrmImportProgress : public QDialog {
  Q_OBJECT
 public:
  // CancelImport: what btnCancelClick asks to cancel the import (the data module's call; none:
  // nothing to ask).
  TfrmImportProgress(QWidget* Owner, std::function<void()> CancelImport);

  void Init() { SetProgress(0); }
  int Progress() const;
  void SetProgress(int Percent);
  // Asks the driver to cancel the running import. No control of the window calls it: an import
  // runs to its end once started.
  void btnCancelClick();

  QProgressBar* rzImportProgress = nullptr;

 private:
  std::function<void()> FCancelImport;
};

}  // namespace forms
