/*
 * Gives each message its identity (number, GUID, start time) and moves messages between objects
 * and streams. MessageToStream writes a signature, the class name and whatever the message's
 * virtual Write_Data adds; StreamToMessage reads these back in the same order, uses the name to
 * build the right class and lets Read_Data fill it. The message counter is shared by all threads,
 * while the time scope and the made-to-be-read flag are kept per thread. A message built for
 * reading leaves its GUID and start time pending, so DrawWhatWasNotRead has to follow Read_Data.
 */
#include "netmsg/custom_message.h"
#include "netmsg/message_time.h"
#include "netmsg/stream_values.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace netmsg {

namespace {
std::atomic<uint32_t> messageCounter{0};

}  // namespace

uint32_t NextMessageNumber() {
  // All bits set is reserved, and 0 means "no message" to the links: a message numbered 0
  // after the counter wraps would never complete. Both are stepped over.
  uint32_t n = 0;
  // fetch_add hands each thread its own number without a lock. With the counter at 0xFFFFFFFE, the
  // first pass yields 0xFFFFFFFF, the second wraps to 0, and the third returns 1.
  do {
    n = messageCounter.fetch_add(1) + 1;
  } while (n == 0 || n == 0xFFFFFFFFu);
  return n;
}

// The stored value counts as already used: after 41 is stored, the next message gets 42.
void detail::SetMessageNumberCounter(uint32_t value) { messageCounter.store(value); }

namespace {
// Head of a per-thread chain of scopes linked through FOuter. It points at live scope objects, so
// scopes must end on the thread that made them, in reverse order of creation.
thread_local const TNXMessageTimeScope* innermostTimeScope = nullptr;
// Set by TMadeToBeRead; the first message made meanwhile takes it back.
thread_local bool nextIsMadeToBeRead = false;
}  // namespace

detail::TMadeToBeRead::TMadeToBeRead() { nextIsMadeToBeRead = true; }
// Clears the flag even when no message was constructed or the construction threw; otherwise the
// thread's next ordinary message would start without a GUID or start time.
detail::TMadeToBeRead::~TMadeToBeRead() { nextIsMadeToBeRead = false; }

TNXMessageTimeScope::TNXMessageTimeScope(platform::DateTime Time) : FOuter(innermostTimeScope), FTime(Time) {
  innermostTimeScope = this;
}

TNXMessageTimeScope::~TNXMessageTimeScope() { innermostTimeScope = FOuter; }

// Messages made inside one scope share its time; outside any scope the clock is read on each call.
platform::DateTime MessageStartTime() {
  return innermostTimeScope != nullptr ? innermostTimeScope->FTime : platform::Now();
}

// GUIDStr goes through its setter so that a GUID read from a stream also updates the binary form
// and ends the pending state.
NX_DEFINE_CLASS(TNXCustomMessage,
                NX_PROP(Tag),
                NX_PROP(MsgNumber),
                NX_PROP_RW(GUIDStr, GetGUIDStr, SetGUIDStr),
                NX_PROP(Priority),
                NX_PROP(ResultCode),
                NX_PROP_RW(StartTime, GetStartTime, SetStartTime),
                NX_PROP(CompletedTime),
                NX_PROP(RetryTimeout),
                NX_PROP(RetryIncremental),
                NX_PROP(RetryCountMax),
                NX_PROP(RetryCount),
                NX_PROP(FlowOptions),
                NX_PROP(WaitPushTimeout),
                NX_PROP(WaitPushAttempts),
                NX_PROP(ProcessOptions),
                NX_PROP(DelayBetweenReadAndWrite),
                NX_PROP(AddModuleDelayBeforeWrite),
                NX_PROP(SequenceNumber),
                NX_PROP(TaskNumber),
                NX_PROP(WaitTimeOnBusyBeforeSendingNextPacket),
                NX_PROP(IPPacketDestination),
                NX_PROP(RetryCustom))

NX_DEFINE_CLASS(TNXStreamMessage, NX_PROP(DataSize))

TNXCustomMessage::TNXCustomMessage() : MsgNumber(NextMessageNumber()) {
  // A message about to be read from a stream would draw a GUID and read the clock only for
  // the stream's values to replace them.
  if (std::exchange(nextIsMadeToBeRead, false)) {
    guidPending_ = startTimePending_ = true;
    return;
  }
  StartTime = MessageStartTime();
  SetGUID(platform::CreateGuid());
}

// Fills in only what is still pending, so a GUID that came from the stream is kept.
void TNXCustomMessage::DrawWhatWasNotRead() {
  if (startTimePending_) SetStartTime(MessageStartTime());
  if (guidPending_) SetGUID(platform::CreateGuid());
}

