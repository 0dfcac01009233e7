/*
 * Gives the record messages their published properties, their copying and streaming, the names of
 * their result codes and their registration. Fields outside the property lists, such as the answer
 * streams, the masks and the record list, are handled by the AssignData, Read_Data and Write_Data
 * overrides. These overrides call the parent first, so the stream runs from the family's part to
 * the subclass's part, and a reader must take the pieces in the order its writer put them.
 * RegisterPID0007Unit makes the classes and the error names known to the library.
 */
#include "netmsg/pid0007_messages.h"

#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

#include <utility>

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0007_Message, NX_PROP(RecordType), NX_PROP(RecordNoStart))
NX_DEFINE_CLASS(TNXPID0007_ReadMessage)
NX_DEFINE_CLASS(TNXPID0007_ZoneStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_DoorStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_VirtualInputStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_PGMStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_AreaStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_ModuleStatusMessage)
NX_DEFINE_CLASS(TNXPID0007_WriteMessage)
NX_DEFINE_CLASS(TNXPID0007_WriteWithBlockCounterMessage,
                NX_PROP(BlockCounterLevel1), NX_PROP(BlockCounterLevel2))
NX_DEFINE_CLASS(TNXPID0007_CopyMessage, NX_PROP(DestRecordNoStart))
NX_DEFINE_CLASS(TNXPID0007_DefaultMessage)
NX_DEFINE_CLASS(TNXPID0007_RecordListMessage)
NX_DEFINE_CLASS(TNXPID0007_RegisteredModuleInfoMessage)

std::string PID0007ErrorString(HRESULT value) {
  // The top bit of an HRESULT marks a failure, so the two rows starting 0x02 are successes and the
  // 0x82 rows are failures.
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {0x0200070D, "S_PID0007_NO_MORE_DATA"},
      {0x0200070E, "S_PID0007_PROGRAMMING_IN_PROGRESS"},
      {0x82000700, "E_PID0007_RESULT_FAILURE"},
      {0x82000701, "E_PID0007_INVALID_COMMAND"},
      {0x82000702, "E_PID0007_INVALID_FEATURE_GROUP"},
      {0x82000703, "E_PID0007_INVALID_RECORD_TYPE"},
      {0x82000704, "E_PID0007_EEPROM_FAIL"},
      {0x82000705, "E_PID0007_RECORD_OVERFLOW"},
      {0x82000706, "E_PID0007_RECORD_WRITE_FAIL"},
      {0x82000707, "E_PID0007_FEATURE_WRITE_FAIL"},
      {0x82000708, "E_PID0007_TOKEN_DENIED"},
      {0x82000709, "E_PID0007_FLASH_FAIL"},
      {0x8200070A, "E_PID0007_CMD_TOO_LONG"},
      {0x8200070B, "E_PID0007_INVALID_GROUP_ID_LENGTH"},
      {0x8200070C, "E_PID0007_FGID_READ_DENIED"},
      {0x82000741, "E_PID0007_UNEXPECTED_COMMAND"},
      {0x82000742, "E_PID0007_UNEXPECTED_COMMAND_LENGTH"},
      {0x82000743, "E_PID0007_UNEXPECTED_RECORD_TYPE"},
      {0x82000744, "E_PID0007_UNEXPECTED_RECORD_NO"},
      {0x82000745, "E_PID0007_UNEXPECTED_RECORD_COUNT"},
  };
  // A failure is negative as a signed value, hence the unsigned comparison: -2113927424 becomes
  // 0x82000700 and yields E_PID0007_RESULT_FAILURE.
  for (const auto& [code, name] : kNames)
    if (static_cast<uint32_t>(value) == code) return name;
  return {};
}

// ---------------------------------------------------------------------------------------
// Family base

void TNXPID0007_Message::AssignData(const TPersistent& source) {
  TNXStreamMessage::AssignData(source);
  // A source from outside this family still hands over what the base class takes from it, but both
  // answer streams here stay as they were.
  if (source.Is<TNXPID0007_Message>()) {
    const auto& s = static_cast<const TNXPID0007_Message&>(source);
    ResultSuccess.CopyBytesFrom(s.ResultSuccess);
    ResultFailure.CopyBytesFrom(s.ResultFailure);
  }
}

void TNXPID0007_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  // The order is fixed by Write_Data; swapping these two lines would put the failure bytes into
  // ResultSuccess.
  ReadSizedStream(reader, ResultSuccess);
  ReadSizedStream(reader, ResultFailure);
}

void TNXPID0007_Message::Write_Data(TNXWriter& writer) {
  TNXStreamMessage::Write_Data(writer);
  // Rewound so that writing starts at the first byte, wherever earlier use left the position. Code
  // that is partway through reading either stream loses its place when the message is written.
  ResultSuccess.SetPosition(0);
  ResultFailure.SetPosition(0);
  WriteSizedStream(writer, ResultSuccess);
  WriteSizedStream(writer, ResultFailure);
}

// ---------------------------------------------------------------------------------------
// Read

