// The panel setting, timing, reporting accounts, central telephone numbers and their formats,
// and the OLA call directions and daylight-saving rule, for both panel classes. The PC and
// Kvix passwords are access secrets: they go to the panel's objects and image only.
#include <algorithm>
#include <functional>

#include "netmsg/persistent_stream.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace fields = ventrima_fields;
using namespace ventrima;

namespace {

// Also the number of accounts on a VU panel whose accounts follow the telephone numbers, and the
// most numbers the fill reads.
constexpr uint32_t kCentralPhoneNumbers = 4;

// The fields of account, format and central number n: each class's map of that number.
struct TNumberedField {
  // Field keeps raw pointers into these two strings. They must stay declared before it, because
  // members are initialised in order of declaration, and they must live as long as it is used.
  std::string VU, OLA;
  TVentrimaField Field;
  TNumberedField(const char* VUBase, const char* OLABase, uint32_t No, uint32_t RecordType, uint32_t Group)
      : VU(std::string(VUBase) + std::to_string(No)),
        OLA(std::string(OLABase) + std::to_string(No)),
        Field{VU.c_str(), OLA.c_str(), nullptr, RecordType, Group} {}
  // A copied Field would still point into the strings of its source. The functions below can
  // return the type all the same, because their braced return builds the object directly in the
  // caller's variable.
  TNumberedField(const TNumberedField&) = delete;
  TNumberedField& operator=(const TNumberedField&) = delete;
};

// The accounts share record type 49 and group 0. The number at the end of the map name tells them
// apart, as "Map_Ventrima_RepAccNum3" for account 3, and the writer also passes the account number
// to WriteFieldAt.
TNumberedField AccountField(uint32_t No) {
  return {"Map_Ventrima_RepAccNum", "Map_KRN_OLA_ReportingAccount", No, 49, 0};
}
// Formats 1 to 4 take groups 0 to 3 of record type 50.
TNumberedField FormatField(uint32_t No) {
  return {"Map_Ventrima_ReportingFormat", "Map_KRN_OLA_Reporting_Format", No, 50, No - 1};
}
// The telephone numbers share record type 50 with the formats and start behind them: number 1 is
// group 4 and number 4 is group 7. More than four formats would run into these groups.
TNumberedField CentralField(uint32_t No) {
  return {"Map_Ventrima_CentralTel", "Map_KRN_OLA_Central_Phone_Number", No, 50, No + 3};
}

}  // namespace

// ---- Reporting formats --------------------------------------------------------------------------

uint8_t TVentrimaPanel_VU::GetReportingFormat(int32_t Index) {
  // Index counts from 1. Zero, a negative index, one past the end, an empty entry or a missing
  // list all give rfFutureUse15, so a caller need not check a code it took from the image.
  TReportingFormatList* list = ReportingFormatList();
  if (!list || Index <= 0 || Index > list->Count()) return rfFutureUse15;
  const TReportingFormat* entry = list->GetItem(Index - 1);
  return static_cast<uint8_t>(entry ? entry->Format() : rfFutureUse15);
}

// The way back from a format to its stored code; the first entry with the format wins. The fill
// takes a stored code as a position in the list, so a format reads back as itself only if the low
// four bits of its ID equal its position counted from 0. An unknown format gives 0, the same as an
// entry whose ID is 0.
uint32_t TVentrimaPanel_VU::GetReportingFormatID(uint8_t Format) {
  if (TReportingFormatList* list = ReportingFormatList())
    for (int i = 0; i < list->Count(); ++i)
      if (const TReportingFormat* entry = list->GetItem(i); entry && entry->Format() == Format) return entry->FormatID();
  return 0;
}

// ---- Panel setting ------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetPCPhoneNumber(const std::string& Number) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  // The cut text is what gets compared, kept and encoded, so the setting and the image hold the
  // same number.
  const std::string number = CutDialText(Number);
  if (SkipsUnchangedValues() && number == setting->PCNumber()) return;
  setting->SetPCNumber(number);
  TValuesArray bytes;
  EncodeDialString(number, kDialStringBytes, bytes);
  WriteField(fields::kPCPhoneNumber, 1, bytes);
}

