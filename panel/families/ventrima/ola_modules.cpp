// The programming the OLA image keeps for three communication features: the voice dialer, the
// GSM communicator and IP reporting. Every writer writes through the OLA map and mirrors the
// bytes (WriteField: record = item). The GPRS access-point password and the IP passwords are
// access secrets: they go to the module or receiver objects and the image only.
#include <algorithm>
#include <cstdio>

#include "foundation/helpers.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/reporting_objects.h"

namespace panel {

namespace fields = ventrima_fields;
using namespace ventrima;
using fields::kBDMQ4PartitionBytes;
using fields::kBDMQ4PhoneNumbers;

namespace {

// The highest destination number the per-destination GSM methods accept; beyond it the readers
// return empty or zero and the writers do nothing.
constexpr uint32_t kSMSDestinations = 16;
constexpr size_t kGSMTextBytes = 32;
constexpr size_t kGSMPasswordBytes = 16;
constexpr size_t kSiteNameBytes = 16;
// Sixteen bytes hold 32 hexadecimal digits.
constexpr size_t kReceiverPasswordBytes = 16;

// N counts from 0 at the lowest bit, so partition p or phone number n is asked for as p - 1 or n -
// 1.
bool BitOf(uint8_t Byte, uint32_t N) { return (Byte >> N & 1) != 0; }

// Needs at least four octets. Each is padded to three digits, so 7 becomes 007, and the text has a
// fixed 15 characters, which fit the buffer together with the closing zero.
std::string DottedAddress(const TValuesArray& Octets) {
  char text[20];
  std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", Octets[0], Octets[1], Octets[2], Octets[3]);
  return text;
}

// High byte first, as the port readers expect: 10000 becomes 39 and 16, since 39 * 256 + 16 =
// 10000. Only the low 16 bits of the port are kept.
TValuesArray PortBytes(uint32_t Port) {
  return {static_cast<uint8_t>(Port / 256 % 256), static_cast<uint8_t>(Port % 256)};
}

}  // namespace

// ---- Voice dialer -------------------------------------------------------------------------------

void TVentrimaPanel_OLA::Get_BDMQ4_FeatureOptions(TValuesArray& Values) {
  // Sized here whatever the caller passes in, so the caller can read the first byte without a
  // check.
  Values.assign(1, 0);
  ReadField(fields::kBDMQ4Features, 1, Values);
}

void TVentrimaPanel_OLA::Set_BDMQ4_FeatureOptions(const TValuesArray& Values) {
  // An empty array writes nothing, so the stored features stay.
  if (!Values.empty()) WriteField(fields::kBDMQ4Features, 1, Values);
}

// Delay, repeat and function options are single bytes for the whole dialer, hence item 1 in the
// writers.
uint8_t TVentrimaPanel_OLA::Get_BDMQ4_MessageDelay() { return ReadFieldByte(fields::kBDMQ4MessageDelay); }
void TVentrimaPanel_OLA::Set_BDMQ4_MessageDelay(uint8_t Value) { WriteField(fields::kBDMQ4MessageDelay, 1, {Value}); }
uint8_t TVentrimaPanel_OLA::Get_BDMQ4_MessageRepeat() { return ReadFieldByte(fields::kBDMQ4MessageRepeat); }
void TVentrimaPanel_OLA::Set_BDMQ4_MessageRepeat(uint8_t Value) { WriteField(fields::kBDMQ4MessageRepeat, 1, {Value}); }
uint8_t TVentrimaPanel_OLA::Get_BDMQ4_FunctionOptions() { return ReadFieldByte(fields::kBDMQ4Functions); }
void TVentrimaPanel_OLA::Set_BDMQ4_FunctionOptions(uint8_t Value) { WriteField(fields::kBDMQ4Functions, 1, {Value}); }

std::string TVentrimaPanel_OLA::Get_BDMQ4_PhoneNumber(uint32_t PhoneNo) {
  // Phone numbers count from 1. A number outside the block returns empty text, so no bytes beside
  // the block are read.
  if (PhoneNo == 0 || PhoneNo > kBDMQ4PhoneNumbers) return {};
  TValuesArray bytes(kDialStringBytes, 0);
  ReadField(fields::kBDMQ4PhoneNumber, PhoneNo, bytes);
  return DecodeDialString(bytes);
}

void TVentrimaPanel_OLA::Set_BDMQ4_PhoneNumber(const std::string& Value, uint32_t PhoneNo) {
  if (PhoneNo == 0 || PhoneNo > kBDMQ4PhoneNumbers) return;
  TValuesArray bytes;
  EncodeDialString(Value, kDialStringBytes, bytes);
  WriteField(fields::kBDMQ4PhoneNumber, PhoneNo, bytes);
}

// The block has a byte for partitions 1 to 8 only; past them lie the upper zones.
void TVentrimaPanel_OLA::Get_BDMQ4_PhoneNumberPartitions(uint32_t PartitionNo, TValuesArray& Values) {
  // A partition without a byte leaves the zero set here, which reads as no phone number enabled.
  Values.assign(1, 0);
  if (PartitionNo == 0 || PartitionNo > kBDMQ4PartitionBytes) return;
  ReadField(fields::kBDMQ4Partitions, PartitionNo, Values);
}

// The image is laid out the other way round from the objects: one byte for each partition, with
// one bit for each phone number. The byte is read, one bit is changed and the byte is written
// back, so the other numbers keep their setting. For phone number 3 in partition 2, bit value 4 of
// the second byte is used: 1 becomes 5 when enabling, and 5 becomes 1 when disabling.
void TVentrimaPanel_OLA::Set_BDMQ4_PhoneNumberPartition(uint32_t PhoneNo, uint32_t PartitionNo, bool Value) {
  if (PhoneNo == 0 || PhoneNo > kBDMQ4PhoneNumbers || PartitionNo == 0 || PartitionNo > kBDMQ4PartitionBytes) return;
  TValuesArray byte(1, 0);
  ReadField(fields::kBDMQ4Partitions, PartitionNo, byte);
  const auto bit = static_cast<uint8_t>(1u << (PhoneNo - 1));
  byte[0] = static_cast<uint8_t>(Value ? byte[0] | bit : byte[0] & ~bit);
  WriteField(fields::kBDMQ4Partitions, PartitionNo, byte);
}

// Copies the dialer programming from the image into the module through the getters above.
// Set_BDMQ4 is its counterpart and uses the same bit positions, so the two must be changed
// together.
void TVentrimaPanel_OLA::Fill_BDMQ4(TBDMQ4* Module) {
  if (!Module) return;
  TValuesArray features;
  Get_BDMQ4_FeatureOptions(features);
  for (uint32_t i = 0; i < 8 && i < Module->NbrFeatures(); ++i) Module->SetFeaturePGM(i, BitOf(features[0], i));
  Module->SetMessage_Delay(Get_BDMQ4_MessageDelay());
  Module->SetMessage_Repeat(Get_BDMQ4_MessageRepeat());
  const uint8_t functions = Get_BDMQ4_FunctionOptions();
  Module->SetArmDisarm(BitOf(functions, 0));
  Module->SetVoiceReporting(BitOf(functions, 1));
  Module->SetReportACBatteryTrouble(BitOf(functions, 2));
  Module->SetInhibitDisarmingOnVoiceModule(BitOf(functions, 3));
  TPhoneNumberList& numbers = Module->PhoneNumberList();
  // The smallest of the module's limit, the numbers in the image and the entries in the list, so
  // neither the image block nor the list is overrun.
  const uint32_t count = std::min({Module->PhoneNumberMax(), kBDMQ4PhoneNumbers, static_cast<uint32_t>(numbers.Count())});
  for (uint32_t n = 1; n <= count; ++n)
    if (TVD_TelephoneNumber* number = numbers.GetItem(static_cast<int>(n) - 1))
      number->SetPhoneNumber(Get_BDMQ4_PhoneNumber(n));
  const TVD_TelephoneNumber* first = numbers.Count() > 0 ? numbers.GetItem(0) : nullptr;
  // The first phone number's partition count is used for all of them. A negative count is raised
  // to 0 before the cast, because as an unsigned value it would become huge and pass as the full
  // 8; an empty list also gives 0.
  const uint32_t partitions =
      first ? std::min(static_cast<uint32_t>(std::max(0, first->NbrPartitions)), kBDMQ4PartitionBytes) : 0;
  // Reads each partition byte once and spreads its bits over the phone numbers, bit n - 1 for
  // number n.
  for (uint32_t p = 1; p <= partitions; ++p) {
    TValuesArray byte;
    Get_BDMQ4_PhoneNumberPartitions(p, byte);
    for (uint32_t n = 1; n <= count; ++n)
      if (TVD_TelephoneNumber* number = numbers.GetItem(static_cast<int>(n) - 1))
        number->SetPartitions_Enabled(p, BitOf(byte[0], n - 1));
  }
}

// Writes the module's settings to the image through the setters above; a null module changes
// nothing. The feature byte starts from 0, so features the module does not have are written as
// off.
void TVentrimaPanel_OLA::Set_BDMQ4(TBDMQ4* Module) {
  if (!Module) return;
  uint8_t features = 0;
  for (uint32_t i = 0; i < 8 && i < Module->NbrFeatures(); ++i)
    if (Module->GetFeaturePGM(i)) features = static_cast<uint8_t>(features | 1u << i);
  Set_BDMQ4_FeatureOptions({features});
  Set_BDMQ4_MessageDelay(Module->Message_Delay());
  Set_BDMQ4_MessageRepeat(Module->Message_Repeat());
  // Bits 0 to 3 in the order Fill_BDMQ4 reads them: arm/disarm together with inhibited disarming
  // gives 1 + 8 = 9.
  Set_BDMQ4_FunctionOptions(static_cast<uint8_t>(Module->ArmDisarm() | Module->VoiceReporting() << 1 |
                                                 Module->ReportACBatteryTrouble() << 2 |
                                                 Module->InhibitDisarmingOnVoiceModule() << 3));
  TPhoneNumberList& numbers = Module->PhoneNumberList();
  const uint32_t count = std::min({Module->PhoneNumberMax(), kBDMQ4PhoneNumbers, static_cast<uint32_t>(numbers.Count())});
  for (uint32_t n = 1; n <= count; ++n) {
    const TVD_TelephoneNumber* number = numbers.GetItem(static_cast<int>(n) - 1);
    if (!number) continue;
    Set_BDMQ4_PhoneNumber(number->PhoneNumber(), n);
    const uint32_t partitions = std::min(static_cast<uint32_t>(std::max(0, number->NbrPartitions)), kBDMQ4PartitionBytes);
    // Each call changes one bit in the partition's byte, so the bits written for earlier phone
    // numbers remain. Here the count comes from the number itself, not from the first one in the
    // list.
    for (uint32_t p = 1; p <= partitions; ++p) Set_BDMQ4_PhoneNumberPartition(n, p, number->GetPartitions_Enabled(p));
  }
}

// ---- GSM ----------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::WriteCharacterField(const TVentrimaField& Field, const std::string& Value, size_t Count,
                                             char Pad) {
  // The field starts full of the pad character and the text is laid over it, so a shorter text
  // leaves no rest of an older one. A longer text is cut at Count, and one that fills the field
  // has no pad byte after it.
  TValuesArray bytes(Count, static_cast<uint8_t>(Pad));
  std::copy_n(Value.begin(), std::min(Value.size(), Count), bytes.begin());
  WriteField(Field, 1, bytes);
}

