/*
 * Moves bytes through streams on top of the virtual Read and Write, where a short count is a
 * normal answer and the exact-count helpers turn it into EStreamError. The memory stream keeps its
 * content in a vector that grows as it is written. The incoming stream has one fixed buffer: its
 * writer publishes a growing count through Arrived and closes with End, while the reader sleeps in
 * WaitFor until that count is high enough. The arrived count, the size and the two marks are
 * atomics, so the lock is needed only around sleeping and waking.
 */
#include "foundation/streams.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/errors.h"

namespace foundation {

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of zero or less does nothing. After a short read the position has already moved past
  // the bytes that were read.
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // The whole source is wanted, so it is rewound first. An empty source leaves count at 0, and
  // nothing is copied.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // Into memory: sized once and read straight into place (a chunk at a time, the memory
  // would be grown and moved again and again).
  if (auto* memory = dynamic_cast<TMemoryStream*>(this); memory != nullptr && count > 0) {
    const int64_t at = memory->Position();
    const int64_t before = memory->Size();
    // Only grows: copying 5 bytes to position 2 of a 10-byte stream overwrites the middle and
    // keeps the size at 10.
    if (at + count > before) memory->SetSize(at + count);
    int64_t got = 0;
    while (got < count) {
      // Read may answer with less than asked, so it is repeated until the count is full or nothing
      // more comes.
      const int64_t n = source.Read(memory->Memory() + at + got, count - got);
      if (n <= 0) break;
      got += n;
    }
    if (got != count) {
      // Gives back the room that was not filled but keeps older content. With 10 bytes, position 8
      // and count 6 the size grew to 14; if 3 bytes came, it becomes max(10, 11) = 11.
      memory->SetSize(std::max(before, at + got));
      memory->SetPosition(at + got);
      throw EStreamError("Stream read error");
    }
    // The bytes went in without Write, so the position must be moved by hand.
    memory->SetPosition(at + count);
    return count;
  }
  int64_t done = 0;
  char buffer[4096];
  while (done < count) {
    int64_t n = std::min<int64_t>(count - done, sizeof buffer);
    // A short source raises here; chunks copied before that stay in the target.
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    done += n;
  }
  return done;
}

std::string TStream::ReadRest() {
  int64_t n = Size() - Position();
  if (n <= 0) return {};
  std::string bytes(static_cast<size_t>(n), '\0');
  int64_t got = Read(bytes.data(), n);
  // An incoming stream reports its full capacity until End, so fewer bytes may come than Size
  // promised.
  bytes.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return bytes;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // The position may lie past the end, because SetPosition only stops it from going below 0.
  if (count <= 0 || position_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // A position past the end leaves a gap that resize fills with zeros: size 4, position 6 and 2
  // bytes give size 8.
  if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(size < 0 ? 0 : size));
  if (position_ > Size()) position_ = Size();
}

bool TMemoryStream::LoadFromFile(const std::string& fileName) {
  Clear();
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  try {
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // A folder opens like a file and fails on the first read.
    Clear();
    return false;
  }
  return !in.bad();
}

bool TMemoryStream::SaveToFile(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  return static_cast<bool>(out);
}

// ---- TIncomingStream ---------------------------------------------------------------------------

// The buffer is left uninitialised: its pages are first touched by the writer, as they fill.
TIncomingStream::TIncomingStream(int64_t size)
    : capacity_(size < 0 ? 0 : size),
      buffer_(new uint8_t[static_cast<size_t>(capacity_ > 0 ? capacity_ : 1)]),
      size_(capacity_) {}

void TIncomingStream::Arrived(int64_t count) {
  if (count <= 0) return;
  // Never counts beyond the buffer. Only the writer changes this count, so its own load can be
  // relaxed.
  const int64_t now = std::min(capacity_, arrived_.load(std::memory_order_relaxed) + count);
  // Both sides store then load (here: the count, then the waiting mark; the reader: the mark,
  // then the count), so a reader about to wait either sees the bytes or is woken.
  arrived_.store(now, std::memory_order_seq_cst);
  if (waiting_.load(std::memory_order_seq_cst)) {
    // The reader holds this lock from its test until it sleeps, so the wake-up cannot fall between
    // the two.
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
  }
}

void TIncomingStream::End() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The final size is stored before the ended mark, so a reader that sees the mark also sees
    // that size.
    size_.store(arrived_.load(std::memory_order_relaxed), std::memory_order_release);
    ended_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

int64_t TIncomingStream::WaitFor(int64_t from, int64_t count) {
  const int64_t want = from + std::max<int64_t>(count, 0);
  int64_t have = arrived_.load(std::memory_order_acquire);
  if (have < want && !ended_.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> guard(lock_);
    waiting_.store(true, std::memory_order_seq_cst);
    // Arrived never exceeds the capacity, so a request reaching beyond it returns only after End,
    // even when the buffer is full.
    changed_.wait(guard, [&] {
      have = arrived_.load(std::memory_order_seq_cst);
      return have >= want || ended_.load(std::memory_order_acquire);
    });
    waiting_.store(false, std::memory_order_relaxed);
    // The test reads the count before the ended mark; bytes may have arrived between the two, so
    // the count is read again.
    have = arrived_.load(std::memory_order_acquire);
  }
  return std::max<int64_t>(0, have - from);
}

int64_t TIncomingStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t have = arrived_.load(std::memory_order_acquire) - position_;
  if (have < count) have = WaitFor(position_, count);
  const int64_t n = std::min(count, have);
  if (n <= 0) return 0;
  std::memcpy(buffer, buffer_.get() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// Bytes come in only through WriteArea and Arrived, and the size is fixed by the writer's End.
int64_t TIncomingStream::Write(const void*, int64_t) { throw EStreamError("Stream write error"); }

void TIncomingStream::SetSize(int64_t) { throw EStreamError("Stream write error"); }

}  // namespace foundation
