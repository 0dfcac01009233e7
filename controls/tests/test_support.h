// Shared by the controls tests: mouse events go through the window system layer, as real
// ones do, so that widgets get their enter, leave and press events from Qt itself.
#pragma once

#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace controls::testing {

// Shows the window at Pos and waits until it is the active window.
inline bool ShowActive(QWidget* Window, QPoint Pos = QPoint(100, 100)) {
  Window->move(Pos);
  Window->show();
  Window->activateWindow();
  return QTest::qWaitForWindowActive(Window);
}

inline QImage Grab(QWidget* Widget) { return Widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// A fixed font without antialiasing: every text pixel has the pen's exact colour.
inline QFont CrispFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(12);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// A top-level host of a known colour.
inline QWidget* NewHost(QColor Colour, QSize Size = QSize(200, 100)) {
  auto* host = new QWidget;
  host->setAutoFillBackground(true);
  QPalette p = host->palette();
  p.setColor(QPalette::Window, Colour);
  host->setPalette(p);
  host->resize(Size);
  host->setFont(CrispFont());
  return host;
}

// Runs the event loop until Condition holds or Ms milliseconds have passed; whether it holds.
// (QTRY_* macros report to QtTest, not to GoogleTest.)
template <class Condition>
bool WaitUntil(Condition Cond, int Ms = 3000) {
  QElapsedTimer clock;
  clock.start();
  while (!Cond()) {
    if (clock.elapsed() > Ms) return false;
    QTest::qWait(2);
  }
  return true;
}

// Moves the pointer: a window-level mouse move, with the enter and leave events it causes.
inline void MovePointer(QPoint Global) {
  QCursor::setPos(Global);
  QCoreApplication::processEvents();
}

// The node at place i of a tree's walk from its first node (nullptr past the end).
template <class Tree>
auto NthNode(Tree& T, int i) {
  auto* n = T.GetFirst();
  while (n && i-- > 0) n = T.GetNext(n);
  return n;
}

}  // namespace controls::testing
