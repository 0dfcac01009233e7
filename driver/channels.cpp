/*
 * Turns the settings held by channel objects into the configuration messages the network library
 * takes, and copies such settings from one channel to another. A function either fills a message
 * passed in by its caller or builds a connect message and gives it away; sending is left to the
 * caller. Assign runs up the class chain first, then copies the subclass's own fields where a
 * dynamic_cast shows that the source has them. Addresses are kept as dotted text and become four
 * bytes only when a message is filled. No lock is taken here, so callers must already hold the one
 * that guards the channels.
 */
#include "driver/channels.h"

#include <cstdio>
#include <cstdlib>

#include "driver/output_formats.h"
#include "foundation/errors.h"

using netmsg::TNXConfigSelectStackTypes;

// ---------------------------------------------------------------------------------------
// Addresses

std::string AddressBytesToText(const uint8_t bytes[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

namespace {

// A field of a dotted address as a number: 0 unless the whole field is decimal digits.
uint8_t FieldToByte(const std::string& field) {
  // Ten digits at most keep the value at 9999999999 or less, so the 64-bit sum below cannot
  // overflow. An empty field, as between the dots of "1..2.3", also ends here.
  if (field.empty() || field.size() > 10) return 0;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Only the low eight bits stay, so a number above 255 is not refused: "256" gives 0 and "300"
  // gives 44.
  return static_cast<uint8_t>(value);  // one byte of it, as a byte store keeps it
}

}  // namespace

// The split yields at least one field, even for an empty text, so fields.back() is valid below.
// "10.1" gives 10, 1, 1, 1, an empty text gives four zeros, and a fifth field is ignored.
void AddressTextToBytes(const std::string& text, uint8_t bytes[4]) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    fields.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i < 4; ++i) {
    const std::string& field = i < fields.size() ? fields[i] : fields.back();
    bytes[i] = FieldToByte(field);
  }
}

// ---------------------------------------------------------------------------------------
// THVNETChannel

void THVNETChannel::Assign(const THVNETChannel& source) {
  // Troubles and OwnerThreadID are left out, so the target keeps its own reported states and its
  // own thread.
  ManagerID = source.ManagerID;
  Id = source.Id;
  Enabled = source.Enabled;
  Connected = source.Connected;
}

void THVNETChannel::ConfigureLog(const TMemoryLogParameters& params,
                                 netmsg::TNXDebugConfigMessage& msg) {
  // When logging is off, the flags of the message are not touched.
  if (params.CommonLogParams.Enable == 0) {
    msg.Enable = false;
    return;
  }
  msg.Enable = true;
  switch (params.CommonLogParams.LogLevel) {
    case 0:
      // The levels nest: 1, 3 and 7 are one, two and three low bits, so a higher level keeps what
      // the lower ones log. Only level 2 also sets FlagsGlobal.
      msg.FlagsApp = 1;
      break;
    case 1:
      msg.FlagsApp = 3;
      break;
    case 2:
      msg.FlagsApp = 7;
      msg.FlagsGlobal = 0x8000;
      break;
    default:
      break;  // the flags keep their defaults
  }
}

void THVNETChannel::LogToMemory(const TMemoryLogParameters& params,
                                netmsg::TNXDebugODSMessage& msg) {
  msg.Enable = params.CommonLogParams.Enable != 0;
}

void THVNETChannel::LogToFile(const TFileLogParameters& params, const std::string& folder,
                              netmsg::TNXDebugFileMessage& msg) {
  msg.Enable = params.CommonLogParams.Enable != 0;
  // The library opens the folder by this path; on this system paths are UTF-8 bytes.
  msg.Directory = folder;
  msg.MaxDiskSizeInMB = static_cast<uint32_t>(params.MaxDiskSize);
  msg.FileLifeTimeInDays = params.FileLifeTime;
  msg.FileIntervalHourMinutes = params.FileInterval;
}

// ---------------------------------------------------------------------------------------
// TWAN

