// The network adapters of the computer the program runs on, and the MAC address of its
// first Ethernet adapter (which the log-in message uses to identify the PC to a panel).
//
// Adapters are read through an adapter source. The system's source reads getifaddrs and
// /sys/class/net; tests and hosts that must not depend on the machine install their own
// with SetLocalAdapterSource.
#pragma once

#include "netmsg/published_properties.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netmsg {

// Adapter type codes (the values the IP Helper interface of other systems reports).
inline constexpr uint32_t kAdapterTypeOther = 1;
inline constexpr uint32_t kAdapterTypeEthernet = 6;
inline constexpr uint32_t kAdapterTypePPP = 23;
inline constexpr uint32_t kAdapterTypeLoopback = 24;
inline constexpr uint32_t kAdapterTypeVirtual = 53;
inline constexpr uint32_t kAdapterTypeWireless = 71;

// One adapter as the operating system reports it.
struct TNXAdapterRecord {
  static constexpr size_t kMaxAddressLength = 8;
  static constexpr size_t kMaxNameLength = 260;
  static constexpr size_t kMaxDescriptionLength = 132;

  uint32_t Index = 0;
  std::string AdapterName;
  std::string Description;
  std::array<uint8_t, kMaxAddressLength> Address{};
  uint32_t AddressLength = 0;  // bytes of Address in use
  uint32_t Type = kAdapterTypeOther;
  uint32_t DhcpEnabled = 0;
};

// Where the adapter list comes from.
class INXAdapterSource {
 public:
  virtual ~INXAdapterSource() = default;
  // The computer's adapters in the system's order; false when the system cannot tell.
  virtual bool GetAdapters(std::vector<TNXAdapterRecord>& adapters) = 0;
};

// The system's adapters: every interface that getifaddrs lists with a link-layer address,
// in index order. Types come from /sys/class/net under `sysfsRoot`: the loopback, wireless
// interfaces (a "wireless" or "phy80211" entry) and virtual interfaces (under
// devices/virtual) are not Ethernet, and an interface that sysfs does not know is of
// another type. Linux keeps no DHCP flag with an interface: DhcpEnabled stays 0.
class TNXSystemAdapterSource : public INXAdapterSource {
 public:
  explicit TNXSystemAdapterSource(std::string sysfsRoot = "/sys");
  bool GetAdapters(std::vector<TNXAdapterRecord>& adapters) override;

  // The type code of the interface `name` (loopback tells the interface's own flag).
  uint32_t AdapterType(const std::string& name, bool loopback) const;
  // The interface's driver name, or the interface name when it has no driver.
  std::string AdapterDescription(const std::string& name) const;

 private:
  std::string sysfsRoot_;
};

// Installs the source that Detect reads and returns the one it replaces (nullptr when
// that was the system's). nullptr restores the system's source. Safe from any thread.
std::shared_ptr<INXAdapterSource> SetLocalAdapterSource(std::shared_ptr<INXAdapterSource> source);

// One adapter. Neither fields nor streaming are published, and adapters cannot be
// assigned from another object.
class TNXNetworkAdapter : public TPersistent {
  NX_CLASS(TNXNetworkAdapter, TPersistent)
 public:
  uint32_t Index = 0;
  std::string Name;
  std::string Description;
  std::vector<uint8_t> MacAddress;
  uint32_t AdapterType = 0;
  bool DHCPEnabled = false;

  // Fills the adapter from one record of the system (names trimmed, the address cut to
  // its length).
  void AssignAdapter(const TNXAdapterRecord* PAdapter);
  // Raises the assignment error ("Cannot assign a %s to a %s").
  void Assign(const TPersistent& source) override;
};

// An owning list of adapters.
class TNXNetworkAdapterList : public TPersistent {
  NX_CLASS(TNXNetworkAdapterList, TPersistent)
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  int Add(std::unique_ptr<TNXNetworkAdapter> item);
  // foundation::EListError for an index outside 0..Count.
  void Insert(int index, std::unique_ptr<TNXNetworkAdapter> item);
  // Takes the adapter out without freeing it; empty when it is not in the list.
  std::unique_ptr<TNXNetworkAdapter> Extract(TNXNetworkAdapter* item);
  // Takes the adapter out and frees it; its former index, or -1.
  int Remove(TNXNetworkAdapter* item);
  int IndexOf(const TNXNetworkAdapter* item) const;
  // nullptr outside 0..Count-1.
  TNXNetworkAdapter* Items(int index) const;
  // Replaces the adapter at `index`; ignored (and `item` freed) outside 0..Count-1.
  void SetItems(int index, std::unique_ptr<TNXNetworkAdapter> item);
  // Raises the assignment error.
  void Assign(const TPersistent& source) override;

  // Appends the computer's adapters (without clearing the list first). Returns 0 in every
  // case; when the system cannot list them nothing is added.
  int Detect();

 private:
  std::vector<std::unique_ptr<TNXNetworkAdapter>> items_;
};

// The MacAddress of the first Ethernet adapter of a fresh Detect; empty when none.
std::vector<uint8_t> GetFirstEthernetMacAddress();

}  // namespace netmsg
