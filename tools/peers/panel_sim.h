// A simulated panel (with or without the IP module in front of it) at the far end of the
// network library's panel link. It speaks the library's panel frames: each message as a
// 4-byte little-endian length and its message stream, one frame per datagram over UDP.
// Frames are written and read here, not with the library's code.
//
// The panel answers every request with a frame of the same class and MsgNumber:
//  - the IP module's requests (TNXQP903_*): granted (0) with a module in front, else
//    0x81000044 (the module's "unsupported request": the link then speaks to the panel);
//  - TNXPID0000_IdentifyMessage: the descriptor's FamilyID, ProductID and SerialNo (16
//    hexadecimal digits); TNXPID0000_PIDListMessage: the protocol ids, 2 bytes each, low
//    byte first; TNXDetectHalvionDevice: 0;
//  - TNXPID0001_LoginMessage: with the options' name and password, SessionID and a session;
//    else E_PID0001_INVALID_LOGIN or E_PID0001_INVALID_PASSWORD; TNXPID0001_LogoutMessage
//    ends the session;
//  - within a session (each outside one: E_PID0001_INVALID_SESSION):
//    - TNXPID0007_ReadMessage: Data of the request lists 16-bit group ids; the answer's Data
//      holds, for each listed group the record store has (record type, RecordNoStart), the
//      group id (16-bit), its length (8-bit) and its bytes; all little-endian;
//    - TNXPID0007_WriteMessage: Data holds such entries, stored; needs the token (else
//      kTokenNotHeld). Each write bumps the panel's block counters (record type 23, record
//      0): byte [record type] of group 0 and the record's byte in its section's counter
//      group (the first group of the section + n / 64, byte (n mod 64) / 2; record type 21
//      by 1024 records and 32 per byte, 33 by 512 and 16, 34 by 32 and 16); a wireless
//      panel (wirelessCounters) bumps byte [record type - 1] of group 0 of record type 28,
//      record 1, only. TNXPID0007_WriteWithBlockCounterMessage answers with both new
//      counters in BlockCounterLevel1 (the record type's) and BlockCounterLevel2 (the
//      record's; 0 on the wireless panel);
//    - the token (TNXPID000A_AcquireMessage, TNXPID000A_ReleaseMessage): granted when free,
//      kTokenBusy while SetTokenBusy holds it elsewhere; ReleaseTokenByPanel gives it back
//      with a notice (an event report whose one entry has group id 0xFFFF);
//    - TNXPID0003_RegisterLiveMessage (or TNXPID0020_Message_RegisterLiveEvents with a bank
//      whose action is 1): 0, and SendLiveReports may then send event reports
//      (TNXPID0003_LiveEventMessage, one 8-byte entry each: event id, group id, item);
//    - the module list (TNXPID000D_GetListMessage: Data of 18-byte entries, the bus address
//      (16-bit) and the 16-character serial number of each module), TNXPID000D_BeginMessage
//      (0, or kModuleFileAlreadyOpen for a module SetModuleFileOpen named),
//      TNXPID000D_EndMessage (0x02000D05 on demand too, through Script), physical reads
//      (answered 0x02000D00, the device's "read done") and writes of each module's memory
//      (a write needs the module's programming begun), and TNXPID000D_ReadAllMessage: each
//      physical read of its MsgList answered in it (result 0x02000D00), a
//      TNXPID000D_ReadPhysicalProgress frame per read written before the answer;
//    - module memories by bus address (the module of options.modules at that address, else
//      kNoModuleAtAddress): TNXPID0009_ReadMessage (DataLength bytes from StartAdd) and
//      TNXPID0009_WriteMessage (DataLength bytes of Data at StartAdd);
//      TNXPID0004_ReadModuleProgrammingMessage (BlockSize bytes from BlockStart) and
//      TNXPID0004_WriteSingleModuleProgrammingMessage (16-byte programming blocks: the
//      first 16 bytes of its 32 at BlockStart). Memory not yet written reads 0xFF;
//    - the panel's own EEPROM image (options.imageFamily): TNXPID0004_ReadCPProgrammingMessage
//      (BlockSize bytes from BlockStart; past the image 0xFF) and
//      TNXPID0004_WriteCPProgrammingMessage (Data at BlockStart, within the image), each write
//      bumping the image's change counter: the last byte (YClass), byte 33 (LP896), or for the
//      access panel the one-byte counter group of record type 29, record 1 that covers the
//      address (groups 1-160: 256 bytes each from 0; 161-208: 256 bytes each from 86416);
//    - anything else (TNXPID0008 commands among them): 0.
// A script per class changes that (PanelReply): the result code, a number of silences, a
// delay, closing the link, garbage or an oversized length before the answer, a wrong
// number or class, a double answer, unsolicited frames first. Every frame received is
// recorded.
//
// Transports: a TCP listener (the library connects to it), a TCP connection to the
// library's listener, a UDP socket (the last sender is the peer), or a pseudo-terminal whose
// slave the library opens as a serial port. The simulator runs one thread waiting in
// `poll`; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "netmsg/custom_message.h"

