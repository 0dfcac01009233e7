// The account registry and the account operations behind the exports: lookups and their
// byte rules, the queries that hand accounts to the host with their keys enciphered by the
// installation's account key, insertion of the host's records, removal and updates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/security_profiles.h"
#include "driver/tests/reporting_fixture.h"
#include "netmsg/crypto_adapters.h"

namespace account_registry_test {

using hvnet_test::ReportingFixture;

TNXIPRAccount* NewAccount(int32_t id, std::vector<uint8_t> mac, TAccountRegistrationType type = tartIP) {
  auto* account = new TNXIPRAccount;
  account->fAccountId = id;
  account->fMACAddress = std::move(mac);
  account->fRegistrationType = type;
  return account;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AccountList, LookupsAndByteRules) {
  TNXIPRAccountList list;
  const std::vector<uint8_t> mac1{1, 1, 1, 1, 1, 1}, mac2{2, 2, 2, 2, 2, 2};
  list.Add(NewAccount(5, mac1, tartIP));
  list.Add(NewAccount(9, mac1, tartSMS));
  list.Add(NewAccount(7, mac2, tartIP));
  list.GetItem(0)->SetAccountNo({0x12, 0x34, 0x56, 0x78});
  list.GetItem(0)->fPanelSerialNo = {1, 2, 3, 4};
  list.GetItem(2)->SetAccountNo({0x12, 0x34, 0x56, 0x78});
  list.GetItem(2)->fPanelSerialNo = {9, 9, 9, 9};

  EXPECT_EQ(list.GetTNXIPRAccount(9)->fRegistrationType, tartSMS);
  EXPECT_EQ(list.GetTNXIPRAccount(mac1, tartSMS)->fAccountId, 9);
  EXPECT_EQ(list.GetTNXIPRAccount(mac1)->fAccountId, 5);
  EXPECT_EQ(list.GetTNXIPRAccount(mac2, tartSMS), nullptr);
  EXPECT_EQ(list.GetTNXIPRAccountEx(2)->fAccountId, 7);
  EXPECT_EQ(list.GetTNXIPRAccountEx(3), nullptr);
  EXPECT_EQ(list.GetTNXIPRAccountEx(-1), nullptr);
  EXPECT_EQ(list.GetMaxAccountID(), 9);

  const std::vector<uint8_t> number{0x12, 0x34, 0x56, 0x78};
  // The SMS account holds no account number: it matches every number.
  EXPECT_EQ(list.GetTNXIPRAccount(std::vector<uint8_t>{0, 0, 0, 1}, std::vector<uint8_t>{0, 0, 0, 0}, tartSMS)
                ->fAccountId,
            9);
  EXPECT_EQ(list.GetTNXIPRAccount(number, std::vector<uint8_t>{9, 9, 9, 9}, tartIP)->fAccountId, 7);
  // Accounts with this number and another serial: account 7 (the SMS account has no serial
  // stored, which matches every serial).
  EXPECT_EQ(list.CompareAccountBySerial(number, std::vector<uint8_t>{1, 2, 3, 4}), 1);
  // With this number and another MAC: account 7 (numbers match) ... and not the SMS account,
  // whose MAC is mac1.
  EXPECT_EQ(list.CompareAccountByMAC(number, mac1), 1);
  TNXIPRAccount* duplicate = nullptr;
  EXPECT_EQ(list.GetDuplicateAccountByMAC(number, mac1, duplicate), HVNET_S_OK);
  EXPECT_EQ(duplicate->fAccountId, 7);
  EXPECT_EQ(list.GetDuplicateAccountBySerial(number, std::vector<uint8_t>{9, 9, 9, 9}, duplicate), HVNET_S_OK);
  EXPECT_EQ(duplicate->fAccountId, 5);
  EXPECT_EQ(list.GetDuplicateAccountByMAC(std::vector<uint8_t>{0, 0, 0, 0}, mac1, duplicate),
            HVNET_E_FAIL);

  // Status of all accounts of one number (both IP accounts hold it).
  list.GetItem(0)->fMonitoringStatus = kMonitoringLost;
  EXPECT_FALSE(list.CompareAllAccountStatus(list.GetItem(0), kMonitoringLost));
  list.GetItem(2)->fMonitoringStatus = kMonitoringLost;
  EXPECT_TRUE(list.CompareAllAccountStatus(list.GetItem(0), kMonitoringLost));
  EXPECT_TRUE(list.CompareAllAccountStatus(nullptr, kMonitoringAlive));

  // Profile changes reach the accounts of the profile only.
  list.GetItem(0)->fAccountProfile = 3;
  list.InitAccountsUpdateOnProfileChange(3, 77);
  EXPECT_EQ(list.GetItem(0)->fLinkTime, 77u);
  EXPECT_TRUE(list.GetItem(0)->fUpdateProfile);
  EXPECT_FALSE(list.GetItem(2)->fUpdateProfile);
}

TEST(AccountList, AssignLeavesStateAlone) {
  TNXIPRAccount a, b;
  a.fAccountId = 4;
  a.fAccountKey = {1, 2, 3};
  a.fRegistered = true;
  a.fMonitoringStatus = kMonitoringAlive;
  a.fLastPhoneNumber = "+1";
  b.Assign(a);
  EXPECT_EQ(b.fAccountId, 4);
  EXPECT_EQ(b.fAccountKey, a.fAccountKey);
  EXPECT_EQ(b.fLastPhoneNumber, "+1");
  EXPECT_FALSE(b.fRegistered);
  EXPECT_EQ(b.fMonitoringStatus, kMonitoringNotPolled);
}

class AccountOperations : public ReportingFixture {
 protected:
  void SetUp() override {
    ReportingFixture::SetUp();
    auto* account = NewAccount(12, {0, 0x1B, 0x9D, 1, 2, 3});
    account->fAccountNo = {0x12, 0x34, 0x56, 0x78};
    account->fAccountKey.assign(key_.begin(), key_.end());
    account->fModuleInfo = std::vector<uint8_t>(16, 'm');
    account->fReportingFormat = 7;
    account->fLastIPAddress = {10, 0, 0, 9};
    account->fLastTimeStamp = 321;
    receiver_->fAccounts.Add(account);
    receiver_->fMaxAccountID = 12;
  }

