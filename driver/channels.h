// The driver's channels: each is driven by one manager of the network library, whose id is
// the channel's key in every notification. WANs listen for panels over IP, GPRS modems
// receive SMS frames, the output device carries events to the automation software and the
// CMS device carries the central station's requests.
//
// A channel fills the configuration messages of its kind (heart beat, protocol stack,
// protocol, connect); the driver object sends them and reacts to the answers. Channels and
// their lists are guarded by the driver lock (TNRX840::CS).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"

// Bits of THVNETChannel::Troubles. Each pair holds the last state reported, so that each
// change raises its receiver event once.
enum TChannelTrouble : uint8_t {
  ctGPRSSignalLost = 1,
  ctGPRSSignalBack = 2,
  ctOutputDeviceDown = 3,
  ctWANQueryFailed = 12,
  ctWANQueryAnswered = 13,
};

// Receiver events that the channels raise.
constexpr int32_t kReceiverEventGPRSSignalLost = 1;
constexpr int32_t kReceiverEventGPRSSignalBack = 2;
constexpr int32_t kReceiverEventOutputDeviceDown = 3;
constexpr int32_t kReceiverEventOutputDeviceUp = 4;
constexpr int32_t kReceiverEventWANEnabled = 8;
constexpr int32_t kReceiverEventWANDisabled = 9;
constexpr int32_t kReceiverEventWANQueryFailed = 12;
constexpr int32_t kReceiverEventWANQueryAnswered = 13;

struct OutputFormatOptions;

// Tags of the driver's own messages.
constexpr int32_t kTagOutputListen = 4102;  // the listen message of an IP output or CMS device

class THVNETChannel {
 public:
  THVNETChannel() = default;
  virtual ~THVNETChannel() = default;
  THVNETChannel(const THVNETChannel&) = delete;
  THVNETChannel& operator=(const THVNETChannel&) = delete;

  int32_t ManagerID = 0;  // 0: no manager yet
  int32_t Id = 0;         // the host's id (WANID, ModemID)
  bool Enabled = false;
  bool Connected = false;
  uint16_t Troubles = 0;
  uint32_t OwnerThreadID = 0;  // the state-machine thread, owner of the manager

  bool HasTrouble(TChannelTrouble bit) const { return (Troubles >> bit) & 1u; }
  void SetTrouble(TChannelTrouble bit, bool on) {
    if (on)
      Troubles = static_cast<uint16_t>(Troubles | (1u << bit));
    else
      Troubles = static_cast<uint16_t>(Troubles & ~(1u << bit));
  }

  // Copies ManagerID, Id, Enabled and Connected; a subclass copies its own fields from a
  // source of its class.
  virtual void Assign(const THVNETChannel& source);
  virtual TAccountRegistrationType GetChannelType() const { return tartUnknown; }
  virtual void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const {}

  // The debug configuration by the library-wide memory-log parameters.
  static void ConfigureLog(const TMemoryLogParameters& params, netmsg::TNXDebugConfigMessage& msg);
  static void LogToMemory(const TMemoryLogParameters& params, netmsg::TNXDebugODSMessage& msg);
  static void LogToFile(const TFileLogParameters& params, const std::string& folder,
                        netmsg::TNXDebugFileMessage& msg);
};

class TWAN : public THVNETChannel {
 public:
  std::string WANAddress;  // dotted IPv4
  uint16_t WANPort = 0;

  void Assign(const THVNETChannel& source) override;
  TAccountRegistrationType GetChannelType() const override { return tartIP; }
  void ConfigureHeartBeat(netmsg::TNXConfigPanelMessage& msg) const;
  void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const override;
  // IPAddress gets the four bytes of WANAddress, IPPort the WAN's port. Raises
  // foundation::Exception("Invalid IP address") should the conversion fail.
  void ConfigureHN_WanParams(netmsg::TNXPID0011_ConfigureProtocol& msg) const;
  void ListenOnSocket(netmsg::TNXChannel_ListenSocketMessage& msg) const;
};

// A GSM/GPRS modem on a serial port: panels report to it by SMS. The messages it fills
// (connect, AT set-up, SIM PIN, signal request) are in gprs_modem.cpp with the driver's
// modem operations.
class TGPRSModem : public THVNETChannel {
 public:
  TGPRSModem();
  ~TGPRSModem() override;  // wipes the SIM PIN

  std::string PhoneNumber;  // the modem's own number (8-bit text)
  uint8_t COMPort = 0;
  int32_t BaudRate = 0;
  std::string SimCardPIN;   // never written to a log
  // Last signal strength as the positive number of -dBm (113 - 2n for CSQ n); 0 = no
  // signal or unknown.
  int32_t RSSI = 0;
  int32_t ChannelBitErrorRate = 0;  // kept, never filled
  // The AT commands sent after the modem connects, in order.
  std::vector<std::string> ConfigurationStrings;
  int32_t NetworkMonitoringFrequency = 0;  // seconds between signal checks
  int32_t CheckFactor = 0;                 // heart-beat ticks since the last check; 255: check now
  int32_t CalculatedCheckFactor = 0;       // ticks between two checks

  // ConfigurationStrings as one text, lines separated by CR LF; and set from a text split
  // at its line breaks (CR LF, CR or LF; a break at the very end adds no empty line).
  std::string GetConfigurationStringsText() const;
  void SetConfigurationStringsText(const std::string& text);

