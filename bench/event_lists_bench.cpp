// The main window's event lists (offscreen) over 50,000 buffered events, one in ten
// internal: the reload (time and peak memory), sustained new events at a full buffer (the
// oldest row removed, the event added on top, the status-bar count, one status change in
// ten, a repaint every 20 ms of work) as events per second the main thread keeps up with,
// and a sort on the date column. Ceilings in the same run: the same cells formatted in a
// plain loop, and the data module's list insert and delete alone.
//   bench/event_lists_bench [events]   (default 50000)
#include <sys/resource.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "forms/event_lists/event_list_texts.h"
#include "forms/event_lists/event_lists.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/records/receiver_event_objects.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steady clock, so the figure cannot be skewed by a change of the system time during the run.
double MsSince(Clock::time_point Start) { return std::chrono::duration<double, std::milli>(Clock::now() - Start).count(); }

// The process's resident high-water mark, MiB.
double PeakResidentMiB() {
  // Linux gives ru_maxrss in KiB, hence the division by 1024. The mark never falls during the
  // process's life, so a step's cost can only be read as the rise between two calls.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every field follows from i, so two runs with the same count build the same events. For i = 9 the
// event is internal, with EventId 10; for i = 10 it is an account event with EventFormatID 1 and
// code "BA", since 10 % 7 is 3.
std::unique_ptr<receiver::THVXReceiverEvent> BenchEvent(int i) {
  auto e = std::make_unique<receiver::THVXReceiverEvent>();
  const bool internal = i % 10 == 9;
  e->EventType = internal ? receiver::etInternalEvent : receiver::etAccountEvent;
  e->EventId = i + 1;
  e->EventAccountId = i % 500;
  e->EventFormatID = i % 7 == 3 ? 1 : 0;
  // The date counts in days, so consecutive events lie one second apart and the date order equals
  // the id order.
  e->EventDateTime = 46000.0 + i / 86400.0;
  foundation::TMemoryStream raw(std::string("\x12\x34\x18\x11\x31\x01\x01\x50", 8));
  e->SetEventRawData(&raw);
  char account[8];
  // The remainder is at most 9998, so the text is always four digits and fits the buffer; i = 9999
  // starts again at "0000".
  std::snprintf(account, sizeof account, "%04d", i % 9999);
  e->EventRecord.EventAccountNo = account;
  e->EventRecord.EventId = i % 2 ? "1" : "3";
  e->EventRecord.EventCode = e->EventFormatID == 1 ? "BA" : "131";
  e->EventRecord.GroupID = "01";
  e->EventRecord.ZoneUser = "015";
  e->ReceivedFrom = "IP";
  e->EventStatus = tesQueued;
  e->TroubleID = internal ? 4105 : 0;
  e->OperatorName = internal ? "oper" : "";
  return e;
}

void Run(int count) {
  platform::MainLoop loop;
  receiver::TLoopMainThread main(loop);
  receiver::TDMHalvionReceiver dm(main, quiet_driver::QuietDriver());
  if (dm.DataModuleCreate() != 0) return;
  dm.HVXReceiverSettings()->BufferEventsMaxCount = count;
  receiver::THVXReceiverEventList& list = *dm.HVXReceiverEventList();
  // Filled in rising id order, which makes index 0 the oldest event; the sustained loop relies on
  // this.
  for (int i = 0; i < count; ++i) list.Add(BenchEvent(i));

  QWidget window;
  auto* tabs = new QTabWidget(&window);
  auto* events = new QWidget(tabs);
  new QVBoxLayout(events);
  tabs->addTab(events, "Events");
  tabs->addTab(new QWidget(tabs), "Accounts");
  auto* pane = new QWidget(&window);
  new QVBoxLayout(pane);
  auto* statusCount = new QLabel(pane);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(tabs, 3);
  layout->addWidget(pane, 1);
  // Declared after dm and window, so it is destroyed before both of them.
  forms::TEventLists lists(dm, events, pane, tabs);
  window.resize(1280, 900);
  window.show();
  // Showing the empty window is handled here, before the memory baseline and the clock, so that it
  // does not count towards the reload.
  QCoreApplication::processEvents();
  std::printf("event_lists_bench: %d buffered events, one in ten internal\n", count);

  const double peakBefore = PeakResidentMiB();
  auto start = Clock::now();
  lists.Reload();
  QCoreApplication::processEvents();
  const double reloadMs = MsSince(start);
  // Zero when the reload stays below a peak the process had already reached.
  const double reloadPeak = PeakResidentMiB() - peakBefore;
  std::printf("  reload (both lists, sorted, first paint)   %10.1f ms   +%.1f MiB peak\n", reloadMs, reloadPeak);

  start = Clock::now();
  lists.VSTEvents->DoHeaderClick({forms::ecDateTime, Qt::LeftButton, Qt::NoModifier, 2, 2});
  QCoreApplication::processEvents();
  std::printf("  sort on column 1 (date)                    %10.1f ms\n", MsSince(start));
  // Untimed: puts the newest id on top again, so the sustained part does not run in the order the
  // header click left.
  lists.VSTEvents->SortTree(forms::ecID, controls::TSortDirection::sdDescending);

  // Sustained: the data module's steps at a full buffer with the lists' handlers between.
  const int added = 5000;
  double listMs = 0, maxMs = 0, newMs = 0, statusMs = 0, paintMs = 0;
  auto frame = Clock::now();
  const auto sustained = Clock::now();
  for (int i = 0; i < added; ++i) {
    auto t = Clock::now();
    receiver::THVXReceiverEvent* oldest = list.Item(0);
    // The lists are told while the event is still in the buffer; after Delete(0) the pointer must
    // not be used.
    lists.MaxEventCount(oldest->EventId);
    maxMs += MsSince(t);
    t = Clock::now();
    list.Delete(0);
    // Ids carry on from the initial fill: with 50,000 events the first new one gets 50001.
    // Building the event falls within the list time, as it does in the ceiling below, so the two
    // figures compare.
    auto fresh = BenchEvent(count + i);
    // Taken before the move, which leaves the unique_ptr empty.
    receiver::THVXReceiverEvent* event = fresh.get();
    list.Add(std::move(fresh));
    listMs += MsSince(t);
    t = Clock::now();
    lists.NewEvent(event);
    if (i % 10 == 0) {
      // The offset runs through 0, 10, 20, 30 and 40 back from the newest event. With 50,000
      // listed, i = 30 changes index 49969.
      receiver::THVXReceiverEvent* changed = list.Item(list.Count() - 1 - (i % 50));
      changed->EventStatus = tesACKed;
      lists.EventStatusChanged(changed);
    }
    newMs += MsSince(t);
    t = Clock::now();
    statusCount->setText(QString::number(list.Count()) + " / " + QString::number(count) + " Events");
    statusMs += MsSince(t);
    if (MsSince(frame) >= 20) {
      t = Clock::now();
      QCoreApplication::processEvents();
      paintMs += MsSince(t);
      // Restarted after the repaint, so the 20 ms cover only the work between repaints.
      frame = Clock::now();
    }
  }
  const double totalMs = MsSince(sustained);
  std::printf("  sustained new events at a full buffer      %10.0f events/s (%d events in %.0f ms)\n",
              added * 1000.0 / totalMs, added, totalMs);
  // Milliseconds over the whole run become microseconds per event: 250 ms over 5,000 events is 50
  // us.
  std::printf("    oldest row removed (MaxEventCount)       %10.1f us/event\n", maxMs * 1000 / added);
  std::printf("    new row on top + status changes          %10.1f us/event\n", newMs * 1000 / added);
  std::printf("    status-bar count                         %10.1f us/event\n", statusMs * 1000 / added);
  std::printf("    repaints (every 20 ms)                   %10.1f us/event\n", paintMs * 1000 / added);
  std::printf("    data module list delete + add            %10.1f us/event\n", listMs * 1000 / added);

  // Ceilings.
  start = Clock::now();
  // The sum is printed, which keeps the compiler from dropping the formatting as unused.
  size_t chars = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const receiver::THVXReceiverEvent& e = *list.Item(i);
    if (e.EventType == receiver::etAccountEvent)
      for (int c = 0; c < forms::ecEventColumnCount; ++c) chars += forms::AccountEventCellText(e, c).size();
    else
      for (int c = 0; c < forms::icInternalColumnCount; ++c) chars += forms::InternalEventCellText(e, c, false).size();
  }
  std::printf("  ceiling: every cell formatted in a loop    %10.1f ms (%zu characters)\n", MsSince(start), chars);
  // A list of its own, filled before the clock starts and with no window lists told of its
  // changes, so only delete and add are measured.
  receiver::THVXReceiverEventList alone;
  for (int i = 0; i < count; ++i) alone.Add(BenchEvent(i));
  start = Clock::now();
  for (int i = 0; i < added; ++i) {
    alone.Delete(0);
    alone.Add(BenchEvent(count + i));
  }
  std::printf("  ceiling: list delete + add alone           %10.1f us/event\n", MsSince(start) * 1000 / added);
  window.hide();
  // The lists are emptied while the data module they were built on is still up.
  lists.ClearLists();
  dm.DataModuleDestroy();
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the QApplication, which picks its platform plugin when constructed. A value
  // already in the environment wins, so the bench can also run on a real display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  Run(argc > 1 ? std::atoi(argv[1]) : 50000);
  return 0;
}
