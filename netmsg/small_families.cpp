/*
 * Defines the messages of four protocol families and turns each family's result codes into names.
 * A message reaches its own family's names through ErrorString, while general lookups by code
 * reach them only after RegisterSmallFamiliesUnit has run, and then for protocols 0006, 0002 and
 * 0005. The AssignData overrides call their base first and then copy the members that the property
 * lists leave out.
 */
#include "netmsg/small_families.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

#include <cstdio>

namespace netmsg {

// A member added to one of these classes but not listed here needs its own copying in AssignData,
// as Command and the identifier streams have.
NX_DEFINE_CLASS(TNXPID0006_Message)
NX_DEFINE_CLASS(TNXPID0006_BroadcastAddressAssignmentMessage, NX_PROP(NUM_MID),
                NX_PROP(AddressAssigned))
NX_DEFINE_CLASS(TNXPID0006_RequestAddressAssignmentMessage, NX_PROP(ModuleType),
                NX_PROP(ModuleIdentifierType), NX_PROP(ModuleIdentifierDataLength),
                NX_PROP(MaxPacketSize), NX_PROP(ModuleAddressAssignedByHost),
                NX_PROP(HostModuleIdentifierType), NX_PROP(HostModuleIdentifierDataLength),
                NX_PROP(ModuleSupervisionTimeout), NX_PROP(MaxPacketSizeSupportedByPanel),
                NX_PROP(ModuleHostAddress), NX_PROP(KickOutAddress),
                NX_PROP(MaximumPacketSizeSupportedByModule), NX_PROP(TerminateSession))
NX_DEFINE_CLASS(TNXPID0006_AssignAddressMessage, NX_PROP(ModuleSupervisionTimeout),
                NX_PROP(ModuleIdentifierType), NX_PROP(ModuleIdentifierDataLength),
                NX_PROP(HostIdentifierType), NX_PROP(HostIdentifierDataLength),
                NX_PROP(MaxPacketSize), NX_PROP(ModuleAddressAssignedByHost))
NX_DEFINE_CLASS(TNXPID0006_AssignAddressConfirmationMessage, NX_PROP(ModuleIdentifierType),
                NX_PROP(ModuleIdentifierDataLength), NX_PROP(ModuleAddressAssignedByHost))

NX_DEFINE_CLASS(TNXPID0002_Message)
NX_DEFINE_CLASS(TNXPID0005_Message)
NX_DEFINE_CLASS(TNXPID0005_CommandMessage, NX_PROP(Destination))
NX_DEFINE_CLASS(TNXPID0016_Message, NX_PROP(EncryptionType), NX_PROP(PaddingLength))

std::string PID0006ErrorString(HRESULT value) {
  // In 0x82000603 the top byte 0x82 marks a failure, the middle 0x0006 is the protocol and 03 the
  // code within the family. As an HRESULT such a value is negative, because its top bit is set.
  static constexpr TResultCodeName kNames[] = {
      {0x82000600, "E_PID0006_GENERAL_FAILURE"},
      {0x82000601, "E_PID0006_INVALID_COMMAND"},
      {0x82000602, "E_PID0006_INVALID_DESTINATION"},
      {0x82000603, "E_PID0006_INVALID_LENGTH"},
  };
  return NameFromTable(kNames, value);
}

std::string PID0002ErrorString(HRESULT value) {
  // Success and failure codes can share protocol and low byte: 0x02000200 and 0x82000200 differ
  // only in the top byte, so a name belongs to the whole value, not to its last byte.
  static constexpr TResultCodeName kNames[] = {
      {0x02000200, "S_PID0002_UNATTENDED_COMMAND"},
      {0x02000205, "S_PID0002_TASK_IN_PROGRESS"},
      {0x82000200, "E_PID0002_RESULT_FAILURE"},
      {0x82000201, "E_PID0002_INVALID_SESSION"},
      {0x82000202, "E_PID0002_INVALID_TASK_ID"},
      {0x82000203, "E_PID0002_INVALID_SEQUENCE"},
      {0x82000204, "E_PID0002_INVALID_PID"},
  };
  return NameFromTable(kNames, value);
}

std::string PID0005ErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82000500, "E_PID0005_GENERAL_FAILURE"},
      {0x82000501, "E_PID0005_INVALID_COMMAND"},
      {0x82000502, "E_PID0005_INVALID_DESTINATION"},
      {0x82000503, "E_PID0005_INVALID_LENGTH"},
  };
  return NameFromTable(kNames, value);
}

