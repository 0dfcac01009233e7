// How an account's panel is reached, kept outside the panel description: the stored list of
// connect messages, the retry and time-out sets of the networks, the compatibility ids
// exchanged with the panel and a stored connect message of one link type. Each is a class
// of the persistent stream, registered by name (RegisterSiteInfoClasses) so that a stored
// list re-creates its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"
#include "netmsg/persistent_list.h"
#include "netmsg/published_properties.h"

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

// TConnectionOptions: a set of these bits; all four is the default (15).
enum TConnectionOption : uint8_t {
  co_AutoShowOptionWindow = 1 << 0,
  co_AutoReadProgramming = 1 << 1,
  co_AutoReadEvents = 1 << 2,
  co_AutoReadMonitoring = 1 << 3,
};
using TConnectionOptions = uint8_t;
inline constexpr TConnectionOptions kAllConnectionOptions =
    co_AutoShowOptionWindow | co_AutoReadProgramming | co_AutoReadEvents | co_AutoReadMonitoring;

// The options as the stream carries them: a set by member names, bit n = member n.
enum class TConnectionOptionMember : uint8_t {
  co_AutoShowOptionWindow,
  co_AutoReadProgramming,
  co_AutoReadEvents,
  co_AutoReadMonitoring,
};
using TConnectionOptionSet = netmsg::TNXSet<TConnectionOptionMember, uint8_t>;

enum class TNetworkParamType : uint8_t { nptLAN, nptWAN, nptCustom };

}  // namespace comm

namespace netmsg {
NX_ENUM_NAMES(comm::TConnectionType, "ctNone", "ctSerial", "ctIPSocket", "ctDNS", "ctModem", "ctGPRSStatic",
              "ctGPRSPrivate", "ctAutomaticGPRSCallBack");
NX_ENUM_NAMES(comm::TConnectionOptionMember, "co_AutoShowOptionWindow", "co_AutoReadProgramming", "co_AutoReadEvents",
              "co_AutoReadMonitoring");
NX_ENUM_NAMES(comm::TNetworkParamType, "nptLAN", "nptWAN", "nptCustom");
}  // namespace netmsg

namespace comm {

// Registers the classes of the stored connection parameters (and the module parameters) by
// name; run at start-up, before a stored list is read. Safe to run again.
void RegisterSiteInfoClasses();

// The declared item type of a connect-message list; the items are the connect messages.
class TConnectionParam : public netmsg::TNXCustomMessage {
  NX_CLASS(TConnectionParam, netmsg::TNXCustomMessage)
};

// An owning list of connect messages with the chosen link type and options.
class TConnectionParamList : public netmsg::TPersistentObjectList {
  NX_CLASS(TConnectionParamList, netmsg::TPersistentObjectList)
 public:
  TConnectionType SelectedConnectionType = TConnectionType::ctNone;
  TConnectionOptionSet ConnectionOptions = TConnectionOptionSet::FromBits(kAllConnectionOptions);

  int Add(std::unique_ptr<netmsg::TNXCustomMessage> Item);
  netmsg::TNXCustomMessage* Items(int Index) const;

  // From another list: emptied, the type and options copied, then a copy of each item of a
  // registered class, in order (an item of a class not registered is left out).
  void Assign(const netmsg::TPersistent& Source) override;

