/*
 * Builds the output-expander modules for certain panels and moves the settings of their outputs
 * between the output objects and the module's EEPROM image. A static map list ties each setting's
 * key to its bytes and bit mask, and the output's index picks the occurrence. Filling reads the
 * event fields and options first and then works out which events are disabled; updating zeroes the
 * disabled events first and then writes. The 5.1 class builds on the PXD57 one: its field readers
 * and writers run the parent's for event pair 1, then handle pairs 2 to 4, and it adds the
 * schedules and the flags that combine the events. Outputs must be created before a fill or
 * update, which otherwise has none to walk through.
 */
#include "panel/modules/bus/pgm_expander.h"

#include "foundation/helpers.h"
#include "panel/items/schedules.h"
#include "panel/modules/keypads/keypad_module.h"
#include "panel/modules/mapped_fields.h"

#include <array>
#include <string>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TPGMExpander)
HRVS_DEFINE_CREATED_CLASS(TOBL4_PGM3_PXD56)
HRVS_DEFINE_CREATED_CLASS(TOBL4_PGM3_PXD57)
HRVS_DEFINE_CREATED_CLASS(TOBL4_PGM3_PXD57_V5_1)
NX_DEFINE_CLASS(TOBLPGM3_EventList)

// ---- The map list ----------------------------------------------------------------------------------