void TWAN::Assign(const THVNETChannel& source) {
  THVNETChannel::Assign(source);
  // A source that is no TWAN still passes its base fields, while address and port stay as they
  // were.
  if (const auto* wan = dynamic_cast<const TWAN*>(&source)) {
    WANAddress = wan->WANAddress;
    WANPort = wan->WANPort;
  }
}

void TWAN::ConfigureHeartBeat(netmsg::TNXConfigPanelMessage& msg) const {
  msg.QueueLowRatio = 10;
  msg.HeartBeatTimeout = 15000;
}

void TWAN::ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const {
  msg.StackOverQP903 = true;
  msg.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HVNET;
}

void TWAN::ConfigureHN_WanParams(netmsg::TNXPID0011_ConfigureProtocol& msg) const {
  uint8_t bytes[4];
  // Malformed text does not throw, because FieldToByte reads a bad field as 0. What gets
  // translated here is an exception out of the splitting itself, such as a failed allocation.
  try {
    AddressTextToBytes(WANAddress, bytes);
  } catch (const std::exception&) {
    throw foundation::Exception("Invalid IP address");
  }
  // Cleared first so that a message filled twice still holds four bytes, and rewound after the
  // write so that reading starts at the first octet.
  msg.IPAddress.Clear();
  msg.IPAddress.Write(bytes, 4);
  msg.IPAddress.SetPosition(0);
  msg.IPPort = WANPort;
}

void TWAN::ListenOnSocket(netmsg::TNXChannel_ListenSocketMessage& msg) const {
  msg.Port = WANPort;
  msg.UDP = true;
}

// ---------------------------------------------------------------------------------------
// TGPRSModem

// TGPRSModem is with the driver's modem operations (gprs_modem.cpp).

// ---------------------------------------------------------------------------------------
// Output devices

void TOutputDevice::SetProtocol(TReportingProtocol value) {
  // Setting the protocol it already has returns before the retry count is touched. A change to one
  // of the three protocols below overwrites ReportRetryMax, so a caller wanting another count must
  // set it after this call.
  if (value == Protocol) return;
  Protocol = value;
  if (value == tdpADEMCO685 || value == tdpRadionix6500 || value == tdpSurGardMLR2DG)
    ReportRetryMax = 3;
}

// The array never shrinks: two bytes written over a stored four replace the first two and leave
// the last two in place. A null pointer changes nothing.
void TOutputDevice::SetMonitoringAccountNo(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr) return;
  if (MonitoringAccountNo.size() < count) MonitoringAccountNo.resize(count);
  std::copy(bytes, bytes + count, MonitoringAccountNo.begin());
}

OutputFormatOptions TOutputDevice::FormatOptions() const {
  OutputFormatOptions options;
  FillFormatOptions(options);
  return options;
}

// FormatOptions goes through here too, so a setting missing from this list reaches neither kind of
// caller.
void TOutputDevice::FillFormatOptions(OutputFormatOptions& options) const {
  options.Protocol = Protocol;
  options.ReceiverNo = ReceiverNo;
  options.LineNo = LineNo;
  options.OutputHeaderID = OutputHeaderID;
  options.OutputTrailerID = OutputTrailerID;
  options.MonitoringAccountNo = MonitoringAccountNo;
  options.ForcePartition = ForcePartition;
  options.PartitionNo = PartitionNo;
  options.UseMACAddress = UseMACAddress;
}

void TOutputDevice::Assign(const THVNETChannel& source) {
  THVNETChannel::Assign(source);
  const auto* device = dynamic_cast<const TOutputDevice*>(&source);
  if (device == nullptr) return;
  OutputType = device->OutputType;
  // Written directly and not through SetProtocol, so that ReportRetryMax comes from the source and
  // is not reset to 3.
  Protocol = device->Protocol;
  ReceiverNo = device->ReceiverNo;
  LineNo = device->LineNo;
  OutputHeaderID = device->OutputHeaderID;
  OutputTrailerID = device->OutputTrailerID;
  OutputAckNack = device->OutputAckNack;
  WaitForACK = device->WaitForACK;
  TestMsgDelay = device->TestMsgDelay;
  OutputTestMessage = device->OutputTestMessage;
  MonitoringAccountNo = device->MonitoringAccountNo;  // a copy of the content
  ReportRetryMax = device->ReportRetryMax;
  CMSDevice = device->CMSDevice;
  ForcePartition = device->ForcePartition;
  PartitionNo = device->PartitionNo;
  UseMACAddress = device->UseMACAddress;
}

