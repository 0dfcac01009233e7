// TfrmRestoreEvents: the events of a restored events archive, read-only, on a tab of the
// main window: account events above, internal events below, the archive's name and the
// number of events in a header. The events belong to the restore job; the rows point at
// them. When the window goes, its rows go first, then OnRemoveEventsRestoredTab lets the
// main window release the job (and with it the events).
#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace receiver {
class THVXReceiverEventList;
}

class QLabel;
class QSplitter;

namespace forms {

class TEventTree;

class TfrmRestoreEvents : public QWidget {
  Q_OBJECT
 public:
  TfrmRestoreEvents(QWidget* Owner, int32_t JobId, receiver::THVXReceiverEventList* ReceiverEventList,
                    const std::string& EventsFileName);
  ~TfrmRestoreEvents() override;

  using TOnRemoveEventsRestoredTab = std::function<void(QObject* Sender, int32_t JobId)>;
  TOnRemoveEventsRestoredTab OnRemoveEventsRestoredTab;
  int32_t JobId() const { return FJobId; }
  // The account information of the hint (the data module's GetAccountInfo).
  std::function<std::string(int32_t AccountID)> AccountInfo;
  // The account hint of a cell (column 2, over the account icon at x, viewport coordinates).
  QString AccountHint(TEventTree* Tree, int X, int Y) const;

  TEventTree* VSTRestoredEvents = nullptr;
  TEventTree* VSTRestoredAccountEvents = nullptr;
  QSplitter* EventSplitter = nullptr;
  QWidget* pnlEventsInfo = nullptr;
  QLabel* lblEventsCount = nullptr;
  QLabel* lblEventsFileName = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillLists(receiver::THVXReceiverEventList* List);

  std::string FEventsFileName;
  int32_t FJobId = 0;
  int32_t FAccountEventsCount = 1;
  int32_t FInternalEventsCount = 1;
};

}  // namespace forms
