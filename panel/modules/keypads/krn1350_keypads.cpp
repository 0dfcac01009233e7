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

TKRN1350::~TKRN1350() = default;

void TKRN1350::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 96;
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
  FZoneChime.resize(static_cast<size_t>(fNbrZones), false);
}

void TKRN1350::AddKeypadMessages() {
  FZoneMessages->AddMessages(96);
  FUserMessages->AddMessages(999);
  FExtraMessages->AddMessages(532);
}

void TKRN1350::AfterCreation() {
  TKRN6::AfterCreation();
  InitKeypadSizes();
  AddKeypadMessages();
}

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

TKRN1350_V2_00::TKRN1350_V2_00() { FDefaultFileName = u"KRN6-833_50_1B_1_00_English_000_Default.dft"; }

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

TKRN1350_V2_02::TKRN1350_V2_02() { FDefaultFileName = u"KRN6-833_50_1B_2_02_English_000_Default.dft"; }
TKRN1350_V2_03::TKRN1350_V2_03() { FDefaultFileName = u"KRN6-833_50_1B_2_03_English_000_Default.dft"; }
TKRN1350_V2_06::TKRN1350_V2_06() { FDefaultFileName = u"KRN6-833_50_1B_2_06_English_000_Default.dft"; }

// ---- TKRN1350AC ------------------------------------------------------------------------------------

TKRN1350AC::TKRN1350AC()
    : FUnlockSchedule1(std::make_unique<TIntervalSchedule>(this)),
      FUnlockSchedule2(std::make_unique<TIntervalSchedule>(this)) {
  FIsReader = true;
  SetModuleName(u"KRN6-833AC");
}

TKRN1350AC::~TKRN1350AC() = default;

void TKRN1350AC::InitKeypadSizes() {
  TKRN1350::InitKeypadSizes();
  FDoorPartition.resize(static_cast<size_t>(fNbrPartitions), false);
}

void TKRN1350AC::AfterCreation() {
  TKRN1350::AfterCreation();
  InitKeypadSizes();
}

void TKRN1350AC::Assign(const netmsg::TPersistent& Source) {
  TKRN1350::Assign(Source);
  const auto* source = dynamic_cast<const TKRN1350AC*>(&Source);
  if (!source || source == this) return;
  CopyCommonElements(FDoorPartition, source->FDoorPartition);
  FDoor_Left_Open_PreAlarm = source->FDoor_Left_Open_PreAlarm;
  FDoor_Left_Open_Alarm = source->FDoor_Left_Open_Alarm;
  FDoor_Left_Open_Alarm_Follow = source->FDoor_Left_Open_Alarm_Follow;
  FDoor_Forced_Alarm = source->FDoor_Forced_Alarm;
  FDoor_Forced_Alarm_Follow = source->FDoor_Forced_Alarm_Follow;
  FCard_Act_Door_Unlocked = source->FCard_Act_Door_Unlocked;
  FDoor_Left_Open = source->FDoor_Left_Open;
  FDoor_Forced_Open_Alarm = source->FDoor_Forced_Open_Alarm;
  FPin_On_Tavrek = source->FPin_On_Tavrek;
  FDoor_Relock_Closed = source->FDoor_Relock_Closed;
  FUnlock_On_Rex = source->FUnlock_On_Rex;
  FUnlockSchedule1->Assign(*source->FUnlockSchedule1);
  FUnlockSchedule2->Assign(*source->FUnlockSchedule2);
  FDoorUnlockedPeriod = source->FDoorUnlockedPeriod;
  FDoorUnlockedPeriodExtension = source->FDoorUnlockedPeriodExtension;
  FDoorLeftOpenInterval = source->FDoorLeftOpenInterval;
  FDoorLeftOpenPreAlarmTimer = source->FDoorLeftOpenPreAlarmTimer;
  FBeepTimerForDoorLeftOpen = source->FBeepTimerForDoorLeftOpen;
  FBeepTimerForDoorForcedOpen = source->FBeepTimerForDoorForcedOpen;
}

void TKRN1350AC::FillModule() {
  TKRN1350::FillModule();
  if (!UseInternalMapping) return;
  ReadDoorPartitions();
  ReadDoor_Forced_Alarm();
  ReadDoor_Forced_Alarm_Follow();
  ReadDoor_Left_Open_Alarm();
  ReadDoor_Left_Open_Alarm_Follow();
  ReadDoor_Left_Open_PreAlarm();
  ReadCard_Act_Door_Unlocked();
  ReadDoor_Forced_Open_Alarm();
  ReadDoor_Left_Open();
  ReadDoor_Relock_Closed();
  ReadPin_On_Tavrek();
  ReadUnlock_On_Rex();
  ReadEnableChime1();
  ReadEnableChime2();
  ReadBeepTimerForDoorForcedOpen();
  ReadBeepTimerForDoorLeftOpen();
  ReadDoorLeftOpenInterval();
  ReadDoorLeftOpenPreAlarmTimer();
  ReadDoorUnlockedPeriod();
  ReadDoorUnlockedPeriodExtension();
}

void TKRN1350AC::UpdateModule() {
  TKRN1350::UpdateModule();
  if (!UseInternalMapping) return;
  WriteDoorPartitions();
  WriteDoor_Forced_Alarm();
  WriteDoor_Forced_Alarm_Follow();
  WriteDoor_Left_Open_Alarm();
  WriteDoor_Left_Open_Alarm_Follow();
  WriteDoor_Left_Open_PreAlarm();
  WriteCard_Act_Door_Unlocked();
  WriteDoor_Forced_Open_Alarm();
  WriteDoor_Left_Open();
  WriteDoor_Relock_Closed();
  WritePin_On_Tavrek();
  WriteUnlock_On_Rex();
  WriteEnableChime1();
  WriteEnableChime2();
  WriteBeepTimerForDoorForcedOpen();
  WriteBeepTimerForDoorLeftOpen();
  WriteDoorLeftOpenInterval();
  WriteDoorLeftOpenPreAlarmTimer();
  WriteDoorUnlockedPeriod();
  WriteDoorUnlockedPeriodExtension();
}

// ---- The KRN1350AC firmware classes ----------------------------------------------------------------

TKRN1350AC_V1_00::TKRN1350AC_V1_00() { FDefaultFileName = u"KRN6-833AC_49_1A_1_00_English_000_Default.dft"; }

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
  FKeypadTamper = source->FKeypadTamper;
}

// Its KeypadTamper is written after the inherited one, on the same bit.
void TKRN1350AC_V2_00::FillModule() {
  TKRN1350AC::FillModule();
  if (!UseInternalMapping) return;
  ReadTimeFormat();
  ReadKeypadTamper();
}

void TKRN1350AC_V2_00::UpdateModule() {
  TKRN1350AC::UpdateModule();
  if (!UseInternalMapping) return;
  WriteTimeFormat();
  WriteKeypadTamper();
}

TKRN1350AC_V2_02::TKRN1350AC_V2_02() { FDefaultFileName = u"KRN6-833AC_49_1A_2_02_English_000_Default.dft"; }
TKRN1350AC_V2_03::TKRN1350AC_V2_03() { FDefaultFileName = u"KRN6-833AC_49_1A_2_03_English_000_Default.dft"; }
TKRN1350AC_V2_06::TKRN1350AC_V2_06() { FDefaultFileName = u"KRN6-833AC_49_1A_2_06_English_000_Default.dft"; }

}  // namespace panel
