/*
 * Turns a family byte and a product id into a bus module, and gives the dialer and GSM holders
 * their construction and copying. The holders' constructors fix how many child items they start
 * with and route changes in those items back to the module through HandleChildChanged. Each Assign
 * runs the base class first, tests the class of the source and then writes the fields directly, so
 * two related classes exchange what they have in common. Partition and feature flags are read and
 * written through range-tested helpers, which also decide whether a write counts as a change.
 */
#include "panel/modules/ybus_modules.h"

#include "panel/items/doors.h"
#include "panel/modules/holder_lists.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/option_group.h"

#include <algorithm>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TYBusModule, NX_PROP_RW(BusIndex, BusIndex, SetBusIndex))
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_QP_903)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_PGM4)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_BDMQ4)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_GSM_903)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_MDX_938)
HRVS_DEFINE_CREATED_CLASS(TWQ_RT_MDX_896)
HRVS_DEFINE_CREATED_CLASS(TBDMQ4, NX_PROP_RO(PhoneNumberMax, PhoneNumberMax), NX_PROP_RO(NbrFeatures, NbrFeatures),
                          NX_PROP_RW(Message_Delay, Message_Delay, SetMessage_Delay),
                          NX_PROP_RW(Message_Repeat, Message_Repeat, SetMessage_Repeat),
                          NX_PROP_RW(ArmDisarm, ArmDisarm, SetArmDisarm),
                          NX_PROP_RW(VoiceReporting, VoiceReporting, SetVoiceReporting),
                          NX_PROP_RW(ReportACBatteryTrouble, ReportACBatteryTrouble, SetReportACBatteryTrouble),
                          NX_PROP_RW(InhibitDisarmingOnVoiceModule, InhibitDisarmingOnVoiceModule,
                                     SetInhibitDisarmingOnVoiceModule))
HRVS_DEFINE_CREATED_CLASS(TY43_BDMQ4, NX_PROP_RW(Max_Dialing_Attempts, Max_Dialing_Attempts, SetMax_Dialing_Attempts))
// The passwords are left out of the published properties: a stream would carry them in clear.
HRVS_DEFINE_CREATED_CLASS(TGSM_903, NX_PROP_RO(NbrSMSPRogramming, NbrSMSPRogramming),
                          NX_PROP_RW(PhoneLineOption_Primary, PhoneLineOption_Primary, SetPhoneLineOption_Primary),
                          NX_PROP_RW(PhoneLineOption_Backup, PhoneLineOption_Backup, SetPhoneLineOption_Backup),
                          NX_PROP_RW(PhoneLineOption_BDMQ4, PhoneLineOption_BDMQ4, SetPhoneLineOption_BDMQ4),
                          NX_PROP_RW(FailTimer, FailTimer, SetFailTimer), NX_PROP_RW(Language, Language, SetLanguage),
                          NX_PROP_RW(SiteName, SiteName, SetSiteName),
                          NX_PROP_RW(AccessPointName, AccessPointName, SetAccessPointName),
                          NX_PROP_RW(UserName, UserName, SetUserName), NX_PROP_RW(IPPort, IPPort, SetIPPort),
                          NX_PROP_RW(GSMRFJammingSupervision, GSMRFJammingSupervision, SetGSMRFJammingSupervision),
                          NX_PROP_RW(GSMModuleTamper, GSMModuleTamper, SetGSMModuleTamper))
HRVS_DEFINE_CREATED_CLASS(TGSM_903_OLA, NX_PROP_RW(MonitoringFailure, MonitoringFailure, SetMonitoringFailure))
HRVS_DEFINE_CREATED_CLASS(TGSM_903_WQ, NX_PROP_RW(RFInterference, RFInterference, SetRFInterference),
                          NX_PROP_RW(MonitoringFailure, MonitoringFailure, SetMonitoringFailure),
                          NX_PROP_RW(MinuteRemainingSIM, MinuteRemainingSIM, SetMinuteRemainingSIM))
NX_DEFINE_CLASS(TVD_TelephoneNumber, NX_PROP_RW(PhoneNumber, PhoneNumber, SetPhoneNumber), NX_PROP(NbrPartitions))
NX_DEFINE_CLASS(TPhoneNumberList)
NX_DEFINE_CLASS(TSMSProgrammingItem, NX_PROP_RO(NbrPartitions, NbrPartitions),
                NX_PROP_RW(PhoneNumber, PhoneNumber, SetPhoneNumber), NX_PROP_RW(Alarms, Alarms, SetAlarms),
                NX_PROP_RW(ArmDisarm, ArmDisarm, SetArmDisarm), NX_PROP_RW(Troubles, Troubles, SetTroubles),
                NX_PROP_RW(TroublesRestore, TroublesRestore, SetTroublesRestore))
