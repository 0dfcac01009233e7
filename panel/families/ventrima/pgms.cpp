// The PGMs of the VU and the OLA panels: one body for both classes. Each PGM is a 10-byte
// record (two events of four bytes, the delay, the options byte); the OLA panels keep PGMs 4
// and 5 in an upper block and mirror every write. The classes differ in the senses of two
// option bits (OLAPGMOptionSenses) and in where the used flag is kept.
#include "panel/data_stream_manager.h"
#include "panel/families/ventrima/ola_firmware.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// The used flags of the VU PGMs in the data stream (group kVUUsedFlagGroup).
constexpr uint32_t kVUPGMUsedRecordType = 2;

// Bits of the options byte.
constexpr unsigned kDeactivationAfterBit = 0;
// Its sense follows OLAPGMOptionSenses(): where that is true a set bit means minutes, where it is
// false a set bit means seconds.
constexpr unsigned kBaseTimeBit = 1;
// Turns with OLAPGMOptionSenses() as well; the other bits of the byte read the same for both
// classes.
constexpr unsigned kFlexibleBit = 2;
constexpr unsigned kInitialStateBit = 3;
constexpr unsigned kVoltageOutputBit = 4;

// The shift binds tighter than the &, so the bit is moved to place 0 and then masked. For 0x0A,
// bit 3 gives 1 and bit 2 gives 0.
bool BitOf(uint8_t Byte, unsigned Bit) { return (Byte >> Bit & 1) != 0; }

// One byte field of an event: its fields and the property it sets.
struct TEventField {
  // Serves the PGMs up to kOLABasePGMs, under their own numbers.
  const TVentrimaField* Base;
  // Serves the PGMs above kOLABasePGMs, numbered from 1 again.
  const TVentrimaField* Ex;
  // Tells EventOf which of the PGM's two events Set is to change.
  bool Deactivation;
  void (*Set)(TKRN_PGMEvent&, int32_t);
};

// These values index the rows of kActivation and kDeactivation, so their order and the order of
// the rows must change together.
enum TEventPart : size_t { kGroup, kOffset, kStart, kEnd };

// Keeps the low byte only, the same byte the writer puts in the image: 0x123 becomes 0x23 in both.
void SetGroup(TKRN_PGMEvent& e, int32_t v) { e.SetEventVal(static_cast<uint8_t>(v & 0xFF)); }
void SetOffset(TKRN_PGMEvent& e, int32_t v) { e.SetEventFeatureVal(v); }
void SetStart(TKRN_PGMEvent& e, int32_t v) { e.SetEventRangeStart(static_cast<uint16_t>(v)); }
void SetEnd(TKRN_PGMEvent& e, int32_t v) { e.SetEventRangeEnd(static_cast<uint16_t>(v)); }

// One row for each TEventPart, in that order; a row out of place would send its byte to the wrong
// setter.
const TEventField kActivation[] = {
    {&fields::kPGMActivationEvent, &fields::kPGMActivationEventEx, false, SetGroup},
    {&fields::kPGMActivationOffset, &fields::kPGMActivationOffsetEx, false, SetOffset},
    {&fields::kPGMActivationStart, &fields::kPGMActivationStartEx, false, SetStart},
    {&fields::kPGMActivationEnd, &fields::kPGMActivationEndEx, false, SetEnd},
};
// Same row order as kActivation, with the flag set so that EventOf picks the deactivation event.
const TEventField kDeactivation[] = {
    {&fields::kPGMDeactivationEvent, &fields::kPGMDeactivationEventEx, true, SetGroup},
    {&fields::kPGMDeactivationOffset, &fields::kPGMDeactivationOffsetEx, true, SetOffset},
    {&fields::kPGMDeactivationStart, &fields::kPGMDeactivationStartEx, true, SetStart},
    {&fields::kPGMDeactivationEnd, &fields::kPGMDeactivationEndEx, true, SetEnd},
};

// Returns a reference, so that a setter works on the PGM's event and not on a copy.
TKRN_PGMEvent& EventOf(TKRN_PGM& PGM, const TEventField& Field) {
  return Field.Deactivation ? PGM.PGM_EventDeActivation() : PGM.PGM_EventActivation();
}

}  // namespace

// ---- Field access -------------------------------------------------------------------------------

