// The simulated Quillor panel's clock: the time message sets it and is answered with it.
#include "netmsg/pid0004_control_messages.h"
#include "tools/peers/quillor_panel_sim.h"

namespace peers {

bool QuillorPanelSim::AmendClockLocked(netmsg::TNXCustomMessage& answer) {
  auto* time = dynamic_cast<netmsg::TNXPID0004_SetPanelTimeMessage*>(&answer);
  if (!time) return false;
  clock_ = {time->Year, time->Month, time->Day, time->Hour, time->Minute};
  const PanelClock& reply = clockReply_ ? *clockReply_ : clock_;
  time->Year = reply.year;
  time->Month = reply.month;
  time->Day = reply.day;
  time->Hour = reply.hour;
  time->Minute = reply.minute;
  return true;
}

void QuillorPanelSim::SetClockReply(std::optional<PanelClock> reply) {
  std::lock_guard guard(lock_);
  clockReply_ = reply;
}

QuillorPanelSim::PanelClock QuillorPanelSim::Clock() const {
  std::lock_guard guard(lock_);
  return clock_;
}

}  // namespace peers
