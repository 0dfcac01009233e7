// The WQ1550 panel's reporting programming: the site name with its two service phones and
// SIM cards (record types 18, 21 and 22), the personal reporting entries (record type 17),
// and the central-station receivers (record types 15, 20, 22 and 26), with the telephone-digit
// and password-digit codecs they share.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/wq1550_reporting.h"

namespace panel {

namespace {

// A telephone number or password takes 16 bytes with one character in each nibble, hence at most
// 32 characters.
constexpr size_t kNumberBytes = 16;
constexpr size_t kNumberDigits = 2 * kNumberBytes;
constexpr size_t kNameBytes = 32;

// Site name and SIM cards.
constexpr uint32_t kServicePhoneRecordType = 18;
// The two service phones are groups 0 and 1 of the same record, each filling a group by itself.
constexpr uint32_t kPCSoftwarePhoneGroup = 0;
constexpr uint32_t kServiceCallPhoneGroup = 1;
constexpr uint32_t kSiteRecordType = 22;
constexpr uint32_t kSiteNameGroup = 2;
// The GPRS profile lives in the same record as the site name but belongs to the receiver setting;
// SetGPRSPollingProfile writes it, not the site name code.
constexpr uint32_t kGPRSProfileGroup = 13;
// Sub-group values carry the length in the high byte and the offset in the low byte, as
// HoldsSubGroup takes them apart: 0x0100 is one byte at offset 0.
constexpr TSubGIDInfo kGPRSProfileByte = 0x0100;
constexpr uint32_t kSIMCardRecordType = 21;
// In this record type the record number is the number of the SIM card, and every group below
// belongs to that one card.
constexpr uint32_t kAPNSiteNameGroup = 0;
constexpr uint32_t kAPNUserNameGroup = 1;
constexpr uint32_t kAPNPasswordGroup = 2;
constexpr uint32_t kSIMSMSNumberGroup = 3;
constexpr uint32_t kSIMIPAddressGroup = 4;
constexpr uint32_t kSIMIPPortGroup = 5;
constexpr uint32_t kSIMGSMBandGroup = 6;
constexpr uint32_t kProviderNameGroup = 7;
constexpr uint32_t kProviderPhoneGroup = 12;

// Personal reporting: group 0 of the entry's record.
constexpr uint32_t kPersonalRecordType = 17;
constexpr uint32_t kPersonalGroup = 0;
// 16 bytes at offset 0, the size that PackNibbles produces.
constexpr TSubGIDInfo kPersonalPhone = 0x1000;
// 8 bytes at offset 16, directly after the phone number: room for 64 zone flags.
constexpr TSubGIDInfo kPersonalZoneAlarms = 0x0810;
// 2 bytes at offset 24, room for 16 user flags.
constexpr TSubGIDInfo kPersonalDisarmUsers = 0x0218;
// The four single bytes from here on sit at offsets 28 to 31. Offsets 26 and 27 belong to none of
// the sub-groups named here.
constexpr TSubGIDInfo kPersonalSelectionA = 0x011C;
constexpr TSubGIDInfo kPersonalSelectionB = 0x011D;
constexpr TSubGIDInfo kPersonalFormat = 0x011E;
constexpr TSubGIDInfo kPersonalArea = 0x011F;

// Central station: telephone numbers and formats, accounts in the area records.
constexpr uint32_t kCentralStationRecordType = 15;
// The first telephone number and its format use record 1, the second record 2, with the same group
// numbers in both.
constexpr uint32_t kCentralPhoneGroup = 0;
constexpr uint32_t kCentralFormatGroup = 1;
constexpr uint32_t kAccountRecordType = 26;
// The record number here is the account's ID, so every area has its account in its own record.
constexpr uint32_t kAccountGroup = 3;

// Receivers: records 1 and 2 the IP receivers, 3 and 4 the SMS receivers.
constexpr uint32_t kReceiverRecordType = 20;
// Password, ports and addresses have the same offsets in groups 0 and 2. Only the group number
// depends on the layout, which the code picks by asking for compatibility 1.3 or higher.
constexpr uint32_t kOldLayoutGroup = 0;
constexpr uint32_t kNamesGroup = 1;
constexpr uint32_t kNewLayoutGroup = 2;
constexpr uint32_t kStatusGroup = 4;
constexpr TSubGIDInfo kReceiverPassword = 0x1000;
// The fields follow the 16-byte password without a gap: ports at 16 and 18, addresses at 20 and
// 24, so the block ends at byte 28.
constexpr TSubGIDInfo kPortWan1 = 0x0210;
constexpr TSubGIDInfo kPortWan2 = 0x0212;
constexpr TSubGIDInfo kAddressWan1 = 0x0414;
constexpr TSubGIDInfo kAddressWan2 = 0x0418;
constexpr TSubGIDInfo kDomainNameWan1 = 0x2000;
// 32 bytes at offset 32, directly behind the first domain name.
constexpr TSubGIDInfo kDomainNameWan2 = 0x2020;
// 16 bytes at offset 64 of the names group, behind the space of the two domain names.
constexpr TSubGIDInfo kSMSPhoneNumber = 0x1040;
// Two bytes are read, but only the first one is decoded.
constexpr TSubGIDInfo kRegistrationStatus = 0x0200;
// SMS receiver 1 is kept in record 3 and receiver 2 in record 4. Leaving out this offset would
// address the records of the IP receivers.
constexpr uint32_t kSMSRecordOffset = 2;

// Each character of Text (at most 32) as a nibble, the first of each pair in the high one.
template <class ToNibble>
std::array<uint8_t, kNumberBytes> PackNibbles(const std::string& Text, ToNibble Nibble) {
  // Starts from zeros, so positions after the end of the text hold nibble 0, which both text
  // decoders show as a blank.
  std::array<uint8_t, kNumberBytes> bytes{};
  // Characters after the 32nd are dropped without an error.
  for (size_t k = 0; k < Text.size() && k < kNumberDigits; ++k) {
    const auto nibble = static_cast<uint8_t>(Nibble(Text[k]) & 0x0F);
    // The text "123", with digits coded as their own values, gives the bytes 0x12 and 0x30 and
    // then zeros.
    bytes[k / 2] |= static_cast<uint8_t>(k % 2 == 0 ? nibble << 4 : nibble);
  }
  return bytes;
}

// Each nibble, high before low, as text; trailing blanks removed.
template <class ToText>
std::string UnpackNibbles(std::span<const uint8_t> Bytes, ToText Text) {
  // Each nibble is handed to Text, which returns a string and not a character, so a code may add
  // nothing at all to the result.
  std::string text;
  for (const uint8_t byte : Bytes) {
    text += Text(static_cast<uint8_t>(byte >> 4));
    text += Text(static_cast<uint8_t>(byte & 0x0F));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Blanks inside the text survive; just those at the end go. The bytes 0x12, 0x30 become "123 "
  // and then "123".
  return text;
}

// Text without its trailing characters 0 to 32.
std::string TrimmedRight(std::string Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32) Text.pop_back();
  // Bytes of 128 and above, as in UTF-8 text, are kept: the cast to unsigned char stops them from
  // counting as negative and so as below 33.
  return Text;
}

// Bytes of the packed form into DA from Offset, as far as DA reaches.
void PutBytes(TDynArray& DA, size_t Offset, std::span<const uint8_t> Bytes) {
  // Stops at the shorter of the two, so the group never grows and a short group takes just the
  // first bytes.
  for (size_t i = 0; i < Bytes.size() && Offset + i < DA.size(); ++i) DA[Offset + i] = Bytes[i];
}

// True when the group read holds every byte of the sub-group.
bool HoldsSubGroup(const TDynArray& DA, TSubGIDInfo SubGroup) {
  // For 0x0414 the group must have at least 20 + 4 = 24 bytes. Callers test this before they index
  // into the sub-group's values.
  return DA.size() >= static_cast<size_t>(SubGroup & 0xFF) + static_cast<size_t>(SubGroup >> 8);
}

// A domain name: 32 bytes, one a character, zero after the name.
TDynArray DomainNameBytes(const std::string& Name) {
  // The result has the full 32 bytes whatever the name's length, so a short name also wipes out
  // the rest of a longer one stored before.
  TDynArray bytes(kNameBytes, 0);
  // A name of 32 characters or more fills the field completely and leaves no zero behind it;
  // characters after the 32nd are cut off.
  for (size_t i = 0; i < Name.size() && i < kNameBytes; ++i) bytes[i] = static_cast<uint8_t>(Name[i]);
  return bytes;
}
std::string DomainNameText(std::span<const uint8_t> Bytes) {
  std::string text;
  // A zero does not end the name here. It turns into a blank like the other bytes up to 32, and
  // the trim then removes those at the end.
  for (const uint8_t byte : Bytes) text += byte <= 32 ? ' ' : static_cast<char>(byte);
  return TrimmedRight(text);
}

// The registration status of a receiver from the first status byte: bits 5, 6, 7.
uint8_t RegistrationStatusOf(uint8_t Byte) {
  // The order of the tests decides when several bits are set: 0x60 has bits 5 and 6 and gives 32.
  // The result is the value of the bit found, or 0 when none of the three is set.
  if (Byte & 0x20) return 32;
  if (Byte & 0x40) return 64;
  if (Byte & 0x80) return 128;
  return 0;
}

// Characters 1-2 and 3-4 of an account number as two hexadecimal bytes (byte 1, byte 0).
std::array<uint8_t, 2> AccountBytes(const std::string& Number) {
  // substr throws when its start lies past the end of the string, so a number of fewer than three
  // characters yields an empty second part instead.
  auto part = [&Number](size_t From) {
    return From < Number.size() ? Number.substr(From, 2) : std::string();
  };
  // The order is reversed: "1234" gives 0x34 first and 0x12 second.
  // FillCentralStationReportingAccounts puts the two back in reading order, so both places must
  // change together.
  return {foundation::HexTextToByte(foundation::AnsiString(part(2))),
          foundation::HexTextToByte(foundation::AnsiString(part(0)))};
}

// The SIM card texts are UTF-8 strings while the label functions work on UTF-16, so texts pass
// through this pair on their way to and from the records.
std::u16string Wide(const std::string& Text) { return netmsg::Utf8ToWide(Text); }
std::string Narrow(const std::u16string& Text) { return netmsg::WideToUtf8(Text); }

}  // namespace

// ---- The digit codecs ---------------------------------------------------------------------------

std::array<uint8_t, 16> WQ1550PhoneNumberBytes(const std::string& Number) {
  // The conversion may raise on a character it does not accept. Callers therefore pack the number
  // before they change an object or a record.
  return PackNibbles(Number, [](char c) { return foundation::ConvertSpecialphoneNumberKeyToByteForWQ1550(c); });
}

std::string WQ1550PhoneNumberText(std::span<const uint8_t> Bytes) {
  return UnpackNibbles(Bytes, [](uint8_t Code) -> std::string {
    // The position in the table is the stored code. Digit 0 has code 10 because code 0 means a
    // blank, so byte 0x1A reads as "10".
    static constexpr const char* kKeys[] = {" ", "1", "2", "3", "4", "5", "6", "7",
                                            "8", "9", "0", "*", "#", "P", "+", "15"};
    return kKeys[Code & 0x0F];
  });
}

// Packs a password with the same nibble layout as a phone number but with its own character codes.
// SMSVariant affects only the letter A: "1A0" becomes 0x1A, 0xA0 without it and 0x10, 0xA0 with
// it.
std::array<uint8_t, 16> WQ1550PasswordBytes(const std::string& Password, bool SMSVariant) {
  return PackNibbles(Password, [SMSVariant](char c) -> uint8_t {
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(c - '0');
    // Zero is stored as 10, since nibble 0 already means an empty position.
    if (c == '0') return 10;
    if (c == 'A') return SMSVariant ? 0 : 10;
    // Other characters are stored as an empty position; unlike the phone conversion, nothing is
    // raised here.
    return 0;
  });
}

// Turns stored digits back into text. Both '0' and the 'A' of the non-SMS variant are stored as
// 10, and 10 reads as "0", so the password "1A" comes back as "10".
std::string WQ1550PasswordText(std::span<const uint8_t> Bytes) {
  return UnpackNibbles(Bytes, [](uint8_t Digit) -> std::string {
    if (Digit == 0) return " ";
    if (Digit <= 9) return std::string(1, static_cast<char>('0' + Digit));
    if (Digit == 10) return "0";
    // The codes 11 to 15 add no character, so the digits after them move one place to the left in
    // the text.
    return {};
  });
}

// ---- Site name ----------------------------------------------------------------------------------

namespace {

// Stores a packed telephone number in its whole 16-byte group (read first unless FromZeros).
void WritePhoneGroup(TWQ1550Panel& Panel, uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                     const std::array<uint8_t, 16>& Bytes, bool FromZeros) {
  // With FromZeros this buffer is what gets written. Otherwise ReadGroup is called with it first,
  // and a failed read ends the call without a write.
  TDynArray DA(kNumberBytes, 0);
  if (!FromZeros && !Panel.ReadGroup(RecordType, RecordNo, GroupID, DA)) return;
  // Clears the whole group so that nothing of the previous number remains. After this the read has
  // served to show that the group can be read and how large it is.
  std::fill(DA.begin(), DA.end(), 0);
  PutBytes(DA, 0, Bytes);
  Panel.WriteGroup(RecordType, RecordNo, GroupID, DA);
}

}  // namespace

// Passes an edited site name on, field by field. The setters compare each value with FSiteName, so
// Value has to be a separate object: with FSiteName itself all values would be equal and nothing
// would be written.
void TWQ1550Panel::SetSiteName(TWQ1550SiteName* Value) {
  if (!Value || !Value->Changed()) return;
  SetSIMCards(Value->SIMCardList());
  SetSitePCSoftwarePhone(Value->PCSoftwarePhone());
  SetSiteServiceCallPhone(Value->ServiceCallPhone());
  SetSiteConsoleSiteName(Value->ConsoleSiteName());
}

void TWQ1550Panel::SetSitePCSoftwarePhone(const std::string& Value) {
  // An equal value ends the call before any record is touched, which is why SetSiteName may call
  // every setter without looking at what was edited.
  if (!FSiteName || Value == FSiteName->PCSoftwarePhone()) return;
  const auto bytes = WQ1550PhoneNumberBytes(Value);  // a refused character raises here
  // Reached only after the number was packed, so a refused number leaves both the object and the
  // record as they were.
  FSiteName->SetPCSoftwarePhone(Value);
  WritePhoneGroup(*this, kServicePhoneRecordType, 1, kPCSoftwarePhoneGroup, bytes, false);
}

void TWQ1550Panel::SetSiteServiceCallPhone(const std::string& Value) {
  if (!FSiteName || Value == FSiteName->ServiceCallPhone()) return;
  // Packed before the object changes, for the same reason as in SetSitePCSoftwarePhone.
  const auto bytes = WQ1550PhoneNumberBytes(Value);
  FSiteName->SetServiceCallPhone(Value);
  WritePhoneGroup(*this, kServicePhoneRecordType, 1, kServiceCallPhoneGroup, bytes, false);
}

void TWQ1550Panel::SetSiteConsoleSiteName(const std::u16string& Value) {
  if (!FSiteName || Value == FSiteName->ConsoleSiteName()) return;
  // The name is held as UTF-16 already, so it goes to the label group without the conversion that
  // the SIM card texts need.
  FSiteName->SetConsoleSiteName(Value);
  WriteLabelGroup(kSiteRecordType, 1, kSiteNameGroup, Value, true);
}

void TWQ1550Panel::FillSiteNameGroup() {
  // The four readers fill different fields and do not depend on each other's order.
  FillSIMCards();
  FillSitePCSoftwarePhone();
  FillSiteServiceCallPhone();
  FillSiteConsoleSiteName();
  // Has to come last: values just loaded from the records must not count as edits, and the setters
  // used above may have marked the object.
  if (FSiteName && FSiteName->Changed()) FSiteName->SetChanged(false);
}

void TWQ1550Panel::FillSitePCSoftwarePhone() {
  TDynArray DA;
  // The object is tested first, so without a site name no group is read. A failed read keeps the
  // previous number.
  if (FSiteName && ReadGroup(kServicePhoneRecordType, 1, kPCSoftwarePhoneGroup, DA))
    FSiteName->SetPCSoftwarePhone(WQ1550PhoneNumberText(DA));
}

void TWQ1550Panel::FillSiteServiceCallPhone() {
  TDynArray DA;
  if (FSiteName && ReadGroup(kServicePhoneRecordType, 1, kServiceCallPhoneGroup, DA))
    FSiteName->SetServiceCallPhone(WQ1550PhoneNumberText(DA));
}

void TWQ1550Panel::FillSiteConsoleSiteName() {
  TDynArray DA;
  if (!FSiteName || !ReadGroup(kSiteRecordType, 1, kSiteNameGroup, DA)) return;
  // DecodeLabel works on this string in place, so it starts with the current name and not with an
  // empty one.
  std::u16string name = FSiteName->ConsoleSiteName();
  DecodeLabel(DA, name, true);
  FSiteName->SetConsoleSiteName(name);
}

// ---- SIM cards ----------------------------------------------------------------------------------

namespace {

// Returns null when there is no site name. The SIM card setters rely on this and test just the
// returned pointer.
TWQ1550SIMCard* CardAt(TWQ1550SiteName* SiteName, uint32_t RecordNo) {
  return SiteName ? WQ1550ItemAt<TWQ1550SIMCard>(SiteName->SIMCardList(), static_cast<int32_t>(RecordNo)) : nullptr;
}

// Every card of the panel's site name with its record number.
template <class Visit>
void ForEachCard(TWQ1550SiteName* SiteName, Visit&& F) {
  // Covers a panel without a site name, so the readers built on this function need no test of
  // their own.
  if (!SiteName) return;
  TWQ1550SIMCardList* cards = SiteName->SIMCardList();
  // The record number comes from the position: the card at index 0 belongs to record 1. The order
  // of the panel's card list is therefore part of the mapping to the records.
  for (int i = 0; i < cards->Count(); ++i)
    if (auto* card = dynamic_cast<TWQ1550SIMCard*>(cards->GetItem(i))) F(*card, static_cast<uint32_t>(i) + 1);
}

}  // namespace

// Sends each card of an edited list through the single-field setters, which skip fields equal to
// those of the panel's card. The changed flags of the cards are not consulted here.
void TWQ1550Panel::SetSIMCards(TWQ1550SIMCardList* List) {
  if (!List || !FSiteName) return;
  // Cards that one list has beyond the length of the other are ignored.
  const int common = std::min(List->Count(), FSiteName->SIMCardList()->Count());
  for (int i = 0; i < common; ++i) {
    auto* card = dynamic_cast<TWQ1550SIMCard*>(List->GetItem(i));
    if (!card) continue;
    // The target is chosen by the number the card carries, not by the loop position.
    const uint32_t no = card->No;
    uint32_t address = 0;
    // Runs from byte 4 down to byte 1, so byte 1 ends up in the lowest 8 bits: bytes 1 to 4 of 10,
    // 20, 30 and 40 give 0x281E140A. SetSIMCardIPAddress takes the value apart in the same order.
    for (int k = 4; k >= 1; --k) address = (address << 8) | card->GetIPAddress(k);
    SetSIMCardSMSNumber(no, card->ConsoleSMSTelephoneNumber());
    SetSIMCardIPAddress(no, address);
    SetSIMCardIPPort(no, card->ConsoleIPPort());
    SetSIMCardGSMBand(no, card->ConsoleGSMBand());
    SetSIMCardAPNSiteName(no, card->APNSiteName());
    SetSIMCardAPNUserName(no, card->APNUserName());
    SetSIMCardAPNPassword(no, card->APNPassword());
    SetSIMCardProviderName(no, card->ProviderName());
    SetSIMCardProviderPhone(no, card->ProviderPhoneNumber());
  }
}

void TWQ1550Panel::SetSIMCardSMSNumber(uint32_t RecordNo, const std::string& Value) {
  TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);
  if (!card || Value == card->ConsoleSMSTelephoneNumber()) return;
  // The packing stands before both the object change and the write, so a refused character stops
  // the call with nothing altered.
  const auto bytes = WQ1550PhoneNumberBytes(Value);
  card->SetConsoleSMSTelephoneNumber(Value);
  WritePhoneGroup(*this, kSIMCardRecordType, RecordNo, kSIMSMSNumberGroup, bytes, false);
}

