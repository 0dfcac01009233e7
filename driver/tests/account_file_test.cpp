// The account file: its lines as golden text and as read back (table of cases), writing
// and reading through a driver object linked in (bad lines, a file of another key, a
// missing key, a crash between writing and renaming, backups and restores), and the life
// of the file and the import as a host meets them through libHVNET.so: a host thread that
// answers the duplicate questions of an import, cancels it or frees the driver during it.
#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "driver/account_file.h"
#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "driver/testing/log_capture.h"
#include "netmsg/crypto_adapters.h"
#include "platform/thread_messages.h"

namespace account_file_test {

namespace fs = std::filesystem;
using hvnet_test::kEnd;
using hvnet_test::kError;
using hvnet_test::kInfo;
using hvnet_test::LogCapture;
using hvnet_test::LogLine;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;


std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// 32 bytes counting up from `first`, so keys with different starts can be told apart:
// KeyBytes(0x10) is 0x10 to 0x2F. The cast lets the count wrap from 255 to 0, so any start is
// valid.
std::vector<uint8_t> KeyBytes(uint8_t first) {
  std::vector<uint8_t> key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(first + i);
  return key;
}

// A temporary folder of the test's own, and the account-key setting pointing at a file of
// its own.
class TestFolder {
 public:
  std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }
  const std::string& Folder() const { return folder_.Path(); }
  const std::string& KeyPath() const { return keyFile_.Path(); }
  // Names in the folder that start with `prefix`.
  std::vector<std::string> Names(const std::string& prefix) const {
    // directory_iterator promises no order, so callers check the number of names before they rely
    // on the first one.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

 private:
  hvnet_test::TempFolder folder_;
  hvnet_test::AccountKeyFile keyFile_;
};

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, without an error. Tests that care
  // whether the file is there check that separately.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is closed when the function returns, so the bytes are written out before a driver
  // opens the file. Old content is cut off first, which matters when a test puts shorter text over
  // a longer file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Plain text enciphered as the driver enciphers its files, with this installation's key
// (created when missing) or with the key given.
std::string Encipher(std::string plain, std::string key = {}) {
  if (key.empty()) {
    EXPECT_TRUE(hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, key));
  }
  // The text is enciphered in place in the by-value parameter, so the caller's string stays as it
  // was. An explicit `key` bypasses the installation's key file completely, neither reading nor
  // creating it.
  auto adapter = accfile::CreateAccountFileCipher(key);
  EXPECT_TRUE(accfile::EncipherAccountText(*adapter, plain));
  return plain;
}

std::string Decipher(std::string bytes) {
  std::string key;
  // Asks for the key for deciphering, so the file must have been enciphered with the key that is
  // in place now. The returned text may still end in 0xEE padding, which SplitAccountText drops.
  EXPECT_TRUE(hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kDecipher, key));
  auto adapter = accfile::CreateAccountFileCipher(key);
  EXPECT_TRUE(accfile::DecipherAccountText(*adapter, bytes));
  return bytes;
}

// Two upper-case digits for each byte, high half first: 0x1F becomes "1F". The tests use it both
// to build key fields and to search a file for a key in plain form.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// One line of an account file as the receivers write it.
std::string Line(const std::string& macWords, const std::string& accountNo, int32_t id,
                 uint8_t keyFirst, const std::string& extra = "", int profile = 1) {
  // The precision asks for ten digits, so 5 becomes "0000000005"; a sign would make it eleven
  // characters, which still fits. `extra` follows the comma after the key: ",,0," therefore gives
  // two empty serial numbers and version 0.
  char idText[16];
  std::snprintf(idText, sizeof idText, "%10.10d", id);
  return macWords + "," + accountNo + ",MODULE-INFO-0001,PANEL-INFO-00001," +
         std::to_string(profile) + "," + idText + "," + Hex(KeyBytes(keyFirst)) + "," + extra +
         "\r\n";
}

// Builds an account whose information fields already have the full 16 bytes, so a test changes
// only what it is about. The caller owns the result until it releases it into a driver's list.
// `fRegistered` is not set here, which lets a test see that loading sets it.
std::unique_ptr<TNXIPRAccount> MakeAccount(std::vector<uint8_t> mac, std::vector<uint8_t> accountNo,
                                           int32_t id, uint8_t keyFirst) {
  auto account = std::make_unique<TNXIPRAccount>();
  account->fMACAddress = std::move(mac);
  account->fAccountNo = std::move(accountNo);
  account->fModuleInfo = Bytes("MODULE-INFO-0001");
  account->fPanelInfo = Bytes("PANEL-INFO-00001");
  account->fAccountProfile = 1;
  account->fAccountId = id;
  account->fAccountKey = KeyBytes(keyFirst);
  return account;
}

// ---------------------------------------------------------------------------------------
// The text of the file

