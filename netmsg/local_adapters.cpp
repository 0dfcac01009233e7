/*
 * Lists the computer's network adapters and picks the MAC address of the first Ethernet one.
 * Detect asks the current source for plain records and turns each into an owned TNXNetworkAdapter;
 * the source is the one installed in a process-wide slot or, when that is empty, a new system
 * source. The system source takes interfaces and addresses from getifaddrs and works out their
 * type and description from sysfs. The slot is guarded by a mutex, while the lists themselves have
 * no lock.
 */
#include "netmsg/local_adapters.h"

#include "foundation/errors.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace netmsg {

// No NX_PROP here: neither class publishes a property.
NX_DEFINE_CLASS(TNXNetworkAdapter)
NX_DEFINE_CLASS(TNXNetworkAdapterList)

namespace {

namespace fs = std::filesystem;

// Linux's hardware type numbers, as an interface's sysfs "type" file shows them.
constexpr int kArphrdEther = 1;
constexpr int kArphrdPPP = 512;
constexpr int kArphrdLoopback = 772;

struct SourceSlot {
  std::mutex lock;  // guards source
  std::shared_ptr<INXAdapterSource> source;  // nullptr: the system's
};

// A function-local static is built on first use, so a source can be installed even while other
// static objects are still being constructed.
SourceSlot& Slot() {
  static SourceSlot slot;
  return slot;
}

std::shared_ptr<INXAdapterSource> CurrentSource() {
  SourceSlot& slot = Slot();
  {
    // The shared pointer is copied under the lock. The caller then holds its own reference, and a
    // source replaced in the middle of a Detect lives until that Detect is done with it.
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.source) return slot.source;
  }
  return std::make_shared<TNXSystemAdapterSource>();
}

// Blanks and control characters off both ends.
std::string Trimmed(std::string_view text) {
  // The half-open range first..last shrinks from both ends: "  eth0" and a line feed end as 2..6,
  // "eth0". Text of blanks only ends with first equal to last and gives an empty string. The
  // unsigned comparison keeps bytes from 0x80 up, as in UTF-8 text.
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

// False when the file is missing or does not start with a number; value is to be used only after
// true.
bool ReadInt(const fs::path& path, int& value) {
  std::ifstream in(path);
  return static_cast<bool>(in >> value);
}

[[noreturn]] void ThrowCannotAssign(const TPersistent& source, const TPersistent& target) {
  throw foundation::EAssignError("Cannot assign a " + source.ClassName() + " to a " +
                                 target.ClassName());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// System source

TNXSystemAdapterSource::TNXSystemAdapterSource(std::string sysfsRoot)
    : sysfsRoot_(std::move(sysfsRoot)) {}

// The tests run from the special to the general: only an interface that is not loopback, PPP,
// wireless or virtual is left as Ethernet. The error_code overloads turn file system failures into
// a type code instead of an exception.
uint32_t TNXSystemAdapterSource::AdapterType(const std::string& name, bool loopback) const {
  if (loopback) return kAdapterTypeLoopback;
  std::error_code ec;
  const fs::path entry = fs::path(sysfsRoot_) / "class" / "net" / name;
  // A slash in the name would lead the path to another place than one entry of class/net.
  if (name.empty() || name.find('/') != std::string::npos || !fs::exists(entry, ec))
    return kAdapterTypeOther;
  int hwType = 0;
  if (!ReadInt(entry / "type", hwType)) return kAdapterTypeOther;
  if (hwType == kArphrdLoopback) return kAdapterTypeLoopback;
  if (hwType == kArphrdPPP) return kAdapterTypePPP;
  // Wireless, bridge and tunnel interfaces can report the Ethernet hardware type too, so the
  // number alone does not settle it and the checks below go on.
  if (hwType != kArphrdEther) return kAdapterTypeOther;
  if (fs::exists(entry / "wireless", ec) || fs::exists(entry / "phy80211", ec))
    return kAdapterTypeWireless;
  // Bridges, tunnels, container pairs and the like live under devices/virtual.
  const fs::path device = fs::canonical(entry, ec);
  if (ec) return kAdapterTypeOther;
  // The entry in class/net is normally a symbolic link, hence the canonical path above. The root
  // is resolved in the same way, so that links within sysfsRoot_ do not spoil the comparison; the
  // weak form also accepts a directory that does not exist.
  const fs::path virtualRoot = fs::weakly_canonical(fs::path(sysfsRoot_) / "devices" / "virtual", ec);
  if (ec) return kAdapterTypeOther;
  const std::string d = device.string();
  // The closing slash makes the prefix end at a directory name: /sys/devices/virtual/net/br0
  // matches, /sys/devices/virtual2/x does not.
  const std::string v = virtualRoot.string() + "/";
  if (d.compare(0, v.size(), v) == 0) return kAdapterTypeVirtual;
  return kAdapterTypeEthernet;
}

std::string TNXSystemAdapterSource::AdapterDescription(const std::string& name) const {
  std::error_code ec;
  const fs::path driver = fs::path(sysfsRoot_) / "class" / "net" / name / "device" / "driver";
  // The link's last component is the driver's name: a target ending in drivers/e1000e gives
  // "e1000e". Without a link ec is set and the interface name serves.
  const fs::path target = fs::read_symlink(driver, ec);
  if (!ec && !target.filename().empty()) return target.filename().string();
  return name;
}

bool TNXSystemAdapterSource::GetAdapters(std::vector<TNXAdapterRecord>& adapters) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  // Records are gathered apart, so the sort below leaves alone what the caller's vector already
  // held.
  std::vector<TNXAdapterRecord> found;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // ifa_addr can be null for an interface without an address. Only AF_PACKET entries carry the
    // link-layer address and may be read as sockaddr_ll.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    const std::string name = a->ifa_name;
    if (std::any_of(found.begin(), found.end(),
                    [&](const TNXAdapterRecord& r) { return r.AdapterName == name; }))
      continue;
    TNXAdapterRecord r;
    r.Index = static_cast<uint32_t>(link->sll_ifindex);
    r.AdapterName = name;
    r.Description = AdapterDescription(name);
    // The length is cut to the 8 bytes that Address holds before the copy: a reported length of 20
    // copies 8.
    r.AddressLength = std::min<uint32_t>(link->sll_halen, TNXAdapterRecord::kMaxAddressLength);
    std::copy(link->sll_addr, link->sll_addr + r.AddressLength, r.Address.begin());
    r.Type = AdapterType(name, (a->ifa_flags & IFF_LOOPBACK) != 0);
    found.push_back(std::move(r));
  }
  // The entries and link point into this list, so it is freed only once the records have their own
  // copies.
  freeifaddrs(list);
  std::stable_sort(found.begin(), found.end(),
                   [](const TNXAdapterRecord& x, const TNXAdapterRecord& y) { return x.Index < y.Index; });
  adapters.insert(adapters.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  return true;
}

std::shared_ptr<INXAdapterSource> SetLocalAdapterSource(std::shared_ptr<INXAdapterSource> source) {
  SourceSlot& slot = Slot();
  std::lock_guard<std::mutex> guard(slot.lock);
  // After the swap, source holds the previous one. It goes to the caller, so it is not destroyed
  // here under the lock.
  std::swap(slot.source, source);
  return source;
}

// ---------------------------------------------------------------------------------------
// Adapter and list

void TNXNetworkAdapter::AssignAdapter(const TNXAdapterRecord* PAdapter) {
  if (!PAdapter) return;
  Index = PAdapter->Index;
  // The name is cut to its limit first and trimmed afterwards, so blanks at the cut go as well.
  Name = Trimmed(std::string_view(PAdapter->AdapterName).substr(0, TNXAdapterRecord::kMaxNameLength));
  Description = Trimmed(
      std::string_view(PAdapter->Description).substr(0, TNXAdapterRecord::kMaxDescriptionLength));
  const size_t length = std::min<size_t>(PAdapter->AddressLength, TNXAdapterRecord::kMaxAddressLength);
  MacAddress.assign(PAdapter->Address.begin(), PAdapter->Address.begin() + length);
  AdapterType = PAdapter->Type;
  DHCPEnabled = PAdapter->DhcpEnabled != 0;
}

void TNXNetworkAdapter::Assign(const TPersistent& source) { ThrowCannotAssign(source, *this); }

int TNXNetworkAdapterList::Add(std::unique_ptr<TNXNetworkAdapter> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TNXNetworkAdapterList::Insert(int index, std::unique_ptr<TNXNetworkAdapter> item) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) {
    char text[64];
    std::snprintf(text, sizeof text, "List index out of bounds (%d)", index);
    throw foundation::EListError(text);
  }
  items_.insert(items_.begin() + index, std::move(item));
}

