/*
 * Builds a one-row window of labelled inputs and two buttons by hand, without a layout. Controls
 * are created at x 0 and then moved behind one another by a running x, so the label widths, which
 * depend on the font, push everything after them along. Show also serves a window that is already
 * open.
 */
#include "forms/site_tools/performance_test_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "controls/edits/spin_edit.h"

namespace forms::site_tools {

namespace {

// The label gets its text width at once, because the constructor reads width() right after to
// place the next control.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Caption, int X) {
  auto* label = new QLabel(QString::fromLatin1(Caption), Parent);
  label->setObjectName(QString::fromLatin1(Name));
  label->adjustSize();
  label->move(X, 20);
  return label;
}

// A whole-number spin edit of [Min, Max] holding Value; keys and arrow keys edit it, zero
// shows as a blank.
controls::TKvRzSpinEdit* MakeSpin(QWidget* Parent, const char* Name, int Min, int Max, int Value, int X, int Width) {
  auto* spin = new controls::TKvRzSpinEdit(Parent);
  spin->setObjectName(QString::fromLatin1(Name));
  spin->SetIntegersOnly(true);
  spin->SetMin(Min);
  spin->SetMax(Max);
  spin->SetCheckRange(true);
  spin->SetAllowKeyEdit(true);
  spin->SetAllowArrowKeyEdit(true);
  spin->SetReplaceZeroBy(' ');
  // Set after the range and its check, so Value has to lie within Min to Max, as 1000 does in 1 to
  // 100000.
  spin->SetValue(Value);
  spin->setGeometry(X, 16, Width, 21);
  return spin;
}

}  // namespace

TfrmPerformanceTest::TfrmPerformanceTest(const sites::TViewerObjectRef& SiteAccount)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      FSiteRef(SiteAccount) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmPerformanceTest"));
  setWindowTitle(QStringLiteral("Performance Test"));
  // Comes before the labels are made: they inherit this font, and adjustSize measures with it.
  setFont(QApplication::font());

  // One line, left to right: each label, then its control, a little apart.
  int x = 8;
  // Keeps the control's y and moves x past it: the 73 pixel wide serial number edit with a gap of
  // 12 advances x by 85.
  const auto place = [&x](QWidget* Control, int Gap) {
    Control->move(x, Control->y());
    x += Control->width() + Gap;
  };
  Label3 = MakeLabel(this, "Label3", "Serial #", 0);
  place(Label3, 4);
  edtSerialNo = new QLineEdit(QStringLiteral("10FFFFFF"), this);
  edtSerialNo->setObjectName(QStringLiteral("edtSerialNo"));
  edtSerialNo->setGeometry(0, 16, 73, 21);
  place(edtSerialNo, 12);
  Label4 = MakeLabel(this, "Label4", "File Size", 0);
  place(Label4, 4);
  sedtKByteCount = MakeSpin(this, "sedtKByteCount", 1, 100000, 1000, 0, 66);
  place(sedtKByteCount, 4);
  Label1 = MakeLabel(this, "Label1", "KBytes", 0);
  place(Label1, 12);
  Label5 = MakeLabel(this, "Label5", "Max. Block Size", 0);
  place(Label5, 4);
  sedtMaxBlockSize = MakeSpin(this, "sedtMaxBlockSize", 1, 2048, 256, 0, 52);
  place(sedtMaxBlockSize, 4);
  Label2 = MakeLabel(this, "Label2", "Bytes", 0);
  place(Label2, 12);
  Label6 = MakeLabel(this, "Label6", "Bus Address", 0);
  place(Label6, 4);
  sedtBusAddress = MakeSpin(this, "sedtBusAddress", 1, 511, 1, 0, 47);
  place(sedtBusAddress, 8);

  btnSend = new QPushButton(QStringLiteral("Send"), this);
  btnSend->setObjectName(QStringLiteral("btnSend"));
  // Normally 640, which leaves 8 pixels free at the right of the 723 wide window; a longer row
  // moves the buttons to x so that they don't cover the last spin edit.
  btnSend->setGeometry(std::max(x, 723 - 83), 4, 75, 24);
  btnReceive = new QPushButton(QStringLiteral("Send"), this);  // both buttons carry the same caption
  btnReceive->setObjectName(QStringLiteral("btnReceive"));
  btnReceive->setGeometry(btnSend->x(), 31, 75, 24);
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  connect(btnReceive, &QPushButton::clicked, this, [this] { btnReceiveClick(); });

  // Each call links one pair, so the calls follow the chain from start to end. The tab order
  // differs from the order on screen.
  setTabOrder(sedtKByteCount, btnSend);
  setTabOrder(btnSend, edtSerialNo);
  setTabOrder(edtSerialNo, btnReceive);
  setTabOrder(btnReceive, sedtMaxBlockSize);
  setTabOrder(sedtMaxBlockSize, sedtBusAddress);
  resize(723, 59);
}

// show() alone would leave an already visible window behind others, hence the raise and the
// activation.
void TfrmPerformanceTest::Show() {
  show();
  raise();
  activateWindow();
}

}  // namespace forms::site_tools
