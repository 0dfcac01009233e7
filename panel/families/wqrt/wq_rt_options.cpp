// A WQ/RT/Y panel's system option groups: one byte of the image each, read all together by
// FillFamilyGroups and written group by group by SetSystemOptionsGroup.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "panel/options/system_options_containers.h"

namespace panel {

namespace {

// A two-bit field: value 1 is the higher bit, value 2 the lower one.
uint8_t WqrtTwoBitField(uint8_t Value, int LowBit) {
  // With LowBit 2, value 1 gives 0x08, value 2 gives 0x04 and value 3 gives 0x0C. Higher bits of
  // Value are ignored, so the result can't spill into neighbouring options.
  uint8_t b = 0;
  if (Value & 1) b = static_cast<uint8_t>(b | (1u << (LowBit + 1)));
  if (Value & 2) b = static_cast<uint8_t>(b | (1u << LowBit));
  return b;
}

// The inverse of WqrtTwoBitField, with the same swapped bit order. For byte 0x08 and LowBit 2, bit
// 2 is clear and bit 3 is set, which gives 2 * 0 + 1 = 1.
uint8_t WqrtTwoBitValue(uint8_t Byte, int LowBit) {
  return static_cast<uint8_t>(2 * ((Byte >> LowBit) & 1) + ((Byte >> (LowBit + 1)) & 1));
}

}  // namespace

// Element i becomes bit i, so the order of a caller's array is the layout of the byte: {true,
// false, true} gives 0x05. Bits beyond the end of a short array stay 0, and elements after the
// eighth are dropped.
uint8_t TWQ_RT_BasePanel::OptionByte(std::span<const bool> Bits) {
  uint8_t b = 0;
  for (size_t i = 0; i < Bits.size() && i < 8; ++i)
    if (Bits[i]) b = static_cast<uint8_t>(b | (1u << i));
  return b;
}

// The group readers below follow this pattern: without an options object they do nothing,
// otherwise they read their byte once and spread its bits over the model.
void TWQ_RT_BasePanel::FillGeneralSystemOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_SystemOptions", 1);
  TMGGeneralSystemOptions* o = FSysOptions->GeneralSystemOptions();
  // MarkPartitionsUsed tests this flag, so the system options have to be read before the areas
  // are.
  o->SetPartitioning(OptionBit(b, 0));
  o->SetBatteryCharging(OptionBit(b, 1));
  o->SetAudibleTroubleWarning(OptionBit(b, 2));
  o->SetAudibleTroubleWarningOnAC(OptionBit(b, 3));
  o->SetRFJamming(OptionBit(b, 4));
  o->SetExitDelayTermination(OptionBit(b, 5));
  o->SetTamperSupervision(OptionBit(b, 6));
  o->SetHoldQ(OptionBit(b, 7));
}

