// Local network adapters: the list, Detect through an installed source, the first
// Ethernet MAC address, and the system source's reading of a sysfs tree.
#include "netmsg/local_adapters.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace netmsg {
namespace local_adapters_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Builds a record as a source would hand it over. The description gets two blanks on both sides,
// so that Detect's trimming has something to remove.
TNXAdapterRecord Record(uint32_t index, std::string name, uint32_t type, Bytes mac) {
  TNXAdapterRecord r;
  r.Index = index;
  r.AdapterName = std::move(name);
  r.Description = "  adapter " + std::to_string(index) + "  ";
  r.Type = type;
  r.AddressLength = static_cast<uint32_t>(mac.size());
  // Copies without a bound: mac must fit the record's 8 address bytes. The callers here pass none
  // or six, and the longer length of the Detect test is set by hand afterwards.
  std::copy(mac.begin(), mac.end(), r.Address.begin());
  return r;
}

// Stands in for the system's adapters. It appends to the caller's vector and keeps its own
// records, so repeated calls give the same list again. With ok false it returns before touching
// the vector.
struct FakeSource : INXAdapterSource {
  bool ok = true;
  std::vector<TNXAdapterRecord> records;
  bool GetAdapters(std::vector<TNXAdapterRecord>& adapters) override {
    if (!ok) return false;
    adapters.insert(adapters.end(), records.begin(), records.end());
    return true;
  }
};

// Installs a source for one test and puts the previous one back.
class AdapterSourceTest : public ::testing::Test {
 protected:
  // The installed source and fake_ are the same object, so a test may change the records after
  // this and the next query sees them.
  void SetUp() override { previous_ = SetLocalAdapterSource(fake_); }
  // The source is process-wide. Without this step the tests that run later would still get the
  // fake records.
  void TearDown() override { SetLocalAdapterSource(previous_); }
  // The framework builds a new fixture for each test, so the records start empty and ok starts
  // true.
  std::shared_ptr<FakeSource> fake_ = std::make_shared<FakeSource>();

 private:
  std::shared_ptr<INXAdapterSource> previous_;
};