TEST(AccountFileText, LineOfAnAccountIsTheLayoutsText) {
  // Two MAC bytes form one word, low byte first: 00 1A is 0x1A00 = 6656, 2B 3C is 0x3C2B = 15403
  // and 4D 5E is 0x5E4D = 24141.
  auto account = MakeAccount({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {1, 2, 3, 4}, 7351862, 0);
  account->fModuleInfo = Bytes("IPM-100 v2.0    ");
  account->fPanelInfo = Bytes("HV-PANEL 48     ");
  account->fAccountProfile = 3;
  EXPECT_EQ(accfile::FormatAccountLine(*account),
            "6656,15403,24141, 1, 2, 3, 4,IPM-100 v2.0    ,HV-PANEL 48     ,3,0007351862,"
            "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F,\r\n");
  // Small words are right-aligned in four places.
  account->fMACAddress = {5, 0, 0, 1, 0xFF, 0xFF};
  account->fAccountId = 12;
  // The bytes 00 01 make 256 and FF FF make 65535. Four places are a minimum width, so the five
  // digits of 65535 are written whole and not cut.
  EXPECT_THAT(accfile::FormatAccountLine(*account), ::testing::StartsWith("   5, 256,65535, 1,"));
  // Numbers at their edges, as the layout's printf forms write them.
  struct Case {
    std::vector<uint8_t> mac, accountNo;
    uint8_t profile;
    int32_t id;
    const char* start;
  };
  // The second MAC steps over the four-place width: E8 03 is 1000, 0F 27 is 9999 and 10 27 is
  // 10000. The account numbers do the same for their two places with 99 and 100.
  const Case cases[] = {
      {{0, 0, 9, 0, 10, 0}, {0, 9, 10, 255}, 0, 0, "   0,   9,  10, 0, 9,10,255,"},
      {{0xE8, 0x03, 0x0F, 0x27, 0x10, 0x27}, {99, 100, 1, 0}, 255, -5, "1000,9999,10000,99,100, 1, 0,"},
  };
  // Entry i belongs to case i. The sign of a negative id comes on top of the ten digits, so -5 is
  // "-0000000005", eleven characters long.
  const char* const ends[] = {",0,0000000000,", ",255,-0000000005,"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    account->fMACAddress = cases[i].mac;
    account->fAccountNo = cases[i].accountNo;
    account->fAccountProfile = cases[i].profile;
    account->fAccountId = cases[i].id;
    const std::string line = accfile::FormatAccountLine(*account);
    EXPECT_THAT(line, ::testing::StartsWith(cases[i].start));
    EXPECT_THAT(line, ::testing::HasSubstr(std::string("HV-PANEL 48     ") + ends[i]));
  }
  for (const auto& [id, text] : std::vector<std::pair<int32_t, std::string>>{
           {INT32_MIN, ",-2147483648,"}, {INT32_MAX, ",2147483647,"}}) {
    account->fAccountId = id;
    // The profile is still 255 from the last case above, hence the expected "255" before the id.
    // INT32_MIN is checked because its positive counterpart does not fit in an int32_t.
    EXPECT_THAT(accfile::FormatAccountLine(*account), ::testing::HasSubstr("48     ,255" + text));
  }
}

// Formats an account, splits the text and parses the line again, so the writer and the reader are
// tested against each other. The bytes chosen are those that could break a line apart: commas,
// line breaks, zero bytes, and 0xEE, which is also the padding byte.
TEST(AccountFileText, InformationAndProfileReadBackAsWritten) {
  struct Case {
    const char* name;
    std::vector<uint8_t> info;
    uint8_t profile;
  };
  const std::vector<Case> cases = {
      {"plain 16 bytes", Bytes("Panel 4.20 ABCDE"), 0},
      {"zero bytes inside", {'A', 0, 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z'}, 9},
      {"comma", Bytes("Panel, model 48 "), 10},
      {"line breaks", Bytes("line1\r\nline2\n\r x"), 200},
      {"shorter than 16", Bytes("ABC"), 255},
      {"empty", {}, 7},
      {"high bytes", {0xEE, 0xEE, 0xFF, 0x80, 0x81, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                      0xEE, 0xEE}, 1},
  };
  for (const Case& c : cases) {
    auto account = MakeAccount({1, 2, 3, 4, 5, 6}, {9, 8, 7, 6}, 42, 0x40);
    account->fModuleInfo = c.info;
    account->fPanelInfo = c.info;
    account->fAccountProfile = c.profile;
    const std::string line = accfile::FormatAccountLine(*account);
    const auto lines = accfile::SplitAccountText(line);
    // Exactly one line must come out even when the information holds a line break. That works only
    // if such bytes are written in an escaped form; written as they are, the record would be split
    // in the middle.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    accfile::TAccountFileLine read;
    std::string reason;
    ASSERT_EQ(accfile::ParseAccountLine(lines[0], false, read, reason), accfile::TLineKind::kAccount)
        << c.name << ": " << reason;
    // The length must come back too: "ABC" is expected as three bytes and not filled up to 16, and
    // empty information stays empty.
    EXPECT_EQ(read.ModuleInfo, c.info) << c.name;
    EXPECT_EQ(read.PanelInfo, c.info) << c.name;
    EXPECT_EQ(read.AccountProfile, c.profile) << c.name;
    EXPECT_EQ(read.MACAddress, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << c.name;
    EXPECT_EQ(read.AccountNo, (std::vector<uint8_t>{9, 8, 7, 6})) << c.name;
    EXPECT_EQ(read.AccountId, 42) << c.name;
    EXPECT_EQ(read.AccountKey, KeyBytes(0x40)) << c.name;
  }
}

TEST(AccountFileText, LinesAreReadOrRefused) {
  const std::string key = Hex(KeyBytes(0));
  struct Case {
    const char* name;
    std::string line;
    // Says whether the line is parsed as one of an import file, where fields 13 to 15 (two serial
    // numbers and a version) are read after the key.
    bool import;
    accfile::TLineKind kind;
    // May be empty when only the kind matters. It runs even if the kind was wrong, since that
    // check does not stop the test, so one bad case can report several failures.
    std::function<void(const accfile::TAccountFileLine&)> check;
  };
  const std::vector<Case> cases = {
      {"empty line", "", false, accfile::TLineKind::kEmpty, nullptr},
      // A short text written by older receivers keeps its leading blanks.
      {"old right-aligned short information",
       "   1,   2,   3, 1, 2, 3, 4,             ABC,PANEL-INFO-00001,5,0000000009," + key + ",", false,
       accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) {
         // Leading blanks count as content in an information field but are skipped in a number:
         // the MAC word "   1" still reads as 1 and gives the bytes 1, 0.
         EXPECT_EQ(l.ModuleInfo, Bytes("             ABC"));
         EXPECT_EQ(l.MACAddress, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
       }},
      {"longer information is cut to 16", "1,2,3,1,2,3,4,0123456789ABCDEFGHIJ,P,5,1," + key + ",",
       false, accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) { EXPECT_EQ(l.ModuleInfo, Bytes("0123456789ABCDEF")); }},
      {"trailing fields missing", "1,2,3,", false, accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) {
         // The three MAC words are enough for an account line. Whatever is missing after them gets
         // a default: four zero bytes for the account number, empty information and key, and id 0.
         // The case "1,2," below is refused because a MAC word is missing.
         EXPECT_EQ(l.AccountNo, (std::vector<uint8_t>{0, 0, 0, 0}));
         EXPECT_TRUE(l.ModuleInfo.empty());
         EXPECT_EQ(l.AccountId, 0);
         EXPECT_TRUE(l.AccountKey.empty());
       }},
      {"import fields", "1,2,3,1,2,3,4,M,P,5,0000000001," + key + ",0A0B0C0D,01020304,2,", true,
       accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) {
         // Serial numbers are hexadecimal bytes in the order written, without the byte swap of the
         // MAC words: "0A0B0C0D" gives 10, 11, 12, 13. The version field is a decimal number.
         EXPECT_EQ(l.PanelSerialNo, (std::vector<uint8_t>{10, 11, 12, 13}));
         EXPECT_EQ(l.ModuleSerialNo, (std::vector<uint8_t>{1, 2, 3, 4}));
         EXPECT_EQ(l.HVNETVersion, 2);
       }},
      {"import file without fields 13 to 15", "1,2,3,1,2,3,4,M,P,5,0000000001," + key + ",", true,
       accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) {
         // A line that ends after the key is accepted in an import as well. Missing serial numbers
         // stay empty and the version becomes 0, so such files need no separate parser.
         EXPECT_TRUE(l.PanelSerialNo.empty());
         EXPECT_TRUE(l.ModuleSerialNo.empty());
         EXPECT_EQ(l.HVNETVersion, 0);
       }},
      {"serial number longer than 4 bytes", "1,2,3,1,2,3,4,M,P,5,1," + key + ",0A0B0C0D0E,,", true,
       accfile::TLineKind::kAccount,
       [](const accfile::TAccountFileLine& l) {
         // The fifth byte, 0E, is dropped and the line is still accepted. Too much text is cut,
         // while a number out of its range makes the line bad.
         EXPECT_EQ(l.PanelSerialNo, (std::vector<uint8_t>{10, 11, 12, 13}));
       }},
      {"no comma", "garbage", false, accfile::TLineKind::kBad, nullptr},
      {"MAC word not a number", "1,2x,3,", false, accfile::TLineKind::kBad, nullptr},
      {"MAC word too large", "1,70000,3,", false, accfile::TLineKind::kBad, nullptr},
      {"MAC incomplete", "1,2,", false, accfile::TLineKind::kBad, nullptr},
      {"account number byte too large", "1,2,3,1,2,300,4,", false, accfile::TLineKind::kBad, nullptr},
      {"profile too large", "1,2,3,1,2,3,4,M,P,256,1," + key + ",", false, accfile::TLineKind::kBad,
       nullptr},
      {"id not a number", "1,2,3,1,2,3,4,M,P,5,12ab," + key + ",", false, accfile::TLineKind::kBad,
       nullptr},
      {"key not hex", "1,2,3,1,2,3,4,M,P,5,1,XYZ0,", false, accfile::TLineKind::kBad, nullptr},
      {"key of odd length", "1,2,3,1,2,3,4,M,P,5,1,ABC,", false, accfile::TLineKind::kBad, nullptr},
      {"escaped information not hex", std::string("1,2,3,1,2,3,4,") + '\0' + "4G,P,5,1,,", false,
       accfile::TLineKind::kBad, nullptr},
      {"version too large", "1,2,3,1,2,3,4,M,P,5,1," + key + ",,,256,", true, accfile::TLineKind::kBad,
       nullptr},
  };
  for (const Case& c : cases) {
    accfile::TAccountFileLine read;
    std::string reason;
    EXPECT_EQ(accfile::ParseAccountLine(c.line, c.import, read, reason), c.kind) << c.name;
    // Every refusal must give a reason, because the drivers put that text behind "line N skipped:"
    // in their error lines.
    if (c.kind == accfile::TLineKind::kBad) {
      EXPECT_FALSE(reason.empty()) << c.name;
    }
    if (c.check) c.check(read);
  }
}

