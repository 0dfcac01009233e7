/*
 * Builds the account-event and internal-event lists, their buttons, popup menu and account hint,
 * and opens a closable tab for each restored archive. New events are numbered, put on top of the
 * list of their kind and passed to the event logger; Reload renumbers and refills both lists from
 * the data module. Focus, selection and auto-scroll are tied together: focusing a row switches
 * auto-scroll off, and switching it on drops focus and selection in both lists. Rows, the video
 * panel and the hint hold plain pointers to events or nodes, so these must be let go before a row
 * is deleted or a list cleared.
 */
#include "forms/event_lists/event_lists.h"

#include <QAction>
#include <QCursor>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/edits/hint_window.h"
#include "forms/accounts/account_connect.h"
#include "forms/event_lists/event_list_paint.h"
#include "forms/event_lists/restore_events_form.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/eventlog/event_logger.h"
#include "receiver/records/receiver_event_objects.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

using controls::TVirtualNode;
using foundation::TranslateConst;
using receiver::THVXReceiverEvent;

namespace {

// Tabs 0 and 1 are fixed; a tab from index 2 on is treated as a restored one and can be closed. A
// fixed tab added to the page control would have to raise this number.
constexpr int kFirstRestoredTab = 2;
constexpr int kHintMaxWidth = 255;
// The hint opens this many pixels right of and below the pointer, and ShowHint subtracts the same
// offset again to find where the pointer was.
constexpr int kHintOffset = 16;
// Slack in pixels to the left of the point where the hint was opened; inside it an unchanged hint
// stays where it is.
constexpr int kHintStayLeft = 50;
constexpr int kHintTimerMs = 200;

QToolButton* ListButton(QWidget* Owner, const char* Name, bool Checkable) {
  auto* button = new QToolButton(Owner);
  button->setObjectName(Name);
  button->setCheckable(Checkable);
  button->setAutoRaise(true);
  return button;
}

// The item is made with an empty text; FillCaptions sets it, so that a language change can set it
// again without rebuilding the menu.
QAction* MenuItem(QMenu* Menu, const char* Name) {
  QAction* item = Menu->addAction(QString());
  item->setObjectName(Name);
  return item;
}

}  // namespace

