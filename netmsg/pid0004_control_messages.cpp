/*
 * Publishes the properties of the protocol-0004 control, event and clock messages, keeps the
 * per-area values of the keypad-display message, and registers the protocol's classes. Nearly all
 * classes here need only their property list; the display message alone has code of its own,
 * because its area map and Priority are not properties and must be copied by hand.
 * RegisterPID0004Unit also covers the classes defined in pid0004_messages.cpp, so one call makes
 * both sets known by name and installs the result-code names for the protocol.
 */
#include "netmsg/pid0004_control_messages.h"

#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// A field becomes a published property only by being named in these lists; one that is declared in
// the header and left out, such as the display message's Priority, stays outside them. Where a
// class redeclares a field of its base, as TNXPID0004_SpecialAction does with BusAddress, its list
// refers to the redeclared one.
NX_DEFINE_CLASS(TNXPID0004_VENTRIMAAreaControlMessage, NX_PROP(Command))
NX_DEFINE_CLASS(TNXPID0004_WQRTAreaControlMessage, NX_PROP(Command), NX_PROP(Area))
NX_DEFINE_CLASS(TNXPID0004_VENTRIMADoorControlMessage, NX_PROP(Command), NX_PROP(UnlockTime))
NX_DEFINE_CLASS(TNXPID0004_Control_MultipleZones_Message, NX_PROP(Action), NX_PROP(ClearState))
NX_DEFINE_CLASS(TNXPID0004_Control_OneZone_Message, NX_PROP(Action), NX_PROP(ClearState), NX_PROP(ZoneNo))
NX_DEFINE_CLASS(TNXPID0004_Control_PGM_Message, NX_PROP(Status))
NX_DEFINE_CLASS(TNXPID0004_Control_OnePGMSingleModuleMessage, NX_PROP(PGMNo))
NX_DEFINE_CLASS(TNXPID0004_Control_AllPGMsSingleModuleMessage)
NX_DEFINE_CLASS(TNXPID0004_Control_AllPGMsModuleFamilyMessage, NX_PROP(Family))
NX_DEFINE_CLASS(TNXPID0004_IPRControlMessage, NX_PROP(Command), NX_PROP(IPRNo), NX_PROP(ModuleNo))
NX_DEFINE_CLASS(TNXPID0004_RemoveMissingModuleControlMessage)
NX_DEFINE_CLASS(TNXPID0004_RestartPanelControlMessage)
NX_DEFINE_CLASS(TNXPID0004_CancelReportingControlMessage)
NX_DEFINE_CLASS(TNXPID0004_BusActionMessage, NX_PROP(BusAction), NX_PROP(Destination))
NX_DEFINE_CLASS(TNXPID0004_GLCDLocateMessage, NX_PROP(Destination))
NX_DEFINE_CLASS(TNXPID0004_SpecialAction, NX_PROP(BusAddress), NX_PROP(Action))
NX_DEFINE_CLASS(TNXPID0004_UpdateBusKeypadZoneMessage, NX_PROP(BusAddress), NX_PROP(Action))
NX_DEFINE_CLASS(TNXPID0004_LCDDisplayMsgMessage, NX_PROP(MaxAreas))
NX_DEFINE_CLASS(TNXPID0004_SingleLCDDisplayMsgMessage)
NX_DEFINE_CLASS(TNXPID0004_LCDFamilyDisplayMsgMessage, NX_PROP(Family))

NX_DEFINE_CLASS(TNXPID0004_MonitoringMessage, NX_PROP(BlockNo))
NX_DEFINE_CLASS(TNXPID0004_EventsMessage, NX_PROP(UniqueEventID), NX_PROP(EventQualifier))
NX_DEFINE_CLASS(TNXPID0004_LiveEventsMessage)
NX_DEFINE_CLASS(TNXPID0004_BufferedEventsMessage, NX_PROP(StartAt), NX_PROP(Count))
NX_DEFINE_CLASS(TNXPID0004_SaveEventPointerMessage,
                NX_PROP(NextEventNo), NX_PROP(NextAccessEventNo), NX_PROP(SaveAllEventPointers))
NX_DEFINE_CLASS(TNXPID0004_SetPanelTimeMessage,
                NX_PROP(Year), NX_PROP(Month), NX_PROP(Day), NX_PROP(Hour), NX_PROP(Minute))
NX_DEFINE_CLASS(TNXPID0004_SetPanelUnixTimeMessage, NX_PROP(UnixTime))

int32_t TNXPID0004_LCDDisplayMsgMessage::Areas(int32_t index) const {
  // Looks up with find, since operator[] would insert an entry on a mere read and cannot be used
  // in a const method. A result of 0 therefore means either a stored 0 or no entry.
  const auto it = areas_.find(index);
  return it == areas_.end() ? 0 : it->second;
}

