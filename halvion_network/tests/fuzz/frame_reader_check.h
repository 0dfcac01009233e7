// What the fuzz targets of the frame readers share: whatever bytes a link delivers, a
// reader holds back no more than one frame, every message it gives came out of a frame
// within the bounds, and what it gives and drops does not depend on where the reads were
// cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvion_network/cms_link.h"

namespace frame_reader_check {

using halvion_network::CmsFrameReader;

constexpr size_t kHeader = 4;
// A reader waits for at most one frame it has checked the header of.
constexpr size_t kMaxHeld = kHeader + halvion_network::kCmsMaxFrame;

// The messages are compared by class only: a message whose stream lacks its number or
// GUID gets fresh ones when it is built, so writing it again gives other bytes each time.
struct Outcome {
  std::vector<std::string> classes;
  uint64_t dropped = 0;
  size_t pending = 0;
};

// Feeds the bytes to `reader`: in one read with its drops logged when `cut` is 0, else in
// reads of 1 to `cut` bytes, their sizes taken from the bytes themselves. `check` sees
// every message given. Aborts when a rule above is broken.
inline Outcome Feed(CmsFrameReader& reader, const uint8_t* data, size_t size, size_t cut,
                    const std::function<void(netmsg::TNXCustomMessage&)>& check) {
  Outcome out;
  const CmsFrameReader::ArriveFn arrive = [&](std::unique_ptr<netmsg::TNXCustomMessage> message) {
    if (!message) std::abort();
    check(*message);
    out.classes.push_back(message->ClassName());
  };
  if (cut == 0) {
    reader.Feed(data, size, arrive, [](const std::string& line) {
      if (line.empty()) std::abort();
    });
  }
  for (size_t at = 0; cut != 0 && at < size;) {
    const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % cut);
    reader.Feed(data + at, chunk, arrive);
    at += chunk;
    if (reader.Pending() > kMaxHeld) std::abort();
  }
  out.dropped = reader.Dropped();
  out.pending = reader.Pending();
  // What was neither a frame nor dropped is still held; every message took at least a
  // header and the smallest stream.
  if (out.pending > kMaxHeld || out.dropped + out.pending > size) std::abort();
  const uint64_t inFrames = size - out.dropped - out.pending;
  if (inFrames < out.classes.size() * (kHeader + halvion_network::kCmsMinFrame)) std::abort();
  return out;
}

inline void ExpectSame(const Outcome& a, const Outcome& b) {
  if (a.classes != b.classes || a.dropped != b.dropped || a.pending != b.pending) std::abort();
}

}  // namespace frame_reader_check