TEST(AccountFileText, SplitDropsTheCipherPadding) {
  // Mixes CR LF with a single LF, since both end a line. The five 0xEE bytes stand for the filling
  // of the last cipher block and must not appear as a fourth line.
  const std::string text = "a,\r\nb,\nc,\r\n" + std::string(5, '\xEE');
  EXPECT_THAT(accfile::SplitAccountText(text), ElementsAre("a,", "b,", "c,"));
  EXPECT_TRUE(accfile::SplitAccountText("").empty());
}

TEST(AccountFileText, BackupNameCarriesTheLocalTime) {
  // Single digits are filled with zeros, the milliseconds to three places (10 becomes "010"), so
  // backup names sort by time. The two folders differ only in the final slash, which must not be
  // doubled.
  const platform::DateTimeParts t{2024, 3, 5, 7, 8, 9, 10};
  EXPECT_EQ(accfile::BackupFileName("/backups", t), "/backups/HVNET_2024-03-05-07-08-09-010.acc");
  EXPECT_EQ(accfile::BackupFileName("/backups/", t), "/backups/HVNET_2024-03-05-07-08-09-010.acc");
}

// ---------------------------------------------------------------------------------------
// A driver object linked in, the host being the test's thread

class AccountFileDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Folder().empty());
    // The test's thread is the host here, so its message queue has to exist before a driver is
    // created that posts to it.
    platform::EnsureMessageQueue();
    TMemoryLogParameters log{{1, 0}};
    hvnet::SetMemoryLogParameters(log);
    accountFile_ = folder_.Path("HVNET.acc");
    hvnet::SetAccountFilePath(accountFile_);
  }
  void TearDown() override {
    // This switch and the library settings are set through free functions and not on a driver
    // object, so they would carry over into the next test of the same process if they were not put
    // back.
    accfile::SetStopAfterTemporaryFile(false);
    hvnet::ResetLibrarySettings();
    platform::CloseMessageQueue();
  }

  std::unique_ptr<TNRX840> NewDriver() { return hvnet_test::NewDriverHostedHere(); }
  // The host messages posted so far, as (message, wParam, lParam).
  std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> Host() {
    // The messages are taken out of the queue, so a second call returns only what was posted in
    // between.
    std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> out;
    for (const auto& m : hvnet_test::TakeHostMessages()) out.emplace_back(m.message, m.wParam, m.lParam);
    return out;
  }
  // Consumes every captured line, the information lines too. A test that checks several errors of
  // one step must keep the result, because a second call would not find them again.
  std::vector<std::string> ErrorLines() {
    std::vector<std::string> errors;
    for (const LogLine& line : log_.Take())
      if (line.level == kError) errors.push_back(line.text);
    return errors;
  }

  TestFolder folder_;
  LogCapture log_;
  std::string accountFile_;
};

