// The communicator's settings in its image: the readers that fill an installer, a panel
// setting or a settings object from the current image, and one writer per setting.
#include "panel/families/lp896/lp896_codecs.h"
#include "panel/families/lp896/lp896_map_table.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/panel_settings.h"
#include "platform/text_utf16.h"

#include <algorithm>

namespace panel {

namespace {

// Moves settings between typed objects and the panel's byte image. The readers take bytes by map
// key and 1-based index, widen them with zeros to the length the decoder needs, and pass the
// decoded value to an object's setter. The writers go the other way: they put the value in the
// object, encode it and write it to the image under the same key. Reader and writer of a field
// must therefore agree on key, index, byte order and digit coding. The writers that take a whole
// object run the single writers first and call StoreFileImage once at the end.
uint16_t WordLowFirst(const TValuesArray& b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
// The high-first pair serves the GPRS software port alone; the other two-byte numbers here go low
// byte first. Both word readers index b[0] and b[1] without a check, so the array must hold at
// least two bytes, which the read macro guarantees.
uint16_t WordHighFirst(const TValuesArray& b) { return static_cast<uint16_t>((b[0] << 8) | b[1]); }
// 8080 is 0x1F90, so this gives {0x90, 0x1F} and HighFirst gives {0x1F, 0x90}.
TValuesArray LowFirst(uint16_t v) { return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)}; }
TValuesArray HighFirst(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)}; }
// Bit 0 is the lowest bit of the first byte. An empty array reads as false instead of being
// indexed.
bool BitOf(const TValuesArray& b, int Bit) { return !b.empty() && ((b[0] >> Bit) & 1) != 0; }

// Digit codes of an account number or installer code: "0" is stored as A, a missing digit
// as 0 (the copy padded on the right with "0" to Length).
std::string DigitCodes(std::string_view Text, size_t Length) {
  // The replacement must come before the padding: real zeros become A first, and the zeros added
  // afterwards stay 0 and so mean "no digit". "1050" with Length 6 gives "1A5A00". Text longer
  // than Length is not cut; the callers simply encode the leading characters they need.
  std::string copy(Text);
  std::replace(copy.begin(), copy.end(), '0', 'A');
  if (copy.size() < Length) copy.resize(Length, '0');
  return copy;
}

// Text that already has Length characters or more comes back unchanged, so it can be longer than
// Length. "7B" padded to 4 with '0' gives "007B".
std::string PadLeft(const std::string& Text, size_t Length, char Fill) {
  return Text.size() >= Length ? Text : std::string(Length - Text.size(), Fill) + Text;
}

}  // namespace

// The field's bytes, at least Count of them (zeros for what the image cannot give).
#define HRVS_LP896_READ_(Key, Index, Count) \
  [&] {                                     \
    TValuesArray b_ = ReadMap(Key, Index);  \
    b_.resize(std::max<size_t>(b_.size(), Count), 0); \
    return b_;                              \
  }()

// A dotted address: the text from the four bytes, then the four byte values.
#define HRVS_LP896_READ_DOTTED_(S, Name, Key)                             \
  {                                                                       \
    const TValuesArray b_ = HRVS_LP896_READ_(Key, 1, 4);                  \
    (S).Set##Name(DottedAddress(std::span<const uint8_t, 4>(b_.data(), 4))); \
    for (int k_ = 1; k_ <= 4; ++k_) (S).Set##Name##Values(k_, b_[static_cast<size_t>(k_ - 1)]); \
  }

// ---- Readers --------------------------------------------------------------------------------------

void TLP896Panel::FillSystemGroup() {
  // Three separate objects are filled from the same image. FPanelSetting (ID and PC password) and
  // FPanelSettings (the communicator's settings) differ by one letter only. Each filler returns at
  // once when given a null pointer.
  FillInstallerCode(PanelInstaller());
  FillPanelIDAndPCPassword(FPanelSetting.get());
  FillLP896PanelSettings(FPanelSettings.get());
}

// Undoes the coding of DigitCodes. Bytes 1A 5A 00 become "1A5A00", then "1A5A  " with the empty
// positions blanked, then "1050  ", and after trimming "1050".
void TLP896Panel::FillInstallerCode(TPanelInstaller* Installer) {
  if (!Installer) return;
  // Emptied first, so that the early return below leaves no code from an earlier fill.
  Installer->SetInstallerCode({});
  const TValuesArray b = HRVS_LP896_READ_("Map_LP896_End_User_Password", 1, 3);
  // Three zero bytes hold no digit at all, so the code stays empty.
  if (b[0] == 0 && b[1] == 0 && b[2] == 0) return;
  std::string code = HexDigits(std::span<const uint8_t>(b.data(), 3));
  // The order of the two replacements matters. Blanking the 0 halves first keeps them apart from
  // the real zeros, which are still A; the other way round, the real zeros would be blanked as
  // well.
  std::replace(code.begin(), code.end(), '0', ' ');
  std::replace(code.begin(), code.end(), 'A', '0');
  Installer->SetInstallerCode(std::string(TrimBlanks(code)));
}