namespace {

// Each row holds the byte count, the step from one output to the next, the first output's address
// and the bit mask, all in decimal. Output 3's activation event is therefore at 32 + 2 * 16 = 64,
// and its fourth one at 272 + 2 * 32 = 336. Pair 1 and the options take a 16-byte block per output
// from 32, pairs 2 to 4 a 32-byte block from 256, the schedules a 16-byte block from 384, and the
// combination flags one byte per output from 448. Rows with the same address, as at 41, share a
// byte and must keep their masks apart.
constexpr TMapEntry kPGMExpanderRows[] = {
    {"Map_OBLPGM3_PGM_PulsedOutput", "001 001 0016 001"},
    {"Map_OBLPGM3_PGM_Activation_Event", "001 016 0032 255"},
    {"Map_OBLPGM3_PGM_Activation_Feature", "001 016 0033 255"},
    {"Map_OBLPGM3_PGM_Activation_Start", "001 016 0034 255"},
    {"Map_OBLPGM3_PGM_Activation_End", "001 016 0035 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Event", "001 016 0036 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Feature", "001 016 0037 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Start", "001 016 0038 255"},
    {"Map_OBLPGM3_PGM_Deactivation_End", "001 016 0039 255"},
    {"Map_OBLPGM3_PGM_Delay", "001 016 0040 255"},
    {"Map_OBLPGM3_PGM_DeactivationMode", "001 016 0041 001"},
    {"Map_OBLPGM3_PGM_Time_Units", "001 016 0041 002"},
    {"Map_OBLPGM3_PGM_Timed", "001 016 0041 004"},
    {"Map_OBLPGM3_PGM_Normallyclosed", "001 016 0041 008"},
    {"Map_OBLPGM3_PGM_ReloadTimer", "001 016 0041 016"},
    {"Map_OBLPGM3_PGM_FollowTimerOrSchedule", "001 016 0041 032"},
    {"Map_OBLPGM3_PGM_OutputType", "001 016 0042 255"},
    {"Map_OBLPGM3_PGM_Activation_Event2", "001 032 0256 255"},
    {"Map_OBLPGM3_PGM_Activation_Feature2", "001 032 0257 255"},
    {"Map_OBLPGM3_PGM_Activation_Start2", "001 032 0258 255"},
    {"Map_OBLPGM3_PGM_Activation_End2", "001 032 0259 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Event2", "001 032 0260 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Feature2", "001 032 0261 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Start2", "001 032 0262 255"},
    {"Map_OBLPGM3_PGM_Deactivation_End2", "001 032 0263 255"},
    {"Map_OBLPGM3_PGM_Activation_Event3", "001 032 0264 255"},
    {"Map_OBLPGM3_PGM_Activation_Feature3", "001 032 0265 255"},
    {"Map_OBLPGM3_PGM_Activation_Start3", "001 032 0266 255"},
    {"Map_OBLPGM3_PGM_Activation_End3", "001 032 0267 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Event3", "001 032 0268 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Feature3", "001 032 0269 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Start3", "001 032 0270 255"},
    {"Map_OBLPGM3_PGM_Deactivation_End3", "001 032 0271 255"},
    {"Map_OBLPGM3_PGM_Activation_Event4", "001 032 0272 255"},
    {"Map_OBLPGM3_PGM_Activation_Feature4", "001 032 0273 255"},
    {"Map_OBLPGM3_PGM_Activation_Start4", "001 032 0274 255"},
    {"Map_OBLPGM3_PGM_Activation_End4", "001 032 0275 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Event4", "001 032 0276 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Feature4", "001 032 0277 255"},
    {"Map_OBLPGM3_PGM_Deactivation_Start4", "001 032 0278 255"},
    {"Map_OBLPGM3_PGM_Deactivation_End4", "001 032 0279 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_A_Start", "002 016 0384 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_A_End", "002 016 0386 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_A_Day", "001 016 0388 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_B_Start", "002 016 0389 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_B_End", "002 016 0391 255"},
    {"Map_OBLPGM3_PGM_Schedule_Period_B_Day", "001 016 0393 255"},
    {"Map_OBLPGM3_PGM_ActivationEventOrAnd1And2", "001 001 0448 001"},
    {"Map_OBLPGM3_PGM_ActivationEventOrAnd2And3", "001 001 0448 002"},
    {"Map_OBLPGM3_PGM_ActivationEventOrAnd3And4", "001 001 0448 004"},
    {"Map_OBLPGM3_PGM_DeactivationEventOrAnd1And2", "001 001 0448 016"},
    {"Map_OBLPGM3_PGM_DeactivationEventOrAnd2And3", "001 001 0448 032"},
    {"Map_OBLPGM3_PGM_DeactivationEventOrAnd3And4", "001 001 0448 064"},
};

// The key of each event field of pair 1; pairs 2 to 4 add their number.
constexpr const char* kEventFieldKeys[] = {
    "Map_OBLPGM3_PGM_Activation_Event",   "Map_OBLPGM3_PGM_Activation_Feature",
    "Map_OBLPGM3_PGM_Activation_Start",   "Map_OBLPGM3_PGM_Activation_End",
    "Map_OBLPGM3_PGM_Deactivation_Event", "Map_OBLPGM3_PGM_Deactivation_Feature",
    "Map_OBLPGM3_PGM_Deactivation_Start", "Map_OBLPGM3_PGM_Deactivation_End",
};

// Gates the factory: a panel outside these four IDs gets no expander, whatever the family.
constexpr bool IsOlaPanel(uint32_t PanelID) {
  return PanelID == 0xA100 || PanelID == 0xA122 || PanelID == 0xA123 || PanelID == 0xA16D;
}

// Event Pair (1 to 4) of an output, activation or deactivation; nil when the output has no
// such pair.
TKRN_PGMEvent* EventOf(const TKRN6_PGM& Pgm, int Pair, bool Activation) {
  // Pair 1 exists on both output types, so it needs no cast. The later pairs exist only on the
  // extended output, and the cast decides that at run time. Pair is not checked here; callers pass
  // 1 to 4.
  if (Pair == 1) return Activation ? &Pgm.PGM_EventActivation() : &Pgm.PGM_EventDeActivation();
  const auto* ex = dynamic_cast<const TKRN6Ex_PGM*>(&Pgm);
  if (!ex) return nullptr;
  return Activation ? &ex->PGM_EventActivationN(Pair) : &ex->PGM_EventDeActivationN(Pair);
}

// An event whose four values are 0 is disabled.
void MarkDisabled(TKRN_PGMEvent& Event) {
  // This also takes the mark off an event with a value other than 0, so it gives the right answer
  // only once the four fields have been read.
  Event.SetDisabled(Event.EventVal() == 0 && Event.EventFeatureVal() == 0 && Event.EventRangeStart() == 0 &&
                    Event.EventRangeEnd() == 0);
}

// A disabled event's values become 0 through their setters.
void ClearIfDisabled(TKRN_PGMEvent& Event) {
  // The map has no bit for the disabled state, so four zero bytes are what carries it: the next
  // fill finds them and MarkDisabled sets the mark again. Without this step a disabled event would
  // keep its old values in the image and come back enabled.
  if (!Event.Disabled()) return;
  Event.SetEventVal(0);
  Event.SetEventFeatureVal(0);
  Event.SetEventRangeStart(0);
  Event.SetEventRangeEnd(0);
}

// A schedule time, hour then minute: an hour above 23 and a minute above 59 read 0 each.
platform::DateTime ScheduleTime(const TValuesArray& Values) {
  // The two parts are checked separately, so the bytes 25 and 30 give 0:30, and 24 and 70 give
  // 0:00. Bytes outside the range of a time thus still yield a valid one.
  return EncodeKeypadTime(Values[0] > 23 ? 0 : Values[0], Values[1] > 59 ? 0 : Values[1]);
}

// The reverse of ScheduleTime, with the hour first, as the two-byte schedule rows expect. Seconds
// are not kept.
TValuesArray ScheduleBytes(platform::DateTime Value) {
  return TValuesArray{GetHourOfTime(Value), GetMinuteOfTime(Value)};
}

// The byte is taken over as the set's bits without change; UpdatePGM writes the same Bits back.
TPGMDaysSchedules DaysOfByte(uint8_t Value) { return TPGMDaysSchedules::FromBits(Value); }

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference may be
// kept.
const TMapTable& PGMExpanderMapList() {
  static const TMapTable table(kPGMExpanderRows);
  return table;
}

// ---- TPGMExpander ----------------------------------------------------------------------------------

TModulePtr TPGMExpander::CreatePGMExpander(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelID) {
  // Returns nil for a panel or family not handled here, so the caller must check the result.
  if (!IsOlaPanel(PanelID)) return nullptr;
  if (AFamily == 145) return CreatePanelModule<TOBL4_PGM3_PXD56>();
  if (AFamily != 148) return nullptr;
  // Versions 0 and 1 take the 5.1 class along with 5.10 and later. What remains for the plain
  // class is 2.x to 4.x and 5.0 to 5.9: version 5 revision 9 gets TOBL4_PGM3_PXD57, revision 10
  // gets the 5.1 class.
  if (Version > 5 || (Version == 5 && Revision >= 10) || Version <= 1) return CreatePanelModule<TOBL4_PGM3_PXD57_V5_1>();
  return CreatePanelModule<TOBL4_PGM3_PXD57>();
}

// ---- TOBL4_PGM3_PXD56 ------------------------------------------------------------------------------

TOBL4_PGM3_PXD56::TOBL4_PGM3_PXD56() {
  SetFamilyType(u"93");
  SetModuleName(u"OBL4-PGM3");
}

void TOBL4_PGM3_PXD56::AfterCreation() {
  TPGMExpander::AfterCreation();
  CreatePGMs();
  AddressList().AddAddressInterval(16, 64, true);
}

// ---- TOBL4_PGM3_PXD57 ------------------------------------------------------------------------------

TOBL4_PGM3_PXD57::TOBL4_PGM3_PXD57() {
  SetVersion(5);
  SetFamilyType(u"94");
  SetModuleName(u"OBL-PGM3");
}

TOBL4_PGM3_PXD57::~TOBL4_PGM3_PXD57() = default;

// The event list is made here and not in the constructor, so FEventList is nil until this has run;
// Assign allows for that.
void TOBL4_PGM3_PXD57::AfterCreation() {
  TPGMExpander::AfterCreation();
  CreatePGMs();
  AddressList().AddAddressInterval(16, 256, true);
  FEventList = std::make_unique<TOBLPGM3_EventList>();
}

// The four outputs match the occurrences 1 to 4 that the map rows are read with. These plain items
// carry event pair 1 only.
void TOBL4_PGM3_PXD57::CreatePGMs() { PGMList().CreateItems(&TKRN6_PGM::StaticClassInfo(), 4); }

void TOBL4_PGM3_PXD57::Assign(const netmsg::TPersistent& Source) {
  TPGMExpander::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4_PGM3_PXD57*>(&Source);
  // A source of another kind gives only the parent's part, and assigning a module to itself stops
  // here. A 5.1 module passes the cast, since it derives from this class.
  if (!source || source == this) return;
  FPulseOutput = source->FPulseOutput;
  if (FEventList && source->FEventList) FEventList->Assign(*source->FEventList);
}

void TOBL4_PGM3_PXD57::FillModule() {
  // When the start step returns false, the outputs keep the values they had.
  if (!StartMappedFill(*this)) return;
  for (int i = 0; i < PGMList().Count(); ++i) FillPGM(i);
}

void TOBL4_PGM3_PXD57::UpdateModule() {
  // When the start step returns false, no output is written to the image.
  if (!StartMappedUpdate(*this)) return;
  for (int i = 0; i < PGMList().Count(); ++i) UpdatePGM(i);
}

TKRN6_PGM* TOBL4_PGM3_PXD57::PGMAt(int Index) const {
  // An index out of range, or an item that is not a TKRN6_PGM, gives nil, and the callers then
  // leave that output alone.
  if (Index < 0 || Index >= PGMList().Count()) return nullptr;
  return dynamic_cast<TKRN6_PGM*>(PGMList().GetItem(Index));
}

bool TOBL4_PGM3_PXD57::ReadPGMByte(int Index, const char* Key, uint8_t& Value) {
  TValuesArray values;
  // Index counts from 0 and map occurrences from 1, hence the + 1. When no bytes come back, Value
  // stays untouched and false tells the caller to keep the setting it has.
  if (ReadMapItem(EepromManager(), PGMExpanderMapList(), Key, values, Index + 1) == 0 || values.empty()) return false;
  Value = values[0];
  return true;
}

void TOBL4_PGM3_PXD57::WritePGMByte(int Index, const char* Key, uint8_t Value) {
  // The whole byte is handed over and the row's mask selects the bits that count, so callers
  // needn't shift a flag into its place.
  WriteMapItem(EepromManager(), PGMExpanderMapList(), Key, TValuesArray{Value}, Index + 1, true);
}

bool TOBL4_PGM3_PXD57::ReadEventField(int Index, TEventField Field, int Pair) {
  TKRN6_PGM* pgm = PGMAt(Index);
  // Field serves three purposes: it indexes kEventFieldKeys, its half tells activation from
  // deactivation, and its remainder by 4 selects the value. The enumerators must therefore run
  // from 0 in the order of that array, with the four activation fields first.
  TKRN_PGMEvent* event = pgm ? EventOf(*pgm, Pair, Field < efDeactivationEvent) : nullptr;
  if (!event) return false;
  std::string key = kEventFieldKeys[Field];
  // The rows of pair 1 have no number in their key; pair 3 of the first field reads
  // "Map_OBLPGM3_PGM_Activation_Event3".
  if (Pair > 1) key += std::to_string(Pair);
  uint8_t value = 0;
  if (!ReadPGMByte(Index, key.c_str(), value)) return false;
  // Both halves list event, feature, start and end in the same order, so the remainder fits
  // either: efDeactivationStart is 6, and 6 % 4 = 2 sets the range start.
  switch (Field % 4) {
    case 0: event->SetEventVal(value); break;
    case 1: event->SetEventFeatureVal(value); break;
    case 2: event->SetEventRangeStart(value); break;
    default: event->SetEventRangeEnd(value); break;
  }
  return true;
}

void TOBL4_PGM3_PXD57::WriteEventField(int Index, TEventField Field, int Pair) {
  const TKRN6_PGM* pgm = PGMAt(Index);
  const TKRN_PGMEvent* event = pgm ? EventOf(*pgm, Pair, Field < efDeactivationEvent) : nullptr;
  // An output without this pair is skipped and its bytes in the image stay as they are.
  if (!event) return;
  std::string key = kEventFieldKeys[Field];
  if (Pair > 1) key += std::to_string(Pair);
  uint32_t value = 0;
  switch (Field % 4) {
    case 0: value = event->EventVal(); break;
    case 1: value = static_cast<uint32_t>(event->EventFeatureVal()); break;
    case 2: value = event->EventRangeStart(); break;
    default: value = event->EventRangeEnd(); break;
  }
  // Each event field has one byte in the image, so only the low eight bits are stored: 300 would
  // go in as 44.
  WritePGMByte(Index, key.c_str(), static_cast<uint8_t>(value & 0xFF));
}

#define HRVS_PXD57_EVENT_FIELD_BODY(Name)                                                              \
  void TOBL4_PGM3_PXD57::FillPGM##Name(int Index) { ReadEventField(Index, ef##Name, 1); }              \
  void TOBL4_PGM3_PXD57::UpdatePGM##Name(int Index) { WriteEventField(Index, ef##Name, 1); }          \
  void TOBL4_PGM3_PXD57_V5_1::FillPGM##Name(int Index) {                                              \
    TOBL4_PGM3_PXD57::FillPGM##Name(Index);                                                            \
    FillFurtherEvents(Index, ef##Name);                                                                \
  }                                                                                                    \
  void TOBL4_PGM3_PXD57_V5_1::UpdatePGM##Name(int Index) {                                            \
    TOBL4_PGM3_PXD57::UpdatePGM##Name(Index);                                                          \
    UpdateFurtherEvents(Index, ef##Name);                                                              \
  }
// Name must match both an enumerator after "ef" and the method names that FillPGM and UpdatePGM
// call, because the macro pastes it into both.
HRVS_PXD57_EVENT_FIELD_BODY(ActivationEvent)
HRVS_PXD57_EVENT_FIELD_BODY(ActivationFeature)
HRVS_PXD57_EVENT_FIELD_BODY(ActivationStart)
HRVS_PXD57_EVENT_FIELD_BODY(ActivationEnd)
HRVS_PXD57_EVENT_FIELD_BODY(DeactivationEvent)
HRVS_PXD57_EVENT_FIELD_BODY(DeactivationFeature)
HRVS_PXD57_EVENT_FIELD_BODY(DeactivationStart)
HRVS_PXD57_EVENT_FIELD_BODY(DeactivationEnd)
#undef HRVS_PXD57_EVENT_FIELD_BODY

void TOBL4_PGM3_PXD57::FillPGMOptions(TKRN6_PGM& Pgm, int Index) {
  // One variable serves every read. That is sound because each setter runs only after its own read
  // gave a byte, so a failed read never passes on the value of the setting before it.
  uint8_t v = 0;
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_Delay", v)) Pgm.SetPGM_Timer(v);
  // The unit is a single bit that qualifies the delay byte: with a delay of 5, a set bit means 5
  // minutes and a clear one 5 seconds.
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_Time_Units", v))
    Pgm.SetPGMBaseTime(v != 0 ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_Timed", v)) Pgm.SetPGM_Timed(v != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_NormallyClosed", v)) Pgm.SetPGM_Normally_closed(v != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_DeactivationMode", v)) Pgm.SetPGM_DeactivationMode(v != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_ReloadTimer", v)) Pgm.SetRekickTimer(v != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_OutputType", v)) Pgm.SetOutputType(v);
}

