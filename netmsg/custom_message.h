// Message objects: the root TNXCustomMessage (identity, retry and flow settings, state
// flags), TNXStreamMessage with its data block (the root of the message families), the
// message stream that crosses to the outside network library and back, and the
// process-wide message number.
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/published_properties.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/waitable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netmsg {

enum class TNXMessageFlowOption : uint8_t {
  moExpectPush, moExpectAck, moEncryptedPID, moNotifyOnACK, moNotifyOnPUSH,
  moPreemptiveRead, moAssyncTransfer, moResetHeartBeat, moPostWMProgress,
};
NX_ENUM_NAMES(TNXMessageFlowOption, "moExpectPush", "moExpectAck", "moEncryptedPID",
              "moNotifyOnACK", "moNotifyOnPUSH", "moPreemptiveRead", "moAssyncTransfer",
              "moResetHeartBeat", "moPostWMProgress");
using TNXMessageFlowOptions = TNXSet<TNXMessageFlowOption, uint16_t>;

enum class TNXMessageInternalState : uint8_t {
  moMsgInitialized, moMsgFinalized, moTransferring, moMsgStarted, moMsgAssynchronous,
  moMsgCompleted, moMsgLastPacket, moMsgPanelBusy,
};
NX_ENUM_NAMES(TNXMessageInternalState, "moMsgInitialized", "moMsgFinalized", "moTransferring",
              "moMsgStarted", "moMsgAssynchronous", "moMsgCompleted", "moMsgLastPacket",
              "moMsgPanelBusy");
using TNXMessageInternalStates = TNXSet<TNXMessageInternalState, uint8_t>;

enum class TNXEventType : uint8_t {
  eg_Security, eg_Access, eg_Rilo, eg_Diagnostic, eg_PC, eg_Bank6, eg_Bank7, eg_Bank8,
};
NX_ENUM_NAMES(TNXEventType, "eg_Security", "eg_Access", "eg_Rilo", "eg_Diagnostic", "eg_PC",
              "eg_Bank6", "eg_Bank7", "eg_Bank8");
using TNXEventGroup = TNXSet<TNXEventType, uint8_t>;

enum class TNXEventReadOption : uint8_t { ero_ReverseSearch };
NX_ENUM_NAMES(TNXEventReadOption, "ero_ReverseSearch");
using TNXEventReadOptions = TNXSet<TNXEventReadOption, uint8_t>;

// Marker interfaces: code tells a family's messages apart by asking for them.
struct INXStackMessage {
  virtual ~INXStackMessage() = default;
};
struct INXChannelMessage {
  virtual ~INXChannelMessage() = default;
};

// The message stream's reader keeps its stream, so that a Read_Data can read an optional
// trailing part only while bytes remain (BytesLeft).
class TNXReader : public TPSReader {
 public:
  using TPSReader::TPSReader;
};
class TNXWriter : public TPSWriter {
 public:
  using TPSWriter::TPSWriter;
};

// Atomically the next process-wide message number (1 first); 0xFFFFFFFF is skipped.
uint32_t NextMessageNumber();

class TNXCustomMessage : public TPersistent {
  NX_CLASS(TNXCustomMessage, TPersistent)
 public:
  TNXCustomMessage();
  ~TNXCustomMessage() override;

  // Published, in streaming order after Tag, MsgNumber and GUIDStr.
  int32_t Tag = 0;
  uint32_t MsgNumber = 0;
  uint8_t Priority = 2;
  HRESULT ResultCode = 0;
  platform::DateTime StartTime = 0;
  platform::DateTime CompletedTime = 0;
  uint32_t RetryTimeout = 1000;
  bool RetryIncremental = true;
  uint32_t RetryCountMax = 3;
  uint32_t RetryCount = 0;
  TNXMessageFlowOptions FlowOptions{TNXMessageFlowOption::moExpectPush,
                                    TNXMessageFlowOption::moExpectAck};
  uint32_t WaitPushTimeout = 10000;
  uint32_t WaitPushAttempts = 100;
  int32_t ProcessOptions = 0;
  int32_t DelayBetweenReadAndWrite = 0;
  int32_t AddModuleDelayBeforeWrite = 0;
  uint32_t SequenceNumber = 0;
  uint32_t TaskNumber = 0;
  uint32_t WaitTimeOnBusyBeforeSendingNextPacket = 0;
  uint8_t IPPacketDestination = 4;
  bool RetryCustom = false;
  // Not published.
  TNXMessageInternalStates InternalStates;
  TNXCustomMessage* Parent = nullptr;  // not owned
  int32_t InternalStep = 0;
  int32_t IPWaitingTimeForResponse = 0;
  std::unique_ptr<platform::Event> CompletionEvent;  // freed with the message
  // Whoever pushed it takes no answer: when it is done, nothing is handed back.
  bool CompletionUnwanted = false;

  // StartTime's published form: what the stream sets goes through here.
  platform::DateTime GetStartTime() const { return StartTime; }
  void SetStartTime(platform::DateTime value) {
    StartTime = value;
    startTimePending_ = false;
  }

  const platform::Guid& GUID() const { return guid_; }
  void SetGUID(const platform::Guid& guid);
  const std::string& GetGUIDStr() const { return guidStr_; }
  // Parses the registry form into GUID; foundation::EConvertError when it is no GUID.
  void SetGUIDStr(std::string text);

  virtual void SetMessageNumber(uint32_t value) { MsgNumber = value; }
  virtual uint32_t GetMessageNumber() const { return MsgNumber; }
  std::string GetClassName() const { return ClassName(); }
  TNXCustomMessage* Cast() { return this; }
  // A new object of the same registered class, assigned from this one; empty when the
  // class is not registered.
  std::unique_ptr<TNXCustomMessage> Clone() const;

  // Copies the base fields (Tag, GUID, MsgNumber, retry and flow settings, ...) from any
  // message, then each level's own published properties and data for the levels the
  // source also has. A source that is no message raises the assignment error.
  void Assign(const TPersistent& source) override;

  // Name of a failure code of this message's family; empty here.
  virtual std::string ErrorString(HRESULT value) const { return {}; }
  virtual bool CanRetry() const { return RetryCountMax != 0 && RetryCount < RetryCountMax; }
  virtual std::string AsString() const;
  virtual bool ExpectACK() const { return FlowOptions.Contains(TNXMessageFlowOption::moExpectAck); }
  virtual bool ExpectPUSH() const { return FlowOptions.Contains(TNXMessageFlowOption::moExpectPush); }
  virtual bool ExpectACKorPUSH() const { return ExpectACK() || ExpectPUSH(); }
  virtual bool ExpectAnswer() const {
    return FlowOptions.Contains(TNXMessageFlowOption::moExpectPush) ||
           FlowOptions.Contains(TNXMessageFlowOption::moExpectAck);
  }

  // State flags only ever go from clear to set.
  bool Assynchronous() const { return HasState(TNXMessageInternalState::moMsgAssynchronous); }
  virtual bool Completed() const { return HasState(TNXMessageInternalState::moMsgCompleted); }
  void SetCompleted(bool = true) { InternalStates.Include(TNXMessageInternalState::moMsgCompleted); }
  bool Started() const { return HasState(TNXMessageInternalState::moMsgStarted); }
  void SetStarted(bool = true) { InternalStates.Include(TNXMessageInternalState::moMsgStarted); }
  bool Transferring() const { return HasState(TNXMessageInternalState::moTransferring); }
  void SetTransferring(bool = true) { InternalStates.Include(TNXMessageInternalState::moTransferring); }
  bool HasState(TNXMessageInternalState s) const { return InternalStates.Contains(s); }

  // Milliseconds of the current attempt.
  uint32_t TimeoutValue() const;

  // Signature and object part at the stream's position / from it.
  virtual void SaveToStream(foundation::TStream& stream);
  virtual void LoadFromStream(foundation::TStream& stream);
  // Object part: class name, vaList, published properties, vaNull; a family with data
  // outside its properties calls its parent's first and then appends its own.
  virtual void Read_Data(TNXReader& reader);
  virtual void Write_Data(TNXWriter& writer);

  // A message made by StreamToMessage to be read from a stream leaves its GUID and
  // StartTime undrawn (the stream nearly always holds both); this draws what the stream did
  // not set, so the message ends as one made and then read.
  void DrawWhatWasNotRead();

 private:
  platform::Guid guid_{};
  std::string guidStr_;
  bool guidPending_ = false;
  bool startTimePending_ = false;
};

// A message with a block of raw data: the root of the message families.
class TNXStreamMessage : public TNXCustomMessage {
  NX_CLASS(TNXStreamMessage, TNXCustomMessage)
 public:
  TNXMemoryStream Data;
  uint32_t DataSize = 0;  // published; set to Data's size when the message is written

  bool DataIsEmpty() const { return Data.Empty(); }
  void SetDataSize(uint32_t count, uint8_t defaultValue);
  int GetData(std::vector<uint8_t>& bytes) const;
  void SetData(const std::vector<uint8_t>& bytes);
  int GetDataBytes(uint32_t startAddress, uint32_t count, TNXMemoryStream* ms) const;
  int ReplaceDataBytes(uint32_t startAddress, TNXMemoryStream* ms);

  void AssignData(const TPersistent& source) override;
  // After the base part: the class name a third time and exactly DataSize raw bytes.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The message stream: signature, class name, object part; the stream is emptied first and
// left at position 0. E_FAIL for a null message or stream.
HRESULT MessageToStream(TNXCustomMessage* msg, foundation::TStream* stream);
// Frees `msg` first. E_FAIL for a null or empty stream or a class name that is not a
// registered message class; otherwise the rebuilt message. A stream that is cut or
// malformed raises EReadError (texts of the stream format) and leaves `msg` empty.
HRESULT StreamToMessage(std::unique_ptr<TNXCustomMessage>& msg, foundation::TStream* stream);
// True for a batch message (TNXCustomBatchMessage or a descendant).
bool IsBatchMessage(const TNXCustomMessage* msg);

void NXReadProperties(TNXReader& reader, TNXCustomMessage& msg);
void NXWriteProperties(TNXWriter& writer, const TNXCustomMessage& msg);
bool NXCheckClassName(TNXReader& reader, const TNXCustomMessage& msg);
void NXPutClassName(TNXWriter& writer, const TNXCustomMessage& msg);
std::string FlowOptionsToText(const TNXCustomMessage* msg);

// Convention for an owned memory stream after the properties: its byte count as a 64-bit
// integer value, then that many raw bytes. Reading checks the count against the bytes
// left before sizing the stream, and leaves the stream at position 0.
void WriteSizedStream(TNXWriter& writer, const TNXMemoryStream& stream);
void ReadSizedStream(TNXReader& reader, TNXMemoryStream& stream);

namespace detail {
// While alive, the next TNXCustomMessage made on this thread (the one StreamToMessage is
// about to read) leaves its GUID and StartTime for DrawWhatWasNotRead; those made after it,
// its parts among them, draw them as ever.
class TMadeToBeRead {
 public:
  TMadeToBeRead();
  ~TMadeToBeRead();
  TMadeToBeRead(const TMadeToBeRead&) = delete;
  TMadeToBeRead& operator=(const TMadeToBeRead&) = delete;
};
// Sets the counter behind NextMessageNumber (the next number is value + 1).
void SetMessageNumberCounter(uint32_t value);
}  // namespace detail

}  // namespace netmsg
