/*
 * Moves the byte streams of the 000C diagnostics messages and fills 0012 batches with record
 * reads. Plain members go through the property lists, while the streams are handled by AssignData,
 * Write_Data and Read_Data, which call the base first and then take the streams in one fixed
 * order. Add and both Append methods turn record numbers into TNXPID0007_ReadMessage objects
 * handed over to InMsgList. The 0012 constructors adjust flags on top of what their base class has
 * set.
 */
#include "netmsg/pid000c_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"
#include "netmsg/pid0007_messages.h"

namespace netmsg {

// Sources, ResultFailed and Data are left out of these lists because Write_Data sends them after
// the properties, as a byte count and the bytes.
NX_DEFINE_CLASS(TNXPID000C_Message)
NX_DEFINE_CLASS(TNXPID000C_RegistrationMessage, NX_PROP(SessionID), NX_PROP(Category))
NX_DEFINE_CLASS(TNXPID000C_RegisterMessage, NX_PROP(DetailLevel), NX_PROP(Password))
NX_DEFINE_CLASS(TNXPID000C_UnRegisterMessage)
NX_DEFINE_CLASS(TNXPID000C_DumpMessage, NX_PROP(Category), NX_PROP(Source))
NX_DEFINE_CLASS(TNXPID000C_SourceInfoList)
NX_DEFINE_CLASS(TNXPID000C_EnableSourcesMessage, NX_PROP(SessionID), NX_PROP(Password))

NX_DEFINE_CLASS(TNXPID0012_Message, NX_PROP(ProgressGranularity))
NX_DEFINE_CLASS(TNXPID0012_ExecuteMessage, NX_PROP(ReadOnlyCommand))
NX_DEFINE_CLASS(TNXPID0012_ReadBatchMessage)

std::string PID000CErrorString(HRESULT value) {
  // Bit 31 marks failure in an HRESULT. 0x82000C00 and 0x02000C00 differ in that bit alone, so the
  // table holds full codes and not just the low part.
  static constexpr TResultCodeName kNames[] = {
      {0x82000C00, "E_PID000C_ERROR"},
      {0x82000C01, "E_PID000C_UNKNOWN_CMD"},
      {0x02000C00, "S_PID000C_RESULT"},
  };
  return NameFromTable(kNames, value);
}

std::string PID0012ErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82001200, "E_PID0012_RESULT_FAILURE"},
      {0x82001201, "E_PID0012_INVALID_COMMAND"},
  };
  return NameFromTable(kNames, value);
}

// ---- 000C -------------------------------------------------------------------------------

void TNXPID000C_RegistrationMessage::AssignData(const TPersistent& source) {
  TNXPID000C_Message::AssignData(source);
  // A source of another class still passes through the base copy above, but both streams then keep
  // their present bytes.
  if (!source.Is<TNXPID000C_RegistrationMessage>()) return;
  const auto& s = static_cast<const TNXPID000C_RegistrationMessage&>(source);
  Sources.CopyBytesFrom(s.Sources);
  ResultFailed.CopyBytesFrom(s.ResultFailed);
}

void TNXPID000C_RegistrationMessage::Write_Data(TNXWriter& writer) {
  TNXPID000C_Message::Write_Data(writer);
  // The order must stay the same as in Read_Data. Both streams have the same form, a count and
  // bytes, so a swap on one side would put the failed sources into Sources without any mismatch in
  // format.
  WriteSizedStream(writer, Sources);
  WriteSizedStream(writer, ResultFailed);
}

void TNXPID000C_RegistrationMessage::Read_Data(TNXReader& reader) {
  TNXPID000C_Message::Read_Data(reader);
  ReadSizedStream(reader, Sources);
  ReadSizedStream(reader, ResultFailed);
}

void TNXPID000C_DumpMessage::AssignData(const TPersistent& source) {
  TNXPID000C_Message::AssignData(source);
  if (source.Is<TNXPID000C_DumpMessage>())
    Data.CopyBytesFrom(static_cast<const TNXPID000C_DumpMessage&>(source).Data);
}

void TNXPID000C_DumpMessage::Write_Data(TNXWriter& writer) {
  TNXPID000C_Message::Write_Data(writer);
  WriteSizedStream(writer, Data);
}

void TNXPID000C_DumpMessage::Read_Data(TNXReader& reader) {
  TNXPID000C_Message::Read_Data(reader);
  ReadSizedStream(reader, Data);
}

