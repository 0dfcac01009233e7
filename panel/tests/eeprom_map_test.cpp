// The EEPROM image manager: fields read and written through map strings, their errors,
// the current image, the comparison of file and device images, valid-address ranges and
// address intervals.
#include "panel/eeprom_map.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"
#include "panel/address_intervals.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <map>
#include <string>
#include <vector>

namespace panel {
namespace eeprom_map_test {

// Byte p of a fresh test image is p & 0xFF, except that byte 38 is 0xFF.
void FillPattern(TDSMemoryStream& image, int64_t size) {
  // Addresses from 256 on repeat the pattern: byte 288 holds 32. Byte 38 is 0xFF so that a read
  // through mask 4 (giving 4) differs from a read of the whole byte (giving 255).
  image.SetSize(size);
  for (int64_t p = 0; p < size; ++p) image.Memory()[p] = static_cast<uint8_t>(p);
  if (size > 38) image.Memory()[38] = 0xFF;
}

// Restores the parse cache's setting at the end of a test.
class CacheSetting {
 public:
  // The setting is static and thus shared by all managers, so the old value is saved before the
  // new one is set. The destructor puts it back even when a test is left early by a failed ASSERT
  // or an exception.
  explicit CacheSetting(bool enabled) : saved_(TEEpromManager::ParseCacheEnabled()) {
    TEEpromManager::SetParseCacheEnabled(enabled);
  }
  ~CacheSetting() { TEEpromManager::SetParseCacheEnabled(saved_); }

