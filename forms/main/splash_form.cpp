/*
 * Draws the logo and the tray icon in code, with no image files, and builds the splash screen and
 * the about dialog. Both windows take their picture from HalvionLogoPicture, each at its own size,
 * and their version line from HalvionVersionText. The drawing functions and windows need the
 * application object to exist first, as Qt's pixmaps and widgets do. The splash is laid out in its
 * constructor, gets its font when shown, and then changes only its loading line through
 * SetSplashText.
 */
#include "forms/main/splash_form.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"
#include "foundation/version_info.h"

namespace forms {

namespace {

// A carriage return becomes a line feed so that the label breaks the line there; a CR LF pair
// therefore gives two breaks, and "a\r\nb" shows an empty line between.
QString SplashText(const std::string& Text) {
  QString text = QString::fromStdString(Text);
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

}  // namespace

std::string HalvionVersionText() {
  // Read once: the version record is found by reading the whole program file, and the
  // status bar asks for it with every received event and account change.
  static const std::string text = foundation::TVersionInfo().GetHalvionVersionStr();
  return text;
}

// All measures derive from the size asked for. At 360 by 110 the circle is 102 wide, its letter 51
// pixels high, and the name starts at x 114 in 36 pixel type. Height must be at least 10, or the
// letter's size falls to 0, and Width must exceed the circle's side by more than 12 to leave room
// for the name.
QPixmap HalvionLogoPicture(int Width, int Height) {
  QPixmap picture(Width, Height);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = Height - 8;
  painter.setBrush(QColor(0x02, 0x0D, 0x3B));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(4, 4, side, side));
  // Text is drawn with the pen, which was switched off to leave the circle without an outline.
  painter.setPen(Qt::white);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(side / 2);
  painter.setFont(font);
  painter.drawText(QRect(4, 4, side, side), Qt::AlignCenter, "H");
  painter.setPen(QColor(0x02, 0x0D, 0x3B));
  // The painter keeps its own copy of the font, so the new size counts only after the setFont that
  // follows.
  font.setPixelSize(Height / 3);
  painter.setFont(font);
  painter.drawText(QRect(side + 12, 0, Width - side - 12, Height), Qt::AlignVCenter | Qt::AlignLeft, "HALVION");
  return picture;
}

QPixmap TrayIconPicture(bool Visible) {
  QPixmap picture(32, 32);
  // A new pixmap's content is undefined, so it is filled before drawing; transparent keeps the
  // corners outside the circle clear.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Visible changes only the disc's colour: the lighter blue when true, the logo's dark blue when
  // false.
  painter.setBrush(Visible ? QColor(0x31, 0x6A, 0xC5) : QColor(0x02, 0x0D, 0x3B));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(1, 1, 30, 30));
  painter.setPen(Qt::white);
  QFont font("Arial");
  font.setBold(true);
  font.setPixelSize(18);
  painter.setFont(font);
  painter.drawText(QRect(1, 1, 30, 30), Qt::AlignCenter, "H");
  return picture;
}

TFrmSplashScreen::TFrmSplashScreen() : QWidget(nullptr) {
  setObjectName("FrmSplashScreen");
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle("HRVS-7");
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  frame->setStyleSheet("QFrame { background: white; }");
  auto* picture = new QLabel(frame);
  picture->setPixmap(HalvionLogoPicture(360, 110));
  picture->setAlignment(Qt::AlignCenter);
  lblLoading = new QLabel("Loading", frame);
  lblLoading->setObjectName("lblLoading");
  lblLoading->setAlignment(Qt::AlignCenter);
  lblVersion = new QLabel("Version", frame);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setAlignment(Qt::AlignCenter);
  auto* inner = new QVBoxLayout(frame);
  inner->addStretch();
  inner->addWidget(picture);
  inner->addStretch();
  inner->addWidget(lblLoading);
  inner->addWidget(lblVersion);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  // The 4 extra pixels match the frame's line width of 2 on both sides.
  setFixedSize(583 + 4, 270 + 4);
  lblVersion->setText(QString::fromStdString(" " + HalvionVersionText()));
  // Centred after the size is fixed, since rect() must already hold it. On a 1920 by 1080 screen
  // at the origin, 959,539 less 293,136 puts the corner at 666,403. Without a screen the position
  // is left alone.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TFrmSplashScreen::showEvent(QShowEvent* Event) {
  // The wait cursor covers the whole application and lies on a stack: each show adds an entry, and
  // it lasts until restoreOverrideCursor removes it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ApplyLanguageFontToForm(this);
  QWidget::showEvent(Event);
}

void TFrmSplashScreen::SetSplashText(const std::string& Text) {
  lblLoading->setText(SplashText(Text));
  // Paints at once instead of waiting for the event loop, so the text appears even while start-up
  // work keeps the loop from turning.
  lblLoading->repaint();
}

TfrmAboutHRVS7::TfrmAboutHRVS7(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmAboutHRVS7");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ApplyLanguageFontToForm(this);
  setWindowTitle(QString::fromStdString(foundation::TranslateConst(35, "About")));
  auto* picture = new QLabel(this);
  picture->setPixmap(HalvionLogoPicture(300, 90));
  lblVersion = new QLabel(this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setText(QString::fromStdString(" " + HalvionVersionText()));
  lblCopyright = new QLabel(this);
  lblCopyright->setObjectName("lblCopyright");
  lblCopyright->setWordWrap(true);
  lblCopyright->setText(QString::fromStdString(foundation::TranslateConst(
      34, "Warning: this program is protected by copyright law. Copying or distributing it, or any part of it, "
          "without permission is prohibited.")));
  lblComments = new QLabel(this);
  lblComments->setObjectName("lblComments");
  lblComments->setWordWrap(true);
  lblComments->setText(QString::fromStdString(
      foundation::TranslateConst(36, "HRVS-7 receiver software. Halvion Security Systems. All rights reserved.")));
  btnOK = new QPushButton(QString::fromStdString(foundation::TranslateConst(33, "OK")), this);
  btnOK->setObjectName("btnOK");
  // The Enter key presses this button too, and accept then closes the dialog.
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture, 0, Qt::AlignCenter);
  layout->addWidget(lblVersion, 0, Qt::AlignCenter);
  layout->addWidget(lblCopyright);
  layout->addWidget(lblComments);
  layout->addLayout(buttons);
  // Only the width is fixed, so the wrapped texts can take as many lines as their language needs.
  setFixedWidth(420);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace forms
