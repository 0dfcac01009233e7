// The driver's channel operations: configuration by the host, the chain of configuration
// messages that brings a channel up (each step sent when the library hands back the
// previous message, whatever its result), stop, reconnect, troubles and the thread
// messages to the host.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/output_formats.h"
#include "driver/registration.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/service_messages.h"

using namespace netmsg;

namespace {

// Operations that write their name with ": BEGIN" and ": END".
class LogScope {
 public:
  explicit LogScope(const char* name) : name_(name) {
    DriverLog(kLogLevelInfo, std::string(name_) + ": BEGIN");
  }
  ~LogScope() {
    try {
      DriverLog(kLogLevelInfo, std::string(name_) + ": END");
    } catch (...) {
    }
  }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

 private:
  const char* name_;
};

// A new library manager owned by the state-machine thread; 0 when none could be made.
int32_t CreateManager(uint32_t ownerThread) {
  uint32_t id = 0;
  if (hn_manager_create(ownerThread, &id) != HN_OK) {
    DriverLogFormat(kLogLevelError, "hn_manager_create %08X", static_cast<uint32_t>(E_HN_FAIL));
    return 0;
  }
  return static_cast<int32_t>(id);
}

// Makes `device` an object of class D: one is created when there is none; an object of
// another class is replaced and its manager deleted.
template <class D>
D* ReplaceDeviceObject(std::unique_ptr<TOutputDevice>& device, int32_t oldManagerID) {
  if (TOutputDevice* present = device.get(); present && typeid(*present) == typeid(D))
    return static_cast<D*>(present);
  const bool replaced = device != nullptr;
  device = std::make_unique<D>();
  if (replaced && oldManagerID != 0) hn_manager_delete(static_cast<uint32_t>(oldManagerID));
  return static_cast<D*>(device.get());
}

bool IsConnected(HRESULT result) { return result >= 0; }

// The port a connect notification names: the socket's port or the serial port.
int32_t MessagePort(const TNXCustomMessage& msg) {
  if (const auto* socket = dynamic_cast<const TNXChannel_ConnectSocketMessage*>(&msg))
    return socket->Port;
  if (const auto* listen = dynamic_cast<const TNXChannel_ListenSocketMessage*>(&msg))
    return listen->Port;
  if (const auto* serial = dynamic_cast<const TNXChannel_ConnectSerialMessage*>(&msg))
    return serial->SerialPort;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Configuration by the host

void TNRX840::ConfigureWAN(const TWAN_Parameters* pWAN_Parameters) {
  if (pWAN_Parameters == nullptr) return;
  std::lock_guard guard(CS);
  const TWAN_Parameters& params = *pWAN_Parameters;
  const bool enabled = params.WANEnabled != 0;
  TWAN* wan = fWANs.FindById(params.WANID);
  if (wan == nullptr) {
    auto created = std::make_unique<TWAN>();
    created->Id = params.WANID;
    created->WANAddress = AddressBytesToText(params.WANAddress);
    created->WANPort = params.WANPort;
    created->Enabled = enabled;
    created->OwnerThreadID = SMThreadID();
    created->ManagerID = CreateManager(created->OwnerThreadID);
    wan = fWANs.Add(std::move(created));
    ConfigureMemoryLog(wan->ManagerID);
    ConfigureFileLog(wan->ManagerID);
    PostHostMessage(WM_WANConfigured, static_cast<uintptr_t>(wan->ManagerID), 1);
    return;
  }
  wan->WANAddress = AddressBytesToText(params.WANAddress);
  wan->WANPort = params.WANPort;
  if (wan->Enabled != enabled)
    InsertReceiverTrouble(wan->Enabled ? kReceiverEventWANDisabled : kReceiverEventWANEnabled, 0,
                          nullptr);
  wan->Enabled = enabled;
  ConfigureMemoryLog(wan->ManagerID);
  ConfigureFileLog(wan->ManagerID);
  PostHostMessage(WM_WANConfigured, static_cast<uintptr_t>(wan->ManagerID), 2);
}

void TNRX840::ConfigureOutputDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters) {
  if (pOutputDevice_Parameters == nullptr) return;
  std::lock_guard guard(CS);
  const TOutputDevice_Parameters& params = *pOutputDevice_Parameters;
  const int32_t oldManagerID = fOutputDevice ? fOutputDevice->ManagerID : 0;
  if (params.OutputType == totSerial) {
    auto* device = ReplaceDeviceObject<TSerialOutputDevice>(fOutputDevice, oldManagerID);
    device->COMPort = params.SerialParams.COMPort;
    device->BaudRate = params.SerialParams.BaudRate;
  } else if (params.OutputType == totIP) {
    auto* device = ReplaceDeviceObject<TIPOutputDevice>(fOutputDevice, oldManagerID);
    device->UDP = params.IPParams.UDP != 0;
    device->Port = params.IPParams.IPPort;
    device->IPAddress = AddressBytesToText(params.IPParams.IPAddress);
  } else {
    PostHostMessage(WM_OutputDeviceConfigured, static_cast<uintptr_t>(oldManagerID), 0);
    return;
  }
  TOutputDevice& device = *fOutputDevice;
  const TOutputDevice_AutomationParameters& automation = params.AutomationParams;
  device.Enabled = params.Enabled != 0;
  device.Connected = false;
  RaiseOutputDeviceTrouble();
  device.SetProtocol(static_cast<TReportingProtocol>(automation.ProtocolID));
  device.ReceiverNo = automation.ReceiverNo;
  device.LineNo = automation.LineNo;
  device.OutputHeaderID = automation.OutputHeaderID;
  device.OutputTrailerID = automation.OutputTrailerID;
  device.OutputAckNack = automation.OutputAckNack != 0;
  device.WaitForACK = static_cast<int32_t>(automation.WaitForACK);
  device.OutputTestMessage = automation.OutputTestMessage != 0;
  device.TestMsgDelay = static_cast<int32_t>(automation.TestMsgDelay);
  device.ForcePartition = automation.ForcePartition != 0;
  device.PartitionNo = automation.PartitionNo;
  device.UseMACAddress = automation.UseMACAddress != 0;
  device.SetMonitoringAccountNo(automation.MonitoringAccountNo,
                                sizeof automation.MonitoringAccountNo);
  if (device.ManagerID != 0) {
    PostHostMessage(WM_OutputDeviceConfigured, static_cast<uintptr_t>(device.ManagerID), 2);
  } else {
    device.OwnerThreadID = SMThreadID();
    device.ManagerID = CreateManager(device.OwnerThreadID);
    // The automation software's answers are taken on the channel's thread that reads them
    // when it can (TakeOutputAnswerByte); the manager goes before the driver does.
    if (device.ManagerID != 0) {
      hn_manager_set_answer_taker(static_cast<uint32_t>(device.ManagerID), &TNRX840::TakeOutputAnswerByte,
                                  this);
      // The channel has posted no notice yet: both counts start here.
      fActivityForwarded.store(0, std::memory_order_relaxed);
      fActivityManager.store(static_cast<uint32_t>(device.ManagerID), std::memory_order_release);
      hn_manager_set_activity_taker(static_cast<uint32_t>(device.ManagerID),
                                    &TNRX840::TakeOutputActivity, this);
    }
    PostHostMessage(WM_OutputDeviceConfigured, static_cast<uintptr_t>(device.ManagerID), 1);
  }
  ConfigureMemoryLog(device.ManagerID);
  ConfigureFileLog(device.ManagerID);
}

void TNRX840::ConfigureCMSDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters) {
  if (pOutputDevice_Parameters == nullptr) return;
  std::lock_guard guard(CS);
  const TOutputDevice_Parameters& params = *pOutputDevice_Parameters;
  const int32_t oldManagerID = fCMSDevice ? fCMSDevice->ManagerID : 0;
  if (params.OutputType == totSerial) {
    auto* device = ReplaceDeviceObject<TCMSSerialOutputDevice>(fCMSDevice, oldManagerID);
    device->COMPort = params.SerialParams.COMPort;
    device->BaudRate = params.SerialParams.BaudRate;
  } else if (params.OutputType == totIP) {
    auto* device = ReplaceDeviceObject<TCMSIPOutputDevice>(fCMSDevice, oldManagerID);
    device->UDP = params.IPParams.UDP != 0;
    device->Port = params.IPParams.IPPort;
    device->IPAddress = AddressBytesToText(params.IPParams.IPAddress);
  } else {
    PostHostMessage(WM_CMSDeviceConfigured, static_cast<uintptr_t>(oldManagerID), 0);
    return;
  }
  TOutputDevice& device = *fCMSDevice;
  device.Enabled = params.Enabled != 0;
  fCMSInputEnabled = device.Enabled;
  if (device.ManagerID != 0) {
    PostHostMessage(WM_CMSDeviceConfigured, static_cast<uintptr_t>(device.ManagerID), 2);
  } else {
    device.OwnerThreadID = SMThreadID();
    device.ManagerID = CreateManager(device.OwnerThreadID);
    PostHostMessage(WM_CMSDeviceConfigured, static_cast<uintptr_t>(device.ManagerID), 1);
    // A device of the other kind replaced the old one, whose manager (and connection) went
    // with it.
    if (oldManagerID != 0) fCMS.ChannelClosing("CMS device replaced");
  }
}

