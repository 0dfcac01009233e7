/*
 * Publishes the properties of the listen-in classes and moves their settings between typed objects
 * and the module's image, where a value is addressed by a row name, an index and sometimes a bit.
 * CreateListenIn picks the class from the firmware, and AfterCreation then makes the substations
 * that the fills and updates walk through. FillModule reads substations, timers, access code,
 * option bytes and label flags, and UpdateModule writes the same groups back under the same row
 * names. TKRNLQN3_V1_10 overrides single steps of that path to add mute schedules, two named audio
 * labels and the partition labels. Assign copies between modules without using the image.
 */
#include "panel/modules/extra/listen_in.h"

#include "foundation/helpers.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/keypads/keypad_module.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace panel {

// Takes exactly eight names and publishes each as a read/write property, so the class must have a
// getter of that name and a setter of the name with Set in front. OnArming, for example, needs
// OnArming and SetOnArming.
#define HRVS_LQN3_PROPS_(N0, N1, N2, N3, N4, N5, N6, N7)                                      \
  NX_PROP_RW(N0, N0, Set##N0), NX_PROP_RW(N1, N1, Set##N1), NX_PROP_RW(N2, N2, Set##N2),     \
      NX_PROP_RW(N3, N3, Set##N3), NX_PROP_RW(N4, N4, Set##N4), NX_PROP_RW(N5, N5, Set##N5), \
      NX_PROP_RW(N6, N6, Set##N6), NX_PROP_RW(N7, N7, Set##N7)

// The class info and the row suffixes of an option byte.
#define HRVS_LQN3_OPTION_BYTE_DEFINE(Class, Rows, ...)                        \
  NX_DEFINE_CLASS(Class, HRVS_LQN3_PROPS_(__VA_ARGS__))                       \
  const std::array<const char*, 8>& Class::RowNames() const {                 \
    static const std::array<const char*, 8> rows = Rows;                      \
    return rows;                                                              \
  }

// The parentheses of this macro keep the eight comma-separated row names together as one macro
// argument; written bare they would be split and run into the property names. The double braces
// initialise the array inside std::array.
#define HRVS_ROWS_(...) {{__VA_ARGS__}}

// The base class publishes no properties. The classes defined below it list their property names
// apart from their row suffixes, because the two can differ: OnArming is stored in the row ending
// in Audio1OnArming. A suffix's position in its list is its bit number, so reordering a list moves
// settings to other bits.
NX_DEFINE_CLASS(TLQN3_OptionByte)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_GeneralOptions1,
                             HRVS_ROWS_("ModuleTamperInput", "TelephoneLineMonitoring", "VolumeBypass",
                                        "ContinuousRecording", "CommunicationPanel", "LocateFeedback",
                                        "ConnectionCode", "CallBackConnection"),
                             ModuleTamperInput, TelephoneLineMonitoring, VolumeBypass, ContinuousRecording,
                             CommunicationPanel, LocateFeedback, ConnectionCode, CallBackConnection)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_GeneralOptions2,
                             HRVS_ROWS_("Sub1_AntiTamperSwt", "Sub2_AntiTamperSwt", "Sub3_AntiTamperSwt",
                                        "Sub4_AntiTamperSwt", "BackGroundMusic", "UserPhoneline",
                                        "MonitoringPhoneline", "PhonelineDefault"),
                             Sub1_AntiTamperSwt, Sub2_AntiTamperSwt, Sub3_AntiTamperSwt, Sub4_AntiTamperSwt,
                             BackGroundMusic, UserPhoneline, MonitoringPhoneline, PhonelineDefault)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_ConnectionOptions1,
                             HRVS_ROWS_("ZoneAlarmLIMode", "FireAlarmLIMode", "DuressLIMode", "PanicEmergencyLIMode",
                                        "PanicMedicalLIMode", "PanicFireLIMode", "ZoneTamperLIMode",
                                        "ZoneSupervisionLIMode"),
                             ZoneAlarmLIMode, FireAlarmLIMode, DuressLIMode, PanicEmergencyLIMode, PanicMedicalLIMode,
                             PanicFireLIMode, ZoneTamperLIMode, ZoneSupervisionLIMode)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_ConnectionOptions2,
                             HRVS_ROWS_("ZoneFireLoopLIMode", "ModuleTamperLIMode", "DoorForceLIMode",
                                        "BusFaultLIMode", "PanicPoliceLIMode", "ConnectionOptions2FutureUse5",
                                        "ConnectionOptions2FutureUse6", "ConnectionOptions2FutureUse7"),
                             ZoneFireLoopLIMode, ModuleTamperLIMode, DoorForceLIMode, BusFaultLIMode,
                             PanicPoliceLIMode, FutureUse5, FutureUse6, FutureUse7)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_SubstationPanicAudible,
                             HRVS_ROWS_("Substation1Feedback", "Substation2Feedback", "Substation3Feedback",
                                        "Substation4Feedback", "PanicAudibleFutureUse4", "PanicAudibleFutureUse5",
                                        "PanicAudibleFutureUse6", "PanicAudibleFutureUse7"),
                             Substation1Feedback, Substation2Feedback, Substation3Feedback, Substation4Feedback,
                             PanicAudibleFutureUse4, PanicAudibleFutureUse5, PanicAudibleFutureUse6,
                             PanicAudibleFutureUse7)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_AudioMessageOptions1,
                             HRVS_ROWS_("Audio1OnExitDelay", "Audio1OnArming", "Audio1OnDisarming",
                                        "Audio1OnEntryDelay", "Audio1Welcome", "Audio1Goodbye",
                                        "Audio1OnSystemTrouble", "Audio1InstallerInOut"),
                             OnExitDelay, OnArming, OnDisarming, OnEntryDelay, Welcome, Goodbye, OnSystemTrouble,
                             InstallerInOut)