void TVentrimaPanel_VU::SetPanelID(const std::string& Value) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  // The text is compared as given, while the setting keeps the padded form. A text that padding
  // alters therefore counts as changed each time.
  if (!setting || (SkipsUnchangedValues() && Value == setting->PanelID())) return;
  setting->SetPanelID(PadHexText(Value));
  WriteField(fields::kPanelID, 1, HexTextBytes(Value));
}

void TVentrimaPanel_VU::SetPCPassword(const std::string& Value) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  if (!setting || (SkipsUnchangedValues() && Value == setting->PCPassword())) return;
  setting->SetPCPassword(PadHexText(Value));
  WriteField(fields::kPCPassword, 1, HexTextBytes(Value));
}

// No range is checked: the byte goes to the setting and to the image as given. The write is left
// out only when the panel skips unchanged values and the setting already holds this one.
void TVentrimaPanel_VU::SetPanelPartition(uint8_t Value) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  if (!setting || (SkipsUnchangedValues() && Value == setting->PanelPartition())) return;
  setting->SetPanelPartition(Value);
  WriteField(fields::kPanelPartition, 1, {Value});
}

void TVentrimaPanel_VU::SetTroubleShutdown(uint8_t Value) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  if (!setting || (SkipsUnchangedValues() && Value == setting->TroubleShutdown())) return;
  setting->SetTroubleShutdown(Value);
  WriteField(fields::kTroubleShutdown, 1, {Value});
}

// The VU setting has no panic shutdown: nothing happens there.
void TVentrimaPanel_VU::SetPanicShutdown(uint8_t Value) {
  // The cast succeeds only for an OLA setting, which is what makes this a no-op elsewhere. There
  // is no comparison with the old value, so each call on an OLA setting writes the field.
  auto* setting = dynamic_cast<TOLAPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  setting->SetPanicShutdown(Value);
  WriteField(fields::kPanicShutdown, 1, {Value});
}

// Copies the values one by one through the single writers, so each keeps its own padding, cutting
// and comparison, and the panel's own setting object stays in place.
void TVentrimaPanel_VU::SetPanelSetting(TPanelSetting* Value) {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(Value);
  if (!setting) return;
  SetPCPhoneNumber(setting->PCNumber());
  SetPanelID(setting->PanelID());
  SetPCPassword(setting->PCPassword());
  SetPanelPartition(setting->PanelPartition());
  SetTroubleShutdown(setting->TroubleShutdown());
}

void TVentrimaPanel_OLA::SetPanelSetting(TPanelSetting* Value) {
  // A setting that is not an OLA one is refused as a whole; even the fields it shares with the VU
  // setting are not taken over.
  auto* setting = dynamic_cast<TOLAPanelSetting*>(Value);
  if (!setting) return;
  TVentrimaPanel_VU::SetPanelSetting(setting);
  SetDaylightSavingTimeScheduleSelect(setting->DaylightSavingTimeScheduleSelect());
  SetDaylightSavingTimeScheduleData(setting->DaylightSavingTimeScheduleData());
  SetPanicShutdown(setting->PanicShutdown());
  SetTransformerSize(setting->TransformerSize());
}

// Writes on each call, even when the value is the same as before; the same holds for the schedule
// data and the transformer size below.
void TVentrimaPanel_OLA::SetDaylightSavingTimeScheduleSelect(uint8_t Value) {
  auto* setting = dynamic_cast<TOLAPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  setting->SetDaylightSavingTimeScheduleSelect(Value);
  WriteField(fields::kDaylightSelect, 1, {Value});
}

void TVentrimaPanel_OLA::SetDaylightSavingTimeScheduleData(const std::string& Value) {
  auto* setting = dynamic_cast<TOLAPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  // The setting and the image are both served from the cut text, so they cannot differ in what was
  // cut off.
  const std::string data = CutDaylightText(Value);
  setting->SetDaylightSavingTimeScheduleData(data);
  WriteField(fields::kDaylightData, 1, DaylightBytes(data));
}

void TVentrimaPanel_OLA::SetTransformerSize(uint8_t Value) {
  auto* setting = dynamic_cast<TOLAPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  setting->SetTransformerSize(Value);
  WriteField(fields::kTransformerSize, 1, {Value});
}

