// The driver's channels linked directly: configuration by the host, the configuration
// chain (the test plays the library: it answers every message the driver sends), stop,
// reconnect, troubles and the thread messages to the host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/channels.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/stream_bytes.h"
#include "driver/testing/driver_fixture.h"
#include "driver/testing/driver_support.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"

namespace channels_test {

using namespace netmsg;
using hvnet_test::HostMsg;
using ::testing::ElementsAre;
using ::testing::IsEmpty;


TWAN_Parameters WanParams(int32_t id, uint16_t port, bool enabled) {
  TWAN_Parameters p{};
  p.WANID = id;
  const uint8_t address[4] = {127, 0, 0, 1};
  std::memcpy(p.WANAddress, address, 4);
  p.WANPort = port;
  p.WANEnabled = enabled ? 1 : 0;
  return p;
}

// Both the serial and the IP half are filled whatever the type is. The number in a host message
// therefore shows which half the driver used: 3 is the COM port, 7001 the IP port.
TOutputDevice_Parameters OutputParams(uint8_t type, bool enabled = true) {
  TOutputDevice_Parameters p{};
  p.Enabled = enabled ? 1 : 0;
  p.OutputType = type;
  p.SerialParams.COMPort = 3;
  p.SerialParams.BaudRate = 9600;
  p.IPParams.UDP = 0;
  p.IPParams.IPPort = 7001;
  const uint8_t address[4] = {10, 1, 2, 3};
  std::memcpy(p.IPParams.IPAddress, address, 4);
  p.AutomationParams.ProtocolID = tdpADEMCO685;
  p.AutomationParams.ReceiverNo = 1;
  p.AutomationParams.LineNo = 2;
  // Copies four characters without a terminating zero. The device has to take the account number
  // as exactly these four bytes, which ConfiguringTheOutputDeviceTakesTheAutomationSettings
  // checks.
  std::memcpy(p.AutomationParams.MonitoringAccountNo, "1234", 4);
  return p;
}

// The Configure helpers return the manager id of the configured channel, which the tests need to
// address answers, notices and link states to it. They also use up the host message and the log
// messages the configuration causes, so a chain recorded afterwards begins with the start. A test
// that wants to see those messages calls the driver's own method instead.
class DriverChannels : public hvnet_test::InProcessDriver {
 public:
  // A fresh driver whose channel receiver events (output device down and back, WAN on
  // and off, locating service failed and answered) reach the host only.
  void NewDriver() override {
    InProcessDriver::NewDriver();
    ReceiverEventsForHostOnly({3, 4, 8, 9, 12, 13});
  }

