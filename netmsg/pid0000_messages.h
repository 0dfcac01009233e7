// Control messages (protocol id 0000), which every device of the maker answers: who the
// device is (identify, with its module descriptor), which protocol ids it speaks (PID list),
// protocol errors, and the request to call an IP address back. The identify batch asks for
// the descriptor and the PID list in one transfer.
#pragma once

#include "netmsg/message_lists.h"
#include "netmsg/service_messages.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0000_Message : INXStackMessage {};

// Name of a protocol-0000 result code; empty for any other code.
std::string PID0000ErrorString(HRESULT value);

enum class TNXPID0000_ModuleApplicationType : uint8_t { appModuleBootLoader, appModuleFirmware };
NX_ENUM_NAMES(TNXPID0000_ModuleApplicationType, "appModuleBootLoader", "appModuleFirmware");

// One device's identity as its identify answer gives it. ExtraData is no published
// property: it travels in the descriptor's data part (byte count, then the bytes).
class TNXPID0000_ModuleDescriptor : public TPersistent {
  NX_CLASS(TNXPID0000_ModuleDescriptor, TPersistent)
 public:
  uint16_t FamilyID = 0;
  uint16_t ProductID = 0;
  std::string SerialNo;  // 16 upper-case hexadecimal digits once read
  uint8_t BootVersion = 0;
  uint8_t BootRevision = 0;
  uint8_t BootBuild = 0;
  uint8_t FirmVersion = 0;
  uint8_t FirmRevision = 0;
  uint8_t FirmBuild = 0;
  uint8_t HardwareVersion = 0;
  uint8_t HardwareRevision = 0;
  uint8_t HardwareBuild = 0;
  uint8_t ManufacturedDate = 0;
  uint8_t InterPacketDelay = 0;
  uint8_t ModuleCommTimeout = 0;
  TNXPID0000_ModuleApplicationType ApplicationType =
      TNXPID0000_ModuleApplicationType::appModuleBootLoader;
  uint8_t BootEncryptionID = 0;
  uint8_t BootDate = 0;
  uint8_t BootMonth = 0;
  uint8_t BootYear = 0;
  uint8_t BootCentury = 0;
  uint8_t ProcessorID = 0;
  uint8_t CheckSumID = 0;
  uint16_t CompatibilityID = 0;
  uint16_t RadicalCompatibilityID = 0;
  std::string ProductionName;  // 6 characters once read
  uint8_t ExtraDataType = 0;
  TNXMemoryStream ExtraData;

  // Parses a raw identify answer from the stream's position, field after field; parsing
  // stops at the first field that is not there whole, and the later fields keep their
  // values. An extra-data length beyond the bytes left raises EReadError.
  void LoadFromStream(foundation::TStream& stream);
  // The descriptor is never written in its raw form.
  void SaveToStream(foundation::TStream&) const {}

  void AssignData(const TPersistent& source) override;
  // ExtraData's byte count as an integer value, then the bytes.
  void Read_Data(TNXReader& reader);
  void Write_Data(TNXWriter& writer) const;
};

class TNXPID0000_Message : public TNXActionMessage, public INXPID0000_Message {
  NX_CLASS(TNXPID0000_Message, TNXActionMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0000ErrorString(value); }
};

class TNXPID0000_ErrorMessage : public TNXPID0000_Message {
  NX_CLASS(TNXPID0000_ErrorMessage, TNXPID0000_Message)
 public:
  uint8_t ErrorCode = 128;  // the protocol error code; 128 until set
};

// The answer fills Descriptor. After the base part: the descriptor's data part.
class TNXPID0000_IdentifyMessage : public TNXPID0000_Message {
  NX_CLASS(TNXPID0000_IdentifyMessage, TNXPID0000_Message)
 public:
  TNXPID0000_ModuleDescriptor Descriptor;

  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The answer's PIDList bytes are the device's supported protocol ids, passed on unread.
// After the base part: PIDList's byte count as an integer value, then the bytes.
class TNXPID0000_PIDListMessage : public TNXPID0000_Message {
  NX_CLASS(TNXPID0000_PIDListMessage, TNXPID0000_Message)
 public:
  TNXMemoryStream PIDList;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Asks the device to connect back to IPAddress:IPPort (automatic GPRS call-back).
class TNXPID0000_IPCallBackRequestMessage : public TNXPID0000_Message {
  NX_CLASS(TNXPID0000_IPCallBackRequestMessage, TNXPID0000_Message)
 public:
  std::string IPAddress;
  int32_t IPPort = 0;
};

// Identify, then PID list, in one transfer.
class TNXPID0000_IdentifyBatchMessage : public TNXBatchMessage {
  NX_CLASS(TNXPID0000_IdentifyBatchMessage, TNXBatchMessage)
 public:
  TNXPID0000_IdentifyBatchMessage();

  // The first processed item of that class (from OutMsgList), or nullptr.
  TNXPID0000_IdentifyMessage* GetIdentify() const;
  TNXPID0000_PIDListMessage* GetPIDList() const;
};

}  // namespace netmsg
