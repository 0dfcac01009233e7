/*
 * Streams and copies the 000D module messages whose content does not fit in properties, and fills
 * progress objects from the read they report on. Two classes need their own streaming: the
 * extended physical write appends a data map after its base part, and read-all replaces the Data
 * part with a list of messages. In both, the size member has to be set before the base writes the
 * properties. The progress classes each take their values from one kind of read and leave their
 * members alone for anything else.
 */
#include "netmsg/pid000d_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// DataMap and MsgList are missing from these lists because their classes write them separately.
// DataMapSize is listed, which lets Read_Data know the length of the map before it reaches the
// bytes.
NX_DEFINE_CLASS(TNXPID000D_Message, NX_PROP(SerialNo))
NX_DEFINE_CLASS(TNXPID000D_BeginMessage, NX_PROP(Timeout))
NX_DEFINE_CLASS(TNXPID000D_EndMessage)
NX_DEFINE_CLASS(TNXPID000D_EndWithBlockCounterMessage,
                NX_PROP(BlockCounterLevel1), NX_PROP(BlockCounterLevel2))
NX_DEFINE_CLASS(TNXPID000D_ReadMessage)
NX_DEFINE_CLASS(TNXPID000D_ReadFunctionMessage, NX_PROP(StatusNumber))
NX_DEFINE_CLASS(TNXPID000D_ReadPhysicalMessage, NX_PROP(Address), NX_PROP(Length))
NX_DEFINE_CLASS(TNXPID000D_ReadVirtualMessage, NX_PROP(DataType), NX_PROP(Number))
NX_DEFINE_CLASS(TNXPID000D_WriteMessage, NX_PROP(WriteToModule))
NX_DEFINE_CLASS(TNXPID000D_WriteFunctionMessage, NX_PROP(StatusNumber))
NX_DEFINE_CLASS(TNXPID000D_WritePhysicalMessage, NX_PROP(Address))
NX_DEFINE_CLASS(TNXPID000D_WriteXPhysicalMessage, NX_PROP(DataMapSize))
NX_DEFINE_CLASS(TNXPID000D_WriteVirtualMessage, NX_PROP(DataType), NX_PROP(Number))
NX_DEFINE_CLASS(TNXPID000D_DeleteMessage)
NX_DEFINE_CLASS(TNXPID000D_DeleteWithBlockCounterMessage,
                NX_PROP(BlockCounterLevel1), NX_PROP(BlockCounterLevel2))
NX_DEFINE_CLASS(TNXPID000D_CopyMessage, NX_PROP(DestinationSerialNo))
NX_DEFINE_CLASS(TNXPID000D_GetListMessage)
NX_DEFINE_CLASS(TNXPID000D_ReadAllMessage, NX_PROP(Timeout))
NX_DEFINE_CLASS(TNXPID000D_SyncModuleMessage)

NX_DEFINE_CLASS(TNXPID000D_ReadProgress, NX_PROP(ReadSerialNo), NX_PROP(ReadLength))
NX_DEFINE_CLASS(TNXPID000D_ReadFunctionProgress, NX_PROP(Status))
NX_DEFINE_CLASS(TNXPID000D_ReadPhysicalProgress, NX_PROP(Address))
NX_DEFINE_CLASS(TNXPID000D_ReadVirtualProgress, NX_PROP(DataType), NX_PROP(DataNumber))

namespace {

// The low digits repeat between the two groups: 0x02000D03 is a success and 0x82000D03 a failure,
// told apart only by bit 31. A lookup therefore needs the whole value.
constexpr TResultCodeName kPID000DNames[] = {
    {0x02000D00, "S_PID000D_SUCCESS"},
    {0x02000D01, "S_PID000D_FILE_EXIST"},
    {0x02000D02, "S_PID000D_POSSIBLE_WRITE"},
    {0x02000D03, "S_PID000D_NO_DATA_IN_FILE"},
    {0x02000D04, "S_PID000D_NO_FILE"},
    {0x02000D05, "S_PID000D_ALREADY_OPEN"},
    {0x82000D00, "E_PID000D_RESULT_FAILURE"},
    {0x82000D01, "E_PID000D_INVALID_COMMAND"},
    {0x82000D02, "E_PID000D_INVALID_TYPE"},
    {0x82000D03, "E_PID000D_ALREADY_IN_USE"},
    {0x82000D04, "E_PID000D_CANT_OPEN_FILE"},
    {0x82000D05, "E_PID000D_NO_MORE_FILE"},
    {0x82000D06, "E_PID000D_TOKEN_OWNED"},
    {0x82000D07, "E_PID000D_PACKET_SIZE"},
    {0x82000D08, "E_PID000D_CANT_SORT_INDEX"},
    {0x82000D09, "E_PID000D_SESSION_NOT_OPEN"},
    {0x82000D0A, "E_PID000D_FILE_ERROR"},
};

}  // namespace

std::string PID000DErrorString(HRESULT value) { return NameFromTable(kPID000DNames, value); }

// ---------------------------------------------------------------------------------------

// A copy holds exactly the source's map, so that it writes the same command.
void TNXPID000D_WriteXPhysicalMessage::AssignData(const TPersistent& source) {
  TNXPID000D_WritePhysicalMessage::AssignData(source);
  if (source.Is<TNXPID000D_WriteXPhysicalMessage>())
    DataMap.CopyBytesFrom(static_cast<const TNXPID000D_WriteXPhysicalMessage&>(source).DataMap);
}

