/*
 * Defines two message families, 0008 and 0009, with their published properties, result-code names,
 * copying and registration. The 0008 messages build on TNXActionMessage and add only the copying
 * of Errors here, while the 0009 messages build on TNXStreamMessage and both copy and stream a
 * pair of answer streams. Subclasses differ here only in the properties they publish; the copying
 * and streaming code sits in the two family bases. Each family has its own name table and its own
 * registration function.
 */
#include "netmsg/pid0008_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// Subclasses list only the properties they add to these five. Errors is not among them, which is
// why AssignData copies it by hand.
NX_DEFINE_CLASS(TNXPID0008_Message,
                NX_PROP(SubCommand), NX_PROP(MaskChar), NX_PROP(SerialNo), NX_PROP(StartIndex),
                NX_PROP(AffectedItem))
NX_DEFINE_CLASS(TNXPID0008_TimedMessage, NX_PROP(Day), NX_PROP(Hour), NX_PROP(Min), NX_PROP(Sec))
NX_DEFINE_CLASS(TNXPID0008_AreaMessage)
NX_DEFINE_CLASS(TNXPID0008_ZoneMessage)
NX_DEFINE_CLASS(TNXPID0008_DoorMessage)
NX_DEFINE_CLASS(TNXPID0008_PGMMessage, NX_PROP(DimValue), NX_PROP(LinkCode))
NX_DEFINE_CLASS(TNXPID0008_AuxMessage)
NX_DEFINE_CLASS(TNXPID0008_ScenarioMessage, NX_PROP(DimValue), NX_PROP(LinkCode))
NX_DEFINE_CLASS(TNXPID0008_LCDMessage, NX_PROP(LCDMessage))
NX_DEFINE_CLASS(TNXPID0008_LocateMessage)
NX_DEFINE_CLASS(TNXPID0008_BeepMessage)
NX_DEFINE_CLASS(TNXPID0008_ModuleMessage)
NX_DEFINE_CLASS(TNXPID0008_TestReportCodeMessage)
NX_DEFINE_CLASS(TNXPID0008_InstallerTestMessage)
NX_DEFINE_CLASS(TNXPID0008_TestDTMFHiLoMessage, NX_PROP(LoFreqID), NX_PROP(HiFreqID))
NX_DEFINE_CLASS(TNXPID0008_TestDTMFUniqueMessage, NX_PROP(FrequencyID))
NX_DEFINE_CLASS(TNXPID0008_ForceHangupMessage)
NX_DEFINE_CLASS(TNXPID0008_ForceAnswerMessage)
NX_DEFINE_CLASS(TNXPID0008_RebootPanelMessage, NX_PROP(RestartDelay))
NX_DEFINE_CLASS(TNXPID0008_ScanModulesMessage)
NX_DEFINE_CLASS(TNXPID0008_SyncMemoryMessage)
NX_DEFINE_CLASS(TNXPID0008_BroadcastLabelsMessage, NX_PROP(LabelType))
NX_DEFINE_CLASS(TNXPID0008_ForceReceiverRegisterMessage, NX_PROP(ReceiverID))

NX_DEFINE_CLASS(TNXPID0009_Message,
                NX_PROP(BusAdd), NX_PROP(StartAdd), NX_PROP(DataLength), NX_PROP(FileSize))
NX_DEFINE_CLASS(TNXPID0009_ReadMessage)
NX_DEFINE_CLASS(TNXPID0009_ReadDebugMessage)
NX_DEFINE_CLASS(TNXPID0009_WriteMessage)
NX_DEFINE_CLASS(TNXPID0009_BroadcastMessage)

namespace {

// Most 0008 names carry an underscore between "PID" and the number; the panels' own
// documents spell them so.
constexpr TResultCodeName kPID0008Names[] = {
    {0x02000801, "S_PID_0008_SUCCESS_INDEX_OVERFLOW"},
    {0x02000802, "S_PID_0008_NO_PROCESS_DONE"},
    {0x82000800, "E_PID0008_RESULT_FAILURE"},
    {0x82000801, "E_PID_0008_CONNECTION_TIMED_OUT"},
    {0x82000802, "E_PID_0008_INDEX_OVERFLOW"},
    {0x82000803, "E_PID_0008_INVALID_SERIAL"},
    {0x82000804, "E_PID_0008_INVALID_COMMAND"},
    {0x82000805, "E_PID_0008_ACCESS_DENIED"},
    {0x82000806, "E_PID_0008_INVALID_INDEXL"},
    {0x82000807, "E_PID_0008_COMMAND_NOT_SUPPORTED"},
    {0x82000808, "E_PID_0008_TOKEN_DENIED"},
    {0x82000809, "E_PID_0008_MODULE_COMM_ERROR"},
};

// All these codes have the top bit set, so the table names failures only.
constexpr TResultCodeName kPID0009Names[] = {
    {0x82000900, "E_PID0009_RESULT_FAILURE"},
    {0x82000901, "E_PID0009_INVALID_BUS_ADR"},
    {0x82000902, "E_PID0009_INVALID_START_ADR"},
    {0x82000903, "E_PID0009_INVALID_DATA_LEN"},
    {0x82000904, "E_PID0009_INVALID_FILE_LEN"},
    {0x82000905, "E_PID0009_INVALID_END_ADR"},
    {0x82000906, "E_PID0009_CMD_FAIL"},
    {0x82000907, "E_PID0009_MOD_NOT_READY"},
    {0x82000908, "E_PID0009_UNABLE_RST_DEST"},
    {0x82000909, "E_PID0009_UNABLE_SET_DEST"},
    {0x8200090A, "E_PID0009_UNKNOWN_CMD"},
};

}  // namespace

