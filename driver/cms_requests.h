// The central station's requests (protocol 002A) and the CMS login session.
//
// The central station's software sends its requests over the CMS device. The driver does not
// act on them: it queues each request (TNRX840::fCMSMsgQueue), tells the host with the
// kind's thread message (wParam the request's MsgNumber, lParam the channel's manager id),
// fills the kind's request record when the host takes the request with its CMSGet...
// export, and sends the host's answer when the host calls the matching CMSSend... export.
//
// The session: a successful login reply opens it for the reply's operator; a failed login
// reply, the session's time-out and the end of its connection end it (the peer closed it,
// another client took the channel over, or the driver stopped, restarted or replaced the
// CMS device). Only requests of the session's operator reach the host (the login request
// needs no session); every other request is answered at once with
// E_PID0001_INVALID_SESSION (0x82002A02). The time-out
// counts from the session's own last request that reached the host (or from the login
// reply) on the monotonic clock; a thread of this unit ends an idle session when its time
// runs out, and the dispatch checks it at every library message as well. When the driver
// ends a session itself it queues a logout request of its own for the host (message 1325,
// ResultCode 0x82002A10), so the host always knows that the session ended; when the session
// ended with its connection, this is done at once, and the host's logout reply is not sent
// (the channel may already serve another client, to whom the old session means nothing).
//
// Threads: requests arrive on the state-machine thread, the exports run on host threads,
// and the session thread only ends sessions. The queue has its own lock; the session's
// fields (TNRX840::FCMSOperatorID, FCMSSessionTimeout and the time mark here) change under
// fSessionLock and can be read without it. No lock is held while posting or sending.
//
// Never logged: the login name, the login proof, passwords, and payloads.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/cms_records.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"

class TNRX840;

// Sized UTF-8 text: a 4-byte little-endian count of the UTF-8 bytes that follow, then the
// bytes.
// Writes the layout at the stream's position; an empty text writes nothing.
void WriteSizedUTF8Text(netmsg::TNXMemoryStream& Stream, const std::string& Text);
// The layout as bytes (the count includes the 4 count bytes); an empty text gives E_FAIL
// and no bytes.
int32_t TextToSizedUTF8Bytes(const std::string& Text, std::vector<uint8_t>& Bytes);
// Reads the layout back from `count` bytes; an empty array (or one holding no text) gives
// E_FAIL.
int32_t SizedUTF8BytesToText(const uint8_t* bytes, size_t count, std::string& Text);

// The request kinds, in the order of their thread messages.
enum class TCMSKind : uint8_t {
  Login, Logout, Connect, Disconnect, Area, Zone, PGM, ReadPanelInfo, WritePanelInfo, Door,
  LiveStreaming, VideoFiles, PanelUser, ReceiverOperator, ReceiverSettings, ReceiverProfile,
  ReceiverAccount,
};
constexpr size_t kCMSKindCount = 17;

class TCMSRequests {
 public:
  // At most this many requests wait for the host; a request beyond them is refused with a
  // failure reply (E_PID002A_RESULT_FAILURE) and a log line.
  static constexpr int32_t kMaxQueuedRequests = 256;

  explicit TCMSRequests(TNRX840& owner);
  // Stops the session thread and frees the requests still queued.
  ~TCMSRequests();
  TCMSRequests(const TCMSRequests&) = delete;
  TCMSRequests& operator=(const TCMSRequests&) = delete;

  // Arrival (state-machine thread) ---------------------------------------------------------
  // A PID 002A message taken from a channel. 0 when the request was queued (the message is
  // moved out of `msg`); E_FAIL when the caller frees it (refused, answered or dropped).
  int32_t HandleCMSMessage(std::unique_ptr<netmsg::TNXCustomMessage>& msg, int32_t managerID);
  // Ends the session when its time has run out.
  void CheckCMSSession();
  // A connection notice or a closed socket of a channel: when it is the CMS device's, the
  // connection has changed and the session ends.
  void HandleConnectionNotice(const netmsg::TNXCustomMessage& msg, int32_t managerID);
  // The CMS connection has gone, or is about to: the driver closes the CMS device's
  // transport itself (a disconnect, a new listen or serial connect, a device replaced), of
  // which the library gives no notice. The session (if one is open) ends, and the driver's
  // own logout for it is queued for the host.
  void ChannelClosing(const char* why);

