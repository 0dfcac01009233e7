/*
 * Checks the conversion between UTF-8 and UTF-16: valid text in both directions, damaged text in
 * each, and the forms that take a pointer. Damaged input does not make a conversion fail; it
 * yields U+FFFD, which is EF BF BD in UTF-8, and the text after it is still converted.
 */
#include "platform/text_utf16.h"

#include <gtest/gtest.h>

namespace platform {
namespace text_utf16_test {

struct ValidCase {
  const char* utf8;
  std::u16string utf16;
};

TEST(TextUtf16Test, ValidTextConvertsBothWays) {
  // The pair D83D DE00 stands for U+1F600: less 0x10000 that is 0xF600, whose upper ten bits 0x3D
  // are added to D800 and lower ten bits 0x200 to DC00.
  const ValidCase cases[] = {
      {"", u""},
      {"Alarm 42", u"Alarm 42"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},                  // two-byte forms
      {"\xE2\x82\xAC 5", u"\u20AC 5"},                            // three bytes
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                      // surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                      // U+10FFFF
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},                      // U+10000
      {"\xEF\xBF\xBF\xE0\xA0\x80\xDF\xBF", u"\uFFFF\u0800\u07FF"},  // range edges
      {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
  // An embedded zero is text like any other.
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextUtf16Test, UnpairedSurrogatesBecomeReplacementCharacters) {
  // Each unpaired unit gives one replacement and uses up nothing else: in D83D D83D DE00 the first
  // is replaced, and the second still pairs with DE00.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"\xD83D", "\xEF\xBF\xBD"},
      {u"a\xD83D", "a\xEF\xBF\xBD"},
      {u"\xD83Dx", "\xEF\xBF\xBDx"},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // wrong order
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {u"\xDC00z", "\xEF\xBF\xBDz"},
  };
  for (const auto& [utf16, utf8] : cases) EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << utf8;
}

TEST(TextUtf16Test, InvalidUtf8BecomesReplacementCharacters) {
  // One replacement covers the longest start of a sequence that could still have become valid, so
  // E2 82 gives one. E0 80 80 gives three, since 80 may not follow E0 and each 80 is then a stray
  // byte. Literals are split before a letter such as A because the hex escape would swallow it.
  const std::pair<const char*, std::u16string> cases[] = {
      {"\x80", u"\uFFFD"},                            // stray continuation byte
      {"\xFF" "a", u"\uFFFDa"},                       // byte that never starts a sequence
      {"\xC0\x80", u"\uFFFD\uFFFD"},                  // overlong zero
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},        // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                        // cut off at the end
      {"\xE2\x82" "A", u"\uFFFDA"},                   // cut off by a new character
      {"\xF0\x9F\x98" "\xC3\xA9", u"\uFFFD\u00E9"},
      {"a\xC3", u"a\uFFFD"},
  };
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << utf8;
}

TEST(TextUtf16Test, PointerForms) {
  const char16_t text[] = u"Zone\u00E9\0tail";
  EXPECT_EQ(Utf16zToUtf8(nullptr), "");
  EXPECT_EQ(Utf16zToUtf8(text), "Zone\xC3\xA9");
  // A length of -1 reads up to the first zero, while a length of 0 or more counts UTF-16 units,
  // not bytes.
  EXPECT_EQ(Utf16nToUtf8(text, -1), "Zone\xC3\xA9");
  EXPECT_EQ(Utf16nToUtf8(text, 4), "Zone");
  EXPECT_EQ(Utf16nToUtf8(text, 0), "");
  // The seven units run past the zero up to the t. They become 8 bytes, as the accented letter
  // takes two, and the expected string needs its length spelt out to keep the zero.
  EXPECT_EQ(Utf16nToUtf8(text, 7), std::string("Zone\xC3\xA9\0t", 8));
  EXPECT_EQ(Utf16nToUtf8(nullptr, 5), "");
}

}  // namespace text_utf16_test
}  // namespace platform
