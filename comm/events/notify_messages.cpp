/*
 * Takes notifications from a list into a stream, restores them from it and passes them to
 * handlers. GetNotifyEvent picks a message by its UniqueId and streams it, ReadNotification makes
 * the object again, and DispatchNotification chooses the handler by the object's class.
 * RegisterNotifyMessageClasses has to run before the reading side, which re-creates objects
 * through the class registry.
 */
#include "comm/events/notify_messages.h"

#include "comm/events/event_stream_io.h"
#include "netmsg/custom_message.h"

#include <mutex>

namespace comm {

// UniqueId is a published property like the others, so the number drawn in the constructor belongs
// to the streamed form of a message. The derived classes list only what they add.
NX_DEFINE_CLASS(TNXCustomNotifyMSg, NX_PROP(UniqueId), NX_PROP(EventID), NX_PROP(GroupID),
                NX_PROP(SubGroupID), NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXBlockCounterNotifyMsg, NX_PROP(GID), NX_PROP(SessionID), NX_PROP(Released))
NX_DEFINE_CLASS(TNXRemoteControlNotifyMsg, NX_PROP(SerialNo), NX_PROP(UserNo))
NX_DEFINE_CLASS(TNXDeleteMissingEventsNotifyMsg, NX_PROP(LowRange), NX_PROP(HighRange), NX_PROP(Bank))
NX_DEFINE_CLASS(TNXRetrieveMissingEventsNotifyMsg, NX_PROP(Bank), NX_PROP(LastEventID),
                NX_PROP(LastEventIDFromPanel))
NX_DEFINE_CLASS(TNXInstallerTestNotifyMsg, NX_PROP(Activated))
NX_DEFINE_CLASS(TNXModuleSpecialModeNotifyMsg, NX_PROP(Locate), NX_PROP(SerialNo))
NX_DEFINE_CLASS(TNXZoneControlErrorNotifyMsg, NX_PROP(ZoneNo), NX_PROP(CtrlAction), NX_PROP(CtrlError))
NX_DEFINE_CLASS(TNXDoorControlErrorNotifyMsg, NX_PROP(DoorNo), NX_PROP(CtrlAction), NX_PROP(CtrlError))
NX_DEFINE_CLASS(TNXAreaControlErrorNotifyMsg, NX_PROP(AreaNo), NX_PROP(CtrlAction), NX_PROP(CtrlError))
NX_DEFINE_CLASS(TNXIPRRegistrationStatusNotifyMsg, NX_PROP(IPRNo), NX_PROP(IPRStatus))

TNXCustomNotifyMSg::TNXCustomNotifyMSg() : UniqueId(netmsg::NextMessageNumber()) {}

// rawData_ is in no property table, so this class copies and streams it by hand in the three
// overrides here. A source of another class leaves the bytes unchanged.
void TNXBlockCounterNotifyMsg::AssignData(const netmsg::TPersistent& Source) {
  inherited::AssignData(Source);
  if (Source.Is<TNXBlockCounterNotifyMsg>())
    rawData_.CopyBytesFrom(static_cast<const TNXBlockCounterNotifyMsg&>(Source).rawData_);
}

void TNXBlockCounterNotifyMsg::Read_Data(netmsg::TPSReader& Reader) {
  inherited::Read_Data(Reader);
  // Read last because Write_Data writes it last; the two must change together.
  ReadCountedStream(Reader, rawData_);
}

void TNXBlockCounterNotifyMsg::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  WriteCountedStream(Writer, rawData_);
}

void RegisterNotifyMessageClasses() {
  static std::once_flag once;
  // Repeated calls do nothing, and a concurrent caller waits until the registration is complete. A
  // new notification class needs an entry here to be re-created from a stream, and a branch in
  // DispatchNotification to have an effect.
  std::call_once(once, [] {
    for (const netmsg::TClassInfo* info : {
             &TNXBlockCounterNotifyMsg::StaticClassInfo(),
             &TNXInstallerTestNotifyMsg::StaticClassInfo(),
             &TNXModuleSpecialModeNotifyMsg::StaticClassInfo(),
             &TNXRemoteControlNotifyMsg::StaticClassInfo(),
             &TNXDeleteMissingEventsNotifyMsg::StaticClassInfo(),
             &TNXRetrieveMissingEventsNotifyMsg::StaticClassInfo(),
             &TNXZoneControlErrorNotifyMsg::StaticClassInfo(),
             &TNXDoorControlErrorNotifyMsg::StaticClassInfo(),
             &TNXAreaControlErrorNotifyMsg::StaticClassInfo(),
             &TNXIPRRegistrationStatusNotifyMsg::StaticClassInfo(),
         })
      netmsg::RegisterClass(*info);
  });
}