// Plain character bytes, as they were written: no character map. A field padded with zero
// bytes ends at its first one; in the others the bytes of 32 or less read as blanks.
std::string TVentrimaPanel_OLA::ReadCharacterField(const TVentrimaField& Field, bool UpToZero) {
  // The flag chooses the length as well as the ending: 16 bytes for the zero-padded passwords, 32
  // for the blank-padded texts.
  TValuesArray bytes(UpToZero ? kGSMPasswordBytes : kGSMTextBytes, 0);
  ReadField(Field, 1, bytes);
  std::string text;
  for (uint8_t b : bytes) {
    if (UpToZero && b == 0) break;
    // Blanks at the end are not trimmed, so a blank-padded field gives 32 characters however short
    // its text is.
    text += static_cast<char>(!UpToZero && b <= 32 ? ' ' : b);
  }
  return text;
}

void TVentrimaPanel_OLA::Get_GSM_PhoneLinePriority(TValuesArray& Values) {
  Values.assign(1, 0);
  ReadField(fields::kGSMLinePriority, 1, Values);
}

void TVentrimaPanel_OLA::Set_GSM_PhoneLinePriority(const TValuesArray& Values) {
  if (!Values.empty()) WriteField(fields::kGSMLinePriority, 1, Values);
}

uint8_t TVentrimaPanel_OLA::Get_GSM_NetworkFailTimer() { return ReadFieldByte(fields::kGSMFailTimer); }
void TVentrimaPanel_OLA::Set_GSM_NetworkFailTimer(uint8_t Value) { WriteField(fields::kGSMFailTimer, 1, {Value}); }
uint8_t TVentrimaPanel_OLA::Get_GSM_Language() { return ReadFieldByte(fields::kGSMLanguage); }
void TVentrimaPanel_OLA::Set_GSM_Language(uint8_t Value) { WriteField(fields::kGSMLanguage, 1, {Value}); }