void TWQ1550Panel::SetSIMCardProviderPhone(uint32_t RecordNo, const std::string& Value) {
  TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);
  if (!card || Value == card->ProviderPhoneNumber()) return;
  const auto bytes = WQ1550PhoneNumberBytes(Value);
  card->SetProviderPhoneNumber(Value);
  // Passes true, so the group is built from zeros without reading it first. The SMS number above
  // passes false and is written only when its group could be read.
  WritePhoneGroup(*this, kSIMCardRecordType, RecordNo, kProviderPhoneGroup, bytes, true);
}

void TWQ1550Panel::SetSIMCardIPAddress(uint32_t RecordNo, uint32_t Value) {
  TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);
  if (!card) return;
  bool same = true;
  // Byte k is found 8 * (k - 1) bits up, with byte 1 lowest. All four bytes must match for the
  // call to end without a write.
  for (int k = 1; k <= 4; ++k) same = same && card->GetIPAddress(k) == static_cast<uint8_t>(Value >> (8 * (k - 1)));
  if (same) return;
  for (int k = 1; k <= 4; ++k) card->SetIPAddress(k, static_cast<uint8_t>(Value >> (8 * (k - 1))));
  TDynArray DA;
  // The card has the new address by now; a failed read or a group of fewer than 4 bytes leaves
  // just the record unwritten.
  if (!ReadGroup(kSIMCardRecordType, RecordNo, kSIMIPAddressGroup, DA) || DA.size() < 4) return;
  // Byte 1 goes to position 0. The IP receivers store their addresses the other way round, so this
  // loop can't be shared with them.
  for (int k = 1; k <= 4; ++k) DA[static_cast<size_t>(k) - 1] = card->GetIPAddress(k);
  WriteGroup(kSIMCardRecordType, RecordNo, kSIMIPAddressGroup, DA);
}

