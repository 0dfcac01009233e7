/*
 * Translates area profiles between typed option groups in memory and fixed byte groups in a record
 * store. Reading goes from RetrieveRecord through one reader per group, which checks the group's
 * length and passes decoded bytes to setters; writing goes from SetRecord through matching
 * writers, which patch the bytes already there so that bits without an option survive. Both
 * directions share the profile's FBinding and RecordIndex, so a profile must be bound to a store
 * first, otherwise both calls return without effect. The lists do that binding as they add items,
 * then drive filling, resetting and saving over their profiles.
 */
#include "panel/items/area_profiles.h"

#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"
#include "panel/items/areas.h"
#include "panel/items/item_lists.h"
#include "panel/items/pgm_event_catalogues.h"

#include <iterator>

namespace panel {

// Each group class is paired here with the same X list as in its HRVS_PLAIN_OPTION_GROUP line in
// the header; the two pairings have to stay in step.
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_Delays, HRVS_AREA_PROFILE_DELAYS)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_BellSiren, HRVS_AREA_PROFILE_BELL_SIREN)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_OneTouchFunctions, HRVS_AREA_PROFILE_ONE_TOUCH)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_ArmingDisarming, HRVS_AREA_PROFILE_ARMING_DISARMING)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_AutoArming, HRVS_AREA_PROFILE_AUTO_ARMING)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_PanicAlarms, HRVS_AREA_PROFILE_PANIC_ALARMS)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_Duozone, HRVS_AREA_PROFILE_DUOZONE)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_AlarmOptions, HRVS_AREA_PROFILE_ALARM_OPTIONS)
HRVS_OPTION_DEFINE(TSolvantaAreaProfile_ArmDisarmReportSched, HRVS_AREA_PROFILE_REPORT_SCHEDULES)
NX_DEFINE_CLASS(TBaseAreaProfile)
NX_DEFINE_CLASS(TSolvantaAreaProfile)
NX_DEFINE_CLASS(TAreaProfileList)
NX_DEFINE_CLASS(TSolvantaAreaProfileList)

namespace {

// Group numbers within record type 25. They select both the bytes to transfer and the expected
// length, so they belong to the stored layout and cannot be renumbered or reordered freely.
constexpr uint32_t kProfileDelaysGroup = 0;
constexpr uint32_t kProfileBellSirenGroup = 1;
constexpr uint32_t kProfileOneTouchGroup = 2;
constexpr uint32_t kProfileArmingGroup = 3;
constexpr uint32_t kProfileAutoArmingGroup = 4;
constexpr uint32_t kProfilePanicGroup = 5;
constexpr uint32_t kProfileDuozoneGroup = 6;
constexpr uint32_t kProfileAlarmOptionsGroup = 7;
constexpr uint32_t kProfileReportSchedGroup = 8;
constexpr uint32_t kProfileFlagsGroup = 9;
constexpr uint32_t kProfileLabelGroup = 10;

bool ProfileBit(uint8_t Byte, int Bit) { return ((Byte >> Bit) & 1u) != 0; }

// Bit `Bit` of Byte set to Value; the other bits as they were.
void PutProfileBit(uint8_t& Byte, int Bit, bool Value) {
  // The arithmetic is done in int or unsigned, hence the cast back to a byte. With Byte 0x05,
  // setting bit 1 gives 0x07 and clearing bit 0 gives 0x04.
  Byte = static_cast<uint8_t>(Value ? (Byte | (1u << Bit)) : (Byte & ~(1u << Bit)));
}

// Two bits from `Low` on, set to the ordinal of a four-valued option.
void PutProfileBits2(uint8_t& Byte, int Low, uint8_t Ordinal) {
  // Only the ordinal's two low bits are used. Ordinal 2 at Low 3 clears bit 3 and sets bit 4; the
  // other six bits stay.
  PutProfileBit(Byte, Low, (Ordinal & 1u) != 0);
  PutProfileBit(Byte, Low + 1, (Ordinal & 2u) != 0);
}

// The mask limits the result to 0 to 3, which is why callers can cast it straight to a four-valued
// enum. For example, 0x18 from bit 3 gives 3.
uint8_t ProfileBits2(uint8_t Byte, int Low) { return static_cast<uint8_t>((Byte >> Low) & 3u); }

// A schedule number from 1 to 256 is stored as number - 1; any other leaves the byte.
void PutScheduleNo(uint8_t& Byte, int32_t ScheduleNo) {
  // Number 1 is stored as 0 and 256 as 255, so the whole range fits a byte. With 0 or 257 the byte
  // keeps what the caller read from the record. The readers undo this by adding 1.
  if (ScheduleNo >= 1 && ScheduleNo <= 256) Byte = static_cast<uint8_t>(ScheduleNo - 1);
}

// The panic type's enable and type bits: disabled 0 0, report only 1 0, the alarm 1 1; a
// clear enable bit reads as disabled.
uint8_t PanicOrdinal(bool Enabled, bool Alarm) { return Enabled ? (Alarm ? 2 : 1) : 0; }

// Duozone option ordinals to the panel's codes and back.
constexpr uint8_t kDuozoneCodes[] = {0, 1, 4, 2, 5, 3};

}  // namespace