  // The lambda hands the driver the address of the caller's parameters, often a temporary that
  // lives until the end of the calling expression. The driver must therefore be called before this
  // helper returns.
  int32_t ConfigureWAN(const TWAN_Parameters& params) {
    return ConfiguredManager([&] { driver_->ConfigureWAN(&params); });
  }
  int32_t ConfigureOutput(const TOutputDevice_Parameters& params) {
    return ConfiguredManager([&] { driver_->ConfigureOutputDevice(&params); });
  }
  int32_t ConfigureCMS(const TOutputDevice_Parameters& params) {
    return ConfiguredManager([&] { driver_->ConfigureCMSDevice(&params); });
  }
};

// ---------------------------------------------------------------------------------------
// The chain of each channel kind

TEST_F(DriverChannels, ConfigurationChainOfEachKind) {
  // A case holds the class names of the messages in the order they are sent and the one host
  // message the whole run may produce.
  struct Case {
    const char* name;
    std::function<void(DriverChannels&)> configureAndStart;
    std::vector<std::string> chain;
    HostMsg last;
  };
  // The first three steps are the same for each kind. After them an IP device or a WAN sets its
  // protocol and listens, while a serial device connects. The serial output device adds a raw
  // message, its link test, because it counts as connected at once; a listening device still has
  // to wait for a client. The CMS serial device has no protocol step.
  const std::vector<Case> cases = {
      {"WAN",
       [](DriverChannels& t) {
         t.ConfigureWAN(WanParams(1, 5001, true));
         t.driver_->StartWAN();
       },
       {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage", "TNXDebugChannelMessage",
        "TNXPID0011_ConfigureProtocol", "TNXChannel_ListenSocketMessage"},
       {WM_WANListening, 5001, 0}},
      {"IP output device",
       [](DriverChannels& t) {
         t.ConfigureOutput(OutputParams(totIP));
         t.driver_->StartOutput();
       },
       {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage", "TNXDebugChannelMessage",
        "TNXPID0011_ConfigureOutputProtocol", "TNXChannel_ListenSocketMessage"},
       {WM_OutputListening, 7001, 0}},
      {"serial output device: the link test follows the connection",
       [](DriverChannels& t) {
         t.ConfigureOutput(OutputParams(totSerial));
         t.driver_->StartOutput();
       },
       {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage", "TNXDebugChannelMessage",
        "TNXPID0011_ConfigureOutputProtocol", "TNXChannel_ConnectSerialMessage",
        "TNXPID0011_RawMessage"},
       {WM_OutputConnected, 3, 0}},
      {"CMS IP device: its listening address, then the listen",
       [](DriverChannels& t) {
         t.ConfigureCMS(OutputParams(totIP));
         t.driver_->StartCMS();
       },
       {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage", "TNXDebugChannelMessage",
        "TNXPID0011_ConfigureProtocol", "TNXChannel_ListenSocketMessage"},
       {WM_OutputListening, 7001, 0}},
      {"CMS serial device",
       [](DriverChannels& t) {
         t.ConfigureCMS(OutputParams(totSerial));
         t.driver_->StartCMS();
       },
       {"TNXConfigPanelMessage", "TNXConfigSelectStackMessage", "TNXDebugChannelMessage",
        "TNXChannel_ConnectSerialMessage"},
       {WM_CMSConnected, 3, 0}},
  };
  for (const Case& c : cases) {
    // A new driver for each case keeps channels of earlier cases out of the chain and makes the
    // status checked below the result of this start.
    NewDriver();
    c.configureAndStart(*this);
    // The chain has to run before the host messages are read, because the host hears of the result
    // only when the last listen or connect has been answered.
    EXPECT_EQ(RunChainNames(), c.chain) << c.name;
    EXPECT_THAT(Host(), ElementsAre(c.last)) << c.name;
    EXPECT_EQ(driver_->fStatus.load(), 1) << c.name;
  }
}

// The central station's channel follows its configured switch: off, a start opens nothing,
// whether its device listens or connects; on, the IP device's chain names its address.
TEST_F(DriverChannels, TheCentralStationInputStartsOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    uint8_t type;
    bool enabled;
    size_t steps;
  };
  // The step counts are the lengths of the CMS chains in the test above: five messages for IP,
  // four for serial because that chain has no protocol message. Switched off, not even the first
  // step may be sent.
  const Case cases[] = {
      {"IP, switched off", totIP, false, 0},
      {"serial, switched off", totSerial, false, 0},
      {"IP, switched on", totIP, true, 5},
      {"serial, switched on", totSerial, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDriver();
    ConfigureCMS(OutputParams(c.type, c.enabled));
    driver_->StartCMS();
    const auto all = RunChain();
    EXPECT_EQ(all.size(), c.steps);
    for (const auto& p : all) {
      // Of the four cases only the switched-on IP device sends this message. In the others the
      // cast finds nothing, and the step count alone decides.
      if (auto* address = dynamic_cast<TNXPID0011_ConfigureProtocol*>(p.msg.get())) {
        EXPECT_EQ(address->IPAddress.Bytes(), (std::vector<uint8_t>{10, 1, 2, 3}));
        EXPECT_EQ(address->IPPort, 7001);
      }
    }
    // A socket of the central station's listener closing asks the host for no restart:
    // the listener stays open for the next client.
    TNXChannel_SocketClosedMessage closed;
    closed.ResultCode = HVNET_E_FAIL;
    // Drops what the start has told the host, so that the check below sees nothing but the effect
    // of the closed socket.
    Host();
    // The device exists in the switched-off cases too, since configuring creates it whatever its
    // switch says, so its manager id can be read here without a check.
    driver_->HandleSocketClosed(closed, driver_->fCMSDevice->ManagerID);
    EXPECT_THAT(Host(), IsEmpty());
  }
}

TEST_F(DriverChannels, MessagesOfTheChainCarryTheChannelsSettings) {
  // The three channels run at the same time and their messages land in one record. The manager id
  // of a message is what tells whose settings it must carry. The CMS device is serial here, so
  // that one run covers a WAN listen, an output listen and a serial connect.
  ConfigureWAN(WanParams(1, 5001, true));
  ConfigureOutput(OutputParams(totIP));
  ConfigureCMS(OutputParams(totSerial));
  driver_->StartWAN();
  driver_->StartOutput();
  driver_->StartCMS();
  const auto all = RunChain();
  const int32_t wan = driver_->fWANs.Items(0)->ManagerID;
  const int32_t output = driver_->fOutputDevice->ManagerID;
  const int32_t cms = driver_->fCMSDevice->ManagerID;
  // Counts the messages that were examined. Without it the test would pass even if a cast never
  // matched and none of the expectations ran.
  int checked = 0;
  for (const auto& p : all) {
    if (auto* panel = dynamic_cast<TNXConfigPanelMessage*>(p.msg.get())) {
      EXPECT_EQ(panel->QueueLowRatio, 10);
      // The heart beat timeout depends on the kind of channel: 15000 for the WAN, 20000 for the
      // output and the CMS device. The queue ratio is the same for the three.
      EXPECT_EQ(panel->HeartBeatTimeout, p.manager == wan ? 15000 : 20000);
      ++checked;
    } else if (auto* stack = dynamic_cast<TNXConfigSelectStackMessage*>(p.msg.get())) {
      EXPECT_EQ(stack->StackOverQP903, p.manager == wan);
      EXPECT_EQ(stack->StackType,
                p.manager == wan      ? TNXConfigSelectStackTypes::csConfigSelectStack_HVNET
                : p.manager == output ? TNXConfigSelectStackTypes::csConfigSelectStack_AutSoft
                                      : TNXConfigSelectStackTypes::csConfigSelectStack_CSMControl);
      ++checked;
    } else if (auto* debug = dynamic_cast<TNXDebugChannelMessage*>(p.msg.get())) {
      EXPECT_TRUE(debug->PostTransmit && debug->PostReceive);
      EXPECT_FALSE(debug->PostConnect || debug->PostDisconnect);
      ++checked;
    } else if (auto* protocol = dynamic_cast<TNXPID0011_ConfigureProtocol*>(p.msg.get())) {
      // The output device configures its protocol with a message of another class and the serial
      // CMS device sends none, so the WAN's message is the one that arrives here.
      EXPECT_EQ(protocol->IPAddress.Bytes(), (std::vector<uint8_t>{127, 0, 0, 1}));
      EXPECT_EQ(protocol->IPPort, 5001);
      ++checked;
    } else if (auto* listen = dynamic_cast<TNXChannel_ListenSocketMessage*>(p.msg.get())) {
      if (p.manager == wan) {
        EXPECT_TRUE(listen->UDP);
        EXPECT_EQ(listen->Port, 5001);
        // The tag marks the listen of an output or CMS device, and its answer is reported as
        // WM_OutputListening. A WAN's listen must not carry it, or its answer could be taken for
        // theirs.
        EXPECT_NE(listen->Tag, kTagOutputListen);
      } else {
        EXPECT_EQ(p.manager, output);
        EXPECT_FALSE(listen->UDP);
        EXPECT_EQ(listen->Port, 7001);
        EXPECT_EQ(listen->Tag, kTagOutputListen);
      }
      ++checked;
    } else if (auto* serial = dynamic_cast<TNXChannel_ConnectSerialMessage*>(p.msg.get())) {
      EXPECT_EQ(p.manager, cms);
      EXPECT_EQ(serial->SerialPort, 3);
      EXPECT_EQ(serial->BaudRate, 9600);
      EXPECT_EQ(serial->ShareMode, 3u);
      ++checked;
    }
  }
  // Three panel, three stack and three debug messages, one per channel, then the WAN's protocol
  // message, two listens and one serial connect: 3 + 3 + 3 + 1 + 2 + 1 = 13. A new step or channel
  // in this test changes the sum.
  EXPECT_EQ(checked, 13);
}

TEST_F(DriverChannels, TheChainGoesOnWhateverTheResult) {
  ConfigureWAN(WanParams(1, 5001, true));
  driver_->StartWAN();
  // Here the library takes each message but answers it with a failure. The chain still runs
  // through its five steps; only a message that is not taken at all ends it, as the next test
  // shows.
  EXPECT_EQ(RunChainNames(HVNET_E_FAIL).size(), 5u);
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_WANListening, 5001, HVNET_E_FAIL}));
  // The failed listen leaves the WAN unconnected, although the chain was completed and the host
  // got its message.
  EXPECT_FALSE(driver_->fWANs.Items(0)->Connected);

  // A failed listen of the IP output device disables it.
  ConfigureOutput(OutputParams(totIP));
  driver_->StartOutput();
  EXPECT_EQ(RunChainNames(HVNET_E_FAIL).size(), 5u);
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputListening, 7001, HVNET_E_FAIL}));
  EXPECT_FALSE(driver_->fOutputDevice->Enabled);
}

