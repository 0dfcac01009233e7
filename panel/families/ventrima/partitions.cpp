// The partitions of the VU and the OLA panels: labels, the one-byte timers, the option and
// call-direction bytes, the used flags, the group reader and the list setter. One body serves
// both classes where they agree; ReadField and WriteField pick the class's map, and the OLA
// panels mirror every write into the record view.
#include <algorithm>
#include <iterator>

#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/vu_label_codec.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// The width of a label field. The readers size their buffer by it, and the writers hand the codec
// a buffer of this many spaces to encode into.
constexpr size_t kPartitionLabelBytes = 16;

// ---- Option bytes: bit k is the (k + 1)-th flag of the object's list. ----------------------------

#define HRVS_PARTITION_BIT_GET(T, N, D, V, K) \
  if (o.N()) b |= static_cast<uint8_t>(1u << k); \
  ++k;
// The counterpart of the getter. With OnlySwitchOn a clear bit leaves the flag as it stands, so a
// byte of 0x05 turns on the first and third flags and keeps the rest; without it the same byte
// also turns the others off. The braces give each expansion its own `bit`, since the list expands
// this many times in one function body. T, D and V are unused here but must stay, because the list
// passes five arguments.
#define HRVS_PARTITION_BIT_SET(T, N, D, V, K)          \
  {                                                    \
    const bool bit = ((Byte >> k) & 1) != 0;           \
    if (bit || !OnlySwitchOn) o.Set##N(bit);           \
    ++k;                                               \
  }
// Builds the ByteOf and TakeByte pair for one options class from its flag list. The two bit macros
// rely on the names used here (o, b, k, Byte, OnlySwitchOn), so renaming one means changing both
// places. As both functions walk the same LIST, the order of the flags in that list is the layout
// of the byte: inserting or moving a flag shifts every later bit in the image.
#define HRVS_PARTITION_BYTE_CODEC(Class, LIST)                     \
  [[maybe_unused]] uint8_t ByteOf(const Class& o) {                \
    uint8_t b = 0;                                                 \
    int k = 0;                                                     \
    LIST(HRVS_PARTITION_BIT_GET)                                   \
    return b;                                                      \
  }                                                                \
  [[maybe_unused]] void TakeByte(Class& o, uint8_t Byte, bool OnlySwitchOn) { \
    int k = 0;                                                     \
    LIST(HRVS_PARTITION_BIT_SET)                                   \
  }

