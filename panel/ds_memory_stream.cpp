#include "panel/ds_memory_stream.h"

#include "foundation/errors.h"
#include "panel/ds_block_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <typeinfo>

namespace panel {

namespace {
constexpr const char* kOutOfMemory = "Out of memory while expanding memory stream";
}  // namespace

void InitDynArray(TDynArray& DA, size_t count, uint8_t value) { DA.assign(count, value); }

TDSMemoryStream::~TDSMemoryStream() { FreeBlock(); }

void TDSMemoryStream::FreeBlock() noexcept {
  if (!data_ || HoldsInline()) return;
  if (room_ <= kSmallRoom)
    dspool::ReleaseBytes(data_, static_cast<size_t>(room_));
  else
    std::free(data_);
}

uint8_t* TDSMemoryStream::Regrow(int64_t room, int64_t keep) noexcept {
  uint8_t* grown;
  if (room > kSmallRoom && ((room_ > kSmallRoom && !HoldsInline()) || !data_)) {
    grown = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(room)));
    if (!grown) return nullptr;
  } else {
    if (room <= kInlineRoom) {
      grown = inline_;
    } else if (room <= kSmallRoom) {
      try {
        grown = static_cast<uint8_t*>(dspool::AllocateBytes(static_cast<size_t>(room)));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    } else {
      grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(room)));
      if (!grown) return nullptr;
    }
    if (keep > 0 && grown != data_) std::memcpy(grown, data_, static_cast<size_t>(keep));
    if (grown != data_) FreeBlock();
  }
  data_ = grown;
  room_ = static_cast<int32_t>(room);
  return grown;
}

uint8_t* TDSMemoryStream::Fresh(int64_t room, const uint8_t* from) {
  uint8_t* fresh;
  if (room <= kInlineRoom) {
    fresh = inline_;
  } else if (room <= kSmallRoom) {
    try {
      fresh = static_cast<uint8_t*>(dspool::AllocateBytes(static_cast<size_t>(room)));
    } catch (const std::bad_alloc&) {
      fresh = nullptr;
    }
  } else {
    fresh = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(room)));
  }
  if (!fresh) throw foundation::EStreamError(kOutOfMemory);
  // Copied before the present block goes: `from` may lie in it, or in the stream's own room.
  if (from) std::memmove(fresh, from, static_cast<size_t>(room));
  if (fresh != data_) FreeBlock();
  data_ = fresh;
  room_ = static_cast<int32_t>(room);
  return fresh;
}

void TDSMemoryStream::Reallocate(int64_t size) {
  if (size == size_ && size == room_) return;
  if (size <= 0) {
    FreeBlock();
    data_ = nullptr;
    size_ = 0;
    room_ = 0;
    return;
  }
  if (size > kMaxSize) throw foundation::EStreamError(kOutOfMemory);
  const int64_t kept = std::min<int64_t>(size, size_);
  uint8_t* grown = Regrow(size, kept);
  if (!grown) throw foundation::EStreamError(kOutOfMemory);
  if (size > kept) std::memset(grown + kept, 0, static_cast<size_t>(size - kept));
  size_ = static_cast<int32_t>(size);
}

void TDSMemoryStream::MakeRoom(int64_t end) {
  if (end <= room_) return;
  if (end > kMaxSize) throw foundation::EStreamError(kOutOfMemory);
  // At least kLeastRoom: a stream written a field at a time does not grow a byte at a time.
  constexpr int64_t kLeastRoom = 64;
  int64_t want = std::max(end, std::min(kMaxSize, std::max(int64_t{room_} + room_ / 2, kLeastRoom)));
  uint8_t* grown = Regrow(want, size_);
  // The room ahead is a convenience: the write itself may still fit. A failed growth leaves
  // the block as it was.
  if (!grown && want > end) grown = Regrow(end, size_);
  if (!grown) throw foundation::EStreamError(kOutOfMemory);
}