TEST_F(DriverChannels, AStepTheLibraryDoesNotTakeEndsTheChainAndTellsTheHost) {
  // The library refuses one message of the chain (or of the stop): nothing follows it,
  // and the host hears of it as of that channel's failed listen, connect or disconnect.
  struct Case {
    const char* name;
    std::function<void(DriverChannels&)> configureAndStart;
    // Decides when the refusal is armed: before the start if this is empty, otherwise after a
    // complete start and just before the stop.
    std::function<void(TNRX840&)> stop;  // none: the start fails
    std::string refused;
    HostMsg told;
  };
  const auto wan = [](DriverChannels& t) {
    t.ConfigureWAN(WanParams(1, 5001, true));
    t.driver_->StartWAN();
  };
  const auto ipOutput = [](DriverChannels& t) {
    t.ConfigureOutput(OutputParams(totIP));
    t.driver_->StartOutput();
  };
  const auto serialOutput = [](DriverChannels& t) {
    t.ConfigureOutput(OutputParams(totSerial));
    t.driver_->StartOutput();
  };
  const auto ipCMS = [](DriverChannels& t) {
    t.ConfigureCMS(OutputParams(totIP));
    t.driver_->StartCMS();
  };
  const auto serialCMS = [](DriverChannels& t) {
    t.ConfigureCMS(OutputParams(totSerial));
    t.driver_->StartCMS();
  };
  // The message told depends on the channel and the phase, not on the step that was refused: a
  // WAN's heart beat, protocol and listen give the same WM_WANListening. The number is the IP port
  // for IP devices and the COM port for serial ones. A CMS IP device reports a failed start as
  // WM_OutputListening, and a CMS serial device as WM_CMSConnected.
  const std::vector<Case> cases = {
      {"WAN heart beat", wan, nullptr, "TNXConfigPanelMessage", {WM_WANListening, 5001, HVNET_E_FAIL}},
      {"WAN protocol", wan, nullptr, "TNXPID0011_ConfigureProtocol",
       {WM_WANListening, 5001, HVNET_E_FAIL}},
      {"WAN listen", wan, nullptr, "TNXChannel_ListenSocketMessage",
       {WM_WANListening, 5001, HVNET_E_FAIL}},
      {"IP output stack", ipOutput, nullptr, "TNXConfigSelectStackMessage",
       {WM_OutputListening, 7001, HVNET_E_FAIL}},
      {"IP output protocol", ipOutput, nullptr, "TNXPID0011_ConfigureOutputProtocol",
       {WM_OutputListening, 7001, HVNET_E_FAIL}},
      {"serial output connect", serialOutput, nullptr, "TNXChannel_ConnectSerialMessage",
       {WM_OutputConnected, 3, HVNET_E_FAIL}},
      {"CMS IP channel debug", ipCMS, nullptr, "TNXDebugChannelMessage",
       {WM_OutputListening, 7001, HVNET_E_FAIL}},
      {"CMS IP listening address", ipCMS, nullptr, "TNXPID0011_ConfigureProtocol",
       {WM_OutputListening, 7001, HVNET_E_FAIL}},
      {"CMS serial heart beat", serialCMS, nullptr, "TNXConfigPanelMessage",
       {WM_CMSConnected, 3, HVNET_E_FAIL}},
      {"WAN cancel", wan, [](TNRX840& d) { d.StopHVNET(); }, "TNXCancelAllMessage",
       {WM_WANDisconnected, 5001, HVNET_E_FAIL}},
      {"IP output disconnect", ipOutput, [](TNRX840& d) { d.StopOutput(); },
       "TNXChannel_DisconnectMessage", {WM_OutputDisconnected, 7001, HVNET_E_FAIL}},
      {"CMS serial cancel", serialCMS, [](TNRX840& d) { d.StopCMS(); }, "TNXCancelAllMessage",
       {WM_CMSDisconnected, 3, HVNET_E_FAIL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDriver();
    // For a failing start the refusal has to be in place before the first message goes out,
    // because the panel message can itself be the refused one.
    if (!c.stop) recorder_.FailClass(c.refused);
    c.configureAndStart(*this);
    RunChainNames();
    if (c.stop) {
      // The successful start has told the host of its listen or connect. Reading that away leaves
      // the refused stop's message as the single one expected at the end.
      Host();
      recorder_.FailClass(c.refused);
      c.stop(*driver_);
      RunChainNames();
    }
    // Lifts the refusal before the next case. The stop cases need an undisturbed start: a panel
    // message still refused from "CMS serial heart beat" would end the chain of "WAN cancel"
    // before its stop.
    recorder_.FailClass("");
    EXPECT_THAT(Host(), ElementsAre(c.told));
  }
}

TEST_F(DriverChannels, AReconnectCycleWhoseStepIsRefusedEndsAndTheNextOneStarts) {
  ConfigureOutput(OutputParams(totIP));
  driver_->StartOutput();
  RunChainNames();
  Host();
  // Listening, nobody connected: the output timer starts a cycle; its disconnect is
  // refused.
  recorder_.FailClass("TNXChannel_DisconnectMessage");
  // The cycle begins with the same two steps as a stop, cancel and then disconnect. The cancel is
  // taken and answered, and the refused disconnect is not recorded, so one name remains in the
  // list.
  driver_->HandleOutputTestTimer();
  EXPECT_EQ(RunChainNames(), std::vector<std::string>{"TNXCancelAllMessage"});
  // The flag has to fall when a cycle breaks off. While it is set, a timer expiry starts no new
  // cycle, so a flag left standing would keep the device down for good.
  EXPECT_FALSE(driver_->fAutoConnectOutputDevice);
  // During a cycle that works the host hears nothing of the disconnect; a refused one is reported
  // like the failed disconnect of a normal stop.
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputDisconnected, 7001, HVNET_E_FAIL}));
  // The next expiry starts a new cycle, which brings the device up again.
  recorder_.FailClass("");
  driver_->HandleOutputTestTimer();
  EXPECT_TRUE(driver_->fAutoConnectOutputDevice);
  const auto chain = RunChainNames();
  ASSERT_FALSE(chain.empty());
  // The last step is enough here; OutputReconnectCycleRestartsTheChain compares the full list.
  EXPECT_EQ(chain.back(), "TNXChannel_ListenSocketMessage");
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputListening, 7001, 0}));
}

TEST_F(DriverChannels, DisabledWANsAreNotStartedAndGetNoLogMessages) {
  const auto disabled = WanParams(1, 5001, false);
  // Calls the driver directly, because the helper would take away the log messages whose absence
  // is checked next. An enabled WAN gets four of them at this point.
  driver_->ConfigureWAN(&disabled);
  EXPECT_THAT(recorder_.Take(), IsEmpty());
  Host();
  driver_->StartWAN();
  EXPECT_THAT(recorder_.Take(), IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Configuration by the host

TEST_F(DriverChannels, ConfiguringAWANTwiceUpdatesIt) {
  ConfigureOutput(OutputParams(totIP));  // receiver events need one
  // A newly configured output device has no connection yet, which raises event 3. Reading it here
  // keeps it out of the checks on the WAN's own events.
  EXPECT_EQ(ReceiverEvents(), (std::vector<int>{3}));
  const auto first = WanParams(4, 5001, true);
  driver_->ConfigureWAN(&first);
  auto host = Host();
  ASSERT_EQ(host.size(), 1u);
  const uintptr_t manager = host[0].wParam;
  EXPECT_NE(manager, 0u);
  // The last value tells the host what the configuration did: 1 for a new channel, 2 for an update
  // of an existing one, 0 for a refusal. The manager id in front is the handle by which the
  // channel is known from now on.
  EXPECT_EQ(host[0], (HostMsg{WM_WANConfigured, manager, 1}));
  // The new channel gets the library-wide log settings.
  EXPECT_EQ(recorder_.TakeNames(),
            (std::vector<std::string>{"TNXDebugConfigMessage", "TNXDebugODSMessage",
                                      "TNXDebugConfigMessage", "TNXDebugFileMessage"}));
  // A WAN that is created enabled raises no event; 8 and 9 report a change of the switch of a WAN
  // that already exists.
  EXPECT_THAT(ReceiverEvents(), IsEmpty());

  struct Step {
    bool enabled;
    std::vector<int> events;
  };
  // Switching it off raises receiver event 9, on again 8; no change raises nothing.
  for (const Step& step : {Step{false, {9}}, Step{false, {}}, Step{true, {8}}, Step{true, {}}}) {
    auto again = WanParams(4, 6000, step.enabled);
    driver_->ConfigureWAN(&again);
    // The same manager id and the value 2 come back even though the port has changed: WANID 4
    // picks the existing entry, so new settings do not cost the channel its manager.
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_WANConfigured, manager, 2}));
    EXPECT_EQ(ReceiverEvents(), step.events) << step.enabled;
  }
  ASSERT_EQ(driver_->fWANs.Count(), 1);
  EXPECT_EQ(driver_->fWANs.Items(0)->WANPort, 6000);
  EXPECT_EQ(driver_->fWANs.Items(0)->WANAddress, "127.0.0.1");
  EXPECT_EQ(driver_->fWANs.Items(0)->OwnerThreadID, driver_->SMThreadID());
}