// The site name is keypad text: its 16 bytes through the panel's character map and code page,
// read back into 32 places (the last 16 always blanks).
std::string TVentrimaPanel_OLA::Get_GSM_SiteName() {
  TValuesArray bytes(kSiteNameBytes, 0);
  ReadField(fields::kGSMSiteName, 1, bytes);
  // The label is decoded over 32 places, so the 16 bytes read are extended with zeros first.
  bytes.resize(kGSMTextBytes, 0);
  return DecodeLabel(bytes, LabelCodec());
}

void TVentrimaPanel_OLA::Set_GSM_SiteName(const std::string& Value) {
  TValuesArray bytes(kGSMTextBytes, ' ');
  EncodeLabel(Value, bytes, LabelCodec());
  // The text is encoded into 32 places, but the image has room for 16, so just the first 16 are
  // written.
  bytes.resize(kSiteNameBytes);
  WriteField(fields::kGSMSiteName, 1, bytes);
}

std::string TVentrimaPanel_OLA::Get_GSM_AccessPointName() { return ReadCharacterField(fields::kGSMAccessPointName, false); }
void TVentrimaPanel_OLA::Set_GSM_AccessPointName(const std::string& Value) {
  // Padded with blanks, which matches the read with false in the getter; the user name and the
  // access-point password follow the same pairing.
  WriteCharacterField(fields::kGSMAccessPointName, Value, kGSMTextBytes, ' ');
}
std::string TVentrimaPanel_OLA::Get_GSM_AccessPointUsername() {
  return ReadCharacterField(fields::kGSMAccessPointUser, false);
}
void TVentrimaPanel_OLA::Set_GSM_AccessPointUsername(const std::string& Value) {
  WriteCharacterField(fields::kGSMAccessPointUser, Value, kGSMTextBytes, ' ');
}
std::string TVentrimaPanel_OLA::Get_GSM_AccessPointPassword() {
  return ReadCharacterField(fields::kGSMAccessPointPassword, false);
}
void TVentrimaPanel_OLA::Set_GSM_AccessPointPassword(const std::string& Value) {
  WriteCharacterField(fields::kGSMAccessPointPassword, Value, kGSMTextBytes, ' ');
}
std::string TVentrimaPanel_OLA::Get_GSM_IPInstallerPassword() {
  // Read up to the first zero byte, because the setter pads with zeros. A password of 16
  // characters has no zero and ends with the field.
  return ReadCharacterField(fields::kGSMIPInstallerPassword, true);
}
void TVentrimaPanel_OLA::Set_GSM_IPInstallerPassword(const std::string& Value) {
  WriteCharacterField(fields::kGSMIPInstallerPassword, Value, kGSMPasswordBytes, '\0');
}
std::string TVentrimaPanel_OLA::Get_GSM_IPEndUserPassword() {
  return ReadCharacterField(fields::kGSMIPEndUserPassword, true);
}
void TVentrimaPanel_OLA::Set_GSM_IPEndUserPassword(const std::string& Value) {
  WriteCharacterField(fields::kGSMIPEndUserPassword, Value, kGSMPasswordBytes, '\0');
}