std::unique_ptr<TNXNetworkAdapter> TNXNetworkAdapterList::Extract(TNXNetworkAdapter* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  // Ownership is moved out before the erase, which would otherwise destroy the adapter.
  std::unique_ptr<TNXNetworkAdapter> taken = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return taken;
}

int TNXNetworkAdapterList::Remove(TNXNetworkAdapter* item) {
  const int index = IndexOf(item);
  // The erase destroys the adapter, so the caller's pointer is dangling after any result but -1.
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

// Compares addresses, not contents.
int TNXNetworkAdapterList::IndexOf(const TNXNetworkAdapter* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

TNXNetworkAdapter* TNXNetworkAdapterList::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void TNXNetworkAdapterList::SetItems(int index, std::unique_ptr<TNXNetworkAdapter> item) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)] = std::move(item);
}

void TNXNetworkAdapterList::Assign(const TPersistent& source) { ThrowCannotAssign(source, *this); }

int TNXNetworkAdapterList::Detect() {
  std::vector<TNXAdapterRecord> records;
  try {
    if (!CurrentSource()->GetAdapters(records)) return 0;
  } catch (...) {
    // Exceptions of an installed source end here too; records it had filled in before failing are
    // dropped.
    return 0;  // the system could not list its adapters: nothing is added
  }
  for (const TNXAdapterRecord& r : records) {
    auto adapter = std::make_unique<TNXNetworkAdapter>();
    adapter->AssignAdapter(&r);
    Add(std::move(adapter));
  }
  return 0;
}

std::vector<uint8_t> GetFirstEthernetMacAddress() {
  TNXNetworkAdapterList list;
  list.Detect();
  // The list holds the source's order, which for the system source is by interface index.
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items(i)->AdapterType == kAdapterTypeEthernet) return list.Items(i)->MacAddress;
  return {};
}

}  // namespace netmsg