// Loads the panel's own setting from the image. Each property is emptied before its field is read,
// so no earlier content stands in it during the read. The values go straight into the setting and
// not through the writers above, which would write them back to the image.
void TVentrimaPanel_VU::FillPanelSetting() {
  auto* setting = dynamic_cast<TKRNPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  TValuesArray two(2, 0);
  setting->SetPanelID({});
  ReadField(fields::kPanelID, 1, two);
  setting->SetPanelID(HexText(two));
  // The buffer still holds the bytes of the panel ID; zeroing it keeps them out of the password.
  two.assign(2, 0);
  setting->SetPCPassword({});
  ReadField(fields::kPCPassword, 1, two);
  setting->SetPCPassword(HexText(two));
  setting->SetPanelPartition(0);
  setting->SetPanelPartition(ReadFieldByte(fields::kPanelPartition));
  setting->SetTroubleShutdown(0);
  setting->SetTroubleShutdown(ReadFieldByte(fields::kTroubleShutdown));
  TValuesArray number(kDialStringBytes, 0);
  setting->SetPCNumber({});
  ReadField(fields::kPCPhoneNumber, 1, number);
  setting->SetPCNumber(DecodeDialString(number));
}

void TVentrimaPanel_OLA::FillOLAPanelSetting(TOLAPanelSetting* Value) {
  // A caller may pass a setting of its own to be filled from the image; null means the panel's. If
  // the panel has no OLA setting either, nothing is read, the installer code included.
  TOLAPanelSetting* setting = Value ? Value : dynamic_cast<TOLAPanelSetting*>(GetPanelSetting());
  if (!setting) return;
  TValuesArray number(kDialStringBytes, 0);
  setting->SetPCNumber({});
  ReadField(fields::kPCPhoneNumber, 1, number);
  setting->SetPCNumber(DecodeDialString(number));
  // Each call starts with a fresh zeroed buffer, so no bytes carry over from one two-byte field to
  // the next.
  auto hexText = [this](const TVentrimaField& Field) {
    TValuesArray two(2, 0);
    ReadField(Field, 1, two);
    return HexText(two);
  };
  setting->SetPanelID({});
  setting->SetPanelID(hexText(fields::kPanelID));
  setting->SetPCPassword({});
  setting->SetPCPassword(hexText(fields::kPCPassword));
  setting->SetKvixTCP_IPPassword({});
  setting->SetKvixTCP_IPPassword(hexText(fields::kKvixPassword));
  FillInstallerCodeLock(nullptr);
  FillInstallerCode(nullptr);
  setting->SetPanelPartition(0);
  setting->SetPanelPartition(ReadFieldByte(fields::kPanelPartition));
  setting->SetTroubleShutdown(0);
  setting->SetTroubleShutdown(ReadFieldByte(fields::kTroubleShutdown));
  setting->SetPanicShutdown(0);
  setting->SetPanicShutdown(ReadFieldByte(fields::kPanicShutdown));
  setting->SetDaylightSavingTimeScheduleSelect(0);
  setting->SetDaylightSavingTimeScheduleSelect(ReadFieldByte(fields::kDaylightSelect));
  TValuesArray digits(kDaylightDigits, 0);
  setting->SetDaylightSavingTimeScheduleData({});
  ReadField(fields::kDaylightData, 1, digits);
  setting->SetDaylightSavingTimeScheduleData(DaylightText(digits));
  setting->SetTransformerSize(0);
  setting->SetTransformerSize(ReadFieldByte(fields::kTransformerSize));
}

void TVentrimaPanel_OLA::FillPanelSetting() { FillOLAPanelSetting(nullptr); }

// ---- Panel timing -------------------------------------------------------------------------------

void TVentrimaPanel_VU::WriteTimingByte(const TVentrimaField& Field, uint8_t Value,
                                        const uint8_t& (TKRNPanelTiming::*Get)() const,
                                        void (TKRNPanelTiming::*Set)(const uint8_t&), bool Skip, uint8_t Limit) {
  TKRNPanelTiming* timing = PanelTiming();
  if (!timing) return;
  // Skip asks for the comparison even on a panel that otherwise rewrites unchanged values. The
  // value is compared before it is limited: with a limit of 63, say, a value of 200 is kept and
  // written as 63, and a second 200 differs from 63 and is written again.
  if ((Skip || SkipsUnchangedValues()) && (timing->*Get)() == Value) return;
  // What the timing keeps is what the panel gets, so that object and image agree.
  const uint8_t kept = std::min(Value, Limit);
  (timing->*Set)(kept);
  WriteField(Field, 1, {kept});
}