// ConfigureHVNETPassword is with the account operations (account_operations.cpp).

// ---------------------------------------------------------------------------------------
// Channel logs

THVNETChannel* TNRX840::FindChannel(int32_t managerID) {
  std::lock_guard guard(CS);
  return FindChannelHeld(managerID);
}

THVNETChannel* TNRX840::FindChannelHeld(int32_t managerID) {
  if (managerID == 0) return nullptr;
  if (TWAN* wan = fWANs.FindByManagerID(managerID)) return wan;
  if (TGPRSModem* modem = fGPRSModems.FindByManagerID(managerID)) return modem;
  if (fOutputDevice && fOutputDevice->ManagerID == managerID) return fOutputDevice.get();
  if (fCMSDevice && fCMSDevice->ManagerID == managerID) return fCMSDevice.get();
  return nullptr;
}

int32_t TNRX840::ConfigureMemoryLog(int32_t ChannelManagerId) {
  DriverLogFormat(kLogLevelInfo, "ConfigureMemoryLog: BEGIN. Channel:  %d", ChannelManagerId);
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(ChannelManagerId);
  if (channel == nullptr) {
    DriverLogFormat(kLogLevelInfo, "ConfigureMemoryLog: FAILED. Channel not assigned %d",
                    ChannelManagerId);
    return HVNET_E_FAIL;
  }
  if (channel->Enabled) {
    const TMemoryLogParameters params = hvnet::MemoryLogParameters();
    {
      TNXDebugConfigMessage config;
      THVNETChannel::ConfigureLog(params, config);
      SendMessageToManager(channel->ManagerID, &config);
    }
    TNXDebugODSMessage memory;
    THVNETChannel::LogToMemory(params, memory);
    SendMessageToManager(channel->ManagerID, &memory);
  }
  DriverLogFormat(kLogLevelInfo, "ConfigureMemoryLog: END. Channel:  %d", ChannelManagerId);
  return HVNET_S_OK;
}

