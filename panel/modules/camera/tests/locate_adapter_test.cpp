// The IP module locating adapter against the simulated locating service (HTTPS on
// 127.0.0.1) and a simulated IP module answering the discovery request, which the adapter's
// broadcast sends to it directly: the findings merged by serial number, the search's states
// and events, the service down, and the bounds on what the service may hand over.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "panel/modules/camera/locate_adapter.h"
#include "panel/modules/camera/locating_service.h"
#include "panel/modules/camera/tests/camera_operation_fixture.h"
#include "panel/modules/ip/udp_broadcast.h"
#include "tools/peers/ip_discovery_sim.h"
#include "tools/peers/locating_service_sim.h"

namespace locate_adapter_test {

using namespace panel;
using camera_test::CameraOperations;

const std::string kKey = "5D1C0E3A-7B42-4F86-9A1D-2C3B4A5F6E70";

// A UDP port free on 127.0.0.1 at the time of asking.
uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  // The zeroed port makes bind choose an unused one, and getsockname then reads that choice back.
  // Closing the socket releases the port, so the caller can bind it afterwards.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The two ports given here, 8081 and 8444, differ from the defaults 80 and 443 and from the ports
// the tests register with the service. A check on a port field therefore shows which source it was
// filled from.
peers::DiscoveryModule LanModule(const std::string& mac, const std::string& ip, const std::string& serial,
                                 const std::string& type) {
  peers::DiscoveryModule m;
  m.mac = mac;
  m.ip = ip;
  m.netmask = "255.255.255.0";
  m.dhcp = "1";
  m.type = type;
  m.sitename = "Shop";
  m.ver = "2.4";
  m.portne = "5000";
  m.portweb = "8081";
  m.https = "1";
  m.porthttps = "8444";
  m.sn = serial;
  m.zonelabel = "Door";
  m.lang = "EN";
  return m;
}

// Starts the service before the adapter because the service URL is built from the host the
// simulator reports. The two counters record the adapter's events, so a test can check how often
// each one came as well as the final state.
class LocateAdapter : public CameraOperations {
 protected:
  void SetUp() override {
    CameraOperations::SetUp();
    peers::LocatingWebServiceOptions options;
    options.https = true;
    options.certificate_file = certificate;
    options.key_file = key;
    service = std::make_unique<peers::LocatingWebServiceSim>(options);
    // A fatal failure in SetUp makes the framework skip the test body, while TearDown still runs.
    // TearDown copes with an adapter that was never created.
    ASSERT_TRUE(service->Listening()) << service->Error();
    // The certificate the simulator presents is also the authority named in the defaults, which
    // lets the adapter's HTTPS check of it succeed.
    camera_test::DefaultsFile d = camera_test::TrustingAuthority(certificate);
    d.withService = true;
    d.serviceKey = kKey;
    d.serviceCaFile = certificate;
    camera_test::UseDefaults(dir.path(), d);
    SetLocatingServiceURL(BuildLocatingServiceURL(service->Host(), false));
    adapter = std::make_unique<TLocateIPModuleAdapter>();
    // The handler captures this and reads adapter, so it relies on the fixture outliving the
    // adapter; TearDown destroys the adapter first.
    adapter->OnLocateIPModule = [this](TLocateIPModuleAdapter& sender, TIPModuleList& list) {
      EXPECT_EQ(&sender, adapter.get());
      EXPECT_EQ(&list, &adapter->IPModuleList());
      ++located;
    };
    adapter->OnLocateDone = [this](TLocateIPModuleAdapter&, TIPModuleList&) { ++done; };
  }
  void TearDown() override {
    // The adapter goes before the URL is cleared and the base fixture is torn down, since it uses
    // both during a search.
    adapter.reset();
    SetLocatingServiceURL({});
    CameraOperations::TearDown();
  }

  // The broadcast goes to the simulated module on 127.0.0.1 instead of the whole LAN.
  void DirectAt(const peers::IpDiscoverySim& lan) {
    TUDPBroadcast& broadcast = adapter->UDPBroadcast();
    broadcast.RequestAddress = "127.0.0.1";
    broadcast.BroadcastPort = lan.Port();
    // A fresh listening port keeps this search apart from other sockets on the machine. These
    // settings must be in place before LocateAll starts the broadcast.
    broadcast.ListeningPort = FreeUdpPort();
  }

