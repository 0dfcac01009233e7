// The programming of the LP896 IP/GPRS communicator: network addresses, ports and web
// settings, landline dialer tones, local event reporting, pre-paid SIM notifications, GPRS
// module settings, the status addresses it reports, the SMS language, the RT6/RT3 panel
// options and four owned lists (SIM cards, reporting sequences, SMS phones, reportable codes).
//
// Each of the ten dotted addresses is held as text and as four bytes (indexes 1 to 4): the
// text setter sets the bytes, the byte setters leave the text. Assign rebuilds each text from
// the source's bytes ("192.168.001.010"). The lists are not streamed; the count setters append
// that many items (the panel sizes the lists once) and mark nothing.
//
// IPPassword and GPRSModulePassword are published: object streams of the communicator carry
// them (files holding such streams are written mode 0600). They are never logged nor put
// into an exception text.
#pragma once

#include "panel/options/lp896_items.h"
#include "panel/options/option_group.h"

#include <cstdint>
#include <string>
#include <vector>

namespace panel {

// The ten dotted addresses, in stream order.
#define HRVS_LP896_ADDRESSES(Y) \
  Y(IPAddress)                  \
  Y(SubnetMask)                 \
  Y(Gateway)                    \
  Y(DNSAddress)                 \
  Y(GPRSDNSAddress)             \
  Y(GPRSIPAddressStatus)        \
  Y(EthernetIPAddressStatus)    \
  Y(EthernetSubnetMaskStatus)   \
  Y(EthernetGatewayStatus)      \
  Y(EthernetDNSAddressStatus)

#define HRVS_LP896_PANEL_SETTING(X)                                                 \
  X(std::string, IPPassword, {}, published, plain)                                  \
  X(uint16_t, HLCPollingTime, 0, published, plain)                                  \
  X(bool, DHCPEnabled, false, published, plain)                                     \
  X(std::string, IPAddress, "000.000.000.000", published, own)                      \
  X(std::string, SubnetMask, "000.000.000.000", published, own)                     \
  X(std::string, Gateway, "000.000.000.000", published, own)                        \
  X(std::string, DNSAddress, "000.000.000.000", published, own)                     \
  X(uint16_t, SoftwarePort, 0, published, plain)                                    \
  X(uint16_t, HTTPPort, 0, published, plain)                                        \
  X(bool, HTTPSEnabled, false, published, plain)                                    \
  X(bool, OtherLanguageEnabled, false, published, plain)                            \
  X(std::u16string, IPWebPageLanguage, {}, published, own)                          \
  X(uint16_t, HTTPSPort, 0, published, plain)                                       \
  X(uint8_t, IPAndGPRSModuleNetworkFailureTime, 0, published, plain)                \
  X(uint32_t, SerialComBaudRateBetweenLP896andPC, 0, published, plain)              \
  X(bool, LandlineMonitoringEnable, false, published, plain)                        \
  X(bool, TroubleReportingEnable, false, published, plain)                          \
  X(std::string, LocalEventAccountNumber, {}, published, plain)                     \
  X(uint8_t, LocalEventsSequenceToUseWhenReporting, 0, published, plain)            \
  X(uint16_t, DialerDialToneFrequency1, 0, published, plain)                        \
  X(uint16_t, DialerDialToneFrequency2, 0, published, plain)                        \
  X(uint16_t, DialerHandshakeOffHookDuration, 0, published, plain)                  \
  X(uint16_t, DialerHandshakeTone1Frequency, 0, published, plain)                   \
  X(uint16_t, DialerHandshakeTone1Duration, 0, published, plain)                    \
  X(uint16_t, DialerHandshakePauseDuration, 0, published, plain)                    \
  X(uint16_t, DialerHandshakeTone2Frequency, 0, published, plain)                   \
  X(uint16_t, DialerHandshakeTone2Duration, 0, published, plain)                    \
  X(uint16_t, DialerKissoffToneFrequency, 0, published, plain)                      \
  X(uint16_t, DialerKissoffToneDuration, 0, published, plain)                       \
  X(bool, DialerSensitivityAttenuation, false, published, plain)                    \
  X(std::string, PrePaidNotificationSMSPhoneTrigger1, {}, published, plain)         \
  X(std::string, PrePaidNotificationSMSPhoneTrigger2, {}, published, plain)         \
  X(std::string, GPRSModulePassword, {}, published, plain)                          \
  X(uint16_t, GPRSSoftwarePort, 0, published, plain)                                \
  X(uint16_t, GPRSModuleResetCIDCode, 0, published, plain)                          \
  X(std::string, GPRSDNSAddress, "000.000.000.000", published, own)                 \
  X(std::string, GPRSIPAddressStatus, "000.000.000.000", published, own)            \
  X(std::string, EthernetIPAddressStatus, "000.000.000.000", published, own)        \
  X(std::string, EthernetSubnetMaskStatus, "000.000.000.000", published, own)       \
  X(std::string, EthernetGatewayStatus, "000.000.000.000", published, own)          \
  X(std::string, EthernetDNSAddressStatus, "000.000.000.000", published, own)       \
  X(uint8_t, SMSLanguage, 0, published, plain)                                      \
  X(bool, RT6_RT3_Enabled, false, published, plain)                                 \
  X(bool, RT6_Enabled, false, published, plain)                                     \
  X(bool, RT3_Enabled, false, published, plain)                                     \
  X(bool, RT6_RT3_ReportPanelTestEnabled, false, published, plain)                  \
  X(uint32_t, NbrSIMCards, 0, public, own)                                          \
  X(uint32_t, NbrReportingSequences, 0, public, own)                                \
  X(uint32_t, NbrSMSPhone, 0, public, own)                                          \
  X(uint32_t, NbrReportableCodes, 0, public, own)

#define HRVS_LP896_ADDRESS_ACCESS_(N)              \
  void Set##N(const std::string& Value);           \
  uint8_t Get##N##Values(int Index) const;         \
  void Set##N##Values(int Index, uint8_t Value);
#define HRVS_LP896_ADDRESS_BYTES_(N) uint8_t F##N##Bytes[4] = {0, 0, 0, 0};

// The SMS languages of the panels' GSM communicators: "00 - English" to "30 - Macedonian",
// in the program's language.
std::vector<std::string> SMSLanguageNames();

// IsDifferent leaves out IPWebPageLanguage, the counts other than NbrSIMCards, the Ethernet
// status addresses and the address bytes.
class TLP896PanelSetting : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TLP896PanelSetting, foundation::THalvionObject, HRVS_LP896_PANEL_SETTING)
 public:
  TLP896PanelSetting();
  explicit TLP896PanelSetting(foundation::IHvxIntfBase* OwnerObject);

  HRVS_LP896_ADDRESSES(HRVS_LP896_ADDRESS_ACCESS_)
  // Stores a different value without marking the object changed.
  void SetIPWebPageLanguage(const std::u16string& Value) { FIPWebPageLanguage = Value; }
  // A different count is stored and that many new items are appended to the list.
  void SetNbrSIMCards(const uint32_t& Value);
  void SetNbrReportingSequences(const uint32_t& Value);
  void SetNbrSMSPhone(const uint32_t& Value);
  void SetNbrReportableCodes(const uint32_t& Value);

  TLP896SIMCardList* SIMCardList() { return &FSIMCardList; }
  const TLP896SIMCardList* SIMCardList() const { return &FSIMCardList; }
  TLP896ReportingSequenceList* ReportingSequenceList() { return &FReportingSequenceList; }
  const TLP896ReportingSequenceList* ReportingSequenceList() const { return &FReportingSequenceList; }
  TLP896SMSPhoneList* SMSPhoneList() { return &FSMSPhoneList; }
  const TLP896SMSPhoneList* SMSPhoneList() const { return &FSMSPhoneList; }
  TLP896ReportableCodeList* ReportableCodeList() { return &FReportableCodeList; }
  const TLP896ReportableCodeList* ReportableCodeList() const { return &FReportableCodeList; }
  // The given list is copied into the held one when the held one finds it different.
  void SetSIMCardList(const TLP896SIMCardList* Value);
  void SetReportingSequenceList(const TLP896ReportingSequenceList* Value);
  void SetSMSPhoneList(const TLP896SMSPhoneList* Value);
  void SetReportableCodeList(const TLP896ReportableCodeList* Value);

  // "00 - English" to "30 - Macedonian", in the program's language; SMSLanguage indexes it.
  const std::vector<std::string>& SMSLanguageList() const { return FSMSLanguageList; }

 protected:
  HRVS_LP896_ADDRESSES(HRVS_LP896_ADDRESS_BYTES_)
  std::vector<std::string> FSMSLanguageList;
  TLP896SIMCardList FSIMCardList{this};
  TLP896ReportingSequenceList FReportingSequenceList{this};
  TLP896SMSPhoneList FSMSPhoneList{this};
  TLP896ReportableCodeList FReportableCodeList{this};
};

}  // namespace panel
