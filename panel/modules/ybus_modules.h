// The communication modules on a panel's bus: voice dialers, GSM/GPRS communicators, the IP
// module and the 4-output module. They move nothing to or from an image themselves: their
// FillModule and UpdateModule only raise the module's events, and the panel classes fill the
// holders (telephone numbers, SMS destinations, GPRS access data, options) from their own
// images and read them back.
//
// Indexed settings are range-tested: an index outside its array reads 0 or false and a write
// there changes nothing; copies between arrays or lists of other lengths take the common
// part. The GSM passwords are not published: they never travel in a stream, a log or an
// error text.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/module_factory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

enum class TGSM_PhoneLineOptions : uint8_t { po_Landline, po_GSM };
enum class TGSM_FailureOptions_OLA : uint8_t { mfe_Disabled, mfe_AudibleAlarm, mfe_Trouble, mfe_SilentAlarm };
enum class TGSM_FailureOptions_WQ : uint8_t {
  mfm_Disabled, mfm_TroublesOnly, mfm_TroublesOnly_AudibleAlarm, mfm_SilentAlarm
};

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TGSM_PhoneLineOptions, "po_Landline", "po_GSM");
NX_ENUM_NAMES(panel::TGSM_FailureOptions_OLA, "mfe_Disabled", "mfe_AudibleAlarm", "mfe_Trouble", "mfe_SilentAlarm");
NX_ENUM_NAMES(panel::TGSM_FailureOptions_WQ, "mfm_Disabled", "mfm_TroublesOnly", "mfm_TroublesOnly_AudibleAlarm",
              "mfm_SilentAlarm");
}  // namespace netmsg

namespace panel {

// Flag n of Flags; false outside the array.
bool FlagAt(const std::vector<bool>& Flags, int64_t n);
// Stores Value as flag n and marks Object when it differs; nothing outside the array.
void StoreFlagAt(foundation::THalvionObject& Object, std::vector<bool>& Flags, int64_t n, bool Value);

class TYBusModule : public TPanelModule {
  NX_CLASS(TYBusModule, TPanelModule)
 public:
  TYBusModule() = default;

  uint32_t BusIndex() const { return FBusIndex; }
  void SetBusIndex(uint32_t Value) { StoreAndMark(*this, FBusIndex, Value); }

  // Raise OnFillModule / OnUpdateModule when assigned, nothing else.
  void FillModule() override;
  void UpdateModule() override;

  // The class for a family byte (only the low byte of ModuleFamily counts) and, for the GSM
  // family 120, the panel's product id; nil for a family outside the table. The module keeps
  // ModuleIndex as its bus index without a change mark.
  static TModulePtr CreateYBusModule(uint32_t ModuleFamily, uint32_t ModuleIndex, uint8_t Version, uint8_t Revision,
                                     uint32_t PanelID);

 private:
  uint32_t FBusIndex = 0;
};

// The bus classes of the WQ/RT panels carry no settings.
class TWQ_RT_QP_903 : public TYBusModule {
  NX_CLASS(TWQ_RT_QP_903, TYBusModule)
};

class TWQ_RT_PGM4 : public TYBusModule {
  NX_CLASS(TWQ_RT_PGM4, TYBusModule)
};

class TWQ_RT_BDMQ4 : public TYBusModule {
  NX_CLASS(TWQ_RT_BDMQ4, TYBusModule)
 public:
  TWQ_RT_BDMQ4() { UseInternalMapping = false; }
};

class TWQ_RT_GSM_903 : public TYBusModule {
  NX_CLASS(TWQ_RT_GSM_903, TYBusModule)
 public:
  TWQ_RT_GSM_903() { UseInternalMapping = false; }
};

class TWQ_RT_MDX_938 : public TWQ_RT_GSM_903 {
  NX_CLASS(TWQ_RT_MDX_938, TWQ_RT_GSM_903)
};

class TWQ_RT_MDX_896 : public TWQ_RT_MDX_938 {
  NX_CLASS(TWQ_RT_MDX_896, TWQ_RT_MDX_938)
};

// One voice-dialer telephone number with its partition flags (PartitionNo from 1).
class TVD_TelephoneNumber : public foundation::THalvionObject {
  NX_CLASS(TVD_TelephoneNumber, foundation::THalvionObject)
 public:
  TVD_TelephoneNumber();

