/*
 * Follows language texts from their hex form in a file to the lookups TranslateConst, by number,
 * and TranslateNameID, by key. InitLanguageManager picks a default file from the locale and loads
 * it as the first language, and LoadTranslatedLanguageFile then switches to another. The manager,
 * the current font charset and the locale are global, and LC_ALL belongs to the process, so tests
 * set them up and clear them around their checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/language_files.h"
#include "foundation/language_fonts.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace language_test {

namespace fs = std::filesystem;

// HRVS_TEST_DATA names the data folder. Without it the path is relative, so the tests must then
// run from the folder that contains foundation.
std::string DataFile(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return std::string(dir ? dir : "foundation/tests/data") + "/language/" + name;
}

using test_util::ReadFile;

class LanguageFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep folders apart when several tests or runs go on at
    // once.
    dir_ = fs::temp_directory_path() / ("hrvs_lang_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The global manager is freed here so that a language loaded by one test doesn't answer
    // lookups in the next.
    FreeLanguageManager();
    fs::remove_all(dir_);
  }
  // Each test chooses which files the folder holds, since both the default choice and the list of
  // languages depend on them.
  void Copy(const std::string& name) { fs::copy_file(DataFile(name), dir_ / name); }
  // The closing slash is needed because the tests append file names directly.
  std::string Folder() const { return dir_.string() + "/"; }
  fs::path dir_;
};

TEST(LanguageText, DecodingAndEncoding) {
  EXPECT_EQ(DecodeLanguageText("004F006B", false), "Ok");
  EXPECT_EQ(DecodeLanguageText("004f006b", false), "Ok");
  // The flag selects the digits per character: with true, 4F and 6B are two characters; with
  // false, 4F6B is one.
  EXPECT_EQ(DecodeLanguageText("4F6B", true), "Ok");
  EXPECT_EQ(DecodeLanguageText("4F6B", false), "\xE4\xBD\xAB");  // the one character U+4F6B
  // The last group has three of its four digits and is dropped.
  EXPECT_EQ(DecodeLanguageText("004F006", false), "O");
  EXPECT_EQ(DecodeLanguageText("00", false), "");
  EXPECT_EQ(DecodeLanguageText("", false), "");
  // After 004F comes ZZ00, which is no hex number, and then 6B, which is too short; neither gives
  // a character.
  EXPECT_EQ(DecodeLanguageText("004FZZ006B", false), "O");
  // Groups of two: "4g" counts as 40 and gives "@", 00 gives nothing, 41 gives "A", and the single
  // 0 at the end is dropped.
  EXPECT_EQ(DecodeLanguageText("4g00410", true), "@A");
  EXPECT_EQ(EncodeLanguageText("Ok"), "004F006B");
  EXPECT_EQ(EncodeLanguageText(""), "");
  // Chinese and Hebrew survive whatever the code page.
  std::string mixed = "\xE4\xB8\xAD\xE6\x96\x87 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x94\x94";
  // The last character lies outside the basic plane, so it needs a surrogate pair and thus two
  // groups of four digits.
  EXPECT_EQ(DecodeLanguageText(EncodeLanguageText(mixed), false), mixed);
}

TEST(LanguageFiles, DefaultFileIsWrittenByteExact) {
  TLInformation info;
  info.LanguageName = "English";
  info.CompanyName = "Halvion Security Systems";
  info.FileBuild = 12;
  info.UpdateDateTime = platform::EncodeDateTime(2024, 3, 5, 10, 30);
  // The entries cover a status of 4, an empty text and a non-ASCII character. The test data file
  // has to change together with them.
  std::vector<TLanguageFileEntry> entries = {
      {"C_Ok", "Ok", 1, "1.0.0"},
      {"C_Cancel", "Cancel", 4, "1.0.0"},
      {"C_Empty", "", 0, "1.0.0"},
      {"C_Cafe", "Caf\xC3\xA9", 1, "1.1.0"},
  };
  EXPECT_EQ(BuildDefaultLanguageFile(info, entries), ReadFile(DataFile("ENU_Halvion.lan")));
  std::string translated = BuildTranslatedLanguageFile(info, entries);
  EXPECT_NE(translated.find("[<<STATUS>>]\r\nC_Ok=1\r\n"), std::string::npos);
  // The translated form has its own section names; the word DEFAULT must not occur anywhere in it.
  EXPECT_EQ(translated.find("DEFAULT"), std::string::npos);
}

TEST(LanguageFiles, ReadBackWhatWasWritten) {
  TMemoryStream stream(ReadFile(DataFile("ENU_Halvion.lan")));
  TMemIniStream ini(&stream);
  TLInformation info;
  // The information is read first because ReadLanguageTexts takes it as an argument.
  ASSERT_TRUE(ReadLanguageInformation(ini, info));
  EXPECT_EQ(info.LanguageName, "English");
  EXPECT_EQ(info.FileBuild, 12u);
  EXPECT_EQ(platform::DecodeDateTime(info.UpdateDateTime).day, 5);
  TLWideStringList texts;
  ReadLanguageTexts(ini, info, texts);
  ASSERT_EQ(texts.Count(), 4);
  EXPECT_EQ(texts.Items(3).Text, "Caf\xC3\xA9");
  TIntegerList statuses;
  ReadLanguageIntegers(ini, kDefaultStatusSection, statuses);
  // The integers come back as stored: the 4 is kept here and not turned into a status.
  EXPECT_EQ(statuses.Values(), (std::vector<int32_t>{1, 4, 0, 1}));
}

TEST(TranslateConst, WithoutLanguagesTheCallersTextComes) {
  // Starts without a manager, whatever ran before, so the first lookups test the case where none
  // exists.
  FreeLanguageManager();
  EXPECT_EQ(TranslateConst(33, "Ok"), "Ok");
  EXPECT_EQ(TranslateNameID("C_Ok", "Ok"), "Ok");
  // A folder that doesn't exist is no error at start-up; lookups go on returning the caller's
  // text.
  InitLanguageManager("/nonexistent/hrvs/Languages/");
  EXPECT_EQ(TranslateConst(33, "Ok"), "Ok");
  EXPECT_EQ(TranslateConst(0, "Ok"), "Ok");
  FreeLanguageManager();
}

TEST_F(LanguageFolderTest, StartUpLoadsTheDefaultFileAsFirstLanguage) {
  Copy("ENU_Halvion.lan");
  Copy("Deutsch.lan");
  Copy("NoInfo.lan");
  // Must be set before InitLanguageManager, which chooses the default file by the locale.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  InitLanguageManager(Folder());
  unsetenv("LC_ALL");
  ASSERT_TRUE(LanguageManager);
  EXPECT_EQ(DefaultLanguageFile, Folder() + "ENU_Halvion.lan");
  EXPECT_EQ(LanguageManager->StringCount(), 4u);
  // Numbers count from 0 in file order, so 1 is C_Cancel.
  EXPECT_EQ(TranslateConst(1, "x"), "Cancel");
  EXPECT_EQ(TranslateConst(2, "Empty default"), "Empty default");  // an empty value
  // With four texts the last number is 3, so 4 is the first one out of range.
  EXPECT_EQ(TranslateConst(4, "Beyond"), "Beyond");
  EXPECT_EQ(LanguageManager->VersionList().back(), "1.1.0");
  // Listed: the files with an information section.
  EXPECT_EQ(LanguageManager->SupportedLanguageList.Count(), 2);
  // Looked up by the language name and not by the file name. The answer has no folder, and an
  // unknown name gives an empty string.
  EXPECT_EQ(LanguageManager->SupportedLanguageList.GetLanguageFileName("Deutsch \xC3\x84"), "Deutsch.lan");
  EXPECT_EQ(LanguageManager->SupportedLanguageList.GetLanguageFileName("Not a language"), "");

  // Switching language: texts by position, statuses by position whatever their keys.
  ASSERT_TRUE(LanguageManager->LoadTranslatedLanguageFile(Folder() + "Deutsch.lan"));
  EXPECT_EQ(TranslateConst(0, "Ok"), "Ok!");
  EXPECT_EQ(TranslateConst(1, "Cancel"), "Abbrechen");
  EXPECT_EQ(TranslateConst(3, "Cafe"), "\xE4\xB8\xAD\xE6\x96\x87");
  // The file holds just two statuses although text 3 exists, so the status list can be shorter
  // than the texts and needs its own bounds check.
  EXPECT_EQ(LanguageManager->StatusList().Values(), (std::vector<int32_t>{1, 0}));
  // Switching the language also updates these two globals.
  EXPECT_EQ(CurrentFontCharset, 0x86);
  EXPECT_EQ(CurrentLocaleID, 0x0407u);
  EXPECT_EQ(TranslateNameID("C_Cancel", ""), "Abbrechen");
  // A text given by the caller wins even though the key has a translation; the empty text one line
  // up lets the lookup through.
  EXPECT_EQ(TranslateNameID("C_Cancel", "Cancel"), "Cancel");

  // A file without an information section keeps the previous language.
  EXPECT_FALSE(LanguageManager->LoadTranslatedLanguageFile(Folder() + "NoInfo.lan"));
  // The failed load must not have cleared or replaced the texts loaded before it.
  EXPECT_EQ(TranslateConst(1, "Cancel"), "Abbrechen");
  EXPECT_FALSE(LanguageManager->LoadTranslatedLanguageFile(Folder() + "Missing.lan"));
  // A folder with no language file keeps the list.
  LanguageManager->FillSupportedLanguages("/nonexistent/");
  EXPECT_EQ(LanguageManager->SupportedLanguageList.Count(), 2);
}

TEST_F(LanguageFolderTest, OldTextFormAndChineseDefault) {
  Copy("ENU_Halvion.lan");
  Copy("Old.lan");
  // The content is German; the choice of the default file goes by the name Chinese.lan alone.
  fs::copy_file(DataFile("Deutsch.lan"), dir_ / "Chinese.lan");
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 2052);
  InitLanguageManager(Folder());
  unsetenv("LC_ALL");
  EXPECT_EQ(DefaultLanguageFile, Folder() + "Chinese.lan");
  ASSERT_TRUE(LanguageManager->LoadTranslatedLanguageFile(Folder() + "Old.lan"));
  // The file loaded at start-up has "Ok!" as its first text, so a plain "Ok" shows that Old.lan
  // has replaced it.
  EXPECT_EQ(TranslateConst(0, "x"), "Ok");
  EXPECT_EQ(TranslateConst(1, "x"), "@A");
}

TEST(LanguageIds, LocalesAndAbbreviations) {
  // The rows cover the parts of a locale name: the codeset after the dot and the modifier after @
  // are ignored, a bare "zh" counts as 2052, and both "C" and "POSIX" give 1033. The three Chinese
  // ids share one default file and the others get the English one.
  struct Case {
    const char* locale;
    uint16_t id;
    const char* file;
  } cases[] = {{"zh_TW.UTF-8", 1028, "Chinese.lan"}, {"zh_HK", 3076, "Chinese.lan"}, {"zh", 2052, "Chinese.lan"},
               {"de_DE.UTF-8", 1031, "ENU_Halvion.lan"}, {"POSIX", 1033, "ENU_Halvion.lan"},
               {"C", 1033, "ENU_Halvion.lan"}, {"pt_BR@euro", 1046, "ENU_Halvion.lan"}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    // The id follows LC_ALL on each pass, so it can't be kept from the first call.
    EXPECT_EQ(GetSystemDefaultLangID(), c.id) << c.locale;
    EXPECT_EQ(DefaultLanguageFileNameFor(GetSystemDefaultLangID()), c.file) << c.locale;
  }
  unsetenv("LC_ALL");
  // The same number that the locales zh and zh_CN give.
  EXPECT_EQ(LocaleOfLanguageExt("CHS"), 2052u);
  EXPECT_EQ(LocaleOfLanguageExt("HEB"), 1037u);
}

TEST(LanguageFonts, PickingAndConversions) {
  std::vector<std::string> both = {"Arial Unicode MS", "microsoft yahei"};
  EXPECT_EQ(PickLanguageFontName(1, both), "Arial");
  // Installed names are compared without regard to case, and the result has the usual spelling,
  // not the one in the list.
  EXPECT_EQ(PickLanguageFontName(134, both), "Microsoft YaHei");
  EXPECT_EQ(PickLanguageFontName(1, {}), "Arial Unicode MS");
  // With no fonts installed a name still comes back, so callers needn't handle an empty one.
  EXPECT_EQ(PickLanguageFontName(136, {}), "Arial Unicode MS");
  EXPECT_EQ(AnsiToWideString(AnsiString("\xF9"), 1255), "\xD7\xA9");  // Hebrew shin
  EXPECT_EQ(AnsiToWideString(AnsiString(), 1255), "");
  // The code page argument is not used: the result is in the ANSI code page.
  EXPECT_EQ(WideToAnsiString("\xD7\xA9\xD7\x9C", 1255), AnsiString("??"));
  std::vector<std::string> fonts;
  ListInstalledFonts(&fonts);  // whatever is installed; must not fail
  // A null list is accepted.
  ListInstalledFonts(nullptr);
  // The length is given because the bytes contain zeros, at which a plain literal would end. Data
  // too short for a font gives no names and no exception.
  EXPECT_TRUE(FontFamilyNames(std::string("\0\1\0\0\0\xFF", 6)).empty());
  EXPECT_TRUE(FontFamilyNames("ttcf\0\0\0\0\xFF\xFF\xFF\xFF").empty());
}

}  // namespace language_test
}  // namespace foundation