  // Copies the modem's settings and appends the source's configuration strings.
  void Assign(const THVNETChannel& source) override;
  TAccountRegistrationType GetChannelType() const override { return tartSMS; }
  // Heart beat every 15 s; also restarts the signal-check count (the next tick checks).
  void ConfigureHeartBeat(netmsg::TNXConfigPanelMessage& msg);
  void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const override;
  void ConfigureHN_GPRSModemParams(netmsg::TNXPID0011_ConfigureSMSProtocol& msg) const;
  void ConnectModem(netmsg::TNXChannel_ConnectGPRSModemMessage& msg) const;
  // One configuration message per configuration string (the batch's tag is the caller's).
  void ConfigureModem(netmsg::TNXBatchMessage& batch) const;
  // The one message "AT+CPIN="<PIN>"".
  void ConfigureSimCardPIN(netmsg::TNXBatchMessage& batch) const;
  void RequestSignalStrengthOnHeartBeat(netmsg::TNXChannel_ModemRequestMessage& msg) const;
};

class TOutputDevice : public THVNETChannel {
 public:
  TOutputType OutputType = totUnknown;
  TReportingProtocol Protocol = tdpNone;
  uint8_t ReceiverNo = 0;
  uint8_t LineNo = 0;
  uint8_t OutputHeaderID = 0;
  uint8_t OutputTrailerID = 0;
  bool OutputAckNack = false;
  int32_t WaitForACK = 0;     // seconds
  int32_t TestMsgDelay = 0;   // seconds
  bool OutputTestMessage = false;
  std::vector<uint8_t> MonitoringAccountNo;
  int32_t ReportRetryMax = 0;
  bool CMSDevice = false;
  bool ForcePartition = false;
  uint8_t PartitionNo = 0;
  bool UseMACAddress = false;

  // A different protocol with an output format also sets ReportRetryMax to 3.
  void SetProtocol(TReportingProtocol value);
  // Copies the bytes over the start of MonitoringAccountNo (growing it when needed).
  void SetMonitoringAccountNo(const uint8_t* bytes, size_t count);
  // The device's settings that the output formats take (output_formats.h).
  OutputFormatOptions FormatOptions() const;
  // The same written over `options`, whose account number keeps its block when it is
  // large enough (an event sent allocates nothing for them).
  void FillFormatOptions(OutputFormatOptions& options) const;

  void Assign(const THVNETChannel& source) override;
  void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const override;
  virtual void ConfigureHeartBeat(netmsg::TNXConfigPanelMessage& msg) const;
  // The output protocol message goes with its defaults.
  virtual void ConfigureHNProtocol(netmsg::TNXPID0011_ConfigureOutputProtocol& msg) const {}
  // The connect (serial) or listen (IP) message of the device; null for the base class.
  virtual std::unique_ptr<netmsg::TNXChannel_ConnectMessage> ConnectOutputDevice() const {
    return nullptr;
  }
  // The port reported to the host: COM port or IP port.
  virtual int32_t DevicePort() const { return 0; }
};

class TSerialOutputDevice : public TOutputDevice {
 public:
  TSerialOutputDevice() { OutputType = totSerial; }
  uint8_t COMPort = 0;
  int32_t BaudRate = 0;

  void Assign(const THVNETChannel& source) override;
  std::unique_ptr<netmsg::TNXChannel_ConnectMessage> ConnectOutputDevice() const override;
  int32_t DevicePort() const override { return COMPort; }
};

class TIPOutputDevice : public TOutputDevice {
 public:
  TIPOutputDevice() { OutputType = totIP; }
  bool UDP = false;
  uint16_t Port = 10000;
  // The automation software's address (dotted IPv4); "0.0.0.0" or empty: any address.
  std::string IPAddress;

  void Assign(const THVNETChannel& source) override;
  // Names the automation software's address (SenderIPAddress, 4 bytes): the library then
  // serves that address alone, and listens on it when it is one of this host's.
  void ConfigureHNProtocol(netmsg::TNXPID0011_ConfigureOutputProtocol& msg) const override;
  std::unique_ptr<netmsg::TNXChannel_ConnectMessage> ConnectOutputDevice() const override;
  int32_t DevicePort() const override { return Port; }
};

class TCMSSerialOutputDevice : public TSerialOutputDevice {
 public:
  TCMSSerialOutputDevice() { CMSDevice = true; }
  void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const override;
};

// IPAddress is the receiver's own address the central station reaches it on; "0.0.0.0" or
// empty: the library's bind address setting.
class TCMSIPOutputDevice : public TIPOutputDevice {
 public:
  TCMSIPOutputDevice() {
    CMSDevice = true;
    Port = 10000;
  }
  void ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const override;
  // Names the listening address (IPAddress, 4 bytes) and port, as a WAN does.
  void ConfigureListenAddress(netmsg::TNXPID0011_ConfigureProtocol& msg) const;
};

// Owning list of channels with the lookups the driver needs. Guarded by the driver lock.
template <class T>
class TChannelList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* Items(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
  T* Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  T* FindByManagerID(int32_t managerID) const {
    for (const auto& item : items_)
      if (item->ManagerID == managerID) return item.get();
    return nullptr;
  }
  T* FindById(int32_t id) const {
    for (const auto& item : items_)
      if (item->Id == id) return item.get();
    return nullptr;
  }
  void Clear() { items_.clear(); }
  // The list keeps itself in step with its channels; nothing to do.
  void Synchronize() {}

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

class TWANList : public TChannelList<TWAN> {
 public:
  TWAN* FindByAddress(const std::string& address) const;
};

class TGPRSModemList : public TChannelList<TGPRSModem> {
 public:
  TGPRSModem* FindByPhoneNumber(const std::string& phone) const;
};

// "a.b.c.d" from four address bytes, first octet first.
std::string AddressBytesToText(const uint8_t bytes[4]);
// The four bytes of a dotted address: each field read as a decimal number (0 when it is no
// number); with fewer than four fields the last field stands for the missing ones.
void AddressTextToBytes(const std::string& text, uint8_t bytes[4]);
