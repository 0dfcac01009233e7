/*
 * Pins how TMemIniStream parses INI text, edits it in memory and writes it back. The constructor
 * loads from the stream's current position, edits change the sections in memory, and UpdateStream
 * replaces the stream's content. Texts are handed out as UTF-8 whatever the input encoding, while
 * writing uses the ANSI code page unless SetWriteUtf8 is on. The last test covers TSStringHash, a
 * string-to-number table that allows duplicate keys.
 */
#include "foundation/mem_ini_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "platform/clock.h"

namespace foundation {
namespace mem_ini_stream_test {

std::string Text(const TMemoryStream& s) { return s.Bytes(); }

TEST(MemIniStream, ParsingRules) {
  // Each line breaks a different rule, and the line ends mix CR LF, a single LF and a single CR,
  // each of which must end a line.
  TMemoryStream stream(
      "orphan=1\r\n"
      "[ Main ]\n"
      "; comment\r\n"
      "  Key  =  some value = with equals  \r"
      "[broken\r\n"
      "\r\n"
      "[Other]\r\n"
      "plain line\r\n");
  TMemIniStream ini(&stream);
  // Loading leaves the position at the start, so the same stream can be loaded again without
  // moving it.
  EXPECT_EQ(stream.Position(), 0);
  TSectionList sections;
  ini.ReadSections(sections);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].Name, "Main");
  EXPECT_EQ(sections[1].Name, "Other");
  // The line is split at its first "=", so later ones belong to the value. Blanks around the key
  // and the value are trimmed, and names match in any case.
  EXPECT_EQ(ini.ReadString("main", "KEY", "d"), "some value = with equals");
  TStringList names;
  // The result is 0 although two names are delivered; it is not a count.
  EXPECT_EQ(ini.ReadSection("Main", names), 0);
  EXPECT_EQ(names, (TStringList{"Key", ""}));  // "[broken" is an ordinary line
  // A line before the first section header belongs to no section and is lost.
  EXPECT_EQ(ini.ReadString("Main", "orphan", "none"), "none");
  EXPECT_TRUE(ini.ValueExists("MAIN", "key"));
  TStringList values;
  ini.ReadSectionValues("Other", values);
  // A line without "=" has an empty name but is kept whole among the values.
  EXPECT_EQ(values, (TStringList{"plain line"}));
}

TEST(MemIniStream, RoundTripDropsCommentsAndBlanks) {
  TMemoryStream stream("; head\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=2\r\n");
  TMemIniStream ini(&stream);
  ini.WriteString("B", "z", "3");
  ini.WriteString("C", "w", "4");
  ini.UpdateStream();
  // Layout of a rewrite: a new key goes to the end of its section, a new section to the end of the
  // text, and a blank line closes each section, the last one included.
  EXPECT_EQ(Text(stream), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n\r\n[C]\r\nw=4\r\n\r\n");
  // A shorter rewrite leaves nothing of the old text behind.
  ini.EraseSection("A");
  ini.EraseSection("C");
  ini.DeleteKey("B", "y");
  ini.UpdateStream();
  EXPECT_EQ(Text(stream), "[B]\r\nz=3\r\n\r\n");
  stream.SetPosition(0);  // loading reads from the position
  TMemIniStream again(&stream);
  EXPECT_EQ(again.ReadString("B", "z", ""), "3");
}

TEST(MemIniStream, Utf16InputIsWrittenBackInTheAnsiCodePage) {
  // FF FE, then "[S]\r\nk=café\r\n" in UTF-16 LE.
  std::u16string text = u"[S]\r\nk=caf\u00E9\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    // Low byte first, to match the little-endian mark FF FE.
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  TMemoryStream stream(bytes);
  TMemIniStream ini(&stream);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "caf\xC3\xA9");
  ini.UpdateStream();
  // The encoding of the input is not remembered: the mark is gone and é is the single byte E9.
  EXPECT_EQ(Text(stream), "[S]\r\nk=caf\xE9\r\n\r\n");
  TMemoryStream utf8("\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9\r\n");
  TMemIniStream ini8(&utf8);
  // The mark has to be removed before parsing, or the first line would not begin with "[" and the
  // section would not be found.
  EXPECT_EQ(ini8.ReadString("S", "k", ""), "caf\xC3\xA9");
}