// ---- TBaseAreaProfile ----------------------------------------------------------------------------

void TBaseAreaProfile::Assign(const netmsg::TPersistent& Source) {
  // A source that is not an area profile contributes only what the inherited copy takes; binding
  // and label are then left alone.
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TBaseAreaProfile*>(&Source)) {
    FBinding = source->FBinding;
    // The getter is used rather than the field, so a source with a blank label passes on its
    // generated text, built from the source's number, and that text becomes a real stored label
    // here.
    FAreaProfileLabel = source->GetAreaProfileLabel();
  }
}

// These throw instead of being pure virtual, so the base class can still be created as an item;
// TAreaProfileList names it as its default item class.
void TBaseAreaProfile::SetRecord(const foundation::TCustomHalvionObject*) { throw EAbstractError(); }
void TBaseAreaProfile::RetrieveRecord(bool) { throw EAbstractError(); }
void TBaseAreaProfile::ResetToDefault() { throw EAbstractError(); }

void TBaseAreaProfile::SetAreaProfileLabel(const std::u16string& Value) {
  // Setting the same text again leaves the change mark alone, so it does not cause a write by
  // itself.
  if (StoreIfDifferent(FAreaProfileLabel, Value)) SetChanged(true);
}

std::u16string TBaseAreaProfile::GetAreaProfileLabel() const {
  // Profile 1 is tested first because LabelOrDefault would give it a numbered name like the
  // others. Trimming serves only this test; a label with visible text goes on to LabelOrDefault
  // even for profile 1.
  if (No == 1 && TrimLeftBlanks(FAreaProfileLabel).empty())
    return netmsg::Utf8ToWide(foundation::TranslateConst(439, "Default Area Profile"));
  return LabelOrDefault(FAreaProfileLabel, 440, "Area Profile", No);
}

// ---- TSolvantaAreaProfile ------------------------------------------------------------------------

TSolvantaAreaProfile::TSolvantaAreaProfile()
    : FAlarmOptions(std::make_unique<TSolvantaAreaProfile_AlarmOptions>(this)),
      FArmDisarmReportSched(std::make_unique<TSolvantaAreaProfile_ArmDisarmReportSched>(this)),
      FArmingDisarming(std::make_unique<TSolvantaAreaProfile_ArmingDisarming>(this)),
      FAutoArming(std::make_unique<TSolvantaAreaProfile_AutoArming>(this)),
      FBellSiren(std::make_unique<TSolvantaAreaProfile_BellSiren>(this)),
      FDelays(std::make_unique<TSolvantaAreaProfile_Delays>(this)),
      FDuozone(std::make_unique<TSolvantaAreaProfile_Duozone>(this)),
      FOneTouchFunctions(std::make_unique<TSolvantaAreaProfile_OneTouchFunctions>(this)),
      FPanicAlarms(std::make_unique<TSolvantaAreaProfile_PanicAlarms>(this)) {
  // Needed before any transfer: the record type is used to look up group lengths in ReadWhole and
  // in the label writer.
  FBinding.RecordType = kAreaProfileRecordType;
}

TSolvantaAreaProfile::~TSolvantaAreaProfile() = default;

