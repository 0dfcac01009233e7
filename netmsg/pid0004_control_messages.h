// Panel control, status, event and clock messages of protocol id 0004: area, door, zone,
// output, bus and keypad-display commands, receiver-registration commands, status-block
// and event-buffer reads, event pointers and the panel clock. They share the family base
// of pid0004_messages.h (its stream, Data payload, assignment and result-code names) and
// add no data part of their own. The byte codes (Command, Action, Status, ...) are the
// panel's; they are passed through as callers set them.
#pragma once

#include "netmsg/pid0004_messages.h"

#include <cstdint>
#include <map>

namespace netmsg {

class TNXPID0004_VENTRIMAAreaControlMessage : public TNXPID0004_Message, public INXPID0004_Control {
  NX_CLASS(TNXPID0004_VENTRIMAAreaControlMessage, TNXPID0004_Message)
 public:
  uint8_t Command = 0;
};

class TNXPID0004_WQRTAreaControlMessage : public TNXPID0004_Message, public INXPID0004_Control {
  NX_CLASS(TNXPID0004_WQRTAreaControlMessage, TNXPID0004_Message)
 public:
  uint8_t Command = 0;
  uint8_t Area = 0;
};

class TNXPID0004_VENTRIMADoorControlMessage : public TNXPID0004_Message, public INXPID0004_Control {
  NX_CLASS(TNXPID0004_VENTRIMADoorControlMessage, TNXPID0004_Message)
 public:
  uint8_t Command = 0;
  uint16_t UnlockTime = 0;
};

// Zones given in Data as a 24-byte bit mask: zone n is bit (n - 1) mod 8 of byte
// (n - 1) div 8.
class TNXPID0004_Control_MultipleZones_Message : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_Control_MultipleZones_Message, TNXPID0004_Message)
 public:
  uint8_t Action = 0;
  bool ClearState = false;
};

class TNXPID0004_Control_OneZone_Message : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_Control_OneZone_Message, TNXPID0004_Message)
 public:
  uint8_t Action = 0;
  bool ClearState = false;
  uint8_t ZoneNo = 0;  // from 0
};

// Base of the programmable-output commands: Status is the state to set.
class TNXPID0004_Control_PGM_Message : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_Control_PGM_Message, TNXPID0004_Message)
 public:
  uint8_t Status = 0;
};

// One output of the module at BusAddress.
class TNXPID0004_Control_OnePGMSingleModuleMessage : public TNXPID0004_Control_PGM_Message {
  NX_CLASS(TNXPID0004_Control_OnePGMSingleModuleMessage, TNXPID0004_Control_PGM_Message)
 public:
  int32_t PGMNo = 0;
};

class TNXPID0004_Control_AllPGMsSingleModuleMessage : public TNXPID0004_Control_PGM_Message {
  NX_CLASS(TNXPID0004_Control_AllPGMsSingleModuleMessage, TNXPID0004_Control_PGM_Message)
};

class TNXPID0004_Control_AllPGMsModuleFamilyMessage : public TNXPID0004_Control_PGM_Message {
  NX_CLASS(TNXPID0004_Control_AllPGMsModuleFamilyMessage, TNXPID0004_Control_PGM_Message)
 public:
  uint8_t Family = 0;
};

// A receiver-registration command for receiver IPRNo through module ModuleNo.
class TNXPID0004_IPRControlMessage : public TNXPID0004_Message, public INXPID0004_Control {
  NX_CLASS(TNXPID0004_IPRControlMessage, TNXPID0004_Message)
 public:
  uint8_t Command = 0;
  uint8_t IPRNo = 0;
  uint8_t ModuleNo = 0;
};

class TNXPID0004_RemoveMissingModuleControlMessage : public TNXPID0004_Message,
                                                     public INXPID0004_Control {
  NX_CLASS(TNXPID0004_RemoveMissingModuleControlMessage, TNXPID0004_Message)
};

class TNXPID0004_RestartPanelControlMessage : public TNXPID0004_Message, public INXPID0004_Control {
  NX_CLASS(TNXPID0004_RestartPanelControlMessage, TNXPID0004_Message)
};

class TNXPID0004_CancelReportingControlMessage : public TNXPID0004_Message,
                                                 public INXPID0004_Control {
  NX_CLASS(TNXPID0004_CancelReportingControlMessage, TNXPID0004_Message)
};