void TOBL4_PGM3_PXD57::UpdatePGMOptions(const TKRN6_PGM& Pgm, int Index) {
  // A flag's byte: the mask keeps the other bits as they stand.
  const auto flag = [](bool Value) { return static_cast<uint8_t>(Value ? 0xFF : 0); };
  // The delay and the output type fill a byte each. The flags between them share byte 41 of the
  // output's block, so each write must touch its own bit alone; the time unit, for example,
  // changes only the bit of mask 2.
  WritePGMByte(Index, "Map_OBLPGM3_PGM_Delay", Pgm.PGM_Timer());
  WritePGMByte(Index, "Map_OBLPGM3_PGM_Time_Units", flag(Pgm.PGMBaseTime() == TBaseTime::tbtMinute));
  WritePGMByte(Index, "Map_OBLPGM3_PGM_Timed", flag(Pgm.PGM_Timed()));
  WritePGMByte(Index, "Map_OBLPGM3_PGM_NormallyClosed", flag(Pgm.PGM_Normally_closed()));
  WritePGMByte(Index, "Map_OBLPGM3_PGM_DeactivationMode", flag(Pgm.PGM_DeactivationMode()));
  WritePGMByte(Index, "Map_OBLPGM3_PGM_ReloadTimer", flag(Pgm.RekickTimer()));
  WritePGMByte(Index, "Map_OBLPGM3_PGM_OutputType", Pgm.OutputType());
}

