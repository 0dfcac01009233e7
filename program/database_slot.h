// The receiver database in the data module's slots: opened at start (the start stops with
// text 163 when it cannot be), operators (the administrator made on a first start),
// profiles, accounts and the newest events loaded into the lists
// and the driver, closed as the stop's last step. Nothing when the program is built without
// the database.
#pragma once

namespace receiver {
class TDMHalvionReceiver;
}

namespace program {

void ConnectDatabase(receiver::TDMHalvionReceiver& DM);

}  // namespace program