// Defines one writer for each timing property. Property names the reader and, with Set in front,
// the setter of the timing, so both must exist under those names. The trailing arguments are Skip
// and, where a property has one, its Limit; without it the default in the declaration of
// WriteTimingByte applies.
#define HRVS_TIMING_WRITER(Writer, Field, Property, ...)                                            \
  void TVentrimaPanel_VU::Writer(uint8_t Value) {                                                   \
    WriteTimingByte(fields::Field, Value, &TKRNPanelTiming::Property, &TKRNPanelTiming::Set##Property, \
                    __VA_ARGS__);                                                                   \
  }
// Only the ring counter passes true, so an equal value is never rewritten there. The two limits
// are asked for at each call, so they are those of the panel as it is at that moment.
HRVS_TIMING_WRITER(SetAccessCardCodeEntryToleranceWindow, kToleranceWindow, AccessCardCodeEntryToleranceWindow, false)
HRVS_TIMING_WRITER(SetAutoTestReport, kAutoTestReport, AutoTestReport, false)
HRVS_TIMING_WRITER(SetArmedReportDelay, kArmedReportDelay, ArmedReportDelay, false)
HRVS_TIMING_WRITER(SetDisarmedReportDelay, kDisarmedReportDelay, DisarmedReportDelay, false)
HRVS_TIMING_WRITER(SetClockCompensation, kClockCompensation, ClockCompensation, false)
HRVS_TIMING_WRITER(SetRingCounter, kRingCounter, RingCounter, true)
HRVS_TIMING_WRITER(SetAnswerMachineOverride, kAnswerMachineOverride, AnswerMachineOverride, false)
HRVS_TIMING_WRITER(SetTLMFailTimer, kTLMFailTimer, TLMFailTimer, false)
HRVS_TIMING_WRITER(SetDelayAlarmTransmission, kDelayAlarmTransmission, DelayAlarmTransmission, false)
HRVS_TIMING_WRITER(SetMaxDialingAttempts, kMaxDialingAttempts, MaxDialingAttempts, false)
HRVS_TIMING_WRITER(SetDelayBetweenDialingAttempts, kDelayBetweenDialing, DelayBetweenDialingAttempts, false,
                   DialingDelayLimit())
HRVS_TIMING_WRITER(SetPagerDelayBeforeDataTransmit, kPagerDelay, PagerDelayBeforeDataTransmit, false, PagerDelayLimit())
HRVS_TIMING_WRITER(SetDelayPowerFailureReport, kPowerFailureDelay, DelayPowerFailureReport, false)
// The VU image has no place for it: the VU panel keeps it in the timing only.
HRVS_TIMING_WRITER(SetDelayPowerFailureRestoreReport, kPowerFailureRestoreDelay, DelayPowerFailureRestoreReport, false)
#undef HRVS_TIMING_WRITER

void TVentrimaPanel_VU::SetTestReportTimeOfDay(platform::DateTime Value) {
  TKRNPanelTiming* timing = PanelTiming();
  // An equal time is never rewritten here, whatever SkipsUnchangedValues says. The comparison
  // takes the whole DateTime, while the image receives only what TimeOfDayBytes makes of it.
  if (!timing || timing->TestReportTimeOfDay() == Value) return;
  timing->SetTestReportTimeOfDay(Value);
  WriteField(fields::kTestReportTime, 1, TimeOfDayBytes(Value));
}

void TVentrimaPanel_OLA::SetRepeatPagerReportCodeTransmission(uint8_t Value) {
  // With a timing that is not an OLA one the cast gives null and nothing is kept or written.
  auto* timing = dynamic_cast<TOLAPanelTiming*>(PanelTiming());
  if (!timing) return;
  timing->SetRepeatPagerReportCodeTransmission(Value);
  WriteField(fields::kRepeatPagerCode, 1, {Value});
}

