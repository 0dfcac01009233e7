// The main window's event lists: account events (VSTEvents) in the events tab beside the
// video-verification panel, internal events (VSTAccountEvents) in the bottom pane, and the
// tabs of restored events archives. Rows point at the data module's buffered events and
// never own them: a row leaves before the data module frees its event (OnMaxEventCount names
// it first, OnClearVSTEvents comes before the list is emptied).
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "forms/event_lists/event_tree.h"
#include "forms/event_lists/video_panel.h"

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;

namespace controls {
class THalvionHintWindow;
}

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverAccount;
class TBackupRestoreJob;
class THVXReceiverEventList;
class THVXReceiverEvent;
}  // namespace receiver

namespace forms {

class TfrmRestoreEvents;

class TEventLists : public QObject {
  Q_OBJECT
 public:
  // EventsTab receives the events list and the video panel, InternalPane the internal list
  // (at its top); restored tabs are added to PageControl.
  TEventLists(receiver::TDMHalvionReceiver& DM, QWidget* EventsTab, QWidget* InternalPane, QTabWidget* PageControl);
  ~TEventLists() override;

  // The data module's events.
  void NewEvent(receiver::THVXReceiverEvent* Event);
  void EventStatusChanged(receiver::THVXReceiverEvent* Event);
  void MaxEventCount(int32_t EventID);
  void ClearLists();
  void EventsRestored(receiver::TBackupRestoreJob* Job);
  // Both lists again from the data module's list (language load).
  void Reload();
  // Message 0x2400: the restored tab of that job.
  void OpenRestoredEventsTab(int32_t JobId);
  void FillCaptions();

  // Commands.
  void UpdatePopupMenu();                     // popupmenu_Events opening
  void EventDoubleClicked();                  // double click on VSTEvents
  void ConnectSelectedEvent();                // mnuConnectToPanel
  void RefreshEventSort();                    // btnRefreshEventSort
  void SetAutoScrollEvents(bool Down);        // btnAutoScrollEvents
  void EscapePressed(TEventTree* Tree);       // Escape in either list
  QString AccountHint(int X, int Y) const;    // the hint text at that viewport point

  int32_t AccountEventsCount() const { return FAccountEventsCount; }
  int32_t InternalEventsCount() const { return FInternalEventsCount; }
  receiver::THVXReceiverEvent* SelectedEvent() const { return VSTEvents->FirstSelectedEvent(); }

  // The video player's commands, taking the event (empty: nothing); the panel's buttons and
  // the menu items both call them.
  std::function<void(receiver::THVXReceiverEvent*)> OnPlayVideo;
  std::function<void(receiver::THVXReceiverEvent*)> OnStartLiveStreaming;
  std::function<void(receiver::THVXReceiverEvent*)> OnOpenFileLocation;
  // The window's connect routine (account, connect flag); empty: the monitoring window is
  // set up and connected directly, a refusal unannounced.
  std::function<void(receiver::THVXReceiverAccount* Account, bool Connect)> OnConnectAccount;
  // The double click's question (AppMessageDlg with caption "HRVS-7"); replaceable for tests.
  std::function<bool(const std::string& Question)> Confirm;

  TEventTree* VSTEvents = nullptr;
  TEventTree* VSTAccountEvents = nullptr;
  TVideoVerificationPanel* pnlEventVideoDetails = nullptr;
  QToolButton* btnAutoScrollEvents = nullptr;
  QToolButton* btnRefreshEventSort = nullptr;
  QMenu* popupmenu_Events = nullptr;
  QAction* mnuConnectToPanel = nullptr;
  QAction* mnuVideoSeparator = nullptr;
  QAction* mnuPlayRecordedVideo = nullptr;
  QAction* mnuStartVideoLiveStreaming = nullptr;
  QAction* mnuOpenVideoFileLocation = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SetupTree(TEventTree& Tree);
  void AddVstEvent(TEventTree* Tree, receiver::THVXReceiverEvent* Event);
  void RemoveRow(TEventTree* Tree, controls::TVirtualNode* Node);
  void FocusChanged(TEventTree* Tree, controls::TVirtualNode* Node);
  void Connect(receiver::THVXReceiverAccount* Account, bool ConnectNow);
  void ShowVideoItems(bool Visible);
  void ShowHint(const QPoint& Pos);
  void HideHint();
  void UpdateAutoScrollHint();

  // Cleared when this object goes: the trees' and the panel's callbacks look at it first, as
  // they may run while the window's widgets are torn down in any order.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  receiver::TDMHalvionReceiver& FDM;
  QTabWidget* FPageControl;
  int32_t FAccountEventsCount = 1;
  int32_t FInternalEventsCount = 1;
  // The account hint shown now.
  QPointer<controls::THalvionHintWindow> FHintWindow;  // a child of VSTEvents
  controls::TVirtualNode* FHintNode = nullptr;
  int FHintColumn = -1;
  QString FActiveHint;
  QRect FHintRect;
  QTimer TimerHintManager;
};

}  // namespace forms