TEST_F(DriverChannels, OutputAndCMSDeviceOfAnUnknownTypeChangeNothing) {
  struct Case {
    const char* name;
    uint32_t configured;
    // The first function goes through the fixture's helper and returns the manager id;
    // configureAgain calls the driver itself, so that its host message stays to be checked.
    std::function<int32_t(DriverChannels&, const TOutputDevice_Parameters&)> configure;
    std::function<void(TNRX840&, const TOutputDevice_Parameters&)> configureAgain;
    std::function<std::unique_ptr<TOutputDevice>&(TNRX840&)> device;
  };
  const std::vector<Case> cases = {
      {"output device", WM_OutputDeviceConfigured,
       [](DriverChannels& t, const TOutputDevice_Parameters& p) { return t.ConfigureOutput(p); },
       [](TNRX840& d, const TOutputDevice_Parameters& p) { d.ConfigureOutputDevice(&p); },
       [](TNRX840& d) -> std::unique_ptr<TOutputDevice>& { return d.fOutputDevice; }},
      {"CMS device", WM_CMSDeviceConfigured,
       [](DriverChannels& t, const TOutputDevice_Parameters& p) { return t.ConfigureCMS(p); },
       [](TNRX840& d, const TOutputDevice_Parameters& p) { d.ConfigureCMSDevice(&p); },
       [](TNRX840& d) -> std::unique_ptr<TOutputDevice>& { return d.fCMSDevice; }},
  };
  const auto unknown = OutputParams(totUnknown);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDriver();
    const int32_t manager = c.configure(*this, OutputParams(totSerial));
    TOutputDevice* before = c.device(*driver_).get();
    c.configureAgain(*driver_, unknown);
    // The refusal still names the manager of the device in place, with 0 as the result, so the
    // host can tell that the old device goes on.
    EXPECT_THAT(Host(), ElementsAre(HostMsg{c.configured, static_cast<uintptr_t>(manager), 0}));
    // Comparing the pointers shows that the device object itself was kept, not replaced by a new
    // one with equal settings.
    EXPECT_EQ(c.device(*driver_).get(), before);
    EXPECT_THAT(recorder_.Take(), IsEmpty());

    // Without any device the id is 0.
    NewDriver();
    c.configureAgain(*driver_, unknown);
    EXPECT_THAT(Host(), ElementsAre(HostMsg{c.configured, 0, 0}));
    EXPECT_EQ(c.device(*driver_), nullptr);
  }
}

TEST_F(DriverChannels, SwitchingTheOutputDeviceFromSerialToIPReplacesIt) {
  const int32_t serial = ConfigureOutput(OutputParams(totSerial));
  EXPECT_NE(dynamic_cast<TSerialOutputDevice*>(driver_->fOutputDevice.get()), nullptr);
  // The same type again keeps device and manager.
  auto same = OutputParams(totSerial);
  driver_->ConfigureOutputDevice(&same);
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputDeviceConfigured,
                                          static_cast<uintptr_t>(serial), 2}));
  auto ip = OutputParams(totIP);
  driver_->ConfigureOutputDevice(&ip);
  const auto host = Host();
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0].message, WM_OutputDeviceConfigured);
  EXPECT_EQ(host[0].lParam, 1);
  // A device of another type is a new object with a manager of its own. Ids taken from the serial
  // device must not be used after the switch.
  EXPECT_NE(host[0].wParam, static_cast<uintptr_t>(serial));
  auto* device = dynamic_cast<TIPOutputDevice*>(driver_->fOutputDevice.get());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Port, 7001);
  EXPECT_EQ(device->IPAddress, "10.1.2.3");
  // The serial device's manager is gone from the library.
  EXPECT_EQ(hn_test_post(static_cast<uint32_t>(serial), WM_HN_MANAGER_TICK, 0),
            E_HN_INVALID_SESSION);
}

TEST_F(DriverChannels, ConfiguringTheOutputDeviceTakesTheAutomationSettings) {
  auto params = OutputParams(totSerial);
  params.AutomationParams.OutputAckNack = 1;
  params.AutomationParams.WaitForACK = 7;
  params.AutomationParams.OutputTestMessage = 1;
  params.AutomationParams.TestMsgDelay = 300;
  params.AutomationParams.ForcePartition = 1;
  params.AutomationParams.PartitionNo = 5;
  params.AutomationParams.UseMACAddress = 1;
  ConfigureOutput(params);
  const TOutputDevice& d = *driver_->fOutputDevice;
  EXPECT_TRUE(d.Enabled);
  EXPECT_FALSE(d.Connected);
  EXPECT_EQ(d.Protocol, tdpADEMCO685);
  // The parameters hold no retry limit. It comes from setting the protocol, which resets the limit
  // to 3 when the protocol changes; see ProtocolSetsTheRetryLimit.
  EXPECT_EQ(d.ReportRetryMax, 3);
  EXPECT_EQ(d.ReceiverNo, 1);
  EXPECT_EQ(d.LineNo, 2);
  EXPECT_TRUE(d.OutputAckNack);
  EXPECT_EQ(d.WaitForACK, 7);
  EXPECT_TRUE(d.OutputTestMessage);
  EXPECT_EQ(d.TestMsgDelay, 300);
  EXPECT_TRUE(d.ForcePartition);
  EXPECT_EQ(d.PartitionNo, 5);
  EXPECT_TRUE(d.UseMACAddress);
  EXPECT_EQ(d.MonitoringAccountNo, (std::vector<uint8_t>{'1', '2', '3', '4'}));
  EXPECT_FALSE(d.CMSDevice);
}

TEST_F(DriverChannels, OutputTroubleIsRaisedOnceAndClearedByAConnection) {
  const int32_t manager = ConfigureOutput(OutputParams(totIP));
  EXPECT_EQ(ReceiverEvents(), (std::vector<int>{3}));
  // The device is configured again while still unconnected. Its trouble is already set, so event 3
  // is not raised a second time.
  ConfigureOutput(OutputParams(totIP));
  EXPECT_THAT(ReceiverEvents(), IsEmpty());
  driver_->StartOutput();
  RunChainNames();
  Host();

  // The automation software connects to the listening device.
  TNXChannel_AcceptIncomingSocketConnectionMessage accepted;
  accepted.ResultCode = 0;
  accepted.Port = 7001;
  // For an output device that listens, this notice, not the answer to the listen, makes it
  // connected and ready. It also clears the trouble, which raises event 4 once.
  driver_->HandleChannelReply(accepted, manager);
  EXPECT_TRUE(driver_->fOutputDevice->Connected);
  EXPECT_TRUE(driver_->IsOutputDeviceReady());
  EXPECT_EQ(ReceiverEvents(), (std::vector<int>{4}));
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputConnected, 7001, 0}));

  // It leaves: the socket-closed notice raises the trouble and asks the host to restart.
  TNXChannel_SocketClosedMessage closed;
  closed.ResultCode = HVNET_E_FAIL;
  // The result of the notice is handed back to the caller and also passed to the host. The central
  // station's device differs here: its closed socket sends the host no message.
  EXPECT_EQ(driver_->HandleSocketClosed(closed, manager), HVNET_E_FAIL);
  EXPECT_FALSE(driver_->fOutputDevice->Connected);
  EXPECT_EQ(ReceiverEvents(), (std::vector<int>{3}));
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputSocketClosed, 7001, HVNET_E_FAIL}));
}

