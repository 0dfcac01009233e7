// A UDP server with bindings on chosen local addresses, as LAN discovery uses it: each binding
// is a socket of its own (SO_REUSEADDR set before it is bound, SO_BROADCAST on), a send goes
// out from every binding, and while the server is active one receive thread waits on all of
// them and hands each datagram, with the address of the binding it arrived on, to the main
// thread. The server itself lives on the main thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"

namespace panel {

class IModuleMainThread;

// A socket call that failed; LastError is its errno.
class EUDPSocketError : public foundation::Exception {
 public:
  EUDPSocketError(const std::string& message, int lastError) : foundation::Exception(message), LastError(lastError) {}
  int LastError;
};

struct TUDPDatagram {
  std::string BindingIP;  // the local address of the binding it arrived on
  uint16_t BindingPort = 0;
  std::string PeerIP;
  uint16_t PeerPort = 0;
  std::string Data;          // the payload bytes
  uint64_t Activation = 0;   // which activation of the server received it (from 1)
};

class TUDPServer {
 public:
  // The largest UDP payload over IPv4; a longer datagram cannot arrive.
  static constexpr size_t kReceiveBufferSize = 65507;

  explicit TUDPServer(IModuleMainThread& mainThread);
  ~TUDPServer();  // deactivates and closes every binding
  TUDPServer(const TUDPServer&) = delete;
  TUDPServer& operator=(const TUDPServer&) = delete;

  // Run on the main thread; a datagram still waiting there when the server is freed is dropped.
  std::function<void(const TUDPDatagram& Datagram)> OnRead;
  // A failure of the receive thread (its message and exception class), on the main thread.
  std::function<void(const std::string& Message, const std::string& ExceptionClass)> OnException;

  uint16_t DefaultPort = 0;
  // A binding on the local address at DefaultPort; its socket is made when first needed.
  void AddBinding(const std::string& IP);
  // Deactivates the server and closes every binding.
  void ClearBindings();
  size_t BindingCount() const { return FBindings.size(); }

  // Opens and binds the socket of every binding that has none yet; EUDPSocketError on failure.
  void OpenBindings();
  // Sends the bytes to Host:Port from every binding (opening them first); EUDPSocketError
  // when a socket call fails.
  void Send(const std::string& Data, const std::string& Host, uint16_t Port);

  // Active: the receive thread waits on the bindings (opened first). Inactive: the thread is
  // stopped and joined; the sockets stay open until ClearBindings.
  void SetActive(bool Active);
  bool Active() const { return FThread.joinable(); }
  uint64_t Activations() const { return FActivations; }

 private:
  struct TBinding {
    std::string IP;
    uint16_t Port = 0;
    int Socket = -1;
  };
  struct TShared;  // what the receive thread shares with the main thread

  void ReceiveLoop(std::vector<TBinding> bindings, uint64_t activation);

  IModuleMainThread& FMainThread;
  std::vector<TBinding> FBindings;
  std::thread FThread;
  int FWakeFd = -1;
  uint64_t FActivations = 0;
  std::shared_ptr<TShared> FShared;
};

}  // namespace panel
