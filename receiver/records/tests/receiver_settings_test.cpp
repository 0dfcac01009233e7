/*
 * Checks how the receiver settings travel between memory, the ini file and the key file that
 * enciphers their secrets. The fixture builds a throwaway installation for each test, and the
 * objects it hands out read and write the settings file inside it. Most tests store with one
 * object and load with a fresh one, so a value can arrive only through the file. The application
 * paths, the environment variable and the file writer hook belong to the whole process, so two of
 * these tests cannot run at once in one process.
 */
#include "receiver/records/receiver_settings.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/application_environment.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"

namespace receiver {
namespace receiver_settings_test {

namespace fs = std::filesystem;

// Binary mode keeps line ends and the leading mark as they are, so results can be compared byte
// for byte. A file that cannot be opened gives an empty string and no failure.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Truncates an existing file in place, so its permission bits stay as they were. A failed open is
// not reported here.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
// Masks off the file type and keeps the permission bits: 0100600 becomes 0600. If stat fails, the
// zeroed struct gives 0 after the recorded failure.
unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}
// The key=value lines of the settings section.
std::map<std::string, std::string> Keys(const fs::path& path) {
  foundation::TMemoryStream stream(ReadFile(path));
  foundation::TMemIniStream ini(&stream);
  foundation::TStringList lines;
  ini.ReadSectionValues(kSettingsSection, lines);
  std::map<std::string, std::string> keys;
  for (const auto& line : lines) {
    // Splits at the first '=', so a value may itself contain more of them. A line without one
    // lands whole as both key and value, since npos + 1 wraps to 0. A repeated key keeps its last
    // value.
    size_t eq = line.find('=');
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

// A temporary installation: HRVS_DATA_DIR, "Data.cfg", the folder tree; the settings file
// in the installation's Ini folder.
class ReceiverSettingsTest : public ::testing::Test {
 protected:
  // The paths must be initialised before the folder tree is made and before the Ini folder's name
  // is read. The file names are appended without a separator, so that folder name is expected to
  // end in one.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hrvs_settings_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer, so the string must be writable and
    // holds the real folder name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "share");
    ::setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    ASSERT_TRUE(foundation::CreateDataCfgIfMissing((root_ / "share").string()));
    foundation::InitApplicationPaths((root_ / "bin" / "hrvs7").string(), (root_ / "share").string(),
                                     (root_ / "docs").string());
    ASSERT_TRUE(foundation::CreateApplicationStructure());
    ini_ = foundation::ApplicationEnvironment.FolderDocGUIDIni + kSettingsFileName;
    key_ = foundation::ApplicationEnvironment.FolderDocGUIDIni + kSettingsKeyFileName;
  }
  void TearDown() override {
    // The hook may hold a lambda that refers to a test's local variables. Clearing it here covers
    // a test that an ASSERT ended early, which would otherwise leave dangling references for the
    // next one.
    THVXReceiverSettings::SetFileWriterForTesting(nullptr);
    ::unsetenv("HRVS_DATA_DIR");
    fs::remove_all(root_);
  }
  // Each call gives an object with no memory of earlier ones; only the two files under the Ini
  // folder are shared between them.
  std::unique_ptr<THVXReceiverSettings> NewSettings() {
    auto s = std::make_unique<THVXReceiverSettings>();
    s->IniFileName = ini_;
    return s;
  }
  static bool AnyLineHolds(const THVXReceiverSettings& s, const std::string& text) {
    for (const auto& line : s.ErrorLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  fs::path root_;
  std::string ini_, key_;
};

// Every value differs from its default.
void SetEveryKey(THVXReceiverSettings& s) {
  s.AutoShowSettings = false;
  s.WANEnabled = false;
  s.GPRSEnabled = true;
  s.IPPort = 10500;
  s.GPRSCOMPort = 7;
  s.GPRSBaudRate = 115200;
  // An ASSERT in this helper returns from the helper alone. The calling test goes on with the
  // remaining keys at their defaults, and its comparison of all keys then fails too.
  ASSERT_TRUE(s.SetSIMCardPin("4711"));
  s.SignalStrength = 55;
  ASSERT_TRUE(s.SetIPRPassword("Receiver-Pass-12"));
  s.OutputCOMPort = 3;
  s.OutputBaudRate = 9600;
  s.OutputFormat = tdpSurGardMLR2DG;
  s.SetOutputReceiverID(42);
  s.OutputGroupLineNo = 4;
  s.OutputHeaderID = 10;
  s.OutputTrailerID = 13;
  s.OutputAckNack = true;
  s.WaitForACK = 5;
  s.TestMsgDelay = 60;
  s.OutputTestMessage = true;
  s.MonitoringAccountNo = "1234";
  s.GPRSMonitoringFrequency = 15;
  s.BufferEventsMaxCount = 1000;
  s.ShowCustomLogo = false;
  s.CustomLogoFileName = "/opt/logo.png";
  ASSERT_TRUE(s.SetBackupFilePassword("zip-key"));
  s.AccountBackupPrefix = "acc";
  // A half and a quarter are exact in binary, so the date survives the trip through text without a
  // rounding difference.
  s.LastAccountBackup = 45000.5;
  s.AccountBackupDir = "/var/backup/Überwachung";
  s.EventBackupPrefix = "ev";
  s.LastEventBackup = 45001.25;
  s.EventBackupDir = "/var/backup/監視";
  s.EventBackupInterval = 7;
  s.EventBackupIntervalTimeUnit = 3;
  s.EventBackupDeleteOldEvents = true;
  s.ManualAccountBackupDir = "/m/a";
  s.ManualAccountBackupPrefix = "ma";
  s.ManualEventBackupDir = "/m/e";
  s.ManualEventBackupPrefix = "me";
  s.ManualEventBackupDeleteOldEvents = true;
  s.OutputType = totIP;
  s.OutputIPUDP = true;
  s.OutputIPAddress = "10.0.0.9";
  s.OutputIPPort = 10010;
  s.LastConnectedUser = 3;
  s.LanguageName = "Deutsch";
  s.SiteName = "Zentrale Süd";
  s.MemLogEnabled = true;
  s.FileLogEnabled = true;
  s.Loglevel = 4;
  s.LogMaxDiskSize = 100;
  s.LogLifeTime = 10;
  s.FileInterval = 2;
  s.LogFileDir = "/var/log/hrvs";
  s.EventToFileEnabled = true;
  s.EventToFileFolder = "/var/events";
  s.EventToFileMaxSize = 2048;
  s.SetintEventToFileFrequency(Monthly);
  s.SMTPEnabled = true;
  s.SMTPJHost = "mail.example";
  s.SMTPUserName = "station";
  ASSERT_TRUE(s.SetSMTPPassword("mail-pw!"));
  s.SMTPPort = 587;
  s.SMTPUseSSL = false;
  s.SMTPEmailAddress = "station@example";
  s.SessionTimeOut = 30;
  s.CMSInputEnabled = true;
  s.CMSInputCOMPort = 2;
  s.CMSInputBaudRate = 19200;
  s.CMSInputIPPort = 15100;
  s.CMSInputType = totIP;
  // Contains a line break, which the plain text keys refuse. This key has to bring it back
  // unharmed.
  s.GPRSModemConfigString = "ATZ\r\n";
  // Flips the flag instead of setting it, so the entry differs from its default whichever way that
  // default stands.
  s.ReceiverEventList().GetItem(0)->SetReported(!s.ReceiverEventList().GetItem(0)->Reported());
  s.ReceiverEventList().GetItem(0)->SetReportCID("351");
  s.SMSEventRetryTimeout = 40;
  s.DisplayVideoThumbnail = false;
  s.AutoDowloadVideoFiles = false;
  s.VideoUseBuiltInPlayer = false;
  s.VideoDownloadLocation = "/video";
  s.VideoFolderMaxSizeinMB = 10;
  s.VideoFileLifetimeinDays = 3;
  s.VideoThumbnailSpeed = 2;
  s.ForcePartition = true;
  s.PartitionNo = 2;
  s.UseMACAddress = true;
  s.EnableProxyServer = true;
  s.ProxyServerPort = 8081;
  s.EnableFTPServer = true;
  s.FTPServerPort = 2121;
  s.SrvListeningAddress = "192.168.7.1";
  ASSERT_TRUE(s.SetPanelIPPassword("factory1"));
  ASSERT_TRUE(s.SetPanelIPPassword2("factory2"));
}

TEST_F(ReceiverSettingsTest, EveryKeyIsWrittenAndReadBack) {
  auto defaults = NewSettings();
  // The baseline for the comparison of keys below. It goes to the root folder, so it does not
  // count among the files of the Ini folder.
  ASSERT_EQ(defaults->WriteToInifile((root_ / "defaults.ini").string()), 0);
  auto s = NewSettings();
  SetEveryKey(*s);
  ASSERT_EQ(s->WriteToInifile(""), 0);

  // The file: UTF-8 with a mark, mode 0600, no temporary file left; the key file 0600.
  const std::string bytes = ReadFile(ini_);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("監視"), std::string::npos) << "a folder name outside any ANSI code page";
  EXPECT_EQ(ModeOf(ini_), 0600u);
  EXPECT_EQ(ModeOf(key_), 0600u);
  // Two entries are the settings file and the key file. A leftover temporary file would make
  // three.
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(fs::path(ini_).parent_path()), {})), 2u);

