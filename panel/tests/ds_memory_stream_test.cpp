#include "panel/ds_memory_stream.h"

#include "foundation/errors.h"
#include "ds_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <filesystem>

namespace panel {
namespace ds_memory_stream_test {

TEST(DSMemoryStream, CapacityIsTheSizeLastAskedFor) {
  TDSMemoryStream ms;
  ms.Write("abc", 3);
  EXPECT_EQ(ms.Capacity(), 3);
  ms.SetPosition(10);
  ms.Write("d", 1);
  EXPECT_EQ(ms.Size(), 11);
  EXPECT_EQ(ms.Capacity(), 11);
  EXPECT_EQ(testing::HexOf(ms), "61 62 63 00 00 00 00 00 00 00 64 ");
  ms.SetSize(2);
  EXPECT_EQ(ms.Capacity(), 2);
  EXPECT_EQ(ms.Position(), 2);  // moved to the new end
  EXPECT_EQ(ms.Seek(-1, TDSMemoryStream::TSeekOrigin::soEnd), 1);
  EXPECT_EQ(ms.Seek(1, TDSMemoryStream::TSeekOrigin::soCurrent), 2);
  char c;
  EXPECT_EQ(ms.Read(&c, 1), 0);
  ms.Clear();
  EXPECT_EQ(ms.Size(), 0);
  EXPECT_EQ(ms.Position(), 0);
}

// Written piece by piece the stream keeps room ahead; neither the content nor Capacity
// shows it, and a gap written over reads as zeros.
TEST(DSMemoryStream, PiecewiseWritesShowOnlyWhatWasWritten) {
  TDSMemoryStream ms;
  for (int i = 0; i < 1000; ++i) {
    const auto b = static_cast<uint8_t>(0xA0 + i % 7);
    ms.Write(&b, 1);
  }
  EXPECT_EQ(ms.Size(), 1000);
  EXPECT_EQ(ms.Capacity(), 1000);
  ms.SetPosition(1003);
  ms.Write("z", 1);
  EXPECT_EQ(ms.Size(), 1004);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ms.Memory()[i], 0xA0 + i % 7) << i;
  EXPECT_EQ(ms.Memory()[1000], 0);
  EXPECT_EQ(ms.Memory()[1001], 0);
  EXPECT_EQ(ms.Memory()[1002], 0);
  EXPECT_EQ(ms.Memory()[1003], 'z');
  ms.SetSize(1002);  // exact again: growing by SetSize shows zeros, not old bytes
  ms.SetSize(1004);
  EXPECT_EQ(ms.Memory()[1003], 0);
  EXPECT_EQ(ms.Capacity(), 1004);
}

// Small contents and large ones are kept in blocks of different origin: every move between
// them keeps the content, and a content replaced by a part of itself reads as that part.
TEST(DSMemoryStream, ContentSurvivesEveryChangeOfSize) {
  TDSMemoryStream ms;
  std::string expected;
  auto check = [&](const char* step) {
    ASSERT_EQ(ms.Size(), static_cast<int64_t>(expected.size())) << step;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ms.Memory()), expected.size()), expected) << step;
  };
  for (int i = 0; i < 300; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    ms.Write(&c, 1);
    expected += c;
  }
  check("written byte by byte past the small blocks");
  ms.SetSize(20);
  expected.resize(20);
  check("cut to a small size");
  ms.SetSize(200);
  expected.resize(200, '\0');
  check("grown by SetSize");
  ms.SetBytes(ms.Memory() + 3, 10);
  expected = expected.substr(3, 10);
  check("replaced by a part of itself");
  ms.SetBytes(reinterpret_cast<const uint8_t*>(std::string(500, 'q').data()), 500);
  expected.assign(500, 'q');
  check("replaced by a large content");
  ms.SetBytes(ms.Memory() + 490, 10);
  expected.assign(10, 'q');
  check("replaced by a small part of itself");
  std::memcpy(ms.SetSizeForOverwrite(129), std::string(129, 'r').data(), 129);
  expected.assign(129, 'r');
  check("overwritten whole");
  // Contents of a few bytes are held in the stream itself.
  ms.SetBytes(reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16);
  expected = "0123456789abcdef";
  check("a content that fits the stream's own room");
  ms.SetBytes(ms.Memory() + 2, 12);
  expected = expected.substr(2, 12);
  check("replaced by an overlapping part of itself in the stream's own room");
  ms.SetPosition(ms.Size());
  ms.Write("ghij", 4);
  expected += "ghij";
  check("written past the stream's own room");
  ms.SetPosition(0);
  ms.Write("XY", 2);
  expected.replace(0, 2, "XY");
  check("overwritten at the start in its block");
  ms.SetSize(5);
  expected.resize(5);
  check("cut back into the stream's own room");
  ms.SetSize(40);
  expected.resize(40, '\0');
  check("grown by SetSize out of the stream's own room");
  ms.SetSize(3);
  std::memcpy(ms.SetSizeForOverwrite(7), "klmnopq", 7);
  expected = "klmnopq";
  check("overwritten whole in the stream's own room");
}

