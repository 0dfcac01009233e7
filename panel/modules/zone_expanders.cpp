/*
 * Converts zone expander settings to and from small byte images through a shared table of named
 * rows, each giving an address and a bit mask. A factory picks the class from family, version and
 * revision; the constructors choose the set of row keys, and some models get their items in a
 * later creation step. FillModule pulls bytes through ReadZEByte into the tamper flag, inputs and
 * outputs, and UpdateModule sends them back through WriteZEByte. Classes with further settings run
 * the inherited step first, then handle their own rows. The table is built once and stays
 * unchanged.
 */
#include "panel/modules/zone_expanders.h"

#include "panel/modules/extra/extra_map_table.h"

#include <string>

namespace panel {

// The setters named in these property lists go through StoreAndMark, so a value set by property
// leaves a change mark.
NX_DEFINE_CLASS(TZE_Input, NX_PROP_RW(InputSpeed, InputSpeed, SetInputSpeed),
                NX_PROP_RW(InputBaseTime, InputBaseTime, SetInputBaseTime))
NX_DEFINE_CLASS(TInputList)
NX_DEFINE_CLASS(TZoneExpanderInputList)
HRVS_DEFINE_CREATED_CLASS(TKRNZoneExpander, NX_PROP_RW(TamperRecognition, TamperRecognition, SetTamperRecognition))
HRVS_DEFINE_CREATED_CLASS(TKRNYV2)
HRVS_DEFINE_CREATED_CLASS(TKRN6YV2)
HRVS_DEFINE_CREATED_CLASS(TKRN6YC2)
HRVS_DEFINE_CREATED_CLASS(TOBL4YV3)
NX_DEFINE_CLASS(TOBL4YV5_PGM)
NX_DEFINE_CLASS(TOBL4YV5_EventList)
HRVS_DEFINE_CREATED_CLASS(TOBL4YV5)
HRVS_DEFINE_CREATED_CLASS(TOBL4YV5_V5_60)
HRVS_DEFINE_CREATED_CLASS(TOBL4YV5_V6_00)
HRVS_DEFINE_CREATED_CLASS(TYVD)
HRVS_DEFINE_CREATED_CLASS(TYV5DIN)
HRVS_DEFINE_CREATED_CLASS(TYV59DIN)
HRVS_DEFINE_CREATED_CLASS(TYV51DIN,
                          NX_PROP_RW(BatteryChargingCurrent, BatteryChargingCurrent, SetBatteryChargingCurrent),
                          NX_PROP_RW(ACReportDelayTrouble, ACReportDelayTrouble, SetACReportDelayTrouble),
                          NX_PROP_RW(ACReportDelayRestore, ACReportDelayRestore, SetACReportDelayRestore))

namespace {

// The last two arguments of Add are the byte's address and the bit mask. A masked value stays in
// its bit position: mask 8 yields 8 or 0, not 1 or 0, and the readers and writers below count on
// that. Many keys are pieced together from a prefix, a field and a number, so a renamed part must
// also change in the row sets and lookups that use it.
TModuleMapRows BuildZoneExpanderRows() {
  TModuleMapRows r;
  const std::string yv2 = "Map_KRN6YV2_";
  r.Add(yv2 + "TamperRecognition", 1, 1, 16, 1);
  r.Add(yv2 + "InputBaseTime", 1, 1, 16, 48);
  r.Add(yv2 + "InputSpeed", 1, 1, 17, 255);

  // A model without a class of its own: nothing looks these rows up.
  const std::string krn = "Map_KRNYV5_";
  const char* flags[] = {"TamperRecognition", "Deactivation", "PGMState", "PGMTimeBase", "PGMOverride"};
  for (int n = 0; n < 5; ++n) r.Add(krn + flags[n], 1, 1, 16, 1 << n);
  r.Add(krn + "GeneralOption", 1, 1, 17, 255);
  for (int n = 0; n < 8; ++n) r.Add(krn + "Multipler" + std::to_string(n + 1), 2, 1, 18 + n / 4, 3 << (2 * (n % 4)));
  const char* pgm[] = {"PGMTimer", "ActivationEvent", "ActivationNumber", "DeactivationEvent", "DeactivationNumber"};
  for (int n = 0; n < 5; ++n) r.Add(krn + pgm[n], 1, 1, 20 + n, 255);
  for (int n = 0; n < 8; ++n) r.Add(krn + "InputSpeed" + std::to_string(n + 1), 1, 1, 25 + n, 255);

  const std::string yv5 = "Map_OBL4YV5_";
  r.Add(yv5 + "TamperRecognition", 1, 1, 16, 1);
  r.Add(yv5 + "PGM_Timed", 1, 1, 16, 2);
  r.Add(yv5 + "PGM_Normally_closed", 1, 1, 16, 4);
  r.Add(yv5 + "PGM_Time_Units", 1, 1, 16, 8);
  // Four two-bit codes share a byte. For input 6, n is 5, so the row points at byte 18 + 5 / 4 =
  // 19 with mask 3 << 2 = 12. BaseTimeSlot has to arrive at the same shift.
  for (int n = 0; n < 8; ++n) r.Add(yv5 + "InputBaseTime" + std::to_string(n + 1), 1, 1, 18 + n / 4, 3 << (2 * (n % 4)));
  // The position in this list sets the address: PGM_Delay is byte 20 and PGM_Deactivation_End byte
  // 28. Reordering the names would move settings to other bytes.
  const char* output[] = {"PGM_Delay",          "PGM_Activation_Event",   "PGM_Activation_Feature",
                          "PGM_Activation_Start", "PGM_Activation_End",   "PGM_Deactivation_Event",
                          "PGM_Deactivation_Feature", "PGM_Deactivation_Start", "PGM_Deactivation_End"};
  for (int n = 0; n < 9; ++n) r.Add(yv5 + output[n], 1, 1, 20 + n, 255);
  r.Add(yv5 + "InputSpeed", 1, 1, 29, 255);
  r.Add(yv5 + "EOL", 1, 1, 48, 255);
  r.Add(yv5 + "ResistorPattern", 1, 1, 52, 255);

  const std::string yv3 = "Map_OBL4YV3_";
  r.Add(yv3 + "TamperRecognition", 1, 1, 16, 1);
  for (int n = 0; n < 8; ++n) r.Add(yv3 + "InputBaseTime" + std::to_string(n + 1), 1, 1, 18 + n / 4, 3 << (2 * (n % 4)));
  r.Add(yv3 + "InputSpeed", 1, 1, 25, 255);

  r.Add("Map_YVD_TamperRecognition", 1, 1, 16, 1);
  r.Add("Map_YVD_InputBaseTime", 1, 1, 17, 255);
  r.Add("Map_YVD_InputSpeed", 1, 1, 25, 255);
  r.Add("Map_YV51D_BatteryChargingCurrent", 1, 1, 16, 2);
  r.Add("Map_YV51D_ACReportDelayTrouble", 1, 1, 57, 255);
  r.Add("Map_YV51D_ACReportDelayRestore", 1, 1, 58, 255);
  return r;
}

// Base-time codes: 1 one second, 2 one minute; 0 and 3 read as 15 ms.
TInputBaseTime BaseTimeOfCode(uint8_t Code) {
  // Callers shift the code down but leave the higher bits in place, so the mask drops the
  // neighbours. With a byte of 0x90 and a shift of 4, 9 & 3 gives 1, one second.
  switch (Code & 3) {
    case 1: return TInputBaseTime::ism1Second;
    case 2: return TInputBaseTime::ism1Minute;
    default: return TInputBaseTime::ism15MS;
  }
}

// Not an exact inverse of BaseTimeOfCode: a code 3 in the image is read as 15 ms and goes back out
// as 0.
uint8_t CodeOfBaseTime(TInputBaseTime Value) {
  switch (Value) {
    case TInputBaseTime::ism1Second: return 1;
    case TInputBaseTime::ism1Minute: return 2;
    default: return 0;
  }
}

bool ReadZEByte(TEEpromManager& Manager, std::string_view Key, int32_t Item, uint8_t& Value) {
  return ReadModuleByte(Manager, ZoneExpanderMapTable(), Key, Item, Value);
}

void WriteZEByte(TEEpromManager& Manager, std::string_view Key, int32_t Item, uint8_t Value) {
  WriteModuleByte(Manager, ZoneExpanderMapTable(), Key, Item, Value);
}

// The typed lists' copy: each own item from the source item at its index where that is of
// class Item, over the common part only.
template <class Item>
void AssignItemsFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source) {
  // Items are neither made nor removed here. With 8 own items and 3 in the source, items 0 to 2
  // are assigned and 3 to 7 keep their values.
  const int count = Target.Count() < Source.Count() ? Target.Count() : Source.Count();
  for (int k = 0; k < count; ++k) {
    auto* own = dynamic_cast<Item*>(Target.GetItem(k));
    const auto* from = dynamic_cast<const Item*>(Source.GetItem(k));
    if (own && from) own->Assign(*from);
  }
}

std::string YV5Key(const char* Field) { return std::string("Map_OBL4YV5_") + Field; }

// The OBL4-YV5's output rows of the two events, in read and write order.
const char* const kYV5EventRows[8] = {"PGM_Activation_Event",   "PGM_Activation_Feature", "PGM_Activation_Start",
                                      "PGM_Activation_End",     "PGM_Deactivation_Event", "PGM_Deactivation_Feature",
                                      "PGM_Deactivation_Start", "PGM_Deactivation_End"};

bool EventValuesZero(const TKRN_PGMEvent& Event) {
  return Event.EventVal() == 0 && Event.EventFeatureVal() == 0 && Event.EventRangeStart() == 0 &&
         Event.EventRangeEnd() == 0;
}

// Output Item through the setters of the output and its events; each event is then disabled
// exactly when its four values are 0.
void FillYV5Output(TEEpromManager& Manager, int32_t Item, TTimed_PGM& PGM) {
  // This order must match kYV5EventRows, where four activation rows come before four deactivation
  // rows. For e = 1 the range start is row 4 + 2 = 6, PGM_Deactivation_Start. A setting whose read
  // fails keeps its present value.
  TKRN_PGMEvent* events[2] = {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()};
  for (int e = 0; e < 2; ++e) {
    uint8_t b = 0;
    if (ReadZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 0]), Item, b)) events[e]->SetEventVal(b);
    if (ReadZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 1]), Item, b)) events[e]->SetEventFeatureVal(b);
    if (ReadZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 2]), Item, b)) events[e]->SetEventRangeStart(b);
    if (ReadZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 3]), Item, b)) events[e]->SetEventRangeEnd(b);
  }
  uint8_t b = 0;
  if (ReadZEByte(Manager, YV5Key("PGM_Delay"), Item, b)) PGM.SetPGM_Timer(b);
  if (ReadZEByte(Manager, YV5Key("PGM_Time_Units"), Item, b))
    PGM.SetPGMBaseTime((b & 8) ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  if (ReadZEByte(Manager, YV5Key("PGM_Timed"), Item, b)) PGM.SetPGM_Timed((b & 2) != 0);
  if (ReadZEByte(Manager, YV5Key("PGM_Normally_closed"), Item, b)) PGM.SetPGM_Normally_closed((b & 4) != 0);
  // The image has no bit for a disabled event, so the state is derived from the values. This has
  // to come after the reads above, or it would judge the old values.
  for (TKRN_PGMEvent* event : events) event->SetDisabled(EventValuesZero(*event));
}

