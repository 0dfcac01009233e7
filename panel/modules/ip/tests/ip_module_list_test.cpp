/*
 * Checks the module list through its stored form, its lookups and its reply parser, plus the text
 * form of MAC addresses. Stored bytes and several replies come from fixture files, and
 * StoredValues and ReplyFields flatten a module into texts so that one comparison covers many
 * fields. The parser cases run from a table, each on a new list that already holds one known
 * module. One test runs lookups against a second thread that keeps changing the list.
 */
#include "panel/modules/ip/ip_module_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/stream_errors.h"
#include "panel/modules/ip/usock.h"
#include "tools/peers/ip_discovery_sim.h"

namespace panel::ip_module_list_test {

// Reads a file below the directory named by HRVS_TEST_DATA. A file that cannot be opened gives an
// empty text, so the comparison in the test fails rather than this function.
std::string Fixture(const std::string& name) {
  const char* root = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(root ? root : "") + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(const foundation::TMemoryStream& stream) { return std::string(stream.View()); }

// Every stored property of a module, in stream order, as texts ("True"/"False" for the flags).
std::vector<std::string> StoredValues(const TIPModule& m) {
  return {m.MacString,          m.NetMaskString,       m.DHCPString,         m.TypeString,
          m.IPString,           m.SiteNameString,      m.SiteIDString,       m.VersionString,
          m.IPPortString,       m.WebPortString,       m.LanguageString,     m.SerialNoString,
          m.HTTPSPortString,    m.Zonelabel,           m.DiscoverOnLAN ? "True" : "False",
          m.UseHTTPSString,     m.LAN_IPString,        m.LAN_HTTPPortString, m.LAN_HTTPSPortString,
          m.WAN_IPString,       m.WAN_HTTPPortString,  m.WAN_HTTPSPortString, m.RegisteredToHLC ? "True" : "False",
          m.NetworkInterfaceIpAddress};
}

// The module of the golden list: property n holds "Pnn", both flags true.
std::unique_ptr<TIPModule> FullModule() {
  auto m = std::make_unique<TIPModule>();
  // The empty places, 15 and 23 in the stored order, are the two flags, so "P15" and "P23" appear
  // in no property. A distinct value in each text shows up any two fields that are swapped.
  std::string* texts[] = {&m->MacString,      &m->NetMaskString,      &m->DHCPString,         &m->TypeString,
                          &m->IPString,       &m->SiteNameString,     &m->SiteIDString,       &m->VersionString,
                          &m->IPPortString,   &m->WebPortString,      &m->LanguageString,     &m->SerialNoString,
                          &m->HTTPSPortString, &m->Zonelabel,         nullptr,                &m->UseHTTPSString,
                          &m->LAN_IPString,   &m->LAN_HTTPPortString, &m->LAN_HTTPSPortString, &m->WAN_IPString,
                          &m->WAN_HTTPPortString, &m->WAN_HTTPSPortString, nullptr,            &m->NetworkInterfaceIpAddress};
  for (int i = 0; i < 24; ++i) {
    char value[8];
    // The number is the place counted from 1: MacString gets "P01" and NetworkInterfaceIpAddress
    // "P24".
    std::snprintf(value, sizeof value, "P%02d", i + 1);
    if (texts[i]) *texts[i] = value;
  }
  m->DiscoverOnLAN = true;
  m->RegisteredToHLC = true;
  return m;
}

TEST(IPModuleList, SavesTheStoredLayoutAndReadsItBack) {
  TIPModuleList list;
  list.Add(FullModule());
  // A module with nothing set, so that empty texts and false flags are stored as well.
  list.Add(std::make_unique<TIPModule>());
  foundation::TMemoryStream saved;
  list.SaveToStream(saved);
  // Compared byte for byte with the golden file: saving and loading could change together and
  // still agree with each other.
  EXPECT_EQ(Bytes(saved), Fixture("ip_module_list_fuzz/two_modules.bin"));

  TIPModuleList loaded;
  saved.SetPosition(saved.Size());  // loading starts from the beginning whatever the position
  loaded.LoadFromStream(saved);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(StoredValues(*loaded.GetItems(0)), StoredValues(*list.GetItems(0)));
  EXPECT_EQ(StoredValues(*loaded.GetItems(1)), StoredValues(TIPModule()));
}

// A round trip through a real file, then a load of the same name once the file is gone, which must
// throw.
TEST(IPModuleList, SavesToAFileAndLoadsIt) {
  const std::string file = testing::TempDir() + "ip_module_list_test.lst";
  TIPModuleList list;
  list.Add(FullModule());
  list.SaveToFile(file);
  TIPModuleList loaded;
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(StoredValues(*loaded.GetItems(0)), StoredValues(*list.GetItems(0)));
  std::remove(file.c_str());
  EXPECT_THROW(loaded.LoadFromFile(file), foundation::EStreamError);
}

// A registered persistent class that is no IP module.
class TOtherPersistent : public netmsg::TPSPersistent {
  NX_CLASS(TOtherPersistent, netmsg::TPSPersistent)
 public:
  std::string MacString;
};
NX_DEFINE_CLASS(TOtherPersistent, NX_PROP(MacString))

// A stream of one module followed by an entry of another class: the load ends with the
// reader's error naming the class, and the module read before stays.
TEST(IPModuleList, AForeignClassEndsTheLoadKeepingTheItemsBefore) {
  // Registered, so that the first case is refused for its ancestry and not for being unknown. The
  // second name is in no registry; together they cover both halves of the loader's class test.
  netmsg::RegisterClass(TOtherPersistent::StaticClassInfo());
  for (const std::string foreign : {"TOtherPersistent", "TNoSuchClass"}) {
    SCOPED_TRACE(foreign);
    foundation::TMemoryStream stream;
    netmsg::TPSWriter writer(stream);
    writer.WriteSignature();
    // Announces two entries, so the loader goes on to the foreign one after the good module.
    writer.WriteInteger(2);
    TIPModule first;
    first.MacString = "00-11";
    writer.WriteString("TIPModule");
    first.Write_Data(writer);
    TOtherPersistent other;
    other.MacString = "00-22";
    writer.WriteString(foreign);
    other.Write_Data(writer);

    TIPModuleList list;
    try {
      list.LoadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const netmsg::EReadError& e) {
      // The message must carry the class name that stopped the load.
      EXPECT_NE(std::string(e.what()).find(foreign), std::string::npos) << e.what();
    }
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItems(0)->MacString, "00-11");
  }
}

TEST(IPModuleList, AStreamOfAnotherSignatureLeavesTheList) {
  TIPModuleList list;
  list.Add(FullModule());
  foundation::TMemoryStream stream;
  // Only the four signature bytes differ; the rest is a valid list of two modules, so nothing but
  // the signature can cause the refusal.
  const std::string bytes = "TPF1" + Fixture("ip_module_list_fuzz/two_modules.bin").substr(4);
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_THROW(list.LoadFromStream(stream), netmsg::EReadError);
  // The module added before is still there, which shows that the signature is read before the list
  // is cleared.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItems(0)->MacString, "P01");
}

TEST(IPModuleList, AssignCopiesEveryItem) {
  TIPModuleList source;
  source.Add(FullModule());
  TIPModuleList copy;
  // An item of the target's own, which has to be gone after the assignment: the count below is 1,
  // not 2.
  copy.Add(std::make_unique<TIPModule>());
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  // Another object with equal values: the copy shares no item with its source.
  EXPECT_NE(copy.GetItems(0), source.GetItems(0));
  EXPECT_EQ(StoredValues(*copy.GetItems(0)), StoredValues(*source.GetItems(0)));
}

TEST(IPModuleList, LooksModulesUpBySerialNumber) {
  TIPModuleList list;
  auto other = std::make_unique<TIPModule>();
  other->SerialNoString = "OTHER";
  // Takes index 0, so the module looked for sits at index 1 and a wrong index shows.
  list.Add(std::move(other));
  auto m = std::make_unique<TIPModule>();
  m->SerialNoString = "AB12CD";
  m->IPString = "192.168.1.50";
  m->MacString = "00-1A";
  m->NetworkInterfaceIpAddress = "192.168.1.2";
  m->DiscoverOnLAN = true;
  m->WebPortString = "8080";
  TIPModule* module = m.get();
  list.Add(std::move(m));

  // Blanks and letter case are ignored, but the rest must match in full: "AB12C" is only the start
  // of the serial number and finds nothing.
  EXPECT_EQ(list.GetIPModule("  ab12cd "), module);
  EXPECT_EQ(list.GetIPModule("AB12C"), nullptr);

  struct Case {
    std::string WebPortString;
    int WebPort;
  };
  // A number, a number with trailing text and an empty text; the last two give port 0 while the
  // lookup itself still succeeds.
  for (const Case& c : {Case{"8080", 8080}, Case{"80x", 0}, Case{"", 0}}) {
    module->WebPortString = c.WebPortString;
    // Each output starts with a value the lookup must not leave behind, so an output that is never
    // written is noticed.
    std::string nic = "untouched", ip = "old", mac = "untouched";
    int port = 7;
    bool lan = false;
    EXPECT_EQ(list.GetIPAddress(" ab12cd", nic, ip, port, lan, mac), 1);
    EXPECT_EQ(nic, "192.168.1.2");
    EXPECT_EQ(ip, "192.168.1.50");
    EXPECT_EQ(mac, "00-1A");
    EXPECT_EQ(port, c.WebPort) << c.WebPortString;
    EXPECT_TRUE(lan);
  }

  // For an unknown serial number the address, port and flag must be reset, while the interface
  // address and the MAC keep what the caller had.
  std::string nic = "untouched", ip = "old", mac = "untouched";
  int port = 7;
  bool lan = true;
  EXPECT_EQ(list.GetIPAddress("unknown", nic, ip, port, lan, mac), -1);
  EXPECT_EQ(ip, "");
  EXPECT_EQ(port, 0);
  EXPECT_FALSE(lan);
  EXPECT_EQ(nic, "untouched");
  EXPECT_EQ(mac, "untouched");
}

// The lookups hold the list's lock for their whole walk: another thread cannot free the item
// being compared (the sanitizer build sees it when they do not).
TEST(IPModuleList, LookupsAndChangesOnTwoThreads) {
  TIPModuleList list;
  for (int i = 0; i < 8; ++i) {
    auto m = std::make_unique<TIPModule>();
    m->SerialNoString = "S" + std::to_string(i);
    list.Add(std::move(m));
  }
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; i < 20000; ++i) {
      auto m = std::make_unique<TIPModule>();
      // At least 24 characters, more than common string types keep in place, so the text lies on
      // the heap and a read after it is freed can be detected.
      m->SerialNoString = "CHANGING SERIAL NUMBER " + std::to_string(i);
      // Always at the front, which every walk passes first, and taken away again at once. The
      // eight modules from the start stay, only shifted by one place for a moment.
      list.Insert(0, std::move(m));
      list.Delete(0);
    }
    stop = true;
  });
  // At least one round of lookups, even when the changer is done before this thread runs.
  int found = 0;
  do {
    // S7 is the last module, so this lookup walks the whole list. The result is only tested for
    // null, because the pointer is used outside the lock.
    if (list.GetIPModule("s7")) ++found;
    std::string nic, ip, mac;
    int port = 0;
    bool lan = false;
    // The index is not checked: it is 3 or 4, depending on whether the other thread's item is in
    // the list.
    list.GetIPAddress("S3", nic, ip, port, lan, mac);
  } while (!stop);
  changer.join();
  EXPECT_GT(found, 0);
  // Every insert had its delete, so just the eight first modules are left.
  EXPECT_EQ(list.Count(), 8);
}

