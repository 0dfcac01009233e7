// A stream read while another thread still fills it: a read waits for its bytes, never sees
// bytes that have not arrived, and ends short once the writer has ended early; and copies
// into memory streams.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/errors.h"
#include "foundation/streams.h"

namespace {

using foundation::TIncomingStream;

std::string Pattern(int64_t size) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// Steps of the writer from a byte to the whole: reads of 37 bytes cross what has arrived.
TEST(IncomingStream, ReadsWaitForTheirBytesAcrossTheWritersSteps) {
  const std::string bytes = Pattern(10000);
  for (const int64_t step : {1, 3, 64, 4096, 10000}) {
    SCOPED_TRACE(step);
    TIncomingStream stream(static_cast<int64_t>(bytes.size()));
    std::thread writer([&] {
      int64_t at = 0;
      while (at < static_cast<int64_t>(bytes.size())) {
        const int64_t n = std::min<int64_t>(step, stream.Room());
        std::memcpy(stream.WriteArea(), bytes.data() + at, static_cast<size_t>(n));
        stream.Arrived(n);
        at += n;
        std::this_thread::yield();
      }
      stream.End();
    });
    std::string back;
    char chunk[37];
    for (int64_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) back.append(chunk, static_cast<size_t>(n));
    writer.join();
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(bytes.size()));
  }
}

TEST(IncomingStream, AWriterThatEndsEarlyLeavesAShortStream) {
  const std::string bytes = Pattern(100);
  TIncomingStream stream(1000);
  EXPECT_EQ(stream.Size(), 1000);
  std::atomic<bool> asked{false};
  std::thread writer([&] {
    std::memcpy(stream.WriteArea(), bytes.data(), 60);
    stream.Arrived(60);
    while (!asked.load()) std::this_thread::yield();
    std::memcpy(stream.WriteArea(), bytes.data() + 60, 40);
    stream.Arrived(40);
    stream.End();
  });
  char head[60];
  stream.ReadBuffer(head, 60);
  EXPECT_EQ(std::string(head, 60), bytes.substr(0, 60));
  asked.store(true);
  // Asks for more than will ever come: waits for the end, then gets what arrived.
  char rest[500];
  EXPECT_EQ(stream.Read(rest, sizeof rest), 40);
  EXPECT_EQ(std::string(rest, 40), bytes.substr(60));
  writer.join();
  EXPECT_EQ(stream.Size(), 100);
  EXPECT_EQ(stream.Read(rest, 1), 0);
  stream.SetPosition(50);
  EXPECT_THROW(stream.ReadBuffer(rest, 51), foundation::EStreamError);
  EXPECT_THROW(stream.Write(rest, 1), foundation::EStreamError);
}

// Copying into a memory stream: from its position on, growing it as needed, and a source
// that ends early leaves what it gave and raises the read error.
TEST(IncomingStream, CopyingIntoMemoryFromAStreamThatArrives) {
  const std::string bytes = Pattern(100000);
  TIncomingStream source(static_cast<int64_t>(bytes.size()));
  std::thread writer([&] {
    for (size_t at = 0; at < bytes.size(); at += 7000) {
      const size_t n = std::min<size_t>(7000, bytes.size() - at);
      std::memcpy(source.WriteArea(), bytes.data() + at, n);
      source.Arrived(static_cast<int64_t>(n));
    }
    source.End();
  });
  foundation::TMemoryStream target(std::string_view("head"));
  target.SetPosition(2);
  EXPECT_EQ(target.CopyFrom(source, 0), static_cast<int64_t>(bytes.size()));
  writer.join();
  EXPECT_EQ(target.View(), "he" + bytes);
  EXPECT_EQ(target.Position(), static_cast<int64_t>(bytes.size()) + 2);

  foundation::TMemoryStream shortSource(std::string_view("abc"));
  foundation::TMemoryStream into(std::string_view("0123456789"));
  into.SetPosition(8);
  EXPECT_THROW(into.CopyFrom(shortSource, 5), foundation::EStreamError);
  EXPECT_EQ(into.View(), "01234567abc");
}

}  // namespace
