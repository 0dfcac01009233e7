/*
 * Exercises the start-up environment on real files: the "Data.cfg" GUID, the folder tree derived
 * from it, database settings, per-user files, the normal-exit flag and the administrator defaults.
 * Fixture tests work in their own temporary tree, usually creating "Data.cfg" first, then calling
 * Init, then checking what was stored in the global ApplicationEnvironment. That global outlives a
 * test, so the fixture frees it before deleting the tree. The last tests cover message boxes,
 * whose hook is also process-wide and has to be cleared after use.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "platform/guid.h"
#include "foundation/tests/test_util.h"

extern char** environ;

namespace foundation {
namespace application_environment_test {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the earlier state back at its end. Only the
// name's pointer is kept, so the name must outlive the object, as a string literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not stay
    // valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that did not exist before is removed rather than set to an empty string, since
  // getenv tells the two apart.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

using test_util::ReadFile;
using test_util::WriteFile;

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and root_ may take it only after the call succeeds.
    std::string pattern = (fs::temp_directory_path() / "hrvs_env_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    docs_ = root_ / "share";
    // Only a path at this point: the user's documents folder is not created here, so code that
    // writes below it has to make its parent folders.
    userDocs_ = root_ / "home" / "Documents";
    fs::create_directories(docs_);
  }
  void TearDown() override {
    FreeApplicationEnvironment();
    fs::remove_all(root_);
  }
  // The trailing slash matters, because the tests build expected paths by appending directly to
  // this text.
  std::string Docs() const { return docs_.string() + "/"; }
  std::string UserDocs() const { return userDocs_.string() + "/"; }
  // The program path is just text to derive folders from; no "bin" folder or executable is made
  // under root_.
  bool Init() { return InitApplicationPaths((root_ / "bin" / "hrvs7").string(), Docs(), UserDocs()); }

  fs::path root_, docs_, userDocs_;
};

TEST_F(EnvironmentTest, DataFileIsReadOnlyWhenItHoldsAValidGuid) {
  const std::string guid = "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    bool loads;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, false},
      {"no DIRECTORY section", "[OTHER]\r\nGUID=" + guid + "\r\n", false},
      {"no GUID key", "[DIRECTORY]\r\nPATH=x\r\n", false},
      {"empty GUID", "[DIRECTORY]\r\nGUID=\r\n", false},
      {"malformed GUID", "[DIRECTORY]\r\nGUID={0A1B2C3D-4E5F}\r\n", false},
      {"GUID without braces", "[DIRECTORY]\r\nGUID=0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\r\n", false},
      {"valid", "[DIRECTORY]\r\nGUID=" + guid + "\r\n", true},
      {"section and key in other case", "[directory]\r\nguid=" + guid + "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the previous case, without which "missing file" would depend on its place
    // in the table. Removing a file that is not there is no error for fs::remove.
    fs::remove(docs_ / "Data.cfg");
    if (c.content) WriteFile(docs_ / "Data.cfg", *c.content);
    TDataFile file(Docs());
    // Existence and validity are separate answers: a file with a malformed GUID exists, yet Load
    // returns false.
    EXPECT_EQ(file.FileDoesExist(), c.content.has_value());
    EXPECT_EQ(file.Load(), c.loads);
    if (c.loads) {
      EXPECT_EQ(file.GUIDStr(), guid);
    }
    // Init has to agree with Load, so a GUID the file class rejects also stops path initialisation
    // from reporting success.
    EXPECT_EQ(Init(), c.loads);
    if (c.loads) {
      EXPECT_EQ(ApplicationEnvironment.GUID, guid);
    }
  }
}

// A new TDataFile already holds a GUID before anything is on disk, and Save writes that one. A
// second object then has to load the same value.
TEST_F(EnvironmentTest, SaveWritesTheGuidThatLoadReadsBack) {
  TDataFile written(docs_.string());  // without a trailing delimiter
  EXPECT_EQ(written.FileName(), Docs() + "Data.cfg");
  EXPECT_FALSE(written.FileDoesExist());
  ASSERT_TRUE(written.Save());
  EXPECT_EQ(ReadFile(docs_ / "Data.cfg"), "[DIRECTORY]\r\nGUID=" + written.GUIDStr() + "\r\n\r\n");
  TDataFile read(Docs());
  ASSERT_TRUE(read.Load());
  EXPECT_EQ(read.GUID(), written.GUID());
  // The setter stores the text before it throws, so a caller that catches the exception finds the
  // rejected text in GUIDStr, not the earlier GUID.
  EXPECT_THROW(read.SetGUIDStr("not a guid"), EConvertError);
  EXPECT_EQ(read.GUIDStr(), "not a guid");
}

TEST_F(EnvironmentTest, FoldersFollowTheInstallationGuid) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  TDataFile file(Docs());
  ASSERT_TRUE(file.Load());
  const std::string g = file.GUIDStr();
  ASSERT_TRUE(Init());
  // A reference, not a copy, so the checks read the live global.
  const TNewStructure& env = ApplicationEnvironment;
  EXPECT_EQ(env.GUID, g);
  EXPECT_EQ(env.ApplicationFileName, (root_ / "bin" / "hrvs7").string());
  EXPECT_EQ(env.FolderExe, (root_ / "bin").string() + "/");
  EXPECT_EQ(env.FolderExeHelp, Docs() + "Help/");
  EXPECT_EQ(env.FolderExeDefData, Docs() + "DefData/");
  EXPECT_EQ(env.FolderDocGUIDData, Docs() + "Halvion Security Systems/HRVS-7/" + g + "/Data/");
  EXPECT_EQ(env.FolderUserDocGUIDIni, UserDocs() + "Halvion Security Systems/HRVS-7/" + g + "/Ini/");
  EXPECT_EQ(env.FolderUserHalvion, UserDocs() + "Halvion Security Systems/");
  EXPECT_EQ(env.FolderDocCommon, Docs() + "Halvion Security Systems/HRVS-7/Common/");
  EXPECT_EQ(env.FolderDocGUIDImages, Docs() + "Halvion Security Systems/HRVS-7/" + g + "/Images/");

  // Init only computes the names; the folders appear on disk with this call.
  ASSERT_TRUE(CreateApplicationStructure());
  for (const std::string* folder : {&env.FolderExeHelp, &env.FolderDocGUIDData, &env.FolderDocGUIDDBServer,
                                    &env.FolderDocGUIDIni, &env.FolderUserDocGUIDIni, &env.FolderDocGUIDDefData,
                                    &env.FolderDocCommon, &env.FolderDocGUIDImages})
    EXPECT_TRUE(fs::is_directory(*folder)) << *folder;
  EXPECT_FALSE(fs::exists(docs_ / "Ini")) << "the start-flags folder is made when the flags are written";
}

// Init returns false here but still leaves a well-formed GUID in the environment, so its result,
// not an empty GUID, tells a caller that the installation has no data file.
TEST_F(EnvironmentTest, WithoutDataFileAFreshGuidFillsTheFolders) {
  EXPECT_FALSE(Init());
  EXPECT_TRUE(platform::StringToGuid(ApplicationEnvironment.GUID).has_value());
}

// The folder name loses its trailing slash before the file is written, because a path ending in a
// slash cannot name a regular file. The images folder lies below that name, so it cannot come into
// being either.
TEST_F(EnvironmentTest, AFolderThatCannotBeMadeStopsTheStructure) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(Init());
  // A file where the GUID folder belongs.
  WriteFile(fs::path(ApplicationEnvironment.FolderDocGUID.substr(0, ApplicationEnvironment.FolderDocGUID.size() - 1)),
            "x");
  EXPECT_FALSE(CreateApplicationStructure());
  EXPECT_FALSE(fs::exists(ApplicationEnvironment.FolderDocGUIDImages));
}

TEST_F(EnvironmentTest, DatabaseSettingsWithThePasswordSetting) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(Init());
  ASSERT_TRUE(InitDatabaseCredentials());
  const TNewStructure& env = ApplicationEnvironment;
  EXPECT_EQ(env.AliasName, "{775BE354-DC43-7DCA-EB29-87612A4D739F}");
  EXPECT_EQ(env.AliasPath, env.FolderDocGUIDData);
  EXPECT_EQ(env.ServerName, "NexusDB");
  EXPECT_EQ(env.SessionUserName, "LocalUser");
  EXPECT_EQ(env.SessionPassword, "{7A1C9E02-5B3F-4D86-9E21-C0F4A8B6D713}");
  EXPECT_EQ(env.LocalAliasName, env.AliasName);
  EXPECT_EQ(env.LocalServerName, env.ServerName);

  // The section is appended so that the GUID stays in the file. The second InitDatabaseCredentials
  // call has to read the file again and let the value found there replace the built-in one.
  std::string data = ReadFile(docs_ / "Data.cfg");
  WriteFile(docs_ / "Data.cfg", data + "[DATABASE]\r\nSessionPassword=site secret\r\n");
  InitDatabaseCredentials();
  EXPECT_EQ(env.SessionPassword, "site secret");
}

// The user name goes into the file name in upper case, so "alice" and "Bob" give names ending in
// "_ALICE" and "_BOB".
TEST_F(EnvironmentTest, PerUserConfigurationFileIsMadeOncePerUser) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(Init());
  ASSERT_TRUE(CreateApplicationStructure());
  const TNewStructure& env = ApplicationEnvironment;
  std::string alice = CreateUserConfigFile("alice");
  EXPECT_EQ(alice, env.FolderDoc + env.GUID + "_ALICE.hvxrconfig");
  // Drops the trailing slash, because the expected lines below supply their own separator.
  std::string prefix = env.FolderUserDocuments.substr(0, env.FolderUserDocuments.size() - 1);
  EXPECT_EQ(ReadFile(alice), "[" + env.GUID + "]\r\nHALVION_PATH=" + prefix +
                                 "/Halvion Security Systems\r\nFOLDER_HVXRECEIVER=" + prefix +
                                 "/Halvion Security Systems/HRVS-7\r\nGUID_PATH=" + prefix +
                                 "/Halvion Security Systems/HRVS-7/" + env.GUID + "\r\n\r\n");
  // The marker text shows whether a second call rewrites the file: the call must return the same
  // path and leave an existing file's contents alone.
  WriteFile(alice, "[edited]\r\n");
  EXPECT_EQ(CreateUserConfigFile("alice"), alice);
  EXPECT_EQ(ReadFile(alice), "[edited]\r\n");
  std::string bob = CreateUserConfigFile("Bob");
  EXPECT_EQ(bob, env.FolderDoc + env.GUID + "_BOB.hvxrconfig");
  EXPECT_TRUE(fs::exists(bob));
}

// A missing file, a missing key and a flag written as false all read as false, so only an explicit
// true counts as a normal exit.
TEST_F(EnvironmentTest, NormalExitFlagLivesInTheWritableInstallationFolder) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(Init());
  EXPECT_EQ(StartFlagsFileName(), Docs() + "Ini/HalvionReceiver.hvxrconfig");
  EXPECT_FALSE(ReadNormalExitFlag());  // no file
  WriteNormalExitFlag(true);           // its folder is made
  EXPECT_TRUE(ReadNormalExitFlag());
  EXPECT_EQ(ReadFile(StartFlagsFileName()), "[Closing]\r\nNormalExit=1\r\n\r\n");
  WriteNormalExitFlag(false);
  EXPECT_FALSE(ReadNormalExitFlag());
  WriteFile(StartFlagsFileName(), "[Closing]\r\nOther=1\r\n");
  EXPECT_FALSE(ReadNormalExitFlag());  // no key
}

TEST_F(EnvironmentTest, UnwritableStartFlagsRaise) {
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(Init());
  // A folder (holding a file) where the flags file belongs cannot be replaced.
  fs::create_directories(fs::path(StartFlagsFileName()) / "inside");
  // Writing reports the failure by throwing, while reading the same unusable path just answers
  // false.
  EXPECT_THROW(WriteNormalExitFlag(true), Exception);
  EXPECT_FALSE(ReadNormalExitFlag());
}

TEST_F(EnvironmentTest, SmallLookups) {
  in_addr address{};
  std::string ip = GetLocalIPAddress();
  // inet_pton returns 1 only for a well-formed dotted IPv4 address, so an empty string or a host
  // name fails here.
  EXPECT_EQ(::inet_pton(AF_INET, ip.c_str(), &address), 1) << ip;
  std::string user = GetWindowsUserName();
  EXPECT_FALSE(user.empty());
  EXPECT_LE(user.size(), 252u);
}

TEST_F(EnvironmentTest, DataFileIsCreatedOnlyWhenMissing) {
  // Neither "new" nor "folder" exists yet, so the call has to make both levels before it writes
  // the file.
  ASSERT_TRUE(CreateDataCfgIfMissing((docs_ / "new" / "folder").string()));
  TDataFile first((docs_ / "new" / "folder").string());
  ASSERT_TRUE(first.Load());
  std::string before = ReadFile(docs_ / "new" / "folder" / "Data.cfg");
  ASSERT_TRUE(CreateDataCfgIfMissing((docs_ / "new" / "folder").string()));
  EXPECT_EQ(ReadFile(docs_ / "new" / "folder" / "Data.cfg"), before);

  // The installer's program, run as scripts/run runs it; what it prints on the terminal.
  const std::string tool = HRVS_CREATE_DATA_CFG;
  // Runs the tool through the shell and returns its standard output. The single quotes keep a path
  // with spaces in one piece. A failed popen is reported with EXPECT and an early return, since
  // ASSERT cannot be used in a lambda that returns a value.
  const auto runTool = [&](const fs::path& folder) {
    std::string printed;
    FILE* out = ::popen(("'" + tool + "' '" + folder.string() + "'").c_str(), "r");
    EXPECT_NE(out, nullptr);
    if (!out) return printed;
    char buffer[256];
    // fread adds no terminating zero, so the count n tells append how much of the buffer is valid;
    // a count of 0 ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, n);
    // pclose waits for the program and returns its wait status, which is 0 only when it exited
    // with code 0.
    EXPECT_EQ(::pclose(out), 0) << printed;
    return printed;
  };
  const fs::path target = docs_ / "by_tool";
  const std::string firstRun = runTool(target);
  TDataFile byTool(target.string());
  EXPECT_TRUE(byTool.Load());

  // The administrator's first name and password go in as an installer writes them, also into
  // a "Data.cfg" that lacks them; the file holds a password and is readable by its owner only.
  // The password is drawn for each installation and printed once, with where it is kept.
  const fs::path older = docs_ / "older";
  // An existing installation: it has a GUID and a database section but no administrator keys, and
  // group and others can read it. The tool has to add the keys, keep the rest and narrow the
  // permissions.
  fs::create_directories(older);
  WriteFile(older / "Data.cfg", "[DIRECTORY]\r\nGUID=" + byTool.GUIDStr() + "\r\n[DATABASE]\r\nSessionPassword=s\r\n");
  fs::permissions(older / "Data.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);
  const std::string olderRun = runTool(older);
  std::string passwords[2];
  int i = 0;
  // The order fixes the indexes used below: passwords[0] belongs to target and passwords[1] to
  // older.
  for (const auto& [folder, printed] : {std::pair{target, firstRun}, std::pair{older, olderRun}}) {
    std::string name, password;
    // Starts at the opposite of the expected answer, so the check fails if ReadAdminDefaults
    // leaves it untouched.
    bool drawn = false;
    EXPECT_TRUE(ReadAdminDefaults(folder.string(), name, password, &drawn)) << folder;
    EXPECT_EQ(name, "admin");
    EXPECT_EQ(password.size(), 10u);
    EXPECT_NE(password, kWellKnownAdminPassword);
    EXPECT_TRUE(drawn);
    EXPECT_NE(printed.find("password " + password + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find((folder / "Data.cfg").string()), std::string::npos) << printed;
    // The mask keeps the owner, group and other bits, and the comparison is exact: owner read and
    // write, with nothing further set.
    EXPECT_EQ(fs::status(folder / "Data.cfg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << folder;
    passwords[i++] = password;
  }
  EXPECT_NE(passwords[0], passwords[1]) << "each installation draws its own";
  // The second run finds the keys in place, so it prints nothing and still has to exit with 0,
  // which runTool checks.
  EXPECT_EQ(runTool(target), "") << "the password is printed once";
  TDataFile olderFile(older.string());
  ASSERT_TRUE(olderFile.Load());
  EXPECT_EQ(olderFile.GUIDStr(), byTool.GUIDStr()) << "the other keys are kept";
  // Keys the installer already set are never replaced; a password written by hand is not a drawn one.
  ASSERT_TRUE(WriteAdminDefaultsIfMissing(older.string(), "root", "0000"));
  std::string name, password;
  ASSERT_TRUE(ReadAdminDefaults(older.string(), name, password));
  EXPECT_EQ(name, "admin");
  EXPECT_EQ(password, passwords[1]);
  const fs::path byHand = docs_ / "by_hand";
  ASSERT_TRUE(CreateDataCfgIfMissing(byHand.string()));
  ASSERT_TRUE(WriteAdminDefaultsIfMissing(byHand.string(), "root", "0000"));
  // Set to true beforehand so that the false expected below must come from the call.
  bool drawn = true;
  ASSERT_TRUE(ReadAdminDefaults(byHand.string(), name, password, &drawn));
  EXPECT_FALSE(drawn);
  // Without the keys there is no administrator default.
  EXPECT_FALSE(ReadAdminDefaults((docs_ / "new" / "folder").string(), name, password));
  // The variable still held the password from the previous read, so the failing call must have
  // cleared it.
  EXPECT_EQ(password, "");
}

// In the "threadsafe" style GoogleTest starts the test program again for each exit check and runs
// this test from its beginning up to that statement. The child therefore gets a temporary tree of
// its own, and whatever the statement needs has to be set up inside the fixture or this body.
TEST_F(EnvironmentTest, StartUpStopsWithItsMessages) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The calls below pass only the program's path, so the two document folders reach them through
  // these variables.
  ScopedEnv data("HRVS_DATA_DIR", docs_.string());
  ScopedEnv docs("XDG_DOCUMENTS_DIR", userDocs_.string());
  // With no hook the message goes to standard error, which is where EXPECT_EXIT looks for its
  // text.
  SetAppMessageHook({});
  // No "Data.cfg": message 351 with the program's caption, exit status 1.
  EXPECT_EXIT(LoadApplicationPathsOrHalt((root_ / "bin" / "hrvs7").string()), ::testing::ExitedWithCode(1),
              "HRVS-7: A configuration file is missing or is corrupted. Please re-install application.");
  ASSERT_TRUE(CreateDataCfgIfMissing(docs_.string()));
  ASSERT_TRUE(InitApplicationPaths((root_ / "bin" / "hrvs7").string()));
  WriteFile(docs_ / "Help", "a file where the folder belongs");
  EXPECT_EXIT(CreateApplicationStructureOrHalt(), ::testing::ExitedWithCode(1),
              "HRVS-7: Failed to create application structure. Program will stop.");
}

TEST(AppMessage, RegisteredDialogOrStandardError) {
  std::vector<std::string> seen;
  // The hook refers to the local vector, so it has to be cleared before this test returns. Type
  // and button count are kept as text so that one vector comparison covers the whole call.
  SetAppMessageHook([&](const std::string& Msg, const std::string& Caption, TMsgDlgType type,
                        const std::vector<TMsgDlgBtn>& buttons, const std::vector<std::string>& captions) {
    seen = {Msg, Caption, std::to_string(static_cast<int>(type)), std::to_string(buttons.size()), captions.at(0)};
    return mrOk;
  });
  EXPECT_TRUE(HasAppMessageHook());
  EXPECT_EQ(AppMessageBox("text", "caption", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {"Ok"}), mrOk);
  EXPECT_EQ(seen, (std::vector<std::string>{"text", "caption", "1", "1", "Ok"}));
  SetAppMessageHook({});
  EXPECT_FALSE(HasAppMessageHook());
  ::testing::internal::CaptureStderr();
  // Without a hook nobody can answer, so the question is printed as "caption: text" and the result
  // is mrCancel, never an implied yes.
  EXPECT_EQ(AppMessageBox("Delete?", "HRVS-7", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
            mrCancel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "HRVS-7: Delete?\n");
}

TEST(AppMessage, ButtonTableCopyTextAndPlacement) {
  struct Row {
    TMsgDlgBtn kind;
    const char* caption;
    const char* name;
    int result;
  };
  const Row rows[] = {{TMsgDlgBtn::mbYes, "&Yes", "Yes", 6},        {TMsgDlgBtn::mbNo, "&No", "No", 7},
                      {TMsgDlgBtn::mbOK, "OK", "OK", 1},            {TMsgDlgBtn::mbCancel, "Cancel", "Cancel", 2},
                      {TMsgDlgBtn::mbAbort, "&Abort", "Abort", 3},  {TMsgDlgBtn::mbRetry, "&Retry", "Retry", 4},
                      {TMsgDlgBtn::mbIgnore, "&Ignore", "Ignore", 5}, {TMsgDlgBtn::mbAll, "&All", "All", 12}};
  for (const Row& row : rows) {
    EXPECT_STREQ(ButtonInfo(row.kind).DefaultCaption, row.caption);
    EXPECT_STREQ(ButtonInfo(row.kind).ComponentName, row.name);
    EXPECT_EQ(ButtonInfo(row.kind).Result, row.result);
  }
  // The copied text drops the ampersands that mark shortcut keys and puts three spaces after each
  // caption, the last one included. "&Yes" and "&No" therefore become "Yes   No   " between rules
  // of 27 dashes.
  const std::string sep(27, '-');
  EXPECT_EQ(ComposeMessageBoxText("C", "T", {"&Yes", "&No"}),
            sep + "\r\nC\r\n" + sep + "\r\nT\r\n" + sep + "\r\nYes   No   \r\n" + sep);

  struct Place {
    int ownerX, ownerY, ownerW, ownerH, boxW, boxH, left, top;
  };
  const Place places[] = {
      {100, 100, 400, 300, 200, 100, 200, 200},   // centred on the owner
      {700, 100, 300, 200, 200, 100, 600, 150},   // owner near the right edge: box touches it
      {-300, -200, 200, 100, 200, 100, 0, 0},     // off the top left: pinned at 0
      {100, 550, 200, 200, 200, 100, 100, 500},   // bottom edge
  };
  for (const Place& p : places) {
    // The box is centred on its owner, then kept within an 800 by 600 area. In the second row the
    // centred left is 700 + (300 - 200) / 2 = 750, but a box 200 wide fits only up to 800 - 200 =
    // 600. In the last row the top is 550 + 50 = 600, cut to 600 - 100 = 500.
    TBoxPosition got = PlaceBoxOnOwner(p.ownerX, p.ownerY, p.ownerW, p.ownerH, p.boxW, p.boxH, 800, 600);
    EXPECT_EQ(got.Left, p.left);
    EXPECT_EQ(got.Top, p.top);
  }
}

}  // namespace application_environment_test
}  // namespace foundation