// Copies contents into the existing group objects instead of swapping the pointers, so references
// handed out by the accessors stay valid and each group keeps this profile as its owner.
void TSolvantaAreaProfile::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvantaAreaProfile*>(&Source);
  if (!source) return;
  FAlarmOptions->Assign(*source->FAlarmOptions);
  FArmDisarmReportSched->Assign(*source->FArmDisarmReportSched);
  FArmingDisarming->Assign(*source->FArmingDisarming);
  FAutoArming->Assign(*source->FAutoArming);
  FBellSiren->Assign(*source->FBellSiren);
  FDelays->Assign(*source->FDelays);
  FDuozone->Assign(*source->FDuozone);
  FOneTouchFunctions->Assign(*source->FOneTouchFunctions);
  FPanicAlarms->Assign(*source->FPanicAlarms);
}

bool TSolvantaAreaProfile::CopyFrom(const TBaseAreaProfile* Source) {
  // A null Source also fails this cast and returns false, before anything has been changed.
  if (!dynamic_cast<const TSolvantaAreaProfile*>(Source)) return false;
  const TItemIdentity identity(*this);
  // Identity and label must be saved before Assign overwrites them. The label is taken as shown,
  // under this profile's own number: a blank profile 2 copying from profile 5 ends up with the
  // generated name for 2 as stored text.
  const std::u16string label = GetAreaProfileLabel();
  Assign(*Source);
  identity.Restore(*this);
  No = identity.No;
  // Going through the setter marks the profile when its own label differs from the one Assign just
  // brought in.
  SetAreaProfileLabel(label);
  return true;
}

// Guards the fixed indexes used by the readers and writers: they touch da[0], da[1] and so on
// without checks of their own. Bytes beyond the table length are accepted. Whether the data came
// from the default image is reported by ReadGroup but dropped here.
bool TSolvantaAreaProfile::ReadWhole(uint32_t GroupID, bool IsDefault, TDynArray& DA) const {
  bool fromDefaults = false;
  return FBinding.ReadGroup(RecordIndex, GroupID, IsDefault, DA, fromDefaults) &&
         DA.size() >= GetYClassGroupIDLength(FBinding.RecordType, GroupID);
}

// ---- Reading ------------------------------------------------------------------------------------

void TSolvantaAreaProfile::RetrieveRecord(bool IsDefault) {
  // Without a store the current values stay as they are, and the caller gets no sign that nothing
  // was read.
  if (!FBinding.DSMan) return;
  if (!IsDefault) {
    // Skipped for defaults, so ResetToDefault keeps the used and active state. For the first
    // profile both are forced on after the read, because the stored flags would otherwise overrule
    // them.
    RetrieveRecord_Flags();
    if (ItemIndex == 0) {
      SetUsed(true);
      SetActive(true);
    }
  }
  // The first profile is the panel's own and always comes from the defaults.
  const bool fromDefaults = IsDefault || ItemIndex == 0;
  RetrieveRecord_Label(fromDefaults);
  // Tests the number as well as the position. For items made by AddNewItem the two agree, since
  // index 0 gets number 1; the extra test counts only for a profile numbered 1 at another index.
  RetrieveRecord_AlarmOptions(fromDefaults || No == 1);
  RetrieveRecord_ArmDisarmReportSched(fromDefaults);
  RetrieveRecord_ArmingDisarming(fromDefaults);
  RetrieveRecord_AutoArming(fromDefaults);
  RetrieveRecord_BellSiren(fromDefaults);
  RetrieveRecord_Delays(fromDefaults);
  RetrieveRecord_Duozone(fromDefaults);
  RetrieveRecord_OneTouchFunctions(fromDefaults);
  RetrieveRecord_PanicAlarms(fromDefaults);
}

// Text ends at the first zero byte, and the blanks used as padding are cut off, so "Home" followed
// by blanks reads as "Home" and an all-blank group as an empty label, for which the getter
// supplies a default. The field is written directly, so unlike the option setters this does not
// mark the profile.
void TSolvantaAreaProfile::RetrieveRecord_Label(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileLabelGroup, IsDefault, da)) return;
  std::u16string label;
  for (uint8_t b : da) {
    if (b == 0) break;
    label += static_cast<char16_t>(b);
  }
  while (!label.empty() && label.back() == u' ') label.pop_back();
  FAreaProfileLabel = label;
}

void TSolvantaAreaProfile::RetrieveRecord_Flags() { FBinding.ReadFlags(RecordIndex, kProfileFlagsGroup, *this); }