// The link test started the device by itself and the automation software connected; the
// host's own start, handled only now, leaves the link alone.
TEST_F(DriverChannels, AStartOfAConnectedOutputDeviceKeepsItsLink) {
  const int32_t manager = ConfigureOutput(OutputParams(totIP));
  driver_->StartOutput();
  RunChainNames();
  TNXChannel_AcceptIncomingSocketConnectionMessage accepted;
  accepted.ResultCode = 0;
  accepted.Port = 7001;
  driver_->HandleChannelReply(accepted, manager);
  ASSERT_TRUE(driver_->IsOutputDeviceReady());
  Host();
  // A start would otherwise send the whole configuration chain again. The connected device gets
  // none of it, and the host no message.
  driver_->StartOutput();
  EXPECT_THAT(RunChainNames(), IsEmpty());
  EXPECT_TRUE(driver_->IsOutputDeviceReady());
  EXPECT_THAT(Host(), IsEmpty());
}

TEST_F(DriverChannels, LinkStateOfTheOutputDevice) {
  struct Case {
    bool ackNack;
    bool troubleBefore;
    intptr_t state;
    bool connected;
    bool troubleAfter;
    std::vector<int> events;
  };
  // State 0 means the link is up, 1 that it is down. Without ack/nack the link decides the
  // trouble: up clears it with event 4, down sets it with event 3, and a repeated down raises
  // nothing. With ack/nack the link changes just the Connected flag and leaves the trouble as it
  // was, as the last two rows show.
  const std::vector<Case> cases = {
      {false, true, 0, true, false, {4}},
      {false, false, 1, false, true, {3}},
      {false, true, 1, false, true, {}},
      {true, true, 0, true, true, {}},
      {true, false, 1, false, false, {}},
  };
  for (const Case& c : cases) {
    auto params = OutputParams(totSerial);
    params.AutomationParams.OutputAckNack = c.ackNack ? 1 : 0;
    const int32_t manager = ConfigureOutput(params);
    // Sets the starting trouble by hand, whatever the configuration before it left. The events
    // caused up to here are read away next, so the row's list holds those of the link state alone.
    driver_->fOutputDevice->SetTrouble(ctOutputDeviceDown, c.troubleBefore);
    ReceiverEvents();
    driver_->HandleMessages({WM_HN_MANAGER_STATE, static_cast<uintptr_t>(manager), c.state});
    EXPECT_EQ(driver_->fOutputDevice->Connected, c.connected);
    EXPECT_EQ(driver_->fOutputDevice->HasTrouble(ctOutputDeviceDown), c.troubleAfter);
    EXPECT_EQ(ReceiverEvents(), c.events) << c.ackNack << c.troubleBefore << c.state;
  }
  // A disabled device and a WAN are left alone.
  auto disabled = OutputParams(totSerial, false);
  const int32_t manager = ConfigureOutput(disabled);
  driver_->HandleMessages({WM_HN_MANAGER_STATE, static_cast<uintptr_t>(manager), 0});
  EXPECT_FALSE(driver_->fOutputDevice->Connected);
  const int32_t wan = ConfigureWAN(WanParams(1, 5001, true));
  // A WAN gets its Connected flag from the answer to its listen and from connection notices, so a
  // link state for its manager must not set it.
  driver_->HandleMessages({WM_HN_MANAGER_STATE, static_cast<uintptr_t>(wan), 0});
  EXPECT_FALSE(driver_->fWANs.Items(0)->Connected);
}

TEST_F(DriverChannels, CMSSerialDeviceIsDisabledWhenItsConnectionFails) {
  struct Case {
    HRESULT result;
    bool switchedOffMeanwhile;
    bool enabled;
    bool connected;
  };
  // Success keeps the device enabled and connected; failure clears both. In the third case the
  // host switches the device off while the connect is still pending: the late success sets
  // Connected but must not switch the device on again.
  for (const Case& c : {Case{0, false, true, true}, Case{HVNET_E_FAIL, false, false, false},
                        Case{0, true, false, true}}) {
    const int32_t manager = ConfigureCMS(OutputParams(totSerial));
    // Configuring the same type again keeps the device and its manager, so the id taken above
    // still fits the answer that follows.
    if (c.switchedOffMeanwhile) ConfigureCMS(OutputParams(totSerial, false));
    TNXChannel_ConnectSerialMessage answer;
    answer.SerialPort = 3;
    answer.ResultCode = c.result;
    driver_->HandleManagerAnswer(answer, manager);
    EXPECT_EQ(driver_->fCMSDevice->Enabled, c.enabled) << c.result << c.switchedOffMeanwhile;
    EXPECT_EQ(driver_->fCMSDevice->Connected, c.connected);
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_CMSConnected, 3, c.result}));
  }
}

TEST_F(DriverChannels, CMSIPDeviceIsEnabledByItsListenAnswerOnly) {
  struct Case {
    HRESULT result;
    bool enabled;
  };
  for (const Case& c : {Case{0, true}, Case{HVNET_E_FAIL, false}}) {
    const int32_t manager = ConfigureCMS(OutputParams(totIP));
    driver_->fCMSDevice->Connected = true;  // a session from before
    TNXChannel_ListenSocketMessage answer;
    // The tag has to be set by hand, as this answer was not produced by a real listen. It marks
    // the answer as that of an output or CMS listen.
    answer.Tag = kTagOutputListen;
    answer.Port = 7001;
    answer.ResultCode = c.result;
    driver_->HandleManagerAnswer(answer, manager);
    EXPECT_EQ(driver_->fCMSDevice->Enabled, c.enabled) << c.result;
    // A successful listen means that the port is open, not that a client is there. The flag of an
    // earlier session is therefore cleared whatever the result.
    EXPECT_FALSE(driver_->fCMSDevice->Connected);
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputListening, 7001, c.result}));
  }
}