// A disabled event is cleared to four zero values first; values go out as their low byte.
void UpdateYV5Output(TEEpromManager& Manager, int32_t Item, TTimed_PGM& PGM) {
  TKRN_PGMEvent* events[2] = {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()};
  // Zeros are how the image expresses a disabled event, and FillYV5Output turns them back into
  // Disabled. The clearing changes the PGM object itself, so its former event values are gone
  // after an update. An enabled event whose four values are 0 also comes back as disabled.
  for (TKRN_PGMEvent* event : events)
    if (event->Disabled()) {
      event->SetEventVal(0);
      event->SetEventFeatureVal(0);
      event->SetEventRangeStart(0);
      event->SetEventRangeEnd(0);
    }
  for (int e = 0; e < 2; ++e) {
    WriteZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 0]), Item, events[e]->EventVal());
    WriteZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 1]), Item, static_cast<uint8_t>(events[e]->EventFeatureVal()));
    WriteZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 2]), Item, static_cast<uint8_t>(events[e]->EventRangeStart()));
    WriteZEByte(Manager, YV5Key(kYV5EventRows[4 * e + 3]), Item, static_cast<uint8_t>(events[e]->EventRangeEnd()));
  }
  WriteZEByte(Manager, YV5Key("PGM_Delay"), Item, PGM.PGM_Timer());
  // The three flags go out in mask position, as 8, 2 and 4, the same bits that FillYV5Output
  // tests.
  WriteZEByte(Manager, YV5Key("PGM_Time_Units"), Item, PGM.PGMBaseTime() == TBaseTime::tbtMinute ? 8 : 0);
  WriteZEByte(Manager, YV5Key("PGM_Timed"), Item, PGM.PGM_Timed() ? 2 : 0);
  WriteZEByte(Manager, YV5Key("PGM_Normally_closed"), Item, PGM.PGM_Normally_closed() ? 4 : 0);
}