  std::unique_ptr<peers::LocatingWebServiceSim> service;
  std::unique_ptr<TLocateIPModuleAdapter> adapter;
  int located = 0;
  int done = 0;
};

// Serial numbers are given in mixed forms on purpose: " e1000001 " from the service must be found
// as "E1000001", and " e1000002 " from the LAN must join the service's "E1000002". Merging thus
// ignores case and surrounding spaces.
TEST_F(LocateAdapter, LocateAllMergesTheServicesModulesWithThoseOnTheLAN) {
  service->AddPanelModule("A1B2C3", " e1000001 ", "203.0.113.5", 8080, 8443);
  service->AddPanelModule("A1B2C3", "E1000002", "203.0.113.6", 9080, 9443);
  peers::IpDiscoverySim lan({.replies = {peers::DiscoveryReply(LanModule("00-11-22-33-44-55", "192.168.1.20",
                                                                         " e1000002 ", "CV48")),
                                         peers::DiscoveryReply(LanModule("00-11-22-33-44-66", "192.168.1.21",
                                                                         "E1000003", "IP90"))}});
  ASSERT_TRUE(lan.Listening()) << lan.Error();
  DirectAt(lan);

  adapter->LocateAll("A1B2C3", 60000);
  // The three states are already set when LocateAll returns, before RunUntil has let an answer be
  // handled.
  EXPECT_TRUE(adapter->InLocateStatus(ms_LocateInProcess));
  EXPECT_TRUE(adapter->InLocateStatus(ms_BroadcastingLAN));
  EXPECT_TRUE(adapter->InLocateStatus(ms_RequestingWAN));
  // Both replies handled and the query merged; then the LAN search is ended.
  ASSERT_TRUE(RunUntil([&] {
    // The broadcast's own list counts both replies, including the IP90 that the adapter leaves
    // out. Waiting for a count of 2 there makes sure the ignored reply has really arrived before
    // the adapter's list is checked.
    return !adapter->InLocateStatus(ms_RequestingWAN) && adapter->GetIPModule("E1000002") &&
           adapter->GetIPModule("E1000002")->DiscoverOnLAN && adapter->UDPBroadcast().IPModuleList().Count() == 2;
  }));
  // The query has ended but the LAN half is still listening, so the search as a whole is not done.
  // Only ending the second half raises OnLocateDone.
  EXPECT_EQ(done, 0);
  adapter->UDPBroadcast().StopListening();
  EXPECT_EQ(done, 1);
  // Comparing the whole status, not one flag, shows that the in-process, broadcasting and
  // requesting states are gone.
  EXPECT_EQ(adapter->LocateStatus(), LocateStatusOf(ms_LocateDone));
  EXPECT_EQ(located, 2);  // the query's end and the CV48; the other type is ignored

  const auto requests = service->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/GetPanelRegisteredModules");
  // The key is the one the fixture wrote to the defaults, and the panel serials travel as a JSON
  // array inside a string member.
  EXPECT_EQ(requests[0].members,
            (std::vector<std::pair<std::string, std::string>>{{"key", kKey}, {"panelSerialNumbers", R"(["A1B2C3"])"}}));

  ASSERT_EQ(adapter->IPModuleList().Count(), 2);
  // Only the service knows the first: its WAN address and ports are the ones to use.
  const TIPModule* wan = adapter->GetIPModule("E1000001");
  ASSERT_NE(wan, nullptr);
  EXPECT_EQ(wan->SerialNoString, "E1000001");
  EXPECT_EQ(wan->IPString, "203.0.113.5");
  EXPECT_EQ(wan->WAN_IPString, "203.0.113.5");
  EXPECT_EQ(wan->WebPortString, "8080");
  EXPECT_EQ(wan->WAN_HTTPPortString, "8080");
  EXPECT_EQ(wan->HTTPSPortString, "8443");
  EXPECT_EQ(wan->WAN_HTTPSPortString, "8443");
  EXPECT_EQ(wan->UseHTTPSString, "False");
  EXPECT_TRUE(wan->RegisteredToHLC);
  EXPECT_FALSE(wan->DiscoverOnLAN);
  // The CV48 answered on the LAN: its LAN address with ports 80 and 443, plus the WAN fields.
  const TIPModule* both = adapter->GetIPModule(" e1000002");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->IPString, "192.168.1.20");
  EXPECT_EQ(both->WebPortString, "80");
  EXPECT_EQ(both->HTTPSPortString, "443");
  // The ports from the discovery reply are kept only in the LAN fields: 8081 and 8444 are recorded
  // here, while the ports in use stay 80 and 443.
  EXPECT_EQ(both->LAN_HTTPPortString, "8081");
  EXPECT_EQ(both->LAN_HTTPSPortString, "8444");
  EXPECT_EQ(both->MacString, "00-11-22-33-44-55");
  EXPECT_EQ(both->WAN_IPString, "203.0.113.6");
  EXPECT_EQ(both->WAN_HTTPPortString, "9080");
  EXPECT_TRUE(both->RegisteredToHLC);
  EXPECT_TRUE(both->DiscoverOnLAN);

