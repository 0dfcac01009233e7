// Handlers of the driver whose work is not in place yet: reporting frames (PID 0011), SMS
// frames, central-station requests, the automation software's answers and receiver events.
// Each writes one line and drops what it was given, so that the
// dispatch around them runs as it will once they exist. Each is replaced by its own unit.
#include "driver/driver_log.h"
#include "driver/exports/nrx840_defs.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"

int32_t TNRX840::HandlePID0011Message(netmsg::TNXCustomMessage& msg, int32_t managerID,
                                      const std::string& senderPhone) {
  fReportingFramesReceived.fetch_add(1, std::memory_order_relaxed);
  if (fReportingFrameObserver) fReportingFrameObserver(msg, managerID);
  return ipr::HandlePID0011Message(*this, msg, managerID, senderPhone);
}

int32_t TNRX840::HandleSMSFrame(netmsg::TNXCustomMessage& msg, int32_t managerID) {
  return ipr::HandleSMSFrame(*this, msg, managerID);
}

int32_t TNRX840::HandleOutputAnswerBytes(netmsg::TNXCustomMessage& msg) {
  uint32_t size = 0;
  if (const auto* raw = dynamic_cast<const netmsg::TNXStreamMessage*>(&msg))
    size = static_cast<uint32_t>(raw->Data.Size());
  DriverLogFormat(kLogLevelInfo, "HandleOutputAnswerBytes: %u bytes dropped", size);
  return HVNET_E_FAIL;
}

void TNRX840::HandleOutputAnswer() {}

int32_t TNRX840::InsertReceiverTrouble(int32_t id, int32_t operatorID, const uint8_t*) {
  DriverLogFormat(kLogLevelInfo, "InsertReceiverTrouble: receiver event %d (operator %d) dropped",
                  id, operatorID);
  return HVNET_E_FAIL;
}

void TNRX840::InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress) {
  InsertReceiverTrouble(EventId, OperatorID, MACAddress);
}

