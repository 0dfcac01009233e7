/*
 * Defines the messages of protocols 0028 (channels, recordings, repository) and 002D (file
 * access), with their property lists, extra copying and streaming, and result code names. The
 * larger part turns a file transfer into a batch: CreatePacketsFromStream or AddData fills
 * InMsgList with an open message, data messages and a close message. The file handle is known only
 * once the open has been answered, so Update must run after that answer is in OutMsgList and
 * before the data messages go out. RegisterPID0028Unit makes the classes and the 002D code names
 * known to the rest of the program.
 */
#include "netmsg/pid0028_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

#include <algorithm>

namespace netmsg {

// The two write batches and TNXPID002D_FileReadDataMessage list Command, TransactionId and
// CommandResultCode themselves, because they build on TNXBatchMessage and do not inherit these
// from TNXPID002D_Message. Byte buffers such as ChannelDescriptor, SubBlockCounterData and
// HeaderData are in no property list, so their classes copy them in AssignData.
NX_DEFINE_CLASS(TNXPID0028_Message)
NX_DEFINE_CLASS(TNXPID0028_GetChannelListMessage)
// The file name is a UTF-16 text on the stream, held here as UTF-8.
NX_DEFINE_CLASS(TNXPID0028_HTTPMessage, NX_PROP_UTF8(FileName))
NX_DEFINE_CLASS(TNXPID0028_SegmentUpload, NX_PROP(TaskID), NX_PROP(SequenceID),
                NX_PROP(ChannelId), NX_PROP(ChannelItemId))
NX_DEFINE_CLASS(TNXPID0028_ChannelControlMessage, NX_PROP(ChannelId))
NX_DEFINE_CLASS(TNXPID0028_StartChannelTransmission, NX_PROP(MaxFrameSize))
NX_DEFINE_CLASS(TNXPID0028_StopChannelTransmission)
NX_DEFINE_CLASS(TNXPID0028_StartRecording)
NX_DEFINE_CLASS(TNXPID0028_StopRecording)
NX_DEFINE_CLASS(TNXPID0028_Snapshot)
NX_DEFINE_CLASS(TNXPID0028_ExploreRepository)
NX_DEFINE_CLASS(TNXPID0028_StartUploadRepositoryItem, NX_PROP(RepositoryItemId))
NX_DEFINE_CLASS(TNXPID0028_StopUploadRepositoryItem, NX_PROP(RepositoryItemId))
NX_DEFINE_CLASS(TNXPID0028_DeleteRepositoryItem, NX_PROP(RepositoryItemId))
NX_DEFINE_CLASS(TNXPID0028_Channel, NX_PROP(ChannelID), NX_PROP(ChannelType),
                NX_PROP(ChannelDescriptorLength))
NX_DEFINE_CLASS(TNXPID0028_ChannelItem, NX_PROP(ChannelItemID), NX_PROP(ChannelItemType),
                NX_PROP(ChannelItemDescriptorLength))

NX_DEFINE_CLASS(TNXPID002D_Message, NX_PROP(Command), NX_PROP(TransactionId),
                NX_PROP(CommandResultCode), NX_PROP(WaitTimeBeforeSendingNextPacket))
NX_DEFINE_CLASS(TNXPID002D_GetFileListMessage, NX_PROP(TotalNumberOfFiles),
                NX_PROP(FileNumberStart), NX_PROP(FileNumberCount))
NX_DEFINE_CLASS(TNXPID002D_FileOpenMessage, NX_PROP(FileModeMask), NX_PROP(FileName),
                NX_PROP(FileHandle))
NX_DEFINE_CLASS(TNXPID002D_FileCloseMessage, NX_PROP(FileHandle))
NX_DEFINE_CLASS(TNXPID002D_FileReadMessage, NX_PROP(FileHandle), NX_PROP(FileReadStartAddress),
                NX_PROP(FileReadLength), NX_PROP(RecordType), NX_PROP(RecordNo))
NX_DEFINE_CLASS(TNXPID002D_FileWriteMessage, NX_PROP(FileHandle),
                NX_PROP(FileWriteStartAddress), NX_PROP(FileWriteLength),
                NX_PROP(FileTotalSize), NX_PROP(FileMaxSize), NX_PROP(FileHeaderSize),
                NX_PROP(FileTimeStamp))
NX_DEFINE_CLASS(TNXPID002D_FileDeleteMessage, NX_PROP(FileName))
NX_DEFINE_CLASS(TNXPID002D_GetFileDetailsMessage, NX_PROP(FileName), NX_PROP(FileSize),
                NX_PROP(FileHeaderSize), NX_PROP(FileMaxSize), NX_PROP(FileTimeStamp),
                NX_PROP(FileOptions), NX_PROP(FileSubBlockCounterRange),
                NX_PROP(NumberOfSubBlockCounter))
NX_DEFINE_CLASS(TNXPID002D_CopyFileMessage, NX_PROP(DestinationCount), NX_PROP(FileName),
                NX_PROP(FileNameCopy))
NX_DEFINE_CLASS(TNXPID002D_FileReadStreamMessage, NX_PROP(FileReadStreamTotalLength),
                NX_PROP(FileReadStreamTotalLengthReceived), NX_PROP(FileHandle),
                NX_PROP(FileReadStartAddress), NX_PROP(FileReadLength))
NX_DEFINE_CLASS(TNXPID002D_FileWriteStreamMessage, NX_PROP(FileWriteStreamTotalLengthSent),
                NX_PROP(FileWriteStreamTotalLength), NX_PROP(FileHandle),
                NX_PROP(FileWriteStartAddress), NX_PROP(FileWriteLength),
                NX_PROP(FileTotalSize), NX_PROP(FileMaxSize), NX_PROP(FileHeaderSize),
                NX_PROP(FileTimeStamp))
NX_DEFINE_CLASS(TNXPID002D_FileOpenReadCloseStreamMessage, NX_PROP(FileReadStartAddress),
                NX_PROP(FileReadStreamTotalLength), NX_PROP(FileName),
                NX_PROP(FileReadStreamTotalLengthReceived), NX_PROP(FileHandle),
                NX_PROP(FileReadLength))
NX_DEFINE_CLASS(TNXPID002D_FileOpenReadCloseRangeMessage)
NX_DEFINE_CLASS(TNXPID002D_FileOpenWriteCloseStreamMessage, NX_PROP(Command),
                NX_PROP(TransactionId), NX_PROP(CommandResultCode),
                NX_PROP(FileWriteStreamTotalLengthSent), NX_PROP(FileWriteStreamTotalLength),
                NX_PROP(FileWriteStartAddress), NX_PROP(FileWriteLength),
                NX_PROP(FileTotalSize), NX_PROP(FileMaxSize), NX_PROP(FileHeaderSize),
                NX_PROP(FileTimeStamp), NX_PROP(FileHandle), NX_PROP(FileModeMask),
                NX_PROP(FileName), NX_PROP(PacketMaxWritableLength), NX_PROP(Updated))
NX_DEFINE_CLASS(TNXPID002D_FileOpenWriteCloseMessage, NX_PROP(RetryTimeout),
                NX_PROP(RetryIncremental), NX_PROP(RetryCountMax), NX_PROP(WaitPushTimeout),
                NX_PROP(WaitPushAttempts), NX_PROP(Command), NX_PROP(TransactionId),
                NX_PROP(CommandResultCode), NX_PROP(FileWriteStreamTotalLengthSent),
                NX_PROP(FileWriteStreamTotalLength), NX_PROP(FileWriteStartAddress),
                NX_PROP(FileWriteLength), NX_PROP(FileTotalSize), NX_PROP(FileMaxSize),
                NX_PROP(FileHeaderSize), NX_PROP(FileTimeStamp), NX_PROP(FileHandle),
                NX_PROP(FileModeMask), NX_PROP(FileName), NX_PROP(PacketMaxWritableLength),
                NX_PROP(Updated))
NX_DEFINE_CLASS(TNXPID002D_FileReadDataMessage, NX_PROP(Command), NX_PROP(TransactionId),
                NX_PROP(CommandResultCode), NX_PROP(FileHandle), NX_PROP(FileModeMask),
                NX_PROP(FileName), NX_PROP(FileTotalSize), NX_PROP(FileMaxSize),
                NX_PROP(PacketMaxReadableLength), NX_PROP(FileHeaderSize), NX_PROP(Updated))

std::string PID0028ErrorString(HRESULT value) {
  // The top bit of an HRESULT marks failure, so the first entry is the one success code and the
  // others are negative when read as signed values.
  static constexpr TResultCodeName kNames[] = {
      {0x02002800, "S_PID0028_RESULT_SUCCESS"},
      {0x82002800, "E_PID0028_RESULT_FAILURE"},
      {0x82002801, "E_PID0028_REQUEST_IN_PROGRESS"},
      {0x82002802, "E_PID0028_INVALID_COMMAND"},
      {0x82002803, "E_PID0028_INVALID_CHANNEL_ID"},
      {0x82002804, "E_PID0028_INVALID_ACTION_ID"},
      {0x82002805, "E_PID0028_CHANNEL_FAILED"},
      {0x82002806, "E_PID0028_CHANNEL_ITEM_FAILED"},
      {0x82002807, "E_PID0028_REPOSITORY_FULL"},
  };
  return NameFromTable(kNames, value);
}

std::string PID002DErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82002D00, "E_PID002D_GENERAL_FAILURE"},
      {0x82002D01, "E_PID002D_INVALID_COMMAND"},
      {0x82002D02, "E_PID002D_INVALID_DESTINATION"},
      {0x82002D03, "E_PID002D_INVALID_LENGTH"},
      {0x82002D04, "E_PID002D_INVALID_FILENAME"},
  };
  return NameFromTable(kNames, value);
}

