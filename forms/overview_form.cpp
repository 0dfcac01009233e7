/*
 * Paints a fixed block diagram into a pixmap and shows it in a dialog of fixed size with a Close
 * button. The constructor takes the pixmap from OverviewPicture and puts it in a label above the
 * button row. The picture is built from constants alone, so it depends on no state of the dialog.
 */
#include "forms/overview_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"

namespace forms {

namespace {

struct TOverviewBox {
  QRect Rect;
  const char* Caption;
};

// The helper line starts at the tip and runs back to the tail, so its angle already points
// backwards; the head is two 8-pixel strokes turned 25 degrees to either side. For a level arrow
// to the right the angle is 180, which gives strokes at 205 and 155.
void DrawOverviewArrow(QPainter& Painter, QPoint From, QPoint To) {
  Painter.drawLine(From, To);
  const QLineF line(To, From);
  QLineF head = line;
  head.setLength(8);
  head.setAngle(line.angle() + 25);
  Painter.drawLine(head);
  head.setAngle(line.angle() - 25);
  Painter.drawLine(head);
}

}  // namespace

QPixmap TfrmOverview::OverviewPicture() {
  QPixmap picture(520, 240);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const TOverviewBox panelsIp{{20, 30, 130, 50}, "Panels (IP)"};
  const TOverviewBox panelsGsm{{20, 150, 130, 50}, "Panels (GSM / SMS)"};
  const TOverviewBox receiverBox{{200, 90, 130, 50}, "HRVS-7 Receiver"};
  const TOverviewBox automation{{370, 30, 130, 50}, "Automation software"};
  const TOverviewBox operators{{370, 150, 130, 50}, "Operators / e-mail"};
  for (const TOverviewBox& box : {panelsIp, panelsGsm, receiverBox, automation, operators}) {
    painter.setPen(QPen(Qt::black, 1));
    // The loop runs over copies of the boxes, so the receiver is recognised by its rectangle and
    // gets the yellowish fill.
    painter.setBrush(box.Rect == receiverBox.Rect ? QColor(255, 255, 225) : QColor(235, 242, 250));
    painter.drawRoundedRect(box.Rect, 6, 6);
    painter.drawText(box.Rect, Qt::AlignCenter | Qt::TextWordWrap, box.Caption);
  }
  painter.setPen(QPen(Qt::darkGray, 2));
  // The fixed heights 105 and 125 lie within the receiver box, which spans 90 to 139, and keep the
  // upper and lower links apart; moving that box means changing them too.
  DrawOverviewArrow(painter, {panelsIp.Rect.right(), panelsIp.Rect.center().y()}, {receiverBox.Rect.left(), 105});
  DrawOverviewArrow(painter, {panelsGsm.Rect.right(), panelsGsm.Rect.center().y()}, {receiverBox.Rect.left(), 125});
  DrawOverviewArrow(painter, {receiverBox.Rect.right(), 105}, {automation.Rect.left(), automation.Rect.center().y()});
  DrawOverviewArrow(painter, {receiverBox.Rect.right(), 125}, {operators.Rect.left(), operators.Rect.center().y()});
  return picture;
}

TfrmOverview::TfrmOverview(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmOverview");
  // A single border with the system menu and the minimise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle("Overview");
  img1 = new QLabel(this);
  img1->setPixmap(OverviewPicture());
  btnClose = new QPushButton("&Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(img1);
  layout->addLayout(buttons);
  // The size hint is taken once both rows are in the layout; taken earlier it would leave them
  // out.
  setFixedSize(sizeHint());
  ApplyLanguageFontToForm(this);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

}  // namespace forms
