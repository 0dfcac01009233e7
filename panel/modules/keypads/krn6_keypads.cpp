/*
 * Sizes, copies and transfers the options of the KRN6 keypads. The option arrays are empty after
 * construction; AfterCreation gives them their lengths through InitKeypadSizes, and the transfers
 * work on whatever length is then in place. FillModule reads the fields through their map keys and
 * UpdateModule writes them back, the options shared by TKRN847X first and those of the model after
 * them. Assign goes down the same class chain, each level copying its own fields once its parent
 * has copied the rest.
 */
#include "panel/modules/keypads/krn6_keypads.h"

#include "panel/modules/mapped_fields.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN6)
HRVS_DEFINE_CREATED_CLASS(TKRN847X)
HRVS_DEFINE_CREATED_CLASS(TKRN1310)
HRVS_DEFINE_CREATED_CLASS(TKRN1390)
NX_DEFINE_CLASS(TKRN1390_PGM)
NX_DEFINE_CLASS(TKRN1390_EventList)

// ---- TKRN6 -----------------------------------------------------------------------------------------

TKRN6::TKRN6() : FEnableChime(std::make_unique<TTimeSchedule>(this)) {}

void TKRN6::Assign(const netmsg::TPersistent& Source) {
  TKeypadModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6*>(&Source);
  // A source that is not a KRN6 keypad gives a null cast and ends the copy here, after the
  // parent's part has been taken. The same test stops a keypad assigned to itself.
  if (!source || source == this) return;
  CopyCommonElements(FZoneChime, source->FZoneChime);
  FEnableChime->Assign(*source->FEnableChime);
  FMuting = source->FMuting;
  FBeep = source->FBeep;
  FChime = source->FChime;
  FConfidentialMode = source->FConfidentialMode;
  FSystemTroubleWarning = source->FSystemTroubleWarning;
  FCommunicatorTroubleWarning = source->FCommunicatorTroubleWarning;
  FModulesTroubleWarning = source->FModulesTroubleWarning;
  FZoneTroubleWarning = source->FZoneTroubleWarning;
  // The timer is copied as it stands, without the minimum that SetTimer applies: a source still at
  // its initial 0 gives 0 here, not 5.
  FConfidentialModeTimer = source->FConfidentialModeTimer;
}

// ---- TKRN847X --------------------------------------------------------------------------------------

