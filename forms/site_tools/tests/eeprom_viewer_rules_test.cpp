// What the EEPROM viewer works out without widgets: the hex-data test, go-to
// texts, the block fill, CSV lines (with the bound on what a line may ask for), the rows of
// the differences window and the settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forms/site_tools/eeprom_viewer_rules.h"

namespace eeprom_viewer_rules_test {

using namespace forms::site_tools;
using Bytes = std::vector<uint8_t>;

TEST(EepromViewerRules, TheHexDataTestDecidesTheSearchKind) {
  struct Test {
    const char* text;
    bool hex;
  };
  // Blanks around and between the digits are allowed, but a text with no digit at all is not hex
  // data, so neither "" nor three spaces counts. One bad character is enough to turn the answer:
  // "41 4G" fails on the G.
  for (const Test& t : {Test{"41 4A", true}, Test{"41 4G", false}, Test{"   ", false}, Test{"", false},
                        Test{" 0a ", true}, Test{"zone", false}}) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(IsHexDataText(t.text), t.hex);
  }
}

TEST(EepromViewerRules, GotoTextsMoveTheCursorWithinTheData) {
  struct Case {
    const char* text;
    int64_t cursor;
    int64_t expected;
  };
  constexpr int64_t kSize = 1000;
  // "!" counts back from the last offset, and a sign moves from the cursor. Results are clamped to
  // 0..999: +0x100 from 900 would be 1156 and gives 999, -5 from 2 would be -3 and gives 0. Plain
  // digits are an absolute decimal offset, while a radix mark may stand before or after the
  // number, so $20 and 20h are both 32. A number too long for 64 bits ends at 999 instead of
  // wrapping, and a lone "+" leaves the cursor at 10.
  for (const Case& c : {Case{"!0x10", 3, 999 - 16}, Case{"!0", 3, 999}, Case{"+0x100", 900, 999}, Case{"-5", 50, 45},
                        Case{"-5", 2, 0}, Case{"100", 7, 100}, Case{"$20", 0, 32}, Case{"20h", 0, 32},
                        Case{"o17", 0, 15}, Case{"17O", 0, 15}, Case{"%101", 0, 5}, Case{"101%", 0, 5},
                        Case{"0X1F", 0, 31}, Case{"99999999999999999999999", 0, 999}, Case{"+", 10, 10}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GotoPosition(c.text, c.cursor, kSize), c.expected);
  }
  // No text, or no data to move in, gives no position at all, which a caller must keep apart from
  // offset 0.
  EXPECT_EQ(GotoPosition("", 5, kSize), std::nullopt);
  EXPECT_EQ(GotoPosition("10", 0, 0), std::nullopt);
  struct Bad {
    const char* text;
    const char* message;
  };
  // The message gives the radix itself in hex: Ah is ten, 10h is sixteen, 2h is two. "12G" carries
  // no radix mark, so it is read as decimal.
  for (const Bad& b : {Bad{"12G", "Invalid character G, cannot convert using radix Ah"},
                       Bad{"0x1Z", "Invalid character Z, cannot convert using radix 10h"},
                       Bad{"%102", "Invalid character 2, cannot convert using radix 2h"}}) {
    SCOPED_TRACE(b.text);
    try {
      GotoPosition(b.text, 0, kSize);
      ADD_FAILURE() << "no error";
    } catch (const TEepromViewerError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(EepromViewerRules, ABlockFillWritesFromItsStartAndGrowsTheStream) {
  Bytes image;
  // The fill starts at the very end of an empty image, which is allowed and grows it to 16 bytes.
  // EndOfFile is 0 although the image has grown, so it matches the size before the call.
  const TBlockOp whole = FillBlock(image, 0, 16, 0xFF);
  EXPECT_EQ(image, Bytes(16, 0xFF));
  EXPECT_EQ(whole.EndBlock, 16);
  EXPECT_EQ(whole.EndOfFile, 0);
  // BlockSize is 8 for a fill of four bytes at offset 4, so it equals start plus count and not the
  // bytes written. Bytes 3 and 8 keep 0xFF, which pins both edges of the fill.
  const TBlockOp inner = FillBlock(image, 4, 4, 0x00);
  EXPECT_EQ(inner.BlockSize, 8);
  EXPECT_EQ(image[3], 0xFF);
  EXPECT_EQ(image[4], 0x00);
  EXPECT_EQ(image[8], 0xFF);
  // Offset 17 would leave a hole after the 16 bytes, so it is refused, and the size check shows
  // that the image was not grown before the throw.
  EXPECT_THROW(FillBlock(image, 17, 1, 0), TEepromViewerError);
  EXPECT_EQ(image.size(), 16u);
}

TEST(EepromViewerRules, CsvFieldsAreSplitAndJoinedAsDelimitedText) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
  };
  // Both commas and runs of blanks separate fields, and leading blanks are dropped. Two commas in
  // a row, or one at the very end, give an empty field, yet "0x1, " gives a single field because a
  // blank follows the comma. Inside quotes a doubled quote stands for one.
  for (const Case& c : {Case{"0x00,10,0xFF", {"0x00", "10", "0xFF"}}, Case{"  0x10 4  A ", {"0x10", "4", "A"}},
                        Case{"0x10,", {"0x10", ""}}, Case{"0x10,,3", {"0x10", "", "3"}},
                        Case{"\"a \"\"b\"\"\",c", {"a \"b\"", "c"}}, Case{"", {}}, Case{"0x1, ", {"0x1"}}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCsvFields(c.line), c.fields);
  }
  // A field with a blank or a quote in it is wrapped in quotes. The lone quote becomes four
  // characters: the outer pair and the doubled one inside.
  EXPECT_EQ(JoinCsvFields({"0x10", "a b", "\""}), "0x10,\"a b\",\"\"\"\"");
  // CR LF counts as one break, and CR or LF alone as one too. A break at the end of the text does
  // not open another line, but a text that is just a break still holds one empty line.
  EXPECT_EQ(SplitTextLines("a\r\nb\rc\nd\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines("\n"), (std::vector<std::string>{""}));
}

TEST(EepromViewerRules, CsvLinesBuildTheDefaultImage) {
  struct Case {
    const char* what;
    const char* text;
    Bytes image;
  };
  // A count without a prefix is read as hex, so "10" asks for 16 bytes. The second line names no
  // value and gets blanks, 0x20.
  Bytes twenty(16, 0xFF);
  twenty.insert(twenty.end(), 4, 0x20);
  // The line starts at 16 in an empty image, so offsets 0 to 15 are filled with zeros before the
  // two 'A' bytes.
  Bytes atSixteen(18, 0);
  atSixteen[16] = atSixteen[17] = 0x41;
  // The first line builds 0x24 bytes. The second, at 0x10, cuts the image to 0x11 bytes and so
  // drops what was written at 0x20, then puts a blank at 0x10.
  Bytes falling(0x11, 0);
  falling[0x10] = 0x20;
  for (const Case& c : {
           Case{"fill then blanks", "0x00,10,0xFF\n0x10,4\n", twenty},
           Case{"upper-case prefix and a character", "0X10,2,A\n", atSixteen},
           Case{"0X with a later 0x is skipped", "0X10,0x2\n", {}},
           Case{"a prefixed count counts 0", "0x10,0x10,0x55\n", Bytes(0x11, 0)},
           Case{"one field sets one byte", "0x10\n", Bytes(1, 0)},
           Case{"header and comments skipped", "Address,Count\n# notes\n\n0x0,2,0x7\n", Bytes(2, 7)},
           Case{"a later line cuts at its address + 1", "0x20,4,0x1\n0x10,1\n", falling},
           Case{"four fields keep the previous value", "0x0,1,0x9\n0x1,1,a,b\n", Bytes{9, 9}},
           Case{"a blank quoted value is a blank", "0x0,1,\" \"\n", Bytes{0x20}},
           Case{"a low byte of a long value", "0x0,1,0x1234\n", Bytes{0x34}},
           Case{"a non-hex address counts 0", "0xZZ,2,0x3\n", Bytes{3, 3}},
       }) {
    SCOPED_TRACE(c.what);
    // A line that is skipped still yields an image, only an empty one, so has_value holds for each
    // case here. Just the empty text below gives no image.
    const auto image = ImportCsvText(c.text);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, c.image);
  }
  EXPECT_EQ(ImportCsvText(""), std::nullopt);
}

// A line asking for bytes beyond the largest image is refused, naming the line, before it
// allocates anything.
TEST(EepromViewerRules, ACsvLineBeyondTheLargestImageIsRefusedByItsNumber) {
  struct Case {
    const char* text;
    const char* named;
  };
  // The limit of 51200000 is 0x30D4000. A count of 0 at that address is still refused, since a
  // line sizes the image to at least its address + 1. 0x30D3FFF with two bytes ends one past the
  // limit. The count of twenty F digits does not fit 64 bits and must be refused, not wrapped to a
  // small number.
  for (const Case& c : {Case{"0xFFFFFFFF,10\n", "CSV line 1 \"0xFFFFFFFF,10\""},
                        Case{"0x0,1\n0xFFFFFFFF,FFFFFFFF,0x1\n", "CSV line 2 \"0xFFFFFFFF,FFFFFFFF,0x1\""},
                        Case{"0x30D4000,0\n", "CSV line 1"}, Case{"0x30D3FFF,2\n", "CSV line 1"},
                        Case{"0x0,FFFFFFFFFFFFFFFFFFFF\n", "CSV line 1"}}) {
    SCOPED_TRACE(c.text);
    try {
      ImportCsvText(c.text);
      ADD_FAILURE() << "taken";
    } catch (const TEepromViewerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("51200000"), std::string::npos) << e.what();
    }
  }
  // The largest image itself is taken.
  const auto largest = ImportCsvText("0x30D3FFF,1,0x1\n");
  ASSERT_TRUE(largest.has_value());
  // Offset 51199999 plus one byte ends exactly on the limit, so the bound is inclusive.
  EXPECT_EQ(static_cast<int64_t>(largest->size()), kMaxEepromImageSize);
}

TDifferenceSide Side(const Bytes& Data, const Bytes& Loaded, bool Swap) {
  TDifferenceSide side;
  side.Data = Data;
  side.Loaded = Loaded;
  side.SwapNibbles = Swap;
  return side;
}

TEST(EepromViewerRules, DifferencesListEachDifferingOffsetOnceOnEachSide) {
  Bytes file(65536, 0), device(65536, 0), loadedFile(65536, 0);
  file[12] = 0xAB;  // changed in the view: its loaded value differs
  device[300] = 0x5C;
  std::vector<TDifferenceRow> left, right;
  // The device side gets the same bytes as data and as loaded, so its rows have no old value. Row
  // n of both lists stands for the same offset, and the addresses are decimal, padded to five
  // digits.
  DifferenceLists(Side(file, loadedFile, false), Side(device, device, true), left, right);
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(left[0].Address, "00012");
  EXPECT_EQ(left[0].Data, "AB");
  EXPECT_EQ(left[0].OldData, "00");
  EXPECT_EQ(right[0].Data, "00");
  EXPECT_EQ(right[0].OldData, std::nullopt);
  EXPECT_EQ(right[1].Address, "00300");
  EXPECT_EQ(right[1].Data, "C5");  // the device view swaps nibbles
  EXPECT_EQ(left[1].OldData, std::nullopt);
  // Equal images, different sizes, no data: nothing.
  DifferenceLists(Side(device, {}, false), Side(device, {}, false), left, right);
  EXPECT_TRUE(left.empty() && right.empty());
  const Bytes four(4, 1), five(5, 2);
  DifferenceLists(Side(four, {}, false), Side(five, {}, false), left, right);
  EXPECT_TRUE(left.empty() && right.empty());
}

TEST(EepromViewerRules, TheSettingsFileKeepsItsSectionsAndSkipsValuesOutOfRange) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("eeprom_viewer_rules_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = TEepromViewerIni::FileIn(folder.string());
  EXPECT_EQ(std::filesystem::path(file).filename(), "EepromViewer.hvxrconfig");
  {
    std::ofstream out(file);
    out << "[Form State]\nLEFT=120\nTOP=-99999999\nWIDTH=20\nHEIGHT=700\nFileHexEditorWidth=100000\n"
           "[File Paths]\nReload=0\n[Editor]\nBytesPerRow=8\nnot a line\n";
  }
  {
    // This object goes out of scope before the file is opened again, so the later checks read what
    // Flush put on disk and not values held in memory.
    TEepromViewerIni ini(file);
    const TEepromViewerFormState state = ini.ReadFormState();
    EXPECT_EQ(state.Left, 120);
    // Each value is judged on its own: the top, width and editor width are out of range and fall
    // back to 50, 673 and 339, while the left and height beside them are kept.
    EXPECT_EQ(state.Top, 50);
    EXPECT_EQ(state.Width, 673);
    EXPECT_EQ(state.Height, 700);
    EXPECT_EQ(state.FileHexEditorWidth, 339);
    EXPECT_FALSE(ini.ReadReload());
    EXPECT_EQ(ini.EditorLines(), std::vector<std::string>{"BytesPerRow=8"});
    // Writing replaces the whole section: the old BytesPerRow=8 must not turn up next to the new
    // lines.
    ini.WriteEditorLines({"BytesPerRow=16", "ShowRuler=1"});
    ini.WriteBookmarks("/data/a.bin", "1:200:0");
    ini.WriteBookmarks("/data/b.bin", "");
    ini.WriteFilePaths("/data/a.bin", "", false);
    ini.WriteFormState({1, 2, 800, 600, 400});
    ASSERT_TRUE(ini.Flush());
  }
  TEepromViewerIni again(file);
  EXPECT_EQ(again.EditorLines(), (std::vector<std::string>{"BytesPerRow=16", "ShowRuler=1"}));
  EXPECT_EQ(again.Bookmarks("/data/a.bin"), "1:200:0");
  EXPECT_EQ(again.Bookmarks("/data/b.bin"), "");
  const TEepromViewerFormState state = again.ReadFormState();
  EXPECT_EQ(state.Width, 800);
  EXPECT_EQ(state.FileHexEditorWidth, 400);
  std::filesystem::remove_all(folder);
}

}  // namespace eeprom_viewer_rules_test
