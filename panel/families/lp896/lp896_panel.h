// TLP896Panel: the GPRS/Ethernet communicator (product 41845) as a panel. Its whole
// programming is one 8192-byte EEPROM image, kept in the panel's EEPROM manager (file and
// device image) and stored in the record store as record type 4608, record 0, group 0.
// Every value is reached through a named row of the communicator's map table.
//
// Model objects: the installer (its code is the communicator's end-user password), the
// panel setting (panel ID and PC password), the communicator settings, two IP receivers,
// two module information entries and the raw mapping view of the window [32]..[1219].
// Readers fill an object from the current image (the one the EEPROM manager has selected);
// writers set the panel's own object first, then its bytes in the image; the setters of
// whole objects end by storing the file image as record 4608 and raising
// OnUpdateFileEepromProgramming.
//
// Caller-owned objects. FillPanelObject and FillPanelObjectList fill an object or list that
// the caller owns, from the file or the device image, with the same readers: for a list the
// panel's list field points at the caller's list for the length of one fill, and a guard
// puts back the field, the EEPROM manager's file type, the record data type and the
// re-entry flag on every exit, also when the fill raises.
//
// The installer code, panel ID, PC password, GPRS, APN and receiver passwords, PIN and PUK
// are never logged nor put into an exception text. Main thread only, no locks.
#pragma once

#include "panel/families/lp896/lp896_objects.h"
#include "panel/panel_base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TLP896PanelSetting;
class TLP896SIMCard;
class TLP896ReportingSequence;
class TLP896SMSPhone;
class TLP896ReportableCode;
class TPanel_IPReceiver;
class TPanel_IPReceiverList;

// The window of the raw mapping view: 1188 image addresses from 32.
inline constexpr int32_t kLP896MappingCount = 1188;

// The single settings of TLP896PanelSetting written by a writer of the same name: words
// stored low byte first, bytes, bits of a shared byte (the other bits kept) and dotted
// addresses written one byte at a time.
#define HRVS_LP896_WORD_SETTINGS(X)                                              \
  X(HLCPollingTime, "Map_LP896_HLC_Polling_Time")                                \
  X(SoftwarePort, "Map_LP896_Ethernet_Software_Port")                            \
  X(HTTPPort, "Map_LP896_HTTP_Port")                                             \
  X(HTTPSPort, "Map_LP896_HTTPS_Port")                                           \
  X(GPRSModuleResetCIDCode, "Map_LP896_GPRS_Module_Reset_CID_Code")              \
  X(DialerDialToneFrequency1, "Map_LP896_Dialer_Dial_Tone_Frequency_1")          \
  X(DialerDialToneFrequency2, "Map_LP896_Dialer_Dial_Tone_Frequency_2")          \
  X(DialerHandshakeOffHookDuration, "Map_LP896_Dialer_Handshake_Off_Hook_Duration") \
  X(DialerHandshakeTone1Frequency, "Map_LP896_Dialer_Handshake_Tone_1_Frequency") \
  X(DialerHandshakeTone1Duration, "Map_LP896_Dialer_Handshake_Tone_1_Duration")  \
  X(DialerHandshakePauseDuration, "Map_LP896_Dialer_Handshake_Pause_Duration")   \
  X(DialerHandshakeTone2Frequency, "Map_LP896_Dialer_Handshake_Tone_2_Frequency") \
  X(DialerHandshakeTone2Duration, "Map_LP896_Dialer_Handshake_Tone_2_Duration")  \
  X(DialerKissoffToneFrequency, "Map_LP896_Dialer_Kissoff_Tone_Frequency")       \
  X(DialerKissoffToneDuration, "Map_LP896_Dialer_Kissoff_Tone_Duration")

#define HRVS_LP896_BYTE_SETTINGS(X)                                                       \
  X(IPAndGPRSModuleNetworkFailureTime, "Map_LP896_IP_GPRS_Module_Failure_Time")           \
  X(SMSLanguage, "Map_LP896_SMS_Language")                                                \
  X(LocalEventsSequenceToUseWhenReporting, "Map_LP896_LocalEventsSequenceToUseWhenReporting")

#define HRVS_LP896_BIT_SETTINGS(X)                                                  \
  X(DHCPEnabled, "Map_LP896_Ethernet_Options", 0)                                   \
  X(HTTPSEnabled, "Map_LP896_Ethernet_Options", 1)                                  \
  X(OtherLanguageEnabled, "Map_LP896_Ethernet_Options", 7)                          \
  X(LandlineMonitoringEnable, "Map_LP896_LandlineMonitoringEnable", 0)              \
  X(TroubleReportingEnable, "Map_LP896_Receiver_TroubleReportingEnabled", 0)        \
  X(DialerSensitivityAttenuation, "Map_LP896_DialerSensitivityAttenuation", 0)      \
  X(RT6_RT3_Enabled, "Map_LP896_RT6_RT3_Options", 0)                                \
  X(RT6_Enabled, "Map_LP896_RT6_RT3_Options", 1)                                    \
  X(RT3_Enabled, "Map_LP896_RT6_RT3_Options", 2)                                    \
  X(RT6_RT3_ReportPanelTestEnabled, "Map_LP896_RT6_RT3_Options", 3)