NX_DEFINE_CLASS(TSMSProgrammingItem_OLA)
NX_DEFINE_CLASS(TSMSProgrammingItem_WQ)
NX_DEFINE_CLASS(TSMSProgrammingList)

namespace {

// Flags 1 to Count of Source, over what both arrays hold.
void CopyCommonFlags(std::vector<bool>& Target, const std::vector<bool>& Source, int64_t Count) {
  // The smallest of the three bounds wins: with Count 8, a target of 2 and a source of 8, two
  // flags are copied. Target flags past that point keep their values, and the target is not
  // resized. A negative Count makes n negative, so the loop does not run.
  const int64_t n = std::min<int64_t>({Count, static_cast<int64_t>(Target.size()),
                                       static_cast<int64_t>(Source.size())});
  for (int64_t k = 0; k < n; ++k) Target[static_cast<size_t>(k)] = Source[static_cast<size_t>(k)];
}

// Every instance has the same signature and returns the base pointer, so the TGSM_903 constructor
// can take one as a plain function pointer and build its destinations without knowing their class.
template <class T>
std::unique_ptr<TSMSProgrammingItem> MakeSMSItem() {
  return std::make_unique<T>();
}

}  // namespace

// The index counts from 0. Partition accessors pass PartitionNo - 1, so partition 0 arrives as -1
// and reads false. The range tests must stand before the subscript, because operator[] of a vector
// makes none.
bool FlagAt(const std::vector<bool>& Flags, int64_t n) {
  return n >= 0 && n < static_cast<int64_t>(Flags.size()) && Flags[static_cast<size_t>(n)];
}

void StoreFlagAt(foundation::THalvionObject& Object, std::vector<bool>& Flags, int64_t n, bool Value) {
  // An equal value returns early too, so writing back what is already stored leaves the object
  // unmarked.
  if (n < 0 || n >= static_cast<int64_t>(Flags.size()) || Flags[static_cast<size_t>(n)] == Value) return;
  Flags[static_cast<size_t>(n)] = Value;
  Object.SetChanged(true);
}

// ---- TYBusModule -------------------------------------------------------------------------------

void TYBusModule::FillModule() {
  // TPanelModule::FillModule is not called, unlike in TWQ_RT_ZoneExpander; with no handler
  // assigned the call does nothing.
  if (OnFillModule) OnFillModule(this);
}

void TYBusModule::UpdateModule() {
  if (OnUpdateModule) OnUpdateModule(this);
}

TModulePtr TYBusModule::CreateYBusModule(uint32_t ModuleFamily, uint32_t ModuleIndex, uint8_t /*Version*/,
                                         uint8_t /*Revision*/, uint32_t PanelID) {
  std::unique_ptr<TYBusModule> module;
  // A worked case: 376 is 0x178, which masks to 0x78, that is 120, and takes the GSM branch.
  switch (ModuleFamily & 0xFF) {
    case 22: module = CreatePanelModule<TWQ_RT_BDMQ4>(); break;
    case 75: module = CreatePanelModule<TWQ_RT_MDX_896>(); break;
    case 110: case 121: case 123: case 124: module = CreatePanelModule<TWQ_RT_MDX_938>(); break;
    case 112: case 113: module = CreatePanelModule<TWQ_RT_QP_903>(); break;
    case 120:
      // Family 120 alone needs the product id. The ids listed first get the holder with 16
      // destinations, 44627 gets a bus class without settings, and an id not named here falls to
      // the holder with 8 destinations.
      switch (PanelID) {
        case 2: case 173: case 41216: case 41250: case 41251: case 41325:
          module = CreatePanelModule<TGSM_903_OLA>();
          break;
        case 44627: module = CreatePanelModule<TWQ_RT_GSM_903>(); break;
        default: module = CreatePanelModule<TGSM_903_WQ>(); break;
      }
      break;
    case 148: module = CreatePanelModule<TWQ_RT_PGM4>(); break;
    // Must leave here, since module is still empty and the bus index below is stored through it.
    default: return nullptr;
  }
  // Written to the field because SetBusIndex goes through StoreAndMark and could mark a module
  // that has only just been created.
  module->FBusIndex = ModuleIndex;
  return module;
}

// ---- TVD_TelephoneNumber -----------------------------------------------------------------------

TVD_TelephoneNumber::TVD_TelephoneNumber() : FPartitions_Enabled(8, false) {}

