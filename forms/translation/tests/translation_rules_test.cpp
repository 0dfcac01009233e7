/*
 * Checks the editor's rules as plain functions, without opening a window: sort keys, the placement
 * file, status steps, save checks, row search, font fitting and the setup program's XML. Cases are
 * mostly held in tables, and a failure prints the input it came from. Tests that write files work
 * in a temporary folder of their own and delete it at the end, with samples copied in so that the
 * originals stay unchanged.
 */
#include "forms/translation/translation_rules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace translation_rules_test {

namespace fs = std::filesystem;
using namespace forms::translation;
using foundation::TLStatus;

// Reads the bytes unchanged, so whole files can be compared before and after a call; an unreadable
// file gives an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each call makes a new folder, which the caller has to remove. The returned pattern holds the
// real name, as mkdtemp fills it in place.
fs::path TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "hrvs_translation_rules_XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

TEST(TranslationRules, SortKeysOrderNumbersAndTexts) {
  struct Case {
    const char* text;
    const char* key;
  } keys[] = {
      {"Item 10", "Item 0010"}, {"Item 2", "Item 0002"}, {"10", "0010"},        {"12 - 345", "0345"},
      {"5 Items", "5 Items"},   {"Abc", "Abc"},          {"Zone 12345", "Zone 12345"}, {"", ""},
  };
  // In "12 - 345" the first and the last word are both numbers, so the key is the last one alone,
  // padded to 0345. "5 Items" ends in a word, so its number is not padded.
  for (const auto& c : keys) EXPECT_EQ(TranslationSortKey(c.text), c.key) << c.text;
  struct Order {
    const char* before;
    const char* after;
  } orders[] = {{"2", "10"}, {"Item 2", "Item 10"}, {"10000", "9999"}, {"apple", "Banana"}};
  // "10000" comes before "9999" because padding stops at four digits and the keys are then
  // compared character by character. Both directions are checked, as a sort needs a comparison
  // that agrees with itself.
  for (const auto& o : orders) {
    EXPECT_LT(CompareTranslationTexts(o.before, o.after), 0) << o.before << " < " << o.after;
    EXPECT_GT(CompareTranslationTexts(o.after, o.before), 0) << o.after << " > " << o.before;
  }
  EXPECT_EQ(CompareTranslationTexts("ABC", "abc"), 0);
}

TEST(TranslationRules, PlacementFileRules) {
  const fs::path dir = TempFolder();
  const std::string ini = (dir / "LanguageTranslation.ini").string();
  // No file, no section, or no usable folder: maximised.
  EXPECT_TRUE(ReadTranslationPlacement(ini, true).Maximized);
  std::ofstream(ini) << "[Other]\r\nKey=1\r\n";
  EXPECT_TRUE(ReadTranslationPlacement(ini, true).Maximized);
  struct Case {
    int state;
    bool maximized;
  } cases[] = {{2, true}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    // The file already holds the section [Other], so each write updates an existing file; the last
    // check of this test relies on that.
    ASSERT_TRUE(WriteTranslationPlacement(ini, 11, 22, 333, 444, c.state));
    const TTranslationPlacement p = ReadTranslationPlacement(ini, true);
    EXPECT_EQ(p.Maximized, c.maximized) << c.state;
    if (!c.maximized) {
      EXPECT_EQ(p.Left, 11);
      EXPECT_EQ(p.Top, 22);
      EXPECT_EQ(p.Width, 333);
      EXPECT_EQ(p.Height, 444);
    }
    // The file is valid at this point, so the answer shows that an unusable folder keeps it from
    // being used at all.
    EXPECT_TRUE(ReadTranslationPlacement(ini, false).Maximized);
  }
  EXPECT_NE(ReadAll(ini).find("[Other]"), std::string::npos) << "other sections stay";
  fs::remove_all(dir);
}

