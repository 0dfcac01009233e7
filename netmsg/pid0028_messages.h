// Media channels of a device (protocol 0028: channel list, transmission, recording,
// snapshot, repository, HTTP fetch) and its file system (protocol 002D: list, open, read,
// write, close, delete, copy, details, and three batches that split a whole file transfer
// into open, data packets and close).
#pragma once

#include "netmsg/message_lists.h"

#include <string>

namespace netmsg {

std::string PID0028ErrorString(HRESULT value);
std::string PID002DErrorString(HRESULT value);

// Success of the transfer batches' packet building.
inline constexpr HRESULT S_PID002D_PACKETS_CREATED = 0x02002D00;

// ---- Protocol 0028 ----------------------------------------------------------------------

enum class TPID0028ChannelType : uint8_t {
  nxCht0028None, nxCht0028AudioVideo, nxCht0028SystemStatus, nxCht0028Repository,
};
NX_ENUM_NAMES(TPID0028ChannelType, "nxCht0028None", "nxCht0028AudioVideo",
              "nxCht0028SystemStatus", "nxCht0028Repository");

enum class TPID0028RepositoryItemType : uint8_t {
  nxRit0028None, nxRit0028Directory, nxRit0028MP4, nxRit0028JPEG,
};
NX_ENUM_NAMES(TPID0028RepositoryItemType, "nxRit0028None", "nxRit0028Directory",
              "nxRit0028MP4", "nxRit0028JPEG");

class TNXPID0028_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0028_Message, TNXStreamMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0028ErrorString(value); }
};

class TNXPID0028_GetChannelListMessage : public TNXPID0028_Message {
  NX_CLASS(TNXPID0028_GetChannelListMessage, TNXPID0028_Message)
};

class TNXPID0028_HTTPMessage : public TNXPID0028_Message {
  NX_CLASS(TNXPID0028_HTTPMessage, TNXPID0028_Message)
 public:
  std::string FileName;  // UTF-8
};

class TNXPID0028_SegmentUpload : public TNXPID0028_Message {
  NX_CLASS(TNXPID0028_SegmentUpload, TNXPID0028_Message)
 public:
  uint16_t TaskID = 0;
  uint16_t SequenceID = 0;
  uint8_t ChannelId = 0;
  uint16_t ChannelItemId = 0;
};

class TNXPID0028_ChannelControlMessage : public TNXPID0028_Message {
  NX_CLASS(TNXPID0028_ChannelControlMessage, TNXPID0028_Message)
 public:
  uint8_t ChannelId = 0;
};

class TNXPID0028_StartChannelTransmission : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StartChannelTransmission, TNXPID0028_ChannelControlMessage)
 public:
  uint16_t MaxFrameSize = 0;
};

class TNXPID0028_StopChannelTransmission : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StopChannelTransmission, TNXPID0028_ChannelControlMessage)
};
class TNXPID0028_StartRecording : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StartRecording, TNXPID0028_ChannelControlMessage)
};
class TNXPID0028_StopRecording : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StopRecording, TNXPID0028_ChannelControlMessage)
};
class TNXPID0028_Snapshot : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_Snapshot, TNXPID0028_ChannelControlMessage)
};
class TNXPID0028_ExploreRepository : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_ExploreRepository, TNXPID0028_ChannelControlMessage)
};

class TNXPID0028_StartUploadRepositoryItem : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StartUploadRepositoryItem, TNXPID0028_ChannelControlMessage)
 public:
  uint16_t RepositoryItemId = 0;
};
class TNXPID0028_StopUploadRepositoryItem : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_StopUploadRepositoryItem, TNXPID0028_ChannelControlMessage)
 public:
  uint16_t RepositoryItemId = 0;
};
class TNXPID0028_DeleteRepositoryItem : public TNXPID0028_ChannelControlMessage {
  NX_CLASS(TNXPID0028_DeleteRepositoryItem, TNXPID0028_ChannelControlMessage)
 public:
  uint16_t RepositoryItemId = 0;
};

// An entry of a channel list. The descriptor stream is not written among the properties.
class TNXPID0028_Channel : public TPersistent {
  NX_CLASS(TNXPID0028_Channel, TPersistent)
 public:
  uint8_t ChannelID = 0;
  TPID0028ChannelType ChannelType = TPID0028ChannelType::nxCht0028None;
  uint16_t ChannelDescriptorLength = 0;
  TNXMemoryStream ChannelDescriptor;

  void AssignData(const TPersistent& source) override;
};

// An entry of a repository.
class TNXPID0028_ChannelItem : public TPersistent {
  NX_CLASS(TNXPID0028_ChannelItem, TPersistent)
 public:
  uint8_t ChannelItemID = 0;
  TPID0028RepositoryItemType ChannelItemType = TPID0028RepositoryItemType::nxRit0028None;
  uint16_t ChannelItemDescriptorLength = 0;
  TNXMemoryStream ChannelItemDescriptor;