TEST(USock, MacAddressToText) {
  // The first six in hexadecimal are 00, 1A, 2B, 3C, 4D and 5E; three more go past the usual
  // length of a MAC address.
  const uint8_t bytes[] = {0, 26, 43, 60, 77, 94, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(MacAddressToText(bytes, 6), "00-1A-2B-3C-4D-5E");
  // No bytes at all give six zero pairs, not an empty text.
  EXPECT_EQ(MacAddressToText(bytes, 0), "00-00-00-00-00-00");
  EXPECT_EQ(MacAddressToText(bytes, 1), "00");
  // Nine bytes are cut to eight pairs, so EF is missing.
  EXPECT_EQ(MacAddressToText(bytes, 9), "00-1A-2B-3C-4D-5E-AB-CD");
}

// The fields of one reply in the table's order: mac, ip, LAN ip, netmask, dhcp, type, site
// name, version, data port, web port, LAN web port, https flag, https port, LAN https port,
// serial number, zone label, language.
using TReplyFields = std::vector<std::string>;

// Must list the fields in the same order as the table rows and Fields, since the vectors are
// compared place by place.
TReplyFields ReplyFields(const TIPModule& m) {
  return {m.MacString,      m.IPString,      m.LAN_IPString,       m.NetMaskString,   m.DHCPString,
          m.TypeString,     m.SiteNameString, m.VersionString,     m.IPPortString,    m.WebPortString,
          m.LAN_HTTPPortString, m.UseHTTPSString, m.HTTPSPortString, m.LAN_HTTPSPortString, m.SerialNoString,
          m.Zonelabel,      m.LanguageString};
}

// The expected row of a reply with few keys; the fields it does not take are empty. The address
// appears twice because the parser stores it as the LAN address too.
TReplyFields Fields(const std::string& mac, const std::string& ip, const std::string& site, const std::string& sn,
                    const std::string& type = "") {
  return {mac, ip, ip, "", "", type, site, "", "", "", "", "", "", "", sn, "", ""};
}

TEST(IPModuleList, ParsesDiscoveryReplies) {
  struct Case {
    const char* Name;
    std::string Reply;
    std::vector<TReplyFields> Modules;
  };
  // The request case only works because the request text is cut out before the line is split. In
  // the key-name case, "ip" is taken as the site name and then again as a key, whose value is the
  // next token, 1.2.3.4.
  const std::vector<Case> cases = {
      {"every key", Fixture("discovery_reply_fuzz/one_module.txt"),
       {{"00-1A-2B-3C-4D-5E", "192.168.1.50", "192.168.1.50", "255.255.255.0", "1", "CV48", "Home", "1.2.3", "5000",
         "80", "80", "1", "443", "443", "AB12CD", "Door", "EN"}}},
      {"serial trimmed and upper-cased", "halvionip!mac=0A&ip=10.0.0.9&sitename=S&sn=  x1y2 &type=CV48",
       {Fields("0A", "10.0.0.9", "S", "X1Y2", "CV48")}},
      {"two modules", Fixture("discovery_reply_fuzz/two_modules.txt"),
       {Fields("AA", "10.0.0.1", "A", ""), Fields("BB", "10.0.0.2", "B", "")}},
      {"empty ip and site name are one blank", Fixture("discovery_reply_fuzz/empty_values.txt"),
       {Fields("CC", " ", " ", "X")}},
      {"a key without value is ignored", Fixture("discovery_reply_fuzz/key_without_value.txt"),
       {Fields("DD", "10.0.0.4", "", "")}},
      {"the second line is ignored", Fixture("discovery_reply_fuzz/second_line.txt"), {Fields("EE", "10.0.0.5", "", "")}},
      {"the request text is taken out", "halvionip?halvionip!mac=11&ip=10.0.0.7", {Fields("11", "10.0.0.7", "", "")}},
      {"a value equal to a key name is read as that key", "halvionip!sitename=ip&1.2.3.4&mac=22",
       {Fields("22", "1.2.3.4", "ip", "")}},
      {"no marker adds nothing", "mac=33&ip=10.0.0.8&sitename=S", {}},
      {"a known MAC in other letter case drops the module", "halvionip!mac=aa-bb&ip=10.0.0.10", {}},
      {"unknown keys are ignored", "halvionip!color=red&mac=44", {Fields("44", "", "", "")}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIPModuleList list;
    auto known = std::make_unique<TIPModule>();
    // Known in upper case before the parse, so the reply with "aa-bb" must be dropped. The other
    // replies use different MAC addresses and are not affected.
    known->MacString = "AA-BB";
    list.Add(std::move(known));
    list.Parse(c.Reply, false);
    // One more than the expected modules, for the known one at index 0; the parsed modules follow
    // from index 1, in reply order.
    ASSERT_EQ(list.Count(), static_cast<int>(c.Modules.size()) + 1);
    for (size_t i = 0; i < c.Modules.size(); ++i) {
      const TIPModule& m = *list.GetItems(static_cast<int>(i) + 1);
      EXPECT_EQ(ReplyFields(m), c.Modules[i]);
      // The parser sets this flag itself, as no reply key carries it.
      EXPECT_TRUE(m.DiscoverOnLAN);
    }
  }
}

TEST(IPModuleList, ParseClearsTheListWhenAsked) {
  TIPModuleList list;
  list.Parse("halvionip!mac=01&ip=10.0.0.1", false);
  // With the flag set the first reply's module goes before the new one is added, so only "02" is
  // left.
  list.Parse("halvionip!mac=02&ip=10.0.0.2", true);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItems(0)->MacString, "02");
}

// A flood of modules without "mac" is never dropped as known: the list stops at its limit.
TEST(IPModuleList, ParseMakesNoModuleBeyondTheLimit) {
  TIPModuleList list;
  list.MaxCount = 1024;
  // The replies are added up without clearing, so the limit has to hold across calls and not just
  // within one reply.
  for (const std::string& datagram : peers::FloodReplies(5000, 1000, false)) list.Parse(datagram, false);
  EXPECT_EQ(list.Count(), 1024);
}

}  // namespace panel::ip_module_list_test
