/*
 * Fills the data module's slots with lambdas that share one pair of objects, the panel tables and
 * the re-insertion. The start slot builds both; the slots for code pages, re-insertion and closing
 * a table test for null, so they do nothing before the start slot has run or after the free slot.
 */
#include "receiver/datamodule/panel_event_slots.h"

#include <memory>
#include <string>

#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/panel_event_tables.h"
#include "receiver/datamodule/reinsertion_thread.h"

namespace receiver {

namespace {

struct TPanelEventParts {
  std::unique_ptr<TPanelEventTables> Tables;
  std::unique_ptr<TEventReinsertionThread> Reinsertion;
};

}  // namespace

void ConnectPanelEventTables(TDMHalvionReceiver& DM) {
  // Each lambda that captures this pointer keeps the pair alive, so it outlives this function.
  auto parts = std::make_shared<TPanelEventParts>();
  TDMHalvionReceiver* module = &DM;
  DM.Slots.StartPanelEventTables = [parts](TDMHalvionReceiver& Module) {
    TDMHalvionReceiver* owner = &Module;
    // The connection is fetched through the module at each use, so a database opened or closed
    // later is noticed.
    parts->Tables = std::make_unique<TPanelEventTables>([owner]() -> TSQLiteConnection* {
      TReceiverDatabase* database = owner->ReceiverDatabase();
      return database && database->IsOpen() ? &database->Connection() : nullptr;
    });
    Module.PanelEventTables = parts->Tables.get();
    parts->Reinsertion = std::make_unique<TEventReinsertionThread>(
        [owner] {
          const THVXReceiverEventList* list = owner->HVXReceiverEventList();
          return list ? CopyUndeliveredEvents(*list) : TReinsertionEvents();
        },
        ReinsertIntoDriver([owner] { return owner->HVXReceiverEventList(); }, [owner](const TReportingEventWithStatus& Event) {
          if (owner->Driver().ReinsertEvent) owner->Driver().ReinsertEvent(&Event);
        }));
  };
  DM.Slots.ResetEventCodePages = [parts](TDMHalvionReceiver&) {
    if (parts->Tables) parts->Tables->CodePages.Reset(0);
  };
  DM.Slots.ReinsertCMSDownEvents = [parts](TDMHalvionReceiver&) {
    if (parts->Reinsertion) parts->Reinsertion->ReinsertCMSDownEvents();
  };
  DM.Slots.ClosePanelEventTable = [parts](TDMHalvionReceiver&, const std::string& TableName) {
    return parts->Tables && parts->Tables->ClosePanelEventTable(TableName);
  };
  // Before the driver is freed: the thread hands events to it.
  DM.Slots.FreePanelEventTables = [parts, module] {
    // The thread is joined first because its callbacks use the module's event list and driver; the
    // module's raw pointer is cleared before the tables it points to are destroyed.
    if (parts->Reinsertion) parts->Reinsertion->Stop();
    parts->Reinsertion.reset();
    module->PanelEventTables = nullptr;
    parts->Tables.reset();
  };
}

}  // namespace receiver