// Goes through the single writers, so the limits and the comparisons apply to a whole timing as
// they do to one value.
void TVentrimaPanel_VU::SetPanelTiming(TKRNPanelTiming* Value) {
  if (!Value) return;
  SetAccessCardCodeEntryToleranceWindow(Value->AccessCardCodeEntryToleranceWindow());
  SetAutoTestReport(Value->AutoTestReport());
  SetTestReportTimeOfDay(Value->TestReportTimeOfDay());
  SetArmedReportDelay(Value->ArmedReportDelay());
  SetDisarmedReportDelay(Value->DisarmedReportDelay());
  SetClockCompensation(Value->ClockCompensation());
  SetRingCounter(Value->RingCounter());
  SetAnswerMachineOverride(Value->AnswerMachineOverride());
  SetTLMFailTimer(Value->TLMFailTimer());
  SetDelayAlarmTransmission(Value->DelayAlarmTransmission());
  SetMaxDialingAttempts(Value->MaxDialingAttempts());
  SetDelayBetweenDialingAttempts(Value->DelayBetweenDialingAttempts());
  SetPagerDelayBeforeDataTransmit(Value->PagerDelayBeforeDataTransmit());
  SetDelayPowerFailureReport(Value->DelayPowerFailureReport());
  SetDelayPowerFailureRestoreReport(Value->DelayPowerFailureRestoreReport());
}

void TVentrimaPanel_OLA::SetPanelTiming(TKRNPanelTiming* Value) {
  // As with the panel setting, a timing of another type is ignored entirely, not copied in part.
  auto* timing = dynamic_cast<TOLAPanelTiming*>(Value);
  if (!timing) return;
  TVentrimaPanel_VU::SetPanelTiming(timing);
  SetRepeatPagerReportCodeTransmission(timing->RepeatPagerReportCodeTransmission());
}

namespace {

// Every timing byte the class's map table has, into Timing; the OLA pager report repeat only
// into an OLA timing.
void ReadTiming(TKRNPanelTiming& Timing, const std::function<bool(const TVentrimaField&, uint8_t&)>& Read) {
  using TSet = void (TKRNPanelTiming::*)(const uint8_t&);
  // Pairs each field with the setter that receives its byte. A timing byte added to the writers
  // needs a row here too, or it is written but never loaded.
  const std::pair<const TVentrimaField*, TSet> bytes[] = {
      {&fields::kClockCompensation, &TKRNPanelTiming::SetClockCompensation},
      {&fields::kRingCounter, &TKRNPanelTiming::SetRingCounter},
      {&fields::kAnswerMachineOverride, &TKRNPanelTiming::SetAnswerMachineOverride},
      {&fields::kTLMFailTimer, &TKRNPanelTiming::SetTLMFailTimer},
      {&fields::kDelayAlarmTransmission, &TKRNPanelTiming::SetDelayAlarmTransmission},
      {&fields::kMaxDialingAttempts, &TKRNPanelTiming::SetMaxDialingAttempts},
      {&fields::kDelayBetweenDialing, &TKRNPanelTiming::SetDelayBetweenDialingAttempts},
      {&fields::kPagerDelay, &TKRNPanelTiming::SetPagerDelayBeforeDataTransmit},
      {&fields::kPowerFailureDelay, &TKRNPanelTiming::SetDelayPowerFailureReport},
      {&fields::kPowerFailureRestoreDelay, &TKRNPanelTiming::SetDelayPowerFailureRestoreReport},
      {&fields::kAutoTestReport, &TKRNPanelTiming::SetAutoTestReport},
      {&fields::kToleranceWindow, &TKRNPanelTiming::SetAccessCardCodeEntryToleranceWindow},
      {&fields::kArmedReportDelay, &TKRNPanelTiming::SetArmedReportDelay},
      {&fields::kDisarmedReportDelay, &TKRNPanelTiming::SetDisarmedReportDelay},
  };
  // One variable serves all rows. That works because it is used only after Read has returned true
  // and stored a new byte in it.
  uint8_t b = 0;
  for (const auto& [field, set] : bytes)
    if (Read(*field, b)) (Timing.*set)(b);
  // The type is tested first, so the pager repeat field is not even read for another timing.
  if (auto* ola = dynamic_cast<TOLAPanelTiming*>(&Timing); ola && Read(fields::kRepeatPagerCode, b))
    ola->SetRepeatPagerReportCodeTransmission(b);
}

}  // namespace