void TWQ1550Panel::SetSIMCardIPPort(uint32_t RecordNo, uint32_t Value) {
  TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);
  if (!card || Value == card->ConsoleIPPort()) return;
  card->SetConsoleIPPort(Value);
  TDynArray DA;
  if (!ReadGroup(kSIMCardRecordType, RecordNo, kSIMIPPortGroup, DA) || DA.size() < 2) return;
  // Low byte first: port 8080 is 0x1F90 and is stored as 0x90, 0x1F. Bytes of the group after
  // these two go back unchanged.
  DA[0] = static_cast<uint8_t>(Value & 0xFF);
  DA[1] = static_cast<uint8_t>((Value >> 8) & 0xFF);
  WriteGroup(kSIMCardRecordType, RecordNo, kSIMIPPortGroup, DA);
}

void TWQ1550Panel::SetSIMCardGSMBand(uint32_t RecordNo, TGSMBand Value) {
  TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);
  if (!card || Value == card->ConsoleGSMBand()) return;
  card->SetConsoleGSMBand(Value);
  TDynArray DA;
  // Both bytes must be present because the group is written back whole, though only the first is
  // changed.
  if (!ReadGroup(kSIMCardRecordType, RecordNo, kSIMGSMBandGroup, DA) || DA.size() < 2) return;
  // Every band other than gb900MHz_1800MHz is stored as 0; FillSIMCardGSMBands reads any byte
  // other than 1 as the 850/1900 band.
  DA[0] = Value == gb900MHz_1800MHz ? 1 : 0;  // byte 1 is kept
  WriteGroup(kSIMCardRecordType, RecordNo, kSIMGSMBandGroup, DA);
}

namespace {

using TCardText = const std::string& (TWQ1550SIMCard::*)() const;
using TCardSetText = void (TWQ1550SIMCard::*)(const std::string&);

}  // namespace

// Defines a setter for one text of a SIM card. Property serves twice, as the getter and, joined to
// Set, as the setter, so the class must name the two accordingly. The card is changed before the
// label group is written.
#define HRVS_WQ1550_SIM_LABEL_WRITER_(Writer, Property, Group)                                \
  void TWQ1550Panel::Writer(uint32_t RecordNo, const std::string& Value) {                  \
    TWQ1550SIMCard* card = CardAt(FSiteName, RecordNo);                                     \
    if (!card || Value == card->Property()) return;                                        \
    card->Set##Property(Value);                                                             \
    WriteLabelGroup(kSIMCardRecordType, RecordNo, Group, Wide(Value), true);                \
  }
// The group given here must be the same as in the matching Fill method, or a text would be written
// to one place and read from another.
HRVS_WQ1550_SIM_LABEL_WRITER_(SetSIMCardAPNSiteName, APNSiteName, kAPNSiteNameGroup)
HRVS_WQ1550_SIM_LABEL_WRITER_(SetSIMCardAPNUserName, APNUserName, kAPNUserNameGroup)
HRVS_WQ1550_SIM_LABEL_WRITER_(SetSIMCardAPNPassword, APNPassword, kAPNPasswordGroup)
HRVS_WQ1550_SIM_LABEL_WRITER_(SetSIMCardProviderName, ProviderName, kProviderNameGroup)
#undef HRVS_WQ1550_SIM_LABEL_WRITER_

void TWQ1550Panel::FillSIMCards() {
  // Loads the card fields one kind at a time, going through all cards for each. The changed state
  // is not reset here but at the end of FillSiteNameGroup.
  FillSIMCardSMSNumbers();
  FillSIMCardIPAddresses();
  FillSIMCardIPPorts();
  FillSIMCardGSMBands();
  FillSIMCardAPNSiteNames();
  FillSIMCardAPNUserNames();
  FillSIMCardAPNPasswords();
  FillSIMCardGSMStatusViewers();
  FillSIMCardProviderNames();
  FillSIMCardProviderPhones();
}

void TWQ1550Panel::FillSIMCardSMSNumbers() {
  ForEachCard(FSiteName, [this](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    TDynArray DA;
    // A card whose group can't be read keeps its present number, and the loop goes on with the
    // next card.
    if (ReadGroup(kSIMCardRecordType, RecordNo, kSIMSMSNumberGroup, DA))
      Card.SetConsoleSMSTelephoneNumber(TrimmedRight(WQ1550PhoneNumberText(DA)));
  });
}

void TWQ1550Panel::FillSIMCardProviderPhones() {
  ForEachCard(FSiteName, [this](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    TDynArray DA;
    // Takes the same codec as the SMS number, though from a group of its own.
    if (ReadGroup(kSIMCardRecordType, RecordNo, kProviderPhoneGroup, DA))
      Card.SetProviderPhoneNumber(TrimmedRight(WQ1550PhoneNumberText(DA)));
  });
}

void TWQ1550Panel::FillSIMCardIPAddresses() {
  ForEachCard(FSiteName, [this](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    TDynArray DA;
    if (!ReadGroup(kSIMCardRecordType, RecordNo, kSIMIPAddressGroup, DA)) return;
    // Position 0 is byte 1, the same order as in SetSIMCardIPAddress. A short group sets the bytes
    // it has and leaves the others.
    for (size_t i = 0; i < 4 && i < DA.size(); ++i) Card.SetIPAddress(static_cast<int>(i) + 1, DA[i]);
  });
}

void TWQ1550Panel::FillSIMCardIPPorts() {
  ForEachCard(FSiteName, [this](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    TDynArray DA;
    // Joins the bytes low first: 0x90, 0x1F gives 0x1F90, port 8080. If the group has a single
    // byte, the high part counts as 0.
    if (ReadGroup(kSIMCardRecordType, RecordNo, kSIMIPPortGroup, DA))
      Card.SetConsoleIPPort(DA[0] | (DA.size() > 1 ? static_cast<uint32_t>(DA[1]) << 8 : 0u));
  });
}

void TWQ1550Panel::FillSIMCardGSMBands() {
  ForEachCard(FSiteName, [this](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    // Asks for two bytes as the setter does, although the band depends on the first one alone.
    TDynArray DA;
    if (ReadGroup(kSIMCardRecordType, RecordNo, kSIMGSMBandGroup, DA) && DA.size() >= 2)
      Card.SetConsoleGSMBand(DA[0] == 1 ? gb900MHz_1800MHz : gb850MHz_1900MHz);
  });
}

