// The receiver's FTP server for recorded video (RFC 959 with SIZE, MDTM, MLST and MLSD of
// RFC 3659, EPSV and EPRT of RFC 2428, and XCRC). It serves only the sessions of its
// THVXFTPSessionList, each confined to its root folder, and only for reading: commands
// that would store, delete, rename or make anything answer 550 and change nothing.
//
// One io_context thread, owned by the server, runs the listener, every connection and the
// sessions' one-second tick. Stop closes every socket and joins that thread.
//
// Limits of a connection: a command line longer than kMaxLineBytes gets 500 and a close;
// one idle for kIdleTimeout gets 421 and a close; beyond kMaxConnections the newcomer gets
// 421. Data connections go only to the control connection's own peer: PORT and EPRT naming
// another address get 500, and a passive port accepts only that peer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "receiver/cms/video/ftp_sessions.h"

namespace receiver {

class TVideoFTPServer {
 public:
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr int kMaxConnections = 32;
  static constexpr std::chrono::seconds kIdleTimeout{300};
  static constexpr std::chrono::milliseconds kTickInterval{1000};

  explicit TVideoFTPServer(THVXFTPSessionList& Sessions);
  ~TVideoFTPServer();
  TVideoFTPServer(const TVideoFTPServer&) = delete;
  TVideoFTPServer& operator=(const TVideoFTPServer&) = delete;

  // Listens on Address (an IPv4 or IPv6 address, not a name) and Port (0: any free port)
  // and starts the thread. False, with Error, when the address is not one or cannot be
  // bound (a port below 1024 needs CAP_NET_BIND_SERVICE). Starting a running server does
  // nothing and returns true.
  bool Start(const std::string& Address, uint16_t Port, std::string* Error = nullptr);
  // How long a control connection may stay silent (kIdleTimeout; a test sets less). Read
  // at Start.
  std::chrono::milliseconds IdleTimeout = kIdleTimeout;
  // Closes the listener and every connection, stops the tick and joins the thread.
  void Stop();
  bool Active() const;
  // The bound port while active (0 otherwise).
  uint16_t Port() const;

  // The thread's side (its connections reach it).
  struct TImpl;

 private:
  THVXFTPSessionList& FSessions;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace receiver
