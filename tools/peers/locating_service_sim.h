// A simulated locating service on 127.0.0.1 (an ephemeral port): one line in, one line back
// per TCP connection. "QUERY <site id>" is answered "OK <a.b.c.d> <port>" for a site it was
// given, else "NOSITE"; "REGISTER <address> <port>" is answered "OK" and kept. A scripted
// answer replaces the next answers (a malformed one, an address that is not IPv4, a port out
// of range) and silence keeps the connection open without a word. Every line is recorded.
// The simulator runs its own thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peers {

class LocatingServiceSim {
 public:
  LocatingServiceSim();
  ~LocatingServiceSim();  // closes the listener and joins the thread
  LocatingServiceSim(const LocatingServiceSim&) = delete;
  LocatingServiceSim& operator=(const LocatingServiceSim&) = delete;

  // Listens on 127.0.0.1; false with the reason.
  bool Start(std::string* error = nullptr);
  uint16_t Port() const;
  // "127.0.0.1:<port>", as the library's locating-service setting takes it.
  std::string Address() const;

  // Where a site is.
  void AddSite(const std::string& siteId, const std::string& address, uint16_t port);
  // The answer line to every request from now on (without its line end); empty: the
  // service's own answers again.
  void ScriptAnswer(const std::string& line);
  void SetSilent(bool silent);

  std::vector<std::string> Lines() const;  // every request line, without its line end
  bool WaitForLines(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
