// TfrmImportProgress: the progress of an account import. The main window calls Init, shows
// it without blocking, sets Progress on each report and closes it at the end.
#pragma once

#include <QDialog>

class QProgressBar;

namespace receiver {
struct THVNETDriverApi;
}

namespace forms {

class TfrmImportProgress : public QDialog {
  Q_OBJECT
 public:
  // Driver: the exports btnCancelClick asks to cancel the import (none: nothing to ask).
  TfrmImportProgress(QWidget* Owner, const receiver::THVNETDriverApi* Driver);

  void Init() { SetProgress(0); }
  int Progress() const;
  void SetProgress(int Percent);
  // Asks the driver to cancel the running import. No control of the window calls it: an import
  // runs to its end once started.
  void btnCancelClick();

  QProgressBar* rzImportProgress = nullptr;

 private:
  const receiver::THVNETDriverApi* FDriver;
};

}  // namespace forms