  void AssignData(const TPersistent& source) override;
};

// ---- Protocol 002D ----------------------------------------------------------------------
// File names are short texts: a longer one is not packed (MessageToStream gives
// E_HN_PACK_FAIL) and a stream that carries one is refused.

class TNXPID002D_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID002D_Message, TNXStreamMessage)
 public:
  uint8_t Command = 0;
  uint8_t TransactionId = 0;
  uint8_t CommandResultCode = 0;
  int32_t WaitTimeBeforeSendingNextPacket = 0;

  std::string ErrorString(HRESULT value) const override { return PID002DErrorString(value); }
  std::string AsString() const override { return {}; }
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID002D_GetFileListMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_GetFileListMessage, TNXPID002D_Message)
 public:
  uint16_t TotalNumberOfFiles = 0;
  uint16_t FileNumberStart = 0;
  uint16_t FileNumberCount = 0;
};

class TNXPID002D_FileOpenMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileOpenMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileOpenMessage() { Command = 1; }
  uint8_t FileModeMask = 0;
  std::string FileName;
  uint16_t FileHandle = 0;
};

class TNXPID002D_FileCloseMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileCloseMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileCloseMessage() { Command = 2; }
  uint16_t FileHandle = 0;
};

class TNXPID002D_FileReadMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileReadMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileReadMessage() { Command = 3; }
  uint16_t FileHandle = 0;
  uint32_t FileReadStartAddress = 0;
  uint16_t FileReadLength = 0;
  uint16_t RecordType = 0;
  uint16_t RecordNo = 0;
};

class TNXPID002D_FileWriteMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileWriteMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileWriteMessage() { Command = 4; }
  uint16_t FileHandle = 0;
  uint32_t FileWriteStartAddress = 0;
  uint16_t FileWriteLength = 0;
  uint32_t FileTotalSize = 0;
  uint32_t FileMaxSize = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t FileTimeStamp = 0;
};

class TNXPID002D_FileDeleteMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileDeleteMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileDeleteMessage() { Command = 5; }
  std::string FileName;
};

class TNXPID002D_GetFileDetailsMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_GetFileDetailsMessage, TNXPID002D_Message)
 public:
  TNXPID002D_GetFileDetailsMessage() { Command = 6; }
  std::string FileName;
  uint32_t FileSize = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t FileMaxSize = 0;
  uint32_t FileTimeStamp = 0;
  uint8_t FileOptions = 0;
  uint16_t FileSubBlockCounterRange = 0;
  uint8_t NumberOfSubBlockCounter = 0;  // set from SubBlockCounterData when written
  TNXMemoryStream SubBlockCounterData;

  void AssignData(const TPersistent& source) override;
  // After the stream message's part: exactly NumberOfSubBlockCounter raw bytes. More than
  // 255 bytes do not fit the count: the message is not packed (E_HN_PACK_FAIL).
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID002D_CopyFileMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_CopyFileMessage, TNXPID002D_Message)
 public:
  TNXPID002D_CopyFileMessage() { Command = 7; }
  uint8_t DestinationCount = 0;
  std::string FileName;
  std::string FileNameCopy;
};

class TNXPID002D_FileReadStreamMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileReadStreamMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileReadStreamMessage() { Command = 8; }
  uint32_t FileReadStreamTotalLength = 0;
  uint32_t FileReadStreamTotalLengthReceived = 0;
  uint16_t FileHandle = 0;
  uint32_t FileReadStartAddress = 0;
  uint16_t FileReadLength = 0;
};

class TNXPID002D_FileWriteStreamMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileWriteStreamMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileWriteStreamMessage();
  uint32_t FileWriteStreamTotalLengthSent = 0;
  uint32_t FileWriteStreamTotalLength = 0;
  uint16_t FileHandle = 0;
  uint32_t FileWriteStartAddress = 0;
  uint16_t FileWriteLength = 0;
  uint32_t FileTotalSize = 0;
  uint32_t FileMaxSize = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t FileTimeStamp = 0;
};

class TNXPID002D_FileOpenReadCloseStreamMessage : public TNXPID002D_Message {
  NX_CLASS(TNXPID002D_FileOpenReadCloseStreamMessage, TNXPID002D_Message)
 public:
  TNXPID002D_FileOpenReadCloseStreamMessage() { Command = 10; }
  uint32_t FileReadStartAddress = 0;
  uint32_t FileReadStreamTotalLength = 0;
  std::string FileName;
  uint32_t FileReadStreamTotalLengthReceived = 0;
  uint16_t FileHandle = 0;
  uint16_t FileReadLength = 0;
};

