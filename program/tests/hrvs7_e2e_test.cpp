// HRVS7 end to end, started as scripts/run starts it (the installer's two steps, then the
// program) with no display and a data folder of its own: the automation software, a panel
// IP module and the central-station software meet it through their links; SIGTERM ends it.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/testing/driver_support.h"
#include "foundation/application_environment.h"
#include "netmsg/crypto_adapters.h"
#include "netmsg/pid002a_messages.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/operator_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/cms_client.h"
#include "tools/peers/ip_module_sim.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

uint16_t FreeUdpPort() {
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

class HRVS7EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hrvs7_e2e_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // As scripts/run, in a folder of its own: no home folder is touched.
    setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_ / "documents").c_str(), 1);
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    unsetenv("HVNET_ACCOUNT_KEY_FILE");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The installer prints the administrator's password drawn for this installation, once.
    FILE* installer = ::popen(HRVS_CREATE_DATA_CFG, "r");
    ASSERT_NE(installer, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, installer)) {
      const std::string text = line;
      const std::string::size_type at = text.find("with the password ");
      if (at != std::string::npos) adminPassword_ = text.substr(at + 18, text.find('\n', at) - at - 18);
    }
    ASSERT_EQ(::pclose(installer), 0);
    ASSERT_FALSE(adminPassword_.empty());
    ASSERT_EQ(std::system(HRVS_INSTALL_RECEIVER_SETTINGS), 0);
    ASSERT_TRUE(foundation::InitApplicationPaths(HRVS7_PROGRAM));
    settingsFile_ = foundation::ApplicationEnvironment.FolderDocGUIDIni + receiver::kSettingsFileName;
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(root_);
  }

  void Launch() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (root_ / "hrvs7.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Started from a folder of its own, which must stay empty: nothing is written relative to
    // the working folder.
    std::filesystem::create_directories(root_ / "working folder");
    posix_spawn_file_actions_addchdir_np(&actions, (root_ / "working folder").c_str());
    char* argv[] = {const_cast<char*>(HRVS7_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, HRVS7_PROGRAM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits for the program to end; its exit status, or -1 when it did not end in time.
  int WaitForExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  // Connects as the automation software and waits for two test messages. The receiver
  // restarts its output listener when a link drops, which may close a connection made in
  // that moment: the automation software then connects again, as a real one does.
  static bool ReceiveTestMessages(uint16_t port, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      peers::AutomationSim automation;
      if (!automation.ConnectTcp("127.0.0.1", port)) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (automation.WaitForMessages(2, left)) return true;
    }
    return false;
  }

  // Settings with the WAN listener on 127.0.0.1; the receiver password.
  std::string EnableWAN(uint16_t wanPort) {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = settingsFile_;
    EXPECT_EQ(settings.ReadFromIniFile(""), 0);
    settings.WANEnabled = true;
    settings.SrvListeningAddress = "127.0.0.1";
    settings.IPPort = wanPort;
    EXPECT_EQ(settings.WriteToInifile(""), 0);
    return settings.IPRPassword();
  }

  std::filesystem::path DatabaseFile() const {
    return std::filesystem::path(foundation::ApplicationEnvironment.FolderDocGUIDData) / receiver::kDatabaseFileName;
  }

  std::string Log() const {
    std::ifstream in(root_ / "hrvs7.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path root_;
  std::string settingsFile_;
  std::string adminPassword_;
  pid_t pid_ = -1;
};

TEST_F(HRVS7EndToEnd, RunsTheReceiverAndStopsOnSigterm) {
  const uint16_t wanPort = FreeUdpPort();
  const uint16_t outputPort = hvnet_test::FreeTcpPort();
  const uint16_t cmsPort = hvnet_test::FreeTcpPort();
  std::string password;
  {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = settingsFile_;
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.WANEnabled = true;
    settings.SrvListeningAddress = "127.0.0.1";
    settings.IPPort = wanPort;
    settings.OutputType = totIP;
    settings.OutputIPAddress = "127.0.0.1";
    settings.OutputIPPort = outputPort;
    settings.OutputFormat = tdpADEMCO685;
    settings.OutputTrailerID = peers::AutomationSimOptions{}.trailer;
    settings.OutputTestMessage = true;
    settings.TestMsgDelay = 1;
    settings.CMSInputEnabled = true;
    settings.CMSInputType = totIP;
    settings.CMSInputIPPort = cmsPort;
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    password = settings.IPRPassword();
    ASSERT_FALSE(password.empty());
  }
  // The driver sends its first test message 30 s after its start; here 1 s, then one each
  // second.
  setenv("HVNET_FIRST_OUTPUT_TEST_SECONDS", "1", 1);
  Launch();
  unsetenv("HVNET_FIRST_OUTPUT_TEST_SECONDS");

  // The automation software gets test messages, and again after it drops and reconnects.
  EXPECT_TRUE(ReceiveTestMessages(outputPort, 45s)) << Log();
  EXPECT_TRUE(ReceiveTestMessages(outputPort, 15s)) << "after a reconnection\n" << Log();

  // The simulated IP module registers with a profile of the database's built-in ones and
  // links.
  peers::IpModuleSimOptions options;
  options.password = password;
  options.profileId = 1;
  peers::IpModuleSim panel(options);
  std::string error;
  ASSERT_TRUE(panel.Open("127.0.0.1", wanPort, &error)) << error;
  ASSERT_TRUE(panel.Register(10s, &error)) << error << "\n" << Log();
  EXPECT_TRUE(panel.Link(10s, &error).has_value()) << error;

  // The central-station software connects to its input and stays connected.
  peers::CmsClient cms;
  bool cmsConnected = false;
  for (auto end = std::chrono::steady_clock::now() + 10s; !cmsConnected && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(50ms))
    cmsConnected = cms.ConnectTcp("127.0.0.1", cmsPort, &error);
  ASSERT_TRUE(cmsConnected) << error;
  EXPECT_FALSE(cms.WaitForClosed(500ms));
  // A headless installation: the administrator logs in there with the password its
  // installer printed.
  netmsg::TNXPID002A_LoginRequestMessage login;
  login.OperatorLoginName = "admin";
  login.SetData(peers::CmsClient::LoginProof(adminPassword_));
  ASSERT_TRUE(cms.Send(login));
  const auto loggedIn = cms.ReceiveNext<netmsg::TNXPID002A_LoginRequestReplyMessage>(10s);
  ASSERT_TRUE(loggedIn) << Log();
  EXPECT_GE(loggedIn->ResultCode, 0) << Log();  // a code below 0 refuses the login

  // SIGTERM: status 0 within 5 s, the normal-exit flag set.
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(5s), 0) << Log();
  EXPECT_TRUE(foundation::ReadNormalExitFlag());
  // Nothing of this installation lies in the user's data folder, nor in the working folder.
  EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "hvnet"));
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "working folder"));
  // The automatic accounts backup of the registration went to the installation's backup
  // folder, readable by the owner only.
  int archives = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    if (entry.is_regular_file() && entry.path().filename().string().find("HRVS7_Backup_Accounts_") != std::string::npos) {
      ++archives;
      EXPECT_NE(entry.path().string().find("/Backup/HRVS-7/Accounts/"), std::string::npos) << entry.path();
      EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << entry.path();
    }
  EXPECT_GE(archives, 1);
  // The registered account's panel IP password is enciphered in the database file.
  {
    receiver::TReceiverDatabase database;
    database.OpenAllTables(foundation::ApplicationEnvironment.FolderDocGUIDData,
                           foundation::ApplicationEnvironment.FolderDocGUIDDefData);
    EXPECT_EQ(database.Connection().QueryText("SELECT count(*) FROM accounts"), "1");
    EXPECT_EQ(database.Connection().QueryText(
                  "SELECT count(*) FROM accounts WHERE typeof(account_panelippassword) <> 'blob'"),
              "0");
  }
  // No secret in the log lines.
  EXPECT_EQ(Log().find(password), std::string::npos);
  EXPECT_EQ(Log().find(adminPassword_), std::string::npos);
}

