// The receiver's handlers of the central station's panel requests (the driver's thread
// messages 1326 to 1332, 1334 and 1337): connect and disconnect, area, zone, output and door
// commands, reading and writing panel information, and panel users. The receiver answers
// them through its single monitoring window (TMonitoringWindows::MonitoringInterface); without
// one every request but connect answers 0x82002A0E, and connect finds none to make either.
//
// Every request must come from the operator the driver holds the session for (else
// 0x82002A02); that operator is looked up afresh for each request: present, enabled and
// allowed to monitor the account, else 0x82002A06.
//
// Answers that wait for the panel come later from the window's tasks, through the three
// deferred senders (set into TMonitoringWindows::Replies while this object lives). Such a
// second reply goes out only while the operator who asked still holds the session and the
// data module runs; the driver sends a reply to whoever holds the channel at that moment, and
// a panel-user read carries user codes. Otherwise it is dropped with a log line.
#pragma once

#include <cstdint>
#include <string>

#include "receiver/cms/cms_host_records.h"

namespace receiver {

class TDMHalvionReceiver;
class THVXReceiverAccount;
class IMonitoringWindow;
class TCMSxml;

// The driver's exports of the panel requests.
struct TCMSPanelRequestCalls {
  TCMSGetFn<TCMSConnectRequestRecord> GetConnect = nullptr;
  TCMSGetFn<TCMSDisconnectRequestRecord> GetDisconnect = nullptr;
  TCMSGetFn<TCMSAreaCommandRequestRecord> GetArea = nullptr;
  TCMSGetFn<TCMSZoneCommandRequestRecord> GetZone = nullptr;
  TCMSGetFn<TCMSPGMCommandRequestRecord> GetPGM = nullptr;
  TCMSGetFn<TCMSDoorCommandRequestRecord> GetDoor = nullptr;
  TCMSGetFn<TCMSReadPanelInfoCommandRequestRecord> GetReadPanelInfo = nullptr;
  TCMSGetFn<TCMSWritePanelInfoCommandRequestRecord> GetWritePanelInfo = nullptr;
  TCMSGetFn<TCMSPanelUserRequestRecord> GetPanelUser = nullptr;
  TCMSSendFn<TCMSConnectRequestReplyRecord> SendConnect = nullptr;
  TCMSSendFn<TCMSDisconnectRequestReplyRecord> SendDisconnect = nullptr;
  TCMSSendFn<TCMSAreaCommandRequestReplyRecord> SendArea = nullptr;
  TCMSSendFn<TCMSZoneCommandRequestReplyRecord> SendZone = nullptr;
  TCMSSendFn<TCMSPGMCommandRequestReplyRecord> SendPGM = nullptr;
  TCMSSendFn<TCMSDoorCommandRequestReplyRecord> SendDoor = nullptr;
  TCMSSendFn<TCMSReadPanelInfoCommandRequestReplyRecord> SendReadPanelInfo = nullptr;
  TCMSSendFn<TCMSWritePanelInfoCommandRequestReplyRecord> SendWritePanelInfo = nullptr;
  TCMSSendFn<TCMSPanelUserRequestReplyRecord> SendPanelUser = nullptr;
};

// The exports of the linked libHVNET.so.
TCMSPanelRequestCalls LinkedCMSPanelRequestCalls();

class TCMSPanelRequests {
 public:
  TCMSPanelRequests(TDMHalvionReceiver& DM, const TCMSPanelRequestCalls& Calls);
  ~TCMSPanelRequests();  // the deferred senders are taken back
  TCMSPanelRequests(const TCMSPanelRequests&) = delete;
  TCMSPanelRequests& operator=(const TCMSPanelRequests&) = delete;

  // One driver message; true when it was a panel request. A request text that cannot be
  // read is answered 0x82002A00 with an empty document.
  bool Handle(uint32_t Message, uint32_t MsgNumber);

  // 0x02002A00 and the window, or the failure code (Window null).
  int32_t CMSCheckMonitoringAccess(int32_t OperatorID, uint32_t AccountNo, IMonitoringWindow*& Window) const;

  // The deferred senders (main thread).
  void CMSPanelConnectReply(int32_t OperatorID, uint32_t AccountNo, const TCMSxml* Data, int32_t ResultCode);
  void CMSReadPanelRecordTypeReply(int32_t OperatorID, uint32_t AccountNo, uint32_t RecordType, const TCMSxml* Data);
  void CMSSendPanelUserCommandReply(int32_t OperatorID, uint32_t AccountNo, uint8_t SubCommand, const TCMSxml* Data,
                                    int32_t ResultCode);

 private:
  void Connect(uint32_t MsgNumber);
  void Disconnect(uint32_t MsgNumber);
  void Area(uint32_t MsgNumber);
  void Zone(uint32_t MsgNumber);
  void PGM(uint32_t MsgNumber);
  void Door(uint32_t MsgNumber);
  void ReadPanelInfo(uint32_t MsgNumber);
  void WritePanelInfo(uint32_t MsgNumber);
  void PanelUser(uint32_t MsgNumber);

  // 0 when OperatorID holds the session, else 0x82002A02.
  int32_t CheckSession(int32_t OperatorID) const;
  // Whether the operator is present, enabled and may monitor the account now.
  bool MayMonitor(int32_t OperatorID, const THVXReceiverAccount* Account) const;
  // Whether a second reply of Kind for OperatorID may go out now (else one log line).
  bool DeferredReplyAllowed(int32_t OperatorID, const char* Kind) const;
  int32_t CMSConnectCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Data);
  int32_t CMSReadPanelInfoCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Data, uint32_t RecordType);
  int32_t CMSWritePanelInfoCommand(int32_t OperatorID, uint32_t AccountNo, const std::string& Text,
                                   uint32_t RecordType);
  int32_t CMSPanelUserCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Answer, const std::string& Text,
                              uint8_t SubCommand);

  TDMHalvionReceiver& FDM;
  TCMSPanelRequestCalls FCalls;
};

}  // namespace receiver