TEST_F(DriverChannels, LinkStateOfModemsAndTheCMSDevice) {
  ConfigureOutput(OutputParams(totIP));
  const int32_t cms = ConfigureCMS(OutputParams(totIP));
  TGPRSModem_Parameters modemParams{};
  modemParams.ModemID = 1;
  modemParams.Enabled = 1;
  modemParams.COMPort = 4;
  driver_->ConfigureGPRSModem(&modemParams);
  // There is no helper for modems, so the manager id is read from the list after the modem has
  // been configured.
  const int32_t modem = driver_->fGPRSModems.Items(0)->ManagerID;
  Host();
  ReceiverEvents();
  const uint16_t troubles = driver_->fOutputDevice->Troubles;
  struct Case {
    const char* name;
    int32_t manager;
    bool enabled;
    intptr_t state;
    bool connected;
  };
  const std::vector<Case> cases = {
      {"modem up", modem, true, 0, true},       {"modem down", modem, true, 1, false},
      {"disabled modem", modem, false, 0, false}, {"CMS device up", cms, true, 0, true},
      {"CMS device down", cms, true, 1, false},   {"disabled CMS device", cms, false, 0, false},
  };
  for (const Case& c : cases) {
    THVNETChannel* channel = driver_->FindChannel(c.manager);
    ASSERT_NE(channel, nullptr) << c.name;
    channel->Enabled = c.enabled;
    // Starts an enabled channel in the opposite state, so the check passes only if the message
    // really changed the flag: "modem down" begins connected, "modem up" does not. A disabled
    // channel begins unconnected and has to stay so even when the state says up.
    channel->Connected = c.enabled && !c.connected;
    driver_->HandleMessages({WM_HN_MANAGER_STATE, static_cast<uintptr_t>(c.manager), c.state});
    EXPECT_EQ(channel->Connected, c.connected) << c.name;
    // Neither is the output device: its trouble and the host are left alone.
    EXPECT_EQ(driver_->fOutputDevice->Troubles, troubles) << c.name;
    EXPECT_FALSE(driver_->fOutputDevice->Connected) << c.name;
    EXPECT_THAT(ReceiverEvents(), IsEmpty()) << c.name;
    EXPECT_THAT(Host(), IsEmpty()) << c.name;
  }
}

TEST_F(DriverChannels, IncomingConnectionOnTheCMSDeviceChangesOnlyItsFlag) {
  ConfigureOutput(OutputParams(totIP));
  const int32_t cms = ConfigureCMS(OutputParams(totIP));
  const uint16_t troubles = driver_->fOutputDevice->Troubles;
  ReceiverEvents();
  TNXChannel_AcceptIncomingSocketConnectionMessage accepted;
  driver_->HandleChannelReply(accepted, cms);
  EXPECT_TRUE(driver_->fCMSDevice->Connected);
  EXPECT_FALSE(driver_->fOutputDevice->Connected);
  EXPECT_EQ(driver_->fOutputDevice->Troubles, troubles);
  EXPECT_THAT(Host(), IsEmpty());
  EXPECT_THAT(ReceiverEvents(), IsEmpty());
}

TEST_F(DriverChannels, ConnectionNoticesOfWANs) {
  const int32_t wan = ConfigureWAN(WanParams(1, 5001, true));
  for (HRESULT result : {0, HVNET_E_FAIL}) {
    TNXChannel_AcceptIncomingSocketConnectionMessage notice;
    notice.Port = 5001;
    notice.ResultCode = result;
    driver_->HandleChannelReply(notice, wan);
    // For a WAN the notice's result becomes the flag, so a failure after a success clears it
    // again. The host gets both as WM_WANListening with the port from the notice; WANs have no
    // separate connected message here.
    EXPECT_EQ(driver_->fWANs.Items(0)->Connected, result == 0);
    EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_WANListening, 5001, result}));
  }
}

TEST_F(DriverChannels, WANLocatingServiceAnswersRaiseEachChangeOnce) {
  ConfigureOutput(OutputParams(totIP));  // receiver events need one
  const int32_t wan = ConfigureWAN(WanParams(1, 5001, true));
  driver_->StartWAN();
  RunChainNames();  // listening: connected
  Host();
  ReceiverEvents();
  // Each heart beat of the WAN asks the locating service.
  driver_->HandleHeartBeat(wan);
  auto pushed = recorder_.Take();
  ASSERT_EQ(pushed.size(), 1u);
  // This pointer looks into the message owned by the recorded entry, so that list has to stay
  // alive while the loop below uses the query as its own answer.
  auto* query = dynamic_cast<TNXQueryDNSMessage*>(pushed[0].msg.get());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Task, 1);
  EXPECT_EQ(query->IPAddress, "127.0.0.1");
  EXPECT_EQ(query->IPPort, 10000);

  std::vector<int> events;
  // The five results trace as follows: the first failure raises 12, the second nothing, the first
  // success 13, the second nothing, and the last failure 12 again.
  for (HRESULT result : {HVNET_E_FAIL, HVNET_E_FAIL, 0, 0, HVNET_E_FAIL}) {
    query->ResultCode = result;
    driver_->HandleManagerAnswer(*query, wan);
    for (int id : ReceiverEvents()) events.push_back(id);
  }
  EXPECT_EQ(events, (std::vector<int>{12, 13, 12}));
  // Failed and answered are two separate marks that exclude each other. The last result was a
  // failure, so the first is set and the second has been cleared.
  EXPECT_TRUE(driver_->fWANs.Items(0)->HasTrouble(ctWANQueryFailed));
  EXPECT_FALSE(driver_->fWANs.Items(0)->HasTrouble(ctWANQueryAnswered));
}

// ---------------------------------------------------------------------------------------
// Stop and reconnect

TEST_F(DriverChannels, StoppingEachKindEndsWithItsHostMessage) {
  struct Case {
    const char* name;
    std::function<void(DriverChannels&)> configureAndStart;
    std::function<void(TNRX840&)> stop;
    HostMsg last;
  };
  const std::vector<Case> cases = {
      {"WAN",
       [](DriverChannels& t) {
         t.ConfigureWAN(WanParams(1, 5001, true));
         t.driver_->StartWAN();
       },
       [](TNRX840& d) { d.StopHVNET(); }, {WM_WANDisconnected, 5001, 0}},
      {"IP output device",
       [](DriverChannels& t) {
         t.ConfigureOutput(OutputParams(totIP));
         t.driver_->StartOutput();
       },
       [](TNRX840& d) { d.StopOutput(); }, {WM_OutputDisconnected, 7001, 0}},
      {"serial output device",
       [](DriverChannels& t) {
         t.ConfigureOutput(OutputParams(totSerial));
         t.driver_->StartOutput();
       },
       [](TNRX840& d) { d.StopHVNET(); }, {WM_OutputDisconnected, 3, 0}},
      {"CMS IP device",
       [](DriverChannels& t) {
         t.ConfigureCMS(OutputParams(totIP));
         t.driver_->StartCMS();
       },
       [](TNRX840& d) { d.StopCMS(); }, {WM_CMSDisconnected, 7001, 0}},
  };
  for (const Case& c : cases) {
    NewDriver();
    c.configureAndStart(*this);
    RunChainNames();
    Host();
    c.stop(*driver_);
    // The stop is stepped by hand instead of with RunChainNames, to show that the disconnect is
    // not sent until the cancel has been answered. The two must not be waiting at the same time.
    auto pushed = recorder_.Take();
    ASSERT_EQ(pushed.size(), 1u) << c.name;
    EXPECT_EQ(pushed[0].msg->ClassName(), "TNXCancelAllMessage");
    EXPECT_EQ(pushed[0].msg->Priority, 3);
    // Hands the sent message back as its own answer. The entry owns the message, so the list may
    // be refilled only after this call has returned.
    driver_->HandleManagerAnswer(*pushed[0].msg, pushed[0].manager);
    pushed = recorder_.Take();
    ASSERT_EQ(pushed.size(), 1u) << c.name;
    EXPECT_EQ(pushed[0].msg->ClassName(), "TNXChannel_DisconnectMessage");
    EXPECT_EQ(pushed[0].msg->Priority, 3);
    driver_->HandleManagerAnswer(*pushed[0].msg, pushed[0].manager);
    EXPECT_THAT(Host(), ElementsAre(c.last)) << c.name;
    EXPECT_THAT(recorder_.Take(), IsEmpty()) << c.name;
  }
}