// Each line adds overloads chosen by the object's class, so the readers and writers below can call
// ByteOf and TakeByte without naming it. The three call-direction classes share one list and
// therefore one bit order.
HRVS_PARTITION_BYTE_CODEC(TKRNArmingDisarmingOptions, HRVS_KRN_ARMING_DISARMING_OPTIONS)
HRVS_PARTITION_BYTE_CODEC(TKRNPanicOptions, HRVS_KRN_PANIC_OPTIONS)
HRVS_PARTITION_BYTE_CODEC(TPartitionBellSquawkOptions, HRVS_PARTITION_BELL_SQUAWK_OPTIONS)
HRVS_PARTITION_BYTE_CODEC(TKRNOneTouchOptions, HRVS_KRN_ONE_TOUCH_OPTIONS)
// Five flags: bits 5 to 7 are written as 0 and ignored when read.
HRVS_PARTITION_BYTE_CODEC(TPartitionSpecialOptions, HRVS_PARTITION_SPECIAL_OPTIONS)
HRVS_PARTITION_BYTE_CODEC(TPartitionArmDisarmEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_PARTITION_BYTE_CODEC(TPartitionAlarmRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)
HRVS_PARTITION_BYTE_CODEC(TPartitionTamperRestoreEventCallDirection, HRVS_PARTITION_EVENT_CALL_DIRECTION)

#undef HRVS_PARTITION_BYTE_CODEC
#undef HRVS_PARTITION_BIT_SET
#undef HRVS_PARTITION_BIT_GET

uint8_t ByteOf(const TKRNPartitionOptions& Value) {
  // Entry k of the list becomes bit k: {true, false, true} gives 0x05. A list shorter than eight
  // leaves the upper bits 0, and entries past the eighth are not looked at, which keeps the shift
  // inside the byte.
  uint8_t b = 0;
  for (size_t k = 0; k < 8 && k < Value.size(); ++k)
    if (Value[k]) b |= static_cast<uint8_t>(1u << k);
  return b;
}

// ---- Timers: where each lives and what it keeps. ---------------------------------------------

using TTimer = TVentrimaPanel_VU::TPartitionTimer;

// One timer, described well enough that ReadPartitionTimer and WritePartitionTimer need no code of
// their own for it. A new timer takes an enumerator and a row at the same position.
struct TTimerRow {
  // Points at a field description in ventrima_fields; the table holds the address only, so the
  // description has to outlive it.
  const TVentrimaField* Field;
  // A plain function pointer, so the lambdas in the table must not capture anything. Get is what
  // the unchanged-value test in WritePartitionTimer compares with.
  uint8_t (*Get)(const TKRNPartition&);
  // Stores the byte as it is given. Limiting is the caller's job, so calling Set directly goes
  // past Limit.
  void (*Set)(TKRNPartition&, uint8_t);
  // The largest value the partition keeps; a larger one is kept and written as this.
  uint8_t Limit;
  // A field of the OLA partitions only.
  bool OLAOnly;
};

// The cast is not checked at run time. It is valid only after ForRow has accepted the partition
// for a row marked OLAOnly, so such a row must keep that mark: without it, ForRow would pass a
// partition of another class on to this cast.
TOLAPartition& Ola(TKRNPartition& p) { return static_cast<TOLAPartition&>(p); }
const TOLAPartition& Ola(const TKRNPartition& p) { return static_cast<const TOLAPartition&>(p); }

// In the order of the enumeration (the order of the timer reader).
const TTimerRow kTimers[] = {
    {&fields::kPartitionScheduleTolerance, [](const TKRNPartition& p) { return p.ArmDisarmReportScheduleToleranceWindow(); },
     [](TKRNPartition& p, uint8_t v) { p.SetArmDisarmReportScheduleToleranceWindow(v); }, 255, false},
    {&fields::kPartitionInvalidCodes, [](const TKRNPartition& p) { return p.AlarmOptions().InvalidCodesBeforeKeypadLockout(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetInvalidCodesBeforeKeypadLockout(v); }, 255, false},
    {&fields::kPartitionLockoutDuration, [](const TKRNPartition& p) { return p.AlarmOptions().KeypadLockoutDuration(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetKeypadLockoutDuration(v); }, 255, false},
    {&fields::kPartitionNoMovement, [](const TKRNPartition& p) { return p.NoMovementTimer(); },
     [](TKRNPartition& p, uint8_t v) { p.SetNoMovementTimer(v); }, 255, false},
    {&fields::kPartitionExitDelay, [](const TKRNPartition& p) { return p.PartitionExitDelay(); },
     [](TKRNPartition& p, uint8_t v) { p.SetPartitionExitDelay(v); }, 255, false},
    {&fields::kPartitionRecentClosing, [](const TKRNPartition& p) { return p.AlarmOptions().RecentClosingDelay(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetRecentClosingDelay(v); }, 255, false},
    {&fields::kPartitionDuozoneDelay, [](const TKRNPartition& p) { return p.PartitionDuozoneDelay(); },
     [](TKRNPartition& p, uint8_t v) { p.SetPartitionDuozoneDelay(v); }, 255, false},
    {&fields::kPartitionEntryDelay1, [](const TKRNPartition& p) { return p.PartitionEntryDelay1(); },
     [](TKRNPartition& p, uint8_t v) { p.SetPartitionEntryDelay1(v); }, 255, false},
    {&fields::kPartitionEntryDelay2, [](const TKRNPartition& p) { return p.PartitionEntryDelay2(); },
     [](TKRNPartition& p, uint8_t v) { p.SetPartitionEntryDelay2(v); }, 255, false},
    {&fields::kPartitionBellCutOff, [](const TKRNPartition& p) { return p.BellCutOffTimer(); },
     [](TKRNPartition& p, uint8_t v) { p.SetBellCutOffTimer(v); }, 255, false},
    {&fields::kPartitionAutoZoneShutdown, [](const TKRNPartition& p) { return p.AutoZoneShutdown(); },
     [](TKRNPartition& p, uint8_t v) { p.SetAutoZoneShutdown(v); }, 15, false},
    {&fields::kPartitionMaxBypassable, [](const TKRNPartition& p) { return p.MaxBypassableZone(); },
     [](TKRNPartition& p, uint8_t v) { p.SetMaxBypassableZone(v); }, 255, false},
    {&fields::kPartitionRecycleDelay, [](const TKRNPartition& p) { return p.AlarmOptions().RecycleAlarmDelay(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetRecycleAlarmDelay(v); }, 255, false},
    {&fields::kPartitionRecycles, [](const TKRNPartition& p) { return p.AlarmOptions().AlarmRecycleCounter(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetAlarmRecycleCounter(v); }, 255, false},
    {&fields::kPartitionPoliceCode, [](const TKRNPartition& p) { return p.AlarmOptions().PoliceCodeTimer(); },
     [](TKRNPartition& p, uint8_t v) { p.AlarmOptions().SetPoliceCodeTimer(v); }, 255, false},
    {&fields::kPartitionClosingDelinquency, [](const TKRNPartition& p) { return p.ClosingDelinquencyTimer(); },
     [](TKRNPartition& p, uint8_t v) { p.SetClosingDelinquencyTimer(v); }, 255, false},
    {&fields::kPartitionPostponeAutoArm, [](const TKRNPartition& p) { return Ola(p).PostponeAutoArmDelay(); },
     [](TKRNPartition& p, uint8_t v) { Ola(p).SetPostponeAutoArmDelay(v); }, 255, true},
    {&fields::kPartitionAutoArmExitDelay, [](const TKRNPartition& p) { return Ola(p).SpecialArmExitDelay(); },
     [](TKRNPartition& p, uint8_t v) { Ola(p).SetSpecialArmExitDelay(v); }, 255, true},
    {&fields::kPartitionDisarmDelay, [](const TKRNPartition& p) { return Ola(p).DisarmDelay(); },
     [](TKRNPartition& p, uint8_t v) { Ola(p).SetDisarmDelay(v); }, 60, true},
};

// A value of the panel base's wider writers, as the byte it fits.
uint8_t ByteValue(uint32_t Value) { return static_cast<uint8_t>(std::min<uint32_t>(Value, 255)); }

// The enumerator's value is the index into kTimers and nothing checks it, so the enumeration has
// to start at 0, have no gaps and match the table row for row. A row out of place would read and
// write another timer's field without an error.
const TTimerRow& RowOf(TTimer Timer) { return kTimers[static_cast<size_t>(Timer)]; }

// A partition of the kind Row needs, or nullptr.
TKRNPartition* ForRow(TKRNPartition* Partition, const TTimerRow& Row) {
  // Returning nullptr covers three cases for the callers: no such partition, a partition of the
  // wrong class, and a row that does not apply to it. They skip the partition in each case.
  if (!Partition || (Row.OLAOnly && !ventrima::As<TOLAPartition>(Partition))) return nullptr;
  return Partition;
}

}  // namespace

// ---- Access -------------------------------------------------------------------------------------

TKRNPartition* TVentrimaPanel_VU::KRNPartition(uint32_t PartitionNo) const {
  // Partition numbers start at 1 and list positions at 0, so partition 1 is item 0. Zero has to be
  // refused before the subtraction, which would otherwise wrap around in unsigned arithmetic. The
  // number is taken as the position in the list; the item's own PartitionNo is not consulted.
  if (!FPartitionList || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(FPartitionList->Count())) return nullptr;
  return ventrima::As<TKRNPartition>(FPartitionList->GetItem(static_cast<int>(PartitionNo - 1)));
}

TOLAPartition* TVentrimaPanel_OLA::OLAPartition(uint32_t PartitionNo) const {
  // Adds the class test to the range test of KRNPartition, so nullptr means either a number
  // outside the list or a partition that is not an OLA one.
  return ventrima::As<TOLAPartition>(KRNPartition(PartitionNo));
}

// ---- Group readers ------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillPartitionGroup() {
  // Each reader walks the whole partition list by itself and returns at once when there is no
  // list, so the group can be read before the list exists without effect on these fields.
  FillPartitionUsed();
  FillPartitionLabels();
  FillPartitionAutoArmTimes();
  FillPartitionAutoArmSchedules();
  FillPartitionAutoDisarmSchedules();
  FillPartitionTimings();
  FillPartitionOptions();
  FillPartitionArmingDisarmingOptions();
  FillPartitionPanicOptions();
  FillPartitionBellSquawkOptions();
  FillPartitionOneTouchFunctions();
  FillPartitionArmDisarmEventCallOptions();
  FillPartitionAlarmRestoreEventCallOptions();
  FillPartitionTamperRestoreEventCallOptions();
}

void TVentrimaPanel_OLA::FillPartitionGroup() {
  // Repeats the VU sequence instead of calling it, because two readers are added here (the
  // no-movement schedules and the special options) and the used flags are taken last. A reader
  // added to the VU group has to be added here as well if the OLA panels need it.
  FillPartitionLabels();
  FillPartitionAutoArmTimes();
  FillPartitionAutoArmSchedules();
  FillPartitionAutoDisarmSchedules();
  FillPartitionNoMovementSchedules();
  FillPartitionTimings();
  FillPartitionOptions();
  FillPartitionArmingDisarmingOptions();
  FillPartitionPanicOptions();
  FillPartitionBellSquawkOptions();
  FillPartitionOneTouchFunctions();
  FillPartitionArmDisarmEventCallOptions();
  FillPartitionAlarmRestoreEventCallOptions();
  FillPartitionTamperRestoreEventCallOptions();
  FillPartitionSpecialOptions();
  FillPartitionUsed();
}

// ---- Used flags ---------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillPartitionUsed() {
  // No used flag is read from the image for this class: every partition present in the list counts
  // as used.
  if (!FPartitionList) return;
  for (int i = 0; i < FPartitionList->Count(); ++i)
    if (TBasePanelPartition* partition = FPartitionList->GetItem(i)) partition->SetUsed(true);
}

void TVentrimaPanel_OLA::FillPartitionUsed() {
  // Without the system options there is nothing to take the flags from, and the partitions keep
  // the state they had.
  if (!FPartitionList || !SysOptions()) return;
  const TKRNPartitionOptions1& enabled = *SysOptions()->PartitionOptions1();
  // Position 0 belongs to partition 1. The array gathers the eight separate flags so that the loop
  // can pick one by number.
  const bool flags[] = {enabled.OptPart1(), enabled.OptPart2(), enabled.OptPart3(), enabled.OptPart4(),
                        enabled.OptPart5(), enabled.OptPart6(), enabled.OptPart7(), enabled.OptPart8()};
  for (int i = 0; i < FPartitionList->Count(); ++i) {
    TBasePanelPartition* partition = FPartitionList->GetItem(i);
    // The lookup goes by the partition's own number, not by its place in the list: partition 3
    // takes flags[2] wherever it stands. A missing item yields 0, which the range test below
    // rejects, so the pointer is not used when null.
    const uint32_t no = partition ? partition->PartitionNo() : 0;
    // A partition numbered 0 or above 8 has no flag here and is left unchanged.
    if (no >= 1 && no <= std::size(flags)) partition->SetUsed(flags[no - 1]);
  }
}

// ---- Labels -------------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillPartitionLabels() {
  if (!FPartitionList) return;
  TValuesArray values(kPartitionLabelBytes, 0);
  // Fetched once ahead of the loop, as the same codec serves all the labels of this panel.
  const TLabelCodec codec = ventrima::VULabelCodec(*this);
  for (int i = 0; i < FPartitionList->Count(); ++i) {
    TBasePanelPartition* partition = FPartitionList->GetItem(i);
    if (!partition) continue;
    // The field is addressed by list position plus one, the same numbering that KRNPartition and
    // the label setters use, so what is read here comes from the place they write to.
    ReadField(fields::kPartitionLabel, static_cast<uint32_t>(i + 1), values);
    partition->SetPartitionLabel(u"");
    partition->SetPartitionLabel(netmsg::Utf8ToWide(DecodeLabel(values, codec, true)));
  }
}

void TVentrimaPanel_OLA::FillPartitionLabels() {
  if (!FPartitionList) return;
  TValuesArray values(kPartitionLabelBytes, 0);
  const TLabelCodec codec = LabelCodec();
  for (int i = 0; i < FPartitionList->Count(); ++i) {
    TBasePanelPartition* partition = FPartitionList->GetItem(i);
    if (!partition) continue;
    ReadField(fields::kPartitionLabel, static_cast<uint32_t>(i + 1), values);
    partition->SetPartitionLabel(u"");
    TValuesArray lcd;
    // The last argument collects the label's LCD bytes next to the readable text. Both forms are
    // kept: the text is converted to UTF-16, while the LCD bytes are stored as they are, without
    // any conversion.
    const std::string text = DecodeLabel(values, codec, true, &lcd);
    partition->SetLCDPartitionLabel(std::string(lcd.begin(), lcd.end()));
    partition->SetPartitionLabel(netmsg::Utf8ToWide(text));
  }
}

void TVentrimaPanel_VU::SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {
  // The number is signed here, so zero and negative values have to be refused before it is used as
  // a position.
  if (!FPartitionList || PartitionNo <= 0 || PartitionNo > FPartitionList->Count()) return;
  TBasePanelPartition* partition = FPartitionList->GetItem(PartitionNo - 1);
  if (!partition) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  // The comparison is made on the UTF-16 form, which is how the partition holds its label. An
  // equal label returns before anything is encoded, so the field in the image is not touched.
  if (label == partition->PartitionLabel()) return;
  partition->SetPartitionLabel(label);
  // The codec encodes from the UTF-8 text into a buffer that already has the width of the field
  // and is filled with spaces.
  TValuesArray bytes(kPartitionLabelBytes, ' ');
  EncodeLabel(Value, bytes, ventrima::VULabelCodec(*this));
  WriteField(fields::kPartitionLabel, static_cast<uint32_t>(PartitionNo), bytes);
}

// The text stays whole in the partition; its bytes are cut to the field.
void TVentrimaPanel_OLA::SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {
  if (!FPartitionList || PartitionNo <= 0 || PartitionNo > FPartitionList->Count()) return;
  TBasePanelPartition* partition = FPartitionList->GetItem(PartitionNo - 1);
  if (!partition) return;
  // Only this copy is padded, so the partition's own text does not gain trailing spaces: "Hall" is
  // encoded with twelve spaces after it but stored as four letters. A text longer than the field
  // is not shortened here. Unlike the VU setter, this one has no test for an equal label and
  // writes on each valid call.
  std::string padded = Value;
  if (padded.size() < kPartitionLabelBytes) padded.resize(kPartitionLabelBytes, ' ');
  partition->SetPartitionLabel(netmsg::Utf8ToWide(Value));
  TValuesArray bytes(kPartitionLabelBytes, ' ');
  EncodeLabel(padded, bytes, LabelCodec());
  // Taken from the encoded bytes, after EncodeLabel has filled them, so that the LCD label held by
  // the partition matches the bytes passed to WriteField.
  partition->SetLCDPartitionLabel(std::string(bytes.begin(), bytes.end()));
  WriteField(fields::kPartitionLabel, static_cast<uint32_t>(PartitionNo), bytes);
}

// ---- Timers -------------------------------------------------------------------------------------

void TVentrimaPanel_VU::ReadPartitionTimer(TPartitionTimer Timer) {
  if (!FPartitionList) return;
  const TTimerRow& row = RowOf(Timer);
  // One buffer serves all partitions. It is used only after ReadField has reported exactly one
  // byte, so a failed read cannot hand the previous partition's value to the next one.
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPartitionList->Count()); ++n) {
    TKRNPartition* partition = ForRow(KRNPartition(n), row);
    // A partition that is missing, of the wrong class, or whose byte could not be read keeps the
    // value it had; the loop goes on with the next one.
    if (!partition || ReadField(*row.Field, n, values) != 1) continue;
    // Only the disarm delay is limited when read; the other bytes are taken as they are.
    row.Set(*partition, Timer == TPartitionTimer::DisarmDelay ? std::min(values[0], row.Limit) : values[0]);
  }
}