// Byte 7 is the highest one used, so the group's table length must be at least eight for ReadWhole
// to cover these accesses.
void TSolvantaAreaProfile::RetrieveRecord_AlarmOptions(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileAlarmOptionsGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_AlarmOptions& g = *FAlarmOptions;
  g.SetAutoZoneShutDown(da[0]);
  g.SetRecentCloseDelay(da[1]);
  g.SetInvalidCodesBeforeLockout(da[2]);
  g.SetKeyPadLockoutDuration(da[3]);
  g.SetRecycleAlarmDelay(da[4]);
  g.SetNumberRecycles(da[5]);
  g.SetPoliceCodeTimer(da[6]);
  g.SetPoliceCodeOnZoneCrossingOnly(ProfileBit(da[7], 0));
}

void TSolvantaAreaProfile::RetrieveRecord_ArmDisarmReportSched(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileReportSchedGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_ArmDisarmReportSched& g = *FArmDisarmReportSched;
  // The sum is an int, so a stored 255 becomes 256 instead of wrapping to 0.
  g.SetArmingReportScheduleNo(da[0] + 1);
  g.SetDisarmingReportScheduleNo(da[1] + 1);
  g.SetScheduleToleranceWindow(da[2]);
}

void TSolvantaAreaProfile::RetrieveRecord_ArmingDisarming(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileArmingGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_ArmingDisarming& g = *FArmingDisarming;
  g.SetSwitchToStayIfNoEntryDelay(ProfileBit(da[0], 0));
  g.SetSwitchToForceIfRegularArming(ProfileBit(da[0], 1));
  g.SetSwitchToForceIfStayArming(ProfileBit(da[0], 2));
  g.SetNoExitOnAccessArming(ProfileBit(da[0], 6));
  g.SetReportDisarming(ProfileBit(da[0], 7) ? TApReportDisarming::rd_AfterAlarm : TApReportDisarming::rd_Always);
  // Low byte first. Bytes 0x7F and 0x01 give 383, which is kept; 0x80 and 0x01 give 384, which is
  // taken as 0, as is anything higher.
  const auto zones = static_cast<uint16_t>(da[1] | (da[2] << 8));
  g.SetMaxBypassedZone(zones >= 384 ? uint16_t{0} : zones);
  g.SetClosingDelinquencyTimer(da[3]);
}

void TSolvantaAreaProfile::RetrieveRecord_AutoArming(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileAutoArmingGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_AutoArming& g = *FAutoArming;
  g.SetAutoArming(ProfileBit(da[0], 0));
  g.SetAutoDisarming(ProfileBit(da[0], 1));
  g.SetNoMovementAutoArmEnabled(ProfileBit(da[0], 2));
  g.SetAutoArmingMethod(ProfileBit(da[0], 3) ? TApAutoArmingMethod::aam_StayArm : TApAutoArmingMethod::aam_ForceArm);
  g.SetPostponeAutoArmDelay(da[1]);
  g.SetArmDisarmScheduleNo(da[2] + 1);
  g.SetNoMovementTimer(da[3]);
  g.SetNoMovementScheduleNo(da[4] + 1);
}

void TSolvantaAreaProfile::RetrieveRecord_BellSiren(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileBellSirenGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_BellSiren& g = *FBellSiren;
  g.SetBellSirenOutputEnabled(ProfileBit(da[0], 0));
  g.SetSquawkOnAutoArming(ProfileBit(da[0], 1));
  g.SetSquawkOnArmDisarmWithRemote(ProfileBit(da[0], 2));
  // The low bit of each pair means arm or exit, the high bit disarm or entry, matching the enum
  // ordinals. With da[0] = 0x30, bits 3-4 give 2 (ad_DisarmOnly) and bits 5-6 give 1
  // (eed_ExitOnly). Reordering the enums would change the meaning of stored records.
  g.SetSquawkOnArmDisarm(static_cast<TApSquawkOnArmDisarm>(ProfileBits2(da[0], 3)));
  g.SetSquawkOnEntryExitDelay(static_cast<TApSquawkOnEntryExitDelay>(ProfileBits2(da[0], 5)));
  g.SetRingBackOnDisarmAfterAlarm(static_cast<TRingBackOnDisarmAfterAlarm>(ProfileBits2(da[1], 0)));
}