void TVD_TelephoneNumber::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TVD_TelephoneNumber*>(&Source);
  // For a source of another class only the inherited part has been copied by now; the fields below
  // stay as they are.
  if (!source || source == this) return;
  NbrPartitions = source->NbrPartitions;
  // NbrPartitions is taken first because it bounds this copy: a source with 4 partitions hands
  // over flags 1 to 4, and flags 5 to 8 of this number keep their old values.
  CopyCommonFlags(FPartitions_Enabled, source->FPartitions_Enabled, NbrPartitions);
  FPhoneNumber = source->FPhoneNumber;
}

TPhoneNumberList::TPhoneNumberList() { SetClassRef(&TVD_TelephoneNumber::StaticClassInfo()); }

void TPhoneNumberList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyHolderList(*this, Source, TVD_TelephoneNumber::StaticClassInfo());
}

void TPhoneNumberList::SyncList(const foundation::THalvionObjectList* Source) {
  // A null source leaves the list untouched; the test is needed because the pointer is
  // dereferenced.
  if (Source) AssignItemsFrom(*this, *Source, TVD_TelephoneNumber::StaticClassInfo());
}

// ---- TBDMQ4 ------------------------------------------------------------------------------------

TBDMQ4::TBDMQ4() : FPhoneNumberList(std::make_unique<TPhoneNumberList>()) {
  // The handler keeps a bare this pointer, which holds because the module owns the list and the
  // list goes when the module does.
  FPhoneNumberList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  InitDialerCounts(8, 8);
}

TBDMQ4::~TBDMQ4() = default;

// May run more than once on the same object: for a TY43_BDMQ4 the base constructor calls it with 8
// and 8, then the derived one with 5 and 0. Clear drops the earlier numbers before new ones are
// made, and assign replaces the whole flag array, so no old flag survives.
void TBDMQ4::InitDialerCounts(uint32_t PhoneNumbers, uint32_t Features) {
  FPhoneNumberMax = PhoneNumbers;
  FNbrFeatures = Features;
  FPhoneNumberList->Clear();
  FPhoneNumberList->CreateItems(&TVD_TelephoneNumber::StaticClassInfo(), static_cast<int>(PhoneNumbers));
  FFeaturePGM.assign(Features, false);
}

void TBDMQ4::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TBDMQ4*>(&Source);
  if (!source || source == this) return;
  FPhoneNumberMax = source->FPhoneNumberMax;
  FNbrFeatures = source->FNbrFeatures;
  FPhoneNumberList->Assign(*source->FPhoneNumberList);
  // Bounded by the count just taken and by both arrays. Between a dialer with 8 flags and a
  // TY43_BDMQ4 the shorter array is empty, so no flag moves in either direction.
  CopyCommonFlags(FFeaturePGM, source->FFeaturePGM, FNbrFeatures);
  FMessage_Delay = source->FMessage_Delay;
  FMessage_Repeat = source->FMessage_Repeat;
  FArmDisarm = source->FArmDisarm;
  FVoiceReporting = source->FVoiceReporting;
  fInhibitDisarmingOnVoiceModule = source->fInhibitDisarmingOnVoiceModule;
  fReportACBatteryTrouble = source->fReportACBatteryTrouble;
}

// With an empty flag array, GetFeaturePGM reads false for every number and SetFeaturePGM neither
// stores nor marks.
TY43_BDMQ4::TY43_BDMQ4() { InitDialerCounts(5, 0); }

void TY43_BDMQ4::Assign(const netmsg::TPersistent& Source) {
  TBDMQ4::Assign(Source);
  // A plain TBDMQ4 as source fails this cast: the shared dialer settings have been taken over, and
  // the dialing attempts keep their value.
  if (const auto* source = dynamic_cast<const TY43_BDMQ4*>(&Source); source && source != this)
    FMax_Dialing_Attempts = source->FMax_Dialing_Attempts;
}

// ---- SMS destinations --------------------------------------------------------------------------

TSMSProgrammingItem::TSMSProgrammingItem(int32_t Partitions)
    : FNbrPartitions(Partitions), FPartitions_Enabled(static_cast<size_t>(Partitions), false) {}

void TSMSProgrammingItem::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TSMSProgrammingItem*>(&Source);
  if (!source || source == this) return;
  FNbrPartitions = source->FNbrPartitions;
  // From a _WQ destination to an _OLA one the count is 2, so flags 1 and 2 are copied while flags
  // 3 to 8 stay as the target had them.
  CopyCommonFlags(FPartitions_Enabled, source->FPartitions_Enabled, FNbrPartitions);
  FPhoneNumber = source->FPhoneNumber;
  FAlarms = source->FAlarms;
  FArmDisarm = source->FArmDisarm;
  FTroubles = source->FTroubles;
  FTroublesRestore = source->FTroublesRestore;
}