TKRN_PGM* TVentrimaPanel_VU::KRNPGM(uint32_t PGMNo) const {
  // PGM numbers count from 1 and list places from 0. Zero has to be refused first, as PGMNo - 1
  // would wrap round to a huge number.
  if (!FPGMList || PGMNo == 0 || PGMNo > static_cast<uint32_t>(FPGMList->Count())) return nullptr;
  // The cast also gives null for an empty place and for a PGM of another class, so callers need
  // just one check.
  return dynamic_cast<TKRN_PGM*>(FPGMList->GetItem(static_cast<int>(PGMNo - 1)));
}

int32_t TVentrimaPanel_VU::ReadPGMField(const TVentrimaField& Base, const TVentrimaField& Ex, uint32_t PGMNo,
                                        TValuesArray& Values) {
  // With PGMs 4 and 5 in the upper block, PGM 4 is item 1 of Ex and PGM 5 is item 2.
  if (PGMNo > fields::kOLABasePGMs) return ReadField(Ex, PGMNo - fields::kOLABasePGMs, Values);
  return ReadField(Base, PGMNo, Values);
}

void TVentrimaPanel_VU::WritePGMField(const TVentrimaField& Base, const TVentrimaField& Ex, uint32_t PGMNo,
                                      uint8_t Value) {
  // The upper block needs two numbers: the item within Ex, and the PGM's number in the whole list.
  // The split must stay the same as in ReadPGMField, or a value would be read from another place
  // than it was written to.
  if (PGMNo > fields::kOLABasePGMs)
    WriteFieldAt(Ex, PGMNo - fields::kOLABasePGMs, PGMNo, TValuesArray{Value});
  else
    WriteField(Base, PGMNo, TValuesArray{Value});
}

// Changes one option by reading the byte, altering a single bit and writing it back, because
// several options share the byte. From 0x05, setting bit 3 gives 0x0D and clearing bit 0 gives
// 0x04.
void TVentrimaPanel_VU::WritePGMOptionBit(uint32_t PGMNo, unsigned Bit, bool Set) {
  TValuesArray byte(1, 0);
  ReadPGMField(fields::kPGMOptions, fields::kPGMOptionsEx, PGMNo, byte);
  const auto mask = static_cast<uint8_t>(1u << Bit);
  const auto value = static_cast<uint8_t>(Set ? (byte[0] | mask) : (byte[0] & ~mask));
  WritePGMField(fields::kPGMOptions, fields::kPGMOptionsEx, PGMNo, value);
}

// The common loop of the option readers: Use gets each TKRN_PGM of the list with its options byte,
// in number order. A PGM of another class is passed over.
void TVentrimaPanel_VU::ReadPGMOptions(const std::function<void(TKRN_PGM&, uint8_t)>& Use) {
  if (!FPGMList) return;
  TValuesArray byte(1, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPGMList->Count()); ++n) {
    ReadPGMField(fields::kPGMOptions, fields::kPGMOptionsEx, n, byte);
    if (TKRN_PGM* pgm = KRNPGM(n)) Use(*pgm, byte[0]);
  }
}

// ---- Readers ------------------------------------------------------------------------------------

#define HRVS_PGM_EVENT_READER(Name, Table, Part)                               \
  void TVentrimaPanel_VU::Name() {                                            \
    if (!FPGMList) return;                                                    \
    const TEventField& field = Table[Part];                                   \
    TValuesArray byte(1, 0);                                                  \
    for (uint32_t n = 1; n <= static_cast<uint32_t>(FPGMList->Count()); ++n) { \
      ReadPGMField(*field.Base, *field.Ex, n, byte);                          \
      if (TKRN_PGM* pgm = KRNPGM(n)) field.Set(EventOf(*pgm, field), byte[0]); \
    }                                                                         \
  }
