// The firmware-upgrade status channel of the newer camera model: one websocket client with
// an I/O thread of its own, which the owner keeps for its life and joins when it goes.
//
// Connect and Disconnect may come from several threads (status workers, the channel's own
// handler): they are serialised by a lock, and each waits for the I/O thread to finish the
// step. Text messages arrive on the I/O thread; a message over 64 KiB ends the connection.
// After DetachHandlers no handler runs or starts. Boost.Beast stays inside the .cpp file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

struct TUpgradeChannelTarget {
  std::string Host;
  int32_t Port = 0;
  std::string Resource = "/";
  // wss: the certificate is checked against the system's authorities (and CAFile's) and must
  // name Host, unless VerifyCertificates is false.
  bool Tls = false;
  bool VerifyCertificates = true;
  std::string CAFile;
  // How long the connection and both handshakes may take in all.
  uint32_t TimeoutMs = 5000;
};

inline constexpr size_t kUpgradeChannelMaxMessageBytes = 64 * 1024;

class TUpgradeChannel {
 public:
  using TTextHandler = std::function<void(const std::string& Text)>;
  using TDisconnectHandler = std::function<void()>;

  TUpgradeChannel();
  // Detaches the handlers, closes the connection and joins the I/O thread.
  ~TUpgradeChannel();
  TUpgradeChannel(const TUpgradeChannel&) = delete;
  TUpgradeChannel& operator=(const TUpgradeChannel&) = delete;

  void SetHandlers(TTextHandler OnText, TDisconnectHandler OnDisconnect);
  // Waits for a handler that is running; afterwards none runs.
  void DetachHandlers();

  // Closes an open connection, then connects and makes the websocket handshake. True when
  // the channel is open. Never on the I/O thread (a handler).
  bool Connect(const TUpgradeChannelTarget& Target);
  void Disconnect();
  bool Connected() const;
  // Queues one text message; false when the channel is not open. Any thread.
  bool SendText(const std::string& Text);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace panel