void TOBL4_PGM3_PXD57::FillPGM(int Index) {
  TKRN6_PGM* pgm = PGMAt(Index);
  if (!pgm) return;
  // In a 5.1 module these calls reach the overriding readers, so pairs 2 to 4 are read here as
  // well.
  FillPGMActivationEvent(Index);
  FillPGMActivationFeature(Index);
  FillPGMActivationStart(Index);
  FillPGMActivationEnd(Index);
  FillPGMDeactivationEvent(Index);
  FillPGMDeactivationFeature(Index);
  FillPGMDeactivationStart(Index);
  FillPGMDeactivationEnd(Index);
  FillPGMOptions(*pgm, Index);
  // This has to follow the eight reads above, since the mark depends on the four values of each
  // event.
  MarkDisabled(pgm->PGM_EventActivation());
  MarkDisabled(pgm->PGM_EventDeActivation());
}

void TOBL4_PGM3_PXD57::UpdatePGM(int Index) {
  TKRN6_PGM* pgm = PGMAt(Index);
  if (!pgm) return;
  // Clearing comes before the writers, which take their values from the event objects; the other
  // way round, the old values of a disabled event would reach the image.
  ClearIfDisabled(pgm->PGM_EventActivation());
  ClearIfDisabled(pgm->PGM_EventDeActivation());
  UpdatePGMActivationEvent(Index);
  UpdatePGMActivationFeature(Index);
  UpdatePGMActivationStart(Index);
  UpdatePGMActivationEnd(Index);
  UpdatePGMDeactivationEvent(Index);
  UpdatePGMDeactivationFeature(Index);
  UpdatePGMDeactivationStart(Index);
  UpdatePGMDeactivationEnd(Index);
  UpdatePGMOptions(*pgm, Index);
}