// Both values are plain hex digits without the A coding of the installer code, so 0 is an ordinary
// digit here. Bytes 00 7B read as "007B", the same four-character form that the writers store in
// the object.
void TLP896Panel::FillPanelIDAndPCPassword(TPanelSetting* Setting) {
  if (!Setting) return;
  Setting->SetPanelID({});
  const TValuesArray id = HRVS_LP896_READ_("Map_LP896_Panel_ID", 1, 2);
  Setting->SetPanelID(HexDigits(std::span<const uint8_t>(id.data(), 2)));
  const TValuesArray password = HRVS_LP896_READ_("Map_LP896_PC_Password", 1, 2);
  Setting->SetPCPassword(HexDigits(std::span<const uint8_t>(password.data(), 2)));
}

// Loads the whole settings object through the object's own setters, not the panel's Set methods,
// so filling does not write the values back to the image. The lists keep their size: the loops
// fill the items that exist and add none.
void TLP896Panel::FillLP896PanelSettings(TLP896PanelSetting* Settings) {
  if (!Settings) return;
  TLP896PanelSetting& s = *Settings;
  // These helpers read through the padding macro, so a field the image cannot give decodes as zero
  // or false instead of indexing past the end.
  auto word = [&](const char* Key) { return WordLowFirst(HRVS_LP896_READ_(Key, 1, 2)); };
  auto byte = [&](const char* Key, int32_t Index) { return HRVS_LP896_READ_(Key, Index, 1)[0]; };
  // Index selects the entry of the field and Bit the position inside that entry's first byte.
  auto bit = [&](const char* Key, int32_t Index, int Bit) { return BitOf(HRVS_LP896_READ_(Key, Index, 1), Bit); };
  // Count is a minimum. The macro only lengthens the array, so a field that yields more bytes
  // reaches the decoder whole.
  auto fixedText = [&](const char* Key, int32_t Index, size_t Count) {
    return FixedTextFromBytes(HRVS_LP896_READ_(Key, Index, Count));
  };
  auto digitPhone = [&](const char* Key, int32_t Index) { return NibblesToPhone(HRVS_LP896_READ_(Key, Index, 16)); };

  s.SetHLCPollingTime(word("Map_LP896_HLC_Polling_Time"));
  // One options byte carries several flags: bit 0 here, bit 1 for HTTPS and bit 7 for the other
  // language.
  s.SetDHCPEnabled(bit("Map_LP896_Ethernet_Options", 1, 0));
  // The macro expands to a complete block, hence no semicolon. It sets the dotted text and also
  // the four numbers, numbered 1 to 4, which SetPanelSettings later copies byte by byte.
  HRVS_LP896_READ_DOTTED_(s, IPAddress, "Map_LP896_Ethernet_Static_IP_Address")
  HRVS_LP896_READ_DOTTED_(s, SubnetMask, "Map_LP896_Ethernet_Static_Subnet_Mask")
  HRVS_LP896_READ_DOTTED_(s, Gateway, "Map_LP896_Ethernet_Static_Gateway")
  HRVS_LP896_READ_DOTTED_(s, DNSAddress, "Map_LP896_Ethernet_Static_DNS_Address")
  HRVS_LP896_READ_DOTTED_(s, EthernetIPAddressStatus, "Map_LP896_Ethernet_IP_Address_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetSubnetMaskStatus, "Map_LP896_Ethernet_Subnet_Mask_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetGatewayStatus, "Map_LP896_Ethernet_Gateway_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetDNSAddressStatus, "Map_LP896_Ethernet_DNS_Address_Status")
  s.SetSoftwarePort(word("Map_LP896_Ethernet_Software_Port"));
  s.SetHTTPPort(word("Map_LP896_HTTP_Port"));
  s.SetHTTPSEnabled(bit("Map_LP896_Ethernet_Options", 1, 1));
  s.SetOtherLanguageEnabled(bit("Map_LP896_Ethernet_Options", 1, 7));
  {
    // UTF-8 of the communicator's web pages; an invalid sequence becomes U+FFFD.
    const TValuesArray b = HRVS_LP896_READ_("Map_LP896_IPWebPageLanguage", 1, 32);
    // The view has a fixed length of 32 and needs no terminator, so zero bytes within the 32 are
    // handed to the converter too. The read macro guarantees that 32 bytes are there.
    s.SetIPWebPageLanguage(platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b.data()), 32)));
  }
  s.SetHTTPSPort(word("Map_LP896_HTTPS_Port"));
  s.SetGPRSModuleResetCIDCode(word("Map_LP896_GPRS_Module_Reset_CID_Code"));
  // High byte first, unlike the ports read with word(): bytes 1F 90 mean 8080. SetGPRSSoftwarePort
  // writes the same order.
  s.SetGPRSSoftwarePort(WordHighFirst(HRVS_LP896_READ_("Map_LP896_GPRS_Software_Port", 1, 2)));
  s.SetGPRSModulePassword(fixedText("Map_LP896_GPRS_Module_Password_1", 1, 16));
  HRVS_LP896_READ_DOTTED_(s, GPRSDNSAddress, "Map_LP896_GPRS_DNS_Address")
  HRVS_LP896_READ_DOTTED_(s, GPRSIPAddressStatus, "Map_LP896_GPRS_IP_Address_Status")
  s.SetIPAndGPRSModuleNetworkFailureTime(byte("Map_LP896_IP_GPRS_Module_Failure_Time", 1));
  {
    const TValuesArray b = HRVS_LP896_READ_("Map_LP896_SerialComBaudRateBetweenLP896andPC", 1, 4);
    // Four bytes, lowest first: 00 C2 01 00 gives 0x0001C200, which is 115200. The casts come
    // before the shifts because a byte is otherwise promoted to int, where a top byte of 0x80 or
    // more shifted by 24 does not fit.
    s.SetSerialComBaudRateBetweenLP896andPC(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                            (static_cast<uint32_t>(b[2]) << 16) |
                                            (static_cast<uint32_t>(b[3]) << 24));
  }
  s.SetLandlineMonitoringEnable(bit("Map_LP896_LandlineMonitoringEnable", 1, 0));
  s.SetTroubleReportingEnable(bit("Map_LP896_Receiver_TroubleReportingEnabled", 1, 0));
  s.SetDialerDialToneFrequency1(word("Map_LP896_Dialer_Dial_Tone_Frequency_1"));
  s.SetDialerDialToneFrequency2(word("Map_LP896_Dialer_Dial_Tone_Frequency_2"));
  s.SetDialerHandshakeOffHookDuration(word("Map_LP896_Dialer_Handshake_Off_Hook_Duration"));
  s.SetDialerHandshakeTone1Frequency(word("Map_LP896_Dialer_Handshake_Tone_1_Frequency"));
  s.SetDialerHandshakeTone1Duration(word("Map_LP896_Dialer_Handshake_Tone_1_Duration"));
  s.SetDialerHandshakePauseDuration(word("Map_LP896_Dialer_Handshake_Pause_Duration"));
  s.SetDialerHandshakeTone2Frequency(word("Map_LP896_Dialer_Handshake_Tone_2_Frequency"));
  s.SetDialerHandshakeTone2Duration(word("Map_LP896_Dialer_Handshake_Tone_2_Duration"));
  s.SetDialerKissoffToneFrequency(word("Map_LP896_Dialer_Kissoff_Tone_Frequency"));
  s.SetDialerKissoffToneDuration(word("Map_LP896_Dialer_Kissoff_Tone_Duration"));
  s.SetDialerSensitivityAttenuation(bit("Map_LP896_DialerSensitivityAttenuation", 1, 0));
  s.SetPrePaidNotificationSMSPhoneTrigger1({});
  s.SetPrePaidNotificationSMSPhoneTrigger1(digitPhone("Map_LP896_PrePaidNotificationSMSPhoneTrigger_1", 1));
  s.SetPrePaidNotificationSMSPhoneTrigger2({});
  s.SetPrePaidNotificationSMSPhoneTrigger2(digitPhone("Map_LP896_PrePaidNotificationSMSPhoneTrigger_2", 1));
  s.SetSMSLanguage(byte("Map_LP896_SMS_Language", 1));

  // All cards share the same keys, including the "_1" at their end; the index n picks the card.
  // This loop counts by position while the writers use the card's No, so both reach the same entry
  // only while No equals position + 1. The same holds for the sequences, phones and reportable
  // codes below.
  for (int p = 0; p < s.SIMCardList()->Count(); ++p) {
    TLP896SIMCard* card = s.SIMCardList()->GetItem(p);
    if (!card) continue;
    const int32_t n = p + 1;
    card->SetAPNSiteName({});
    card->SetAPNSiteName(fixedText("Map_LP896_SIM_Card_APN_1", n, 32));
    card->SetAPNUserName({});
    card->SetAPNUserName(fixedText("Map_LP896_SIM_Card_User_Name_1", n, 32));
    card->SetAPNPassword({});
    // The key is spelled "Paswword" in the writer as well. It is looked up as text, so the
    // spelling has to change on both sides and in the map together or not at all.
    card->SetAPNPassword(fixedText("Map_LP896_SIM_Card_Paswword_1", n, 32));
    card->SetPINLock({});
    // Four bytes give eight hex digits, leading zeros included, which matches the eight-character
    // form the lock writers keep.
    card->SetPINLock(HexDigits(HRVS_LP896_READ_("Map_LP896_SIM_Card_PIN_Lock_1", n, 4)));
    card->SetPUKLock({});
    card->SetPUKLock(HexDigits(HRVS_LP896_READ_("Map_LP896_SIM_Card_PUK_Lock_1", n, 4)));
    card->SetBandwithSaverEnabled(bit("Map_LP896_SIM_Card_Options_1", n, 0));
  }
  for (int p = 0; p < s.ReportingSequenceList()->Count(); ++p) {
    TLP896ReportingSequence* sequence = s.ReportingSequenceList()->GetItem(p);
    if (!sequence) continue;
    const int32_t n = p + 1;
    sequence->SetTelephoneNumber({});
    // This number is stored as 32 character bytes, whereas the SMS and prepaid numbers go through
    // the nibble codec with 16 bytes.
    sequence->SetTelephoneNumber(
        CharsToPhone(HRVS_LP896_READ_("Map_LP896_Reporting_Sequence_Trigger_Telephone_Number_1", n, 32)));
#define HRVS_LP896_READ_SEQUENCE_(Name, Key) sequence->Set##Name(byte(Key, n));
    // The list macro expands to one setter call per entry. The same list generates the SetSequence
    // writers further down, so a new entry gains its reader and its writer together.
    HRVS_LP896_SEQUENCE_BYTES(HRVS_LP896_READ_SEQUENCE_)
#undef HRVS_LP896_READ_SEQUENCE_
  }
  for (int p = 0; p < s.SMSPhoneList()->Count(); ++p) {
    TLP896SMSPhone* phone = s.SMSPhoneList()->GetItem(p);
    if (!phone) continue;
    phone->SetPhoneNumber({});
    phone->SetPhoneNumber(digitPhone("Map_LP896_SMSPhoneNumber", p + 1));
    phone->SetEventCallDirection(byte("Map_LP896_SMSEventCallDirection", p + 1));
  }
  // The flag is bit 7 (0x80) of the code's own byte, the bit SetReportableCodeEnabled writes.
  for (int p = 0; p < s.ReportableCodeList()->Count(); ++p)
    if (TLP896ReportableCode* code = s.ReportableCodeList()->GetItem(p))
      code->SetEnabled(bit("Map_LP896_ReportableCode", p + 1, 7));

  {
    // Emptied first, because the number is set below only when all four halves hold a digit. Bytes
    // 12 34 read as "1234"; bytes 12 30 leave it empty.
    s.SetLocalEventAccountNumber({});
    const TValuesArray b = HRVS_LP896_READ_("Map_LP896_LocalEventAccountNumber", 1, 2);
    const std::string digits = HexDigits(std::span<const uint8_t>(b.data(), 2));
    // A "0" half is a position without a digit: such a number reads empty.
    if (digits.find('0') == std::string::npos) s.SetLocalEventAccountNumber(digits);
  }
  s.SetLocalEventsSequenceToUseWhenReporting(byte("Map_LP896_LocalEventsSequenceToUseWhenReporting", 1));
  // Bits 0 to 3 of one byte hold these four flags.
  s.SetRT6_RT3_Enabled(bit("Map_LP896_RT6_RT3_Options", 1, 0));
  s.SetRT6_Enabled(bit("Map_LP896_RT6_RT3_Options", 1, 1));
  s.SetRT3_Enabled(bit("Map_LP896_RT6_RT3_Options", 1, 2));
  s.SetRT6_RT3_ReportPanelTestEnabled(bit("Map_LP896_RT6_RT3_Options", 1, 3));
}

