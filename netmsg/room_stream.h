// A thread's room for one message stream, kept from one message to the next.
#pragma once

#include "netmsg/memory_stream.h"

namespace netmsg {

// This thread's room for one stream (kept from one message to the next, so that a thread
// reading or writing message after message does not allocate one for each), or a stream of
// its own while the room is in use (a message written within the writing of another). The
// room comes back empty; a large stream it held (a big batch, a CMS frame) is let go.
class RoomStream {
 public:
  RoomStream();
  ~RoomStream();
  RoomStream(const RoomStream&) = delete;
  RoomStream& operator=(const RoomStream&) = delete;
  TNXMemoryStream& get() { return room_ != nullptr ? *room_ : own_; }

 private:
  TNXMemoryStream* room_;
  TNXMemoryStream own_;
};

}  // namespace netmsg
