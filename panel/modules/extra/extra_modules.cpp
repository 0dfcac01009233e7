/*
 * Creates the extension modules by family number and moves their settings between member fields
 * and the EEPROM image. FillModule reads the image into the object and UpdateModule writes it
 * back, both by row name through the ReadExtra and WriteExtra functions; the two must use the same
 * names, indexes and bits. The power supplies share the output code: FillPGMs and UpdatePGMs walk
 * the module's list and hand each timed output to FillTimedPGM or UpdateTimedPGM with the model's
 * prefix. TKRN6DVACS also derives ten report code lists from one list of definitions, and these
 * must exist before a fill, which only gives values to codes already in them. Constructors tie the
 * lists to their module, so that a change in a list marks the module as changed.
 */
#include "panel/modules/extra/extra_modules.h"

#include "panel/items/areas.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/extra/listen_in.h"
#include "panel/modules/extra/printer_modules.h"

#include <string>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TExtraModule)
NX_DEFINE_CLASS(TDVAC_ReportCodeList)
HRVS_ITEM_GROUP_DEFINE(TDVAC_MapReportCode, HRVS_DVAC_MAP_REPORT_CODE)
NX_DEFINE_CLASS(TDVAC_MapReportCodeList)
HRVS_DEFINE_CREATED_CLASS(TKRN6DVACS, NX_PROP_RW(IDCode, IDCode, SetIDCode),
                          NX_PROP_RW(CallResponse, CallResponse, SetCallResponse),
                          NX_PROP_RW(TamperModuleStatus, TamperModuleStatus, SetTamperModuleStatus),
                          NX_PROP_RW(GroupAlarmRestore, GroupAlarmRestore, SetGroupAlarmRestore),
                          NX_PROP_RW(GroupTamperRestore, GroupTamperRestore, SetGroupTamperRestore),
                          NX_PROP_RW(GroupArmDisarm, GroupArmDisarm, SetGroupArmDisarm),
                          NX_PROP_RW(GroupSpecial, GroupSpecial, SetGroupSpecial),
                          NX_PROP_RW(GroupTroubleRestore, GroupTroubleRestore, SetGroupTroubleRestore),
                          NX_PROP_RO(NbrPartitions, NbrPartitions))
NX_DEFINE_CLASS(TVB53_PGM)
NX_DEFINE_CLASS(TKRN6VB42_PGM)
NX_DEFINE_CLASS(TVB53_EventList)
NX_DEFINE_CLASS(TKRN6VB42_EventList)
HRVS_DEFINE_CREATED_CLASS(TMDVB53, NX_PROP_RW(BatteryCharging, BatteryCharging, SetBatteryCharging),
                          NX_PROP_RW(ACFailureDelay, ACFailureDelay, SetACFailureDelay),
                          NX_PROP_RW(ACRestoreDelay, ACRestoreDelay, SetACRestoreDelay))
HRVS_DEFINE_CREATED_CLASS(TKRN6VB42, NX_PROP_RW(TamperInput, TamperInput, SetTamperInput),
                          NX_PROP_RW(BatteryCharging, BatteryCharging, SetBatteryCharging),
                          NX_PROP_RW(ACFailureDelay, ACFailureDelay, SetACFailureDelay))
HRVS_DEFINE_CREATED_CLASS(TNOD3D, NX_PROP_RW(PseudoPanelMode, PseudoPanelMode, SetPseudoPanelMode))

void HookToModule(foundation::THalvionObjectList& List, foundation::THalvionObject& Module) {
  // The handler holds a reference to the module, so the list must not report changes after the
  // module is gone. Assigning it replaces any handler the list had before.
  List.OnObjectChangedInList = [&Module](netmsg::TPersistent*) { Module.SetChanged(true); };
}

