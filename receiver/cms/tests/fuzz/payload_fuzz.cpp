// A request's data array as the central station's link delivers it: framed bytes, decoded,
// parsed, and every key of every root read in each of the ways the request handlers read
// them. The document's own text must parse again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"

using namespace receiver;

namespace {

// The name is tried both as a section and as an element name, whichever of the two it is, so each
// entry runs through both families of reads.
struct Place {
  const char* name;  // a section or an element name
  std::vector<const char*> keys;
};

// A key that is not listed here is not read by the fuzzer, so a new key needs an entry to be
// covered.
const std::vector<Place>& Places() {
  using namespace cms_key;
  // Built on the first call and kept, since the fuzzer calls in here again for every input that
  // parses.
  static const std::vector<Place> places = {
      {cms_section::kPanelDefinition,
       {kIdentification, kSerialNo, kVersion, kAreaEnabled, kZoneEnabled, kDoorEnabled, kPGMEnabled}},
      {cms_section::kPanelStatus, {kDateTime}},
      {cms_section::kAreaLabel, {"Area1", "Area32"}},
      {cms_section::kZoneStatus, {"Zone1", "Zone2"}},
      {cms_element::kUser, {kNo, kLabel, kCode, kArea, kAccess, kCard, kResultCode, kError}},
      {cms_element::kOperator,
       {kID, kFullname, kUsername, kPassword, kRights, kEmail, kSecretQuestion, kSecretAnswer, kEnable}},
      {cms_section::kGeneral, {kSiteName, kReceiverPassword}},
      {cms_section::kWAN, {kEnable, kPort}},
      {cms_section::kGPRS,
       {kEnable, kRetryDelay, kPort, kBaudRate, kSimCardPin, kSignalStrength, kPolling, kModemInitString}},
      {cms_section::kCMSI, {kEnable, kType, kIPPort, kCOMPort, kBaudRate}},
      {cms_section::kCMS,
       {kType, kIPPort, kCOMPort, kUseUDP, kBaudRate, kFormat, kReceiverID, kGroupLineNo, kHeaderID,
        kTrailerID, kUseAckNack, kWaitForACKTimer, kUseTestMessage, kTestMsgDelay, kForcePartition,
        kPartitionNo, kUseMACAddress}},
      {cms_section::kSMTP, {kActive, kHost, kUserName, kPassword, kPort, kSSL, kEmailAddress}},
      {cms_section::kVIDEO, {kAutoDowloadFiles, kDownloadLocation, kFileLifetimeinDays}},
      {cms_section::kLOG,
       {kMemLogEnabled, kFileLogEnabled, kLoglevel, kLogMaxDiskSize, kLogLifeTime, kFileInterval, kLogFileDir}},
      {cms_section::kBACKUP,
       {kBackupFilePassword, kLastAccountBackup, kEventBackupIntervalTimeUnit, kEventBackupInterval}},
      {cms_section::kEVENT, {kMonitoringAccountNo, kBufferEventsMaxCount}},
      {cms_section::kReset, {kSection}},
      {cms_element::kProfile,
       {kNo, kLabel, kPollingTime, kPollingRetries, kPollingRetryDelay, kSupervisionTime, kEventRetryDelay,
        kEventRetries}},
      {cms_element::kAccount,
       {kNo, kLabel, kProfileID, kConnectToPanel, kSecurityLevel, kIPPort, kIPPassword, kUserCode,
        kSMSCallback, kPhoneNo, kLanguage}},
  };
  return places;
}

// The results are thrown away: the reads are run only to bring out a crash or an exception nobody
// expects.
void ReadEverything(const TCMSxml& doc) {
  for (const Place& place : Places()) {
    for (const char* key : place.keys) {
      // Stays empty when ReadStringEx fails, so the list parsers below then get an empty text.
      std::string text;
      int32_t number = 0;
      bool flag = false;
      doc.ReadString(place.name, key, "");
      doc.ReadBoolean(place.name, key, true);
      doc.ReadStringEx(place.name, key, text);
      doc.ReadBooleanEx(place.name, key, flag);
      doc.AttributeExists(place.name, key);
      // Text that is no integer is an ordinary outcome for the strict reads. Only EConvertError is
      // caught, so any other exception leaves the function and stops the run.
      try {
        doc.ReadInteger(place.name, key, 0);
      } catch (const foundation::EConvertError&) {
      }
      // In a try of its own, because a raise from ReadInteger would otherwise skip this read for
      // the same attribute.
      try {
        doc.ReadIntegerEx(place.name, key, number);
      } catch (const foundation::EConvertError&) {
      }
      // The attribute's text also goes to both list parsers, whether or not the key normally holds
      // a list.
      TCMSIntegerList numbers;
      numbers.StrIntToList(text);
      TCMSStringList words;
      words.StrToList(text);
      // Goes over every element of the name, where the section reads above see only the first.
      for (TCMSElement element : doc.Elements(place.name)) {
        TCMSxml::ReadString(element, key, "");
        TCMSxml::ReadInteger(element, key, -1);
        TCMSxml::ReadBoolean(element, key, true);
      }
    }
  }
}

}  // namespace

// Input that fails to decode or parse ends the run quietly with 0. What does parse is read in
// full, written out and parsed once more.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (CMSDataToStr(data, size, text) < 0) return 0;
  TCMSxml doc(cms_root::kReceiverOperator);
  try {
    doc.SetText(text);
  } catch (const ECMSXmlParseError&) {
    return 0;
  }
  ReadEverything(doc);
  // What the document writes of itself parses again (indentation may take it beyond the
  // length a payload may have).
  const std::string written = doc.GetText();
  // SetText would refuse this for its length, which says nothing about whether the written text is
  // well-formed.
  if (written.size() > kMaxCMSPayload) return 0;
  TCMSxml again(cms_root::kReceiverOperator);
  try {
    again.SetText(written);
  } catch (const ECMSXmlParseError&) {
    // The document produced text that its own parser refuses. Aborting makes the fuzzer keep the
    // input as a failure, where a return would hide it.
    std::abort();
  }
  return 0;
}