HRVS_LQN3_OPTION_BYTE_DEFINE(TLQN3_AudioMessageOptions2,
                             HRVS_ROWS_("Audio2MusicOn", "Audio2PersonalRecording", "Audio2PlayArmed",
                                        "Audio2ListenInOn", "Audio2FutureUse4", "Audio2NewAlarmSamePartition",
                                        "Audio2NewAlarmOtherPartition", "Audio2ToBegin"),
                             MusicOn, PersonalRecording, PlayArmed, ListenInOn, AudioMessageOptions2FutureUse4,
                             NewAlarmSamePartition, NewAlarmOtherPartition, ToBegin)

NX_DEFINE_CLASS(TLQN3_Timers, NX_PROP_RW(TmrUserAccess, TmrUserAccess, SetTmrUserAccess),
                NX_PROP_RW(TmrRingCounter, TmrRingCounter, SetTmrRingCounter),
                NX_PROP_RW(TmrAMORDelay, TmrAMORDelay, SetTmrAMORDelay),
                NX_PROP_RW(TmrTLMFail, TmrTLMFail, SetTmrTLMFail),
                NX_PROP_RW(TmrCallBackDelay, TmrCallBackDelay, SetTmrCallBackDelay),
                NX_PROP_RW(TmrSection029, TmrSection029, SetTmrSection029),
                NX_PROP_RW(TmrMsgRepeatDelay, TmrMsgRepeatDelay, SetTmrMsgRepeatDelay),
                NX_PROP_RW(TmrAlarmMsgRepeat, TmrAlarmMsgRepeat, SetTmrAlarmMsgRepeat),
                NX_PROP_RW(TmrFireAlarmMsgRepeat, TmrFireAlarmMsgRepeat, SetTmrFireAlarmMsgRepeat),
                NX_PROP_RW(TmrResponseCodeEntry, TmrResponseCodeEntry, SetTmrResponseCodeEntry),
                NX_PROP_RW(TmrCallBackCodeEntry, TmrCallBackCodeEntry, SetTmrCallBackCodeEntry),
                NX_PROP_RW(TmrPreAlarmAudioRecording, TmrPreAlarmAudioRecording, SetTmrPreAlarmAudioRecording),
                NX_PROP_RW(TmrPostAlarmAudioRecording, TmrPostAlarmAudioRecording, SetTmrPostAlarmAudioRecording),
                NX_PROP_RW(TmrCallBackAccessCode, TmrCallBackAccessCode, SetTmrCallBackAccessCode))
NX_DEFINE_CLASS(TLQN3_Substation, NX_PROP_RO(NbrPartitions, NbrPartitions), NX_PROP_RW(ID, ID, SetID),
                NX_PROP_RW(PanicBtnOptions, PanicBtnOptions, SetPanicBtnOptions),
                NX_PROP_RO(CanPageCount, CanPageCount))
NX_DEFINE_CLASS(TLQN3_Substation_v1_10)
NX_DEFINE_CLASS(TSubstationList)
HRVS_DEFINE_CREATED_CLASS(
    TKRNLQN3, NX_PROP_RO(NbrPartitions, NbrPartitions),
    NX_PROP_RW(SystemAudioLabel, SystemAudioLabel, SetSystemAudioLabel),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse1, PersonalizedAudioLabelsFutureUse1,
               SetPersonalizedAudioLabelsFutureUse1),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse2, PersonalizedAudioLabelsFutureUse2,
               SetPersonalizedAudioLabelsFutureUse2),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse3, PersonalizedAudioLabelsFutureUse3,
               SetPersonalizedAudioLabelsFutureUse3),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse4, PersonalizedAudioLabelsFutureUse4,
               SetPersonalizedAudioLabelsFutureUse4),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse5, PersonalizedAudioLabelsFutureUse5,
               SetPersonalizedAudioLabelsFutureUse5),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse6, PersonalizedAudioLabelsFutureUse6,
               SetPersonalizedAudioLabelsFutureUse6),
    NX_PROP_RW(PersonalizedAudioLabelsFutureUse7, PersonalizedAudioLabelsFutureUse7,
               SetPersonalizedAudioLabelsFutureUse7))
HRVS_DEFINE_CREATED_CLASS(TKRNLQN3_V1_10,
                          NX_PROP_RW(AlarmPersonnalAudioLabel, AlarmPersonnalAudioLabel, SetAlarmPersonnalAudioLabel),
                          NX_PROP_RW(FireAlarmPersonnalAudioLabel, FireAlarmPersonnalAudioLabel,
                                     SetFireAlarmPersonnalAudioLabel))