namespace {

// The output rows the modules share, under their model's prefix, in the order they are
// read and written.
const char* const kEventRows[8] = {"PGM_Activation_Event",   "PGM_Activation_Feature", "PGM_Activation_Start",
                                   "PGM_Activation_End",     "PGM_Deactivation_Event", "PGM_Deactivation_Feature",
                                   "PGM_Deactivation_Start", "PGM_Deactivation_End"};

// A zero event with a nonzero feature or range does not count as empty; all four values must be
// zero.
bool AllZero(const TKRN_PGMEvent& Event) {
  return Event.EventVal() == 0 && Event.EventFeatureVal() == 0 && Event.EventRangeStart() == 0 &&
         Event.EventRangeEnd() == 0;
}

}  // namespace

// A row that cannot be read leaves its setting as it was, so a model may lack some of these rows.
// The byte is shared by the reads, but each setter runs only after its own read has succeeded.
void FillPGMEventsAndTimer(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, TKRNCustom_PGM& PGM) {
  TKRN_PGMEvent* events[2] = {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()};
  for (int e = 0; e < 2; ++e) {
    TKRN_PGMEvent& event = *events[e];
    uint8_t b = 0;
    // The row number is 4 * e plus the field: e = 0 takes rows 0 to 3 for activation and e = 1
    // takes rows 4 to 7 for deactivation. The range start of the deactivation event, for instance,
    // is row 4 + 2 = 6. Both arrays must keep this order.
    if (ReadExtraByte(Manager, Prefix + kEventRows[4 * e + 0], Index, b)) event.SetEventVal(b);
    if (ReadExtraByte(Manager, Prefix + kEventRows[4 * e + 1], Index, b)) event.SetEventFeatureVal(b);
    if (ReadExtraByte(Manager, Prefix + kEventRows[4 * e + 2], Index, b)) event.SetEventRangeStart(b);
    if (ReadExtraByte(Manager, Prefix + kEventRows[4 * e + 3], Index, b)) event.SetEventRangeEnd(b);
  }
  uint8_t b = 0;
  if (ReadExtraByte(Manager, Prefix + "PGM_Delay", Index, b)) PGM.SetPGM_Timer(b);
  bool flag = false;
  if (ReadExtraFlag(Manager, Prefix + "PGM_Time_Units", Index, flag))
    PGM.SetPGMBaseTime(flag ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
}

// No row read here stores whether an event is disabled, so the state is derived from the event's
// values. It must therefore run after they are loaded. FillTimedPGM does this, but
// FillPGMEventsAndTimer alone does not.
void MarkDisabledEvents(TKRNCustom_PGM& PGM) {
  for (TKRN_PGMEvent* event : {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()})
    event->SetDisabled(AllZero(*event));
}

// The feature and range values are cut to their low eight bits, so 300 would be stored as 44.
// Disabled is not looked at: a disabled event that still has values is written with them and would
// be read back as enabled.
void UpdatePGMEventsAndTimer(TEEpromManager& Manager, const std::string& Prefix, int32_t Index,
                             const TKRNCustom_PGM& PGM) {
  const TKRN_PGMEvent* events[2] = {&PGM.PGM_EventActivation(), &PGM.PGM_EventDeActivation()};
  for (int e = 0; e < 2; ++e) {
    const TKRN_PGMEvent& event = *events[e];
    WriteExtraByte(Manager, Prefix + kEventRows[4 * e + 0], Index, event.EventVal());
    WriteExtraByte(Manager, Prefix + kEventRows[4 * e + 1], Index, static_cast<uint8_t>(event.EventFeatureVal()));
    WriteExtraByte(Manager, Prefix + kEventRows[4 * e + 2], Index, static_cast<uint8_t>(event.EventRangeStart()));
    WriteExtraByte(Manager, Prefix + kEventRows[4 * e + 3], Index, static_cast<uint8_t>(event.EventRangeEnd()));
  }
  WriteExtraByte(Manager, Prefix + "PGM_Delay", Index, PGM.PGM_Timer());
  WriteExtraFlag(Manager, Prefix + "PGM_Time_Units", Index, PGM.PGMBaseTime() == TBaseTime::tbtMinute);
}

void FillTimedPGM(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, TTimed_PGM& PGM) {
  FillPGMEventsAndTimer(Manager, Prefix, Index, PGM);
  bool flag = false;
  if (ReadExtraFlag(Manager, Prefix + "PGM_Timed", Index, flag)) PGM.SetPGM_Timed(flag);
  if (ReadExtraFlag(Manager, Prefix + "PGM_Normally_closed", Index, flag)) PGM.SetPGM_Normally_closed(flag);
  MarkDisabledEvents(PGM);
}

// Zero in all four fields is how a disabled event is recognized after the next fill, so the values
// have to be cleared before they are written. UpdateTimedPGM takes a const output and does not do
// it.
void ClearDisabledEvent(TKRN_PGMEvent& Event) {
  if (!Event.Disabled()) return;
  Event.SetEventVal(0);
  Event.SetEventFeatureVal(0);
  Event.SetEventRangeStart(0);
  Event.SetEventRangeEnd(0);
}

void UpdateTimedPGM(TEEpromManager& Manager, const std::string& Prefix, int32_t Index, const TTimed_PGM& PGM) {
  UpdatePGMEventsAndTimer(Manager, Prefix, Index, PGM);
  WriteExtraFlag(Manager, Prefix + "PGM_Timed", Index, PGM.PGM_Timed());
  WriteExtraFlag(Manager, Prefix + "PGM_Normally_closed", Index, PGM.PGM_Normally_closed());
}

namespace {

// List positions start at 0 and image items at 1, hence k + 1. An entry that is not a timed output
// is skipped but still uses up its index, so the outputs behind it keep their place in the image.
// With an empty list nothing is read.
void FillPGMs(TEEpromManager& Manager, const std::string& Prefix, const TPGMList& List) {
  for (int k = 0; k < List.Count(); ++k)
    if (auto* pgm = dynamic_cast<TTimed_PGM*>(List.GetItem(k))) FillTimedPGM(Manager, Prefix, k + 1, *pgm);
}

void UpdatePGMs(TEEpromManager& Manager, const std::string& Prefix, const TPGMList& List) {
  for (int k = 0; k < List.Count(); ++k)
    if (const auto* pgm = dynamic_cast<const TTimed_PGM*>(List.GetItem(k))) UpdateTimedPGM(Manager, Prefix, k + 1, *pgm);
}

const std::string kDVACS = "Map_KRN6DVACS_";
// The position in this array is the bit number within the option byte and also the index into
// FOptions. Reordering it would swap settings in the image.
const char* const kDVACSOptions[6] = {"TamperModuleStatus", "GroupAlarmRestore", "GroupTamperRestore",
                                      "GroupArmDisarm",     "GroupSpecial",      "GroupTroubleRestore"};
// The position is the report family: the constructor fills list n with the definitions whose
// FamilyID is n, and fill and update pair that list with row n. All three depend on this order.
const char* const kReportCodeRows[TKRN6DVACS::kReportCodeLists] = {
    "ZoneAlarmReportCode",     "ZoneTamperReportCode",          "KeySwitchArmingReportCode",
    "UsersArmingReportCode",   "PartitionsOpenReportCode",      "SpecialSystemStatusReportCode",
    "SpecialArmingReportCode", "SpecialDisarmReportCode",       "SpecialAlarmReportCode",
    "SystemTroubleReportCode"};

std::string PartitionRow(int32_t n) { return kDVACS + "Partition" + std::to_string(n) + "_Enabled"; }

}  // namespace

// ---- TExtraModule -------------------------------------------------------------------------------------

TModulePtr TExtraModule::CreateExtraModule(uint8_t AFamily, uint8_t Version, uint8_t Revision,
                                           uint32_t PanelID) {
  // The listen-in and printer families pass on version and revision so that their own factories
  // can use them, while the power supplies need the panel number. An unknown family gives a null
  // pointer, which the caller has to expect.
  switch (AFamily) {
    case 21: return TKRNLQN3::CreateListenIn(AFamily, Version, Revision);
    case 130: return TOBLPQN::CreatePrinterModule(AFamily, Version, Revision);
    case 160: return CreatePanelModule<TKRN6VB42>(PanelID);
    case 161: return CreatePanelModule<TMDVB53>(PanelID);
    case 192: return CreatePanelModule<TKRN6DVACS>();
    case 240: return CreatePanelModule<TNOD3D>();
    default: return nullptr;
  }
}

// The return value tells the caller whether to read its own fields. Without internal mapping the
// OnFillModule handler, if set, does the whole fill and the base class fill is skipped. Otherwise
// the base has already run when true comes back, so the caller must not call it again.
bool TExtraModule::BeginMappedFill() {
  if (!UseInternalMapping) {
    if (OnFillModule) OnFillModule(this);
    return false;
  }
  TPanelModule::FillModule();
  return true;
}

// Unlike the fill, the base class update runs in both modes. False only means that the derived
// class must not write its own fields.
bool TExtraModule::BeginMappedUpdate() {
  TPanelModule::UpdateModule();
  return UseInternalMapping;
}

// ---- DVACS lists ---------------------------------------------------------------------------------------

TDVAC_ReportCodeList::TDVAC_ReportCodeList() { SetClassRef(&TReportCodeObject::StaticClassInfo()); }

void TDVAC_ReportCodeList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TReportCodeObject::StaticClassInfo());
}

