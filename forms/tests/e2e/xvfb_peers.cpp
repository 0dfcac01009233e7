// The simulated peers the screenshot script starts beside HRVS7:
//   xvfb_peers modem                      a GSM modem on a pseudo-terminal; prints its path
//   xvfb_peers cms PORT USER PASSWORD     a central-station client: connects, logs in and
//                                         prints "login <result> <operator id>"; SIGUSR1
//                                         logs out ("logout <result>")
//   xvfb_peers ipmodules PORT SETTINGS    three panel IP modules (two sharing one account
//                                         number) register and link on the WAN port with
//                                         the receiver password of that settings file;
//                                         prints "modules <registered>"
// Each runs until SIGTERM or SIGINT.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "netmsg/pid002a_messages.h"
#include "tools/peers/cms_client.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/ip_module_sim.h"

namespace xvfb_peers {

using namespace std::chrono_literals;

// Runs one simulated peer per process, picked by the first argument. The signals are blocked
// before a peer is built, because threads inherit their creator's mask and an unblocked SIGTERM
// would kill the process through its default action. Each peer then does its setup, prints a
// result line for the script, flushes it and parks in WaitForSignal. SIGUSR1 keeps the loop going,
// and any other result ends it with exit code 0.
sigset_t BlockedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// Takes a blocked signal that is already pending at once, so one sent during setup is not lost.
// Should sigwait fail, the result stays 0, which the callers' loops treat as the end.
int WaitForSignal(const sigset_t& set) {
  int signal = 0;
  sigwait(&set, &signal);
  return signal;
}

int RunModem(const sigset_t& set) {
  peers::GsmModemSim modem;
  std::string error;
  if (!modem.Open(&error)) {
    std::fprintf(stderr, "modem: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", modem.SlavePath().c_str());
  // Stdout to a pipe or file is fully buffered, so without the flush a reader would get the path
  // only when the process ends.
  std::fflush(stdout);
  while (WaitForSignal(set) == SIGUSR1) {
  }
  return 0;
}

int RunCms(const sigset_t& set, uint16_t port, const std::string& user, const std::string& password) {
  peers::CmsClient client;
  std::string error;
  bool connected = false;
  // Retries for up to 20 seconds, so the client may be started before the server listens. The
  // sleep is the loop's step and therefore also runs once after the successful try.
  for (auto end = std::chrono::steady_clock::now() + 20s; !connected && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(100ms))
    connected = client.ConnectTcp("127.0.0.1", port, &error);
  if (!connected) {
    std::printf("connect failed: %s\n", error.c_str());
    std::fflush(stdout);
    return 1;
  }
  netmsg::TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = user;
  login.SetData(peers::CmsClient::LoginProof(password));
  client.Send(login);
  auto reply = client.ReceiveNext<netmsg::TNXPID002A_LoginRequestReplyMessage>(10s);
  // Without a reply within 10 seconds the line reads "login -1 0", and the process still waits for
  // signals.
  const uint32_t operatorID = reply ? reply->OperatorID : 0;
  std::printf("login %d %u\n", reply ? static_cast<int>(reply->ResultCode) : -1, operatorID);
  std::fflush(stdout);
  // Each SIGUSR1 taken sends a logout with the same operator ID. Pending signals of one kind do
  // not queue, so several sent while a reply is awaited count as one.
  while (WaitForSignal(set) == SIGUSR1) {
    netmsg::TNXPID002A_LogoutRequestMessage logout;
    logout.OperatorID = operatorID;
    client.Send(logout);
    auto answer = client.ReceiveNext<netmsg::TNXPID002A_LogoutRequestReplyMessage>(10s);
    std::printf("logout %d\n", answer ? static_cast<int>(answer->ResultCode) : -1);
    std::fflush(stdout);
  }
  return 0;
}

int RunIpModules(const sigset_t& set, uint16_t port, const std::string& settingsFile) {
  receiver::THVXReceiverSettings settings;
  settings.IniFileName = settingsFile;
  if (settings.ReadFromIniFile("") != 0) return 1;
  // The first two entries give account bytes 12 34 56 78 (hex) under different MAC ends, 30 and
  // 31; the third gives 56 34 56 78.
  const std::pair<uint8_t, uint8_t> modules[] = {{0x30, 0x12}, {0x31, 0x12}, {0x32, 0x56}};  // MAC end, number
  std::vector<std::unique_ptr<peers::IpModuleSim>> sims;
  int registered = 0;
  for (const auto& [mac, number] : modules) {
    peers::IpModuleSimOptions options;
    options.password = settings.IPRPassword();
    options.mac[5] = mac;
    options.accountNo = {number, 0x34, 0x56, 0x78};
    auto sim = std::make_unique<peers::IpModuleSim>(options);
    std::string error;
    bool done = false;
    // A failed Open skips registration altogether; otherwise up to 20 tries are made, ending at
    // the first success.
    if (sim->Open("127.0.0.1", port, &error))
      for (int i = 0; i < 20 && !done; ++i) done = sim->Register(500ms, &error);
    if (done) {
      ++registered;
      // Linking stops at the first reply with subcommand 1. Its outcome does not change the
      // printed count, which covers registration only.
      for (int i = 0; i < 5; ++i)
        if (const auto reply = sim->Link(700ms); reply && reply->subCommand == 1) break;
    }
    // Kept even when registration failed; the vector holds the simulators alive until the final
    // signal.
    sims.push_back(std::move(sim));
  }
  std::printf("modules %d\n", registered);
  std::fflush(stdout);
  while (WaitForSignal(set) == SIGUSR1) {
  }
  return 0;
}

}  // namespace xvfb_peers

int main(int argc, char** argv) {
  const sigset_t set = xvfb_peers::BlockedSignals();
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "modem") return xvfb_peers::RunModem(set);
  // The count includes the program name, so three operands make 5. A wrong count falls through to
  // the usage text and exit code 2.
  if (what == "cms" && argc == 5)
    return xvfb_peers::RunCms(set, static_cast<uint16_t>(std::atoi(argv[2])), argv[3], argv[4]);
  if (what == "ipmodules" && argc == 4)
    return xvfb_peers::RunIpModules(set, static_cast<uint16_t>(std::atoi(argv[2])), argv[3]);
  std::fprintf(stderr, "usage: xvfb_peers modem | cms PORT USER PASSWORD | ipmodules PORT SETTINGS\n");
  return 2;
}