void TKRN847X::InitKeypadSizes() {
  // Both counts must be set before the resizes that use them. resize fills only the elements it
  // adds, so a second call with the same counts changes no slot and no chime flag.
  fNbrPartitions = 8;
  fNbrZones = 96;
  FPartitions_Displayed.resize(static_cast<size_t>(fNbrPartitions), TPartition_Displayed_of4::NotDisplayed);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

void TKRN847X::AfterCreation() {
  TKRN6::AfterCreation();
  // The call is virtual, so on a complete TKRN1390 it sizes the zone numbering too. It must come
  // before the loop, which covers only the slots that exist.
  InitKeypadSizes();
  // Adding 1 turns the slot index into a partition because NotDisplayed is 0 in the enumeration: p
  // = 3 gives 4, Partition4, while p = 4 to 7 give NotDisplayed.
  for (size_t p = 0; p < FPartitions_Displayed.size(); ++p)
    FPartitions_Displayed[p] = p < 4 ? static_cast<TPartition_Displayed_of4>(p + 1) : TPartition_Displayed_of4::NotDisplayed;
  FTamper = false;
}

void TKRN847X::Assign(const netmsg::TPersistent& Source) {
  TKRN6::Assign(Source);
  const auto* source = dynamic_cast<const TKRN847X*>(&Source);
  if (!source || source == this) return;
  CopyCommonElements(FPartitions_Displayed, source->FPartitions_Displayed);
  FTamper = source->FTamper;
}

void TKRN847X::ReadPartitions_Displayed() {
  // The buffer starts with the current slots, so a byte that ReadByteArray does not set comes back
  // as the value the slot already had.
  std::vector<uint8_t> bytes(FPartitions_Displayed.size());
  for (size_t p = 0; p < bytes.size(); ++p) bytes[p] = static_cast<uint8_t>(FPartitions_Displayed[p]);
  ReadByteArray("Map_KRN847X_Partitions_Displayed", bytes);
  for (size_t p = 0; p < bytes.size(); ++p) FPartitions_Displayed[p] = static_cast<TPartition_Displayed_of4>(bytes[p]);
}

void TKRN847X::WritePartitions_Displayed() {
  std::vector<uint8_t> bytes(FPartitions_Displayed.size());
  for (size_t p = 0; p < bytes.size(); ++p) bytes[p] = static_cast<uint8_t>(FPartitions_Displayed[p]);
  WriteByteArray("Map_KRN847X_Partitions_Displayed", bytes);
}

void TKRN847X::FillModule() {
  // Zone chime, chime times and the confidential-mode timer are absent from this list because this
  // class gives them no keys, and calling their readers on it would raise the abstract-call error.
  // The models read them after this method.
  if (!StartFill()) return;
  ReadPartitions_Displayed();
  ReadSystemTroubleWarning();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadZoneTroubleWarning();
  ReadTamper();
  ReadMuting();
  ReadBeep();
  ReadChime();
  ReadConfidentialMode();
}

void TKRN847X::UpdateModule() {
  // The writes follow the reads of FillModule one for one, so an option added to one list needs
  // its counterpart in the other.
  if (!StartUpdate()) return;
  WritePartitions_Displayed();
  WriteSystemTroubleWarning();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteZoneTroubleWarning();
  WriteTamper();
  WriteMuting();
  WriteBeep();
  WriteChime();
  WriteConfidentialMode();
}

// ---- TKRN1310 --------------------------------------------------------------------------------------

TKRN1310::TKRN1310() {
  SetModuleName(u"KRN6-826");
  FDefaultFileName = u"KRN6-826-V1R1.dft";
}

void TKRN1310::AfterCreation() {
  TKRN847X::AfterCreation();
  // The parent's step has already sized the arrays, so this call finds the lengths in place and
  // leaves the partition defaults standing.
  InitKeypadSizes();
}

void TKRN1310::Assign(const netmsg::TPersistent& Source) {
  TKRN847X::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1310*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
  FConfidentialModeExit = source->FConfidentialModeExit;
  FContrastSetting = source->FContrastSetting;
  FBackLightSetting = source->FBackLightSetting;
  FScrollingDelay = source->FScrollingDelay;
}

void TKRN1310::FillModule() {
  TKRN847X::FillModule();
  // The parent returns no result, so an early stop in it cannot be seen here. The flag is
  // therefore tested on its own before a KRN1310 key is used.
  if (!UseInternalMapping) return;
  ReadTimeFormat();
  ReadConfidentialModeExit();
  ReadConfidentialModeTimer();
  ReadBackLightSetting();
  ReadContrastSetting();
  ReadScrollingDelay();
  ReadEnableChime();
  ReadZoneChime();
}

void TKRN1310::UpdateModule() {
  TKRN847X::UpdateModule();
  if (!UseInternalMapping) return;
  WriteTimeFormat();
  WriteConfidentialModeExit();
  WriteConfidentialModeTimer();
  WriteBackLightSetting();
  WriteContrastSetting();
  WriteScrollingDelay();
  WriteEnableChime();
  WriteZoneChime();
}

// ---- TKRN1390 --------------------------------------------------------------------------------------

TKRN1390::TKRN1390() : FEventList(std::make_unique<TKRN1390_EventList>()) {
  SetModuleName(u"KRN6-840");
  FDefaultFileName = u"Q1390V1R1.dft";
  // The single output is created before the handler below is attached, so creating it does not
  // pass through that handler.
  PGMList().CreateItems(&TKRN1390_PGM::StaticClassInfo(), 1);
  // A change of the output marks the keypad.
  PGMList().OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

TKRN1390::~TKRN1390() = default;

void TKRN1390::InitKeypadSizes() {
  // The parent goes first because it sets fNbrZones, which gives the numbering its length: 96
  // zones, 96 entries of 0.
  TKRN847X::InitKeypadSizes();
  FZoneNumbering.resize(static_cast<size_t>(fNbrZones), 0);
}

void TKRN1390::AfterCreation() {
  TKRN847X::AfterCreation();
  InitKeypadSizes();
}

void TKRN1390::Assign(const netmsg::TPersistent& Source) {
  TKRN847X::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1390*>(&Source);
  if (!source || source == this) return;
  CopyCommonElements(FZoneNumbering, source->FZoneNumbering);
  FEventList->Assign(*source->FEventList);
}

namespace {

// The keys fill TTimedPGMKeys by position, so their order has to follow its members. ReadPGM and
// WritePGM share the table, which keeps both directions on the same keys.
constexpr TTimedPGMKeys kKRN1390PGMKeys = {
    "Map_KRN1390_PGM_Activation_Event",   "Map_KRN1390_PGM_Activation_Feature", "Map_KRN1390_PGM_Activation_Start",
    "Map_KRN1390_PGM_Activation_End",     "Map_KRN1390_PGM_Deactivation_Event", "Map_KRN1390_PGM_Deactivation_Feature",
    "Map_KRN1390_PGM_Deactivation_Start", "Map_KRN1390_PGM_Deactivation_End",   "Map_KRN1390_PGM_Delay",
    "Map_KRN1390_PGM_Time_Units",         "Map_KRN1390_PGM_Timed",              "Map_KRN1390_PGM_Normally_closed",
};

}  // namespace

void TKRN1390::ReadPGM(int Index) { ReadMappedTimedPGM(*this, MapList(), kKRN1390PGMKeys, Index); }

void TKRN1390::WritePGM(int Index) { WriteMappedTimedPGM(*this, MapList(), kKRN1390PGMKeys, Index); }

void TKRN1390::ReadPGMs() {
  // The constructor puts one output in the list, so with that list the loop makes a single pass
  // with index 0.
  for (int k = 0; k < PGMList().Count(); ++k) ReadPGM(k);
}

void TKRN1390::WritePGMs() {
  for (int k = 0; k < PGMList().Count(); ++k) WritePGM(k);
}

void TKRN1390::FillModule() {
  TKRN847X::FillModule();
  if (!UseInternalMapping) return;
  ReadConfidentialModeTimer();
  ReadEnableChime();
  ReadZoneChime();
  ReadZoneNumbering();
  ReadPGMs();
}

void TKRN1390::UpdateModule() {
  TKRN847X::UpdateModule();
  if (!UseInternalMapping) return;
  WriteConfidentialModeTimer();
  WriteEnableChime();
  WriteZoneChime();
  WriteZoneNumbering();
  WritePGMs();
}

}  // namespace panel