void TVentrimaPanel_VU::ReadTimingInto(TKRNPanelTiming& Timing) {
  ReadTiming(Timing, [this](const TVentrimaField& Field, uint8_t& Byte) {
    TValuesArray values(1, 0);
    // A count of 0 from ReadField is passed on as false, and ReadTiming then leaves that property
    // as it was.
    if (ReadField(Field, 1, values) == 0) return false;
    Byte = values[0];
    return true;
  });
  // The time of day, unlike the single bytes, is set whatever the read returns; the two bytes
  // start at zero.
  TValuesArray time(2, 0);
  ReadField(fields::kTestReportTime, 1, time);
  Timing.SetTestReportTimeOfDay(TimeOfDay(time[0], time[1]));
}

void TVentrimaPanel_VU::FillPanelTiming() {
  if (TKRNPanelTiming* timing = PanelTiming()) ReadTimingInto(*timing);
}

void TVentrimaPanel_OLA::FillOLAPanelTiming(TKRNPanelTiming* Value) {
  // Null means the panel's own timing. A caller's timing is filled in its place and the panel's
  // stays untouched.
  if (TKRNPanelTiming* timing = Value ? Value : PanelTiming()) ReadTimingInto(*timing);
}

void TVentrimaPanel_OLA::FillPanelTiming() { FillOLAPanelTiming(nullptr); }

// ---- Accounts and central telephone numbers -----------------------------------------------------

uint32_t TVentrimaPanel_VU::ReportingAccountCount() const {
  const TKRNSystemOptions* options = SysOptions();
  // One account for each telephone number when the accounts follow the numbers, otherwise one for
  // each partition. Without system options the partitions decide.
  if (options && options->RestrictOptions()->AccountFollows()) return kCentralPhoneNumbers;
  return static_cast<uint32_t>(std::max(0, PartitionCount()));
}

uint32_t TVentrimaPanel_OLA::ReportingAccountCount() const {
  // The account-follows option plays no part on this panel. A negative partition count is raised
  // to 0 before the conversion, since -1 would turn into 4294967295 accounts.
  return static_cast<uint32_t>(std::max(0, PartitionCount()));
}

void TVentrimaPanel_VU::SetReportingAccountNumber(uint32_t AccountNo, const std::string& Value) {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting) return;
  // A number outside the list raises the list's index error before anything is written.
  TCommReportingAccount* account = setting->ReportingAccountList()->GetItem(static_cast<int>(AccountNo) - 1);
  // The account keeps the text as given, and only the image receives the bytes made from it.
  if (!account || (SkipsUnchangedValues() && Value == account->Comm_ReportingAccountNum())) return;
  account->SetComm_ReportingAccountNum(Value);
  const TNumberedField field = AccountField(AccountNo);
  WriteFieldAt(field.Field, 1, AccountNo, HexTextBytes(Value));
}

void TVentrimaPanel_VU::SetPhoneNumberReportingFormat(uint32_t PhoneNo, TReportingFormatType Value) {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting) return;
  TCommPhoneNumber* phone = setting->CommPhoneNumberList()->GetItem(static_cast<int>(PhoneNo) - 1);
  if (!phone || (SkipsUnchangedValues() && Value == phone->Comm_ReportingFormat())) return;
  phone->SetComm_ReportingFormat(Value);
  // Only four bits are stored: the high half of the byte for odd numbers, the low half for even
  // ones. Code 5 is passed as 0x50 for number 1 and as 0x05 for number 2. A format missing from
  // the list has code 0.
  const uint32_t code = GetReportingFormatID(Value) & 15;
  const TNumberedField field = FormatField(PhoneNo);
  WriteFieldAt(field.Field, 1, 1, {static_cast<uint8_t>(PhoneNo % 2 == 1 ? code << 4 : code)});
}

void TVentrimaPanel_VU::SetCentralPhoneNumber(uint32_t PhoneNo, const std::string& Value) {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting) return;
  TCommPhoneNumber* phone = setting->CommPhoneNumberList()->GetItem(static_cast<int>(PhoneNo) - 1);
  // Cut before the comparison, as for the PC number, so the phone entry keeps exactly the text
  // that is encoded.
  const std::string number = CutDialText(Value);
  if (!phone || (SkipsUnchangedValues() && number == phone->Comm_PhoneNumber())) return;
  phone->SetComm_PhoneNumber(number);
  TValuesArray bytes;
  EncodeDialString(number, kDialStringBytes, bytes);
  const TNumberedField field = CentralField(PhoneNo);
  WriteFieldAt(field.Field, 1, 1, bytes);
}