void TSolvantaAreaProfile::RetrieveRecord_Delays(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileDelaysGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_Delays& g = *FDelays;
  g.SetSpecialArmingExitDelay(da[0]);
  g.SetExitDelayTermination(ProfileBit(da[1], 0));
  g.SetNoExitDelayWithRemoteControl(ProfileBit(da[1], 1));
  g.SetFollowSwitchs(ProfileBit(da[1], 2));
}

void TSolvantaAreaProfile::RetrieveRecord_Duozone(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileDuozoneGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_Duozone& g = *FDuozone;
  g.SetDuozoneDelay(da[0]);
  // Searches the table backwards, from code to ordinal: code 2 is found at ordinal 3,
  // io_DblKnockoutZoneCrossing. A code above 5 matches no entry and leaves the option at its
  // previous value.
  for (size_t ordinal = 0; ordinal < std::size(kDuozoneCodes); ++ordinal)
    if (kDuozoneCodes[ordinal] == da[1]) g.SetDuozoneOptions(static_cast<TDuozoneOptions>(ordinal));
}

void TSolvantaAreaProfile::RetrieveRecord_OneTouchFunctions(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfileOneTouchGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_OneTouchFunctions& g = *FOneTouchFunctions;
  g.SetRegularArming(ProfileBit(da[0], 0));
  g.SetStayArming(ProfileBit(da[0], 1));
  g.SetInstantArming(ProfileBit(da[0], 2));
  g.SetForceArming(ProfileBit(da[0], 3));
  g.SetStayInstantDisarming(ProfileBit(da[0], 4));
  g.SetBypassProgramming(ProfileBit(da[0], 5));
}

void TSolvantaAreaProfile::RetrieveRecord_PanicAlarms(bool IsDefault) {
  TDynArray da;
  if (!ReadWhole(kProfilePanicGroup, IsDefault, da)) return;
  TSolvantaAreaProfile_PanicAlarms& g = *FPanicAlarms;
  // Panic n uses enable bit n - 1 and type bit n + 2. With da[0] = 0x29, panic 1 has both bits and
  // becomes the alarm, while panic 3 has only its type bit and so reads as disabled.
  g.SetPanic1AlarmType(static_cast<TPanicAlarmType1>(PanicOrdinal(ProfileBit(da[0], 0), ProfileBit(da[0], 3))));
  g.SetPanic2AlarmType(static_cast<TPanicAlarmType1>(PanicOrdinal(ProfileBit(da[0], 1), ProfileBit(da[0], 4))));
  g.SetPanic3AlarmType(static_cast<TPanicAlarmType2>(PanicOrdinal(ProfileBit(da[0], 2), ProfileBit(da[0], 5))));
}

// ---- Writing ------------------------------------------------------------------------------------

void TSolvantaAreaProfile::SetRecord(const foundation::TCustomHalvionObject* Value) {
  if (!FBinding.DSMan) return;
  // A null Value or one of another class skips the copy, and the profile then writes its own
  // values. The self test avoids assigning a profile to itself.
  if (const auto* source = dynamic_cast<const TSolvantaAreaProfile*>(Value); source && source != this)
    Assign(*source);
  // Tested after the copy, so a mark set by it counts. An unmarked profile causes no store access.
  if (!Changed()) return;
  if (!Used()) {
    // Replaces the label and options in memory too, so edits made to an unused profile are dropped
    // rather than saved. This must precede the writers, which take their values from the groups.
    ResetToDefault();
    SetUsed(false);
  }
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_AlarmOptions();
  SetRecord_ArmDisarmReportSched();
  SetRecord_ArmingDisarming();
  SetRecord_AutoArming();
  SetRecord_BellSiren();
  SetRecord_Delays();
  SetRecord_Duozone();
  SetRecord_OneTouchFunctions();
  SetRecord_PanicAlarms();
  // Comes last because the reset above runs through setters that can mark the profile again.
  SetChanged(false);
}

void TSolvantaAreaProfile::SetRecord_Label() {
  // One byte per character, its low eight bits: the bytes the panel shows.
  std::string bytes;
  // The shown label is written, so a blank one reaches the record as its generated name.
  // Characters above 0xFF lose their high byte: U+0141 is stored as 0x41, "A", and reads back as
  // that.
  for (char16_t unit : GetAreaProfileLabel()) bytes += static_cast<char>(unit & 0xFF);
  TDynArray da;
  // The text is fitted to the group's table length. Nothing from the old label has to survive,
  // which is why there is no read first.
  TDataStreamManager::StringToDynArray(
      bytes, da, static_cast<int32_t>(GetYClassGroupIDLength(FBinding.RecordType, kProfileLabelGroup)));
  FBinding.WriteGroup(RecordIndex, kProfileLabelGroup, da);
}