// The VU panel returns on a value equal to the partition's; the value kept and written is
// limited alike, so that the image never holds what the partition does not show.
void TVentrimaPanel_VU::WritePartitionTimer(TPartitionTimer Timer, uint32_t Index, uint8_t Value) {
  const TTimerRow& row = RowOf(Timer);
  TKRNPartition* partition = ForRow(KRNPartition(Index), row);
  if (!partition) return;
  // The test uses the value as given, before limiting. For the auto zone shutdown, whose limit is
  // 15, a call with 20 does not equal a held 15, so it goes on and writes 15 again.
  if (SkipsUnchangedValues() && row.Get(*partition) == Value) return;
  const uint8_t kept = std::min(Value, row.Limit);
  row.Set(*partition, kept);
  // Writes the limited value, the same one the partition has just taken. Passing Value here would
  // let the image and the partition differ.
  WriteField(*row.Field, Index, TValuesArray{kept});
}

void TVentrimaPanel_VU::FillPartitionTimings() {
  // Runs over the enumeration by adding 1, so the timers common to both classes must stay together
  // between these two enumerators. One added after ClosingDelinquency is not read here and needs
  // its own call, as the OLA version does for its three.
  for (TPartitionTimer t = TPartitionTimer::ScheduleTolerance; t <= TPartitionTimer::ClosingDelinquency;
       t = static_cast<TPartitionTimer>(static_cast<uint8_t>(t) + 1))
    ReadPartitionTimer(t);
}

