// The driver's handling of reporting frames (protocol id 0011): a received frame is checked
// (outer header, CRC), opened (inner header, marker, cipher, plain length, sum, the fewest
// body bytes its handler reads) and routed to the handler of its command; replies are
// framed, enciphered and sent back by the channel the request came by, over IP or SMS.
//
// Everything here runs on the state-machine thread under the driver lock (TNRX840::CS);
// the current cipher adapter chosen for a request is still in place for its reply.
// A frame that fails a check is dropped: no reply, and no account changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "driver/reporting_frames.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"

class TNRX840;
class TNXIPRAccount;

namespace ipr {

// Driver result codes of the exchanges (protocol id 0011).
constexpr int32_t S_REGISTRATION_REPLY = 0x02001112;       // 0x21 and 0x23
constexpr int32_t S_REGISTRATION_COMPLETE = 0x02001113;    // 0x25
constexpr int32_t S_LINK_ACK = 0x02001121;
constexpr int32_t S_LINK_NAK = 0x02001122;
constexpr int32_t S_LINK_PROFILE_UPDATE = 0x02001123;

// Half width of the time-stamp window, seconds.
constexpr int64_t kTimeStampWindow = 120;

// The frame being handled, as its handlers need it.
struct TFrameContext {
  int32_t ManagerID = 0;
  TAccountRegistrationType RegType = tartUnknown;  // of the channel it came by
  uint8_t Version = 0;                             // outer header byte 1
  TMACAddress MAC{};
  std::span<const uint8_t> SenderIPAddress;  // WAN: 4 bytes
  uint16_t SenderPort = 0;
  std::string SenderPhone;         // modem
  // The key that deciphered a registration frame (a frame of an account is deciphered
  // with the account's own key, which is not copied here).
  std::vector<uint8_t> Key;
  // The account the frame was opened with (null for a registration frame): found once, when
  // the frame is opened; the driver lock is held from then until the frame is answered, and
  // only the handling of a registration changes the list meanwhile.
  TNXIPRAccount* Account = nullptr;
  std::span<const uint8_t> Frame;  // the frame as received: outer header and payload
  // The time stamp the frame echoes (plain body bytes 0..3) against the account's, for an
  // authentic frame of a known account reporting over IP. NewFrame: within the window,
  // and newer than any the account echoed before, or as new but a frame not seen yet (only
  // such a frame moves the account's address). EchoOlder: older than one the account
  // already echoed (a recording sent back).
  int32_t Echo = 0;
  bool NewFrame = false;
  bool EchoOlder = false;
  // FrameDigest(Frame), worked out at its first use (Digest()): a report's frame is looked
  // up and remembered by it several times.
  uint64_t Digest() const;
  // The digest as already worked out for the same bytes.
  void SetDigest(uint64_t digest) {
    fDigest = digest;
    fDigestKnown = true;
  }

 private:
  mutable uint64_t fDigest = 0;
  mutable bool fDigestKnown = false;
};

// A reply body with what its builder decided.
struct TReply {
  uint8_t SubCommand = 0;
  uint8_t Extra = 0;
  std::vector<uint8_t> Body;
  int32_t Result = 0;
};

// A received frame from a panel as its handling reads it: the bytes as received and, over
// IP, the sender's address (4 bytes) and port. The bytes are the caller's and stay in place
// while the frame is handled.
struct TArrivedFrame {
  std::span<const uint8_t> Data;
  std::span<const uint8_t> SenderIPAddress;
  uint16_t SenderPort = 0;
  // Set when the network library checked the bytes as they arrived (start byte, length,
  // CRC: CheckReportingFrame) and worked out their FrameDigest: neither is done again.
  bool Checked = false;
  uint64_t Digest = 0;
};

// Entry of every received frame, as its bytes and sender.
int32_t HandlePID0011Frame(TNRX840& r, const TArrivedFrame& frame, int32_t managerID,
                           const std::string& senderPhone);
// The same for `msg`, a TNXPID0011_Message whose Data is the frame; once the outer header
// has been read, its Data is cut to the payload and its SenderVersion set from the header.
int32_t HandlePID0011Message(TNRX840& r, netmsg::TNXCustomMessage& msg, int32_t managerID,
                             const std::string& senderPhone);
// An SMS frame (TNXPID0011_SMSMessage): unwrapped and handled as above with the SMS
// sender's phone number.
int32_t HandleSMSFrame(TNRX840& r, netmsg::TNXCustomMessage& msg, int32_t managerID);

// Replaces the current adapter by the factory's adapter of `adapterType` keyed with `key`;
// false (adapter unchanged) for a type the factory does not know.
bool SetCipher(TNRX840& r, uint8_t adapterType, std::span<const uint8_t> key);

// Whole seconds since the driver object was created, from the monotonic clock (plus the
// driver's test shift), as the signed 32-bit value the panels echo.
int32_t GetLatestTimeStamp(const TNRX840& r);
// True when the account's last time stamp lies within T - 120 .. T + 120, or the account
// does not report over IP.
bool TimeStampAccepted(const TNRX840& r, const TNXIPRAccount& account);
// The same for a time stamp echo the account has not stored (yet).
bool TimeStampAccepted(const TNRX840& r, const TNXIPRAccount& account, int32_t echo);

// One answer of a frame by the time-stamp window: its sub-command, its result and the name
// its log line shows ("S_PID0011_REPORT_ACK", ...).
struct TStampAnswer {
  uint8_t SubCommand;
  int32_t Result;
  const char* Name;
};
// `reply` takes `ack` when the account's time stamp is accepted (TimeStampAccepted), else
// `nak`, and the line "ACCOUNT: <id>; <name>: ACCOUNT_TIME_STAMP = <t>, PANEL_TIME_STAMP =
// <the account's>" is written; whether it was accepted.
bool AnswerByTimeStamp(const TNRX840& r, const TNXIPRAccount& account, int32_t t,
                       const TStampAnswer& ack, const TStampAnswer& nak, TReply& reply);

// Frames `reply` for `command`, enciphers it with the current adapter and sends it by the
// channel of `managerID` to the account's last address (WAN) or phone number (modem).
// E_FAIL without an account or channel; a negative cipher result is returned and nothing
// is sent; otherwise the builder's result.
int32_t PrepareIPRResponse(TNRX840& r, uint8_t command, const TReply& reply, uint8_t version,
                           TNXIPRAccount* account, int32_t managerID);

// The account of a frame of an account (not a registration frame): the one it was opened
// with, else (a context made without it) the one found by MAC address and channel type.
TNXIPRAccount* FrameAccount(TNRX840& r, const TFrameContext& ctx);

// The sender's address and port (WAN) or phone number (modem) become the account's last.
void StoreLastContact(const TFrameContext& ctx, TNXIPRAccount& account);

}  // namespace ipr