// The group writers below share this shape: a null or unchanged group leaves both model and image
// alone, otherwise the model is updated first and the byte is rebuilt from Value. Storing the
// image is left to the caller. SetPartition passes the panel's own group here, so Value can be the
// very object being updated.
void TWQ_RT_BasePanel::SetGeneralSystemOptions(const TMGGeneralSystemOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralSystemOptions(Value);
  // The array position is the bit number and has to mirror FillGeneralSystemOptions: Partitioning
  // at index 0 is 0x01 and HoldQ at index 7 is 0x80.
  const bool bits[8] = {Value->Partitioning(),         Value->BatteryCharging(),      Value->AudibleTroubleWarning(),
                        Value->AudibleTroubleWarningOnAC(), Value->RFJamming(),      Value->ExitDelayTermination(),
                        Value->TamperSupervision(),    Value->HoldQ()};
  WriteMapBytes("Map_WQ1430_SystemOptions", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillGeneralCodeOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_CodeOptions", 1);
  TMGGeneralCodeOptions* o = FSysOptions->GeneralCodeOptions();
  // A set bit means the shorter code: 1 selects four digits and 0 selects six.
  o->SetUserCodeLength(OptionBit(b, 0) ? ucl4Digits : ucl6Digits);
  o->SetLockMasterCode(OptionBit(b, 1));
  o->SetConfidentialMode(OptionBit(b, 2));
  o->SetToExitConfidentialMode(OptionBit(b, 3));
  o->SetConfidentialModeTimer(OptionBit(b, 4));
  o->SetKLQ6VersionNumber(OptionBit(b, 5) ? trv2_01AndHigher : trv2_0);
  o->SetDisplayEntryDelayOnKeypad(OptionBit(b, 6));
  o->SetDisplayExitDelayOnKeypad(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetGeneralCodeOptions(const TMGGeneralCodeOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralCodeOptions(Value);
  // The two enum options are turned into bits by comparing with the value that the reader gives
  // for a set bit. Any other value is written as 0.
  const bool bits[8] = {Value->UserCodeLength() == ucl4Digits,
                        Value->LockMasterCode(),
                        Value->ConfidentialMode(),
                        Value->ToExitConfidentialMode(),
                        Value->ConfidentialModeTimer(),
                        Value->KLQ6VersionNumber() == trv2_01AndHigher,
                        Value->DisplayEntryDelayOnKeypad(),
                        Value->DisplayExitDelayOnKeypad()};
  WriteMapBytes("Map_WQ1430_CodeOptions", TValuesArray{OptionByte(bits)}, 1);
}

// Seven options are read; bit 7 of the byte is not looked at.
void TWQ_RT_BasePanel::FillPanicOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_PanicOptions", 1);
  TMGPanicOptions* o = FSysOptions->PanicOptions();
  o->SetPanic1(OptionBit(b, 0));
  o->SetPanic2(OptionBit(b, 1));
  o->SetPanic3(OptionBit(b, 2));
  o->SetPanic1SilentOrAudible(OptionBit(b, 3));
  o->SetPanic2SilentOrAudible(OptionBit(b, 4));
  o->SetPanic3SilentOrAudible(OptionBit(b, 5));
  o->SetAlarmOnExitDelayWhenInstantZoneTriggered(OptionBit(b, 6));
}

void TWQ_RT_BasePanel::SetPanicOptions(const TMGPanicOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetPanicOptions(Value);
  // With seven elements, OptionByte leaves bit 7 at 0, so a write clears that bit whatever the
  // image held before.
  const bool bits[7] = {Value->Panic1(),
                        Value->Panic2(),
                        Value->Panic3(),
                        Value->Panic1SilentOrAudible(),
                        Value->Panic2SilentOrAudible(),
                        Value->Panic3SilentOrAudible(),
                        Value->AlarmOnExitDelayWhenInstantZoneTriggered()};
  WriteMapBytes("Map_WQ1430_PanicOptions", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillArmingDisarmingOptions1() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_ArmingOptions1", 1);
  TMGArmingDisarmingOptions1* o = FSysOptions->ArmingDisarmingOptions1();
  o->SetTouchRegularForceArm(OptionBit(b, 0));
  o->SetTouchStayArm(OptionBit(b, 1));
  o->SetTouchSleepArm(OptionBit(b, 2));
  o->SetTouchBypassProg(OptionBit(b, 3));
  o->SetRestrictArmOnBattFail(OptionBit(b, 4));
  o->SetRestrictArmOnTamperFail(OptionBit(b, 5));
  o->SetRestrictArmOnRFSupervision(OptionBit(b, 6));
  o->SetArmDisarmviaBDMQ4(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetArmingDisarmingOptions1(const TMGArmingDisarmingOptions1* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetArmingDisarmingOptions1(Value);
  // The array is read row by row, left to right: TouchBypassProg is element 3 and so bit 3,
  // matching FillArmingDisarmingOptions1.
  const bool bits[8] = {Value->TouchRegularForceArm(),      Value->TouchStayArm(),
                        Value->TouchSleepArm(),             Value->TouchBypassProg(),
                        Value->RestrictArmOnBattFail(),     Value->RestrictArmOnTamperFail(),
                        Value->RestrictArmOnRFSupervision(), Value->ArmDisarmviaBDMQ4()};
  WriteMapBytes("Map_WQ1430_ArmingOptions1", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillArmingDisarmingOptions2() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_ArmingOptions2", 1);
  TMGArmingDisarmingOptions2* o = FSysOptions->ArmingDisarmingOptions2();
  o->SetRegularArmSwitchToForce(OptionBit(b, 0));
  o->SetStayArmSwitchToStayForce(OptionBit(b, 1));
  o->SetSleepArmSwitchToSleepForce(OptionBit(b, 2));
  o->SetBellSquawkWithRemote(OptionBit(b, 3));
  o->SetBellSquawkWithKeypad(OptionBit(b, 4));
  o->SetBeepOnExitDelay(OptionBit(b, 5));
  o->SetNoBeepSquawkWhenStay(OptionBit(b, 6));
  o->SetNoExitDelayWhenRemote(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetArmingDisarmingOptions2(const TMGArmingDisarmingOptions2* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetArmingDisarmingOptions2(Value);
  // Row by row again: BellSquawkWithRemote is bit 3 and NoExitDelayWhenRemote is bit 7. Moving an
  // entry would silently exchange options in the image.
  const bool bits[8] = {Value->RegularArmSwitchToForce(), Value->StayArmSwitchToStayForce(),
                        Value->SleepArmSwitchToSleepForce(), Value->BellSquawkWithRemote(),
                        Value->BellSquawkWithKeypad(),    Value->BeepOnExitDelay(),
                        Value->NoBeepSquawkWhenStay(),    Value->NoExitDelayWhenRemote()};
  WriteMapBytes("Map_WQ1430_ArmingOptions2", TValuesArray{OptionByte(bits)}, 1);
}

// This byte mixes single flags in bits 0, 1, 4 and 7 with two-bit fields in bits 2 to 3 and 5 to
// 6. For 0x28, bits 3 and 5 are set, so tamper recognition reads as 1 and supervision as 2.
void TWQ_RT_BasePanel::FillGeneralZoneOptions1() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_ZoneOptions1", 1);
  TMGGeneralZoneOptions1* o = FSysOptions->GeneralZoneOptions1();
  // FillHardwareInputGroup tests this flag to decide on the upper half of the inputs, so this
  // group has to be read before it.
  o->SetMG_ATZDoublingZone(OptionBit(b, 0));
  o->SetMGATZWiringOptions(OptionBit(b, 1));
  o->SetMGTamperRecognition(static_cast<TTamperRecognition>(WqrtTwoBitValue(b, 2)));
  o->SetMGGenerateTamperOnBypassedZone(OptionBit(b, 4));
  o->SetMGSupervisionOptions(static_cast<TSupervisionOptions>(WqrtTwoBitValue(b, 5)));
  o->SetMGGenerateSupervisionOnBypassedZone(OptionBit(b, 7));
}

void TWQ_RT_BasePanel::SetGeneralZoneOptions1(const TMGGeneralZoneOptions1* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralZoneOptions1(Value);
  // The false entries hold the places of the two-bit fields, so that the later flags still land on
  // bits 4 and 7.
  const bool bits[8] = {Value->MG_ATZDoublingZone(), Value->MGATZWiringOptions(), false, false,
                        Value->MGGenerateTamperOnBypassedZone(), false, false,
                        Value->MGGenerateSupervisionOnBypassedZone()};
  // The fields can be joined with a plain OR because their places are 0 in the flag byte. Tamper
  // recognition 1 and supervision 2 with all flags off give 0x08 | 0x20 = 0x28, the value that the
  // reader splits again.
  const uint8_t b = static_cast<uint8_t>(OptionByte(bits) | WqrtTwoBitField(Value->MGTamperRecognition(), 2) |
                                         WqrtTwoBitField(Value->MGSupervisionOptions(), 5));
  WriteMapBytes("Map_WQ1430_ZoneOptions1", TValuesArray{b}, 1);
}

void TWQ_RT_BasePanel::FillGeneralZoneOptions2() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_ZoneOptions2", 1);
  TMGGeneralZoneOptions2* o = FSysOptions->GeneralZoneOptions2();
  o->SetMGCheckInSupervisionTime(OptionBit(b, 0));
  o->SetMGEOLResistors(OptionBit(b, 1));
  o->SetMGZoneInput1_BecomesA2WireSmokeInput(OptionBit(b, 2));
  o->SetYV5AInput1Tamper(OptionBit(b, 3));
  o->SetYV5BInput1Tamper(OptionBit(b, 4));
  o->SetYV5CInput1Tamper(OptionBit(b, 5));
}

void TWQ_RT_BasePanel::SetGeneralZoneOptions2(const TMGGeneralZoneOptions2* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetGeneralZoneOptions2(Value);
  // Six options fill bits 0 to 5, so bits 6 and 7 are written as 0.
  const bool bits[6] = {Value->MGCheckInSupervisionTime(), Value->MGEOLResistors(),
                        Value->MGZoneInput1_BecomesA2WireSmokeInput(), Value->YV5AInput1Tamper(),
                        Value->YV5BInput1Tamper(), Value->YV5CInput1Tamper()};
  WriteMapBytes("Map_WQ1430_ZoneOptions2", TValuesArray{OptionByte(bits)}, 1);
}

void TWQ_RT_BasePanel::FillQuillorOptions() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_QuillorOptions", 1);
  FSysOptions->QuillorOptions()->SetCallBack(OptionBit(b, 0));
  FSysOptions->QuillorOptions()->SetMGAutomaticEventBufferTransmission(OptionBit(b, 1));
}

void TWQ_RT_BasePanel::SetQuillorOptions(const TMGQuillorOptions* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetQuillorOptions(Value);
  // Just two bits are in use here, and the remaining six are written as 0.
  const bool bits[2] = {Value->CallBack(), Value->MGAutomaticEventBufferTransmission()};
  WriteMapBytes("Map_WQ1430_QuillorOptions", TValuesArray{OptionByte(bits)}, 1);
}

// The byte is read whether or not FSupportEN50131 is set; that flag restricts the writer alone.
void TWQ_RT_BasePanel::FillEN50131Options() {
  if (!FSysOptions) return;
  const uint8_t b = ReadMapByte("Map_WQ1430_EN50131Options", 1);
  TEN50131Options* o = FSysOptions->EN50131Options();
  o->SetEnterCodeToViewTrouble(OptionBit(b, 0));
  o->SetEnterCodeToViewAlarmInMemory(OptionBit(b, 1));
  o->SetTroubleLatch(OptionBit(b, 2));
  o->SetBellSquawkOnInstaller(OptionBit(b, 3));
  o->SetAckTroublesBeforeArming(OptionBit(b, 4));
  o->SetDoNotArmIfZoneOpensDuringExitDelay(OptionBit(b, 5));
}

void TWQ_RT_BasePanel::SetEN50131Options(const TEN50131Options* Value) {
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetEN50131Options(Value);
  // Comes after the model update, so a panel without this support keeps the new options in its
  // model while its image byte stays as it was.
  if (!FSupportEN50131) return;
  const bool bits[6] = {Value->EnterCodeToViewTrouble(), Value->EnterCodeToViewAlarmInMemory(),
                        Value->TroubleLatch(),           Value->BellSquawkOnInstaller(),
                        Value->AckTroublesBeforeArming(), Value->DoNotArmIfZoneOpensDuringExitDelay()};
  // Unlike the other writers here, this one keeps the bits it doesn't own. If the old byte is 0xFF
  // and TroubleLatch is the one option on, the result is 0xC0 | 0x04 = 0xC4.
  const uint8_t old = ReadMapByte("Map_WQ1430_EN50131Options", 1);
  WriteMapBytes("Map_WQ1430_EN50131Options", TValuesArray{static_cast<uint8_t>((old & 0xC0) | OptionByte(bits))},
                1);
}

// Reads the groups into the model in one pass. A new group needs a call here and its counterpart
// in SetSystemOptionsGroup, or it would be read without being written back. The areas and hardware
// inputs depend on flags read here, so their groups come after this one.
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

// The set as a whole has to report a change before any group is looked at. The group writers in
// this file then test their own group, so an edit to one of those leaves the bytes of the others
// unwritten.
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
  // The group writers in this file change the image without storing it, so a single store here
  // covers all of them.
  StoreFileImageRecord();
}

}  // namespace panel