// ---- 0028 descriptors -------------------------------------------------------------------

void TNXPID0028_Channel::AssignData(const TPersistent& source) {
  // The base part is copied first, then the descriptor bytes, which are not a listed property. A
  // source of another class leaves the present descriptor untouched.
  TPersistent::AssignData(source);
  if (source.Is<TNXPID0028_Channel>())
    ChannelDescriptor.CopyBytesFrom(static_cast<const TNXPID0028_Channel&>(source).ChannelDescriptor);
}

void TNXPID0028_ChannelItem::AssignData(const TPersistent& source) {
  // Same pattern as TNXPID0028_Channel: without the extra copy an assigned item would keep its old
  // descriptor bytes.
  TPersistent::AssignData(source);
  if (source.Is<TNXPID0028_ChannelItem>())
    ChannelItemDescriptor.CopyBytesFrom(
        static_cast<const TNXPID0028_ChannelItem&>(source).ChannelItemDescriptor);
}

// ---- 002D single commands ---------------------------------------------------------------

void TNXPID002D_Message::Write_Data(TNXWriter& writer) {
  // The texts are checked before the base class writes, so if the check throws, none of this
  // message's data has reached the writer.
  CheckShortTextsForWrite(*this);
  TNXStreamMessage::Write_Data(writer);
}

