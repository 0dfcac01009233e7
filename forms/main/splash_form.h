// TFrmSplashScreen: the borderless, stay-on-top start-up picture with the loading text and
// the version, shown while the data module starts; TfrmAboutHRVS7: the about box.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

namespace forms {

// The drawn stand-ins for the program's pictures: the Halvion logo and the tray icon.
QPixmap HalvionLogoPicture(int Width, int Height);
QPixmap TrayIconPicture(bool Visible);

class TFrmSplashScreen : public QWidget {
  Q_OBJECT
 public:
  TFrmSplashScreen();

  // lblLoading's caption, repainted at once (a CR starts the second line).
  void SetSplashText(const std::string& Text);

  QLabel* lblLoading = nullptr;
  QLabel* lblVersion = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
};

class TfrmAboutHRVS7 : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAboutHRVS7(QWidget* Owner);

  QLabel* lblVersion = nullptr;
  QLabel* lblCopyright = nullptr;
  QLabel* lblComments = nullptr;
  QPushButton* btnOK = nullptr;
};

// The program's version text (" V4.2.15" without the blank).
std::string HalvionVersionText();

}  // namespace forms