void TVentrimaPanel_OLA::FillPartitionTimings() {
  // The common timers come from the VU loop; the three rows marked OLAOnly follow it in the table
  // and are read one by one.
  TVentrimaPanel_VU::FillPartitionTimings();
  ReadPartitionTimer(TPartitionTimer::PostponeAutoArm);
  ReadPartitionTimer(TPartitionTimer::AutoArmExitDelay);
  ReadPartitionTimer(TPartitionTimer::DisarmDelay);
}

void TVentrimaPanel_VU::SetPartitionExitDelay(int32_t Index, uint32_t Value) {
  // The index is tested while still signed, so a negative one is dropped before the conversion.
  // ByteValue caps the wider value: 300 is written as 255, where a plain cast would have given 44.
  if (Index > 0) WritePartitionTimer(TPartitionTimer::ExitDelay, static_cast<uint32_t>(Index), ByteValue(Value));
}
void TVentrimaPanel_VU::SetPartitionBellCutOffTime(int32_t Index, uint32_t Value) {
  if (Index > 0) WritePartitionTimer(TPartitionTimer::BellCutOff, static_cast<uint32_t>(Index), ByteValue(Value));
}
void TVentrimaPanel_VU::SetPartitionScheduleTolerance(uint32_t Index, uint8_t Value) {
  // This and the other timer setters only name the timer; the range check on the index, the test
  // for an unchanged value and the limit are all in WritePartitionTimer.
  WritePartitionTimer(TPartitionTimer::ScheduleTolerance, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionInvalidCodesBeforeLockout(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::InvalidCodes, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionKeypadLockoutDuration(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::LockoutDuration, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionNoMovementTimer(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::NoMovement, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionRecentClosingDelay(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::RecentClosing, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionDuozoneDelay(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::DuozoneDelay, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionEntryDelay1(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::EntryDelay1, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionEntryDelay2(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::EntryDelay2, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionAutoZoneShutdown(uint32_t Index, uint8_t Value) {
  // This row's limit is 15, so a call with 20 is kept and written as 15.
  WritePartitionTimer(TPartitionTimer::AutoZoneShutdown, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionMaxBypassableZone(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::MaxBypassable, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionRecycleAlarmDelay(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::RecycleDelay, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionAlarmRecycleCounter(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::Recycles, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionPoliceCodeTimer(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::PoliceCode, Index, Value);
}
void TVentrimaPanel_VU::SetPartitionClosingDelinquencyTimer(uint32_t Index, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::ClosingDelinquency, Index, Value);
}
void TVentrimaPanel_OLA::SetPartitionPostponeAutoArm(uint32_t PartitionNo, uint8_t Value) {
  // The row is marked OLAOnly, so a partition of another class is skipped without a write.
  WritePartitionTimer(TPartitionTimer::PostponeAutoArm, PartitionNo, Value);
}
void TVentrimaPanel_OLA::SetPartitionAutoArmExitDelay(uint32_t PartitionNo, uint8_t Value) {
  WritePartitionTimer(TPartitionTimer::AutoArmExitDelay, PartitionNo, Value);
}
void TVentrimaPanel_OLA::SetPartitionDisarmDelay(uint32_t Index, uint8_t Value) {
  // The limit here is 60: a value of 90 is kept and written as 60, the same cap that
  // ReadPartitionTimer applies to this timer.
  WritePartitionTimer(TPartitionTimer::DisarmDelay, Index, Value);
}

// ---- Option bytes -------------------------------------------------------------------------------

void TVentrimaPanel_VU::ReadPartitionByte(const TVentrimaField& Field,
                                          const std::function<void(TKRNPartition&, uint8_t)>& Apply) {
  // The shared loop of the option readers. Apply runs during this call, once for each partition
  // whose byte was read; a failed read leaves that partition's options alone.
  if (!FPartitionList) return;
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPartitionList->Count()); ++n) {
    TKRNPartition* partition = KRNPartition(n);
    if (!partition || ReadField(Field, n, values) != 1) continue;
    Apply(*partition, values[0]);
  }
}

void TVentrimaPanel_VU::FillPartitionOptions() {
  // Decides what a clear bit means. When true, the byte replaces all eight options; when false, it
  // can only switch options on. With options 2 on and a byte of 0x05, the first case leaves 1 and
  // 3 on, the second 1, 2 and 3.
  const bool whole = PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionOptions, [whole](TKRNPartition& p, uint8_t b) {
    // Works on a copy brought to exactly eight entries, so the loop can index it whatever length
    // the partition's list had.
    TKRNPartitionOptions options = p.PartitionOptions();
    options.resize(8, false);
    for (size_t k = 0; k < 8; ++k) {
      const bool bit = ((b >> k) & 1) != 0;
      if (bit || whole) options[k] = bit;
    }
    // The setter is called only when the byte has changed something.
    if (options != p.PartitionOptions()) p.SetPartitionOptions(options);
  });
}

void TVentrimaPanel_VU::FillPartitionArmingDisarmingOptions() {
  // TakeByte asks the opposite question from PartitionOptionsWhole, hence the negation: a panel
  // that does not take the byte whole only switches flags on. The other option readers below do
  // the same, and dropping the negation in one would change how its clear bits are treated.
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionArmDisarmOptions,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.ArmingDisarmingOptions(), b, on); });
}
void TVentrimaPanel_VU::FillPartitionPanicOptions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionPanicOptions, [on](TKRNPartition& p, uint8_t b) { TakeByte(p.PanicOptions(), b, on); });
}
// The VU list setter writes this byte, so the VU panel reads it back as its other option bytes.
void TVentrimaPanel_VU::FillPartitionBellSquawkOptions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionBellSquawkOptions,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.PartitionBellSquawkOptions(), b, on); });
}
void TVentrimaPanel_VU::FillPartitionOneTouchFunctions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionOneTouchOptions,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.OneTouchFunctions(), b, on); });
}
void TVentrimaPanel_VU::FillPartitionArmDisarmEventCallOptions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionArmDisarmCall,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.PartitionArmDisarmEventCallOptions(), b, on); });
}
void TVentrimaPanel_VU::FillPartitionAlarmRestoreEventCallOptions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionAlarmCall,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.PartitionAlarmRestoreEventCallOptions(), b, on); });
}
void TVentrimaPanel_VU::FillPartitionTamperRestoreEventCallOptions() {
  const bool on = !PartitionOptionsWhole();
  ReadPartitionByte(fields::kPartitionTamperCall,
                    [on](TKRNPartition& p, uint8_t b) { TakeByte(p.PartitionTamperRestoreEventCallOptions(), b, on); });
}
void TVentrimaPanel_OLA::FillPartitionSpecialOptions() {
  // Takes the byte whole, so clear bits switch flags off whatever PartitionOptionsWhole says. The
  // cast is needed because the shared loop hands over the common partition class, which the
  // special options do not belong to.
  ReadPartitionByte(fields::kPartitionSpecialOptions, [](TKRNPartition& p, uint8_t b) {
    if (auto* ola = dynamic_cast<TOLAPartition*>(&p)) TakeByte(ola->SpecialOptions(), b, false);
  });
}