void TVentrimaPanel_VU::SetCommunicationSetting(TKRNCommunicationSetting* Value) {
  if (!Value) return;
  TCommReportingAccountList& accounts = *Value->ReportingAccountList();
  // The given setting may hold more accounts than this panel uses; the surplus is not looked at.
  const int count = std::min<int>(static_cast<int>(ReportingAccountCount()), accounts.Count());
  for (int i = 0; i < count; ++i) {
    TCommReportingAccount* account = accounts.GetItem(i);
    // Only entries marked changed are written. A value altered without its mark does not reach the
    // panel.
    if (!account || !account->Changed()) continue;
    // The entry's own ID selects the target, not its position in the given list. The ID counts
    // from 1, and one outside the panel's list raises the index error of that list.
    SetReportingAccountNumber(account->Comm_ReportingAccountID(), account->Comm_ReportingAccountNum());
    SetReportingAccountUsed(account->Comm_ReportingAccountID(), account->Used());
  }
  TCommPhoneNumberList& phones = *Value->CommPhoneNumberList();
  for (int i = 0; i < phones.Count(); ++i) {
    TCommPhoneNumber* phone = phones.GetItem(i);
    if (!phone || !phone->Changed()) continue;
    SetPhoneNumberReportingFormat(phone->CommPhoneNumberID(), phone->Comm_ReportingFormat());
    SetCentralPhoneNumber(phone->CommPhoneNumberID(), phone->Comm_PhoneNumber());
    SetPhoneNumberUsed(phone->CommPhoneNumberID(), phone->Used());
  }
}

void TVentrimaPanel_VU::FillReportingAccounts() {
  TKRNCommunicationSetting* setting = CommunicationSetting();
  if (!setting) return;
  SetAllReportingAccountsUsed();
  const TKRNSystemOptions* options = SysOptions();
  // Reads the same option that the VU count uses, so the system options must be loaded before this
  // fill for the labels and the number of accounts to match the image.
  const bool follows = options && options->RestrictOptions()->AccountFollows();
  const std::string kind = follows ? TranslateText(415, "CSTN Format") : TranslateText(416, "Area");
  TCommReportingAccountList& accounts = *setting->ReportingAccountList();
  // Takes the smaller of the two counts, so a list with fewer items than the panel has accounts is
  // not read past its end.
  const uint32_t count = std::min<uint32_t>(ReportingAccountCount(), static_cast<uint32_t>(accounts.Count()));
  for (uint32_t n = 1; n <= count; ++n) {
    TCommReportingAccount* account = accounts.GetItem(static_cast<int>(n) - 1);
    if (!account) continue;
    TValuesArray two(2, 0);
    const TNumberedField field = AccountField(n);
    ReadField(field.Field, 1, two);
    account->SetComm_ReportingAccountNum(HexText(two));
    // Accounts are labelled from 1: with the texts given here, account 3 of a panel whose accounts
    // go by area becomes "Reporting Account Number Area 3".
    account->SetComm_ReportingAccountLabel(netmsg::Utf8ToWide(
        TranslateText(414, "Reporting Account Number") + " " + kind + " " + std::to_string(n)));
  }
  SetAllPhoneNumbersUsed();
  TCommPhoneNumberList& phones = *setting->CommPhoneNumberList();
  const uint32_t numbers = std::min<uint32_t>(kCentralPhoneNumbers, static_cast<uint32_t>(phones.Count()));
  for (uint32_t n = 1; n <= numbers; ++n) {
    TCommPhoneNumber* phone = phones.GetItem(static_cast<int>(n) - 1);
    if (!phone) continue;
    TValuesArray bytes(kDialStringBytes, 0);
    const TNumberedField field = CentralField(n);
    ReadField(field.Field, 1, bytes);
    phone->SetComm_PhoneNumber(DecodeDialString(bytes));
    phone->SetComm_PhoneType(ptCSTN);
    // Telephone labels count from 0, unlike the account labels: number 1 is shown as "CSTN Phone
    // Number 0".
    phone->SetComm_PhoneNumberLabel(TranslateText(417, "CSTN Phone Number") + " " + std::to_string(n - 1));
  }
  for (uint32_t n = 1; n <= numbers; ++n) {
    TCommPhoneNumber* phone = phones.GetItem(static_cast<int>(n) - 1);
    if (!phone) continue;
    TValuesArray one(1, 0);
    const TNumberedField field = FormatField(n);
    ReadField(field.Field, 1, one);
    // Mirrors the writer's halves: a byte of 0x53 means code 5 for an odd number and code 3 for an
    // even one.
    const uint8_t code = n % 2 == 1 ? static_cast<uint8_t>(one[0] >> 4) : static_cast<uint8_t>(one[0] & 15);
    // Stored codes start at 0 and the lookup at 1, hence the added one; code 0 is the first entry.
    // The format list must hold its entries by now, since a code beyond its end becomes
    // rfFutureUse15.
    phone->SetComm_ReportingFormat(static_cast<TReportingFormatType>(GetReportingFormat(code + 1)));
  }
}

