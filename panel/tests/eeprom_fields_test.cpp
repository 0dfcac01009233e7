// Fields reached by name: map-table lookups, reading and writing one item through a named
// map, and the serial and time codecs.
#include "panel/eeprom_fields.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace panel {
namespace eeprom_fields_test {

// A map string gives the bytes per item, the distance between items, the address of item 1 and a
// mask, so item 2 of Map_Test_Serial starts at 16 + 5 = 21. The part from the colon on is no part
// of what Lookup returns. Map_Test_Definition and Map_Test_Assignment share their addresses and
// split each byte between masks 240 (0xF0) and 15 (0x0F).
constexpr TMapEntry kRows[] = {
    {"Map_Test_Serial", "004 005 000016 255 :0030 0001 0096 0000"},
    {"Map_Test_Definition", "001 002 000496 240"},
    {"Map_Test_Assignment", "001 002 000496 015"},
    {"Map_Test_Once", "003 000 003046 255"},
};

TEST(MapTable, LookupFoldsAsciiCaseMatchesWholeNamesAndCutsTheRecordTail) {
  const TMapTable table(kRows);
  struct Case {
    const char* name;
    const char* text;
  };
  // Case is folded but nothing is trimmed: a blank at either end or a missing last letter makes it
  // another name. An unknown name gives an empty text, not an error.
  const Case cases[] = {
      {"Map_Test_Serial", "004 005 000016 255"},
      {"map_test_serial", "004 005 000016 255"},
      {"MAP_TEST_DEFINITION", "001 002 000496 240"},
      {"Map_Test_Serial ", ""},
      {" Map_Test_Serial", ""},
      {"Map_Test_Seria", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Lookup(c.name), c.text) << '"' << c.name << '"';
  EXPECT_EQ(table.Count(), 4u);
  EXPECT_STREQ(table.Rows()[3].Name, "Map_Test_Once");
}

TEST(MapItems, SharedByteKeepsTheOtherFieldsBitsAndStrideZeroIsOneItem) {
  const TMapTable table(kRows);
  TEEpromManager manager(600);
  TValuesArray v{0xA0};
  // Item 2 lies at 496 + (2 - 1) * 2 = 498. This write goes through mask 0xF0 and the next through
  // 0x0F, so each keeps the other's half and the byte ends as 0xA0 | 0x05 = 0xA5.
  WriteMapItem(manager, table, "Map_Test_Definition", v, 2);
  v = {0x05};
  WriteMapItem(manager, table, "Map_Test_Assignment", v, 2);
  EXPECT_EQ(manager.EEpromFile().Memory()[498], 0xA5);
  TValuesArray read;
  EXPECT_EQ(ReadMapItem(manager, table, "Map_Test_Definition", read, 2), 1);
  EXPECT_EQ(read, TValuesArray{0xA0});  // masked, not shifted

  // The field takes bytes 3046 to 3048, which an image of 600 bytes does not have. With distance
  // 0, item 7 starts at 3046 + 6 * 0, so reading item 1 finds what was written as item 7.
  TEEpromManager big(4000);
  v = {1, 2, 3};
  WriteMapItem(big, table, "Map_Test_Once", v, 7);
  EXPECT_EQ(ReadMapItem(big, table, "Map_Test_Once", read, 1), 3);
  EXPECT_EQ(read, (TValuesArray{1, 2, 3}));
}

TEST(MapItems, MissingMapReadsNothingAndAWriteRaisesOrWithTheFlagWritesNothing) {
  const TMapTable table(kRows);
  TEEpromManager manager(600);
  // The values start out filled so that the check after the read can tell "left alone" from "set
  // to zero".
  TValuesArray values{7, 8, 9};
  EXPECT_EQ(ReadMapItem(manager, table, "Map_Test_Missing", values, 1), 0);
  EXPECT_EQ(values, (TValuesArray{7, 8, 9}));
  EXPECT_THROW(WriteMapItem(manager, table, "Map_Test_Missing", values, 1), foundation::EListError);
  // The last argument turns the exception for a missing map into a false result; the image must
  // stay all zeros after both attempts.
  EXPECT_FALSE(WriteMapItem(manager, table, "Map_Test_Missing", values, 1, true));
  const TDynArray zeros(600, 0);
  EXPECT_EQ(manager.EEpromFile().Bytes(), zeros);
}

TEST(SerialCodec, EightHexDigitsUpperCaseReadAnyCaseWrittenLeftPadded) {
  const std::array<uint8_t, 4> bytes{0x0A, 0xBC, 0x00, 0xF1};
  EXPECT_EQ(SerialBytesToHex(bytes), "0ABC00F1");
  struct Case {
    const char* text;
    std::array<uint8_t, 4> bytes;
  };
  // Short text is filled with zeros on the left: "ABC" counts as 00000ABC. A character that is no
  // hex digit counts as 0, so "G4" gives 0x04 and "zz" gives 0x00. Text beyond eight digits is
  // dropped from the end.
  const Case cases[] = {
      {"0abc00f1", {0x0A, 0xBC, 0x00, 0xF1}},
      {"ABC", {0x00, 0x00, 0x0A, 0xBC}},
      {"", {0, 0, 0, 0}},
      {"12G4zz78", {0x12, 0x04, 0x00, 0x78}},
      {"1234567890", {0x12, 0x34, 0x56, 0x78}},
  };
  for (const Case& c : cases) {
    // Starts as nines so that the empty text has to write its four zeros, not merely leave the
    // array alone.
    std::array<uint8_t, 4> out{9, 9, 9, 9};
    HexToSerialBytes(c.text, out);
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

TEST(LabelCodec, ControlBytesAndOptionally255BecomeBlanksAndWritesCutOrPad) {
  const TLabelCodec latin;
  const uint8_t bytes[] = {'A', 0, 31, 32, 255, 'b'};
  TValuesArray raw;
  // Bytes 0, 31 and 255 turn into blanks next to the real blank 32, which makes four in a row. The
  // raw array receives the replaced bytes, not the ones passed in.
  EXPECT_EQ(DecodeLabel(bytes, latin, false, &raw), "A    b");
  EXPECT_EQ(raw, (TValuesArray{'A', 32, 32, 32, 32, 'b'}));
  // The literal is split because a b directly after \xBF would be read as another hex digit of the
  // escape.
  EXPECT_EQ(DecodeLabel(bytes, latin, true, &raw), "A   \xC3\xBF" "b");  // 255 is y-diaeresis in 1252
  EXPECT_EQ(raw[4], 255);

  struct Case {
    const char* text;
    size_t size;
    const char* field;
  };
  // The text is cut at the field's size or filled up with blanks, so no byte keeps its earlier 0.
  const Case cases[] = {{"Hi", 5, "Hi   "}, {"Too long", 3, "Too"}, {"", 2, "  "}};
  for (const Case& c : cases) {
    std::vector<uint8_t> field(c.size, 0);
    EncodeLabel(c.text, field, latin);
    EXPECT_EQ(std::string(field.begin(), field.end()), c.field) << c.text;
  }
}

TEST(LabelCodec, ArabicTakesTheKeypadGlyphsOnCodePage1256Only) {
  const std::string word = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // four Arabic letters
  TLabelCodec arabic;
  arabic.CodePage = 1256;
  arabic.Arabic = true;
  std::vector<uint8_t> field(6, 0);
  EncodeLabel(word, field, arabic);
  // The four letters take one byte each, which leaves bytes 4 and 5 of the six as padding.
  EXPECT_EQ(field[4], 32);
  EXPECT_EQ(field[5], 32);
  const std::string back = DecodeLabel(field, arabic);
  // Only asks that the word appears in the decoded text, so what becomes of the padding is left
  // open.
  EXPECT_NE(back.find(word), std::string::npos) << back;

  // Arabic stays set in this copy, so the code page alone accounts for the different bytes.
  TLabelCodec notArabicPage = arabic;
  notArabicPage.CodePage = 1252;
  std::vector<uint8_t> other(6, 0);
  EncodeLabel(word, other, notArabicPage);
  EXPECT_NE(other, field);
}

TEST(HourMinute, ValidOnlyWithinTheDay) {
  struct Case {
    uint8_t h, m;
    bool valid;
  };
  const Case cases[] = {{0, 0, true}, {23, 59, true}, {24, 0, false}, {12, 60, false}, {255, 255, false}};
  for (const Case& c : cases) {
    const THourMinute t = DecodeHourMinute(c.h, c.m);
    EXPECT_EQ(t.Valid, c.valid) << int(c.h) << ":" << int(c.m);
    // Hour and Minute keep the raw bytes even when Valid is false, so a caller has to look at
    // Valid before using them.
    EXPECT_EQ(t.Hour, c.h);
    EXPECT_EQ(t.Minute, c.m);
  }
}

}  // namespace eeprom_fields_test
}  // namespace panel
