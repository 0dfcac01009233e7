// The installation's receiver settings file for a test receiver on 127.0.0.1: the WAN listening
// on a port of the test's own with the receiver password, and, where the test needs it, the
// events passed on to an automation peer on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_settings.h"

namespace receiver_settings_file {

// Reads the installation's settings file, sets the WAN on 127.0.0.1:WanPort with Password, lets
// More set what else the test needs, and writes the file back. Call it under
// ASSERT_NO_FATAL_FAILURE: a failed read, password or write stops the caller too.
template <class Customize>
void WriteLoopbackReceiver(int32_t WanPort, const std::string& Password, Customize&& More) {
  receiver::THVXReceiverSettings s;
  s.IniFileName = receiver::ReceiverSettingsFileName();
  ASSERT_EQ(s.ReadFromIniFile(""), 0);
  s.WANEnabled = true;
  s.SrvListeningAddress = "127.0.0.1";
  s.IPPort = WanPort;
  ASSERT_TRUE(s.SetIPRPassword(Password));
  More(s);
  if (::testing::Test::HasFatalFailure()) return;  // an ASSERT in More
  ASSERT_EQ(s.WriteToInifile(""), 0);
}

inline void WriteLoopbackReceiver(int32_t WanPort, const std::string& Password) {
  WriteLoopbackReceiver(WanPort, Password, [](receiver::THVXReceiverSettings&) {});
}

// Events passed on over TCP to an automation peer on 127.0.0.1:Port in Format, each waiting up
// to 5 s for the peer's ACK, no test messages.
inline void SetAutomationOutput(receiver::THVXReceiverSettings& S, int32_t Port, TReportingProtocol Format,
                                uint8_t Trailer) {
  S.OutputType = totIP;
  S.OutputIPAddress = "127.0.0.1";
  S.OutputIPPort = Port;
  S.OutputFormat = Format;
  S.OutputTrailerID = Trailer;
  S.OutputAckNack = true;
  S.WaitForACK = 5;
  S.OutputTestMessage = false;
}

}  // namespace receiver_settings_file
