// What a caller holding message objects gives hn_manager_push_frame: the fields of a frame
// to a panel or of raw bytes, taken from the message. Compiled into the caller (the driver,
// the library's tests), with the caller's own message classes; nothing C++ crosses the
// library's surface.
#pragma once

#include <cstdint>
#include <string>

#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/reporting_messages.h"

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

}  // namespace halvion_network
