// Protocol 00A5: a device's boot loader (bus query, programming, page writes, validation,
// baud rate, IP boot loader version, leaving), the same cycle for an FPGA, keep-alive,
// parallel-programming unlock and statistics. Page contents travel as the message's data.
// Serial numbers and file names are short texts (at most 255 characters).
#pragma once

#include "netmsg/custom_message.h"

#include <string>

namespace netmsg {

// Its table covers 0x8200A500 to 0x8200A504.
std::string PID00A5ErrorString(HRESULT value);

// Base of the family. Descendants add fields and usually a command value, and leave Assign,
// Read_Data and Write_Data as they are here, so a change to one of these affects every 00A5
// message.
class TNXPID00A5_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID00A5_Message, TNXStreamMessage)
 public:
  // Not a unique key for the class: 0x30 and 0x62 are each used by more than one descendant.
  uint8_t Command = 0;

  std::string ErrorString(HRESULT value) const override { return PID00A5ErrorString(value); }
  // Command and the own properties come only from a message of the same class; another
  // message of the family gives its base fields and data alone.
  void Assign(const TPersistent& source) override;
  // Overridden at this level so that each descendant with a serial number or file name gets the
  // length check without code of its own.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID00A5_BusQueryLocalBusMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_BusQueryLocalBusMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_BusQueryLocalBusMessage() { Command = 0x20; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  uint8_t BinType = 0;
  uint8_t ProcessorSelection = 0;
  // Zero is also the value in a fresh object, so a zero here does not by itself show that an
  // answer was read. The same goes for AnswerResult in the classes below.
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_EnterProgrammingMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_EnterProgrammingMessage, TNXPID00A5_Message)
 public:
  // The FPGA variant further down uses 0x30 as well, but is a separate class with its own fields
  // and does not derive from this one.
  TNXPID00A5_EnterProgrammingMessage() { Command = 0x30; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  uint8_t BinType = 0;
  uint8_t ProcessorSelection = 0;
  uint8_t TimeoutBeforeCpuReset = 0;
  uint8_t EncryptionType = 0;
  uint8_t AnswerResult = 0;
  // One byte, so it cannot hold a rate such as 9600 as a plain number.
  uint8_t MaxBaudRate = 0;
  // Two bytes wide, which limits the size to 65535.
  uint16_t BufferSize = 0;
  uint8_t FlashEraseTime = 0;
  uint8_t FlashWriteTime = 0;
  uint8_t BootloaderVersion = 0;
  uint8_t BootloaderRevision = 0;
  uint8_t BootloaderBuild = 0;
};

// Adds to the enter-programming fields and has no constructor, so Command is the 0x30 set by the
// parent. Assigning between parent and child still counts as a change of class and leaves these
// fields alone.
class TNXPID00A5_RequestBootUpdateMessage : public TNXPID00A5_EnterProgrammingMessage {
  NX_CLASS(TNXPID00A5_RequestBootUpdateMessage, TNXPID00A5_EnterProgrammingMessage)
 public:
  // Independent of FileName as far as this class goes: setting one does not change the other, so
  // the caller sets both.
  bool RequestBootUpdateWithFileName = false;
  std::string FileName;
  uint8_t BootLoaderBaudRateConnection = 0;
};

class TNXPID00A5_GetStatusOfFlashEraseMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_GetStatusOfFlashEraseMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_GetStatusOfFlashEraseMessage() { Command = 0x36; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_WriteCmdMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_WriteCmdMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_WriteCmdMessage() { Command = 0x11; }
  // Two bytes wide, so pages run from 0 to 65535. The page's contents are not a field but the
  // message's data.
  uint16_t PageNumber = 0;
  uint8_t AnswerResult = 0;
};

// Has the page number of the plain write but no AnswerResult, so there is no field for a device's
// result.
class TNXPID00A5_WriteBroadcastCmdMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_WriteBroadcastCmdMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_WriteBroadcastCmdMessage() { Command = 0x31; }
  uint16_t PageNumber = 0;
};

class TNXPID00A5_ValidateProgrammingMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_ValidateProgrammingMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_ValidateProgrammingMessage() { Command = 0x32; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  // Not calculated by this class; the code that fills the message supplies the value.
  uint16_t GlobalCRC = 0;
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_ExitBootloaderMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_ExitBootloaderMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_ExitBootloaderMessage() { Command = 0x33; }
};

// Has the same fields as the exit message above; only the class and the command value, 0x35
// against 0x33, separate the two.
class TNXPID00A5_ExitBootloaderFromPanelMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_ExitBootloaderFromPanelMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_ExitBootloaderFromPanelMessage() { Command = 0x35; }
};