// Qt connections made here take this object as context and end with it. The callbacks stored in
// the trees and the panel are plain functions without that protection, which is why they carry a
// copy of FAlive.
TEventLists::TEventLists(receiver::TDMHalvionReceiver& DM, QWidget* EventsTab, QWidget* InternalPane,
                         QTabWidget* PageControl)
    : QObject(EventsTab), FDM(DM), FPageControl(PageControl) {
  setObjectName("EventLists");
  // The events tab: the list's buttons above, the list with the video panel beside it.
  auto* buttons = new QWidget(EventsTab);
  buttons->setObjectName("pnlEventButtons");
  btnAutoScrollEvents = ListButton(buttons, "btnAutoScrollEvents", true);
  btnAutoScrollEvents->setText(QStringLiteral("\u21e7"));
  btnRefreshEventSort = ListButton(buttons, "btnRefreshEventSort", false);
  btnRefreshEventSort->setText(QStringLiteral("\u21c5"));
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addWidget(btnAutoScrollEvents);
  buttonRow->addWidget(btnRefreshEventSort);
  buttonRow->addStretch();
  auto* listRow = new QWidget(EventsTab);
  VSTEvents = new TEventTree(AccountEventColumns(), AccountEventCellText, listRow);
  VSTEvents->setObjectName("VSTEvents");
  VSTEvents->CellColour = [](const THVXReceiverEvent& Event, int Column, bool SelectedAndFocused) {
    return EventTextColour(AccountEventTextColour(Event, Column, SelectedAndFocused));
  };
  SetAccountIconColumn(*VSTEvents, ecAccountNo);
  pnlEventVideoDetails = new TVideoVerificationPanel(FDM, listRow);
  auto* row = new QHBoxLayout(listRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(VSTEvents, 1);
  row->addWidget(pnlEventVideoDetails);
  if (auto* layout = qobject_cast<QBoxLayout*>(EventsTab->layout())) {
    layout->addWidget(buttons);
    layout->addWidget(listRow, 1);
  }
  // The internal events at the top of the bottom pane.
  VSTAccountEvents = new TEventTree(
      InternalEventColumns(false),
      [](const THVXReceiverEvent& Event, int Column) { return InternalEventCellText(Event, Column, false); },
      InternalPane);
  VSTAccountEvents->setObjectName("VSTAccountEvents");
  SetInternalListColours(*VSTAccountEvents, false);
  if (auto* layout = qobject_cast<QBoxLayout*>(InternalPane->layout())) layout->insertWidget(0, VSTAccountEvents, 1);
  SetupTree(*VSTEvents);
  SetupTree(*VSTAccountEvents);

  // The popup of the events list.
  popupmenu_Events = new QMenu(VSTEvents);
  popupmenu_Events->setObjectName("popupmenu_Events");
  mnuConnectToPanel = MenuItem(popupmenu_Events, "mnuConnectToPanel");
  mnuVideoSeparator = popupmenu_Events->addSeparator();
  mnuVideoSeparator->setObjectName("mnuVideoSeparator");
  mnuPlayRecordedVideo = MenuItem(popupmenu_Events, "mnuPlayRecordedVideo");
  mnuStartVideoLiveStreaming = MenuItem(popupmenu_Events, "mnuStartVideoLiveStreaming");
  mnuOpenVideoFileLocation = MenuItem(popupmenu_Events, "mnuOpenVideoFileLocation");
  // The position arrives in viewport coordinates, so it is mapped through the viewport and not the
  // tree, whose header would shift it. The items' visibility is settled before the menu is shown.
  VSTEvents->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VSTEvents, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    UpdatePopupMenu();
    popupmenu_Events->popup(VSTEvents->viewport()->mapToGlobal(P));
  });
  connect(mnuConnectToPanel, &QAction::triggered, this, [this] { ConnectSelectedEvent(); });
  // Each menu item keeps a reference to the command member, not a copy of its present value, so a
  // handler assigned after construction is still found. The selected event is read when the item
  // is triggered.
  const auto video = [this](std::function<void(THVXReceiverEvent*)>& Command) {
    return [this, &Command] {
      if (Command) Command(SelectedEvent());
    };
  };
  connect(mnuPlayRecordedVideo, &QAction::triggered, this, video(OnPlayVideo));
  connect(mnuStartVideoLiveStreaming, &QAction::triggered, this, video(OnStartLiveStreaming));
  connect(mnuOpenVideoFileLocation, &QAction::triggered, this, video(OnOpenFileLocation));
  // The flag is tested before Command because Command is a member of this object: once the object
  // is gone, even looking whether it is empty would read freed memory. The lambda's own share of
  // FAlive keeps the flag itself readable.
  const auto panelCommand = [this](std::function<void(THVXReceiverEvent*)>& Command) {
    return [&Command, alive = FAlive](THVXReceiverEvent* Event) {
      if (*alive && Command) Command(Event);
    };
  };
  pnlEventVideoDetails->OnPlayVideo = panelCommand(OnPlayVideo);
  pnlEventVideoDetails->OnStartLiveStreaming = panelCommand(OnStartLiveStreaming);
  pnlEventVideoDetails->OnOpenFileLocation = panelCommand(OnOpenFileLocation);
  connect(VSTEvents, &QAbstractItemView::doubleClicked, this, [this] { EventDoubleClicked(); });
  // toggled also fires when code changes the check state, and EscapePressed relies on this to run
  // SetAutoScrollEvents; clicked would miss it.
  connect(btnAutoScrollEvents, &QToolButton::toggled, this, [this](bool Down) { SetAutoScrollEvents(Down); });
  connect(btnRefreshEventSort, &QToolButton::clicked, this, [this] { RefreshEventSort(); });

  // Restored tabs close with their button, shown only while such a tab is the active one.
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int Index) {
    // Making the tabs closable gives every tab a button, the fixed ones included, so the loop
    // hides all but the active tab's. An Index of -1, sent when no tab is left, counts as a fixed
    // tab and ends here.
    FPageControl->setTabsClosable(Index >= kFirstRestoredTab);
    if (Index < kFirstRestoredTab) return;
    for (int i = 0; i < FPageControl->count(); ++i)
      if (QWidget* button = FPageControl->tabBar()->tabButton(i, QTabBar::RightSide)) button->setVisible(i == Index);
  });
  connect(FPageControl, &QTabWidget::tabCloseRequested, this, [this](int Index) {
    if (Index < kFirstRestoredTab) return;
    // The page is fetched before removeTab, since the index then belongs to the next tab.
    // removeTab only detaches the page and leaves its deletion to the caller.
    QWidget* sheet = FPageControl->widget(Index);
    FPageControl->removeTab(Index);
    delete sheet;  // with its restored-events window, which releases the job
  });

  FHintWindow = new controls::THalvionHintWindow(VSTEvents);
  TimerHintManager.setInterval(kHintTimerMs);
  // While a hint is up this polls every 200 ms whether the pointer is still over the list, and
  // hides the hint once it is not. The tree may already be gone, hence the test of VSTEvents
  // first.
  connect(&TimerHintManager, &QTimer::timeout, this, [this] {
    TimerHintManager.stop();
    if (VSTEvents && VSTEvents->viewport()->rect().contains(VSTEvents->viewport()->mapFromGlobal(QCursor::pos())))
      TimerHintManager.start();
    else
      HideHint();
  });
  // Without mouse tracking Qt sends moves only while a button is held, and ShowHint would not run
  // on plain hovering.
  VSTEvents->viewport()->setMouseTracking(true);
  Confirm = [this](const std::string& Question) {
    return foundation::AppMessageDlg(VSTEvents->window(), Question, TranslateConst(113, "HRVS-7"),
                                     foundation::TMsgDlgType::mtConfirmation,
                                     {foundation::TMsgDlgBtn::mbYes, foundation::TMsgDlgBtn::mbNo},
                                     {TranslateConst(21, "Yes"), TranslateConst(22, "No")}) == foundation::mrYes;
  };
  // Comes last because it writes to both trees, the panel, the menu items and the buttons, which
  // must all exist by now.
  FillCaptions();
}

