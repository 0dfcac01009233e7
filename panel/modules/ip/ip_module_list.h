// The IP modules (communicator and camera modules) a search found: TIPModule holds one
// module's network identity and ports as the texts that arrived; TIPModuleList is the locked,
// streamable list every search fills (LAN discovery, the locating service, the reply text of
// the network library's broadcast message) and that readers look up by serial number.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/streams.h"
#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"

namespace panel {

// Registers TIPModule with the class registry, so that stored lists read back. Safe to call
// again; the list does it when it is made.
void RegisterIPModuleClasses();

class TIPModule : public netmsg::TPSPersistent {
  NX_CLASS(TIPModule, netmsg::TPSPersistent)
 public:
  // Stored in this order (the stream's order); texts as the module or the service sent them.
  std::string MacString;
  std::string NetMaskString;
  std::string DHCPString;
  std::string TypeString;
  std::string IPString;
  std::string SiteNameString;
  std::string SiteIDString;
  std::string VersionString;
  std::string IPPortString;
  std::string WebPortString;
  std::string LanguageString;
  std::string SerialNoString;  // trimmed and upper-case
  std::string HTTPSPortString;
  std::string Zonelabel;
  bool DiscoverOnLAN = false;
  std::string UseHTTPSString;
  std::string LAN_IPString;
  std::string LAN_HTTPPortString;
  std::string LAN_HTTPSPortString;
  std::string WAN_IPString;
  std::string WAN_HTTPPortString;
  std::string WAN_HTTPSPortString;
  bool RegisteredToHLC = false;
  std::string NetworkInterfaceIpAddress;

  // From another TIPModule: the 24 stored properties. Any other source: the inherited
  // assignment.
  void Assign(const netmsg::TPersistent& source) override;
  // The description of the local adapter whose address is NetworkInterfaceIpAddress; empty
  // when that is empty, when the adapters cannot be listed or when none has the address.
  // Published read-only, never stored.
  std::string GetNetworkInterfaceDescription() const;
  // One line per field: a fixed caption and the value, each line ended by "\r\n".
  std::string GetPropertyValues() const;
};

class TIPModuleList : public netmsg::TPersistentObjectList {
  NX_CLASS(TIPModuleList, netmsg::TPersistentObjectList)
 public:
  TIPModuleList();
  ~TIPModuleList() override;

  // The list operations, each under the list's lock.
  int Add(std::unique_ptr<TIPModule> item);
  void Insert(int index, std::unique_ptr<TIPModule> item);
  std::unique_ptr<TIPModule> Extract(TIPModule* item);
  void Delete(int index);
  int Remove(TIPModule* item);
  int IndexOf(const TIPModule* item) const;
  TIPModule* First() const;
  TIPModule* Last() const;
  // nullptr outside 0..Count-1.
  TIPModule* GetItems(int index) const;
  // Replaces (and frees) the item at `index`; nothing outside 0..Count-1.
  void SetItems(int index, std::unique_ptr<TIPModule> item);
  int Count() const;
  void Clear() override;

  // From another TIPModuleList: a copy of every item, of the item's own class. Any other
  // source: the inherited assignment.
  void Assign(const netmsg::TPersistent& source) override;

  // "TPF0", the item count, then per item its class name and its object part.
  void SaveToStream(foundation::TStream& stream) const;
  // From position 0. Another signature raises the reader's error and leaves the list as it
  // was; otherwise the list is cleared and filled. A count larger than the bytes left, or an
  // item of a class that is no registered TIPModule, ends the load with the reader's error
  // (netmsg::EReadError); the items read before stay.
  void LoadFromStream(foundation::TStream& stream);
  // Through a temporary file renamed into place (a failed save keeps the old file); raises
  // foundation::EStreamError when the file cannot be written or read.
  void SaveToFile(const std::string& fileName) const;
  void LoadFromFile(const std::string& fileName);

  // Reads one discovery reply (its first line) into the list; see the parser in the .cpp.
  // ClearModuleList empties the list first. While the list holds MaxCount modules (0: no
  // limit), no further module is made.
  void Parse(const std::string& text, bool ClearModuleList);
  int MaxCount = 0;

  // The first item whose serial number, trimmed and upper-cased, is SerialNo trimmed and
  // upper-cased; nullptr when none. Holds the lock for the whole walk.
  TIPModule* GetIPModule(const std::string& SerialNo) const;
  // Clears IPAddress, WebPort and DiscoverOnLAN, then finds the module as GetIPModule does.
  // Found: its index, with the outputs filled (WebPort 0 when WebPortString is no number).
  // Not found: -1, NetworkInterfaceIpAddress and MacAdress untouched.
  int GetIPAddress(const std::string& SerialNo, std::string& NetworkInterfaceIpAddress, std::string& IPAddress,
                   int& WebPort, bool& DiscoverOnLAN, std::string& MacAdress) const;
  // True when an item's MacString equals Mac, letter case ignored.
  bool IsMacListed(const std::string& Mac) const;

 private:
  mutable std::recursive_mutex FLock;  // guards the items
};

}  // namespace panel