// Refreshes only the five status addresses and leaves the other settings in the object as they
// are. FPanelSettings is dereferenced without a check, so it must exist before this call.
void TLP896Panel::FillCommunicationModuleSatus() {
  TLP896PanelSetting& s = *FPanelSettings;
  HRVS_LP896_READ_DOTTED_(s, EthernetIPAddressStatus, "Map_LP896_Ethernet_IP_Address_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetSubnetMaskStatus, "Map_LP896_Ethernet_Subnet_Mask_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetGatewayStatus, "Map_LP896_Ethernet_Gateway_Status")
  HRVS_LP896_READ_DOTTED_(s, EthernetDNSAddressStatus, "Map_LP896_Ethernet_DNS_Address_Status")
  HRVS_LP896_READ_DOTTED_(s, GPRSIPAddressStatus, "Map_LP896_GPRS_IP_Address_Status")
}

#undef HRVS_LP896_READ_DOTTED_

// ---- Writers of the three objects ------------------------------------------------------------

void TLP896Panel::SetInstallerCode(const std::string& Code) {
  // The object keeps the code as given, while the image gets the coded form.
  PanelInstaller()->SetInstallerCode(Code);
  const std::string codes = DigitCodes(Code, 6);
  // The positions passed to HexPairToByte count from 1, so 1, 3 and 5 are the starts of the three
  // pairs. "1234" becomes "123400" and is written as 12 34 00.
  WriteMap("Map_LP896_End_User_Password",
           {HexPairToByte(codes, 1), HexPairToByte(codes, 3), HexPairToByte(codes, 5)}, 1);
}

