// HRVS7 end to end with received events: the simulated panel IP module registers over UDP
// on 127.0.0.1 and reports Contact ID events; the program is stopped with SIGTERM as soon
// as the driver has acknowledged the last of them to the panel. The stop hands over what
// the driver already took, so every acknowledged event has its row after the exit.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "driver/testing/driver_support.h"
#include "hrvs7_process.h"
#include "receiver/database/receiver_database.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace hrvs7_events_e2e_test {

using namespace std::chrono_literals;

TEST(HRVS7Events, EventsAcknowledgedJustBeforeSigtermAreStored) {
  hrvs7_process::THRVS7Process program;
  ASSERT_TRUE(program.Install("hrvs7_events"));
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  ::close(fd);
  const uint16_t wanPort = ntohs(address.sin_port);
  peers::IpModuleSimOptions options;
  {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = program.SettingsFile();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.WANEnabled = true;
    settings.SrvListeningAddress = "127.0.0.1";
    settings.IPPort = wanPort;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    options.password = settings.IPRPassword();
  }
  ASSERT_TRUE(program.Launch());

  options.profileId = 1;
  peers::IpModuleSim panel(options);
  std::string error;
  ASSERT_TRUE(panel.Open("127.0.0.1", wanPort, &error)) << error;
  bool registered = false;
  for (auto end = std::chrono::steady_clock::now() + 40s; !registered && std::chrono::steady_clock::now() < end;)
    registered = panel.Register(2s, &error);
  ASSERT_TRUE(registered) << error << "\n" << program.Log();
  // The first link may hand over the time stamp or the profile before it is ACKed.
  bool linked = false;
  for (int i = 0; i < 5 && !linked; ++i) {
    const auto reply = panel.Link(2s, &error);
    linked = reply && reply->subCommand == 1;
  }
  ASSERT_TRUE(linked) << error;

  // Reports one after another, each ACKed to the panel; SIGTERM right after the last ACK.
  constexpr int kReports = 20;
  for (uint16_t sequence = 1; sequence <= kReports; ++sequence) {
    const auto reply = peers::ReportEvent(panel, sequence, 0, peers::ContactIdRawEvent("357918113001016"), 5s, &error);
    ASSERT_TRUE(reply && reply->subCommand == 1) << sequence << ": " << error;
  }
  ASSERT_TRUE(program.Signal(SIGTERM));
  ASSERT_EQ(program.WaitForExit(20s), 0) << program.Log();

  receiver::TReceiverDatabase database;
  program.OpenDatabase(database);
  std::string expected;
  for (int sequence = 1; sequence <= kReports; ++sequence)
    expected += (expected.empty() ? "" : ",") + std::to_string(sequence);
  EXPECT_EQ(database.Connection().QueryText(
                "SELECT group_concat(event_eventsequence) FROM (SELECT event_eventsequence FROM events "
                "WHERE event_eventtype = " + std::to_string(receiver::etAccountEvent) + " ORDER BY ItemId)"),
            expected)
      << program.Log();
  EXPECT_EQ(database.Connection().QueryText("SELECT count(DISTINCT event_account_id) FROM events WHERE "
                                            "event_eventtype = " + std::to_string(receiver::etAccountEvent) +
                                            " AND event_account_id > 0"),
            "1");
}

}  // namespace hrvs7_events_e2e_test