namespace {

// Prefix of the row names built in this code. Both directions get their names through LQN3Row, so
// a fill and its update address the same row as long as they pass the same stem and number.
const std::string kLQN3Map = "Map_KRNLQN3_";

std::string LQN3Row(const std::string& Field) { return kLQN3Map + Field; }
// For numbered rows: the stem PanicBtnOptions with number 3 gives Map_KRNLQN3_PanicBtnOptions3.
// Numbers count from 1, while the bit positions passed beside them count from 0.
std::string LQN3Row(const char* Stem, int Number) { return kLQN3Map + Stem + std::to_string(Number); }

// Row suffixes by timer index. The position is the index given to StoreTimer and Timer, so the
// order must match the timer numbering of TLQN3_Timers. The call-back access code is not listed,
// since it takes three bytes and has its own conversion.
const char* const kTimerRows[TLQN3_Timers::kTimers] = {
    "TmrUserAccess",        "TmrRingCounter",       "TmrAMORDelay",          "TmrTLMFail",
    "TmrCallBackDelay",     "TmrSection029",        "TmrMsgRepeatDelay",     "TmrAlarmMsgRepeat",
    "TmrFireAlarmMsgRepeat", "TmrResponseCodeEntry", "TmrCallBackCodeEntry", "TmrPreAlarmAudioRecording",
    "TmrPostAlarmAudioRecording"};
// Position of TmrCallBackDelay in kTimerRows. FillModule compares its loop index with this number,
// so the two must be changed together.
constexpr int kCallBackDelay = 4;

// Flag by flag in bit order, each through its own row; a flag whose read yields nothing
// keeps its value.
void FillOptionByte(TEEpromManager& Manager, TLQN3_OptionByte& Record) {
  for (int n = 0; n < 8; ++n) {
    bool flag = false;
    if (ReadExtraBit(Manager, LQN3Row(Record.RowNames()[static_cast<size_t>(n)]), 1, n, flag)) Record.StoreFlag(n, flag);
  }
}

// Writes the eight flags in the same order and under the same names as FillOptionByte, both taking
// the names from the record's RowNames. The index is 1 because these rows belong to the whole
// module and not to a substation.
void UpdateOptionByte(TEEpromManager& Manager, const TLQN3_OptionByte& Record) {
  for (int n = 0; n < 8; ++n)
    WriteExtraBit(Manager, LQN3Row(Record.RowNames()[static_cast<size_t>(n)]), 1, n, Record.Flag(n));
}

// One substation's mute schedule from its three rows (index = substation number); false
// when a read yields nothing (the later reads of the substation are skipped).
// A start or stop row: hour then minute. Out-of-range hours and minutes are taken as the last
// valid ones; the image keeps them until the next update.
bool ReadScheduleTime(TEEpromManager& Manager, const std::string& Name, int32_t Substation,
                      platform::DateTime& Time) {
  TValuesArray values;
  // Two bytes are needed; a shorter result counts as no value, and Time is left as the caller had
  // it.
  if (!ReadExtraBytes(Manager, Name, Substation, values) || values.size() < 2) return false;
  // The limits are applied to hour and minute separately: bytes 255 and 255 give 23:59, and 7 and
  // 80 give 07:59.
  Time = EncodeKeypadTime(std::min<uint32_t>(values[0], 23), std::min<uint32_t>(values[1], 59));
  return true;
}

// One substation's mute schedule from its three rows (index = substation number), each
// through the schedule's setters; false when a read yields nothing (the later reads of the
// substation are skipped).
bool FillMuteSchedule(TEEpromManager& Manager, int32_t Substation, const std::string& Suffix,
                      TIntervalSchedule& Schedule) {
  // Each part is stored as soon as it is read. If the stop row yields nothing, the schedule
  // therefore holds the new start time with its earlier stop time and days.
  platform::DateTime time = 0;
  if (!ReadScheduleTime(Manager, LQN3Row("SubStation_StartTime" + Suffix), Substation, time)) return false;
  Schedule.SetSchedule_StartTime(time);
  if (!ReadScheduleTime(Manager, LQN3Row("SubStation_StopTime" + Suffix), Substation, time)) return false;
  Schedule.SetSchedule_EndTime(time);
  uint8_t days = 0;
  if (!ReadExtraByte(Manager, LQN3Row("SubStation_Days" + Suffix), Substation, days)) return false;
  // The day byte becomes a set with one member per bit; UpdateMuteSchedule turns the set back into
  // a byte with BitSetToByte.
  Schedule.SetDaysSchedules(ByteToBitSet(days));
  return true;
}

// The counterpart of FillMuteSchedule: start and stop go out as an hour byte followed by a minute
// byte, the order ReadScheduleTime expects, and the days as one byte. The tail "1" or "2" picks
// the rows of schedule A or B.
void UpdateMuteSchedule(TEEpromManager& Manager, int32_t Substation, const std::string& tail,
                        const TIntervalSchedule& Schedule) {
  WriteExtraBytes(Manager, LQN3Row("SubStation_StartTime" + tail), Substation,
                  TValuesArray{GetHourOfTime(Schedule.Schedule_StartTime()),
                               GetMinuteOfTime(Schedule.Schedule_StartTime())});
  WriteExtraBytes(Manager, LQN3Row("SubStation_StopTime" + tail), Substation,
                  TValuesArray{GetHourOfTime(Schedule.Schedule_EndTime()), GetMinuteOfTime(Schedule.Schedule_EndTime())});
  WriteExtraByte(Manager, LQN3Row("SubStation_Days" + tail), Substation, BitSetToByte(Schedule.DaysSchedules()));
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------------

const std::array<const char*, 8>& TLQN3_OptionByte::RowNames() const {
  // Static, because the function returns a reference that must outlive the call. The option-byte
  // classes override this with their own list, which is how FillOptionByte and UpdateOptionByte
  // handle them through one base type.
  static const std::array<const char*, 8> none{"", "", "", "", "", "", "", ""};
  return none;
}

// The inherited part is copied from whatever source is given, the flags only from a source whose
// class info is exactly Class. The same bit has another meaning in another option byte, so copying
// across classes would turn one option into an unrelated one.
void TLQN3_OptionByte::AssignFlags(const netmsg::TPersistent& Source, const netmsg::TClassInfo& Class) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TLQN3_OptionByte*>(&Source);
  if (source && &source->ClassInfo() == &Class) FFlags = source->FFlags;
}

// Copies the timer array and the access code as they stand, without the setters. A source of
// another type gives the inherited part only.
void TLQN3_Timers::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TLQN3_Timers*>(&Source);
  if (!source || source == this) return;
  FTimers = source->FTimers;
  FTmrCallBackAccessCode = source->FTmrCallBackAccessCode;
}