TEventLists::~TEventLists() {
  // The trees and the panel may still exist or already be gone (siblings in the window):
  // their callbacks find this flag cleared and call nothing here.
  *FAlive = false;
}

// Wires one list to this object. The filter goes on the tree for keys and focus changes and on its
// viewport for mouse events, because Qt delivers them to different widgets.
void TEventLists::SetupTree(TEventTree& Tree) {
  TEventTree* tree = &Tree;
  Tree.OnFocusChanged = [this, tree, alive = FAlive](QObject*, TVirtualNode* Node, int) {
    if (*alive) FocusChanged(tree, Node);
  };
  Tree.installEventFilter(this);
  Tree.viewport()->installEventFilter(this);
  // A tree going first takes itself out of this object's view.
  Tree.OnDestroying = [this, alive = FAlive](TEventTree* Dying) {
    if (!*alive) return;
    Dying->removeEventFilter(this);
    Dying->viewport()->removeEventFilter(this);
    HideHint();
    if (Dying == VSTEvents) VSTEvents = nullptr;
    if (Dying == VSTAccountEvents) VSTAccountEvents = nullptr;
  };
}

void TEventLists::FillCaptions() {
  VSTEvents->FillCaptions();
  VSTAccountEvents->FillCaptions();
  pnlEventVideoDetails->FillCaptions();
  mnuConnectToPanel->setText(foundation::TranslateQ(987, "Connect account"));
  mnuPlayRecordedVideo->setText(foundation::TranslateQ(1841, "Play Recorded Video"));
  mnuStartVideoLiveStreaming->setText(foundation::TranslateQ(1855, "Start Live Streaming"));
  mnuOpenVideoFileLocation->setText(foundation::TranslateQ(1844, "Open File Location"));
  btnRefreshEventSort->setToolTip(foundation::TranslateQ(2158, "Refresh - sort events"));
  UpdateAutoScrollHint();
}