namespace {

// A label group of every card decoded into one text property.
void ReadCardLabels(TWQ1550Panel& Panel, TWQ1550SiteName* SiteName, uint32_t GroupID, TCardText Get,
                    TCardSetText Set, bool EmptyFirst) {
  // Get and Set are pointers to member functions, so this one loop serves all four text fields of
  // a card.
  ForEachCard(SiteName, [&](TWQ1550SIMCard& Card, uint32_t RecordNo) {
    TDynArray DA;
    if (!Panel.ReadGroup(kSIMCardRecordType, RecordNo, GroupID, DA)) return;
    // The current text is the starting value for DecodeLabel, and the result is turned back into
    // UTF-8 before it is stored.
    std::u16string text = Wide((Card.*Get)());
    Panel.DecodeLabel(DA, text, EmptyFirst);
    (Card.*Set)(Narrow(text));
  });
}

}  // namespace

// EmptyFirst is true here and for the APN password, but false for the user name and the provider
// name; it is passed straight to DecodeLabel. Keep the difference when merging these methods.
void TWQ1550Panel::FillSIMCardAPNSiteNames() {
  ReadCardLabels(*this, FSiteName, kAPNSiteNameGroup, &TWQ1550SIMCard::APNSiteName, &TWQ1550SIMCard::SetAPNSiteName,
                 true);
}
void TWQ1550Panel::FillSIMCardAPNUserNames() {
  ReadCardLabels(*this, FSiteName, kAPNUserNameGroup, &TWQ1550SIMCard::APNUserName, &TWQ1550SIMCard::SetAPNUserName,
                 false);
}
void TWQ1550Panel::FillSIMCardAPNPasswords() {
  ReadCardLabels(*this, FSiteName, kAPNPasswordGroup, &TWQ1550SIMCard::APNPassword, &TWQ1550SIMCard::SetAPNPassword,
                 true);
}
void TWQ1550Panel::FillSIMCardProviderNames() {
  ReadCardLabels(*this, FSiteName, kProviderNameGroup, &TWQ1550SIMCard::ProviderName,
                 &TWQ1550SIMCard::SetProviderName, false);
}

// ---- Personal reporting -------------------------------------------------------------------------

namespace {

// Looks up the panel's entry for a record number. The setters below test the result for null and
// then do nothing.
TWQ1550PersonalReporting* EntryAt(TWQ1550PersonalReportingList* List, uint32_t RecordNo) {
  return WQ1550ItemAt<TWQ1550PersonalReporting>(List, static_cast<int32_t>(RecordNo));
}

// Bit 3 is left out, so arming starts at 0x10: panic, alarm and arming together give 0x01 + 0x04 +
// 0x10 = 0x15. FillPersonalReportingSelectionsA uses the same masks and must be changed along with
// this. Bits 3, 6 and 7 are written as 0.
uint8_t SelectionAByte(const TWQ1550PersonalEventGroupSelectionA& A) {
  return static_cast<uint8_t>((A.Panic() ? 0x01 : 0) | (A.Paramedic() ? 0x02 : 0) | (A.Alarm() ? 0x04 : 0) |
                              (A.Arming() ? 0x10 : 0) | (A.Disarming() ? 0x20 : 0));
}
// Here bit 2 is the one left out: AC failure with its restore gives 0x01 + 0x08 = 0x09. The masks
// have their counterpart in FillPersonalReportingSelectionsB.
uint8_t SelectionBByte(const TWQ1550PersonalEventGroupSelectionB& B) {
  return static_cast<uint8_t>((B.ACFailure() ? 0x01 : 0) | (B.LowBattery() ? 0x02 : 0) |
                              (B.ACfailureRestore() ? 0x08 : 0) | (B.LowBatteryRestore() ? 0x10 : 0));
}

// The flag set of an entry: its count and its getter and setter.
struct TFlagSet {
  // NbrZones and NbrUsers return a reference to const, and this pointer type has to match them
  // exactly.
  const uint32_t& (TWQ1550PersonalReporting::*Count)() const;
  bool (TWQ1550PersonalReporting::*Get)(int) const;
  void (TWQ1550PersonalReporting::*Set)(int, bool);
};
// These two constants are all that tells zone flags from user flags; reading and writing are
// shared by ReadFlagSet and WriteFlagSet.
const TFlagSet kZoneAlarmFlags{&TWQ1550PersonalReporting::NbrZones,
                               &TWQ1550PersonalReporting::GetPersonalReportingZoneAlarmBitField,
                               &TWQ1550PersonalReporting::SetPersonalReportingZoneAlarmBitField};
const TFlagSet kDisarmUserFlags{&TWQ1550PersonalReporting::NbrUsers,
                                &TWQ1550PersonalReporting::GetPersonalReportingDisarmUserBitField,
                                &TWQ1550PersonalReporting::SetPersonalReportingDisarmUserBitField};

// Bytes of a flag set: count div 8, at least one.
size_t FlagBytes(uint32_t Count) { return Count < 8 ? 1 : Count / 8; }

// Loads a flag set for every entry of the list. An entry whose sub-group can't be read, or has
// fewer bytes than its count asks for, keeps its flags, and the next entry is tried.
void ReadFlagSet(TWQ1550Panel& Panel, TWQ1550PersonalReportingList* List, TSubGIDInfo SubGroup, const TFlagSet& Flags) {
  ForEachWQ1550Item<TWQ1550PersonalReporting>(List, [&](TWQ1550PersonalReporting& Entry) {
    TDynArray DA, values;
    const uint32_t count = (Entry.*Flags.Count)();
    if (!Panel.ReadSubGroup(kPersonalRecordType, Entry.No, kPersonalGroup, SubGroup, DA, values) ||
        values.size() < count / 8)
      return;
    // 64 flags take 8 bytes, 16 take 2, and fewer than 8 still take one. The second condition
    // covers an empty result, which the size test above lets through for counts below 8.
    for (size_t j = 0; j < FlagBytes(count) && j < values.size(); ++j)
      for (int k = 0; k < 8; ++k) {
        // The lowest bit of a byte comes first: bit 3 of byte 2 is flag 8 * 2 + 3 = 19.
        const size_t index = 8 * j + static_cast<size_t>(k);
        // Matters for a count below 8, where one whole byte is read all the same: with 6 flags,
        // bits 6 and 7 are ignored.
        if (index < count) (Entry.*Flags.Set)(static_cast<int>(index), ((values[j] >> k) & 1) != 0);
      }
  });
}

// Brings the flags of one entry to the wanted values, changing single bits in the bytes just read
// so that the other bits stay as stored. Object and bytes are altered in the same step.
void WriteFlagSet(TWQ1550Panel& Panel, TWQ1550PersonalReporting& Entry, uint32_t RecordNo, TSubGIDInfo SubGroup,
                  const TFlagSet& Flags, const std::vector<bool>& Values) {
  TDynArray DA, values;
  const uint32_t count = (Entry.*Flags.Count)();
  if (!Panel.ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, SubGroup, DA, values) ||
      values.size() < count / 8)
    return;
  bool changed = false;
  for (size_t j = 0; j < FlagBytes(count) && j < values.size(); ++j)
    for (int k = 0; k < 8; ++k) {
      const size_t index = 8 * j + static_cast<size_t>(k);
      // Positions beyond the end of Values count as false, so a shorter vector switches the
      // remaining flags off.
      const bool value = index < Values.size() && Values[index];
      // The comparison is with the flag in the entry, not with the bit in the record: where the
      // entry already agrees, the stored bit is left as it is.
      if ((Entry.*Flags.Get)(static_cast<int>(index)) == value) continue;
      if (value)
        values[j] = static_cast<uint8_t>(values[j] | (1u << k));
      else
        values[j] = static_cast<uint8_t>(values[j] & ~(1u << k));
      (Entry.*Flags.Set)(static_cast<int>(index), value);
      changed = true;
    }
  // One write covers all flags that differ; when none does, the record is not written.
  if (changed) Panel.SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, SubGroup, DA, values);
}

}  // namespace

void TWQ1550Panel::SetPersonalReportingList(TWQ1550PersonalReportingList* Value) {
  if (!Value || !Value->Changed() || !FPersonalReportingList) return;
  // The panel's own list sets the limit, so surplus entries in Value are ignored. The same
  // position is used in both lists only to bound the loop; the target comes from the entry's No.
  const int count = FPersonalReportingList->Count();
  for (int i = 0; i < count && i < Value->Count(); ++i) {
    auto* entry = dynamic_cast<TWQ1550PersonalReporting*>(Value->GetItem(i));
    if (entry && entry->Changed()) SetPersonalReporting(entry);
  }
}

// Passes one edited entry on, field by field. The setters compare with the panel's entry of the
// same number, so Value must be a different object from that one for its changes to be noticed.
void TWQ1550Panel::SetPersonalReporting(TWQ1550PersonalReporting* Value) {
  if (!Value || !Value->Changed()) return;
  const uint32_t no = Value->No;
  SetPersonalReportingPhone(no, Value->PersonalReportingPhoneNumber());
  SetPersonalReportingFormat(no, Value->PersonalReportingFormatPath());
  SetPersonalReportingArea(no, Value->PersonalReportingAreaAssignement());
  SetPersonalReportingSelectionA(no, Value->PersonalReportingEventSelectionA());
  SetPersonalReportingSelectionB(no, Value->PersonalReportingEventSelectionB());
  // The flags are copied into vectors sized by the counts of Value, because the two flag setters
  // take a complete set and not single changes.
  std::vector<bool> zones(Value->NbrZones()), users(Value->NbrUsers());
  for (size_t k = 0; k < zones.size(); ++k) zones[k] = Value->GetPersonalReportingZoneAlarmBitField(static_cast<int>(k));
  for (size_t k = 0; k < users.size(); ++k)
    users[k] = Value->GetPersonalReportingDisarmUserBitField(static_cast<int>(k));
  SetPersonalReportingZoneAlarms(no, zones);
  SetPersonalReportingDisarmUsers(no, users);
}