// Protocol 0016 is not among the numbers that ResultCodeErrorString dispatches, so these names
// come from calling this routine, as TNXPID0016_Message::ErrorString does.
std::string PID0016ErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82001600, "E_PID0016_GENERAL_FAILURE"},
      {0x82001601, "E_PID0016_USUPPORTED_ENCRYPTION"},
      {0x82001602, "E_PID0016_INVALID_LENGTH"},
      {0x82001603, "E_PID0016_ENCRYPTION_KEY_FAILURE"},
      {0x82001604, "E_PID0016_CYPHER_INTEGRITY_FAILURE"},
  };
  return NameFromTable(kNames, value);
}

// The identifier streams are copied whole: a copy carries the same identifier, not the
// source's bytes added to what it held.
void TNXPID0006_Message::AssignData(const TPersistent& source) {
  // Command is not published, so it is copied by hand here for the whole family; the derived
  // overrides rely on this and add only their streams.
  TNXStreamMessage::AssignData(source);
  if (source.Is<TNXPID0006_Message>())
    Command = static_cast<const TNXPID0006_Message&>(source).Command;
}

void TNXPID0006_RequestAddressAssignmentMessage::AssignData(const TPersistent& source) {
  TNXPID0006_Message::AssignData(source);
  // A source of another class in the family has no such streams to give: the shared part is
  // already copied, and this object's streams stay as they are.
  if (!source.Is<TNXPID0006_RequestAddressAssignmentMessage>()) return;
  const auto& s = static_cast<const TNXPID0006_RequestAddressAssignmentMessage&>(source);
  // Only bytes are copied here. Nothing compares them with ModuleIdentifierDataLength, so whoever
  // fills a stream must set its length member too.
  ModuleIdentifierData.CopyBytesFrom(s.ModuleIdentifierData);
  HostModuleIdentifierData.CopyBytesFrom(s.HostModuleIdentifierData);
}

void TNXPID0006_AssignAddressMessage::AssignData(const TPersistent& source) {
  TNXPID0006_Message::AssignData(source);
  if (!source.Is<TNXPID0006_AssignAddressMessage>()) return;
  const auto& s = static_cast<const TNXPID0006_AssignAddressMessage&>(source);
  ModuleIdentifierData.CopyBytesFrom(s.ModuleIdentifierData);
  HostIdentifierData.CopyBytesFrom(s.HostIdentifierData);
}

void TNXPID0006_AssignAddressConfirmationMessage::AssignData(const TPersistent& source) {
  TNXPID0006_Message::AssignData(source);
  if (!source.Is<TNXPID0006_AssignAddressConfirmationMessage>()) return;
  const auto& s = static_cast<const TNXPID0006_AssignAddressConfirmationMessage&>(source);
  ModuleIdentifierData.CopyBytesFrom(s.ModuleIdentifierData);
}

std::string TNXPID0005_CommandMessage::AsString() const {
  std::string text = TNXPID0005_Message::AsString();
  // Index 3 is read below, so shorter data gets the base text alone. With data 01 02 03 0A the
  // text ends in ", CMD-A5: 0A".
  if (Data.Size() >= 4) {
    // The tail takes 10 characters of label, 2 hexadecimal digits and the closing zero, 13 of the
    // 16 bytes.
    char tail[16];
    std::snprintf(tail, sizeof tail, ", CMD-A5: %.2X", Data.Memory()[3]);
    text += tail;
  }
  return text;
}

void RegisterSmallFamiliesUnit() {
  RegisterClasses<TNXPID0006_Message, TNXPID0006_BroadcastAddressAssignmentMessage,
                  TNXPID0006_RequestAddressAssignmentMessage, TNXPID0006_AssignAddressMessage,
                  TNXPID0006_AssignAddressConfirmationMessage, TNXPID0002_Message,
                  TNXPID0005_Message, TNXPID0005_CommandMessage, TNXPID0016_Message>();
  // The routine replaced, if there was one, is not asked for, so it cannot be put back from here.
  RegisterResultCodeErrorString(0x0006, PID0006ErrorString);
  RegisterResultCodeErrorString(0x0002, PID0002ErrorString);
  RegisterResultCodeErrorString(0x0005, PID0005ErrorString);
}

}  // namespace netmsg