  std::string mac, ip;
  // Starting from zero and false shows that the call itself writes the ports and the LAN flag.
  int32_t web = 0, https = 0;
  bool onLan = false;
  EXPECT_EQ(adapter->GetIPAddress("e1000002", mac, ip, web, https, onLan), both);
  EXPECT_EQ(mac, "00-11-22-33-44-55");
  EXPECT_EQ(ip, "192.168.1.20");
  EXPECT_EQ(web, 80);
  EXPECT_EQ(https, 443);
  EXPECT_TRUE(onLan);

  // A second search keeps the modules and clears their registration until the service answers.
  service->Script("/GetPanelRegisteredModules", {peers::LocatingWebAnswer::Stall()});
  // The stalled answer keeps the query in flight, so the cleared registration can be seen before a
  // reply could set it again.
  adapter->LocateAll("A1B2C3", 60000);
  EXPECT_EQ(adapter->IPModuleList().Count(), 2);
  EXPECT_FALSE(adapter->GetIPModule("E1000001")->RegisteredToHLC);
  EXPECT_FALSE(adapter->GetIPModule("E1000002")->RegisteredToHLC);
  // Cancelling only after the request has reached the service tests an active query, not one that
  // has yet to start.
  ASSERT_TRUE(service->WaitForStalled(1, std::chrono::milliseconds(camera_test::kGuardMs)));
  adapter->CancelAll();
  EXPECT_EQ(adapter->ServerThreadCount(), 0);
  EXPECT_TRUE(adapter->InLocateStatus(ms_RequestingWAN));  // a cancelled query reports nothing
}

// A failed query must count as finished, or the search would wait for it forever. It raises no
// located event and does not end the search while the LAN half is running.
TEST_F(LocateAdapter, WithTheServiceDownTheSearchStillEndsOnce) {
  peers::IpDiscoverySim lan({.replies = {peers::DiscoveryReply(
                                 LanModule("00-11-22-33-44-77", "192.168.1.30", "E1000009", "CV47"))}});
  ASSERT_TRUE(lan.Listening()) << lan.Error();
  DirectAt(lan);
  service.reset();  // nothing listens at the address any more
  adapter->LocateAll("A1B2C3", 60000);
  ASSERT_TRUE(RunUntil([&] { return !adapter->InLocateStatus(ms_RequestingWAN) && adapter->GetIPModule("E1000009"); }));
  EXPECT_EQ(done, 0);
  adapter->UDPBroadcast().StopListening();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(located, 1);  // the LAN find only
  EXPECT_EQ(adapter->LastErrorCode(), -1);
  // rfind with position 0 compares only the start of the message, since the reason in parentheses
  // depends on the connection error.
  EXPECT_EQ(adapter->LastErrorMsg().rfind("Unable to GetPanelRegisteredModules from " + LocatingServiceURL() + " (", 0),
            0u)
      << adapter->LastErrorMsg();
}

