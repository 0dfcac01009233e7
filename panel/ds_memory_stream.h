// The in-memory byte stream behind every byte image of the programming data stream, and
// the growable byte arrays ("DA") that callers hand in and get back.
#pragma once

#include "foundation/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

// A growable array of bytes, owned by the caller.
using TDynArray = std::vector<uint8_t>;

// Sets DA to `count` bytes, each `value`.
void InitDynArray(TDynArray& DA, size_t count, uint8_t value);

// A memory stream whose capacity always equals the size last asked for: SetSize, growing or
// shrinking, allocates exactly that many bytes. Writes past the end keep room ahead (half
// as much again), so that a stream written piece by piece is not copied whole at every
// write; that room is never part of the content or of Capacity. A growth that cannot be
// allocated raises foundation::EStreamError ("Out of memory while expanding memory stream").
class TDSMemoryStream final : public foundation::TStream {
 public:
  // The largest content a stream holds (the 32-bit program's limit); asking for more
  // fails like an allocation that cannot be met.
  static constexpr int64_t kMaxSize = 0x7FFFFFFF;

  enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

  TDSMemoryStream() = default;
  ~TDSMemoryStream() override;
  TDSMemoryStream(const TDSMemoryStream&) = delete;
  TDSMemoryStream& operator=(const TDSMemoryStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return size_; }
  // A position beyond the new size moves to the end.
  void SetSize(int64_t size) override;
  int64_t Position() const override { return position_; }
  void SetPosition(int64_t position) override { position_ = position < 0 ? 0 : position; }
  int64_t Seek(int64_t offset, TSeekOrigin origin);

  uint8_t* Memory() { return data_; }
  const uint8_t* Memory() const { return data_; }
  int64_t Capacity() const { return size_; }
  // Size and position 0.
  void Clear();

  // Writes the whole content at the target's position.
  void SaveToStream(foundation::TStream& target) const;
  // Replaces the content by the whole of `source`, read from its position 0; position 0.
  void LoadFromStream(foundation::TStream& source);
  // Creates or overwrites the file; raises foundation::EStreamError when it cannot.
  void SaveToFile(const std::string& fileName) const;
  // Reads the whole file (opened for reading only); raises foundation::EStreamError when
  // it cannot be opened or read.
  void LoadFromFile(const std::string& fileName);

  // The whole content as a byte array, and replacing it by one (position 0).
  TDynArray Bytes() const;
  void SetBytes(const uint8_t* bytes, size_t count);
  void SetBytes(const TDynArray& bytes) { SetBytes(bytes.data(), bytes.size()); }
  // Replaces the content by the whole content of `source` (position 0).
  void CopyContent(const TDSMemoryStream& source);
  // Replaces the content by `count` bytes that the caller overwrites whole at once (they are
  // not zeroed first); position 0. The memory to write them to.
  uint8_t* SetSizeForOverwrite(int64_t count);

 private:
  void Reallocate(int64_t size);
  // Makes room for at least `end` bytes, keeping the content.
  void MakeRoom(int64_t end);

  // Up to kInlineRoom bytes in the stream itself (a group's image is mostly a few bytes, and
  // an image holds a hundred thousand of them: the EEPROM item then holds its images without
  // a block of their own); up to kSmallRoom bytes from the pools of small blocks; more from
  // malloc, so that a stream that grows is resized in place where it can (a large block
  // moves by the kernel's page tables instead of a copy into fresh pages). Which one a block
  // came from follows from data_ (the stream's own room) and room_.
  static constexpr int64_t kInlineRoom = 16;
  static constexpr int64_t kSmallRoom = 512;
  // A block of `room` bytes holding the first `keep` bytes of the present one, which it
  // replaces; room_ becomes `room`. Null, nothing changed, when it cannot be had.
  uint8_t* Regrow(int64_t room, int64_t keep) noexcept;
  // A block of `room` bytes that replaces the present one, holding the `room` bytes at
  // `from` (which may lie in the present block) or, for a null `from`, what the caller then
  // writes whole. Raises the stream's out-of-memory error when it cannot be had.
  uint8_t* Fresh(int64_t room, const uint8_t* from);
  // Frees the present block (never the stream's own room); data_ is left as it was.
  void FreeBlock() noexcept;
  bool HoldsInline() const { return data_ == inline_; }

  // Neither the size nor the room passes kMaxSize: 32 bits hold them (an EEPROM item holds
  // three streams, and an image a hundred thousand items).
  uint8_t* data_ = nullptr;
  int64_t position_ = 0;
  int32_t size_ = 0;
  int32_t room_ = 0;  // bytes allocated; at least size_
  uint8_t inline_[kInlineRoom]{};
};

}  // namespace panel