TDVAC_MapReportCodeList::TDVAC_MapReportCodeList() {
  SetClassRef(&TDVAC_MapReportCode::StaticClassInfo());
  FillList();
}

// Expands the definitions of one family into single codes, in definition order. The destination is
// emptied first, so values entered in its codes are lost.
void TDVAC_MapReportCodeList::GetReportCodes(TDVAC_ReportCodeList& DestList, int32_t FamilyID) const {
  DestList.Clear();
  for (int i = 0; i < Count(); ++i) {
    const TDVAC_MapReportCode* definition = GetItem(i);
    if (!definition || definition->FamilyID() != FamilyID) continue;
    auto addCode = [&DestList](int32_t Section, const std::u16string& Description) {
      auto code = std::make_unique<TReportCodeObject>();
      code->SetSection(Section);
      code->SetDescription(Description);
      DestList.Add(std::move(code));
    };
    // A range ending at 1 is a single code, which takes the description without a number.
    if (definition->RangeEnd() == 1) {
      addCode(definition->SectionBase(), definition->Description());
      continue;
    }
    // Sections count from the base for number 1. With base 100 and a range of 1 to 3 the codes get
    // sections 100, 101 and 102, and their descriptions end in " 1", " 2" and " 3". A range
    // starting at 3 begins at section 102. When the start lies above the end, nothing is added.
    for (int32_t m = definition->RangeStart(); m <= definition->RangeEnd(); ++m) {
      const std::string digits = std::to_string(m);
      // The string of digits is plain ASCII, so widening it character by character gives correct
      // UTF-16.
      addCode(definition->SectionBase() + m - 1,
              definition->Description() + u" " + std::u16string(digits.begin(), digits.end()));
    }
  }
}