void TVentrimaPanel_VU::SetPartitionOptions(uint32_t Index, const TKRNPartitionOptions& Value) {
  TKRNPartition* partition = KRNPartition(Index);
  if (!partition) return;
  // The byte is worked out before the partition's setter runs, so it reflects Value as the caller
  // passed it, even if Value refers to the partition's own list.
  const uint8_t byte = ByteOf(Value);
  partition->SetPartitionOptions(Value);
  WriteField(fields::kPartitionOptions, Index, TValuesArray{byte});
}

namespace {

// The option writers' common steps: the partition takes Value (through its setter, or on the
// OLA panels copied into its own object), then the byte is written.
template <class G>
void TakeOption(TKRNPartition& Partition, G& Held, const G& Value, bool Whole,
                void (TKRNPartition::*Set)(const G*)) {
  // Held has to be the object inside Partition, since the first branch copies into it directly.
  // The address test skips the copy when the caller passes that very object, as can happen when a
  // partition of the panel's own list is written back. The other branch leaves the change to the
  // partition's setter.
  if (Whole) {
    if (&Held != &Value) Held.Assign(Value);
  } else {
    (Partition.*Set)(&Value);
  }
}

}  // namespace

// Generates one option writer. The byte is computed before TakeOption touches the partition, so it
// matches the object as passed in. A null Value or an unknown partition ends the call with nothing
// changed. There is no test for an unchanged value as in the timers: each valid call writes the
// field.
#define HRVS_PARTITION_OPTION_WRITER(Writer, Class, Getter, Setter, Field)                        \
  void TVentrimaPanel_VU::Writer(uint32_t Index, Class* Value) {                                  \
    TKRNPartition* partition = KRNPartition(Index);                                               \
    if (!partition || !Value) return;                                                             \
    const uint8_t byte = ByteOf(*Value);                                                          \
    TakeOption(*partition, partition->Getter(), *Value, PartitionOptionsWhole(), &TKRNPartition::Setter); \
    WriteField(Field, Index, TValuesArray{byte});                                                 \
  }