TNXCustomMessage::~TNXCustomMessage() = default;

void TNXCustomMessage::SetGUID(const platform::Guid& guid) {
  guid_ = guid;
  guidStr_ = platform::GuidToString(guid);
  guidPending_ = false;
}

// The text is stored as given, not reformatted. Parsing comes before any assignment, so invalid
// text raises and leaves the old GUID in place. While the GUID is pending, a match with guidStr_
// proves nothing, so the shortcut is skipped and the text is parsed.
void TNXCustomMessage::SetGUIDStr(std::string text) {
  if (!guidPending_ && text == guidStr_) return;
  const std::optional<platform::Guid> parsed = platform::StringToGuid(text);
  if (!parsed) throw foundation::EConvertError("'" + text + "' is not a valid GUID value");
  guidStr_ = std::move(text);
  guid_ = *parsed;
  guidPending_ = false;
}

// Finds the class by its runtime name, so a derived message is cloned as its own type; nullptr
// when the class is not registered or cannot be created. The number and GUID drawn by the new
// object's constructor are replaced by the source's in Assign.
std::unique_ptr<TNXCustomMessage> TNXCustomMessage::Clone() const {
  const TClassInfo* info = FindClass(ClassName());
  if (!info || !info->InheritsFrom(TNXCustomMessage::StaticClassInfo())) return nullptr;
  std::unique_ptr<TPersistent> created = info->CreateInstance();
  if (!created) return nullptr;
  std::unique_ptr<TNXCustomMessage> copy(static_cast<TNXCustomMessage*>(created.release()));
  copy->Assign(*this);
  return copy;
}

void TNXCustomMessage::Assign(const TPersistent& source) {
  if (&source == this) return;
  if (!source.Is<TNXCustomMessage>()) {
    throw foundation::EAssignError("Cannot assign a " + source.ClassName() + " to a " +
                                   ClassName());
  }
  const auto& s = static_cast<const TNXCustomMessage&>(source);
  Tag = s.Tag;
  SetGUID(s.guid_);
  // SetGUID has just rebuilt the text in standard form; when the source holds another spelling of
  // the same GUID, that spelling is restored.
  if (s.guidStr_ != guidStr_) SetGUIDStr(s.guidStr_);
  MsgNumber = s.MsgNumber;
  Priority = s.Priority;
  ResultCode = s.ResultCode;
  StartTime = s.StartTime;
  CompletedTime = s.CompletedTime;
  RetryTimeout = s.RetryTimeout;
  RetryIncremental = s.RetryIncremental;
  RetryCountMax = s.RetryCountMax;
  RetryCount = s.RetryCount;
  WaitPushTimeout = s.WaitPushTimeout;
  WaitPushAttempts = s.WaitPushAttempts;
  FlowOptions = s.FlowOptions;
  ProcessOptions = s.ProcessOptions;
  IPWaitingTimeForResponse = s.IPWaitingTimeForResponse;
  SequenceNumber = s.SequenceNumber;
  TaskNumber = s.TaskNumber;
  WaitTimeOnBusyBeforeSendingNextPacket = s.WaitTimeOnBusyBeforeSendingNextPacket;
  IPPacketDestination = s.IPPacketDestination;
  RetryCustom = s.RetryCustom;
  // The levels below this one copy their own published fields and data.
  AssignPublished(source, &TNXCustomMessage::StaticClassInfo());
  // Virtual step for data that is not a published property, such as the byte buffer of
  // TNXStreamMessage.
  AssignData(source);
}

std::string TNXCustomMessage::AsString() const {
  // snprintf cuts longer text to 511 characters plus the terminator.
  char text[512];
  std::snprintf(text, sizeof text, "Class: %s, Msg: %d, Result: %.8x, FlowOpt: %s",
                ClassName().c_str(), static_cast<int32_t>(MsgNumber),
                static_cast<uint32_t>(ResultCode), FlowOptionsToText(this).c_str());
  return text;
}

// RetryCustom takes precedence over RetryIncremental: 1000 for the first try, 2000 for the second,
// then RetryTimeout.
uint32_t TNXCustomMessage::TimeoutValue() const {
  if (RetryCustom) {
    if (RetryCount == 0) return 1000;
    if (RetryCount == 1) return 2000;
    return RetryTimeout;
  }
  // Doubles with each retry: a RetryTimeout of 500 at RetryCount 3 gives 4000. The remainder keeps
  // the shift below 32, so at RetryCount 32 the value is back at the plain RetryTimeout.
  if (RetryIncremental) return RetryTimeout << (RetryCount % 32);
  return RetryTimeout;
}

