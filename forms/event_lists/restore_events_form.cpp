/*
 * Shows the events of a restored archive in two trees under a line with their count and the
 * archive's name. The constructor builds the widgets and then fills the trees once through
 * FillLists, which sorts each event by type and numbers it. Tooltips over the upper tree pass
 * through eventFilter to AccountHint, which asks the AccountInfo callback for the text. The rows
 * point at events owned elsewhere, so the destructor removes both trees before it reports that the
 * window is going.
 */
#include "forms/event_lists/restore_events_form.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

#include "forms/event_lists/event_tree.h"
#include "forms/event_lists/event_list_paint.h"
#include "foundation/language_manager.h"
#include "receiver/records/receiver_event_objects.h"

namespace forms {

using receiver::THVXReceiverEvent;

TfrmRestoreEvents::TfrmRestoreEvents(QWidget* Owner, int32_t JobId, receiver::THVXReceiverEventList* ReceiverEventList,
                                     const std::string& EventsFileName)
    : QWidget(Owner), FEventsFileName(EventsFileName), FJobId(JobId) {
  setObjectName("frmRestoreEvents");
  setWindowTitle(QString::fromStdString(foundation::TranslateConst(113, "HRVS-7")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnlEventsInfo = new QWidget(this);
  pnlEventsInfo->setObjectName("pnlEventsInfo");
  lblEventsCount = new QLabel(pnlEventsInfo);
  lblEventsCount->setObjectName("lblEventsCount");
  lblEventsFileName = new QLabel(pnlEventsInfo);
  lblEventsFileName->setObjectName("lblEventsFileName");
  auto* info = new QHBoxLayout(pnlEventsInfo);
  info->addWidget(lblEventsCount);
  info->addWidget(lblEventsFileName, 1);
  layout->addWidget(pnlEventsInfo);
  EventSplitter = new QSplitter(Qt::Vertical, this);
  EventSplitter->setObjectName("EventSplitter");
  // Keeps the operator from dragging either list down to nothing.
  EventSplitter->setChildrenCollapsible(false);
  VSTRestoredEvents = new TEventTree(RestoredEventColumns(), RestoredEventCellText, EventSplitter);
  VSTRestoredEvents->setObjectName("VSTRestoredEvents");
  VSTRestoredEvents->setMinimumHeight(110);
  SetAccountIconColumn(*VSTRestoredEvents, rcAccountNo);
  VSTRestoredEvents->CellColour = [](const THVXReceiverEvent& Event, int, bool SelectedAndFocused) {
    return EventTextColour(RestoredEventTextColour(Event, SelectedAndFocused));
  };
  // Columns, cell texts and colours of this tree are all asked for with the same flag, true;
  // change them together.
  VSTRestoredAccountEvents = new TEventTree(
      InternalEventColumns(true),
      [](const THVXReceiverEvent& Event, int Column) { return InternalEventCellText(Event, Column, true); },
      EventSplitter);
  VSTRestoredAccountEvents->setObjectName("VSTRestoredAccountEvents");
  SetInternalListColours(*VSTRestoredAccountEvents, true);
  EventSplitter->addWidget(VSTRestoredEvents);
  EventSplitter->addWidget(VSTRestoredAccountEvents);
  // Extra height goes to the account events, as the lower tree keeps the default stretch of 0.
  EventSplitter->setStretchFactor(0, 1);
  EventSplitter->setSizes({400, 125});
  layout->addWidget(EventSplitter, 1);
  // Mouse and tooltip events of a scrolling view arrive at its viewport, so the filter sits there
  // and not on the tree itself.
  VSTRestoredEvents->viewport()->installEventFilter(this);
  // FillLists counts on from these values and does not reset them, so they must be set before it
  // runs.
  FAccountEventsCount = 1;
  FInternalEventsCount = 1;
  FillLists(ReceiverEventList);
}

TfrmRestoreEvents::~TfrmRestoreEvents() {
  // The rows go before the job that owns their events is released (the pointers first: the
  // hint filter must not reach a tree while it is torn down).
  TEventTree* events = VSTRestoredEvents;
  TEventTree* internal = VSTRestoredAccountEvents;
  VSTRestoredEvents = VSTRestoredAccountEvents = nullptr;
  // Deleted by hand because Qt would delete the children only in the QWidget destructor, after the
  // callback below had already let the events go.
  delete events;
  delete internal;
  if (OnRemoveEventsRestoredTab) OnRemoveEventsRestoredTab(this, FJobId);
}

// A null List leaves both trees empty and the count at 0. The updates are closed after the try
// block, so an exception while listing does not leave the trees locked against repainting.
void TfrmRestoreEvents::FillLists(receiver::THVXReceiverEventList* List) {
  VSTRestoredEvents->BeginUpdate();
  VSTRestoredAccountEvents->BeginUpdate();
  VSTRestoredEvents->Clear();
  VSTRestoredAccountEvents->Clear();
  int count = 0;
  try {
    if (List) {
      // Taken before the loop, so the label gives the list's full count, including events of other
      // types that appear in neither tree.
      count = List->Count();
      for (int i = 0; i < count; ++i) {
        THVXReceiverEvent* event = List->Item(i);
        if (event->EventType == receiver::etAccountEvent) {
          // The number is written into the event itself, and each tree has its own sequence. For
          // account, internal, account the upper tree gets 1 and 2 and the lower gets 1; the
          // descending sort then puts 2 on top.
          event->EventVisualId = FAccountEventsCount++;
          VSTRestoredEvents->AppendEvent(event);
        } else if (event->EventType == receiver::etInternalEvent) {
          event->EventVisualId = FInternalEventsCount++;
          VSTRestoredAccountEvents->AppendEvent(event);
        }
      }
    }
  } catch (const std::exception&) {
    // whatever was listed stays; the lists are sorted and closed below
  }
  VSTRestoredEvents->SortTree(rcID, controls::TSortDirection::sdDescending);
  VSTRestoredAccountEvents->SortTree(icID, controls::TSortDirection::sdDescending);
  VSTRestoredEvents->EndUpdate();
  VSTRestoredAccountEvents->EndUpdate();
  lblEventsCount->setText(QString::number(count) + " restored events: ");
  lblEventsFileName->setText(QString::fromStdString(FEventsFileName));
}

// Gives an empty text unless the point is over a row with an event, in the account column and
// within the icon's width. Without an AccountInfo callback it is empty as well.
QString TfrmRestoreEvents::AccountHint(TEventTree* Tree, int X, int Y) const {
  const controls::THitInfo hit = Tree->GetHitTestInfoAt(QPoint(X, Y));
  const THVXReceiverEvent* event = TEventTree::EventOf(hit.HitNode);
  if (!event || hit.HitColumn != rcAccountNo) return {};
  if (!InAccountIcon(Tree->GetDisplayRect(hit.HitNode, hit.HitColumn), X)) return {};
  return AccountInfo ? QString::fromStdString(AccountInfo(event->EventAccountId)) : QString();
}

bool TfrmRestoreEvents::eventFilter(QObject* Watched, QEvent* Event) {
  // The null check matters during destruction, when the pointers are cleared before the trees are
  // deleted.
  if (VSTRestoredEvents && Watched == VSTRestoredEvents->viewport() && Event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(Event);
    // The event's position is relative to the watched viewport, which is the coordinate system
    // AccountHint expects.
    const QString hint = AccountHint(VSTRestoredEvents, help->pos().x(), help->pos().y());
    if (hint.trimmed().isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, VSTRestoredEvents->viewport());
    // The tooltip event is consumed even when there is no hint, so the tree does not put up one of
    // its own.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace forms