// Writes through SetInstallerCode, then stores the image. SetInstallerCode makes no StoreFileImage
// call of its own; a null Value changes nothing and stores nothing.
void TLP896Panel::SetPanelInstaller(TPanelInstaller* Value) {
  if (!Value) return;
  SetInstallerCode(Value->InstallerCode());
  StoreFileImage();
}

// The padded text goes into the object too, so it equals what a later fill reads back: "7B" is
// kept as "007B" and written as 00 7B. With more than four characters, only the first four reach
// the image.
void TLP896Panel::SetPanelID(const std::string& Value) {
  const std::string padded = PadLeft(Value, 4, '0');
  FPanelSetting->SetPanelID(padded);
  WriteMap("Map_LP896_Panel_ID", {HexPairToByte(padded, 1), HexPairToByte(padded, 3)}, 1);
}

// Same padding and layout as SetPanelID, under its own key.
void TLP896Panel::SetPCPassword(const std::string& Value) {
  const std::string padded = PadLeft(Value, 4, '0');
  FPanelSetting->SetPCPassword(padded);
  WriteMap("Map_LP896_PC_Password", {HexPairToByte(padded, 1), HexPairToByte(padded, 3)}, 1);
}

// The image is stored once, after both values are in it.
void TLP896Panel::SetPanelSetting(TPanelSetting* Value) {
  if (!Value) return;
  SetPanelID(Value->PanelID());
  SetPCPassword(Value->PCPassword());
  StoreFileImage();
}