void TWQ1550Panel::SetPersonalReportingPhone(uint32_t RecordNo, const std::string& Value) {
  TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo);
  if (!entry || Value == entry->PersonalReportingPhoneNumber()) return;
  // Stands before the read and the object change, so a refused number has no effect at all.
  const auto bytes = WQ1550PhoneNumberBytes(Value);  // a refused character raises here
  TDynArray DA, values;
  // The read comes before the entry is changed. After a failed read the entry still holds the old
  // number, and a later call with the same value tries again.
  if (!ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalPhone, DA, values)) return;
  entry->SetPersonalReportingPhoneNumber(Value);
  // Replaces all 16 bytes of the sub-group, so no digits of a longer old number remain.
  values.assign(bytes.begin(), bytes.end());
  SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalPhone, DA, values);
}

void TWQ1550Panel::SetPersonalReportingFormat(uint32_t RecordNo, TWQ1550PersonalReportingFormat Value) {
  TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo);
  if (!entry || Value == entry->PersonalReportingFormatPath()) return;
  TDynArray DA, values;
  // As with the phone number, a failed read leaves the entry unchanged.
  if (!ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalFormat, DA, values)) return;
  entry->SetPersonalReportingFormatPath(Value);
  // The numeric value of the enumerator is what the record stores, and the reader casts it back.
  // Renumbering the enumeration would change the meaning of stored records.
  values[0] = static_cast<uint8_t>(Value);
  SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalFormat, DA, values);
}

void TWQ1550Panel::SetPersonalReportingArea(uint32_t RecordNo, TWQ1550AreaAssignement Value) {
  TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo);
  if (!entry || Value == entry->PersonalReportingAreaAssignement()) return;
  // Here the entry changes before the read, unlike in the phone and format setters: after a failed
  // read the entry has the new area and the record still the old one.
  entry->SetPersonalReportingAreaAssignement(Value);
  TDynArray DA, values;
  if (!ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalArea, DA, values)) return;
  values[0] = static_cast<uint8_t>(Value);
  SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalArea, DA, values);
}

void TWQ1550Panel::SetPersonalReportingSelectionA(uint32_t RecordNo,
                                                  const TWQ1550PersonalEventGroupSelectionA* Value) {
  TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo);
  // The changed flag of Value decides, not a comparison of contents. A selection that was set up
  // without being marked as changed is passed over.
  if (!entry || !Value || !Value->Changed()) return;
  entry->SetPersonalReportingEventSelectionA(Value);
  TDynArray DA, values;
  if (!ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalSelectionA, DA, values)) return;
  // The byte is built from the panel's own selection after it took over Value, so it reflects what
  // the entry now holds.
  values[0] = SelectionAByte(*entry->PersonalReportingEventSelectionA());
  SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalSelectionA, DA, values);
}

void TWQ1550Panel::SetPersonalReportingSelectionB(uint32_t RecordNo,
                                                  const TWQ1550PersonalEventGroupSelectionB* Value) {
  TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo);
  // Same condition as for selection A: the flag decides, and an unmarked selection is not written.
  if (!entry || !Value || !Value->Changed()) return;
  entry->SetPersonalReportingEventSelectionB(Value);
  TDynArray DA, values;
  if (!ReadSubGroup(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalSelectionB, DA, values)) return;
  // The whole byte is rebuilt from the four events; it is not merged with the bits that were
  // stored.
  values[0] = SelectionBByte(*entry->PersonalReportingEventSelectionB());
  SetRecordEx(kPersonalRecordType, RecordNo, kPersonalGroup, kPersonalSelectionB, DA, values);
}

void TWQ1550Panel::SetPersonalReportingZoneAlarms(uint32_t RecordNo, const std::vector<bool>& Values) {
  // WriteFlagSet finds the differences itself, so the caller hands over the full set and need not
  // know which flags were altered.
  if (TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo))
    WriteFlagSet(*this, *entry, RecordNo, kPersonalZoneAlarms, kZoneAlarmFlags, Values);
}

void TWQ1550Panel::SetPersonalReportingDisarmUsers(uint32_t RecordNo, const std::vector<bool>& Values) {
  if (TWQ1550PersonalReporting* entry = EntryAt(FPersonalReportingList, RecordNo))
    WriteFlagSet(*this, *entry, RecordNo, kPersonalDisarmUsers, kDisarmUserFlags, Values);
}

void TWQ1550Panel::FillPersonalReportingGroup() {
  // Every entry is marked as used before any reading, so the mark does not depend on whether its
  // record can be read.
  ForEachWQ1550Item<TWQ1550PersonalReporting>(FPersonalReportingList,
                                               [](TWQ1550PersonalReporting& Entry) { Entry.SetUsed(true); });
  FillPersonalReportingPhones();
  FillPersonalReportingFormats();
  FillPersonalReportingAreas();
  FillPersonalReportingSelectionsA();
  FillPersonalReportingSelectionsB();
  FillPersonalReportingZoneAlarms();
  FillPersonalReportingDisarmUsers();
  FillGSMModulePresence();
  // Comes after all readers so that the values they have just set do not appear as edits, which
  // SetPersonalReportingList would pass on.
  if (FPersonalReportingList) FPersonalReportingList->ResetChanged();
}

namespace {

// The byte of a one-byte sub-group of every entry.
template <class Take>
void ReadEntryBytes(TWQ1550Panel& Panel, TWQ1550PersonalReportingList* List, TSubGIDInfo SubGroup, Take&& F) {
  // F runs only after a successful read, so the callbacks may take the sub-group as present.
  // Besides the single bytes, the 16-byte phone number is read through here too.
  ForEachWQ1550Item<TWQ1550PersonalReporting>(List, [&](TWQ1550PersonalReporting& Entry) {
    TDynArray DA, values;
    if (Panel.ReadSubGroup(kPersonalRecordType, Entry.No, kPersonalGroup, SubGroup, DA, values)) F(Entry, values);
  });
}

}  // namespace

void TWQ1550Panel::FillPersonalReportingPhones() {
  ReadEntryBytes(*this, FPersonalReportingList, kPersonalPhone, [](TWQ1550PersonalReporting& Entry, TDynArray& V) {
    // No further trimming is needed, as the codec has already removed the blanks at the end.
    Entry.SetPersonalReportingPhoneNumber(WQ1550PhoneNumberText(V));
  });
}

void TWQ1550Panel::FillPersonalReportingFormats() {
  ReadEntryBytes(*this, FPersonalReportingList, kPersonalFormat, [](TWQ1550PersonalReporting& Entry, TDynArray& V) {
    // The stored byte is cast as it stands and is not compared with the known formats.
    Entry.SetPersonalReportingFormatPath(static_cast<TWQ1550PersonalReportingFormat>(V[0]));
  });
}

void TWQ1550Panel::FillPersonalReportingAreas() {
  ReadEntryBytes(*this, FPersonalReportingList, kPersonalArea, [](TWQ1550PersonalReporting& Entry, TDynArray& V) {
    Entry.SetPersonalReportingAreaAssignement(static_cast<TWQ1550AreaAssignement>(V[0]));
  });
}

void TWQ1550Panel::FillPersonalReportingSelectionsA() {
  ReadEntryBytes(*this, FPersonalReportingList, kPersonalSelectionA,
                 [](TWQ1550PersonalReporting& Entry, TDynArray& V) {
                   // Changes the selection object that belongs to the entry rather than making a
                   // new one. The masks mirror SelectionAByte, with bit 3 ignored.
                   TWQ1550PersonalEventGroupSelectionA* a = Entry.PersonalReportingEventSelectionA();
                   a->SetPanic((V[0] & 0x01) != 0);
                   a->SetParamedic((V[0] & 0x02) != 0);
                   a->SetAlarm((V[0] & 0x04) != 0);
                   a->SetArming((V[0] & 0x10) != 0);
                   a->SetDisarming((V[0] & 0x20) != 0);
                 });
}

void TWQ1550Panel::FillPersonalReportingSelectionsB() {
  ReadEntryBytes(*this, FPersonalReportingList, kPersonalSelectionB,
                 [](TWQ1550PersonalReporting& Entry, TDynArray& V) {
                   // Edits the entry's own selection in place, with the masks of SelectionBByte;
                   // bit 2 is ignored.
                   TWQ1550PersonalEventGroupSelectionB* b = Entry.PersonalReportingEventSelectionB();
                   b->SetACFailure((V[0] & 0x01) != 0);
                   b->SetLowBattery((V[0] & 0x02) != 0);
                   b->SetACfailureRestore((V[0] & 0x08) != 0);
                   b->SetLowBatteryRestore((V[0] & 0x10) != 0);
                 });
}

void TWQ1550Panel::FillPersonalReportingZoneAlarms() {
  // The sub-group and the flag description must belong together: zone flags with the 8 bytes at
  // offset 16, user flags with the 2 bytes at offset 24.
  ReadFlagSet(*this, FPersonalReportingList, kPersonalZoneAlarms, kZoneAlarmFlags);
}

void TWQ1550Panel::FillPersonalReportingDisarmUsers() {
  ReadFlagSet(*this, FPersonalReportingList, kPersonalDisarmUsers, kDisarmUserFlags);
}

// ---- Central-station receivers ------------------------------------------------------------------

