#include "program/email_slot.h"

#include <memory>
#include <utility>

#include "receiver/datamodule/data_module.h"

namespace program {

void ConnectEmailManager(receiver::TDMHalvionReceiver& DM, receiver::TSendEmailWindow Window) {
  DM.Slots.StartEmailManager = [Window = std::move(Window)](receiver::TDMHalvionReceiver& Module) {
    Module.SetSendEmailManager(
        std::make_unique<receiver::TSendEmailManager>(Module.MainThread(), Module.HVXReceiverSettings(), Window));
  };
  // After hand-overs are refused, before the settings are freed: the runs work on their
  // own copies, and freeing the manager joins them.
  receiver::TDMHalvionReceiver* owner = &DM;
  DM.Slots.StopEmailManager = [owner] { owner->SetSendEmailManager(nullptr); };
}

}  // namespace program