void TNXPID000C_EnableSourcesMessage::AssignData(const TPersistent& source) {
  TNXPID000C_Message::AssignData(source);
  if (!source.Is<TNXPID000C_EnableSourcesMessage>()) return;
  const auto& s = static_cast<const TNXPID000C_EnableSourcesMessage&>(source);
  // This is true when the message is assigned to itself. Without the return, Clear would drop the
  // entries before they could be copied.
  if (&s.Sources == &Sources) return;
  Sources.Clear();
  for (int i = 0; i < s.Sources.Count(); ++i) {
    const TPersistent* entry = s.Sources.GetItem(i);
    if (!entry) continue;
    const TClassInfo* info = FindClass(entry->ClassName());
    // The address of a class info is never null, so this test also stops a null info before
    // CreateInstance is called on it.
    if (info != &entry->ClassInfo()) continue;  // a class the registry cannot make
    std::unique_ptr<TPersistent> copy = info->CreateInstance();
    if (!copy) continue;
    copy->Assign(*entry);
    Sources.Add(std::move(copy));
  }
}

// ---- 0012 -------------------------------------------------------------------------------

TNXPID0012_Message::TNXPID0012_Message() {
  // The derived constructors run after this one, so execute and read batches start without this
  // option too.
  FlowOptions.Exclude(TNXMessageFlowOption::moPostWMProgress);
}

HRESULT TNXPID0012_Message::Add(uint16_t recordType, uint16_t recordNo,
                                const std::vector<uint16_t>& values, int32_t) {
  auto read = std::make_unique<TNXPID0007_ReadMessage>();
  read->Tag = Tag;
  read->RecordType = recordType;
  read->RecordNoStart = recordNo;
  std::vector<uint8_t> data;
  data.reserve(values.size() * 2);
  // Each word gives two bytes, low byte first, whatever the byte order of the host: values
  // {0x1234, 0x0005} become 34 12 05 00.
  for (uint16_t v : values) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
  }
  read->SetData(data);
  // The read must be complete by now, since the move leaves the local pointer null.
  InMsgList.Add(std::move(read));
  return S_OK;
}

HRESULT TNXPID0012_Message::Append(uint16_t recordType, uint16_t startNo, uint16_t endNo,
                                   const std::vector<uint16_t>& values) {
  // The counter is wider than the record numbers on purpose. With endNo 65535 it reaches 65536 and
  // the loop ends, where a 16-bit counter would wrap to 0 and run forever. A range of 10 to 12
  // adds three reads.
  for (uint32_t no = startNo; no <= endNo; ++no)
    Add(recordType, static_cast<uint16_t>(no), values);
  return S_OK;
}

HRESULT TNXPID0012_Message::Append(uint16_t recordType, uint16_t startNo, uint16_t endNo,
                                   uint16_t fgStart, uint16_t fgEnd) {
  for (uint32_t no = startNo; no <= endNo; ++no) {
    // The reads are built here and not through Add, because their data comes from AddGroups and
    // not from a list of words. The 32-bit counter serves the same purpose as in the other Append.
    auto read = std::make_unique<TNXPID0007_ReadMessage>();
    read->RecordType = recordType;
    read->RecordNoStart = static_cast<uint16_t>(no);
    read->AddGroups(fgStart, fgEnd);
    InMsgList.Add(std::move(read));
  }
  return S_OK;
}

TNXPID0012_ExecuteMessage::TNXPID0012_ExecuteMessage() {
  FlowOptions.Include(TNXMessageFlowOption::moAssyncTransfer);
  InternalStates.Include(TNXMessageInternalState::moMsgAssynchronous);
}

bool TNXPID0012_ExecuteMessage::LastPacket() {
  return HasState(TNXMessageInternalState::moMsgLastPacket);
}

TNXPID0012_ReadBatchMessage::TNXPID0012_ReadBatchMessage() {
  // Both base constructors have run by now, so the two options below join the asynchronous
  // transfer option set by the execute message.
  ReadOnlyCommand = true;
  FlowOptions.Include(TNXMessageFlowOption::moNotifyOnPUSH);
  FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
}

void RegisterPID000CUnit() {
  RegisterClasses<TNXPID000C_Message, TNXPID000C_RegistrationMessage, TNXPID000C_RegisterMessage,
                  TNXPID000C_UnRegisterMessage, TNXPID000C_DumpMessage,
                  TNXPID000C_EnableSourcesMessage, TNXPID0012_Message, TNXPID0012_ExecuteMessage,
                  TNXPID0012_ReadBatchMessage>();
  RegisterResultCodeErrorString(0x000C, PID000CErrorString);
}

}  // namespace netmsg