  bool GetPartitions_Enabled(int64_t PartitionNo) const { return FlagAt(FPartitions_Enabled, PartitionNo - 1); }
  void SetPartitions_Enabled(int64_t PartitionNo, bool Value) {
    StoreFlagAt(*this, FPartitions_Enabled, PartitionNo - 1, Value);
  }
  const std::string& PhoneNumber() const { return FPhoneNumber; }
  void SetPhoneNumber(const std::string& Value) { StoreAndMark(*this, FPhoneNumber, Value); }
  // Read and written straight to the field; the array keeps its 8 entries.
  int32_t NbrPartitions = 8;

  // From another telephone number: NbrPartitions, the flags 1 to NbrPartitions that both
  // arrays have, the number. No change mark.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::vector<bool> FPartitions_Enabled;
  std::string FPhoneNumber;
};

class TPhoneNumberList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TPhoneNumberList, foundation::THalvionObjectList, TVD_TelephoneNumber)
 public:
  // Fresh items of the source's telephone-number classes (any other class is not made);
  // from a list of this class each then takes the source item at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each item over the common part takes the source's telephone number at its index.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// A voice dialer: 8 telephone numbers and 8 feature flags (FeatureNo from 0).
class TBDMQ4 : public TYBusModule {
  NX_CLASS(TBDMQ4, TYBusModule)
 public:
  TBDMQ4();
  ~TBDMQ4() override;

  uint32_t PhoneNumberMax() const { return FPhoneNumberMax; }
  uint32_t NbrFeatures() const { return FNbrFeatures; }
  TPhoneNumberList& PhoneNumberList() const { return *FPhoneNumberList; }
  bool GetFeaturePGM(int64_t FeatureNo) const { return FlagAt(FFeaturePGM, FeatureNo); }
  void SetFeaturePGM(int64_t FeatureNo, bool Value) { StoreFlagAt(*this, FFeaturePGM, FeatureNo, Value); }
  uint8_t Message_Delay() const { return FMessage_Delay; }
  void SetMessage_Delay(uint8_t Value) { StoreAndMark(*this, FMessage_Delay, Value); }
  uint8_t Message_Repeat() const { return FMessage_Repeat; }
  void SetMessage_Repeat(uint8_t Value) { StoreAndMark(*this, FMessage_Repeat, Value); }
  bool ArmDisarm() const { return FArmDisarm; }
  void SetArmDisarm(bool Value) { StoreAndMark(*this, FArmDisarm, Value); }
  bool VoiceReporting() const { return FVoiceReporting; }
  void SetVoiceReporting(bool Value) { StoreAndMark(*this, FVoiceReporting, Value); }
  bool ReportACBatteryTrouble() const { return fReportACBatteryTrouble; }
  void SetReportACBatteryTrouble(bool Value) { StoreAndMark(*this, fReportACBatteryTrouble, Value); }
  bool InhibitDisarmingOnVoiceModule() const { return fInhibitDisarmingOnVoiceModule; }
  void SetInhibitDisarmingOnVoiceModule(bool Value) { StoreAndMark(*this, fInhibitDisarmingOnVoiceModule, Value); }

  // The module part, then from another voice dialer its counts, numbers, the feature flags
  // both arrays have and its options. No change mark.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // PhoneNumberMax numbers and NbrFeatures flags, all false.
  void InitDialerCounts(uint32_t PhoneNumbers, uint32_t Features);

 private:
  uint32_t FPhoneNumberMax = 0;
  uint32_t FNbrFeatures = 0;
  std::unique_ptr<TPhoneNumberList> FPhoneNumberList;
  std::vector<bool> FFeaturePGM;
  uint8_t FMessage_Delay = 0;
  uint8_t FMessage_Repeat = 0;
  bool FArmDisarm = false;
  bool FVoiceReporting = false;
  bool fReportACBatteryTrouble = false;
  bool fInhibitDisarmingOnVoiceModule = false;
};

// The voice dialer of the Y43 panels: 5 telephone numbers, no feature flags.
class TY43_BDMQ4 : public TBDMQ4 {
  NX_CLASS(TY43_BDMQ4, TBDMQ4)
 public:
  TY43_BDMQ4();

  uint8_t Max_Dialing_Attempts() const { return FMax_Dialing_Attempts; }
  void SetMax_Dialing_Attempts(uint8_t Value) { StoreAndMark(*this, FMax_Dialing_Attempts, Value); }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint8_t FMax_Dialing_Attempts = 0;
};

// One SMS destination: its partitions (PartitionNo from 1) and report flags.
class TSMSProgrammingItem : public foundation::THalvionObject {
  NX_CLASS(TSMSProgrammingItem, foundation::THalvionObject)
 public:
  // The destinations of the GSM modules are of the _OLA and _WQ classes.
  TSMSProgrammingItem() : TSMSProgrammingItem(0) {}

