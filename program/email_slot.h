// The e-mail manager in the data module's slots: created at start step 21 with the data
// module's settings, freed at the stop (its sending runs cancelled and joined).
#pragma once

#include "receiver/datamodule/send_email_manager.h"

namespace receiver {
class TDMHalvionReceiver;
}

namespace program {

// Window: the "Send Email" window of the window build; empty without windows.
void ConnectEmailManager(receiver::TDMHalvionReceiver& DM, receiver::TSendEmailWindow Window = {});

}  // namespace program