TEST_F(HRVS7EndToEnd, AStartThatFailsEndsWithStatusOne) {
  // The settings file cannot be read: the receiver would store nothing.
  std::filesystem::remove(settingsFile_);
  std::filesystem::create_directories(settingsFile_);
  Launch();
  EXPECT_EQ(WaitForExit(10s), 1) << Log();
  EXPECT_FALSE(foundation::ReadNormalExitFlag());
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The installation's account key, as the driver would have made it, and an account key
// enciphered with it as the database keeps it.
constexpr const char* kInstallationKey = "K7Q2M9X4C1V8B5N3Z6L0P2R7T4Y9W1E5";

void WriteInstallationKey() {
  const std::string file = foundation::ApplicationEnvironment.FolderDocGUIDIni + "HVNETAccount.key";
  std::ofstream(file) << kInstallationKey;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

std::string EncipheredAccountKey(const std::string& plain) {
  auto adapter = netmsg::CreateCryptoAdapter(1);
  adapter->SetKey(std::string(kInstallationKey));
  netmsg::TNXMemoryStream data;
  data.Assign(std::vector<uint8_t>(plain.begin(), plain.end()));
  adapter->Encrypt(&data);
  return std::string(data.Bytes().begin(), data.Bytes().begin() + 32);
}

std::unique_ptr<receiver::THVXReceiverAccount> StoredAccount(int32_t id, const peers::IpModuleSimOptions& module,
                                                             const std::string& plainKey,
                                                             receiver::TAccountStatus status) {
  auto account = std::make_unique<receiver::THVXReceiverAccount>();
  account->SetAccountID(id);
  foundation::TMemoryStream mac(std::string(module.mac.begin(), module.mac.end()));
  account->SetAccountMACAddress(&mac);
  foundation::TMemoryStream number(std::string(module.accountNo.begin(), module.accountNo.end()));
  account->SetAccountNo(&number);
  foundation::TMemoryStream key(EncipheredAccountKey(plainKey));
  account->SetAccountKey(&key);
  account->AccountProfile = 1;
  account->SetAccountRegistrationType(tartIP);
  account->AccountStatus = status;
  return account;
}

// One link of a module that did not register: it speaks with the key it was given before.
std::optional<peers::IpModuleReply> LinkWithKey(peers::IpModuleSim& module, const std::string& key,
                                                std::chrono::milliseconds timeout, std::string* error) {
  const std::vector<uint8_t> bytes(key.begin(), key.end());
  return module.Exchange(module.BuildFrame(0, 0, module.LinkBody(), module.Options().selector, bytes), bytes,
                         timeout, error);
}

TEST_F(HRVS7EndToEnd, CreatesItsDatabaseOnAnEmptyDataFolderAndOpensItAfterARestart) {
  ASSERT_FALSE(std::filesystem::exists(DatabaseFile()));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "restart");
    Launch();
    // The write-ahead log's shared-memory file is there while the program holds the file
    // open; the stop signal is handled once the start has ended, so status 0 only for a
    // whole start. A clean close removes the log files.
    const std::filesystem::path shm = DatabaseFile().string() + "-shm";
    for (auto end = std::chrono::steady_clock::now() + 20s;
         !std::filesystem::exists(shm) && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(shm)) << Log();
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    ASSERT_EQ(WaitForExit(20s), 0) << Log();
    EXPECT_FALSE(std::filesystem::exists(shm));
  }
  receiver::TReceiverDatabase database;
  database.OpenAllTables(foundation::ApplicationEnvironment.FolderDocGUIDData,
                         foundation::ApplicationEnvironment.FolderDocGUIDDefData);
  EXPECT_TRUE(receiver::SchemaIsCurrent(database.Connection()));
  receiver::THVXReceiverProfileList profiles;
  database.LoadProfilesFromDB(profiles, {});
  ASSERT_EQ(profiles.Count(), 5);
  for (int i = 0; i < profiles.Count(); ++i) EXPECT_EQ(profiles.GetItem(i)->ProfileID(), i);

  // The first start made the administrator from the installer's keys of "Data.cfg", once;
  // its password is sealed in the file and opens with the installation key.
  EXPECT_EQ(database.Connection().QueryText("SELECT count(*) FROM users"), "1");
  EXPECT_EQ(database.Connection().QueryText("SELECT typeof(user_password) FROM users WHERE operator_id = 0"), "blob");
  receiver::TOperatorTable operators(database.Connection(), foundation::ApplicationEnvironment.FolderDocGUIDIni +
                                                               receiver::kSettingsKeyFileName);
  const std::optional<receiver::TOperatorRow> admin = operators.FindRow(0);
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->UserName, "admin");
  EXPECT_EQ(admin->Password, adminPassword_);
  EXPECT_EQ(admin->Group, receiver::ogAdmin);
}