TEST_F(DriverChannels, StopWithoutOutputOrCMSDeviceStillStopsWANsAndModems) {
  const int32_t wan = ConfigureWAN(WanParams(1, 5001, true));
  driver_->fWANs.Items(0)->Connected = true;
  auto modem = std::make_unique<TGPRSModem>();
  // The modem is built by hand and has no manager in the library. The id only has to differ from
  // the WAN's, so that the two recorded cancels can be told apart.
  modem->ManagerID = 999;
  modem->Enabled = true;
  driver_->fGPRSModems.Add(std::move(modem));
  log_.Take();
  driver_->StopHVNET();
  auto pushed = recorder_.Take();
  ASSERT_EQ(pushed.size(), 2u);
  // The order is fixed: the WANs are cancelled before the modems. Neither may be skipped because
  // there is no output or CMS device to cancel first.
  EXPECT_EQ(pushed[0].manager, wan);
  EXPECT_EQ(pushed[1].manager, 999);
  for (const auto& p : pushed) EXPECT_EQ(p.msg->ClassName(), "TNXCancelAllMessage");
  // Called on its own, the step for the output device fails when there is none. The stop above met
  // the same condition and still went on to the WANs and modems.
  EXPECT_EQ(driver_->CancelPendingMessagesOutputDevice(), HVNET_E_FAIL);
  std::vector<std::string> names;
  for (const auto& line : log_.Take()) names.push_back(line.text);
  // Compares a part of the log: the listed lines must be present, while other lines and the order
  // are left open.
  EXPECT_THAT(names, ::testing::IsSupersetOf({"CancelPendingMessagesCMSDevice: BEGIN",
                                              "CancelPendingMessagesWANs: END",
                                              "CancelPendingMessagesGPRSModems: END",
                                              "CancelPendingMessagesOutputDevice: END"}));
}

TEST_F(DriverChannels, OutputReconnectCycleRestartsTheChain) {
  ConfigureOutput(OutputParams(totIP));
  driver_->StartOutput();
  RunChainNames();
  Host();
  // Listening, nobody connected: the output timer starts the reconnect cycle.
  ASSERT_TRUE(driver_->fOutputDevice->Enabled);
  ASSERT_FALSE(driver_->fOutputDevice->Connected);
  driver_->HandleOutputTestTimer();
  EXPECT_TRUE(driver_->fAutoConnectOutputDevice);
  // A second expiry during the cycle does not start another.
  driver_->HandleOutputTestTimer();
  // The cycle is a stop followed by a start: cancel and disconnect, then the five messages of the
  // IP output chain.
  EXPECT_EQ(RunChainNames(), (std::vector<std::string>{
                            "TNXCancelAllMessage", "TNXChannel_DisconnectMessage",
                            "TNXConfigPanelMessage", "TNXConfigSelectStackMessage",
                            "TNXDebugChannelMessage", "TNXPID0011_ConfigureOutputProtocol",
                            "TNXChannel_ListenSocketMessage"}));
  // The flag falls when the listen has been answered, which lets a later expiry start the next
  // cycle.
  EXPECT_FALSE(driver_->fAutoConnectOutputDevice);
  // The disconnect restarted the chain instead of telling the host.
  EXPECT_THAT(Host(), ElementsAre(HostMsg{WM_OutputListening, 7001, 0}));
}

TEST_F(DriverChannels, OutputTimerSendsTheLinkTestToAConnectedDevice) {
  auto params = OutputParams(totSerial);
  params.AutomationParams.OutputTestMessage = 1;
  params.AutomationParams.TestMsgDelay = 500;
  ConfigureOutput(params);
  // Connects the device without running its chain, so the link test sent by the timer is the one
  // message to be recorded.
  driver_->fOutputDevice->Connected = true;
  driver_->HandleOutputTestTimer();
  auto pushed = recorder_.Take();
  ASSERT_EQ(pushed.size(), 1u);
  auto* raw = dynamic_cast<TNXPID0011_RawMessage*>(pushed[0].msg.get());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Tag, 4101);
  EXPECT_FALSE(raw->Data.Empty());
  // The delay is capped at 214 s and becomes the timer's next delay; a delay of 0 would
  // send test messages without pause, so the timer keeps the last one.
  struct Delay {
    int32_t configured;
    int32_t kept;
    int64_t nextDue;
  };
  // The due time is negative and counts units of 100 ns: 20 s give -200,000,000 and 214 s give
  // -2,140,000,000. At 215 s the count would pass 2,147,483,647, the largest signed 32-bit value.
  // Each zero delay follows a real one, so the unchanged due time shows that the timer kept it:
  // first that of 214 s, then that of 20 s.
  for (const Delay& d : {Delay{500, 214, -2'140'000'000}, Delay{0, 0, -2'140'000'000},
                         Delay{20, 20, -200'000'000}, Delay{0, 0, -200'000'000}}) {
    if (d.configured != 500) {  // 500: the send above
      driver_->fOutputDevice->TestMsgDelay = d.configured;
      driver_->HandleOutputTestTimer();
      ASSERT_EQ(recorder_.Take().size(), 1u) << d.configured;
    }
    EXPECT_EQ(driver_->fOutputDevice->TestMsgDelay, d.kept);
    EXPECT_EQ(driver_->fSMThread->OutputTestDueTime.load(), d.nextDue) << d.configured;
  }
  // Test messages off: nothing is sent; a disabled device is left alone.
  driver_->fOutputDevice->OutputTestMessage = false;
  driver_->HandleOutputTestTimer();
  driver_->fOutputDevice->Enabled = false;
  // Enabled and unconnected would start a reconnect cycle. With both flags off, the empty record
  // and the unset cycle flag show that the timer respects the switch.
  driver_->fOutputDevice->Connected = false;
  driver_->HandleOutputTestTimer();
  EXPECT_THAT(recorder_.Take(), IsEmpty());
  EXPECT_FALSE(driver_->fAutoConnectOutputDevice);
}

// ---------------------------------------------------------------------------------------
// Channel logs

TEST_F(DriverChannels, ChannelLogConfiguration) {
  const int32_t wan = ConfigureWAN(WanParams(1, 5001, true));
  log_.Take();
  // No channel has this manager id. Both calls must fail and log the id, and they must not touch
  // the WAN that does exist.
  EXPECT_EQ(driver_->ConfigureMemoryLog(12345), HVNET_E_FAIL);
  EXPECT_EQ(driver_->ConfigureFileLog(12345), HVNET_E_FAIL);
  std::vector<std::string> lines;
  for (const auto& l : log_.Take()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"ConfigureMemoryLog: BEGIN. Channel:  12345",
                                             "ConfigureMemoryLog: FAILED. Channel not assigned 12345",
                                             "ConfigureFileLog: BEGIN. Channel:  12345",
                                             "ConfigureFileLog: FAILED. Channel not assigned 12345"}));
  TFileLogParameters file{{1, 2}, 100, 7, 60};
  // The settings are shared by the channels and change here after the WAN was configured. The
  // channel learns of them only when ConfigureFileLog is called for its id.
  hvnet::SetFileLogSettings(file, "/var/log/hrvs");
  EXPECT_EQ(driver_->ConfigureFileLog(wan), 0);
  auto pushed = recorder_.Take();
  // The file log takes two messages, and the file settings are in the second. Directory, size,
  // lifetime and interval come from the shared settings; the extension is not among them.
  ASSERT_EQ(pushed.size(), 2u);
  auto* fileMsg = dynamic_cast<TNXDebugFileMessage*>(pushed[1].msg.get());
  ASSERT_NE(fileMsg, nullptr);
  EXPECT_TRUE(fileMsg->Enable);
  EXPECT_EQ(fileMsg->Directory, "/var/log/hrvs");
  EXPECT_EQ(fileMsg->MaxDiskSizeInMB, 100u);
  EXPECT_EQ(fileMsg->FileLifeTimeInDays, 7);
  EXPECT_EQ(fileMsg->FileIntervalHourMinutes, 60);
  EXPECT_EQ(fileMsg->FileExtension, "hnlog");
}

