// Filling a model from its EEPROM image and back: every field of an OLA image (131072
// bytes) and of an RT image (8192 bytes) written with SetEEpromMapByte and read back with
// GetEEpromMapByte, field by field from a table of 192 map strings that covers every byte
// (16-byte, 4-byte and whole-byte fields, two-byte fields with an address pair each, and
// eight one-bit flags sharing each flag byte). Nanoseconds per field with the parse cache,
// beside ceilings doing the same work in the same run, in alternating rounds (medians): the
// same bytes merged byte by byte under their masks into a vector, and read back out of it
// masked into a value array. Target: 4 times the ceiling. Also, informative, the map
// strings parsed at every call and the whole image copied with memcpy.
#include "panel/eeprom_map.h"
#include "panel/items/panel_model_classes.h"
#include "pass_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using panel::TEEpromManager;
using panel::TValuesArray;

namespace {

using bench::Median;
using bench::PassNs;

struct MapString {
  std::string map;
  int32_t items;
  int32_t stride;
  std::vector<int32_t> addresses;  // of item 1, one per byte
  uint8_t mask;
};

std::string Number(int32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// 16 groups of 12 strings; each group covers one sixteenth of the image.
std::vector<MapString> BuildTable(int32_t imageSize) {
  std::vector<MapString> table;
  const int32_t region = imageSize / 16;
  const int32_t q = region / 8;
  for (int32_t g = 0; g < 16; ++g) {
    const int32_t base = g * region;
    auto whole = [&](int32_t bytes, int32_t start, int32_t span) {
      MapString s{Number(bytes, 3) + " " + Number(bytes, 3) + " " + Number(start, 5) + " 255", span / bytes, bytes, {}, 255};
      for (int32_t i = 0; i < bytes; ++i) s.addresses.push_back(start + i);
      table.push_back(s);
    };
    whole(16, base, 2 * q);
    whole(4, base + 2 * q, 2 * q);
    {
      const int32_t a = base + 4 * q;
      table.push_back({"002 002 " + Number(a, 5) + " 255 " + Number(a + 1, 5) + " 255", q, 2, {a, a + 1}, 255});
    }
    whole(1, base + 6 * q, q);
    for (int bit = 0; bit < 8; ++bit) {
      const int32_t a = base + 7 * q;
      const uint8_t mask = static_cast<uint8_t>(1u << bit);
      table.push_back({"001 001 " + Number(a, 5) + " " + Number(mask, 3), q, 1, {a}, mask});
    }
  }
  return table;
}

struct Workload {
  std::vector<MapString> table;
  std::vector<TValuesArray> values;  // one per field, in table order
  std::vector<uint8_t> expected;     // the image after writing every field
  size_t fields = 0;
};

Workload BuildWorkload(int32_t imageSize) {
  Workload w;
  w.table = BuildTable(imageSize);
  w.expected.assign(static_cast<size_t>(imageSize), 0);
  uint32_t seed = 12345;
  for (const MapString& s : w.table) {
    for (int32_t item = 1; item <= s.items; ++item) {
      TValuesArray v(s.addresses.size());
      for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = s.mask == 255 ? static_cast<uint8_t>(seed >> 16) : ((seed >> 16) & 1 ? 255 : 0);
        uint8_t& target = w.expected[static_cast<size_t>((item - 1) * s.stride + s.addresses[i])];
        target = static_cast<uint8_t>((target & ~s.mask) | (v[i] & s.mask));
      }
      w.values.push_back(std::move(v));
      ++w.fields;
    }
  }
  return w;
}

template <class F>
double BestPassNs(F pass) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) best = std::min(best, PassNs(pass));
  return best;
}

// Every timed loop, the model's and the ceilings', starts at a 64-byte boundary, so that
// where the linker happens to place them does not favour one of them.
[[gnu::noinline, gnu::aligned(64)]] void WriteAll(TEEpromManager& m, const Workload& w) {
  size_t k = 0;
  for (const MapString& s : w.table)
    for (int32_t item = 1; item <= s.items; ++item) m.SetEEpromMapByte(s.map, w.values[k++], item);
}

[[gnu::noinline, gnu::aligned(64)]] uint64_t ReadAll(TEEpromManager& m, const Workload& w, TValuesArray& v) {
  uint64_t sum = 0;
  for (const MapString& s : w.table)
    for (int32_t item = 1; item <= s.items; ++item) {
      const int32_t n = m.GetEEpromMapByte(s.map, v, item, false);
      for (int32_t i = 0; i < n; ++i) sum += v[static_cast<size_t>(i)];
    }
  return sum;
}

