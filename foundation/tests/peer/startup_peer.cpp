// Runs the program's environment start-up (which makes the single-copy claim), then
// reports on standard output: "READY" once running, "NOTIFY <message name> <wParam>
// <lParam>" for each notification its main window receives. Ends when standard input
// closes. With the argument "--claim-again" it makes the claim once more after the
// start-up, as a program that still calls it itself does.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/single_instance.h"

namespace {

void WriteLine(const std::string& line) {
  std::string text = line + "\n";
  ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  foundation::InitApplicationEnvironment({});
  if (argc > 1 && std::string(argv[1]) == "--claim-again") foundation::ClaimSingleInstanceOrHalt();
  if (foundation::SingleInstance)
    foundation::SingleInstance->RegisterWindow(
        foundation::kEventsWindowClass, [](uint32_t msg, uint32_t wParam, uint32_t lParam) {
          std::string name = msg == foundation::NotifyMessageId ? foundation::kNotifyMessageName : "?";
          WriteLine("NOTIFY " + name + " " + std::to_string(wParam) + " " + std::to_string(lParam));
        });
  WriteLine("READY");
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  foundation::ReleaseSingleInstance();
  foundation::FreeApplicationEnvironment();
  return 0;
}
