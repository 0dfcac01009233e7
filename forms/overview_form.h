// TfrmOverview: the system overview picture (a plain drawing of the receiver's links:
// the panels over IP and GSM, the receiver, the automation software and the operators)
// with a Close button. The main window creates it once and shows it without blocking.
#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace forms {

class TfrmOverview : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOverview(QWidget* Owner);

  // The drawing img1 shows.
  static QPixmap OverviewPicture();

  QLabel* img1 = nullptr;
  QPushButton* btnClose = nullptr;
};

}  // namespace forms