// Each function searches its own family's table and no other: 0x82000902 is found as
// E_PID0009_INVALID_START_ADR by the second function, while the first has no row for it. The
// tables are passed whole, without a count, so a new name needs just a new row.
std::string PID0008ErrorString(HRESULT value) { return NameFromTable(kPID0008Names, value); }
std::string PID0009ErrorString(HRESULT value) { return NameFromTable(kPID0009Names, value); }

// A copy holds exactly the source's Errors, so that copying twice does not pile them up.
void TNXPID0008_Message::AssignData(const TPersistent& source) {
  TNXActionMessage::AssignData(source);
  // Any other kind of source leaves the Errors already held here untouched, though the base part
  // above has been assigned by then.
  if (source.Is<TNXPID0008_Message>())
    Errors.CopyBytesFrom(static_cast<const TNXPID0008_Message&>(source).Errors);
}

void TNXPID0009_Message::AssignData(const TPersistent& source) {
  TNXStreamMessage::AssignData(source);
  // The base part is already assigned at this point; a source of another family merely skips the
  // two answer streams, which keep their bytes.
  if (!source.Is<TNXPID0009_Message>()) return;
  const auto& s = static_cast<const TNXPID0009_Message&>(source);
  ResultSuccess.CopyBytesFrom(s.ResultSuccess);
  ResultFailure.CopyBytesFrom(s.ResultFailure);
}

void TNXPID0009_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  // Success comes before failure, as in Write_Data; the two must change together or the bytes land
  // in the wrong stream.
  ReadSizedStream(reader, ResultSuccess);
  ReadSizedStream(reader, ResultFailure);
}

void TNXPID0009_Message::Write_Data(TNXWriter& writer) {
  // Both streams are rewound so that they go out from their first byte. This may come before or
  // after the base part, as long as it precedes the two WriteSizedStream calls; afterwards their
  // positions are no longer where the caller left them.
  ResultSuccess.SetPosition(0);
  ResultFailure.SetPosition(0);
  TNXStreamMessage::Write_Data(writer);
  WriteSizedStream(writer, ResultSuccess);
  WriteSizedStream(writer, ResultFailure);
}

void RegisterPID0008Unit() {
  // A misspelt class in this list stops the build, but a forgotten one does not, so compare it
  // with the NX_DEFINE_CLASS entries when adding a message.
  RegisterClasses<TNXPID0008_Message, TNXPID0008_TimedMessage, TNXPID0008_AreaMessage,
                  TNXPID0008_ZoneMessage, TNXPID0008_DoorMessage, TNXPID0008_PGMMessage,
                  TNXPID0008_AuxMessage, TNXPID0008_ScenarioMessage, TNXPID0008_LCDMessage,
                  TNXPID0008_LocateMessage, TNXPID0008_BeepMessage, TNXPID0008_ModuleMessage,
                  TNXPID0008_TestReportCodeMessage, TNXPID0008_InstallerTestMessage,
                  TNXPID0008_TestDTMFHiLoMessage, TNXPID0008_TestDTMFUniqueMessage,
                  TNXPID0008_ForceHangupMessage, TNXPID0008_ForceAnswerMessage,
                  TNXPID0008_RebootPanelMessage, TNXPID0008_ScanModulesMessage,
                  TNXPID0008_SyncMemoryMessage, TNXPID0008_BroadcastLabelsMessage,
                  TNXPID0008_ForceReceiverRegisterMessage>();
  RegisterResultCodeErrorString(0x0008, PID0008ErrorString);
}

// Independent of the 0008 registration: neither function calls the other, so a program using both
// families has to run both.
void RegisterPID0009Unit() {
  RegisterClasses<TNXPID0009_Message, TNXPID0009_ReadMessage, TNXPID0009_ReadDebugMessage,
                  TNXPID0009_WriteMessage, TNXPID0009_BroadcastMessage>();
  // Ties the protocol id 0x0009 to its name lookup; the id given here has to belong to the same
  // family as the function.
  RegisterResultCodeErrorString(0x0009, PID0009ErrorString);
}

}  // namespace netmsg