class TNXPID0004_BusActionMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_BusActionMessage, TNXPID0004_Message)
 public:
  uint8_t BusAction = 0;
  uint8_t Destination = 0;
};

// Makes a graphic keypad show itself.
class TNXPID0004_GLCDLocateMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_GLCDLocateMessage, TNXPID0004_Message)
 public:
  uint8_t Destination = 0;
};

// A special action on the bus device at BusAddress (a camera reset is Action 3). This
// BusAddress is 32 bits wide and streams in the place of the family's byte-wide one.
class TNXPID0004_SpecialAction : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_SpecialAction, TNXPID0004_Message)
 public:
  uint32_t BusAddress = 0;
  uint8_t Action = 0;
};

// Streams its own BusAddress and Action (same places), not those of its parent.
class TNXPID0004_UpdateBusKeypadZoneMessage : public TNXPID0004_SpecialAction {
  NX_CLASS(TNXPID0004_UpdateBusKeypadZoneMessage, TNXPID0004_SpecialAction)
 public:
  uint32_t BusAddress = 0;
  uint8_t Action = 0;
};

// A text for the keypad displays of up to MaxAreas areas. Priority here is the display
// priority (1 when created), kept apart from the message priority and never streamed.
class TNXPID0004_LCDDisplayMsgMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_LCDDisplayMsgMessage, TNXPID0004_Message)
 public:
  int32_t MaxAreas = 0;
  uint8_t Priority = 1;  // not published

  // The value of one area (0 for an area never set).
  int32_t Areas(int32_t index) const;
  void SetAreas(int32_t index, int32_t value);

  // Copies Priority, MaxAreas and the values of areas 0 to MaxAreas - 1.
  void AssignData(const TPersistent& source) override;

 private:
  std::map<int32_t, int32_t> areas_;
};

class TNXPID0004_SingleLCDDisplayMsgMessage : public TNXPID0004_LCDDisplayMsgMessage {
  NX_CLASS(TNXPID0004_SingleLCDDisplayMsgMessage, TNXPID0004_LCDDisplayMsgMessage)
};

class TNXPID0004_LCDFamilyDisplayMsgMessage : public TNXPID0004_LCDDisplayMsgMessage {
  NX_CLASS(TNXPID0004_LCDFamilyDisplayMsgMessage, TNXPID0004_LCDDisplayMsgMessage)
 public:
  uint8_t Family = 0;
};

// ---------------------------------------------------------------------------------------
// Status, events and clock

// Status block BlockNo of the panel's memory; the block comes back in Data.
class TNXPID0004_MonitoringMessage : public TNXPID0004_ReadMessage {
  NX_CLASS(TNXPID0004_MonitoringMessage, TNXPID0004_ReadMessage)
 public:
  uint16_t BlockNo = 0;
};

// Base of the event reads; never sent itself.
class TNXPID0004_EventsMessage : public TNXPID0004_ReadMessage {
  NX_CLASS(TNXPID0004_EventsMessage, TNXPID0004_ReadMessage)
 public:
  int32_t UniqueEventID = -1;
  uint8_t EventQualifier = 0;
};

class TNXPID0004_LiveEventsMessage : public TNXPID0004_EventsMessage {
  NX_CLASS(TNXPID0004_LiveEventsMessage, TNXPID0004_EventsMessage)
};

// Count events of the event buffer from event StartAt.
class TNXPID0004_BufferedEventsMessage : public TNXPID0004_EventsMessage {
  NX_CLASS(TNXPID0004_BufferedEventsMessage, TNXPID0004_EventsMessage)
 public:
  uint32_t StartAt = 0;
  uint8_t Count = 0;
};

// Saves the next event number and the next access-event number, or every pointer.
class TNXPID0004_SaveEventPointerMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_SaveEventPointerMessage, TNXPID0004_Message)
 public:
  uint16_t NextEventNo = 0;
  uint16_t NextAccessEventNo = 0;
  bool SaveAllEventPointers = false;
};

class TNXPID0004_SetPanelTimeMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_SetPanelTimeMessage, TNXPID0004_Message)
 public:
  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
};

// Also gives the time as seconds since 1970-01-01.
class TNXPID0004_SetPanelUnixTimeMessage : public TNXPID0004_SetPanelTimeMessage {
  NX_CLASS(TNXPID0004_SetPanelUnixTimeMessage, TNXPID0004_SetPanelTimeMessage)
 public:
  uint32_t UnixTime = 0;
};

}  // namespace netmsg