// A result code is turned into a readable text, which is compared in full. For an answer that is
// not JSON the reason is the parser's own wording, so only its opening parenthesis is checked.
TEST_F(LocateAdapter, ServiceFailuresEndTheQueryWithTheirText) {
  struct Case {
    peers::LocatingWebAnswer answer;
    std::string text;  // after the address
  } cases[] = {
      {peers::LocatingWebAnswer::ResultCode(-32), " (Panel serial number not found)"},
      {peers::LocatingWebAnswer::NotJson(), " ("},
  };
  for (const Case& c : cases) {
    service->Script("/GetPanelRegisteredModules", {c.answer});
    adapter->UDPBroadcast().ListeningTime = 1;
    adapter->LocateWAN("A1B2C3");
    ASSERT_TRUE(RunUntil([&] { return adapter->ServerThreadCount() == 0; }));
    EXPECT_EQ(adapter->LastErrorCode(), -1);
    const std::string expected = "Unable to GetPanelRegisteredModules from " + LocatingServiceURL() + c.text;
    EXPECT_EQ(adapter->LastErrorMsg().rfind(expected, 0), 0u) << adapter->LastErrorMsg();
  }
  EXPECT_EQ(located, 0);
}

// Serials are built from 100000 + n, giving E2100000, E2100001 and so on. They are distinct, so
// merging by serial cannot be what keeps the first count down.
TEST_F(LocateAdapter, WhatTheServiceHandsOverIsBounded) {
  // More modules than a search keeps: the list stops at its bound.
  for (int n = 0; n < TUDPBroadcast::kMaxModulesPerRun + 50; ++n)
    service->AddPanelModule("P1", "E2" + std::to_string(100000 + n), "203.0.113.9", 80, 443);
  adapter->LocateWAN("P1");
  ASSERT_TRUE(RunUntil([&] { return adapter->ServerThreadCount() == 0; }));
  EXPECT_EQ(adapter->IPModuleList().Count(), TUDPBroadcast::kMaxModulesPerRun);

  // An answer over 1 MiB is refused as a failed request.
  for (int n = 0; n < 12000; ++n)
    service->AddPanelModule("P2", "E3" + std::to_string(100000 + n) + std::string(40, 'X'), "203.0.113.9", 80, 443);
  // 1 MiB over 12000 modules is about 87 bytes each. A serial takes 2 + 6 + 40 = 48 and the
  // address 11, and the ports, member names and punctuation carry the answer past the limit.
  adapter->LocateWAN("P2");
  ASSERT_TRUE(RunUntil([&] { return adapter->ServerThreadCount() == 0; }));
  EXPECT_EQ(adapter->LastErrorCode(), -1);
  EXPECT_EQ(adapter->LastErrorMsg().rfind("Unable to GetPanelRegisteredModules from", 0), 0u);
}

TEST_F(LocateAdapter, GetIPAddressTakesOnlyUsablePorts) {
  std::string mac = "old", ip = "old";
  int32_t web = 0, https = 0;
  bool onLan = true;
  EXPECT_EQ(adapter->GetIPAddress("E9", mac, ip, web, https, onLan), nullptr);
  // For an unknown serial the strings are emptied and the ports get their defaults, so values from
  // an earlier lookup do not survive.
  EXPECT_EQ(mac, "");
  EXPECT_EQ(ip, "");
  EXPECT_EQ(web, 80);
  EXPECT_EQ(https, 443);
  EXPECT_TRUE(onLan);  // untouched

  auto module = std::make_unique<TIPModule>();
  module->SerialNoString = "E9";
  // 70000 is above the highest port, 65535, and 0 is no port to connect to. Both texts are
  // numbers, so it is the range that makes the lookup fall back to 80 and 443.
  module->WebPortString = "70000";
  module->HTTPSPortString = "0";
  adapter->IPModuleList().Add(std::move(module));
  EXPECT_NE(adapter->GetIPAddress(" e9 ", mac, ip, web, https, onLan), nullptr);
  EXPECT_EQ(web, 80);
  EXPECT_EQ(https, 443);
  // The flag was true before the call, so a module that was found overwrites it, unlike the failed
  // lookup above.
  EXPECT_FALSE(onLan);
  adapter->RemoveIPModule(adapter->GetIPModule("E9"));
  EXPECT_EQ(adapter->IPModuleList().Count(), 0);
}

}  // namespace locate_adapter_test