// The two accounts are saved with the higher id first, 7 and then 3. This separates list order
// from id order in the checks on items, messages and the highest id.
TEST_F(AccountFileDriver, SavedListLoadsBackWholeWithTheHostTold) {
  auto saving = NewDriver();
  auto first = MakeAccount({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 7, 0x10);
  first->fAccountProfile = 200;
  first->fModuleInfo = {'I', 'P', 0, ',', '\r', '\n', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  saving->fAccounts.Add(first.release());
  saving->fAccounts.Add(MakeAccount({9, 9, 9, 9, 9, 9}, {5, 6, 7, 8}, 3, 0x20).release());
  ASSERT_EQ(saving->SaveToFile(accountFile_, true), 0);
  // The file is enciphered: no account key is in it as text.
  EXPECT_EQ(ReadFile(accountFile_).find(Hex(KeyBytes(0x10))), std::string::npos);
  // Only the owner may read or write the file, because it holds the account keys. Any further
  // permission bit fails the test.
  EXPECT_EQ(fs::status(accountFile_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  auto loading = NewDriver();
  ASSERT_EQ(loading->LoadFromFile(accountFile_, true), 0);
  ASSERT_EQ(loading->fAccounts.GetCount(), 2);
  // Item 0 has to be the account with id 7: the load keeps the order of the file and does not sort
  // by id.
  const TNXIPRAccount* read = loading->fAccounts.GetItem(0);
  EXPECT_EQ(read->fAccountId, 7);
  EXPECT_EQ(read->fMACAddress, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(read->fAccountNo, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(read->fAccountProfile, 200);
  EXPECT_EQ(read->fModuleInfo,
            (std::vector<uint8_t>{'I', 'P', 0, ',', '\r', '\n', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}));
  EXPECT_EQ(read->fPanelInfo, Bytes("PANEL-INFO-00001"));
  EXPECT_EQ(read->fAccountKey, KeyBytes(0x10));
  // The account line has no field for this flag, and MakeAccount does not set it. The load itself
  // has to mark an account as registered.
  EXPECT_TRUE(read->fRegistered);
  EXPECT_EQ(loading->fAccounts.GetItem(1)->fAccountId, 3);
  // This is the highest id read and not the last one, which was 3. New ids are counted on from it,
  // so a lower value would lead to an id being used twice.
  EXPECT_EQ(loading->fMaxAccountID, 7);
  // The host gets one message for each account, in list order, and WM_AccountsLoaded after them. A
  // host may take that last message as the sign that the list is complete.
  EXPECT_THAT(Host(), ElementsAre(std::make_tuple(WM_AccountRegistration, 7u, S_HVNET_ACCOUNT_LOADED),
                                  std::make_tuple(WM_AccountRegistration, 3u, S_HVNET_ACCOUNT_LOADED), std::make_tuple(WM_AccountsLoaded, 0u, 0)));
  EXPECT_THAT(ErrorLines(), ::testing::IsEmpty());
}

// A save copies the accounts and formats them afterwards: its text is still each account's
// line in list order, whatever the fields hold (short, long or missing bytes, information
// that needs its escaped form or is cut, keys of any length, ids of either sign), also when
// the text is longer than a piece the save formats and enciphers at a time.
TEST_F(AccountFileDriver, SavedTextIsTheLineOfEachAccountInListOrder) {
  auto saving = NewDriver();
  // The accounts stay owned here until their expected lines are formatted. The MACs of the 5000
  // ordinary ones end in the high and low byte of i, so 4999 (0x1387) ends in 0x13, 0x87 and no
  // two accounts share an address.
  std::vector<std::unique_ptr<TNXIPRAccount>> accounts;
  accounts.push_back(MakeAccount({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 7, 0x10));
  accounts.push_back(MakeAccount({1, 2, 3}, {}, -5, 0x20));
  accounts.back()->fModuleInfo = Bytes("A,B");
  accounts.back()->fPanelInfo = Bytes("PANEL-INFO-LONGER-THAN-16");
  accounts.back()->fAccountKey.clear();
  // MAC and account number are longer than the six and four bytes of the layout, as the second
  // account's are shorter. What the save writes for them is compared with what FormatAccountLine
  // makes of the same fields.
  accounts.push_back(MakeAccount({9, 9, 9, 9, 9, 9, 9, 9}, {0xFF, 0, 0xFF, 0, 7}, INT32_MIN, 0x30));
  accounts.back()->fModuleInfo.clear();
  accounts.back()->fAccountProfile = 255;
  accounts.back()->fAccountKey.resize(40, 0xAB);
  // Enough ordinary ones for a text written in several pieces.
  for (uint32_t i = 0; i < 5000; ++i)
    accounts.push_back(MakeAccount({2, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)},
                                   {1, 2, 3, 4}, static_cast<int32_t>(100 + i), static_cast<uint8_t>(i)));
  // The expected text is put together before the save, from the same objects the list then takes
  // over. After release() the list owns the account and this test must not free it.
  std::string expected;
  for (auto& account : accounts) {
    expected += accfile::FormatAccountLine(*account);
    saving->fAccounts.Add(account.release());
  }
  ASSERT_EQ(saving->SaveToFile(accountFile_, true), 0);
  std::string text = Decipher(ReadFile(accountFile_));
  // The deciphered text may be longer than the expected one because of the padding. The assertion
  // also keeps the substr call below within the text when the save wrote too little.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  // Behind the last line nothing but 0xEE bytes may follow. The search also gives npos when there
  // is no padding at all, so both endings pass.
  EXPECT_EQ(text.find_first_not_of('\xEE', expected.size()), std::string::npos);
}

TEST_F(AccountFileDriver, SameMACTwiceIsOneAccountAndAMissingIdIsFree) {
  // Ids in the file are 5, 9, 0 and 7. The 9 belongs to a repeated MAC and no account ends up with
  // it, but it still counts as used: the account without an id gets 10, although the highest id in
  // the list is 7 at the end.
  WriteFile(accountFile_, Encipher(Line("1,2,3", "1,1,1,1", 5, 0x00) +
                                   Line("1,2,3", "2,2,2,2", 9, 0x10) +
                                   Line("4,5,6", "3,3,3,3", 0, 0x20) +
                                   Line("7,8,9", "4,4,4,4", 7, 0x30)));
  auto driver = NewDriver();
  ASSERT_EQ(driver->LoadFromFile(accountFile_, true), 0);
  ASSERT_EQ(driver->fAccounts.GetCount(), 3);
  // The first line's id with the second line's values.
  const TNXIPRAccount* twice = driver->fAccounts.GetItem(0);
  EXPECT_EQ(twice->fAccountId, 5);
  // Number and key come from the second line with the same MAC, so a later line updates the
  // account in place. Its position and its id stay those of the first line.
  EXPECT_EQ(twice->fAccountNo, (std::vector<uint8_t>{2, 2, 2, 2}));
  EXPECT_EQ(twice->fAccountKey, KeyBytes(0x10));
  // No id of the file is handed out again.
  EXPECT_EQ(driver->fAccounts.GetItem(1)->fAccountId, 10);
  EXPECT_EQ(driver->fAccounts.GetItem(2)->fAccountId, 7);
}

TEST_F(AccountFileDriver, BadLineIsSkippedReportedAndKeptAside) {
  // The damaged line stands between two good ones, so the test shows that reading goes on after
  // it. The bytes are kept to compare them with the copy set aside.
  const std::string bytes = Encipher(Line("1,2,3", "1,1,1,1", 5, 0) + "1,2,BROKEN,\r\n" +
                                     Line("4,5,6", "3,3,3,3", 6, 0x20));
  WriteFile(accountFile_, bytes);
  auto driver = NewDriver();
  // Drops the lines logged so far, so that the errors checked below can only come from the load.
  log_.Take();
  ASSERT_EQ(driver->LoadFromFile(accountFile_, false), 0);
  EXPECT_EQ(driver->fAccounts.GetCount(), 2);
  const auto errors = ErrorLines();
  // Lines are counted from 1 and the words within the MAC address as well: in "1,2,BROKEN," the
  // third word is the one that fails.
  EXPECT_THAT(errors, Contains(HasSubstr("line 2 skipped: MAC address word 3 is not a number")));
  // The file as it was stays beside, and the next save does not touch that copy.
  const auto aside = folder_.Names("HVNET.acc.bad-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(folder_.Path(aside[0])), bytes);
  EXPECT_THAT(errors, Contains(HasSubstr("kept as " + folder_.Path(aside[0]))));
  ASSERT_EQ(driver->SaveToFile(accountFile_, false), 0);
  EXPECT_EQ(ReadFile(folder_.Path(aside[0])), bytes);
  // The new file holds just the two accounts that could be read. The bad line survives only in the
  // copy set aside, which is why that copy must not be overwritten.
  EXPECT_EQ(accfile::SplitAccountText(Decipher(ReadFile(accountFile_))).size(), 2u);
}

TEST_F(AccountFileDriver, FileThatCannotBeReadIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* reason;
  };
  const std::string plain = Line("1,2,3", "1,1,1,1", 5, 0);
  const std::vector<Case> cases = {
      {"written with another receiver's key",
       [&] {
         // Makes sure that the installation's key exists. Without it the load would stop at the
         // missing key, and the case would not reach the attempt to read text of another key.
         std::string installationKey;
         ASSERT_TRUE(hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, installationKey));
         WriteFile(accountFile_, Encipher(plain, "ANOTHERRECEIVERSKEY0123456789ABC"));
       },
       "no line can be read"},
      {"account key missing",
       [&] {
         // The order matters: Encipher creates the key file when it is missing, so the key can be
         // removed only after the account file has been written with it.
         WriteFile(accountFile_, Encipher(plain));
         fs::remove(folder_.KeyPath());
       },
       "the account key is missing"},
      {"cut short", [&] { WriteFile(accountFile_, Encipher(plain).substr(0, 20)); },
       "not a whole number of cipher blocks"},
  };
  for (const Case& c : cases) {
    // Also removes the copy set aside by the case before, since every case expects to find exactly
    // one. The prefix matches the account file itself too.
    for (const auto& name : folder_.Names("HVNET.acc")) fs::remove(folder_.Path(name));
    c.prepare();
    const std::string bytes = ReadFile(accountFile_);
    auto driver = NewDriver();
    // An account that is in none of the files. It must still be in the list after the failed load,
    // so a load may not clear the list before it knows that the file can be read.
    driver->fAccounts.Add(MakeAccount({7, 7, 7, 7, 7, 7}, {1, 1, 1, 1}, 1, 0).release());
    log_.Take();
    EXPECT_EQ(driver->LoadFromFile(accountFile_, false), HVNET_E_FAIL) << c.name;
    // The list stays as it was; the file goes aside, loudly.
    EXPECT_EQ(driver->fAccounts.GetCount(), 1) << c.name;
    EXPECT_THAT(ErrorLines(), Contains(HasSubstr(c.reason))) << c.name;
    EXPECT_FALSE(fs::exists(accountFile_)) << c.name;
    const auto aside = folder_.Names("HVNET.acc.bad-");
    ASSERT_EQ(aside.size(), 1u) << c.name;
    EXPECT_EQ(ReadFile(folder_.Path(aside[0])), bytes) << c.name;
    // A later save writes a new file beside it.
    EXPECT_EQ(driver->SaveToFile(accountFile_, false), 0) << c.name;
    // The save has written a new account file by now, in the missing-key case too. The old bytes
    // must still be intact, because the accounts could be recovered from them once the right key
    // is back.
    EXPECT_EQ(ReadFile(folder_.Path(aside[0])), bytes) << c.name;
    // A failed load tells the host nothing, not even WM_AccountsLoaded, so the host cannot mistake
    // the unchanged list for a loaded one.
    EXPECT_TRUE(Host().empty()) << c.name;
  }
}

TEST_F(AccountFileDriver, CrashBetweenWritingAndRenamingLeavesTheOldFile) {
  auto driver = NewDriver();
  driver->fAccounts.Add(MakeAccount({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 1, 0).release());
  ASSERT_EQ(driver->SaveToFile(accountFile_, true), 0);
  // Taken after the first complete save. The comparison below is of the enciphered bytes, so it
  // would notice any write to the file and not only a changed account.
  const std::string before = ReadFile(accountFile_);

  driver->fAccounts.Add(MakeAccount({6, 5, 4, 3, 2, 1}, {4, 3, 2, 1}, 2, 0x20).release());
  accfile::SetStopAfterTemporaryFile(true);
  // The save has to report failure although the new text was written completely: until the rename,
  // the file under the real name is the old one.
  EXPECT_EQ(driver->SaveToFile(accountFile_, true), HVNET_E_FAIL);
  accfile::SetStopAfterTemporaryFile(false);
  // The new text reached its temporary file only.
  EXPECT_EQ(folder_.Names("HVNET.acc.tmp-").size(), 1u);
  EXPECT_EQ(ReadFile(accountFile_), before);
  // Loads with a fresh driver, as after a restart. Only the first account may be there, since the
  // second one was in the temporary file alone.
  auto reader = NewDriver();
  ASSERT_EQ(reader->LoadFromFile(accountFile_, true), 0);
  ASSERT_EQ(reader->fAccounts.GetCount(), 1);
  EXPECT_EQ(reader->fAccounts.GetItem(0)->fAccountId, 1);
}

TEST_F(AccountFileDriver, StorageOffNeitherReadsNorWrites) {
  auto driver = NewDriver();
  driver->fUseACCStorage = false;
  driver->fAccounts.Add(MakeAccount({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 1, 0).release());
  log_.Take();
  // With storage off, both calls succeed without doing anything. The log checked below shows it:
  // each has its BEGIN line but no END line, so they return before any file is touched.
  EXPECT_EQ(driver->SaveToFile(accountFile_, false), 0);
  EXPECT_EQ(driver->LoadFromFile(accountFile_, false), 0);
  EXPECT_FALSE(fs::exists(accountFile_));
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{{kInfo, "SaveToFile: BEGIN"}, {kInfo, "LoadFromFile: BEGIN"}}));
}

TEST_F(AccountFileDriver, BackupAndRestore) {
  auto driver = NewDriver();
  const std::string backups = folder_.Path("backups");
  fs::create_directory(backups);
  // Widens the path byte by byte, which gives correct UTF-16 only for ASCII characters. That is
  // enough for the path of a test folder.
  const std::u16string backups16(backups.begin(), backups.end());
  driver->fAccounts.Add(MakeAccount({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 4, 0).release());
  driver->fAccounts.Add(MakeAccount({6, 5, 4, 3, 2, 1}, {4, 3, 2, 1}, 8, 0x20).release());
  driver->fUseACCStorage = false;  // a backup is written all the same

  log_.Take();
  driver->ConfigureHVNETBackupSettings(u"/nonexistent/backups");
  EXPECT_EQ(driver->BackupAccounts(), E_HVNET_BACKUP_DIR_NOT_FOUND);
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{
                             {kInfo, "TNRX840.BackupAccounts: BEGIN"},
                             {kError, "BackupAccounts - Invalid directory /nonexistent/backups"}}));

  driver->ConfigureHVNETBackupSettings(backups16.c_str());
  EXPECT_EQ(driver->BackupAccounts(), S_HVNET_ACCOUNT_FILE_DONE);
  // Collects every name in the folder, so the size check below would also notice a temporary file
  // that the backup left behind.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(backups)) out.push_back(e.path().filename().string());
    return out;
  }();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_THAT(names[0], ::testing::MatchesRegex(
                            "HVNET_[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{3}\\.acc"));
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{{kInfo, "TNRX840.BackupAccounts: BEGIN"},
                                               {kInfo, "SaveToFile: BEGIN"},
                                               {kInfo, "SaveToFile: END"},
                                               {kInfo, "TNRX840.BackupAccounts: END"}}));

  // Empties the list first, so that the two accounts found afterwards can only have come from the
  // backup.
  driver->ClearAccountList();
  const std::string backup = backups + "/" + names[0];
  const std::u16string backup16(backup.begin(), backup.end());
  EXPECT_EQ(driver->RestoreAccounts(backup16.c_str()), S_HVNET_ACCOUNT_FILE_DONE);
  ASSERT_EQ(driver->fAccounts.GetCount(), 2);
  EXPECT_EQ(driver->fAccounts.GetItem(1)->fAccountId, 8);
  EXPECT_EQ(driver->fAccounts.GetItem(1)->fAccountKey, KeyBytes(0x20));
  EXPECT_THAT(Host(), ElementsAre(std::make_tuple(WM_AccountRegistration, 4u, S_HVNET_ACCOUNT_LOADED),
                                  std::make_tuple(WM_AccountRegistration, 8u, S_HVNET_ACCOUNT_LOADED), std::make_tuple(WM_AccountsLoaded, 0u, 0)));
  // The restore does not write the account file.
  EXPECT_FALSE(fs::exists(accountFile_));

  log_.Take();
  EXPECT_EQ(driver->RestoreAccounts(u"/nonexistent/HVNET_x.acc"), E_HVNET_FILE_NOT_FOUND);
  EXPECT_EQ(log_.Take(), (std::vector<LogLine>{
                             {kInfo, "TNRX840.RestoreAccounts: BEGIN"},
                             {kError, "BackupAccounts - Invalid file name /nonexistent/HVNET_x.acc"}}));
  // A backup that cannot be read is not reported as restored, and the list stays.
  WriteFile(backup, "not a cipher text");
  EXPECT_EQ(driver->RestoreAccounts(backup16.c_str()), HVNET_E_FAIL);
  // These are the two accounts of the successful restore above. The unreadable file must be
  // refused before the list is cleared, or the host would lose them.
  EXPECT_EQ(driver->fAccounts.GetCount(), 2);
}

// ---------------------------------------------------------------------------------------
// Through libHVNET.so, as a host meets the file and the import

using Hvnet = hvnet_test::HvnetLibrary;

using HostMessage = std::tuple<uint32_t, uintptr_t, intptr_t>;

// Tests the exported functions instead of the classes. The library keeps the driver behind its
// exports, so the tests reach accounts by id through the API and follow an import by the messages
// that arrive on this thread.
class AccountFileHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hvnet_test::Exports().Loaded()) << hvnet_test::Exports().Error();
    platform::EnsureMessageQueue();
    host_ = platform::CurrentThreadId();
    TMemoryLogParameters log{{1, 0}};
    ASSERT_EQ(api_.ConfigureMemoryLog(&log), 0);
    accountFile_ = folder_.Path("HVNET.acc");
    const std::u16string path16(accountFile_.begin(), accountFile_.end());
    ASSERT_EQ(api_.ConfigureACCFile(path16.c_str()), 0);
  }
  void TearDown() override {
    // Freeing comes first: it ends a running import and saves the list, and both still need the
    // test's file path and message queue. Closing the queue therefore comes last.
    api_.FreeHVNETDriver();
    api_.ConfigureACCFile(u"");
    TMemoryLogParameters off{{0, 0}};
    api_.ConfigureMemoryLog(&off);
    platform::CloseMessageQueue();
  }

  // An account as the host hands it over: its key enciphered with the installation's key.
  TRegisteredAccountEx Record(int32_t id, std::vector<uint8_t> mac, std::vector<uint8_t> accountNo,
                              uint8_t keyFirst) {
    // The record starts zeroed. The copies below have fixed lengths, so `mac` needs at least 6
    // bytes and `accountNo` at least 4; shorter vectors would be read past their end.
    TRegisteredAccountEx record{};
    record.RegisteredAccount.AccountID = id;
    std::memcpy(record.RegisteredAccount.MACAddress, mac.data(), 6);
    std::memcpy(record.RegisteredAccount.AccountNo, accountNo.data(), 4);
    record.RegisteredAccount.ProfileID = 1;
    std::memcpy(record.RegisteredAccount.IPDevice, "MODULE-INFO-0001", 16);
    std::memcpy(record.RegisteredAccount.ControlPanel, "PANEL-INFO-00001", 16);
    const std::vector<uint8_t> key = KeyBytes(keyFirst);
    const std::string enciphered = Encipher(std::string(key.begin(), key.end()));
    std::memcpy(record.AccountKey, enciphered.data(), 32);
    return record;
  }
  // Expects success, so it suits only accounts that the driver should accept. The assertion ends
  // this helper alone; the calling test goes on.
  void Insert(int32_t id, std::vector<uint8_t> mac, std::vector<uint8_t> accountNo, uint8_t keyFirst) {
    TRegisteredAccountEx record = Record(id, std::move(mac), std::move(accountNo), keyFirst);
    ASSERT_EQ(api_.InsertAccount(&record), 0);
  }
  bool Exists(int32_t id) {
    TRegisteredAccountInfo info{};
    return api_.GetRegisteredAccountFromID(&info, id) == 0;
  }
  int32_t Import(const std::string& plain) {
    // The counter gives each import a file of its own, so a second import in the same test cannot
    // replace the file of one that is still running.
    const std::string path = folder_.Path("import-" + std::to_string(++imports_) + ".acc");
    WriteFile(path, Encipher(plain));
    const std::u16string path16(path.begin(), path.end());
    // A success code only means that the import has started. Its questions and its result arrive
    // as messages, so the caller has to run RunHost or fetch them itself.
    return api_.ImportNRX840Accounts(path16.c_str());
  }
  // The host's loop: every message until the import's last 1157 (the count of 1157s
  // expected), `answer` called for each 1155.
  std::vector<HostMessage> RunHost(int done, const std::function<void(uintptr_t)>& answer) {
    std::vector<HostMessage> seen;
    platform::ThreadMessage msg;
    // Ends after `done` messages of the kind WM_ImportDone, or as soon as waiting for a message
    // fails. An import that never finishes thus shows up as a short list and does not hang the
    // test.
    while (done > 0 && hvnet_test::WaitForHostMessage(msg)) {
      seen.emplace_back(msg.message, msg.wParam, msg.lParam);
      // The answer is given on the host's thread before the next message is fetched. The import
      // waits for it, so without an answer no further message would come.
      if (msg.message == WM_ImportAccountExists) answer(msg.wParam);
      if (msg.message == WM_ImportDone) --done;
    }
    return seen;
  }

  const Hvnet& api_ = hvnet_test::Exports();
  TestFolder folder_;
  LogCapture log_;
  std::string accountFile_;
  platform::ThreadId host_ = 0;
  int imports_ = 0;
};

