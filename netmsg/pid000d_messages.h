// Programming of the bus modules behind a record-based panel (protocol id 000D): sessions,
// reads and writes by function status number, physical address or virtual data item,
// delete, copy, list, read-all and synchronisation, and the progress of a running read.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID000D_Message : INXStackMessage {};

// Names of the family's result codes; empty text for any other code.
std::string PID000DErrorString(HRESULT value);

// The module addressed by its serial number (sixteen zero digits when new).
class TNXPID000D_Message : public TNXStreamMessage, public INXPID000D_Message {
  NX_CLASS(TNXPID000D_Message, TNXStreamMessage)
 public:
  std::string SerialNo = "0000000000000000";

  std::string ErrorString(HRESULT value) const override { return PID000DErrorString(value); }
};

// Opens a programming session with the module.
class TNXPID000D_BeginMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_BeginMessage, TNXPID000D_Message)
 public:
  int32_t Timeout = 30;
};

class TNXPID000D_EndMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_EndMessage, TNXPID000D_Message)
};

// Closes the session and sets both levels of the module's change counter.
class TNXPID000D_EndWithBlockCounterMessage : public TNXPID000D_EndMessage {
  NX_CLASS(TNXPID000D_EndWithBlockCounterMessage, TNXPID000D_EndMessage)
 public:
  uint8_t BlockCounterLevel1 = 0;
  uint8_t BlockCounterLevel2 = 0;
};

// Base of the reads; what is read comes back in Data.
class TNXPID000D_ReadMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_ReadMessage, TNXPID000D_Message)
};

class TNXPID000D_ReadFunctionMessage : public TNXPID000D_ReadMessage {
  NX_CLASS(TNXPID000D_ReadFunctionMessage, TNXPID000D_ReadMessage)
 public:
  uint32_t StatusNumber = 0;
};

class TNXPID000D_ReadPhysicalMessage : public TNXPID000D_ReadMessage {
  NX_CLASS(TNXPID000D_ReadPhysicalMessage, TNXPID000D_ReadMessage)
 public:
  uint32_t Address = 0;
  uint32_t Length = 0;
};

class TNXPID000D_ReadVirtualMessage : public TNXPID000D_ReadMessage {
  NX_CLASS(TNXPID000D_ReadVirtualMessage, TNXPID000D_ReadMessage)
 public:
  uint32_t DataType = 0;
  uint32_t Number = 0;
};

// Base of the writes; the bytes travel in Data. WriteToModule passes the write on to the
// module itself.
class TNXPID000D_WriteMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_WriteMessage, TNXPID000D_Message)
 public:
  bool WriteToModule = true;
};

class TNXPID000D_WriteFunctionMessage : public TNXPID000D_WriteMessage {
  NX_CLASS(TNXPID000D_WriteFunctionMessage, TNXPID000D_WriteMessage)
 public:
  uint32_t StatusNumber = 0;
};

class TNXPID000D_WritePhysicalMessage : public TNXPID000D_WriteMessage {
  NX_CLASS(TNXPID000D_WritePhysicalMessage, TNXPID000D_WriteMessage)
 public:
  uint32_t Address = 0;
};

// A physical write with a data map: after the Data bytes come the DataMapSize bytes of
// DataMap (DataMapSize follows DataMap when the message is written).
class TNXPID000D_WriteXPhysicalMessage : public TNXPID000D_WritePhysicalMessage {
  NX_CLASS(TNXPID000D_WriteXPhysicalMessage, TNXPID000D_WritePhysicalMessage)
 public:
  uint32_t DataMapSize = 0;
  TNXMemoryStream DataMap;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID000D_WriteVirtualMessage : public TNXPID000D_WriteMessage {
  NX_CLASS(TNXPID000D_WriteVirtualMessage, TNXPID000D_WriteMessage)
 public:
  uint32_t DataType = 0;
  uint32_t Number = 0;
};

class TNXPID000D_DeleteMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_DeleteMessage, TNXPID000D_Message)
};

class TNXPID000D_DeleteWithBlockCounterMessage : public TNXPID000D_DeleteMessage {
  NX_CLASS(TNXPID000D_DeleteWithBlockCounterMessage, TNXPID000D_DeleteMessage)
 public:
  uint8_t BlockCounterLevel1 = 0;
  uint8_t BlockCounterLevel2 = 0;
};

// Copies the module's programming to module DestinationSerialNo.
class TNXPID000D_CopyMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_CopyMessage, TNXPID000D_Message)
 public:
  std::string DestinationSerialNo;
};

class TNXPID000D_GetListMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_GetListMessage, TNXPID000D_Message)
};

// Runs the reads put into MsgList as one request. After the property block: the class
// name again and MsgList's part; no Data bytes.
class TNXPID000D_ReadAllMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_ReadAllMessage, TNXPID000D_Message)
 public:
  int32_t Timeout = 0;
  TNXCustomMessageList MsgList;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID000D_SyncModuleMessage : public TNXPID000D_Message {
  NX_CLASS(TNXPID000D_SyncModuleMessage, TNXPID000D_Message)
};

// Progress of a running read. SetMessage takes what its kind of read tells and ignores a
// message of another kind.
class TNXPID000D_ReadProgress : public TNXCustomProgress {
  NX_CLASS(TNXPID000D_ReadProgress, TNXCustomProgress)
 public:
  std::string ReadSerialNo;
  uint16_t ReadLength = 0;

  // SerialNo and the size of Data of any read.
  virtual void SetMessage(const TNXCustomMessage* Msg);
};

class TNXPID000D_ReadFunctionProgress : public TNXPID000D_ReadProgress {
  NX_CLASS(TNXPID000D_ReadFunctionProgress, TNXPID000D_ReadProgress)
 public:
  uint32_t Status = 0;

  void SetMessage(const TNXCustomMessage* Msg) override;  // StatusNumber only
};

class TNXPID000D_ReadPhysicalProgress : public TNXPID000D_ReadProgress {
  NX_CLASS(TNXPID000D_ReadPhysicalProgress, TNXPID000D_ReadProgress)
 public:
  uint32_t Address = 0;

  void SetMessage(const TNXCustomMessage* Msg) override;  // Address only
};

class TNXPID000D_ReadVirtualProgress : public TNXPID000D_ReadProgress {
  NX_CLASS(TNXPID000D_ReadVirtualProgress, TNXPID000D_ReadProgress)
 public:
  uint16_t DataType = 0;
  uint16_t DataNumber = 0;

  void SetMessage(const TNXCustomMessage* Msg) override;  // low 16 bits of DataType, Number
};

}  // namespace netmsg