// Decodes six decimal digits from three bytes, high nibble first. Nibble 10 stands for digit 0,
// and a plain 0 is accepted as 0 too: AA 12 A5 in hex gives 001205, that is 1205. Missing bytes
// count as 0.
bool AccessCodeFromBytes(const TValuesArray& Bytes, uint32_t& Code) {
  uint32_t code = 0;
  for (size_t i = 0; i < 3; ++i) {
    const uint8_t b = i < Bytes.size() ? Bytes[i] : 0;
    for (const uint8_t nibble : {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 15)}) {
      // Nibbles 11 to 15 are no digits. Code has not been written at this point, so the caller
      // keeps what it held.
      if (nibble > 10) return false;
      code = code * 10 + (nibble == 10 ? 0 : nibble);
    }
  }
  Code = code;
  return true;
}

// The inverse of AccessCodeFromBytes for codes of up to six digits: 1205 becomes the text 001205,
// then AA12A5, then the bytes AA, 12 and A5 in hex.
TValuesArray AccessCodeToBytes(uint32_t Code) {
  char digits[16];
  // The padding to six digits matters, as the text is cut into three pairs below. The buffer has
  // room for the ten digits a 32-bit value can reach.
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(Code));
  std::string text(digits, 6);
  // Replaces leading zeros as well as inner ones, so code 0 is stored as three bytes of AA in hex.
  std::replace(text.begin(), text.end(), '0', 'A');
  TValuesArray bytes;
  for (size_t i = 0; i < 6; i += 2) bytes.push_back(foundation::HexToByte(foundation::AnsiString(text.substr(i, 2)), 0));
  return bytes;
}

// Copies the ID along with the settings, so after an assignment the target carries the source's
// substation number.
void TLQN3_Substation::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TLQN3_Substation*>(&Source);
  if (!source || source == this) return;
  FID = source->FID;
  FPanicBtnOptions = source->FPanicBtnOptions;
  FAssignment = source->FAssignment;
  FPlayStatus = source->FPlayStatus;
  FCanPage = source->FCanPage;
}

TLQN3_Substation_v1_10::TLQN3_Substation_v1_10()
    : FMuteScheduleA(std::make_unique<TIntervalSchedule>(this)),
      FMuteScheduleB(std::make_unique<TIntervalSchedule>(this)) {}

TLQN3_Substation_v1_10::~TLQN3_Substation_v1_10() = default;

// A source that is a plain TLQN3_Substation gives its common settings and leaves both mute
// schedules as they are.
void TLQN3_Substation_v1_10::Assign(const netmsg::TPersistent& Source) {
  TLQN3_Substation::Assign(Source);
  const auto* source = dynamic_cast<const TLQN3_Substation_v1_10*>(&Source);
  if (!source || source == this) return;
  // The schedules are owned objects, so their contents are copied. The pointers stay with their
  // own substation, and references handed out earlier remain valid.
  FMuteScheduleA->Assign(*source->FMuteScheduleA);
  FMuteScheduleB->Assign(*source->FMuteScheduleB);
}

// Sets the item class of the list to the plain substation. The V1_10 module names its own class
// when it creates the items.
TSubstationList::TSubstationList() { SetClassRef(&TLQN3_Substation::StaticClassInfo()); }

// A null source changes nothing. The inherited copy runs for any other source, and the items are
// then assigned only when that source is a substation list as well.
void TSubstationList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TSubstationList*>(Source))
    AssignItemsFrom(*this, *Source, foundation::THalvionObject::StaticClassInfo());
}

// Used by TKRNLQN3::Assign. It hands over items on the level of TLQN3_Substation; a null source is
// ignored.
void TSubstationList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) AssignItemsFrom(*this, *Source, TLQN3_Substation::StaticClassInfo());
}