int32_t TVentrimaPanel_OLA::Get_GSM_IP_PortAddres() {
  TValuesArray bytes(2, 0);
  ReadField(fields::kGSMIPPort, 1, bytes);
  // Rebuilds what PortBytes took apart: 39 and 16 give 10000.
  return bytes[0] * 256 + bytes[1];
}

void TVentrimaPanel_OLA::Set_GSM_IP_PortAddres(int32_t Value) {
  // PortBytes keeps the low 16 bits, so a port from 0 to 65535 reads back unchanged.
  WriteField(fields::kGSMIPPort, 1, PortBytes(static_cast<uint32_t>(Value)));
}

std::string TVentrimaPanel_OLA::Get_GSM_ProgrammingPhoneNumber(uint32_t DestinationNo) {
  // Destinations count from 1 to 16, and any other number gives empty text.
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations) return {};
  TValuesArray bytes(kDialStringBytes, 0);
  ReadField(fields::kGSMPhoneNumber, DestinationNo, bytes);
  return DecodeDialString(bytes);
}

void TVentrimaPanel_OLA::Set_GSM_ProgrammingPhoneNumber(const std::string& Value, uint32_t DestinationNo) {
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations) return;
  TValuesArray bytes;
  EncodeDialString(Value, kDialStringBytes, bytes);
  WriteField(fields::kGSMPhoneNumber, DestinationNo, bytes);
}

uint8_t TVentrimaPanel_OLA::Get_GSM_ReportingEvents(uint32_t DestinationNo) {
  // For an unknown destination 0 means that no event is reported.
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations) return 0;
  TValuesArray byte(1, 0);
  ReadField(fields::kGSMReportingEvents, DestinationNo, byte);
  return byte[0];
}

void TVentrimaPanel_OLA::Set_GSM_ReportingEvents(uint8_t Value, uint32_t DestinationNo) {
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations) return;
  WriteField(fields::kGSMReportingEvents, DestinationNo, {Value});
}

void TVentrimaPanel_OLA::Get_GSM_AreaAssignment(uint32_t DestinationNo, TValuesArray& Values) {
  // One byte with bit p - 1 for partition p. An unknown destination leaves it 0, so no partition
  // is assigned.
  Values.assign(1, 0);
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations) return;
  ReadField(fields::kGSMAreaAssignment, DestinationNo, Values);
}

void TVentrimaPanel_OLA::Set_GSM_AreaAssignment(const TValuesArray& Values, uint32_t DestinationNo) {
  if (DestinationNo == 0 || DestinationNo > kSMSDestinations || Values.empty()) return;
  WriteField(fields::kGSMAreaAssignment, DestinationNo, Values);
}