TEST_F(AccountFileHost, AccountsOutliveTheDriverInTheirFile) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  Insert(21, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 0x10);
  Insert(22, {6, 5, 4, 3, 2, 1}, {5, 6, 7, 8}, 0x20);
  // Freeing the driver has to write the account file: the test never asks for a save, and the next
  // driver finds both accounts there.
  EXPECT_TRUE(api_.FreeHVNETDriver());
  ASSERT_TRUE(fs::exists(accountFile_));
  // Throws away the messages of the first driver, so the list checked below starts with those of
  // the reload.
  hvnet_test::TakeHostMessages();

  api_.InitHVNETDriverEx(host_, 1, 0);
  std::vector<HostMessage> seen;
  for (const auto& m : hvnet_test::TakeHostMessages()) seen.emplace_back(m.message, m.wParam, m.lParam);
  EXPECT_THAT(seen, ElementsAre(HostMessage{WM_AccountRegistration, 21u, S_HVNET_ACCOUNT_LOADED}, HostMessage{WM_AccountRegistration, 22u, S_HVNET_ACCOUNT_LOADED},
                                HostMessage{WM_AccountsLoaded, 0u, 0}));
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 2);
  TRegisteredAccountInfo info{};
  ASSERT_EQ(api_.GetRegisteredAccountFromID(&info, 22), 0);
  EXPECT_THAT(info.MACAddress, ElementsAre(6, 5, 4, 3, 2, 1));
  EXPECT_THAT(info.AccountNo, ElementsAre(5, 6, 7, 8));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.IPDevice), 16), "MODULE-INFO-0001");
  EXPECT_EQ(+info.ProfileID, 1);
  // The key comes back as it went in: enciphered with the installation's key.
  const std::vector<uint8_t> key = KeyBytes(0x20);
  // Comparing enciphered texts works because the same key bytes enciphered with the same
  // installation key give the same result each time.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.AccountKey), 32),
            Encipher(std::string(key.begin(), key.end())));
}