  // Every key differs from a default object's line, so none is skipped by write or read.
  auto written = Keys(ini_), plain = Keys(root_ / "defaults.ini");
  // The sum is 161. A new key changes it and also needs a line in SetEveryKey, or the loop below
  // finds it equal to the default.
  EXPECT_EQ(written.size(), 91u + 66u + 4u) << "the table, one key per definition, the panel passwords";
  for (const auto& [key, value] : written) {
    // SetEveryKey alters only the first event definition, so the other 65 lines equal the defaults
    // and are passed over. rfind with position 0 tests for a prefix.
    if (key.rfind("ReceiverEvent_", 0) == 0 && key != "ReceiverEvent_1") continue;
    EXPECT_NE(value, plain[key]) << key;
  }
  // The length counts the bytes of the password set above, not the digits of its enciphered form.
  EXPECT_EQ(written["IPRPasswordLength"], "16");
  EXPECT_EQ(written.count("BackupFilePasswordLength"), 0u) << "the archives' password has no length key";
  for (const char* secret : {"Receiver-Pass-12", "mail-pw!", "factory1", "factory2", "zip-key"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << "secrets are never in clear";
  // Four digits turn up by chance in a file of enciphered text: the PIN's own line is checked.
  EXPECT_EQ(written["SIMCardPin"].find("4711"), std::string::npos) << "secrets are never in clear";
  EXPECT_FALSE(written["SIMCardPin"].empty());

  // Read into a fresh object and written again: the same file.
  auto back = NewSettings();
  ASSERT_EQ(back->ReadFromIniFile(""), 0);
  EXPECT_TRUE(back->ErrorLines().empty());
  ASSERT_EQ(back->WriteToInifile((root_ / "again.ini").string()), 0);
  // The enciphered lines are part of this comparison, so a read followed by a write must reproduce
  // the same cipher text as well as the same secrets.
  EXPECT_EQ(Keys(root_ / "again.ini"), written);
  EXPECT_EQ(back->SIMCardPin(), "4711");
  EXPECT_EQ(back->IPRPassword(), "Receiver-Pass-12");
  EXPECT_EQ(back->SMTPPassword(), "mail-pw!");
  EXPECT_EQ(back->PanelIPPassword(), "factory1");
  EXPECT_EQ(back->PanelIPPassword2(), "factory2");
  EXPECT_EQ(back->BackupFilePassword(), "zip-key");
  EXPECT_EQ(back->EventBackupDir, "/var/backup/監視");
  EXPECT_EQ(back->SiteName, "Zentrale Süd");
  EXPECT_DOUBLE_EQ(back->LastAccountBackup, 45000.5);
  EXPECT_EQ(back->ReceiverEventList().GetItem(0)->ReportCID(), "351");
  // Loading definitions from a file must not leave the list looking as if a user had edited it.
  EXPECT_FALSE(back->ReceiverEventList().GetItemChanged());

  // UpdateCurrentLanguageName writes that one key, the same way.
  back->LanguageName = "Français";
  // Changed in memory only. A full write would carry it into the file, so finding the old name
  // there afterwards shows that a single key was replaced.
  back->SiteName = "not written";
  ASSERT_EQ(back->UpdateCurrentLanguageName(), 0);
  auto updated = Keys(ini_);
  EXPECT_EQ(updated["Language name"], "Français");
  EXPECT_EQ(updated["Site name"], "Zentrale Süd");
  EXPECT_EQ(ModeOf(ini_), 0600u);
}

// The file does hold an IPPort, but under another section. Getting 10001 and not 1 shows that keys
// are looked up in the settings section alone.
TEST_F(ReceiverSettingsTest, AFileWithoutTheSectionGivesTheDefaults) {
  WriteFile(ini_, "[Other]\r\nIPPort=1\r\n");
  auto s = NewSettings();
  ASSERT_EQ(s->ReadFromIniFile(""), 0);
  const auto& env = foundation::ApplicationEnvironment;
  EXPECT_TRUE(s->AutoShowSettings);
  EXPECT_EQ(s->IPPort, 10001);
  EXPECT_EQ(s->GPRSBaudRate, 57600);
  // A length of -1 stands for no length known, which is different from a secret of zero bytes.
  EXPECT_EQ(s->StoredSIMCardPin(), (THVXReceiverSettings::TStoredSecret{"", -1}));
  EXPECT_EQ(s->StoredSMTPPassword(), (THVXReceiverSettings::TStoredSecret{"", -1}));
  EXPECT_EQ(s->OutputReceiverID(), 1);
  EXPECT_EQ(s->MonitoringAccountNo, "0000");
  EXPECT_EQ(s->BufferEventsMaxCount, 50000);
  EXPECT_EQ(s->EventBackupInterval, 99);
  EXPECT_EQ(s->EventBackupIntervalTimeUnit, 2);
  EXPECT_EQ(s->OutputType, totSerial);
  EXPECT_EQ(s->OutputIPPort, 10000);
  EXPECT_EQ(s->LastConnectedUser, -1);
  EXPECT_EQ(s->LanguageName, "English");
  EXPECT_EQ(s->SiteName, "My Site");
  EXPECT_EQ(s->EventToFileFolder, env.FolderDocGUID + "Events");
  EXPECT_EQ(s->EventToFileMaxSize, 1024000);
  EXPECT_EQ(s->EventToFileFrequency, Daily);
  EXPECT_EQ(s->SMTPPort, 25);
  EXPECT_TRUE(s->SMTPUseSSL);
  EXPECT_EQ(s->SessionTimeOut, 60);
  EXPECT_EQ(s->CMSInputIPPort, 15000);
  EXPECT_EQ(s->GPRSModemConfigString,
            "ATE0\r\nATQ0\r\nATV1\r\nAT+CMEE=1\r\nAT+CPIN?\r\nAT+CMGF=1\r\nAT+CNMI=1,2,0,0,0\r\n"
            "AT+CSCS=\"IRA\"\r\nAT+CSMP=17,168,0,1\r\n");
  EXPECT_EQ(s->ReceiverEventList().Count(), 66);
  EXPECT_EQ(s->SMSEventRetryTimeout, 20);
  EXPECT_EQ(s->VideoDownloadLocation, env.FolderUserHalvion + "Video");
  EXPECT_EQ(s->VideoFolderMaxSizeinMB, 1000);
  EXPECT_EQ(s->VideoFileLifetimeinDays, 30);
  EXPECT_EQ(s->ProxyServerPort, 8080);
  EXPECT_EQ(s->FTPServerPort, 21);
  // The address depends on the machine, so it is compared with the same lookup and not with a
  // fixed text.
  EXPECT_EQ(s->SrvListeningAddress, foundation::GetLocalIPAddress());
  EXPECT_EQ(s->PanelIPPassword(), "");

  // No built-in receiver password: six random letters and digits, saved with the next
  // write, deciphered with its length 6, under a key file of this installation.
  const std::string password = s->IPRPassword();
  ASSERT_EQ(password.size(), 6u);
  for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
  EXPECT_EQ(s->StoredIPRPassword().Length, 6);
  // Six bytes are padded to one block of 16, and each byte is written as two hexadecimal digits,
  // which makes 32.
  EXPECT_EQ(s->StoredIPRPassword().Stored.size(), 32u);
  EXPECT_EQ(ModeOf(key_), 0600u);
  auto other = NewSettings();
  // This read has to come before the write below. The file still has no password at this point, so
  // the second object must draw its own; after the write, both would read the same one.
  ASSERT_EQ(other->ReadFromIniFile(""), 0);
  EXPECT_NE(other->IPRPassword(), password) << "each read of a file without one draws anew";
  ASSERT_EQ(s->WriteToInifile(""), 0);
  auto back = NewSettings();
  ASSERT_EQ(back->ReadFromIniFile(""), 0);
  EXPECT_EQ(back->IPRPassword(), password);

  // A missing file reads as empty; a folder is refused.
  auto fresh = NewSettings();
  EXPECT_EQ(fresh->ReadFromIniFile((root_ / "none.ini").string()), 0);
  // E_FAIL separates a path that exists but is no file from a path that is merely absent, which
  // counts as a success with defaults.
  EXPECT_EQ(fresh->ReadFromIniFile(root_.string()), netmsg::E_FAIL);
}

// Values that are legal to read but unusual: out of the setter's range, unknown, too wide for
// their field, or empty. None of them makes the read fail.
TEST_F(ReceiverSettingsTest, EdgeCasesOfTheValues) {
  WriteFile(ini_,
            "[HVXReceiverSettings]\r\nOutputReceiverID=150\r\nEvent directory creation period=7\r\n"
            "SIMCardPinLength=4\r\nSIMCardPin=ABC\r\nGPRSCOMPort=258\r\nIPRPassword=\r\n");
  auto s = NewSettings();
  // Set away from the default Daily before reading. If the unknown period 7 reset the field and
  // did not leave it alone, the check below would see Daily.
  s->SetintEventToFileFrequency(Weekly);
  ASSERT_EQ(s->ReadFromIniFile(""), 0);
  EXPECT_EQ(s->OutputReceiverID(), 150) << "read without the setter's limit";
  EXPECT_EQ(s->EventToFileFrequency, Weekly) << "an unknown period number changes nothing";
  // 258 is 0x102, so the low byte is 2.
  EXPECT_EQ(s->GPRSCOMPort, 2) << "a byte keeps the low 8 bits";
  EXPECT_EQ(s->SIMCardPin(), "") << "an odd number of digits";
  EXPECT_EQ(s->StoredIPRPassword().Stored, "") << "a key present but empty: nothing is generated";

  struct {
    int32_t value, stored;
  } ids[] = {{150, 150} /* equal to the current value: ignored */, {5, 5}, {150, 0}, {99, 99}, {-1, 0}, {100, 0}};
  // The rows depend on their order, as each starts from the value the last one stored. The first
  // 150 equals what the file gave and is ignored; after 5 has been stored, the same 150 is a
  // change, lies outside the range and becomes 0. The rows show 99 accepted and 100 turned into 0.
  for (const auto& c : ids) {
    s->SetOutputReceiverID(c.value);
    EXPECT_EQ(s->OutputReceiverID(), c.stored) << c.value;
  }

  TOutputDevice_Parameters out{};
  ASSERT_EQ(s->OutputDeviceParamsToStruct(out), 0);
  // The unary plus makes an int copy of a small record field, so a failure prints a number and not
  // a character.
  EXPECT_EQ(+out.Enabled, 1) << "the output is always enabled";

  // A modem text of 120 characters.
  std::string modem;
  // The letters change with their position, so lost or shifted characters would show in the
  // comparison, not just a wrong length.
  for (int k = 0; k < 120; ++k) modem += static_cast<char>('A' + k % 26);
  s->GPRSModemConfigString = modem;
  ASSERT_EQ(s->WriteToInifile(""), 0);
  auto back = NewSettings();
  ASSERT_EQ(back->ReadFromIniFile(""), 0);
  EXPECT_EQ(back->GPRSModemConfigString, modem);
}

// Puts one unreadable value per round in front of a good key. The read must still return 0, keep
// the old value, name the key in an error line and go on to the site name behind it.
TEST_F(ReceiverSettingsTest, BadInputKeepsWhatWasThere) {
  struct {
    const char* key;
    const char* value;
  } bad[] = {
      {"IPPort", "abc"},
      {"WANEnabled", "yes"},
      {"LastAccountBackup", "not a date"},
      {"GPRSModemConfigString", "ZZ00"},
      {"GPRSModemConfigString", "FFFFFF7F4100"},  // a count far beyond the bytes left
      {"ReceiverEvent_1", "54504630FF"},
      {"ReceiverEvent_4097", "0"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // The empty password key is there so that the read does not draw a random one, which keeps
    // each round to the one bad key.
    WriteFile(ini_, std::string("[HVXReceiverSettings]\r\nIPRPassword=\r\n") + c.key + "=" + c.value +
                        "\r\nSite name=Still read\r\n");
    auto s = NewSettings();
    // Neither 12345 nor 3.5 is a default, so the checks can tell a value that was kept from one
    // that was reset.
    s->IPPort = 12345;
    s->LastAccountBackup = 3.5;
    ASSERT_EQ(s->ReadFromIniFile(""), 0);
    EXPECT_EQ(s->IPPort, 12345);
    EXPECT_TRUE(s->WANEnabled);
    EXPECT_DOUBLE_EQ(s->LastAccountBackup, 3.5);
    EXPECT_EQ(s->GPRSModemConfigString, THVXReceiverSettings::GetDefaultModemConfigString());
    // A definition that cannot be read neither shortens the list nor adds an entry to it.
    EXPECT_EQ(s->ReceiverEventList().Count(), 66);
    EXPECT_EQ(s->ReceiverEventList().GetItem(0)->ReportCID(), THVXReceiverSettings().ReceiverEventList().GetItem(0)->ReportCID());
    EXPECT_EQ(s->SiteName, "Still read");
    EXPECT_TRUE(AnyLineHolds(*s, c.key)) << "an error line names the key";
  }
}

// A text with a line break would become extra lines in the ini file and could so set other keys.
// The write refuses the text and touches nothing.
TEST_F(ReceiverSettingsTest, ALineBreakInATextLeavesTheFileAsItWas) {
  auto s = NewSettings();
  ASSERT_EQ(s->WriteToInifile(""), 0);
  const std::string before = ReadFile(ini_);
  // Written raw, the first text would end its own line and add an IPRPassword line after it. The
  // third needs its explicit length of 3, because a plain literal would stop at the zero byte.
  for (const std::string& forged : {std::string("x\r\nIPRPassword=00"), std::string("x\nA=1"), std::string("x\0y", 3)}) {
    s->SiteName = forged;
    EXPECT_EQ(s->WriteToInifile(""), netmsg::E_FAIL);
    EXPECT_TRUE(AnyLineHolds(*s, "Site name"));
    EXPECT_EQ(ReadFile(ini_), before);
  }
  // The site name is made valid again, so the refusal below can come only from the language name.
  s->SiteName = "ok";
  s->LanguageName = "a\rb";
  EXPECT_EQ(s->UpdateCurrentLanguageName(), netmsg::E_FAIL);
  EXPECT_EQ(ReadFile(ini_), before);
}

// Plays a crash between writing the temporary file and renaming it. The settings file must keep
// its old bytes and remain readable.
TEST_F(ReceiverSettingsTest, AWriteStoppedAfterTheTemporaryFileLeavesTheOldFile) {
  auto s = NewSettings();
  s->SiteName = "old";
  ASSERT_EQ(s->WriteToInifile(""), 0);
  const std::string before = ReadFile(ini_);
  std::string temporary;
  // The lambda writes to the local variable temporary by reference, so it must be unhooked before
  // this test returns. The false it returns is what the settings object has to turn into E_FAIL.
  THVXReceiverSettings::SetFileWriterForTesting([&](const std::string& name, std::string_view bytes) {
    temporary = name + ".tmp-stopped";
    WriteFile(temporary, std::string(bytes));
    return false;  // stopped before the rename
  });
  s->SiteName = "new";
  EXPECT_EQ(s->WriteToInifile(""), netmsg::E_FAIL);
  THVXReceiverSettings::SetFileWriterForTesting(nullptr);
  EXPECT_EQ(ReadFile(ini_), before);
  auto back = NewSettings();
  ASSERT_EQ(back->ReadFromIniFile(""), 0);
  EXPECT_EQ(back->SiteName, "old");
  fs::remove(temporary);
}

// Without the leading mark, the lone byte E9 is taken as é, as in Windows-1252. The field then
// holds it as UTF-8, in two bytes.
TEST_F(ReceiverSettingsTest, AFileWithoutAMarkReadsInTheAnsiCodePage) {
  WriteFile(ini_, "[HVXReceiverSettings]\r\nSite name=Caf\xE9\r\n");
  auto s = NewSettings();
  ASSERT_EQ(s->ReadFromIniFile(""), 0);
  EXPECT_EQ(s->SiteName, "Café");
}

// A secret is padded to whole blocks of 16 bytes, enciphered and kept as hexadecimal digits with
// its byte length beside it. The length is what tells real trailing bytes from padding.
TEST_F(ReceiverSettingsTest, SecretsAreHeldEncipheredWithTheirByteLengths) {
  auto s = NewSettings();
  ASSERT_TRUE(s->SetSMTPPassword("abcdefgh"));
  EXPECT_EQ(s->StoredSMTPPassword().Stored.size(), 32u);
  EXPECT_EQ(s->StoredSMTPPassword().Length, 8);
  for (char c : s->StoredSMTPPassword().Stored) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F'));
  EXPECT_EQ(s->SMTPPassword(), "abcdefgh");
  const std::string key = ReadFile(key_);

  // The first text has eight letters, two of them taking two bytes, hence 10. The second is 1 + 3
  // + 1 bytes; its literal is split because the b would otherwise be read as another hexadecimal
  // digit. In the last, stripping by value would remove the real final byte, and only the length
  // of 2 saves it.
  struct {
    std::string secret;
    int32_t length;
  } cases[] = {
      {"Pässwörd", 10},                   // UTF-8 bytes are counted
      {"a\xEE\x80\x80" "b", 5},           // holds the padding byte: comes back whole
      {"0123456789abcdef", 16},           // exactly one block
      {"0123456789abcdef0", 17},
      {std::string("x\xEE"), 2},          // ends in the padding byte
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s->SetIPRPassword(c.secret));
    EXPECT_EQ(s->StoredIPRPassword().Length, c.length) << c.secret;
    EXPECT_EQ(s->IPRPassword(), c.secret);
  }
  // Each setter call must reuse the key already on disk. A new key would make the secrets stored
  // earlier unreadable.
  EXPECT_EQ(ReadFile(key_), key) << "the key is never regenerated";

  // Without a stored length only the trailing padding goes.
  std::string plain;
  std::string rawKey;
  ASSERT_TRUE(LoadSettingsKey(key_, false, rawKey));
  // With -1 the end has to be found from the padding itself. The EE here stands before the b, so
  // it is not trailing and stays.
  ASSERT_TRUE(DecipherSecret(rawKey, EncipherSecret(rawKey, "a\xEE" "b"), -1, plain));
  EXPECT_EQ(plain, "a\xEE" "b");

  // A copy deciphers with the stored lengths it copied.
  ASSERT_TRUE(s->SetIPRPassword("longer-than-six"));
  ASSERT_TRUE(s->SetSIMCardPin("12345678"));
  // The two texts are 15 and 8 bytes long. A copy that kept lengths of its own, say the 6 of a
  // generated password, would return them cut short.
  THVXReceiverSettings copy;
  copy.Assign(*s);
  EXPECT_EQ(copy.IPRPassword(), "longer-than-six");
  EXPECT_EQ(copy.SIMCardPin(), "12345678");
  EXPECT_EQ(copy.StoredSMTPPassword(), s->StoredSMTPPassword());

  // An empty text stores nothing and keeps the length.
  ASSERT_TRUE(s->SetSMTPPassword("  "));
  EXPECT_EQ(s->StoredSMTPPassword().Stored, "");
  EXPECT_EQ(s->StoredSMTPPassword().Length, 8);
  EXPECT_EQ(s->SMTPPassword(), "");
}

// This password has no length key, so its end is found from the padding after deciphering. The
// cases sit below, exactly at and just above the block size, where an error in that step would
// show.
TEST_F(ReceiverSettingsTest, TheBackupPasswordIsNeverInClearAndReadsBackWithoutALength) {
  const struct {
    const char* what;
    std::string password;
  } cases[] = {
      {"plain letters", "zip-key"},
      {"UTF-8 text", "Überwachung 監視"},
      {"exactly one block", "0123456789abcdef"},
      {"one byte past a block", "0123456789abcdef0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = NewSettings();
    ASSERT_TRUE(s->SetBackupFilePassword(c.password));
    ASSERT_EQ(s->WriteToInifile(""), 0);
    const std::string stored = Keys(ini_)["BackupFilePassword"];
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(ReadFile(ini_).find(c.password), std::string::npos) << "never in clear";
    // One block gives 32 digits, so 16 bytes fit in 32 and 17 bytes need 64.
    EXPECT_EQ(stored.size() % 32, 0u);
    // A fresh object, and one that held a longer password before reading.
    auto back = NewSettings();
    // If the longer password's length outlived the read, the new text would be cut or padded by
    // the wrong count.
    ASSERT_TRUE(back->SetBackupFilePassword("a much longer password than any of the cases"));
    ASSERT_EQ(back->ReadFromIniFile(""), 0);
    EXPECT_EQ(back->BackupFilePassword(), c.password);
    // Written again unchanged.
    ASSERT_EQ(back->WriteToInifile(""), 0);
    EXPECT_EQ(Keys(ini_)["BackupFilePassword"], stored);
    EXPECT_TRUE(back->ErrorLines().empty());
  }

  // A file of an older version kept it in clear: still the archives' password, and the next
  // write enciphers it.
  {
    auto s = NewSettings();
    ASSERT_EQ(s->WriteToInifile(""), 0);
  }
  std::string file = ReadFile(ini_);
  const std::string key = "\nBackupFilePassword=";
  // The search text starts with a line feed, so it matches only at the start of a line and not
  // inside a longer key name.
  const size_t at = file.find(key);
  ASSERT_NE(at, std::string::npos);
  // Inserting right after the '=' works because a default object writes this key with no value.
  // Any old digits would otherwise follow the clear text.
  file.insert(at + key.size(), "old zip key");
  WriteFile(ini_, file);
  auto old = NewSettings();
  ASSERT_EQ(old->ReadFromIniFile(""), 0);
  EXPECT_EQ(old->BackupFilePassword(), "old zip key");
  ASSERT_EQ(old->WriteToInifile(""), 0);
  EXPECT_EQ(ReadFile(ini_).find("old zip key"), std::string::npos);
  auto again = NewSettings();
  ASSERT_EQ(again->ReadFromIniFile(""), 0);
  EXPECT_EQ(again->BackupFilePassword(), "old zip key");
}

// Covers four ways to lose the key. Secrets then read as empty, the error lines must not contain
// them, and their stored forms must outlast a write, so that putting the right key back restores
// them. Only a key file that is absent may be replaced by a new one; a damaged one may still be
// repaired, so setters refuse to work with it.
TEST_F(ReceiverSettingsTest, AKeyFileThatCannotBeUsedNeverGivesOrLosesASecret) {
  auto s = NewSettings();
  ASSERT_TRUE(s->SetSMTPPassword("smtp-secret"));
  ASSERT_TRUE(s->SetIPRPassword("rx-secret"));
  ASSERT_EQ(s->WriteToInifile(""), 0);
  const auto stored = Keys(ini_);
  // Kept so that every round can put the right key back after spoiling it.
  const std::string goodKey = ReadFile(key_);

  struct {
    const char* what;
    std::function<void()> spoil;
    bool setterCreatesKey;
  } cases[] = {
      {"malformed", [&] { WriteFile(key_, "not a key"); }, false},
      {"short", [&] { WriteFile(key_, goodKey.substr(0, 30)); }, false},
      {"unreadable", [&] { WriteFile(key_, goodKey); ::chmod(key_.c_str(), 0); }, false},
      {"missing", [&] { fs::remove(key_); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (::geteuid() == 0 && std::string(c.what) == "unreadable") continue;  // root reads anything
    c.spoil();
    auto r = NewSettings();
    // An unusable key is no reason for the read to fail: the other settings still load, and the
    // trouble goes to the error lines.
    ASSERT_EQ(r->ReadFromIniFile(""), 0);
    EXPECT_EQ(r->SMTPPassword(), "");
    EXPECT_EQ(r->IPRPassword(), "");
    EXPECT_FALSE(r->ErrorLines().empty());
    for (const char* secret : {"smtp-secret", "rx-secret"}) EXPECT_FALSE(AnyLineHolds(*r, secret));
    // The stored forms are written back unchanged.
    ASSERT_EQ(r->WriteToInifile(""), 0);
    EXPECT_EQ(Keys(ini_)["SMTP password"], stored.at("SMTP password"));
    EXPECT_EQ(Keys(ini_)["IPRPassword"], stored.at("IPRPassword"));
    // The length has to survive along with the cipher text, or the restored key would give back a
    // secret with the wrong end.
    EXPECT_EQ(Keys(ini_)["SMTP password length"], stored.at("SMTP password length"));
    // A setter stores nothing, unless there was no key file at all.
    const auto before = r->StoredSIMCardPin();
    EXPECT_EQ(r->SetSIMCardPin("9999"), c.setterCreatesKey);
    if (c.setterCreatesKey) {
      EXPECT_EQ(r->SIMCardPin(), "9999");
      EXPECT_EQ(ModeOf(key_), 0600u);
    } else {
      // Both the stored text and its length must be untouched by the refused setter.
      EXPECT_EQ(r->StoredSIMCardPin(), before);
    }
    ::chmod(key_.c_str(), 0600);
    // The mode has to be reset first, as just above: at 0 an ordinary user could not open the
    // file, and WriteFile would not say so. After the missing case this also replaces the newly
    // made key, which does not fit the stored forms.
    WriteFile(key_, goodKey);
    WriteFile(ini_, ReadFile(ini_));  // keep the stored forms for the next case
  }
}

// Converts settings to the fixed-size channel records. Values wider than their field are cut down
// without an error, and fields not set here come from the defaults.
TEST_F(ReceiverSettingsTest, ChannelRecords) {
  auto s = NewSettings();
  s->SrvListeningAddress = "192.168.1.20";
  s->IPPort = 70000;  // low 16 bits
  TWAN_Parameters wan{};
  ASSERT_EQ(s->WANParamsToStruct(wan), 0);
  EXPECT_EQ(+wan.WANID, 0);
  EXPECT_EQ(std::vector<uint8_t>(wan.WANAddress, wan.WANAddress + 4), (std::vector<uint8_t>{192, 168, 1, 20}));
  // 70000 - 65536 leaves 4464.
  EXPECT_EQ(+wan.WANPort, 70000 & 0xFFFF);
  EXPECT_EQ(+wan.WANEnabled, 1);

  s->GPRSEnabled = true;
  s->GPRSCOMPort = 4;
  ASSERT_TRUE(s->SetSIMCardPin("12345678901234567890"));
  TGPRSModem_Parameters modem{};
  ASSERT_EQ(s->GPRSModemParamsToStruct(modem), 0);
  EXPECT_EQ(+modem.Enabled, 1);
  EXPECT_EQ(+modem.COMPort, 4);
  EXPECT_EQ(+modem.BaudRate, 57600);
  // Of the 20 digits the first 16 fit. The length is given explicitly because a full field has no
  // room for a terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(modem.SimcardPIN), 16), "1234567890123456");
  EXPECT_EQ(+modem.NetworkMonitoringFrequency, 30);
  EXPECT_EQ(+modem.Phone[0], 0);

  s->OutputType = totIP;
  s->OutputIPAddress = "10.1.2.3";
  s->OutputIPPort = 10002;
  s->OutputIPUDP = true;
  s->OutputFormat = tdpADEMCO685;
  s->SetOutputReceiverID(12);
  s->MonitoringAccountNo = "98765";
  s->PartitionNo = 3;
  TOutputDevice_Parameters out{};
  ASSERT_EQ(s->OutputDeviceParamsToStruct(out), 0);
  EXPECT_EQ(+out.OutputType, totIP);
  EXPECT_EQ(+out.IPParams.UDP, 1);
  EXPECT_EQ(+out.IPParams.IPPort, 10002);
  EXPECT_EQ(+out.IPParams.IPAddress[3], 3);
  EXPECT_EQ(+out.AutomationParams.ProtocolID, tdpADEMCO685);
  EXPECT_EQ(+out.AutomationParams.ReceiverNo, 12);
  EXPECT_EQ(+out.AutomationParams.LineNo, 1);
  // The account field holds four characters, so the fifth digit is dropped.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.AutomationParams.MonitoringAccountNo), 4), "9876");
  EXPECT_EQ(+out.AutomationParams.PartitionNo, 3);

  s->CMSInputEnabled = true;
  s->CMSInputType = totIP;
  TOutputDevice_Parameters cms{};
  ASSERT_EQ(s->CMSParamsToStruct(cms), 0);
  EXPECT_EQ(+cms.Enabled, 1);
  EXPECT_EQ(+cms.OutputType, totIP);
  // The input channel uses its own default port, not the 10002 given to the output above.
  EXPECT_EQ(+cms.IPParams.IPPort, 15000);
  // It listens on the receiver's own address.
  EXPECT_EQ(std::vector<uint8_t>(cms.IPParams.IPAddress, cms.IPParams.IPAddress + 4),
            (std::vector<uint8_t>{192, 168, 1, 20}));
  // The output's receiver number 12 must not leak into the input record.
  EXPECT_EQ(+cms.AutomationParams.ReceiverNo, 0);
}

#ifdef HRVS_INSTALL_RECEIVER_SETTINGS
// The installer's step gives a new installation the modules' factory passwords
// (enciphered) and its own receiver password; a second run changes neither.
TEST_F(ReceiverSettingsTest, TheInstallationStepWritesTheFactoryPasswords) {
  // Both files have to go, so that the first run meets an installation without settings and
  // without a key.
  fs::remove(ini_);
  fs::remove(key_);
  // Runs the real tool as a child process, which inherits HRVS_DATA_DIR from SetUp through
  // environ. The strings are local copies because argv needs writable characters. An ASSERT in
  // here leaves only the lambda, not the test.
  auto install = [&] {
    std::string tool = HRVS_INSTALL_RECEIVER_SETTINGS, folder = (root_ / "share").string();
    char* argv[] = {tool.data(), folder.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  install();
  EXPECT_EQ(ModeOf(ini_), 0600u);
  EXPECT_EQ(ModeOf(key_), 0600u);
  const std::string bytes = ReadFile(ini_);
  EXPECT_EQ(bytes.find("mirtole"), std::string::npos);
  auto s = NewSettings();
  ASSERT_EQ(s->ReadFromIniFile(""), 0);
  EXPECT_EQ(s->PanelIPPassword(), "mirtole");
  EXPECT_EQ(s->PanelIPPassword2(), "qelmo");
  const std::string password = s->IPRPassword();
  EXPECT_EQ(password.size(), 6u);

  ASSERT_TRUE(s->SetPanelIPPassword("changed"));
  ASSERT_EQ(s->WriteToInifile(""), 0);
  // One password was changed since the first run. Had the tool written its initial values again,
  // the change would be lost and the receiver password drawn anew.
  install();
  auto again = NewSettings();
  ASSERT_EQ(again->ReadFromIniFile(""), 0);
  EXPECT_EQ(again->PanelIPPassword(), "changed");
  EXPECT_EQ(again->IPRPassword(), password);
}
#endif

}  // namespace receiver_settings_test
}  // namespace receiver