// ---- TOBL4_PGM3_PXD57_V5_1 -------------------------------------------------------------------------

TOBL4_PGM3_PXD57_V5_1::TOBL4_PGM3_PXD57_V5_1() = default;

void TOBL4_PGM3_PXD57_V5_1::AfterCreation() {
  // The parent step creates the outputs and the event list and sets the plain model's address
  // interval; the lines below replace what differs for this firmware.
  TOBL4_PGM3_PXD57::AfterCreation();
  SetVersion(5);
  SetRevision(10);
  // Drops the parent's interval of 16 to 256, which ends before the schedules and the combination
  // flags.
  AddressList().Clear();
  // The combination flags of the four outputs lie in 448 to 451.
  AddressList().AddAddressInterval(16, 451, true);
}

// The extended outputs carry the later event pairs and the schedules. With plain items the casts
// in this class would give nil: UpdatePGM would write nothing and FillPGM would stop after the
// parent's part.
void TOBL4_PGM3_PXD57_V5_1::CreatePGMs() { PGMList().CreateItems(&TKRN6Ex_PGM::StaticClassInfo(), 4); }

void TOBL4_PGM3_PXD57_V5_1::FillFurtherEvents(int Index, TEventField Field) {
  // Reading stops at the first pair that gives nothing, so if pair 2 fails, pairs 3 and 4 keep
  // their values for this field. The other fields are still tried.
  for (int pair = 2; pair <= 4; ++pair)
    if (!ReadEventField(Index, Field, pair)) return;
}