// EOL/ATZ nibble codes: 0 follows the panel; 1 plain, 2 EOL, 3 ATZ, 4 ATZ with EOL.
void DecodeEOL(uint8_t Code, THardwareInput& Input) {
  Input.SetInputFollowPanelSetting(Code == 0);
  // Codes 5 to 15 also land here and count as ATZ without EOL, so EncodeEOL later writes them as
  // 3.
  Input.SetInputATZ(Code > 2);
  Input.SetInputEOL(Code == 2 || Code == 4);
}

uint8_t EncodeEOL(const THardwareInput& Input) {
  // Following the panel wins over the other two flags: when it is set, ATZ and EOL do not reach
  // the image.
  if (Input.InputFollowPanelSetting()) return 0;
  if (Input.InputATZ()) return Input.InputEOL() ? 4 : 3;
  return Input.InputEOL() ? 2 : 1;
}

// Where input Index's base-time code lies: the row, its item and the code's lowest bit.
struct TBaseTimeSlot {
  std::string Key;
  int32_t Item;
  int Shift;
};

// Index counts from 0, while keys and items count from 1. Index 5 with bpNumberedKey gives the key
// ending in 6, item 1, shift 2. Index 9 with bpPackedBytes gives item 9 / 4 + 1 = 3, shift 2.
// Index 12 with bpNumberedKeyOf8 wraps to the key ending in 5, shift 0.
TBaseTimeSlot BaseTimeSlot(const TZoneExpanderRows& Rows, int Index) {
  switch (Rows.Placement) {
    case TZoneExpanderRows::bpItemHigh: return {Rows.BaseTime, Index + 1, 4};
    case TZoneExpanderRows::bpNumberedKey: return {Rows.BaseTime + std::to_string(Index + 1), 1, 2 * (Index % 4)};
    case TZoneExpanderRows::bpNumberedKeyOf8:
      return {Rows.BaseTime + std::to_string(Index % 8 + 1), 1, 2 * (Index % 4)};
    case TZoneExpanderRows::bpPackedBytes: return {Rows.BaseTime, Index / 4 + 1, 2 * (Index % 4)};
  }
  // Reached only when Placement holds a value outside the four enumerators, since each case above
  // returns.
  return {Rows.BaseTime, Index + 1, 0};
}

