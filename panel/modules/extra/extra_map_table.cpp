/*
 * Builds a table of named byte fields and turns reads and writes by name into accesses to a
 * module's EEPROM image. The Add functions of the unnamed namespace fill one TModuleMapRows with
 * the names and layouts, model by model, and ExtraModuleMapTable wraps the result in a TMapTable.
 * The ReadModule and WriteModule functions take the table as an argument, while the ReadExtra and
 * WriteExtra functions pass in the table built here. A read narrows from bytes to a byte to a bit
 * or flag, and a write widens the other way until it reaches SetEEpromMapByte. Values stay at
 * their own bit position in the byte, so a caller of the bit functions must name a bit that the
 * row's mask covers.
 */
#include "panel/modules/extra/extra_map_table.h"

#include <cstdio>
#include <deque>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace panel {

// The order of the four numbers is fixed by the format. Bytes 2, stride 2, address 32 and mask 255
// give "002 002 0032 255", and with AddressWidth 5 the address becomes "00032". The widths are
// minimums, so a longer number is written in full and not cut to its column.
void TModuleMapRows::Add(const std::string& Name, int Bytes, int Stride, int Address, int Mask, int AddressWidth) {
  char value[32];
  std::snprintf(value, sizeof value, "%03d %03d %0*d %03d", Bytes, Stride, AddressWidth, Address, Mask);
  // The row keeps bare pointers into these strings, so the strings must never move. A deque leaves
  // its elements in place when it grows at the end. A vector would relocate them, and short
  // strings, whose characters usually sit inside the string object, would leave dangling pointers.
  // For the same reason a copy of the whole struct still points at the texts of the original.
  const std::string& name = Texts.emplace_back(Name);
  const std::string& text = Texts.emplace_back(value);
  Rows.push_back({name.c_str(), text.c_str()});
}

// The order of Names is the bit order, so inserting a name shifts the mask of every name after it.
// Three names at address 20 with StrideFrom2 10 give masks 1, 2 and 4 and strides 1, 1 and 10.
// Eight names fill the byte, the last with mask 128; a ninth would get 256, which no longer fits
// in one.
void TModuleMapRows::AddBits(const std::string& Prefix, const std::vector<std::string>& Names, int Address,
                             int StrideFrom2, int AddressWidth) {
  for (size_t n = 0; n < Names.size(); ++n)
    Add(Prefix + Names[n], 1, n < 2 ? 1 : StrideFrom2, Address, 1 << n, AddressWidth);
}

