// System control actions on a panel (protocol 0032: arming, outputs, zones, time, receiver
// registration, keypad beep, statistics, doors, walk test) and the identification of a
// device (protocol 0072). Variable-length payloads travel as the message's data.
#pragma once

#include "netmsg/custom_message.h"

#include <string>

namespace netmsg {

// Its table covers 0x82003200 to 0x82003202.
std::string PID0032ErrorString(HRESULT value);
// Its table covers 0x82007200 to 0x82007204.
std::string PID0072ErrorString(HRESULT value);

// ---- Protocol 0032 ----------------------------------------------------------------------

class TNXPID0032_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0032_Message, TNXStreamMessage)
 public:
  // Selects the action. This 0 is set before a descendant's constructor body runs, so a value
  // assigned there wins, such as 4 in the set-time message.
  uint8_t Command = 0;
  uint8_t SourceID = 0;
  uint8_t CommandResultCode = 0;

  // The classes derived below do not override this, so a result code on any of them is looked up
  // in the 0032 table.
  std::string ErrorString(HRESULT value) const override { return PID0032ErrorString(value); }
};

// Has no constructor of its own, so Command keeps the base's 0.
class TNXPID0032_ArmingMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_ArmingMessage, TNXPID0032_Message)
 public:
  uint8_t SUB = 0;
  uint8_t AreaStart = 0;
  uint8_t AreaMaskLength = 0;

  // Replaces the inherited text with an empty string, whatever the fields hold, so the result says
  // nothing about the message's content.
  std::string AsString() const override { return {}; }
};

class TNXPID0032_PGMControlMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_PGMControlMessage, TNXPID0032_Message)
 public:
  TNXPID0032_PGMControlMessage() { Command = 1; }
  uint8_t SUB = 0;
  // Two bytes wide, so it ranges up to 65535, while the other fields added here stop at 255.
  uint16_t DELAY = 0;
  uint8_t PERC = 0;
  uint8_t MOUT = 0;
  uint8_t MIT = 0;
  uint8_t MLEN = 0;
  uint8_t STATUS = 0;

  std::string AsString() const override { return {}; }
};

class TNXPID0032_ZoneControlMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_ZoneControlMessage, TNXPID0032_Message)
 public:
  TNXPID0032_ZoneControlMessage() { Command = 2; }
  uint8_t SUB = 0;
  // Two bytes wide, unlike SUB and STATUS; narrowing it would cut values above 255.
  uint16_t ZONES = 0;
  uint8_t STATUS = 0;
};

class TNXPID0032_ZoneModuleAssignMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_ZoneModuleAssignMessage, TNXPID0032_Message)
 public:
  TNXPID0032_ZoneModuleAssignMessage() { Command = 3; }
  uint8_t MINP = 0;
  // The one field here that can exceed 255; MINP and the rest are single bytes.
  uint16_t ZN = 0;
  uint8_t AreaStart = 0;
  uint8_t AreaMaskLength = 0;
  uint8_t MIT = 0;
  uint8_t MLEN = 0;
};

// The fields start at zero and not at the current time, so the sender has to fill them in. SEC
// comes after MTH, both here and in the property list of the source file.
class TNXPID0032_SetTimeMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_SetTimeMessage, TNXPID0032_Message)
 public:
  TNXPID0032_SetTimeMessage() { Command = 4; }
  uint8_t SUB = 0;
  uint8_t LEN = 0;
  uint8_t HR = 0;
  uint8_t MIN = 0;
  uint8_t DAY = 0;
  uint8_t MTH = 0;
  uint8_t SEC = 0;
  uint8_t YR = 0;
  uint16_t MS = 0;
  uint8_t CENT = 0;
};

class TNXPID0032_ReceiverRegistrationMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_ReceiverRegistrationMessage, TNXPID0032_Message)
 public:
  TNXPID0032_ReceiverRegistrationMessage() { Command = 5; }
  // SUB and RCV start at nonzero values, unlike the fields that the other 0032 actions add. A
  // sender that wants something else must set them explicitly; 255 is the largest value RCV can
  // hold.
  uint8_t SUB = 2;
  uint8_t RCV = 255;
  uint8_t MED = 0;
  uint8_t STAT = 0;
};

class TNXPID0032_KeypadBeepMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_KeypadBeepMessage, TNXPID0032_Message)
 public:
  TNXPID0032_KeypadBeepMessage() { Command = 6; }
  uint8_t SUB = 0;
};

class TNXPID0032_StatisticMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_StatisticMessage, TNXPID0032_Message)
 public:
  TNXPID0032_StatisticMessage() { Command = 7; }
  uint8_t SUB = 0;
  uint16_t STATID = 0;
  // Nothing in this class ties it to the size of the message's data; whoever fills the message
  // keeps the two consistent.
  uint16_t STATLEN = 0;
  uint8_t MIT = 0;
  uint8_t MLEN = 0;
};

class TNXPID0032_DoorControlMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_DoorControlMessage, TNXPID0032_Message)
 public:
  TNXPID0032_DoorControlMessage() { Command = 8; }
  uint8_t SUB = 0;
  uint8_t MIT = 0;
  uint8_t MLEN = 0;
};

class TNXPID0032_WalkTestMessage : public TNXPID0032_Message {
  NX_CLASS(TNXPID0032_WalkTestMessage, TNXPID0032_Message)
 public:
  // The values 9 to 13 have no class in this header, so the numbering jumps from 8 to 14.
  TNXPID0032_WalkTestMessage() { Command = 14; }
  uint8_t SUB = 0;
};

// ---- Protocol 0072 ----------------------------------------------------------------------

class TNXPID0072_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0072_Message, TNXStreamMessage)
 public:
  // Set by initializer, so the identification message inherits 0x72 without needing a constructor.
  uint8_t Command = 0x72;

  std::string ErrorString(HRESULT value) const override { return PID0072ErrorString(value); }
};

class TNXPID0072_IdentificationMessage : public TNXPID0072_Message {
  NX_CLASS(TNXPID0072_IdentificationMessage, TNXPID0072_Message)
 public:
  uint8_t PC_CPU = 0;
  uint8_t ComType = 0;
  uint8_t ProtocolVersion = 0;
  uint8_t ProtocolRevision = 0;
  uint8_t ProtocolBuild = 0;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t BootOrAppAnswered = 0;
  uint8_t BootOrAppVersion = 0;
  uint8_t BootOrAppRevision = 0;
  uint8_t BootOrAppBuild = 0;
  // The length byte comes on top of the characters: a serial number of 10 characters takes 11
  // bytes when packed.
  std::string SerialNo;  // at most 255 characters
  uint8_t HardwareVersion = 0;
  uint8_t HardwareRevision = 0;
  // Held separately from the BootOrApp group above, with one byte for each part: version 2,
  // revision 10 and build 3 fill three fields.
  uint8_t BootVersion = 0;
  uint8_t BootRevision = 0;
  uint8_t BootBuild = 0;
  uint8_t BootDate = 0;
  uint8_t BootMonth = 0;
  uint8_t BootCentury = 0;
  uint8_t BootYear = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  uint8_t EncryptionID = 0;
  std::string ProductName;  // at most 255 characters
  uint8_t CustomDefaultID = 0;
  uint8_t NotUsedLastByte = 0;

  std::string AsString() const override { return {}; }
  // The two texts go in length-byte strings: a longer one is not packed.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

}  // namespace netmsg
