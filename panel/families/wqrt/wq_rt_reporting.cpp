// A WQ/RT/Y panel's telephone reporting (accounts, formats, the ten telephone texts), its
// dialer, event call direction and CP-01 option bytes with the call-waiting cancel code,
// and the writers of its IP receivers, IP reporting accounts and options.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/modules/wq_modules.h"
#include "panel/modules/ybus_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"

namespace panel {

namespace {

// Reading column of the dialing-digit code, by nibble.
constexpr char kWqrtDialingChars[16] = {' ', '1', '2', '3', '4', '5', '6', '7',
                                        '8', '9', '0', '*', '#', 'T', 'P', 'F'};

// An account text as two bytes: filled with "0" on the left to 4 characters, hex pairs,
// characters after the fourth ignored.
TValuesArray WqrtAccountBytes(const std::string& Text) {
  // "12" becomes "0012" and so the bytes 0x00 0x12; "12345" gives 0x12 0x34. The filling also
  // guarantees that both substr calls start inside the text.
  std::string copy = Text;
  if (copy.size() < 4) copy.insert(0, 4 - copy.size(), '0');
  return TValuesArray{foundation::HexToByte(foundation::AnsiString(copy.substr(0, 2)), 0),
                      foundation::HexToByte(foundation::AnsiString(copy.substr(2, 2)), 0)};
}

// A dialing-digit text holds two characters a byte: a longer one would run past its field.
void WqrtCheckDialingLength(const std::string& Text, size_t Bytes, std::string_view Field) {
  if (Text.size() > 2 * Bytes)
    throw foundation::EConvertError(std::string(Field) + " holds at most " + std::to_string(2 * Bytes) +
                                    " characters");
}

// Field sizes in bytes. With two characters a byte, a telephone text holds up to 32 characters and
// the call-waiting code up to 8. Readers and writers share these values, so a change here affects
// both directions.
constexpr size_t kWqrtPhoneBytes = 16;
constexpr size_t kWqrtCallWaitingBytes = 4;
constexpr size_t kWqrtIPPasswordBytes = 16;

}  // namespace

// ---- Codings -----------------------------------------------------------------------------------------

std::string TWQ_RT_BasePanel::DialingDigitsText(const TValuesArray& Bytes) {
  // The high nibble comes first. Nibble 10 stands for the digit 0 and nibble 0 for a blank, so
  // 0x12 0xA0 reads as "120" plus a blank, which the trimming below removes. Blanks between digits
  // are kept.
  std::string text;
  text.reserve(Bytes.size() * 2);
  for (uint8_t b : Bytes) {
    text += kWqrtDialingChars[b >> 4];
    text += kWqrtDialingChars[b & 15];
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The result has exactly Bytes bytes; the unused tail stays zero, which DialingDigitsText reads as
// blanks and trims. A text that is too long throws instead of being cut.
TValuesArray TWQ_RT_BasePanel::DialingDigitsBytes(const std::string& Text, size_t Bytes, std::string_view Field) {
  WqrtCheckDialingLength(Text, Bytes, Field);
  TValuesArray bytes(Bytes, 0);
  for (size_t i = 0; i < Text.size(); ++i) {
    const uint8_t code = foundation::ConvertSpecialphoneNumberKeyToByte(Text[i]);
    // Characters at even places go into the high nibble, those at odd places into the low one.
    // Codes p, q, r thus give the bytes p*16+q and r*16. Adding works like joining the bits as
    // long as a code stays below 16.
    bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] + (i % 2 == 0 ? code * 16 : code));
  }
  return bytes;
}

// Two upper-case digits for every byte, leading zeros kept: 0x0A 0xF0 gives "0AF0". The
// report-code setters rely on this form to hand bytes to writers that take text.
std::string TWQ_RT_BasePanel::HexBytesText(const TValuesArray& Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : Bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// The result has two bytes whatever the length of the text. "12" fills the first and leaves the
// second 0, "1234" gives 0x12 0x34, and characters after the fourth are ignored.
TValuesArray TWQ_RT_BasePanel::HexPairBytes(const std::string& Text) {
  TValuesArray bytes(2, 0);
  for (size_t i = 0; i < 2 && 2 * i < Text.size(); ++i)
    bytes[i] = foundation::HexToByte(foundation::AnsiString(Text.substr(2 * i, 2)), 0);
  return bytes;
}

void TWQ_RT_BasePanel::WriteDialingText(std::string_view Key, std::string_view Field, size_t Bytes,
                                        const std::string& Current, const std::string& Value,
                                        const std::function<void(const std::string&)>& Store, bool WriteImage,
                                        int32_t Index) {
  // Compares with what the panel object holds, not with the image, so a text equal to the object's
  // causes no write.
  if (Value == Current) return;
  WqrtCheckDialingLength(Value, Bytes, Field);  // refused before the object changes
  Store(Value);
  const TValuesArray bytes = DialingDigitsBytes(Value, Bytes, Field);
  // With WriteImage false the object has taken the new text and the image stays as it was.
  if (WriteImage) WriteMapBytes(Key, bytes, Index);
}

// ---- Accounts, formats and telephone numbers ---------------------------------------------------------

void TWQ_RT_BasePanel::FillReportingAccounts() {
  // Without a settings object nothing is read at all. The map reads below put their results
  // straight into it.
  TMGCommunicationSetting* c = FCommunicationSetting;
  if (!c) return;
  // Accounts come back as four hex digits, so one entered as "12" shows as "0012" after the next
  // fill.
  c->SetComm_Partition1AccountNum(HexBytesText(ReadMapBytes("Map_WQ1430_ReportingAccPart1", 2, 1)));
  c->SetComm_Partition2AccountNum(HexBytesText(ReadMapBytes("Map_WQ1430_ReportingAccPart2", 2, 1)));
  // One byte holds both formats, the first in the high nibble: 0x35 means format 3 for the first
  // and 5 for the second.
  const uint8_t format = ReadMapByte("Map_WQ1430_ReportingFormat", 1);
  c->SetComm_ReportingFormat1(static_cast<TMGReportingFormatType>(format >> 4));
  c->SetComm_ReportingFormat2(static_cast<TMGReportingFormatType>(format & 15));
  // Takes the setter as a member pointer so that one body serves all ten texts. The text is
  // emptied first, so an old number could not remain if the read threw.
  const auto phone = [&](std::string_view Key, void (TMGCommunicationSetting::*Set)(const std::string&)) {
    (c->*Set)(std::string());
    (c->*Set)(DialingDigitsText(ReadMapBytes(Key, kWqrtPhoneBytes, 1)));
  };
  phone("Map_WQ1430_CentralPhone1", &TMGCommunicationSetting::SetComm_MonitoringStationTel1);
  phone("Map_WQ1430_CentralPhone2", &TMGCommunicationSetting::SetComm_MonitoringStationTel2);
  phone("Map_WQ1430_CentralBkpPhone", &TMGCommunicationSetting::SetComm_BackupTel);
  phone("Map_WQ1430_PagerPhoneNo", &TMGCommunicationSetting::SetComm_PagerTel);
  phone("Map_WQ1430_PagerNumericMessage", &TMGCommunicationSetting::SetComm_NumericMessWithPager);
  phone("Map_WQ1430_PersonalPhone1", &TMGCommunicationSetting::SetComm_PersonalReportingTel1);
  phone("Map_WQ1430_PersonalPhone2", &TMGCommunicationSetting::SetComm_PersonalReportingTel2);
  phone("Map_WQ1430_PersonalPhone3", &TMGCommunicationSetting::SetComm_PersonalReportingTel3);
  phone("Map_WQ1430_PersonalPhone4", &TMGCommunicationSetting::SetComm_PersonalReportingTel4);
  phone("Map_WQ1430_PersonalPhone5", &TMGCommunicationSetting::SetComm_PersonalReportingTel5);
}

void TWQ_RT_BasePanel::SetPartition1AccountNumber(const std::string& Value) {
  // The comparison is between texts, so "12" and "0012" count as different although they give the
  // same two bytes. The write then just repeats them.
  if (!FCommunicationSetting || FCommunicationSetting->Comm_Partition1AccountNum() == Value) return;
  FCommunicationSetting->SetComm_Partition1AccountNum(Value);
  WriteMapBytes("Map_WQ1430_ReportingAccPart1", WqrtAccountBytes(Value), 1);
}

void TWQ_RT_BasePanel::SetPartition2AccountNumber(const std::string& Value) {
  // Follows the rule of the first account: the text is kept as given in the object, and the padded
  // bytes go to the image.
  if (!FCommunicationSetting || FCommunicationSetting->Comm_Partition2AccountNum() == Value) return;
  FCommunicationSetting->SetComm_Partition2AccountNum(Value);
  WriteMapBytes("Map_WQ1430_ReportingAccPart2", WqrtAccountBytes(Value), 1);
}

void TWQ_RT_BasePanel::SetReportingFormat1(uint8_t Value) {
  if (!FCommunicationSetting || FCommunicationSetting->Comm_ReportingFormat1() == Value) return;
  FCommunicationSetting->SetComm_ReportingFormat1(static_cast<TMGReportingFormatType>(Value));
  // The other format shares this byte, so it is read first and its low nibble kept. Setting 7 over
  // 0x35 gives 0x75; bits of Value above the fourth are lost in the cast.
  const uint8_t old = ReadMapByte("Map_WQ1430_ReportingFormat", 1);
  WriteMapBytes("Map_WQ1430_ReportingFormat", TValuesArray{static_cast<uint8_t>((old & 0x0F) | (Value << 4))}, 1);
}

void TWQ_RT_BasePanel::SetReportingFormat2(uint8_t Value) {
  if (!FCommunicationSetting || FCommunicationSetting->Comm_ReportingFormat2() == Value) return;
  FCommunicationSetting->SetComm_ReportingFormat2(static_cast<TMGReportingFormatType>(Value));
  // The mirror case: the high nibble with the first format is kept, so setting 7 over 0x35 gives
  // 0x37.
  const uint8_t old = ReadMapByte("Map_WQ1430_ReportingFormat", 1);
  WriteMapBytes("Map_WQ1430_ReportingFormat", TValuesArray{static_cast<uint8_t>((old & 0xF0) | (Value & 0x0F))}, 1);
}

#define HRVS_WQRT_PHONE_WRITER(Method, Key, Field)                                                     \
  void TWQ_RT_BasePanel::Method(const std::string& Value) {                                            \
    TMGCommunicationSetting* c = FCommunicationSetting;                                                \
    if (!c) return;                                                                                    \
    WriteDialingText(Key, #Field, kWqrtPhoneBytes, c->Field(), Value,                                  \
                     [c](const std::string& Text) { c->Set##Field(Text); });                            \
  }
// Each use makes a writer that hands the current text, the new one and a small setter function to
// WriteDialingText, which does the comparing, length check and write. The field name goes along
// for the error text. More than 32 characters throws before the object or the image changes.
HRVS_WQRT_PHONE_WRITER(SetCentralStationPhone1, "Map_WQ1430_CentralPhone1", Comm_MonitoringStationTel1)
HRVS_WQRT_PHONE_WRITER(SetCentralStationPhone2, "Map_WQ1430_CentralPhone2", Comm_MonitoringStationTel2)
HRVS_WQRT_PHONE_WRITER(SetBackupPhone, "Map_WQ1430_CentralBkpPhone", Comm_BackupTel)
HRVS_WQRT_PHONE_WRITER(SetPagerPhone, "Map_WQ1430_PagerPhoneNo", Comm_PagerTel)
HRVS_WQRT_PHONE_WRITER(SetPagerNumericMessage, "Map_WQ1430_PagerNumericMessage", Comm_NumericMessWithPager)
HRVS_WQRT_PHONE_WRITER(SetPersonalPhone1, "Map_WQ1430_PersonalPhone1", Comm_PersonalReportingTel1)
HRVS_WQRT_PHONE_WRITER(SetPersonalPhone2, "Map_WQ1430_PersonalPhone2", Comm_PersonalReportingTel2)
HRVS_WQRT_PHONE_WRITER(SetPersonalPhone3, "Map_WQ1430_PersonalPhone3", Comm_PersonalReportingTel3)
HRVS_WQRT_PHONE_WRITER(SetPersonalPhone4, "Map_WQ1430_PersonalPhone4", Comm_PersonalReportingTel4)
HRVS_WQRT_PHONE_WRITER(SetPersonalPhone5, "Map_WQ1430_PersonalPhone5", Comm_PersonalReportingTel5)
#undef HRVS_WQRT_PHONE_WRITER

void TWQ_RT_BasePanel::SetCommunicationSetting(TMGCommunicationSetting* Value) {
  if (!Value) return;
  // No changed flag is tested, as the writers compare field by field. Value must therefore be a
  // different object from FCommunicationSetting: if it were the same one, every comparison would
  // find equal values and nothing would reach the image.
  SetPartition1AccountNumber(Value->Comm_Partition1AccountNum());
  SetPartition2AccountNumber(Value->Comm_Partition2AccountNum());
  SetReportingFormat1(Value->Comm_ReportingFormat1());
  SetReportingFormat2(Value->Comm_ReportingFormat2());
  SetCentralStationPhone1(Value->Comm_MonitoringStationTel1());
  SetCentralStationPhone2(Value->Comm_MonitoringStationTel2());
  SetBackupPhone(Value->Comm_BackupTel());
  SetPagerPhone(Value->Comm_PagerTel());
  SetPagerNumericMessage(Value->Comm_NumericMessWithPager());
  SetPersonalPhone1(Value->Comm_PersonalReportingTel1());
  SetPersonalPhone2(Value->Comm_PersonalReportingTel2());
  SetPersonalPhone3(Value->Comm_PersonalReportingTel3());
  SetPersonalPhone4(Value->Comm_PersonalReportingTel4());
  SetPersonalPhone5(Value->Comm_PersonalReportingTel5());
  // Saves the image once for all fields. A text that is too long throws before this point, so
  // fields already written are then in the image but not yet saved by this method.
  StoreFileImageRecord();
}

// ---- Dialer, event call direction and CP-01 bytes ----------------------------------------------------

void TWQ_RT_BasePanel::ReadHardwareSetup() {
  // The flag decides whether the CP-01 setters may write to the image, so it has to be read before
  // they are used.
  FSupportFB35 = OptionBit(ReadMapByte("Map_WQ1430_HardwareSetup", 1), 7);
}

void TWQ_RT_BasePanel::FillDialerOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_DialerOptions1", 1);
  TMGDialerOptions* o = FSysOptions->DialerOptions();
  // Bits 0 and 1 form one number from 0 to 3; the bits above are single flags. 0x86 means line
  // option 2, SwitchToPulse and ReportingDialer on, the rest off.
  o->SetMGTLMOptions(static_cast<TMGTLMOptions>(b & 3));
  o->SetSwitchToPulse(OptionBit(b, 2));
  o->SetAlternate(OptionBit(b, 3));
  o->SetForce(OptionBit(b, 4));
  o->SetDTMF(OptionBit(b, 5));
  o->SetPulse(OptionBit(b, 6));
  o->SetReportingDialer(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetDialerOptions(const TMGDialerOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetDialerOptions(Value);
  // The place in the array is the bit number. The first two places stay false because the two-bit
  // line option is added to the byte below.
  const bool bits[8] = {false,          false,         Value->SwitchToPulse(), Value->Alternate(),
                        Value->Force(), Value->DTMF(), Value->Pulse(),         Value->ReportingDialer()};
  const uint8_t b = static_cast<uint8_t>(OptionByte(bits) | (Value->MGTLMOptions() & 3));
  // The byte needs no read beforehand: all eight bits come from Value, so nothing of the old byte
  // has to be kept.
  WriteMapBytes("Map_WQ1430_DialerOptions1", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::FillEventCallDirection1() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_EventOptions1", 1);
  TMGEventCallDirection1* o = FSysOptions->EventCallDirection1();
  // The low half of the byte covers arming and disarming, the high half alarm restore, both in the
  // order telephone 1, telephone 2, pager. Bits 3 and 7 are not read.
  o->SetCallTel1ForArmDisarm(OptionBit(b, 0));
  o->SetCallTel2ForArmDisarm(OptionBit(b, 1));
  o->SetCallPagerForArmDisarm(OptionBit(b, 2));
  o->SetCallTel1ForAlarmRestore(OptionBit(b, 4));
  o->SetCallTel2ForAlarmRestore(OptionBit(b, 5));
  o->SetCallPagerForAlarmRestore(OptionBit(b, 6));
}

void TWQ_RT_BasePanel::SetEventCallDirection1(const TMGEventCallDirection1* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetEventCallDirection1(Value);
  // The two false places are bits 3 and 7, which no option uses. They are written as 0, whatever
  // the image held there.
  const bool bits[8] = {Value->CallTel1ForArmDisarm(),    Value->CallTel2ForArmDisarm(),
                        Value->CallPagerForArmDisarm(),   false,
                        Value->CallTel1ForAlarmRestore(), Value->CallTel2ForAlarmRestore(),
                        Value->CallPagerForAlarmRestore(), false};
  WriteMapBytes("Map_WQ1430_EventOptions1", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillEventCallDirection2() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_EventOptions2", 1);
  TMGEventCallDirection2* o = FSysOptions->EventCallDirection2();
  // Same layout as the first byte, with tamper restore in the low half and trouble restore in the
  // high half: 0x21 means telephone 1 for tamper restore and telephone 2 for trouble restore.
  o->SetCallTel1ForTamperRestore(OptionBit(b, 0));
  o->SetCallTel2ForTamperRestore(OptionBit(b, 1));
  o->SetCallPagerForTamperRestore(OptionBit(b, 2));
  o->SetCallTel1ForTroubleRestore(OptionBit(b, 4));
  o->SetCallTel2ForTroubleRestore(OptionBit(b, 5));
  o->SetCallPagerForTroubleRestore(OptionBit(b, 6));
}

void TWQ_RT_BasePanel::SetEventCallDirection2(const TMGEventCallDirection2* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetEventCallDirection2(Value);
  // The order of this array must match the bit numbers in FillEventCallDirection2, or an option
  // would come back as another one after a save and read.
  const bool bits[8] = {Value->CallTel1ForTamperRestore(),  Value->CallTel2ForTamperRestore(),
                        Value->CallPagerForTamperRestore(), false,
                        Value->CallTel1ForTroubleRestore(), Value->CallTel2ForTroubleRestore(),
                        Value->CallPagerForTroubleRestore(), false};
  WriteMapBytes("Map_WQ1430_EventOptions2", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillEventCallDirection3() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_EventOptions3", 1);
  TMGEventCallDirection3* o = FSysOptions->EventCallDirection3();
  // Here the high half holds four voice-call options, so bit 7 is in use and bit 3 alone is
  // skipped.
  o->SetCallTel1ForSpecialReporting(OptionBit(b, 0));
  o->SetCallTel2ForSpecialReporting(OptionBit(b, 1));
  o->SetCallPagerForSpecialReporting(OptionBit(b, 2));
  o->SetCallVoiceOnZoneAlarm(OptionBit(b, 4));
  o->SetCallVoiceOnPanicAlarm(OptionBit(b, 5));
  o->SetCallVoiceOnParamedicAlarm(OptionBit(b, 6));
  o->SetCallVoiceOnPanelPowerTrouble(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetEventCallDirection3(const TMGEventCallDirection3* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetEventCallDirection3(Value);
  // The single false place is bit 3. Moving an entry would shift the meaning of the stored bits.
  const bool bits[8] = {Value->CallTel1ForSpecialReporting(),  Value->CallTel2ForSpecialReporting(),
                        Value->CallPagerForSpecialReporting(), false,
                        Value->CallVoiceOnZoneAlarm(),         Value->CallVoiceOnPanicAlarm(),
                        Value->CallVoiceOnParamedicAlarm(),    Value->CallVoiceOnPanelPowerTrouble()};
  WriteMapBytes("Map_WQ1430_EventOptions3", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillCP01Options() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_CP_01_Options", 1);
  TFB35_Options* o = FSysOptions->FB35_Options();
  // The options start at bit 1. Bits 0, 6 and 7 are not taken into the object, which is why the
  // setter has to preserve them in the image.
  o->SetExitDelayRestart(OptionBit(b, 1));
  o->SetAnnunciateNoAlarm(OptionBit(b, 2));
  o->SetAnnunciateCancelAlarm(OptionBit(b, 3));
  o->SetCrossZoning2Zones(OptionBit(b, 4));
  o->SetSendCallWaitingCancel(OptionBit(b, 5));
}

void TWQ_RT_BasePanel::SetCP01Options(const TFB35_Options* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetFB35_Options(Value);
  // The object takes the new options in any case; a panel without this support keeps its image
  // byte unchanged.
  if (!FSupportFB35) return;
  // The mask 0x3E clears bits 1 to 5 and keeps 0, 6 and 7, which this object does not know. With
  // 0xC3 in the image and just CrossZoning2Zones on, the kept part is 0xC1 and the result 0xD1.
  uint8_t b = static_cast<uint8_t>(ReadMapByte("Map_WQ1430_CP_01_Options", 1) & ~0x3E);
  const bool bits[5] = {Value->ExitDelayRestart(), Value->AnnunciateNoAlarm(), Value->AnnunciateCancelAlarm(),
                        Value->CrossZoning2Zones(), Value->SendCallWaitingCancel()};
  // The array starts at place 0 but the field at bit 1, hence the shift: CrossZoning2Zones at
  // place 3 ends up in bit 4.
  b = static_cast<uint8_t>(b | (OptionByte(bits) << 1));
  WriteMapBytes("Map_WQ1430_CP_01_Options", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::FillCP01DisableCallWaiting() {
  if (!FSysOptions) return;
  // Emptied first, like the telephone texts, so an old code could not remain if the read threw.
  FSysOptions->SetFB35_DisableCallWaiting(std::string());
  FSysOptions->SetFB35_DisableCallWaiting(
      DialingDigitsText(ReadMapBytes("Map_WQ1430_DisableCallWaiting", kWqrtCallWaitingBytes, 1)));
}

void TWQ_RT_BasePanel::SetCP01DisableCallWaiting(const std::string& Value) {
  TMGSystemOptions* o = FSysOptions;
  if (!o) return;
  // FSupportFB35 is passed as the WriteImage switch: without support the text is kept in the
  // object and the image is not touched. The limit of 8 characters applies either way, and a
  // longer text throws.
  WriteDialingText("Map_WQ1430_DisableCallWaiting", "FB35_DisableCallWaiting", kWqrtCallWaitingBytes,
                   o->FB35_DisableCallWaiting(), Value,
                   [o](const std::string& Text) { o->SetFB35_DisableCallWaiting(Text); }, FSupportFB35);
}

// ---- IP receivers, IP reporting accounts and options -------------------------------------------------

void TWQ_RT_BasePanel::SetIPReportingAccountNumber(int32_t Index, const std::string& Value) {
  TCommReportingAccountList* list = FIPReportingAccountList.get();
  // Accounts count from 1. An index outside the list is ignored, which also protects the map write
  // below from a record that has no account object.
  if (Index < 1 || Index > list->Count()) return;
  TCommReportingAccount* account = list->GetItem(Index - 1);
  if (!account || account->Comm_ReportingAccountNum() == Value) return;
  account->SetComm_ReportingAccountNum(Value);
  WriteMapBytes("Map_WQ1430_V420_IPR_Accounts", WqrtAccountBytes(Value), Index);
}

namespace {

// Receivers count from 1 for callers and from 0 in the list. The setters below all come through
// here, so a bad index ends in a null and no write.
TPanel_IPReceiver* WqrtReceiverAt(TPanel_IPReceiverList* List, int32_t Index) {
  if (!List || Index < 1 || Index > List->Count()) return nullptr;
  return List->GetItem(Index - 1);
}

}  // namespace

void TWQ_RT_BasePanel::SetIPReceiverAddressWAN1(int32_t Index, int32_t Octet, uint8_t Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  // Octets count from 1 to 4. The range check stands before GetWan1, so an octet outside it
  // reaches neither the receiver nor the byte array.
  if (!receiver || Octet < 1 || Octet > 4 || receiver->GetWan1(Octet) == Value) return;
  receiver->SetWan1(Octet, Value);
  // The image keeps the four octets in one record, so the record is read, one byte replaced and
  // the whole written back. Octet 3 changes bytes[2] and leaves the other three.
  TValuesArray bytes = ReadMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN1", 4, Index);
  bytes[static_cast<size_t>(Octet - 1)] = Value;
  WriteMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN1", bytes, Index);
}

void TWQ_RT_BasePanel::SetIPReceiverAddressWAN2(int32_t Index, int32_t Octet, uint8_t Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  if (!receiver || Octet < 1 || Octet > 4 || receiver->GetWan2(Octet) == Value) return;
  receiver->SetWan2(Octet, Value);
  // As for the first address, the other three octets must be read back first, or they would be
  // lost with the write.
  TValuesArray bytes = ReadMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN2", 4, Index);
  bytes[static_cast<size_t>(Octet - 1)] = Value;
  WriteMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN2", bytes, Index);
}

void TWQ_RT_BasePanel::SetIPReceiverPortWAN1(int32_t Index, uint16_t Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  if (!receiver || receiver->IPPortWan1() == Value) return;
  receiver->SetIPPortWan1(Value);
  // The high byte goes first whatever the machine's own byte order: port 1000 is 0x03E8 and is
  // written as 0x03 0xE8. FillIPReceiverPorts puts it together the same way.
  WriteMapBytes("Map_WQ1430_V420_IPR_Port_WAN1",
                TValuesArray{static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value & 0xFF)}, Index);
}

void TWQ_RT_BasePanel::SetIPReceiverPortWAN2(int32_t Index, uint16_t Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  if (!receiver || receiver->IPPortWan2() == Value) return;
  receiver->SetIPPortWan2(Value);
  // Uses the same high-byte-first order, as the reader treats both ports alike.
  WriteMapBytes("Map_WQ1430_V420_IPR_Port_WAN2",
                TValuesArray{static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value & 0xFF)}, Index);
}

void TWQ_RT_BasePanel::SetIPReceiverPassword(int32_t Index, const std::string& Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  if (!receiver) return;
  // Two hex digits a byte: a longer password would run past the field. The password itself
  // stays out of the message.
  if (Value.size() > 2 * kWqrtIPPasswordBytes)
    throw foundation::EConvertError("Password holds at most " + std::to_string(2 * kWqrtIPPasswordBytes) +
                                    " hex digits");
  // Comes after the length check, so a password that is too long is refused before the object or
  // the image changes.
  if (receiver->Password() == Value) return;
  receiver->SetPassword(Value);
  std::string padded = Value;
  // Fills on the right up to 16 characters, that is 8 of the 16 bytes; the others stay zero from
  // the array. "1234" gives 0x12 0x34 and then zeros. A longer password is not filled and may use
  // the remaining bytes.
  if (padded.size() < kWqrtIPPasswordBytes) padded.append(kWqrtIPPasswordBytes - padded.size(), '0');
  TValuesArray bytes(kWqrtIPPasswordBytes, 0);
  for (size_t i = 0; i < kWqrtIPPasswordBytes && 2 * i < padded.size(); ++i)
    bytes[i] = foundation::HexToByte(foundation::AnsiString(padded.substr(2 * i, 2)), 1);
  WriteMapBytes("Map_WQ1430_V420_IPR_Password", bytes, Index);
}

void TWQ_RT_BasePanel::SetIPReceiverProfile(int32_t Index, uint8_t Value) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  // The profile has a byte of its own, so an equal value can be skipped and a new one written
  // without reading the record first.
  if (!receiver || receiver->Profile() == Value) return;
  receiver->SetProfile(Value);
  WriteMapBytes("Map_WQ1430_V420_IPR_Profile", TValuesArray{Value}, Index);
}

void TWQ_RT_BasePanel::SetIPReceiver_RegistrationStatus(int32_t Index, uint8_t Status) {
  TPanel_IPReceiver* receiver = WqrtReceiverAt(FIPReceiverList.get(), Index);
  if (!receiver) return;
  receiver->SetRegistrationStatus(Status);
  // The status is what the panel reports: the same in both images, so never a change to send.
  TEEpromManager& manager = *EEpromManager();
  // The map write goes to the image selected in the manager, so the current selection is
  // remembered here and put back after both images have been written. Otherwise later reads and
  // writes would go to the device image.
  const TEEpromFileType current = manager.EEpromFileType();
  for (TEEpromFileType image : {TEEpromFileType::eeFile, TEEpromFileType::eeDevice}) {
    manager.SetEEpromFileType(image);
    // The record takes two bytes: the status and a zero. FillIPReceiverStatuses reads both and
    // uses the first.
    WriteMapBytes("Map_WQ1430_V420_IPR_Status", TValuesArray{Status, 0}, Index);
  }
  manager.SetEEpromFileType(current);
  // The method saves both images itself, since its caller may skip StoreFileImageRecord for a
  // change of status alone. With a size of 0 there is nothing to save.
  if (manager.EEpromSize() > 0) {
    // These are copies, so fitting them to the image size, by cutting or by adding zeros, does not
    // alter the manager's images.
    TDynArray file = manager.EEpromFile().Bytes();
    TDynArray device = manager.EEpromDevice().Bytes();
    file.resize(static_cast<size_t>(manager.EEpromSize()), 0);
    device.resize(static_cast<size_t>(manager.EEpromSize()), 0);
    // Both records have the same type and numbers; the data type alone tells the file image from
    // the device image.
    DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, file, TDataType::dtFile);
    DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, device, TDataType::dtDevice);
  }
}

void TWQ_RT_BasePanel::SetIPReportingOptions(const TPanel_IPReportingOptions* Value) {
  if (!Value || !Value->Changed()) return;
  // The panel's object is updated before the byte is built, but the byte is taken from Value, so
  // both end up with the same options.
  FIPReportingOptions->Assign(*Value);
  uint8_t b = 0;
  // The line monitoring choice is a number in bits 4 and 5, with 0 for any choice not listed.
  // Audible alarm when armed, landline in addition and IP reporting enabled give 0x20 + 0x40 +
  // 0x80 = 0xE0. Bits 0 to 3 are written as 0.
  switch (Value->IPLineMonitoringOptions()) {
    case loWhenDisarmTroubleOnlyWhenArmAudibleAlarm: b = 0x20; break;
    case loWhenDisarmTroubleOnlyWhenArmTroubleOnly: b = 0x10; break;
    case loSilentAlarmBecomesAudibleAlarm: b = 0x30; break;
    default: break;
  }
  if (Value->UseLandlineDialerReporting() == lrInAdditionToIPReporting) b |= 0x40;
  if (Value->EnableIPReporting() == erEnabled) b |= 0x80;
  WriteMapBytes("Map_WQ1430_V420_IPR_Options", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::SetIPReceiver(int32_t Index, const TPanel_IPReceiver* Value) {
  if (!Value) return;
  // Goes octet by octet through the single setter, so octets that are equal cause no write and
  // each changed one rewrites the address record.
  for (int32_t octet = 1; octet <= 4; ++octet) SetIPReceiverAddressWAN1(Index, octet, Value->GetWan1(octet));
  SetIPReceiverPortWAN1(Index, static_cast<uint16_t>(Value->IPPortWan1()));
  for (int32_t octet = 1; octet <= 4; ++octet) SetIPReceiverAddressWAN2(Index, octet, Value->GetWan2(octet));
  SetIPReceiverPortWAN2(Index, static_cast<uint16_t>(Value->IPPortWan2()));
  SetIPReceiverPassword(Index, Value->Password());
  SetIPReceiverProfile(Index, static_cast<uint8_t>(Value->Profile()));
  // Last on purpose of order: this setter saves both images by itself, so the addresses, ports,
  // password and profile written above are already in what it saves. It also runs without
  // comparing with the old status.
  SetIPReceiver_RegistrationStatus(Index, Value->RegistrationStatus());
}

void TWQ_RT_BasePanel::SetIPReceiverList(TPanel_IPReceiverList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    const TPanel_IPReceiver* receiver = Value->GetItem(i);
    // Receivers without a change are skipped, but the place in the list still counts, so receiver
    // numbers stay right when just some have changed.
    if (receiver && receiver->Changed()) SetIPReceiver(i + 1, receiver);
  }
  // A change of status alone has been saved by SetIPReceiver_RegistrationStatus in both images, so
  // no further save of the file image is made here.
  if (!Value->ChangedStatusOnly) StoreFileImageRecord();
}

// Saves after every call, even when the account was equal or the index unknown.
// SetIPreportingAccountList therefore wraps its loop in a hold.
void TWQ_RT_BasePanel::SetIPreportingAccount(int32_t Index, const std::string& Account) {
  SetIPReportingAccountNumber(Index, Account);
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetIPreportingAccountList(TCommReportingAccountList* Value) {
  if (!Value) return;
  try {
    // The hold lives inside the try block, so it has ended before the catch body runs, and also
    // before the final StoreFileImageRecord on the normal path. Moving it out of the block would
    // keep it in force during those stores.
    TStoreHold hold(*this);
    for (int i = 0; i < Value->Count(); ++i)
      if (const TCommReportingAccount* account = Value->GetItem(i))
        SetIPreportingAccount(i + 1, account->Comm_ReportingAccountNum());
  } catch (...) {
    StoreHeldImage();  // what was written before the fault is stored, as each account stores it
    throw;
  }
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetIPReportOptions(TPanel_IPReportingOptions* Value) {
  // The call returns early for a null or unchanged Value, yet the image is saved either way.
  SetIPReportingOptions(Value);
  StoreFileImageRecord();
}

// ---- IP reporting readers ----------------------------------------------------------------------------

void TWQ_RT_BasePanel::FillIPReportingGroup() {
  // Each reader takes its own fields, so their order is free, but all must run before the resets
  // below, because the readers use the same setters as an edit does.
  FillIPReportingOptions();
  FillIPReportingAccounts();
  FillIPReceiverAddresses();
  FillIPReceiverPorts();
  FillIPReceiverPasswords();
  FillIPReceiverProfiles();
  FillIPReceiverStatuses();
  // What was just read is what the image holds: nothing to write back.
  if (FIPReportingOptions) FIPReportingOptions->SetChanged(false);
  if (FIPReportingAccountList) FIPReportingAccountList->ResetChanged();
  if (FIPReceiverList) FIPReceiverList->ResetChanged();
}

void TWQ_RT_BasePanel::FillIPReportingOptions() {
  TPanel_IPReportingOptions* o = FIPReportingOptions.get();
  if (!o) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_V420_IPR_Options", 1);
  static constexpr TIPLineMonitoringOptions kMonitoring[4] = {
      loDisabled, loWhenDisarmTroubleOnlyWhenArmTroubleOnly, loWhenDisarmTroubleOnlyWhenArmAudibleAlarm,
      loSilentAlarmBecomesAudibleAlarm};
  // Bits 4 and 5 are the place in the table: 0xE0 gives place 2, the audible alarm when armed. The
  // table order must agree with the codes written by SetIPReportingOptions.
  o->SetIPLineMonitoringOptions(kMonitoring[(b >> 4) & 3]);
  o->SetUseLandlineDialerReporting(OptionBit(b, 6) ? lrInAdditionToIPReporting : lrAsbackupToIPReporting);
  o->SetEnableIPReporting(OptionBit(b, 7) ? erEnabled : erDisabled);
}

void TWQ_RT_BasePanel::FillIPReportingAccounts() {
  TCommReportingAccountList* list = FIPReportingAccountList.get();
  if (!list) return;
  // Accounts are filled for as many areas as the panel has. Without a partition list none is read,
  // and accounts beyond the last area keep what they had.
  const int32_t areas = FPartitionList ? FPartitionList->Count() : 0;
  for (int32_t n = 1; n <= areas && n <= list->Count(); ++n) {
    TCommReportingAccount* account = list->GetItem(n - 1);
    if (!account) continue;
    // Two bytes become four hex digits, leading zeros included: 0x00 0x12 gives "0012".
    account->SetComm_ReportingAccountNum(HexBytesText(ReadMapView("Map_WQ1430_V420_IPR_Accounts", 2, n)));
    // The label is put together from translated texts and the account's number; with the English
    // texts given here the second one reads "IP Reporting Account Number Area 2".
    account->SetComm_ReportingAccountLabel(netmsg::Utf8ToWide(account->TranslateText(448, "IP Reporting Account Number") +
                                                              " " + account->TranslateText(416, "Area") + " " +
                                                              std::to_string(n)));
  }
}

void TWQ_RT_BasePanel::FillIPReceiverAddresses() {
  TPanel_IPReceiverList* list = FIPReceiverList.get();
  // The list is tested in the loop condition, so a missing list means no passes. The other
  // receiver readers do the same.
  for (int32_t n = 1; list && n <= list->Count(); ++n) {
    TPanel_IPReceiver* receiver = list->GetItem(n - 1);
    if (!receiver) continue;
    // The size is tested before use because four places are indexed. A record with fewer bytes
    // leaves the receiver's octets as they were, and the second address is judged separately.
    const TValuesArray wan1 = ReadMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN1", 0, n);
    if (wan1.size() >= 4)
      for (int octet = 1; octet <= 4; ++octet) receiver->SetWan1(octet, wan1[static_cast<size_t>(octet - 1)]);
    const TValuesArray wan2 = ReadMapBytes("Map_WQ1430_V420_IPR_IPAddress_WAN2", 0, n);
    if (wan2.size() >= 4)
      for (int octet = 1; octet <= 4; ++octet) receiver->SetWan2(octet, wan2[static_cast<size_t>(octet - 1)]);
  }
}

void TWQ_RT_BasePanel::FillIPReceiverPorts() {
  TPanel_IPReceiverList* list = FIPReceiverList.get();
  for (int32_t n = 1; list && n <= list->Count(); ++n) {
    TPanel_IPReceiver* receiver = list->GetItem(n - 1);
    if (!receiver) continue;
    const TValuesArray wan1 = ReadMapBytes("Map_WQ1430_V420_IPR_Port_WAN1", 0, n);
    // The high byte comes first: 0x03 0xE8 gives 768 + 232 = 1000. A record shorter than two bytes
    // leaves the old port in place.
    if (wan1.size() >= 2) receiver->SetIPPortWan1(static_cast<uint32_t>(wan1[0] << 8 | wan1[1]));
    const TValuesArray wan2 = ReadMapBytes("Map_WQ1430_V420_IPR_Port_WAN2", 0, n);
    if (wan2.size() >= 2) receiver->SetIPPortWan2(static_cast<uint32_t>(wan2[0] << 8 | wan2[1]));
  }
}

void TWQ_RT_BasePanel::FillIPReceiverPasswords() {
  TPanel_IPReceiverList* list = FIPReceiverList.get();
  for (int32_t n = 1; list && n <= list->Count(); ++n) {
    TPanel_IPReceiver* receiver = list->GetItem(n - 1);
    if (!receiver) continue;
    // The bytes do not tell filling from digits, so all zeros at the end are dropped: 0x12 0x34
    // and zeros give "1234". A password whose own last digit is 0 also loses it, but for up to 16
    // digits the writer's filling puts it back, so the bytes stay the same.
    std::string digits = HexBytesText(ReadMapView("Map_WQ1430_V420_IPR_Password", kWqrtIPPasswordBytes, n));
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    receiver->SetPassword(digits);
  }
}

void TWQ_RT_BasePanel::FillIPReceiverProfiles() {
  TPanel_IPReceiverList* list = FIPReceiverList.get();
  for (int32_t n = 1; list && n <= list->Count(); ++n)
    if (TPanel_IPReceiver* receiver = list->GetItem(n - 1))
      receiver->SetProfile(ReadMapByte("Map_WQ1430_V420_IPR_Profile", n));
}

void TWQ_RT_BasePanel::FillIPReceiverStatuses() {
  TPanel_IPReceiverList* list = FIPReceiverList.get();
  for (int32_t n = 1; list && n <= list->Count(); ++n) {
    TPanel_IPReceiver* receiver = list->GetItem(n - 1);
    if (!receiver) continue;
    // Two bytes are asked for, as the writer stores two, and the first carries the status.
    const uint8_t b = ReadMapBytes("Map_WQ1430_V420_IPR_Status", 2, n)[0];
    uint8_t status = 0;
    // Keeps one bit of 5 to 7, the lowest one set: 0xC0 gives 0x40 because bit 6 is met before bit
    // 7. The loop stops at the first hit. Bits 0 to 4 are ignored, and with none of the three set
    // the status is 0.
    for (int bit = 5; bit <= 7 && status == 0; ++bit)
      if (OptionBit(b, bit)) status = static_cast<uint8_t>(1u << bit);
    receiver->SetRegistrationStatus(status);
  }
}

void TWQ_RT_BasePanel::SetGSM_903_MG_Group(TGSM_903_WQ* Value) {
  if (!Value) return;
  // The group setter does the writing and this method adds the save, so the group part can also be
  // used without saving at once.
  SetGSMGroup(Value);
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetBDMQ4(TY43_BDMQ4* Value) {
  if (!Value) return;
  // SetBDMQ4Group skips an unchanged Value, but the image is saved even then.
  SetBDMQ4Group(Value);
  StoreFileImageRecord();
}

void TWQ_RT_BasePanel::SetBDMQ4Group(TY43_BDMQ4* Value) {
  // One changed flag covers the whole module: if it is up, repeat, delay, options and all numbers
  // are passed on.
  if (!Value || !Value->Changed()) return;
  SetBDMQ4MessageRepeat(Value->Message_Repeat());
  SetBDMQ4MessageDelay(Value->Message_Delay());
  SetBDMQ4FunctionOptions(Value);
  // Telephone numbers count from 1, and Value itself says how many there are. The whole object is
  // passed with the number, so the setter picks the text.
  for (int32_t n = 1; n <= static_cast<int32_t>(Value->PhoneNumberMax()); ++n) SetBDMQ4TelephoneNumber(n, Value);
}

}  // namespace panel
