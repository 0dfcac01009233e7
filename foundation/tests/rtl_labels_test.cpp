#include "foundation/rtl_labels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rtl_labels_test {

using foundation::AnsiString;
using foundation::ArabicCharToLcdCode;
using foundation::ArabicLcdByteToChar;
using foundation::ArabicLcdBytesToText;
using foundation::ArabicLetterPosition;
using foundation::ArabicTextToLcdBytes;
using foundation::ArabicTextToLcdString;
using foundation::ArabicToVisualOrder;
using foundation::HebrewToVisualOrder;
using foundation::LcdBytes;
using foundation::MoveRtlPunctuation;
using foundation::ReverseHebrewRuns;
using foundation::ReverseRightToLeftLabel;

// Hebrew words in logical order and as they stand on a left-to-right display.
const std::string kZone = "\u05D0\u05D6\u05D5\u05E8";         // "zone"
const std::string kZoneVisual = "\u05E8\u05D5\u05D6\u05D0";
const std::string kDoor = "\u05D3\u05DC\u05EA";               // "door"
const std::string kDoorVisual = "\u05EA\u05DC\u05D3";
const std::string kMain = "\u05E8\u05D0\u05E9\u05D9\u05EA";   // "main"
const std::string kMainVisual = "\u05EA\u05D9\u05E9\u05D0\u05E8";

// Arabic letters.
const std::string kBeh = "\u0628";
const std::string kTeh = "\u062A";
const std::string kYeh = "\u064A";
const std::string kAlef = "\u0627";
const std::string kSeen = "\u0633";
const std::string kLam = "\u0644";
const std::string kAlefHamzaAbove = "\u0623";
const std::string kHouse = kBeh + kYeh + kTeh;         // "house"
const std::string kHouseVisual = kTeh + kYeh + kBeh;
const std::string kDoorAr = kBeh + kAlef + kBeh;       // "door", reads the same both ways

struct TextCase {
  std::string input;
  std::string expected;
};

TEST(RtlVisualOrder, HebrewLabels) {
  const TextCase cases[] = {
      {"", ""},
      {"Zone 1", "Zone 1"},
      {kZone, kZoneVisual},
      {kDoor + " " + kMain, kMainVisual + " " + kDoorVisual},
      // A number after a Hebrew word keeps its digits in reading order.
      {kZone + " 12", "12 " + kZoneVisual},
      {kZone + "12" + kDoor, kDoorVisual + "12" + kZoneVisual},
      {"Zone " + kZone + " 5", "Zone 5 " + kZoneVisual},
      {kZone + " ABC " + kDoor, kZoneVisual + " ABC " + kDoorVisual},
      {" " + kZone + " ", " " + kZoneVisual + " "},
      // Only Hebrew runs are reversed by this routine.
      {kHouse, kHouse},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(HebrewToVisualOrder(c.input), c.expected) << c.input;
  }
}

TEST(RtlVisualOrder, HebrewVisualOrderTurnsBackIntoLogicalOrder) {
  for (const std::string& text : {kZone, kDoor + " " + kMain, std::string("Zone 7"), std::string()}) {
    EXPECT_EQ(HebrewToVisualOrder(HebrewToVisualOrder(text)), text) << text;
  }
}

TEST(RtlVisualOrder, ArabicLabels) {
  const TextCase cases[] = {
      {"", ""},
      {"Zone 1", "Zone 1"},
      {kHouse, kHouseVisual},
      {kHouse + " " + kSeen + kLam, kLam + kSeen + " " + kHouseVisual},
      {kHouse + " 12", "12 " + kHouseVisual},
      // Arabic-Indic digits read left to right like any other number.
      {kHouse + " \u0661\u0662", "\u0661\u0662 " + kHouseVisual},
      {"\u0661\u0662", "\u0661\u0662"},
      {kHouse + " A", kHouseVisual + " A"},
      {kZone, kZone},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ArabicToVisualOrder(c.input), c.expected) << c.input;
  }
}

