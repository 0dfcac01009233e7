// A WQ/RT/Y panel's system option groups: one byte of the image each, read all together by
// FillFamilyGroups and written group by group by SetSystemOptionsGroup.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "panel/options/system_options_containers.h"

namespace panel {

namespace {

bool WqrtOptionBit(uint8_t Byte, int Bit) { return ((Byte >> Bit) & 1) != 0; }

template <size_t N>
uint8_t WqrtOptionByte(const bool (&Bits)[N]) {
  uint8_t b = 0;
  for (size_t i = 0; i < N; ++i)
    if (Bits[i]) b = static_cast<uint8_t>(b | (1u << i));
  return b;
}

// A two-bit field: value 1 is the higher bit, value 2 the lower one.
uint8_t WqrtTwoBitField(uint8_t Value, int LowBit) {
  uint8_t b = 0;
  if (Value & 1) b = static_cast<uint8_t>(b | (1u << (LowBit + 1)));
  if (Value & 2) b = static_cast<uint8_t>(b | (1u << LowBit));
  return b;
}

uint8_t WqrtTwoBitValue(uint8_t Byte, int LowBit) {
  return static_cast<uint8_t>(2 * ((Byte >> LowBit) & 1) + ((Byte >> (LowBit + 1)) & 1));
}

}  // namespace

void TWQ_RT_BasePanel::FillGeneralSystemOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_SystemOptions", 1, 1)[0];
  TMGGeneralSystemOptions* o = FSysOptions->GeneralSystemOptions();
  o->SetPartitioning(WqrtOptionBit(b, 0));
  o->SetBatteryCharging(WqrtOptionBit(b, 1));
  o->SetAudibleTroubleWarning(WqrtOptionBit(b, 2));
  o->SetAudibleTroubleWarningOnAC(WqrtOptionBit(b, 3));
  o->SetRFJamming(WqrtOptionBit(b, 4));
  o->SetExitDelayTermination(WqrtOptionBit(b, 5));
  o->SetTamperSupervision(WqrtOptionBit(b, 6));
  o->SetHoldQ(WqrtOptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetGeneralSystemOptions(const TMGGeneralSystemOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralSystemOptions(Value);
  const bool bits[8] = {Value->Partitioning(),         Value->BatteryCharging(),      Value->AudibleTroubleWarning(),
                        Value->AudibleTroubleWarningOnAC(), Value->RFJamming(),      Value->ExitDelayTermination(),
                        Value->TamperSupervision(),    Value->HoldQ()};
  WriteMapBytes("Map_WQ1430_SystemOptions", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillGeneralCodeOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_CodeOptions", 1, 1)[0];
  TMGGeneralCodeOptions* o = FSysOptions->GeneralCodeOptions();
  o->SetUserCodeLength(WqrtOptionBit(b, 0) ? ucl4Digits : ucl6Digits);
  o->SetLockMasterCode(WqrtOptionBit(b, 1));
  o->SetConfidentialMode(WqrtOptionBit(b, 2));
  o->SetToExitConfidentialMode(WqrtOptionBit(b, 3));
  o->SetConfidentialModeTimer(WqrtOptionBit(b, 4));
  o->SetKLQ6VersionNumber(WqrtOptionBit(b, 5) ? trv2_01AndHigher : trv2_0);
  o->SetDisplayEntryDelayOnKeypad(WqrtOptionBit(b, 6));
  o->SetDisplayExitDelayOnKeypad(WqrtOptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetGeneralCodeOptions(const TMGGeneralCodeOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralCodeOptions(Value);
  const bool bits[8] = {Value->UserCodeLength() == ucl4Digits,
                        Value->LockMasterCode(),
                        Value->ConfidentialMode(),
                        Value->ToExitConfidentialMode(),
                        Value->ConfidentialModeTimer(),
                        Value->KLQ6VersionNumber() == trv2_01AndHigher,
                        Value->DisplayEntryDelayOnKeypad(),
                        Value->DisplayExitDelayOnKeypad()};
  WriteMapBytes("Map_WQ1430_CodeOptions", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillPanicOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_PanicOptions", 1, 1)[0];
  TMGPanicOptions* o = FSysOptions->PanicOptions();
  o->SetPanic1(WqrtOptionBit(b, 0));
  o->SetPanic2(WqrtOptionBit(b, 1));
  o->SetPanic3(WqrtOptionBit(b, 2));
  o->SetPanic1SilentOrAudible(WqrtOptionBit(b, 3));
  o->SetPanic2SilentOrAudible(WqrtOptionBit(b, 4));
  o->SetPanic3SilentOrAudible(WqrtOptionBit(b, 5));
  o->SetAlarmOnExitDelayWhenInstantZoneTriggered(WqrtOptionBit(b, 6));
}

void TWQ_RT_BasePanel::SetPanicOptions(const TMGPanicOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetPanicOptions(Value);
  const bool bits[7] = {Value->Panic1(),
                        Value->Panic2(),
                        Value->Panic3(),
                        Value->Panic1SilentOrAudible(),
                        Value->Panic2SilentOrAudible(),
                        Value->Panic3SilentOrAudible(),
                        Value->AlarmOnExitDelayWhenInstantZoneTriggered()};
  WriteMapBytes("Map_WQ1430_PanicOptions", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillArmingDisarmingOptions1() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_ArmingOptions1", 1, 1)[0];
  TMGArmingDisarmingOptions1* o = FSysOptions->ArmingDisarmingOptions1();
  o->SetTouchRegularForceArm(WqrtOptionBit(b, 0));
  o->SetTouchStayArm(WqrtOptionBit(b, 1));
  o->SetTouchSleepArm(WqrtOptionBit(b, 2));
  o->SetTouchBypassProg(WqrtOptionBit(b, 3));
  o->SetRestrictArmOnBattFail(WqrtOptionBit(b, 4));
  o->SetRestrictArmOnTamperFail(WqrtOptionBit(b, 5));
  o->SetRestrictArmOnRFSupervision(WqrtOptionBit(b, 6));
  o->SetArmDisarmviaBDMQ4(WqrtOptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetArmingDisarmingOptions1(const TMGArmingDisarmingOptions1* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetArmingDisarmingOptions1(Value);
  const bool bits[8] = {Value->TouchRegularForceArm(),      Value->TouchStayArm(),
                        Value->TouchSleepArm(),             Value->TouchBypassProg(),
                        Value->RestrictArmOnBattFail(),     Value->RestrictArmOnTamperFail(),
                        Value->RestrictArmOnRFSupervision(), Value->ArmDisarmviaBDMQ4()};
  WriteMapBytes("Map_WQ1430_ArmingOptions1", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillArmingDisarmingOptions2() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_ArmingOptions2", 1, 1)[0];
  TMGArmingDisarmingOptions2* o = FSysOptions->ArmingDisarmingOptions2();
  o->SetRegularArmSwitchToForce(WqrtOptionBit(b, 0));
  o->SetStayArmSwitchToStayForce(WqrtOptionBit(b, 1));
  o->SetSleepArmSwitchToSleepForce(WqrtOptionBit(b, 2));
  o->SetBellSquawkWithRemote(WqrtOptionBit(b, 3));
  o->SetBellSquawkWithKeypad(WqrtOptionBit(b, 4));
  o->SetBeepOnExitDelay(WqrtOptionBit(b, 5));
  o->SetNoBeepSquawkWhenStay(WqrtOptionBit(b, 6));
  o->SetNoExitDelayWhenRemote(WqrtOptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetArmingDisarmingOptions2(const TMGArmingDisarmingOptions2* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetArmingDisarmingOptions2(Value);
  const bool bits[8] = {Value->RegularArmSwitchToForce(), Value->StayArmSwitchToStayForce(),
                        Value->SleepArmSwitchToSleepForce(), Value->BellSquawkWithRemote(),
                        Value->BellSquawkWithKeypad(),    Value->BeepOnExitDelay(),
                        Value->NoBeepSquawkWhenStay(),    Value->NoExitDelayWhenRemote()};
  WriteMapBytes("Map_WQ1430_ArmingOptions2", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillGeneralZoneOptions1() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_ZoneOptions1", 1, 1)[0];
  TMGGeneralZoneOptions1* o = FSysOptions->GeneralZoneOptions1();
  o->SetMG_ATZDoublingZone(WqrtOptionBit(b, 0));
  o->SetMGATZWiringOptions(WqrtOptionBit(b, 1));
  o->SetMGTamperRecognition(static_cast<TTamperRecognition>(WqrtTwoBitValue(b, 2)));
  o->SetMGGenerateTamperOnBypassedZone(WqrtOptionBit(b, 4));
  o->SetMGSupervisionOptions(static_cast<TSupervisionOptions>(WqrtTwoBitValue(b, 5)));
  o->SetMGGenerateSupervisionOnBypassedZone(WqrtOptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetGeneralZoneOptions1(const TMGGeneralZoneOptions1* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralZoneOptions1(Value);
  const bool bits[8] = {Value->MG_ATZDoublingZone(), Value->MGATZWiringOptions(), false, false,
                        Value->MGGenerateTamperOnBypassedZone(), false, false,
                        Value->MGGenerateSupervisionOnBypassedZone()};
  const uint8_t b = static_cast<uint8_t>(WqrtOptionByte(bits) | WqrtTwoBitField(Value->MGTamperRecognition(), 2) |
                                         WqrtTwoBitField(Value->MGSupervisionOptions(), 5));
  WriteMapBytes("Map_WQ1430_ZoneOptions1", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::FillGeneralZoneOptions2() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_ZoneOptions2", 1, 1)[0];
  TMGGeneralZoneOptions2* o = FSysOptions->GeneralZoneOptions2();
  o->SetMGCheckInSupervisionTime(WqrtOptionBit(b, 0));
  o->SetMGEOLResistors(WqrtOptionBit(b, 1));
  o->SetMGZoneInput1_BecomesA2WireSmokeInput(WqrtOptionBit(b, 2));
  o->SetYV5AInput1Tamper(WqrtOptionBit(b, 3));
  o->SetYV5BInput1Tamper(WqrtOptionBit(b, 4));
  o->SetYV5CInput1Tamper(WqrtOptionBit(b, 5));
}

void TWQ_RT_BasePanel::SetGeneralZoneOptions2(const TMGGeneralZoneOptions2* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralZoneOptions2(Value);
  const bool bits[6] = {Value->MGCheckInSupervisionTime(), Value->MGEOLResistors(),
                        Value->MGZoneInput1_BecomesA2WireSmokeInput(), Value->YV5AInput1Tamper(),
                        Value->YV5BInput1Tamper(), Value->YV5CInput1Tamper()};
  WriteMapBytes("Map_WQ1430_ZoneOptions2", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillQuillorOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_QuillorOptions", 1, 1)[0];
  FSysOptions->QuillorOptions()->SetCallBack(WqrtOptionBit(b, 0));
  FSysOptions->QuillorOptions()->SetMGAutomaticEventBufferTransmission(WqrtOptionBit(b, 1));
}

void TWQ_RT_BasePanel::SetQuillorOptions(const TMGQuillorOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetQuillorOptions(Value);
  const bool bits[2] = {Value->CallBack(), Value->MGAutomaticEventBufferTransmission()};
  WriteMapBytes("Map_WQ1430_QuillorOptions", TValuesArray{WqrtOptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillEN50131Options() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapBytes("Map_WQ1430_EN50131Options", 1, 1)[0];
  TEN50131Options* o = FSysOptions->EN50131Options();
  o->SetEnterCodeToViewTrouble(WqrtOptionBit(b, 0));
  o->SetEnterCodeToViewAlarmInMemory(WqrtOptionBit(b, 1));
  o->SetTroubleLatch(WqrtOptionBit(b, 2));
  o->SetBellSquawkOnInstaller(WqrtOptionBit(b, 3));
  o->SetAckTroublesBeforeArming(WqrtOptionBit(b, 4));
  o->SetDoNotArmIfZoneOpensDuringExitDelay(WqrtOptionBit(b, 5));
}

void TWQ_RT_BasePanel::SetEN50131Options(const TEN50131Options* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetEN50131Options(Value);
  if (!FSupportEN50131) return;
  const bool bits[6] = {Value->EnterCodeToViewTrouble(), Value->EnterCodeToViewAlarmInMemory(),
                        Value->TroubleLatch(),           Value->BellSquawkOnInstaller(),
                        Value->AckTroublesBeforeArming(), Value->DoNotArmIfZoneOpensDuringExitDelay()};
  const uint8_t old = ReadMapBytes("Map_WQ1430_EN50131Options", 1, 1)[0];
  WriteMapBytes("Map_WQ1430_EN50131Options", TValuesArray{static_cast<uint8_t>((old & 0xC0) | WqrtOptionByte(bits))},
                1);
}

void TWQ_RT_BasePanel::FillFamilyGroups() {
  FillGeneralSystemOptions();
  FillGeneralCodeOptions();
  FillPanicOptions();
  FillDialerOptions();
  FillQuillorOptions();
  FillArmingDisarmingOptions1();
  FillArmingDisarmingOptions2();
  FillGeneralZoneOptions1();
  FillGeneralZoneOptions2();
  FillEventCallDirection1();
  FillEventCallDirection2();
  FillEventCallDirection3();
  FillDaylightOptions();
  FillCP01Options();
  FillCP01DisableCallWaiting();
  FillEN50131Options();
}

void TWQ_RT_BasePanel::SetSystemOptionsGroup(TMGSystemOptions* Value) {
  if (!Value || !Value->Changed()) return;
  SetGeneralSystemOptions(Value->GeneralSystemOptions());
  SetGeneralCodeOptions(Value->GeneralCodeOptions());
  SetPanicOptions(Value->PanicOptions());
  SetDialerOptions(Value->DialerOptions());
  SetQuillorOptions(Value->QuillorOptions());
  SetArmingDisarmingOptions1(Value->ArmingDisarmingOptions1());
  SetArmingDisarmingOptions2(Value->ArmingDisarmingOptions2());
  SetGeneralZoneOptions1(Value->GeneralZoneOptions1());
  SetGeneralZoneOptions2(Value->GeneralZoneOptions2());
  SetDaylightOptions(Value->DaylightOptions());
  SetEventCallDirection1(Value->EventCallDirection1());
  SetEventCallDirection2(Value->EventCallDirection2());
  SetEventCallDirection3(Value->EventCallDirection3());
  SetCP01Options(Value->FB35_Options());
  SetCP01DisableCallWaiting(Value->FB35_DisableCallWaiting());
  SetEN50131Options(Value->EN50131Options());
  StoreFileImageRecord();
}

}  // namespace panel
