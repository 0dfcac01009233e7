/*
 * Sets up, loads, saves and copies the settings of a family of LCD keypads, one class per firmware
 * version. AfterCreation has to run first, since it sizes the flag arrays and fills the label
 * lists that the other steps work on. FillModule then reads the fields from the device image and
 * UpdateModule writes them back, while Assign copies from one keypad object to another. A subclass
 * that overrides one of these runs its parent's version first and then handles its own fields.
 * That order matters on writing, because some options share an image bit and the last writer
 * decides its value.
 */
#include "panel/modules/keypads/krn1350_keypads.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN1350)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V1_00)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V1_20)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V2_00)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V2_02)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V2_03)
HRVS_DEFINE_CREATED_CLASS(TKRN1350_V2_06)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V1_00)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V1_20)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V2_00)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V2_02)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V2_03)
HRVS_DEFINE_CREATED_CLASS(TKRN1350AC_V2_06)

namespace {

// Each message takes the source's at its index, when both lists hold as many messages; a
// list of another count stays as it is.
void AssignMessagesOfSameCount(TModuleMessageList& Own, const TModuleMessageList& Source) {
  if (Own.Count() != Source.Count()) return;
  for (int k = 0; k < Own.Count(); ++k) {
    TModuleMessage* own = Own.GetItem(k);
    const TModuleMessage* source = Source.GetItem(k);
    // A null item on either side skips that index only. The contents go into the existing message,
    // so each list keeps its own items.
    if (own && source) own->Assign(*source);
  }
}

}  // namespace

// ---- TKRN1350 --------------------------------------------------------------------------------------

TKRN1350::TKRN1350()
    : FZoneMessages(std::make_unique<TModuleZoneMessageList>()),
      FUserMessages(std::make_unique<TModuleUserMessageList>()),
      FExtraMessages(std::make_unique<TModuleExtraMessageList>()) {
  SetModuleInputCount(1);
  // A changed message marks the keypad.
  for (TModuleMessageList* list : {static_cast<TModuleMessageList*>(FZoneMessages.get()),
                                   static_cast<TModuleMessageList*>(FUserMessages.get()),
                                   static_cast<TModuleMessageList*>(FExtraMessages.get())})
    list->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
}

// The handlers set in the constructor hold this. The keypad owns the lists through unique_ptr, so
// they are destroyed together with it.
TKRN1350::~TKRN1350() = default;

// The counts are set first because the array lengths come from them. resize keeps the values
// already there and gives new entries false, so a second call at the same sizes changes nothing.
void TKRN1350::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 96;
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

// At 16 bytes each, the 96 + 999 + 532 = 1627 labels take 26032 of the image's 32768 bytes.
void TKRN1350::AddKeypadMessages() {
  FZoneMessages->AddMessages(96);
  FUserMessages->AddMessages(999);
  FExtraMessages->AddMessages(532);
}

// InitKeypadSizes is virtual, and this runs on a finished object, so the subclass override is
// reached; called from the TKRN1350 constructor it would stop at this class's version. On a
// TKRN1350AC the door partitions are therefore sized here too.
void TKRN1350::AfterCreation() {
  TKRN6::AfterCreation();
  InitKeypadSizes();
  AddKeypadMessages();
}

// A source of another kind gives only what TKRN6::Assign takes from it. Two different firmware
// classes still meet at this level: a TKRN1350AC_V1_00 assigned to a TKRN1350_V2_00 passes on
// these options and labels, but no door and no time format.
void TKRN1350::Assign(const netmsg::TPersistent& Source) {
  TKRN6::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350*>(&Source);
  if (!source || source == this) return;
  CopyCommonElements(FPartition_Enabled, source->FPartition_Enabled);
  FDisplayCodeEntry = source->FDisplayCodeEntry;
  FDisplayExitDelay = source->FDisplayExitDelay;
  FDisplayEntryDelay = source->FDisplayEntryDelay;
  FPressBtnForNormalMode = source->FPressBtnForNormalMode;
  FDateDisplayOption = source->FDateDisplayOption;
  FKeypadTamper = source->FKeypadTamper;
  FContrastSetting = source->FContrastSetting;
  FBackLightSetting = source->FBackLightSetting;
  FScrollingDelay = source->FScrollingDelay;
  FLCDCharSet = source->FLCDCharSet;
  AssignMessagesOfSameCount(*FZoneMessages, *source->FZoneMessages);
  AssignMessagesOfSameCount(*FUserMessages, *source->FUserMessages);
  AssignMessagesOfSameCount(*FExtraMessages, *source->FExtraMessages);
}

