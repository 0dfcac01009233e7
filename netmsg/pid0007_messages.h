// Record messages (protocol id 0007): reads and writes of the programming and status
// records of the record-based panels. A record is addressed by its type and number; its
// data is organised in feature groups with 16-bit ids. The family base carries the two
// answer streams; the read lists the feature-group ids to read in Data.
#pragma once

#include "netmsg/message_lists.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0007_Message : INXStackMessage {};

// Name of a protocol-0007 result code (two success codes among them); empty otherwise.
std::string PID0007ErrorString(HRESULT value);

// Family base. After the stream message's part: ResultSuccess and then ResultFailure, each
// as an integer byte count and the bytes. In an answer, ResultSuccess holds per feature
// group read its 16-bit id (low byte first), a length byte and that many data bytes.
class TNXPID0007_Message : public TNXStreamMessage, public INXPID0007_Message {
  NX_CLASS(TNXPID0007_Message, TNXStreamMessage)
 public:
  uint16_t RecordType = 0;
  uint16_t RecordNoStart = 0;
  TNXMemoryStream ResultSuccess;
  TNXMemoryStream ResultFailure;

  std::string ErrorString(HRESULT value) const override { return PID0007ErrorString(value); }
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Reads the feature groups listed in Data from record RecordNoStart of type RecordType.
class TNXPID0007_ReadMessage : public TNXPID0007_Message {
  NX_CLASS(TNXPID0007_ReadMessage, TNXPID0007_Message)
 public:
  int32_t CurrentFGIDIndex = 0;  // not published
  int32_t TotalFGIDItems = 0;    // not published

  // Appends the id, low byte first, at the end of Data.
  void AddGroup(uint16_t groupID);
  // Appends every id from start to end inclusive, rising; nothing when end < start.
  void AddGroups(uint16_t groupIDStart, uint16_t groupIDEnd);

  void AssignData(const TPersistent& source) override;
};

class TNXPID0007_ZoneStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_ZoneStatusMessage, TNXPID0007_ReadMessage)
};
class TNXPID0007_DoorStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_DoorStatusMessage, TNXPID0007_ReadMessage)
};
class TNXPID0007_VirtualInputStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_VirtualInputStatusMessage, TNXPID0007_ReadMessage)
};
class TNXPID0007_PGMStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_PGMStatusMessage, TNXPID0007_ReadMessage)
};
class TNXPID0007_AreaStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_AreaStatusMessage, TNXPID0007_ReadMessage)
};
class TNXPID0007_ModuleStatusMessage : public TNXPID0007_ReadMessage {
  NX_CLASS(TNXPID0007_ModuleStatusMessage, TNXPID0007_ReadMessage)
};

// Writes the feature groups and data in Data to record RecordNoStart of type RecordType.
class TNXPID0007_WriteMessage : public TNXPID0007_Message {
  NX_CLASS(TNXPID0007_WriteMessage, TNXPID0007_Message)
};

// The same write, also setting both levels of the record's block (change) counter.
class TNXPID0007_WriteWithBlockCounterMessage : public TNXPID0007_WriteMessage {
  NX_CLASS(TNXPID0007_WriteWithBlockCounterMessage, TNXPID0007_WriteMessage)
 public:
  uint8_t BlockCounterLevel1 = 0;
  uint8_t BlockCounterLevel2 = 0;
};

// Copies records of RecordType from RecordNoStart to DestRecordNoStart. After the family's
// part: AffectedRecordMask as an integer byte count and the bytes.
class TNXPID0007_CopyMessage : public TNXPID0007_Message {
  NX_CLASS(TNXPID0007_CopyMessage, TNXPID0007_Message)
 public:
  uint16_t DestRecordNoStart = 0;
  TNXMemoryStream AffectedRecordMask;  // bit layout belongs to the panel

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Restores records to their defaults; streams AffectedRecordMask as the copy does.
class TNXPID0007_DefaultMessage : public TNXPID0007_Message {
  NX_CLASS(TNXPID0007_DefaultMessage, TNXPID0007_Message)
 public:
  TNXMemoryStream AffectedRecordMask;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Base of the requests answered with a list of records. After the family's part: the
// property block once more, the class name again and the list's object part (read only
// when that class name matches).
class TNXPID0007_RecordListMessage : public TNXPID0007_Message {
  NX_CLASS(TNXPID0007_RecordListMessage, TNXPID0007_Message)
 public:
  TNXCustomMessageList Records;  // not published; owns the records

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The information records of the modules registered on the panel.
class TNXPID0007_RegisteredModuleInfoMessage : public TNXPID0007_RecordListMessage {
  NX_CLASS(TNXPID0007_RegisteredModuleInfoMessage, TNXPID0007_RecordListMessage)
};

}  // namespace netmsg