namespace peers {

// How the panel answers the requests of one class.
struct PanelReply {
  std::optional<int32_t> result;  // the answer's ResultCode instead of the panel's own
  int silences = 0;               // this many requests of the class go unanswered first
  int answered = 0;  // this many requests of the class are answered as usual before the rest applies
  std::chrono::milliseconds delay{0};  // the answer is written this much later
  bool close = false;        // the panel closes its link instead of answering
  bool garbage = false;      // bytes that are no frame come first
  bool oversized = false;    // a length beyond 1 MiB and "TPF0" come first
  bool wrongNumber = false;  // the answer carries another MsgNumber
  bool wrongClass = false;   // the answer is a TNXPID0000_ErrorMessage of the same number
  bool twice = false;        // the answer is written twice
  // Frames written on their own just before the answer.
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> unsolicited;
};

// One module on the panel's bus.
struct PanelSimModule {
  uint16_t busAddress = 0;
  std::string serialNo;  // 16 characters
};

// The panel families that keep their programming as one EEPROM image.
enum class PanelImageFamily { none, yClass, ola, lp896 };

struct PanelSimOptions {
  bool ipModule = true;
  uint16_t familyId = 0x0021;
  uint16_t productId = 0x0104;
  std::string serialNo = "0A1B2C3D4E5F6789";
  std::vector<uint16_t> pids = {0x0000, 0x0001, 0x0003, 0x0007, 0x000D};
  std::string loginName = "installer";
  std::string password = "4321";
  uint32_t sessionId = 0x00C0FFEE;
  std::vector<PanelSimModule> modules;
  // The wireless panel's block counters (record type 28) instead of the record-based ones.
  bool wirelessCounters = false;
  // A record write's answer carries the written data back (the program reads what it wrote
  // from the completed message); else the answer's data is empty.
  bool echoWrites = false;
  // Called with each answer the panel made, before any script applies, on the simulator's
  // thread; it may change the answer (a richer panel on top of this one).
  std::function<void(netmsg::TNXCustomMessage& answer)> amendAnswer;
  // Called after amendAnswer (same thread): frames of the panel's own written just before
  // the answer, in order (the chunks of a buffered-event read).
  std::function<std::vector<std::shared_ptr<netmsg::TNXCustomMessage>>(const netmsg::TNXCustomMessage& answer)>
      framesBeforeAnswer;
  // The panel's EEPROM image (8192 bytes for YClass and LP896, 131072 for the access panel,
  // zeros at start).
  PanelImageFamily imageFamily = PanelImageFamily::none;
  // The answer's stream of a detection request (TNXDetectHalvionDevice): the panel's
  // identification reply; empty: no data.
  std::vector<uint8_t> detectReply;
  // Over a pseudo-terminal: requests of the classes named here are answered only while the
  // line runs at one of answeringRates (bits per second); at any other rate they go
  // unanswered, as a panel at another speed reads only noise. Empty: at any rate.
  std::vector<std::string> rateGatedClasses;
  std::vector<uint32_t> answeringRates;
};

// Results of the panel's own refusals.
inline constexpr int32_t kTokenBusy = static_cast<int32_t>(0x820A0001);
inline constexpr int32_t kTokenNotHeld = static_cast<int32_t>(0x820A0002);
inline constexpr int32_t kModuleFileAlreadyOpen = 0x02000D05;
inline constexpr int32_t kModuleNotOpen = static_cast<int32_t>(0x820D0003);
inline constexpr int32_t kNoModuleAtAddress = static_cast<int32_t>(0x82090001);
inline constexpr int32_t kPhysicalReadDone = 0x02000D00;

// A frame as the panel received it.
struct PanelFrame {
  std::string className;
  uint32_t msgNumber = 0;
  size_t size = 0;  // length field and stream
  std::shared_ptr<netmsg::TNXCustomMessage> message;
};

// The steps of a connection sequence that reaches this panel over TCP at 127.0.0.1:port
// without an IP module in front of it and logs in with the options' name and password
// (configuration without heartbeat, stack, socket, identify, login).
std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> TcpLoginSteps(uint16_t port,
                                                                     const PanelSimOptions& options = {});

class PanelSim {
 public:
  explicit PanelSim(PanelSimOptions options = {});
  ~PanelSim();  // closes everything and joins the thread
  PanelSim(const PanelSim&) = delete;
  PanelSim& operator=(const PanelSim&) = delete;

