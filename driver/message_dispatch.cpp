// The state-machine thread's dispatch of the network library's notifications, and the one
// routine through which the driver sends a message to a library manager.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver_log.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "halvion_network/frame_fields.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/room_stream.h"

using netmsg::TNXCustomMessage;

namespace {

using TakeFunction = int32_t (*)(uint32_t, uint32_t, hn_stream*);

// Takes a held message of the library into `bytes` (its size becomes the message's); the
// library's status. The library writes into a room of this thread that keeps its size from
// one message to the next, so that a thread taking message after message neither allocates
// nor clears one for each; only the message's own bytes are copied into `bytes`.
int32_t TakeLibraryMessage(TakeFunction take, uint32_t managerID, uint32_t number,
                           netmsg::TNXMemoryStream& bytes) {
  thread_local std::vector<uint8_t> room(4096);
  bytes.SetSize(0);
  bytes.SetPosition(0);
  for (int attempt = 0; attempt < 4; ++attempt) {
    hn_stream stream{room.data(), static_cast<uint32_t>(room.size()), 0};
    const int32_t status = take(managerID, number, &stream);
    if (status == E_HN_BUFFER_OVERFLOW && stream.size > room.size()) {
      room.resize(stream.size);  // the library keeps the message: ask again
      continue;
    }
    if (status == HN_OK) {
      bytes.Write(room.data(), std::min<int64_t>(stream.size, static_cast<int64_t>(room.size())));
      bytes.SetPosition(0);
    }
    return status;
  }
  return E_HN_FAIL;
}

// Takes a held arrival of the library that it holds as its fields (a frame from a panel or
// bytes from the automation software) into `frame`, whose pointers then point into a room of
// this thread kept until its next call. The library's status (E_HN_NOT_AS_FIELDS: held as a
// stream, for hn_manager_event).
int32_t TakeArrivedFrame(uint32_t managerID, uint32_t number, hn_frame& frame) {
  thread_local std::vector<uint8_t> room(4096);
  for (int attempt = 0; attempt < 4; ++attempt) {
    frame = hn_frame{};
    frame.size = sizeof frame;
    hn_stream bytes{room.data(), static_cast<uint32_t>(room.size()), 0};
    const int32_t status = hn_manager_event_frame(managerID, number, &frame, &bytes);
    if (status == E_HN_BUFFER_OVERFLOW && bytes.size > room.size()) {
      room.resize(bytes.size);  // the library keeps the message: ask again
      continue;
    }
    return status;
  }
  return E_HN_FAIL;
}

// The message an arrival's fields make (the message its stream would rebuild, without the
// stream); null, logged, when it cannot be built.
std::unique_ptr<TNXCustomMessage> ArrivedMessage(const hn_frame& frame, uint32_t managerID,
                                                 uint32_t number) {
  std::unique_ptr<TNXCustomMessage> msg = halvion_network::BuildFrameMessage(frame);
  if (!msg)
    DriverLogFormat(kLogLevelError, "HandleHVNETMessage - frame %u of manager %u not built", number,
                    managerID);
  return msg;
}

// The message object of a stream; false (logged) when the stream does not rebuild one.
bool RebuildMessage(netmsg::TNXMemoryStream& stream, std::unique_ptr<TNXCustomMessage>& msg) {
  try {
    const int32_t result = netmsg::StreamToMessage(msg, &stream);
    if (result >= 0 && msg) return true;
    DriverLogFormat(kLogLevelError, "HandleHVNETMessage - StreamToMessage %08X",
                    static_cast<uint32_t>(result));
  } catch (const std::exception& e) {
    DriverLog(kLogLevelError, std::string("HandleHVNETMessage - ") + e.what());
  }
  msg.reset();
  return false;
}

// True when the stream holds the answer to a message whose completion the driver acts on.
// The frames written to a WAN or a modem and the bytes written to the output device
// change nothing when they complete (every reply datagram of a panel is one of them), so
// their streams are taken, which lets the library free them, but no object is rebuilt.
bool AnswerIsActedOn(netmsg::TNXMemoryStream& stream) {
  auto actedOn = [](std::string_view name) {
    return name != "TNXPID0011_Message" && name != "TNXPID0011_SMSMessage" &&
           name != "TNXPID0011_RawMessage";
  };
  // The usual stream: the signature, then the class name as a short string, compared where
  // it lies (such names are plain ASCII, which the reader would give back unchanged).
  const auto& bytes = stream.Bytes();
  if (bytes.size() >= 6 && std::memcmp(bytes.data(), "TPF0", 4) == 0 &&
      bytes[4] == static_cast<uint8_t>(netmsg::TValueType::vaString) && 6u + bytes[5] <= bytes.size())
    return actedOn(std::string_view(reinterpret_cast<const char*>(bytes.data()) + 6, bytes[5]));
  std::string name;
  try {
    stream.SetPosition(0);
    netmsg::TNXReader reader(stream);
    reader.ReadSignature();
    name = reader.ReadString();
  } catch (const std::exception&) {
    name.clear();  // the rebuild says what is wrong with the stream
  }
  stream.SetPosition(0);
  return actedOn(name);
}

// Messages of the central station's protocol (protocol id 002A) go to the CMS queue.
bool IsCMSMessage(const TNXCustomMessage& msg) {
  return msg.ClassName().rfind("TNXPID002A", 0) == 0;
}

}  // namespace