void TNXPID000D_WriteXPhysicalMessage::Write_Data(TNXWriter& writer) {
  // This must come before the base call, which writes DataMapSize among the properties. A map of 5
  // bytes sets it to 5, and exactly 5 bytes then follow the base part. A value set by hand is
  // overwritten here.
  DataMapSize = static_cast<uint32_t>(DataMap.Size());
  TNXPID000D_WritePhysicalMessage::Write_Data(writer);
  writer.Write(DataMap.Memory(), DataMap.Size());
}

void TNXPID000D_WriteXPhysicalMessage::Read_Data(TNXReader& reader) {
  TNXPID000D_WritePhysicalMessage::Read_Data(reader);
  // The check stands before SetSize so that the announced length is tested before a buffer of that
  // size is made.
  reader.CheckLength(DataMapSize);  // the size came from the stream
  DataMap.SetSize(DataMapSize);
  DataMap.SetPosition(0);
  // Memory is asked for only after SetSize, since resizing may move the buffer. The read fills the
  // buffer directly, with the position already at the start for whoever uses the map next.
  reader.Read(DataMap.Memory(), DataMapSize);
}

void TNXPID000D_ReadAllMessage::AssignData(const TPersistent& source) {
  // The base part is copied for any source, the list only from another read-all message.
  TNXPID000D_Message::AssignData(source);
  if (source.Is<TNXPID000D_ReadAllMessage>())
    MsgList.Assign(static_cast<const TNXPID000D_ReadAllMessage&>(source).MsgList);
}

// The reads travel in the list, not as Data bytes: DataSize says that none follow.
void TNXPID000D_ReadAllMessage::Write_Data(TNXWriter& writer) {
  DataSize = 0;
  // Calling TNXCustomMessage directly skips the stream message's own Write_Data and with it the
  // Data bytes. Read_Data skips the same level, and the two must change together.
  TNXCustomMessage::Write_Data(writer);
  NXPutClassName(writer, *this);
  MsgList.Write_Data(writer);
}

void TNXPID000D_ReadAllMessage::Read_Data(TNXReader& reader) {
  TNXCustomMessage::Read_Data(reader);
  // The class name written before the list acts as a marker. If it does not match, the list is not
  // read and MsgList keeps what it held.
  if (NXCheckClassName(reader, *this)) MsgList.Read_Data(reader);
}

// ---------------------------------------------------------------------------------------

void TNXPID000D_ReadProgress::SetMessage(const TNXCustomMessage* Msg) {
  // The null test has to come first, since Is is called through the pointer.
  if (!Msg || !Msg->Is<TNXPID000D_ReadMessage>()) return;
  const auto& read = static_cast<const TNXPID000D_ReadMessage&>(*Msg);
  ReadSerialNo = read.SerialNo;
  // Only the low 16 bits of the size are kept: 300 bytes give 300, while 70000 bytes give 4464.
  ReadLength = static_cast<uint16_t>(read.Data.Size());
}

// This override does not call the base version, so ReadSerialNo and ReadLength stay as they were.
// The physical and virtual versions below behave the same way.
void TNXPID000D_ReadFunctionProgress::SetMessage(const TNXCustomMessage* Msg) {
  if (Msg && Msg->Is<TNXPID000D_ReadFunctionMessage>())
    Status = static_cast<const TNXPID000D_ReadFunctionMessage&>(*Msg).StatusNumber;
}

void TNXPID000D_ReadPhysicalProgress::SetMessage(const TNXCustomMessage* Msg) {
  if (Msg && Msg->Is<TNXPID000D_ReadPhysicalMessage>())
    Address = static_cast<const TNXPID000D_ReadPhysicalMessage&>(*Msg).Address;
}

void TNXPID000D_ReadVirtualProgress::SetMessage(const TNXCustomMessage* Msg) {
  if (!Msg || !Msg->Is<TNXPID000D_ReadVirtualMessage>()) return;
  const auto& read = static_cast<const TNXPID000D_ReadVirtualMessage&>(*Msg);
  // The message holds 32-bit values and the progress 16-bit ones, so the upper half is dropped:
  // 0x00012345 becomes 0x2345.
  DataType = static_cast<uint16_t>(read.DataType);
  DataNumber = static_cast<uint16_t>(read.Number);
}

void RegisterPID000DUnit() {
  RegisterClasses<TNXPID000D_Message, TNXPID000D_BeginMessage, TNXPID000D_EndMessage,
                  TNXPID000D_EndWithBlockCounterMessage, TNXPID000D_ReadMessage,
                  TNXPID000D_ReadFunctionMessage, TNXPID000D_ReadPhysicalMessage,
                  TNXPID000D_ReadVirtualMessage, TNXPID000D_WriteMessage,
                  TNXPID000D_WriteFunctionMessage, TNXPID000D_WritePhysicalMessage,
                  TNXPID000D_WriteXPhysicalMessage, TNXPID000D_WriteVirtualMessage,
                  TNXPID000D_DeleteMessage, TNXPID000D_DeleteWithBlockCounterMessage,
                  TNXPID000D_CopyMessage, TNXPID000D_GetListMessage, TNXPID000D_ReadAllMessage,
                  TNXPID000D_SyncModuleMessage, TNXPID000D_ReadProgress,
                  TNXPID000D_ReadFunctionProgress, TNXPID000D_ReadPhysicalProgress,
                  TNXPID000D_ReadVirtualProgress>();
  // The number given here is the protocol id, which also appears in bits 8 to 15 of each code in
  // the table, as the 0D in 0x82000D03.
  RegisterResultCodeErrorString(0x000D, PID000DErrorString);
}

}  // namespace netmsg
