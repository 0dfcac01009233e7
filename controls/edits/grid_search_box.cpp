/*
 * Turns typing into delayed searches for an owner: each user edit restarts a single-shot timer,
 * and its timeout or F3 passes the text to the owner's callbacks.
 */
#include "controls/edits/grid_search_box.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace controls {

TGridSearchBox::TGridSearchBox(QWidget* Parent) : QLineEdit(Parent) {
  FTimer.setSingleShot(true);
  FTimer.setInterval(200);
  connect(&FTimer, &QTimer::timeout, this, &TGridSearchBox::SearchNow);
  connect(this, &QLineEdit::textEdited, this, [this] { FTimer.start(); });
}

void TGridSearchBox::SearchNow() {
  FTimer.stop();
  if (OnSearch) OnSearch(text());
}

void TGridSearchBox::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F3) {
    // A search still waiting runs first, so the owner knows the new text before it moves to the
    // next match.
    if (FTimer.isActive()) SearchNow();
    if (OnFindNext) OnFindNext(text());
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void TGridSearchBox::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // A popup (the edit's own context menu) takes the focus only for a while.
  if (Event->reason() == Qt::PopupFocusReason) return;
  FTimer.stop();
  if (OnLeave) OnLeave();
}

}  // namespace controls