// ---- Writers of the settings ---------------------------------------------------------------------

#define HRVS_LP896_WORD_DEFINE_(Name, Key)  \
  void TLP896Panel::Set##Name(uint16_t Value) { \
    FPanelSettings->Set##Name(Value);         \
    WriteMap(Key, LowFirst(Value), 1);        \
  }
// Generates one writer per entry of the word list: object first, then the image, low byte first,
// so 443 (0x01BB) is written as BB 01. The byte, bit and address lists that follow use the same
// two steps. The sequence writers also ignore a null sequence and use its No as the index.
HRVS_LP896_WORD_SETTINGS(HRVS_LP896_WORD_DEFINE_)
#undef HRVS_LP896_WORD_DEFINE_

#define HRVS_LP896_BYTE_DEFINE_(Name, Key)   \
  void TLP896Panel::Set##Name(uint8_t Value) { \
    FPanelSettings->Set##Name(Value);          \
    WriteMap(Key, {Value}, 1);                 \
  }
HRVS_LP896_BYTE_SETTINGS(HRVS_LP896_BYTE_DEFINE_)
#undef HRVS_LP896_BYTE_DEFINE_

#define HRVS_LP896_BIT_DEFINE_(Name, Key, Bit) \
  void TLP896Panel::Set##Name(bool Value) {    \
    FPanelSettings->Set##Name(Value);          \
    WriteBit(Key, 1, Bit, Value);              \
  }
HRVS_LP896_BIT_SETTINGS(HRVS_LP896_BIT_DEFINE_)
#undef HRVS_LP896_BIT_DEFINE_

#define HRVS_LP896_ADDRESS_DEFINE_(Name, Key)                   \
  void TLP896Panel::Set##Name##Byte(int Index, uint8_t Value) { \
    FPanelSettings->Set##Name##Values(Index, Value);            \
    WriteAddressByte(Key, Index, Value);                        \
  }
HRVS_LP896_ADDRESS_SETTINGS(HRVS_LP896_ADDRESS_DEFINE_)
#undef HRVS_LP896_ADDRESS_DEFINE_

#define HRVS_LP896_SEQUENCE_DEFINE_(Name, Key)                                                \
  void TLP896Panel::SetSequence##Name(TLP896ReportingSequence* Sequence, uint8_t Value) {   \
    if (!Sequence) return;                                                                  \
    Sequence->Set##Name(Value);                                                             \
    WriteMap(Key, {Value}, static_cast<int32_t>(Sequence->No));                             \
  }
HRVS_LP896_SEQUENCE_BYTES(HRVS_LP896_SEQUENCE_DEFINE_)
#undef HRVS_LP896_SEQUENCE_DEFINE_

void TLP896Panel::SetGPRSSoftwarePort(uint16_t Value) {
  // Written by hand because the word list above stores the low byte first, and this field needs
  // the high byte first.
  FPanelSettings->SetGPRSSoftwarePort(Value);
  WriteMap("Map_LP896_GPRS_Software_Port", HighFirst(Value), 1);
}