void TSolvantaAreaProfile::SetRecord_Flags() {
  FBinding.WriteFlags(RecordIndex, kProfileFlagsGroup, Used(), Active());
}

void TSolvantaAreaProfile::SetRecord_AlarmOptions() {
  TDynArray da;
  // Like the other option writers, this reads with IsDefault false, even for the first profile, so
  // the patch is laid over the current record. Here that preserves bits 1-7 of byte 7.
  if (!ReadWhole(kProfileAlarmOptionsGroup, false, da)) return;
  const TSolvantaAreaProfile_AlarmOptions& g = *FAlarmOptions;
  da[0] = g.AutoZoneShutDown();
  da[1] = g.RecentCloseDelay();
  da[2] = g.InvalidCodesBeforeLockout();
  da[3] = g.KeyPadLockoutDuration();
  da[4] = g.RecycleAlarmDelay();
  da[5] = g.NumberRecycles();
  da[6] = g.PoliceCodeTimer();
  PutProfileBit(da[7], 0, g.PoliceCodeOnZoneCrossingOnly());
  FBinding.WriteGroup(RecordIndex, kProfileAlarmOptionsGroup, da);
}

void TSolvantaAreaProfile::SetRecord_ArmDisarmReportSched() {
  TDynArray da;
  if (!ReadWhole(kProfileReportSchedGroup, false, da)) return;
  const TSolvantaAreaProfile_ArmDisarmReportSched& g = *FArmDisarmReportSched;
  // A number outside 1 to 256 leaves the schedule byte just read, so the earlier schedule stays in
  // the record.
  PutScheduleNo(da[0], g.ArmingReportScheduleNo());
  PutScheduleNo(da[1], g.DisarmingReportScheduleNo());
  da[2] = g.ScheduleToleranceWindow();
  FBinding.WriteGroup(RecordIndex, kProfileReportSchedGroup, da);
}

void TSolvantaAreaProfile::SetRecord_ArmingDisarming() {
  TDynArray da;
  if (!ReadWhole(kProfileArmingGroup, false, da)) return;
  const TSolvantaAreaProfile_ArmingDisarming& g = *FArmingDisarming;
  // Bits 3-5 of byte 0 have no option here and go back as read.
  PutProfileBit(da[0], 0, g.SwitchToStayIfNoEntryDelay());
  PutProfileBit(da[0], 1, g.SwitchToForceIfRegularArming());
  PutProfileBit(da[0], 2, g.SwitchToForceIfStayArming());
  PutProfileBit(da[0], 6, g.NoExitOnAccessArming());
  PutProfileBit(da[0], 7, g.ReportDisarming() == TApReportDisarming::rd_AfterAlarm);
  // Split in the order the reader joins it: 300 is 0x012C, so byte 1 gets 0x2C and byte 2 gets
  // 0x01.
  da[1] = static_cast<uint8_t>(g.MaxBypassedZone() & 0xFF);
  da[2] = static_cast<uint8_t>(g.MaxBypassedZone() >> 8);
  da[3] = g.ClosingDelinquencyTimer();
  FBinding.WriteGroup(RecordIndex, kProfileArmingGroup, da);
}

void TSolvantaAreaProfile::SetRecord_AutoArming() {
  TDynArray da;
  if (!ReadWhole(kProfileAutoArmingGroup, false, da)) return;
  const TSolvantaAreaProfile_AutoArming& g = *FAutoArming;
  PutProfileBit(da[0], 0, g.AutoArming());
  PutProfileBit(da[0], 1, g.AutoDisarming());
  PutProfileBit(da[0], 2, g.NoMovementAutoArmEnabled());
  // Bit 3 clear stands for aam_ForceArm, the enum's only other value. Bits 4-7 are left as read.
  PutProfileBit(da[0], 3, g.AutoArmingMethod() == TApAutoArmingMethod::aam_StayArm);
  da[1] = g.PostponeAutoArmDelay();
  PutScheduleNo(da[2], g.ArmDisarmScheduleNo());
  da[3] = g.NoMovementTimer();
  PutScheduleNo(da[4], g.NoMovementScheduleNo());
  FBinding.WriteGroup(RecordIndex, kProfileAutoArmingGroup, da);
}