// Each of these lines makes a method that reads one byte of an event for the whole list and hands
// it, as 0 to 255, to the setter of its table row. A missing list makes it do nothing.
HRVS_PGM_EVENT_READER(FillPGMActivationEvents, kActivation, kGroup)
HRVS_PGM_EVENT_READER(FillPGMActivationOffsets, kActivation, kOffset)
HRVS_PGM_EVENT_READER(FillPGMActivationStarts, kActivation, kStart)
HRVS_PGM_EVENT_READER(FillPGMActivationEnds, kActivation, kEnd)
HRVS_PGM_EVENT_READER(FillPGMDeactivationEvents, kDeactivation, kGroup)
HRVS_PGM_EVENT_READER(FillPGMDeactivationOffsets, kDeactivation, kOffset)
HRVS_PGM_EVENT_READER(FillPGMDeactivationStarts, kDeactivation, kStart)
HRVS_PGM_EVENT_READER(FillPGMDeactivationEnds, kDeactivation, kEnd)
#undef HRVS_PGM_EVENT_READER

void TVentrimaPanel_VU::InitPGMsUsed() {
  // Marks every PGM as used through the item's own SetUsed and not through SetPGMUsed, so this
  // start value puts no used flag in the data stream.
  if (!FPGMList) return;
  for (int i = 0; i < FPGMList->Count(); ++i)
    if (TPanel_PGM* pgm = FPGMList->GetItem(i)) pgm->SetUsed(true);
}

void TVentrimaPanel_VU::FillPGMDelays() {
  if (!FPGMList) return;
  TValuesArray byte(1, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPGMList->Count()); ++n) {
    ReadPGMField(fields::kPGMDelay, fields::kPGMDelayEx, n, byte);
    // The delay belongs to TPanel_PGM, so it is set without the cast of KRNPGM and reaches items
    // of any PGM class.
    if (TPanel_PGM* pgm = FPGMList->GetItem(static_cast<int>(n - 1))) pgm->SetPGM_Timer(byte[0]);
  }
}

void TVentrimaPanel_VU::FillPGMInitialStates() {
  ReadPGMOptions([](TKRN_PGM& p, uint8_t b) { p.SetPGMInitialState(BitOf(b, kInitialStateBit)); });
}

void TVentrimaPanel_VU::FillPGMDeactivationAfters() {
  ReadPGMOptions([](TKRN_PGM& p, uint8_t b) { p.SetPGM_DeactivationAfter(BitOf(b, kDeactivationAfterBit)); });
}