int64_t TDSMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  const int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TDSMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || position_ < 0) return 0;
  if (count > kMaxSize || position_ > kMaxSize - count) throw foundation::EStreamError(kOutOfMemory);
  const int64_t end = position_ + count;
  if (end > size_) {
    MakeRoom(end);
    // Bytes between the old end and the position read as zeros, as a grown stream's do.
    if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = static_cast<int32_t>(end);
  }
  std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

void TDSMemoryStream::SetSize(int64_t size) {
  Reallocate(size < 0 ? 0 : size);
  if (position_ > size_) position_ = size_;
}

int64_t TDSMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: SetPosition(offset); break;
    case TSeekOrigin::soCurrent: SetPosition(position_ + offset); break;
    case TSeekOrigin::soEnd: SetPosition(size_ + offset); break;
  }
  return position_;
}

void TDSMemoryStream::Clear() {
  Reallocate(0);
  position_ = 0;
}

void TDSMemoryStream::SaveToStream(foundation::TStream& target) const {
  target.WriteBuffer(data_, size_);
}

void TDSMemoryStream::LoadFromStream(foundation::TStream& source) {
  if (&source != this && typeid(source) == typeid(TDSMemoryStream)) {
    // Another memory stream: its bytes are taken at once, without zeroing the room first
    // and reading through the stream; the source ends at its end, as a read of it leaves it.
    auto& memory = static_cast<TDSMemoryStream&>(source);
    SetBytes(memory.data_, static_cast<size_t>(memory.size_));
    memory.position_ = memory.size_;
    return;
  }
  source.SetPosition(0);
  const int64_t count = source.Size();
  SetSize(count);
  position_ = 0;
  source.ReadBuffer(data_, count);
}

void TDSMemoryStream::SaveToFile(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw foundation::EStreamError("Cannot create file \"" + fileName + "\"");
  out.write(reinterpret_cast<const char*>(data_), static_cast<std::streamsize>(size_));
  out.flush();
  if (!out) throw foundation::EStreamError("Stream write error");
}

void TDSMemoryStream::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw foundation::EStreamError("Cannot open file \"" + fileName + "\"");
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0) throw foundation::EStreamError("Cannot open file \"" + fileName + "\"");
  SetSize(static_cast<int64_t>(length));
  position_ = 0;
  if (length > 0) in.read(reinterpret_cast<char*>(data_), static_cast<std::streamsize>(length));
  if (!in) {
    Clear();
    throw foundation::EStreamError("Stream read error");
  }
}

TDynArray TDSMemoryStream::Bytes() const {
  return size_ > 0 ? TDynArray(data_, data_ + size_) : TDynArray();
}

void TDSMemoryStream::SetBytes(const uint8_t* bytes, size_t count) {
  const auto size = static_cast<int64_t>(count);
  if (size > 0 && size == size_ && size == room_) {
    // A group rewritten whole at the length it holds (nearly every write of a stored
    // group): the bytes go over the old ones, with nothing to size.
    std::memmove(data_, bytes, count);
    position_ = 0;
    return;
  }
  if (size <= 0 || size > kMaxSize || (size == size_ && size == room_)) {
    // Nothing to allocate, or a size the stream must refuse, as SetSize does.
    SetSize(size);
    if (count > 0) std::memcpy(data_, bytes, count);
  } else {
    // A new content of exactly that size, taken whole: no zeroing of bytes about to be
    // overwritten.
    Fresh(size, bytes);
    size_ = static_cast<int32_t>(size);
  }
  position_ = 0;
}

uint8_t* TDSMemoryStream::SetSizeForOverwrite(int64_t count) {
  if (count <= 0 || count > kMaxSize || (count == size_ && count == room_)) {
    SetSize(count);
  } else {
    Fresh(count, nullptr);
    size_ = static_cast<int32_t>(count);
  }
  position_ = 0;
  return data_;
}

void TDSMemoryStream::CopyContent(const TDSMemoryStream& source) {
  if (&source == this) {
    position_ = 0;
    return;
  }
  SetBytes(source.Memory(), static_cast<size_t>(source.Size()));
}

}  // namespace panel
