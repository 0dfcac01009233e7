#include "netmsg/reporting_messages.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/guid.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0011_Message, NX_PROP(SenderPort), NX_PROP(SenderVersion))
NX_DEFINE_CLASS(TNXPID0011_ConfigureProtocol, NX_PROP(IPPort))
NX_DEFINE_CLASS(TNXPID0011_ConfigureOutputProtocol)
NX_DEFINE_CLASS(TNXPID0011_SMSMessage, NX_PROP(RemotePhoneNumber))
NX_DEFINE_CLASS(TNXPID0011_ConfigureSMSProtocol, NX_PROP(PhoneNumber))
NX_DEFINE_CLASS(TNXPID0011_RawMessage)

// No acknowledgement, no answer, no retry.
TNXPID0011_Message::TNXPID0011_Message() {
  FlowOptions = {};
  RetryCountMax = 0;
  RetryCount = 0;
}

TNXPID0011_SMSMessage::TNXPID0011_SMSMessage() {
  FlowOptions = {};
  RetryCountMax = 0;
  RetryCount = 0;
}

void TNXPID0011_Message::AssignData(const TPersistent& source) {
  TNXStreamMessage::AssignData(source);
  if (!source.Is<TNXPID0011_Message>()) return;
  const auto& s = static_cast<const TNXPID0011_Message&>(source);
  SenderMAC.CopyBytesFrom(s.SenderMAC);
  SenderIPAddress.CopyBytesFrom(s.SenderIPAddress);
}

void TNXPID0011_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  ReadSizedStream(reader, SenderMAC);
  ReadSizedStream(reader, SenderIPAddress);
}

void TNXPID0011_Message::Write_Data(TNXWriter& writer) {
  TNXStreamMessage::Write_Data(writer);
  WriteSizedStream(writer, SenderMAC);
  WriteSizedStream(writer, SenderIPAddress);
}

void TNXPID0011_ConfigureProtocol::AssignData(const TPersistent& source) {
  TNXPID0011_Message::AssignData(source);
  if (source.Is<TNXPID0011_ConfigureProtocol>())
    IPAddress.CopyBytesFrom(static_cast<const TNXPID0011_ConfigureProtocol&>(source).IPAddress);
}

void TNXPID0011_ConfigureProtocol::Read_Data(TNXReader& reader) {
  TNXPID0011_Message::Read_Data(reader);
  ReadSizedStream(reader, IPAddress);
}

void TNXPID0011_ConfigureProtocol::Write_Data(TNXWriter& writer) {
  TNXPID0011_Message::Write_Data(writer);
  WriteSizedStream(writer, IPAddress);
}

namespace {

// The place after a vaString value at `at` that is `name` byte for byte (the writer's form of
// a class name, which a reader compares as it is), 0 otherwise.
size_t TakeClassName(const uint8_t* data, size_t size, size_t at, std::string_view name) {
  if (at >= size || size - at < 2 + name.size()) return 0;
  if (data[at] != static_cast<uint8_t>(TValueType::vaString) || data[at + 1] != name.size()) return 0;
  if (std::memcmp(data + at + 2, name.data(), name.size()) != 0) return 0;
  return at + 2 + name.size();
}

// The place after an owned stream's byte count and bytes at `at` (ReadSizedStream), 0 when
// they are not there.
size_t SkipSizedStream(const uint8_t* data, size_t size, size_t at) {
  if (at >= size) return 0;
  int64_t count = 0;
  const size_t used = TakeInteger64(data + at, size - at, count);
  if (used == 0 || count < 0 || static_cast<uint64_t>(count) > size - at - used) return 0;
  return at + used + static_cast<size_t>(count);
}

// The records of the two classes' tables whose values matter here. Every other property of
// theirs is a plain field whose setter takes any value of its form.
class TReportingRecords : public TWrittenRecordSink {
 public:
  bool Take(const TPropInfo& p, const TWrittenValue& value) override {
    // Stored as the properties' setters store them (cut to 32 bits).
    if (&p == kMsgNumber) {
      MsgNumber = static_cast<uint32_t>(value.Ordinal);
      HasMsgNumber = true;
    } else if (&p == kDataSize) {
      DataSize = static_cast<uint32_t>(value.Ordinal);
    } else if (&p == kGUIDStr) {
      return platform::StringToGuid(value.Text).has_value();  // its setter refuses the rest
    }
    return true;
  }
  uint32_t MsgNumber = 0;
  bool HasMsgNumber = false;  // without it, the message draws a number of its own
  uint32_t DataSize = 0;      // the message's own when the stream does not set it

 private:
  static inline const TPropInfo* const kMsgNumber =
      TNXCustomMessage::StaticClassInfo().FindProp("MsgNumber");
  static inline const TPropInfo* const kGUIDStr =
      TNXCustomMessage::StaticClassInfo().FindProp("GUIDStr");
  static inline const TPropInfo* const kDataSize =
      TNXStreamMessage::StaticClassInfo().FindProp("DataSize");
};

}  // namespace

bool ScanWrittenReportingMessage(const uint8_t* data, size_t size, TNXScannedMessage& found) {
  static constexpr uint8_t kStreamSignature[4] = {'T', 'P', 'F', '0'};
  if (data == nullptr || size < 4 || std::memcmp(data, kStreamSignature, 4) != 0) return false;
  const TClassInfo* info = nullptr;
  size_t at = 0;
  for (const TClassInfo* known :
       {&TNXPID0011_Message::StaticClassInfo(), &TNXPID0011_RawMessage::StaticClassInfo()}) {
    at = TakeClassName(data, size, 4, known->Name());
    if (at != 0) {
      info = known;
      break;
    }
  }
  // The class the reader would make of that name (the registry's, letter case ignored).
  if (info == nullptr || FindClass(info->Name()) != info) return false;
  // The object part (TNXCustomMessage): the name again, the property list.
  at = TakeClassName(data, size, at, info->Name());
  if (at == 0 || at >= size || data[at] != static_cast<uint8_t>(TValueType::vaList)) return false;
  TReportingRecords records;
  at = ScanWrittenPropertyList(*info, data, size, at + 1, records);
  if (at == 0 || !records.HasMsgNumber) return false;
  // The stream message's part: the name a third time and exactly DataSize bytes.
  at = TakeClassName(data, size, at + 1, info->Name());
  if (at == 0 || records.DataSize > size - at) return false;
  const size_t dataAt = at;
  at += records.DataSize;
  // A frame's part: SenderMAC and SenderIPAddress.
  if (info == &TNXPID0011_Message::StaticClassInfo()) {
    at = SkipSizedStream(data, size, at);
    if (at == 0 || SkipSizedStream(data, size, at) == 0) return false;
  }
  found.Class = info;
  found.MsgNumber = records.MsgNumber;
  found.Data = data + dataAt;
  found.DataSize = records.DataSize;
  return true;
}

}  // namespace netmsg