void TVentrimaPanel_VU::FillPGMFlexibleDeactivations() {
  const bool ola = OLAPGMOptionSenses();
  ReadPGMOptions([ola](TKRN_PGM& p, uint8_t b) {
    // Comparing with ola turns the bit's sense round for the VU. Byte 0x04 gives timer and
    // deactivation when ola is true, and timer only when it is false.
    const bool timerAndDeactivation = BitOf(b, kFlexibleBit) == ola;
    p.SetFlexiblePGMDeacOption(timerAndDeactivation ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                                    : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  });
}

void TVentrimaPanel_VU::FillPGMBaseTimes() {
  const bool ola = OLAPGMOptionSenses();
  ReadPGMOptions([ola](TKRN_PGM& p, uint8_t b) {
    // The same comparison: byte 0x02 means minutes when ola is true and seconds when it is false,
    // and 0x00 the reverse.
    p.SetPGMBaseTime(BitOf(b, kBaseTimeBit) == ola ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  });
}

// Each filler called here reads what it needs by itself and keeps nothing for the next one. The
// last four each read the options byte again, so five PGMs cost twenty reads of it.
void TVentrimaPanel_VU::FillPGMGroup() {
  InitPGMsUsed();
  FillPGMActivationEvents();
  FillPGMActivationOffsets();
  FillPGMActivationStarts();
  FillPGMActivationEnds();
  FillPGMDeactivationEvents();
  FillPGMDeactivationOffsets();
  FillPGMDeactivationStarts();
  FillPGMDeactivationEnds();
  FillPGMDelays();
  FillPGMInitialStates();
  FillPGMDeactivationAfters();
  FillPGMFlexibleDeactivations();
  FillPGMBaseTimes();
}

// ---- Writers ------------------------------------------------------------------------------------

#define HRVS_PGM_EVENT_WRITER(Name, Table, Part)                                      \
  void TVentrimaPanel_VU::Name(uint32_t Index, int32_t Value) {                      \
    TKRN_PGM* pgm = KRNPGM(Index);                                                   \
    if (!pgm) return;                                                                \
    const TEventField& field = Table[Part];                                          \
    field.Set(EventOf(*pgm, field), Value);                                          \
    WritePGMField(*field.Base, *field.Ex, Index, static_cast<uint8_t>(Value & 0xFF)); \
  }
// Each of these lines makes the writer that matches a reader above, through the same table row.
// When KRNPGM finds no PGM for Index, neither the object nor the image changes; otherwise the
// object takes the value first and the image then gets its low byte.
HRVS_PGM_EVENT_WRITER(SetPGMActivationEvent, kActivation, kGroup)
HRVS_PGM_EVENT_WRITER(SetPGMActivationOffset, kActivation, kOffset)
HRVS_PGM_EVENT_WRITER(SetPGMActivationStart, kActivation, kStart)
HRVS_PGM_EVENT_WRITER(SetPGMActivationEnd, kActivation, kEnd)
HRVS_PGM_EVENT_WRITER(SetPGMDeactivationEvent, kDeactivation, kGroup)
HRVS_PGM_EVENT_WRITER(SetPGMDeactivationOffset, kDeactivation, kOffset)
HRVS_PGM_EVENT_WRITER(SetPGMDeactivationStart, kDeactivation, kStart)
HRVS_PGM_EVENT_WRITER(SetPGMDeactivationEnd, kDeactivation, kEnd)
#undef HRVS_PGM_EVENT_WRITER

void TVentrimaPanel_VU::SetPGMDelay(int32_t Index, uint8_t Value) {
  // Index is signed here, so zero and negative numbers are turned away before the cast to
  // unsigned.
  if (Index <= 0) return;
  const auto n = static_cast<uint32_t>(Index);
  TKRN_PGM* pgm = KRNPGM(n);
  if (!pgm) return;
  pgm->SetPGM_Timer(Value);
  WritePGMField(fields::kPGMDelay, fields::kPGMDelayEx, n, Value);
}

void TVentrimaPanel_VU::SetPGMInitialState(uint32_t Index, bool Value) {
  TKRN_PGM* pgm = KRNPGM(Index);
  if (!pgm) return;
  pgm->SetPGMInitialState(Value);
  // Goes through the bit writer, since the other options of this PGM live in the same byte.
  WritePGMOptionBit(Index, kInitialStateBit, Value);
}

void TVentrimaPanel_VU::SetPGMDeactivationAfter(uint32_t Index, bool Value) {
  TKRN_PGM* pgm = KRNPGM(Index);
  if (!pgm) return;
  pgm->SetPGM_DeactivationAfter(Value);
  WritePGMOptionBit(Index, kDeactivationAfterBit, Value);
}

void TVentrimaPanel_VU::SetPGMFlexibleDeactivation(uint32_t Index, TFlexiblePGMDeactivation Value) {
  TKRN_PGM* pgm = KRNPGM(Index);
  if (!pgm) return;
  pgm->SetFlexiblePGMDeacOption(Value);
  const bool timerAndDeactivation = Value == TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation;
  // The inverse of the reader's comparison. With the senses false, timer and deactivation gives
  // true == false, a clear bit, and FillPGMFlexibleDeactivations reads that back as false ==
  // false, timer and deactivation again.
  WritePGMOptionBit(Index, kFlexibleBit, timerAndDeactivation == OLAPGMOptionSenses());
}

void TVentrimaPanel_VU::SetPGMBaseTime(uint32_t Index, TBaseTime Value) {
  TKRN_PGM* pgm = KRNPGM(Index);
  if (!pgm) return;
  pgm->SetPGMBaseTime(Value);
  // Seconds with the senses false gives false == false, so the bit is set; FillPGMBaseTimes then
  // finds true == false and returns to seconds.
  WritePGMOptionBit(Index, kBaseTimeBit, (Value == TBaseTime::tbtMinute) == OLAPGMOptionSenses());
}

void TVentrimaPanel_VU::SetPGMUsed(uint32_t RecordNo, bool Used) {
  // Takes a PGM of any class, so it checks the range itself instead of calling KRNPGM.
  TPanel_PGM* pgm = FPGMList && RecordNo >= 1 && RecordNo <= static_cast<uint32_t>(FPGMList->Count())
                        ? FPGMList->GetItem(static_cast<int>(RecordNo - 1))
                        : nullptr;
  if (!pgm) return;
  pgm->SetUsed(Used);
  // The object has its flag by now whether or not there is a data stream manager; the record is
  // numbered like the PGM, from 1.
  if (DSMan()) DSMan()->SetRecord(kVUPGMUsedRecordType, RecordNo, kVUUsedFlagGroup, Used);
}

// Here the flag lives in the PGM object alone: no data stream record and no image byte is written.
void TVentrimaPanel_OLA::SetPGMUsed(uint32_t RecordNo, bool Used) {
  if (!FPGMList || RecordNo == 0 || RecordNo > static_cast<uint32_t>(FPGMList->Count())) return;
  if (TPanel_PGM* pgm = FPGMList->GetItem(static_cast<int>(RecordNo - 1))) pgm->SetUsed(Used);
}

// Takes over another list through the single setters, so that objects and image change together. A
// null list changes nothing.
void TVentrimaPanel_VU::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanel_PGM* item = Value->GetItem(i);
    if (!item) continue;
    // The PGM is matched by its own number and not by its place in Value; a number this panel's
    // list does not reach is ignored by the setters.
    const uint32_t n = item->PGM_ID();
    // What can be copied depends on the item's class: events from TKRNCustom_PGM, three of the
    // options from TKRN_PGM, and the delay, base time and used flag from any item.
    if (auto* custom = dynamic_cast<TKRNCustom_PGM*>(item)) {
      const TKRN_PGMEvent& on = custom->PGM_EventActivation();
      SetPGMActivationEvent(n, on.EventVal());
      SetPGMActivationOffset(n, on.EventFeatureVal());
      SetPGMActivationStart(n, on.EventRangeStart());
      SetPGMActivationEnd(n, on.EventRangeEnd());
      const TKRN_PGMEvent& off = custom->PGM_EventDeActivation();
      SetPGMDeactivationEvent(n, off.EventVal());
      SetPGMDeactivationOffset(n, off.EventFeatureVal());
      SetPGMDeactivationStart(n, off.EventRangeStart());
      SetPGMDeactivationEnd(n, off.EventRangeEnd());
    }
    SetPGMDelay(static_cast<int32_t>(n), item->PGM_Timer());
    if (const auto* krn = dynamic_cast<const TKRN_PGM*>(item)) {
      SetPGMInitialState(n, krn->PGMInitialState());
      SetPGMDeactivationAfter(n, krn->PGM_DeactivationAfter());
      SetPGMFlexibleDeactivation(n, krn->FlexiblePGMDeacOption());
    }
    SetPGMBaseTime(n, item->PGMBaseTime());
    SetPGMUsed(n, item->Used());
  }
}