// When StartFill returns false, this level reads nothing and its fields keep their values. The
// method returns no result, so the subclasses cannot see that and test UseInternalMapping
// themselves.
void TKRN1350::FillModule() {
  if (!StartFill()) return;
  ReadPartition_Enabled();
  ReadZoneChime();
  ReadMuting();
  ReadBeep();
  ReadChime();
  ReadConfidentialMode();
  ReadEnableChime();
  ReadConfidentialModeTimer();
  ReadDateDisplayOption();
  ReadDisplayCodeEntry();
  ReadDisplayEntryDelay();
  ReadDisplayExitDelay();
  ReadPressBtnForNormalMode();
  ReadKeypadTamper();
  ReadSystemTroubleWarning();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadZoneTroubleWarning();
  ReadBackLightSetting();
  ReadContrastSetting();
  ReadScrollingDelay();
  ReadZoneMessages();
  ReadUserMessages();
  ReadExtraMessages();
}

// Mirrors FillModule setting for setting. A setting added to one needs its partner in the other,
// or it would be loaded but not saved, or the reverse.
void TKRN1350::UpdateModule() {
  if (!StartUpdate()) return;
  WritePartition_Enabled();
  WriteZoneChime();
  WriteMuting();
  WriteBeep();
  WriteChime();
  WriteConfidentialMode();
  WriteEnableChime();
  WriteConfidentialModeTimer();
  WriteDateDisplayOption();
  WriteDisplayCodeEntry();
  WriteDisplayEntryDelay();
  WriteDisplayExitDelay();
  WritePressBtnForNormalMode();
  WriteKeypadTamper();
  WriteSystemTroubleWarning();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteZoneTroubleWarning();
  WriteBackLightSetting();
  WriteContrastSetting();
  WriteScrollingDelay();
  WriteZoneMessages();
  WriteUserMessages();
  WriteExtraMessages();
}

// ---- The KRN1350 firmware classes ------------------------------------------------------------------

TKRN1350_V1_00::TKRN1350_V1_00() {
  SetModuleName(u"KRN6-833");
  FDefaultFileName = u"KRN6-833_50_1B_1_00_English_000_Default.dft";
}

void TKRN1350_V1_00::Assign(const netmsg::TPersistent& Source) {
  TKRN1350::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350_V1_00*>(&Source);
  if (!source || source == this) return;
  FAudibleAccessFeedback = source->FAudibleAccessFeedback;
}

void TKRN1350_V1_00::FillModule() {
  TKRN1350::FillModule();
  if (UseInternalMapping) ReadAudibleAccessFeedback();
}

void TKRN1350_V1_00::UpdateModule() {
  TKRN1350::UpdateModule();
  if (UseInternalMapping) WriteAudibleAccessFeedback();
}

TKRN1350_V1_20::TKRN1350_V1_20() { FDefaultFileName = u"KRN6-833_50_1B_1_00_English_000_Default.dft"; }

void TKRN1350_V1_20::Assign(const netmsg::TPersistent& Source) {
  TKRN1350_V1_00::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350_V1_20*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
}

void TKRN1350_V1_20::FillModule() {
  TKRN1350_V1_00::FillModule();
  if (UseInternalMapping) ReadTimeFormat();
}

void TKRN1350_V1_20::UpdateModule() {
  TKRN1350_V1_00::UpdateModule();
  if (UseInternalMapping) WriteTimeFormat();
}