// Does nothing on a panel without the GSM capability, which the OLA889 classes have from V140 on.
// Otherwise it splits the option byte into the module's settings, then copies the texts, the port
// and the SMS destinations.
void TVentrimaPanel_OLA::Fill_GSM_903_OLA(TGSM_903_OLA* Module) {
  if (!Module || !SupportGSM903()) return;
  TValuesArray option;
  Get_GSM_PhoneLinePriority(option);
  const uint8_t b = option[0];
  // A set bit chooses the GSM line and a clear one the landline, for the primary, backup and voice
  // dialer lines alike.
  auto line = [](bool GSM) { return GSM ? TGSM_PhoneLineOptions::po_GSM : TGSM_PhoneLineOptions::po_Landline; };
  Module->SetPhoneLineOption_Primary(line(BitOf(b, 0)));
  Module->SetPhoneLineOption_Backup(line(BitOf(b, 1)));
  Module->SetPhoneLineOption_BDMQ4(line(BitOf(b, 2)));
  // The failure option lies in bits 4 and 5 and goes through SwappedBitPair. Set_GSM_903_OLA uses
  // the same helper when writing, so dropping it on one side would make the stored option read
  // back differently.
  Module->SetMonitoringFailure(static_cast<TGSM_FailureOptions_OLA>(SwappedBitPair(b >> 4 & 3)));
  Module->SetGSMModuleTamper(BitOf(b, 6));
  Module->SetGSMRFJammingSupervision(BitOf(b, 7));
  Module->SetFailTimer(Get_GSM_NetworkFailTimer());
  Module->SetLanguage(Get_GSM_Language());
  Module->SetSiteName(Get_GSM_SiteName());
  Module->SetAccessPointName(Get_GSM_AccessPointName());
  Module->SetUserName(Get_GSM_AccessPointUsername());
  Module->SetPassword(Get_GSM_AccessPointPassword());
  Module->SetIPPort(static_cast<uint32_t>(Get_GSM_IP_PortAddres()));
  Module->SetIPInstallerPassword(Get_GSM_IPInstallerPassword());
  Module->SetIPEndUserPassword(Get_GSM_IPEndUserPassword());
  TSMSProgrammingList& destinations = Module->SMSProgrammingList();
  // Bounded by the module, the image and the list, so each n has both a stored record and a list
  // position.
  const uint32_t count =
      std::min({Module->NbrSMSPRogramming(), kSMSDestinations, static_cast<uint32_t>(destinations.Count())});
  for (uint32_t n = 1; n <= count; ++n) {
    TSMSProgrammingItem* item = destinations.GetItem(static_cast<int>(n) - 1);
    if (!item) continue;
    item->SetPhoneNumber(Get_GSM_ProgrammingPhoneNumber(n));
    TValuesArray areas;
    Get_GSM_AreaAssignment(n, areas);
    // The area byte has room for 8 partitions, so an item with more gets just the first 8 from the
    // image.
    for (uint32_t p = 1; p <= item->NbrPartitions() && p <= 8; ++p) item->SetPartitions_Enabled(p, BitOf(areas[0], p - 1));
    const uint8_t events = Get_GSM_ReportingEvents(n);
    item->SetAlarms(BitOf(events, 0));
    item->SetArmDisarm(BitOf(events, 1));
    item->SetTroubles(BitOf(events, 2));
    item->SetTroublesRestore(BitOf(events, 3));
  }
}

// Writes what Fill_GSM_903_OLA reads, with the same bits. The setters bound the destination
// numbers, and a missing list item leaves its stored record as it was.
void TVentrimaPanel_OLA::Set_GSM_903_OLA(TGSM_903_OLA* Module) {
  if (!Module) return;
  auto gsm = [](TGSM_PhoneLineOptions Option) { return Option == TGSM_PhoneLineOptions::po_GSM ? 1 : 0; };
  // Builds the option byte from the separate settings. With the primary line on GSM, the others on
  // the landline, failure option 0 and just the tamper on, it is 1 + 64 = 65.
  const auto option = static_cast<uint8_t>(
      gsm(Module->PhoneLineOption_Primary()) | gsm(Module->PhoneLineOption_Backup()) << 1 |
      gsm(Module->PhoneLineOption_BDMQ4()) << 2 | SwappedBitPair(static_cast<uint8_t>(Module->MonitoringFailure()) & 3) << 4 |
      Module->GSMModuleTamper() << 6 | Module->GSMRFJammingSupervision() << 7);
  Set_GSM_PhoneLinePriority({option});
  Set_GSM_NetworkFailTimer(Module->FailTimer());
  Set_GSM_Language(Module->Language());
  Set_GSM_SiteName(Module->SiteName());
  Set_GSM_AccessPointName(Module->AccessPointName());
  Set_GSM_AccessPointUsername(Module->UserName());
  Set_GSM_AccessPointPassword(Module->Password());
  Set_GSM_IP_PortAddres(static_cast<int32_t>(Module->IPPort()));
  Set_GSM_IPInstallerPassword(Module->IPInstallerPassword());
  Set_GSM_IPEndUserPassword(Module->IPEndUserPassword());
  TSMSProgrammingList& destinations = Module->SMSProgrammingList();
  const uint32_t count = std::min(kSMSDestinations, static_cast<uint32_t>(destinations.Count()));
  for (uint32_t n = 1; n <= count; ++n) {
    const TSMSProgrammingItem* item = destinations.GetItem(static_cast<int>(n) - 1);
    if (!item) continue;
    Set_GSM_ProgrammingPhoneNumber(item->PhoneNumber(), n);
    // Starts from 0, so partitions beyond the item's own count are written as not assigned.
    // Partitions 1 and 3 give 1 + 4 = 5.
    uint8_t areas = 0;
    for (uint32_t p = 1; p <= item->NbrPartitions() && p <= 8; ++p)
      if (item->GetPartitions_Enabled(p)) areas = static_cast<uint8_t>(areas | 1u << (p - 1));
    Set_GSM_AreaAssignment({areas}, n);
    // Bits 0 to 3 are alarms, arm/disarm, troubles and trouble restores, as the reader takes them:
    // alarms and troubles give 1 + 4 = 5.
    Set_GSM_ReportingEvents(static_cast<uint8_t>(item->Alarms() | item->ArmDisarm() << 1 | item->Troubles() << 2 |
                                                 item->TroublesRestore() << 3),
                            n);
  }
}