void TEventLists::UpdateAutoScrollHint() {
  btnAutoScrollEvents->setToolTip(foundation::TranslateQ(2160, "Auto-scroll events") + " " +
                                  (btnAutoScrollEvents->isChecked() ? foundation::TranslateQ(1337, "ON") : foundation::TranslateQ(1338, "OFF")));
}

// Adds the row on top without losing the user's place: a focused row is selected again and
// centred, so it does not drift down as events arrive. With no focused row the list follows the
// newest event, but only while it has the keyboard focus. The focused node is read before the
// insertion.
void TEventLists::AddVstEvent(TEventTree* Tree, THVXReceiverEvent* Event) {
  if (!Tree || !Event) return;
  // No update bracket: the view gathers the repaints of one turn of the loop itself, while
  // closing a bracket would lay every row of a long list out again for each event.
  TVirtualNode* focused = Tree->FocusedNode();
  TVirtualNode* node = Tree->AddEventOnTop(Event);
  if (focused) {
    Tree->SetSelected(focused, true);
    Tree->scrollTo(Tree->IndexOf(focused), QAbstractItemView::PositionAtCenter);
  } else if (Tree->hasFocus()) {
    Tree->scrollTo(Tree->IndexOf(node));
  }
}

// Numbers, shows and saves an event by its kind. The counters hold the next number to give: the
// first account event gets 1 and leaves the counter at 2. The number is set before the row is
// added because the ID cell shows it. Internal events are saved only when they belong to an
// account (id above 0); other event types are ignored.
void TEventLists::NewEvent(THVXReceiverEvent* Event) {
  if (!Event) return;
  if (Event->EventType == receiver::etAccountEvent) {
    Event->EventVisualId = FAccountEventsCount++;
    AddVstEvent(VSTEvents, Event);
    receiver::GetEventLogger().SaveEvent(*Event);
  } else if (Event->EventType == receiver::etInternalEvent) {
    Event->EventVisualId = FInternalEventsCount++;
    AddVstEvent(VSTAccountEvents, Event);
    if (Event->EventAccountId > 0) receiver::GetEventLogger().SaveEvent(*Event);
  }
}

void TEventLists::EventStatusChanged(THVXReceiverEvent* Event) {
  if (!Event || Event->EventType != receiver::etAccountEvent) return;
  if (Event->IsOQ50PEvent) pnlEventVideoDetails->EventStatusChanged(Event);
  // The visible rows are painted again (the changed row among them when it is shown): asking
  // the view for one row's rectangle would first lay out every row of a long list.
  VSTEvents->viewport()->update();
}

// The panel and the hint let go of the event and node before the row is deleted, as both would
// otherwise keep pointers to something that is gone.
void TEventLists::RemoveRow(TEventTree* Tree, TVirtualNode* Node) {
  if (!Node) return;
  pnlEventVideoDetails->Forget(TEventTree::EventOf(Node));
  if (Node == FHintNode) HideHint();
  Tree->DeleteNode(Node);
}

void TEventLists::MaxEventCount(int32_t EventID) {
  // The event about to be freed is the data module's oldest. Its row is found by the object
  // itself: events whose row could not be stored all carry id 0, and a search by id alone
  // could take another event's row and leave this one pointing at a freed event.
  const THVXReceiverEvent* oldest = FDM.OldestEventWithId(EventID);
  // The list of the event's kind first (a full scan of the other list is avoided).
  const bool internalFirst = oldest && oldest->EventType == receiver::etInternalEvent;
  for (TEventTree* tree : {internalFirst ? VSTAccountEvents : VSTEvents, internalFirst ? VSTEvents : VSTAccountEvents}) {
    // When the data module names no oldest event for this id, the row is searched by id instead,
    // with the account list first. At most one row is removed per call.
    TVirtualNode* node = oldest ? tree->FindEventObject(oldest) : tree->FindEventFromLast(EventID);
    if (node) {
      RemoveRow(tree, node);
      return;
    }
  }
}

// The panel and the hint are emptied before the rows go, since they point at events and nodes of
// these lists. The numbering runs on; only Reload starts it again at 1.
void TEventLists::ClearLists() {
  pnlEventVideoDetails->ShowEvent(nullptr);
  HideHint();
  VSTEvents->Clear();
  VSTAccountEvents->Clear();
}