void TDVAC_MapReportCodeList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TDVAC_MapReportCode::StaticClassInfo());
}

// ---- TKRN6DVACS ------------------------------------------------------------------------------------------

TKRN6DVACS::TKRN6DVACS() : FMapReportCodeList(std::make_unique<TDVAC_MapReportCodeList>()) {
  SetModuleName(u"KRN6-DVACS");
  HookToModule(*FMapReportCodeList, *this);
  for (auto& list : FReportCodeLists) {
    list = std::make_unique<TDVAC_ReportCodeList>();
    HookToModule(*list, *this);
  }
  // The codes are created here without values from the image. Their number decides how many items
  // FillModule and UpdateModule later visit in each family.
  for (int family = 0; family < kReportCodeLists; ++family)
    FMapReportCodeList->GetReportCodes(*FReportCodeLists[family], family);
}

TKRN6DVACS::~TKRN6DVACS() = default;

// Partitions are numbered from 1, while the array starts at 0. A number outside 1 to
// kNbrPartitions reads as false, and the setter ignores it.
bool TKRN6DVACS::GetPartition_Enabled(int32_t PartitionNo) const {
  if (PartitionNo < 1 || PartitionNo > kNbrPartitions) return false;
  return FPartitions[PartitionNo - 1];
}

void TKRN6DVACS::SetPartition_Enabled(int32_t PartitionNo, bool Value) {
  if (PartitionNo < 1 || PartitionNo > kNbrPartitions) return;
  StoreAndMark(*this, FPartitions[PartitionNo - 1], Value);
}