// Class, getter and setter have to agree in type or TakeOption will not compile, but the field is
// not tied to them. A wrong field name would compile and write the byte to another option's place,
// so check it against the matching reader above.
HRVS_PARTITION_OPTION_WRITER(SetPartitionArmingDisarmingOptions, TKRNArmingDisarmingOptions, ArmingDisarmingOptions,
                             SetArmingDisarmingOptions, fields::kPartitionArmDisarmOptions)
HRVS_PARTITION_OPTION_WRITER(SetPartitionPanicOptions, TKRNPanicOptions, PanicOptions, SetPanicOptions,
                             fields::kPartitionPanicOptions)
HRVS_PARTITION_OPTION_WRITER(SetPartitionBellSquawkOptions, TPartitionBellSquawkOptions, PartitionBellSquawkOptions,
                             SetPartitionBellSquawkOptions, fields::kPartitionBellSquawkOptions)
HRVS_PARTITION_OPTION_WRITER(SetPartitionOneTouchFunctions, TKRNOneTouchOptions, OneTouchFunctions,
                             SetOneTouchFunctions, fields::kPartitionOneTouchOptions)
HRVS_PARTITION_OPTION_WRITER(SetPartitionArmDisarmEventCallOptions, TPartitionArmDisarmEventCallDirection,
                             PartitionArmDisarmEventCallOptions, SetPartitionArmDisarmEventCallOptions,
                             fields::kPartitionArmDisarmCall)
