// The newer event protocol of the wireless panels (protocol id 0020): the event-id range
// of each event bank, buffered events of a bank range (answered later in separate
// messages) and live-event registration per bank. Every list is a collection inside the
// property block.
#pragma once

#include "netmsg/collections.h"
#include "netmsg/custom_message.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0020_Message : INXStackMessage {};

// Names of the family's result codes; empty text for any other code.
std::string PID0020ErrorString(HRESULT value);

// A collection whose items carry a BankID, with the first item of a bank.
template <class TItem>
class TNXPID0020_BankCollection : public TNXCollectionOf<TItem> {
 public:
  TItem* Find(uint8_t BankID) const {
    for (int i = 0; i < this->Count(); ++i)
      if (TItem* item = this->Items(i); item->BankID == BankID) return item;
    return nullptr;
  }
};

class TNXPID0020_Message_BankInfo_Item : public TNXCollectionItem {
  NX_CLASS(TNXPID0020_Message_BankInfo_Item, TNXCollectionItem)
 public:
  uint8_t BankID = 1;
  uint32_t BankLowerID = 0xFFFFFFFF;
  uint32_t BankUpperID = 0xFFFFFFFF;
  uint32_t BankEventCount = 0;
  HRESULT BankResult = 0;
};

class TNXPID0020_Message_BankInfo_Items
    : public TNXPID0020_BankCollection<TNXPID0020_Message_BankInfo_Item> {
  NX_CLASS(TNXPID0020_Message_BankInfo_Items, TNXCollection)
};

// One buffered event: its raw bytes in ItemData (binary property "#01").
class TNXPID0020_Message_BufferedEvents_Item : public TNXCollectionStreamItem {
  NX_CLASS(TNXPID0020_Message_BufferedEvents_Item, TNXCollectionStreamItem)
 public:
  uint8_t BankID = 1;
  uint32_t EventID = 0;
};

class TNXPID0020_Message_BufferedEvents_Items
    : public TNXCollectionOf<TNXPID0020_Message_BufferedEvents_Item> {
  NX_CLASS(TNXPID0020_Message_BufferedEvents_Items, TNXCollection)
};

class TNXPID0020_Message_RegisterLiveEvents_Item : public TNXCollectionItem {
  NX_CLASS(TNXPID0020_Message_RegisterLiveEvents_Item, TNXCollectionItem)
 public:
  uint8_t BankID = 1;
  uint8_t BankAction = 0;
  HRESULT BankResult = 0;
};

class TNXPID0020_Message_RegisterLiveEvents_Items
    : public TNXPID0020_BankCollection<TNXPID0020_Message_RegisterLiveEvents_Item> {
  NX_CLASS(TNXPID0020_Message_RegisterLiveEvents_Items, TNXCollection)
};

class TNXPID0020_Message : public TNXCustomMessage, public INXPID0020_Message {
  NX_CLASS(TNXPID0020_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0020ErrorString(value); }
};

// For each bank item, the range of event ids the panel holds from BankLowerID to
// BankUpperID; the answer fills the ids, the count and the result.
class TNXPID0020_Message_FirstSyncZero : public TNXPID0020_Message {
  NX_CLASS(TNXPID0020_Message_FirstSyncZero, TNXPID0020_Message)
 public:
  TNXPID0020_Message_BankInfo_Items Banks;
};

// The buffered events of each bank item's range; they arrive later in buffered-events
// messages, so the request is asynchronous.
class TNXPID0020_Message_RequestBuffered : public TNXPID0020_Message {
  NX_CLASS(TNXPID0020_Message_RequestBuffered, TNXPID0020_Message)
 public:
  TNXPID0020_Message_RequestBuffered() {
    InternalStates.Include(TNXMessageInternalState::moMsgAssynchronous);
  }
  TNXPID0020_Message_BankInfo_Items Banks;
};

// A block of buffered events for the request numbered ParentMsgNumber; PanelLowerID and
// PanelUpperID give the panel's event-id range.
class TNXPID0020_Message_BufferedEvents : public TNXPID0020_Message {
  NX_CLASS(TNXPID0020_Message_BufferedEvents, TNXPID0020_Message)
 public:
  uint32_t ParentMsgNumber = 0;
  TNXPID0020_Message_BufferedEvents_Items Events;
  uint32_t PanelLowerID = 0;
  uint32_t PanelUpperID = 0;
};

// Registers or unregisters (by BankAction) the live events of each bank listed.
class TNXPID0020_Message_RegisterLiveEvents : public TNXPID0020_Message {
  NX_CLASS(TNXPID0020_Message_RegisterLiveEvents, TNXPID0020_Message)
 public:
  TNXPID0020_Message_RegisterLiveEvents_Items Banks;

  TNXPID0020_Message_RegisterLiveEvents_Item& AddBank(uint8_t BankID, uint8_t BankAction);
};

}  // namespace netmsg
