// One reply of every root, built with the payload words, against its kept text in
// tests/data: the central station's parsers meet exactly this text. The fuzz target's seeds
// are the same documents, framed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"

namespace cms_golden_test {

using namespace receiver;
namespace key = cms_key;
namespace word = cms_word;

// The cast keeps the bit pattern, and with the top bit set the value is negative: 0x82002A0A is
// -2113918454 as a signed number. A result code is written as that signed decimal, not as hex.
constexpr int32_t kInvalidOperatorID = static_cast<int32_t>(0x82002A0Au);
// By the same cast 0x82002A0C becomes -2113918452.
constexpr int32_t kInvalidAccountNo = static_cast<int32_t>(0x82002A0Cu);

// With the variable unset the path is empty, so the tests look for "golden" and "payload_fuzz"
// under the working directory. The null check has to come first, because a path cannot be built
// from a null pointer.
std::filesystem::path DataFolder() {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  return folder != nullptr ? folder : "";
}

// Binary mode keeps every byte as stored, so no platform changes line ends before the comparison.
// A file that cannot be opened yields an empty string and no error, just as an empty file does;
// the golden test therefore checks that the file exists before it reads.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number follows the prefix in plain decimal without padding, so 8 adds "8" and not "08".
// Going through std::to_string matters: adding an int to a const char* would move the pointer
// instead.
std::string NumberedKey(const char* prefix, int number) { return prefix + std::to_string(number); }

// The writes on the document itself name a section and a key, with no element handle. Labels and
// states are sparse on purpose of the format: zone 8 has a label and a status here although zones
// 1 to 3 are enabled without either. A changed value needs the kept text and its framed seed
// changed with it.
std::string PanelInfo() {
  TCMSxml doc(cms_root::kPanelInfo);
  doc.WriteString(cms_section::kPanelDefinition, key::kIdentification, "WQ1550");
  doc.WriteString(cms_section::kPanelDefinition, key::kSerialNo, "00A1B2C3");
  doc.WriteString(cms_section::kPanelDefinition, key::kVersion, "V4.0A");
  doc.WriteString(cms_section::kPanelDefinition, key::kAreaEnabled, "1,2");
  doc.WriteString(cms_section::kPanelDefinition, key::kZoneEnabled, "1,2,3,8");
  doc.WriteString(cms_section::kPanelDefinition, key::kPGMEnabled, "1");
  doc.WriteString(cms_section::kAreaLabel, NumberedKey(key::kAreaPrefix, 1), "Ground floor");
  doc.WriteString(cms_section::kZoneLabel, NumberedKey(key::kZonePrefix, 8), "Back door");
  // The time is a fixed one, 7 March 2014 at 16:05, so the text does not depend on the clock of
  // the machine that runs the test.
  doc.WriteString(cms_section::kPanelStatus, key::kDateTime,
                  CMSDateTimeToStr(platform::EncodeDateTime(2014, 3, 7, 16, 5)));
  doc.WriteString(cms_section::kAreaStatus, NumberedKey(key::kAreaPrefix, 1), "Armed");
  doc.WriteString(cms_section::kZoneStatus, NumberedKey(key::kZonePrefix, 8), "Bypassed");
  doc.WriteString(cms_section::kPanelTroubles, NumberedKey(key::kTroublePrefix, 1), "AC Failure");
  doc.WriteString(cms_section::kPGMStatus, NumberedKey(key::kPGMPrefix, 1), "On");
  doc.WriteString(cms_section::kUserLabel, NumberedKey(key::kUserPrefix, 1), "Installer");
  return doc.GetText();
}

// List replies are built the other way: AddElement returns a handle and the static writers fill
// that element. The two users show both outcomes one document can hold, a found item with all its
// details and a failed one.
std::string PanelUser() {
  TCMSxml doc(cms_root::kPanelUser);
  TCMSElement user = doc.AddElement(cms_element::kUser);
  TCMSxml::WriteInteger(user, key::kNo, 3);
  TCMSxml::WriteString(user, key::kLabel, "Night guard");
  TCMSxml::WriteString(user, key::kCode, "1234");
  TCMSxml::WriteString(user, key::kArea, "1,2");
  TCMSxml::WriteBoolean(user, key::kAccess, true);
  TCMSxml::WriteString(user, key::kCard, "0012345678");
  TCMSxml::WriteInteger(user, key::kResultCode, 0);
  // The handle is pointed at a second element of the same name; the writes below go there and
  // leave user 3 as it is.
  user = doc.AddElement(cms_element::kUser);
  TCMSxml::WriteInteger(user, key::kNo, 99);
  // A refused item keeps the number that was asked for and gets a code and an error text in place
  // of its details. 0x82002A25 is -2113918427 when signed.
  TCMSxml::WriteInteger(user, key::kResultCode, static_cast<int32_t>(0x82002A25u));
  TCMSxml::WriteString(user, key::kError, "invalid panel user #");
  return doc.GetText();
}

// Operator 1 succeeds with result 0 and operator 7 fails, so a reader of this reply has to look at
// the result code of each element before it expects a name or rights.
std::string ReceiverOperator() {
  TCMSxml doc(cms_root::kReceiverOperator);
  TCMSElement op = doc.AddElement(cms_element::kOperator);
  TCMSxml::WriteInteger(op, key::kID, 1);
  TCMSxml::WriteString(op, key::kFullname, "Administrator");
  TCMSxml::WriteString(op, key::kUsername, "admin");
  // The value holds "&" and "<", which XML does not allow raw in a value, so the kept text fixes
  // how they are escaped. The apostrophe in the secret question below is a milder case of the same
  // kind.
  TCMSxml::WriteString(op, key::kPassword, "s3cret&<x>");
  TCMSxml::WriteString(op, key::kRights, word::kADMIN);
  TCMSxml::WriteString(op, key::kEmail, "admin@example.org");
  TCMSxml::WriteString(op, key::kSecretQuestion, "Mother's maiden name");
  TCMSxml::WriteString(op, key::kSecretAnswer, "Rex");
  TCMSxml::WriteInteger(op, key::kResultCode, 0);
  op = doc.AddElement(cms_element::kOperator);
  TCMSxml::WriteInteger(op, key::kID, 7);
  TCMSxml::WriteInteger(op, key::kResultCode, kInvalidOperatorID);
  TCMSxml::WriteString(op, key::kError, "invalid operator ID");
  return doc.GetText();
}

// Several sections share a key: the port is written for WAN, GPRS, SMTP, PROXY and FTP, each with
// its own number. The section argument is what keeps them apart, so a line moved to another
// section changes the meaning and not just the order.
std::string ReceiverSettings() {
  TCMSxml doc(cms_root::kReceiverSettings);
  namespace s = cms_section;
  // Double quotes inside the value check that they cannot end a quoted value early.
  doc.WriteString(s::kGeneral, key::kSiteName, "Central \"North\"");
  doc.WriteString(s::kGeneral, key::kReceiverPassword, "pass");
  doc.WriteBoolean(s::kWAN, key::kEnable, true);
  doc.WriteInteger(s::kWAN, key::kPort, 10001);
  doc.WriteBoolean(s::kGPRS, key::kEnable, false);
  doc.WriteInteger(s::kGPRS, key::kRetryDelay, 30);
  doc.WriteInteger(s::kGPRS, key::kPort, 3);
  doc.WriteInteger(s::kGPRS, key::kBaudRate, 115200);
  // An empty string is written too, which fixes in the kept text what a setting without a value
  // looks like.
  doc.WriteString(s::kGPRS, key::kSimCardPin, "");
  doc.WriteInteger(s::kGPRS, key::kSignalStrength, 17);
  doc.WriteInteger(s::kGPRS, key::kPolling, 60);
  // A modem command brings in the ampersand again, this time through the writer that takes a
  // section.
  doc.WriteString(s::kGPRS, key::kModemInitString, "AT&F");
  doc.WriteBoolean(s::kCMSI, key::kEnable, true);
  doc.WriteString(s::kCMSI, key::kType, word::kIP);
  doc.WriteInteger(s::kCMSI, key::kIPPort, 10002);
  doc.WriteInteger(s::kCMSI, key::kCOMPort, 1);
  doc.WriteInteger(s::kCMSI, key::kBaudRate, 9600);
  doc.WriteString(s::kCMS, key::kType, word::kSERIAL);
  doc.WriteInteger(s::kCMS, key::kIPPort, 1025);
  doc.WriteInteger(s::kCMS, key::kCOMPort, 2);
  doc.WriteBoolean(s::kCMS, key::kUseUDP, false);
  doc.WriteInteger(s::kCMS, key::kBaudRate, 9600);
  doc.WriteString(s::kCMS, key::kFormat, word::kSURGARDMLR2DG);
  doc.WriteInteger(s::kCMS, key::kReceiverID, 1);
  doc.WriteInteger(s::kCMS, key::kGroupLineNo, 1);
  doc.WriteInteger(s::kCMS, key::kHeaderID, 10);
  doc.WriteInteger(s::kCMS, key::kTrailerID, 20);
  doc.WriteBoolean(s::kCMS, key::kUseAckNack, true);
  doc.WriteInteger(s::kCMS, key::kWaitForACKTimer, 4);
  doc.WriteBoolean(s::kCMS, key::kUseTestMessage, true);
  doc.WriteInteger(s::kCMS, key::kTestMsgDelay, 30);
  doc.WriteBoolean(s::kCMS, key::kForcePartition, false);
  doc.WriteInteger(s::kCMS, key::kPartitionNo, 0);
  doc.WriteBoolean(s::kCMS, key::kUseMACAddress, false);
  doc.WriteBoolean(s::kSMTP, key::kActive, false);
  doc.WriteString(s::kSMTP, key::kHost, "smtp.example.org");
  doc.WriteString(s::kSMTP, key::kUserName, "mailer");
  doc.WriteString(s::kSMTP, key::kPassword, "mail");
  doc.WriteInteger(s::kSMTP, key::kPort, 587);
  doc.WriteBoolean(s::kSMTP, key::kSSL, true);
  doc.WriteString(s::kSMTP, key::kEmailAddress, "receiver@example.org");
  doc.WriteBoolean(s::kVIDEO, key::kAutoDowloadFiles, true);
  doc.WriteString(s::kVIDEO, key::kDownloadLocation, "/srv/video");
  doc.WriteInteger(s::kVIDEO, key::kFileLifetimeinDays, 30);
  doc.WriteBoolean(s::kPROXY, key::kActive, false);
  doc.WriteInteger(s::kPROXY, key::kPort, 8080);
  doc.WriteBoolean(s::kFTP, key::kActive, true);
  doc.WriteInteger(s::kFTP, key::kPort, 21);
  doc.WriteBoolean(s::kLOG, key::kMemLogEnabled, false);
  doc.WriteBoolean(s::kLOG, key::kFileLogEnabled, true);
  doc.WriteInteger(s::kLOG, key::kLoglevel, 2);
  doc.WriteInteger(s::kLOG, key::kLogMaxDiskSize, 100);
  doc.WriteInteger(s::kLOG, key::kLogLifeTime, 7);
  doc.WriteInteger(s::kLOG, key::kFileInterval, 1);
  doc.WriteString(s::kLOG, key::kLogFileDir, "/var/log/hrvs");
  doc.WriteString(s::kBACKUP, key::kBackupFilePassword, "zip");
  doc.WriteString(s::kBACKUP, key::kAccountBackupPrefix, "HRVS7_Backup_Accounts_");
  doc.WriteString(s::kBACKUP, key::kLastAccountBackup,
                  CMSDateTimeToStr(platform::EncodeDateTime(2014, 3, 7, 16, 5)));
  doc.WriteString(s::kBACKUP, key::kAccountBackupDir, "/srv/backup");
  doc.WriteString(s::kBACKUP, key::kEventBackupPrefix, "HRVS7_Backup_Events_");
  // Midnight on the last day of 2013 covers a time whose hour and minute are both zero, beside the
  // afternoon time used above.
  doc.WriteString(s::kBACKUP, key::kLastEventBackup,
                  CMSDateTimeToStr(platform::EncodeDateTime(2013, 12, 31, 0, 0)));
  doc.WriteString(s::kBACKUP, key::kEventBackupDir, "/srv/backup");
  doc.WriteString(s::kBACKUP, key::kEventBackupIntervalTimeUnit, word::kDAYS);
  doc.WriteInteger(s::kBACKUP, key::kEventBackupInterval, 1);
  doc.WriteString(s::kBACKUP, key::kManualEventBackupDir, "/srv/manual");
  doc.WriteString(s::kBACKUP, key::kManualAccountBackupDir, "/srv/manual");
  doc.WriteString(s::kBACKUP, key::kManualEventBackupPrefix, "Events_");
  doc.WriteString(s::kBACKUP, key::kManualAccountBackupPrefix, "Accounts_");
  doc.WriteString(s::kEVENT, key::kMonitoringAccountNo, "0000");
  doc.WriteInteger(s::kEVENT, key::kBufferEventsMaxCount, 10000);
  return doc.GetText();
}

// This list has one element and no failed item.
std::string ReceiverProfile() {
  TCMSxml doc(cms_root::kReceiverProfile);
  TCMSElement profile = doc.AddElement(cms_element::kProfile);
  TCMSxml::WriteInteger(profile, key::kNo, 1);
  TCMSxml::WriteString(profile, key::kLabel, "Default");
  TCMSxml::WriteInteger(profile, key::kPollingTime, 30);
  TCMSxml::WriteInteger(profile, key::kPollingRetries, 3);
  TCMSxml::WriteInteger(profile, key::kPollingRetryDelay, 5);
  TCMSxml::WriteInteger(profile, key::kSupervisionTime, 90);
  TCMSxml::WriteInteger(profile, key::kEventRetryDelay, 5);
  TCMSxml::WriteInteger(profile, key::kEventRetries, 3);
  TCMSxml::WriteInteger(profile, key::kResultCode, 0);
  return doc.GetText();
}

std::string ReceiverAccount() {
  TCMSxml doc(cms_root::kReceiverAccount);
  TCMSElement account = doc.AddElement(cms_element::kAccount);
  // The account number goes out as a string because it can hold letters, as "12AB" does; the
  // profile number two lines on is a plain integer.
  TCMSxml::WriteString(account, key::kNo, "12AB");
  TCMSxml::WriteString(account, key::kLabel, "Bakery");
  TCMSxml::WriteInteger(account, key::kProfileID, 1);
  TCMSxml::WriteBoolean(account, key::kConnectToPanel, true);
  TCMSxml::WriteString(account, key::kSecurityLevel, word::kMEDIUM);
  TCMSxml::WriteInteger(account, key::kIPPort, 10001);
  TCMSxml::WriteString(account, key::kIPPassword, "ip");
  TCMSxml::WriteString(account, key::kUserCode, "1234");
  TCMSxml::WriteBoolean(account, key::kSMSCallback, false);
  TCMSxml::WriteString(account, key::kPhoneNo, "+15550100");
  TCMSxml::WriteInteger(account, key::kLanguage, 1);
  TCMSxml::WriteString(account, key::kPanelInfo, "WQ1550");
  TCMSxml::WriteString(account, key::kPanelSerialNo, "00A1B2C3");
  TCMSxml::WriteString(account, key::kPanelVersion, "V4.0A");
  TCMSxml::WriteString(account, key::kModuleInfo, "LP896");
  TCMSxml::WriteString(account, key::kModuleSerialNo, "00D4E5F6");
  TCMSxml::WriteString(account, key::kModuleVersion, "V2.01");
  TCMSxml::WriteInteger(account, key::kProtocolID, 4);
  TCMSxml::WriteString(account, key::kLastIPAddress, "192.168.1.10");
  TCMSxml::WriteInteger(account, key::kLastIPPort, 50123);
  TCMSxml::WriteString(account, key::kLastPollingTime,
                       CMSDateTimeToStr(platform::EncodeDateTime(2014, 3, 7, 16, 5)));
  TCMSxml::WriteString(account, key::kStatus, "Active");
  TCMSxml::WriteString(account, key::kRegistrationType, word::kIP);
  TCMSxml::WriteString(account, key::kRegistrationDate,
                       CMSDateTimeToStr(platform::EncodeDateTime(2013, 1, 2, 9, 30)));
  // 30 December 1899 at midnight is day zero on the Delphi and OLE date scales, and the kept text
  // fixes how such a date is written.
  TCMSxml::WriteString(account, key::kDeletionDate,
                       CMSDateTimeToStr(platform::EncodeDateTime(1899, 12, 30, 0, 0)));
  TCMSxml::WriteInteger(account, key::kLastEventNo, 512);
  TCMSxml::WriteInteger(account, key::kResultCode, 0);
  // From here the handle means the second account, which carries just its number, the failure code
  // and the error text.
  account = doc.AddElement(cms_element::kAccount);
  TCMSxml::WriteString(account, key::kNo, "FFFF");
  TCMSxml::WriteInteger(account, key::kResultCode, kInvalidAccountNo);
  TCMSxml::WriteString(account, key::kError, "invalid account #");
  return doc.GetText();
}

std::string FTPSession() {
  TCMSxml doc(cms_root::kFTPSession);
  doc.WriteString(cms_section::kFTPClient, key::kHost, "192.168.1.2");
  doc.WriteInteger(cms_section::kFTPClient, key::kPort, 21);
  doc.WriteString(cms_section::kFTPClient, key::kUsername, "video");
  doc.WriteString(cms_section::kFTPClient, key::kPassword, "one-time");
  return doc.GetText();
}

std::string LiveStreaming() {
  TCMSxml doc(cms_root::kLiveStreaming);
  // The playlist holds four line breaks. An XML reader turns a raw line break in an attribute
  // value into a space, so the read-back in the test would show a break that was written
  // unescaped.
  doc.WriteString(cms_section::kFile, key::kM3u8,
                  "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nsegment0.ts\n");
  doc.WriteString(cms_section::kProxy, key::kURL, "HTTP://192.168.1.2:8080");
  return doc.GetText();
}

// The file name serves twice: as it stands under "golden", and with its extension changed to
// ".bin" for the seed under "payload_fuzz".
struct Golden {
  const char* file;
  // The builder is kept as a callable and runs inside the test, so no document is made while the
  // table is set up.
  std::function<std::string()> build;
};

// The table is built once, at the first call, and both tests walk it. A new reply needs a builder,
// a row here, a kept text and a seed file.
const std::vector<Golden>& Goldens() {
  static const std::vector<Golden> goldens = {
      {"panel_info.xml", PanelInfo},
      {"panel_user.xml", PanelUser},
      {"receiver_operator.xml", ReceiverOperator},
      {"receiver_settings.xml", ReceiverSettings},
      {"receiver_profile.xml", ReceiverProfile},
      {"receiver_account.xml", ReceiverAccount},
      {"ftp_session.xml", FTPSession},
      {"live_streaming.xml", LiveStreaming},
  };
  return goldens;
}

TEST(CMSGolden, OneReplyOfEveryRootReadsAsKept) {
  for (const Golden& golden : Goldens()) {
    // The trace adds the file name to any failure in this pass, since the checks are the same for
    // each row.
    SCOPED_TRACE(golden.file);
    const std::filesystem::path path = DataFolder() / "golden" / golden.file;
    // A missing file ends the whole test here, while a text that differs is reported and the loop
    // goes on to the next row.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string text = golden.build();
    // The comparison covers the whole text byte for byte, so the declaration, spacing and order
    // count as much as the values.
    EXPECT_EQ(text, ReadFile(path));
    // And reads back through the document.
    TCMSxml doc("Root");
    // The document starts with another root name, so equal text afterwards shows that the parsed
    // root replaces it.
    doc.SetText(text);
    EXPECT_EQ(doc.GetText(), text);
  }
}

// Both sides come from stored files and no builder runs, so this test fails when a kept text is
// renewed and its seed is not.
TEST(CMSGolden, TheFuzzSeedsAreTheGoldenDocumentsFramed) {
  for (const Golden& golden : Goldens()) {
    SCOPED_TRACE(golden.file);
    std::vector<uint8_t> framed;
    // Zero means the text was framed. The frame is a four-byte count, lowest byte first, followed
    // by the text.
    ASSERT_EQ(StrToCMSData(ReadFile(DataFolder() / "golden" / golden.file), framed), 0);
    // For "panel_info.xml" this gives payload_fuzz/panel_info.bin.
    const std::filesystem::path seed =
        DataFolder() / "payload_fuzz" / std::filesystem::path(golden.file).replace_extension(".bin");
    const std::string kept = ReadFile(seed);
    // The characters are converted to unsigned bytes so that both sides have the same type and
    // values above 0x7F compare correctly.
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.end()), framed) << seed;
  }
}

}  // namespace cms_golden_test