void TKRN6DVACS::InitEEpromSize() { EepromManager().SetEEpromSize(1024); }

void TKRN6DVACS::FillModule() {
  if (!BeginMappedFill()) return;
  TEEpromManager& manager = EepromManager();
  for (int32_t n = 1; n <= kNbrPartitions; ++n) {
    uint8_t b = 0;
    // The first row that yields nothing ends the loop, and the remaining partitions keep their
    // values.
    if (!ReadExtraByte(manager, PartitionRow(n), 1, b)) break;
    // Each partition row masks one bit and leaves it in place, so partition 3 reads as 0 or 4, and
    // 4 shifted right by 2 gives 1.
    FPartitions[n - 1] = ((b >> (n - 1)) & 1) != 0;
  }
  ReadExtraByte(manager, kDVACS + "IDCode", 1, FIDCode);
  // Only 1 to 4 are accepted as stored responses. Any other byte, such as 0 or 255, becomes
  // crNoResponse, so the cast cannot produce a value outside that range.
  if (uint8_t b = 0; ReadExtraByte(manager, kDVACS + "CallResponse", 1, b))
    FCallResponse = b >= 1 && b <= 4 ? static_cast<TCallResponse>(b) : TCallResponse::crNoResponse;
  for (int bit = 0; bit < 6; ++bit) ReadExtraBit(manager, kDVACS + kDVACSOptions[bit], 1, bit, FOptions[bit]);
  for (int family = 0; family < kReportCodeLists; ++family) {
    TDVAC_ReportCodeList& list = *FReportCodeLists[family];
    for (int k = 1; k <= list.Count(); ++k) {
      TValuesArray values;
      // A code needs both bytes, the value first and the function byte second. A failed or short
      // read ends this family only, and the next one still gets its turn.
      if (!ReadExtraBytes(manager, kDVACS + kReportCodeRows[family], k, values) || values.size() < 2) break;
      if (TReportCodeObject* code = list.GetItem(k - 1)) {
        code->SetValue(values[0]);
        code->SetFunctionByte(values[1]);
      }
    }
  }
}

void TKRN6DVACS::UpdateModule() {
  if (!BeginMappedUpdate()) return;
  TEEpromManager& manager = EepromManager();
  // The partitions share one byte, but each write goes through its own one-bit mask, so the eight
  // writes build up the byte without disturbing each other.
  for (int32_t n = 1; n <= kNbrPartitions; ++n)
    WriteExtraBit(manager, PartitionRow(n), 1, static_cast<int>(n - 1), FPartitions[n - 1]);
  WriteExtraByte(manager, kDVACS + "IDCode", 1, FIDCode);
  WriteExtraByte(manager, kDVACS + "CallResponse", 1, static_cast<uint8_t>(FCallResponse));
  for (int bit = 0; bit < 6; ++bit) WriteExtraBit(manager, kDVACS + kDVACSOptions[bit], 1, bit, FOptions[bit]);
  for (int family = 0; family < kReportCodeLists; ++family) {
    const TDVAC_ReportCodeList& list = *FReportCodeLists[family];
    // Code k goes to item k with its two bytes in the order FillModule reads them. A missing entry
    // is passed over and its place in the image is left untouched.
    for (int k = 1; k <= list.Count(); ++k)
      if (const TReportCodeObject* code = list.GetItem(k - 1))
        WriteExtraBytes(manager, kDVACS + kReportCodeRows[family], k, TValuesArray{code->Value(), code->FunctionByte()});
  }
}