  uint32_t NbrPartitions() const { return static_cast<uint32_t>(FNbrPartitions); }
  bool GetPartitions_Enabled(int64_t PartitionNo) const { return FlagAt(FPartitions_Enabled, PartitionNo - 1); }
  void SetPartitions_Enabled(int64_t PartitionNo, bool Value) {
    StoreFlagAt(*this, FPartitions_Enabled, PartitionNo - 1, Value);
  }
  const std::string& PhoneNumber() const { return FPhoneNumber; }
  void SetPhoneNumber(const std::string& Value) { StoreAndMark(*this, FPhoneNumber, Value); }
  bool Alarms() const { return FAlarms; }
  void SetAlarms(bool Value) { StoreAndMark(*this, FAlarms, Value); }
  bool ArmDisarm() const { return FArmDisarm; }
  void SetArmDisarm(bool Value) { StoreAndMark(*this, FArmDisarm, Value); }
  bool Troubles() const { return FTroubles; }
  void SetTroubles(bool Value) { StoreAndMark(*this, FTroubles, Value); }
  bool TroublesRestore() const { return FTroublesRestore; }
  void SetTroublesRestore(bool Value) { StoreAndMark(*this, FTroublesRestore, Value); }

  // From another destination: NbrPartitions, the flags 1 to NbrPartitions that both arrays
  // have, the number and the report flags. No change mark.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  explicit TSMSProgrammingItem(int32_t Partitions);

 private:
  int32_t FNbrPartitions = 0;
  std::vector<bool> FPartitions_Enabled;
  std::string FPhoneNumber;
  bool FAlarms = false;
  bool FArmDisarm = false;
  bool FTroubles = true;
  bool FTroublesRestore = true;
};

class TSMSProgrammingItem_OLA : public TSMSProgrammingItem {
  NX_CLASS(TSMSProgrammingItem_OLA, TSMSProgrammingItem)
 public:
  TSMSProgrammingItem_OLA() : TSMSProgrammingItem(8) {}
};

class TSMSProgrammingItem_WQ : public TSMSProgrammingItem {
  NX_CLASS(TSMSProgrammingItem_WQ, TSMSProgrammingItem)
 public:
  TSMSProgrammingItem_WQ() : TSMSProgrammingItem(2) {}
};

class TSMSProgrammingList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TSMSProgrammingList, foundation::THalvionObjectList, TSMSProgrammingItem)
 public:
  // As TPhoneNumberList's.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// A GSM/GPRS communicator holder. The text settings compare trimmed of blanks and control
// characters and store the text given.
class TGSM_903 : public TYBusModule {
  NX_CLASS(TGSM_903, TYBusModule)
 public:
  TGSM_903() : TGSM_903(0, nullptr) {}
  ~TGSM_903() override;

