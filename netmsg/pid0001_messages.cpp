/*
 * Names the result codes of protocols 0001 and 000A and carries the byte streams of the login
 * messages through copying, reading and writing. Each login class handles its base class first and
 * then its own stream, so the second login form extends the first one's data instead of replacing
 * it. RegisterPID0001Unit registers the classes of both protocols and one name function for each.
 */
#include "netmsg/pid0001_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"
#include "netmsg/local_adapters.h"

namespace netmsg {

// ProfileData and SourceAddress are not among these properties; the AssignData, Write_Data and
// Read_Data overrides below carry them.
NX_DEFINE_CLASS(TNXPID0001_Message)
NX_DEFINE_CLASS(TNXPID0001_LoginMessage, NX_PROP(LoginName), NX_PROP(Password),
                NX_PROP(Encrypted), NX_PROP(Timeout), NX_PROP(ProfileID), NX_PROP(SessionID),
                NX_PROP(EncryptionType))
NX_DEFINE_CLASS(TNXPID0001_LoginV2Message, NX_PROP(PC_Compatibility_ID),
                NX_PROP(PC_Radical_Compatibility_ID))
NX_DEFINE_CLASS(TNXPID0001_LogoutMessage, NX_PROP(SilentMode))
NX_DEFINE_CLASS(TNXPID0001_RefreshSessionMessage, NX_PROP(SessionID))

NX_DEFINE_CLASS(TNXPID000A_Message)
NX_DEFINE_CLASS(TNXPID000A_AcquireMessage, NX_PROP(TimeOut))
NX_DEFINE_CLASS(TNXPID000A_ReleaseMessage)

std::string PID0001ErrorString(HRESULT value) {
  // The top bit separates failure from success, so 0x02000105 and 0x82000105 are distinct entries
  // even though both say that a connection already exists.
  static constexpr TResultCodeName kNames[] = {
      {0x02000105, "S_PID0001_ALREADY_CONNECTED"},
      {0x82000100, "E_PID0001_RESULT_FAILURE"},
      {0x82000101, "E_PID0001_INVALID_SESSION"},
      {0x82000102, "E_PID0001_INVALID_COMMAND"},
      {0x82000103, "E_PID0001_INVALID_LOGIN"},
      {0x82000104, "E_PID0001_INVALID_PASSWORD"},
      {0x82000105, "E_PID0001_ALREADY_CONNECTED"},
      {0x82000106, "E_PID0001_DEVICE_LOCKED"},
      {0x82000107, "E_PID0001_SESSION_OVERLOAD"},
      {0x82000108, "E_PID0001_PC_ACCESS_DISABLED"},
      {0x82000109, "E_PID0001_CONNECTED_ON_SAME_PC"},
  };
  return NameFromTable(kNames, value);
}

std::string PID000AErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x02000A01, "S_PID_000ATOKEN_ALREADY_RELEASED"},
      {0x82000A00, "E_PID000A_RESULT_FAILURE"},
      {0x82000A01, "E_PID_000ATOKEN_UNKNOWN_CMD"},
      {0x82000A02, "E_PID_000ATOKEN_UNKNOWN_TYPE"},
      {0x82000A03, "E_PID_000ATOKEN_ALREADY_USED"},
  };
  return NameFromTable(kNames, value);
}

// The streams are copied whole, so that a copy carries the same profile and address
// rather than the source's bytes added to its own.
void TNXPID0001_LoginMessage::AssignData(const TPersistent& source) {
  TNXPID0001_Message::AssignData(source);
  if (source.Is<TNXPID0001_LoginMessage>())
    ProfileData.CopyBytesFrom(static_cast<const TNXPID0001_LoginMessage&>(source).ProfileData);
}

// The order here, base part and then ProfileData, is the one Read_Data follows; change both
// together.
void TNXPID0001_LoginMessage::Write_Data(TNXWriter& writer) {
  TNXPID0001_Message::Write_Data(writer);
  WriteSizedStream(writer, ProfileData);
}

void TNXPID0001_LoginMessage::Read_Data(TNXReader& reader) {
  TNXPID0001_Message::Read_Data(reader);
  ReadSizedStream(reader, ProfileData);
}

// A new message starts with this machine's address bytes. A later AssignData from another message
// of this class replaces them with the source's.
TNXPID0001_LoginV2Message::TNXPID0001_LoginV2Message() {
  const std::vector<uint8_t> mac = GetFirstEthernetMacAddress();
  SourceAddress.Assign(mac);
}

// A source that is only a TNXPID0001_LoginMessage still passes on its profile through the base
// call, while this message keeps its own SourceAddress.
void TNXPID0001_LoginV2Message::AssignData(const TPersistent& source) {
  TNXPID0001_LoginMessage::AssignData(source);
  if (source.Is<TNXPID0001_LoginV2Message>())
    SourceAddress.CopyBytesFrom(static_cast<const TNXPID0001_LoginV2Message&>(source).SourceAddress);
}

// The base call has already written ProfileData, so SourceAddress comes last: a 3-byte profile and
// a 6-byte address go out as count 3, its bytes, count 6, its bytes.
void TNXPID0001_LoginV2Message::Write_Data(TNXWriter& writer) {
  TNXPID0001_LoginMessage::Write_Data(writer);
  WriteSizedStream(writer, SourceAddress);
}

void TNXPID0001_LoginV2Message::Read_Data(TNXReader& reader) {
  TNXPID0001_LoginMessage::Read_Data(reader);
  ReadSizedStream(reader, SourceAddress);
}

void RegisterPID0001Unit() {
  RegisterClasses<TNXPID0001_Message, TNXPID0001_LoginMessage, TNXPID0001_LoginV2Message,
                  TNXPID0001_LogoutMessage, TNXPID0001_RefreshSessionMessage,
                  TNXPID000A_Message, TNXPID000A_AcquireMessage, TNXPID000A_ReleaseMessage>();
  // The protocol id matches the second-lowest byte of the codes in its table: 0x82000103 belongs
  // to 0x0001 and 0x82000A03 to 0x000A.
  RegisterResultCodeErrorString(0x0001, PID0001ErrorString);
  RegisterResultCodeErrorString(0x000A, PID000AErrorString);
}

}  // namespace netmsg
