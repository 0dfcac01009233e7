// Small service messages: cancelling pending messages, the plain bases of monitoring and
// action messages, tasks that the outside library runs itself (locating-service queries
// and registrations, the LAN discovery broadcast, an IP module's network settings),
// device detection and the library's own notifications.
#pragma once

#include "netmsg/custom_message.h"

#include <string>

namespace netmsg {

class TNXCancelMessage : public TNXCustomMessage {
  NX_CLASS(TNXCancelMessage, TNXCustomMessage)
 public:
  TNXCancelMessage() { Priority = 0; }
};

// Drops the pending message whose GUID is TargetGUID. After the base part: TargetGUID in
// registry form as a string value; a stream that lacks it or holds no GUID there leaves
// TargetGUID as it was.
class TNXCancelMsgMessage : public TNXCancelMessage {
  NX_CLASS(TNXCancelMsgMessage, TNXCancelMessage)
 public:
  platform::Guid TargetGUID{};

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXCancelAllMessage : public TNXCancelMessage {
  NX_CLASS(TNXCancelAllMessage, TNXCancelMessage)
};

class TNXMonitoringMessage : public TNXCustomMessage {
  NX_CLASS(TNXMonitoringMessage, TNXCustomMessage)
};

class TNXActionMessage : public TNXCustomMessage {
  NX_CLASS(TNXActionMessage, TNXCustomMessage)
};

class TNXAssyncTaskMessage : public TNXActionMessage {
  NX_CLASS(TNXAssyncTaskMessage, TNXActionMessage)
 public:
  int32_t TaskTimeout = 0;
  bool TaskSucceeded = false;
  std::string ErrorText;
  int32_t ErrorCode = 0;
};

// Default address of the maker's panel-locating service and of the service behind it.
inline constexpr const char* kLocaraServerName = "locara.halvion.com";
inline constexpr const char* kLocaraServerAPIName = "http://locara.halvion.com//v1";

class TNXLocaraMessage : public TNXAssyncTaskMessage {
  NX_CLASS(TNXLocaraMessage, TNXAssyncTaskMessage)
 public:
  std::string ServerName = kLocaraServerName;
  int32_t ServerPort = 80;
  std::string UserName;
  std::string Password;
  std::string MacAddress;
  std::string SiteID;
  std::string ServerAPIName = kLocaraServerAPIName;
  std::string EmailAddress;
  std::string ModuleType = "QP910";
};

// Task 0 asks for a site's address and port, task 1 registers them.
class TNXQueryDNSMessage : public TNXLocaraMessage {
  NX_CLASS(TNXQueryDNSMessage, TNXLocaraMessage)
 public:
  std::string IPAddress;
  int32_t IPPort = 0;
  int32_t Task = 0;
  uint8_t ApplicationNo = 1;  // not published

  void AssignData(const TPersistent& source) override;
};

class TNXLocaraRegisterMessage : public TNXLocaraMessage {
  NX_CLASS(TNXLocaraRegisterMessage, TNXLocaraMessage)
 public:
  std::string ProductType;
  int32_t PCPort = 11000;
  int32_t HTTPPort = 80;
};

class TNXBroadcastMessage : public TNXAssyncTaskMessage {
  NX_CLASS(TNXBroadcastMessage, TNXAssyncTaskMessage)
 public:
  std::string Address = "255.255.255.255";
  int32_t Port = 10000;
  std::string Command = "halvionip?";
  std::string ModuleList;  // filled by the answer
};

class TNXIPConfigMessage : public TNXAssyncTaskMessage {
  NX_CLASS(TNXIPConfigMessage, TNXAssyncTaskMessage)
 public:
  std::string Address = "255.255.255.255";
  int32_t Port = 10000;
  bool Configure = false;
  std::string Password;
  std::string ModAddress;
  std::string ModType;
  std::string ModSubnet;
  std::string ModGateway;
  std::string ModDNS;
  int32_t ModHTTPPort = 80;
  bool ModUseHTTPS = false;
  int32_t ModHTTPSPort = 443;
  int32_t ModPCPort = 0;
  bool ModDHCP = true;
  bool ModEnableService = false;
  int32_t ModPollingTime = 5;
  std::string ModSystemInfo;
  std::string ModSiteName;
  std::string ModMacAddress;
  std::string ModSoftwareVersion;
  std::string ModLanguage;
  bool CameraPIRData = false;
  int32_t TimeOut = 60;
};

class TNXDetectHalvionDevice : public TNXStreamMessage {
  NX_CLASS(TNXDetectHalvionDevice, TNXStreamMessage)
};

class TNXNotifyMessage : public TNXCustomMessage {
  NX_CLASS(TNXNotifyMessage, TNXCustomMessage)
};

class TNXNotifyErrorMessage : public TNXNotifyMessage {
  NX_CLASS(TNXNotifyErrorMessage, TNXNotifyMessage)
 public:
  HRESULT ErrorCode = 0;
};

class TNXNotifyTasksPendingMessage : public TNXNotifyMessage {
  NX_CLASS(TNXNotifyTasksPendingMessage, TNXNotifyMessage)
 public:
  TNXMemoryStream TaskList;

  void AssignData(const TPersistent& source) override;
  // After the base part: TaskList's byte count as a 64-bit integer value and its bytes.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

}  // namespace netmsg