void TSolvantaAreaProfile::SetRecord_BellSiren() {
  TDynArray da;
  if (!ReadWhole(kProfileBellSirenGroup, false, da)) return;
  const TSolvantaAreaProfile_BellSiren& g = *FBellSiren;
  PutProfileBit(da[0], 0, g.BellSirenOutputEnabled());
  PutProfileBit(da[0], 1, g.SquawkOnAutoArming());
  PutProfileBit(da[0], 2, g.SquawkOnArmDisarmWithRemote());
  // The two pairs sit side by side at bits 3-4 and 5-6, so bit 7 is untouched. Both ad_ArmDisarm
  // and eed_EntryExit, ordinal 3, set their whole pair.
  PutProfileBits2(da[0], 3, static_cast<uint8_t>(g.SquawkOnArmDisarm()));
  PutProfileBits2(da[0], 5, static_cast<uint8_t>(g.SquawkOnEntryExitDelay()));
  PutProfileBits2(da[1], 0, static_cast<uint8_t>(g.RingBackOnDisarmAfterAlarm()));
  FBinding.WriteGroup(RecordIndex, kProfileBellSirenGroup, da);
}

void TSolvantaAreaProfile::SetRecord_Delays() {
  TDynArray da;
  if (!ReadWhole(kProfileDelaysGroup, false, da)) return;
  const TSolvantaAreaProfile_Delays& g = *FDelays;
  da[0] = g.SpecialArmingExitDelay();
  // Cleared before the three bits are placed, so here the unused bits are not carried over from
  // the record. The read is still needed for the buffer's length and for any bytes after these
  // two.
  da[1] = 0;
  PutProfileBit(da[1], 0, g.ExitDelayTermination());
  PutProfileBit(da[1], 1, g.NoExitDelayWithRemoteControl());
  PutProfileBit(da[1], 2, g.FollowSwitchs());
  FBinding.WriteGroup(RecordIndex, kProfileDelaysGroup, da);
}

void TSolvantaAreaProfile::SetRecord_Duozone() {
  TDynArray da;
  if (!ReadWhole(kProfileDuozoneGroup, false, da)) return;
  const TSolvantaAreaProfile_Duozone& g = *FDuozone;
  da[0] = g.DuozoneDelay();
  const auto ordinal = static_cast<size_t>(g.DuozoneOptions());
  // The bound keeps an ordinal without a table entry from indexing past the end; the code byte
  // then stays as read. Ordinal 4 is written as code 5, which the reader maps back to 4.
  if (ordinal < std::size(kDuozoneCodes)) da[1] = kDuozoneCodes[ordinal];
  FBinding.WriteGroup(RecordIndex, kProfileDuozoneGroup, da);
}

void TSolvantaAreaProfile::SetRecord_OneTouchFunctions() {
  TDynArray da;
  if (!ReadWhole(kProfileOneTouchGroup, false, da)) return;
  const TSolvantaAreaProfile_OneTouchFunctions& g = *FOneTouchFunctions;
  // Bits 0-5 follow the reader's order; bits 6 and 7 pass through unchanged.
  PutProfileBit(da[0], 0, g.RegularArming());
  PutProfileBit(da[0], 1, g.StayArming());
  PutProfileBit(da[0], 2, g.InstantArming());
  PutProfileBit(da[0], 3, g.ForceArming());
  PutProfileBit(da[0], 4, g.StayInstantDisarming());
  PutProfileBit(da[0], 5, g.BypassProgramming());
  FBinding.WriteGroup(RecordIndex, kProfileOneTouchGroup, da);
}