TEST_F(HRVS7EndToEnd, ALoadedAccountsModuleLinksWithoutRegisteringAndARecycledOneIsNotKnown) {
  const uint16_t wanPort = FreeUdpPort();
  const std::string password = EnableWAN(wanPort);
  WriteInstallationKey();
  peers::IpModuleSimOptions loadedModule, recycledModule;
  loadedModule.password = recycledModule.password = password;
  recycledModule.mac[5] = 0x31;
  recycledModule.accountNo[3] = 0x79;
  const std::string loadedKey = "11223344556677889900112233445566";
  const std::string recycledKey = "66554433221100998877665544332211";
  {
    receiver::TReceiverDatabase database;
    database.OpenAllTables(foundation::ApplicationEnvironment.FolderDocGUIDData,
                           foundation::ApplicationEnvironment.FolderDocGUIDDefData);
    // The recycled account first: once the other one links, the loading has passed it.
    receiver::InsertAccountRow(database.Connection(),
                               *StoredAccount(7, recycledModule, recycledKey, receiver::tasDeleted));
    receiver::InsertAccountRow(database.Connection(),
                               *StoredAccount(8, loadedModule, loadedKey, receiver::tasActive));
  }
  Launch();

  peers::IpModuleSim loaded(loadedModule);
  std::string error;
  ASSERT_TRUE(loaded.Open("127.0.0.1", wanPort, &error)) << error;
  // Until the listener runs and the account is loaded nothing answers; the first answer may
  // hand over the time stamp (NAK) or the profile, then the link is ACKed.
  bool acked = false;
  for (auto end = std::chrono::steady_clock::now() + 40s; !acked && std::chrono::steady_clock::now() < end;) {
    const auto reply = LinkWithKey(loaded, loadedKey, 1s, &error);
    acked = reply && reply->subCommand == 1;
  }
  EXPECT_TRUE(acked) << error << "\n" << Log();

  peers::IpModuleSim recycled(recycledModule);
  ASSERT_TRUE(recycled.Open("127.0.0.1", wanPort, &error)) << error;
  EXPECT_FALSE(LinkWithKey(recycled, recycledKey, 2s, &error).has_value());

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(10s), 0) << Log();
  EXPECT_EQ(Log().find(loadedKey), std::string::npos);
}

