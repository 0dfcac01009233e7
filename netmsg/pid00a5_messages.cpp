/*
 * Binds the boot loader and FPGA messages of protocol 00A5 to the class system, names their result
 * codes and defines how one message is assigned to another. The concrete classes only add
 * properties and a command value; the copying and streaming rules sit once in the family base and
 * reach them by inheritance. Reading and writing go through the stream base with a check of the
 * short texts around it. Assignment depends on whether both objects have exactly the same class.
 */
#include "netmsg/pid00a5_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// A property appears only under the class that declares it. The boot update request lists three,
// and the rest of its content comes from the enter-programming entry. Classes with an empty list,
// such as keep-alive, add nothing to Command.
NX_DEFINE_CLASS(TNXPID00A5_Message, NX_PROP(Command))
NX_DEFINE_CLASS(TNXPID00A5_BusQueryLocalBusMessage, NX_PROP(SerialNumber), NX_PROP(FamilyID),
                NX_PROP(ProductID), NX_PROP(ProcessorID), NX_PROP(ChecksumID), NX_PROP(BinType),
                NX_PROP(ProcessorSelection), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_EnterProgrammingMessage, NX_PROP(SerialNumber), NX_PROP(FamilyID),
                NX_PROP(ProductID), NX_PROP(ProcessorID), NX_PROP(ChecksumID), NX_PROP(BinType),
                NX_PROP(ProcessorSelection), NX_PROP(TimeoutBeforeCpuReset),
                NX_PROP(EncryptionType), NX_PROP(AnswerResult), NX_PROP(MaxBaudRate),
                NX_PROP(BufferSize), NX_PROP(FlashEraseTime), NX_PROP(FlashWriteTime),
                NX_PROP(BootloaderVersion), NX_PROP(BootloaderRevision),
                NX_PROP(BootloaderBuild))
NX_DEFINE_CLASS(TNXPID00A5_RequestBootUpdateMessage, NX_PROP(RequestBootUpdateWithFileName),
                NX_PROP(FileName), NX_PROP(BootLoaderBaudRateConnection))
NX_DEFINE_CLASS(TNXPID00A5_GetStatusOfFlashEraseMessage, NX_PROP(SerialNumber),
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(ProcessorID),
                NX_PROP(ChecksumID), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_WriteCmdMessage, NX_PROP(PageNumber), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_WriteBroadcastCmdMessage, NX_PROP(PageNumber))
NX_DEFINE_CLASS(TNXPID00A5_ValidateProgrammingMessage, NX_PROP(SerialNumber),
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(ProcessorID),
                NX_PROP(ChecksumID), NX_PROP(GlobalCRC), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_ExitBootloaderMessage)
NX_DEFINE_CLASS(TNXPID00A5_ExitBootloaderFromPanelMessage)
NX_DEFINE_CLASS(TNXPID00A5_SetBaudRateMessage, NX_PROP(BaudRate))
NX_DEFINE_CLASS(TNXPID00A5_BootloaderIPRequestInfoMessage, NX_PROP(AnswerResult),
                NX_PROP(BootMode), NX_PROP(BootIPVersion), NX_PROP(BootIPRevision),
                NX_PROP(BootIPBuild), NX_PROP(BootIPDate), NX_PROP(BootIPMonth),
                NX_PROP(BootIPCentury), NX_PROP(BootIPYear), NX_PROP(FutureUse1),
                NX_PROP(FutureUse2))
NX_DEFINE_CLASS(TNXPID00A5_FPGAEnterProgrammingMessage, NX_PROP(SerialNumber),
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(ProcessorID),
                NX_PROP(ChecksumID), NX_PROP(BinType), NX_PROP(ProcessorSelection),
                NX_PROP(BusProgramming), NX_PROP(FPGAIDRequested), NX_PROP(AnswerResult),
                NX_PROP(MaxBaudRate), NX_PROP(BufferSize), NX_PROP(FPGAInitializeTime),
                NX_PROP(FPGAAuthenticateTime), NX_PROP(FPGAEraseTime), NX_PROP(FPGAWriteTime),
                NX_PROP(FPGAVerifyTime), NX_PROP(FPGALockTime))
NX_DEFINE_CLASS(TNXPID00A5_FPGAInitializeMessage, NX_PROP(GuiBsrPatternBitsFromSTAPLFile),
                NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAAuthenticateMessage, NX_PROP(PageNumber), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAEraseMessage, NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAProgramMessage, NX_PROP(PageNumber), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAVerifyMessage, NX_PROP(PageNumber), NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGALockMessage, NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAExitProgrammingMessage, NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_FPGAProcessValidationMessage, NX_PROP(SerialNumber),
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(ProcessorID),
                NX_PROP(ChecksumID), NX_PROP(FreeByte), NX_PROP(ProcessorSelection),
                NX_PROP(AnswerResult))