TEST(RtlPunctuation, MovesOnlyInRightToLeftTexts) {
  const TextCase cases[] = {
      {"???", "???"},
      {"?", "?"},
      {kZone + " 50%.", kZone + " 50%."},
      {kZone + "??", kZone + "??"},
      {"Hello, world.", "Hello, world."},          // nothing above U+0080
      {kZone + " " + kDoor, kZone + " " + kDoor},  // no punctuation
      {kZone + " 1: " + kDoor, kZone + " 1: " + kDoor},  // ":" alone starts nothing
      {kZone + " " + kDoor + ".", kZone + " ." + kDoor},
      {kZone + ", " + kDoor, kZone + " ," + kDoor},
      {kZone + "!", "!" + kZone},
      // A blank at the very first position does not count.
      {" " + kZone + "!", "! " + kZone},
      {kZone + " 1: " + kDoor + ".", kZone + " 1 .:" + kDoor},
      {kZone + " " + kDoor + "?!", kZone + " !?" + kDoor},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(MoveRtlPunctuation(c.input), c.expected) << c.input;
  }
}

TEST(ArabicLcd, CodesByPlaceInTheWord) {
  using P = ArabicLetterPosition;
  struct Case {
    char32_t ch;
    P position;
    int code;
  };
  const Case cases[] = {
      {0x0628, P::Isolated, 128}, {0x0628, P::Initial, 161}, {0x0628, P::Medial, 183},
      {0x0628, P::Final, 205},
      // Presentation forms are taken for their own place.
      {0xFE8F, P::Isolated, 128}, {0xFE90, P::Final, 205}, {0xFE91, P::Initial, 161},
      {0xFE92, P::Medial, 183}, {0xFE91, P::Final, 0},
      // Letters that do not join on their left use the isolated form before a letter.
      {0xFE8D, P::Initial, 150}, {0xFE8D, P::Medial, 150}, {0xFE8E, P::Final, 227},
      {0x0627, P::Final, 227},
      {0xFEEB, P::Initial, 155}, {0xFEEC, P::Medial, 155}, {0xFEEA, P::Final, 232},
      {0x0623, P::Initial, 243}, {0x0623, P::Medial, 0}, {0x0623, P::Final, 0},
      {0xFE84, P::Medial, 244}, {0xFE84, P::Final, 244}, {0xFE88, P::Final, 246},
      {0xFE86, P::Medial, 248},
      {0x0621, P::Isolated, 157}, {0x0621, P::Final, 0}, {0xFE81, P::Final, 0},
      {0x0629, P::Final, 235}, {0x0629, P::Medial, 0}, {0x0649, P::Isolated, 160},
      {0xFEFB, P::Isolated, 158}, {0xFEFB, P::Final, 234}, {0xFEFC, P::Final, 234},
      {0xFEFC, P::Isolated, 0},
      // Characters with one code wherever they stand.
      {U'7', P::Medial, '7'}, {U'A', P::Initial, 'A'}, {0x0665, P::Final, '5'},
      {0x00B0, P::Medial, 242}, {0x060C, P::Final, 237}, {0x061F, P::Isolated, 241},
      {0x05D0, P::Isolated, 0}, {0x00E9, P::Isolated, 0}, {0, P::Isolated, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArabicCharToLcdCode(c.ch, c.position), c.code)
        << std::hex << static_cast<std::uint32_t>(c.ch) << " " << static_cast<int>(c.position);
  }
}

TEST(ArabicLcd, LabelsToCodes) {
  struct Case {
    std::string text;
    LcdBytes codes;
  };
  const Case cases[] = {
      {"", {}},
      {kBeh, {128}},
      // Beh at the start of the word (rightmost), in the middle and at the end (leftmost).
      {kBeh + kBeh + kBeh, {205, 183, 161}},
      {kHouse, {206, 203, 161}},
      {kHouse + " " + kDoorAr, {205, 150, 161, ' ', 206, 203, 161}},
      {kBeh + "   " + kTeh, {129, ' ', 128}},
      {"  " + kBeh + " ", {128}},
      {"\u0661\u0662", {'1', '2'}},
      {kHouse + " \u0661\u0662", {'1', '2', ' ', 206, 203, 161}},
      {kHouse + " A", {206, 203, 161, ' ', 'A'}},
      // Alef with hamza above in the middle of a word has no code.
      {kSeen + kAlefHamzaAbove + kLam, {222, 0, 167}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArabicTextToLcdString(c.text), c.codes) << c.text;
  }
}