int32_t TNRX840::ConfigureFileLog(int32_t ChannelManagerId) {
  DriverLogFormat(kLogLevelInfo, "ConfigureFileLog: BEGIN. Channel:  %d", ChannelManagerId);
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(ChannelManagerId);
  if (channel == nullptr) {
    DriverLogFormat(kLogLevelInfo, "ConfigureFileLog: FAILED. Channel not assigned %d",
                    ChannelManagerId);
    return HVNET_E_FAIL;
  }
  if (channel->Enabled) {
    {
      TNXDebugConfigMessage config;
      THVNETChannel::ConfigureLog(hvnet::MemoryLogParameters(), config);
      SendMessageToManager(channel->ManagerID, &config);
    }
    TNXDebugFileMessage file;
    THVNETChannel::LogToFile(hvnet::FileLogParameters(), hvnet::FileLogFolder(), file);
    SendMessageToManager(channel->ManagerID, &file);
  }
  DriverLog(kLogLevelInfo, "ConfigureFileLog: END");
  return HVNET_S_OK;
}

// ---------------------------------------------------------------------------------------
// The configuration chain

void TNRX840::StartOutput() {
  {
    std::lock_guard guard(CS);
    // The link test brings an enabled device up by itself when it finds it down; a start the
    // host asked for earlier and handles only now must not drop the automation software that
    // has connected meanwhile (a new listen closes its link, and the events behind it wait).
    if (fOutputDevice && fOutputDevice->Enabled && fOutputDevice->Connected) {
      DriverLog(kLogLevelInfo, "StartOutput - the output device is connected already");
      return;
    }
  }
  ConfigureOutputDeviceHeartBeat();
}
// Like a WAN, the central-station input opens nothing while it is switched off: its port
// would otherwise take logins the settings refuse.
void TNRX840::StartCMS() {
  if (std::lock_guard guard(CS); !fCMSInputEnabled) {
    DriverLog(kLogLevelInfo, "StartCMS - the central-station input is switched off");
    return;
  }
  ConfigureCMSDeviceHeartBeat();
}
// Without a receiver password any panel may register: say so at every start of a channel
// that panels reach.
template <typename Channels>
static bool AnyEnabled(const Channels& channels) {
  return std::any_of(channels.begin(), channels.end(), [](const auto& c) { return c->Enabled; });
}
void TNRX840::StartWAN() {
  if (std::lock_guard guard(CS); AnyEnabled(fWANs)) ipr::WarnWhenRegistrationIsOpen(*this);
  ConfigureWANHeartBeat();
}
void TNRX840::StartSMSModem() {
  if (std::lock_guard guard(CS); AnyEnabled(fGPRSModems)) ipr::WarnWhenRegistrationIsOpen(*this);
  ConfigureGPRSChannelHeartBeat();
}
void TNRX840::StopOutput() { CancelPendingMessagesOutputDevice(); }
void TNRX840::StopCMS() { CancelPendingMessagesCMSDevice(); }
void TNRX840::StopHVNET() {
  CancelPendingMessagesCMSDevice();
  CancelPendingMessagesWANs();
  CancelPendingMessagesGPRSModems();
  FinishOutputExchange();
  CancelPendingMessagesOutputDevice();
}