NX_DEFINE_CLASS(TNXPID00A5_KeepAliveMessage)
NX_DEFINE_CLASS(TNXPID00A5_UnlockParallelProgrammingMessage)
NX_DEFINE_CLASS(TNXPID00A5_StatisticMessage, NX_PROP(SubCmd), NX_PROP(Action),
                NX_PROP(NbBytesSubCmd), NX_PROP(AnswerResult))

std::string PID00A5ErrorString(HRESULT value) {
  // The low bytes follow the same numbering as in protocol 0072: 4 is a checksum error in both
  // 0x8200A504 and 0x82007204. Bits 8 to 23 hold 0x00A5.
  static constexpr TResultCodeName kNames[] = {
      {0x8200A500, "E_PID00A5_GENERAL_FAILURE"},
      {0x8200A501, "E_PID00A5_INVALID_COMMAND"},
      {0x8200A502, "E_PID00A5_INVALID_DESTINATION"},
      {0x8200A503, "E_PID00A5_INVALID_LENGTH"},
      {0x8200A504, "E_PID00A5_ERROR_CHECKSUM"},
  };
  return NameFromTable(kNames, value);
}

// Copies everything between messages of one class, but only the stream base's part between
// different classes. For example, a page write with Command 0x11 and PageNumber 5 that is assigned
// an FPGA program message with 0x65 and 9 still has 0x11 and 5 afterwards, yet takes over the
// other message's data.
void TNXPID00A5_Message::Assign(const TPersistent& source) {
  if (&source == this) return;
  // Compares the exact class, not the ancestry. A boot update request assigned to an
  // enter-programming message counts as another class, although it derives from it.
  if (&source.ClassInfo() == &ClassInfo()) {
    TNXStreamMessage::Assign(source);
    return;
  }
  // Another class: the family's own levels keep what they hold.
  std::unique_ptr<TPersistent> created = ClassInfo().CreateInstance();
  // The cast holds because the instance is created from this object's own class info, and that
  // class is TNXPID00A5_Message or a descendant. The unique_ptr keeps ownership and frees the copy
  // on every way out.
  auto* kept = static_cast<TNXPID00A5_Message*>(created.get());
  // Marks where the family's levels end. The stream base's fields must stay out of the saved set,
  // or the restore below would undo the copy just made.
  const TClassInfo* familyLevels = &TNXStreamMessage::StaticClassInfo();
  // Has to come before the base Assign, while Command and the other family properties still have
  // their old values. Without an instance, the save and the restore are both skipped.
  if (kept) kept->AssignPublished(*this, familyLevels);
  TNXStreamMessage::Assign(source);
  // Puts the saved family values back over whatever the base Assign changed in them.
  if (kept) AssignPublished(*kept, familyLevels);
}

void TNXPID00A5_Message::Write_Data(TNXWriter& writer) {
  // The base class has no text of its own; the check is for SerialNumber and FileName, which
  // descendants declare. It comes first so that it precedes the writing of any field.
  CheckShortTextsForWrite(*this);
  TNXStreamMessage::Write_Data(writer);
}

void TNXPID00A5_Message::Read_Data(TNXReader& reader) {
  // Must come before the check, since this call brings in the texts to be checked.
  TNXStreamMessage::Read_Data(reader);
  CheckShortTextsAfterRead(*this);
}

// Each class defined above is listed here too; a new message needs both entries.
void RegisterPID00A5Unit() {
  RegisterClasses<TNXPID00A5_Message, TNXPID00A5_BusQueryLocalBusMessage,
                  TNXPID00A5_EnterProgrammingMessage, TNXPID00A5_RequestBootUpdateMessage,
                  TNXPID00A5_GetStatusOfFlashEraseMessage, TNXPID00A5_WriteCmdMessage,
                  TNXPID00A5_WriteBroadcastCmdMessage, TNXPID00A5_ValidateProgrammingMessage,
                  TNXPID00A5_ExitBootloaderMessage, TNXPID00A5_ExitBootloaderFromPanelMessage,
                  TNXPID00A5_SetBaudRateMessage, TNXPID00A5_BootloaderIPRequestInfoMessage,
                  TNXPID00A5_FPGAEnterProgrammingMessage, TNXPID00A5_FPGAInitializeMessage,
                  TNXPID00A5_FPGAAuthenticateMessage, TNXPID00A5_FPGAEraseMessage,
                  TNXPID00A5_FPGAProgramMessage, TNXPID00A5_FPGAVerifyMessage,
                  TNXPID00A5_FPGALockMessage, TNXPID00A5_FPGAExitProgrammingMessage,
                  TNXPID00A5_FPGAProcessValidationMessage, TNXPID00A5_KeepAliveMessage,
                  TNXPID00A5_UnlockParallelProgrammingMessage, TNXPID00A5_StatisticMessage>();
  // Files the names under 0x00A5, the same number that the codes carry in bits 8 to 23.
  RegisterResultCodeErrorString(0x00A5, PID00A5ErrorString);
}

}  // namespace netmsg