// Links with the key the module holds until the receiver ACKs (the first answers may hand
// over the time stamp or the profile).
bool LinkAcked(peers::IpModuleSim& module, std::chrono::seconds limit, std::string* error) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    const auto reply = LinkWithKey(module, module.AccountKey(), 1s, error);
    if (reply && reply->subCommand == 1) return true;
  }
  return false;
}

TEST_F(HRVS7EndToEnd, ARegisteredModuleIsStoredAndLinksAfterARestartWithoutRegistering) {
  const uint16_t wanPort = FreeUdpPort();
  const std::string password = EnableWAN(wanPort);
  peers::IpModuleSimOptions options;
  options.password = password;
  options.profileId = 1;
  peers::IpModuleSim panel(options);
  std::string error;
  const auto row = [](const std::string& sql) {
    receiver::TReceiverDatabase database;
    database.OpenAllTables(foundation::ApplicationEnvironment.FolderDocGUIDData,
                           foundation::ApplicationEnvironment.FolderDocGUIDDefData);
    return database.Connection().QueryText(sql).value_or("");
  };
  const auto hex = [](const auto& bytes) {
    std::string text;
    char digits[3];
    for (uint8_t b : bytes) {
      std::snprintf(digits, sizeof digits, "%02X", b);
      text += digits;
    }
    return text;
  };

  Launch();
  ASSERT_TRUE(panel.Open("127.0.0.1", wanPort, &error)) << error;
  bool registered = false;
  for (auto end = std::chrono::steady_clock::now() + 40s; !registered && std::chrono::steady_clock::now() < end;)
    registered = panel.Register(2s, &error);
  ASSERT_TRUE(registered) << error << "\n" << Log();
  ASSERT_EQ(panel.AccountKey().size(), 32u);
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  ASSERT_EQ(WaitForExit(10s), 0) << Log();
  EXPECT_EQ(row("SELECT count(*) FROM accounts"), "1");
  EXPECT_EQ(row("SELECT hex(account_macaddress) FROM accounts"), hex(options.mac));
  EXPECT_EQ(row("SELECT hex(account_no) FROM accounts"), hex(options.accountNo));
  EXPECT_EQ(row("SELECT length(account_key) FROM accounts"), "32");

  // After a restart the module links with the key it was given, without registering, and
  // the poll is written to its row.
  Launch();
  EXPECT_TRUE(LinkAcked(panel, 40s, &error)) << error << "\n" << Log();
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  ASSERT_EQ(WaitForExit(10s), 0) << Log();
  EXPECT_EQ(row("SELECT count(*) FROM accounts"), "1");
  EXPECT_EQ(row("SELECT account_status FROM accounts"), std::to_string(receiver::tasActive));
  EXPECT_EQ(row("SELECT account_lastpollingtime > 0 FROM accounts"), "1");
  EXPECT_EQ(Log().find(panel.AccountKey()), std::string::npos);
}

TEST_F(HRVS7EndToEnd, ADatabaseFileThatIsNotADatabaseStopsTheStartAndStaysAsItWas) {
  std::filesystem::create_directories(DatabaseFile().parent_path());
  std::ofstream(DatabaseFile(), std::ios::binary) << std::string(4096, 'H');
  const std::string before = FileBytes(DatabaseFile());
  Launch();
  EXPECT_EQ(WaitForExit(20s), 1) << Log();
  // Without windows the message box is written to standard error.
  EXPECT_NE(Log().find(receiver::kDatabaseProblemText), std::string::npos) << Log();
  EXPECT_EQ(FileBytes(DatabaseFile()), before);
  EXPECT_FALSE(foundation::ReadNormalExitFlag());
}

}  // namespace