// The file name is set here because this class derives from TKRN1350 directly, whose constructor
// gives none.
TKRN1350_V2_00::TKRN1350_V2_00() { FDefaultFileName = u"KRN6-833_50_1B_1_00_English_000_Default.dft"; }

// V1_20 is no ancestor of this class, so a V1_20 source fails the cast and its time format is not
// taken, although both classes keep it under the same key. V2_02, V2_03 and V2_06 derive from this
// class and pass.
void TKRN1350_V2_00::Assign(const netmsg::TPersistent& Source) {
  TKRN1350::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350_V2_00*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
}

void TKRN1350_V2_00::FillModule() {
  TKRN1350::FillModule();
  if (UseInternalMapping) ReadTimeFormat();
}

void TKRN1350_V2_00::UpdateModule() {
  TKRN1350::UpdateModule();
  if (UseInternalMapping) WriteTimeFormat();
}

// The V2_00 constructor runs first and sets its own file name, which the body then replaces.
// Reading, writing and copying are inherited unchanged.
TKRN1350_V2_02::TKRN1350_V2_02() { FDefaultFileName = u"KRN6-833_50_1B_2_02_English_000_Default.dft"; }
TKRN1350_V2_03::TKRN1350_V2_03() { FDefaultFileName = u"KRN6-833_50_1B_2_03_English_000_Default.dft"; }
TKRN1350_V2_06::TKRN1350_V2_06() { FDefaultFileName = u"KRN6-833_50_1B_2_06_English_000_Default.dft"; }

// ---- TKRN1350AC ------------------------------------------------------------------------------------

TKRN1350AC::TKRN1350AC() : FDoor(this) {
  FIsReader = true;
  // Set once for the whole AC branch; the firmware constructors below add at most a default file
  // name.
  SetModuleName(u"KRN6-833AC");
}

TKRN1350AC::~TKRN1350AC() = default;

// The parent goes first because it sets fNbrPartitions, from which the door array gets its 8
// entries.
void TKRN1350AC::InitKeypadSizes() {
  TKRN1350::InitKeypadSizes();
  FDoor.DoorPartition.resize(static_cast<size_t>(fNbrPartitions), false);
}

void TKRN1350AC::AfterCreation() {
  TKRN1350::AfterCreation();
  // The parent's AfterCreation has already reached this class's InitKeypadSizes through the
  // virtual call, so here the arrays have their final sizes and keep their contents.
  InitKeypadSizes();
}

void TKRN1350AC::Assign(const netmsg::TPersistent& Source) {
  TKRN1350::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350AC*>(&Source);
  if (!source || source == this) return;
  FDoor.Assign(source->FDoor);
}

void TKRN1350AC::FillModule() {
  TKRN1350::FillModule();
  // The prefix has to match the one UpdateModule hands to WriteDoor, so that the door is read from
  // the keys it is written to.
  if (UseInternalMapping) ReadDoor("Map_KRN1350AC_", FDoor, true, false);
}

void TKRN1350AC::UpdateModule() {
  TKRN1350::UpdateModule();
  if (UseInternalMapping) WriteDoor("Map_KRN1350AC_", FDoor, true);
}

// ---- The KRN1350AC firmware classes ----------------------------------------------------------------

TKRN1350AC_V1_00::TKRN1350AC_V1_00() { FDefaultFileName = u"KRN6-833AC_49_1A_1_00_English_000_Default.dft"; }

// A V1_20 source passes the cast as a descendant. A V2_00 source does not, and gives only the
// common options, the labels and the door.
void TKRN1350AC_V1_00::Assign(const netmsg::TPersistent& Source) {
  TKRN1350AC::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350AC_V1_00*>(&Source);
  if (!source || source == this) return;
  FRed_Led_Part_Status = source->FRed_Led_Part_Status;
  FBeep_Part_Status = source->FBeep_Part_Status;
  FReader_Led_Follows_Part_Status = source->FReader_Led_Follows_Part_Status;
  FReader_Beep_Follows_Part_Status = source->FReader_Beep_Follows_Part_Status;
  FReader_GreenLED_Access_Granted = source->FReader_GreenLED_Access_Granted;
}