#define HRVS_LP896_ADDRESS_SETTINGS(X)                        \
  X(IPAddress, "Map_LP896_Ethernet_Static_IP_Address")        \
  X(SubnetMask, "Map_LP896_Ethernet_Static_Subnet_Mask")      \
  X(Gateway, "Map_LP896_Ethernet_Static_Gateway")             \
  X(DNSAddress, "Map_LP896_Ethernet_Static_DNS_Address")      \
  X(GPRSDNSAddress, "Map_LP896_GPRS_DNS_Address")

// The byte settings of a reporting sequence, written by SetSequence<Name>.
#define HRVS_LP896_SEQUENCE_BYTES(X)                                                          \
  X(ChannelType, "Map_LP896_Reporting_Sequence_Channel_Type_1")                               \
  X(SerialPrimary, "Map_LP896_Reporting_Sequence_Serial_Primary_1")                           \
  X(PrimaryNumberOfAttempts, "Map_LP896_Reporting_Sequence_Primary_Number_Of_Attempts_1")     \
  X(SerialBackup1, "Map_LP896_Reporting_Sequence_Serial_Backup_1")                            \
  X(Backup1NumberOfAttempts, "Map_LP896_Reporting_Sequence_Backup_1_Number_Of_Attempts_1")    \
  X(SerialBackup2, "Map_LP896_Reporting_Sequence_Serial_Backup_2_1")                          \
  X(Backup2NumberOfAttempts, "Map_LP896_Reporting_Sequence_Backup_2_Number_Of_Attempts_1")

// Enters TLP896Panel (and its model objects) in the class registry, so that the panel
// factory makes it for product 41845.
void RegisterLP896Panel();

// The record data type a fill from an image of that file type addresses: eeDevice gives
// dtDevice, the others dtFile.
TDataType FileTypeToDataType(TEEpromFileType FileType);

class TLP896Panel : public THalvion_Panel {
  NX_CLASS(TLP896Panel, THalvion_Panel)

 public:
  // Use CreatePanelObject or the factory: the constructor alone does not make the model.
  TLP896Panel();
  ~TLP896Panel() override;

  bool DefaultLoaded() const { return FDefaultLoaded; }
  // False makes the next FillThePanel load the images from the record store again.
  void SetDefaultLoaded(bool Value) { FDefaultLoaded = Value; }
  bool FileOnly() const { return FFileOnly; }
  // Set before FillThePanel to keep that fill from loading the device image.
  void SetFileOnly(bool Value) { FFileOnly = Value; }
  TDataType DSMDataType() const { return FDSMDataType; }

  // During a fill of a caller's list these answer the caller's list.
  TLP896MappingList* Mapping() const { return FMappingList; }
  TPanel_IPReceiverList* IPReceiverList() const { return FIPReceiverList; }
  TLP896PanelSetting* PanelSettings() const { return FPanelSettings.get(); }
  TLP896ModuleInfoList* ModuleInfoList() const { return FModuleInfoList.get(); }
  TPanelSetting* GetPanelSetting() const override { return FPanelSetting.get(); }

  // ---- The image as a record.
  // One group of the record store, with the family's lengths (8192 for record type 4608, 0
  // for any other below 65536): a DALength above it gives false. IsDefaultValue reads the
  // default image (storing DefaultByteValue there first when it is not 0); otherwise the
  // store's InternalDataType, then, for a missing group and DefaultByteValue 0, the default
  // image, whose bytes go back as dtFileAndDevice. True when DA holds a byte.
  bool RetrieveRecordLP896Ex(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                             TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue);
  bool RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDynArray& DA,
                      bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue) override;
  // The first call loads the images from the record store (the device image too, unless
  // FileOnly, or from the defaults when the record came from there); every call refills the
  // mapping view, the receivers, the settings and the module information.
  void FillThePanel() override;
  // The file image again from the record store; nothing refilled.
  void ReloadEEpromFile() override;
  // The file image as record 4608 (dtFile), then OnUpdateFileEepromProgramming; nothing for
  // an image of size 0.
  void StoreFileImage();
  virtual void DoUpdateFileEepromProgramming();
  void FillGroupAddressList() override;
  virtual void FillModuleInfoList();
  // The five status addresses of PanelSettings from the current image.
  void FillCommunicationModuleSatus();

  // ---- Settings (readers take the object to fill; nothing for null).
  void FillSystemGroup() override;
  void FillInstallerCode(TPanelInstaller* Installer);
  void FillPanelIDAndPCPassword(TPanelSetting* Setting);
  void FillLP896PanelSettings(TLP896PanelSetting* Settings);

  void SetInstallerCode(const std::string& Code) override;
  void SetPanelInstaller(TPanelInstaller* Value) override;
  void SetPanelID(const std::string& Value) override;
  void SetPCPassword(const std::string& Value) override;
  void SetPanelSetting(TPanelSetting* Value) override;
  // Every writable setting of Value through its writer, over the list positions both the
  // panel's lists and Value's have, then StoreFileImage. Nothing for null.
  void SetPanelSettings(const TLP896PanelSetting* Value);