// ---- The OLA HD voltage output ------------------------------------------------------------------

void TVentrimaPanel_OLA_VHD::FillPGMVoltageOutputs() {
  // A set bit is the positive trigger, so 0x10 gives positive and 0x00 negative, whatever
  // OLAPGMOptionSenses() says.
  ReadPGMOptions([](TKRN_PGM& p, uint8_t b) {
    p.SetVoltageOutput(BitOf(b, kVoltageOutputBit) ? TPGMVoltageOutput::pov_PositiveTrigger
                                                   : TPGMVoltageOutput::pov_NegativeTrigger);
  });
}

void TVentrimaPanel_OLA_VHD::SetPGMVoltageOutput(uint32_t Index, TPGMVoltageOutput Value) {
  TKRN_PGM* pgm = KRNPGM(Index);
  if (!pgm) return;
  pgm->SetVoltageOutput(Value);
  WritePGMOptionBit(Index, kVoltageOutputBit, Value == TPGMVoltageOutput::pov_PositiveTrigger);
}

void TVentrimaPanel_OLA_VHD::FillPGMGroup() {
  // The parent fills the fields all the panels share; the voltage output is the one addition.
  TVentrimaPanel_OLA889_V290::FillPGMGroup();
  FillPGMVoltageOutputs();
}

void TVentrimaPanel_OLA_VHD::SetPGMList(TPGMList* Value) {
  // Runs before the null check because it makes that check itself. The voltage bit set afterwards
  // is merged into the options byte the parent has just written.
  TVentrimaPanel_OLA889_V290::SetPGMList(Value);
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (const auto* krn = dynamic_cast<const TKRN_PGM*>(Value->GetItem(i)))
      SetPGMVoltageOutput(krn->PGM_ID(), krn->VoltageOutput());
}

}  // namespace panel
