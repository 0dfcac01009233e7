// The per-account CSV event log in the data module's slots: started from the settings with
// the account lookup registered, freed at the stop. Nothing when the program is built
// without the event log.
#pragma once

namespace receiver {
class TDMHalvionReceiver;
}

namespace program {

void ConnectEventLogger(receiver::TDMHalvionReceiver& DM);

}  // namespace program