// No class name precedes the data here, unlike MessageToStream, so the result is for
// LoadFromStream on an object of the right class and not for StreamToMessage.
void TNXCustomMessage::SaveToStream(foundation::TStream& stream) {
  TNXWriter writer(stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TNXCustomMessage::LoadFromStream(foundation::TStream& stream) {
  TNXReader reader(stream);
  reader.ReadSignature();
  Read_Data(reader);
}

void TNXCustomMessage::Read_Data(TNXReader& reader) { NXReadProperties(reader, *this); }

void TNXCustomMessage::Write_Data(TNXWriter& writer) { NXWriteProperties(writer, *this); }

// ---------------------------------------------------------------------------------------

void TNXStreamMessage::SetDataSize(uint32_t count, uint8_t defaultValue) {
  // Only the buffer changes; the published DataSize field keeps its old value until Write_Data
  // refreshes it.
  Data.SetSize(count);
  Data.Initialize(defaultValue);
  Data.SetPosition(0);
}

int TNXStreamMessage::GetData(std::vector<uint8_t>& bytes) const {
  // With no data the caller's vector is left as it was, not cleared, so the result has to be
  // checked.
  if (Data.Empty()) return 0;
  bytes = Data.Bytes();
  return static_cast<int>(bytes.size());
}

void TNXStreamMessage::SetData(const std::vector<uint8_t>& bytes) {
  // An empty vector is ignored and does not clear the existing data.
  if (bytes.empty()) return;
  Data.Assign(bytes);
}

int TNXStreamMessage::GetDataBytes(uint32_t startAddress, uint32_t count,
                                   TNXMemoryStream* ms) const {
  if (!ms || Data.Empty()) return 0;
  const uint64_t size = static_cast<uint64_t>(Data.Size());
  if (startAddress >= size) return 0;
  // The sum is 64-bit so that a large address plus count cannot wrap past the test. With 10 bytes,
  // address 8 and count 2 end at index 9 and pass; count 3 reaches 10 and is refused. A count of 0
  // at a valid address succeeds and empties ms.
  if (count > 0 && uint64_t{startAddress} + count - 1 >= size) return 0;
  // Emptied only after every check has passed, so a refused request leaves ms untouched.
  ms->SetSize(0);
  ms->SetPosition(0);
  if (count > 0) ms->Write(Data.Memory() + startAddress, count);
  return 1;
}

int TNXStreamMessage::ReplaceDataBytes(uint32_t startAddress, TNXMemoryStream* ms) {
  if (!ms || ms->Empty() || Data.Empty()) return 0;
  // The replacement must fit wholly inside the existing data; the buffer is never grown or partly
  // overwritten.
  if (uint64_t{startAddress} + static_cast<uint64_t>(ms->Size()) > static_cast<uint64_t>(Data.Size()))
    return 0;
  std::copy(ms->Memory(), ms->Memory() + ms->Size(), Data.Memory() + startAddress);
  return 1;
}

void TNXStreamMessage::AssignData(const TPersistent& source) {
  TNXCustomMessage::AssignData(source);
  // A source that is a message without a byte buffer is accepted and leaves this buffer as it is.
  if (source.Is<TNXStreamMessage>()) {
    const auto& s = static_cast<const TNXStreamMessage&>(source);
    DataSize = s.DataSize;
    Data.CopyBytesFrom(s.Data);
  }
}

void TNXStreamMessage::Write_Data(TNXWriter& writer) {
  // Must precede the inherited call, which writes DataSize among the published properties;
  // Read_Data relies on that value to know how many bytes follow.
  DataSize = static_cast<uint32_t>(Data.Size());
  TNXCustomMessage::Write_Data(writer);
  NXPutClassName(writer, *this);
  writer.Write(Data.Memory(), Data.Size());
}

void TNXStreamMessage::Read_Data(TNXReader& reader) {
  TNXCustomMessage::Read_Data(reader);
  // On a class name mismatch the method returns with the properties already read but Data
  // unchanged.
  if (!NXCheckClassName(reader, *this)) return;
  // Has to run before SetSize, so that the length is checked before memory is sized by it.
  reader.CheckLength(DataSize);  // the size came from the stream
  Data.SetSize(DataSize);
  Data.SetPosition(0);
  reader.Read(Data.Memory(), DataSize);
}

// ---------------------------------------------------------------------------------------

HRESULT MessageToStream(TNXCustomMessage* msg, foundation::TStream* stream) {
  if (!msg || !stream) return E_FAIL;
  stream->SetSize(0);
  stream->SetPosition(0);
  try {
    // The writer lives inside the try block, so it is destroyed before a handler resets or rewinds
    // the stream.
    TNXWriter writer(*stream, TNXWriter::Mode::Collected);
    writer.WriteSignature();
    NXPutClassName(writer, *msg);
    msg->Write_Data(writer);
    writer.Flush();
  } catch (const EPackError& e) {
    stream->SetSize(0);  // nothing of a message that cannot be packed is handed on
    stream->SetPosition(0);
    // A packing failure becomes a return code, while any other exception passes on to the caller.
    return e.Code();
  } catch (...) {
    stream->SetPosition(0);
    throw;
  }
  stream->SetPosition(0);
  return S_OK;
}

HRESULT StreamToMessage(std::unique_ptr<TNXCustomMessage>& msg, foundation::TStream* stream) {
  // Whatever the caller held is freed first, so every failure leaves msg null.
  msg.reset();
  if (!stream || stream->Size() == 0) return E_FAIL;
  stream->SetPosition(0);
  TNXReader reader(*stream);
  reader.ReadSignature();
  const TClassInfo* info = ReadClassOfStream(reader);
  if (!info || !info->InheritsFrom(TNXCustomMessage::StaticClassInfo())) return E_FAIL;
  std::unique_ptr<TPersistent> created;
  {
    // The block limits the flag to this one construction. The base constructor runs before derived
    // members are built, so the outer message takes the flag and any message it contains draws its
    // own values.
    const detail::TMadeToBeRead toBeRead;
    created = info->CreateInstance();
  }
  if (!created) return E_FAIL;
  // The InheritsFrom test above is what makes this static_cast valid.
  msg.reset(static_cast<TNXCustomMessage*>(created.release()));
  try {
    msg->Read_Data(reader);
    msg->DrawWhatWasNotRead();
  } catch (...) {
    msg.reset();  // a half-read message is never handed on
    throw;
  }
  return S_OK;
}

void NXReadProperties(TNXReader& reader, TNXCustomMessage& msg) {
  ReadObjectProperties(reader, msg);
}

void NXWriteProperties(TNXWriter& writer, const TNXCustomMessage& msg) {
  WriteObjectProperties(writer, msg);
}

bool NXCheckClassName(TNXReader& reader, const TNXCustomMessage& msg) {
  return CheckClassName(reader, msg);
}

void NXPutClassName(TNXWriter& writer, const TNXCustomMessage& msg) { WriteClassName(writer, msg); }

std::string FlowOptionsToText(const TNXCustomMessage* msg) {
  if (!msg) return {};
  struct Shown {
    TNXMessageFlowOption option;
    const char* name;
  };
  // The output follows this table's order, and options not listed are left out. Expect-push with
  // expect-ack gives "[moExpectPush+moExpectAck]", no listed option gives "[]", and a null message
  // gives an empty string.
  static constexpr Shown kShown[] = {
      {TNXMessageFlowOption::moExpectPush, "moExpectPush"},
      {TNXMessageFlowOption::moExpectAck, "moExpectAck"},
      {TNXMessageFlowOption::moNotifyOnACK, "moNotifyOnACK"},
      {TNXMessageFlowOption::moNotifyOnPUSH, "moNotifyOnPush"},
      {TNXMessageFlowOption::moPreemptiveRead, "moPreemptiveRead"},
  };
  std::string text = "[";
  bool first = true;
  for (const Shown& s : kShown) {
    if (!msg->FlowOptions.Contains(s.option)) continue;
    if (!first) text += "+";
    text += s.name;
    first = false;
  }
  return text + "]";
}

// Writes the whole buffer from its start, whatever the stream's position, after a 64-bit byte
// count that ReadSizedStream expects first.
void WriteSizedStream(TNXWriter& writer, const TNXMemoryStream& stream) {
  writer.WriteInteger64(stream.Size());
  writer.Write(stream.Memory(), stream.Size());
}

void ReadSizedStream(TNXReader& reader, TNXMemoryStream& stream) {
  const int64_t count = reader.ReadInteger64();
  // Tested while still signed: cast to unsigned, -1 would become the largest 64-bit length.
  if (count < 0) throw EReadError(kInvalidPropertyValue);
  reader.CheckLength(static_cast<uint64_t>(count));
  stream.SetSize(count);
  stream.SetPosition(0);
  reader.Read(stream.Memory(), count);
  stream.SetPosition(0);
}

}  // namespace netmsg
