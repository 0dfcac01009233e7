#include "foundation/streams.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/errors.h"

namespace foundation {

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t done = 0;
  char buffer[4096];
  while (done < count) {
    int64_t n = std::min<int64_t>(count - done, sizeof buffer);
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
  bytes.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return bytes;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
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

}  // namespace foundation