// The host's start hands every stored account over in one call: each record is taken as
// InsertAccount takes it (the key deciphered), IP and SMS alike.
TEST_F(AccountFileHost, AccountsInsertedTogetherAreTakenAsOneByOne) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  // The two records differ in every field that is read back, so a mix-up between the elements of
  // the array would show.
  const TRegisteredAccountEx records[] = {Record(31, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}, 0x10),
                                          Record(32, {6, 5, 4, 3, 2, 1}, {5, 6, 7, 8}, 0x20)};
  ASSERT_EQ(api_.InsertAccounts(records, 2), 0);
  const TRegisteredAccountEx sms[] = {Record(33, {7, 7, 7, 7, 7, 7}, {9, 9, 9, 9}, 0x30)};
  ASSERT_EQ(api_.InsertSMSAccounts(sms, 1), 0);
  // A null array with a count of 1 is refused with an error code. The count of 3 checked next
  // shows that the refused call added nothing.
  EXPECT_EQ(api_.InsertAccounts(nullptr, 1), E_HVNET_NULL_ACCOUNT_RECORD);
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 3);
  TRegisteredAccountInfo info{};
  ASSERT_EQ(api_.GetRegisteredAccountFromID(&info, 32), 0);
  EXPECT_THAT(info.MACAddress, ElementsAre(6, 5, 4, 3, 2, 1));
  const std::vector<uint8_t> key = KeyBytes(0x20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.AccountKey), 32),
            Encipher(std::string(key.begin(), key.end())));
  ASSERT_EQ(api_.GetRegisteredAccountFromID(&info, 33), 0);
  EXPECT_THAT(info.AccountNo, ElementsAre(9, 9, 9, 9));
}

