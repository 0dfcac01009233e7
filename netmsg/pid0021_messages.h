// Events from panels and modules: the batch of live events a panel pushes on its own
// (protocol 0021), the event-driven packet of protocol 0011 with its acknowledgement and
// task cancellation (result codes under protocol number 0111), and the event notification
// of protocol 002B (a query by bank and unique-id range, an event status).
#pragma once

#include "netmsg/collections.h"
#include "netmsg/custom_message.h"

#include <string>

namespace netmsg {

std::string PID0021ErrorString(HRESULT value);
std::string PID0011EventDrivenErrorString(HRESULT value);
std::string PID002BErrorString(HRESULT value);

// ---- Protocol 0021 ----------------------------------------------------------------------

class TNXPID0021_Message : public TNXCustomMessage {
  NX_CLASS(TNXPID0021_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0021ErrorString(value); }
};

// One live event: its bank, its id and the raw event bytes (ItemData, the "#01" record).
class TNXPID0021_Message_LiveEvents_Item : public TNXCollectionStreamItem {
  NX_CLASS(TNXPID0021_Message_LiveEvents_Item, TNXCollectionStreamItem)
 public:
  uint8_t BankID = 1;
  uint32_t EventID = 0;
};

class TNXPID0021_Message_LiveEvents_Items : public TNXCollection {
  NX_CLASS(TNXPID0021_Message_LiveEvents_Items, TNXCollection)
 public:
  TNXPID0021_Message_LiveEvents_Items()
      : TNXCollection(TNXPID0021_Message_LiveEvents_Item::StaticClassInfo()) {}
  TNXPID0021_Message_LiveEvents_Item& Add() {
    return static_cast<TNXPID0021_Message_LiveEvents_Item&>(AddItem());
  }
  TNXPID0021_Message_LiveEvents_Item* Items(int index) const {
    return static_cast<TNXPID0021_Message_LiveEvents_Item*>(GetItem(index));
  }
  void SetItems(int index, const TNXPID0021_Message_LiveEvents_Item& value) {
    SetItem(index, value);
  }
};

class TNXPID0021_Message_LiveEvents : public TNXPID0021_Message {
  NX_CLASS(TNXPID0021_Message_LiveEvents, TNXPID0021_Message)
 public:
  TNXPID0021_Message_LiveEvents_Items Events;
};

// ---- Event-driven messages of protocol 0011 ---------------------------------------------

class TNXPID0011_EventDrivenBaseMessage : public TNXStreamMessage {
  NX_CLASS(TNXPID0011_EventDrivenBaseMessage, TNXStreamMessage)
 public:
  uint8_t SOF = 0xDD;
  uint16_t ProtocolID = 0x0011;
  uint16_t PacketLength = 0;
  uint16_t CheckSum = 0;
  uint8_t FlagMask = 0;

  std::string ErrorString(HRESULT value) const override {
    return PID0011EventDrivenErrorString(value);
  }
};

// The three packets carry byte-wide sequence and task numbers in the places of the
// message's 32-bit ones.
class TNXPID0011_EventDrivenMessage : public TNXPID0011_EventDrivenBaseMessage {
  NX_CLASS(TNXPID0011_EventDrivenMessage, TNXPID0011_EventDrivenBaseMessage)
 public:
  uint8_t SequenceNumber = 0;
  uint8_t TaskNumber = 0;
  uint16_t DestinationModuleAddress = 0;
  uint16_t SourceModuleAddress = 0;
  uint16_t EncapsulatedProtocolID = 0;
};

class TNXPID0011_EventDrivenAckMessage : public TNXPID0011_EventDrivenBaseMessage {
  NX_CLASS(TNXPID0011_EventDrivenAckMessage, TNXPID0011_EventDrivenBaseMessage)
 public:
  uint8_t SequenceNumber = 0;
  uint8_t TaskNumber = 0;
  uint16_t DestinationModuleAddress = 0;
  uint16_t SourceModuleAddress = 0;
};

class TNXPID0011_EventDrivenCancelTaskMessage : public TNXPID0011_EventDrivenBaseMessage {
  NX_CLASS(TNXPID0011_EventDrivenCancelTaskMessage, TNXPID0011_EventDrivenBaseMessage)
 public:
  TNXPID0011_EventDrivenCancelTaskMessage() { FlagMask = 2; }
  uint8_t SequenceNumber = 0;
  uint8_t TaskNumber = 0;
  uint16_t DestinationModuleAddress = 0;
  uint16_t SourceModuleAddress = 0;
};

// ---- Protocol 002B ----------------------------------------------------------------------

class TNXPID002B_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID002B_Message, TNXStreamMessage)
 public:
  uint8_t Command = 0;
  uint8_t CommandResultCode = 0;

  std::string ErrorString(HRESULT value) const override { return PID002BErrorString(value); }
};

class TNXPID002B_EventQueryMessage : public TNXPID002B_Message {
  NX_CLASS(TNXPID002B_EventQueryMessage, TNXPID002B_Message)
 public:
  uint8_t Append = 0;
  uint8_t Bank = 255;
  uint32_t UniqueIDStart = 0;
  uint32_t UniqueIDEnd = 0;
  uint8_t NumberOfEventReceived = 0;

  std::string AsString() const override { return {}; }
};

class TNXPID002B_EventStatusMessage : public TNXPID002B_Message {
  NX_CLASS(TNXPID002B_EventStatusMessage, TNXPID002B_Message)
 public:
  TNXPID002B_EventStatusMessage() { Command = 1; }
  uint8_t NumberOfEvent = 0;

  std::string AsString() const override { return {}; }
};

}  // namespace netmsg