TEST(DSMemoryStream, GrowthThatCannotBeMetRaises) {
  TDSMemoryStream ms;
  ms.Write("ab", 2);
  try {
    ms.SetSize(TDSMemoryStream::kMaxSize + 1);
    ADD_FAILURE();
  } catch (const foundation::EStreamError& e) {
    EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
  }
  ms.SetPosition(TDSMemoryStream::kMaxSize);
  EXPECT_THROW(ms.Write("x", 1), foundation::EStreamError);
  EXPECT_EQ(testing::HexOf(ms), "61 62 ");
}

// Another memory stream is taken whole at once, any other stream read through: the same
// content, size and positions either way, over the sizes the stream keeps in itself, in the
// small blocks' pools and on the heap, into a stream that held less, as much or more.
TEST(DSMemoryStream, LoadFromStreamOfAMemoryStreamAsThroughTheStream) {
  // A stream that is no memory stream: its reads go through the general path.
  class TOtherStream : public foundation::TStream {
   public:
    explicit TOtherStream(std::string Bytes) : FBytes(std::move(Bytes)) {}
    int64_t Read(void* buffer, int64_t count) override {
      const int64_t n = std::min<int64_t>(count, Size() - FPosition);
      if (n <= 0) return 0;
      std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
      FPosition += n;
      return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
    void SetSize(int64_t) override {}
    int64_t Position() const override { return FPosition; }
    void SetPosition(int64_t position) override { FPosition = position; }

   private:
    std::string FBytes;
    int64_t FPosition = 0;
  };
  for (const size_t size : std::initializer_list<size_t>{0, 5, 16, 17, 128, 129, 300, 512, 513})
    for (const size_t held : std::initializer_list<size_t>{0, 5, 129, 300, 400, 512, 600}) {
      SCOPED_TRACE(std::to_string(size) + " into " + std::to_string(held));
      std::string bytes(size, '\0');
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
      TDSMemoryStream memory;
      memory.Write(bytes.data(), static_cast<int64_t>(size));
      memory.SetPosition(static_cast<int64_t>(size / 2));
      TOtherStream other(bytes);
      other.SetPosition(static_cast<int64_t>(size / 2));
      TDSMemoryStream fromMemory, fromOther;
      for (TDSMemoryStream* target : {&fromMemory, &fromOther}) {
        target->Write(std::string(held, 'x').data(), static_cast<int64_t>(held));
        target->SetPosition(static_cast<int64_t>(held / 3));
      }
      fromMemory.LoadFromStream(memory);
      fromOther.LoadFromStream(other);
      EXPECT_EQ(testing::Content(fromMemory), bytes);
      EXPECT_EQ(testing::Content(fromOther), bytes);
      EXPECT_EQ(fromMemory.Capacity(), fromOther.Capacity());
      EXPECT_EQ(fromMemory.Position(), 0);
      EXPECT_EQ(fromOther.Position(), 0);
      EXPECT_EQ(memory.Position(), other.Position());
      EXPECT_EQ(memory.Position(), static_cast<int64_t>(size));
    }
}

TEST(DSMemoryStream, StreamsAndFiles) {
  TDSMemoryStream source;
  source.Write("hello", 5);  // position at the end
  TDSMemoryStream copy;
  copy.LoadFromStream(source);
  EXPECT_EQ(testing::Content(copy), "hello");
  EXPECT_EQ(copy.Position(), 0);

  const std::string path = (std::filesystem::temp_directory_path() / "hrvs_panel_ds_stream.bin").string();
  copy.SaveToFile(path);
  TDSMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(testing::Content(back), "hello");
  std::remove(path.c_str());
  EXPECT_THROW(back.LoadFromFile(path), foundation::EStreamError);
  EXPECT_THROW(back.SaveToFile("/nonexistent-folder/x.bin"), foundation::EStreamError);
}

}  // namespace ds_memory_stream_test
}  // namespace panel