foundation::HRESULT GetNotifyEvent(TNXNotifyEventList& List, foundation::TStream& MS, uint32_t UniqueId) {
  // Emptied before the search, so an unknown id returns S_OK with an empty stream. The caller has
  // to look at the size to tell that from a message found.
  MS.SetSize(0);
  MS.SetPosition(0);
  for (int32_t k = 0; k < List.GetCount(); ++k) {
    TNXCustomNotifyMSg* msg = List.GetItem(k);
    if (!msg || msg->UniqueId != UniqueId) continue;
    // Streamed before Remove, after which msg must not be used. The message leaves the list
    // whatever the result, so a failed write is reported once and the same id is not found again
    // through this entry.
    const foundation::HRESULT result = netmsg::PersistentToStream(msg, &MS);
    List.Remove(msg);
    // Rewound so that the receiver reads from the first byte.
    MS.SetPosition(0);
    return result;
  }
  return foundation::S_OK;
}

std::unique_ptr<TNXCustomNotifyMSg> ReadNotification(foundation::TStream& MS) {
  std::unique_ptr<netmsg::TPSPersistent> object;
  // A negative result is a failure. An object of some other persistent class is also turned away,
  // and is freed on return.
  if (netmsg::StreamToPersistent(object, &MS) < 0 || !object || !object->Is<TNXCustomNotifyMSg>()) return nullptr;
  return TakeAs<TNXCustomNotifyMSg>(std::move(object));
}

namespace {

template <class T>
const T* As(const TNXCustomNotifyMSg& msg) {
  return msg.Is<T>() ? static_cast<const T*>(&msg) : nullptr;
}

}  // namespace

void DispatchNotification(TNXCustomNotifyMSg& Msg, const TNotifyContext& Context, const TNotifyHandlers& Handlers) {
  // Is accepts derived classes too, as ReadNotification relies on, and the first matching branch
  // wins. A class derived from another one tested here must therefore stand before it. Handlers
  // are optional: an unset one drops its message silently, as does a class without a branch.
  const TNotifyHandlers& h = Handlers;
  if (Msg.Is<TNXBlockCounterNotifyMsg>()) {
    // Cast directly and not through As, which gives a const pointer, while this handler is passed
    // a modifiable message. Its data type depends on the session: with Context.SessionID 7, a
    // message of session 7 is passed as dtDevice and one of session 8 as dtDeviceOnly.
    auto& m = static_cast<TNXBlockCounterNotifyMsg&>(Msg);
    if (h.NXProcess_BlockCounter)
      h.NXProcess_BlockCounter(m, m.SessionID == Context.SessionID ? TNotifyDataType::dtDevice
                                                                    : TNotifyDataType::dtDeviceOnly);
  } else if (As<TNXInstallerTestNotifyMsg>(Msg)) {
    // Nothing to do.
  } else if (const auto* m = As<TNXModuleSpecialModeNotifyMsg>(Msg)) {
    if (h.OnLocateModule) h.OnLocateModule(Context.Sender, Context.PanelInfo, m->SerialNo, m->Locate);
  } else if (const auto* m = As<TNXRemoteControlNotifyMsg>(Msg)) {
    if (h.OnRemoteControlSignal) h.OnRemoteControlSignal(Context.Sender, Context.PanelInfo, m->SerialNo, m->UserNo);
  } else if (const auto* m = As<TNXDeleteMissingEventsNotifyMsg>(Msg)) {
    if (h.OnDeleteMissingEvents)
      h.OnDeleteMissingEvents(Context.Sender, Context.Account, m->LowRange, m->HighRange, m->Bank);
  } else if (const auto* m = As<TNXRetrieveMissingEventsNotifyMsg>(Msg)) {
    // The context flag holds back retrieval only; the deletion branch above does not ask for it.
    if (Context.EnableRetrieveMissingEvents && h.OnRetrieveMissingEvents)
      h.OnRetrieveMissingEvents(Context.Sender, Context.Account, m->LastEventID, m->LastEventIDFromPanel, m->Bank);
  } else if (const auto* m = As<TNXZoneControlErrorNotifyMsg>(Msg)) {
    if (h.OnZoneControlError) h.OnZoneControlError(Context.Sender, Context.PanelInfo, m->ZoneNo, m->CtrlAction, m->CtrlError);
  } else if (const auto* m = As<TNXDoorControlErrorNotifyMsg>(Msg)) {
    if (h.OnDoorControlError) h.OnDoorControlError(Context.Sender, Context.PanelInfo, m->DoorNo, m->CtrlAction, m->CtrlError);
  } else if (const auto* m = As<TNXAreaControlErrorNotifyMsg>(Msg)) {
    if (h.OnPartitionControlError)
      h.OnPartitionControlError(Context.Sender, Context.PanelInfo, m->AreaNo, m->CtrlAction, m->CtrlError);
  } else if (const auto* m = As<TNXIPRRegistrationStatusNotifyMsg>(Msg)) {
    // Leaving here also spares the GetIPRRegistrationErrors call when nobody would receive its
    // result.
    if (!h.OnUpdateIPReceiverStatus) return;
    uint16_t errors = 0;
    // The error value is fetched for status 25 alone. For other statuses, or with no callback set,
    // the handler receives 0, so 0 does not prove that errors were asked for.
    if (m->IPRStatus == 25 && Context.GetIPRRegistrationErrors) errors = Context.GetIPRRegistrationErrors(m->IPRNo);
    h.OnUpdateIPReceiverStatus(Context.Sender, Context.PanelInfo, m->IPRNo, m->IPRStatus, errors);
  }
}

}  // namespace comm