TEST(ChannelLog, DebugConfigurationByLevel) {
  struct Case {
    uint8_t enable, level;
    bool enabled;
    uint32_t app, global;
  };
  // Each level keeps the flags of the one below and adds one: 1, 3, 7. The global flag comes with
  // level 2. A log that is off gets no flags even at level 2, and an unknown level such as 9
  // leaves the log enabled but without flags.
  for (const Case& c : {Case{0, 2, false, 0, 0}, Case{1, 0, true, 1, 0}, Case{1, 1, true, 3, 0},
                        Case{1, 2, true, 7, 0x8000}, Case{1, 9, true, 0, 0}}) {
    TNXDebugConfigMessage msg;
    THVNETChannel::ConfigureLog({{c.enable, c.level}}, msg);
    // The plus sign turns the level from an 8-bit value into an int, so that a failure prints it
    // as a number and not as a character.
    EXPECT_EQ(msg.Enable, c.enabled) << +c.level;
    EXPECT_EQ(msg.FlagsApp, c.app) << +c.level;
    EXPECT_EQ(msg.FlagsGlobal, c.global) << +c.level;
  }
}

// ---------------------------------------------------------------------------------------
// Values and conversions

TEST(ChannelValues, AddressTextToBytes) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  };
  // Missing parts repeat the last one given, so "10.7" becomes 10.7.7.7. Empty or non-numeric
  // parts count as 0, parts after the fourth are ignored, and a number too large for a byte keeps
  // its low eight bits: 300 - 256 = 44.
  for (const Case& c : std::vector<Case>{{"192.168.1.20", {192, 168, 1, 20}},
                                         {"10.7", {10, 7, 7, 7}},
                                         {"5", {5, 5, 5, 5}},
                                         {"", {0, 0, 0, 0}},
                                         {"a.1.b.2", {0, 1, 0, 2}},
                                         {"300.1.2.3", {44, 1, 2, 3}},
                                         {"1.2.3.4.5", {1, 2, 3, 4}},
                                         {"1..3.", {1, 0, 3, 0}}}) {
    // The bytes start as 9, a value that no case expects, so a byte the function failed to write
    // would show up.
    uint8_t bytes[4] = {9, 9, 9, 9};
    AddressTextToBytes(c.text, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), c.bytes) << c.text;
  }
  const uint8_t address[4] = {0, 255, 10, 1};
  EXPECT_EQ(AddressBytesToText(address), "0.255.10.1");
}

TEST(ChannelValues, ProtocolSetsTheRetryLimit) {
  TIPOutputDevice device;
  EXPECT_EQ(device.Port, 10000);
  EXPECT_EQ(device.OutputType, totIP);
  device.ReportRetryMax = 9;
  device.SetProtocol(tdpNone);  // unchanged value
  EXPECT_EQ(device.ReportRetryMax, 9);
  // A real change of protocol resets the limit to 3. Setting the same protocol again, as below,
  // leaves a limit alone that was altered in between.
  device.SetProtocol(tdpSurGardMLR2DG);
  EXPECT_EQ(device.ReportRetryMax, 3);
  device.ReportRetryMax = 9;
  device.SetProtocol(tdpSurGardMLR2DG);
  EXPECT_EQ(device.ReportRetryMax, 9);
  TCMSIPOutputDevice cms;
  EXPECT_TRUE(cms.CMSDevice);
  TCMSSerialOutputDevice cmsSerial;
  EXPECT_TRUE(cmsSerial.CMSDevice);
  EXPECT_EQ(cmsSerial.OutputType, totSerial);
}

TEST(ChannelValues, AssignCopiesOwnFieldsOnlyFromItsClass) {
  TSerialOutputDevice source;
  source.ManagerID = 4;
  source.Enabled = true;
  source.COMPort = 7;
  // Troubles belong to the running device and are not part of what Assign copies; the copy below
  // still has none.
  source.Troubles = 0xFF;
  source.SetMonitoringAccountNo(reinterpret_cast<const uint8_t*>("9876"), 4);
  TSerialOutputDevice copy;
  copy.Assign(source);
  EXPECT_EQ(copy.ManagerID, 4);
  EXPECT_EQ(copy.COMPort, 7);
  EXPECT_EQ(copy.Troubles, 0);
  EXPECT_EQ(copy.MonitoringAccountNo, source.MonitoringAccountNo);
  // Changing the source afterwards shows that the copy holds its own account number and does not
  // share the bytes.
  source.MonitoringAccountNo[0] = 'X';
  EXPECT_EQ(copy.MonitoringAccountNo[0], '9');
  TIPOutputDevice other;
  // Assigning from another class is allowed: the shared fields such as the manager id are taken
  // over, and the target's own fields keep their values, here the default port 10000.
  other.Assign(source);  // the common part only
  EXPECT_EQ(other.ManagerID, 4);
  EXPECT_EQ(other.Port, 10000);
  EXPECT_EQ(copy.GetChannelType(), tartUnknown);
  EXPECT_EQ(TWAN().GetChannelType(), tartIP);
  EXPECT_EQ(TGPRSModem().GetChannelType(), tartSMS);
}

TEST(StreamBytes, DeleteStreamBytes) {
  struct Case {
    std::string bytes;
    int64_t position, from, count;
    std::string after;
  };
  // In the first case two bytes are removed from offset 1, so "bc" goes and "adef" stays. The
  // stream's position counts as well: the same call with the position at 6 leaves nothing.
  for (const Case& c : std::vector<Case>{{"abcdef", 0, 1, 2, "adef"},
                                         {"abcdef", 6, 1, 2, ""},
                                         {"abcdef", 0, 0, 4, "ef"},
                                         {"abcdef", 0, 0, 5, "abcdef"},
                                         {"abc", 1, 2, 1, "ab"}}) {
    foundation::TMemoryStream stream(c.bytes);
    stream.SetPosition(c.position);
    EXPECT_TRUE(DeleteStreamBytes(&stream, c.from, c.count));
    EXPECT_EQ(stream.Bytes(), c.after) << c.bytes << " " << c.from << " " << c.count;
  }
  // A null stream is reported by the return value and is not an error the caller has to prevent.
  EXPECT_FALSE(DeleteStreamBytes(nullptr, 0, 1));
  const uint8_t mac[6] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0x00};
  // Two neighbouring bytes form one word, with the first as its low byte: 0x01 and 0x02 give
  // 0x0201, and 0xFF and 0x00 give 0x00FF.
  EXPECT_EQ(MACBytesToWords(mac), (std::array<uint16_t, 3>{0x0201, 0x0403, 0x00FF}));
}

}  // namespace channels_test
