/*
 * Binds the messages of protocols 0032 and 0072 to the class system and supplies names for their
 * result codes. The definitions list the properties that each class adds, and one registration
 * function enters both families. Streaming is inherited, except that the identification message
 * wraps the base read and write with a check of its short texts. Result codes become names through
 * one table per protocol, which the ErrorString overrides in the header use.
 */
#include "netmsg/pid0032_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// Each list holds only what the class itself adds: the arming entry has SUB, AreaStart and
// AreaMaskLength, while Command stays with the base. The order is that of the fields in the
// header.
NX_DEFINE_CLASS(TNXPID0032_Message, NX_PROP(Command), NX_PROP(SourceID),
                NX_PROP(CommandResultCode))
NX_DEFINE_CLASS(TNXPID0032_ArmingMessage, NX_PROP(SUB), NX_PROP(AreaStart),
                NX_PROP(AreaMaskLength))
NX_DEFINE_CLASS(TNXPID0032_PGMControlMessage, NX_PROP(SUB), NX_PROP(DELAY), NX_PROP(PERC),
                NX_PROP(MOUT), NX_PROP(MIT), NX_PROP(MLEN), NX_PROP(STATUS))
NX_DEFINE_CLASS(TNXPID0032_ZoneControlMessage, NX_PROP(SUB), NX_PROP(ZONES), NX_PROP(STATUS))
NX_DEFINE_CLASS(TNXPID0032_ZoneModuleAssignMessage, NX_PROP(MINP), NX_PROP(ZN),
                NX_PROP(AreaStart), NX_PROP(AreaMaskLength), NX_PROP(MIT), NX_PROP(MLEN))
NX_DEFINE_CLASS(TNXPID0032_SetTimeMessage, NX_PROP(SUB), NX_PROP(LEN), NX_PROP(HR),
                NX_PROP(MIN), NX_PROP(DAY), NX_PROP(MTH), NX_PROP(SEC), NX_PROP(YR),
                NX_PROP(MS), NX_PROP(CENT))
NX_DEFINE_CLASS(TNXPID0032_ReceiverRegistrationMessage, NX_PROP(SUB), NX_PROP(RCV),
                NX_PROP(MED), NX_PROP(STAT))
NX_DEFINE_CLASS(TNXPID0032_KeypadBeepMessage, NX_PROP(SUB))
NX_DEFINE_CLASS(TNXPID0032_StatisticMessage, NX_PROP(SUB), NX_PROP(STATID), NX_PROP(STATLEN),
                NX_PROP(MIT), NX_PROP(MLEN))
NX_DEFINE_CLASS(TNXPID0032_DoorControlMessage, NX_PROP(SUB), NX_PROP(MIT), NX_PROP(MLEN))
NX_DEFINE_CLASS(TNXPID0032_WalkTestMessage, NX_PROP(SUB))

NX_DEFINE_CLASS(TNXPID0072_Message, NX_PROP(Command))
NX_DEFINE_CLASS(TNXPID0072_IdentificationMessage, NX_PROP(PC_CPU), NX_PROP(ComType),
                NX_PROP(ProtocolVersion), NX_PROP(ProtocolRevision), NX_PROP(ProtocolBuild),
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(BootOrAppAnswered),
                NX_PROP(BootOrAppVersion), NX_PROP(BootOrAppRevision), NX_PROP(BootOrAppBuild),
                NX_PROP(SerialNo), NX_PROP(HardwareVersion), NX_PROP(HardwareRevision),
                NX_PROP(BootVersion), NX_PROP(BootRevision), NX_PROP(BootBuild),
                NX_PROP(BootDate), NX_PROP(BootMonth), NX_PROP(BootCentury), NX_PROP(BootYear),
                NX_PROP(ProcessorID), NX_PROP(ChecksumID), NX_PROP(EncryptionID),
                NX_PROP(ProductName), NX_PROP(CustomDefaultID), NX_PROP(NotUsedLastByte))

std::string PID0032ErrorString(HRESULT value) {
  // The top bit marks an HRESULT as a failure, bits 8 to 23 hold the protocol and the low byte the
  // error: 0x82003201 splits into 0x0032 and 1.
  static constexpr TResultCodeName kNames[] = {
      {0x82003200, "E_PID0032_GENERAL_FAILURE"},
      {0x82003201, "E_PID0032_INVALID_COMMAND"},
      {0x82003202, "E_PID0032_INVALID_LENGTH"},
  };
  return NameFromTable(kNames, value);
}

std::string PID0072ErrorString(HRESULT value) {
  // Low bytes are numbered per protocol: 2 is an invalid destination here but an invalid length in
  // the 0032 table, so the low byte alone does not identify an error.
  static constexpr TResultCodeName kNames[] = {
      {0x82007200, "E_PID0072_GENERAL_FAILURE"},
      {0x82007201, "E_PID0072_INVALID_COMMAND"},
      {0x82007202, "E_PID0072_INVALID_DESTINATION"},
      {0x82007203, "E_PID0072_INVALID_LENGTH"},
      {0x82007204, "E_PID0072_ERROR_CHECKSUM"},
  };
  return NameFromTable(kNames, value);
}

void TNXPID0072_IdentificationMessage::Write_Data(TNXWriter& writer) {
  // Runs before the base writes, so the texts are checked before this method hands any field to
  // the writer.
  CheckShortTextsForWrite(*this);
  TNXPID0072_Message::Write_Data(writer);
}

void TNXPID0072_IdentificationMessage::Read_Data(TNXReader& reader) {
  // The base call fills SerialNo and ProductName; checking first would look at the texts held
  // before the read.
  TNXPID0072_Message::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

// Covers both protocols despite its name. A class added to this unit needs an entry here as well
// as a definition above.
void RegisterPID0032Unit() {
  RegisterClasses<TNXPID0032_Message, TNXPID0032_ArmingMessage, TNXPID0032_PGMControlMessage,
                  TNXPID0032_ZoneControlMessage, TNXPID0032_ZoneModuleAssignMessage,
                  TNXPID0032_SetTimeMessage, TNXPID0032_ReceiverRegistrationMessage,
                  TNXPID0032_KeypadBeepMessage, TNXPID0032_StatisticMessage,
                  TNXPID0032_DoorControlMessage, TNXPID0032_WalkTestMessage>();
  RegisterClasses<TNXPID0072_Message, TNXPID0072_IdentificationMessage>();
  // The number matches bits 8 to 23 of the codes in the table, as in 0x82007203.
  RegisterResultCodeErrorString(0x0072, PID0072ErrorString);
}

}  // namespace netmsg