TEST_F(AccountFileHost, ImportAsksAboutDuplicatesAndFollowsTheAnswers) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  Insert(1, {0xA1, 0, 0, 0, 0, 1}, {0x12, 0x34, 0, 0}, 0x10);  // A
  Insert(2, {0xB1, 0, 0, 0, 0, 1}, {0x56, 0x78, 0, 0}, 0x20);  // B
  hvnet_test::TakeHostMessages();
  // MAC words are little-endian byte pairs; version 0 tests duplicates by MAC address.
  const std::string plain =
      Line("57, 0, 256", "153,153,0,0", 0, 0x30, ",,0,") +    // C: new
      Line("209, 0, 256", "18,52,0,0", 0, 0x40, ",,0,") +     // D: same number as A
      Line("225, 0, 256", "86,120,0,0", 0, 0x50, ",,0,") +    // E: same number as B
      Line("57, 0, 256", "153,153,0,0", 0, 0x60, ",,0,") +    // C again: an update
      "57,BROKEN,\r\n";                                        // a line that cannot be read
  log_.Take();
  ASSERT_EQ(Import(plain), S_HVNET_ACCOUNT_FILE_DONE);
  // Counts the questions so that they can be answered differently: D replaces A, while B is kept
  // against E.
  int question = 0;
  const auto seen = RunHost(1, [&](uintptr_t) {
    // Overwrite the first duplicate, keep the second.
    api_.ImportNRX840AccountOverwrite(++question == 1 ? 1 : 0, 0);
  });
  // New ids follow the highest one (2).
  EXPECT_THAT(seen, ElementsAre(HostMessage{WM_ImportProgress, 1u, 5}, HostMessage{WM_AccountRegistration, 3u, S_HVNET_ACCOUNT_IMPORTED},
                                HostMessage{WM_ImportProgress, 2u, 5}, HostMessage{WM_ImportAccountExists, 4u, 0},
                                HostMessage{WM_AccountUnregistered, 1u, S_HVNET_ACCOUNT_UNREGISTERED}, HostMessage{WM_AccountRegistration, 4u, S_HVNET_ACCOUNT_IMPORTED},
                                HostMessage{WM_ImportProgress, 3u, 5}, HostMessage{WM_ImportAccountExists, 5u, 0},
                                HostMessage{WM_ImportProgress, 4u, 5}, HostMessage{WM_AccountRegistration, 3u, S_HVNET_ACCOUNT_IMPORT_REPLACED},
                                HostMessage{WM_ImportProgress, 5u, 5}, HostMessage{WM_AccountsLoaded, 0u, 0},
                                HostMessage{WM_ImportDone, 3u, 0}));
  // D was offered as 4, so account 1 is gone and 4 exists. E was offered as 5 and declined, so
  // that id was never taken. The second C line went to the existing account 3, which makes three
  // accounts imported: C, D and C again.
  EXPECT_FALSE(Exists(1));
  EXPECT_TRUE(Exists(2));
  EXPECT_TRUE(Exists(3));
  EXPECT_TRUE(Exists(4));
  EXPECT_FALSE(Exists(5));
  const auto lines = log_.Take();
  // The broken line still counts in the total of 5 and gets its progress message. It is skipped
  // with an error line, and the import ends normally.
  EXPECT_THAT(lines, Contains(LogLine{kError, "ImportFromFile: line 5 skipped: MAC address word 2 is not a number"}));
  // The list as the import left it is in the account file.
  EXPECT_TRUE(api_.FreeHVNETDriver());
  api_.InitHVNETDriverEx(host_, 1, 0);
  // The three are 2, 3 and 4. They are read from the file by a new driver, so the import's changes
  // were really saved.
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 3);
}