namespace {
std::atomic<TNRX840::ManagerPushFunction> gManagerPush{nullptr};
}  // namespace

void TNRX840::SetManagerPushFunction(ManagerPushFunction push) { gManagerPush.store(push); }

namespace {

// A message that does not reach the library is never dropped without a line: the message's
// class and the failed step's result (the class alone: no field of the message, which may
// carry a SIM PIN, is written).
int32_t PushResult(int32_t pushed, const char* className, int32_t managerID) {
  if (pushed >= 0) return HVNET_S_OK;
  DriverLogFormat(kLogLevelError, "SendMessageToManager - %s to manager %d: push %08X", className,
                  managerID, static_cast<uint32_t>(pushed));
  return HVNET_E_FAIL;
}

// A reply frame or an automation message goes as its fields: no stream is written here nor
// looked at by the library. Nothing is done when one starts, nor when a frame to a panel
// completes (AnswerIsActedOn): the library is told not to report those. Bytes for the
// automation software without ACKs still complete, which counts them back
// (fOutputInFlight); the pusher leaves out those with ACKs (HN_PUSH_UNANSWERED in `frame`).
int32_t PushFrame(int32_t managerID, hn_frame& frame) {
  frame.options = HN_PUSH_UNANNOUNCED | (frame.options & HN_PUSH_UNANSWERED);
  if (frame.kind == HN_FRAME_PANEL) frame.options |= HN_PUSH_UNANSWERED;
  return PushResult(hn_manager_push_frame(static_cast<uint32_t>(managerID), &frame),
                    frame.kind == HN_FRAME_PANEL ? "TNXPID0011_Message" : "TNXPID0011_RawMessage",
                    managerID);
}

}  // namespace

int32_t TNRX840::SendFrameToManager(int32_t managerID, hn_frame& frame) {
  if (gManagerPush.load() == nullptr) return PushFrame(managerID, frame);
  // A test's push takes streams: the message the fields make, the one pushed otherwise.
  const std::unique_ptr<TNXCustomMessage> message = halvion_network::BuildFrameMessage(frame);
  return SendMessageToManager(managerID, message.get());
}

