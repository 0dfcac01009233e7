// Notifications of a connected panel that ask the site manager to act: block counters
// changed, a remote control was used, a module entered or left locate mode, a command was
// refused, events are missing from the panel's buffer, an IP receiver's registration
// changed. A site's status decoder keeps them in its notification list until the site
// manager fetches each by its UniqueId (GetNotifyEvent) and hands it to its handlers
// (DispatchNotification).
#pragma once

#include "foundation/helpers.h"
#include "foundation/thread_object_list.h"
#include "netmsg/memory_stream.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace comm {

class TNXCustomNotifyMSg : public netmsg::TPSPersistent {
  NX_CLASS(TNXCustomNotifyMSg, netmsg::TPSPersistent)
 public:
  // A fresh UniqueId from the process-wide message number counter (shared with the
  // messages, so two notifications never share one until the counter wraps).
  TNXCustomNotifyMSg();

  uint32_t UniqueId;
  uint32_t EventID = 0;
  uint16_t GroupID = 0;
  uint16_t SubGroupID = 0;
  double DateTime = 0;  // days since 1899-12-30
};

// Block counter bytes of one group; RawData is streamed after the published properties as
// its byte count and the bytes.
class TNXBlockCounterNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXBlockCounterNotifyMsg, TNXCustomNotifyMSg)
 public:
  uint16_t GID = 0;
  uint16_t SessionID = 0;
  bool Released = false;

  netmsg::TNXMemoryStream& RawData() { return rawData_; }
  const netmsg::TNXMemoryStream& RawData() const { return rawData_; }

  void AssignData(const netmsg::TPersistent& Source) override;
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  netmsg::TNXMemoryStream rawData_;
};

class TNXRemoteControlNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXRemoteControlNotifyMsg, TNXCustomNotifyMSg)
 public:
  std::string SerialNo;
  int32_t UserNo = -1;
};

class TNXDeleteMissingEventsNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXDeleteMissingEventsNotifyMsg, TNXCustomNotifyMSg)
 public:
  int32_t LowRange = -1;
  int32_t HighRange = -1;
  int32_t Bank = -1;
};

class TNXRetrieveMissingEventsNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXRetrieveMissingEventsNotifyMsg, TNXCustomNotifyMSg)
 public:
  int32_t Bank = 0;
  int32_t LastEventID = 0;
  int32_t LastEventIDFromPanel = 0;
};

class TNXInstallerTestNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXInstallerTestNotifyMsg, TNXCustomNotifyMSg)
 public:
  bool Activated = false;
};

class TNXModuleSpecialModeNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXModuleSpecialModeNotifyMsg, TNXCustomNotifyMSg)
 public:
  bool Locate = false;
  std::string SerialNo;
};

class TNXZoneControlErrorNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXZoneControlErrorNotifyMsg, TNXCustomNotifyMSg)
 public:
  uint32_t ZoneNo = 0;
  int32_t CtrlAction = 0;
  int32_t CtrlError = 0;
};

class TNXDoorControlErrorNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXDoorControlErrorNotifyMsg, TNXCustomNotifyMSg)
 public:
  uint32_t DoorNo = 0;
  int32_t CtrlAction = 0;
  int32_t CtrlError = 0;
};

class TNXAreaControlErrorNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXAreaControlErrorNotifyMsg, TNXCustomNotifyMSg)
 public:
  uint32_t AreaNo = 0;
  int32_t CtrlAction = 0;
  int32_t CtrlError = 0;
};

class TNXIPRRegistrationStatusNotifyMsg : public TNXCustomNotifyMSg {
  NX_CLASS(TNXIPRRegistrationStatusNotifyMsg, TNXCustomNotifyMSg)
 public:
  int32_t IPRNo = -1;
  uint8_t IPRStatus = 0;
};

// Enters the ten notification classes into the class registry (the base stays out). Part
// of RegisterCommEventClasses.
void RegisterNotifyMessageClasses();

// A decoder's notifications, waiting to be fetched (thread-safe).
using TNXNotifyEventList = foundation::TThreadObjectList<TNXCustomNotifyMSg>;

// Writes the first notification of the list with that UniqueId into the emptied stream
// (signature, class name, object part) and deletes it from the list. When none has the
// id the stream stays empty. 0, or E_FAIL when the notification could not be written.
foundation::HRESULT GetNotifyEvent(TNXNotifyEventList& List, foundation::TStream& MS, uint32_t UniqueId);

// The notification a fetched stream holds, re-created by its class name; nullptr for an
// empty stream or one that holds no notification class. A cut or malformed stream raises
// the reader's error.
std::unique_ptr<TNXCustomNotifyMSg> ReadNotification(foundation::TStream& MS);

// The panel model's data types that a block-counter notification is handled with.
enum class TNotifyDataType : uint8_t { dtDevice = 1, dtDeviceOnly = 2 };

// What the site manager knows of the site whose link sent a notification.
struct TNotifyContext {
  void* Sender = nullptr;
  void* PanelInfo = nullptr;     // the account's panel information; not owned
  uint32_t Account = 0;          // the account's item number
  uint32_t SessionID = 0;        // the panel information's session
  bool EnableRetrieveMissingEvents = false;
  // The registration-error set of an IP receiver (1-based), asked for a status of 25.
  std::function<uint16_t(int32_t IPRNo)> GetIPRRegistrationErrors;
};

// The site manager's handlers; an unassigned handler does nothing.
struct TNotifyHandlers {
  std::function<void(TNXBlockCounterNotifyMsg& Msg, TNotifyDataType DataType)> NXProcess_BlockCounter;
  std::function<void(void* Sender, void* PanelInfo, const std::string& SerialNo, bool Locate)> OnLocateModule;
  std::function<void(void* Sender, void* PanelInfo, const std::string& SerialNo, int32_t UserNo)>
      OnRemoteControlSignal;
  std::function<void(void* Sender, uint32_t Account, int32_t LowRange, int32_t HighRange, int32_t EvtBank)>
      OnDeleteMissingEvents;
  std::function<void(void* Sender, uint32_t Account, int32_t LastEventID, int32_t LastEventIDFromPanel,
                     int32_t Bank)>
      OnRetrieveMissingEvents;
  std::function<void(void* Sender, void* PanelInfo, uint32_t ZoneNo, int32_t CtrlAction, int32_t CtrlError)>
      OnZoneControlError;
  std::function<void(void* Sender, void* PanelInfo, uint32_t DoorNo, int32_t CtrlAction, int32_t CtrlError)>
      OnDoorControlError;
  std::function<void(void* Sender, void* PanelInfo, uint32_t PartitionNo, int32_t CtrlAction, int32_t CtrlError)>
      OnPartitionControlError;
  std::function<void(void* Sender, void* PanelInfo, int32_t IPReceiverNo, uint8_t Status, uint16_t RegErrorSet)>
      OnUpdateIPReceiverStatus;
};

// Hands a notification to the handler of its class. The classes are tested in this order
// and the first match acts: block counter, installer test, module special mode, remote
// control, delete and retrieve missing events, zone, door and area control errors, IP
// receiver registration. An installer test does nothing; missing
// events are retrieved only when the context allows it; a block counter of the panel
// information's own session is handled as dtDevice, of another as dtDeviceOnly.
void DispatchNotification(TNXCustomNotifyMSg& Msg, const TNotifyContext& Context, const TNotifyHandlers& Handlers);

}  // namespace comm