// The row sets are static constants because a module keeps just a bare pointer to its set in FRows
// and does not own it.
const TZoneExpanderRows kKRN6YV2Rows{"Map_KRN6YV2_TamperRecognition", "Map_KRN6YV2_InputSpeed",
                                     "Map_KRN6YV2_InputBaseTime", TZoneExpanderRows::bpItemHigh};
const TZoneExpanderRows kOBL4YV3Rows{"Map_OBL4YV3_TamperRecognition", "Map_OBL4YV3_InputSpeed",
                                     "Map_OBL4YV3_InputBaseTime", TZoneExpanderRows::bpNumberedKey};
const TZoneExpanderRows kOBL4YV5Rows{"Map_OBL4YV5_TamperRecognition", "Map_OBL4YV5_InputSpeed",
                                     "Map_OBL4YV5_InputBaseTime", TZoneExpanderRows::bpNumberedKeyOf8};
const TZoneExpanderRows kYVDRows{"Map_YVD_TamperRecognition", "Map_YVD_InputSpeed", "Map_YVD_InputBaseTime",
                                 TZoneExpanderRows::bpPackedBytes};

}  // namespace

const TMapTable& ZoneExpanderMapTable() {
  // The rows are static too and declared first, so they are built before the table made from them
  // and destroyed after it.
  static const TModuleMapRows rows = BuildZoneExpanderRows();
  static const TMapTable table(rows.Rows);
  return table;
}

// ---- Inputs and their lists ------------------------------------------------------------------

void TZE_Input::Assign(const netmsg::TPersistent& Source) {
  // A source of another class passes on only what the base Assign takes. The two fields below are
  // stored directly, without the change mark their setters would leave.
  foundation::THalvionObject::Assign(Source);
  if (const auto* source = dynamic_cast<const TZE_Input*>(&Source)) {
    FInputSpeed = source->FInputSpeed;
    FInputBaseTime = source->FInputBaseTime;
  }
}

TInputList::TInputList() { SetClassRef(&TZE_Input::StaticClassInfo()); }

void TInputList::CopyList(const foundation::THalvionObjectList* Source) {
  // The base copy has to come first, because it makes the items that AssignItemsFrom then pairs by
  // index.
  foundation::THalvionObjectList::CopyList(Source);
  if (const auto* source = dynamic_cast<const TInputList*>(Source); source && source != this)
    AssignItemsFrom<TZE_Input>(*this, *source);
}

void TInputList::SyncList(const foundation::THalvionObjectList* Source) {
  // The base class is not called, so the number of items stays as it is. Unlike CopyList, this
  // takes a list of any class and leaves it to the item casts to skip what does not fit.
  if (Source && Source != this) AssignItemsFrom<TZE_Input>(*this, *Source);
}

TZoneExpanderInputList::TZoneExpanderInputList() { SetClassRef(&THardwareInput::StaticClassInfo()); }

void TZoneExpanderInputList::CopyList(const foundation::THalvionObjectList* Source) {
  foundation::THalvionObjectList::CopyList(Source);
  if (const auto* source = dynamic_cast<const TZoneExpanderInputList*>(Source); source && source != this)
    AssignItemsFrom<THardwareInput>(*this, *source);
}

void TZoneExpanderInputList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source && Source != this) AssignItemsFrom<THardwareInput>(*this, *Source);
}

// ---- TKRNZoneExpander --------------------------------------------------------------------------

TKRNZoneExpander::TKRNZoneExpander() : FInputList(std::make_unique<TInputList>()) {
  // The handler holds a bare pointer to the module. The module owns the list, so list and handler
  // go when the module goes.
  FInputList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TKRNZoneExpander::~TKRNZoneExpander() = default;

TZE_Input* TKRNZoneExpander::GetInput(int Index) const {
  // The readers and writers below depend on this nullptr to do nothing for an index outside the
  // list.
  if (Index < 0 || Index >= FInputList->Count()) return nullptr;
  return FInputList->GetItem(Index);
}

void TKRNZoneExpander::FillModule() {
  // This return ends only the base step. An override that calls it carries on afterwards, so
  // TOBL4YV5 tests UseInternalMapping again before it touches its outputs.
  if (!UseInternalMapping) {
    if (OnFillModule) OnFillModule(this);
    return;
  }
  TPanelModule::FillModule();
  FillTamperRecognition();
  // The list decides how many rows are visited, so the items must exist before a fill; with an
  // empty list only the tamper switch is read here.
  for (int i = 0; i < FInputList->Count(); ++i) {
    FillInputSpeed(i);
    FillInputBaseTime(i);
  }
}

void TKRNZoneExpander::UpdateModule() {
  if (!UseInternalMapping) {
    if (OnUpdateModule) OnUpdateModule(this);
    return;
  }
  TPanelModule::UpdateModule();
  UpdateTamperRecognition();
  for (int i = 0; i < FInputList->Count(); ++i) {
    UpdateInputSpeed(i);
    UpdateInputBaseTime(i);
  }
}

void TKRNZoneExpander::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRNZoneExpander*>(&Source);
  if (!source || source == this) return;
  // FRows is not copied: it belongs to the model of the target, which may differ from that of the
  // source.
  FInputList->Assign(*source->FInputList);
  FTamperRecognition = source->FTamperRecognition;
}