  // One transport per simulator; false with the reason in *error.
  // Listens on `address` (a free port, given in *port) and takes the library's connection.
  bool ListenTcp(uint16_t* port, const std::string& address = "127.0.0.1", std::string* error = nullptr);
  // Connects to the library's listener.
  bool ConnectTcp(const std::string& address, uint16_t port, std::string* error = nullptr);
  // A UDP socket on 127.0.0.1 (a free port, given in *port).
  bool OpenUdp(uint16_t* port, std::string* error = nullptr);
  // A pseudo-terminal in raw mode; the library opens SlavePath().
  bool OpenPty(std::string* error = nullptr);
  std::string SlavePath() const;

  // The IP module's face on the LAN: answers the discovery request ("halvionip?") on a UDP
  // socket at 127.0.0.1 (a free port, given in *port) with this panel's line: its serial
  // number, address 127.0.0.1 and `panelPort` as the module's port. Needs the IP module.
  bool AnswerDiscovery(uint16_t* port, uint16_t panelPort, std::string* error = nullptr);
  // The line AnswerDiscovery sends.
  std::string DiscoveryLine(uint16_t panelPort) const;

  // The far end goes away: the connection, socket or terminal closes.
  void Close();

  // How requests of `className` are answered from now on (silences are used up).
  void Script(const std::string& className, PanelReply reply);
  // Writes a frame of the panel's own (an event, a notice).
  bool SendUnsolicited(netmsg::TNXCustomMessage& message);

  // The record store: one group's bytes of a record.
  void SetRecord(uint16_t recordType, uint16_t recordNo, uint16_t group, std::vector<uint8_t> bytes);
  std::vector<uint8_t> Record(uint16_t recordType, uint16_t recordNo, uint16_t group) const;
  // A change made at the panel itself (a keypad, another tool): stored, and the block
  // counters bumped as a write does.
  void ChangeRecord(uint16_t recordType, uint16_t recordNo, uint16_t group, std::vector<uint8_t> bytes);
  // Loads a fixture file: one group a line, "record-type record group hex-bytes" (blank
  // lines and lines starting with # are skipped); false with the reason in *error.
  bool LoadRecords(const std::string& path, std::string* error = nullptr);
  // The token: held by someone else (acquires are refused busy), or given back by the panel.
  void SetTokenBusy(bool busy);
  bool TokenHeld() const;
  void ReleaseTokenByPanel();
  // The module's programming cannot begin: its file is already open.
  void SetModuleFileOpen(const std::string& serialNo, bool open);
  std::vector<uint8_t> ModuleMemory(const std::string& serialNo) const;
  void SetModuleMemory(const std::string& serialNo, std::vector<uint8_t> bytes);
  // The panel's EEPROM image; a change made at the panel itself bumps its counter as a
  // write does. The access panel's counters: OlaCounter(group).
  std::vector<uint8_t> Image() const;
  void SetImage(std::vector<uint8_t> bytes);
  void ChangeImage(uint32_t address, const std::vector<uint8_t>& bytes);
  uint8_t OlaCounter(uint16_t group) const;
  // Once live events are registered: `count` event reports, `perSecond` apart (0: at once),
  // with event ids from `firstId`. False before the registration.
  bool SendLiveReports(size_t count, double perSecond = 0, uint32_t firstId = 1);
  // Once live events are registered: one event report of the given group and item at once.
  // False before the registration.
  bool SendLiveReport(uint32_t eventId, uint16_t group, uint16_t item);
  // When each report was written (steady clock), by event id from the first of the run.
  std::vector<std::chrono::steady_clock::time_point> LiveReportTimes() const;
  // When the answer to request msgNumber was written (steady clock); none before.
  std::optional<std::chrono::steady_clock::time_point> AnswerTime(uint32_t msgNumber) const;
  // Keeps frames received from now on out of Frames() (long runs); counts go on.
  void SetKeepFrames(bool keep);

  std::vector<PanelFrame> Frames() const;
  // Frames of that class received so far.
  size_t Count(const std::string& className) const;
  // Waits until `count` frames of that class came; false on time-out.
  bool WaitForFrames(const std::string& className, size_t count, std::chrono::milliseconds timeout) const;
  // Waits until the library's end is connected (TCP, or a first datagram over UDP).
  bool WaitForPeer(std::chrono::milliseconds timeout) const;
  // Waits until the library closed its end of a TCP connection.
  bool WaitForPeerGone(std::chrono::milliseconds timeout) const;
  bool LoggedIn() const;
  // The line's rate at each request of a rate-gated class, in order (0: not a terminal).
  std::vector<uint32_t> GatedRequestRates() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