// ---- IP reporting -------------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillIPReporting() {
  // A null argument stands for the panel's own options object.
  FillIPReportingOptions(nullptr);
  FillIPReportingAccounts();
  FillIPReceiverAddressesWan1();
  FillIPReceiverPortsWan1();
  FillIPReceiverAddressesWan2();
  FillIPReceiverPortsWan2();
  FillIPReceiverPasswords();
  FillIPReceiverProfiles();
  FillIPReceiverStatus();
}

// Fills the given object, or the panel's own when Value is null, so the same decoding serves both.
// Bits 4 and 5 hold the line monitoring, bit 6 the landline use and bit 7 the enable flag. A byte
// of 144 means monitoring option 1, landline as backup and reporting enabled.
void TVentrimaPanel_OLA::FillIPReportingOptions(TPanel_IPReportingOptions* Value) {
  TPanel_IPReportingOptions* t = Value ? Value : OLA_IPReportingOptions();
  if (!t) return;
  t->SetIPLineMonitoringOptions(loDisabled);
  t->SetUseLandlineDialerReporting(lrAsbackupToIPReporting);
  t->SetEnableIPReporting(erDisabled);
  const uint8_t b = ReadFieldByte(fields::kIPROptions);
  t->SetIPLineMonitoringOptions(static_cast<TIPLineMonitoringOptions>(b >> 4 & 3));
  t->SetUseLandlineDialerReporting(BitOf(b, 6) ? lrInAdditionToIPReporting : lrAsbackupToIPReporting);
  t->SetEnableIPReporting(BitOf(b, 7) ? erEnabled : erDisabled);
}

// Takes the values into the panel's own object first and builds the byte from there, so the image
// follows what the object holds. Without a given or an own object nothing is written.
void TVentrimaPanel_OLA::SetOLA_IPReportingOptions(TPanel_IPReportingOptions* Value) {
  TPanel_IPReportingOptions* own = OLA_IPReportingOptions();
  if (!Value || !own) return;
  own->SetIPLineMonitoringOptions(Value->IPLineMonitoringOptions());
  own->SetUseLandlineDialerReporting(Value->UseLandlineDialerReporting());
  own->SetEnableIPReporting(Value->EnableIPReporting());
  // The masks keep each option within its own bits, so a value out of range cannot spill into its
  // neighbour.
  WriteField(fields::kIPROptions, 1,
             {static_cast<uint8_t>((own->IPLineMonitoringOptions() & 3) << 4 | (own->UseLandlineDialerReporting() & 1) << 6 |
                                   (own->EnableIPReporting() & 1) << 7)});
}

void TVentrimaPanel_OLA::FillIPReportingAccounts() {
  TCommReportingAccountList* accounts = OLA_IPreportingAccountList();
  if (!accounts) return;
  // There is one account for each partition, so the loop stops at the smaller of the partition
  // count and the list.
  const int count = std::min(PartitionCount(), accounts->Count());
  for (int n = 1; n <= count; ++n) {
    TCommReportingAccount* account = accounts->GetItem(n - 1);
    if (!account) continue;
    TValuesArray two(2, 0);
    ReadField(fields::kIPRAccount, static_cast<uint32_t>(n), two);
    // The two account bytes become hexadecimal text, and SetIPReportingAccountNumber turns the
    // text back with HexTextBytes.
    account->SetComm_ReportingAccountNum(HexText(two));
    // The label is made up anew from translated texts and the partition number and is not read
    // from the image, so an earlier label is replaced at each fill.
    account->SetComm_ReportingAccountLabel(netmsg::Utf8ToWide(TranslateText(448, "IP Reporting Account Number") + " " +
                                                              TranslateText(416, "Area") + " " + std::to_string(n)));
  }
}