void TOBL4_PGM3_PXD57_V5_1::UpdateFurtherEvents(int Index, TEventField Field) {
  // Unlike the reader, the writer goes through the three pairs without stopping.
  for (int pair = 2; pair <= 4; ++pair) WriteEventField(Index, Field, pair);
}

void TOBL4_PGM3_PXD57_V5_1::FillPGM(int Index) {
  // The parent reads the event fields of the four pairs and the options, but marks only pair 1 as
  // disabled.
  TOBL4_PGM3_PXD57::FillPGM(Index);
  auto* pgm = dynamic_cast<TKRN6Ex_PGM*>(PGMAt(Index));
  if (!pgm) return;
  TValuesArray v;
  // The reads share v, and each one replaces its contents, so a result must be used before the
  // next call.
  const auto read = [&](const char* Key) {
    return ReadMapItem(EepromManager(), PGMExpanderMapList(), Key, v, Index + 1) != 0 && !v.empty();
  };
  // Period B is read only when the same field of period A gave bytes; otherwise both keep their
  // values. The end times and the days follow the same rule separately, so a missing start time
  // does not hold back the days.
  if (read("Map_OBLPGM3_PGM_Schedule_Period_A_Start")) {
    pgm->SetPGM_Schedule_StartTimeA(ScheduleTime(v));
    if (read("Map_OBLPGM3_PGM_Schedule_Period_B_Start")) pgm->SetPGM_Schedule_StartTimeB(ScheduleTime(v));
  }
  if (read("Map_OBLPGM3_PGM_Schedule_Period_A_End")) {
    pgm->SetPGM_Schedule_EndTimeA(ScheduleTime(v));
    if (read("Map_OBLPGM3_PGM_Schedule_Period_B_End")) pgm->SetPGM_Schedule_EndTimeB(ScheduleTime(v));
  }
  if (read("Map_OBLPGM3_PGM_Schedule_Period_A_Day")) {
    pgm->SetPGM_DaysSchedulesA(DaysOfByte(v[0]));
    if (read("Map_OBLPGM3_PGM_Schedule_Period_B_Day")) pgm->SetPGM_DaysSchedulesB(DaysOfByte(v[0]));
  }
  // The later pairs can be marked only now, after the parent call has read their four fields. An
  // unused pair, with four zero bytes, ends up disabled.
  for (int pair = 1; pair <= 4; ++pair) {
    MarkDisabled(pgm->PGM_EventActivationN(pair));
    MarkDisabled(pgm->PGM_EventDeActivationN(pair));
  }
  uint8_t b = 0;
  // This flag sits in byte 41 of the output's block beside the parent's options, under mask 32,
  // and is read here because only the extended output has it.
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_FollowTimerOrSchedule", b)) pgm->SetPGM_FollowSchedule(b != 0);
  // A set bit joins the two neighbouring events with "and", a clear one with "or". Each output has
  // one byte, at 448 + Index, with activation in the low half and deactivation in the high half:
  // for output 3 the byte is 450, and a value of 17 sets the 1-and-2 flag of both.
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_ActivationEventOrAnd1And2", b)) pgm->SetPGM_ActivationEventAnd1And2(b != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_ActivationEventOrAnd2And3", b)) pgm->SetPGM_ActivationEventAnd2And3(b != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_ActivationEventOrAnd3And4", b)) pgm->SetPGM_ActivationEventAnd3And4(b != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_DeactivationEventOrAnd1And2", b))
    pgm->SetPGM_DeactivationEventAnd1And2(b != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_DeactivationEventOrAnd2And3", b))
    pgm->SetPGM_DeactivationEventAnd2And3(b != 0);
  if (ReadPGMByte(Index, "Map_OBLPGM3_PGM_DeactivationEventOrAnd3And4", b))
    pgm->SetPGM_DeactivationEventAnd3And4(b != 0);
}

