// What the data module uses of the live monitoring window of one receiver account: the
// window (built with the windows) implements this interface and registers each open
// instance with the data module (TMonitoringWindows), which calls it for the central
// station's panel requests and for an account's connected state. Without a registered
// window an account is not connected.
//
// The program keeps one monitoring window and one video-player window; the windows register
// factories that find (or, with AutoCreate, make) them. Without a factory there is no such
// window: a receiver without windows answers every panel request "not connected".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <utility>

#include "platform/clock.h"

namespace receiver {

class THVXReceiverAccount;
class TCMSxml;

class IMonitoringWindow {
 public:
  virtual ~IMonitoringWindow() = default;

  // The window's account (FAccount); null before Init.
  virtual THVXReceiverAccount* Account() const = 0;
  // The window's account when the first four hex digits of its account number equal
  // AccountNo written as four hex digits; else null.
  virtual THVXReceiverAccount* GetPanelAccount(uint32_t AccountNo) const = 0;
  // Whether the window is connected to its panel.
  virtual bool GetAccountConnectedStatus() const = 0;
  // Shows that account (title with label and number).
  virtual void Init(THVXReceiverAccount* Account) = 0;

  // Connects without dialogs and queues a task; negative on failure. The window later calls
  // the data module's CMSPanelConnectReply.
  virtual int32_t ConnectAccount(int32_t OperatorID, uint32_t AccountNo, const std::string& Data) = 0;
  // E_FAIL without an account; negative on failure.
  virtual int32_t DisconnectAccount(int32_t OperatorID) = 0;

  // Areas: bit n is area n+1. 0x82002A0F for a command the panel family lacks.
  virtual int32_t ArmAreas(int32_t OperatorID, uint32_t Areas) = 0;
  virtual int32_t ForceArmArea(int32_t OperatorID, uint32_t Areas) = 0;
  virtual int32_t InstantArmArea(int32_t OperatorID, uint32_t Areas) = 0;
  virtual int32_t StayArmArea(int32_t OperatorID, uint32_t Areas) = 0;
  virtual int32_t SleepArmArea(int32_t OperatorID, uint32_t Areas) = 0;
  virtual int32_t DisarmArea(int32_t OperatorID, uint32_t Areas) = 0;

  // Items by number; door commands need a door-capable panel (else 0x82002A0F).
  virtual int32_t BypassZones(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t ClearBypassZones(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t TurnOnPGM(int32_t OperatorID, const std::vector<int32_t>& Items, bool Override) = 0;
  virtual int32_t TurnOffPGM(int32_t OperatorID, const std::vector<int32_t>& Items, bool Override) = 0;
  virtual int32_t LockDoor(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t UnlockDoorSteady(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t UnlockDoorTimed(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t DisableDoor(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;
  virtual int32_t EnableDoor(int32_t OperatorID, const std::vector<int32_t>& Items) = 0;

  // Panel information ("PanelInfo" sections): filled at once (ProcessData true) or queued as
  // a task that later calls the data module's CMSReadPanelRecordTypeReply; 0.
  virtual int32_t GetPanelDefinition(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetPanelLabel(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetPanelUserLabel(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetPanelDateTime(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetAreaStatus(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetZoneStatus(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetPanelTroubles(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetDoorStatus(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t GetPGMStatus(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Document) = 0;
  virtual int32_t SetPanelDateTime(int32_t OperatorID, uint32_t AccountNo, platform::DateTime Value) = 0;

  // Panel users: the request applied at once (ProcessData true) or queued as a task that
  // later calls the data module's CMSSendPanelUserCommandReply.
  virtual int32_t AddPanelUser(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Answer,
                               const TCMSxml& Request) = 0;
  virtual int32_t GetPanelUser(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Answer,
                               const TCMSxml& Request) = 0;
  virtual int32_t ModifyPanelUser(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Answer,
                                  const TCMSxml& Request) = 0;
  virtual int32_t DeletePanelUser(int32_t OperatorID, uint32_t AccountNo, bool& ProcessData, TCMSxml& Answer,
                                  const TCMSxml& Request) = 0;
};

// The video-player window; its operations are declared with the window.
class IVideoPlayerWindow {
 public:
  virtual ~IVideoPlayerWindow() = default;
};

// Where a monitoring window's queued tasks send their answers to the central station (set by
// the central station's request handlers; unset, an answer goes nowhere). Data may be null:
// a connect reply then carries no document, a panel-info reply is not sent.
struct TCMSPanelReplySenders {
  std::function<void(int32_t OperatorID, uint32_t AccountNo, const TCMSxml* Data, int32_t ResultCode)>
      CMSPanelConnectReply;
  std::function<void(int32_t OperatorID, uint32_t AccountNo, uint32_t RecordType, const TCMSxml* Data)>
      CMSReadPanelRecordTypeReply;
  std::function<void(int32_t OperatorID, uint32_t AccountNo, uint8_t SubCommand, const TCMSxml* Data,
                     int32_t ResultCode)>
      CMSSendPanelUserCommandReply;
};

// The open monitoring windows, in the order they opened (main thread only).
class TMonitoringWindows {
 public:
  void Register(IMonitoringWindow* Window) {
    if (Window) FWindows.push_back(Window);
  }
  void Unregister(IMonitoringWindow* Window) { std::erase(FWindows, Window); }
  const std::vector<IMonitoringWindow*>& Windows() const { return FWindows; }

  // The program's single monitoring window: the existing one, or with AutoCreate one made
  // when there is none. Null without a registered factory or window.
  using TMonitoringFactory = std::function<IMonitoringWindow*(bool AutoCreate)>;
  void SetMonitoringFactory(TMonitoringFactory Factory) { FMonitoringFactory = std::move(Factory); }
  IMonitoringWindow* MonitoringInterface(bool AutoCreate) const {
    return FMonitoringFactory ? FMonitoringFactory(AutoCreate) : nullptr;
  }
  // The single video-player window, made with Owner (a window of the caller's) as above.
  using TVideoPlayerFactory = std::function<IVideoPlayerWindow*(void* Owner, bool AutoCreate)>;
  void SetVideoPlayerFactory(TVideoPlayerFactory Factory) { FVideoPlayerFactory = std::move(Factory); }
  IVideoPlayerWindow* VideoPlayerInterface(void* Owner, bool AutoCreate) const {
    return FVideoPlayerFactory ? FVideoPlayerFactory(Owner, AutoCreate) : nullptr;
  }

  TCMSPanelReplySenders Replies;

 private:
  std::vector<IMonitoringWindow*> FWindows;
  TMonitoringFactory FMonitoringFactory;
  TVideoPlayerFactory FVideoPlayerFactory;
};

}  // namespace receiver