TEST_F(AdapterSourceTest, FirstEthernetMacAddress) {
  struct Case {
    const char* what;
    std::vector<TNXAdapterRecord> records;
    bool ok;
    Bytes expected;
  };
  // The first byte tells the addresses apart, so a failure shows which adapter was picked.
  const Bytes wifi = {0x10, 0, 0, 0, 0, 1};
  const Bytes eth1 = {0x20, 0, 0, 0, 0, 2};
  const Bytes eth2 = {0x30, 0, 0, 0, 0, 3};
  // The first case has the Ethernet adapter second, so taking the first record would fail, and a
  // second Ethernet one shows that order decides. A virtual adapter does not count, even with a
  // full address. In the failing case the record is never delivered, and the answer is empty as
  // for a PC without adapters.
  const Case cases[] = {
      {"Wi-Fi before Ethernet", {Record(1, "wlan0", kAdapterTypeWireless, wifi),
                                 Record(2, "eth0", kAdapterTypeEthernet, eth1),
                                 Record(3, "eth1", kAdapterTypeEthernet, eth2)}, true, eth1},
      {"no Ethernet", {Record(1, "lo", kAdapterTypeLoopback, {}),
                       Record(2, "wlan0", kAdapterTypeWireless, wifi),
                       Record(3, "veth0", kAdapterTypeVirtual, eth2)}, true, {}},
      {"no adapters", {}, true, {}},
      {"system failure", {Record(2, "eth0", kAdapterTypeEthernet, eth1)}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_->records = c.records;
    fake_->ok = c.ok;
    EXPECT_EQ(GetFirstEthernetMacAddress(), c.expected);
  }
}

TEST_F(AdapterSourceTest, DetectAppendsAndFillsAdapters) {
  // Name and description both carry outer blanks, and six of the 8 address bytes are in use.
  TNXAdapterRecord eth = Record(7, "  eth0 ", kAdapterTypeEthernet, {1, 2, 3, 4, 5, 6});
  eth.DhcpEnabled = 1;
  // 300 letters exceed what a record name may hold; the result is checked against kMaxNameLength
  // below.
  TNXAdapterRecord odd = Record(9, std::string(300, 'n'), kAdapterTypeOther, {});
  odd.AddressLength = 12;  // more than a record holds: cut to its 8 bytes
  odd.Address = {1, 2, 3, 4, 5, 6, 7, 8};
  fake_->records = {eth, odd};

  TNXNetworkAdapterList list;
  // The result is 0 here and also when the source fails further down, so it does not tell the two
  // apart. Count does.
  EXPECT_EQ(list.Detect(), 0);
  ASSERT_EQ(list.Count(), 2);
  const TNXNetworkAdapter& a = *list.Items(0);
  EXPECT_EQ(a.Index, 7u);
  EXPECT_EQ(a.Name, "eth0");
  EXPECT_EQ(a.Description, "adapter 7");
  // The blanks inside the text stay, only the outer ones go: "  adapter 7  " becomes "adapter 7".
  EXPECT_EQ(a.MacAddress, (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(a.AdapterType, kAdapterTypeEthernet);
  EXPECT_TRUE(a.DHCPEnabled);
  EXPECT_EQ(list.Items(1)->Name.size(), TNXAdapterRecord::kMaxNameLength);
  EXPECT_EQ(list.Items(1)->MacAddress.size(), 8u);
  EXPECT_FALSE(list.Items(1)->DHCPEnabled);

  // Detect does not clear the list first; a failing system adds nothing.
  EXPECT_EQ(list.Detect(), 0);
  // The same two adapters are added again, 2 + 2 = 4. A caller who wants a fresh list must start
  // from an empty one.
  EXPECT_EQ(list.Count(), 4);
  fake_->ok = false;
  EXPECT_EQ(list.Detect(), 0);
  EXPECT_EQ(list.Count(), 4);
}

TEST(NetworkAdapterList, ItemsAndOwnership) {
  TNXNetworkAdapterList list;
  auto first = std::make_unique<TNXNetworkAdapter>();
  // The list takes ownership on Add, so the plain pointer is kept for the lookups that follow.
  TNXNetworkAdapter* a = first.get();
  EXPECT_EQ(list.Add(std::move(first)), 0);
  auto second = std::make_unique<TNXNetworkAdapter>();
  TNXNetworkAdapter* b = second.get();
  // Inserting at 0 moves the first adapter to index 1.
  list.Insert(0, std::move(second));
  EXPECT_EQ(list.IndexOf(a), 1);
  EXPECT_EQ(list.IndexOf(b), 0);
  // Reading outside the range gives null, while Insert at 5 into a list of two throws.
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(list.Count()), nullptr);
  EXPECT_THROW(list.Insert(5, std::make_unique<TNXNetworkAdapter>()), foundation::EListError);

  // Index 2 equals Count, so SetItems does not append as an Insert at the end would.
  list.SetItems(2, std::make_unique<TNXNetworkAdapter>());  // ignored
  list.SetItems(-1, std::make_unique<TNXNetworkAdapter>());
  EXPECT_EQ(list.Count(), 2);

  // Extract gives ownership back: b stays valid through taken, which is still used further down. A
  // second Extract finds nothing and gives null.
  std::unique_ptr<TNXNetworkAdapter> taken = list.Extract(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(list.Extract(b), nullptr);
  // With b gone, a has moved down to index 0, and that is what Remove returns. The repeated call
  // gives -1.
  EXPECT_EQ(list.Remove(a), 0);
  EXPECT_EQ(list.Remove(a), -1);
  EXPECT_EQ(list.Count(), 0);

  TNXNetworkAdapter other;
  // Copying is refused for a single adapter as well as for a list of them.
  EXPECT_THROW(taken->Assign(other), foundation::EAssignError);
  TNXNetworkAdapterList otherList;
  EXPECT_THROW(list.Assign(otherList), foundation::EAssignError);
}

// A sysfs tree in a temporary folder: class/net entries linking into devices/.
class SysfsTree {
 public:
  SysfsTree() {
    // Process id and test name keep runs side by side out of each other's folders.
    root_ = fs::path(::testing::TempDir()) /
            ("netmsg_sysfs_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a broken-off run with the same process id may have left; class/net must then
    // exist before Add puts links into it.
    fs::remove_all(root_);
    fs::create_directories(root_ / "class" / "net");
  }
  ~SysfsTree() {
    std::error_code ec;
    // The form with an error code does not throw on a failed removal, which a destructor must not
    // do.
    fs::remove_all(root_, ec);
  }
  // An interface whose device lives under devices/<parent>/net/<name>.
  fs::path Add(const std::string& name, const std::string& parent, int type) {
    const fs::path device = root_ / "devices" / parent / "net" / name;
    fs::create_directories(device);
    // The temporary file object closes at the end of the statement, so the number is on disk
    // before a source reads it.
    std::ofstream(device / "type") << type << "\n";
    // The link is relative to class/net: for lo under virtual it reads
    // ../../devices/virtual/net/lo. The parent folder can so be found by following it.
    fs::create_directory_symlink(fs::relative(device, root_ / "class" / "net"),
                                 root_ / "class" / "net" / name);
    return device;
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

TEST(SystemAdapterSource, TypesFromSysfs) {
  SysfsTree tree;
  // The three adapters under pci0000:00 have the same type number, 1. What tells Wi-Fi from
  // Ethernet is a folder named wireless or phy80211 in the device.
  const fs::path eth = tree.Add("eth0", "pci0000:00/0000:00:03.0", 1);
  fs::create_directories(tree.Root() / "bus" / "pci" / "drivers" / "e1000e");
  fs::create_directories(eth / "device");
  // The description comes from the last part of this link's target, here e1000e.
  fs::create_directory_symlink(tree.Root() / "bus" / "pci" / "drivers" / "e1000e", eth / "device" / "driver");
  const fs::path wlan = tree.Add("wlan0", "pci0000:00/0000:00:14.3", 1);
  fs::create_directory(wlan / "wireless");
  const fs::path phy = tree.Add("wlp2s0", "pci0000:00/0000:02:00.0", 1);
  fs::create_directory(phy / "phy80211");
  // Type 1 again, but under virtual, which makes it a virtual adapter. lo and ppp0 lie there too
  // and still come out as loopback and PPP, by their type numbers 772 and 512.
  tree.Add("veth12", "virtual", 1);
  tree.Add("lo", "virtual", 772);
  tree.Add("ppp0", "virtual", 512);
  tree.Add("can0", "platform/can", 280);

  TNXSystemAdapterSource source(tree.Root().string());
  struct Case {
    const char* name;
    bool loopbackFlag;
    uint32_t type;
  };
  // "anything" is not in the tree, so its loopback flag alone decides. A name without an entry,
  // and one that leads out of class/net, both end as Other.
  const Case cases[] = {
      {"eth0", false, kAdapterTypeEthernet},  {"wlan0", false, kAdapterTypeWireless},
      {"wlp2s0", false, kAdapterTypeWireless}, {"veth12", false, kAdapterTypeVirtual},
      {"lo", false, kAdapterTypeLoopback},     {"anything", true, kAdapterTypeLoopback},
      {"ppp0", false, kAdapterTypePPP},        {"can0", false, kAdapterTypeOther},
      {"missing0", false, kAdapterTypeOther},  {"../eth0", false, kAdapterTypeOther},
  };
  for (const Case& c : cases) EXPECT_EQ(source.AdapterType(c.name, c.loopbackFlag), c.type) << c.name;
  EXPECT_EQ(source.AdapterDescription("eth0"), "e1000e");
  // Without a driver link the interface name serves as the description.
  EXPECT_EQ(source.AdapterDescription("veth12"), "veth12");
}

// Reads the real machine, so it checks rules that hold for whatever adapters it has. With an empty
// list just the success of the call is tested.
TEST(SystemAdapterSource, ListsThisMachine) {
  TNXSystemAdapterSource source;
  std::vector<TNXAdapterRecord> records;
  ASSERT_TRUE(source.GetAdapters(records));
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].AdapterName);
    EXPECT_FALSE(records[i].AdapterName.empty());
    EXPECT_LE(records[i].AddressLength, TNXAdapterRecord::kMaxAddressLength);
    if (i > 0) {
      // The list is sorted by index; equal neighbours are allowed.
      EXPECT_LE(records[i - 1].Index, records[i].Index);
    }
    if (records[i].AdapterName == "lo") {
      EXPECT_EQ(records[i].Type, kAdapterTypeLoopback);
    }
  }
}

}  // namespace local_adapters_test
}  // namespace netmsg
