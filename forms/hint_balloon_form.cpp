/*
 * Shows a title and a message in a small tip window next to a control. The caller sets the texts
 * and the control first and then calls SetPosition, since the place depends on the finished size.
 * A click closes the balloon, which tells OnFormclose and then frees it.
 */
#include "forms/hint_balloon_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace forms {

TfrmHintBalloon::TfrmHintBalloon(QWidget* FormOwner)
    : QWidget(FormOwner, Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint), FFormOwner(FormOwner) {
  setObjectName("frmHintBalloon");
  // The balloon must be created with new, and pointers to it are invalid once it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));  // the info colour
  setPalette(colours);
  lblTitle = new QLabel(this);
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblMessage = new QLabel(this);
  lblMessage->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle);
  layout->addWidget(lblMessage);
}

void TfrmHintBalloon::SetBalloonTitle(const std::string& Title) {
  FTitle = Title;
  lblTitle->setText(QString::fromStdString(Title));
}

void TfrmHintBalloon::SetBalloonMsg(const std::string& Msg) {
  FMsg = Msg;
  // A carriage return breaks the line.
  lblMessage->setText(QString::fromStdString(Msg).replace(QChar('\r'), QChar('\n')));
}

void TfrmHintBalloon::SetPosition() {
  if (!FWinControl) return;
  // Fits the window to the current texts first, because width() and height() go into the
  // calculation below.
  adjustSize();
  const QPoint origin = FWinControl->mapToGlobal(FWinControl->pos());
  const TBalloonPoint at = BalloonOrigin(BalloonPosition, {origin.x(), origin.y()}, FWinControl->width(),
                                         FWinControl->height(), width(), height());
  move(at.X, at.Y);
}

void TfrmHintBalloon::mousePressEvent(QMouseEvent*) { close(); }

void TfrmHintBalloon::closeEvent(QCloseEvent* Event) {
  // Runs while the balloon still exists, so the handler can read it and drop its own pointer.
  if (OnFormclose) OnFormclose(*this);
  QWidget::closeEvent(Event);
}

}  // namespace forms
