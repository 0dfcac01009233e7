// The hex view (controls/hex) on the largest image it takes, 51,200,000 bytes: loading it,
// painting one screen at the start and at the end, finding a 4-byte pattern that lies only
// at the end, and replacing all of 10,000 matches of another 4-byte pattern (by 4 bytes, in
// place, and by nothing, deleting them). Beside them, in rounds that take turns with them
// (medians): memmem over the buffer and memcpy of the buffer (into memory used before, and
// into new memory, whose pages the copy faults in).
//   bench/hex_view_bench [rounds]   (default 5, at least 3)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pass_timing.h"
#include "controls/hex/hex_editor.h"

namespace {

constexpr size_t kSize = 51200000;
constexpr int kMatches = 10000;
// Patterns of bytes from 0x80 up, which the filler (0x00-0x7F) never holds.
const std::string kEndPattern = "\xDE\xAD\xBE\xEF";
const std::string kReplacePattern = "\xCA\xFE\xBA\xBE";
const std::string kReplacement = "\x8B\xAD\xF0\x0D";

std::string MakeImage() {
  std::string image(kSize, '\0');
  uint32_t x = 12345;
  for (char& c : image) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) & 0x7F);
  }
  const size_t step = kSize / kMatches;
  for (int i = 0; i < kMatches; ++i) std::memcpy(&image[static_cast<size_t>(i) * step + 7], kReplacePattern.data(), 4);
  std::memcpy(&image[kSize - 100], kEndPattern.data(), 4);
  return image;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// One synchronous paint of the view's visible rows.
void Paint(controls::THexEditor& View) { View.viewport()->repaint(); }

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = std::max(3, argc > 1 ? std::atoi(argv[1]) : 5);
  const std::string image = MakeImage();
  std::vector<char> copy(kSize);

  controls::THexEditor view;
  view.resize(1000, 700);
  view.show();
  QApplication::processEvents();

  volatile char sink = 0;
  std::vector<double> load, memcpyMs, freshMs, paintStart, paintEnd, find, memmemMs, replaceSame, replaceDelete;
  int rowsStart = 0, rowsEnd = 0;
  int64_t found = -1, replaced = 0, deleted = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    // Load, beside one copy of the buffer.
    t.start();
    view.LoadFromData(image);
    load.push_back(Ms(t));
    t.start();
    std::memcpy(copy.data(), image.data(), kSize);
    memcpyMs.push_back(Ms(t));
    {
      // The same copy into memory not yet touched (every page faulted in by the copy).
      t.start();
      std::unique_ptr<char[]> fresh(new char[kSize]);
      std::memcpy(fresh.get(), image.data(), kSize);
      freshMs.push_back(Ms(t));
      sink = sink + fresh[kSize / 2];
    }
    // Paint a screen at the start and at the end.
    view.SetCursorPos(0);
    Paint(view);
    auto start = [&] { Paint(view); };
    paintStart.push_back(bench::PassNs(start) / 1e6);
    rowsStart = view.RowsPaintedLastTime();
    view.SetCursorPos(view.DataSize() - 1);
    Paint(view);
    auto end = [&] { Paint(view); };
    paintEnd.push_back(bench::PassNs(end) / 1e6);
    rowsEnd = view.RowsPaintedLastTime();
    // Find the pattern at the end, beside memmem over the same buffer.
    auto findPass = [&] { found = view.Find(kEndPattern, 0, -1, false); };
    find.push_back(bench::PassNs(findPass) / 1e6);
    const void* hit = nullptr;
    auto memmemPass = [&] { hit = memmem(image.data(), kSize, kEndPattern.data(), kEndPattern.size()); };
    memmemMs.push_back(bench::PassNs(memmemPass) / 1e6);
    if (hit == nullptr || found != static_cast<int64_t>(kSize - 100)) {
      std::fprintf(stderr, "find went wrong: %lld\n", static_cast<long long>(found));
      return 1;
    }
    // Replace all: in place, then (after a fresh load) deleting every match.
    t.start();
    replaced = view.ReplaceAll(kReplacePattern, kReplacement, 0, false, [](int64_t) {});
    replaceSame.push_back(Ms(t));
    view.LoadFromData(image);
    t.start();
    deleted = view.ReplaceAll(kReplacePattern, {}, 0, false, [](int64_t) {});
    replaceDelete.push_back(Ms(t));
    if (replaced != kMatches || deleted != kMatches || view.DataSize() != static_cast<int64_t>(kSize - 4 * kMatches)) {
      std::fprintf(stderr, "replace went wrong: %lld %lld\n", static_cast<long long>(replaced),
                   static_cast<long long>(deleted));
      return 1;
    }
  }
  const double mStart = bench::Median(paintStart), mEnd = bench::Median(paintEnd);
  const double mFind = bench::Median(find), mMemmem = bench::Median(memmemMs), mMemcpy = bench::Median(memcpyMs);
  std::printf("hex view, %zu bytes, %d rounds (medians)\n", kSize, rounds);
  std::printf("  load                  %8.2f ms   (memcpy of the buffer %.2f ms, %.2f times; into new memory %.2f ms)\n",
              bench::Median(load), mMemcpy, bench::Median(load) / mMemcpy, bench::Median(freshMs));
  std::printf("  paint at the start    %8.3f ms   (%d rows)\n", mStart, rowsStart);
  std::printf("  paint at the end      %8.3f ms   (%d rows), %.2f times the start (target 2)\n", mEnd, rowsEnd,
              mEnd / mStart);
  std::printf("  find 4 bytes at end   %8.2f ms   (memmem %.2f ms, %.2f times, target 3)\n", mFind, mMemmem,
              mFind / mMemmem);
  std::printf("  replace all, 4 by 4   %8.2f ms   (%d matches; memmem + memcpy %.2f ms, %.2f times)\n",
              bench::Median(replaceSame), kMatches, mMemmem + mMemcpy,
              bench::Median(replaceSame) / (mMemmem + mMemcpy));
  std::printf("  replace all, deleting %8.2f ms   (%d matches; memmem + memcpy %.2f ms, %.2f times)\n",
              bench::Median(replaceDelete), kMatches, mMemmem + mMemcpy,
              bench::Median(replaceDelete) / (mMemmem + mMemcpy));
  std::printf("  first round (fresh pages): load %.2f ms, replace all 4 by 4 %.2f ms, deleting %.2f ms\n", load[0],
              replaceSame[0], replaceDelete[0]);
  return 0;
}