  uint32_t NbrSMSPRogramming() const { return FNbrSMSProgramming; }
  TSMSProgrammingList& SMSProgrammingList() const { return *FSMSProgrammingList; }
  TGSM_PhoneLineOptions PhoneLineOption_Primary() const { return FPhoneLineOption_Primary; }
  void SetPhoneLineOption_Primary(TGSM_PhoneLineOptions Value) { StoreAndMark(*this, FPhoneLineOption_Primary, Value); }
  TGSM_PhoneLineOptions PhoneLineOption_Backup() const { return FPhoneLineOption_Backup; }
  void SetPhoneLineOption_Backup(TGSM_PhoneLineOptions Value) { StoreAndMark(*this, FPhoneLineOption_Backup, Value); }
  TGSM_PhoneLineOptions PhoneLineOption_BDMQ4() const { return FPhoneLineOption_BDMQ4; }
  void SetPhoneLineOption_BDMQ4(TGSM_PhoneLineOptions Value) { StoreAndMark(*this, FPhoneLineOption_BDMQ4, Value); }
  uint8_t FailTimer() const { return FFailTimer; }
  void SetFailTimer(uint8_t Value) { StoreAndMark(*this, FFailTimer, Value); }
  // An index into LanguageList.
  uint8_t Language() const { return FLanguage; }
  void SetLanguage(uint8_t Value) { StoreAndMark(*this, FLanguage, Value); }
  const std::string& SiteName() const { return FSiteName; }
  void SetSiteName(const std::string& Value) { StoreText(FSiteName, Value, false); }
  const std::string& AccessPointName() const { return FAccessPointName; }
  void SetAccessPointName(const std::string& Value) { StoreText(FAccessPointName, Value); }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value) { StoreText(FUserName, Value); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value) { StoreText(FPassword, Value); }
  uint32_t IPPort() const { return FIPPort; }
  void SetIPPort(uint32_t Value) { StoreAndMark(*this, FIPPort, Value); }
  // "00 - English" to "30 - Macedonian", in the current language.
  const std::vector<std::string>& LanguageList() const { return FLanguageList; }
  bool GSMRFJammingSupervision() const { return FGSMRFJammingSupervision; }
  void SetGSMRFJammingSupervision(bool Value) { StoreAndMark(*this, FGSMRFJammingSupervision, Value); }
  bool GSMModuleTamper() const { return FGSMModuleTamper; }
  void SetGSMModuleTamper(bool Value) { StoreAndMark(*this, FGSMModuleTamper, Value); }

  // The module part, then from another GSM module its settings, destinations and language
  // list. No change mark.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // Destinations made with MakeItem, Count of them.
  TGSM_903(uint32_t Count, std::unique_ptr<TSMSProgrammingItem> (*MakeItem)());
  // The trimmed-text setter rule; a short text (Short) holds at most 255 characters.
  void StoreText(std::string& Field, const std::string& Value, bool Short = true);

 private:
  uint32_t FNbrSMSProgramming = 0;
  std::unique_ptr<TSMSProgrammingList> FSMSProgrammingList;
  TGSM_PhoneLineOptions FPhoneLineOption_Primary = TGSM_PhoneLineOptions::po_Landline;
  TGSM_PhoneLineOptions FPhoneLineOption_Backup = TGSM_PhoneLineOptions::po_Landline;
  TGSM_PhoneLineOptions FPhoneLineOption_BDMQ4 = TGSM_PhoneLineOptions::po_Landline;
  uint8_t FFailTimer = 0;
  uint8_t FLanguage = 0;
  std::string FSiteName;
  std::string FAccessPointName;
  std::string FUserName;
  std::string FPassword;
  uint32_t FIPPort = 0;
  std::vector<std::string> FLanguageList;
  bool FGSMRFJammingSupervision = false;
  bool FGSMModuleTamper = false;
};

// The GSM module of the OLA panels: 16 destinations of 8 partitions.
class TGSM_903_OLA : public TGSM_903 {
  NX_CLASS(TGSM_903_OLA, TGSM_903)
 public:
  TGSM_903_OLA();

  TGSM_FailureOptions_OLA MonitoringFailure() const { return FMonitoringFailure; }
  void SetMonitoringFailure(TGSM_FailureOptions_OLA Value) { StoreAndMark(*this, FMonitoringFailure, Value); }
  const std::string& IPInstallerPassword() const { return FIPInstallerPassword; }
  void SetIPInstallerPassword(const std::string& Value) { StoreText(FIPInstallerPassword, Value); }
  const std::string& IPEndUserPassword() const { return FIPEndUserPassword; }
  void SetIPEndUserPassword(const std::string& Value) { StoreText(FIPEndUserPassword, Value); }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TGSM_FailureOptions_OLA FMonitoringFailure = TGSM_FailureOptions_OLA::mfe_Disabled;
  std::string FIPInstallerPassword;
  std::string FIPEndUserPassword;
};

// The GSM module the WQ/RT panels own: 8 destinations of 2 partitions.
class TGSM_903_WQ : public TGSM_903 {
  NX_CLASS(TGSM_903_WQ, TGSM_903)
 public:
  TGSM_903_WQ();

  bool RFInterference() const { return FRFInterference; }
  void SetRFInterference(bool Value) { StoreAndMark(*this, FRFInterference, Value); }
  TGSM_FailureOptions_WQ MonitoringFailure() const { return FMonitoringFailure; }
  void SetMonitoringFailure(TGSM_FailureOptions_WQ Value) { StoreAndMark(*this, FMonitoringFailure, Value); }
  uint8_t MinuteRemainingSIM() const { return FMinuteRemainingSIM; }
  void SetMinuteRemainingSIM(uint8_t Value) { StoreAndMark(*this, FMinuteRemainingSIM, Value); }
  const std::string& InstallerPassword() const { return FInstallerPassword; }
  void SetInstallerPassword(const std::string& Value) { StoreText(FInstallerPassword, Value); }
  const std::string& EndUserPassword() const { return FEndUserPassword; }
  void SetEndUserPassword(const std::string& Value) { StoreText(FEndUserPassword, Value); }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FRFInterference = false;
  TGSM_FailureOptions_WQ FMonitoringFailure = TGSM_FailureOptions_WQ::mfm_Disabled;
  uint8_t FMinuteRemainingSIM = 0;
  std::string FInstallerPassword;
  std::string FEndUserPassword;
};

}  // namespace panel