void TKRNZoneExpander::FillTamperRecognition() {
  // Without rows, or when the read fails, the flag keeps its value.
  if (uint8_t b = 0; FRows && ReadZEByte(EepromManager(), FRows->Tamper, 1, b)) FTamperRecognition = (b & 1) != 0;
}

void TKRNZoneExpander::UpdateTamperRecognition() {
  if (FRows) WriteZEByte(EepromManager(), FRows->Tamper, 1, FTamperRecognition ? 1 : 0);
}

void TKRNZoneExpander::FillInputSpeed(int Index) {
  TZE_Input* input = GetInput(Index);
  if (!FRows || !input) return;
  // In the wrapping placement index 9 reads item 2 again, while the other placements read item 10.
  const int32_t item = FRows->Placement == TZoneExpanderRows::bpNumberedKeyOf8 ? Index % 8 + 1 : Index + 1;
  if (uint8_t b = 0; ReadZEByte(EepromManager(), FRows->Speed, item, b)) input->SetInputSpeed(b);
}

void TKRNZoneExpander::UpdateInputSpeed(int Index) {
  const TZE_Input* input = GetInput(Index);
  // Inputs above index 7 share the items of the first eight when filled in this placement, so they
  // are kept from writing. The image has one byte per speed, which means 0 to 255 is the range
  // that survives a write and a read.
  if (!FRows || !input || (FRows->Placement == TZoneExpanderRows::bpNumberedKeyOf8 && Index > 7)) return;
  WriteZEByte(EepromManager(), FRows->Speed, Index + 1, static_cast<uint8_t>(input->InputSpeed()));
}

void TKRNZoneExpander::FillInputBaseTime(int Index) {
  TZE_Input* input = GetInput(Index);
  if (!FRows || !input) return;
  const TBaseTimeSlot slot = BaseTimeSlot(*FRows, Index);
  // The whole byte is shifted down and BaseTimeOfCode picks out the low two bits. A failed read
  // leaves the input's base time alone.
  if (uint8_t b = 0; ReadZEByte(EepromManager(), slot.Key, slot.Item, b))
    input->StoreInputBaseTime(BaseTimeOfCode(static_cast<uint8_t>(b >> slot.Shift)));
}

void TKRNZoneExpander::UpdateInputBaseTime(int Index) {
  const TZE_Input* input = GetInput(Index);
  if (!FRows || !input || (FRows->Placement == TZoneExpanderRows::bpNumberedKeyOf8 && Index > 7)) return;
  const TBaseTimeSlot slot = BaseTimeSlot(*FRows, Index);
  // For index 5 set to one minute, code 2 shifted by 2 gives 8, which lies within mask 12 of the
  // row for input 6.
  const auto code = static_cast<unsigned>(CodeOfBaseTime(input->InputBaseTime())) << slot.Shift;
  // Outside the packed placement each input has a row whose mask covers just its own two bits, so
  // the shifted code can be written without reading the byte first.
  if (FRows->Placement != TZoneExpanderRows::bpPackedBytes) {
    WriteZEByte(EepromManager(), slot.Key, slot.Item, static_cast<uint8_t>(code));
    return;
  }
  // The row covers the whole byte: only the input's two bits change.
  uint8_t b = 0;
  // Without the current byte the codes of the other inputs in it are unknown, so nothing is
  // written.
  if (!ReadZEByte(EepromManager(), slot.Key, slot.Item, b)) return;
  // With b = 0x55, index 1 and one minute, clearing bits 2 and 3 leaves 0x51, and adding code 2 <<
  // 2 = 8 gives 0x59.
  WriteZEByte(EepromManager(), slot.Key, slot.Item, static_cast<uint8_t>((b & ~(3u << slot.Shift)) | code));
}

TModulePtr TKRNZoneExpander::CreateZoneExpander(uint8_t AFamily, uint8_t Version, uint8_t Revision) {
  switch (AFamily) {
    case 49:
      if (Version == 1) return CreatePanelModule<TKRNYV2>();
      if (Version == 2) return CreatePanelModule<TKRN6YV2>();
      return nullptr;
    case 50: return CreatePanelModule<TKRN6YC2>();
    case 51: return CreatePanelModule<TOBL4YV3>();
    case 52:
      // Revision counts only for version 5: 5.60 and 5.75 give TOBL4YV5_V5_60, while 5.59 and 4.80
      // fall through to TOBL4YV5. Version 0 is handled like the newest firmware.
      if (Version == 0 || Version >= 6) return CreatePanelModule<TOBL4YV5_V6_00>();
      if (Version == 5 && Revision >= 60) return CreatePanelModule<TOBL4YV5_V5_60>();
      return CreatePanelModule<TOBL4YV5>();
    case 53: return CreatePanelModule<TYV5DIN>();
    case 54: return CreatePanelModule<TYV59DIN>();
    case 55: return CreatePanelModule<TYV51DIN>();
    default: return nullptr;
  }
}

// ---- KRN-YV2, KRN6-YV2, KRN6-YC2, OBL4-YV3 ---------------------------------------------------------

TKRNYV2::TKRNYV2() {
  SetModuleName(u"KRN-YV2");
  FDefaultFileName = u"QYV2V1R2.dft";
  SetFamilyType(u"31");
  FRows = &kKRN6YV2Rows;
  InputList().CreateItems(&TZE_Input::StaticClassInfo(), 1);
}