void TOBL4_PGM3_PXD57_V5_1::UpdatePGM(int Index) {
  // The cast comes first here, so an output that is not extended is left out entirely, pair 1
  // included.
  auto* pgm = dynamic_cast<TKRN6Ex_PGM*>(PGMAt(Index));
  if (!pgm) return;
  // This must come before the parent call, because the field writers it runs already store pairs 2
  // to 4.
  for (int pair = 2; pair <= 4; ++pair) {
    ClearIfDisabled(pgm->PGM_EventActivationN(pair));
    ClearIfDisabled(pgm->PGM_EventDeActivationN(pair));
  }
  // Pair 1 is cleared there; every event field is written through the overridden writers.
  TOBL4_PGM3_PXD57::UpdatePGM(Index);
  const auto write = [&](const char* Key, const TValuesArray& Values) {
    WriteMapItem(EepromManager(), PGMExpanderMapList(), Key, Values, Index + 1, true);
  };
  // A set flag is handed over as 255 so that it covers whichever bit the row's mask picks, from 1
  // to 64.
  const auto flag = [](bool Value) { return TValuesArray{static_cast<uint8_t>(Value ? 0xFF : 0)}; };
  // Both periods are written in full whatever the follow-schedule flag says, so a schedule that is
  // switched off is still there after the next fill.
  write("Map_OBLPGM3_PGM_Schedule_Period_A_Start", ScheduleBytes(pgm->PGM_Schedule_StartTimeA()));
  write("Map_OBLPGM3_PGM_Schedule_Period_B_Start", ScheduleBytes(pgm->PGM_Schedule_StartTimeB()));
  write("Map_OBLPGM3_PGM_Schedule_Period_A_End", ScheduleBytes(pgm->PGM_Schedule_EndTimeA()));
  write("Map_OBLPGM3_PGM_Schedule_Period_B_End", ScheduleBytes(pgm->PGM_Schedule_EndTimeB()));
  write("Map_OBLPGM3_PGM_Schedule_Period_A_Day", TValuesArray{pgm->PGM_DaysSchedulesA().Bits});
  write("Map_OBLPGM3_PGM_Schedule_Period_B_Day", TValuesArray{pgm->PGM_DaysSchedulesB().Bits});
  write("Map_OBLPGM3_PGM_FollowTimerOrSchedule", flag(pgm->PGM_FollowSchedule()));
  write("Map_OBLPGM3_PGM_ActivationEventOrAnd1And2", flag(pgm->PGM_ActivationEventAnd1And2()));
  write("Map_OBLPGM3_PGM_ActivationEventOrAnd2And3", flag(pgm->PGM_ActivationEventAnd2And3()));
  write("Map_OBLPGM3_PGM_ActivationEventOrAnd3And4", flag(pgm->PGM_ActivationEventAnd3And4()));
  write("Map_OBLPGM3_PGM_DeactivationEventOrAnd1And2", flag(pgm->PGM_DeactivationEventAnd1And2()));
  write("Map_OBLPGM3_PGM_DeactivationEventOrAnd2And3", flag(pgm->PGM_DeactivationEventAnd2And3()));
  write("Map_OBLPGM3_PGM_DeactivationEventOrAnd3And4", flag(pgm->PGM_DeactivationEventAnd3And4()));
}

}  // namespace panel
