// What the data module and the site manager hand each other: the site tree's account and
// panel descriptions (TAccount, TPanelInfo) and the site manager's seven events through
// which it asks its owner for accounts and panels, announces new groups and panel events,
// and loads and stores a panel's programming as record-type streams. The monitoring window
// connects the events to the data module while it is open (TSiteManagerCallbacks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "comm/site_info/site_info.h"
#include "foundation/ansi_text.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "platform/guid.h"

namespace receiver {

class ISiteManager;

// The account records are the communication engine's (one definition for the program).
using comm::TAccount;
using comm::TConnectionOption;
using comm::TConnectionOptions;
using comm::TConnectionType;
using comm::TPanelInfo;
using panel::TObjectInfo;
using comm::co_AutoReadEvents;
using comm::co_AutoReadMonitoring;
using comm::co_AutoReadProgramming;
using comm::co_AutoShowOptionWindow;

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