HRVS_PARTITION_OPTION_WRITER(SetPartitionAlarmRestoreEventCallOptions, TPartitionAlarmRestoreEventCallDirection,
                             PartitionAlarmRestoreEventCallOptions, SetPartitionAlarmRestoreEventCallOptions,
                             fields::kPartitionAlarmCall)
HRVS_PARTITION_OPTION_WRITER(SetPartitionTamperRestoreEventCallOptions, TPartitionTamperRestoreEventCallDirection,
                             PartitionTamperRestoreEventCallOptions, SetPartitionTamperRestoreEventCallOptions,
                             fields::kPartitionTamperCall)

#undef HRVS_PARTITION_OPTION_WRITER

void TVentrimaPanel_OLA::SetPartitionSpecialOptions(uint32_t Index, TPartitionSpecialOptions* Value) {
  // Written out by hand because the special options exist only on the OLA partitions and have no
  // need of the choice in TakeOption: they are always copied into the partition's own object.
  TOLAPartition* partition = OLAPartition(Index);
  if (!partition || !Value) return;
  const uint8_t byte = ByteOf(*Value);
  if (&partition->SpecialOptions() != Value) partition->SpecialOptions().Assign(*Value);
  WriteField(fields::kPartitionSpecialOptions, Index, TValuesArray{byte});
}

// ---- The list setter ----------------------------------------------------------------------------

void TVentrimaPanel_VU::SetPartitionList(TPartitionList* Value) {
  // The list passed in does not replace the panel's own. Its items are written one by one, each to
  // the partition its PartitionNo names, so the list may be partial or in another order;
  // partitions it does not mention stay as they are.
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TBasePanelPartition* item = Value->GetItem(i)) WritePartitionItem(*item);
}