 private:
  bool saved_;
};

TEST(EEpromMap, ReadsFields) {
  struct Case {
    const char* map;
    int32_t index;
    bool allByte;
    int32_t offset;  // GetEEpromMapByteEx when not 0
    std::vector<uint8_t> values;
  };
  // A byte's position is address + (index - 1) * distance + its number in the field + offset. For
  // "016 016 00256 255" with index 3 that is 256 + 32 = 288, and with offset 10 it is 298. Further
  // address and mask pairs place byte 1, byte 2 and so on. A byte without a pair of its own counts
  // on from the first address, hence 10 + 2 = 12 in the three-byte case. The extreme indexes give
  // products near 4.6e18, which must not wrap round into the image.
  const Case cases[] = {
      {"001 001 00038 004", 1, false, 0, {4}},  // bit 2 of address 38
      {"001 001 00038 004", 1, true, 0, {255}},
      {"002 001 00033 255", 1, false, 0, {33, 34}},
      {"002 001 00033 255", 2, false, 0, {34, 35}},
      {"016 016 00256 255", 3, false, 0, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}},  // 288..303
      {"016 016 00256 255", 3, false, 10, {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57}},  // 298..313
      {"002 001 00010 255 00020 015", 1, false, 0, {10, 20 & 15}},
      {"002 001 00010 255 00020 015", 1, true, 0, {10, 20}},
      // An odd token after the last pair is ignored: byte 1 follows byte 0 with mask 0.
      {"002 001 00010 015 00020", 1, false, 0, {10 & 15, 11 & 15}},
      {"003 001 00010 255 00020 255", 1, false, 0, {10, 20, 12}},  // byte 2 at address 0 + 2
      // Bytes outside the image read 0, before it as after it.
      {"004 001 00510 255", 1, false, 0, {254, 255, 0, 0}},
      {"002 008 00004 255", 0, false, 0, {0, 0}},          // positions -4 and -3
      {"003 008 00007 255", 0, false, 0, {0, 0, 1}},       // -1, 0 and 1
      {"002 001 00000 255", 1, false, -1, {0, 0}},         // -1 and 0
      {"002 001 00000 255", 1, false, 600, {0, 0}},
      // Leading zeros, and the largest numbers: positions far outside read 0.
      {"0001 0000 0000040 0000255", 7, false, 0, {40}},
      {"001 2147483647 2147483647 255", -2147483647 - 1, false, 0, {0}},
      {"001 2147483647 2147483647 255", 2147483647, false, 2147483647, {0}},
      {"000 001 00040 255", 1, false, 0, {}},
  };
  for (const bool cached : {false, true}) {
    CacheSetting cache(cached);
    for (const Case& c : cases) {
      TEEpromManager m(512);
      FillPattern(m.EEpromFile(), 512);
      // One entry more than the field needs, filled with 0xEE, shows whether a read runs past the
      // field's byte count.
      TValuesArray v(c.values.size() + 1, 0xEE);
      // Bytes outside the image still count in the result: a two-byte field wholly outside returns
      // 2 and two zeros.
      const int32_t n = c.offset == 0 ? m.GetEEpromMapByte(c.map, v, c.index, c.allByte)
                                      : m.GetEEpromMapByteEx(c.map, v, c.index, c.allByte, c.offset);
      EXPECT_EQ(n, static_cast<int32_t>(c.values.size())) << c.map;
      std::vector<uint8_t> expected = c.values;
      expected.push_back(0xEE);  // the entry after the field stays
      EXPECT_EQ(v, expected) << c.map << " index " << c.index << " offset " << c.offset;
    }
  }
}

TEST(EEpromMap, WritesFields) {
  enum Op { kSet, kSetEx };
  struct Case {
    const char* what;
    Op op;
    const char* map;
    int32_t index;
    int32_t offset;
    std::vector<uint8_t> values;
    // Bytes not listed here must keep their old value, or be 0 where the image has grown.
    std::map<int64_t, uint8_t> changed;  // every byte that changes, with its new value
    int64_t size = 64;                  // the image's size afterwards
  };
  // The image is 64 bytes of 0x5A, except byte 10 (0x0A), 20 (0x05) and 38 (0xFF).
  const Case cases[] = {
      {"a flag cleared", kSet, "001 001 00038 004", 1, 0, {0}, {{38, 0xFB}}},
      {"a flag set with 255", kSet, "001 001 00038 004", 1, 0, {255}, {}},
      {"a flag set", kSet, "001 001 00010 128", 1, 0, {255}, {{10, 0x8A}}},
      {"whole bytes of item 2", kSet, "002 001 00033 255", 2, 0, {1, 2}, {{34, 1}, {35, 2}}},
      {"pairs with masks", kSet, "002 001 00010 240 00020 015", 1, 0, {0x30, 0x0C}, {{10, 0x3A}, {20, 0x0C}}},
      // Two bytes of a field on one address both keep their bits.
      {"two nibbles of one byte", kSet, "002 001 00040 015 00040 240", 1, 0, {0x05, 0xA0}, {{40, 0xA5}}},
      {"stops at the end", kSet, "004 001 00062 255", 1, 0, {1, 2, 3, 4}, {{62, 1}, {63, 2}}},
      {"wholly past the end", kSet, "002 001 00064 255", 1, 0, {1, 2}, {}},
      // Bytes before the image are skipped; the rest of the field is written.
      {"index 0 reaches before the image", kSet, "004 004 00002 255", 0, 0, {1, 2, 3, 4}, {{0, 3}, {1, 4}}},
      {"wholly before the image", kSet, "002 016 00004 255", 0, 0, {1, 2}, {}},
      {"offset keeps the bits of the byte it writes", kSetEx, "001 001 00010 240", 1, 10, {0x30}, {{20, 0x35}}},
      {"offset before the image", kSetEx, "003 001 00000 255", 1, -2, {1, 2, 3}, {{0, 3}}},
      {"Ex grows the image", kSetEx, "002 001 00070 255", 1, 0, {1, 2}, {{70, 1}, {71, 2}}, 72},
      {"Ex grows from an offset", kSetEx, "001 001 00000 015", 3, 100, {0xFF}, {{102, 0x0F}}, 103},
      {"zero bytes", kSet, "000 001 00010 255", 1, 0, {}, {}},
  };
  for (const bool cached : {false, true}) {
    CacheSetting cache(cached);
    // A masked write replaces only the mask's bits. Clearing mask 4 in 0xFF gives 0xFB, and 0x30
    // through mask 240 over 0x0A gives 0x3A. The two nibbles of byte 40 go from 0x5A to 0x55 and
    // then to 0xA5, so the second write has to start from the result of the first.
    for (const Case& c : cases) {
      TEEpromManager m(64);
      TDSMemoryStream& image = m.EEpromFile();
      for (int64_t p = 0; p < 64; ++p) image.Memory()[p] = 0x5A;
      image.Memory()[10] = 0x0A;
      image.Memory()[20] = 0x05;
      image.Memory()[38] = 0xFF;
      std::vector<uint8_t> expected(image.Memory(), image.Memory() + 64);
      // Growth fills with zeros: a write at 70 and 71 makes the image 72 bytes long, with 64 to 69
      // left at 0.
      expected.resize(static_cast<size_t>(c.size), 0);
      for (const auto& [p, b] : c.changed) expected[static_cast<size_t>(p)] = b;
      // The two calls differ at the end of the image: the plain one drops the bytes past it, while
      // the Ex one enlarges the image to hold them. Both skip bytes before address 0.
      if (c.op == kSet)
        m.SetEEpromMapByte(c.map, c.values, c.index);
      else
        m.SetEEpromMapByteEx(c.map, c.values, c.index, c.offset);
      EXPECT_EQ(image.Bytes(), expected) << c.what;
      // The file image is the current one here, so the device image must not change.
      EXPECT_EQ(m.EEpromDevice().Bytes(), std::vector<uint8_t>(64, 0)) << c.what;
    }
  }
}

// Faults of a map string or a value array, with and without the parse cache: the error,
// and what the image holds afterwards.
TEST(EEpromMap, Errors) {
  enum Op { kGet, kGetAll, kGetEx, kSet, kSetEx, kCount, kBits };
  // kConvert stands for a token that is not a plain decimal number within 32 bits, kIndex for a
  // token that is absent, and kRange for a value array with fewer entries than the field has
  // bytes.
  enum Error { kNone, kConvert, kIndex, kRange };
  struct Case {
    const char* what;
    Op op;
    const char* map;
    size_t values;
    Error error;
    std::map<int64_t, uint8_t> changed = {};
  };
  // Tokens are needed only when used: a whole-byte read does without the mask, and a field of 0
  // bytes without an address. The empty string gives 0 on a plain read and as a byte count, but
  // raises an error on an Ex read and on both writes. A number in double quotes is accepted.
  const Case cases[] = {
      {"empty string: plain read gives 0", kGet, "", 0, kNone},
      {"empty string: Ex read", kGetEx, "", 4, kIndex},
      {"empty string: write", kSet, "", 4, kIndex},
      {"empty string: Ex write", kSetEx, "", 4, kIndex},
      {"empty string: byte count 0", kCount, "", 0, kNone},
      {"one token", kGet, "001", 4, kIndex},
      {"no mask", kGet, "001 001 00038", 4, kIndex},
      {"no mask, whole bytes", kGetAll, "001 001 00038", 4, kNone},
      {"no mask, write", kSet, "001 001 00038", 4, kIndex},
      {"no address", kGetAll, "001 001", 4, kIndex},
      {"no bytes, no address", kGetAll, "000 001", 4, kNone},
      {"bit mask of a one-byte field without one", kBits, "001 001 00010", 0, kIndex},
      {"hexadecimal", kGet, "001 001 $26 004", 4, kConvert},
      {"0x", kGet, "001 001 0x26 004", 4, kConvert},
      {"sign", kGet, "001 001 +38 004", 4, kConvert},
      {"minus", kGet, "001 -01 00038 004", 4, kConvert},
      {"two blanks", kGet, "001  001 00038 004", 4, kConvert},
      {"trailing blank", kGetAll, "001 001 00038 ", 4, kNone},
      {"letters", kCount, "one 001 00038 004", 0, kConvert},
      {"beyond 32 bits", kGet, "001 001 2147483648 004", 4, kConvert},
      {"a quote", kGet, "001 001 \"38\" 004", 4, kNone},
      // The addresses are read before the first byte is written; a mask only when its
      // byte is written, so the bytes before it stay written.
      {"bad address", kSet, "002 001 00010 255 0002x 255", 4, kConvert},
      {"bad second mask", kSet, "002 001 00010 255 00020 25x", 4, kConvert, {{10, 1}}},
      {"bad second mask, Ex", kSetEx, "002 001 00010 255 00020 25x", 4, kConvert, {{10, 1}}},
      {"bad mask past the end is not reached", kSet, "002 001 00063 255 00064 xxx", 4, kNone, {{63, 1}}},
      // A value array shorter than the field: refused before any byte is touched.
      {"short values: read", kGet, "004 001 00010 255", 2, kRange},
      {"short values: Ex read", kGetEx, "004 001 00010 255", 3, kRange},
      {"short values: write", kSet, "004 001 00010 255", 2, kRange},
      {"short values: Ex write", kSetEx, "004 001 00062 255", 3, kRange},
      {"empty values", kSet, "001 001 00010 255", 0, kRange},
  };
  for (const bool cached : {false, true}) {
    CacheSetting cache(cached);
    // A faulty map must fail in the same way on the second round, with the same bytes written
    // before the failure.
    for (int round = 0; round < 2; ++round) {  // the second time from the cache
      for (const Case& c : cases) {
        TEEpromManager m(64);
        TValuesArray values(c.values);
        // Values count up from 1, so the first byte of a field is written as 1, which is the value
        // the table expects at addresses 10 and 63.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i + 1);
        const TValuesArray valuesBefore = values;
        int32_t out = 0;
        Error got = kNone;
        // An exception of some other type is not caught here and so fails the test.
        try {
          switch (c.op) {
            case kGet: m.GetEEpromMapByte(c.map, values, 1, false); break;
            case kGetAll: m.GetEEpromMapByte(c.map, values, 1, true); break;
            case kGetEx: m.GetEEpromMapByteEx(c.map, values, 1, false, 0); break;
            case kSet: m.SetEEpromMapByte(c.map, values, 1); break;
            case kSetEx: m.SetEEpromMapByteEx(c.map, values, 1, 0); break;
            case kCount: m.GetEEpromMapByteCount(c.map, out); break;
            case kBits: m.GetEEpromMapBitAffected(c.map, out); break;
          }
        } catch (const foundation::EConvertError&) {
          got = kConvert;
        } catch (const foundation::EListError&) {
          got = kIndex;
        } catch (const netmsg::ERangeError&) {
          got = kRange;
        }
        EXPECT_EQ(got, c.error) << c.what << (cached ? " (cached)" : "");
        // Unchanged values are required only after kRange, where the call is refused before it
        // starts.
        if (c.error == kRange) {
          EXPECT_EQ(values, valuesBefore) << c.what;
        }
        // Comparing the whole image also checks its size: the Ex write at 62 with too few values
        // must be refused before the image grows beyond 64 bytes.
        std::vector<uint8_t> expected(64, 0);
        for (const auto& [p, b] : c.changed) expected[static_cast<size_t>(p)] = b;
        EXPECT_EQ(m.EEpromFile().Bytes(), expected) << c.what << (cached ? " (cached)" : "");
      }
    }
  }
}

// The cache hands back what a fresh parse gives, results and error texts alike.
TEST(EEpromMap, CachedParseAnswersAsAFreshOne) {
  // Sound maps are mixed with faulty ones, since a failed parse must give the same answer from the
  // cache too. The longest field has 16 bytes, which the 16 values used below just cover.
  const char* maps[] = {"001 001 00038 004", "002 001 00010 255 00020 015", "003 002 00005 255 x",
                        "001 001 0x26 004",  "002 001 00010 255 00020 25x", "",
                        "001",               "016 016 00256 255",           "002 002 00510 255 00512 255",
                        "004 256 00000 017", "1 1 7 3"};
  // Runs a fixed series of calls on one manager and gathers return values, errors, values and the
  // final image in one string. Image and values carry over from call to call, so a difference in
  // an early step also shows in the later ones.
  auto run = [&](const std::string& map) {
    std::string result;
    TEEpromManager m(512);
    FillPattern(m.EEpromFile(), 512);
    TValuesArray v(16);
    const std::vector<std::function<void()>> ops = {
        [&] { result += std::to_string(m.GetEEpromMapByte(map, v, 2, false)); },
        [&] { result += std::to_string(m.GetEEpromMapByteEx(map, v, 2, true, 3)); },
        [&] { m.SetEEpromMapByte(map, TValuesArray(16, 0x81), 3); },
        // Items before the image and past its end.
        [&] { result += std::to_string(m.GetEEpromMapByte(map, v, 0, false)); },
        [&] { result += std::to_string(m.GetEEpromMapByte(map, v, 3, true)); },
        [&] { m.SetEEpromMapByte(map, TValuesArray(16, 0x42), 0); },
        [&] { m.SetEEpromMapByte(map, TValuesArray(16, 0x24), 2); },
        [&] { m.SetEEpromMapByteEx(map, TValuesArray(16, 0x18), 1, 500); },
        [&] {
          int32_t n = -1;
          m.GetEEpromMapBitAffected(map, n);
          result += std::to_string(n);
        },
    };
    for (const auto& op : ops) {
      // Each call has its own try, so that after one failure the remaining calls still run and are
      // recorded.
      try {
        op();
      } catch (const foundation::Exception& e) {
        // The type name is recorded along with the text, so two error classes with the same
        // message still count as different.
        result += std::string(" [") + typeid(e).name() + " " + e.what() + "]";
      }
      for (uint8_t b : v) result += " " + std::to_string(b);
      result += "|";
    }
    for (uint8_t b : m.EEpromFile().Bytes()) result += static_cast<char>(b);
    return result;
  };
  for (const char* map : maps) {
    std::string fresh;
    {
      // The inner block ends this setting before the next one starts, so each restores the value
      // it found.
      CacheSetting cache(false);
      fresh = run(map);
    }
    CacheSetting cache(true);
    // The same run is made twice with the cache on: the first may still have to parse the map,
    // while the second finds it there.
    EXPECT_EQ(run(map), fresh) << map;
    EXPECT_EQ(run(map), fresh) << map << " (from the cache)";
  }
}

TEST(EEpromMap, ByteCountAndBitsAffected) {
  struct Case {
    const char* map;
    int32_t count, bits;
  };
  // The bits affected are the mask of a one-byte field. A wider field gives 0 whatever its mask,
  // as the two-byte map with 255 shows.
  const Case cases[] = {
      {"001 001 00038 004", 1, 4},    {"001 001 00038 128", 1, 128}, {"001 001 00038 255", 1, 255},
      {"002 001 00033 255", 2, 0},    {"016 016 00256 255", 16, 0},  {"", 0, 0},
  };
  for (const Case& c : cases) {
    TEEpromManager m(64);
    // Starting from -1 shows that both calls set their result even when it is 0.
    int32_t count = -1, bits = -1;
    m.GetEEpromMapByteCount(c.map, count);
    m.GetEEpromMapBitAffected(c.map, bits);
    EXPECT_EQ(count, c.count) << c.map;
    EXPECT_EQ(bits, c.bits) << c.map;
    // With eeKeepFile no image is current, and both answers become 0 for maps that gave other
    // numbers just before.
    m.SetEEpromFileType(TEEpromFileType::eeKeepFile);
    m.GetEEpromMapByteCount(c.map, count);
    m.GetEEpromMapBitAffected(c.map, bits);
    EXPECT_EQ(count, 0) << c.map;
    EXPECT_EQ(bits, 0) << c.map;
  }
}

// The file type picks the image that the map calls work on. The test writes different values at
// the same address to tell the images apart.
TEST(EEpromMap, TheCurrentImage) {
  TEEpromManager m(64);
  EXPECT_EQ(m.EEpromFileType(), TEEpromFileType::eeFile);
  const TValuesArray one = {0x11};
  m.SetEEpromMapByte("001 001 00005 255", one, 1);
  m.SetEEpromFileType(TEEpromFileType::eeDevice);
  m.SetEEpromMapByte("001 001 00005 255", TValuesArray{0x22}, 1);
  // The offset of 1 moves the write from address 5 to 6, so the 0x22 just written stays.
  m.SetEEpromMapByteEx("001 001 00005 255", TValuesArray{0x33}, 1, 1);
  EXPECT_EQ(m.EEpromFile().Memory()[5], 0x11);
  EXPECT_EQ(m.EEpromDevice().Memory()[5], 0x22);
  EXPECT_EQ(m.EEpromDevice().Memory()[6], 0x33);
  EXPECT_EQ(m.EEpromTempFile().Bytes(), std::vector<uint8_t>(64, 0));

  // No current image: reads give 0 and leave the values, writes change nothing.
  m.SetEEpromFileType(TEEpromFileType::eeKeepFile);
  TValuesArray v = {9, 9};
  EXPECT_EQ(m.GetEEpromMapByte("002 001 00005 255", v, 1, true), 0);
  EXPECT_EQ(m.GetEEpromMapByteEx("002 001 00005 255", v, 1, true, 0), 0);
  // With no current image the empty string raises nothing, although an Ex read of it fails when
  // there is one.
  EXPECT_EQ(m.GetEEpromMapByteEx("", v, 1, true, 0), 0);
  EXPECT_EQ(v, (TValuesArray{9, 9}));
  m.SetEEpromMapByte("001 001 00005 255", TValuesArray{0x44}, 1);
  // This would reach address 105 and enlarge a 64-byte image, so the size checked below shows that
  // nothing was written.
  m.SetEEpromMapByteEx("001 001 00005 255", TValuesArray{0x44}, 1, 100);
  m.SetEEpromMapByte("", TValuesArray{0x44}, 1);
  EXPECT_EQ(m.EEpromFile().Memory()[5], 0x11);
  EXPECT_EQ(m.EEpromDevice().Memory()[5], 0x22);
  EXPECT_EQ(m.EEpromDevice().Size(), 64);

  // Selecting the device image again finds its bytes as they were; switching does not clear or
  // copy anything.
  m.SetEEpromFileType(TEEpromFileType::eeDevice);
  EXPECT_EQ(m.GetEEpromMapByte("002 001 00005 255", v, 1, true), 2);
  EXPECT_EQ(v, (TValuesArray{0x22, 0x33}));
}

TEST(EEpromMap, SizeAndAssign) {
  TEEpromManager m(16);
  EXPECT_EQ(m.EEpromSize(), 16);
  for (TDSMemoryStream* image : {&m.EEpromFile(), &m.EEpromDevice(), &m.EEpromTempFile()}) {
    EXPECT_EQ(image->Size(), 16);
    // A mark in each image shows later which size change keeps the contents and which one clears
    // them.
    image->Memory()[3] = 7;
  }
  m.SetEEpromSize(16);  // the same size keeps the images
  EXPECT_EQ(m.EEpromFile().Memory()[3], 7);
  EXPECT_EQ(m.EEpromTempFile().Memory()[3], 7);
  // A new size sets all three images to zeros, so contents that are still needed have to be saved
  // before the call.
  m.SetEEpromSize(32);
  for (TDSMemoryStream* image : {&m.EEpromFile(), &m.EEpromDevice(), &m.EEpromTempFile()})
    EXPECT_EQ(image->Bytes(), std::vector<uint8_t>(32, 0));
  TEEpromManager none(0);
  EXPECT_EQ(none.EEpromFile().Size(), 0);
  TValuesArray v(1, 9);
  // An empty image still answers with the field's byte count and zeros, as for any address outside
  // an image.
  EXPECT_EQ(none.GetEEpromMapByte("001 001 00000 255", v, 1, true), 1);
  EXPECT_EQ(v[0], 0);

  m.EEpromFile().Memory()[1] = 1;
  m.EEpromDevice().Memory()[2] = 2;
  m.EEpromTempFile().Memory()[3] = 3;
  m.AddressRangeList().AddRange(0, 10);
  m.SetEEpromFileType(TEEpromFileType::eeDevice);
  TEEpromManager copy(8);
  // Assign takes over the size, the file type and the file and device images, but neither the
  // temporary image nor the address ranges. The copy's temporary image therefore stays at 8 bytes
  // although its EEpromSize is now 32.
  copy.Assign(m);
  EXPECT_EQ(copy.EEpromSize(), 32);
  EXPECT_EQ(copy.EEpromFileType(), TEEpromFileType::eeDevice);
  EXPECT_EQ(copy.EEpromFile().Bytes(), m.EEpromFile().Bytes());
  EXPECT_EQ(copy.EEpromDevice().Bytes(), m.EEpromDevice().Bytes());
  EXPECT_EQ(copy.EEpromTempFile().Bytes(), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(copy.AddressRangeList().Count(), 0);
  EXPECT_EQ(copy.GetEEpromMapByte("001 001 00002 255", v, 1, false), 1);  // the device image is current
  EXPECT_EQ(v[0], 2);
}

TEST(EEpromMap, AreEepromsDifferent) {
  struct Case {
    const char* what;
    int32_t size;
    std::vector<uint8_t> file, device;
    bool different;
  };
  // Each image counts up to its own length or EEpromSize, whichever is less. These lengths must
  // agree as well as the bytes: {1, 2} and {1, 2, 0, 0} differ at size 4, as missing bytes do not
  // pass for zeros. At size 2, {1, 2, 3} and {1, 2} are equal.
  const Case cases[] = {
      {"equal", 4, {1, 2, 3, 4}, {1, 2, 3, 4}, false},
      {"the last byte differs", 4, {1, 2, 3, 4}, {1, 2, 3, 5}, true},
      {"a difference past EEpromSize", 3, {1, 2, 3, 4}, {1, 2, 3, 5}, false},
      {"size 0", 0, {1}, {2}, false},
      // Images of another size than EEpromSize (a module default replaces the file image
      // with what its file held).
      {"both shorter and equal", 8, {1, 2}, {1, 2}, false},
      {"file shorter", 4, {1, 2}, {1, 2, 0, 0}, true},
      {"device shorter", 4, {1, 2, 0, 0}, {1, 2}, true},
      {"file empty", 4, {}, {0, 0, 0, 0}, true},
      {"both empty", 4, {}, {}, false},
      {"longer, equal below the size", 2, {1, 2, 3}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    TEEpromManager m(c.size);
    // SetBytes gives the image the length of its data and leaves EEpromSize alone, which is how
    // the two come to differ.
    m.EEpromFile().SetBytes(c.file);
    m.EEpromDevice().SetBytes(c.device);
    EXPECT_EQ(m.AreEepromsDifferent(), c.different) << c.what;
  }
}

TEST(EEpromMap, ValidAddressRanges) {
  TEEpromManager m(0);
  // Without ranges every address passes, even -1; the first range added starts the checking.
  for (int32_t a : {-1, 0, 20, 75, 150, 100000}) EXPECT_TRUE(m.IsValidAddress(a)) << a;
  TIntegerRange_List& ranges = m.AddressRangeList();
  // A range whose end lies before its start is refused and not added, so the count below is 2 and
  // not 3.
  EXPECT_FALSE(ranges.AddRange(10, 9));
  EXPECT_TRUE(ranges.AddRange(0, 99));
  EXPECT_TRUE(ranges.AddRange(50, 200));
  ASSERT_EQ(ranges.Count(), 2);
  // A value must lie in every range, not in one of them.
  const std::pair<int32_t, bool> cases[] = {{75, true}, {50, true}, {99, true}, {20, false},
                                            {150, false}, {49, false}, {100, false}, {-1, false}};
  for (const auto& [value, valid] : cases) EXPECT_EQ(m.IsValidAddress(value), valid) << value;

  TIntegerRange_List copy;
  copy.CopyList(&ranges);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->StartAddr, 50);
  EXPECT_EQ(copy.GetItem(1)->EndAddr, 200);
  TIntegerRange_List shorter;
  shorter.AddRange(7, 8);
  // SyncList overwrites the entries both lists have and adds none: 7 to 8 becomes 0 to 99, and the
  // source's second range is left out. CopyList above takes over the count too.
  shorter.SyncList(&ranges);
  EXPECT_EQ(shorter.Count(), 1);
  EXPECT_EQ(shorter.GetItem(0)->StartAddr, 0);
  EXPECT_EQ(shorter.GetItem(0)->EndAddr, 99);
}

TEST(AddressIntervals, AddCopyAndSync) {
  TAddressIntervalList list;
  EXPECT_EQ(list.BlockSize, 0);
  // With a single number the call adds that many empty intervals, set to broadcast and numbered
  // from 1.
  list.AddAddressInterval(3);
  ASSERT_EQ(list.Count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(list.GetItem(k)->ToBroadcast);
    EXPECT_EQ(list.GetItem(k)->No, static_cast<uint32_t>(k + 1));
    EXPECT_EQ(list.GetItem(k)->StartAddress, 0);
    EXPECT_EQ(list.GetItem(k)->EndAddress, 0);
  }
  // With addresses the call adds one interval, and its number goes on from those already in the
  // list.
  list.AddAddressInterval(0x100, 0x1FF, false);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItem(3)->No, 4u);

  TAddressIntervalList copy;
  copy.AddAddressInterval(1);
  // The entry the copy already had is replaced, not kept in front: the count becomes 4, not 5.
  copy.CopyList(&list);
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.GetItem(3)->StartAddress, 0x100);
  EXPECT_EQ(copy.GetItem(3)->EndAddress, 0x1FF);
  EXPECT_FALSE(copy.GetItem(3)->ToBroadcast);
  EXPECT_EQ(copy.GetItem(3)->No, 4u);

  TAddressIntervalList longer;
  longer.AddAddressInterval(5);
  // Marks the one entry that has no counterpart in the source, to tell whether the sync touches
  // it.
  longer.GetItem(4)->StartAddress = 9;
  longer.SyncList(&list);  // the source lacks index 4: it stays
  EXPECT_FALSE(longer.GetItem(3)->ToBroadcast);
  EXPECT_EQ(longer.GetItem(3)->EndAddress, 0x1FF);
  EXPECT_EQ(longer.GetItem(4)->StartAddress, 9);
}

}  // namespace eeprom_map_test
}  // namespace panel