namespace {

using TExtraRows = TModuleMapRows;

// Both ends are included: stem "Partition", 1 to 8 and tail "_Enabled" give Partition1_Enabled to
// Partition8_Enabled. The result is empty when From is greater than To. Passed to AddBits, number
// n lands on bit n - 1.
std::vector<std::string> Numbered(const std::string& Stem, int From, int To, const std::string& Tail = "") {
  std::vector<std::string> names;
  for (int n = From; n <= To; ++n) names.push_back(Stem + std::to_string(n) + Tail);
  return names;
}

// The field names after the prefix must match those that FillTimedPGM and UpdateTimedPGM append,
// because both models go through the same code with only the prefix changed. Each flag of byte 16
// has its own mask, so writing one leaves its neighbours alone.
void AddPowerSupplies(TExtraRows& r) {
  const std::string vb42 = "Map_VB42_";
  r.Add(vb42 + "TamperInput", 1, 1, 16, 1);
  r.Add(vb42 + "BatteryCharging", 1, 1, 16, 2);
  r.Add(vb42 + "PGM_Timed", 1, 1, 16, 4);
  r.Add(vb42 + "PGM_Time_Units", 1, 1, 16, 8);
  r.Add(vb42 + "PGM_Normally_closed", 1, 1, 16, 16);
  r.Add(vb42 + "AC_Failure_Report_Delay", 1, 1, 17, 255);
  r.Add(vb42 + "PGM_Delay", 1, 1, 18, 255);
  r.Add(vb42 + "PGM_Activation_Event", 1, 1, 19, 255);
  // The module's own layout: the feature row has stride 15 and offset 22 is skipped.
  r.Add(vb42 + "PGM_Activation_Feature", 1, 15, 20, 255);
  r.Add(vb42 + "PGM_Activation_Start", 1, 1, 21, 255);
  r.Add(vb42 + "PGM_Activation_End", 1, 1, 23, 255);
  r.Add(vb42 + "PGM_Deactivation_Event", 1, 1, 24, 255);
  r.Add(vb42 + "PGM_Deactivation_Feature", 1, 1, 25, 255);
  r.Add(vb42 + "PGM_Deactivation_Start", 1, 1, 26, 255);
  r.Add(vb42 + "PGM_Deactivation_End", 1, 1, 27, 255);

  const std::string vb53 = "Map_VB53_";
  r.Add(vb53 + "BatteryCharging", 1, 1, 16, 2);
  r.Add(vb53 + "AC_Failure_Report_Delay", 1, 1, 17, 255);
  r.Add(vb53 + "AC_Restore_Report_Delay", 1, 1, 18, 255);
  const char* events[] = {"PGM_Activation_Event",   "PGM_Activation_Feature",   "PGM_Activation_Start",
                          "PGM_Activation_End",     "PGM_Deactivation_Event",   "PGM_Deactivation_Feature",
                          "PGM_Deactivation_Start", "PGM_Deactivation_End",     "PGM_Delay"};
  // The array order is the byte order: the activation event is at 32, the deactivation end at 39
  // and the delay at 40. The flags follow in byte 41 with masks 4, 8 and 16. Stride 15 repeats
  // this block for each output, so the activation event of output 2 is at 32 + 15 = 47.
  for (int i = 0; i < 9; ++i) r.Add(vb53 + events[i], 1, 15, 32 + i, 255);
  r.Add(vb53 + "PGM_Timed", 1, 15, 41, 4);
  r.Add(vb53 + "PGM_Time_Units", 1, 15, 41, 8);
  r.Add(vb53 + "PGM_Normally_closed", 1, 15, 41, 16);
}

// Byte 19 holds two single-bit fields, with masks 4 and 8, and byte 20 gives one bit to each of
// eight partitions.
void AddAQM6(TExtraRows& r) {
  // A model without a class of its own: nothing looks these rows up.
  const std::string p = "Map_OBL4AQM6_";
  r.Add(p + "NbRings", 1, 1, 16, 255);
  r.Add(p + "AMOverrideDelay", 1, 1, 17, 255);
  r.Add(p + "OutputTimer", 1, 1, 18, 255);
  r.Add(p + "PGM1", 1, 1, 19, 4);
  r.Add(p + "PGMBaseTime", 1, 1, 19, 8);
  r.AddBits(p, Numbered("PartitionAccess", 1, 8), 20);
}

// Byte 16 holds the eight partition bits and byte 19 the six option bits. The order of the option
// names here must agree with kDVACSOptions in extra_modules.cpp, which uses the position of a name
// as its bit number.
void AddDVACS(TExtraRows& r) {
  const std::string p = "Map_KRN6DVACS_";
  r.AddBits(p, Numbered("Partition", 1, 8, "_Enabled"), 16);
  r.Add(p + "IDCode", 1, 1, 17, 255);
  r.Add(p + "CallResponse", 1, 1, 18, 255);
  r.AddBits(p, {"TamperModuleStatus", "GroupAlarmRestore", "GroupTamperRestore", "GroupArmDisarm", "GroupSpecial",
                "GroupTroubleRestore"},
            19);
  const std::pair<const char*, int> codes[] = {
      {"ZoneAlarmReportCode", 32},           {"ZoneTamperReportCode", 224},     {"KeySwitchArmingReportCode", 416},
      {"UsersArmingReportCode", 480},        {"PartitionsOpenReportCode", 678}, {"SpecialSystemStatusReportCode", 694},
      {"SpecialArmingReportCode", 710},      {"SpecialDisarmReportCode", 734}, {"SpecialAlarmReportCode", 758},
      {"SystemTroubleReportCode", 774}};
  // A report code takes two bytes and the stride equals the size, so the codes of one list are
  // packed: code 3 of ZoneAlarmReportCode is at 32 + 2 * 2 = 36. The next start address limits a
  // list. From 32 to 224 there is room for 96 codes, and from 678 to 694 for 8.
  for (const auto& [name, address] : codes) r.Add(p + name, 2, 2, address, 255);
}

void AddListenIn(TExtraRows& r) {
  const std::string p = "Map_KRNLQN3_";
  r.AddBits(p, Numbered("Partition_Assignment", 1, 8), 16);
  r.AddBits(p, Numbered("CanPage", 1, 8), 24);
  // Each panic button has two bits of byte 28: mask 3 is bits 0 and 1, 12 is bits 2 and 3, 48 is
  // bits 4 and 5, and 192 is bits 6 and 7.
  const int panic[] = {3, 12, 48, 192};
  for (int n = 1; n <= 4; ++n) r.Add(p + "PanicBtnOptions" + std::to_string(n), 1, 1, 28, panic[n - 1]);
  r.AddBits(p, Numbered("Partition_AudioLabel", 1, 8), 32);
  r.AddBits(p, Numbered("Partition_UserLabel", 1, 8), 33);
  r.Add(p + "SystemAudioLabel", 1, 1, 34, 1);
  // SystemAudioLabel has bit 0 of byte 34, so the shift starts at 1 and these names take masks 2
  // to 128. The two V1_10 rows below name masks 2 and 4 of the same byte again, so a write through
  // either name changes the same bit.
  for (int n = 1; n <= 7; ++n) r.Add(p + "PersonalizedAudioLabelsFutureUse" + std::to_string(n), 1, 1, 34, 1 << n);
  r.Add(p + "V1_10_AlarmPersonnalAudioLabel", 1, 1, 34, 2);
  r.Add(p + "V1_10_FireAlarmPersonnalAudioLabel", 1, 1, 34, 4);
  r.AddBits(p, Numbered("PlayStatus_Partition", 1, 8), 35);
  const char* timers[] = {"TmrUserAccess",        "TmrRingCounter",        "TmrAMORDelay",
                          "TmrTLMFail",           "TmrCallBackDelay",      "TmrSection029",
                          "TmrMsgRepeatDelay",    "TmrAlarmMsgRepeat",     "TmrFireAlarmMsgRepeat",
                          "TmrResponseCodeEntry", "TmrCallBackCodeEntry",  "TmrPreAlarmAudioRecording",
                          "TmrPostAlarmAudioRecording"};
  // Thirteen one-byte timers fill addresses 39 to 51 in array order, directly before the
  // three-byte access code at 52. Another entry in the array would overlap that code.
  for (int i = 0; i < 13; ++i) r.Add(p + timers[i], 1, 1, 39 + i, 255);
  r.Add(p + "TmrCallBackAccessCode", 3, 3, 52, 255);
  // One substation has two time windows of five bytes each: start (2), stop (2) and days (1). The
  // first runs from 64 to 68 and the second from 69 to 73. Stride 10 steps over both windows, so
  // the start time of substation 2 is at 74.
  r.Add(p + "SubStation_StartTime1", 2, 10, 64, 255);
  r.Add(p + "SubStation_StopTime1", 2, 10, 66, 255);
  r.Add(p + "SubStation_Days1", 1, 10, 68, 255);
  r.Add(p + "SubStation_StartTime2", 2, 10, 69, 255);
  r.Add(p + "SubStation_StopTime2", 2, 10, 71, 255);
  r.Add(p + "SubStation_Days2", 1, 10, 73, 255);

  // The option bytes: one row per bit.
  r.AddBits(p, {"ModuleTamperInput", "TelephoneLineMonitoring", "VolumeBypass", "ContinuousRecording",
                "CommunicationPanel", "LocateFeedback", "ConnectionCode", "CallBackConnection"},
            20);
  r.AddBits(p, {"Sub1_AntiTamperSwt", "Sub2_AntiTamperSwt", "Sub3_AntiTamperSwt", "Sub4_AntiTamperSwt",
                "BackGroundMusic", "UserPhoneline", "MonitoringPhoneline", "PhonelineDefault"},
            21);
  r.AddBits(p, {"ZoneAlarmLIMode", "FireAlarmLIMode", "DuressLIMode", "PanicEmergencyLIMode", "PanicMedicalLIMode",
                "PanicFireLIMode", "ZoneTamperLIMode", "ZoneSupervisionLIMode"},
            22);
  r.AddBits(p, {"ZoneFireLoopLIMode", "ModuleTamperLIMode", "DoorForceLIMode", "BusFaultLIMode", "PanicPoliceLIMode",
                "ConnectionOptions2FutureUse5", "ConnectionOptions2FutureUse6", "ConnectionOptions2FutureUse7"},
            23);
  r.AddBits(p, {"Substation1Feedback", "Substation2Feedback", "Substation3Feedback", "Substation4Feedback",
                "PanicAudibleFutureUse4", "PanicAudibleFutureUse5", "PanicAudibleFutureUse6",
                "PanicAudibleFutureUse7"},
            29);
  r.AddBits(p, {"Audio1OnExitDelay", "Audio1OnArming", "Audio1OnDisarming", "Audio1OnEntryDelay", "Audio1Welcome",
                "Audio1Goodbye", "Audio1OnSystemTrouble", "Audio1InstallerInOut"},
            30);
  r.AddBits(p, {"Audio2MusicOn", "Audio2PersonalRecording", "Audio2PlayArmed", "Audio2ListenInOn", "Audio2FutureUse4",
                "Audio2NewAlarmSamePartition", "Audio2NewAlarmOtherPartition", "Audio2ToBegin"},
            31);
}

void AddPrinters(TExtraRows& r) {
  const std::string p = "Map_OBLPQN_";
  r.AddBits(p, Numbered("Partition", 1, 8), 16);
  r.Add(p + "ZoneStatusPrn", 1, 1, 17, 255);
  r.AddBits(p, {"PrintMiscEvents", "PrintArmingDisArmEv", "PrintAlarmRestEv", "PrintTamperRestEv",
                "PrintTroubleRestEv", "PrintSpecialEv", "PrintAccessEv"},
            29);
  r.Add(p + "ParallelPort", 1, 1, 30, 1);
  r.Add(p + "OfflineStatusIgnored", 1, 1, 30, 4);
  r.Add(p + "PaperEmptyIgnored", 1, 1, 30, 8);
  r.Add(p + "PrinterFaultIgnored", 1, 1, 30, 16);
  r.Add(p + "PrinterBusyIgnored", 1, 1, 30, 32);
  r.Add(p + "SerialPort", 1, 1, 31, 1);
  // Mask 6 covers bits 1 and 2 beside SerialPort in bit 0. The masked value is not shifted down,
  // so the four settings read as 0, 2, 4 and 6.
  r.Add(p + "BaudRate", 1, 1, 31, 6);
  r.Add(p + "PGM_Timed", 1, 1, 32, 1);
  r.Add(p + "PGM_Normally_closed", 1, 1, 32, 2);
  r.Add(p + "PGM_Time_Units", 1, 1, 32, 4);
  r.Add(p + "PGM_Delay", 1, 1, 33, 255);
  const char* events[] = {"PGM_Activation_Event",   "PGM_Activation_Feature",   "PGM_Activation_Start",
                          "PGM_Activation_End",     "PGM_Deactivation_Event",   "PGM_Deactivation_Feature",
                          "PGM_Deactivation_Start", "PGM_Deactivation_End"};
  for (int i = 0; i < 8; ++i) r.Add(p + events[i], 1, 1, 34 + i, 255);
  const char* manual[] = {"Misc",           "ArmDisarm",     "AlarmRestore",  "TamperRestore",
                          "TroubleRestore", "SpecialEvents", "AccessEvents",  "AllEvents"};
  // Each manual print entry is a four-byte value, so the addresses step by four: 42, 46 and so on
  // up to 70, with the last one ending at 73.
  for (int i = 0; i < 8; ++i) r.Add(p + "ManualPrint_" + manual[i], 4, 1, 42 + 4 * i, 255);
  const std::tuple<const char*, int, int> labels[] = {
      {"AreaMessages", 14, 80},       {"ZoneMessages", 16, 206},    {"UserMessages", 16, 1742},
      {"DoorMessages", 16, 17742},    {"PhoneMessages", 16, 18254}, {"RemoteMessages", 16, 18318},
      {"KswMessages", 16, 18446},     {"KeysMessages", 16, 18958},  {"ExtraMessages", 24, 19222},
      {"ZoneMessages2", 16, 29385}};
  // Size and stride are the same, so the labels of a kind lie end to end. Zone labels of 16 bytes
  // from 206 to 1742 leave room for 96 of them, and user labels from 1742 to 17742 for 1000.
  // Addresses above 9999 are why these rows take width 5.
  for (const auto& [name, width, address] : labels) r.Add(p + name, width, width, address, 255, 5);

  r.Add("Map_OBL4PQN2_TamperEnable", 1, 1, 32, 16);

  const std::string q = "Map_OBL4PQN4_";
  r.Add(q + "HomeAutomationEnable", 1, 1, 31, 8, 5);
  r.Add(q + "HomeAutomationProtocol", 1, 1, 31, 48, 5);
  r.Add(q + "VirtualPGM_DeactivationOn", 1, 10, 24570, 3, 5);
  r.Add(q + "VirtualPGM_Time_Units", 1, 10, 24570, 4, 5);
  r.Add(q + "VirtualPGM_Resend", 1, 10, 24570, 8, 5);
  r.Add(q + "VirtualPGM_Delay", 1, 10, 24571, 255, 5);
  // The names come out as "VirtualPGM_Activation_Event" and so on, since the events array already
  // starts with "PGM_". With the flags at 24570 and the delay at 24571, the eight bytes from 24572
  // to 24579 complete a block of ten, which is the stride.
  for (int i = 0; i < 8; ++i) r.Add(q + "Virtual" + events[i], 1, 10, 24572 + i, 255, 5);
  // The V1_00 and V1_10 names overlap at 24870 and 24871: the same byte is reachable under two
  // names, and the caller chooses the one to use.
  r.Add(q + "V1_00_CBUS_App1", 1, 8, 24870, 255, 5);
  r.Add(q + "V1_00_CBUS_App2", 1, 8, 24871, 255, 5);
  r.Add(q + "V1_10_CBUS_Lighting", 1, 8, 24870, 255, 5);
  r.Add(q + "V1_10_CBUS_AirConditionning", 1, 8, 24871, 255, 5);
  r.Add(q + "V1_10_CBUS_SecurityApp", 1, 8, 24873, 255, 5);
  r.Add(q + "V1_10_PartitionAffected", 1, 8, 25129, 255, 5);
  r.Add(q + "V1_10_TamperEnable", 1, 1, 32, 16, 5);

  // C-Bus entries (30 of 8 bytes) and virtual inputs (16 of 7 bytes).
  r.Add(q + "CBUS_AppSelection", 1, 8, 24880, 1, 5);
  r.Add(q + "CBUS_OnCommand", 1, 8, 24880, 6, 5);
  r.Add(q + "CBUS_OffCommand", 1, 8, 24880, 24, 5);
  const char* entry[] = {"CBUS_PGMAssociation", "CBUS_OnGroupAdd", "CBUS_OnRampPeriod", "CBUS_OnRampFinalLevel",
                         "CBUS_OffGroupAdd",    "CBUS_OffRampPeriod", "CBUS_OffRampFinalLevel"};
  // Byte 24880 packs the selection and both commands under masks 1, 6 and 24. The seven bytes from
  // 24881 to 24887 complete the entry of eight, so entry 2 starts at 24888.
  for (int i = 0; i < 7; ++i) r.Add(q + entry[i], 1, 8, 24881 + i, 255, 5);
  r.Add(q + "VirtualInput_InputEnabled", 1, 7, 25180, 1, 5);
  r.Add(q + "VirtualInput_Application", 1, 7, 25180, 2, 5);
  r.Add(q + "VirtualInput_InputClose", 1, 7, 25180, 12, 5);
  r.Add(q + "VirtualInput_BaseTime", 1, 7, 25180, 16, 5);
  const char* input[] = {"VirtualInput_Timer",         "VirtualInput_OpenGroupAdd", "VirtualInput_OpenCommand",
                         "VirtualInput_CloseGroupAdd", "VirtualInput_CloseCommand", "VirtualInput_RampThreshold"};
  // These six bytes, 25181 to 25186, follow the packed byte 25180 and make up the stride of 7.
  // Input 2 therefore starts at 25187.
  for (int i = 0; i < 6; ++i) r.Add(q + input[i], 1, 7, 25181 + i, 255, 5);
  r.AddBits(q, {"ReportOptions1_GlobalSecurity", "ReportOptions1_SystemArmedDisarmed", "ReportOptions1_EntryExitDelay",
                "ReportOptions1_ZoneInAlarm", "ReportOptions1_FireAlarm", "ReportOptions1_SilentAlarm",
                "ReportOptions1_PanicAlarm", "ReportOptions1_FutureUse7"},
            25130, 10, 5);
  r.AddBits(q, {"ReportOptions2_LowBattery", "ReportOptions2_ACFailure", "ReportOptions2_ReadyToArm",
                "ReportOptions2_ZoneOpen", "ReportOptions2_ZoneTamper", "ReportOptions2_ZoneBypassed",
                "ReportOptions2_UserCodeEntered", "ReportOptions2_TLMTrouble"},
            25131, 10, 5);
  r.AddBits(q, {"CBUS_EntryMEssages_ArmSystem", "CBUS_EntryMEssages_RaiseAlarm", "CBUS_EntryMEssages_CBusTamper",
                "CBUS_EntryMEssages_FutureUse3", "CBUS_EntryMEssages_FutureUse4", "CBUS_EntryMEssages_FutureUse5",
                "CBUS_EntryMEssages_FutureUse6", "CBUS_EntryMEssages_FutureUse7"},
            25132, 10, 5);
}

TExtraRows BuildRows() {
  TExtraRows rows;
  AddPowerSupplies(rows);
  AddAQM6(rows);
  AddDVACS(rows);
  AddListenIn(rows);
  AddPrinters(rows);
  rows.Add("Map_NOD3D_PSeudoPanelMode", 1, 1, 32, 1);
  return rows;
}

}  // namespace