void TEventLists::Reload() {
  ClearLists();
  FAccountEventsCount = 1;
  FInternalEventsCount = 1;
  // Filling and sorting share one update bracket per list, so the rows are laid out once at the
  // end and not for each event.
  VSTEvents->BeginUpdate();
  VSTAccountEvents->BeginUpdate();
  FDM.ForEachListedEvent([this](THVXReceiverEvent& event) {
    if (event.EventType == receiver::etAccountEvent) {
      event.EventVisualId = FAccountEventsCount++;
      VSTEvents->AppendEvent(&event);
    } else if (event.EventType == receiver::etInternalEvent) {
      event.EventVisualId = FInternalEventsCount++;
      VSTAccountEvents->AppendEvent(&event);
    }
  });
  // Events are appended in the order the data module gives them, numbered upwards, and then sorted
  // downwards to match AddVstEvent, which puts new rows on top. Three account events get 1, 2, 3
  // and stand as 3, 2, 1; the next new one is 4.
  VSTEvents->SortTree(ecID, controls::TSortDirection::sdDescending);
  VSTAccountEvents->SortTree(icID, controls::TSortDirection::sdDescending);
  VSTEvents->EndUpdate();
  VSTAccountEvents->EndUpdate();
}

void TEventLists::EventsRestored(receiver::TBackupRestoreJob* Job) {
  if (!Job) return;
  // Only the id travels with the queued call. The job may be released before the call runs, so
  // OpenRestoredEventsTab looks it up again and does nothing when it is no longer found.
  const int32_t jobId = Job->JobId;
  // Message 0x2400: the tab opens once this notification has returned.
  QMetaObject::invokeMethod(this, [this, jobId] { OpenRestoredEventsTab(jobId); }, Qt::QueuedConnection);
}

void TEventLists::OpenRestoredEventsTab(int32_t JobId) {
  // The tab keeps the job alive while its rows point into it; closing it releases the job.
  receiver::TBackupRestoreJobPtr job = FDM.BackupMgrThread() ? FDM.BackupMgrThread()->JobList().GetJob(JobId) : nullptr;
  if (!job) return;
  auto* sheet = new QWidget(FPageControl);
  // The number in the name is taken from the tab count before this sheet is added: with just the
  // two fixed tabs present it is 1.
  sheet->setObjectName(QString("TabSheetRestoreEvents_%1").arg(FPageControl->count() - 1));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* restored = new TfrmRestoreEvents(sheet, JobId, &job->Events, job->ZipFileName);
  restored->AccountInfo = [this](int32_t AccountID) {
    std::string text;
    FDM.GetAccountInfo(AccountID, text);
    return text;
  };
  // The data module is captured directly, not through this object, so the release below does not
  // depend on the lists still existing when the restored window closes.
  receiver::TDMHalvionReceiver* dm = &FDM;
  // This callback holds a share of the job, which keeps the events behind the rows valid while the
  // tab is open. It removes the job from the data module first and then gives up its own share;
  // mutable is needed for that reset.
  restored->OnRemoveEventsRestoredTab = [dm, job](QObject*, int32_t Id) mutable {
    dm->DeleteRestoredEventJob(Id);
    job.reset();
  };
  layout->addWidget(restored);
  const foundation::TFormatSettings& fs = foundation::FormatSettings();
  const QString caption = foundation::TranslateQ(192, "Restored: ") +
                          QString::fromStdString(foundation::FormatDateTime(fs.ShortDateFormat, platform::Now()));
  FPageControl->addTab(sheet, caption);
  // Making the sheet current fires currentChanged, whose handler turns the close buttons on and
  // leaves only this tab's visible.
  FPageControl->setCurrentWidget(sheet);
}

// Runs for both lists, but only the events list drives the video panel; a null Node empties it.
void TEventLists::FocusChanged(TEventTree* Tree, TVirtualNode* Node) {
  if (Tree == VSTEvents) pnlEventVideoDetails->ShowEvent(TEventTree::EventOf(Node));
  if (Node && btnAutoScrollEvents->isChecked()) {
    // The user picked a row, so following new events stops. The signal is blocked because toggled
    // would enter SetAutoScrollEvents, and the tooltip is therefore refreshed by hand.
    const QSignalBlocker block(btnAutoScrollEvents);
    btnAutoScrollEvents->setChecked(false);
    UpdateAutoScrollHint();
  }
}

