/*
 * Edits a small language through TLManager and checks what arrives in its view, in the file bytes
 * held in memory and on disk. The fixture writes a default and a translated file to a fresh
 * folder, loads both, and then LoadAllStrings joins them into TranslatedList. A setter on an entry
 * marks what changed, and SetChanged(true) passes that change to the held streams. The disk is
 * touched by the Save calls, which can rebuild a file from the view or store the held bytes.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/language_editing.h"
#include "foundation/language_files.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "platform/clock.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace language_editing_test {

namespace fs = std::filesystem;

using test_util::ReadFile;
using test_util::WriteFile;

// The lines of a section of INI bytes, in order.
std::vector<std::string> SectionLines(std::string_view bytes, const char* section) {
  // The INI object works on the stream, so the stream is declared first and outlives it. An absent
  // section gives an empty list, which a caller can't tell from a section without lines.
  TMemoryStream stream(bytes);
  TMemIniStream ini(&stream);
  int index = ini.SectionExistsEx(section);
  return index < 0 ? std::vector<std::string>{} : ini.SectionLines(index).Strings();
}

// Each test gets its own folder and its own manager, so edits and saves in one test don't reach
// another.
class LanguageEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hrvs_langedit_XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer it is given, so pattern has to be
    // writable and holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "consts");
    info_.LanguageName = "English";
    info_.UpdateDateTime = platform::EncodeDateTime(2024, 3, 5, 10, 30);
    // This value comes back as the version of C, whose own version line is cut below.
    info_.TranslationVersion = "2.0.0";
    // Keys A, B, C; B is new; only two versions are stored.
    std::string defaults = BuildDefaultLanguageFile(
        info_, {{"A", "Alpha", 1, "1.0"}, {"B", "Beta", 4, "1.1"}, {"C", "Gamma", 2, "1.2"}});
    // "C=1.2\r\n" is seven characters, so exactly one line goes and two versions remain for three
    // texts.
    size_t versions = defaults.find("C=1.2\r\n");
    defaults.erase(versions, 7);
    // Only B gets a description; A and C must then read as empty.
    defaults += "[<<Description Text>>]\r\nB=the second text\r\n";
    WriteFile(DefaultFile(), defaults);
    TLInformation german;
    german.LanguageName = "Deutsch";
    german.UpdateDateTime = info_.UpdateDateTime;
    // The order C, A and the absent B are deliberate: a join by position would give A the text
    // "Gamma-de". The stored statuses are 3 and 2 in file order, which lets the tests tell
    // position from key.
    WriteFile(TranslatedFile(), BuildTranslatedLanguageFile(german, {{"C", "Gamma-de", 3, ""}, {"A", "Alpha-de", 2, ""}}));
    // A default save writes TLConstant.h here, so the folder has to exist before a test saves.
    manager_.ConstFileFolder = (dir_ / "consts").string() + "/";
    ASSERT_TRUE(manager_.LoadDefaultLanguageFile(DefaultFile()));
    ASSERT_TRUE(manager_.LoadTranslatedLanguageFile(TranslatedFile()));
    manager_.LoadAllStrings();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string DefaultFile() const { return (dir_ / "ENU_Halvion.lan").string(); }
  std::string TranslatedFile() const { return (dir_ / "Deutsch.lan").string(); }
  // Returns a reference into the manager's list, so setters called on it edit the live view and
  // not a copy.
  TLTranslated& Entry(int k) { return manager_.TranslatedList.Items(k); }

  fs::path dir_;
  TLInformation info_;
  TLManager manager_;
};

TEST_F(LanguageEditingTest, ViewJoinsTextsByKeyAndStatusesByPosition) {
  ASSERT_EQ(manager_.TranslatedList.Count(), 3);
  // LastIndex is the highest index, one less than the count.
  EXPECT_EQ(manager_.TranslatedList.LastIndex, 2);
  struct Row {
    const char* key;
    const char* defaultText;
    TLStatus defaultStatus;
    const char* version;
    const char* text;
    TLStatus status;
    const char* description;
  };
  // B is stored with default status 4 and is expected as lsNotTranslated. It also has no
  // translation, and its translated status is lsNotTranslated even though the second stored status
  // is 2.
  const Row rows[] = {
      // A's translation, with the translated file's first status (3), not the one under A (2).
      {"A", "Alpha", TLStatus::lsTranslated, "1.0", "Alpha-de", TLStatus::lsError, ""},
      {"B", "Beta", TLStatus::lsNotTranslated, "1.1", "", TLStatus::lsNotTranslated, "the second text"},
      // C's position is past the two translated statuses; its version falls back.
      {"C", "Gamma", TLStatus::lsCorrectionNeeded, "2.0.0", "Gamma-de", TLStatus::lsNotTranslated, ""},
  };
  for (int k = 0; k < 3; ++k) {
    const Row& row = rows[k];
    TLTranslated& e = Entry(k);
    SCOPED_TRACE(row.key);
    EXPECT_EQ(e.NumberID, k);
    EXPECT_EQ(e.NameID(), row.key);
    EXPECT_EQ(e.DefaultText(), row.defaultText);
    EXPECT_EQ(e.DefaultStatus(), row.defaultStatus);
    EXPECT_EQ(e.Version(), row.version);
    EXPECT_EQ(e.Text(), row.text);
    EXPECT_EQ(e.Status(), row.status);
    EXPECT_EQ(e.Description(), row.description);
    // A set holding just licNone is the untouched state. Comparing whole sets catches a stray mark
    // of another kind, which a single Contains would miss.
    TLItemsChanged none;
    none.Include(TLItemChanged::licNone);
    EXPECT_EQ(e.FItemsChanged, none) << "filling marks nothing";
    EXPECT_FALSE(e.FLoading);
  }
}

TEST_F(LanguageEditingTest, DefaultSavesKeepTheFirstBackup) {
  // Read before the first edit, because later comparisons need the bytes as the fixture wrote
  // them.
  const std::string original = ReadFile(DefaultFile());
  const std::string backup = (dir_ / "ENU_Halvion.~lan").string();
  Entry(0).SetDefaultText("Alpha one");
  ASSERT_TRUE(manager_.SaveDefaultLanguage(true));
  EXPECT_EQ(ReadFile(backup), original);
  std::string first = ReadFile(DefaultFile());
  // Texts are stored as four hex digits per UTF-16 unit: 0041 is "A", 0020 the space, 006F "o".
  EXPECT_NE(first.find("A=0041006C0070006800610020006F006E0065\r\n"), std::string::npos);
  EXPECT_EQ(first.find("<<Description Text>>"), std::string::npos) << "a rewrite holds no descriptions";
  // The version that C took over as a fallback is now written out as its own line, so the
  // rewritten file has three versions where the loaded one had two.
  EXPECT_EQ(SectionLines(first, kDefaultVersionSection), (std::vector<std::string>{"A=1.0", "B=1.1", "C=2.0.0"}));
  // B was loaded with 4 and is saved as 0, the number of lsNotTranslated. An unmatched status is
  // therefore not preserved by a rewrite.
  EXPECT_EQ(SectionLines(first, kDefaultStatusSection), (std::vector<std::string>{"A=1", "B=0", "C=2"}));

  // A second save would overwrite the backup with "Alpha one" if it were made anew each time.
  Entry(1).SetDefaultText("Beta two");
  ASSERT_TRUE(manager_.SaveDefaultLanguage(true));
  EXPECT_EQ(ReadFile(backup), original) << "the older backup stays";
  EXPECT_NE(ReadFile(DefaultFile()).find("B=0042006500740061002000740077006F\r\n"), std::string::npos);

  // Without a rewrite the bytes held in memory are stored as they are.
  manager_.DefaultFileStream() = TMemoryStream("[<<Information>>]\r\nLanguage Name=Held\r\n");
  // A still has version "1.0" here, so nothing forces a rewrite and the edited view is ignored in
  // favour of the held bytes.
  ASSERT_TRUE(manager_.SaveDefaultLanguage(false));
  EXPECT_EQ(ReadFile(DefaultFile()), "[<<Information>>]\r\nLanguage Name=Held\r\n");
  EXPECT_EQ(ReadFile(backup), original);

  // A first entry without version forces the rewrite.
  Entry(0).SetVersion("");
  // The argument is false, yet the file is built from the view again: the version section is back,
  // and the empty version of A is filled with 2.0.0.
  ASSERT_TRUE(manager_.SaveDefaultLanguage(false));
  EXPECT_EQ(SectionLines(ReadFile(DefaultFile()), kDefaultVersionSection)[0], "A=2.0.0");

  // With no file at the old place the save returns false instead of creating one or throwing.
  fs::remove(DefaultFile());
  EXPECT_FALSE(manager_.SaveDefaultLanguage(true));
}

TEST_F(LanguageEditingTest, TrailingTextsWithoutEnglishWordingAreDropped) {
  // All three default texts are emptied and then the first is restored, so the empty ones form a
  // run at the end of the list.
  Entry(2).SetDefaultText("");
  Entry(1).SetDefaultText("");
  Entry(0).SetDefaultText("");
  manager_.TranslatedList.Items(0).SetDefaultText("Alpha");
  ASSERT_TRUE(manager_.SaveDefaultLanguage(true));
  // The view itself shrinks, not just the file. C goes although it still has the translation
  // "Gamma-de", so the default text alone decides.
  EXPECT_EQ(manager_.TranslatedList.Count(), 1);
  EXPECT_EQ(SectionLines(ReadFile(DefaultFile()), kTextSection), (std::vector<std::string>{"A=0041006C007000680061"}));
  // The constants source names every remaining text number.
  std::string consts = ReadFile(dir_ / "consts" / "TLConstant.h");
  // The constant's value is the text's number in the view, here 0 for the first entry.
  EXPECT_NE(consts.find("inline constexpr int A = 0;\r\n"), std::string::npos);
  EXPECT_EQ(consts.find(" B = "), std::string::npos);
}

TEST_F(LanguageEditingTest, RenamedKeyReachesBothFilesInPlace) {
  Entry(0).SetNameID("A_RENAMED");
  // The old key is kept because the lines in both held files still carry it and have to be found
  // by it.
  EXPECT_EQ(Entry(0).FOldNameID, "A");
  EXPECT_TRUE(Entry(0).FItemsChanged.Contains(TLItemChanged::licNameID));
  // Runs the manager's handler at once. Afterwards Changed() is false again and the handled mark
  // is gone.
  Entry(0).SetChanged(true);
  EXPECT_FALSE(Entry(0).Changed());
  EXPECT_FALSE(Entry(0).FItemsChanged.Contains(TLItemChanged::licNameID));
  std::vector<std::string> texts = SectionLines(manager_.DefaultFileStream().View(), kTextSection);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "A_RENAMED=0041006C007000680061");
  std::vector<std::string> translated = SectionLines(manager_.TranslatedFileStream().View(), kTextSection);
  ASSERT_EQ(translated.size(), 2u);
  // A is the second line of the translated file and stays there. The line is renamed where it
  // stands, with its text untouched.
  EXPECT_EQ(translated[1], "A_RENAMED=0041006C007000680061002D00640065");
  EXPECT_EQ(translated[0].substr(0, 2), "C=");
  // Files on disk change only with a save.
  EXPECT_EQ(ReadFile(DefaultFile()).find("A_RENAMED"), std::string::npos);
}

TEST_F(LanguageEditingTest, OneNotificationHandlesOneChange) {
  // Two marks are pending before the first notification. It handles the description and leaves the
  // text for the next one.
  Entry(2).SetDescription("third");
  Entry(2).SetText("Gamma neu");
  Entry(2).SetChanged(true);
  // B's line was there from the start, and C's new line is added behind it.
  EXPECT_EQ(SectionLines(manager_.DefaultFileStream().View(), kDescriptionSection),
            (std::vector<std::string>{"B=the second text", "C=third"}));
  EXPECT_TRUE(Entry(2).FItemsChanged.Contains(TLItemChanged::licText));
  Entry(2).SetChanged(true);
  EXPECT_FALSE(Entry(2).FItemsChanged.Contains(TLItemChanged::licText));
  // The notification leaves this mark standing, so a set mark does not prove that a notification
  // is still due.
  Entry(2).SetVersion("3.0");
  Entry(2).SetChanged(true);
  EXPECT_TRUE(Entry(2).FItemsChanged.Contains(TLItemChanged::licVersion)) << "versions are not handled";
}

TEST_F(LanguageEditingTest, TranslatedSaveNotifiesWithTheLanguageName) {
  std::vector<std::string> saved;
  manager_.OnSaveLanguage = [&](TLManager* sender, const std::string& name) {
    EXPECT_EQ(sender, &manager_);
    saved.push_back(name);
  };
  const std::string original = ReadFile(TranslatedFile());
  // B had no line in the translated file. The save has to add it between A and C, in view order
  // and not in the C, A order of the loaded file.
  Entry(1).SetText("Beta-de");
  Entry(1).SetStatus(TLStatus::lsTranslated);
  ASSERT_TRUE(manager_.SaveTranslatedLanguage(true));
  EXPECT_EQ(saved, (std::vector<std::string>{"Deutsch"}));
  EXPECT_EQ(ReadFile(dir_ / "Deutsch.~lan"), original);
  std::string written = ReadFile(TranslatedFile());
  // Statuses are written as the view holds them: A has the 3 it got by position, and C, which was
  // past the end, is written as 0.
  EXPECT_EQ(SectionLines(written, kStatusSection), (std::vector<std::string>{"A=3", "B=1", "C=0"}));
  EXPECT_EQ(SectionLines(written, kTextSection)[1], "B=0042006500740061002D00640065");
  // After a rewrite the held stream must equal the disk, or a later save without a rewrite would
  // bring old bytes back.
  EXPECT_EQ(manager_.TranslatedFileStream().View(), written);

  // Without a file name there is no target: the save returns false, and the unchanged count shows
  // that OnSaveLanguage was not called.
  manager_.TranslatedInfo.FileName.clear();
  EXPECT_FALSE(manager_.SaveTranslatedLanguage(true));
  EXPECT_EQ(saved.size(), 1u);
}

// Lowers the file-size limit of the process for a scope: a write past it fails as on a
// full disk, whoever runs the test (permissions do not bind the superuser).
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so other file writes within the scope are bound by it
  // too. Keep the scope to the call under test.
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit is lowered. The hard limit stays, so that a process without privileges
    // can raise the soft one again.
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  // Undone in reverse order: the limit goes back first, while SIGXFSZ is still ignored, so no
  // write can end the process in between.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(LanguageEditingTest, AFailedSaveLeavesTheOldFile) {
  const std::string original = ReadFile(DefaultFile());
  Entry(0).SetDefaultText("Alpha changed");
  {
    // Sixteen bytes are less than the file needs, so the write breaks off partway.
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_THROW(manager_.SaveDefaultLanguage(true), Exception);
  }
  // Intact old bytes mean that the new content is not written straight over the existing file.
  EXPECT_EQ(ReadFile(DefaultFile()), original);
  // The last step fails: a folder has taken the translated file's name.
  fs::remove(TranslatedFile());
  fs::create_directory(TranslatedFile());
  EXPECT_THROW(manager_.SaveTranslatedLanguage(true), Exception);
  EXPECT_TRUE(fs::is_directory(TranslatedFile()));
  // Neither failed save may leave its temporary file in the folder.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(LanguageEditingTest, ConstantsFolderMissingFailsAfterTheFileIsSaved) {
  manager_.ConstFileFolder = (dir_ / "no such folder").string();
  Entry(0).SetDefaultText("Alpha changed");
  EXPECT_THROW(manager_.SaveDefaultLanguage(true), Exception);
  // The digits spell " changed". They are in the file although the call threw, so an exception
  // here does not mean that nothing was saved.
  EXPECT_NE(ReadFile(DefaultFile()).find("0020006300680061006E006700650064"),
            std::string::npos);
}

TEST_F(LanguageEditingTest, StringFileBecomesConstFile) {
  // LanguageFolder is a global, so its value is put back at the end for the tests that follow.
  std::string saved = LanguageFolder;
  LanguageFolder = dir_.string() + "/";
  WriteFile(dir_ / "strings.lan", "[<<Information>>]\r\nLanguage Name=X\r\n[<<Translated Text>>]\r\nOk=004F\r\n\r\nNo=004E\r\n[<<STATUS>>]\r\nOk=1\r\n");
  // Takes a bare file name and works in LanguageFolder. Keys of the text and status sections get
  // the prefix, as in Ok=004F to C_Ok=004F, while the information lines and the blank line stay as
  // they are.
  manager_.ConvertStringFileToConstFile("strings.lan");
  EXPECT_EQ(ReadFile(dir_ / "C_strings.lan"),
            "[<<Information>>]\r\nLanguage Name=X\r\n[<<Translated Text>>]\r\nC_Ok=004F\r\n\r\nC_No=004E\r\n[<<STATUS>>]\r\nC_Ok=1\r\n");
  // A missing source is passed over without an exception and without an empty result file.
  manager_.ConvertStringFileToConstFile("missing.lan");
  EXPECT_FALSE(fs::exists(dir_ / "C_missing.lan"));
  LanguageFolder = saved;
}

TEST_F(LanguageEditingTest, ViewEndsWithClearAndDuplicatesReset) {
  Entry(0).IsDuplicated = true;
  Entry(2).IsDuplicated = true;
  manager_.ResetIsDuplicated();
  EXPECT_FALSE(Entry(0).IsDuplicated || Entry(2).IsDuplicated);
  // An edit to the copy can't reach the manager's held files, because the copy's entries have no
  // handler.
  TLTranslatedList copy;
  copy.Assign(manager_.TranslatedList);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Items(1).Description(), "the second text");
  EXPECT_FALSE(copy.Items(1).OnChanged) << "the handler is not copied";
  manager_.Clear();
  EXPECT_EQ(manager_.TranslatedList.Count(), 0);
}

TEST(LanguageEditingEntry, SettersMarkOnlyRealChanges) {
  // An entry without a manager, so marks and calls come from the entry's own code alone.
  TLTranslated entry;
  EXPECT_TRUE(entry.FItemsChanged.Contains(TLItemChanged::licNone));
  int calls = 0;
  entry.OnChanged = [&](TLTranslated&) { ++calls; };
  // The text is empty already; setting an equal value leaves no mark.
  entry.SetText("");
  EXPECT_FALSE(entry.FItemsChanged.Contains(TLItemChanged::licText));
  entry.SetDefaultStatus(TLStatus::lsTranslated);
  EXPECT_TRUE(entry.FItemsChanged.Contains(TLItemChanged::licStatus));
  // While FLoading is set, a setter marks nothing even for a new value. This is how a view can be
  // filled without looking edited.
  entry.FLoading = true;
  entry.SetDefaultText("x");
  EXPECT_FALSE(entry.FItemsChanged.Contains(TLItemChanged::licDefaultText));
  entry.FLoading = false;
  entry.SetChanged(false);
  // Neither the setters nor SetChanged(false) call the handler; SetChanged(true) does.
  EXPECT_EQ(calls, 0);
  entry.SetChanged(true);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(entry.Changed());
}

}  // namespace language_editing_test
}  // namespace foundation