  // Host side (host threads) ---------------------------------------------------------------
  // The queued request with this number and its index; null and -1 when there is none.
  netmsg::TNXCustomMessage* FindInCMSMsgQueue(uint32_t MsgNumber, int32_t& index);
  // Sends a message to the CMS device's manager; E_FAIL without a CMS device.
  int32_t PushCMSCommand(netmsg::TNXCustomMessage* msg);

  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSLoginRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSLogoutRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSConnectRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSDisconnectRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSAreaCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSZoneCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSPGMCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSDoorCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber,
              TCMSLiveStreamingCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSVideoFilesCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber,
              TCMSReadPanelInfoCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber,
              TCMSWritePanelInfoCommandRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSPanelUserRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSReceiverOperatorRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSReceiverSettingsRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSReceiverProfileRequestRecord* record);
  int32_t Get(const char* logName, uint32_t MsgNumber, TCMSReceiverAccountRequestRecord* record);

  int32_t Send(const char* logName, const TCMSLoginRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSLogoutRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSConnectRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSDisconnectRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSAreaCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSZoneCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSPGMCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSDoorCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSLiveStreamingCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSVideoFilesCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSReadPanelInfoCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSWritePanelInfoCommandRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSPanelUserRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSReceiverOperatorRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSReceiverSettingsRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSReceiverProfileRequestReplyRecord* record);
  int32_t Send(const char* logName, const TCMSReceiverAccountRequestReplyRecord* record);

  int32_t IsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                      const TCMSLoginRequestRecord* LoginRequest);

  // Session -------------------------------------------------------------------------------
  // Restarts the session's time.
  void MarkCMSSessionTime();
  // Milliseconds since the session's time was last restarted.
  uint64_t ElapsedCMSSessionTime() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct KeptArray {
    std::vector<uint8_t> bytes;
    TCMSByteArray header{};
  };

  // Finds the request of class `Request` with this number, takes it out of the queue and
  // hands it over; null (with the "Message not found" line) when there is none of that class.
  template <class Request>
  std::unique_ptr<Request> TakeRequest(const char* logName, uint32_t MsgNumber);
  // Starts a new set of arrays for a kind (the previous set is freed) / keeps one more.
  void ResetArrays(TCMSKind kind);
  const TCMSByteArray* KeepArray(TCMSKind kind, std::vector<uint8_t> bytes);
  // The session's time restarts; the caller holds fSessionLock.
  void MarkLocked();
  // Queues the driver's own logout of the operator whose session has just ended; `epoch`:
  // the connection that session was on.
  void QueueOwnLogout(int32_t ended, const char* why, uint64_t epoch);
  // The CMS device's manager id and whether it is enabled; 0 without a device.
  int32_t CMSManagerID(bool* enabled = nullptr);
  // Answers a request at once with `result` (a reply of its kind, or nothing when it has no
  // reply class); never for a reply message.
  void AnswerRefused(const netmsg::TNXCustomMessage& request, int32_t result, bool keepData);
  void SessionThread();
  void ArmSessionThread(std::optional<Clock::time_point> deadline);

  TNRX840& fOwner;

  // The session: its operator and time-out are TNRX840's fields; the time mark is here.
  std::mutex fSessionLock;
  std::atomic<int64_t> fSessionMark{0};  // Clock ticks
  // Counts the CMS connection changes; a login reply opens a session only for the
  // connection on which its login request arrived.
  std::atomic<uint64_t> fConnectionEpoch{0};
  std::map<uint32_t, uint64_t> fLoginEpochs;    // queued login requests, guarded by fSessionLock
  std::optional<uint64_t> fTakenLoginEpoch;     // the login request the host took last
  // The connection of the open (or last) session; a logout reply goes out only on the
  // connection of the logout request it answers. Guarded by fSessionLock.
  uint64_t fSessionEpoch = 0;
  std::map<uint32_t, uint64_t> fLogoutEpochs;   // queued logout requests
  std::optional<uint64_t> fTakenLogoutEpoch;    // the logout request the host took last

  // Arrays of the request records, per kind (see cms_records.h).
  std::mutex fArraysLock;
  std::array<std::vector<std::unique_ptr<KeptArray>>, kCMSKindCount> fArrays;

  // The session thread: waits for the session's deadline or for the stop.
  std::mutex fThreadLock;
  std::condition_variable fThreadWake;
  std::optional<Clock::time_point> fDeadline;
  bool fStop = false;
  std::thread fThread;
};