// Takes any index, negative ones too, and neither checks it against MaxAreas nor raises MaxAreas.
// With MaxAreas 4, a value set for area 5 is returned by Areas(5) but is left behind when the
// message is assigned to another.
void TNXPID0004_LCDDisplayMsgMessage::SetAreas(int32_t index, int32_t value) { areas_[index] = value; }

void TNXPID0004_LCDDisplayMsgMessage::AssignData(const TPersistent& source) {
  // The base goes first and decides what becomes of a source of another class; where it returns
  // normally for one, the fields below keep their values.
  TNXPID0004_Message::AssignData(source);
  if (!source.Is<TNXPID0004_LCDDisplayMsgMessage>()) return;
  const auto& s = static_cast<const TNXPID0004_LCDDisplayMsgMessage&>(source);
  Priority = s.Priority;
  // Set before the map is touched, because the target's new MaxAreas, not its old one, bounds what
  // is erased and copied.
  MaxAreas = s.MaxAreas;
  // Areas 0 to MaxAreas - 1 take the source's values (0 where the source has none); only
  // the stored values are visited, whatever MaxAreas says.
  if (MaxAreas <= 0) return;
  // The early return above also protects this call: with a negative MaxAreas the second bound
  // could lie before the first, and erase needs an ordered range. Target entries outside 0 to
  // MaxAreas - 1 survive. With MaxAreas 4, a target of {1: 5, 6: 7} and a source of {2: 9, 8: 3}
  // end as {2: 9, 6: 7}: area 1 is erased, area 2 copied, area 8 ignored.
  areas_.erase(areas_.lower_bound(0), areas_.lower_bound(MaxAreas));
  // The map is sorted by area, so starting at lower_bound(0) passes over negative indexes and the
  // first index at or past MaxAreas ends the loop.
  for (auto it = s.areas_.lower_bound(0); it != s.areas_.end() && it->first < MaxAreas; ++it)
    areas_[it->first] = it->second;
}

// Makes the protocol's classes findable by name. A new message class needs its NX_DEFINE_CLASS
// and, if a stream is to name it, a line here as well.
void RegisterPID0004Unit() {
  // The event-read base and the panel descriptor never stand alone on a stream.
  RegisterClass(TNXPID0004_Message::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WriteMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_Progress::StaticClassInfo());
  RegisterClass(TNXPID0004_PanelIdentifyMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_ConfigureConnectionParams::StaticClassInfo());
  RegisterClass(TNXPID0004_InitiateAutoDetectModemConnectionMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_InitiateConnectionMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_LoginMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_InstallerLoginMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_EndUserLoginMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_OptimizeModemSpeedMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_TerminateConnectionMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadCPProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadQMC8CPProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadRegisteredBusModules::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadWirelessModules::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadWirelessPGMs::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadWirelessKeypads::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadWirelessRepeaters::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadWirelessSirens::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadRemoteControls::StaticClassInfo());
  RegisterClass(TNXPID0004_SyncFirstEvent::StaticClassInfo());
  RegisterClass(TNXPID0004_GetAllBlockCounters::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadModuleProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_GetBusModuleInfo::StaticClassInfo());
  RegisterClass(TNXPID0004_ReadModuleBufferedEventMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WriteCPProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WriteModuleProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WriteSingleModuleProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WriteModuleFamilyProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_UserProgrammingMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_BroadcastLabelsMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_RecordTransferMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_BitMapTransferMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_RequestToStartFirmwareUpgradeMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_CancelFirmwareUpgradeMessage::StaticClassInfo());
  // From here on the classes are those defined in this file; the ones above come from
  // pid0004_messages.cpp.
  RegisterClass(TNXPID0004_VENTRIMAAreaControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_WQRTAreaControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_VENTRIMADoorControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_MultipleZones_Message::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_OneZone_Message::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_PGM_Message::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_OnePGMSingleModuleMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_AllPGMsSingleModuleMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_Control_AllPGMsModuleFamilyMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_IPRControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_RemoveMissingModuleControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_RestartPanelControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_CancelReportingControlMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_BusActionMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_GLCDLocateMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_SpecialAction::StaticClassInfo());
  // This class has its own BusAddress and Action beside the inherited pair. Code that sets them
  // through a TNXPID0004_SpecialAction reference changes the parent's fields, not the ones this
  // class publishes.
  RegisterClass(TNXPID0004_UpdateBusKeypadZoneMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_LCDDisplayMsgMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_SingleLCDDisplayMsgMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_LCDFamilyDisplayMsgMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_MonitoringMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_LiveEventsMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_BufferedEventsMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_SaveEventPointerMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_SetPanelTimeMessage::StaticClassInfo());
  RegisterClass(TNXPID0004_SetPanelUnixTimeMessage::StaticClassInfo());
  // One function serves the whole protocol: it names both the panel's codes and the memory key's.
  RegisterResultCodeErrorString(0x0004, PID0004ErrorString);
}

}  // namespace netmsg
