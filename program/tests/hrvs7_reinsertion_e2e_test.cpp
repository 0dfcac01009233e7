// HRVS7 end to end with events whose report waited for the automation software: they are in
// the database in status tesCMSDown when the program starts; the start reports each of them
// again through the driver, and the automation software on the serial output gets each once.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hrvs7_process.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"

namespace hrvs7_reinsertion_e2e_test {

using namespace std::chrono_literals;

constexpr int32_t kComPort = 41;

std::unique_ptr<receiver::THVXReceiverEvent> StoredEvent(int32_t id, const std::string& contactId,
                                                         TEventStatus status) {
  auto event = std::make_unique<receiver::THVXReceiverEvent>();
  event->EventId = id;
  event->EventType = receiver::etAccountEvent;
  event->EventFormatID = 0;
  event->EventStatus = status;
  event->EventDateTime = 46000.5;
  event->ReceivedFrom = "00:1B:2C:3D:4E:5F";
  const std::vector<uint8_t> raw = peers::ContactIdRawEvent(contactId);
  foundation::TMemoryStream stream(std::string(raw.begin(), raw.end()));
  event->SetEventRawData(&stream);
  return event;
}

// How many messages carry the text.
size_t Carrying(const std::vector<std::vector<uint8_t>>& messages, const std::string& text) {
  return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::vector<uint8_t>& m) {
    return std::string(m.begin(), m.end()).find(text) != std::string::npos;
  }));
}

TEST(HRVS7Reinsertion, EventsThatWaitedForTheAutomationSoftwareReachItOnceAfterTheStart) {
  hrvs7_process::THRVS7Process program;
  ASSERT_TRUE(program.Install("hrvs7_reinsertion"));
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[128] = {};
  ASSERT_EQ(::ttyname_r(slave, name, sizeof name), 0);
  setenv(("HN_SERIAL_PORT_" + std::to_string(kComPort)).c_str(), name, 1);
  peers::AutomationSimOptions options;
  peers::AutomationSim automation(options);
  std::string error;
  ASSERT_TRUE(automation.AttachPtyMaster(master, &error)) << error;
  {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = program.SettingsFile();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.OutputType = totSerial;
    settings.OutputCOMPort = kComPort;
    settings.OutputFormat = tdpADEMCO685;
    settings.OutputTrailerID = options.trailer;
    settings.OutputAckNack = true;
    settings.WaitForACK = 5;
    settings.OutputTestMessage = false;
    settings.UseMACAddress = false;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
  }
  // Zones 011 to 013 waited for the automation software; zone 014 was acknowledged.
  {
    receiver::TReceiverDatabase database;
    program.OpenDatabase(database);
    for (int32_t id = 1; id <= 4; ++id)
      receiver::InsertEventRow(database.Connection(),
                               *StoredEvent(id, "24681811310101" + std::to_string(id),
                                            id <= 3 ? tesCMSDown : tesACKed));
  }
  ASSERT_TRUE(program.Launch());

  const auto reported = [&] {
    const auto messages = automation.Messages();
    return Carrying(messages, "011") + Carrying(messages, "012") + Carrying(messages, "013");
  };
  for (auto end = std::chrono::steady_clock::now() + 40s; reported() < 3 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(20ms);
  // Everything the program ever sends has arrived once it has stopped and the line is
  // closed: a second report of any of them would be there.
  ASSERT_TRUE(program.Signal(SIGTERM));
  EXPECT_EQ(program.WaitForExit(20s), 0) << program.Log();
  ::close(slave);
  EXPECT_TRUE(automation.WaitForClosed(20s));
  const auto messages = automation.Messages();
  for (const char* zone : {"011", "012", "013"})
    EXPECT_EQ(Carrying(messages, zone), 1u) << zone << "\n" << program.Log();
  EXPECT_EQ(Carrying(messages, "014"), 0u);
  automation.Close();
  unsetenv(("HN_SERIAL_PORT_" + std::to_string(kComPort)).c_str());
  ::close(master);
}

}  // namespace hrvs7_reinsertion_e2e_test