namespace {

// Returns null when there is no receiver setting, so the setters need a single test for both
// cases.
TPanel_IPReceiver* IPReceiverAt(TWQ1550CentralStationReceiversSetting* Setting, uint32_t RecordNo) {
  return Setting ? WQ1550ItemAt<TPanel_IPReceiver>(Setting->IpGPRSReceivers(), static_cast<int32_t>(RecordNo))
                 : nullptr;
}
// RecordNo is the number of the receiver within the SMS list. The record it is stored in is two
// higher, and callers add that offset themselves.
TPanel_SMSReceiver* SMSReceiverAt(TWQ1550CentralStationReceiversSetting* Setting, uint32_t RecordNo) {
  return Setting ? WQ1550ItemAt<TPanel_SMSReceiver>(Setting->SMSReceivers(), static_cast<int32_t>(RecordNo))
                 : nullptr;
}

}  // namespace

void TWQ1550Panel::SetCentralStationReceiversSetting(TWQ1550CentralStationReceiversSetting* Value) {
  // Value is compared field by field with the panel's own setting, so it has to be a separate
  // object holding the edited values.
  if (!Value || !Value->Changed()) return;
  SetCentralStationTelephoneNumber1(Value->CentralStationTelephoneNumber1());
  SetCentralStationTelephoneNumber2(Value->CentralStationTelephoneNumber2());
  SetCentralStationReportingFormat1(static_cast<uint8_t>(Value->CentralStationReportingFormatTelephoneNumber1()));
  SetCentralStationReportingFormat2(static_cast<uint8_t>(Value->CentralStationReportingFormatTelephoneNumber2()));
  // SetCentralStationReportingAccounts also looks at the changed state of the panel's setting,
  // which the setters called before it may have altered. Take care when moving this call.
  SetCentralStationReportingAccounts(Value->CentralStationReportingAccountTelephoneNumbers());
  SetGPRSPollingProfile(static_cast<uint8_t>(Value->GPRSPollingProfile() & 0xFF));
  SetIPReceivers(Value->IpGPRSReceivers());
  SetSMSReceivers(Value->SMSReceivers());
}

void TWQ1550Panel::SetCentralStationTelephoneNumber1(const std::string& Value) {
  if (!FCentralStationReceiversSetting || Value == FCentralStationReceiversSetting->CentralStationTelephoneNumber1())
    return;
  // Both central-station numbers are packed before the setting is touched, so a refused one leaves
  // it alone.
  const auto bytes = WQ1550PhoneNumberBytes(Value);  // a refused character raises here
  FCentralStationReceiversSetting->SetCentralStationTelephoneNumber1(Value);
  // Record 1 belongs to the first number. The setter for the second differs in the record number
  // and the property, while the group is the same.
  WritePhoneGroup(*this, kCentralStationRecordType, 1, kCentralPhoneGroup, bytes, false);
}

void TWQ1550Panel::SetCentralStationTelephoneNumber2(const std::string& Value) {
  if (!FCentralStationReceiversSetting || Value == FCentralStationReceiversSetting->CentralStationTelephoneNumber2())
    return;
  const auto bytes = WQ1550PhoneNumberBytes(Value);
  FCentralStationReceiversSetting->SetCentralStationTelephoneNumber2(Value);
  WritePhoneGroup(*this, kCentralStationRecordType, 2, kCentralPhoneGroup, bytes, false);
}

void TWQ1550Panel::SetCentralStationReportingFormat1(uint8_t Value) {
  auto* setting = FCentralStationReceiversSetting;
  if (!setting || Value == static_cast<uint8_t>(setting->CentralStationReportingFormatTelephoneNumber1())) return;
  // The setting takes the new format before the group is read, so it changes even if the record
  // can't be updated.
  setting->SetCentralStationReportingFormatTelephoneNumber1(static_cast<TWQ1550CentralStationReportingFormat>(Value));
  TDynArray DA;
  if (!ReadGroup(kCentralStationRecordType, 1, kCentralFormatGroup, DA)) return;
  // Replaces the first byte alone; whatever else the group holds goes back as it was read.
  DA[0] = Value;
  WriteGroup(kCentralStationRecordType, 1, kCentralFormatGroup, DA);
}

void TWQ1550Panel::SetCentralStationReportingFormat2(uint8_t Value) {
  auto* setting = FCentralStationReceiversSetting;
  if (!setting || Value == static_cast<uint8_t>(setting->CentralStationReportingFormatTelephoneNumber2())) return;
  setting->SetCentralStationReportingFormatTelephoneNumber2(static_cast<TWQ1550CentralStationReportingFormat>(Value));
  TDynArray DA;
  // Record 2 carries the format of the second number, in the same group as record 1 does for the
  // first.
  if (!ReadGroup(kCentralStationRecordType, 2, kCentralFormatGroup, DA)) return;
  DA[0] = Value;
  WriteGroup(kCentralStationRecordType, 2, kCentralFormatGroup, DA);
}

void TWQ1550Panel::SetCentralStationReportingAccounts(TCommReportingAccountList* Value) {
  if (!FCentralStationReceiversSetting) return;
  // This is the panel's own list. The loop below works on it and not on Value, so Value may be
  // null when just the stored accounts are to be written.
  TCommReportingAccountList* accounts = FCentralStationReceiversSetting->CentralStationReportingAccountTelephoneNumbers();
  if (Value && Value->Changed()) accounts->Assign(*Value);
  // The test is on the setting as a whole, not on the single account. Once it passes, all accounts
  // are written, including those that were not edited.
  if (!FCentralStationReceiversSetting->Changed()) return;
  ForEachWQ1550Item<TCommReportingAccount>(accounts, [this](TCommReportingAccount& Account) {
    TDynArray DA;
    const uint32_t area = Account.Comm_ReportingAccountID();
    // The return leaves the lambda for this account only; the loop continues with the next one.
    if (!ReadGroup(kAccountRecordType, area, kAccountGroup, DA) || DA.size() < 2) return;
    const std::array<uint8_t, 2> bytes = AccountBytes(Account.Comm_ReportingAccountNum());
    // The account "1234" is stored as 0x34 in byte 0 and 0x12 in byte 1. Later bytes of the group
    // are kept.
    DA[0] = bytes[0];
    DA[1] = bytes[1];
    WriteGroup(kAccountRecordType, area, kAccountGroup, DA);
  });
}

void TWQ1550Panel::SetGPRSPollingProfile(uint8_t Value) {
  if (!FCentralStationReceiversSetting || Value == FCentralStationReceiversSetting->GPRSPollingProfile()) return;
  FCentralStationReceiversSetting->SetGPRSPollingProfile(Value);
  TDynArray DA, values;
  if (!ReadSubGroup(kSiteRecordType, 1, kGPRSProfileGroup, kGPRSProfileByte, DA, values) || DA.empty()) return;
  // Takes the low byte of the value now held by the setting, as the record has a single byte for
  // the profile.
  values[0] = static_cast<uint8_t>(FCentralStationReceiversSetting->GPRSPollingProfile() & 0xFF);
  SetRecordEx(kSiteRecordType, 1, kGPRSProfileGroup, kGPRSProfileByte, DA, values);
}

void TWQ1550Panel::SetIPReceivers(TPanel_IPReceiverList* Value) {
  if (!Value) return;
  // Asked once for the whole list; it decides whether domain names are passed on. The single
  // setters ask again to find the group for address, port and password.
  const bool newLayout = IsPanelCompatibilityGreaterOrEqual(1, 3);
  for (int i = 0; i < Value->Count(); ++i) {
    TPanel_IPReceiver* receiver = Value->GetItem(i);
    if (!receiver || !receiver->Changed()) continue;
    const uint32_t no = receiver->No;
    // Each address byte goes through its own read and write of the sub-group, so a byte that
    // equals the receiver's present one causes no write.
    for (int k = 1; k <= 4; ++k) SetIPReceiverWan1Byte(no, k, receiver->GetWan1(k));
    // The name setters themselves do not test the layout. This condition is what keeps a list
    // update from writing names below compatibility 1.3.
    if (newLayout) SetIPReceiverDomainNameWan1(no, receiver->IPDomainNameWan1());
    SetIPReceiverPortWan1(no, receiver->IPPortWan1());
    for (int k = 1; k <= 4; ++k) SetIPReceiverWan2Byte(no, k, receiver->GetWan2(k));
    if (newLayout) SetIPReceiverDomainNameWan2(no, receiver->IPDomainNameWan2());
    SetIPReceiverPortWan2(no, receiver->IPPortWan2());
    SetIPReceiverPassword(no, receiver->Password());
  }
}

// Defines a setter for one byte of an address. It reads the sub-group before it compares, and
// changes the receiver only when the group is long enough. Positions are reversed: byte 1 goes to
// values[3] and byte 4 to values[0], so 10, 20, 30, 40 is stored as 40, 30, 20, 10.
#define HRVS_WQ1550_WAN_BYTE_WRITER_(Writer, Get, Set, SubGroup)                                         \
  void TWQ1550Panel::Writer(uint32_t RecordNo, int ByteIndex, uint8_t Value) {                         \
    TPanel_IPReceiver* receiver = IPReceiverAt(FCentralStationReceiversSetting, RecordNo);             \
    if (!receiver || ByteIndex < 1 || ByteIndex > 4) return;                                           \
    const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup; \
    TDynArray DA, values;                                                                              \
    if (!ReadSubGroup(kReceiverRecordType, RecordNo, group, SubGroup, DA, values) || !HoldsSubGroup(DA, SubGroup) || \
        Value == receiver->Get(ByteIndex))                                                             \
      return;                                                                                          \
    receiver->Set(ByteIndex, Value);                                                                   \
    values[static_cast<size_t>(4 - ByteIndex)] = Value;                                                \
    SetRecordEx(kReceiverRecordType, RecordNo, group, SubGroup, DA, values);                           \
  }
