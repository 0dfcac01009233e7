#include "halvion_network/message_codec.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "netmsg/extended_float.h"
#include "netmsg/memory_stream.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/room_stream.h"
#include "platform/guid.h"

namespace halvion_network {

std::unique_ptr<netmsg::TNXCustomMessage> DecodeMessage(const uint8_t* data, uint32_t size) {
  try {
    netmsg::RoomStream room;
    netmsg::TNXMemoryStream& stream = room.get();
    stream.WriteBuffer(data, size);
    stream.SetPosition(0);
    std::unique_ptr<netmsg::TNXCustomMessage> message;
    if (netmsg::StreamToMessage(message, &stream) != 0 || !message) return nullptr;
    return message;
  } catch (...) {
    return nullptr;
  }
}

Bytes EncodeMessage(netmsg::TNXCustomMessage& message) {
  const EncodedMessage encoded(message);
  return Bytes(encoded.data(), encoded.data() + encoded.size());
}

EncodedMessage::EncodedMessage(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream& stream = room_.get();
  if (netmsg::MessageToStream(&message, &stream) != 0) return;
  data_ = stream.Memory();
  size_ = static_cast<uint32_t>(stream.Size());
}

EncodedMessage::~EncodedMessage() = default;

namespace {

// A frame's pointer is usable when it points somewhere or has nothing to point to.
bool IsGiven(const void* pointer, uint32_t size) { return pointer != nullptr || size == 0; }

// Together the frame's bytes stay below this, as a stream's would.
constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 30;

// The flow options a stream carries: the writer writes the names of the known ones only.
uint16_t StreamedFlowOptions(uint16_t bits) {
  static const uint16_t known = [] {
    const netmsg::TPropInfo* options =
        netmsg::TNXCustomMessage::StaticClassInfo().FindProp("FlowOptions");
    return static_cast<uint16_t>((1u << options->EnumCount) - 1);
  }();
  return static_cast<uint16_t>(bits & known);
}

// A time as the stream carries it (an 80-bit extended value, read back as a double).
double StreamedTime(double value) { return netmsg::ExtendedToDouble(netmsg::DoubleToExtended(value)); }

// An owned stream's bytes as the reader leaves them: exactly those, at position 0.
void SetBytes(netmsg::TNXMemoryStream& stream, const uint8_t* data, uint32_t size) {
  stream.SetSize(size);
  stream.SetPosition(0);
  if (size > 0) std::memcpy(stream.Memory(), data, size);
}

}  // namespace

bool IsUsableFrame(const hn_frame* frame) {
  if (frame == nullptr || frame->size != sizeof(hn_frame)) return false;
  if (frame->kind != HN_FRAME_PANEL && frame->kind != HN_FRAME_RAW) return false;
  if (!IsGiven(frame->guid, frame->guid_size) || !IsGiven(frame->data, frame->data_size) ||
      !IsGiven(frame->sender_mac, frame->sender_mac_size) ||
      !IsGiven(frame->sender_ip_address, frame->sender_ip_address_size))
    return false;
  if (frame->kind == HN_FRAME_RAW &&
      (frame->sender_mac != nullptr || frame->sender_mac_size != 0 ||
       frame->sender_ip_address != nullptr || frame->sender_ip_address_size != 0))
    return false;
  // Stored as booleans: a stream carries nothing else.
  if (frame->retry_incremental > 1 || frame->retry_custom > 1) return false;
  const uint64_t bytes = uint64_t{frame->guid_size} + frame->data_size + frame->sender_mac_size +
                         frame->sender_ip_address_size;
  if (bytes >= kMaxFrameBytes) return false;
  // The message's setter refuses any other text, and a stream carrying it is refused.
  return platform::StringToGuid(std::string_view(frame->guid, frame->guid_size)).has_value();
}

const netmsg::TClassInfo& FrameClass(const hn_frame& frame) {
  return frame.kind == HN_FRAME_PANEL ? netmsg::TNXPID0011_Message::StaticClassInfo()
                                      : netmsg::TNXPID0011_RawMessage::StaticClassInfo();
}

std::unique_ptr<netmsg::TNXCustomMessage> BuildFrameMessage(const hn_frame& frame) {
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
    m.SetGUIDStr(std::string(frame.guid, frame.guid_size));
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

uint32_t NextArrivalNumber() {
  constexpr uint32_t kFirst = 0x40000001u;
  constexpr uint32_t kSpan = 0x7FFFFFFFu - kFirst + 1;
  static std::atomic<uint32_t> counter{0};
  return kFirst + counter.fetch_add(1, std::memory_order_relaxed) % kSpan;
}

}  // namespace halvion_network
