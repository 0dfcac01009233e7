// The pseudo-terminal a simulated serial peer (a modem) answers on: the program under test
// opens the slave's path as its serial port, the peer reads and writes the master.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/peers/peer_errors.h"

namespace peers {

// Opens a pseudo-terminal, raw both ways (no echo by the terminal, no CR/LF translation), its
// master non-blocking. False (and nothing left open) when it cannot be made.
inline bool OpenRawPty(int& Master, int& Slave, std::string& SlavePath, std::string* error) {
  if (::openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) {
    Master = Slave = -1;
    SetError(error, std::string("openpty: ") + std::strerror(errno));
    return false;
  }
  termios raw{};
  if (::tcgetattr(Slave, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(Slave, TCSANOW, &raw);
  }
  ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
  const char* name = ::ttyname(Slave);
  SlavePath = name ? name : "";
  return true;
}

}  // namespace peers