// The order of the two statics matters. The table is built from rows that point into the texts
// held by the first static, and statics are destroyed in reverse order, so the texts outlast the
// table. The language makes the first initialization safe for concurrent callers.
const TMapTable& ExtraModuleMapTable() {
  static const TExtraRows rows = BuildRows();
  static const TMapTable table(rows.Rows);
  return table;
}

bool ReadModuleBytes(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                     TValuesArray& Values) {
  return ReadMapItem(Manager, Table, Name, Values, Index) != 0;
}

// The read goes into a local array, so Value is touched only after success. For a row of several
// bytes the result is the first one.
bool ReadModuleByte(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                    uint8_t& Value) {
  TValuesArray values;
  if (!ReadModuleBytes(Manager, Table, Name, Index, values) || values.empty()) return false;
  Value = values[0];
  return true;
}

// Bit counts from bit 0 of the whole byte and not from the lowest bit of the mask. A row with mask
// 2 must be read with Bit 1: a byte of 2 shifted by 1 gives true. Bit 0 would give false whatever
// is stored, because the mask has removed that bit.
bool ReadModuleBit(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index, int Bit,
                   bool& Value) {
  uint8_t byte = 0;
  if (!ReadModuleByte(Manager, Table, Name, Index, byte)) return false;
  Value = ((byte >> Bit) & 1) != 0;
  return true;
}