  static std::string Decipher(const std::string& accountKey, const uint8_t (&enciphered)[32]) {
    auto adapter = netmsg::CreateCryptoAdapter(1);
    adapter->SetKey(accountKey);
    netmsg::TNXMemoryStream data;
    data.Assign(std::vector<uint8_t>(enciphered, enciphered + 32));
    adapter->Decrypt(&data);
    return std::string(data.Bytes().begin(), data.Bytes().begin() + 32);
  }

  const std::string key_ = "01234567890123456789012345678901";
};

TEST_F(AccountOperations, KeysLeaveEncipheredWithTheInstallationKey) {
  ASSERT_FALSE(std::filesystem::exists(keyFile_.Path()));
  TRegisteredAccountInfo info{};
  ASSERT_EQ(receiver_->GetRegisteredAccountFromID(&info, 12), HVNET_S_OK);

  // The key file was created once: 32 characters of A-Z and 0-9, readable by its owner only.
  const std::string installationKey = ReadFile(keyFile_.Path());
  ASSERT_EQ(installationKey.size(), 32u);
  EXPECT_EQ(installationKey.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat(keyFile_.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(Decipher(installationKey, info.AccountKey), key_);
  EXPECT_NE(std::string(info.AccountKey, info.AccountKey + 32), key_);
  EXPECT_EQ(info.ProtocolID, 7);
  EXPECT_EQ(info.RegistrationType, tartIP);
  EXPECT_EQ(std::memcmp(info.IPDevice, std::string(16, 'm').data(), 16), 0);
  // Panel serial numbers not stored come out as zeros.
  EXPECT_EQ(std::memcmp(info.PanelSerialNo, "\0\0\0\0", 4), 0);

  // Later queries use the same key; the file is never rewritten.
  TRegisteredAccountEx ex{};
  ASSERT_EQ(receiver_->GetRegisteredAccountEx(&ex, 1), HVNET_S_OK);
  EXPECT_EQ(ReadFile(keyFile_.Path()), installationKey);
  EXPECT_EQ(int64_t{ex.RegisteredAccount.AccountID}, 12);
  EXPECT_EQ(Decipher(installationKey, ex.AccountKey), key_);

  // The host's record goes back in with its key readable.
  ASSERT_EQ(receiver_->ClearAccountList(), HVNET_S_OK);
  ex.RegisteredAccount.AccountID = 40;
  ASSERT_EQ(receiver_->InsertAccount(&ex, tartIP), HVNET_S_OK);
  TNXIPRAccount* inserted = receiver_->fAccounts.GetTNXIPRAccount(40);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(std::string(inserted->fAccountKey.begin(), inserted->fAccountKey.end()), key_);
  EXPECT_EQ(receiver_->fMaxAccountID, 40);
  EXPECT_FALSE(inserted->fRegistered);
}

TEST_F(AccountOperations, MissingOrDamagedKeyIsALoudError) {
  TRegisteredAccountEx record{};
  record.RegisteredAccount.AccountID = 50;
  // No key file yet: a record whose key was enciphered with a key that is gone is refused.
  EXPECT_EQ(receiver_->InsertAccount(&record, tartIP), HVNET_E_FAIL);
  EXPECT_EQ(receiver_->fAccounts.GetTNXIPRAccount(50), nullptr);
  EXPECT_FALSE(std::filesystem::exists(keyFile_.Path()));

  // A damaged key file is neither used nor replaced.
  std::filesystem::create_directories(std::filesystem::path(keyFile_.Path()).parent_path());
  { std::ofstream(keyFile_.Path()) << "short"; }
  TRegisteredAccountInfo info{};
  EXPECT_EQ(receiver_->GetRegisteredAccountFromID(&info, 12), HVNET_E_FAIL);
  EXPECT_EQ(receiver_->InsertAccount(&record, tartIP), HVNET_E_FAIL);
  EXPECT_EQ(ReadFile(keyFile_.Path()), "short");
}

TEST_F(AccountOperations, QueriesRemovalAndUpdates) {
  TRegisteredAccount record{};
  record.AccountID = 12;
  std::memset(record.LastIPAddress, 0xAB, 4);
  record.LastPollTime = -5;
  record.LastEventNo = 99;
  ASSERT_EQ(receiver_->GetRegisteredAccount(&record), HVNET_S_OK);
  EXPECT_EQ(int64_t{record.AccountID}, 12);
  EXPECT_EQ(int64_t{record.LastEventNo}, 0);
  EXPECT_EQ(int64_t{record.LastSequenceNo}, 65535);
  // Before any channel is started, the last address and poll time stay as given.
  EXPECT_EQ(record.LastIPAddress[0], 0xAB);
  EXPECT_EQ(int64_t{record.LastPollTime}, -5);
  receiver_->fStatus = 1;
  ASSERT_EQ(receiver_->GetRegisteredAccount(&record), HVNET_S_OK);
  EXPECT_EQ(record.LastIPAddress[0], 10);
  EXPECT_EQ(int64_t{record.LastPollTime}, 321);

  TRegisteredAccountEx ex{};
  EXPECT_EQ(receiver_->GetRegisteredAccountEx(&ex, 0), HVNET_E_FAIL);
  EXPECT_EQ(receiver_->GetRegisteredAccountEx(&ex, 2), HVNET_E_FAIL);
  EXPECT_EQ(receiver_->GetRegisteredAccountCount(), 1);

  // Profile updates: with fewer profiles than the id only the id changes.
  for (uint32_t id : {1u, 2u}) {
    auto* profile = new TNXIPRProfile;
    profile->fProfileID = id;
    profile->fPollingTime = 100 + id;
    receiver_->fProfiles.Add(profile);
  }
  HostMessages();
  receiver_->InitAccountUpdate(&record, 3);
  EXPECT_EQ(receiver_->fAccounts.GetItem(0)->fAccountProfile, 3);
  EXPECT_FALSE(receiver_->fAccounts.GetItem(0)->fUpdateProfile);
  receiver_->InitAccountUpdate(&record, 2);
  EXPECT_EQ(receiver_->fAccounts.GetItem(0)->fLinkTime, 102u);
  EXPECT_TRUE(receiver_->fAccounts.GetItem(0)->fUpdateProfile);
  EXPECT_TRUE(HostMessages().empty());
  TRegisteredAccount unknown{};
  unknown.AccountID = 77;
  receiver_->InitAccountUpdate(&unknown, 1);
  auto posted = HostMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_AccountUpdate);
  EXPECT_EQ(posted[0].wParam, 77u);
  EXPECT_EQ(static_cast<int32_t>(posted[0].lParam), E_HVNET_REGISTRATION_NO_ACCOUNT);

  // Removal by MAC address and registration type.
  ex.RegisteredAccount = record;
  EXPECT_EQ(receiver_->DeleteAccount(&ex, tartSMS), HVNET_S_OK);
  EXPECT_EQ(receiver_->GetRegisteredAccountCount(), 1);
  EXPECT_EQ(receiver_->DeleteAccount(nullptr, tartIP), E_HVNET_NULL_ACCOUNT_RECORD);
  receiver_->fUseACCStorage = false;
  receiver_->UnregisterAccount(&record);
  EXPECT_EQ(receiver_->GetRegisteredAccountCount(), 0);
  posted = HostMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_AccountUnregistered);
  EXPECT_EQ(static_cast<int32_t>(posted[0].lParam), S_HVNET_ACCOUNT_UNREGISTERED);
}

TEST(DriverKeys, RandomKeyTexts) {
  std::string a, b;
  ASSERT_TRUE(hvnet::NewAccountKey(a));
  ASSERT_TRUE(hvnet::NewAccountKey(b));
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace account_registry_test