// Switching on clears focus and selection in both lists, since AddVstEvent follows new rows only
// when no row is focused. The focus callbacks this causes carry a null node, so FocusChanged does
// not switch the button off again. Switching off changes the tooltip only.
void TEventLists::SetAutoScrollEvents(bool Down) {
  if (Down) {
    for (TEventTree* tree : {VSTEvents, VSTAccountEvents}) {
      tree->SetFocusedNode(nullptr);
      tree->ClearSelection();
    }
    pnlEventVideoDetails->ShowEvent(nullptr);
  }
  UpdateAutoScrollHint();
}

// Leaves the current row of one list. Auto-scroll comes back on only if the other list has no
// focused row either, because switching it on would clear that row too.
void TEventLists::EscapePressed(TEventTree* Tree) {
  TEventTree* other = Tree == VSTEvents ? VSTAccountEvents : VSTEvents;
  Tree->SetFocusedNode(nullptr);
  Tree->ClearSelection();
  if (Tree == VSTEvents) pnlEventVideoDetails->ShowEvent(nullptr);
  if (!other->FocusedNode()) btnAutoScrollEvents->setChecked(true);
}

void TEventLists::RefreshEventSort() {
  VSTEvents->SortOnHeader();
  VSTAccountEvents->SortOnHeader();
}

// The separator is switched together with the three video items, so no stray line remains under
// the connect item.
void TEventLists::ShowVideoItems(bool Visible) {
  for (QAction* item : {mnuVideoSeparator, mnuPlayRecordedVideo, mnuStartVideoLiveStreaming, mnuOpenVideoFileLocation})
    item->setVisible(Visible);
}

void TEventLists::UpdatePopupMenu() {
  HideHint();
  const TEventPopupState state = EventPopupState(FDM, SelectedEvent(), VSTEvents->SelectedCount());
  if (VSTEvents->SelectedCount() == 1) ShowVideoItems(state.VideoItems);
  mnuConnectToPanel->setVisible(state.ConnectToPanel);
}

// The single way to connect for the menu and the double click: the window's own routine when one
// is set, else the monitoring account is connected directly.
void TEventLists::Connect(receiver::THVXReceiverAccount* Account, bool ConnectNow) {
  if (OnConnectAccount)
    OnConnectAccount(Account, ConnectNow);
  else
    ConnectMonitoringAccount(FDM, Account, ConnectNow);
}

void TEventLists::ConnectSelectedEvent() {
  if (const THVXReceiverEvent* event = SelectedEvent()) Connect(FDM.GetAccount(event->EventAccountId), true);
}

// Needs exactly one selected row, a known account and an operator allowed to connect it. An
// account already connected is passed on with the connect flag false and no question; otherwise
// the user is asked first. The menu command goes without this question.
void TEventLists::EventDoubleClicked() {
  if (VSTEvents->SelectedCount() != 1) return;
  const THVXReceiverEvent* event = SelectedEvent();
  receiver::THVXReceiverAccount* account = event ? FDM.GetAccount(event->EventAccountId) : nullptr;
  bool connected = false;
  if (!account || !FDM.CurrentOperatorCanConnectAccount(account, connected)) return;
  if (connected) {
    Connect(account, false);
    return;
  }
  std::string question = TranslateConst(986, "Do you want to connnect to the account [%s]?");
  // Only the first four characters of the account text go into the question: "123456" is asked
  // about as [1234], and a shorter text appears whole. A translation without %s is shown
  // unchanged.
  const size_t at = question.find("%s");
  if (at != std::string::npos) question.replace(at, 2, account->AccountNoText().substr(0, 4));
  if (Confirm && Confirm(question)) Connect(account, true);
}

