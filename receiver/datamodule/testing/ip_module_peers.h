// What the data-module tests on the real driver share: a free UDP port on 127.0.0.1 for the
// WAN, the database loaders in the start's slots, and a simulated panel IP module that
// registers and links while the main thread handles the driver's messages.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>

#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_sim.h"

namespace ip_module_peers {

// A port of the system's choice on 127.0.0.1, bound and released (SOCK_DGRAM, SOCK_STREAM).
inline uint16_t FreeLoopbackPort(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline uint16_t FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }

// Start step 17 as the program's database slot does it: profiles, then accounts, each to
// the driver.
inline void LoadFromDatabase(receiver::TDMHalvionReceiver& DM, receiver::TReceiverDatabase& Database) {
  receiver::TReceiverDatabase* db = &Database;
  DM.Slots.LoadOperatorsAndProfiles = [db](receiver::TDMHalvionReceiver& Module) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    db->LoadProfilesFromDB(*Module.HVXReceiverProfileList(),
                           [&Module](const receiver::THVXReceiverProfile& P) { Module.SendProfileToDriver(P); });
  };
  DM.Slots.LoadAccountsAndEvents = [db](receiver::TDMHalvionReceiver& Module) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    db->LoadAccountsFromDB(*Module.HVXReceiverAccountList(), *Module.HVXReceiverProfileList(),
                           [&Module](const receiver::THVXReceiverAccount& A) {
                             receiver::RegisterAccountInDriver(A, Module.Driver().InsertAccount,
                                                               Module.Driver().InsertSMSAccount);
                           });
  };
}

inline void Pump(receiver::TMainThread& Main, uint32_t Ms) { Main.ProcessUntil([] { return false; }, Ms); }

// Runs a blocking exchange of a peer on a thread of its own while the main thread handles the
// driver's messages (up to a minute), and gives back its result.
template <class F>
auto WhilePumping(receiver::TMainThread& Main, F f) {
  auto result = std::async(std::launch::async, std::move(f));
  Main.ProcessUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
  return result.get();
}

// Connects the automation software to the output port on 127.0.0.1 once the driver listens
// there (up to 10 s).
inline bool ConnectAutomation(receiver::TMainThread& Main, peers::AutomationSim& Automation, uint16_t Port) {
  for (int i = 0; i < 200; ++i) {
    if (Automation.ConnectTcp("127.0.0.1", Port)) return true;
    Pump(Main, 50);
  }
  return false;
}

// Registers the module while the main thread handles the driver's messages.
inline bool RegisterModule(receiver::TMainThread& Main, peers::IpModuleSim& Module, uint16_t WanPort) {
  std::string error;
  if (!Module.Open("127.0.0.1", WanPort, &error)) return false;
  for (int i = 0; i < 40; ++i) {
    Pump(Main, 200);
    if (Module.Register(std::chrono::milliseconds(500), &error)) return true;
  }
  ADD_FAILURE() << error;
  return false;
}

// Whether the receiver ACKs a link of the module (it may first hand over its time stamp).
inline bool LinkAcked(receiver::TMainThread& Main, peers::IpModuleSim& Module) {
  for (int i = 0; i < 5; ++i) {
    const auto reply = Module.Link(std::chrono::milliseconds(700));
    Pump(Main, 50);
    if (reply && reply->subCommand == 1) return true;
  }
  return false;
}

}  // namespace ip_module_peers