// Accounts count from 1, and a number outside the list changes neither the object nor the image.
void TVentrimaPanel_OLA::SetIPReportingAccountNumber(uint32_t AccountNo, const std::string& Value) {
  TCommReportingAccountList* accounts = OLA_IPreportingAccountList();
  if (!accounts || AccountNo == 0 || AccountNo > static_cast<uint32_t>(accounts->Count())) return;
  if (TCommReportingAccount* account = accounts->GetItem(static_cast<int>(AccountNo) - 1))
    account->SetComm_ReportingAccountNum(Value);
  WriteField(fields::kIPRAccount, AccountNo, HexTextBytes(Value));
}

namespace {

// Receiver n (1 to the count) of List, or nullptr.
TPanel_IPReceiver* Receiver(TPanel_IPReceiverList* List, uint32_t No) {
  if (!List || No == 0 || No > static_cast<uint32_t>(List->Count())) return nullptr;
  return List->GetItem(static_cast<int>(No) - 1);
}

}  // namespace

// Changes one octet of a receiver's first address. The four stored octets are read, one is
// replaced and all are written back, after which the dotted text is rebuilt to match. Values
// returns the resulting address, or four zeros for an unknown receiver.
void TVentrimaPanel_OLA::SetIPReceiverAddressWan1(uint32_t ReceiverNo, uint32_t OctetNo, TValuesArray& Values,
                                                  uint8_t Value) {
  Values.assign(4, 0);
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  ReadField(fields::kIPRAddressWan1, ReceiverNo, Values);
  // Octets count from 1. With any other number the stored address is written back as it was and
  // just the text is refreshed.
  if (OctetNo >= 1 && OctetNo <= 4) {
    receiver->SetWan1(static_cast<int>(OctetNo), Value);
    Values[OctetNo - 1] = Value;
  }
  WriteField(fields::kIPRAddressWan1, ReceiverNo, Values);
  receiver->SetIPAddressWan1(DottedAddress(Values));
}

// The same steps as for the first address, on the field and properties of the second one.
void TVentrimaPanel_OLA::SetIPReceiverAddressWan2(uint32_t ReceiverNo, uint32_t OctetNo, TValuesArray& Values,
                                                  uint8_t Value) {
  Values.assign(4, 0);
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  ReadField(fields::kIPRAddressWan2, ReceiverNo, Values);
  if (OctetNo >= 1 && OctetNo <= 4) {
    receiver->SetWan2(static_cast<int>(OctetNo), Value);
    Values[OctetNo - 1] = Value;
  }
  WriteField(fields::kIPRAddressWan2, ReceiverNo, Values);
  receiver->SetIPAddressWan2(DottedAddress(Values));
}

void TVentrimaPanel_OLA::SetIPReceiverPortWan1(uint32_t ReceiverNo, uint32_t Port) {
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  receiver->SetIPPortWan1(Port);
  // The image takes the low 16 bits, high byte first.
  WriteField(fields::kIPRPortWan1, ReceiverNo, PortBytes(Port));
}

void TVentrimaPanel_OLA::SetIPReceiverPortWan2(uint32_t ReceiverNo, uint32_t Port) {
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  receiver->SetIPPortWan2(Port);
  WriteField(fields::kIPRPortWan2, ReceiverNo, PortBytes(Port));
}

// Up to 32 hexadecimal digits, two a byte, the first in the high nibble; a last single digit
// fills the high nibble of its byte.
void TVentrimaPanel_OLA::SetIPReceiverPassword(uint32_t ReceiverNo, const std::string& Value) {
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  receiver->SetPassword(Value);
  TValuesArray bytes(kReceiverPasswordBytes, 0);
  // Stops at the end of the text or after 16 bytes, whichever comes first. The bytes not reached
  // stay 0, which FillIPReceiverPasswords relies on to find the end. The text 12345 takes three
  // bytes, with the 5 in the high nibble of the third.
  for (size_t i = 0; i < kReceiverPasswordBytes && 2 * i < Value.size(); ++i)
    bytes[i] = foundation::HexToByte(foundation::AnsiString(Value.substr(2 * i, 2)), 1);
  WriteField(fields::kIPRPassword, ReceiverNo, bytes);
}

void TVentrimaPanel_OLA::SetIPReceiverProfile(uint32_t ReceiverNo, uint8_t Value) {
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), ReceiverNo);
  if (!receiver) return;
  receiver->SetProfile(Value);
  WriteField(fields::kIPRProfile, ReceiverNo, {Value});
}

namespace {

// Item n of Field for every receiver n, handed to Use.
template <class F>
void ForEachReceiver(TPanel_IPReceiverList* List, size_t Bytes, F&& ReadItem) {
  if (!List) return;
  for (int n = 1; n <= List->Count(); ++n)
    if (TPanel_IPReceiver* receiver = List->GetItem(n - 1)) {
      // A new zeroed buffer for each receiver, so no bytes of the one before can show up in the
      // next.
      TValuesArray values(Bytes, 0);
      ReadItem(static_cast<uint32_t>(n), *receiver, values);
    }
}

}  // namespace