// ---- TKRNLQN3 --------------------------------------------------------------------------------------

std::unique_ptr<TKRNLQN3> TKRNLQN3::CreateListenIn(uint8_t /*AFamily*/, uint8_t Version, uint8_t Revision) {
  // 1.00 to 1.09 lie below 10 after the subtraction; version 0 wraps to a large value.
  const auto firmware = static_cast<uint16_t>(Version * 256 + Revision - 256);
  // The result is the distance from 1.00 in revisions: version 1 revision 9 gives 9 and the plain
  // class, revision 10 gives 10 and the V1_10 class, and version 2 revision 0 gives 256 and the
  // V1_10 class too.
  if (firmware < 10) return CreatePanelModule<TKRNLQN3>();
  return CreatePanelModule<TKRNLQN3_V1_10>();
}

TKRNLQN3::TKRNLQN3()
    : FSubstationList(std::make_unique<TSubstationList>()),
      FTimers(std::make_unique<TLQN3_Timers>(this)),
      FGeneralOptions1(std::make_unique<TLQN3_GeneralOptions1>(this)),
      FGeneralOptions2(std::make_unique<TLQN3_GeneralOptions2>(this)),
      FConnectionOptions1(std::make_unique<TLQN3_ConnectionOptions1>(this)),
      FConnectionOptions2(std::make_unique<TLQN3_ConnectionOptions2>(this)),
      FSubstationPanicAudible(std::make_unique<TLQN3_SubstationPanicAudible>(this)),
      FAudioMessageOptions1(std::make_unique<TLQN3_AudioMessageOptions1>(this)),
      FAudioMessageOptions2(std::make_unique<TLQN3_AudioMessageOptions2>(this)) {
  SetModuleName(u"KRN-LQN3");
  // The list exists by now, and the substations are added later in AfterCreation. Through this
  // hook a change made in one of them marks the module.
  HookToModule(*FSubstationList, *this);
  SetModuleInputCount(0);
  AddressList().AddAddressInterval(16, 103, true);
}

TKRNLQN3::~TKRNLQN3() = default;

void TKRNLQN3::InitEEpromSize() { EepromManager().SetEEpromSize(256); }

// The substations are made here and not in the constructor, because during construction a virtual
// call would stop at this class and a V1_10 module would get plain substations without mute
// schedules.
void TKRNLQN3::AfterCreation() {
  TExtraModule::AfterCreation();
  CreateSubstations();
}

// Makes the substations with IDs from 1. The ID equals the list index plus 1, the same number
// FillSubstation and UpdateSubstation use as row index, so the list order must not change.
void TKRNLQN3::CreateSubstations() {
  FSubstationList->CreateItems(&TLQN3_Substation::StaticClassInfo(), kSubstations);
  for (int i = 0; i < FSubstationList->Count(); ++i)
    if (TLQN3_Substation* substation = FSubstationList->GetItem(i)) {
      substation->StoreID(static_cast<uint32_t>(i + 1));
      substation->SetOwner(this);
    }
}

// Goes through FillSubstation for each index, so the V1_10 override adds its schedules without a
// loop of its own.
void TKRNLQN3::FillSubstations() {
  for (int i = 0; i < FSubstationList->Count(); ++i) FillSubstation(i);
}

void TKRNLQN3::UpdateSubstations() {
  for (int i = 0; i < FSubstationList->Count(); ++i) UpdateSubstation(i);
}

// Reads one substation by its list index from 0; an index without an item does nothing. Three
// groups of flags and the panic option are read independently, so a group that breaks off does not
// keep the next one from being read.
void TKRNLQN3::FillSubstation(int Index) {
  TLQN3_Substation* substation = FSubstationList->GetItem(Index);
  if (!substation) return;
  TEEpromManager& manager = EepromManager();
  // The substation number from 1 is the row index, while partition or page number less 1 is the
  // bit: partition 3 of substation 2 is row Partition_Assignment3, index 2, bit 2.
  const int32_t s = Index + 1;
  for (int p = 1; p <= kPartitions; ++p)
    if (!ReadExtraBit(manager, LQN3Row("Partition_Assignment", p), s, p - 1, substation->AssignmentFlags()[p - 1])) break;
  // The break ends this loop at the first row without a value; the flags of the later partitions
  // stay as they were.
  for (int p = 1; p <= kPartitions; ++p)
    if (!ReadExtraBit(manager, LQN3Row("PlayStatus_Partition", p), s, p - 1, substation->PlayStatusFlags()[p - 1])) break;
  // A substation never reads the flag for paging itself.
  for (int k = 1; k <= TLQN3_Substation::kPages; ++k)
    if (k != s && !ReadExtraBit(manager, LQN3Row("CanPage", k), s, k - 1, substation->CanPageFlags()[k - 1])) break;
  // The option is a two-bit field picked by substation number, and the row index stays 1. For
  // substation 3 the shift is 4, so a byte of E4 in hex gives 14 and, after the mask, option 2.
  // The mask keeps the cast within 0 to 3, and the test on s bounds the shift.
  if (uint8_t b = 0; s <= kSubstations && ReadExtraByte(manager, LQN3Row("PanicBtnOptions", s), 1, b)) {
    const int option = (b >> (2 * (s - 1))) & 3;
    substation->StorePanicBtnOptions(static_cast<TPanicBtnOptions>(option));
  }
}

