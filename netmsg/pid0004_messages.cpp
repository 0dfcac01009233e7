/*
 * Publishes the properties of the base, connection, programming and transfer messages of protocol
 * 0004, turns the protocol's result codes into names, and carries the data mask of write messages.
 * DataMaskSize ties the mask's two directions together: Write_Data takes it from the mask before
 * anything is written, and Read_Data relies on the received value to know how many bytes follow
 * the base part. Assignment is layered in the same way, the base copying first and each override
 * then adding what its own class holds.
 */
#include "netmsg/pid0004_messages.h"

#include <iterator>

namespace netmsg {

namespace {

// A published property that Assign leaves alone on the target.
TPropInfo KeptOnAssign(TPropInfo prop) {
  // The entry was passed by value, so only the one handed back changes. It still goes into the
  // class's property list; it merely has no copy step.
  prop.Copy = nullptr;
  return prop;
}

}  // namespace

// Assigning a message copies CheckSum and BusAddress but leaves the target with the MessageCenter
// it already had.
NX_DEFINE_CLASS(TNXPID0004_Message,
                NX_PROP(CheckSum), NX_PROP(BusAddress), KeptOnAssign(NX_PROP(MessageCenter)))
NX_DEFINE_CLASS(TNXPID0004_ReadMessage)
NX_DEFINE_CLASS(TNXPID0004_WriteMessage, NX_PROP(DataMaskSize))
NX_DEFINE_CLASS(TNXPID0004_Progress)
NX_DEFINE_CLASS(TNXPID0004_PanelDescriptor,
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(QuillorProductID), NX_PROP(SerialNo),
                NX_PROP(BootVersion), NX_PROP(BootRevision), NX_PROP(BootBuild),
                NX_PROP(FirmVersion), NX_PROP(FirmRevision), NX_PROP(FirmBuild),
                NX_PROP(HardwareVersion), NX_PROP(HardwareRevision), NX_PROP(HardwareBuild),
                NX_PROP(ManufacturedDate), NX_PROP(PanelId), NX_PROP(PnlPanelID),
                NX_PROP(PCPassword), NX_PROP(LoggedUserCode))

NX_DEFINE_CLASS(TNXPID0004_PanelIdentifyMessage, NX_PROP(PanelDescriptor))
NX_DEFINE_CLASS(TNXPID0004_ConfigureConnectionParams,
                NX_PROP(LoginMode), NX_PROP(SourceID), NX_PROP(PanelId), NX_PROP(PCPassword),
                NX_PROP(LoggedUserCode))
NX_DEFINE_CLASS(TNXPID0004_InitiateAutoDetectModemConnectionMessage)
NX_DEFINE_CLASS(TNXPID0004_InitiateConnectionMessage)
NX_DEFINE_CLASS(TNXPID0004_LoginMessage, NX_PROP(ModemResponse))
NX_DEFINE_CLASS(TNXPID0004_InstallerLoginMessage)
NX_DEFINE_CLASS(TNXPID0004_EndUserLoginMessage,
                NX_PROP(PCUserCode), NX_PROP(UserNumber), NX_PROP(UserOptions))
NX_DEFINE_CLASS(TNXPID0004_OptimizeModemSpeedMessage)
NX_DEFINE_CLASS(TNXPID0004_TerminateConnectionMessage)

NX_DEFINE_CLASS(TNXPID0004_ReadCPProgrammingMessage,
                NX_PROP(EEProm64KChunk), NX_PROP(BlockSize), NX_PROP(BlockStart),
                NX_PROP(IgnoreFixedResultLength))
NX_DEFINE_CLASS(TNXPID0004_ReadQMC8CPProgrammingMessage,
                NX_PROP(EEProm64KChunk), NX_PROP(BlockSize), NX_PROP(BlockStart))
NX_DEFINE_CLASS(TNXPID0004_ReadRegisteredBusModules)
NX_DEFINE_CLASS(TNXPID0004_ReadWirelessModules)
NX_DEFINE_CLASS(TNXPID0004_ReadWirelessPGMs)
NX_DEFINE_CLASS(TNXPID0004_ReadWirelessKeypads)
NX_DEFINE_CLASS(TNXPID0004_ReadWirelessRepeaters)
NX_DEFINE_CLASS(TNXPID0004_ReadWirelessSirens)
NX_DEFINE_CLASS(TNXPID0004_ReadRemoteControls)
NX_DEFINE_CLASS(TNXPID0004_SyncFirstEvent)
NX_DEFINE_CLASS(TNXPID0004_GetAllBlockCounters)
NX_DEFINE_CLASS(TNXPID0004_ReadModuleProgrammingMessage, NX_PROP(AddressShiftValue))
NX_DEFINE_CLASS(TNXPID0004_GetBusModuleInfo)
NX_DEFINE_CLASS(TNXPID0004_ReadModuleBufferedEventMessage, NX_PROP(SerialNo), NX_PROP(UniqueEventID))
NX_DEFINE_CLASS(TNXPID0004_WriteCPProgrammingMessage,
                NX_PROP(EEProm64KChunk), NX_PROP(BlockStart), NX_PROP(FirstWritableAddress))
NX_DEFINE_CLASS(TNXPID0004_WriteModuleProgrammingMessage, NX_PROP(EEProm64KChunk), NX_PROP(BlockStart))
NX_DEFINE_CLASS(TNXPID0004_WriteSingleModuleProgrammingMessage, NX_PROP(AddressShiftValue))
NX_DEFINE_CLASS(TNXPID0004_WriteModuleFamilyProgrammingMessage, NX_PROP(Family))
NX_DEFINE_CLASS(TNXPID0004_UserProgrammingMessage,
                NX_PROP(StartAt), NX_PROP(Count), NX_PROP(BlockStart), NX_PROP(BlockEnd))
NX_DEFINE_CLASS(TNXPID0004_BroadcastLabelsMessage,
                NX_PROP(Area), NX_PROP(EEProm64KChunk), NX_PROP(LabelType), NX_PROP(LabelId),
                NX_PROP(BlockStart))
NX_DEFINE_CLASS(TNXPID0004_RecordTransferMessage,
                NX_PROP(Action), NX_PROP(RecordType), NX_PROP(RecordNo), NX_PROP(RecordCount))
NX_DEFINE_CLASS(TNXPID0004_BitMapTransferMessage,
                NX_PROP(Destination), NX_PROP(StartAt), NX_PROP(Count))
NX_DEFINE_CLASS(TNXPID0004_RequestToStartFirmwareUpgradeMessage,
                NX_PROP(Option), NX_PROP(ProductID), NX_PROP(URL), NX_PROP(RequestResult),
                NX_PROP(FirstMsgInBatch))
NX_DEFINE_CLASS(TNXPID0004_CancelFirmwareUpgradeMessage)

std::string PID0004ErrorString(HRESULT value) {
  // A name's place in the table is its code's offset from 0x82000400, so the order is the mapping:
  // a name inserted in the middle would shift all later ones, and new codes belong at the end. The
  // 26 names cover 0x82000400 to 0x82000419. The table can grow to 128 names before it reaches the
  // memory key's range at 0x82000480.
  static constexpr const char* kPanel[] = {
      "E_PID0004_ERROR",
      "E_PID0004_ERROR_CHECKSUM",
      "E_PID0004_ERROR_PROCESSCMD",
      "E_PID0004_ERROR_AUTHFAIL_PCPSWD",
      "E_PID0004_ERROR_AUTHFAIL_PNLID",
      "E_PID0004_ERROR_AUTHFAIL_USRID",
      "E_PID0004_ERROR_AUTHFAIL_PNLREPORTING",
      "E_PID0004_ERROR_AUTHFAIL_FUTUREUSE",
      "E_PID0004_ERROR_WRITEPROTECTED",
      "E_PID0004_ERROR_WRITEEXCEEDEDBLOCKSIZE",
      "E_PID0004_ERROR_PARTITIONINLOCKOUT",
      "E_PID0004_ERROR_PANELWILLDISCONNECT",
      "E_PID0004_ERROR_PANELNOTCONNECTED",
      "E_PID0004_ERROR_PANELALREADYCONNECTED",
      "E_PID0004_ERROR_SOFTWAREOVERMODEM",
      "E_PID0004_ERROR_INVALIDBUSADDRESS",
      "E_PID0004_ERROR_CANNOTWRITETORAM",
      "E_PID0004_ERROR_UPDATEFAILED",
      "E_PID0004_ERROR_RECORDOUTOFRANGE",
      "E_PID0004_ERROR_HASTATUSNOTSUPPORTED",
      "E_PID0004_ERROR_INVALIDRECORDTYPE",
      "E_PID0004_ERROR_MULTIBUSNOTSUPPORTED",
      "E_PID0004_ERROR_INVALIDUSERCOUNT",
      "E_PID0004_ERROR_INVALIDLABELID",
      "E_PID0004_ERROR_INVALIDACTION",
      "E_PID0004_ERROR_INVALIDRECEIVERID",
  };
  // The memory key's codes.
  static constexpr const char* kQMC8[] = {
      "E_PID0004_QMC8_ERROR",
      "E_PID0004_QMC8_ERROR_PROCESSCMD",
      "E_PID0004_QMC8_ERROR_WRITE_EEPROM",
      "E_PID0004_QMC8_ERROR_READ_EEPROM",
  };
  // Unsigned, because these codes are negative as HRESULT values and would fail the range tests
  // below.
  const auto code = static_cast<uint32_t>(value);
  // For example, 0x82000403 has offset 3 and gives E_PID0004_ERROR_AUTHFAIL_PCPSWD, while
  // 0x8200041A has offset 26, equal to the table's size, and falls through.
  if (code >= 0x82000400u && code - 0x82000400u < std::size(kPanel)) return kPanel[code - 0x82000400u];
  // The same scheme from 0x82000480: code 0x82000482 has offset 2 and gives
  // E_PID0004_QMC8_ERROR_WRITE_EEPROM.
  if (code >= 0x82000480u && code - 0x82000480u < std::size(kQMC8)) return kQMC8[code - 0x82000480u];
  // Codes outside both ranges, including those in the gap between them such as 0x82000420, give an
  // empty string.
  return {};
}

void TNXPID0004_WriteMessage::AssignData(const TPersistent& source) {
  TNXPID0004_Message::AssignData(source);
  if (source.Is<TNXPID0004_WriteMessage>()) {
    const auto& s = static_cast<const TNXPID0004_WriteMessage&>(source);
    // Copied as it stands, even if it no longer matches the source's mask; Write_Data sets it
    // afresh before it is used for output.
    DataMaskSize = s.DataMaskSize;
    DataMask.CopyBytesFrom(s.DataMask);
  }
}

void TNXPID0004_WriteMessage::Write_Data(TNXWriter& writer) {
  // Has to precede the base call, since the size is a published property that travels ahead of the
  // mask. If it were set later, a 16-byte mask with an old size of 0 would be announced as empty
  // and its bytes left unread.
  DataMaskSize = static_cast<uint32_t>(DataMask.Size());
  TNXPID0004_Message::Write_Data(writer);
  // The bytes go out bare, with no count of their own; DataMaskSize is the reader's only measure
  // of them.
  writer.Write(DataMask.Memory(), DataMask.Size());
}

void TNXPID0004_WriteMessage::Read_Data(TNXReader& reader) {
  TNXPID0004_Message::Read_Data(reader);
  // Checked before SetSize, so that a bad size such as 0xFFFFFFFF is caught before nearly 4 GB is
  // requested for it.
  reader.CheckLength(DataMaskSize);  // the size came from the stream
  DataMask.SetSize(DataMaskSize);
  // The read below fills the memory directly and does not move the stream's position, so it is set
  // to the start here for whoever reads the mask next.
  DataMask.SetPosition(0);
  reader.Read(DataMask.Memory(), DataMaskSize);
}

// Sector is missing from this class's property list above, so it needs copying by hand; a source
// of another class leaves it unchanged.
void TNXPID0004_BitMapTransferMessage::AssignData(const TPersistent& source) {
  TNXPID0004_Message::AssignData(source);
  if (source.Is<TNXPID0004_BitMapTransferMessage>())
    Sector = static_cast<const TNXPID0004_BitMapTransferMessage&>(source).Sector;
}

}  // namespace netmsg