void TKRNYV2::InitEEpromSize() { EepromManager().SetEEpromSize(32); }

TKRN6YV2::TKRN6YV2() {
  SetModuleName(u"KRN6-YV2");
  FDefaultFileName = u"KRN6-YV2.dft";
  FRows = &kKRN6YV2Rows;
  InputList().CreateItems(&TZE_Input::StaticClassInfo(), 1);
  // Clearing drops intervals entered earlier, so that just bytes 16 and 17 remain, the two that
  // the KRN6YV2 rows use.
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 17, true);
}

void TKRN6YV2::InitEEpromSize() { EepromManager().SetEEpromSize(32); }

// FRows stays null and no inputs are made, so even a direct call to one of the inherited readers
// or writers does nothing.
TKRN6YC2::TKRN6YC2() { SetModuleName(u"KRN6-YC2"); }

TOBL4YV3::TOBL4YV3() {
  SetModuleName(u"OBL4-YV3");
  FDefaultFileName = u"OBL4-YV3.dft";
  FRows = &kOBL4YV3Rows;
  InputList().CreateItems(&TZE_Input::StaticClassInfo(), 8);
  AddressList().Clear();
  // The interval ends at 47, the last address of the 48-byte image set in InitEEpromSize.
  AddressList().AddAddressInterval(16, 47, true);
}

void TOBL4YV3::InitEEpromSize() { EepromManager().SetEEpromSize(48); }

// ---- TOBL4YV5 ----------------------------------------------------------------------------------------

TOBL4YV5::TOBL4YV5() {
  SetModuleName(u"OBL4-YV5");
  FDefaultFileName = u"OBL4-YV5_V2_0.dft";
  FRows = &kOBL4YV5Rows;
  PGMList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 47, true);
}

TOBL4YV5::~TOBL4YV5() = default;

void TOBL4YV5::InitEEpromSize() { EepromManager().SetEEpromSize(64); }

// These steps are virtual and cannot run from the constructor, where a call would not reach the
// overrides of derived classes. Until this has run, EventList() returns nullptr and the output and
// inputs made by CreateModuleItems are absent.
void TOBL4YV5::AfterCreation() {
  TKRNZoneExpander::AfterCreation();
  CreateEventList();
  CreateModuleItems();
}

