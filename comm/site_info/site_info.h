// What the communication engine reads of an account and its panel: the account record
// (TAccount), the panel information it carries (TPanelInfo) with its connection settings,
// network timing parameters and module lists. The site manager and the data module fill
// them; the engine's links and the communication manager read them on the main thread.
// One definition for the whole program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/integer_list.h"
#include "monitoring/model/module_status.h"
#include "netmsg/channel_messages.h"
#include "panel/module_info.h"
#include "platform/clock.h"
#include "platform/guid.h"

namespace panel {
class THalvion_Panel;
}

namespace comm {

// How the site manager reaches a panel.
enum class TConnectionType : uint8_t {
  ctNone = 0,
  ctSerial = 1,
  ctIPSocket = 2,
  ctDNS = 3,
  ctModem = 4,
  ctGPRSStatic = 5,
  ctGPRSPrivate = 6,
  ctAutomaticGPRSCallBack = 7,
};

// What a progress window message carries in wParam.
enum class TProgressWindowDataType : uint8_t { pwdt_NXDataType, pwdt_JobID };

// TConnectionOptions: a set of these bits; all four is the default (15).
enum TConnectionOption : uint8_t {
  co_AutoShowOptionWindow = 1 << 0,
  co_AutoReadProgramming = 1 << 1,
  co_AutoReadEvents = 1 << 2,
  co_AutoReadMonitoring = 1 << 3,
};
using TConnectionOptions = uint8_t;

enum class TNetworkParamType : uint8_t { nptLAN, nptWAN };

// The message timing of one kind of network.
class TNetworkParams {
 public:
  TNetworkParamType ParamType = TNetworkParamType::nptLAN;
  uint32_t RetryTimeOut = 0;    // seconds
  uint32_t WaitPushTimeOut = 0;  // seconds
  uint32_t RetryCount = 0;
  bool IncrementalRetry = false;
};

// Owns its entries.
class TNetworkParamList {
 public:
  int Add(std::unique_ptr<TNetworkParams> Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside the list.
  TNetworkParams* GetItems(int Index) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TNetworkParams>> FItems;
};

// The stored module descriptions of an account; owns its entries.
class TModuleInfoList {
 public:
  int Add(std::unique_ptr<panel::TModuleInfo> Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  panel::TModuleInfo* GetItems(int Index) const;
  void Clear() { FItems.clear(); }
  // The module with that serial number (compared byte for byte), or null.
  panel::TModuleInfo* GetModuleInfo(const std::string& SerialNo) const;

 private:
  std::vector<std::unique_ptr<panel::TModuleInfo>> FItems;
};

struct TAccount;

// What is known of an account's panel.
class TPanelInfo : public panel::TObjectInfo {
 public:
  TAccount* Owner = nullptr;  // the account; not owned
  // The panel model while one is loaded (not owned: the site of the session owns it).
  panel::THalvion_Panel* LinkedObject = nullptr;
  int32_t LanguageID = 0;
  uint8_t LCDCharSet = 0;
  uint8_t FCOMProtocolVersion = 0;  // the version of the panel protocol the panel speaks
  bool MonitoringEnabled = false;
  TConnectionOptions ConnectionOptions = co_AutoShowOptionWindow | co_AutoReadProgramming | co_AutoReadEvents |
                                         co_AutoReadMonitoring;
  TConnectionType SelectedConnectionType = TConnectionType::ctNone;
  int32_t SystemConnectionOption = 0;
  uint32_t RetryTimeout = 0;  // ms
  TNetworkParamList NetworkParamList;
  int32_t NetworkParamIndex = 0;
  netmsg::TNXChannel_ModemConnectMessage ConnectModemParams;
  // The IP socket parameters and the IP module's password (single-byte text).
  std::string IPAddress;
  uint16_t IPPort = 0;
  std::string IPModulePassword;
  monitoring::TModuleStatusList ModuleStatusList;
  TModuleInfoList ModuleInfoList;
  foundation::TIntegerList ModuleSupportedList;  // product codes of the modules the panel takes
  uint32_t DisconnectJobID = 0;
  uint32_t ChangedBlockCounterJobID = 0;
  uint32_t SessionID = 0;
  bool EnableRetrieveMissingEvents = false;
  bool FAutomaticMode = false;
  uint32_t FAutomaticOpJobID = 0;
  TProgressWindowDataType FProgressWindowDataType = TProgressWindowDataType::pwdt_NXDataType;
  foundation::TIntegerList FLastEventID;
  platform::Guid FHeartBeatMsgGuid;
};

// One account of the site tree.
struct TAccount {
  int32_t ItemNo = 0;
  int32_t AccountID = 0;
  platform::Guid AccountGuid;
  std::string Name, AccountNumber;
  int32_t Status = 0;
  platform::Guid GroupGUID;
  std::string Note;
  int32_t Deleted = 0;
  platform::DateTime TimeStamp = 0;
  int32_t OperatorID = 0;
  int32_t LockStatus = 0;
  std::string Lockinfo;
  int32_t LockPollingTime = 0;
  std::string Password1, Password2;
  TPanelInfo* PanelInfo = nullptr;  // not owned
};

}  // namespace comm