// Sets the four octets and the dotted text from the same bytes, so the two forms of the address
// agree.
void TVentrimaPanel_OLA::FillIPReceiverAddressesWan1() {
  ForEachReceiver(OLA_IPReceiverList(), 4, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRAddressWan1, n, v);
    for (int k = 1; k <= 4; ++k) r.SetWan1(k, v[static_cast<size_t>(k - 1)]);
    r.SetIPAddressWan1(DottedAddress(v));
  });
}

void TVentrimaPanel_OLA::FillIPReceiverAddressesWan2() {
  ForEachReceiver(OLA_IPReceiverList(), 4, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRAddressWan2, n, v);
    for (int k = 1; k <= 4; ++k) r.SetWan2(k, v[static_cast<size_t>(k - 1)]);
    r.SetIPAddressWan2(DottedAddress(v));
  });
}

void TVentrimaPanel_OLA::FillIPReceiverPortsWan1() {
  ForEachReceiver(OLA_IPReceiverList(), 2, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRPortWan1, n, v);
    // Joins the high and low byte again, the reverse of PortBytes.
    r.SetIPPortWan1(v[0] * 256u + v[1]);
  });
}

void TVentrimaPanel_OLA::FillIPReceiverPortsWan2() {
  ForEachReceiver(OLA_IPReceiverList(), 2, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRPortWan2, n, v);
    r.SetIPPortWan2(v[0] * 256u + v[1]);
  });
}

void TVentrimaPanel_OLA::FillIPReceiverPasswords() {
  ForEachReceiver(OLA_IPReceiverList(), kReceiverPasswordBytes, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRPassword, n, v);
    std::string digits = HexText(v);
    // Cuts the zeros that pad a short password. A password that itself ends in 0 reads back
    // without that digit, yet encodes to the same bytes: 1230 and 123 both give the bytes 12 and
    // 30 in hexadecimal. With nothing but zeros the search returns npos, adding 1 gives 0, and the
    // text becomes empty.
    digits.erase(digits.find_last_not_of('0') + 1);
    r.SetPassword(digits);
  });
}

void TVentrimaPanel_OLA::FillIPReceiverProfiles() {
  ForEachReceiver(OLA_IPReceiverList(), 1, [this](uint32_t n, TPanel_IPReceiver& r, TValuesArray& v) {
    ReadField(fields::kIPRProfile, n, v);
    r.SetProfile(v[0]);
  });
}

// Reads the registration status for the first receiver only. SetIPReceiver does not write it back.
void TVentrimaPanel_OLA::FillIPReceiverStatus() {
  TPanel_IPReceiver* receiver = Receiver(OLA_IPReceiverList(), 1);
  if (!receiver) return;
  TValuesArray bytes(3, 0);
  ReadField(fields::kIPRStatus, 1, bytes);
  const uint8_t b = bytes[0];
  // The status is the value of the lowest set bit among 5, 6 and 7: 96 has bits 5 and 6 set and
  // gives 32. With none of them set it is 0.
  receiver->SetRegistrationStatus(BitOf(b, 5) ? 32 : BitOf(b, 6) ? 64 : BitOf(b, 7) ? 128 : 0);
}

void TVentrimaPanel_OLA::SetIPReceiver(TPanel_IPReceiver* Value) {
  if (!Value) return;
  // The receiver's own number decides which record is written, not its position in a list; a
  // number the panel does not have is ignored by the setters.
  const uint32_t n = Value->No;
  TValuesArray octets;
  // Each call reads, changes and writes the whole address, so the stored address is complete only
  // after the fourth. The array is refilled by each call and serves just as a buffer here.
  for (uint32_t k = 1; k <= 4; ++k) SetIPReceiverAddressWan1(n, k, octets, Value->GetWan1(static_cast<int>(k)));
  SetIPReceiverPortWan1(n, Value->IPPortWan1());
  for (uint32_t k = 1; k <= 4; ++k) SetIPReceiverAddressWan2(n, k, octets, Value->GetWan2(static_cast<int>(k)));
  SetIPReceiverPortWan2(n, Value->IPPortWan2());
  SetIPReceiverPassword(n, Value->Password());
  SetIPReceiverProfile(n, static_cast<uint8_t>(Value->Profile()));
}

void TVentrimaPanel_OLA::SetIPReceiverList(TPanel_IPReceiverList* Value) {
  if (!Value) return;
  // An empty position is harmless, as SetIPReceiver returns at once on null.
  for (int i = 0; i < Value->Count(); ++i) SetIPReceiver(Value->GetItem(i));
}

void TVentrimaPanel_OLA::SetIPReportingAccount(TCommReportingAccount* Value) {
  // The account's ID serves as the account number, so it must lie between 1 and the number of
  // accounts for the value to be stored.
  if (Value) SetIPReportingAccountNumber(Value->Comm_ReportingAccountID(), Value->Comm_ReportingAccountNum());
}

void TVentrimaPanel_OLA::SetIPreportingAccountList(TCommReportingAccountList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) SetIPReportingAccount(Value->GetItem(i));
}

}  // namespace panel