void TLP896Panel::SetSerialComBaudRateBetweenLP896andPC(uint32_t Value) {
  FPanelSettings->SetSerialComBaudRateBetweenLP896andPC(Value);
  // Each cast keeps the low eight bits of the shifted value, so the bytes go out lowest first, in
  // the order FillLP896PanelSettings puts them together.
  WriteMap("Map_LP896_SerialComBaudRateBetweenLP896andPC",
           {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value >> 16),
            static_cast<uint8_t>(Value >> 24)},
           1);
}

void TLP896Panel::SetGPRSModulePassword(const std::string& Value) {
  FPanelSettings->SetGPRSModulePassword(Value);
  TValuesArray bytes;
  // The width of 16 must stay equal to the one the reader asks for.
  FixedTextToBytes(Value, 16, bytes);
  WriteMap("Map_LP896_GPRS_Module_Password_1", bytes, 1);
}

// The object holds the number as text, the image its nibble form in 16 bytes; digitPhone in the
// reader decodes the same width.
void TLP896Panel::SetPrePaidNotificationSMSPhoneTrigger1(const std::string& Value) {
  FPanelSettings->SetPrePaidNotificationSMSPhoneTrigger1(Value);
  TValuesArray bytes;
  PhoneToNibbles(Value, 16, bytes);
  WriteMap("Map_LP896_PrePaidNotificationSMSPhoneTrigger_1", bytes, 1);
}

// Same coding as trigger 1, under the key of the second number.
void TLP896Panel::SetPrePaidNotificationSMSPhoneTrigger2(const std::string& Value) {
  FPanelSettings->SetPrePaidNotificationSMSPhoneTrigger2(Value);
  TValuesArray bytes;
  PhoneToNibbles(Value, 16, bytes);
  WriteMap("Map_LP896_PrePaidNotificationSMSPhoneTrigger_2", bytes, 1);
}

// The object keeps Value as given, but the coding starts from the trimmed text so that outer
// blanks do not take up digit positions. "1234" is written as 12 34. A number of fewer than four
// digits is padded with 0 halves, and the reader then returns it as empty.
void TLP896Panel::SetLocalEventAccountNumber(const std::string& Value) {
  FPanelSettings->SetLocalEventAccountNumber(Value);
  const std::string codes = DigitCodes(TrimBlanks(Value), 4);
  WriteMap("Map_LP896_LocalEventAccountNumber", {HexPairToByte(codes, 1), HexPairToByte(codes, 3)}, 1);
}

namespace {

// The item's number: the Index of its fields.
int32_t FieldIndexOf(const foundation::THalvionObject& Item) { return static_cast<int32_t>(Item.No); }

}  // namespace

// Pattern for the card texts: a null card is ignored, the object keeps the full text, and the
// image gets a field of 32 bytes, the width the reader uses. The card's No, not its place in the
// list, selects the entry.
#define HRVS_LP896_SIM_TEXT_DEFINE_(Name, Key)                                          \
  void TLP896Panel::SetSIMCard##Name(TLP896SIMCard* Card, const std::string& Value) {  \
    if (!Card) return;                                                                  \
    Card->Set##Name(Value);                                                             \
    TValuesArray bytes;                                                                 \
    FixedTextToBytes(Value, 32, bytes);                                                 \
    WriteMap(Key, bytes, FieldIndexOf(*Card));                                             \
  }
HRVS_LP896_SIM_TEXT_DEFINE_(APNSiteName, "Map_LP896_SIM_Card_APN_1")
HRVS_LP896_SIM_TEXT_DEFINE_(APNUserName, "Map_LP896_SIM_Card_User_Name_1")
HRVS_LP896_SIM_TEXT_DEFINE_(APNPassword, "Map_LP896_SIM_Card_Paswword_1")
#undef HRVS_LP896_SIM_TEXT_DEFINE_

#define HRVS_LP896_SIM_LOCK_DEFINE_(Name, Key)                                          \
  void TLP896Panel::SetSIMCard##Name(TLP896SIMCard* Card, const std::string& Value) {  \
    if (!Card) return;                                                                  \
    const std::string padded = PadLeft(Value, 8, '0');                                  \
    Card->Set##Name(padded);                                                            \
    TValuesArray bytes(4, 0);                                                           \
    HexToSerialBytes(padded, bytes);                                                    \
    WriteMap(Key, bytes, FieldIndexOf(*Card));                                             \
  }
HRVS_LP896_SIM_LOCK_DEFINE_(PINLock, "Map_LP896_SIM_Card_PIN_Lock_1")
HRVS_LP896_SIM_LOCK_DEFINE_(PUKLock, "Map_LP896_SIM_Card_PUK_Lock_1")
#undef HRVS_LP896_SIM_LOCK_DEFINE_

void TLP896Panel::SetSIMCardBandwithSaverEnabled(TLP896SIMCard* Card, bool Value) {
  // Bit 0 of the card's own options byte, as read in FillLP896PanelSettings.
  if (!Card) return;
  Card->SetBandwithSaverEnabled(Value);
  WriteBit("Map_LP896_SIM_Card_Options_1", FieldIndexOf(*Card), 0, Value);
}