// The list is tied to the base class, while the GSM constructors fill it with _OLA or _WQ items,
// so code reading the list should rely on the base interface or test the class.
TSMSProgrammingList::TSMSProgrammingList() { SetClassRef(&TSMSProgrammingItem::StaticClassInfo()); }

void TSMSProgrammingList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyHolderList(*this, Source, TSMSProgrammingItem::StaticClassInfo());
}

void TSMSProgrammingList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) AssignItemsFrom(*this, *Source, TSMSProgrammingItem::StaticClassInfo());
}

// ---- GSM modules -------------------------------------------------------------------------------

TGSM_903::TGSM_903(uint32_t Count, std::unique_ptr<TSMSProgrammingItem> (*MakeItem)())
    : FNbrSMSProgramming(Count), FSMSProgrammingList(std::make_unique<TSMSProgrammingList>(this)) {
  FSMSProgrammingList->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // The default constructor passes 0 and a null MakeItem, which leaves the list without
  // destinations. The derived classes pass their own maker, so Count and the number of items added
  // agree.
  if (MakeItem)
    for (uint32_t k = 0; k < Count; ++k) FSMSProgrammingList->Add(MakeItem());
  // Taken once at construction; there is no setter, and afterwards only Assign replaces the list.
  FLanguageList = SMSLanguageNames();
}

TGSM_903::~TGSM_903() = default;

void TGSM_903::StoreText(std::string& Field, const std::string& Value, bool Short) {
  // The cut comes before the comparison. If the field already holds the first 255 characters of a
  // 300-character text, setting that text again finds no difference and leaves no mark. The site
  // name is the one setting stored uncut.
  if (StoreTrimmedText(Field, Short ? CutShortText(Value) : Value)) SetChanged(true);
}

void TGSM_903::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TGSM_903*>(&Source);
  // The test asks for the common base, so an _OLA and a _WQ module can be assigned to each other
  // and share everything down to the language list.
  if (!source || source == this) return;
  FNbrSMSProgramming = source->FNbrSMSProgramming;
  FSMSProgrammingList->Assign(*source->FSMSProgrammingList);
  FPhoneLineOption_Primary = source->FPhoneLineOption_Primary;
  FPhoneLineOption_Backup = source->FPhoneLineOption_Backup;
  FPhoneLineOption_BDMQ4 = source->FPhoneLineOption_BDMQ4;
  FFailTimer = source->FFailTimer;
  FLanguage = source->FLanguage;
  FSiteName = source->FSiteName;
  FAccessPointName = source->FAccessPointName;
  FUserName = source->FUserName;
  // The password is not among the published properties, so a copy that went by those would miss
  // it; this line carries it over.
  FPassword = source->FPassword;
  FIPPort = source->FIPPort;
  FGSMRFJammingSupervision = source->FGSMRFJammingSupervision;
  FGSMModuleTamper = source->FGSMModuleTamper;
  // Copied along with FLanguage, which is an index into this list, so that the index names the
  // same entry as in the source.
  FLanguageList = source->FLanguageList;
}

TGSM_903_OLA::TGSM_903_OLA() : TGSM_903(16, &MakeSMSItem<TSMSProgrammingItem_OLA>) {}

void TGSM_903_OLA::Assign(const netmsg::TPersistent& Source) {
  TGSM_903::Assign(Source);
  const auto* source = dynamic_cast<const TGSM_903_OLA*>(&Source);
  // A _WQ source stops here. Its failure option is a separate enumeration with another order:
  // value 1 is mfm_TroublesOnly there but mfe_AudibleAlarm here, so the number must not be carried
  // across.
  if (!source || source == this) return;
  FMonitoringFailure = source->FMonitoringFailure;
  FIPInstallerPassword = source->FIPInstallerPassword;
  FIPEndUserPassword = source->FIPEndUserPassword;
}

// The count and the maker go together: 8 items, each built with 2 partition flags, against 16
// items of 8 in the _OLA class.
TGSM_903_WQ::TGSM_903_WQ() : TGSM_903(8, &MakeSMSItem<TSMSProgrammingItem_WQ>) {}

void TGSM_903_WQ::Assign(const netmsg::TPersistent& Source) {
  TGSM_903::Assign(Source);
  const auto* source = dynamic_cast<const TGSM_903_WQ*>(&Source);
  if (!source || source == this) return;
  FRFInterference = source->FRFInterference;
  FMonitoringFailure = source->FMonitoringFailure;
  FMinuteRemainingSIM = source->FMinuteRemainingSIM;
  // As with FPassword, these two are unpublished and have to be copied by hand. A new field of
  // this class needs its own line here, or Assign will leave it behind.
  FInstallerPassword = source->FInstallerPassword;
  FEndUserPassword = source->FEndUserPassword;
}

}  // namespace panel
