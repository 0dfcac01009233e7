// Event messages (protocol id 0003): reads of a panel's event buffer (up to eight banks,
// each numbering its events with a growing 32-bit id), the first-synchronisation reads
// that ask for every bank's id range, live events and the live-event registration. The
// answer's payload (Data, ResultSuccess, ResultFailure) is passed through unread.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/persistent_list.h"

#include <cstdint>
#include <memory>
#include <string>

namespace netmsg {

struct INXPID0003_Message : INXStackMessage {};

// Name of a protocol-0003 result code; empty for any other code.
std::string PID0003ErrorString(HRESULT value);

// One bank's event range. Its data part is its property block alone.
class TNXPID0003_BankInfo : public TPersistent {
  NX_CLASS(TNXPID0003_BankInfo, TPersistent)
 public:
  TNXPID0003_BankInfo() = default;
  TNXPID0003_BankInfo(uint8_t bank, uint32_t lower, uint32_t upper)
      : BankID(bank), LowerID(lower), UpperID(upper) {}

  uint8_t BankID = 0;            // 0 to 7
  uint32_t LowerID = 0;
  uint32_t UpperID = 0xFFFFFFFF;  // 0xFFFFFFFF: open-ended
  uint32_t Count = 0xFFFFFFFF;    // answer; 0xFFFFFFFF until known
  HRESULT Error = 0;              // the bank's own result (answer)

  void Read_Data(TNXReader& reader);
  void Write_Data(TNXWriter& writer) const;
};

// An owning list of bank descriptors. Data part: the item count as an integer value, then
// per item its class name and its data part.
class TNXPID0003_BankInfoList : public TPersistentObjectList {
  NX_CLASS(TNXPID0003_BankInfoList, TPersistentObjectList)
 public:
  int Add(std::unique_ptr<TNXPID0003_BankInfo> item) {
    return TPersistentObjectList::Add(std::move(item));
  }
  TNXPID0003_BankInfo* Items(int index) const {
    return static_cast<TNXPID0003_BankInfo*>(GetItem(index));
  }
  void SetItems(int index, std::unique_ptr<TNXPID0003_BankInfo> item) {
    SetItem(index, std::move(item));
  }

  // From another bank list: emptied, then one new descriptor per source item.
  void Assign(const TPersistent& source) override;

  // Reading empties the list first. An entry that names no registered bank-descriptor
  // class is skipped without its data part.
  void Read_Data(TNXReader& reader);
  void Write_Data(TNXWriter& writer) const;
};

// Family base. After the stream message's part: ResultSuccess and then ResultFailure, each
// as an integer byte count and the bytes.
class TNXPID0003_Message : public TNXStreamMessage, public INXPID0003_Message {
  NX_CLASS(TNXPID0003_Message, TNXStreamMessage)
 public:
  TNXMemoryStream ResultSuccess;
  TNXMemoryStream ResultFailure;

  std::string ErrorString(HRESULT value) const override { return PID0003ErrorString(value); }
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Base of the buffered-event reads; a read may be split into chunks that name their parent.
class TNXPID0003_BufferEventMessage : public TNXPID0003_Message {
  NX_CLASS(TNXPID0003_BufferEventMessage, TNXPID0003_Message)
 public:
  bool ChunkEnabled = false;
  uint32_t ChunkParentMsgNumber = 0;

  // Asynchronous exactly when chunks are enabled. The base accessor is not virtual: called
  // through a TNXCustomMessage it reads the state flag instead.
  bool Assynchronous() const { return ChunkEnabled; }
  bool IsEventChunk() const { return ChunkEnabled && ChunkParentMsgNumber != 0; }
  bool IsEventChunkParent() const { return ChunkEnabled && ChunkParentMsgNumber == 0; }
};

// Up to Count events with ids LowerID..UpperID of the banks in Banks.
class TNXPID0003_BufferEvent_V1_Message : public TNXPID0003_BufferEventMessage {
  NX_CLASS(TNXPID0003_BufferEvent_V1_Message, TNXPID0003_BufferEventMessage)
 public:
  TNXEventGroup Banks;
  TNXEventReadOptions Options;
  uint32_t LowerID = 0;
  uint32_t UpperID = 0xFFFFFFFF;
  uint32_t Count = 0xFFFFFFFF;
};

// The same for one bank.
class TNXPID0003_BufferEvent_V2_Message : public TNXPID0003_BufferEventMessage {
  NX_CLASS(TNXPID0003_BufferEvent_V2_Message, TNXPID0003_BufferEventMessage)
 public:
  uint8_t Bank = 0;
  uint32_t LowerID = 0;
  uint32_t UpperID = 0;
  uint32_t Count = 0;
};

class TNXPID0003_LiveEventMessage : public TNXPID0003_Message {
  NX_CLASS(TNXPID0003_LiveEventMessage, TNXPID0003_Message)
};

// The event range of one bank.
class TNXPID0003_FirstSyncMessage : public TNXPID0003_Message {
  NX_CLASS(TNXPID0003_FirstSyncMessage, TNXPID0003_Message)
 public:
  TNXPID0003_BankInfo BankParams;
};

// The event ranges of several banks. After the family's part: the bank list's data part.
class TNXPID0003_FirstSyncExMessage : public TNXPID0003_Message {
  NX_CLASS(TNXPID0003_FirstSyncExMessage, TNXPID0003_Message)
 public:
  TNXPID0003_BankInfoList BankList;  // not published

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Subscribes to the live events of the banks in EventGroup.
class TNXPID0003_RegisterLiveMessage : public TNXPID0003_Message {
  NX_CLASS(TNXPID0003_RegisterLiveMessage, TNXPID0003_Message)
 public:
  TNXEventGroup EventGroup;
};

}  // namespace netmsg