void WriteModuleBytes(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                      const TValuesArray& Values) {
  const std::string text = Table.Lookup(Name);
  if (text.empty()) return;
  TValuesArray values = Values;
  const size_t count = static_cast<size_t>(MapByteCount(text));
  // Short input is filled up with zeros to the row's byte count, so {5} for a two-byte row becomes
  // {5, 0} and the second byte is written as zero, not kept. Longer input is passed on at its full
  // length.
  if (values.size() < count) values.resize(count, 0);
  Manager.SetEEpromMapByte(text, values, Index);
}

void WriteModuleByte(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index,
                     uint8_t Value) {
  WriteModuleBytes(Manager, Table, Name, Index, TValuesArray{Value});
}

// Bit must be 0 to 7 and lie inside the row's mask. For mask 2, Bit 1 sends 2 to set the bit and 0
// to clear it. With a mask of several bits, the others it covers are cleared as well.
void WriteModuleBit(TEEpromManager& Manager, const TMapTable& Table, std::string_view Name, int32_t Index, int Bit,
                    bool Value) {
  WriteModuleByte(Manager, Table, Name, Index, Value ? static_cast<uint8_t>(1u << Bit) : uint8_t{0});
}

bool ReadExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, TValuesArray& Values) {
  return ReadModuleBytes(Manager, ExtraModuleMapTable(), Name, Index, Values);
}

