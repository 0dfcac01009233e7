// Accounts and account groups: the driver's two account records byte by byte, the object
// stream with and without the serial-number blocks, the account list's searches and the
// grouping by account number.
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/tests/test_objects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "netmsg/stream_errors.h"

namespace receiver_accounts_test {

using namespace receiver;
using receiver::testing::DataDir;
using receiver::testing::ReadFile;

// Both overloads return a std::string with an explicit length, so EXPECT_EQ compares whole byte
// runs, zero bytes included, and prints both sides when they differ.
std::string Bytes(const foundation::TMemoryStream& s) { return s.Bytes(); }
std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A record as the driver fills it, written at the byte offsets of its layout.
std::vector<uint8_t> InfoBytes(uint8_t registrationType) {
  // Starts zeroed, so a byte that no line below writes reads 0. The numbers are copied with memcpy
  // because offsets such as 15 are not aligned for an int32_t.
  std::vector<uint8_t> b(sizeof(TRegisteredAccountInfo), 0);
  const int32_t id = 0x01020304;
  std::memcpy(&b[0], &id, 4);
  const uint8_t number[4] = {0x12, 0x34, 0x5A, 0x78};
  std::memcpy(&b[4], number, 4);
  const uint8_t mac[6] = {0x00, 0x1B, 0x9D, 0x10, 0x20, 0x30};
  std::memcpy(&b[8], mac, 6);
  b[14] = 3;  // profile
  const int32_t poll = 123456;
  std::memcpy(&b[15], &poll, 4);
  const uint8_t ip[4] = {192, 168, 1, 10};
  std::memcpy(&b[19], ip, 4);
  // The text fields are 16 bytes, padded with blanks and without a terminator. Copying exactly 16
  // leaves out the literal's own zero byte, which would otherwise spill into the next field.
  std::memcpy(&b[23], "IP module 2     ", 16);
  std::memcpy(&b[39], "Panel 64        ", 16);
  // The key bytes run from 0xC0 to 0xDF with no value repeated, so a key copied too short or from
  // a shifted offset cannot compare equal.
  for (int i = 0; i < 32; ++i) b[55 + i] = static_cast<uint8_t>(0xC0 + i);
  b[87] = 11;    // protocol
  b[88] = 4;     // panel version
  b[89] = 0x15;  // panel revision
  b[90] = 5;     // module version
  b[91] = 10;    // module revision
  b[92] = registrationType;
  // Sixteen bytes: nine characters, a blank, the digit 5, two zero bytes and three blanks. The
  // blank inside the number and the mixed padding are there for the SMS test, which expects
  // "+493012345" back.
  std::memcpy(&b[93], "+49301234 5\0\0   ", 16);
  const uint8_t panelSerial[4] = {1, 2, 3, 4}, moduleSerial[4] = {5, 6, 7, 8};
  std::memcpy(&b[109], panelSerial, 4);
  std::memcpy(&b[113], moduleSerial, 4);
  b[117] = 1;  // module property
  // In hex these are 0x1234 and 0x5678, so swapped bytes or swapped fields would give a different
  // number.
  const uint16_t sequence = 4660, eventNo = 22136;
  std::memcpy(&b[118], &sequence, 2);
  std::memcpy(&b[120], &eventNo, 2);
  return b;
}

// Builds the record from raw bytes instead of by field name, so a field that moved in the struct
// shows up as a wrong value in the tests that read it.
TRegisteredAccountInfo Info(uint8_t registrationType) {
  TRegisteredAccountInfo record;
  const auto bytes = InfoBytes(registrationType);
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// Makes an IP account whose ID, number and MAC address the caller controls. The number must hold
// at least 4 bytes, since that many are read from it. The low byte of the ID becomes the last MAC
// byte, so ID 2 gives 00 1B 9D 10 20 02 and small IDs never share an address.
void Fill(THVXReceiverAccount& account, int32_t id, const std::string& number) {
  TRegisteredAccountInfo record = Info(tartIP);
  record.AccountID = id;
  std::memcpy(record.AccountNo, number.data(), 4);
  record.MACAddress[5] = static_cast<uint8_t>(id);
  account.FillFromStructure(record);
}

TEST(ReceiverAccountRecords, FieldsSitAtTheirByteOffsets) {
  struct Field {
    const char* name;
    size_t offset, expected;
  };
  // The two records agree up to the panel text at 39 and then part ways: the first has the 32-byte
  // key at 55, the second has the serial numbers there and the key last, at 68. Code that copies
  // one onto the other as a block would therefore mix up the fields.
  const Field fields[] = {
      {"Info.AccountID", offsetof(TRegisteredAccountInfo, AccountID), 0},
      {"Info.AccountNo", offsetof(TRegisteredAccountInfo, AccountNo), 4},
      {"Info.MACAddress", offsetof(TRegisteredAccountInfo, MACAddress), 8},
      {"Info.ProfileID", offsetof(TRegisteredAccountInfo, ProfileID), 14},
      {"Info.LastPollTime", offsetof(TRegisteredAccountInfo, LastPollTime), 15},
      {"Info.LastIPAddress", offsetof(TRegisteredAccountInfo, LastIPAddress), 19},
      {"Info.IPDevice", offsetof(TRegisteredAccountInfo, IPDevice), 23},
      {"Info.ControlPanel", offsetof(TRegisteredAccountInfo, ControlPanel), 39},
      {"Info.AccountKey", offsetof(TRegisteredAccountInfo, AccountKey), 55},
      {"Info.ProtocolID", offsetof(TRegisteredAccountInfo, ProtocolID), 87},
      {"Info.PanelVersion", offsetof(TRegisteredAccountInfo, PanelVersion), 88},
      {"Info.PanelRevision", offsetof(TRegisteredAccountInfo, PanelRevision), 89},
      {"Info.ModuleVersion", offsetof(TRegisteredAccountInfo, ModuleVersion), 90},
      {"Info.ModuleRevision", offsetof(TRegisteredAccountInfo, ModuleRevision), 91},
      {"Info.RegistrationType", offsetof(TRegisteredAccountInfo, RegistrationType), 92},
      {"Info.LastPhoneNumber", offsetof(TRegisteredAccountInfo, LastPhoneNumber), 93},
      {"Info.PanelSerialNo", offsetof(TRegisteredAccountInfo, PanelSerialNo), 109},
      {"Info.ModuleSerialNo", offsetof(TRegisteredAccountInfo, ModuleSerialNo), 113},
      {"Info.ModuleProperty", offsetof(TRegisteredAccountInfo, ModuleProperty), 117},
      {"Info.LastSequenceNo", offsetof(TRegisteredAccountInfo, LastSequenceNo), 118},
      {"Info.LastEventNo", offsetof(TRegisteredAccountInfo, LastEventNo), 120},
      {"Ex.AccountID", offsetof(TRegisteredAccountEx, RegisteredAccount.AccountID), 0},
      {"Ex.AccountNo", offsetof(TRegisteredAccountEx, RegisteredAccount.AccountNo), 4},
      {"Ex.MACAddress", offsetof(TRegisteredAccountEx, RegisteredAccount.MACAddress), 8},
      {"Ex.ProfileID", offsetof(TRegisteredAccountEx, RegisteredAccount.ProfileID), 14},
      {"Ex.LastIPAddress", offsetof(TRegisteredAccountEx, RegisteredAccount.LastIPAddress), 19},
      {"Ex.IPDevice", offsetof(TRegisteredAccountEx, RegisteredAccount.IPDevice), 23},
      {"Ex.ControlPanel", offsetof(TRegisteredAccountEx, RegisteredAccount.ControlPanel), 39},
      {"Ex.PanelSerialNo", offsetof(TRegisteredAccountEx, RegisteredAccount.PanelSerialNo), 55},
      {"Ex.ModuleSerialNo", offsetof(TRegisteredAccountEx, RegisteredAccount.ModuleSerialNo), 59},
      {"Ex.ModuleProperty", offsetof(TRegisteredAccountEx, RegisteredAccount.ModuleProperty), 63},
      {"Ex.AccountKey", offsetof(TRegisteredAccountEx, AccountKey), 68},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  // The sizes rule out padding at the end: the last field of the first record starts at 120 and
  // takes 2 bytes, and the key of the second starts at 68 and takes 32.
  EXPECT_EQ(sizeof(TRegisteredAccountInfo), 122u);
  EXPECT_EQ(sizeof(TRegisteredAccountEx), 100u);
}

TEST(ReceiverAccountRecords, FillFromStructureTakesEveryFieldOfAnIPAccount) {
  // The same image that Info() turns into a record, kept here so that each expectation below can
  // name the source bytes by offset.
  const auto bytes = InfoBytes(tartIP);
  THVXReceiverAccount account;
  // Set before the fill, because only a number that is already there can show whether the fill
  // keeps it or clears it.
  account.SetAccountLastPhoneNumber("+4930");
  account.AccountStatus = tasActive;
  ASSERT_EQ(account.FillFromStructure(Info(tartIP)), 0);
  EXPECT_EQ(account.AccountID(), 0x01020304);
  EXPECT_EQ(Bytes(account.AccountNo()), Bytes(&bytes[4], 4));
  EXPECT_EQ(Bytes(account.AccountMACAddress()), Bytes(&bytes[8], 6));
  EXPECT_EQ(account.AccountProfile, 3);
  EXPECT_EQ(account.AccountLastPollingTime, 123456.0);  // the seconds count as a date number
  EXPECT_EQ(Bytes(account.AccountLastIPAddress()), Bytes(&bytes[19], 4));
  EXPECT_EQ(Bytes(account.AccountModuleInfo()), Bytes(&bytes[23], 16));
  EXPECT_EQ(Bytes(account.AccountPanelInfo()), Bytes(&bytes[39], 16));
  EXPECT_EQ(Bytes(account.AccountKey()), Bytes(&bytes[55], 32));
  EXPECT_EQ(account.AccountProtocol, 11);
  EXPECT_EQ(account.PanelVersion, 4u);
  EXPECT_EQ(account.PanelRevision, 0x15u);
  // The version is printed as it is and the revision as two hex digits: 4 and 0x15 give "4.15",
  // while 5 and 10 give "5.0A" for the module.
  EXPECT_EQ(account.AccountPanelVersion, "4.15");
  EXPECT_EQ(account.AccountModuleVersion, "5.0A");
  EXPECT_EQ(account.AccountRegistrationType(), tartIP);
  EXPECT_EQ(account.AccountLastPhoneNumber(), "+4930");  // kept for an IP account
  EXPECT_EQ(Bytes(account.AccountPanelSerialNo()), Bytes(&bytes[109], 4));
  EXPECT_EQ(Bytes(account.AccountModuleSerialNo()), Bytes(&bytes[113], 4));
  EXPECT_EQ(account.AccountModuleProperty, 1);
  EXPECT_EQ(account.AccountLastSequenceNo, 4660);
  EXPECT_EQ(account.AccountLastEventNo, 22136);
  EXPECT_EQ(account.AccountStatus, tasActive);  // not the driver's business
  // The fill leaves the stream rewound, so a reader that starts at the current position gets all
  // six bytes.
  EXPECT_EQ(account.AccountMACAddress().Position(), 0);
}

TEST(ReceiverAccountRecords, AnSMSAccountTakesItsPhoneNumberAndNoAddress) {
  THVXReceiverAccount account;
  ASSERT_EQ(account.FillFromStructure(Info(tartSMS)), 0);
  EXPECT_EQ(account.AccountLastPhoneNumber(), "+493012345");
  EXPECT_EQ(account.AccountLastIPAddress().Size(), 0);
  EXPECT_TRUE(account.Changed());

  // Its record carries no address even when the account still holds one.
  const uint8_t ip[4] = {10, 0, 0, 1};
  foundation::TMemoryStream address(Bytes(ip, 4));
  account.SetAccountLastIPAddress(&address);
  TRegisteredAccountEx record;
  ASSERT_EQ(account.SaveAsStructure(record), 0);
  EXPECT_EQ(Bytes(record.RegisteredAccount.LastIPAddress, 4), std::string(4, '\0'));
}

TEST(ReceiverAccountRecords, SaveAsStructureWritesTheDriversRecord) {
  THVXReceiverAccount account;
  account.FillFromStructure(Info(tartIP));
  // Three bytes for a 32-byte field: the expected record below has them first and then 29 zeros,
  // so a short key is padded and not refused.
  foundation::TMemoryStream shortKey(std::string("\x01\x02\x03", 3));
  account.SetAccountKey(&shortKey);
  TRegisteredAccountEx record;
  // Filled with 0xEE so that a byte which SaveAsStructure does not write cannot pass for a zero.
  // The checks for zeros at offsets 15 and 64 depend on this.
  std::memset(&record, 0xEE, sizeof record);
  ASSERT_EQ(account.SaveAsStructure(record), 0);
  const auto info = InfoBytes(tartIP);
  const auto* out = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(Bytes(out + 0, 4), Bytes(&info[0], 4));
  EXPECT_EQ(Bytes(out + 4, 4), Bytes(&info[4], 4));
  EXPECT_EQ(Bytes(out + 8, 6), Bytes(&info[8], 6));
  EXPECT_EQ(out[14], 3);
  EXPECT_EQ(Bytes(out + 15, 4), std::string(4, '\0'));  // LastPollTime stays 0
  EXPECT_EQ(Bytes(out + 19, 4), Bytes(&info[19], 4));
  // One comparison covers both 16-byte texts, module and panel, because they lie side by side at
  // 23 and 39 in both records.
  EXPECT_EQ(Bytes(out + 23, 32), Bytes(&info[23], 32));
  // The two serial numbers sit at 109 and 113 in the record read and at 55 and 59 in the record
  // written, so the offsets differ on purpose.
  EXPECT_EQ(Bytes(out + 55, 8), Bytes(&info[109], 8));
  EXPECT_EQ(out[63], 1);
  EXPECT_EQ(Bytes(out + 64, 4), std::string(4, '\0'));  // sequence and event numbers
  EXPECT_EQ(Bytes(out + 68, 32), std::string("\x01\x02\x03", 3) + std::string(29, '\0'));
}

TEST(ReceiverAccountRecords, UpdateFromStructureRefreshesOnlyWhatAPollChanges) {
  THVXReceiverAccount account;
  account.FillFromStructure(Info(tartIP));
  // The record says SMS while the account was filled as IP. The update has to go by the account:
  // it takes the new address 172.x and leaves the phone number empty, although the record carries
  // one.
  TRegisteredAccountInfo record = Info(tartSMS);
  record.AccountID = 99;
  record.ProfileID = 7;
  record.PanelVersion = 5;
  record.PanelRevision = 10;
  record.LastIPAddress[0] = 172;
  record.LastPollTime = 5;
  ASSERT_EQ(account.UpdateFromStructure(record), 0);
  // The ID and the profile differ in the record (99 and 7) but stay as the first fill set them. An
  // update must not turn the account into another one.
  EXPECT_EQ(account.AccountID(), 0x01020304);
  EXPECT_EQ(account.AccountProfile, 3);
  EXPECT_EQ(account.AccountPanelVersion, "5.0A");
  EXPECT_EQ(account.AccountLastIPAddress().Memory()[0], 172);
  EXPECT_EQ(account.AccountLastPhoneNumber(), "");  // the account's own type counts
  EXPECT_EQ(account.AccountLastPollingTime, 5.0);
}

TEST(ReceiverAccounts, NewAccountDefaults) {
  // The clock is read before the account is made and again at the check, so the registration date
  // is tested against a range and not against an exact time.
  const double before = platform::Now();
  // The default passwords are shared by the whole process, not held by one account. That is why
  // this test ends by setting both back to empty: later tests in the same run would otherwise see
  // them.
  SetDefaultPanelIPPasswords("first-pw", "second-pw");
  THVXReceiverAccount account;
  EXPECT_EQ(account.PanelIPPort(), 10000);
  EXPECT_TRUE(account.LogToFile());
  EXPECT_EQ(account.AccountLastSequenceNo, 65535);
  EXPECT_GE(account.AccountRegistrationDate, before);
  EXPECT_LE(account.AccountRegistrationDate, platform::Now());
  EXPECT_EQ(account.PanelIPPassword(), "first-pw");
  EXPECT_FALSE(account.Changed());
  // The module IDs listed here select the second password. ID 76, right next to 75, gets the first
  // one, so the choice goes by single values and not by a range.
  for (uint16_t id : {75, 120, 121, 45397}) EXPECT_EQ(DefaultPanelIPPasswordForModule(id), "second-pw") << id;
  EXPECT_EQ(DefaultPanelIPPasswordForModule(76), "first-pw");
  SetDefaultPanelIPPasswords("", "");
  EXPECT_EQ(THVXReceiverAccount().PanelIPPassword(), "");
}

TEST(ReceiverAccounts, UseCallBackAsksItsHandlerFirst) {
  THVXReceiverAccount account;
  // The handler gets the value by reference and may overrule it. Here it turns true back into
  // false, which is what the account already had, so nothing counts as changed.
  account.OnUseCallBackChanged = [](THVXReceiverAccount*, bool& value) { value = false; };
  account.SetUseCallBack(true);
  EXPECT_FALSE(account.UseCallBack());
  EXPECT_FALSE(account.Changed());
  // Without a handler the requested value goes through as it is, and the account reports the
  // change.
  account.OnUseCallBackChanged = nullptr;
  account.SetUseCallBack(true);
  EXPECT_TRUE(account.Changed());

  THVXReceiverAccount copy;
  copy.Assign(account);
  EXPECT_TRUE(copy.UseCallBack());
  EXPECT_TRUE(copy.Changed());
}

// A damaged account (its MAC stream cut short) must not stop the others from being found.
TEST(ReceiverAccountList, GetAccountByMACSkipsAnAccountWithAShortMAC) {
  THVXReceiverAccountList list;
  auto damaged = std::make_unique<THVXReceiverAccount>();
  // The length is given because the address begins with a zero byte: built from the bare literal,
  // the string would be empty.
  foundation::TMemoryStream shortMac(std::string("\x00\x1B\x9D", 3));
  damaged->SetAccountMACAddress(&shortMac);
  // The type matches the searches for tartIP below, so the damaged account cannot be passed over
  // for its type alone and its short address has to be dealt with.
  damaged->SetAccountRegistrationType(tartIP);
  list.Add(std::move(damaged));
  for (int id : {1, 2}) {
    auto account = std::make_unique<THVXReceiverAccount>();
    // The damaged account has index 0, so for the two good ones the ID and the index are the same:
    // GetItem(1) is account 1 and GetItem(2) is account 2.
    Fill(*account, id, "\x12\x34\x56\x78");
    list.Add(std::move(account));
  }
  // Changed after the fill, so account 2 keeps its address but must be found under tartSMS only.
  // The type is part of the search key.
  list.GetItem(2)->SetAccountRegistrationType(tartSMS);

  // Each word holds two address bytes, the lower one first: 0x1B00 stands for 00 1B and 0x0220 for
  // 20 02. Setting the last word to 0x0120 below gives 20 01, the end of account 1's address.
  TMACAddress mac{0x1B00, 0x109D, 0x0220};  // 00 1B 9D 10 20 02
  EXPECT_EQ(list.GetAccount(mac, tartIP), nullptr);
  EXPECT_EQ(list.GetAccount(mac, tartSMS), list.GetItem(2));
  mac.MAC_ADDRESS_3 = 0x0120;
  EXPECT_EQ(list.GetAccount(mac, tartIP), list.GetItem(1));
  EXPECT_EQ(list.GetAccount(2), list.GetItem(2));
  EXPECT_EQ(list.GetAccount(3), nullptr);
  list.GetItem(1)->AccountStatus = tasDeleted;
  // Three entries less the deleted one. The damaged account still counts, and the deleted one
  // stays in the list.
  EXPECT_EQ(list.GetActiveAccounts(), 2);
}

TEST(ReceiverAccountGroups, AccountsGroupByTheirNumberAsText) {
  THVXReceiverAccount a, b, c;
  Fill(a, 1, "\x12\x34\x56\x78");
  Fill(b, 2, "\x12\x34\x56\x78");
  Fill(c, 3, "\x12\x34\x56\x79");
  a.SetAccountLabel("first");
  THVXReceiverAccountGroupList groups;
  // A null account is answered with a null group and adds nothing: the count of 2 further down
  // includes no empty group.
  EXPECT_EQ(groups.AddAccount(nullptr), nullptr);
  THVXReceiverAccountGroup* group = groups.AddAccount(&a);
  // AddAccount returns the group the account ended up in: an existing one when the number matches,
  // otherwise a new one. Accounts 1 and 2 share 12345678, while account 3 ends in 79 and gets its
  // own.
  EXPECT_EQ(groups.AddAccount(&b), group);
  EXPECT_NE(groups.AddAccount(&c), group);
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(group->AccountList().size(), 2u);
  EXPECT_EQ(group->AccountLabel(), "first");
  EXPECT_EQ(groups.GetAccountCount(&a.AccountNo()), 2);
  EXPECT_EQ(groups.GetAccount(3), &c);

  // A number change moves the account; the emptied group goes.
  foundation::TMemoryStream number(std::string("\x12\x34\x56\x78", 4));
  c.SetAccountNo(&number);
  // By now the account already carries its new number, so its old group cannot be looked up by
  // that number. UpdateAccount has to find it by the account itself, move the account and drop the
  // group it leaves empty.
  EXPECT_EQ(groups.UpdateAccount(&c), group);
  EXPECT_EQ(groups.Count(), 1);
  EXPECT_EQ(group->AccountList().size(), 3u);

  // The result is the number of accounts left in the group, hence 2, 1 and 0. An account that is
  // in no group gives 0 as well, so 0 alone does not tell an emptied group from an unknown
  // account.
  EXPECT_EQ(groups.RemoveAccount(1), 2);
  EXPECT_EQ(groups.RemoveAccount(2), 1);
  EXPECT_EQ(groups.RemoveAccount(3), 0);
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_EQ(groups.RemoveAccount(3), 0);
  // The accounts live on: the groups never owned them.
  EXPECT_EQ(c.AccountID(), 3);
}

TEST(ReceiverAccountGroups, NumbersCompareAsTheirText) {
  THVXReceiverAccountGroup group;
  // The nibbles 0 and A are both written as the digit 0, so the bytes 1A 23 and 10 23 differ while
  // their texts do not. Comparing the raw bytes would split one account number into two groups.
  foundation::TMemoryStream zeroAsA(std::string("\x1A\x23", 2));
  foundation::TMemoryStream zeroAsNibble(std::string("\x10\x23", 2));
  group.SetAccountNo(&zeroAsA);
  EXPECT_TRUE(group.CompareAccount(&zeroAsNibble));  // both read "1023"
  EXPECT_FALSE(group.CompareAccount(nullptr));
  EXPECT_FALSE(group.RemoveAccount(nullptr));
}

// ---- object streams -----------------------------------------------------------------------

THVXReceiverAccount& GoldenAccount(THVXReceiverAccount& account, int32_t id) {
  Fill(account, id, "\x12\x34\x56\x78");
  account.ItemID = 10 + id;
  // Fixed dates, because a new account is dated with the current time and the stream would then
  // differ from the stored file on every run.
  account.AccountRegistrationDate = 46000.25;
  account.AccountLastPollingTime = 46001.5;
  account.AccountStatus = tasActive;
  // The literal is split before the d, since a hex escape takes in every hex digit that follows
  // and would read BCd as one value.
  account.SetAccountLabel("Lager S\xC3\xBC" "d");
  account.SetPanelIPPassword("pw");
  account.SetPanelUserCode("1234");
  // Comes last, because filling the account and the setters above can raise the flag.
  account.SetChanged(false);
  return account;
}

// Two accounts count as the same when they write the same stream. A field the stream does not
// carry makes no difference here.
bool SameAccount(const THVXReceiverAccount& a, const THVXReceiverAccount& b) {
  foundation::TMemoryStream sa, sb;
  a.SaveToStream(sa);
  b.SaveToStream(sb);
  return sa.Bytes() == sb.Bytes();
}

TEST(ReceiverAccountStreams, GoldenStreamsLoadWithAndWithoutSerialNumbers) {
  RegisterReceiverRecordClasses();
  THVXReceiverAccount account;
  GoldenAccount(account, 1);
  foundation::TMemoryStream stream;
  account.SaveToStream(stream);
  // The older form ends after the sixth block: the two serial-number blocks are 2 + 4 bytes
  // each (an integer tag, the size, the bytes).
  const std::string full = stream.Bytes();
  // Takes 12 bytes off the end. This works only while the two serial-number blocks come last and
  // hold 4 bytes each; a further block behind them would move the cut to the wrong place.
  const std::string older = full.substr(0, full.size() - 2 * (2 + 4));
  std::string three;
  for (int id : {1, 2, 3}) {
    THVXReceiverAccount a;
    foundation::TMemoryStream s;
    GoldenAccount(a, id).SaveToStream(s);
    three += s.Bytes();
  }
  const std::vector<std::pair<std::string, std::string>> golden = {
      {"receiver_account.bin", full},
      {"receiver_account_without_serials.bin", older},
      {"receiver_accounts_three.bin", three}};
  // With the variable set, the files are written first, and the comparison below then reads back
  // what this very run produced. Each ofstream is a temporary that closes at the end of its
  // statement, so the bytes are on file before they are read.
  if (std::getenv("HRVS_WRITE_GOLDEN")) {
    for (const auto& [name, bytes] : golden) {
      std::ofstream(DataDir() + "/" + name, std::ios::binary) << bytes;
      std::ofstream(DataDir() + "/object_streams_fuzz/" + name, std::ios::binary) << bytes;
    }
  }
  for (const auto& [name, bytes] : golden) EXPECT_EQ(bytes, ReadFile(DataDir() + "/" + name)) << name;

  foundation::TMemoryStream stored(ReadFile(DataDir() + "/receiver_account.bin"));
  THVXReceiverAccount loaded;
  loaded.LoadFromStream(stored);
  EXPECT_TRUE(SameAccount(loaded, account));
  EXPECT_EQ(loaded.AccountLabel(), "Lager S\xC3\xBC" "d");
  EXPECT_EQ(Bytes(loaded.AccountModuleSerialNo()), std::string("\x05\x06\x07\x08", 4));

  foundation::TMemoryStream olderStream(ReadFile(DataDir() + "/receiver_account_without_serials.bin"));
  THVXReceiverAccount old;
  old.LoadFromStream(olderStream);
  EXPECT_EQ(old.AccountID(), 1);
  EXPECT_EQ(Bytes(old.AccountKey()), Bytes(account.AccountKey()));
  EXPECT_EQ(old.AccountPanelSerialNo().Size(), 0);
  // The load stops at the end of the stream without an error: blocks missing after a whole block
  // are accepted, and the serial numbers simply stay empty.
  EXPECT_EQ(olderStream.Position(), olderStream.Size());

  // Back to back, as an accounts backup holds them: each object is cut whole.
  foundation::TMemoryStream container(ReadFile(DataDir() + "/receiver_accounts_three.bin"));
  TObjectStreamList parts;
  SplitObjectStreams(&container, parts);
  ASSERT_EQ(parts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    THVXReceiverAccount part;
    part.LoadFromStream(*parts[static_cast<size_t>(i)]);
    EXPECT_EQ(part.AccountID(), i + 1);
    EXPECT_EQ(Bytes(part.AccountModuleSerialNo()), std::string("\x05\x06\x07\x08", 4));
  }
}

TEST(ReceiverAccountStreams, AStreamCutInsideABlockIsRefused) {
  THVXReceiverAccount account;
  GoldenAccount(account, 1);
  foundation::TMemoryStream stream;
  account.SaveToStream(stream);
  // The last block is 6 bytes long, so the cut leaves its tag, its size and one of the four serial
  // bytes. Unlike the older form, which ends between two blocks, this stream promises more than it
  // holds.
  foundation::TMemoryStream cut(stream.Bytes().substr(0, static_cast<size_t>(stream.Size()) - 3));
  THVXReceiverAccount loaded;
  EXPECT_THROW(loaded.LoadFromStream(cut), foundation::EStreamError);
  // The ID stands in an earlier, undamaged part of the stream and is still 0 after the failed
  // load, so it was not taken over before the error came up.
  EXPECT_EQ(loaded.AccountID(), 0);
}

}  // namespace receiver_accounts_test