void TNXPID0007_ReadMessage::AddGroup(uint16_t groupID) {
  // Other code may have moved the position, and writing there would overwrite ids already listed.
  // Nothing filters duplicates: adding the same id twice lists it twice.
  Data.SetPosition(Data.Size());
  Data.WriteWord(groupID);
}

// AddGroups(3, 5) appends the six bytes 03 00 04 00 05 00. The cast loses nothing, because id
// never exceeds groupIDEnd inside the loop.
void TNXPID0007_ReadMessage::AddGroups(uint16_t groupIDStart, uint16_t groupIDEnd) {
  // Counted in 32 bits so that an end of 0xFFFF still ends the loop.
  for (uint32_t id = groupIDStart; id <= groupIDEnd; ++id) AddGroup(static_cast<uint16_t>(id));
}

void TNXPID0007_ReadMessage::AssignData(const TPersistent& source) {
  TNXPID0007_Message::AssignData(source);
  if (source.Is<TNXPID0007_ReadMessage>()) {
    const auto& s = static_cast<const TNXPID0007_ReadMessage&>(source);
    // Neither counter is a published property, so they follow a message only through this copy;
    // reading one from a stream leaves the receiver's own values in place.
    CurrentFGIDIndex = s.CurrentFGIDIndex;
    TotalFGIDItems = s.TotalFGIDItems;
  }
}

// ---------------------------------------------------------------------------------------
// Copy and default

void TNXPID0007_CopyMessage::AssignData(const TPersistent& source) {
  TNXPID0007_Message::AssignData(source);
  if (source.Is<TNXPID0007_CopyMessage>())
    AffectedRecordMask.CopyBytesFrom(static_cast<const TNXPID0007_CopyMessage&>(source).AffectedRecordMask);
}

void TNXPID0007_CopyMessage::Read_Data(TNXReader& reader) {
  TNXPID0007_Message::Read_Data(reader);
  // The mask comes after the two answer streams, so the parent must have consumed both before this
  // count is read.
  ReadSizedStream(reader, AffectedRecordMask);
}

void TNXPID0007_CopyMessage::Write_Data(TNXWriter& writer) {
  TNXPID0007_Message::Write_Data(writer);
  AffectedRecordMask.SetPosition(0);
  WriteSizedStream(writer, AffectedRecordMask);
}

void TNXPID0007_DefaultMessage::AssignData(const TPersistent& source) {
  TNXPID0007_Message::AssignData(source);
  // This class and the copy message are siblings. Assigning one to the other carries the family's
  // streams across but leaves the target's mask alone.
  if (source.Is<TNXPID0007_DefaultMessage>())
    AffectedRecordMask.CopyBytesFrom(static_cast<const TNXPID0007_DefaultMessage&>(source).AffectedRecordMask);
}

void TNXPID0007_DefaultMessage::Read_Data(TNXReader& reader) {
  TNXPID0007_Message::Read_Data(reader);
  ReadSizedStream(reader, AffectedRecordMask);
}

void TNXPID0007_DefaultMessage::Write_Data(TNXWriter& writer) {
  TNXPID0007_Message::Write_Data(writer);
  AffectedRecordMask.SetPosition(0);
  WriteSizedStream(writer, AffectedRecordMask);
}

// ---------------------------------------------------------------------------------------
// Record lists

void TNXPID0007_RecordListMessage::AssignData(const TPersistent& source) {
  TNXPID0007_Message::AssignData(source);
  if (source.Is<TNXPID0007_RecordListMessage>())
    Records.Assign(static_cast<const TNXPID0007_RecordListMessage&>(source).Records);
}

void TNXPID0007_RecordListMessage::Read_Data(TNXReader& reader) {
  TNXPID0007_Message::Read_Data(reader);
  // The writer repeats the property block after the family's part, so it has to be consumed here
  // to reach the class name. Values read now replace those set earlier.
  NXReadProperties(reader, *this);
  // On a mismatch Records keeps its previous contents and the list part is not read; the caller
  // gets no result to tell it so.
  if (!NXCheckClassName(reader, *this)) return;
  Records.Read_Data(reader);
}

void TNXPID0007_RecordListMessage::Write_Data(TNXWriter& writer) {
  TNXPID0007_Message::Write_Data(writer);
  // Looks redundant, but Read_Data expects this second block and the class name ahead of the list;
  // dropping either would shift all that follows.
  NXWriteProperties(writer, *this);
  NXPutClassName(writer, *this);
  Records.Write_Data(writer);
}

// A new message class needs a line here as well as its NX_DEFINE_CLASS entry above.
void RegisterPID0007Unit() {
  RegisterClass(TNXPID0007_Message::StaticClassInfo());
  RegisterClass(TNXPID0007_ReadMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_ZoneStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_DoorStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_VirtualInputStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_PGMStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_AreaStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_ModuleStatusMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_WriteMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_WriteWithBlockCounterMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_CopyMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_DefaultMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_RecordListMessage::StaticClassInfo());
  RegisterClass(TNXPID0007_RegisteredModuleInfoMessage::StaticClassInfo());
  RegisterResultCodeErrorString(0x0007, PID0007ErrorString);
}

}  // namespace netmsg