bool ReadExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t& Value) {
  return ReadModuleByte(Manager, ExtraModuleMapTable(), Name, Index, Value);
}

bool ReadExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool& Value) {
  return ReadModuleBit(Manager, ExtraModuleMapTable(), Name, Index, Bit, Value);
}

// No bit number is needed, so one caller can serve models that keep the same setting in different
// bits. PGM_Time_Units, for example, has mask 8 in the power supplies and 4 in the printers.
bool ReadExtraFlag(TEEpromManager& Manager, std::string_view Name, int32_t Index, bool& Value) {
  uint8_t byte = 0;
  if (!ReadExtraByte(Manager, Name, Index, byte)) return false;
  Value = byte != 0;
  return true;
}

// 0xFF has every bit set, so whatever the row's mask lets through becomes 1. This is the
// counterpart of ReadExtraFlag, which accepts any nonzero result as true.
void WriteExtraFlag(TEEpromManager& Manager, std::string_view Name, int32_t Index, bool Value) {
  WriteExtraByte(Manager, Name, Index, Value ? uint8_t{0xFF} : uint8_t{0});
}

void WriteExtraBytes(TEEpromManager& Manager, std::string_view Name, int32_t Index, const TValuesArray& Values) {
  WriteModuleBytes(Manager, ExtraModuleMapTable(), Name, Index, Values);
}

void WriteExtraByte(TEEpromManager& Manager, std::string_view Name, int32_t Index, uint8_t Value) {
  WriteModuleByte(Manager, ExtraModuleMapTable(), Name, Index, Value);
}

void WriteExtraBit(TEEpromManager& Manager, std::string_view Name, int32_t Index, int Bit, bool Value) {
  WriteModuleBit(Manager, ExtraModuleMapTable(), Name, Index, Bit, Value);
}

}  // namespace panel