// Gives the account text only when the point lies on the icon inside the account column. Elsewhere
// the result is empty, which ShowHint takes as the sign to hide.
QString TEventLists::AccountHint(int X, int Y) const {
  const controls::THitInfo hit = VSTEvents->GetHitTestInfoAt(QPoint(X, Y));
  const THVXReceiverEvent* event = TEventTree::EventOf(hit.HitNode);
  if (!event || hit.HitColumn != ecAccountNo) return {};
  if (!InAccountIcon(VSTEvents->GetDisplayRect(hit.HitNode, hit.HitColumn), X)) return {};
  std::string text;
  FDM.GetAccountInfo(event->EventAccountId, text);
  return QString::fromStdString(text);
}

// Resets text, node and column together with the window. ShowHint compares against them, so a
// leftover value could make it believe a hint is still up.
void TEventLists::HideHint() {
  TimerHintManager.stop();
  FActiveHint.clear();
  if (FHintWindow) FHintWindow->ReleaseHandle();
  FHintNode = nullptr;
  FHintColumn = -1;
}

void TEventLists::ShowHint(const QPoint& Pos) {
  if (!VSTEvents->hasFocus()) return;
  const controls::THitInfo hit = VSTEvents->GetHitTestInfoAt(Pos);
  if (!hit.HitNode || !TEventTree::EventOf(hit.HitNode)) {
    HideHint();
    return;
  }
  const QString hint = AccountHint(Pos.x(), Pos.y());
  if (hint.trimmed().isEmpty()) {
    HideHint();
    return;
  }
  const QPoint global = VSTEvents->viewport()->mapToGlobal(Pos);
  // Same text, cell and row: the hint stands as it is, and rebuilding it on every mouse move would
  // make it flicker.
  if (hint == FActiveHint && hit.HitColumn == FHintColumn && hit.HitNode == FHintNode) return;
  // The pointer went to another row with the same text, such as the next event of one account. The
  // window stays while the pointer is near it: opened at x 400, its left edge is 416, so it stays
  // from x 350 up to its right edge. Only the node is updated, so that RemoveRow hides the hint
  // for the row now under the pointer.
  if (hit.HitColumn == FHintColumn && hint == FActiveHint &&
      global.x() >= FHintRect.left() - kHintOffset - kHintStayLeft && global.x() < FHintRect.right()) {
    FHintNode = hit.HitNode;
    return;
  }
  TimerHintManager.stop();
  FHintWindow->ReleaseHandle();
  FHintColumn = hit.HitColumn;
  QRect r = FHintWindow->CalcHintRect(kHintMaxWidth, hint);
  r.moveTopLeft(global + QPoint(kHintOffset, kHintOffset));
  FHintWindow->ActivateHint(r, hint);
  FHintRect = r;
  FActiveHint = hint;
  FHintNode = hit.HitNode;
  TimerHintManager.start();
}

// Escape is consumed here so that neither the tree nor the window acts on it as well; the other
// events are only observed and go on to their widget. A tree that is gone is null in the loop and
// matches no watched object.
bool TEventLists::eventFilter(QObject* Watched, QEvent* Event) {
  for (TEventTree* tree : {VSTEvents, VSTAccountEvents}) {
    if (Watched == tree && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
      EscapePressed(tree);
      return true;
    }
    // The internal list drops its row when it loses the focus. A row left focused there would hold
    // its scroll position and keep Escape in the events list from switching auto-scroll on.
    if (Watched == tree && Event->type() == QEvent::FocusOut && tree == VSTAccountEvents) {
      tree->SetFocusedNode(nullptr);
      tree->ClearSelection();
    }
  }
  if (VSTEvents && Watched == VSTEvents->viewport()) {
    if (Event->type() == QEvent::MouseMove) ShowHint(static_cast<QMouseEvent*>(Event)->pos());
    // A click that leaves nothing selected need not change the focused row, so FocusChanged may
    // not run; the panel is emptied here instead.
    if (Event->type() == QEvent::MouseButtonRelease && VSTEvents->SelectedCount() == 0)
      pnlEventVideoDetails->ShowEvent(nullptr);
    if (Event->type() == QEvent::Leave) HideHint();
  }
  return QObject::eventFilter(Watched, Event);
}

}  // namespace forms