void TNXPID002D_Message::Read_Data(TNXReader& reader) {
  // The order is the reverse of writing, since the text fields hold the received values only after
  // the base class has read them.
  TNXStreamMessage::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

TNXPID002D_FileWriteStreamMessage::TNXPID002D_FileWriteStreamMessage() {
  // Defaults for a message built on its own. The assignment to FlowOptions replaces the whole set,
  // leaving moExpectAck as its one option. The write stream batch overwrites the wait of 65 in
  // each data message with its caller's value.
  Command = 9;
  FlowOptions = TNXMessageFlowOptions{TNXMessageFlowOption::moExpectAck};
  WaitTimeBeforeSendingNextPacket = 65;
}

void TNXPID002D_GetFileDetailsMessage::AssignData(const TPersistent& source) {
  TNXPID002D_Message::AssignData(source);
  if (source.Is<TNXPID002D_GetFileDetailsMessage>())
    SubBlockCounterData.CopyBytesFrom(
        static_cast<const TNXPID002D_GetFileDetailsMessage&>(source).SubBlockCounterData);
}

void TNXPID002D_GetFileDetailsMessage::Write_Data(TNXWriter& writer) {
  // The count travels in one byte: more counters would reach the peer cut to their low 8
  // bits with all their bytes behind them.
  if (SubBlockCounterData.Size() > 255)
    throw EPackError("SubBlockCounterData holds more than 255 bytes", E_HN_PACK_FAIL);
  // The count is derived from the buffer, so a value set by the caller is lost. It must be set
  // before the base class writes the properties, because the reader relies on it to know how many
  // bytes follow them: 12 bytes in the buffer give a count of 12.
  NumberOfSubBlockCounter = static_cast<uint8_t>(SubBlockCounterData.Size());
  TNXPID002D_Message::Write_Data(writer);
  writer.Write(SubBlockCounterData.Memory(), SubBlockCounterData.Size());
}

void TNXPID002D_GetFileDetailsMessage::Read_Data(TNXReader& reader) {
  // The properties come first because they carry the count that sizes the rest.
  TNXPID002D_Message::Read_Data(reader);
  // The received count is checked with the reader before it is used to size the buffer and read
  // into it.
  reader.CheckLength(NumberOfSubBlockCounter);
  SubBlockCounterData.SetSize(NumberOfSubBlockCounter);
  // The bytes are read straight into the buffer's memory, so the position is set here for a later
  // stream read to start at the first byte.
  SubBlockCounterData.SetPosition(0);
  reader.Read(SubBlockCounterData.Memory(), NumberOfSubBlockCounter);
}

// ---- 002D transfer batches --------------------------------------------------------------

uint32_t FileHeaderSizeOf(const TNXMemoryStream& ms) {
  // Works out the header length from the file's first bytes: a version in bytes 4 and 5, low byte
  // first, and an entry count in byte 6. A result of 0 means no known header, and
  // BuildWritePackets then refuses the file.
  const std::vector<uint8_t>& b = ms.Bytes();
  if (b.size() < 7) return 0;
  const uint32_t version = b[4] | (uint32_t{b[5]} << 8);
  const uint32_t n = b[6];
  // Each entry takes 14 bytes after a fixed part of 7 bytes in version 1 and 12 bytes in version
  // 2. With 3 entries that makes 7 + 42 = 49 or 12 + 42 = 54.
  if (version == 1 && n > 0) return 7 + 14 * n;
  if (b.size() >= 19 && version == 2 && n > 0) return 12 + 14 * n;
  return 0;
}

namespace {

// The steps both write batches share; `Batch` is one of the two write batches and
// `Packet` its data message. `handOn` gives an item what the batch hands to every item.
template <class Packet, class Batch, class HandOn, class FillPacket>
HRESULT BuildWritePackets(Batch& batch, const TNXMemoryStream* ms, int32_t waitAfterClose,
                          HandOn handOn, FillPacket fillPacket) {
  // Cuts the file into an open message, data messages of at most PacketMaxWritableLength bytes and
  // a close message, in sending order. The caller must have set the file name, mode, size limit
  // and packet length on the batch beforehand.
  if (!ms) return E_HN_PACK_FAIL;
  // Set before the checks because they test it. A refused call therefore still changes
  // FileHeaderSize, while the messages of an earlier call stay in InMsgList.
  batch.FileHeaderSize = FileHeaderSizeOf(*ms);
  const uint64_t fileSize = static_cast<uint64_t>(ms->Size());
  // A packet length of 0 has to be refused here, as the loop below would then never advance. An
  // empty file, or one larger than FileMaxSize, is refused too.
  if (batch.PacketMaxWritableLength == 0 || fileSize == 0 || batch.FileMaxSize == 0 ||
      fileSize > batch.FileMaxSize || batch.FileHeaderSize == 0 || batch.FileName.empty() ||
      (batch.FileModeMask != 2 && batch.FileModeMask != 3))
    return E_HN_PACK_FAIL;

  // A repeated call replaces the earlier messages instead of adding to them.
  batch.InMsgList.Clear();
  auto open = std::make_unique<TNXPID002D_FileOpenMessage>();
  open->TransactionId = batch.TransactionId;
  open->FileName = batch.FileName;
  open->Tag = batch.Tag;
  open->FileModeMask = batch.FileModeMask;
  handOn(*open);
  batch.InMsgList.Add(std::move(open));

  const uint8_t* bytes = ms->Memory();
  // With 2500 bytes and a packet length of 1000 the offsets are 0, 1000 and 2000 and the lengths
  // 1000, 1000 and 500. The 64-bit offset keeps the addition from wrapping near the 32-bit limit.
  for (uint64_t offset = 0; offset < fileSize; offset += batch.PacketMaxWritableLength) {
    const uint64_t length =
        std::min<uint64_t>(batch.PacketMaxWritableLength, fileSize - offset);
    auto packet = std::make_unique<Packet>();
    // The slice is copied into a vector of its own, so the packets do not depend on ms after this
    // call.
    packet->SetData(std::vector<uint8_t>(bytes + offset, bytes + offset + length));
    packet->TransactionId = batch.TransactionId;
    // This is whatever handle the batch holds now; HandOnFileHandle puts in the one from the open
    // answer later.
    packet->FileHandle = batch.FileHandle;
    packet->Tag = batch.Tag;
    packet->FileWriteStartAddress = static_cast<uint32_t>(offset);
    packet->FileWriteLength = static_cast<uint16_t>(length);
    packet->FileTotalSize = static_cast<uint32_t>(fileSize);
    packet->FileHeaderSize = batch.FileHeaderSize;
    // The second argument counts the bytes sent once this packet is done, so in the example above
    // it is 1000, 2000 and 2500, and the last one equals the file size.
    fillPacket(*packet, offset + length, fileSize);
    handOn(*packet);
    batch.InMsgList.Add(std::move(packet));
  }

  auto close = std::make_unique<TNXPID002D_FileCloseMessage>();
  close->TransactionId = batch.TransactionId;
  close->FileHandle = batch.FileHandle;
  close->Tag = batch.Tag;
  close->WaitTimeBeforeSendingNextPacket = waitAfterClose;
  // A wait of more than 1000 also raises the retry timeout to twice the wait, so 1500 gives 3000.
  // handOn runs after this and may set a timeout of its own.
  if (waitAfterClose > 1000) close->RetryTimeout = 2 * static_cast<uint32_t>(waitAfterClose);
  handOn(*close);
  batch.InMsgList.Add(std::move(close));
  // Success has its own code here, not S_OK, so callers should not compare the result with S_OK.
  return S_PID002D_PACKETS_CREATED;
}

// Hands the open answer's file handle to the batch's data and close messages.
template <class Packet, class Batch>
HRESULT HandOnFileHandle(Batch& batch) {
  // Once the handle has been handed on, further calls change nothing, so Update can be called
  // repeatedly while answers arrive.
  if (batch.Updated) return S_OK;
  const TNXPID002D_FileOpenMessage* open = nullptr;
  // Only the first open message in the answers counts; the search ends there.
  for (int i = 0; i < batch.OutMsgList.Count() && !open; ++i) {
    TNXCustomMessage* item = batch.OutMsgList.GetItems(i);
    if (item->template Is<TNXPID002D_FileOpenMessage>())
      open = static_cast<const TNXPID002D_FileOpenMessage*>(item);
  }
  // A negative result code is a failed open, which has no handle to pass on.
  if (open && open->ResultCode < 0) return E_FAIL;
  // No answer yet, or a handle of 0, is not an error: Updated stays false and a later call tries
  // again.
  if (!open || open->FileHandle == 0) return S_OK;
  // Only messages of the batch's own data type and close messages receive the handle. The open
  // message is passed over.
  for (int i = 0; i < batch.InMsgList.Count(); ++i) {
    TNXCustomMessage* item = batch.InMsgList.GetItems(i);
    if (item->template Is<Packet>())
      static_cast<Packet*>(item)->FileHandle = open->FileHandle;
    else if (item->template Is<TNXPID002D_FileCloseMessage>())
      static_cast<TNXPID002D_FileCloseMessage*>(item)->FileHandle = open->FileHandle;
  }
  // With an empty input list nothing was handed on, so the batch stays open to a later update.
  if (batch.InMsgList.Count() > 0) batch.Updated = true;
  return S_OK;
}

}  // namespace

HRESULT TNXPID002D_FileOpenWriteCloseStreamMessage::CreatePacketsFromStream(
    const TNXMemoryStream* ms, int32_t waitTimeBeforeSendingNextWritePacket,
    int32_t waitTimeOnBusyBeforeSendingNextPacket,
    int32_t waitTimeBeforeSendingNextPacketAfterCloseCommand) {
  const uint8_t destination = IPPacketDestination;
  // This batch hands on only the packet destination; the retry settings of its messages are not
  // taken from the batch.
  return BuildWritePackets<TNXPID002D_FileWriteStreamMessage>(
      *this, ms, waitTimeBeforeSendingNextPacketAfterCloseCommand,
      [destination](TNXCustomMessage& item) { item.IPPacketDestination = destination; },
      [&](TNXPID002D_FileWriteStreamMessage& packet, uint64_t sent, uint64_t total) {
        // The running totals let each packet tell how far the transfer has come.
        packet.FileWriteStreamTotalLength = static_cast<uint32_t>(total);
        packet.FileWriteStreamTotalLengthSent = static_cast<uint32_t>(sent);
        packet.WaitTimeBeforeSendingNextPacket = waitTimeBeforeSendingNextWritePacket;
        packet.WaitTimeOnBusyBeforeSendingNextPacket =
            static_cast<uint32_t>(waitTimeOnBusyBeforeSendingNextPacket);
      });
}

HRESULT TNXPID002D_FileOpenWriteCloseStreamMessage::Update() {
  return HandOnFileHandle<TNXPID002D_FileWriteStreamMessage>(*this);
}

void TNXPID002D_FileOpenWriteCloseStreamMessage::Write_Data(TNXWriter& writer) {
  CheckShortTextsForWrite(*this);
  TNXBatchMessage::Write_Data(writer);
}

void TNXPID002D_FileOpenWriteCloseStreamMessage::Read_Data(TNXReader& reader) {
  TNXBatchMessage::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

HRESULT TNXPID002D_FileOpenWriteCloseMessage::CreatePacketsFromStream(
    const TNXMemoryStream* ms, int32_t waitTimeBeforeSendingNextPacketAfterCloseCommand) {
  // The plain write packets carry no running totals, so the last callback does nothing. The steps
  // and checks are those of the stream batch.
  return BuildWritePackets<TNXPID002D_FileWriteMessage>(
      *this, ms, waitTimeBeforeSendingNextPacketAfterCloseCommand,
      [this](TNXCustomMessage& item) {
        // The batch's own retry properties (those it streams), not the message's.
        item.IPPacketDestination = IPPacketDestination;
        item.RetryTimeout = RetryTimeout;
        item.RetryIncremental = RetryIncremental;
        item.RetryCountMax = RetryCountMax;
        item.WaitPushTimeout = WaitPushTimeout;
        item.WaitPushAttempts = WaitPushAttempts;
      },
      [](TNXPID002D_FileWriteMessage&, uint64_t, uint64_t) {});
}

HRESULT TNXPID002D_FileOpenWriteCloseMessage::Update() {
  return HandOnFileHandle<TNXPID002D_FileWriteMessage>(*this);
}

void TNXPID002D_FileOpenWriteCloseMessage::Write_Data(TNXWriter& writer) {
  // The batch carries its own FileName and does not derive from TNXPID002D_Message, so it has to
  // make the text checks itself.
  CheckShortTextsForWrite(*this);
  TNXBatchMessage::Write_Data(writer);
}

void TNXPID002D_FileOpenWriteCloseMessage::Read_Data(TNXReader& reader) {
  TNXBatchMessage::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

HRESULT TNXPID002D_FileReadDataMessage::AddData(uint32_t startAddress, uint32_t totalLength,
                                                int32_t aTag) {
  // The first call builds the frame of open and close; later calls only add reads inside it.
  // FileName and FileModeMask are therefore used on the first call alone, and the open and close
  // keep that call's tag.
  if (InMsgList.Count() == 0) {
    auto open = std::make_unique<TNXPID002D_FileOpenMessage>();
    open->TransactionId = TransactionId;
    open->FileName = FileName;
    open->FileModeMask = FileModeMask;
    open->Tag = aTag;
    InMsgList.Add(std::move(open));
    auto close = std::make_unique<TNXPID002D_FileCloseMessage>();
    close->TransactionId = TransactionId;
    close->FileHandle = FileHandle;
    close->Tag = aTag;
    InMsgList.Add(std::move(close));
  }
  auto read = std::make_unique<TNXPID002D_FileReadStreamMessage>();
  read->TransactionId = TransactionId;
  read->FileReadStartAddress = startAddress;
  read->FileReadStreamTotalLength = totalLength;
  read->FileHandle = FileHandle;
  read->Tag = aTag;
  // Only the reads take these retry settings from the batch; the open and close are built without
  // them.
  read->RetryCount = RetryCount;
  read->RetryTimeout = RetryTimeout;
  // Inserting before the last entry keeps the close at the end: two calls give open, first read,
  // second read, close. Appending would place the reads behind the close.
  InMsgList.Insert(InMsgList.Count() - 1, std::move(read));
  return S_OK;
}

HRESULT TNXPID002D_FileReadDataMessage::Update() {
  // The data messages here are the stream reads, so they and the close get the handle from the
  // open answer.
  return HandOnFileHandle<TNXPID002D_FileReadStreamMessage>(*this);
}

void TNXPID002D_FileReadDataMessage::AssignData(const TPersistent& source) {
  // HeaderData is copied separately because it is not in the property list.
  TNXBatchMessage::AssignData(source);
  if (source.Is<TNXPID002D_FileReadDataMessage>())
    HeaderData.CopyBytesFrom(static_cast<const TNXPID002D_FileReadDataMessage&>(source).HeaderData);
}

void TNXPID002D_FileReadDataMessage::Write_Data(TNXWriter& writer) {
  CheckShortTextsForWrite(*this);
  TNXBatchMessage::Write_Data(writer);
}

void TNXPID002D_FileReadDataMessage::Read_Data(TNXReader& reader) {
  TNXBatchMessage::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

void RegisterPID0028Unit() {
  // The lists match the class definitions at the top, so a class added there belongs here as well.
  RegisterClasses<TNXPID0028_Message, TNXPID0028_GetChannelListMessage, TNXPID0028_HTTPMessage,
                  TNXPID0028_SegmentUpload, TNXPID0028_ChannelControlMessage,
                  TNXPID0028_StartChannelTransmission, TNXPID0028_StopChannelTransmission,
                  TNXPID0028_StartRecording, TNXPID0028_StopRecording, TNXPID0028_Snapshot,
                  TNXPID0028_ExploreRepository, TNXPID0028_StartUploadRepositoryItem,
                  TNXPID0028_StopUploadRepositoryItem, TNXPID0028_DeleteRepositoryItem,
                  TNXPID0028_Channel, TNXPID0028_ChannelItem>();
  RegisterClasses<TNXPID002D_Message, TNXPID002D_GetFileListMessage, TNXPID002D_FileOpenMessage,
                  TNXPID002D_FileCloseMessage, TNXPID002D_FileReadMessage,
                  TNXPID002D_FileWriteMessage, TNXPID002D_FileDeleteMessage,
                  TNXPID002D_GetFileDetailsMessage, TNXPID002D_CopyFileMessage,
                  TNXPID002D_FileReadStreamMessage, TNXPID002D_FileWriteStreamMessage,
                  TNXPID002D_FileOpenReadCloseStreamMessage,
                  TNXPID002D_FileOpenReadCloseRangeMessage,
                  TNXPID002D_FileOpenWriteCloseStreamMessage,
                  TNXPID002D_FileOpenWriteCloseMessage, TNXPID002D_FileReadDataMessage>();
  // Ties the 002D code table to its protocol number.
  RegisterResultCodeErrorString(0x002D, PID002DErrorString);
}

}  // namespace netmsg