// A source of another class gives only what the base class copies. The contents go into the
// existing lists and the list objects stay, because their change handlers refer to this module and
// not to the source.
void TKRN6DVACS::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6DVACS*>(&Source);
  if (!source || source == this) return;
  FPartitions = source->FPartitions;
  FIDCode = source->FIDCode;
  FCallResponse = source->FCallResponse;
  FOptions = source->FOptions;
  FMapReportCodeList->CopyList(source->FMapReportCodeList.get());
  for (int family = 0; family < kReportCodeLists; ++family)
    FReportCodeLists[family]->Assign(*source->FReportCodeLists[family]);
}

// ---- TMDVB53 ---------------------------------------------------------------------------------------------

TMDVB53::TMDVB53(uint32_t APanelID) {
  SetPanelID(APanelID);
  SetModuleName(u"MD-VB53");
  FDefaultFileName = u"KRN6_VB53.dft";
  HookToModule(PGMList(), *this);
  // For panel 173 no outputs are created here and FEventList stays null, so code that uses the
  // event list must test it first. Other panels get four outputs, whose blocks start at 32, 47, 62
  // and 77 in the image.
  if (APanelID != 173) {
    PGMList().CreateItems(&TVB53_PGM::StaticClassInfo(), 4);
    FEventList = std::make_unique<TVB53_EventList>();
    HookToModule(*FEventList, *this);
  }
  SetModuleInputCount(0);
}

TMDVB53::~TMDVB53() = default;

void TMDVB53::InitEEpromSize() { EepromManager().SetEEpromSize(256); }

void TMDVB53::FillModule() {
  if (!BeginMappedFill()) return;
  TEEpromManager& manager = EepromManager();
  // The row's mask is 2, so the bit to test is 1. A set bit means 850 mA and a clear one 350 mA,
  // and a failed read leaves the current choice alone.
  if (bool set = false; ReadExtraBit(manager, "Map_VB53_BatteryCharging", 1, 1, set))
    FBatteryCharging = set ? TBatteryCharging::bc850mA : TBatteryCharging::bc350mA;
  ReadExtraByte(manager, "Map_VB53_AC_Failure_Report_Delay", 1, FACFailureDelay);
  ReadExtraByte(manager, "Map_VB53_AC_Restore_Report_Delay", 1, FACRestoreDelay);
  FillPGMs(manager, "Map_VB53_", PGMList());
}

void TMDVB53::UpdateModule() {
  if (!BeginMappedUpdate()) return;
  TEEpromManager& manager = EepromManager();
  WriteExtraBit(manager, "Map_VB53_BatteryCharging", 1, 1, FBatteryCharging == TBatteryCharging::bc850mA);
  WriteExtraByte(manager, "Map_VB53_AC_Failure_Report_Delay", 1, FACFailureDelay);
  WriteExtraByte(manager, "Map_VB53_AC_Restore_Report_Delay", 1, FACRestoreDelay);
  UpdatePGMs(manager, "Map_VB53_", PGMList());
}

void TMDVB53::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TMDVB53*>(&Source);
  if (!source || source == this) return;
  // Either side may have been built for panel 173 and have no event list. In that case this object
  // keeps what it has.
  if (FEventList && source->FEventList) FEventList->Assign(*source->FEventList);
  FBatteryCharging = source->FBatteryCharging;
  FACFailureDelay = source->FACFailureDelay;
  FACRestoreDelay = source->FACRestoreDelay;
}

// ---- TKRN6VB42 -------------------------------------------------------------------------------------------