void TLP896Panel::SetSequenceTelephoneNumber(TLP896ReportingSequence* Sequence, const std::string& Value) {
  if (!Sequence) return;
  Sequence->SetTelephoneNumber(Value);
  TValuesArray bytes;
  // Uses the character codec with 32 bytes, in line with CharsToPhone in the reader; the nibble
  // codec would produce a different layout.
  PhoneToChars(Value, 32, bytes);
  WriteMap("Map_LP896_Reporting_Sequence_Trigger_Telephone_Number_1", bytes, FieldIndexOf(*Sequence));
}

void TLP896Panel::SetSMSPhoneNumber(TLP896SMSPhone* Phone, const std::string& Value) {
  if (!Phone) return;
  Phone->SetPhoneNumber(Value);
  TValuesArray bytes;
  // Uses the nibble codec with 16 bytes, the counterpart of digitPhone in the reader.
  PhoneToNibbles(Value, 16, bytes);
  WriteMap("Map_LP896_SMSPhoneNumber", bytes, FieldIndexOf(*Phone));
}

void TLP896Panel::SetSMSPhoneEventCallDirection(TLP896SMSPhone* Phone, uint8_t Value) {
  if (!Phone) return;
  Phone->SetEventCallDirection(Value);
  WriteMap("Map_LP896_SMSEventCallDirection", {Value}, FieldIndexOf(*Phone));
}

// Takes no value: the phone's byte becomes 255, all eight bits set, whatever the phone object
// holds. The object is not changed, and FillLP896PanelSettings does not read this field.
void TLP896Panel::SetSMSPhoneAreaAssignment(TLP896SMSPhone* Phone) {
  if (!Phone) return;
  WriteMap("Map_LP896_SMSAreaAssignment", {255}, FieldIndexOf(*Phone));
}

// A null Code is ignored, and SetPanelSettings relies on that when it passes an item of its own
// list unchecked.
void TLP896Panel::SetReportableCodeEnabled(TLP896ReportableCode* Code, bool Value) {
  if (!Code) return;
  Code->SetEnabled(Value);
  WriteBit("Map_LP896_ReportableCode", FieldIndexOf(*Code), 7, Value);
}

// ---- The whole settings object -----------------------------------------------------------------