// ---- Call directions ----------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillOLACallDirections(TPartitionArmDisarmEventCallDirection* Value) {
  // Null refreshes both of the panel's call directions. Otherwise the type of the object passed in
  // selects the one field read into it, and an object of neither type is left alone.
  if (!Value || dynamic_cast<TOLA_TroubleRestoreCallDirection*>(Value)) {
    TPartitionArmDisarmEventCallDirection* t = Value ? Value : OLA_TroubleRestoreCallDirection();
    if (t) ApplyCallDirection(*t, ReadFieldByte(fields::kTroubleRestoreCallDirection));
  }
  if (!Value || dynamic_cast<TOLA_TroubleSpecialReportCodeCallDirection*>(Value)) {
    TPartitionArmDisarmEventCallDirection* t = Value ? Value : OLA_TroubleSpecialReportCodeCallDirection();
    if (t) ApplyCallDirection(*t, ReadFieldByte(fields::kTroubleSpecialCallDirection));
  }
}

void TVentrimaPanel_OLA::SetOLA_TroubleRestoreCallDirection(TOLA_TroubleRestoreCallDirection* Value) {
  TOLA_TroubleRestoreCallDirection* own = OLA_TroubleRestoreCallDirection();
  if (!Value || !own) return;
  // The content is handed over as its encoded byte, so only what that byte can express reaches the
  // panel's object. The image is then written from the panel's object, which keeps the two in
  // step.
  ApplyCallDirection(*own, CallDirectionByte(*Value));
  WriteField(fields::kTroubleRestoreCallDirection, 1, {CallDirectionByte(*own)});
}

void TVentrimaPanel_OLA::SetOLA_TroubleSpecialReportCodeCallDirection(TOLA_TroubleSpecialReportCodeCallDirection* Value) {
  TOLA_TroubleSpecialReportCodeCallDirection* own = OLA_TroubleSpecialReportCodeCallDirection();
  if (!Value || !own) return;
  // Same route through the encoded byte as for the trouble restore directions.
  ApplyCallDirection(*own, CallDirectionByte(*Value));
  WriteField(fields::kTroubleSpecialCallDirection, 1, {CallDirectionByte(*own)});
}

void TVentrimaPanel_OLA::FillDaylightSavingTimeScheduleList() {
  // Nothing is read from the image here; the list receives its entries from AddKnownRegions.
  if (TDaylightSavingTimeScheduleList* list = DaylightSavingTimeScheduleList()) list->AddKnownRegions();
}

// ---- Group readers ------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillSystemGroup() {
  FillPanelSetting();
  FillPanelTiming();
  FillReportingAccounts();
  // The installer data has a step of its own here, since the VU panel setting fill does not touch
  // it.
  FillInstallerGroup(nullptr);
}

void TVentrimaPanel_OLA::FillSystemGroup() {
  // This fill also reads the installer code and its lock, so the separate installer step of the VU
  // version does not appear here.
  FillOLAPanelSetting(nullptr);
  FillOLAPanelTiming(nullptr);
  FillReportingAccounts();
  FillOLACallDirections(nullptr);
}

}  // namespace panel