// An ACK lost to the stop would send its alarm to the automation software a second time
// after the restart: the event it holds gets its answer (or its ACK wait ends) first, and
// nothing goes out after it. The state-machine thread takes the answer meanwhile.
void TNRX840::FinishOutputExchange() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline;
  {
    std::lock_guard guard(CS);
    fOutputStopping = true;
    if (!fWaitingForACK || !fOutputDevice) return;
    deadline = Clock::now() + std::chrono::seconds(std::max(fOutputDevice->WaitForACK, 0) + 1);
  }
  for (;;) {
    {
      std::lock_guard guard(CS);
      if (!fWaitingForACK) return;
    }
    if (Clock::now() >= deadline) {
      DriverLog(kLogLevelError, "StopHVNET - the automation software did not answer its last event");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int32_t TNRX840::ConfigureOutputDeviceHeartBeat() {
  LogScope scope("ConfigureOutputDeviceHeartBeat");
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  fOutputStopping = false;
  TNXConfigPanelMessage msg;
  fOutputDevice->ConfigureHeartBeat(msg);
  const int32_t result = SendChannelStep(fOutputDevice.get(), msg, TChannelStep::kStart);
  if (result >= 0) fAutoConnectOutputDevice = false;
  return result;
}

int32_t TNRX840::ConfigureCMSDeviceHeartBeat() {
  LogScope scope("ConfigureCMSDeviceHeartBeat");
  std::lock_guard guard(CS);
  if (!fCMSDevice) return HVNET_E_FAIL;
  // The chain ends in a new listen or serial connect, which closes whatever connection the
  // channel still had.
  fCMS.ChannelClosing("CMS device started");
  TNXConfigPanelMessage msg;
  fCMSDevice->ConfigureHeartBeat(msg);
  return SendChannelStep(fCMSDevice.get(), msg, TChannelStep::kStart);
}

void TNRX840::ConfigureWANHeartBeat() {
  LogScope scope("ConfigureWANHeartBeat");
  std::lock_guard guard(CS);
  for (const auto& wan : fWANs) {
    if (!wan->Enabled) continue;
    TNXConfigPanelMessage msg;
    wan->ConfigureHeartBeat(msg);
    SendChannelStep(wan.get(), msg, TChannelStep::kStart);
  }
}

void TNRX840::ConfigureGPRSChannelHeartBeat() {
  LogScope scope("ConfigureGPRSChannelHeartBeat");
  std::lock_guard guard(CS);
  for (const auto& modem : fGPRSModems) {
    if (!modem->Enabled) continue;
    TNXConfigPanelMessage msg;
    modem->ConfigureHeartBeat(msg);
    SendChannelStep(modem.get(), msg, TChannelStep::kStart);
  }
}

void TNRX840::ConfigureStack(THVNETChannel* channel) {
  LogScope scope("ConfigureStack");
  if (channel == nullptr) return;
  TNXConfigSelectStackMessage msg;
  channel->ConfigureStack(msg);
  SendChannelStep(channel, msg, TChannelStep::kStart);
  fStatus = 1;
}

void TNRX840::ConfigureChannelDebug(THVNETChannel* channel) {
  DriverLog(kLogLevelInfo, "ConfigureChannelDebug: BEGIN");
  if (channel == nullptr) return;
  TNXDebugChannelMessage msg;
  msg.PostTransmit = true;
  msg.PostReceive = true;
  SendChannelStep(channel, msg, TChannelStep::kStart);
}

void TNRX840::ConfigureHNProtocol(THVNETChannel* channel) {
  LogScope scope("ConfigureHNProtocol");
  if (channel == nullptr) return;
  // CMS classes derive from the output classes: they are asked for first.
  if (auto* device = dynamic_cast<TOutputDevice*>(channel)) {
    if (auto* cmsIP = dynamic_cast<TCMSIPOutputDevice*>(device)) {
      // The listening address first, as for a WAN; its answer brings the listen.
      TNXPID0011_ConfigureProtocol msg;
      cmsIP->ConfigureListenAddress(msg);
      SendChannelStep(cmsIP, msg, TChannelStep::kStart);
    } else if (device->CMSDevice) {
      ConnectCMSChannel(device);
    } else {
      TNXPID0011_ConfigureOutputProtocol msg;
      device->ConfigureHNProtocol(msg);
      SendChannelStep(device, msg, TChannelStep::kStart);
    }
  } else if (auto* wan = dynamic_cast<TWAN*>(channel)) {
    TNXPID0011_ConfigureProtocol msg;
    wan->ConfigureHN_WanParams(msg);  // raises "Invalid IP address": nothing is sent
    SendChannelStep(wan, msg, TChannelStep::kStart);
  } else if (auto* modem = dynamic_cast<TGPRSModem*>(channel)) {
    TNXPID0011_ConfigureSMSProtocol msg;
    modem->ConfigureHN_GPRSModemParams(msg);
    SendChannelStep(modem, msg, TChannelStep::kStart);
  }
}

void TNRX840::ListenWAN(TWAN* wan) {
  if (wan == nullptr) return;
  TNXChannel_ListenSocketMessage msg;
  wan->ListenOnSocket(msg);
  SendChannelStep(wan, msg, TChannelStep::kStart);
}

void TNRX840::ConnectOutputChannel(TOutputDevice* device) {
  if (device == nullptr) return;
  if (device->OutputType != totSerial && device->OutputType != totIP) return;
  if (auto msg = device->ConnectOutputDevice()) SendChannelStep(device, *msg, TChannelStep::kStart);
}

void TNRX840::ConnectCMSChannel(TOutputDevice* device) { ConnectOutputChannel(device); }

// A chain step the library did not take: the chain ends here, and the host hears so as
// it would hear of the step's failed answer at the chain's end.
int32_t TNRX840::SendChannelStep(THVNETChannel* channel, TNXCustomMessage& msg,
                                 TChannelStep step) {
  if (channel == nullptr) return HVNET_E_FAIL;
  const int32_t result = SendMessageToManager(channel->ManagerID, &msg);
  if (result >= 0) return result;
  std::lock_guard guard(CS);
  const auto post = [&](uint32_t message, int32_t port) {
    PostHostMessage(message, static_cast<uintptr_t>(port), result);
  };
  const bool start = step == TChannelStep::kStart;
  if (step == TChannelStep::kModemSetUp) {
    PostHostMessage(WM_GPRSModemConfigResult, 0, result);
  } else if (auto* wan = dynamic_cast<TWAN*>(channel)) {
    post(start ? WM_WANListening : WM_WANDisconnected, wan->WANPort);
  } else if (auto* modem = dynamic_cast<TGPRSModem*>(channel)) {
    post(start ? WM_GPRSModemConnected : WM_GPRSModemDisconnected, modem->COMPort);
  } else if (auto* device = dynamic_cast<TOutputDevice*>(channel)) {
    const bool serial = device->OutputType == totSerial;
    if (device->CMSDevice) {
      post(!start ? WM_CMSDisconnected : serial ? WM_CMSConnected : WM_OutputListening,
           device->DevicePort());
    } else {
      if (device == fOutputDevice.get()) fAutoConnectOutputDevice = false;
      post(!start ? WM_OutputDisconnected : serial ? WM_OutputConnected : WM_OutputListening,
           device->DevicePort());
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Stop and disconnect

namespace {

int32_t SendCancelAll(TNRX840& r, THVNETChannel* channel) {
  TNXCancelAllMessage msg;
  msg.Priority = 3;
  return r.SendChannelStep(channel, msg, TNRX840::TChannelStep::kStop);
}

int32_t SendDisconnect(TNRX840& r, THVNETChannel* channel) {
  TNXChannel_DisconnectMessage msg;
  msg.Priority = 3;
  return r.SendChannelStep(channel, msg, TNRX840::TChannelStep::kStop);
}

}  // namespace

int32_t TNRX840::CancelPendingMessagesOutputDevice() {
  LogScope scope("CancelPendingMessagesOutputDevice");
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  return SendCancelAll(*this, fOutputDevice.get());
}

int32_t TNRX840::CancelPendingMessagesCMSDevice() {
  LogScope scope("CancelPendingMessagesCMSDevice");
  std::lock_guard guard(CS);
  if (!fCMSDevice) return HVNET_E_FAIL;
  return SendCancelAll(*this, fCMSDevice.get());
}

void TNRX840::CancelPendingMessagesWANs() {
  LogScope scope("CancelPendingMessagesWANs");
  std::lock_guard guard(CS);
  for (const auto& wan : fWANs)
    if (wan->Connected) SendCancelAll(*this, wan.get());
}

void TNRX840::CancelPendingMessagesGPRSModems() {
  LogScope scope("CancelPendingMessagesGPRSModems");
  std::lock_guard guard(CS);
  for (const auto& modem : fGPRSModems)
    if (modem->Enabled) SendCancelAll(*this, modem.get());
}

void TNRX840::CancelPendingMessages() {
  CancelPendingMessagesCMSDevice();
  CancelPendingMessagesWANs();
  CancelPendingMessagesGPRSModems();
  CancelPendingMessagesOutputDevice();
}

// The disconnect that follows a channel's cancel answer goes to that channel alone.
void TNRX840::DisconnectWAN(TWAN* wan) {
  LogScope scope("DisconnectWAN");
  if (wan != nullptr && wan->Connected) SendDisconnect(*this, wan);
}

void TNRX840::DisconnectGPRSModems(TGPRSModem* modem) {
  LogScope scope("DisconnectGPRSModems");
  if (modem != nullptr && modem->Enabled) SendDisconnect(*this, modem);
}

void TNRX840::DisconnectOutputDevice() {
  LogScope scope("DisconnectOutputDevice");
  std::lock_guard guard(CS);
  if (fOutputDevice) SendDisconnect(*this, fOutputDevice.get());
}

void TNRX840::DisconnectCMSDevice() {
  LogScope scope("DisconnectCMSDevice");
  std::lock_guard guard(CS);
  if (!fCMSDevice) return;
  // The library closes the connection without a notice of its own.
  fCMS.ChannelClosing("CMS device disconnected");
  SendDisconnect(*this, fCMSDevice.get());
}

// ---------------------------------------------------------------------------------------
// Answers to the driver's own messages

void TNRX840::HandleManagerAnswer(TNXCustomMessage& msg, int32_t managerID) {
  // The automation software's messages need nothing when written (its answer bytes move the
  // queue on): not even the driver lock, which the host's fetches keep busy.
  if (dynamic_cast<netmsg::TNXPID0011_RawMessage*>(&msg) != nullptr) return;
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(managerID);
  auto* wan = dynamic_cast<TWAN*>(channel);
  auto* modem = dynamic_cast<TGPRSModem*>(channel);
  auto* device = dynamic_cast<TOutputDevice*>(channel);
  const HRESULT result = msg.ResultCode;
  const bool connected = IsConnected(result);

  if (dynamic_cast<TNXQueryDNSMessage*>(&msg) != nullptr) HandleWANQueryResult(channel, result);

  if (channel == nullptr) return;  // a channel replaced meanwhile: its answers go nowhere
  if (dynamic_cast<TNXConfigPanelMessage*>(&msg) != nullptr) {
    ConfigureStack(channel);
  } else if (dynamic_cast<TNXConfigSelectStackMessage*>(&msg) != nullptr) {
    ConfigureChannelDebug(channel);
  } else if (dynamic_cast<TNXDebugChannelMessage*>(&msg) != nullptr) {
    ConfigureHNProtocol(channel);
  } else if (dynamic_cast<TNXPID0011_ConfigureProtocol*>(&msg) != nullptr) {
    if (wan != nullptr)
      ListenWAN(wan);
    else if (device != nullptr && device->CMSDevice)
      ConnectCMSChannel(device);
  } else if (dynamic_cast<TNXPID0011_ConfigureSMSProtocol*>(&msg) != nullptr) {
    ConnectGPRSModem(modem);
  } else if (dynamic_cast<TNXPID0011_ConfigureOutputProtocol*>(&msg) != nullptr) {
    ConnectOutputChannel(device);
  } else if (auto* listen = dynamic_cast<TNXChannel_ListenSocketMessage*>(&msg)) {
    if (listen->Tag == kTagOutputListen) {
      if (dynamic_cast<TIPOutputDevice*>(channel) != nullptr) {
        channel->Connected = false;
        channel->Enabled = connected;
        PostHostMessage(WM_OutputListening, static_cast<uintptr_t>(listen->Port), result);
      }
    } else if (wan != nullptr) {
      wan->Connected = connected;
      PostHostMessage(WM_WANListening, static_cast<uintptr_t>(listen->Port), result);
    }
  } else if (dynamic_cast<TNXChannel_ConnectGPRSModemMessage*>(&msg) != nullptr ||
             dynamic_cast<TNXChannel_ModemConfigureMessage*>(&msg) != nullptr) {
    HandleGPRSModemAnswer(msg, modem);
  } else if (auto* serial = dynamic_cast<TNXChannel_ConnectSerialMessage*>(&msg)) {
    if (dynamic_cast<TCMSSerialOutputDevice*>(channel) != nullptr) {
      channel->Connected = connected;
      channel->Enabled = connected && channel->Enabled;
      PostHostMessage(WM_CMSConnected, static_cast<uintptr_t>(serial->SerialPort), result);
    } else if (dynamic_cast<TSerialOutputDevice*>(channel) != nullptr) {
      channel->Enabled = true;
      channel->Connected = connected;
      if (connected) SendLinkTestMessage();
      PostHostMessage(WM_OutputConnected, static_cast<uintptr_t>(serial->SerialPort), result);
    }
  } else if (dynamic_cast<TNXCancelAllMessage*>(&msg) != nullptr) {
    if (wan != nullptr)
      DisconnectWAN(wan);
    else if (device != nullptr && device == fCMSDevice.get())
      DisconnectCMSDevice();
    else if (device != nullptr && device == fOutputDevice.get())
      DisconnectOutputDevice();
    else if (modem != nullptr)
      DisconnectGPRSModems(modem);
  } else if (dynamic_cast<TNXChannel_DisconnectMessage*>(&msg) != nullptr) {
    channel->Connected = false;
    if (wan != nullptr) {
      PostHostMessage(WM_WANDisconnected, wan->WANPort, result);
    } else if (modem != nullptr) {
      PostHostMessage(WM_GPRSModemDisconnected, modem->COMPort, result);
    } else if (device != nullptr && device->CMSDevice) {
      PostHostMessage(WM_CMSDisconnected, static_cast<uintptr_t>(device->DevicePort()), result);
    } else if (device != nullptr) {
      if (fAutoConnectOutputDevice)
        ConfigureOutputDeviceHeartBeat();
      else
        PostHostMessage(WM_OutputDisconnected, static_cast<uintptr_t>(device->DevicePort()),
                        result);
    }
  } else if (dynamic_cast<TNXBatchMessage*>(&msg) != nullptr && modem != nullptr) {
    HandleGPRSModemAnswer(msg, modem);
  }
}

// ---------------------------------------------------------------------------------------
// Messages the library raises by itself

void TNRX840::HandleChannelReply(TNXCustomMessage& msg, int32_t managerID) {
  if (dynamic_cast<TNXPID0011_Message*>(&msg) != nullptr) {
    HandlePID0011Message(msg, managerID, std::string());
    return;
  }
  if (dynamic_cast<TNXPID0011_SMSMessage*>(&msg) != nullptr) {
    HandleSMSFrame(msg, managerID);
    return;
  }
  if (dynamic_cast<TNXPID0011_RawMessage*>(&msg) != nullptr) {
    // Only the output device's answers are answers of the automation software.
    std::lock_guard guard(CS);
    // One of the bytes the output channel's thread left to this one (any other raw bytes
    // come only from a test's injection, before any was left).
    if (fOutputAnswersHandedOn.load(std::memory_order_relaxed) > 0)
      fOutputAnswersHandedOn.fetch_sub(1, std::memory_order_relaxed);
    if (fOutputDevice && fOutputDevice->ManagerID != 0 && fOutputDevice->ManagerID == managerID)
      HandleOutputAnswerBytes(msg);
    else
      DriverLogFormat(kLogLevelError, "HandleChannelReply - raw bytes of manager %d dropped",
                      managerID);
    return;
  }
  if (dynamic_cast<TNXChannel_SocketClosedMessage*>(&msg) != nullptr) {
    HandleSocketClosed(msg, managerID);
    return;
  }
  if (dynamic_cast<TNXChannel_ConnectMessage*>(&msg) == nullptr) return;

  // A connection: a remote side connected to (or left) a listening channel, or a link
  // came up.
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(managerID);
  if (channel == nullptr) return;
  const HRESULT result = msg.ResultCode;
  const bool connected = IsConnected(result);
  if (auto* wan = dynamic_cast<TWAN*>(channel)) {
    wan->Connected = connected;
    PostHostMessage(WM_WANListening, static_cast<uintptr_t>(MessagePort(msg)), result);
  } else if (auto* modem = dynamic_cast<TGPRSModem*>(channel)) {
    modem->Connected = connected;
    PostHostMessage(WM_GPRSModemConnected, static_cast<uintptr_t>(MessagePort(msg)), result);
  } else if (dynamic_cast<TCMSIPOutputDevice*>(channel) != nullptr) {
    channel->Connected = connected;
  } else if (auto* device = dynamic_cast<TIPOutputDevice*>(channel)) {
    device->Connected = connected;
    if (connected) {
      device->Enabled = true;
      ClearOutputDeviceTrouble();
      PostHostMessage(WM_OutputConnected, device->Port, result);
      if (device == fOutputDevice.get()) ResumeReporting();
    } else {
      RaiseOutputDeviceTrouble();
    }
  }
}

int32_t TNRX840::HandleSocketClosed(TNXCustomMessage& msg, int32_t managerID) {
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(managerID);
  if (channel == nullptr) return HVNET_E_FAIL;
  channel->Connected = false;
  if (auto* ip = dynamic_cast<TIPOutputDevice*>(channel)) {
    // The CMS IP device is an IP output device too; the trouble is the output device's.
    if (fOutputDevice) RaiseOutputDeviceTrouble();
    // The central station's listener stays open when a session's connection closes (the
    // library serves the next connection at accept, by the one-session rule): a restart
    // would turn away a client that connects meanwhile.
    if (!ip->CMSDevice) PostHostMessage(WM_OutputSocketClosed, ip->Port, msg.ResultCode);
  } else if (dynamic_cast<TSerialOutputDevice*>(channel) != nullptr) {
    if (fOutputDevice) RaiseOutputDeviceTrouble();
  }
  return HVNET_E_FAIL;
}

// ---------------------------------------------------------------------------------------
// Heart beats and the WAN locating service

void TNRX840::HandleHeartBeat(int32_t managerID) {
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(managerID);
  if (channel == nullptr || !channel->Enabled) return;
  if (auto* modem = dynamic_cast<TGPRSModem*>(channel))
    GPRSChannelHeartBeat(modem);
  else if (auto* wan = dynamic_cast<TWAN*>(channel))
    QueryWANLocatingService(wan);
}

// The query for the ticking WAN, when it is listening.
void TNRX840::QueryWANLocatingService(TWAN* wan) {
  if (wan == nullptr || !wan->Connected) return;
  TNXQueryDNSMessage msg;
  msg.Task = 1;
  msg.IPAddress = wan->WANAddress;
  msg.IPPort = 10000;
  SendMessageToManager(wan->ManagerID, &msg);
}

void TNRX840::HandleWANQueryResult(THVNETChannel* channel, int32_t result) {
  auto* wan = dynamic_cast<TWAN*>(channel);
  if (wan == nullptr) return;
  std::lock_guard guard(CS);
  if (result < 0) {
    if (wan->HasTrouble(ctWANQueryFailed)) return;
    wan->SetTrouble(ctWANQueryFailed, true);
    wan->SetTrouble(ctWANQueryAnswered, false);
    InsertReceiverTrouble(kReceiverEventWANQueryFailed, 0, nullptr);
  } else {
    if (wan->HasTrouble(ctWANQueryAnswered)) return;
    wan->SetTrouble(ctWANQueryAnswered, true);
    wan->SetTrouble(ctWANQueryFailed, false);
    InsertReceiverTrouble(kReceiverEventWANQueryAnswered, 0, nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// The output device

void TNRX840::RaiseOutputDeviceTrouble() {
  std::lock_guard guard(CS);
  if (!fOutputDevice || fOutputDevice->HasTrouble(ctOutputDeviceDown)) return;
  fOutputDevice->SetTrouble(ctOutputDeviceDown, true);
  InsertReceiverTrouble(kReceiverEventOutputDeviceDown, 0, nullptr);
}

void TNRX840::ClearOutputDeviceTrouble() {
  std::lock_guard guard(CS);
  ClearOutputDeviceTroubleHeld();
}

void TNRX840::ClearOutputDeviceTroubleHeld() {
  if (!fOutputDevice || !fOutputDevice->HasTrouble(ctOutputDeviceDown)) return;
  fOutputDevice->SetTrouble(ctOutputDeviceDown, false);
  InsertReceiverTrouble(kReceiverEventOutputDeviceUp, 0, nullptr);
}

bool TNRX840::IsOutputDeviceReady() {
  std::lock_guard guard(CS);
  return IsOutputDeviceReadyHeld();
}

bool TNRX840::IsOutputDeviceReadyHeld() const {
  return fOutputDevice && fOutputDevice->Enabled && fOutputDevice->Connected;
}

bool TNRX840::ReconnectOutputDevice() {
  std::lock_guard guard(CS);
  if (fAutoConnectOutputDevice || !fOutputDevice || !fOutputDevice->Enabled ||
      fOutputDevice->Connected)
    return false;
  if (CancelPendingMessagesOutputDevice() < 0) return false;
  fAutoConnectOutputDevice = true;
  return true;
}

int32_t TNRX840::SendLinkTestMessage() {
  std::lock_guard guard(CS);
  if (!fOutputDevice) return HVNET_E_FAIL;
  if (fWaitingForACK) {
    // The automation software's next answer belongs to the event it has: a link test now
    // would take it.
    DriverLog(kLogLevelInfo, "SendLinkTestMessage - an event waits for its answer");
    return HVNET_S_OK;
  }
  TNXPID0011_RawMessage msg;
  msg.RetryCountMax = 1;
  msg.FlowOptions = {};
  msg.Tag = 4101;
  const int32_t built = TestMessage(fOutputDevice->FormatOptions(), &msg.Data);
  if (built < 0) return built;
  const int32_t sent = SendMessageToManager(fOutputDevice->ManagerID, &msg);
  if (sent >= 0) fLastSentToOutput = TOutputSent::kLinkTest;
  const int32_t delay = std::min(fOutputDevice->TestMsgDelay, 214);
  fOutputDevice->TestMsgDelay = delay;
  // A delay of 0 would send test messages without pause: the timer keeps its last delay.
  if (fSMThread && delay > 0)
    fSMThread->SetOutputTestDueTime(-static_cast<int64_t>(delay) * 10'000'000);
  return sent;
}

void TNRX840::HandleOutputTestTimer() {
  std::lock_guard guard(CS);
  if (!fOutputDevice || !fOutputDevice->Enabled) return;
  if (!fOutputDevice->Connected)
    ReconnectOutputDevice();
  else if (fOutputDevice->OutputTestMessage)
    SendLinkTestMessage();
}

void TNRX840::HandleAckTimer() {
  // One step under the lock: between the end of the wait and the evaluation of the
  // answer no other thread may report the head (it would send it again, or overwrite its
  // answer).
  std::lock_guard guard(CS);
  HandleAckTimerHeld();
}

void TNRX840::HandleAckTimerHeld() {
  const bool waiting = fWaitingForACK;
  fWaitingForACK = false;
  if (waiting && fOutputDevice && fOutputDevice->OutputAckNack) HandleOutputAnswerHeld();
}