int32_t TNRX840::SendMessageToManager(int32_t managerID, TNXCustomMessage* msg) {
  if (msg == nullptr) return HVNET_E_FAIL;
  ManagerPushFunction push = gManagerPush.load();
  hn_frame frame;
  if (push == nullptr && halvion_network::FrameOfMessage(*msg, frame)) return PushFrame(managerID, frame);
  int32_t pushed;
  {
    // The stream is this thread's room, kept from one message to the next.
    netmsg::RoomStream room;
    netmsg::TNXMemoryStream& stream = room.get();
    const int32_t streamed = netmsg::MessageToStream(msg, &stream);
    if (streamed < 0) {
      DriverLogFormat(kLogLevelError, "SendMessageToManager - %s to manager %d: stream %08X",
                      msg->ClassName().c_str(), managerID, static_cast<uint32_t>(streamed));
      return HVNET_E_FAIL;
    }
    const auto& bytes = stream.Bytes();
    if (push == nullptr) push = &hn_manager_push;
    pushed = push(static_cast<uint32_t>(managerID), bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  return PushResult(pushed, msg->ClassName().c_str(), managerID);
}

void TNRX840::HandleMessages(const platform::ThreadMessage& msg) {
  DriverLogFormat(kLogLevelInfo, "HandleMessages - Begin Msg = %08x", msg.message);
  switch (msg.message) {
    case WM_HN_MANAGER_MSG_COMPLETED:
      HandleHVNETMessage(msg);
      ManagerMessageHandedBack(static_cast<uint32_t>(msg.wParam));
      break;
    case WM_HN_MANAGER_EVENT:
      HandleHVNETMessage(msg);
      break;
    case WM_HN_MANAGER_TICK:
      HandleHeartBeat(static_cast<int32_t>(msg.wParam));
      break;
    case WM_HN_MANAGER_TX:
    case WM_HN_MANAGER_RX:
      ForwardActivityNotification(msg);
      break;
    case WM_HN_MANAGER_STATE:
      HandleConnectionState(msg);
      break;
    case kMsgHandOnPendingLosses:
      HandOnPendingLosses();
      break;
    default:
      break;
  }
  DriverLog(kLogLevelInfo, "HandleMessages - End");
}

void TNRX840::HandleHVNETMessage(const platform::ThreadMessage& msg) {
  CheckCMSSession();
  const auto managerID = static_cast<uint32_t>(msg.wParam);
  const auto number = static_cast<uint32_t>(msg.lParam);
  // Taken and read on this thread, then left for the next message.
  thread_local netmsg::TNXMemoryStream bytes;
  std::unique_ptr<TNXCustomMessage> message;
  // An unsolicited message is taken with hn_manager_event, the answer to one of the
  // driver's own messages with hn_manager_pop. The notification says which it is, so that
  // one is asked first (a completion, one for every reply written, then costs no failed
  // look among the unsolicited messages); the other is still asked when it has nothing.
  const bool completion = msg.message == WM_HN_MANAGER_MSG_COMPLETED;
  int32_t answerStatus = HN_OK;
  bool unsolicited = false;
  // An arrival is asked for as its fields first (a frame or bytes, nearly every one), then
  // as its stream; true when it was taken (`message` is set when it could be rebuilt). A
  // panel's frame is handled from its fields where it is taken, with no message made: the
  // frame's handling reads only its bytes and sender (an observer of the frames still gets
  // the message).
  auto takeArrival = [&] {
    hn_frame frame;
    const int32_t status = TakeArrivedFrame(managerID, number, frame);
    if (status == HN_OK) {
      if (frame.kind == HN_FRAME_PANEL && !fReportingFrameObserver)
        HandlePID0011Frame(
            ipr::TArrivedFrame{{frame.data, frame.data_size},
                               {frame.sender_ip_address, frame.sender_ip_address_size},
                               frame.sender_port, (frame.checks & HN_FRAME_CHECKED) != 0,
                               frame.frame_digest},
            static_cast<int32_t>(managerID));
      else
        message = ArrivedMessage(frame, managerID, number);
      return true;
    }
    if (status != E_HN_NOT_AS_FIELDS) return false;
    if (TakeLibraryMessage(&hn_manager_event, managerID, number, bytes) != HN_OK) return false;
    RebuildMessage(bytes, message);
    return true;
  };
  if (completion) answerStatus = TakeLibraryMessage(&hn_manager_pop, managerID, number, bytes);
  if (!completion || answerStatus != HN_OK) {
    unsolicited = takeArrival();
    if (!unsolicited && !completion)
      answerStatus = TakeLibraryMessage(&hn_manager_pop, managerID, number, bytes);
  }
  if (unsolicited) {
    // A frame, raw bytes, a connection or a closed socket.
    if (message) {
      // A connection change of the CMS device ends its session.
      fCMS.HandleConnectionNotice(*message, static_cast<int32_t>(managerID));
      if (IsCMSMessage(*message))
        HandleCMSMessage(message, static_cast<int32_t>(managerID));
      else
        HandleChannelReply(*message, static_cast<int32_t>(managerID));
    }
  } else if (answerStatus == HN_OK) {
    if (AnswerIsActedOn(bytes) && RebuildMessage(bytes, message))
      HandleManagerAnswer(*message, static_cast<int32_t>(managerID));
  } else {
    DriverLogFormat(kLogLevelError, "HandleHVNETMessage - Msg %u of manager %u %08X", number,
                    managerID, static_cast<uint32_t>(answerStatus));
  }
  DriverLog(kLogLevelInfo, "HandleHVNETMessage - End");
}

void TNRX840::HandleConnectionState(const platform::ThreadMessage& msg) {
  std::lock_guard guard(CS);
  THVNETChannel* channel = FindChannel(static_cast<int32_t>(msg.wParam));
  if (channel == nullptr || !channel->Enabled) return;
  const bool connected = msg.lParam == 0;
  if (dynamic_cast<TGPRSModem*>(channel) != nullptr) {
    channel->Connected = connected;
    return;
  }
  auto* device = dynamic_cast<TOutputDevice*>(channel);
  if (device == nullptr) return;  // WANs keep their state
  device->Connected = connected;
  // A link that came or went may have taken messages with it that the library never hands
  // back: the count of those on their way starts again, so that they cannot hold the queue
  // (what the library still holds for the new link stays within its bound).
  if (device == fOutputDevice.get()) RestartOutputInFlight();
  if (device == fOutputDevice.get() && !device->OutputAckNack) {
    if (connected)
      ClearOutputDeviceTrouble();
    else
      RaiseOutputDeviceTrouble();
  }
  if (connected && device == fOutputDevice.get()) ResumeReporting();
}