void TVentrimaPanel_OLA::SetPartitionList(TPartitionList* Value) {
  // An empty list ends here, so it does not reach the enabling step below either.
  if (!Value || Value->Count() == 0) return;
  TVentrimaPanel_VU::SetPartitionList(Value);
  // Done once, after all the items have been written, from the flags held in the system options
  // and not from the list.
  if (SysOptions()) SetPartitionsEnabled(SysOptions()->PartitionOptions1());
}

void TVentrimaPanel_VU::WritePartitionItem(TBasePanelPartition& Item) {
  // An item of another partition class is passed over without an error.
  if (auto* partition = dynamic_cast<TKRNPartition*>(&Item)) WriteKRNPartition(*partition);
}

void TVentrimaPanel_OLA::WritePartitionItem(TBasePanelPartition& Item) {
  // The item must be an OLA partition as a whole: for any other class not even the common fields
  // are written.
  auto* p = dynamic_cast<TOLAPartition*>(&Item);
  if (!p) return;
  // The common fields go first, then the five that only the OLA partitions have. A new field of
  // that kind needs a line here, a setter and a reader in the OLA group.
  WriteKRNPartition(*p);
  const uint32_t n = p->PartitionNo();
  SetPartitionNoMovementSchedule(n, &p->NoMovementSchedule());
  SetPartitionPostponeAutoArm(n, p->PostponeAutoArmDelay());
  SetPartitionAutoArmExitDelay(n, p->SpecialArmExitDelay());
  SetPartitionDisarmDelay(n, p->DisarmDelay());
  SetPartitionSpecialOptions(n, &p->SpecialOptions());
}

void TVentrimaPanel_VU::WriteKRNPartition(TKRNPartition& p) {
  // The number comes from the item, and the setters use it to find the panel's partition. Some of
  // them take it signed, which is why it is kept in both forms.
  const uint32_t n = p.PartitionNo();
  const auto index = static_cast<int32_t>(n);
  SetPartitionUsed(n, p.Used());
  // The partition holds UTF-16 while the setter takes UTF-8, so the label is converted here and
  // back again inside the setter.
  SetPartitionLabel(index, netmsg::WideToUtf8(p.PartitionLabel()));
  SetPartitionAutoArmTime(n, p.AutoArmingTime());
  SetPartitionAutoArmSchedule(n, &p.ArmingReportSchedules());
  SetPartitionAutoDisarmSchedule(n, &p.DisarmingReportSchedules());
  SetPartitionOptions(n, p.PartitionOptions());
  // The option objects are passed by address and stay owned by p; the writers copy out of them.
  // When p is itself the panel's partition, source and target are the same object, the case
  // TakeOption tests for.
  SetPartitionArmingDisarmingOptions(n, &p.ArmingDisarmingOptions());
  SetPartitionPanicOptions(n, &p.PanicOptions());
  SetPartitionBellSquawkOptions(n, &p.PartitionBellSquawkOptions());
  SetPartitionOneTouchFunctions(n, &p.OneTouchFunctions());
  SetPartitionArmDisarmEventCallOptions(n, &p.PartitionArmDisarmEventCallOptions());
  SetPartitionAlarmRestoreEventCallOptions(n, &p.PartitionAlarmRestoreEventCallOptions());
  SetPartitionTamperRestoreEventCallOptions(n, &p.PartitionTamperRestoreEventCallOptions());
  SetPartitionNoMovementTimer(n, p.NoMovementTimer());
  // These two setters take a 32-bit value; the partition's byte passes through ByteValue
  // unchanged.
  SetPartitionExitDelay(index, p.PartitionExitDelay());
  SetPartitionBellCutOffTime(index, p.BellCutOffTimer());
  SetPartitionScheduleTolerance(n, p.ArmDisarmReportScheduleToleranceWindow());
  SetPartitionClosingDelinquencyTimer(n, p.ClosingDelinquencyTimer());
  SetPartitionDuozoneDelay(n, p.PartitionDuozoneDelay());
  SetPartitionAutoZoneShutdown(n, p.AutoZoneShutdown());
  SetPartitionEntryDelay1(n, p.PartitionEntryDelay1());
  SetPartitionEntryDelay2(n, p.PartitionEntryDelay2());
  SetPartitionMaxBypassableZone(n, p.MaxBypassableZone());
  // A reference, not a copy, so each value below is read from p at the moment of its call. These
  // timers live in the alarm options, and their rows in kTimers reach them the same way.
  const TKRNAlarmOptions& alarm = p.AlarmOptions();
  SetPartitionRecentClosingDelay(n, alarm.RecentClosingDelay());
  SetPartitionInvalidCodesBeforeLockout(n, alarm.InvalidCodesBeforeKeypadLockout());
  SetPartitionKeypadLockoutDuration(n, alarm.KeypadLockoutDuration());
  SetPartitionRecycleAlarmDelay(n, alarm.RecycleAlarmDelay());
  SetPartitionAlarmRecycleCounter(n, alarm.AlarmRecycleCounter());
  SetPartitionPoliceCodeTimer(n, alarm.PoliceCodeTimer());
}

}  // namespace panel