// Writes the groups FillSubstation reads, with the same rows, indices and bits. A change to an
// address in one of the two has to be made in the other.
void TKRNLQN3::UpdateSubstation(int Index) {
  TLQN3_Substation* substation = FSubstationList->GetItem(Index);
  if (!substation) return;
  TEEpromManager& manager = EepromManager();
  const int32_t s = Index + 1;
  for (int p = 1; p <= kPartitions; ++p)
    WriteExtraBit(manager, LQN3Row("Partition_Assignment", p), s, p - 1, substation->GetPartition_Assignment(p));
  for (int p = 1; p <= kPartitions; ++p)
    WriteExtraBit(manager, LQN3Row("PlayStatus_Partition", p), s, p - 1, substation->GetPlayStatus_Partition(p));
  // Includes the flag of the substation for itself, which the fill skips; what goes out there is
  // the value held in the object.
  for (int k = 1; k <= TLQN3_Substation::kPages; ++k)
    WriteExtraBit(manager, LQN3Row("CanPage", k), s, k - 1, substation->GetCanPage(static_cast<uint32_t>(k)));
  // The option is moved to the bit pair it is read from: option 2 of substation 3 becomes 2
  // shifted by 4, which is 32.
  if (s <= kSubstations)
    WriteExtraByte(manager, LQN3Row("PanicBtnOptions", s), 1,
                   static_cast<uint8_t>(static_cast<uint8_t>(substation->PanicBtnOptions()) << (2 * (s - 1))));
}

// Reads the module-wide label flags, flag n from bit n. FillModule calls this step last, and the
// V1_10 module replaces it because bits 1 and 2 have rows of their own there.
void TKRNLQN3::FillPersonalizedAudioLabels() {
  TEEpromManager& manager = EepromManager();
  ReadExtraBit(manager, LQN3Row("SystemAudioLabel"), 1, 0, FLabelFlags[0]);
  for (int n = 1; n <= 7; ++n)
    ReadExtraBit(manager, LQN3Row("PersonalizedAudioLabelsFutureUse", n), 1, n, FLabelFlags[static_cast<size_t>(n)]);
}

void TKRNLQN3::UpdatePersonalizedAudioLabels() {
  TEEpromManager& manager = EepromManager();
  WriteExtraBit(manager, LQN3Row("SystemAudioLabel"), 1, 0, FLabelFlags[0]);
  for (int n = 1; n <= 7; ++n)
    WriteExtraBit(manager, LQN3Row("PersonalizedAudioLabelsFutureUse", n), 1, n, FLabelFlags[static_cast<size_t>(n)]);
}

// Does not use BeginMappedFill, so the image is read whatever UseInternalMapping says. The
// substations must exist already, which means AfterCreation has to have run; with an empty list
// their part is skipped.
void TKRNLQN3::FillModule() {
  TPanelModule::FillModule();
  FillSubstations();
  TEEpromManager& manager = EepromManager();
  for (int t = 0; t < TLQN3_Timers::kTimers; ++t) {
    uint8_t b = 0;
    // A timer without a value keeps what it holds and the loop goes on, unlike the partition
    // loops, which stop at the first gap.
    if (!ReadExtraByte(manager, LQN3Row(kTimerRows[t]), 1, b)) continue;
    // The call-back delay goes through its setter: a new value marks the timers.
    if (t == kCallBackDelay)
      FTimers->SetTmrCallBackDelay(b);
    else
      FTimers->StoreTimer(t, b);
  }
  // A code with nibbles B to F (an erased image) keeps the code held; the fill goes on.
  if (TValuesArray bytes; ReadExtraBytes(manager, LQN3Row("TmrCallBackAccessCode"), 1, bytes)) {
    // Decoded into a local first, so the timers receive a code only after all six nibbles have
    // proved valid.
    uint32_t code = 0;
    if (AccessCodeFromBytes(bytes, code)) FTimers->StoreTmrCallBackAccessCode(code);
  }
  // The records have different classes but share TLQN3_OptionByte, and each brings its own row
  // names. A new option byte has to be added to this list and to the one in UpdateModule, or it
  // would be handled in one direction only.
  for (TLQN3_OptionByte* record :
       std::initializer_list<TLQN3_OptionByte*>{FGeneralOptions1.get(), FGeneralOptions2.get(),
                                                FConnectionOptions1.get(), FConnectionOptions2.get(),
                                                FAudioMessageOptions1.get(), FAudioMessageOptions2.get(),
                                                FSubstationPanicAudible.get()})
    FillOptionByte(manager, *record);
  FillPersonalizedAudioLabels();
}