void TOutputDevice::ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const {
  msg.StackOverQP903 = false;
  msg.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft;
}

void TOutputDevice::ConfigureHeartBeat(netmsg::TNXConfigPanelMessage& msg) const {
  msg.QueueLowRatio = 10;
  msg.HeartBeatTimeout = 20000;
}

void TSerialOutputDevice::Assign(const THVNETChannel& source) {
  TOutputDevice::Assign(source);
  if (const auto* device = dynamic_cast<const TSerialOutputDevice*>(&source)) {
    COMPort = device->COMPort;
    BaudRate = device->BaudRate;
  }
}

std::unique_ptr<netmsg::TNXChannel_ConnectMessage> TSerialOutputDevice::ConnectOutputDevice() const {
  auto msg = std::make_unique<netmsg::TNXChannel_ConnectSerialMessage>();
  msg->SerialPort = COMPort;
  msg->BaudRate = BaudRate;
  msg->ShareMode = 3;
  return msg;
}

void TIPOutputDevice::Assign(const THVNETChannel& source) {
  TOutputDevice::Assign(source);
  if (const auto* device = dynamic_cast<const TIPOutputDevice*>(&source)) {
    UDP = device->UDP;
    Port = device->Port;
    IPAddress = device->IPAddress;
  }
}

// The device's address as 4 bytes (0.0.0.0 when it has none).
static void WriteDeviceAddress(const std::string& address, netmsg::TNXMemoryStream& to) {
  // The zeros go out when the address is empty, as the conversion is then not run.
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!address.empty()) AddressTextToBytes(address, bytes);
  to.Clear();
  to.Write(bytes, 4);
  to.SetPosition(0);
}

void TIPOutputDevice::ConfigureHNProtocol(netmsg::TNXPID0011_ConfigureOutputProtocol& msg) const {
  // Without it, any host that reaches the port could take the link over from the
  // automation software and receive the receiver's events.
  WriteDeviceAddress(IPAddress, msg.SenderIPAddress);
}

std::unique_ptr<netmsg::TNXChannel_ConnectMessage> TIPOutputDevice::ConnectOutputDevice() const {
  auto msg = std::make_unique<netmsg::TNXChannel_ListenSocketMessage>();
  msg->UDP = UDP;
  msg->Port = Port;
  // ListenOnSocket of a WAN sets no tag, so this one marks the listen message as that of an output
  // or CMS device.
  msg->Tag = kTagOutputListen;
  return msg;
}

// Without this override the device would inherit the automation software's stack from
// TOutputDevice.
void TCMSSerialOutputDevice::ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const {
  msg.StackOverQP903 = false;
  msg.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl;
}

void TCMSIPOutputDevice::ConfigureStack(netmsg::TNXConfigSelectStackMessage& msg) const {
  msg.StackOverQP903 = false;
  msg.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl;
}

void TCMSIPOutputDevice::ConfigureListenAddress(netmsg::TNXPID0011_ConfigureProtocol& msg) const {
  WriteDeviceAddress(IPAddress, msg.IPAddress);
  msg.IPPort = Port;
}

// ---------------------------------------------------------------------------------------
// Lists

TWAN* TWANList::FindByAddress(const std::string& address) const {
  for (const auto& wan : *this)
    if (wan->WANAddress == address) return wan.get();
  return nullptr;
}

TGPRSModem* TGPRSModemList::FindByPhoneNumber(const std::string& phone) const {
  // Also an exact comparison of text: a number stored with spaces is not found by the same digits
  // without them.
  for (const auto& modem : *this)
    if (modem->PhoneNumber == phone) return modem.get();
  return nullptr;
}