TEST_F(AccountFileHost, ApplyToAllKeepsEveryLaterDuplicateWithoutAsking) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  Insert(1, {0xA1, 0, 0, 0, 0, 1}, {0x12, 0x34, 0, 0}, 0x10);
  hvnet_test::TakeHostMessages();
  // Both lines carry the number of account 1 (18,52 is 0x12, 0x34) but different MACs, so each of
  // them would raise a question by itself.
  ASSERT_EQ(Import(Line("209, 0, 256", "18,52,0,0", 0, 0x40) + Line("210, 0, 256", "18,52,0,0", 0, 0x50)),
            S_HVNET_ACCOUNT_FILE_DONE);
  // The first argument, 0, keeps the existing account, and the second, 1, extends this answer to
  // later duplicates. The messages below therefore hold a single question, and as nothing was
  // imported, no WM_AccountsLoaded comes before the end.
  const auto seen = RunHost(1, [&](uintptr_t) { api_.ImportNRX840AccountOverwrite(0, 1); });
  EXPECT_THAT(seen, ElementsAre(HostMessage{WM_ImportProgress, 1u, 2}, HostMessage{WM_ImportAccountExists, 2u, 0},
                                HostMessage{WM_ImportProgress, 2u, 2}, HostMessage{WM_ImportDone, 0u, 0}));
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 1);
}

TEST_F(AccountFileHost, CancelAsTheAnswerEndsTheImport) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  Insert(1, {0xA1, 0, 0, 0, 0, 1}, {0x12, 0x34, 0, 0}, 0x10);
  hvnet_test::TakeHostMessages();
  ASSERT_EQ(Import(Line("209, 0, 256", "18,52,0,0", 0, 0x40) + Line("57, 0, 256", "1,1,0,0", 0, 0x50)),
            S_HVNET_ACCOUNT_FILE_DONE);
  // Waits for two WM_ImportDone messages, because a cancelled import sends two. The second line of
  // the file is new and would have been imported, but its progress message never comes: the cancel
  // ends the whole import and not just the one question.
  const auto seen = RunHost(2, [&](uintptr_t) { EXPECT_EQ(api_.ImportNRX840AccountCancel(), 0); });
  // The end is told with the duplicate counted, then without it.
  EXPECT_THAT(seen, ElementsAre(HostMessage{WM_ImportProgress, 1u, 2}, HostMessage{WM_ImportAccountExists, 2u, 0},
                                HostMessage{WM_ImportDone, 1u, 0}, HostMessage{WM_ImportDone, 0u, 0}));
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 1);
}

TEST_F(AccountFileHost, OneImportAtATimeAndFreeingCancelsIt) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  Insert(1, {0xA1, 0, 0, 0, 0, 1}, {0x12, 0x34, 0, 0}, 0x10);
  hvnet_test::TakeHostMessages();
  ASSERT_EQ(Import(Line("209, 0, 256", "18,52,0,0", 0, 0x40)), S_HVNET_ACCOUNT_FILE_DONE);
  platform::ThreadMessage msg;
  // Fetches messages up to the question and deliberately leaves it unanswered. The import is then
  // certain to be still running when the second one is tried.
  do {
    ASSERT_TRUE(hvnet_test::WaitForHostMessage(msg));
  } while (msg.message != WM_ImportAccountExists);
  // The first import waits for the host's answer.
  log_.Take();
  EXPECT_EQ(Import(Line("57, 0, 256", "1,1,0,0", 0, 0x50)), HVNET_E_FAIL);
  EXPECT_THAT(log_.Take(), Contains(LogLine{kError, "ImportFromFile: an import is running already"}));

  // Freeing the driver cancels the import and waits for its thread.
  EXPECT_TRUE(api_.FreeHVNETDriver());
  std::vector<HostMessage> seen;
  for (const auto& m : hvnet_test::TakeHostMessages()) seen.emplace_back(m.message, m.wParam, m.lParam);
  // The host fetched no messages while the driver was being freed, so both end messages are
  // waiting in its queue. They are the same pair as for a cancel given as the answer.
  EXPECT_THAT(seen, ElementsAre(HostMessage{WM_ImportDone, 1u, 0}, HostMessage{WM_ImportDone, 0u, 0}));
  // The list was saved without the cancelled account.
  api_.InitHVNETDriverEx(host_, 1, 0);
  // Only account 1 is left. Neither the duplicate that was waiting for an answer nor the account
  // of the refused second import reached the file.
  EXPECT_EQ(api_.GetRegisteredAccountCount(), 1);
}

TEST_F(AccountFileHost, ImportWithoutTheInstallationKeyCannotStart) {
  api_.InitHVNETDriverEx(host_, 1, 0);
  const std::string path = folder_.Path("foreign.acc");
  WriteFile(path, Encipher(Line("1,2,3", "1,1,1,1", 5, 0), "ANOTHERRECEIVERSKEY0123456789ABC"));
  // Removed after the file is written, and the driver must not create a new key for an import: a
  // fresh key could not read any existing file.
  fs::remove(folder_.KeyPath());
  const std::u16string path16(path.begin(), path.end());
  EXPECT_EQ(api_.ImportNRX840Accounts(path16.c_str()), HVNET_E_FAIL);
  // A missing file has its own code even while the key is missing too, so the host can tell a
  // wrong path from an import that cannot be read.
  EXPECT_EQ(api_.ImportNRX840Accounts(u"/nonexistent/import.acc"), E_HVNET_FILE_NOT_FOUND);
  // An import that cannot start is reported by its return value alone. A host must not wait for
  // WM_ImportDone after such a code, as none is sent.
  EXPECT_TRUE(hvnet_test::TakeHostMessages().empty());
}

}  // namespace account_file_test