class TNXPID002D_FileOpenReadCloseRangeMessage : public TNXPID002D_FileOpenReadCloseStreamMessage {
  NX_CLASS(TNXPID002D_FileOpenReadCloseRangeMessage, TNXPID002D_FileOpenReadCloseStreamMessage)
 public:
  TNXPID002D_FileOpenReadCloseRangeMessage() { Command = 3; }
};

// The size of the header at the start of a file's bytes: 7 + 14 x N for a version-1
// header, 12 + 14 x N for a version-2 header (N the byte at offset 6), else 0.
uint32_t FileHeaderSizeOf(const TNXMemoryStream& ms);

// Splits a file into open, write packets and close.
class TNXPID002D_FileOpenWriteCloseStreamMessage : public TNXBatchMessage {
  NX_CLASS(TNXPID002D_FileOpenWriteCloseStreamMessage, TNXBatchMessage)
 public:
  uint8_t Command = 9;
  uint8_t TransactionId = 0;
  uint8_t CommandResultCode = 0;
  uint32_t FileWriteStreamTotalLengthSent = 0;
  uint32_t FileWriteStreamTotalLength = 0;
  uint32_t FileWriteStartAddress = 0;
  uint16_t FileWriteLength = 0;
  uint32_t FileTotalSize = 0;
  uint32_t FileMaxSize = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t FileTimeStamp = 0;
  uint16_t FileHandle = 0;
  uint8_t FileModeMask = 3;
  std::string FileName;
  uint16_t PacketMaxWritableLength = 0;
  bool Updated = false;

  // S_PID002D_PACKETS_CREATED, or E_HN_PACK_FAIL with InMsgList unchanged when the file
  // or the settings are refused.
  HRESULT CreatePacketsFromStream(const TNXMemoryStream* ms,
                                  int32_t waitTimeBeforeSendingNextWritePacket,
                                  int32_t waitTimeOnBusyBeforeSendingNextPacket,
                                  int32_t waitTimeBeforeSendingNextPacketAfterCloseCommand);
  // Hands the file handle of the open answer on to the packets and the close: 0 or E_FAIL.
  HRESULT Update();
  std::string AsString() const override { return {}; }
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The same transfer with plain write packets; its five retry properties stand in the
// message's places of the same names and are the values handed to every item it builds.
class TNXPID002D_FileOpenWriteCloseMessage : public TNXBatchMessage {
  NX_CLASS(TNXPID002D_FileOpenWriteCloseMessage, TNXBatchMessage)
 public:
  uint8_t Command = 4;
  uint8_t TransactionId = 0;
  uint8_t CommandResultCode = 0;
  uint32_t FileWriteStreamTotalLengthSent = 0;
  uint32_t FileWriteStreamTotalLength = 0;
  uint32_t FileWriteStartAddress = 0;
  uint16_t FileWriteLength = 0;
  uint32_t FileTotalSize = 0;
  uint32_t FileMaxSize = 0;
  uint32_t FileHeaderSize = 0;
  uint32_t FileTimeStamp = 0;
  uint16_t FileHandle = 0;
  uint8_t FileModeMask = 3;
  std::string FileName;
  uint16_t PacketMaxWritableLength = 0;
  bool Updated = false;
  uint32_t RetryTimeout = 1000;
  bool RetryIncremental = true;
  uint32_t RetryCountMax = 3;
  uint32_t WaitPushTimeout = 10000;
  uint32_t WaitPushAttempts = 100;

  HRESULT CreatePacketsFromStream(const TNXMemoryStream* ms,
                                  int32_t waitTimeBeforeSendingNextPacketAfterCloseCommand);
  HRESULT Update();
  std::string AsString() const override { return {}; }
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Reads ranges of a file: open, one read-stream message per range, close.
class TNXPID002D_FileReadDataMessage : public TNXBatchMessage {
  NX_CLASS(TNXPID002D_FileReadDataMessage, TNXBatchMessage)
 public:
  uint8_t Command = 3;
  uint8_t TransactionId = 0;
  uint8_t CommandResultCode = 0;
  uint16_t FileHandle = 0;
  uint8_t FileModeMask = 1;
  std::string FileName;
  uint32_t FileTotalSize = 0;
  uint32_t FileMaxSize = 0;
  uint16_t PacketMaxReadableLength = 0;
  uint32_t FileHeaderSize = 0;
  bool Updated = false;
  TNXMemoryStream HeaderData;  // not streamed

  // Adds one read range before the close (open and close first when the batch is empty).
  HRESULT AddData(uint32_t startAddress, uint32_t totalLength, int32_t aTag);
  HRESULT Update();
  std::string AsString() const override { return {}; }
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

}  // namespace netmsg
