// The panel-event tables and the re-insertion of waiting events in the data module's slots:
// the tables made at start step 10 (reachable through DM.PanelEventTables), their code pages
// reset at step 15, a purged panel's table closed before it is dropped, and the re-insertion
// thread, which the module owns and joins at the stop before the driver is freed.
#pragma once

namespace receiver {

class TDMHalvionReceiver;

void ConnectPanelEventTables(TDMHalvionReceiver& DM);

}  // namespace receiver
