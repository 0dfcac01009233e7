/*
 * Turns the interface chain that getifaddrs allocates into adapter records, or into a plain list
 * of usable IPv4 addresses. An interface can appear in the chain once per address family, so
 * entries are merged by trimmed name into one record. Both public queries free the chain after
 * copying what they need, so no result points into it.
 */
#include "panel/modules/ip/usock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>

#include "foundation/helpers.h"

namespace panel {

namespace {

std::string Ipv4Text(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return {};
  return text;
}

// Finds the record by name or appends one whose MAC text is all zeros until a link-layer entry
// fills it. The reference points into the vector, so it must not be kept across another call,
// which may reallocate.
tAdaptersInfo& AdapterNamed(tAdaptersInfoList& List, const std::string& Name) {
  for (tAdaptersInfo& adapter : List)
    if (adapter.AdapterName == Name) return adapter;
  tAdaptersInfo adapter;
  adapter.AdapterName = Name;
  adapter.Description = Name;
  adapter.MacAddress = MacAddressToText(nullptr, 0);
  List.push_back(std::move(adapter));
  return List.back();
}

}  // namespace

std::string MacAddressToText(const uint8_t* Address, size_t Length) {
  if (Length == 0 || !Address) return "00-00-00-00-00-00";
  std::string text;
  // Longer link-layer addresses are cut to 8 bytes; the bytes 0x0A, 0x1B give "0A-1B".
  const size_t count = std::min<size_t>(Length, 8);
  for (size_t i = 0; i < count; ++i) {
    char part[3];
    std::snprintf(part, sizeof part, "%02X", Address[i]);
    if (i > 0) text += '-';
    text += part;
  }
  return text;
}

int32_t AdaptersInfoFromChain(const ifaddrs* Chain, tAdaptersInfoList& List) {
  List.clear();
  for (const ifaddrs* entry = Chain; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    const std::string name(foundation::TrimBlanks(entry->ifa_name));
    if (name.empty()) continue;
    const sockaddr* address = entry->ifa_addr;
    if (address && address->sa_family == AF_PACKET) {
      tAdaptersInfo& adapter = AdapterNamed(List, name);
      const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
      adapter.Index = link->sll_ifindex;
      // sll_halen may exceed the 8 bytes sll_addr holds, so a length of 20 is clipped to 8 to keep
      // the read inside the array.
      adapter.MacAddress = MacAddressToText(link->sll_addr, std::min<size_t>(link->sll_halen, sizeof link->sll_addr));
    } else if (address && address->sa_family == AF_INET) {
      tAdaptersInfo& adapter = AdapterNamed(List, name);
      if (!adapter.IPAddress.empty()) continue;  // the first address counts
      adapter.IPAddress = Ipv4Text(address);
      // An entry without a netmask leaves this empty, because Ipv4Text answers a null pointer with
      // an empty text.
      adapter.IPMask = Ipv4Text(entry->ifa_netmask);
    }
  }
  // Records with no link-layer entry keep index 0 and come first; the stable sort leaves equal
  // indexes in chain order.
  std::stable_sort(List.begin(), List.end(),
                   [](const tAdaptersInfo& a, const tAdaptersInfo& b) { return a.Index < b.Index; });
  return List.empty() ? kAdaptersNoData : kAdaptersNoError;
}

int32_t GetAdaptersInfoList(tAdaptersInfoList& List) {
  List.clear();
  ifaddrs* chain = nullptr;
  if (getifaddrs(&chain) != 0) return kAdaptersNotSupported;
  const int32_t result = AdaptersInfoFromChain(chain, List);
  freeifaddrs(chain);
  return result;
}

std::vector<std::string> LocalLANAddresses() {
  std::vector<std::string> addresses;
  ifaddrs* chain = nullptr;
  if (getifaddrs(&chain) != 0) return addresses;
  for (const ifaddrs* entry = chain; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const std::string text = Ipv4Text(entry->ifa_addr);
    if (!text.empty()) addresses.push_back(text);
  }
  freeifaddrs(chain);
  return addresses;
}

}  // namespace panel
