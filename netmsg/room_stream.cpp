/*
 * Lends message streams from a small per-thread pool. The constructor takes a free room, or
 * prepares the object's own stream when none is left, and the destructor gives the room back.
 * Since the pool is thread-local, a RoomStream must be destroyed on the thread that built it;
 * elsewhere Give would free a room of another pool.
 */
#include "netmsg/room_stream.h"

#include <cstdint>

namespace netmsg {

namespace {

class ThreadRooms {
 public:
  // The first room not in use (its index in `index`), or null while every room is.
  TNXMemoryStream* Take(int& index) {
    for (int i = 0; i < RoomStream::kRooms; ++i) {
      if (taken_[i]) continue;
      taken_[i] = true;
      index = i;
      return &rooms_[i];
    }
    return nullptr;
  }
  void Give(int index) {
    TNXMemoryStream& stream = rooms_[index];
    // A room grown past 64 KB goes back to 1 KB; one of exactly 64 KB keeps its buffer.
    if (stream.Capacity() > kKeptCapacity) {
      stream.Clear();
      stream.SetCapacity(kUsualCapacity);
    }
    stream.SetSize(0);
    stream.SetPosition(0);
    taken_[index] = false;
  }

 private:
  static constexpr int64_t kUsualCapacity = 1024;  // the usual message without moving it
  static constexpr int64_t kKeptCapacity = 64 * 1024;
  TNXMemoryStream rooms_[RoomStream::kRooms] = {{kUsualCapacity, false},
                                                {kUsualCapacity, false},
                                                {kUsualCapacity, false},
                                                {kUsualCapacity, false}};
  bool taken_[RoomStream::kRooms] = {};
};

thread_local ThreadRooms gRooms;

}  // namespace

RoomStream::RoomStream() : room_(gRooms.Take(index_)) {
  // The own stream gets a buffer only here, so an object with a room does not pay for a second
  // one.
  if (room_ == nullptr) own_.SetCapacity(1024);
}

RoomStream::~RoomStream() {
  if (room_ != nullptr) gRooms.Give(index_);
}

}  // namespace netmsg