// The ceilings: the same bytes, field by field and byte by byte, merged into a plain vector
// under their masks, and read back out of it masked into a value array.
[[gnu::noinline, gnu::aligned(64)]] void ByteWriteAll(std::vector<uint8_t>& plain, const Workload& w) {
  size_t k = 0;
  for (const MapString& s : w.table)
    for (int32_t item = 1; item <= s.items; ++item) {
      const TValuesArray& values = w.values[k++];
      const int32_t base = (item - 1) * s.stride;
      for (size_t i = 0; i < values.size(); ++i) {
        uint8_t& target = plain[static_cast<size_t>(base + s.addresses[i])];
        target = static_cast<uint8_t>((target & ~s.mask) | (values[i] & s.mask));
      }
    }
}

[[gnu::noinline, gnu::aligned(64)]] uint64_t ByteReadAll(const std::vector<uint8_t>& plain, const Workload& w,
                                                         TValuesArray& v) {
  uint64_t total = 0;
  for (const MapString& s : w.table)
    for (int32_t item = 1; item <= s.items; ++item) {
      const int32_t base = (item - 1) * s.stride;
      const size_t n = s.addresses.size();
      for (size_t i = 0; i < n; ++i) v[i] = plain[static_cast<size_t>(base + s.addresses[i])] & s.mask;
      for (size_t i = 0; i < n; ++i) total += v[i];
    }
  return total;
}

void Report(const char* what, double passNs, size_t fields, size_t bytes) {
  std::printf("  %-40s %7.2f ns/field %9.1f us/image %10.1f MB/s\n", what, passNs / static_cast<double>(fields),
              passNs / 1e3, static_cast<double>(bytes) / (passNs / 1e9) / 1e6);
}

void Ratio(const char* what, double passNs, double ceilingNs, size_t fields) {
  std::printf("  %-40s %7.2f ns/field   ceiling %5.2f ns/field   %5.2fx (target 4x)\n", what,
              passNs / static_cast<double>(fields), ceilingNs / static_cast<double>(fields), passNs / ceilingNs);
}

volatile uint64_t gSink;

void Run(const char* name, int32_t imageSize, int rounds) {
  const Workload w = BuildWorkload(imageSize);
  std::printf("%s image, %d bytes: %zu map strings, %zu fields; medians of %d alternating rounds\n", name, imageSize,
              w.table.size(), w.fields, rounds);
  const size_t bytes = static_cast<size_t>(imageSize);

  TValuesArray v(16);
  uint64_t expectedSum = 0;
  {
    // The map strings parsed at every call: informative, best of three passes.
    TEEpromManager::SetParseCacheEnabled(false);
    TEEpromManager m(imageSize);
    const double writeNs = BestPassNs([&] { WriteAll(m, w); });
    uint64_t sum = 0;
    const double readNs = BestPassNs([&] { sum = ReadAll(m, w, v); });
    expectedSum = sum;
    Report("SetEEpromMapByte, parsed each time", writeNs, w.fields, bytes);
    Report("GetEEpromMapByte, parsed each time", readNs, w.fields, bytes);
    TEEpromManager::SetParseCacheEnabled(true);
  }

  TEEpromManager m(imageSize);
  uint64_t sum = 0;
  auto setPass = [&] { WriteAll(m, w); };
  auto getPass = [&] { sum = ReadAll(m, w, v); };
  // Ceilings (ByteWriteAll, ByteReadAll).
  std::vector<uint8_t> plain(bytes, 0);
  auto byteWritePass = [&] {
    ByteWriteAll(plain, w);
    gSink = plain[static_cast<size_t>(gSink % bytes)];
  };
  uint64_t plainSum = 0;
  auto byteReadPass = [&] { plainSum = ByteReadAll(plain, w, v); };
  std::vector<double> sets, gets, byteWrites, byteReads;
  for (int round = 0; round < rounds; ++round) {
    sets.push_back(PassNs(setPass));
    byteWrites.push_back(PassNs(byteWritePass));
    gets.push_back(PassNs(getPass));
    byteReads.push_back(PassNs(byteReadPass));
  }
  if (m.EEpromFile().Bytes() != w.expected || plain != w.expected) {
    std::printf("the written image is not the expected one\n");
    std::exit(1);
  }
  if (sum != expectedSum || plainSum != expectedSum) {
    std::printf("the read-back differs between the runs\n");
    std::exit(1);
  }
  Ratio("SetEEpromMapByte, parse cache", Median(sets), Median(byteWrites), w.fields);
  Ratio("GetEEpromMapByte, parse cache", Median(gets), Median(byteReads), w.fields);
  std::vector<uint8_t> copy(bytes);
  const double copyNs = BestPassNs([&] {
    std::memcpy(copy.data(), w.expected.data(), bytes);
    gSink = copy[static_cast<size_t>(gSink % bytes)];
  });
  Report("the whole image with memcpy", copyNs, w.fields, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
  panel::RegisterPanelModelClasses();
  Run("OLA", 131072, rounds);
  Run("RT", 8192, rounds);
  TEEpromManager::SetParseCacheEnabled(true);
  return 0;
}
