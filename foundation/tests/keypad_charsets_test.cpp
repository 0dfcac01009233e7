/*
 * Checks how label text becomes the bytes of a keypad display and back, using a 256-entry map from
 * code page byte to display code. The map comes either from built-in defaults or from a section of
 * a definition file, picked by charset and product, and a language patch then changes single
 * entries. The file tests write their definitions into a temporary folder of their own. They tell
 * apart a missing file, which leaves the caller's values alone, from an unusable section, which
 * falls back to the defaults.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/keypad_charsets.h"

namespace foundation {
namespace keypad_charsets_test {

namespace fs = std::filesystem;

TCharsetMap DefaultMap() {
  TCharsetMap map{};
  FillDefaultCharsetMap(map);
  return map;
}

std::vector<uint8_t> ToLcd(const std::string& text, size_t width, uint16_t codePage, const TCharsetMap& map,
                           bool useMap = true) {
  // Prefilled with a value that is neither text nor padding, so any byte left unwritten is
  // noticed.
  std::vector<uint8_t> buf(width, 0xEE);
  TextToLcdBytes(text, buf, useMap, codePage, map);
  return buf;
}

TEST(KeypadCharsets, DefaultMapTable) {
  const TCharsetMap map = DefaultMap();
  struct Entry {
    int byte;
    int code;
  };
  // Code 0 marks a byte with no display form, such as 92, the backslash, or 126, the tilde. Most
  // of the other ASCII bytes listed keep their value, while accented letters move: 233 becomes
  // 150.
  const Entry entries[] = {{0, 0},     {31, 0},    {32, 32},   {65, 65},   {91, 91},   {92, 0},    {93, 93},
                           {125, 125}, {126, 0},   {130, 0},   {131, 182}, {165, 92},  {177, 177}, {189, 189},
                           {190, 0},   {233, 150}, {255, 202}, {254, 0},   {128, 0},   {216, 192}};
  for (const Entry& e : entries) EXPECT_EQ(map[static_cast<size_t>(e.byte)], e.code) << "byte " << e.byte;
}

TEST(KeypadCharsets, LabelsToLcdBytesAndBack) {
  const TCharsetMap map = DefaultMap();
  std::vector<uint8_t> zone = ToLcd("Zone 1", 16, 1252, map);
  EXPECT_EQ(zone, (std::vector<uint8_t>{'Z', 'o', 'n', 'e', ' ', '1', 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
  // Text longer than the field is cut, shorter text is filled up with spaces.
  EXPECT_EQ(ToLcd("Zone 12345", 4, 1252, map), (std::vector<uint8_t>{'Z', 'o', 'n', 'e'}));  // cut at the width

  EXPECT_EQ(ToLcd("\xC3\xA9", 1, 1252, map), (std::vector<uint8_t>{150}));  // é
  EXPECT_EQ(LcdBytesToText(AnsiString(std::string(1, static_cast<char>(150))), map, 1252, true), "\xC3\xA9");
  EXPECT_EQ(ToLcd("a\\b", 3, 1252, map), (std::vector<uint8_t>{'a', 32, 'b'}));  // no LCD backslash
  EXPECT_EQ(LcdBytesToText(AnsiString(std::string("A\0B ", 4)), map, 1252, true), "A B ");  // 0 reads as space
  // Without the map the code page bytes pass through; a 0 still becomes a space.
  EXPECT_EQ(ToLcd("\xC3\xA9", 2, 1252, map, false), (std::vector<uint8_t>{233, 32}));
  // The reverse lookup gives a space when no byte maps to the code.
  EXPECT_EQ(FindCharInCharsetMap(3, map), 32);  // no entry
  EXPECT_EQ(FindCharInCharsetMap(150, map), 233);
}

TEST(KeypadCharsets, HebrewLabelsGoInVisualOrder) {
  TCharsetMap identity{};
  // Each byte maps to itself, so the only change the conversion can make is the order.
  for (int i = 0; i < 256; ++i) identity[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // Alef bet gimel (code page 1255: 0xE0 0xE1 0xE2) are stored right to left.
  std::vector<uint8_t> lcd = ToLcd("\xD7\x90\xD7\x91\xD7\x92", 4, 1255, identity);
  EXPECT_EQ(lcd, (std::vector<uint8_t>{0xE2, 0xE1, 0xE0, 32}));
  AnsiString stored(std::string("\xE2\xE1\xE0", 3));
  EXPECT_EQ(LcdBytesToText(stored, identity, 1255, true), "\xD7\x90\xD7\x91\xD7\x92");
}

class KeypadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hrvs_kpd_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Ends with a slash because file names are appended to it as plain text.
    folder_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(folder_); }
  // A section of `lines` key lines; line n holds value(n).
  void WriteKpd(const std::string& file, const std::string& section, int lines,
                std::string (*value)(int) = [](int n) { return std::to_string(255 - n); }) {
    fs::create_directories(folder_ + "DefData");
    // Append mode lets repeated calls put several sections into one file, and binary mode keeps
    // the line ends as written.
    std::ofstream out(folder_ + file, std::ios::binary | std::ios::app);
    out << "[" << section << "]\r\n";
    for (int n = 0; n < lines; ++n) out << "Char" << n << "=" << value(n) << "\r\n";
  }
  std::string folder_;
};

TEST_F(KeypadFileTest, MissingFolderOrFileChangesNothing) {
  TCharsetMap map{};
  map.fill(7);
  uint16_t codePage = 999;
  // With no file to read, both outputs stay as they were, so the caller has to set them
  // beforehand.
  EXPECT_FALSE(LoadCharsetMap(folder_, 0, map, 0, codePage, 5));
  EXPECT_EQ(codePage, 999);
  EXPECT_EQ(map[65], 7);  // no patch either
  fs::create_directories(folder_ + "DefData");
  EXPECT_FALSE(LoadCharsetMap(folder_, 0, map, 0, codePage, 5));
  EXPECT_EQ(map[191], 7);
}

TEST_F(KeypadFileTest, SectionsByCharsetAndFilesByProduct) {
  WriteKpd("DefData/Defaults.kpd", "1251 Cyrillic", 256);
  WriteKpd("DefData/Defaults.kpd", "1253 Greek", 255);
  WriteKpd("DefData/Defaults.kpd", "1254 Turkish", 256, [](int n) { return std::string(n == 65 ? "x" : n == 66 ? "" : "0x141"); });
  WriteKpd("DefData/DefaultsWQ1550Universal.kpd", "1250 Central Europe", 256,
           [](int n) { return std::to_string(n); });
  struct Case {
    const char* name;
    uint8_t charset;
    uint16_t product;
    bool loaded;
    uint16_t codePage;
    int at65;  // map entry of byte 65 afterwards
  };
  // An unusable section gives code page 1252 and the default map, where 65 stays 65. A missing
  // file leaves 4242 and 1, the values set before the call. The valid section holds 255 - n, hence
  // 190 at 65, and one of 255 lines is rejected because all 256 are needed.
  const Case cases[] = {
      {"valid section", 204, 0, true, 1251, 190},
      {"255 lines", 161, 0, false, 1252, 65},
      {"values that are no numbers give spaces", 162, 0, true, 1254, 32},
      {"charset not in the table", 77, 0, false, 1252, 65},
      {"section missing from the file", 238, 0, false, 1252, 65},
      {"product 45413 reads the universal file", 238, 45413, true, 1250, 65},
      {"product 45397 has no file here", 238, 45397, false, 4242, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCharsetMap map{};
    map.fill(1);
    uint16_t codePage = 4242;
    EXPECT_EQ(LoadCharsetMap(folder_, c.charset, map, c.product, codePage, 0), c.loaded);
    EXPECT_EQ(codePage, c.codePage);
    EXPECT_EQ(map[65], c.at65);
  }
  TCharsetMap turkish{};
  uint16_t codePage = 0;
  ASSERT_TRUE(LoadCharsetMap(folder_, 162, turkish, 0, codePage, 0));
  EXPECT_EQ(turkish[66], 32);    // empty value
  EXPECT_EQ(turkish[0], 0x41);   // low 8 bits of 0x141
  EXPECT_EQ(KeypadDefinitionFile(0), "DefData/Defaults.kpd");
  EXPECT_EQ(KeypadDefinitionFile(45397), "DefData/DefaultsWQ1550.kpd");
  EXPECT_EQ(KeypadDefinitionFile(45412), "DefData/DefaultsWQ1550Universal.kpd");
}

TEST_F(KeypadFileTest, LanguagePatchesUseTheUserDefinedCharacters) {
  // Control characters have no LCD form; the rest stand for themselves.
  WriteKpd("DefData/Defaults.kpd", "1250 Central Europe", 256, [](int n) { return std::to_string(n < 32 ? 0 : n); });
  TCharsetMap map{};
  uint16_t codePage = 0;
  ASSERT_TRUE(LoadCharsetMap(folder_, 238, map, 0, codePage, 5));
  EXPECT_EQ(map[185], 3);
  EXPECT_EQ(map[165], 3);
  EXPECT_EQ(FindCharInCharsetMap(3, map), 165);  // the lower index wins
  // Patched after a fallback to the default map too.
  TCharsetMap fallback{};
  // The file has no section for this charset, so the call reports failure, yet the map is filled
  // with the defaults and patched.
  EXPECT_FALSE(LoadCharsetMap(folder_, 204, fallback, 0, codePage, 31));
  EXPECT_EQ(fallback[230], 1);
  EXPECT_EQ(fallback[216], 201);
  EXPECT_EQ(fallback[65], 65);
  struct Patch {
    uint8_t language;
    uint8_t index;
    uint8_t code;
  };
  const Patch patches[] = {{6, 227, 1}, {7, 252, 1}, {8, 253, 2}, {9, 245, 4}, {17, 254, 3}, {25, 252, 1}, {5, 140, 7}};
  for (const Patch& p : patches) {
    // Starts from a new default map each time, so no patch can show through from the row before.
    TCharsetMap m = DefaultMap();
    ApplyLanguagePatch(m, p.language);
    EXPECT_EQ(m[p.index], p.code) << int(p.language);
  }
  TCharsetMap unchanged = DefaultMap();
  // Language 4 has no patch, so the map must come out unchanged.
  ApplyLanguagePatch(unchanged, 4);
  EXPECT_EQ(unchanged, DefaultMap());
}

}  // namespace keypad_charsets_test
}  // namespace foundation
