/*
 * Defines the service message classes with the properties they publish, and handles by hand the
 * members left out of those lists: TargetGUID, ApplicationNo and TaskList. Each override runs its
 * base class's version first and then adds its own part. Reading and writing must keep that same
 * order, because the hand-written part follows the base part in the stream.
 */
#include "netmsg/service_messages.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXCancelMessage)
NX_DEFINE_CLASS(TNXCancelMsgMessage)
NX_DEFINE_CLASS(TNXCancelAllMessage)
NX_DEFINE_CLASS(TNXMonitoringMessage)
NX_DEFINE_CLASS(TNXActionMessage)
NX_DEFINE_CLASS(TNXAssyncTaskMessage,
                NX_PROP(TaskTimeout), NX_PROP(TaskSucceeded), NX_PROP(ErrorText), NX_PROP(ErrorCode))
NX_DEFINE_CLASS(TNXLocaraMessage,
                NX_PROP(ServerName), NX_PROP(ServerPort), NX_PROP(UserName), NX_PROP(Password),
                NX_PROP(MacAddress), NX_PROP(SiteID), NX_PROP(ServerAPIName),
                NX_PROP(EmailAddress), NX_PROP(ModuleType))
NX_DEFINE_CLASS(TNXQueryDNSMessage, NX_PROP(IPAddress), NX_PROP(IPPort), NX_PROP(Task))
NX_DEFINE_CLASS(TNXLocaraRegisterMessage, NX_PROP(ProductType), NX_PROP(PCPort), NX_PROP(HTTPPort))
NX_DEFINE_CLASS(TNXBroadcastMessage,
                NX_PROP(Address), NX_PROP(Port), NX_PROP(Command), NX_PROP(ModuleList))
NX_DEFINE_CLASS(TNXIPConfigMessage,
                NX_PROP(Address), NX_PROP(Port), NX_PROP(Configure), NX_PROP(Password),
                NX_PROP(ModAddress), NX_PROP(ModType), NX_PROP(ModSubnet), NX_PROP(ModGateway),
                NX_PROP(ModDNS), NX_PROP(ModHTTPPort), NX_PROP(ModUseHTTPS),
                NX_PROP(ModHTTPSPort), NX_PROP(ModPCPort), NX_PROP(ModDHCP),
                NX_PROP(ModEnableService), NX_PROP(ModPollingTime), NX_PROP(ModSystemInfo),
                NX_PROP(ModSiteName), NX_PROP(ModMacAddress), NX_PROP(ModSoftwareVersion),
                NX_PROP(ModLanguage), NX_PROP(CameraPIRData), NX_PROP(TimeOut))
NX_DEFINE_CLASS(TNXDetectHalvionDevice)
NX_DEFINE_CLASS(TNXNotifyMessage)
NX_DEFINE_CLASS(TNXNotifyErrorMessage, NX_PROP(ErrorCode))
NX_DEFINE_CLASS(TNXNotifyTasksPendingMessage)

void TNXCancelMsgMessage::AssignData(const TPersistent& source) {
  TNXCancelMessage::AssignData(source);
  // A source of another class fills only the base part and leaves TargetGUID unchanged; the check
  // is also what makes the cast valid.
  if (source.Is<TNXCancelMsgMessage>())
    TargetGUID = static_cast<const TNXCancelMsgMessage&>(source).TargetGUID;
}

void TNXCancelMsgMessage::Read_Data(TNXReader& reader) {
  // Read outside the try below: an error in the base part still reaches the caller, while one in
  // the optional tail is dropped.
  TNXCancelMessage::Read_Data(reader);
  // The GUID is an optional tail: a stream without it, or with something else there,
  // keeps TargetGUID.
  try {
    if (reader.BytesLeft() == 0) return;
    // Assigned only after the text has parsed, so a failed read or a malformed GUID cannot leave
    // TargetGUID half changed.
    if (const auto guid = platform::StringToGuid(reader.ReadString())) TargetGUID = *guid;
  } catch (const foundation::Exception&) {
  }
}

void TNXCancelMsgMessage::Write_Data(TNXWriter& writer) {
  TNXCancelMessage::Write_Data(writer);
  writer.WriteString(platform::GuidToString(TargetGUID));
}

void TNXQueryDNSMessage::AssignData(const TPersistent& source) {
  // ApplicationNo is not in the property list, so a copy carries it only through this override.
  TNXLocaraMessage::AssignData(source);
  if (source.Is<TNXQueryDNSMessage>())
    ApplicationNo = static_cast<const TNXQueryDNSMessage&>(source).ApplicationNo;
}

void TNXNotifyTasksPendingMessage::AssignData(const TPersistent& source) {
  TNXNotifyMessage::AssignData(source);
  // The bytes are copied because each message owns its TaskList stream; a source of another class
  // leaves the list as it was.
  if (source.Is<TNXNotifyTasksPendingMessage>())
    TaskList.CopyBytesFrom(static_cast<const TNXNotifyTasksPendingMessage&>(source).TaskList);
}

void TNXNotifyTasksPendingMessage::Read_Data(TNXReader& reader) {
  TNXNotifyMessage::Read_Data(reader);
  // Counterpart of WriteSizedStream in Write_Data. The two must change together, since the count
  // tells the reader where the list ends.
  ReadSizedStream(reader, TaskList);
}

void TNXNotifyTasksPendingMessage::Write_Data(TNXWriter& writer) {
  TNXNotifyMessage::Write_Data(writer);
  WriteSizedStream(writer, TaskList);
}

}  // namespace netmsg