class TNXPID00A5_SetBaudRateMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_SetBaudRateMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_SetBaudRateMessage() { Command = 0x40; }
  // Holds at most 255, so a rate such as 115200 cannot be stored here as a plain number.
  uint8_t BaudRate = 0;
};

class TNXPID00A5_BootloaderIPRequestInfoMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_BootloaderIPRequestInfoMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_BootloaderIPRequestInfoMessage() { Command = 0x50; }
  uint8_t AnswerResult = 0;
  uint8_t BootMode = 0;
  uint8_t BootIPVersion = 0;
  uint8_t BootIPRevision = 0;
  uint8_t BootIPBuild = 0;
  uint8_t BootIPDate = 0;
  uint8_t BootIPMonth = 0;
  uint8_t BootIPCentury = 0;
  uint8_t BootIPYear = 0;
  uint8_t FutureUse1 = 0;
  uint8_t FutureUse2 = 0;
};

// Repeats the identifying fields of the enter-programming message instead of inheriting them, so a
// field added there does not appear here. Since both use 0x30, code that receives a message cannot
// choose between them by Command alone.
class TNXPID00A5_FPGAEnterProgrammingMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAEnterProgrammingMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAEnterProgrammingMessage() { Command = 0x30; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  uint8_t BinType = 0;
  uint8_t ProcessorSelection = 0;
  uint8_t BusProgramming = 0;
  // The only four-byte field in the family; a narrower type would cut off the upper part of the
  // identifier.
  uint32_t FPGAIDRequested = 0;
  uint8_t AnswerResult = 0;
  uint8_t MaxBaudRate = 0;
  uint16_t BufferSize = 0;
  uint8_t FPGAInitializeTime = 0;
  uint8_t FPGAAuthenticateTime = 0;
  uint8_t FPGAEraseTime = 0;
  uint8_t FPGAWriteTime = 0;
  uint8_t FPGAVerifyTime = 0;
  uint8_t FPGALockTime = 0;
};

class TNXPID00A5_FPGAInitializeMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAInitializeMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAInitializeMessage() { Command = 0x61; }
  uint16_t GuiBsrPatternBitsFromSTAPLFile = 0;
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_FPGAAuthenticateMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAAuthenticateMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAAuthenticateMessage() { Command = 0x62; }
  uint16_t PageNumber = 0;
  uint8_t AnswerResult = 0;
};

// Shares its command value with the authenticate message; the class name tells them apart.
class TNXPID00A5_FPGAEraseMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAEraseMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAEraseMessage() { Command = 0x62; }
  // The only field added: unlike the authenticate message with the same command value, an erase
  // names no page.
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_FPGAProgramMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAProgramMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAProgramMessage() { Command = 0x65; }
  uint16_t PageNumber = 0;
  uint8_t AnswerResult = 0;
};

// Matches the program message field for field, so the command value, 0x66 against 0x65, and the
// class tell them apart.
class TNXPID00A5_FPGAVerifyMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAVerifyMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAVerifyMessage() { Command = 0x66; }
  uint16_t PageNumber = 0;
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_FPGALockMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGALockMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGALockMessage() { Command = 0x67; }
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_FPGAExitProgrammingMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAExitProgrammingMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAExitProgrammingMessage() { Command = 0x68; }
  uint8_t AnswerResult = 0;
};

class TNXPID00A5_FPGAProcessValidationMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_FPGAProcessValidationMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_FPGAProcessValidationMessage() { Command = 0x69; }
  std::string SerialNumber;
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t ProcessorID = 0;
  uint8_t ChecksumID = 0;
  // Stands between ChecksumID and ProcessorSelection, the place that BinType takes in the bus
  // query and enter-programming messages.
  uint8_t FreeByte = 0;
  uint8_t ProcessorSelection = 0;
  uint8_t AnswerResult = 0;
};

// Adds no fields and sets no command value, so Command stays at the base's 0.
class TNXPID00A5_KeepAliveMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_KeepAliveMessage, TNXPID00A5_Message)
};

class TNXPID00A5_UnlockParallelProgrammingMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_UnlockParallelProgrammingMessage, TNXPID00A5_Message)
 public:
  // Adds no fields either; the value 1 is what sets it apart from a keep-alive, which has 0.
  TNXPID00A5_UnlockParallelProgrammingMessage() { Command = 1; }
};

class TNXPID00A5_StatisticMessage : public TNXPID00A5_Message {
  NX_CLASS(TNXPID00A5_StatisticMessage, TNXPID00A5_Message)
 public:
  TNXPID00A5_StatisticMessage() { Command = 0xA0; }
  uint16_t SubCmd = 0;
  uint8_t Action = 0;
  // Not derived from the message's data here, so the code that builds the message must set the
  // count itself.
  uint16_t NbBytesSubCmd = 0;
  uint8_t AnswerResult = 0;
};

}  // namespace netmsg
