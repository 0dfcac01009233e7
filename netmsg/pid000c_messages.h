// Panel diagnostics (protocol 000C: registration for dumps of a category and detail level,
// the dumps the panel then pushes, unregistration) and multi-command batches of record
// commands that the panel executes as a whole (protocol 0012).
#pragma once

#include "netmsg/message_lists.h"
#include "netmsg/persistent_list.h"

#include <string>
#include <vector>

namespace netmsg {

std::string PID000CErrorString(HRESULT value);
std::string PID0012ErrorString(HRESULT value);

// ---- Protocol 000C ----------------------------------------------------------------------

class TNXPID000C_Message : public TNXCustomMessage {
  NX_CLASS(TNXPID000C_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID000CErrorString(value); }
};

// After the object part: Sources, then ResultFailed, each as a byte count and the bytes.
class TNXPID000C_RegistrationMessage : public TNXPID000C_Message {
  NX_CLASS(TNXPID000C_RegistrationMessage, TNXPID000C_Message)
 public:
  uint16_t SessionID = 0;
  uint8_t Category = 0;
  TNXMemoryStream Sources;       // one byte per diagnostic source
  TNXMemoryStream ResultFailed;  // the sources that could not be registered

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID000C_RegisterMessage : public TNXPID000C_RegistrationMessage {
  NX_CLASS(TNXPID000C_RegisterMessage, TNXPID000C_RegistrationMessage)
 public:
  uint8_t DetailLevel = 0;
  std::string Password = std::string(16, ' ');  // a secret: never described or logged
};

class TNXPID000C_UnRegisterMessage : public TNXPID000C_RegistrationMessage {
  NX_CLASS(TNXPID000C_UnRegisterMessage, TNXPID000C_RegistrationMessage)
};

// A dump the panel pushes; after the object part: Data as a byte count and the bytes.
class TNXPID000C_DumpMessage : public TNXPID000C_Message {
  NX_CLASS(TNXPID000C_DumpMessage, TNXPID000C_Message)
 public:
  uint8_t Category = 0;
  uint8_t Source = 0;
  TNXMemoryStream Data;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// An owning list of source descriptions; not streamed.
class TNXPID000C_SourceInfoList : public TPersistentObjectList {
  NX_CLASS(TNXPID000C_SourceInfoList, TPersistentObjectList)
};

class TNXPID000C_EnableSourcesMessage : public TNXPID000C_Message {
  NX_CLASS(TNXPID000C_EnableSourcesMessage, TNXPID000C_Message)
 public:
  uint16_t SessionID = 0;
  std::string Password;  // a secret: never described or logged
  TNXPID000C_SourceInfoList Sources;  // not streamed

  // Copies each of the source's entries (entries of a registered class; others are left
  // out), so that no entry is owned by two lists.
  void AssignData(const TPersistent& source) override;
};

// ---- Protocol 0012 ----------------------------------------------------------------------

class TNXPID0012_Message : public TNXBatchMessage {
  NX_CLASS(TNXPID0012_Message, TNXBatchMessage)
 public:
  TNXPID0012_Message();
  int32_t ProgressGranularity = 50;

  std::string ErrorString(HRESULT value) const override { return PID0012ErrorString(value); }

  // A record read of RecordNo with the words of `values` (low byte first) as its data,
  // tagged with the batch's Tag. The last argument is not used. Returns 0.
  HRESULT Add(uint16_t recordType, uint16_t recordNo, const std::vector<uint16_t>& values,
              int32_t unused = 0);
  // Add for every record number from startNo to endNo (nothing when endNo < startNo).
  HRESULT Append(uint16_t recordType, uint16_t startNo, uint16_t endNo,
                 const std::vector<uint16_t>& values);
  // One read per record number from startNo to endNo with the feature groups fgStart to
  // fgEnd as data (none when fgEnd < fgStart); these reads are not tagged.
  HRESULT Append(uint16_t recordType, uint16_t startNo, uint16_t endNo, uint16_t fgStart,
                 uint16_t fgEnd);
};

class TNXPID0012_ExecuteMessage : public TNXPID0012_Message {
  NX_CLASS(TNXPID0012_ExecuteMessage, TNXPID0012_Message)
 public:
  TNXPID0012_ExecuteMessage();
  bool ReadOnlyCommand = true;

  // Only whether the last-packet state is set.
  bool LastPacket() override;
};

class TNXPID0012_ReadBatchMessage : public TNXPID0012_ExecuteMessage {
  NX_CLASS(TNXPID0012_ReadBatchMessage, TNXPID0012_ExecuteMessage)
 public:
  TNXPID0012_ReadBatchMessage();
};

}  // namespace netmsg
