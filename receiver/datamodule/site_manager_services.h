// What the data module and the site manager hand each other: the site tree's account and
// panel descriptions (TAccount, TPanelInfo) and the site manager's seven events through
// which it asks its owner for accounts and panels, announces new groups and panel events,
// and loads and stores a panel's programming as record-type streams. The monitoring window
// connects the events to the data module while it is open (TSiteManagerCallbacks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ansi_text.h"
#include "foundation/streams.h"
#include "panel/panel_charset.h"
#include "platform/clock.h"
#include "platform/guid.h"

namespace receiver {

class ISiteManager;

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

// TConnectionOptions: a set of these bits; all four is the default (15).
enum TConnectionOption : uint8_t {
  co_AutoShowOptionWindow = 1 << 0,
  co_AutoReadProgramming = 1 << 1,
  co_AutoReadEvents = 1 << 2,
  co_AutoReadMonitoring = 1 << 3,
};
using TConnectionOptions = uint8_t;

// What a panel and a module description have in common.
class TObjectInfo {
 public:
  virtual ~TObjectInfo() = default;
  int32_t ItemNo = 0;
  std::string Name, LabelName, Location, Note;
  foundation::AnsiString SerialNo;  // single-byte text
  uint16_t ProductID = 0;           // 0: not identified
  uint16_t Version = 0, Revision = 0, Build = 0;
  uint16_t BootVersion = 0, BootRevision = 0, BootBuild = 0;
};

// What is known of an account's panel.
class TPanelInfo : public TObjectInfo {
 public:
  platform::Guid Guid;
  int32_t LanguageID = 0;
  uint8_t COMProtocolVersion = 0;  // the version of the panel protocol the panel speaks
  TConnectionOptions ConnectionOptions = co_AutoShowOptionWindow | co_AutoReadProgramming | co_AutoReadEvents |
                                         co_AutoReadMonitoring;
  TConnectionType SelectedConnectionType = TConnectionType::ctNone;
  // The IP socket parameters and the IP module's password (single-byte text).
  std::string IPAddress;
  uint16_t IPPort = 0;
  std::string IPModulePassword;
  // The panel model while one is loaded (not owned): its keypad LCD map and code page.
  panel::IPanelCharset* LinkedObject = nullptr;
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

// A group of the site tree.
struct TAccountGroup {
  platform::Guid Guid;
  std::string Name;
};

// The site manager's events; each raised only when assigned, in the main thread, with the
// site manager as Sender and aResult set to false before the call.
struct TSiteManagerEvents {
  std::function<void(ISiteManager* Sender, TAccountGroup& Group, bool& aResult)> OnNewGroup;
  std::function<void(ISiteManager* Sender, int32_t ItemNo, TAccount* Account, bool& aResult)> OnGetAccount;
  std::function<void(ISiteManager* Sender, TAccount* Account, TPanelInfo* PanelInfo, bool& aResult)> OnGetPanelInfo;
  std::function<void(ISiteManager* Sender, int32_t AccountItemNo, int32_t PanelItemNo, bool ForceRefresh)>
      OnSelectAccount;
  // MS: a serialized event list (comm::TNXEventList).
  std::function<void(ISiteManager* Sender, TAccount* Account, foundation::TStream& MS, bool BufferEvents,
                     bool& aResult)>
      OnNewEvents;
  using TRecordTypeStreamEvent = std::function<void(ISiteManager* Sender, TObjectInfo* Info, foundation::TStream& MS,
                                                    uint32_t RecordType, bool& aResult)>;
  TRecordTypeStreamEvent OnGetRecordTypeStream, OnSetRecordTypeStream;
};

}  // namespace receiver
