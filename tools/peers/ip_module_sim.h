// A simulated panel IP module: the reporting module of an alarm panel speaking the receiver
// reporting protocol (protocol id 0011) over UDP, as the receiver's WAN listener meets it.
// It registers (transaction id 0x20, registration information 0x22, registration complete
// 0x24, enciphered with the receiver password) and sends link requests enciphered with the
// account key the receiver handed out; it echoes the receiver's last time stamp.
//
// Frames are built and read here, independently of the receiver's own code, with the
// message library's ciphers and CRC routine. The simulator runs its own I/O thread; the
// header is plain C++. Every exchange sends one datagram and waits for the next reply.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace peers {

struct IpModuleSimOptions {
  std::array<uint8_t, 6> mac{0x00, 0x1B, 0x9D, 0x10, 0x20, 0x30};
  uint8_t version = 2;            // protocol version (outer header byte 1)
  uint8_t selector = 2;           // cipher selector: 1, 2 or 4
  std::string password;           // the receiver password
  uint8_t destination = 0;        // inner header byte 3
  std::array<uint8_t, 4> accountNo{0x12, 0x34, 0x56, 0x78};  // as the receiver stores it
  uint8_t profileId = 1;
  uint8_t reportingFormat = 0;
  std::string moduleInfo = "IP module";  // at most 16 characters
  std::string panelInfo = "Panel";
  std::array<uint8_t, 4> panelSerialNo{1, 2, 3, 4};
  std::array<uint8_t, 4> moduleSerialNo{5, 6, 7, 8};
  uint8_t moduleProperty = 0;
  // Link request bytes 4..7.
  uint8_t moduleVersion = 1, moduleRevision = 2, panelVersion = 3, panelRevision = 4;
  // The address its socket is bound to (any of this host's; 127.0.0.2 is one too).
  std::string localAddress = "127.0.0.1";
};

// One reply of the receiver, opened.
struct IpModuleReply {
  std::vector<uint8_t> frame;  // as received
  uint8_t version = 0;
  uint8_t command = 0;
  std::array<uint8_t, 6> mac{};
  uint8_t marker = 0;
  uint8_t innerVersion = 0;
  uint8_t source = 0;
  uint8_t selector = 0;
  uint8_t selectorCopy = 0;
  uint8_t subCommand = 0;
  uint8_t extra = 0;
  std::vector<uint8_t> body;  // deciphered and cut to its plain length
  int32_t timeStamp = 0;      // body bytes 0..3
};

class IpModuleSim {
 public:
  explicit IpModuleSim(IpModuleSimOptions options = {});
  ~IpModuleSim();  // closes the socket and joins the thread
  IpModuleSim(const IpModuleSim&) = delete;
  IpModuleSim& operator=(const IpModuleSim&) = delete;

  // Opens a UDP socket on the local address (ephemeral port) towards the receiver's WAN
  // address.
  bool Open(const std::string& host, uint16_t port, std::string* error = nullptr);
  uint16_t LocalPort() const;
  // Closes the socket and opens a new one on another port: a panel behind a NAT whose
  // mapping changed.
  bool Reopen(std::string* error = nullptr);
  // The same on another local address: a panel that moved.
  bool MoveTo(const std::string& localAddress, std::string* error = nullptr);

  // The exchanges. Each returns the opened reply, or nothing on time-out or when the reply
  // fails its checks (*error says which).
  std::optional<IpModuleReply> RequestTransactionId(std::chrono::milliseconds timeout,
                                                    std::string* error = nullptr);
  std::optional<IpModuleReply> SendRegistrationInfo(std::chrono::milliseconds timeout,
                                                    std::string* error = nullptr);
  std::optional<IpModuleReply> CompleteRegistration(std::chrono::milliseconds timeout,
                                                    std::string* error = nullptr);
  std::optional<IpModuleReply> Link(std::chrono::milliseconds timeout, std::string* error = nullptr);
  // All three registration steps; true when each was answered and the 0x23 status is 0.
  bool Register(std::chrono::milliseconds timeout, std::string* error = nullptr);

  // State the exchanges keep: the account id byte (0x21), the account key and status
  // (0x23), and the time stamp echoed in the next frame (the last reply's, or SetEcho's).
  uint8_t AccountIdByte() const;
  std::string AccountKey() const;
  uint16_t RegistrationStatus() const;
  int32_t Echo() const;
  void SetEcho(int32_t value);

  // Frame building and reading as the exchanges do it, for tests that send by hand.
  // `key` is the cipher key: the account key, or the password key for registration frames.
  std::vector<uint8_t> BuildFrame(uint8_t command, uint8_t subCommand,
                                  const std::vector<uint8_t>& body, uint8_t selector,
                                  const std::vector<uint8_t>& key) const;
  std::optional<IpModuleReply> OpenFrame(const std::vector<uint8_t>& frame,
                                         const std::vector<uint8_t>& key,
                                         std::string* error = nullptr) const;
  // The password key of a selector: 32 bytes ("0"-filled) for 1 and 2, as it is for 4.
  std::vector<uint8_t> PasswordKey(uint8_t selector) const;
  // Bodies of the requests with the current state.
  std::vector<uint8_t> RegistrationInfoBody() const;
  std::vector<uint8_t> LinkBody() const;

  // Sends `frame`, waits for the receiver's reply and opens it with `key`; nothing when the
  // send fails or no reply comes in time (`error` says which).
  std::optional<IpModuleReply> SendAndOpen(const std::vector<uint8_t>& frame,
                                           const std::vector<uint8_t>& key,
                                           std::chrono::milliseconds timeout,
                                           std::string* error = nullptr);
  // One exchange of the module: as SendAndOpen, and the reply's time stamp becomes the next
  // echo. AccountExchange sends a frame of `command` and `subCommand` with `body`, keyed
  // with the account key the receiver handed out.
  std::optional<IpModuleReply> Exchange(const std::vector<uint8_t>& frame,
                                        const std::vector<uint8_t>& key,
                                        std::chrono::milliseconds timeout,
                                        std::string* error = nullptr);
  std::optional<IpModuleReply> AccountExchange(uint8_t command, uint8_t subCommand,
                                               const std::vector<uint8_t>& body,
                                               std::chrono::milliseconds timeout,
                                               std::string* error = nullptr);

  // Sends raw bytes as one datagram; waits for the next datagram.
  bool SendDatagram(const std::vector<uint8_t>& bytes);
  std::optional<std::vector<uint8_t>> WaitDatagram(std::chrono::milliseconds timeout);
  // The datagrams sent so far, oldest first (the last kSentKept): what someone listening on
  // the way could have recorded, to send back later.
  static constexpr size_t kSentKept = 256;
  std::vector<std::vector<uint8_t>> SentDatagrams() const;

  // The SMS form of a frame: "H6." and base64 without "=" padding; and back.
  static std::string WrapSMS(const std::vector<uint8_t>& frame);
  static std::vector<uint8_t> UnwrapSMS(const std::string& text);

  const IpModuleSimOptions& Options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