// The reader options on bits 5 and 6 of byte 25 come after the zone chimes that share the
// byte (zones 78 and 79), so they are what the image keeps.
void TKRN1350AC_V1_00::FillModule() {
  TKRN1350AC::FillModule();
  if (!UseInternalMapping) return;
  ReadBeep_Part_Status();
  ReadRed_Led_Part_Status();
  ReadReader_Led_Follows_Part_Status();
  ReadReader_Beep_Follows_Part_Status();
  ReadReader_GreenLED_Access_Granted();
}

// Zone 78 is bit 77 of the chime bitmap, and 77 = 9 * 8 + 5, hence bit 5 of the shared byte; zone
// 79 is bit 6. With the chime of zone 78 on and the option on bit 5 off, the parent sets the bit
// and the option's write clears it, so the next FillModule reads that chime as off. Moving the
// parent call below these writes would let the chimes win instead.
void TKRN1350AC_V1_00::UpdateModule() {
  TKRN1350AC::UpdateModule();
  if (!UseInternalMapping) return;
  WriteBeep_Part_Status();
  WriteRed_Led_Part_Status();
  WriteReader_Led_Follows_Part_Status();
  WriteReader_Beep_Follows_Part_Status();
  WriteReader_GreenLED_Access_Granted();
}

void TKRN1350AC_V1_20::Assign(const netmsg::TPersistent& Source) {
  TKRN1350AC_V1_00::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350AC_V1_20*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
}

void TKRN1350AC_V1_20::FillModule() {
  TKRN1350AC_V1_00::FillModule();
  if (UseInternalMapping) ReadTimeFormat();
}

void TKRN1350AC_V1_20::UpdateModule() {
  TKRN1350AC_V1_00::UpdateModule();
  if (UseInternalMapping) WriteTimeFormat();
}

TKRN1350AC_V2_00::TKRN1350AC_V2_00() { FDefaultFileName = u"KRN6-833AC_49_1A_2_00_English_000_Default.dft"; }

void TKRN1350AC_V2_00::Assign(const netmsg::TPersistent& Source) {
  TKRN1350AC::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350AC_V2_00*>(&Source);
  if (!source || source == this) return;
  FTimeFormat = source->FTimeFormat;
  // This is the class's own field, which hides the one in TKRN1350. The inherited value was
  // already copied by TKRN1350::Assign, so both travel.
  FKeypadTamper = source->FKeypadTamper;
}

// Its KeypadTamper is written after the inherited one, on the same bit.
void TKRN1350AC_V2_00::FillModule() {
  TKRN1350AC::FillModule();
  if (!UseInternalMapping) return;
  ReadTimeFormat();
  // The parent has read the same bit into its own field, so after a fill both KeypadTamper values
  // agree.
  ReadKeypadTamper();
}

// The two KeypadTamper fields can differ after an edit. With the inherited one true and this
// class's false, the parent sets the bit and the last write clears it, so the next fill gives
// false in both. A change made only through TKRN1350 is thus lost on saving; it has to be made on
// this class's property.
void TKRN1350AC_V2_00::UpdateModule() {
  TKRN1350AC::UpdateModule();
  if (!UseInternalMapping) return;
  WriteTimeFormat();
  WriteKeypadTamper();
}

// As in the KRN1350 branch, only the default file changes; the time format and the second
// KeypadTamper come from V2_00.
TKRN1350AC_V2_02::TKRN1350AC_V2_02() { FDefaultFileName = u"KRN6-833AC_49_1A_2_02_English_000_Default.dft"; }
TKRN1350AC_V2_03::TKRN1350AC_V2_03() { FDefaultFileName = u"KRN6-833AC_49_1A_2_03_English_000_Default.dft"; }
TKRN1350AC_V2_06::TKRN1350AC_V2_06() { FDefaultFileName = u"KRN6-833AC_49_1A_2_06_English_000_Default.dft"; }

}  // namespace panel
