#include "netmsg/room_stream.h"

#include <cstdint>

namespace netmsg {

namespace {

class ThreadRoom {
 public:
  // The room, or null while this thread's room is already in use.
  TNXMemoryStream* Take() {
    if (taken_) return nullptr;
    taken_ = true;
    return &stream_;
  }
  void Give() {
    if (stream_.Capacity() > kKeptCapacity) {
      stream_.Clear();
      stream_.SetCapacity(kUsualCapacity);
    }
    stream_.SetSize(0);
    stream_.SetPosition(0);
    taken_ = false;
  }

 private:
  static constexpr int64_t kUsualCapacity = 1024;  // the usual message without moving it
  static constexpr int64_t kKeptCapacity = 64 * 1024;
  TNXMemoryStream stream_{kUsualCapacity, false};
  bool taken_ = false;
};

thread_local ThreadRoom gRoom;

}  // namespace

RoomStream::RoomStream() : room_(gRoom.Take()) {
  if (room_ == nullptr) own_.SetCapacity(1024);
}

RoomStream::~RoomStream() {
  if (room_ != nullptr) gRoom.Give();
}

}  // namespace netmsg