TEST(MemIniStream, Utf8WriteKeepsTextsOutsideTheCodePage) {
  TMemoryStream stream;
  TMemIniStream ini(&stream);
  ini.WriteString("S", "Folder", "/daten/監視/Überwachung");
  // Has to be set before UpdateStream. The ANSI code page has no place for the two Japanese
  // characters, so a plain rewrite would lose them.
  ini.SetWriteUtf8(true);
  ini.UpdateStream();
  EXPECT_EQ(Text(stream), "\xEF\xBB\xBF[S]\r\nFolder=/daten/監視/Überwachung\r\n\r\n");
  stream.SetPosition(0);
  TMemIniStream back(&stream);
  EXPECT_EQ(back.ReadString("S", "Folder", ""), "/daten/監視/Überwachung");
  // The default stays the ANSI code page without a mark.
  TMemIniStream ansi(&stream);
  // The setting belongs to the object and is not taken from the mark in the loaded stream, so a
  // file in UTF-8 needs it set again before each rewrite.
  EXPECT_FALSE(ansi.WriteUtf8());
  ansi.UpdateStream();
  // rfind with position 0 tests the beginning alone, so this says that the text doesn't start with
  // the mark.
  EXPECT_NE(Text(stream).rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST(MemIniStream, DuplicatesResolveToTheLast) {
  TMemoryStream stream("[S]\r\nk=1\r\nk=2\r\n[S]\r\nq=9\r\n");
  TMemIniStream ini(&stream);
  EXPECT_EQ(ini.ReadString("S", "q", ""), "9");  // the later section of the same name
  int first = 0;
  // A name finds the last section called S; the earlier one can be reached by its index.
  EXPECT_EQ(ini.SectionLines(first).Count(), 2);
  EXPECT_EQ(ini.ReadStringEx(0, "k", ""), "2");
  // Of two equal keys the last is both read and written, so k=1 stays as it was.
  ini.WriteStringEx(0, "k", "3");
  // Works by name and so hits the second S, which leaves section 0 alone.
  ini.DeleteKey("S", "q");
  EXPECT_EQ(ini.SectionLines(0).Strings(), (TStringList{"k=1", "k=3"}));
  // The index rules differ: writing to a section that isn't there throws, reading from one returns
  // the default.
  EXPECT_THROW(ini.WriteStringEx(5, "k", "x"), EListError);
  EXPECT_EQ(ini.ReadStringEx(-1, "k", "d"), "d");
}

TEST(MemIniStream, ReadSectionsGivesEverySectionWithItsOwnLines) {
  TMemoryStream stream("[A]\r\nx=1\r\ny=2\r\n[Empty]\r\n[A]\r\nz=3\r\n");
  TMemIniStream ini(&stream);
  // The old entry must vanish: ReadSections replaces the list instead of adding to it.
  TSectionList sections = {{"stale", nullptr}};
  ini.ReadSections(sections);
  struct Row {
    const char* name;
    TStringList lines;
  };
  // Sections with the same name stay separate and in file order, and an empty one is listed too.
  const Row expected[] = {{"A", {"x=1", "y=2"}}, {"Empty", {}}, {"A", {"z=3"}}};
  ASSERT_EQ(sections.size(), std::size(expected));
  for (size_t k = 0; k < sections.size(); ++k) {
    EXPECT_EQ(sections[k].Name, expected[k].name) << k;
    ASSERT_NE(sections[k].Lines, nullptr) << k;
    EXPECT_EQ(sections[k].Lines->Strings(), expected[k].lines) << k;
    // The entry carries the INI object's own list, not a copy.
    EXPECT_EQ(sections[k].Lines, &ini.SectionLines(static_cast<int>(k))) << k;
  }
  // A later write shows through the pointer fetched earlier. The lists belong to the INI object,
  // so the entries must not be used after it is gone.
  ini.WriteString("Empty", "w", "4");
  EXPECT_EQ(sections[1].Lines->Strings(), (TStringList{"w=4"}));
}

TEST(MemIniStream, EveryByteOfTheCodePageSurvivesLoadAndRewrite) {
  // A value with every byte but the three that end a line or the text, framed by printable
  // characters because blanks and control characters around a value are trimmed.
  std::string value = "<";
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') value += static_cast<char>(b);
  value += ">";
  // Already in the layout that UpdateStream produces, so an unchanged rewrite can be compared byte
  // for byte.
  const std::string text = "[S]\r\nk=" + value + "\r\n\r\n";
  TMemoryStream stream(text);
  TMemIniStream ini(&stream);
  const std::string read = ini.ReadString("S", "k", "");
  EXPECT_EQ(read.find("\xEF\xBF\xBD"), std::string::npos) << "no byte is read as unknown";
  EXPECT_NE(read.find("\xC2\x81"), std::string::npos) << "0x81 is the control character U+0081";
  ini.UpdateStream();
  // The value also contains "=", ";" and "[", which must have no special meaning inside it.
  EXPECT_EQ(Text(stream), text);
  // Written back through the INI object, the value keeps its bytes too.
  ini.WriteString("S", "copy", read);
  ini.UpdateStream();
  EXPECT_EQ(Text(stream), "[S]\r\nk=" + value + "\r\ncopy=" + value + "\r\n\r\n");
}

TEST(MemIniStream, CaseSensitivityAndRenames) {
  TMemoryStream stream("[Sec]\r\nKey=v\r\n");
  TMemIniStream ini(&stream);
  EXPECT_EQ(ini.ReadString("SEC", "key", "d"), "v");
  // Can be switched after loading and takes effect on the next lookup, in both directions.
  ini.SetCaseSensitive(true);
  EXPECT_EQ(ini.ReadString("SEC", "key", "d"), "d");
  EXPECT_EQ(ini.ReadString("Sec", "Key", "d"), "v");
  ini.SetCaseSensitive(false);
  // The old names are matched in any case, and the value stays with the renamed key.
  ini.ReplaceIdent("sec", "KEY", "Renamed");
  ini.ReplaceSectionName("sec", "New");
  EXPECT_EQ(ini.ReadString("new", "renamed", ""), "v");
  int empty = ini.CreateSection("Empty");
  // A section without lines has a valid index but doesn't count as existing. Use SectionExistsEx
  // to tell an empty section from an absent one.
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_EQ(ini.SectionExistsEx("Empty"), empty);
  EXPECT_EQ(ini.SectionExistsEx("Nothing"), -1);
}

TEST(MemIniStream, TypedValues) {
  TMemoryStream stream("[T]\r\nhex=0x1F\r\ndollar=$1F\r\ndec=31\r\nbad=31x\r\nbool=7\r\nword=yes\r\n"
                       "float=2.5\r\nnodate=hello\r\n");
  TMemIniStream ini(&stream);
  // Three spellings of one number: 1F is 1 * 16 + 15 = 31, with either prefix.
  for (const char* key : {"hex", "dollar", "dec"}) EXPECT_EQ(ini.ReadInteger("T", key, -1), 31) << key;
  // The whole value has to be a number; 31x gives the default and not 31.
  EXPECT_EQ(ini.ReadInteger("T", "bad", -1), -1);
  // A number other than 0 is true; a word such as "yes" is not understood.
  EXPECT_TRUE(ini.ReadBool("T", "bool", false));
  EXPECT_FALSE(ini.ReadBool("T", "word", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "float", 0), 2.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "missing", 1.25), 1.25);
  DateTime def = platform::EncodeDateTime(2000, 1, 1);
  // A missing key gives the default, unlike a value that is present but is no date.
  EXPECT_EQ(ini.ReadDate("T", "missing", def), def);
  DateTime read = ini.ReadDate("T", "nodate", def);
  EXPECT_EQ(read, std::floor(read));  // today at midnight, not the default
  EXPECT_NE(read, def);
  ini.WriteInteger("T", "neg", -5);
  ini.WriteBool("T", "b", true);
  ini.WriteFloat("T", "f", 0.1);
  DateTime when = platform::EncodeDateTime(2024, 2, 29, 13, 5, 9);
  ini.WriteDateTime("T", "when", when);
  ini.WriteDateTime("T", "midnight", platform::EncodeDateTime(2024, 2, 29));
  EXPECT_EQ(ini.ReadString("T", "neg", ""), "-5");
  EXPECT_EQ(ini.ReadString("T", "b", ""), "1");
  // Written in its short form, without the digits of the binary rounding error.
  EXPECT_EQ(ini.ReadString("T", "f", ""), "0.1");
  EXPECT_EQ(ini.ReadString("T", "when", ""), "2024-02-29 13:05:09");
  // The time part is left out at midnight, so a reader must accept both forms.
  EXPECT_EQ(ini.ReadString("T", "midnight", ""), "2024-02-29");
  // Dates are counted in days, so 1e-8 is less than a millisecond. It covers rounding but not a
  // lost second.
  EXPECT_NEAR(ini.ReadDateTime("T", "when", 0), when, 1e-8);
}

TEST(MemIniStream, BinaryValues) {
  // Without a stream the object starts empty and works in memory.
  TMemIniStream ini(nullptr);
  TMemoryStream source(std::string("\x0A\xFF", 2));
  ini.WriteBinaryStream("B", "v", source);
  EXPECT_EQ(source.Position(), 0);  // a memory stream is read in place
  // Two upper-case hex digits per byte; reading accepts lower case as well.
  EXPECT_EQ(ini.ReadString("B", "v", ""), "0AFF");
  ini.WriteString("B", "lower", "0aff");
  TMemoryStream target;
  // The result is the number of bytes decoded: four digits give 2.
  EXPECT_EQ(ini.ReadBinaryStream("B", "lower", target), 2);
  EXPECT_EQ(target.Bytes(), std::string("\x0A\xFF", 2));
  EXPECT_EQ(ini.ReadBinaryStream("B", "missing", target), 0);
  ini.UpdateStream();  // no stream: nothing happens
}

TEST(MemIniStream, GetStringsLayout) {
  TMemIniStream ini(nullptr);
  ini.WriteString("One", "a", "1");
  ini.WriteString("Two", "b", "2");
  // GetStrings adds behind what the list already holds, unlike ReadSections.
  TStringList lines = {"kept"};
  ini.GetStrings(lines);
  EXPECT_EQ(lines, (TStringList{"kept", "[One]", "a=1", "", "[Two]", "b=2", ""}));
}

TEST(SStringHash, ChainsAndLastAddedFirst) {
  TSStringHash hash(4);
  hash.Add("k", 1);
  // A second Add with the same key doesn't replace the first; it hides it.
  hash.Add("k", 2);
  EXPECT_EQ(hash.ValueOf("k"), 2);
  // Changes the newest entry alone. The older value 1 is untouched and comes back once Remove has
  // taken the newest away.
  EXPECT_TRUE(hash.Modify("k", 5));
  EXPECT_EQ(hash.ValueOf("k"), 5);
  hash.Remove("k");
  EXPECT_EQ(hash.ValueOf("k"), 1);
  EXPECT_FALSE(hash.Modify("none", 1));
  hash.Clear();
  // An absent key reads as -1, so a stored -1 could not be told from it.
  EXPECT_EQ(hash.ValueOf("k"), -1);
}

}  // namespace mem_ini_stream_test
}  // namespace foundation
