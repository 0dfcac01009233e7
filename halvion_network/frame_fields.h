// A frame to a panel or raw bytes as its fields (hn_frame) and back: what a caller holding
// message objects gives hn_manager_push_frame, and the message a caller builds from what
// hn_manager_event_frame gives. Compiled into each side that uses it (the driver, the
// library's tests, and the library itself, which builds pushed frames the same way), each
// with its own message classes; nothing C++ crosses the library's surface.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/extended_float.h"
#include "netmsg/message_time.h"
#include "netmsg/reporting_messages.h"
#include "platform/guid.h"

namespace halvion_network {

// The fields of a frame to a panel or of raw bytes (a TNXPID0011_Message or a
// TNXPID0011_RawMessage, not a class derived from them) for hn_manager_push_frame; false for
// a message of any other class. The frame points into `msg`, whose DataSize is set as writing
// its stream sets it.
inline bool FrameOfMessage(netmsg::TNXCustomMessage& msg, hn_frame& frame) {
  const netmsg::TClassInfo* info = &msg.ClassInfo();
  const bool panel = info == &netmsg::TNXPID0011_Message::StaticClassInfo();
  if (!panel && info != &netmsg::TNXPID0011_RawMessage::StaticClassInfo()) return false;
  frame = hn_frame{};
  frame.size = sizeof frame;
  frame.kind = panel ? HN_FRAME_PANEL : HN_FRAME_RAW;
  frame.tag = msg.Tag;
  frame.msg_number = msg.MsgNumber;
  const std::string& guid = msg.GetGUIDStr();
  frame.guid = guid.data();
  frame.guid_size = static_cast<uint32_t>(guid.size());
  frame.priority = msg.Priority;
  frame.result_code = msg.ResultCode;
  frame.start_time = msg.StartTime;
  frame.completed_time = msg.CompletedTime;
  frame.retry_timeout = msg.RetryTimeout;
  frame.retry_incremental = msg.RetryIncremental ? 1 : 0;
  frame.retry_count_max = msg.RetryCountMax;
  frame.retry_count = msg.RetryCount;
  frame.flow_options = msg.FlowOptions.Bits;
  frame.wait_push_timeout = msg.WaitPushTimeout;
  frame.wait_push_attempts = msg.WaitPushAttempts;
  frame.process_options = msg.ProcessOptions;
  frame.delay_between_read_and_write = msg.DelayBetweenReadAndWrite;
  frame.add_module_delay_before_write = msg.AddModuleDelayBeforeWrite;
  frame.sequence_number = msg.SequenceNumber;
  frame.task_number = msg.TaskNumber;
  frame.wait_time_on_busy_before_sending_next_packet = msg.WaitTimeOnBusyBeforeSendingNextPacket;
  frame.ip_packet_destination = msg.IPPacketDestination;
  frame.retry_custom = msg.RetryCustom ? 1 : 0;
  auto& data = static_cast<netmsg::TNXStreamMessage&>(msg);
  data.DataSize = static_cast<uint32_t>(data.Data.Size());  // as writing the message sets it
  frame.data = data.Data.Memory();
  frame.data_size = data.DataSize;
  if (panel) {
    auto& toPanel = static_cast<netmsg::TNXPID0011_Message&>(msg);
    frame.sender_mac = toPanel.SenderMAC.Memory();
    frame.sender_mac_size = static_cast<uint32_t>(toPanel.SenderMAC.Size());
    frame.sender_ip_address = toPanel.SenderIPAddress.Memory();
    frame.sender_ip_address_size = static_cast<uint32_t>(toPanel.SenderIPAddress.Size());
    frame.sender_port = toPanel.SenderPort;
    frame.sender_version = toPanel.SenderVersion;
  }
  return true;
}

// The fields of a message of the kind's class (HN_FRAME_PANEL: TNXPID0011_Message,
// HN_FRAME_RAW: TNXPID0011_RawMessage) made now, for a caller that sets its own fields on them
// and pushes them with hn_manager_push_frame without making the message: the class's
// defaults, and the number, start time and GUID that such a message draws when it is made
// (in the order it draws them). No pointer for data, MAC or address; the GUID text is this
// thread's own until its next call. `withGuid` false: none is drawn (for a frame pushed with
// HN_PUSH_UNANSWERED, whose GUID nobody reads). Throws what making the message would (no
// memory, no random source).
inline hn_frame NewFrame(uint32_t kind, bool withGuid = true) {
  // What the thread keeps for it, behind one thread-local (each costs a look-up a call in a
  // shared library): the defaults of each class, as the fields of one message of that class
  // made once on this thread as a stream's reader makes it (no GUID nor start time drawn; the
  // numbers they draw are skipped), and the room of the GUID's text.
  struct Kept {
    hn_frame panel{};
    hn_frame raw{};
    std::string guid;
  };
  thread_local Kept kept = [] {
    auto defaults = [](const netmsg::TClassInfo& messageClass, hn_frame& frame) {
      std::unique_ptr<netmsg::TPersistent> made;
      {
        const netmsg::detail::TMadeToBeRead toBeRead;
        made = messageClass.CreateInstance();
      }
      FrameOfMessage(static_cast<netmsg::TNXCustomMessage&>(*made), frame);
      frame.data = frame.sender_mac = frame.sender_ip_address = nullptr;
      frame.guid = nullptr;
      frame.guid_size = 0;
    };
    Kept made;
    defaults(netmsg::TNXPID0011_Message::StaticClassInfo(), made.panel);
    defaults(netmsg::TNXPID0011_RawMessage::StaticClassInfo(), made.raw);
    return made;
  }();
  hn_frame frame = kind == HN_FRAME_PANEL ? kept.panel : kept.raw;
  frame.msg_number = netmsg::NextMessageNumber();
  frame.start_time = netmsg::MessageStartTime();
  if (!withGuid) return frame;
  platform::SpellGuid(platform::CreateGuid(), kept.guid);
  frame.guid = kept.guid.data();
  frame.guid_size = static_cast<uint32_t>(kept.guid.size());
  return frame;
}

namespace frame_fields_detail {

// The flow options a stream carries: the writer writes the names of the known ones only.
inline uint16_t StreamedFlowOptions(uint16_t bits) {
  static const uint16_t known = [] {
    const netmsg::TPropInfo* options =
        netmsg::TNXCustomMessage::StaticClassInfo().FindProp("FlowOptions");
    return static_cast<uint16_t>((1u << options->EnumCount) - 1);
  }();
  return static_cast<uint16_t>(bits & known);
}

// A time as the stream carries it (an 80-bit extended value, read back as a double).
inline double StreamedTime(double value) {
  return netmsg::ExtendedToDouble(netmsg::DoubleToExtended(value));
}

// An owned stream's bytes as the reader leaves them: exactly those, at position 0.
inline void SetBytes(netmsg::TNXMemoryStream& stream, const uint8_t* data, uint32_t size) {
  stream.SetSize(size);
  stream.SetPosition(0);
  if (size > 0) std::memcpy(stream.Memory(), data, size);
}

}  // namespace frame_fields_detail

// The message the fields of a frame make (its kind HN_FRAME_PANEL or HN_FRAME_RAW, its GUID
// text one): the very message that reading the stream of a message with those fields makes
// (its class, every field, the GUID and start time as such a stream leaves them), without
// the stream. Null when there is no memory for it or the GUID text is no GUID. Never throws.
inline std::unique_ptr<netmsg::TNXCustomMessage> BuildFrameMessage(const hn_frame& frame) {
  using namespace frame_fields_detail;
  try {
    std::unique_ptr<netmsg::TNXStreamMessage> message;
    {
      // Made as the stream's reader makes its message: GUID and start time left to be set.
      const netmsg::detail::TMadeToBeRead toBeRead;
      if (frame.kind == HN_FRAME_PANEL)
        message = std::make_unique<netmsg::TNXPID0011_Message>();
      else
        message = std::make_unique<netmsg::TNXPID0011_RawMessage>();
    }
    netmsg::TNXCustomMessage& m = *message;
    m.Tag = frame.tag;
    m.MsgNumber = frame.msg_number;
    // Without one (a frame whose pusher wants no answer may leave it out) it is drawn below.
    if (frame.guid_size > 0) m.SetGUIDStr(std::string(frame.guid, frame.guid_size));
    m.Priority = frame.priority;
    m.ResultCode = frame.result_code;
    // A time of 0 is left out of a stream: the start time is then drawn below, the completed
    // time stays the new message's 0.
    if (frame.start_time != 0) m.SetStartTime(StreamedTime(frame.start_time));
    if (frame.completed_time != 0) m.CompletedTime = StreamedTime(frame.completed_time);
    m.RetryTimeout = frame.retry_timeout;
    m.RetryIncremental = frame.retry_incremental != 0;
    m.RetryCountMax = frame.retry_count_max;
    m.RetryCount = frame.retry_count;
    m.FlowOptions = netmsg::TNXMessageFlowOptions::FromBits(StreamedFlowOptions(frame.flow_options));
    m.WaitPushTimeout = frame.wait_push_timeout;
    m.WaitPushAttempts = frame.wait_push_attempts;
    m.ProcessOptions = frame.process_options;
    m.DelayBetweenReadAndWrite = frame.delay_between_read_and_write;
    m.AddModuleDelayBeforeWrite = frame.add_module_delay_before_write;
    m.SequenceNumber = frame.sequence_number;
    m.TaskNumber = frame.task_number;
    m.WaitTimeOnBusyBeforeSendingNextPacket = frame.wait_time_on_busy_before_sending_next_packet;
    m.IPPacketDestination = frame.ip_packet_destination;
    m.RetryCustom = frame.retry_custom != 0;
    message->DataSize = frame.data_size;
    SetBytes(message->Data, frame.data, frame.data_size);
    if (frame.kind == HN_FRAME_PANEL) {
      auto& panel = static_cast<netmsg::TNXPID0011_Message&>(*message);
      panel.SenderPort = frame.sender_port;
      panel.SenderVersion = frame.sender_version;
      SetBytes(panel.SenderMAC, frame.sender_mac, frame.sender_mac_size);
      SetBytes(panel.SenderIPAddress, frame.sender_ip_address, frame.sender_ip_address_size);
    }
    m.DrawWhatWasNotRead();
    return message;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace halvion_network