  // At the stream's position: the signature, the list object (class name, its properties,
  // end mark), the class name again, the item count, then per item its class name and its
  // own object part.
  void SaveToStream(foundation::TStream& Stream) const;
  // The same form from Start (negative: 0). The items are replaced only when the second
  // class name is this list's. The read ends, keeping the items read so far, at an item
  // that does not begin with a class name or whose class is no registered message.
  void LoadFromStream(foundation::TStream& Stream, int64_t Start);
};

// One set of retry and time-out values.
class TNetworkParams : public netmsg::TPSPersistent {
  NX_CLASS(TNetworkParams, netmsg::TPSPersistent)
 public:
  std::string ParamLabel;   // short name shown in lists
  std::string Description;  // long name
  TNetworkParamType ParamType = TNetworkParamType::nptLAN;
  int32_t RetryTimeOut = 0;  // seconds
  int32_t RetryCount = 0;
  bool IncrementalRetry = false;
  int32_t WaitPushTimeOut = 0;  // seconds
  int32_t SessionTimeOut = 0;   // milliseconds
};

// The sets of the networks; NetworkParamIndex chooses the one applied (outside the list:
// none, and the panel description's own retry time-out applies).
class TNetworkParamList : public netmsg::TPersistentObjectList {
  NX_CLASS(TNetworkParamList, netmsg::TPersistentObjectList)
 public:
  int32_t NetworkParamIndex = -1;

  int Add(const std::string& ParamLabel, const std::string& Description, TNetworkParamType ParamType,
          int32_t RetryTimeOut, int32_t RetryCount, bool IncrementalRetry, int32_t WaitPushTimeOut,
          int32_t SessionTimeOut);
  int Add(std::unique_ptr<TNetworkParams> Item);
  TNetworkParams* Items(int Index) const;
  // The first set of that type, or -1 / null.
  int IndexOf(TNetworkParamType ParamType) const;
  int IndexOf(const TNetworkParams* Item) const { return TPersistentObjectList::IndexOf(Item); }
  TNetworkParams* GetItemFromType(TNetworkParamType ParamType) const;
  // The set NetworkParamIndex chooses, or null.
  TNetworkParams* Selected() const { return Items(NetworkParamIndex); }

  // Null: nothing; else the list emptied and a copy of every source set appended, the
  // selected index kept.
  void CopyFrom(const TNetworkParamList* Source);
  // From another list: the same, the selected index taken from the source. Itself: nothing.
  void Assign(const netmsg::TPersistent& Source) override;

  // The list form of TConnectionParamList at the stream's position, with NetworkParamIndex
  // as the list's property.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
};

// The compatibility ids exchanged with the panel.
class TNXCompatibilityInfo : public netmsg::TNXCustomMessage {
  NX_CLASS(TNXCompatibilityInfo, netmsg::TNXCustomMessage)
 public:
  uint16_t PCCompatibilityID = 0;
  uint16_t PCRadicalCompatibilityID = 0;
  uint16_t PanelCompatibilityID = 0;
  uint16_t PanelRadicalCompatibilityID = 0;

  // The four ids as 16-bit little-endian values, stopping at the first write that does not
  // complete; false then.
  bool SavetoStreamEx(foundation::TStream& Stream) const;
  // Up to four such values, stopping at the first incomplete read; a stored 0 keeps the id
  // already held.
  void LoadFromStreamEx(foundation::TStream& Stream);
};

// A stored connect message of one link type.
class TConnectionProfile : public netmsg::TPSPersistent {
  NX_CLASS(TConnectionProfile, netmsg::TPSPersistent)
 public:
  TConnectionType ConnectionType = TConnectionType::ctNone;
  mutable uint32_t ConnectionDataSize = 0;  // set to the data's size when saved
  netmsg::TNXMemoryStream ConnectionData;

  void AssignData(const netmsg::TPersistent& Source) override;
  // At the stream's position: the signature, the object part, the class name again, then the
  // data's bytes.
  void SaveToStream(foundation::TStream& Stream) const override;
  // The same form from position 0. The data is taken only after a matching second class
  // name and only when ConnectionDataSize bytes remain; it then holds exactly those bytes.
  void LoadFromStream(foundation::TStream& Stream) override;

  // The message stored in the data, rebuilt; false when it cannot be.
  bool GetConnectionParams(std::unique_ptr<netmsg::TNXCustomMessage>& Message) const;
  bool SetConnectionParams(netmsg::TNXCustomMessage* Message);
};

}  // namespace comm
