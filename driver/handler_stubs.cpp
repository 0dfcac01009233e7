// Entries of the reporting frames (PID 0011) and SMS frames.
#include "driver/driver_log.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/event_reporting.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"

int32_t TNRX840::HandlePID0011Message(netmsg::TNXCustomMessage& msg, int32_t managerID,
                                      const std::string& senderPhone) {
  fReportingFramesReceived.fetch_add(1, std::memory_order_relaxed);
  // The observer sees the frame before it is handled. While one is set, HandleHVNETMessage builds
  // a message for each panel frame and comes through here, instead of handling the fields where
  // they were taken.
  if (fReportingFrameObserver) fReportingFrameObserver(msg, managerID);
  return ipr::HandlePID0011Message(*this, msg, managerID, senderPhone);
}

int32_t TNRX840::HandleSMSFrame(netmsg::TNXCustomMessage& msg, int32_t managerID) {
  return ipr::HandleSMSFrame(*this, msg, managerID);
}