TEST(TranslationRules, StatusCyclesAndSaveChecks) {
  // The two steps differ only for lsNew, which a click turns into translated in one column and
  // leaves alone in the other.
  struct Cycle {
    TLStatus from, nextDefault, next;
  } cycles[] = {
      {TLStatus::lsNotTranslated, TLStatus::lsTranslated, TLStatus::lsTranslated},
      {TLStatus::lsTranslated, TLStatus::lsCorrectionNeeded, TLStatus::lsCorrectionNeeded},
      {TLStatus::lsCorrectionNeeded, TLStatus::lsError, TLStatus::lsError},
      {TLStatus::lsError, TLStatus::lsNotTranslated, TLStatus::lsNotTranslated},
      {TLStatus::lsNew, TLStatus::lsNew, TLStatus::lsTranslated},
      {TLStatus::lsDefaultTextChanged, TLStatus::lsDefaultTextChanged, TLStatus::lsDefaultTextChanged},
  };
  for (const auto& c : cycles) {
    EXPECT_EQ(NextDefaultStatus(c.from), c.nextDefault) << static_cast<int>(c.from);
    EXPECT_EQ(NextStatus(c.from), c.next) << static_cast<int>(c.from);
  }

  foundation::TLTranslatedList list;
  for (const char* key : {"C_A", "C_B", " C_ ", "C_A"}) {
    auto e = std::make_unique<foundation::TLTranslated>();
    e->SetNameID(key);
    // The third character of the key picks the text: only C_B gets an empty one, the others a
    // single blank. In " C_ " that character is the underscore.
    e->SetDefaultText(key[2] == 'B' ? "" : " ");
    list.Add(std::move(e));
  }
  EXPECT_EQ(FindDuplicateNameID(list), "C_A");
  EXPECT_FALSE(DroppedAtSave(list.Items(0)));  // blanks only: kept
  EXPECT_FALSE(ShownInTranslatorMode(list.Items(0)));
  EXPECT_TRUE(DroppedAtSave(list.Items(1)));  // no default text
  EXPECT_TRUE(DroppedAtSave(list.Items(2)));  // an unfinished "C_" key
  // Removes the second C_A, after which no ID is used twice.
  list.Delete(3);
  EXPECT_EQ(FindDuplicateNameID(list), "");

  foundation::TLanguageList languages;
  languages.Add("FRC_Halvion.lan", "Francais");
  languages.Add("Other.lan", "Deutsch");
  // "Deutsch" belongs to Other.lan, so it is taken for the French file but free for Other.lan
  // itself. These paths need not exist, since the comparison of the path texts decides when the
  // file system cannot.
  EXPECT_TRUE(LanguageNameAlreadyExists(languages, "/l/", "Deutsch", "/l/FRC_Halvion.lan"));
  EXPECT_FALSE(LanguageNameAlreadyExists(languages, "/l/", "Deutsch", "/l/Other.lan"));
  EXPECT_FALSE(LanguageNameAlreadyExists(languages, "/l/", "Francais", "/l/FRC_Halvion.lan"));
  EXPECT_FALSE(LanguageNameAlreadyExists(languages, "/l/", "Espanol", "/l/FRC_Halvion.lan"));
}

TEST(TranslationRules, RowSearchWrapsUntilTheStartRow) {
  const std::vector<int> hits = {1, 3};
  auto match = [&](int row) { return std::find(hits.begin(), hits.end(), row) != hits.end(); };
  struct Case {
    int from, stop;
    bool wrap;
    int found;
  } cases[] = {
      {0, 0, false, 1}, {2, 0, false, 3}, {4, 0, false, -1},  // from the first row, no wrap
      {4, 1, true, -1},                                       // wraps to row 0, stops at the start row 1
      {2, 1, true, 3},  {4, 3, true, 1},  {0, 0, true, 1},
  };
  // With 5 rows, from 4 and stop 3, the rows 4, 0 and 1 are tried and 1 is a hit. Equal start and
  // stop, as in the last case, still allow a full round.
  for (const auto& c : cases) EXPECT_EQ(FindRow(5, c.from, c.stop, c.wrap, match), c.found) << c.from << "/" << c.stop;
  // An empty list has to be answered before any remainder is taken, as the row count is the
  // divisor.
  EXPECT_EQ(FindRow(0, 0, 0, true, match), -1);
}