void TLP896Panel::SetPanelSettings(const TLP896PanelSetting* Value) {
  // Copies Value setting by setting through the single writers, so the panel's own object and the
  // image change together. A null Value leaves both alone and stores nothing. The status addresses
  // and the web page language, which the reader loads, are not copied here.
  if (!Value) return;
  const TLP896PanelSetting& v = *Value;
  TLP896PanelSetting& own = *FPanelSettings;
  SetHLCPollingTime(v.HLCPollingTime());
  SetDHCPEnabled(v.DHCPEnabled());
  // Address bytes are numbered from 1. Only the four numbers are taken from Value, not its dotted
  // text, so a caller must have set the numbers.
  for (int k = 1; k <= 4; ++k) {
    SetIPAddressByte(k, v.GetIPAddressValues(k));
    SetSubnetMaskByte(k, v.GetSubnetMaskValues(k));
    SetGatewayByte(k, v.GetGatewayValues(k));
    SetDNSAddressByte(k, v.GetDNSAddressValues(k));
    SetGPRSDNSAddressByte(k, v.GetGPRSDNSAddressValues(k));
  }
  SetSoftwarePort(v.SoftwarePort());
  SetHTTPPort(v.HTTPPort());
  SetHTTPSEnabled(v.HTTPSEnabled());
  SetOtherLanguageEnabled(v.OtherLanguageEnabled());
  SetHTTPSPort(v.HTTPSPort());
  SetIPAndGPRSModuleNetworkFailureTime(v.IPAndGPRSModuleNetworkFailureTime());
  SetSerialComBaudRateBetweenLP896andPC(v.SerialComBaudRateBetweenLP896andPC());
  SetGPRSSoftwarePort(v.GPRSSoftwarePort());
  SetGPRSModulePassword(v.GPRSModulePassword());
  SetGPRSModuleResetCIDCode(v.GPRSModuleResetCIDCode());

  // Only the positions both lists have: a longer list given writes nothing past the
  // panel's items.
  const int cards = std::min(v.SIMCardList()->Count(), own.SIMCardList()->Count());
  // Source and target are paired by position, but the image entry comes from the No of the panel's
  // own card; the source card's number plays no part.
  for (int p = 0; p < cards; ++p) {
    const TLP896SIMCard* from = v.SIMCardList()->GetItem(p);
    TLP896SIMCard* to = own.SIMCardList()->GetItem(p);
    if (!from || !to) continue;
    SetSIMCardAPNSiteName(to, from->APNSiteName());
    SetSIMCardAPNUserName(to, from->APNUserName());
    SetSIMCardAPNPassword(to, from->APNPassword());
    // The lock writers pad on the left to eight characters, so "1234" arrives in the panel's own
    // card as "00001234".
    SetSIMCardPINLock(to, from->PINLock());
    SetSIMCardPUKLock(to, from->PUKLock());
    SetSIMCardBandwithSaverEnabled(to, from->BandwithSaverEnabled());
  }
  const int sequences = std::min(v.ReportingSequenceList()->Count(), own.ReportingSequenceList()->Count());
  // These calls are written out one by one, although the byte writers come from a list macro. An
  // entry added to that list also needs a line here, or it will not be copied.
  for (int p = 0; p < sequences; ++p) {
    const TLP896ReportingSequence* from = v.ReportingSequenceList()->GetItem(p);
    TLP896ReportingSequence* to = own.ReportingSequenceList()->GetItem(p);
    if (!from || !to) continue;
    SetSequenceBackup1NumberOfAttempts(to, from->Backup1NumberOfAttempts());
    SetSequenceBackup2NumberOfAttempts(to, from->Backup2NumberOfAttempts());
    SetSequenceChannelType(to, from->ChannelType());
    SetSequencePrimaryNumberOfAttempts(to, from->PrimaryNumberOfAttempts());
    SetSequenceSerialBackup1(to, from->SerialBackup1());
    SetSequenceSerialBackup2(to, from->SerialBackup2());
    SetSequenceSerialPrimary(to, from->SerialPrimary());
    SetSequenceTelephoneNumber(to, from->TelephoneNumber());
  }
  SetSMSLanguage(v.SMSLanguage());
  const int phones = std::min(v.SMSPhoneList()->Count(), own.SMSPhoneList()->Count());
  for (int p = 0; p < phones; ++p) {
    const TLP896SMSPhone* from = v.SMSPhoneList()->GetItem(p);
    TLP896SMSPhone* to = own.SMSPhoneList()->GetItem(p);
    if (!from || !to) continue;
    SetSMSPhoneNumber(to, from->PhoneNumber());
    SetSMSPhoneEventCallDirection(to, from->EventCallDirection());
    // Every phone copied also gets its area byte set to 255; nothing from the source decides it.
    SetSMSPhoneAreaAssignment(to);
  }
  const int codes = std::min(v.ReportableCodeList()->Count(), own.ReportableCodeList()->Count());
  for (int p = 0; p < codes; ++p) {
    const TLP896ReportableCode* from = v.ReportableCodeList()->GetItem(p);
    // Only the source item is checked here, as the writer itself returns on a null target.
    if (from) SetReportableCodeEnabled(own.ReportableCodeList()->GetItem(p), from->Enabled());
  }
  SetPrePaidNotificationSMSPhoneTrigger1(v.PrePaidNotificationSMSPhoneTrigger1());
  SetPrePaidNotificationSMSPhoneTrigger2(v.PrePaidNotificationSMSPhoneTrigger2());
  SetDialerDialToneFrequency1(v.DialerDialToneFrequency1());
  SetDialerDialToneFrequency2(v.DialerDialToneFrequency2());
  SetDialerHandshakeOffHookDuration(v.DialerHandshakeOffHookDuration());
  SetDialerHandshakePauseDuration(v.DialerHandshakePauseDuration());
  SetDialerHandshakeTone1Duration(v.DialerHandshakeTone1Duration());
  SetDialerHandshakeTone1Frequency(v.DialerHandshakeTone1Frequency());
  SetDialerHandshakeTone2Duration(v.DialerHandshakeTone2Duration());
  SetDialerHandshakeTone2Frequency(v.DialerHandshakeTone2Frequency());
  SetDialerKissoffToneDuration(v.DialerKissoffToneDuration());
  SetDialerKissoffToneFrequency(v.DialerKissoffToneFrequency());
  SetDialerSensitivityAttenuation(v.DialerSensitivityAttenuation());
  SetLandlineMonitoringEnable(v.LandlineMonitoringEnable());
  SetTroubleReportingEnable(v.TroubleReportingEnable());
  SetLocalEventAccountNumber(v.LocalEventAccountNumber());
  SetLocalEventsSequenceToUseWhenReporting(v.LocalEventsSequenceToUseWhenReporting());
  SetRT6_RT3_Enabled(v.RT6_RT3_Enabled());
  SetRT6_Enabled(v.RT6_Enabled());
  SetRT3_Enabled(v.RT3_Enabled());
  SetRT6_RT3_ReportPanelTestEnabled(v.RT6_RT3_ReportPanelTestEnabled());
  // Runs once, after the last setting is written, so the stored image holds the complete set. The
  // single writers above do not call it themselves.
  StoreFileImage();
}

}  // namespace panel