void TOBL4YV5::CreateEventList() {
  FEventList = std::make_unique<TOBL4YV5_EventList>();
  FEventList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

void TOBL4YV5::CreateModuleItems() {
  PGMList().CreateItems(&TOBL4YV5_PGM::StaticClassInfo(), 1);
  InputList().CreateItems(&TZE_Input::StaticClassInfo(), 8);
}

void TOBL4YV5::FillModule() {
  TKRNZoneExpander::FillModule();
  // The base step returns early without internal mapping but cannot stop this method, hence the
  // second test.
  if (!UseInternalMapping) return;
  for (int p = 0; p < PGMList().Count(); ++p)
    if (auto* pgm = dynamic_cast<TTimed_PGM*>(PGMList().GetItem(p))) FillYV5Output(EepromManager(), p + 1, *pgm);
}

void TOBL4YV5::UpdateModule() {
  TKRNZoneExpander::UpdateModule();
  if (!UseInternalMapping) return;
  for (int p = 0; p < PGMList().Count(); ++p)
    if (auto* pgm = dynamic_cast<TTimed_PGM*>(PGMList().GetItem(p))) UpdateYV5Output(EepromManager(), p + 1, *pgm);
}

void TOBL4YV5::Assign(const netmsg::TPersistent& Source) {
  TKRNZoneExpander::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4YV5*>(&Source);
  if (!source || source == this) return;
  // Either side may lack an event list, since TYVD overrides CreateEventList with an empty body.
  if (FEventList && source->FEventList) FEventList->Assign(*source->FEventList);
}

// ---- TOBL4YV5_V5_60 ------------------------------------------------------------------------------------

TOBL4YV5_V5_60::TOBL4YV5_V5_60() : FHardwareInputList(std::make_unique<TZoneExpanderInputList>()) {
  // The list itself is made in the constructor, so HardwareInputList() can return a reference from
  // the start; its eight items follow in CreateModuleItems.
  FHardwareInputList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  AddressList().Clear();
  // Extends the base interval of 16 to 47 so that it takes in the EOL bytes 48 to 51 and the
  // resistor pattern bytes 52 to 55.
  AddressList().AddAddressInterval(16, 63, true);
  SetVersion(5);
  SetRevision(60);
}

TOBL4YV5_V5_60::~TOBL4YV5_V5_60() = default;

void TOBL4YV5_V5_60::CreateModuleItems() {
  TOBL4YV5::CreateModuleItems();
  // The inherited step has already made an output, so the list is emptied before a new one is
  // created.
  PGMList().Clear();
  PGMList().CreateItems(&TOBL4YV5_PGM::StaticClassInfo(), 1);
  FHardwareInputList->CreateItems(&THardwareInput::StaticClassInfo(), 8);
}

void TOBL4YV5_V5_60::FillModule() {
  TOBL4YV5::FillModule();
  FillInputEOL();
}

void TOBL4YV5_V5_60::UpdateModule() {
  TOBL4YV5::UpdateModule();
  UpdateInputEOL();
}

void TOBL4YV5_V5_60::Assign(const netmsg::TPersistent& Source) {
  TOBL4YV5::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4YV5_V5_60*>(&Source);
  if (!source || source == this) return;
  FHardwareInputList->Assign(*source->FHardwareInputList);
}

void TOBL4YV5_V5_60::FillInputEOL() {
  // For k = 2, item 3 is byte 50 and holds the inputs at index 4 and 5. A byte of 0x24 gives the
  // first EOL alone and the second ATZ with EOL.
  for (int k = 0; k < 4; ++k) {
    uint8_t b = 0;
    ReadZEByte(EepromManager(), "Map_OBL4YV5_EOL", k + 1, b);
    if (THardwareInput* first = FHardwareInputList->Count() > 2 * k ? FHardwareInputList->GetItem(2 * k) : nullptr)
      DecodeEOL(static_cast<uint8_t>(b >> 4), *first);
    if (THardwareInput* second =
            FHardwareInputList->Count() > 2 * k + 1 ? FHardwareInputList->GetItem(2 * k + 1) : nullptr)
      DecodeEOL(static_cast<uint8_t>(b & 0x0F), *second);
  }
}

void TOBL4YV5_V5_60::UpdateInputEOL() {
  for (int k = 0; k < 4; ++k) {
    // The row covers the whole byte, so both nibbles are gathered before one write. ATZ with EOL
    // followed by a plain input gives 0x41; an input absent from the list leaves its nibble at 0.
    uint8_t b = 0;
    if (const THardwareInput* first = FHardwareInputList->Count() > 2 * k ? FHardwareInputList->GetItem(2 * k) : nullptr)
      b = static_cast<uint8_t>(EncodeEOL(*first) << 4);
    if (const THardwareInput* second =
            FHardwareInputList->Count() > 2 * k + 1 ? FHardwareInputList->GetItem(2 * k + 1) : nullptr)
      b = static_cast<uint8_t>(b | EncodeEOL(*second));
    WriteZEByte(EepromManager(), "Map_OBL4YV5_EOL", k + 1, b);
  }
}

// ---- TOBL4YV5_V6_00 ------------------------------------------------------------------------------------

TOBL4YV5_V6_00::TOBL4YV5_V6_00() {
  // The base constructor has just set 5.60, and these calls replace it with 6.00.
  SetVersion(6);
  SetRevision(0);
}

TYV5ResistorPatternOptions TOBL4YV5_V6_00::GetResistorPattern(int idx) const {
  if (idx < 1 || idx > kPatterns) return TYV5ResistorPatternOptions::rp_Halvion;
  return FResistorPatterns[static_cast<size_t>(idx - 1)];
}

void TOBL4YV5_V6_00::SetResistorPattern(int idx, TYV5ResistorPatternOptions Value) {
  // Returning before StoreAndMark means that a rejected index leaves no change mark either.
  if (idx < 1 || idx > kPatterns) return;
  StoreAndMark(*this, FResistorPatterns[static_cast<size_t>(idx - 1)], Value);
}

void TOBL4YV5_V6_00::FillModule() {
  TOBL4YV5_V5_60::FillModule();
  FillResistorPatterns();
}

void TOBL4YV5_V6_00::UpdateModule() {
  TOBL4YV5_V5_60::UpdateModule();
  UpdateResistorPatterns();
}

void TOBL4YV5_V6_00::Assign(const netmsg::TPersistent& Source) {
  TOBL4YV5_V5_60::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4YV5_V6_00*>(&Source);
  if (!source || source == this) return;
  for (int idx = 1; idx <= kPatterns; ++idx)
    FResistorPatterns[static_cast<size_t>(idx - 1)] = source->GetResistorPattern(idx);
}

void TOBL4YV5_V6_00::FillResistorPatterns() {
  // i takes 1, 3, 5 and 7, counted from 1 like the public index. For i = 5, item 3 is byte 54,
  // which fills array elements 4 and 5; a byte of 0x21 makes them rp_Siemens and rp_Bosh.
  for (int i = 1; i < kPatterns; i += 2) {
    uint8_t b = 0;
    ReadZEByte(EepromManager(), "Map_OBL4YV5_ResistorPattern", (i + 1) / 2, b);
    FResistorPatterns[static_cast<size_t>(i - 1)] = static_cast<TYV5ResistorPatternOptions>(b >> 4);
    FResistorPatterns[static_cast<size_t>(i)] = static_cast<TYV5ResistorPatternOptions>(b & 0x0F);
  }
}

void TOBL4YV5_V6_00::UpdateResistorPatterns() {
  for (int i = 1; i < kPatterns; i += 2) {
    const auto high = static_cast<unsigned>(FResistorPatterns[static_cast<size_t>(i - 1)]);
    const auto low = static_cast<unsigned>(FResistorPatterns[static_cast<size_t>(i)]);
    // Joins the pair as two nibbles, so each value has to stay within 15: 2 and 1 give 2 * 16 + 1
    // = 33, or 0x21.
    WriteZEByte(EepromManager(), "Map_OBL4YV5_ResistorPattern", (i + 1) / 2, static_cast<uint8_t>(high * 16 + low));
  }
}

// ---- The YVD family and the DIN models -------------------------------------------------------------------

TYVD::TYVD() {
  // Replaces the row set chosen by the TOBL4YV5 constructor, which runs first. From here on the
  // inherited readers and writers use packed base-time bytes.
  FRows = &kYVDRows;
  AddressList().Clear();
  AddressList().AddAddressInterval(16, 63, true);
}

TYV5DIN::TYV5DIN() {
  SetModuleName(u"YV5-DIN");
  AddressList().AddAddressInterval(16, 31, true);
}

void TYV5DIN::CreateModuleItems() {
  TOBL4YV5::CreateModuleItems();
  InputList().Clear();
  InputList().CreateItems(&TZE_Input::StaticClassInfo(), 8);
}

TYV59DIN::TYV59DIN() {
  SetModuleName(u"YV59-DIN");
  AddressList().Clear();
  // Sixteen inputs need base-time bytes 17 to 20 and speed bytes 25 to 40, so the interval ends at
  // the last speed.
  AddressList().AddAddressInterval(16, 40, true);
}

// The inherited step is left out on purpose of count: it would make eight inputs and an output,
// while this model gets sixteen inputs and no output from here.
void TYV59DIN::CreateModuleItems() { InputList().CreateItems(&TZE_Input::StaticClassInfo(), 16); }

TYV51DIN::TYV51DIN() {
  SetModuleName(u"YV51-DIN");
  AddressList().Clear();
  // Thirty-two inputs take base-time bytes 17 to 24 and speed bytes 25 to 56; the two report
  // delays follow at 57 and 58. A larger input count would run into the delays.
  AddressList().AddAddressInterval(16, 58, true);
}

void TYV51DIN::CreateModuleItems() { InputList().CreateItems(&TZE_Input::StaticClassInfo(), 32); }

void TYV51DIN::FillModule() {
  TOBL4YV5::FillModule();
  FillBatteryChargingCurrent();
}

void TYV51DIN::UpdateModule() {
  TOBL4YV5::UpdateModule();
  UpdateBatteryChargingCurrent();
}

void TYV51DIN::Assign(const netmsg::TPersistent& Source) {
  TYVD::Assign(Source);
  const auto* source = dynamic_cast<const TYV51DIN*>(&Source);
  if (!source || source == this) return;
  FBatteryChargingCurrent = source->FBatteryChargingCurrent;
  FACReportDelayTrouble = source->FACReportDelayTrouble;
  FACReportDelayRestore = source->FACReportDelayRestore;
}

void TYV51DIN::FillBatteryChargingCurrent() {
  TEEpromManager& manager = EepromManager();
  // The current is bit 1 of byte 16, next to the tamper switch in bit 0, so the test is against 2.
  if (uint8_t b = 0; ReadZEByte(manager, "Map_YV51D_BatteryChargingCurrent", 1, b))
    FBatteryChargingCurrent = (b & 2) ? TYVBatteryCharging::zxbc850mA : TYVBatteryCharging::zxbc350mA;
  // The delays are whole bytes without any conversion, so they are read straight into the fields
  // and leave no change mark.
  ReadZEByte(manager, "Map_YV51D_ACReportDelayTrouble", 1, FACReportDelayTrouble);
  ReadZEByte(manager, "Map_YV51D_ACReportDelayRestore", 1, FACReportDelayRestore);
}

void TYV51DIN::UpdateBatteryChargingCurrent() {
  TEEpromManager& manager = EepromManager();
  // The value is 2 rather than 1 because it must already sit in the row's mask position.
  WriteZEByte(manager, "Map_YV51D_BatteryChargingCurrent", 1,
              FBatteryChargingCurrent == TYVBatteryCharging::zxbc850mA ? 2 : 0);
  WriteZEByte(manager, "Map_YV51D_ACReportDelayTrouble", 1, FACReportDelayTrouble);
  WriteZEByte(manager, "Map_YV51D_ACReportDelayRestore", 1, FACReportDelayRestore);
}

// ---- Registration ---------------------------------------------------------------------------------------

void RegisterZoneExpanders() {
  ModuleFactories().CreateZoneExpander = &TKRNZoneExpander::CreateZoneExpander;
  // A new class in this family has to be added to this list to be registered by name, apart from
  // its branch in CreateZoneExpander.
  for (const netmsg::TClassInfo* info :
       {&TZE_Input::StaticClassInfo(), &TInputList::StaticClassInfo(), &TZoneExpanderInputList::StaticClassInfo(),
        &TKRNZoneExpander::StaticClassInfo(), &TKRNYV2::StaticClassInfo(), &TKRN6YV2::StaticClassInfo(),
        &TKRN6YC2::StaticClassInfo(), &TOBL4YV3::StaticClassInfo(), &TOBL4YV5_PGM::StaticClassInfo(),
        &TOBL4YV5_EventList::StaticClassInfo(), &TOBL4YV5::StaticClassInfo(), &TOBL4YV5_V5_60::StaticClassInfo(),
        &TOBL4YV5_V6_00::StaticClassInfo(), &TYVD::StaticClassInfo(), &TYV5DIN::StaticClassInfo(),
        &TYV59DIN::StaticClassInfo(), &TYV51DIN::StaticClassInfo()})
    netmsg::RegisterClass(*info);
  // The result is not used; the call makes the static table get built now instead of at the first
  // fill or update.
  ZoneExpanderMapTable();
}

}  // namespace panel