#define HRVS_LP896_WORD_WRITER_(Name, Key) void Set##Name(uint16_t Value);
#define HRVS_LP896_BYTE_WRITER_(Name, Key) void Set##Name(uint8_t Value);
#define HRVS_LP896_BIT_WRITER_(Name, Key, Bit) void Set##Name(bool Value);
#define HRVS_LP896_ADDRESS_WRITER_(Name, Key) void Set##Name##Byte(int Index, uint8_t Value);
#define HRVS_LP896_SEQUENCE_WRITER_(Name, Key) void SetSequence##Name(TLP896ReportingSequence* Sequence, uint8_t Value);
  HRVS_LP896_WORD_SETTINGS(HRVS_LP896_WORD_WRITER_)
  HRVS_LP896_BYTE_SETTINGS(HRVS_LP896_BYTE_WRITER_)
  HRVS_LP896_BIT_SETTINGS(HRVS_LP896_BIT_WRITER_)
  HRVS_LP896_ADDRESS_SETTINGS(HRVS_LP896_ADDRESS_WRITER_)
  HRVS_LP896_SEQUENCE_BYTES(HRVS_LP896_SEQUENCE_WRITER_)
#undef HRVS_LP896_WORD_WRITER_
#undef HRVS_LP896_BYTE_WRITER_
#undef HRVS_LP896_BIT_WRITER_
#undef HRVS_LP896_ADDRESS_WRITER_
#undef HRVS_LP896_SEQUENCE_WRITER_
  // Stored high byte first, as the communicator's tools send it.
  void SetGPRSSoftwarePort(uint16_t Value);
  // Stored low byte first, like the image's other numbers.
  void SetSerialComBaudRateBetweenLP896andPC(uint32_t Value);
  void SetGPRSModulePassword(const std::string& Value);
  void SetPrePaidNotificationSMSPhoneTrigger1(const std::string& Value);
  void SetPrePaidNotificationSMSPhoneTrigger2(const std::string& Value);
  void SetLocalEventAccountNumber(const std::string& Value);
  void SetSIMCardAPNSiteName(TLP896SIMCard* Card, const std::string& Value);
  void SetSIMCardAPNUserName(TLP896SIMCard* Card, const std::string& Value);
  void SetSIMCardAPNPassword(TLP896SIMCard* Card, const std::string& Value);
  void SetSIMCardPINLock(TLP896SIMCard* Card, const std::string& Value);
  void SetSIMCardPUKLock(TLP896SIMCard* Card, const std::string& Value);
  void SetSIMCardBandwithSaverEnabled(TLP896SIMCard* Card, bool Value);
  void SetSequenceTelephoneNumber(TLP896ReportingSequence* Sequence, const std::string& Value);
  void SetSMSPhoneNumber(TLP896SMSPhone* Phone, const std::string& Value);
  void SetSMSPhoneEventCallDirection(TLP896SMSPhone* Phone, uint8_t Value);
  // Writes 255 at the phone's number.
  void SetSMSPhoneAreaAssignment(TLP896SMSPhone* Phone);
  void SetReportableCodeEnabled(TLP896ReportableCode* Code, bool Value);

  // ---- IP receivers (writers: receiver number N from 1; nothing for 0 or past the list).
  // Each changed communicator receiver of Value, over the positions both lists have, is
  // written and then assigned to the panel's receiver there; then StoreFileImage unless
  // Value's ChangedStatusOnly. Nothing for null.
  virtual void SetIPReceiverList(TPanel_IPReceiverList* Value);
  virtual void WriteIPReceiver(TPanel_IPReceiver* Receiver);
  virtual void FillIPReceiverList();
  virtual void SetReceiverDomainNameWan1(int32_t N, const std::string& Value);
  virtual void FillReceiverDomainNamesWan1();
  virtual void SetReceiverAddressWan1Byte(int32_t N, int Index, uint8_t Value);
  virtual void FillReceiverAddressesWan1();
  virtual void SetReceiverPortWan1(int32_t N, uint32_t Value);
  virtual void FillReceiverPortsWan1();
  virtual void SetReceiverDomainNameWan2(int32_t N, const std::string& Value);
  virtual void FillReceiverDomainNamesWan2();
  virtual void SetReceiverAddressWan2Byte(int32_t N, int Index, uint8_t Value);
  virtual void FillReceiverAddressesWan2();
  virtual void SetReceiverPortWan2(int32_t N, uint32_t Value);
  virtual void FillReceiverPortsWan2();
  virtual void SetReceiverPassword(int32_t N, const std::string& Value);
  virtual void FillReceiverPasswords();
  virtual void SetReceiverProfile(int32_t N, uint8_t Value);
  virtual void FillReceiverProfiles();
  virtual void SetReceiverAccountNumber(int32_t N, const std::string& Value);
  virtual void FillReceiverAccountNumbers();
  virtual void SetReceiverIPReportingEnabled(int32_t N, bool Value);
  virtual void FillReceiverIPReportingEnabled();
  virtual void SetReceiverGPRSReportingEnabled(int32_t N, bool Value);
  virtual void FillReceiverGPRSReportingEnabled();
  void SetReceiverUseDomainNameWan1(int32_t N, bool Value);
  void FillReceiverUseDomainNameWan1();
  void SetReceiverUseDomainNameWan2(int32_t N, bool Value);
  void FillReceiverUseDomainNameWan2();
  void SetReceiverReplaceAccountNumber(int32_t N, bool Value);
  void FillReceiverReplaceAccountNumber();

  // ---- The raw mapping view and the fills of caller-owned objects.
  // Entry p: label "[" 32 + p "]", empty description, the image byte at 32 + p (0 for an
  // entry past the window).
  virtual void FillMappingList();
  // A list as long as Mapping: its entries into the panel's and their values into the
  // window of the current image (not stored as a record, nothing reported). Another length
  // is ignored.
  void SetMappingList(const TLP896MappingList* Value);
  // Fills a caller's TPanelInstaller, TPanelSetting or TLP896PanelSetting from the image
  // DataType selects; other classes and re-entrant calls are left alone. InitializeObject
  // has no effect.
  void FillPanelObject(foundation::THalvionObject* ExternalObject, TEEpromFileType DataType, bool InitializeObject);
  // Fills a caller's TLP896MappingList or TPanel_IPReceiverList (first a copy of the
  // panel's list with InitializeObject) from the image DataType selects; the panel's own
  // list is left alone, and so is the list itself when it is the panel's. Another class
  // raises EPanelError "Error in TLP896Panel.FillPanelObjectList : ExternalList not
  // recognized !".
  void FillPanelObjectList(foundation::THalvionObjectList* ExternalList, TEEpromFileType DataType,
                           bool InitializeObject);

 protected:
  void CreateModelObjects() override;
  // Identity, the 8192-byte image and the transfer groups, once the model exists.
  void AfterCreateModelObjects() override;
  void FreeModelObjects() override {}

 private:
  // The field named Key, item Index (from 1), of the current image: its byte count of bytes,
  // masked; zeros for a field the current image cannot give.
  TValuesArray ReadMap(const char* Key, int32_t Index);
  void WriteMap(const char* Key, const TValuesArray& Bytes, int32_t Index);
  void WriteBit(const char* Key, int32_t Index, int Bit, bool Value);
  void WriteAddressByte(const char* Key, int Index, uint8_t Value);
  // The receiver at position N - 1, or null for 0 or a number past the list.
  TPanel_IPReceiver* Receiver(int32_t N) const;
  void WriteReceiverAddressByte(const char* Key, int32_t N, int Index, uint8_t Value, bool Wan1);
  void WriteReceiverPort(const char* Key, int32_t N, uint32_t Value);
  void FillReceiverDomainNames(const char* Key, bool Wan1);
  void FillReceiverAddresses(const char* Key, bool Wan1);
  void FillReceiverPorts(const char* Key, bool Wan1);
  void FillReceiverOptionBits(const char* Key, void (TPanel_IPReceiver::*Setter)(const bool&));
  void FillReceiverEnabledBits(const char* Key, bool IP);

  bool FDefaultLoaded = false;
  bool FFileOnly = false;
  TDataType FDSMDataType = TDataType::dtFile;
  // The panel's own lists; the fields name them except during a fill of a caller's list.
  std::unique_ptr<TLP896MappingList> FOwnMappingList;
  TLP896MappingList* FMappingList = nullptr;
  std::unique_ptr<TPanel_IPReceiverList> FOwnIPReceiverList;
  TPanel_IPReceiverList* FIPReceiverList = nullptr;
  std::unique_ptr<TPanelSetting> FPanelSetting;
  std::unique_ptr<TLP896PanelSetting> FPanelSettings;
  std::unique_ptr<TLP896ModuleInfoList> FModuleInfoList;

  friend class TLP896FillGuard;
};

}  // namespace panel