TEST(TranslationRules, CharsetTableAndFontFitting) {
  struct Case {
    uint16_t codePage;
    uint8_t charset;
  } cases[] = {{1252, 0},   {932, 128},  {949, 129},  {936, 134},  {950, 136},  {1253, 161}, {1254, 162},
               {1258, 163}, {1255, 177}, {1256, 178}, {1257, 186}, {1251, 204}, {874, 222},  {1250, 238},
               {437, 0}};
  // 437 is not in the table and falls back to 0, the value 1252 also has.
  for (const auto& c : cases) EXPECT_EQ(CharsetOfCodePage(c.codePage), c.charset) << c.codePage;
  EXPECT_EQ(CodePageEntries().size(), 14u);
  // The list is in ascending order, with seven code pages before 1252.
  EXPECT_EQ(CodePageIndex(1252), 7);

  // Offers: "Plain" only Western; "Arial" Western and Greek; "Cyr Unicode" and "Cyr" Cyrillic.
  auto offers = [](const std::string& font, uint8_t charset) {
    if (charset == 0) return font == "Plain" || font == "Arial";
    if (charset == 161) return font == "Arial";
    if (charset == 204) return font == "Cyr Unicode" || font == "Cyr" || font == "Zed";
    return false;
  };
  const std::vector<std::string> fonts = {"Arial", "Cyr Unicode", "Cyr", "Plain", "Zed"};
  EXPECT_EQ(FitFontToCharset(0, "Plain", true, fonts, 0, offers), "Plain");      // the current font offers it
  EXPECT_EQ(FitFontToCharset(161, "Plain", true, fonts, 0, offers), "Arial");    // Arial next
  EXPECT_EQ(FitFontToCharset(161, "Plain", false, fonts, 1, offers), "");        // a font choice never tries Arial
  EXPECT_EQ(FitFontToCharset(204, "Plain", true, fonts, 0, offers), "Cyr");      // "Unicode" fonts skipped
  EXPECT_EQ(FitFontToCharset(204, "Plain", false, fonts, 3, offers), "Zed");     // the scan starts at the chosen font
  EXPECT_EQ(FitFontToCharset(222, "Plain", true, fonts, 0, offers), "");

  const auto& languages = WindowsLanguages();
  EXPECT_TRUE(std::is_sorted(languages.begin(), languages.end(),
                             [](const auto& a, const auto& b) { return std::string(a.Name) < b.Name; }));
  // Every language offered needs an extension that the language manager can turn into a locale.
  for (const auto& l : languages) EXPECT_EQ(foundation::LocaleOfLanguageExt(l.Ext) != 0, true) << l.Ext;
}

TEST(TranslationRules, SetupXmlGetsMessagesAndRefusesADtd) {
  const fs::path dir = TempFolder();
  const fs::path data = fs::path(std::getenv("HRVS_TEST_DATA"));
  fs::copy_file(data / "setup_messages.xml", dir / "setup.xml");
  fs::copy_file(data / "setup_messages_dtd.xml", dir / "dtd.xml");
  foundation::TLTranslatedList list;
  struct Entry {
    const char* key;
    const char* text;
  } entries[] = {{"C_MSG_Welcome", "Bienvenue & <salut>"}, {"C_MSG_Finish", " \t "}, {"C_MSG_Missing", "x"},
                 {"C_Other", "not a message"}};
  for (const auto& e : entries) {
    auto entry = std::make_unique<foundation::TLTranslated>();
    entry->SetNameID(e.key);
    entry->SetText(e.text);
    list.Add(std::move(entry));
  }
  std::string error;
  // Only C_MSG_Welcome counts: C_MSG_Finish is blank, C_MSG_Missing finds no element, and C_Other
  // lacks the C_MSG_ part.
  EXPECT_EQ(UpdateSetupLanguageXml((dir / "setup.xml").string(), list, error), 1) << error;
  const std::string written = ReadAll(dir / "setup.xml");
  EXPECT_NE(written.find("<MSG_Welcome>Bienvenue &amp; &lt;salut&gt;</MSG_Welcome>"), std::string::npos) << written;
  EXPECT_NE(written.find("<MSG_Finish>Setup finished</MSG_Finish>"), std::string::npos) << "a blank text is skipped";
  EXPECT_NE(written.find("<Other>Unchanged</Other>"), std::string::npos);

  const std::string before = ReadAll(dir / "dtd.xml");
  // Emptied so that the text checked below comes from the refused file.
  error.clear();
  EXPECT_EQ(UpdateSetupLanguageXml((dir / "dtd.xml").string(), list, error), -1);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(dir / "dtd.xml"), before);
  fs::remove_all(dir);
}

}  // namespace translation_rules_test
