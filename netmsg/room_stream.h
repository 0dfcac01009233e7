// A thread's rooms for message streams, kept from one message to the next.
#pragma once

#include "netmsg/memory_stream.h"

namespace netmsg {

// One of this thread's rooms for a stream (kept from one message to the next, so that a
// thread reading or writing message after message does not allocate one for each): the
// first room not in use, or a stream of its own while every room is (streams nested deeper
// than the rooms). The room comes back empty; a large stream it held (a big batch, a CMS
// frame) is let go.
class RoomStream {
 public:
  RoomStream();
  ~RoomStream();
  RoomStream(const RoomStream&) = delete;
  RoomStream& operator=(const RoomStream&) = delete;
  TNXMemoryStream& get() { return room_ != nullptr ? *room_ : own_; }

  // Rooms a thread keeps: a panel's frame is deciphered in one while its reply is built in
  // another and the message that carries it is streamed in a third.
  static constexpr int kRooms = 4;

 private:
  int index_ = -1;  // before room_: its initialiser sets it
  TNXMemoryStream* room_;
  TNXMemoryStream own_;
};

}  // namespace netmsg