TEST(ArabicLcd, LabelFields) {
  std::vector<std::uint8_t> field(16, 0xEE);
  ASSERT_EQ(ArabicTextToLcdBytes(kBeh + kTeh, field), 0);
  LcdBytes expected{206, 161};
  expected.resize(16, ' ');
  EXPECT_EQ(field, expected);

  std::vector<std::uint8_t> narrow(2, 0xEE);
  ASSERT_EQ(ArabicTextToLcdBytes(kHouse, narrow), 0);
  EXPECT_EQ(narrow, (LcdBytes{206, 203}));

  std::vector<std::uint8_t> blank(3, 0xEE);
  ASSERT_EQ(ArabicTextToLcdBytes("", blank), 0);
  EXPECT_EQ(blank, (LcdBytes{' ', ' ', ' '}));
}

TEST(ArabicLcd, CodesToCharacters) {
  struct Case {
    int code;
    char16_t ch;
  };
  const Case cases[] = {
      {128, 0x0628}, {161, 0x0628}, {183, 0x0628}, {205, 0x0628}, {150, 0x0627},
      {227, 0x0627}, {157, 0x0621}, {243, 0x0623}, {235, 0x0629}, {236, 0x0649},
      {158, 0xFEFB}, {234, 0xFEFB}, {244, 0xFE84}, {246, 0xFE88}, {248, 0xFE86},
      {237, 0x060C}, {238, 0x060D}, {239, 0x061B}, {240, 0x061E}, {241, 0x061F},
      {242, 0x00B0}, {48, u'0'},   {57, u'9'},   {65, u'A'},   {0, 0},
      {32, u' '},    {127, 0x7F},  {249, 0x00F9}, {255, 0x00FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(ArabicLcdByteToChar(static_cast<std::uint8_t>(c.code))),
              static_cast<int>(c.ch))
        << c.code;
  }
}

TEST(ArabicLcd, FieldsReadBack) {
  // Letter labels come back as they were written.
  for (const std::string& text : {kHouse, kHouse + " " + kDoorAr, kSeen + kLam + kAlef, kBeh}) {
    EXPECT_EQ(ArabicLcdBytesToText(ArabicTextToLcdString(text)), text) << text;
  }
  LcdBytes padded{206, 203, 161, ' ', ' '};
  EXPECT_EQ(ArabicLcdBytesToText(padded), kHouse + "  ");
  // A word ending in the lam-alef ligature: the ligature is the leftmost code.
  EXPECT_EQ(ArabicLcdBytesToText(LcdBytes{234, 161}), kBeh + "\uFEFB");
  EXPECT_EQ(ArabicLcdBytesToText(LcdBytes{}), "");
}

struct LabelCase {
  std::string label;
  std::string expected;
};

TEST(Cp1255Labels, ReverseHebrewRuns) {
  // Code page 1255: alef E0, bet E1, gimel E2, dalet E3.
  const LabelCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"Zone 1", "Zone 1"},
      {"  \xE0\xE1\xE2 12  ", "\xE2\xE1\xE0 12"},
      {"\xE0\xE1 \xE2\xE3 x", "\xE3\xE2 \xE1\xE0 x"},
      {"\xE0  \xE1\xE2", "\xE2\xE1  \xE0"},
      // The look-ahead past a blank stops at the last-but-one character.
      {"\xE0\xE1 \xE2", "\xE1\xE0 \xE2"},
      {"12 \xE0\xE1 x \xE2\xE3!", "12 \xE1\xE0 x \xE3\xE2!"},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(ReverseHebrewRuns(AnsiString(c.label)).str(), c.expected) << c.label;
  }
}

TEST(Cp1255Labels, ReverseRightToLeftLabel) {
  const LabelCase cases[] = {
      {"", ""},
      {"  \xE0\xE1", "\xE1\xE0  "},
      {"\xE0\xE1   ", "\xE1\xE0"},
      {"\xE0\xE1 12", "12 \xE1\xE0"},
      {"\xE2 Zone 12 \xE0\xE1", "\xE1\xE0 Zone 12 \xE2"},
      {"\xE0 a_b", "a_b \xE0"},
      {"\xE0 (12)", "(12) \xE0"},
      {" \xE0\xE1 \xE2 ", "\xE2 \xE1\xE0 "},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(ReverseRightToLeftLabel(AnsiString(c.label)).str(), c.expected) << c.label;
  }
  // At most 92 blanks are added back.
  std::string wide(100, ' ');
  wide.push_back('\xE0');
  std::string expected(1, '\xE0');
  expected.append(92, ' ');
  EXPECT_EQ(ReverseRightToLeftLabel(AnsiString(wide)).str(), expected);
}

}  // namespace rtl_labels_test
