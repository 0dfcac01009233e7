// A simulated central-station software on the receiver's CMS channel: it connects to the
// driver's CMS port over TCP and exchanges protocol 002A messages with it, each as one frame
// (a 4-byte little-endian length, then the message stream). Requests go out with Send; the
// receiver's replies are read one frame at a time with Receive, which waits on the socket.
//
// Frames are written and read here, not with the network library's code, as any central
// station software would. One thread uses a client at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netmsg/custom_message.h"

namespace peers {

class CmsClient {
 public:
  CmsClient() = default;
  ~CmsClient();  // closes the connection
  CmsClient(const CmsClient&) = delete;
  CmsClient& operator=(const CmsClient&) = delete;

  // Connects to the receiver's CMS port; false with the reason in *error.
  bool ConnectTcp(const std::string& host, uint16_t port, std::string* error = nullptr);
  bool Connected() const { return fd_ >= 0; }
  void Close();

  // Writes the message as one frame; false when it cannot be streamed or written.
  bool Send(netmsg::TNXCustomMessage& message);
  // Writes raw bytes (for tests of the receiver's framing).
  bool SendBytes(const std::vector<uint8_t>& bytes);

  // The next message from the receiver; null when none comes within `timeout`, the
  // connection closes, or the frame holds no message.
  std::unique_ptr<netmsg::TNXCustomMessage> Receive(std::chrono::milliseconds timeout);
  template <class T>
  std::unique_ptr<T> ReceiveAs(std::chrono::milliseconds timeout) {
    std::unique_ptr<netmsg::TNXCustomMessage> message = Receive(timeout);
    auto* typed = dynamic_cast<T*>(message.get());
    if (typed == nullptr) return nullptr;
    message.release();
    return std::unique_ptr<T>(typed);
  }
  // The next message of class T within `timeout`; messages of other classes that come first
  // (such as the logout the receiver sends when it ends a session itself) are skipped.
  template <class T>
  std::unique_ptr<T> ReceiveNext(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      std::unique_ptr<netmsg::TNXCustomMessage> message = Receive(left);
      if (!message) return nullptr;
      if (auto* typed = dynamic_cast<T*>(message.get())) {
        message.release();
        return std::unique_ptr<T>(typed);
      }
    }
  }
  // Whether the receiver closed the connection within `timeout` (nothing more to read).
  bool WaitForClosed(std::chrono::milliseconds timeout);

  // The Data of a login request proving knowledge of `password`: a 4-byte little-endian
  // length and the UTF-8 password, enciphered with the password as key when `encrypted`
  // (cipher type byte `encryptionType`, 5 for AES-128 ECB).
  static std::vector<uint8_t> LoginProof(const std::string& password, bool encrypted = true,
                                         uint8_t encryptionType = 5);
  // The frame of a message: its length and its stream (empty when it cannot be streamed).
  static std::vector<uint8_t> Frame(netmsg::TNXCustomMessage& message);
  // The text of a reply's data part as a central station reads it: a 4-byte little-endian
  // count, then that many bytes of UTF-8. Empty when the data is shorter than its count.
  static std::string PayloadText(const std::vector<uint8_t>& data);

 private:
  // Reads exactly `count` bytes before `deadline`.
  bool ReadExactly(uint8_t* out, size_t count, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
};

}  // namespace peers
