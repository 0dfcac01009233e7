// Byte streams: the abstract stream that INI text, language files and object streams are
// read from and written to, and the memory stream that holds them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to `count` bytes at the position; returns how many were read.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes `count` bytes at the position; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;

  // Reads exactly `count` bytes or raises EStreamError ("Stream read error").
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly `count` bytes or raises EStreamError ("Stream write error").
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from `source` at its position (0: the whole of `source` from 0).
  int64_t CopyFrom(TStream& source, int64_t count);
  // Everything from the position to the end.
  std::string ReadRest();
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
  }
  std::string Bytes() const { return std::string(View()); }
  void Clear() {
    data_.clear();
    position_ = 0;
  }
  // Replaces the content by the file's bytes and sets the position to 0; false when the
  // file cannot be read (the content is then empty).
  bool LoadFromFile(const std::string& fileName);
  // Writes the whole content to a new file; false when it cannot be written.
  bool SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// A stream of a known length that another thread fills from the front while this one reads
// it, so that the bytes can be taken apart while the rest is still being inflated or
// received. A read waits until its bytes have arrived; once the writer has ended, the size
// is what arrived and a read past it returns short. Reading is for one thread, writing
// (Room, Arrived, End) for one other; the buffer never moves.
class TIncomingStream : public TStream {
 public:
  explicit TIncomingStream(int64_t size);

  // Writer side: the free space after what arrived, and how much of it is free.
  uint8_t* WriteArea() { return buffer_.get() + arrived_.load(std::memory_order_relaxed); }
  int64_t Room() const { return capacity_ - arrived_.load(std::memory_order_relaxed); }
  // Publishes `count` more bytes written into WriteArea().
  void Arrived(int64_t count);
  // No more bytes come: the stream ends with what arrived.
  void End();

  // Reader side.
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return size_.load(std::memory_order_acquire); }
  void SetSize(int64_t size) override;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }
  // Waits until `count` bytes from `from` have arrived or the writer has ended, and returns
  // how many bytes from `from` are there (possibly more than `count`, fewer only at the end).
  int64_t WaitFor(int64_t from, int64_t count);
  const uint8_t* Memory() const { return buffer_.get(); }
  int64_t ArrivedCount() const { return arrived_.load(std::memory_order_acquire); }
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

 private:
  const int64_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::atomic<int64_t> arrived_{0};
  std::atomic<int64_t> size_;
  std::atomic<bool> ended_{false};
  std::atomic<bool> waiting_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  int64_t position_ = 0;
};

}  // namespace foundation