// Writes what FillModule reads, in the same order. Through the overridden steps a V1_10 module
// also writes its mute schedules and named labels from here.
void TKRNLQN3::UpdateModule() {
  TPanelModule::UpdateModule();
  UpdateSubstations();
  TEEpromManager& manager = EepromManager();
  for (int t = 0; t < TLQN3_Timers::kTimers; ++t) WriteExtraByte(manager, LQN3Row(kTimerRows[t]), 1, FTimers->Timer(t));
  // The code goes out in the form AccessCodeFromBytes reads, with digit 0 as nibble 10.
  WriteExtraBytes(manager, LQN3Row("TmrCallBackAccessCode"), 1, AccessCodeToBytes(FTimers->TmrCallBackAccessCode()));
  for (const TLQN3_OptionByte* record :
       std::initializer_list<const TLQN3_OptionByte*>{FGeneralOptions1.get(), FGeneralOptions2.get(),
                                                      FConnectionOptions1.get(), FConnectionOptions2.get(),
                                                      FAudioMessageOptions1.get(), FAudioMessageOptions2.get(),
                                                      FSubstationPanicAudible.get()})
    UpdateOptionByte(manager, *record);
  UpdatePersonalizedAudioLabels();
}

// Copies the settings from object to object; the image is untouched until UpdateModule runs. The
// inherited part is taken from whatever source is given, the rest only from another TKRNLQN3 or a
// class derived from it.
void TKRNLQN3::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRNLQN3*>(&Source);
  if (!source || source == this) return;
  FLabelFlags[0] = source->FLabelFlags[0];
  auto* own110 = dynamic_cast<TKRNLQN3_V1_10*>(this);
  const auto* source110 = dynamic_cast<const TKRNLQN3_V1_10*>(source);
  // Between two V1_10 modules the named labels are copied in place of flags 1 and 2. Those flags
  // catch up in UpdatePersonalizedAudioLabels, which sets them from the named fields before
  // writing.
  if (own110 && source110) {
    own110->FAlarmPersonnalAudioLabel = source110->FAlarmPersonnalAudioLabel;
    own110->FFireAlarmPersonnalAudioLabel = source110->FFireAlarmPersonnalAudioLabel;
  } else {
    FLabelFlags[1] = source->FLabelFlags[1];
    FLabelFlags[2] = source->FLabelFlags[2];
  }
  // Flags 3 to 7 mean the same in both classes and need no distinction.
  for (size_t n = 3; n < 8; ++n) FLabelFlags[n] = source->FLabelFlags[n];
  FGeneralOptions1->Assign(*source->FGeneralOptions1);
  FGeneralOptions2->Assign(*source->FGeneralOptions2);
  FConnectionOptions1->Assign(*source->FConnectionOptions1);
  FConnectionOptions2->Assign(*source->FConnectionOptions2);
  FSubstationPanicAudible->Assign(*source->FSubstationPanicAudible);
  FAudioMessageOptions1->Assign(*source->FAudioMessageOptions1);
  FAudioMessageOptions2->Assign(*source->FAudioMessageOptions2);
  FTimers->Assign(*source->FTimers);
  // The substations are copied into the existing list, and ResetChanged follows so that it also
  // covers changes this copying has made to the list.
  FSubstationList->SyncList(source->FSubstationList.get());
  FSubstationList->ResetChanged();
  // These arrays belong to the common class, so they are copied between modules of either kind,
  // although it is the V1_10 FillModule and UpdateModule that map them.
  FPartitionAudioLabels = source->FPartitionAudioLabels;
  FPartitionUserLabels = source->FPartitionUserLabels;
}

// ---- TKRNLQN3_V1_10 --------------------------------------------------------------------------------

TKRNLQN3_V1_10::TKRNLQN3_V1_10() { FDefaultFileName = u"KRN_LQN3_v110.dft"; }

// The label is held twice, in the named field and in flag 1, and both are set together. An equal
// value returns early and does not mark the module as changed.
void TKRNLQN3_V1_10::SetAlarmPersonnalAudioLabel(bool Value) {
  if (FAlarmPersonnalAudioLabel == Value) return;
  FAlarmPersonnalAudioLabel = Value;
  FLabelFlags[1] = Value;
  SetChanged(true);
}

void TKRNLQN3_V1_10::SetFireAlarmPersonnalAudioLabel(bool Value) {
  if (FFireAlarmPersonnalAudioLabel == Value) return;
  FFireAlarmPersonnalAudioLabel = Value;
  FLabelFlags[2] = Value;
  SetChanged(true);
}

// On this firmware the property with this name and the alarm label share bit 1. The named field
// has to follow, because UpdatePersonalizedAudioLabels writes that field and would otherwise
// overwrite the value set here. The module is not marked from here.
void TKRNLQN3_V1_10::SetPersonalizedAudioLabelsFutureUse1(bool Value) {
  FAlarmPersonnalAudioLabel = Value;
  FLabelFlags[1] = Value;
}

void TKRNLQN3_V1_10::SetPersonalizedAudioLabelsFutureUse2(bool Value) {
  FFireAlarmPersonnalAudioLabel = Value;
  FLabelFlags[2] = Value;
}

// Replaces the inherited step instead of extending it: the items must be of the V1_10 class from
// the start, or the casts in FillSubstation and UpdateSubstation would fail and the mute schedules
// would be passed over.
void TKRNLQN3_V1_10::CreateSubstations() {
  SubstationList().CreateItems(&TLQN3_Substation_v1_10::StaticClassInfo(), kSubstations);
  for (int i = 0; i < SubstationList().Count(); ++i)
    if (TLQN3_Substation* substation = SubstationList().GetItem(i)) substation->SetID(static_cast<uint32_t>(i + 1));
}

