// automation_sim: a stand-in for the central station's automation software, for trying
// the receiver's output device by hand. It connects to the output port or opens a
// terminal line, prints every message it receives (hex and text) and answers each one.
//
//   automation_sim (--tcp HOST:PORT | --pty PATH) [--answer ack|nak|heartbeat|silent|garbage]
//                  [--trailer 0xNN] [--mac-suffix]
//
// It runs until the receiver closes the link, or Ctrl-C / SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/peers/automation_sim.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: automation_sim (--tcp HOST:PORT | --pty PATH)"
               " [--answer ack|nak|heartbeat|silent|garbage] [--trailer 0xNN] [--mac-suffix]\n");
}

bool ParseAnswer(const std::string& name, peers::AutomationAnswer& answer) {
  if (name == "ack") answer = peers::AutomationAnswer::Ack();
  else if (name == "nak") answer = peers::AutomationAnswer::Nak();
  else if (name == "heartbeat") answer = peers::AutomationAnswer::HeartBeat();
  else if (name == "silent") answer = peers::AutomationAnswer::Silent();
  else if (name == "garbage") answer = peers::AutomationAnswer::Garbage();
  else return false;
  return true;
}

void PrintMessage(const std::vector<uint8_t>& message) {
  std::string hex, text;
  for (const uint8_t b : message) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", b);
    hex += pair;
    text.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
  }
  std::printf("%zu bytes: %s| %s\n", message.size(), hex.c_str(), text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string tcp, pty;
  peers::AutomationSimOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--tcp" && hasValue) {
      tcp = argv[++i];
    } else if (arg == "--pty" && hasValue) {
      pty = argv[++i];
    } else if (arg == "--answer" && hasValue) {
      if (!ParseAnswer(argv[++i], options.default_answer)) {
        Usage();
        return 2;
      }
    } else if (arg == "--trailer" && hasValue) {
      options.trailer = static_cast<uint8_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--mac-suffix") {
      options.mac_suffix = true;
    } else {
      Usage();
      return 2;
    }
  }
  if (tcp.empty() == pty.empty()) {
    Usage();
    return 2;
  }
  options.on_message = PrintMessage;

  // Signals are taken by sigwait below, not by handlers on whichever thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  peers::AutomationSim sim(options);
  std::string error;
  bool linked = false;
  if (!tcp.empty()) {
    const size_t colon = tcp.rfind(':');
    if (colon == std::string::npos) {
      Usage();
      return 2;
    }
    linked = sim.ConnectTcp(tcp.substr(0, colon),
                            static_cast<uint16_t>(std::strtoul(tcp.c_str() + colon + 1, nullptr, 10)),
                            &error);
  } else {
    linked = sim.OpenDevice(pty, &error);
  }
  if (!linked) {
    std::fprintf(stderr, "automation_sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "automation_sim: linked to %s\n", tcp.empty() ? pty.c_str() : tcp.c_str());

  // The link closing ends the program as a signal would.
  std::thread watcher([&sim] {
    while (!sim.WaitForClosed(std::chrono::hours(24))) {
    }
    kill(getpid(), SIGTERM);
  });
  int signal = 0;
  sigwait(&signals, &signal);
  sim.Close();
  watcher.join();
  std::fprintf(stderr, "automation_sim: %zu messages, %zu answers\n", sim.Messages().size(),
               sim.AnswersWritten());
  return 0;
}
