#include "panel/modules/ip/udp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "panel/modules/module_main_thread.h"

namespace panel {

namespace {

// Datagrams waiting for the main thread at most; the receive thread waits while so many
// are queued, and the system's socket buffer takes what comes meanwhile.
constexpr int kMaxQueuedDatagrams = 64;

[[noreturn]] void ThrowSocketError(const std::string& what, int error) {
  throw EUDPSocketError("Socket Error # " + std::to_string(error) + "\r\n" + what + ": " + std::strerror(error),
                        error);
}

sockaddr_in Ipv4Address(const std::string& ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (ip.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
    ThrowSocketError("address " + ip, EINVAL);
  }
  return address;
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

struct TUDPServer::TShared {
  std::mutex Lock;  // guards Alive, Queued and Stopping
  std::condition_variable Changed;
  bool Alive = true;  // false once the server is freed
  int Queued = 0;     // datagrams posted and not yet handled
  bool Stopping = false;
};

TUDPServer::TUDPServer(IModuleMainThread& mainThread)
    : FMainThread(mainThread), FShared(std::make_shared<TShared>()) {
  FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TUDPServer::~TUDPServer() {
  ClearBindings();
  {
    std::lock_guard<std::mutex> lock(FShared->Lock);
    FShared->Alive = false;
  }
  if (FWakeFd >= 0) ::close(FWakeFd);
}

void TUDPServer::AddBinding(const std::string& IP) {
  TBinding binding;
  binding.IP = IP;
  binding.Port = DefaultPort;
  FBindings.push_back(std::move(binding));
}

void TUDPServer::ClearBindings() {
  SetActive(false);
  for (TBinding& binding : FBindings)
    if (binding.Socket >= 0) ::close(binding.Socket);
  FBindings.clear();
}

void TUDPServer::OpenBindings() {
  for (TBinding& binding : FBindings) {
    if (binding.Socket >= 0) continue;
    const sockaddr_in address = Ipv4Address(binding.IP, binding.Port);
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) ThrowSocketError("socket", errno);
    const int on = 1;
    // Before the bind: several bindings, and other programs, share the port.
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      const int error = errno;
      ::close(s);
      ThrowSocketError("setsockopt", error);
    }
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(s);
      ThrowSocketError("bind " + binding.IP + ":" + std::to_string(binding.Port), error);
    }
    binding.Socket = s;
  }
}

void TUDPServer::Send(const std::string& Data, const std::string& Host, uint16_t Port) {
  OpenBindings();
  const sockaddr_in target = Ipv4Address(Host, Port);
  for (const TBinding& binding : FBindings) {
    const ssize_t sent = ::sendto(binding.Socket, Data.data(), Data.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (sent < 0) ThrowSocketError("sendto " + Host + ":" + std::to_string(Port), errno);
  }
}

void TUDPServer::SetActive(bool Active) {
  if (Active == this->Active()) return;
  if (!Active) {
    {
      std::lock_guard<std::mutex> lock(FShared->Lock);
      FShared->Stopping = true;
    }
    FShared->Changed.notify_all();
    const uint64_t one = 1;
    (void)!::write(FWakeFd, &one, sizeof one);
    FThread.join();
    uint64_t count = 0;
    while (::read(FWakeFd, &count, sizeof count) > 0) {
    }
    return;
  }
  if (FWakeFd < 0) ThrowSocketError("eventfd", EMFILE);
  OpenBindings();
  {
    std::lock_guard<std::mutex> lock(FShared->Lock);
    FShared->Stopping = false;
  }
  ++FActivations;
  FThread = std::thread(&TUDPServer::ReceiveLoop, this, FBindings, FActivations);
}

// The receive thread: reads the sockets it was given (they stay open until it is joined) and
// touches nothing else of the server but the wake descriptor and the shared state.
void TUDPServer::ReceiveLoop(std::vector<TBinding> bindings, uint64_t activation) {
  std::vector<pollfd> fds;
  fds.push_back(pollfd{FWakeFd, POLLIN, 0});
  for (const TBinding& binding : bindings) fds.push_back(pollfd{binding.Socket, POLLIN, 0});
  std::shared_ptr<TShared> shared = FShared;
  IModuleMainThread& mainThread = FMainThread;
  std::vector<char> buffer(kReceiveBufferSize);
  for (;;) {
    {
      // Wait while the main thread is behind: what arrives meanwhile stays with the system.
      std::unique_lock<std::mutex> lock(shared->Lock);
      shared->Changed.wait(lock, [&] { return shared->Stopping || shared->Queued < kMaxQueuedDatagrams; });
      if (shared->Stopping) return;
    }
    const int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;  // stop
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLERR))) continue;
      const TBinding& binding = bindings[i - 1];
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      const ssize_t got = ::recvfrom(binding.Socket, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &peerLength);
      if (got < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) continue;
        // The binding reads no more; the failure goes to the main thread.
        fds[i].fd = -1;
        const std::string message =
            "Socket Error # " + std::to_string(error) + "\r\n" + std::strerror(error);
        mainThread.Post([this, shared, message] {
          {
            std::lock_guard<std::mutex> lock(shared->Lock);
            if (!shared->Alive) return;
          }
          if (OnException) OnException(message, "EUDPSocketError");
        });
        continue;
      }
      auto datagram = std::make_shared<TUDPDatagram>();
      datagram->BindingIP = binding.IP;
      datagram->BindingPort = binding.Port;
      datagram->PeerIP = AddressText(peer);
      datagram->PeerPort = ntohs(peer.sin_port);
      datagram->Data.assign(buffer.data(), static_cast<size_t>(got));
      datagram->Activation = activation;
      {
        std::lock_guard<std::mutex> lock(shared->Lock);
        ++shared->Queued;
      }
      mainThread.Post([this, shared, datagram] {
        {
          std::lock_guard<std::mutex> lock(shared->Lock);
          --shared->Queued;
          shared->Changed.notify_all();
          // The server is freed only on the main thread, so it cannot go while the handler runs.
          if (!shared->Alive) return;
        }
        if (OnRead) OnRead(*datagram);
      });
    }
  }
}

}  // namespace panel