void TKRNLQN3_V1_10::FillSubstation(int Index) {
  TKRNLQN3::FillSubstation(Index);
  auto* substation = dynamic_cast<TLQN3_Substation_v1_10*>(SubstationList().GetItem(Index));
  if (!substation) return;
  // Schedule B is read only after schedule A was read in full. A missing row in A thus leaves B
  // unchanged.
  if (FillMuteSchedule(EepromManager(), Index + 1, "1", substation->MuteScheduleA()))
    FillMuteSchedule(EepromManager(), Index + 1, "2", substation->MuteScheduleB());
}

// The common settings go out first, then both schedules, with no dependence of B on A as in the
// fill.
void TKRNLQN3_V1_10::UpdateSubstation(int Index) {
  TKRNLQN3::UpdateSubstation(Index);
  const auto* substation = dynamic_cast<const TLQN3_Substation_v1_10*>(SubstationList().GetItem(Index));
  if (!substation) return;
  UpdateMuteSchedule(EepromManager(), Index + 1, "1", substation->MuteScheduleA());
  UpdateMuteSchedule(EepromManager(), Index + 1, "2", substation->MuteScheduleB());
}

// Does not call the inherited step, which would read bits 1 and 2 through the FutureUse rows. Flag
// 0 and flags 3 to 7 use the same rows as there.
void TKRNLQN3_V1_10::FillPersonalizedAudioLabels() {
  TEEpromManager& manager = EepromManager();
  ReadExtraBit(manager, LQN3Row("SystemAudioLabel"), 1, 0, FLabelFlags[0]);
  // Read into a local, so that the named field and flag 1 change together or, when the row yields
  // nothing, not at all.
  if (bool flag = false; ReadExtraBit(manager, LQN3Row("V1_10_AlarmPersonnalAudioLabel"), 1, 1, flag))
    FAlarmPersonnalAudioLabel = FLabelFlags[1] = flag;
  if (bool flag = false; ReadExtraBit(manager, LQN3Row("V1_10_FireAlarmPersonnalAudioLabel"), 1, 2, flag))
    FFireAlarmPersonnalAudioLabel = FLabelFlags[2] = flag;
  for (int n = 3; n <= 7; ++n)
    ReadExtraBit(manager, LQN3Row("PersonalizedAudioLabelsFutureUse", n), 1, n, FLabelFlags[static_cast<size_t>(n)]);
}

void TKRNLQN3_V1_10::UpdatePersonalizedAudioLabels() {
  TEEpromManager& manager = EepromManager();
  WriteExtraBit(manager, LQN3Row("SystemAudioLabel"), 1, 0, FLabelFlags[0]);
  // The named field is the leading copy. The flag is brought into line before the write, which
  // matters after an Assign between two V1_10 modules, where only the named fields were copied.
  FLabelFlags[1] = FAlarmPersonnalAudioLabel;
  WriteExtraBit(manager, LQN3Row("V1_10_AlarmPersonnalAudioLabel"), 1, 1, FAlarmPersonnalAudioLabel);
  FLabelFlags[2] = FFireAlarmPersonnalAudioLabel;
  WriteExtraBit(manager, LQN3Row("V1_10_FireAlarmPersonnalAudioLabel"), 1, 2, FFireAlarmPersonnalAudioLabel);
  for (int n = 3; n <= 7; ++n)
    WriteExtraBit(manager, LQN3Row("PersonalizedAudioLabelsFutureUse", n), 1, n, FLabelFlags[static_cast<size_t>(n)]);
}

// The inherited fill already reaches the overridden substation and label steps; what remains here
// are the two sets of partition labels, one bit per partition at index 1.
void TKRNLQN3_V1_10::FillModule() {
  TKRNLQN3::FillModule();
  TEEpromManager& manager = EepromManager();
  for (int p = 1; p <= kPartitions; ++p)
    if (!ReadExtraBit(manager, LQN3Row("Partition_AudioLabel", p), 1, p - 1, FPartitionAudioLabels[static_cast<size_t>(p - 1)]))
      break;
  // Runs even if the audio labels broke off early; each loop stops at its own first missing row.
  for (int p = 1; p <= kPartitions; ++p)
    if (!ReadExtraBit(manager, LQN3Row("Partition_UserLabel", p), 1, p - 1, FPartitionUserLabels[static_cast<size_t>(p - 1)]))
      break;
}

// Extends the inherited update by the partition labels, using the rows and bits of FillModule:
// partition p goes to bit p - 1, so partition 1 is bit 0.
void TKRNLQN3_V1_10::UpdateModule() {
  TKRNLQN3::UpdateModule();
  TEEpromManager& manager = EepromManager();
  for (int p = 1; p <= kPartitions; ++p)
    WriteExtraBit(manager, LQN3Row("Partition_AudioLabel", p), 1, p - 1, FPartitionAudioLabels[static_cast<size_t>(p - 1)]);
  for (int p = 1; p <= kPartitions; ++p)
    WriteExtraBit(manager, LQN3Row("Partition_UserLabel", p), 1, p - 1, FPartitionUserLabels[static_cast<size_t>(p - 1)]);
}

}  // namespace panel