// Both addresses share the macro; the getter, the setter and the sub-group have to name the same
// WAN side.
HRVS_WQ1550_WAN_BYTE_WRITER_(SetIPReceiverWan1Byte, GetWan1, SetWan1, kAddressWan1)
HRVS_WQ1550_WAN_BYTE_WRITER_(SetIPReceiverWan2Byte, GetWan2, SetWan2, kAddressWan2)
#undef HRVS_WQ1550_WAN_BYTE_WRITER_

#define HRVS_WQ1550_PORT_WRITER_(Writer, Property, SubGroup)                                             \
  void TWQ1550Panel::Writer(uint32_t RecordNo, uint32_t Port) {                                        \
    TPanel_IPReceiver* receiver = IPReceiverAt(FCentralStationReceiversSetting, RecordNo);             \
    if (!receiver || Port == receiver->Property()) return;                                             \
    receiver->Set##Property(Port);                                                                     \
    const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup; \
    TDynArray DA, values;                                                                              \
    if (!ReadSubGroup(kReceiverRecordType, RecordNo, group, SubGroup, DA, values) || !HoldsSubGroup(DA, SubGroup)) \
      return;                                                                                          \
    values[0] = static_cast<uint8_t>(Port & 0xFF);                                                     \
    values[1] = static_cast<uint8_t>((Port >> 8) & 0xFF);                                              \
    SetRecordEx(kReceiverRecordType, RecordNo, group, SubGroup, DA, values);                           \
  }
HRVS_WQ1550_PORT_WRITER_(SetIPReceiverPortWan1, IPPortWan1, kPortWan1)
HRVS_WQ1550_PORT_WRITER_(SetIPReceiverPortWan2, IPPortWan2, kPortWan2)
#undef HRVS_WQ1550_PORT_WRITER_

#define HRVS_WQ1550_DOMAIN_WRITER_(Writer, Property, SubGroup)                                    \
  void TWQ1550Panel::Writer(uint32_t RecordNo, const std::string& Value) {                      \
    TPanel_IPReceiver* receiver = IPReceiverAt(FCentralStationReceiversSetting, RecordNo);      \
    if (!receiver || Value == receiver->Property()) return;                                     \
    receiver->Set##Property(Value);                                                             \
    TDynArray DA, values;                                                                       \
    if (!ReadSubGroup(kReceiverRecordType, RecordNo, kNamesGroup, SubGroup, DA, values)) return; \
    values = DomainNameBytes(Value);                                                            \
    SetRecordEx(kReceiverRecordType, RecordNo, kNamesGroup, SubGroup, DA, values);              \
  }
HRVS_WQ1550_DOMAIN_WRITER_(SetIPReceiverDomainNameWan1, IPDomainNameWan1, kDomainNameWan1)
HRVS_WQ1550_DOMAIN_WRITER_(SetIPReceiverDomainNameWan2, IPDomainNameWan2, kDomainNameWan2)
#undef HRVS_WQ1550_DOMAIN_WRITER_

void TWQ1550Panel::SetIPReceiverPassword(uint32_t RecordNo, const std::string& Value) {
  // Unlike the WAN byte setters, this one changes the receiver before the read, so a failed read
  // leaves the new password in the object alone.
  TPanel_IPReceiver* receiver = IPReceiverAt(FCentralStationReceiversSetting, RecordNo);
  if (!receiver || Value == receiver->Password()) return;
  receiver->SetPassword(Value);
  // The password is the first 16 bytes of the group in either layout, so choosing the group is all
  // that differs.
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  TDynArray DA, values;
  if (!ReadSubGroup(kReceiverRecordType, RecordNo, group, kReceiverPassword, DA, values)) return;
  // Passes false, which stores an 'A' as 10, the same code as '0'. The SMS receivers pass true.
  const auto bytes = WQ1550PasswordBytes(Value, false);
  // All 16 bytes are replaced, so a shorter password leaves nothing of the old one behind.
  values.assign(bytes.begin(), bytes.end());
  SetRecordEx(kReceiverRecordType, RecordNo, group, kReceiverPassword, DA, values);
}

void TWQ1550Panel::SetSMSReceivers(TPanel_SMSReceiverList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanel_SMSReceiver* receiver = Value->GetItem(i);
    // Unchanged receivers are skipped here, and the two setters then compare each field once more
    // with the panel's own receiver.
    if (!receiver || !receiver->Changed()) continue;
    SetSMSReceiverPhoneNumber(receiver->No, receiver->PhoneNumber());
    SetSMSReceiverPassword(receiver->No, receiver->Password());
  }
}

void TWQ1550Panel::SetSMSReceiverPhoneNumber(uint32_t RecordNo, const std::string& Value) {
  TPanel_SMSReceiver* receiver = SMSReceiverAt(FCentralStationReceiversSetting, RecordNo);
  if (!receiver || Value == receiver->PhoneNumber()) return;
  // Placed before the receiver is changed, so that an exception leaves it with its old number.
  const auto bytes = WQ1550PhoneNumberBytes(Value);  // a refused character raises here
  receiver->SetPhoneNumber(Value);
  // From here on the record number is used: receiver 1 becomes record 3. The receiver itself was
  // looked up with the number before the shift.
  const uint32_t record = RecordNo + kSMSRecordOffset;
  TDynArray DA, values;
  // The phone number stays in the names group whatever the layout, so no compatibility test is
  // made here, in contrast to the password.
  if (!ReadSubGroup(kReceiverRecordType, record, kNamesGroup, kSMSPhoneNumber, DA, values)) return;
  values.assign(bytes.begin(), bytes.end());
  SetRecordEx(kReceiverRecordType, record, kNamesGroup, kSMSPhoneNumber, DA, values);
}

void TWQ1550Panel::SetSMSReceiverPassword(uint32_t RecordNo, const std::string& Value) {
  TPanel_SMSReceiver* receiver = SMSReceiverAt(FCentralStationReceiversSetting, RecordNo);
  if (!receiver || Value == receiver->Password()) return;
  receiver->SetPassword(Value);
  const uint32_t record = RecordNo + kSMSRecordOffset;
  // Same choice of group as for the IP receivers, since the password has the same place in all
  // four records.
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  TDynArray DA, values;
  if (!ReadSubGroup(kReceiverRecordType, record, group, kReceiverPassword, DA, values)) return;
  // With true an 'A' is stored as 0, an empty position, so that it reads back as a blank.
  const auto bytes = WQ1550PasswordBytes(Value, true);
  values.assign(bytes.begin(), bytes.end());
  SetRecordEx(kReceiverRecordType, record, group, kReceiverPassword, DA, values);
}

// ---- Receiver readers ---------------------------------------------------------------------------

void TWQ1550Panel::FillCentralStationReceivers() {
  // Loads the whole setting. The accounts and receivers are marked as used by their own readers on
  // the way.
  FillCentralStationTelephoneNumber1();
  FillCentralStationTelephoneNumber2();
  FillCentralStationReportingFormat1();
  FillCentralStationReportingFormat2();
  FillCentralStationReportingAccounts();
  FillGPRSPollingProfile();
  FillIPReceivers();
  FillSMSReceivers();
  // Last step, so that what was loaded does not count as edited.
  // SetCentralStationReportingAccounts tests this flag and would otherwise write every account
  // back.
  if (FCentralStationReceiversSetting && FCentralStationReceiversSetting->Changed())
    FCentralStationReceiversSetting->SetChanged(false);
}

void TWQ1550Panel::FillCentralStationTelephoneNumber1() {
  TDynArray DA;
  // Without a setting the group is not read, and after a failed read the previous number stays.
  if (FCentralStationReceiversSetting && ReadGroup(kCentralStationRecordType, 1, kCentralPhoneGroup, DA))
    FCentralStationReceiversSetting->SetCentralStationTelephoneNumber1(WQ1550PhoneNumberText(DA));
}

void TWQ1550Panel::FillCentralStationTelephoneNumber2() {
  TDynArray DA;
  // Record 2 holds the second number; the decoding is the same as for the first.
  if (FCentralStationReceiversSetting && ReadGroup(kCentralStationRecordType, 2, kCentralPhoneGroup, DA))
    FCentralStationReceiversSetting->SetCentralStationTelephoneNumber2(WQ1550PhoneNumberText(DA));
}

void TWQ1550Panel::FillCentralStationReportingFormat1() {
  TDynArray DA;
  // The first byte of the group is the format, matching the byte that the setter replaces.
  if (FCentralStationReceiversSetting && ReadGroup(kCentralStationRecordType, 1, kCentralFormatGroup, DA))
    FCentralStationReceiversSetting->SetCentralStationReportingFormatTelephoneNumber1(
        static_cast<TWQ1550CentralStationReportingFormat>(DA[0]));
}

void TWQ1550Panel::FillCentralStationReportingFormat2() {
  TDynArray DA;
  if (FCentralStationReceiversSetting && ReadGroup(kCentralStationRecordType, 2, kCentralFormatGroup, DA))
    FCentralStationReceiversSetting->SetCentralStationReportingFormatTelephoneNumber2(
        static_cast<TWQ1550CentralStationReportingFormat>(DA[0]));
}

void TWQ1550Panel::FillCentralStationReportingAccounts() {
  if (!FCentralStationReceiversSetting) return;
  ForEachWQ1550Item<TCommReportingAccount>(
      FCentralStationReceiversSetting->CentralStationReportingAccountTelephoneNumbers(),
      [this](TCommReportingAccount& Account) {
        // Set before the read, so an account is marked as used even when its record can't be read.
        Account.SetUsed(true);
        TDynArray DA;
        if (!ReadGroup(kAccountRecordType, Account.Comm_ReportingAccountID(), kAccountGroup, DA) || DA.size() < 2) return;
        // Byte 1 comes first because AccountBytes stores characters 1 and 2 there. The trim
        // removes blanks that the two texts leave at the end.
        Account.SetComm_ReportingAccountNum(TrimmedRight(WQ1550ReportCodeText(DA[1]) + WQ1550ReportCodeText(DA[0])));
      });
}