TKRN6VB42::TKRN6VB42(uint32_t APanelID) : FEventList(std::make_unique<TKRN6VB42_EventList>()) {
  SetPanelID(APanelID);
  SetModuleName(u"KRN6-VB42");
  // A0 is hexadecimal for 160, the family number under which CreateExtraModule makes this class.
  SetFamilyType(u"A0");
  HookToModule(PGMList(), *this);
  // With a single output, FillPGMs and UpdatePGMs use item 1 only, so the strides of the Map_VB42_
  // output rows do not come into play.
  PGMList().CreateItems(&TKRN6VB42_PGM::StaticClassInfo(), 1);
  HookToModule(*FEventList, *this);
  // The interval 16 to 31 takes in all the Map_VB42_ rows, which lie between 16 and 27.
  AddressList().AddAddressInterval(16, 31, true);
  SetModuleInputCount(0);
}

TKRN6VB42::~TKRN6VB42() = default;

void TKRN6VB42::InitEEpromSize() { EepromManager().SetEEpromSize(256); }

// The base class is called directly and not through BeginMappedFill, so this class reads its
// fields whatever UseInternalMapping says. UpdateModule does likewise.
void TKRN6VB42::FillModule() {
  TPanelModule::FillModule();
  TEEpromManager& manager = EepromManager();
  ReadExtraBit(manager, "Map_VB42_TamperInput", 1, 0, FTamperInput);
  if (bool set = false; ReadExtraBit(manager, "Map_VB42_BatteryCharging", 1, 1, set))
    FBatteryCharging = set ? TBatteryCharging::bc850mA : TBatteryCharging::bc350mA;
  // The delay passes through a byte because ReadExtraByte fills a uint8_t. On the way back
  // UpdateModule keeps only the low eight bits, so a delay above 255 would not survive.
  if (uint8_t b = 0; ReadExtraByte(manager, "Map_VB42_AC_Failure_Report_Delay", 1, b)) FACFailureDelay = b;
  FillPGMs(manager, "Map_VB42_", PGMList());
}

void TKRN6VB42::UpdateModule() {
  TPanelModule::UpdateModule();
  TEEpromManager& manager = EepromManager();
  WriteExtraBit(manager, "Map_VB42_TamperInput", 1, 0, FTamperInput);
  WriteExtraBit(manager, "Map_VB42_BatteryCharging", 1, 1, FBatteryCharging == TBatteryCharging::bc850mA);
  WriteExtraByte(manager, "Map_VB42_AC_Failure_Report_Delay", 1, static_cast<uint8_t>(FACFailureDelay));
  UpdatePGMs(manager, "Map_VB42_", PGMList());
}

void TKRN6VB42::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6VB42*>(&Source);
  if (!source || source == this) return;
  // No null test is needed, unlike in TMDVB53, because the constructor creates the event list for
  // every panel.
  FEventList->Assign(*source->FEventList);
  FBatteryCharging = source->FBatteryCharging;
  FACFailureDelay = source->FACFailureDelay;
  FTamperInput = source->FTamperInput;
}

// ---- TNOD3D ----------------------------------------------------------------------------------------------

TNOD3D::TNOD3D() {
  SetModuleName(u"NOD3D");
  AddressList().AddAddressInterval(32, 47, true);
}

void TNOD3D::InitEEpromSize() { EepromManager().SetEEpromSize(2047); }

void TNOD3D::FillModule() {
  TPanelModule::FillModule();
  ReadExtraBit(EepromManager(), "Map_NOD3D_PseudoPanelMode", 1, 0, FPseudoPanelMode);
}

void TNOD3D::UpdateModule() {
  TPanelModule::UpdateModule();
  WriteExtraBit(EepromManager(), "Map_NOD3D_PseudoPanelMode", 1, 0, FPseudoPanelMode);
}

void TNOD3D::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  // Copying one plain field onto itself does no harm, so the test for self-assignment that the
  // other classes make is left out here.
  if (const auto* source = dynamic_cast<const TNOD3D*>(&Source)) FPseudoPanelMode = source->FPseudoPanelMode;
}

}  // namespace panel