void TSolvantaAreaProfile::SetRecord_PanicAlarms() {
  TDynArray da;
  if (!ReadWhole(kProfilePanicGroup, false, da)) return;
  const TSolvantaAreaProfile_PanicAlarms& g = *FPanicAlarms;
  // Both panic enums number disabled, report only and alarm as 0, 1 and 2, so plain ordinals let
  // the three panics share the same tests.
  const auto panic1 = static_cast<uint8_t>(g.Panic1AlarmType());
  const auto panic2 = static_cast<uint8_t>(g.Panic2AlarmType());
  const auto panic3 = static_cast<uint8_t>(g.Panic3AlarmType());
  PutProfileBit(da[0], 0, panic1 != 0);
  PutProfileBit(da[0], 1, panic2 != 0);
  PutProfileBit(da[0], 2, panic3 != 0);
  // Set for the alarm alone, so report only writes enable 1 and type 0. A disabled panic clears
  // both bits: a record byte of 0x29, read and written back unchanged in its options, becomes
  // 0x09.
  PutProfileBit(da[0], 3, panic1 == 2);
  PutProfileBit(da[0], 4, panic2 == 2);
  PutProfileBit(da[0], 5, panic3 == 2);
  FBinding.WriteGroup(RecordIndex, kProfilePanicGroup, da);
}

// ---- TAreaProfileList ----------------------------------------------------------------------------

TAreaProfileList::TAreaProfileList() { SetClassRef(&TBaseAreaProfile::StaticClassInfo()); }

void TAreaProfileList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) {
  // Set before the items are created, because AddNewItem gives each profile the store held at that
  // moment. Changing DSMan later does not reach profiles already in the list.
  DSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
}

foundation::THalvionObject* TAreaProfileList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (!item) return nullptr;
  // Counted after the base has added the item, so the third profile gets index 2, number 3 and
  // record 2. Index and number are set for items of other classes too; record and store only for
  // area profiles.
  const auto count = static_cast<uint32_t>(Count());
  item->ItemIndex = count - 1;
  item->No = count;
  if (auto* profile = dynamic_cast<TBaseAreaProfile*>(item)) {
    profile->RecordIndex = count - 1;
    profile->SetDSMan(DSMan);
    // Fits the reading side, where the profile at index 0 takes its options from the default
    // image.
    if (profile->No == 1) profile->ReadOnly = true;
  }
  return item;
}

// Needs items of a class that overrides RetrieveRecord; a plain TBaseAreaProfile raises
// EAbstractError at this call and ends the loop.
void TAreaProfileList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (TBaseAreaProfile* profile = GetItem(k)) profile->RetrieveRecord(false);
}

// Changes memory only: nothing reaches the store until SetRecord runs, and used and active stay as
// they were.
void TAreaProfileList::ResetListToDefault() {
  for (int k = 0; k < Count(); ++k)
    if (TBaseAreaProfile* profile = GetItem(k)) profile->ResetToDefault();
}

void TAreaProfileList::SetList(const TAreaProfileList& Value) {
  // Stops at the shorter list, so with five profiles given and four here the fifth is ignored.
  for (int k = 0; k < Value.Count() && k < Count(); ++k) {
    const TBaseAreaProfile* given = Value.GetItem(k);
    TBaseAreaProfile* own = GetItem(k);
    // The mark tested is the one on the given profile. SetRecord then copies it into the own
    // profile and writes through that one's record.
    if (given && own && given->Changed() && given->ItemIndex < static_cast<uint32_t>(Count())) own->SetRecord(given);
  }
  // Also clears marks on own profiles that had no changed counterpart, without writing them. Value
  // is const and keeps its marks.
  ResetChanged();
}

foundation::THalvionObject* TAreaProfileList::GetItemsWithNo(uint32_t No) const {
  // The cast turns an item of another class into null, so callers can rely on the type despite the
  // general return type.
  return dynamic_cast<TBaseAreaProfile*>(foundation::THalvionObjectList::GetItemsWithNo(No));
}

void TAreaProfileList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  // The base has to build the items before there is anything to assign to. A null Source returns
  // earlier and leaves the list as it is.
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TAreaProfileList*>(Source))
    AssignEachItemFrom(*this, *Source, "TAreaProfileList.CopyList Count");
}

// ---- TSolvantaAreaProfileList --------------------------------------------------------------------

TSolvantaAreaProfileList::TSolvantaAreaProfileList() { SetClassRef(&TSolvantaAreaProfile::StaticClassInfo()); }

foundation::THalvionObject* TSolvantaAreaProfileList::GetItemsWithNo(uint32_t No) const {
  // Calls the root list's lookup directly and applies the narrower cast, so a plain
  // TBaseAreaProfile with that number also yields null.
  return dynamic_cast<TSolvantaAreaProfile*>(foundation::THalvionObjectList::GetItemsWithNo(No));
}

}  // namespace panel