void TWQ1550Panel::FillGPRSPollingProfile() {
  TDynArray DA, values;
  // The profile is one byte of the site record, at offset 0 of group 13, and the setting is tested
  // before any access.
  if (FCentralStationReceiversSetting &&
      ReadSubGroup(kSiteRecordType, 1, kGPRSProfileGroup, kGPRSProfileByte, DA, values))
    FCentralStationReceiversSetting->SetGPRSPollingProfile(values[0]);
}

void TWQ1550Panel::FillIPReceivers() {
  // Marks every receiver first, whatever the reads that follow yield.
  MarkIPReceiversUsed();
  FillIPReceiverWan1Addresses();
  FillIPReceiverPortsWan1();
  FillIPReceiverWan2Addresses();
  FillIPReceiverPortsWan2();
  FillIPReceiverPasswords();
  FillIPReceiverRegistrationStatus();
  FillIPReceiverDomainNamesWan1();
  FillIPReceiverDomainNamesWan2();
}

namespace {

// The sub-group of every IP receiver from its layout group (or the given group).
template <class Take>
void ReadIPReceivers(TWQ1550Panel& Panel, TWQ1550CentralStationReceiversSetting* Setting, uint32_t GroupID,
                     TSubGIDInfo SubGroup, Take&& F) {
  if (!Setting) return;
  // The receiver's own No is used as the record number without a shift, as records 1 and 2 belong
  // to the IP receivers.
  ForEachWQ1550Item<TPanel_IPReceiver>(Setting->IpGPRSReceivers(), [&](TPanel_IPReceiver& Receiver) {
    TDynArray DA, values;
    // The length test is what allows the callbacks to index the bytes of their sub-group without
    // checks of their own. A receiver that fails it keeps its values.
    if (Panel.ReadSubGroup(kReceiverRecordType, Receiver.No, GroupID, SubGroup, DA, values) && HoldsSubGroup(DA, SubGroup))
      F(Receiver, values);
  });
}

}  // namespace

void TWQ1550Panel::MarkIPReceiversUsed() {
  if (FCentralStationReceiversSetting)
    ForEachWQ1550Item<TPanel_IPReceiver>(FCentralStationReceiversSetting->IpGPRSReceivers(),
                                         [](TPanel_IPReceiver& Receiver) { Receiver.SetUsed(true); });
}

void TWQ1550Panel::FillIPReceiverWan1Addresses() {
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  ReadIPReceivers(*this, FCentralStationReceiversSetting, group, kAddressWan1, [](TPanel_IPReceiver& R, TDynArray& V) {
    // Undoes the reversed order of the setter: the stored bytes 40, 30, 20, 10 become byte 1 = 10
    // up to byte 4 = 40.
    for (int k = 1; k <= 4; ++k) R.SetWan1(k, V[static_cast<size_t>(4 - k)]);
  });
}

void TWQ1550Panel::FillIPReceiverWan2Addresses() {
  // The group must be picked by the same compatibility test as in the setters, so that a value is
  // read from where it was written.
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  ReadIPReceivers(*this, FCentralStationReceiversSetting, group, kAddressWan2, [](TPanel_IPReceiver& R, TDynArray& V) {
    // The second address is reversed in the same way as the first; it differs only in its offset,
    // 24 instead of 20.
    for (int k = 1; k <= 4; ++k) R.SetWan2(k, V[static_cast<size_t>(4 - k)]);
  });
}

void TWQ1550Panel::FillIPReceiverPortsWan1() {
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  ReadIPReceivers(*this, FCentralStationReceiversSetting, group, kPortWan1, [](TPanel_IPReceiver& R, TDynArray& V) {
    // Low byte first: 0x90, 0x1F gives 0x1F90, port 8080. The cast widens the byte to unsigned
    // before the shift.
    R.SetIPPortWan1(V[0] | static_cast<uint32_t>(V[1]) << 8);
  });
}

void TWQ1550Panel::FillIPReceiverPortsWan2() {
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  // The second port follows the first directly, at offset 18.
  ReadIPReceivers(*this, FCentralStationReceiversSetting, group, kPortWan2, [](TPanel_IPReceiver& R, TDynArray& V) {
    R.SetIPPortWan2(V[0] | static_cast<uint32_t>(V[1]) << 8);
  });
}

void TWQ1550Panel::FillIPReceiverPasswords() {
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  // Empty positions at the end are dropped by the decoder, so a short password comes back without
  // padding.
  ReadIPReceivers(*this, FCentralStationReceiversSetting, group, kReceiverPassword,
                  [](TPanel_IPReceiver& R, TDynArray& V) { R.SetPassword(WQ1550PasswordText(V)); });
}

void TWQ1550Panel::FillIPReceiverDomainNamesWan1() {
  // The names have a group of their own, so the layout plays no part in where they are read.
  ReadIPReceivers(*this, FCentralStationReceiversSetting, kNamesGroup, kDomainNameWan1,
                  [](TPanel_IPReceiver& R, TDynArray& V) { R.SetIPDomainNameWan1(DomainNameText(V)); });
}

void TWQ1550Panel::FillIPReceiverDomainNamesWan2() {
  // Reads bytes 32 to 63 of the names group, the half behind the first name.
  ReadIPReceivers(*this, FCentralStationReceiversSetting, kNamesGroup, kDomainNameWan2,
                  [](TPanel_IPReceiver& R, TDynArray& V) { R.SetIPDomainNameWan2(DomainNameText(V)); });
}

void TWQ1550Panel::FillIPReceiverRegistrationStatus() {
  // The old layout's status is not decoded: the receivers keep theirs.
  if (!IsPanelCompatibilityGreaterOrEqual(1, 3)) return;
  // The status has no setter counterpart here: it is read from group 4 and reduced to one of 32,
  // 64, 128 or 0.
  ReadIPReceivers(*this, FCentralStationReceiversSetting, kStatusGroup, kRegistrationStatus,
                  [](TPanel_IPReceiver& R, TDynArray& V) { R.SetRegistrationStatus(RegistrationStatusOf(V[0])); });
}

void TWQ1550Panel::FillSMSReceivers() {
  // Follows the same order as the IP receivers: mark first, then read the fields.
  MarkSMSReceiversUsed();
  FillSMSReceiverPhoneNumbers();
  FillSMSReceiverPasswords();
  FillSMSReceiverRegistrationStatus();
}

namespace {

// Counterpart of ReadIPReceivers for the SMS list. The record offset is added here, so callers
// pass just the group and the sub-group.
template <class Take>
void ReadSMSReceivers(TWQ1550Panel& Panel, TWQ1550CentralStationReceiversSetting* Setting, uint32_t GroupID,
                      TSubGIDInfo SubGroup, Take&& F) {
  if (!Setting) return;
  ForEachWQ1550Item<TPanel_SMSReceiver>(Setting->SMSReceivers(), [&](TPanel_SMSReceiver& Receiver) {
    TDynArray DA, values;
    // Both the read and the length test must succeed before F sees the receiver; otherwise its
    // fields stay as they are.
    if (Panel.ReadSubGroup(kReceiverRecordType, Receiver.No + kSMSRecordOffset, GroupID, SubGroup, DA, values) &&
        HoldsSubGroup(DA, SubGroup))
      F(Receiver, values);
  });
}

}  // namespace

void TWQ1550Panel::MarkSMSReceiversUsed() {
  if (FCentralStationReceiversSetting)
    ForEachWQ1550Item<TPanel_SMSReceiver>(FCentralStationReceiversSetting->SMSReceivers(),
                                          [](TPanel_SMSReceiver& Receiver) { Receiver.SetUsed(true); });
}

void TWQ1550Panel::FillSMSReceiverPhoneNumbers() {
  // The sub-group needs a group of at least 64 + 16 = 80 bytes; with a shorter one the number is
  // left alone.
  ReadSMSReceivers(*this, FCentralStationReceiversSetting, kNamesGroup, kSMSPhoneNumber,
                   [](TPanel_SMSReceiver& R, TDynArray& V) { R.SetPhoneNumber(TrimmedRight(WQ1550PhoneNumberText(V))); });
}

void TWQ1550Panel::FillSMSReceiverPasswords() {
  const uint32_t group = IsPanelCompatibilityGreaterOrEqual(1, 3) ? kNewLayoutGroup : kOldLayoutGroup;
  // An 'A' was stored as 0 for these receivers, so "1A2" reads back as "1 2", and one at the end
  // disappears with the blanks.
  ReadSMSReceivers(*this, FCentralStationReceiversSetting, group, kReceiverPassword,
                   [](TPanel_SMSReceiver& R, TDynArray& V) { R.SetPassword(WQ1550PasswordText(V)); });
}

void TWQ1550Panel::FillSMSReceiverRegistrationStatus() {
  // Below compatibility 1.3 the receivers keep the status they have, just as the IP receivers do.
  if (!IsPanelCompatibilityGreaterOrEqual(1, 3)) return;
  ReadSMSReceivers(*this, FCentralStationReceiversSetting, kStatusGroup, kRegistrationStatus,
                   [](TPanel_SMSReceiver& R, TDynArray& V) { R.SetRegistrationStatus(RegistrationStatusOf(V[0])); });
}

}  // namespace panel
