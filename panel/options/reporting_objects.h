// The reporting objects several panel families share: reporting accounts, reporting phone
// numbers, the IP reporting options, IP and SMS receivers, and their owning lists.
//
// Default labels: a phone number or receiver whose label is blank shows "Phone Number 012" /
// "IP Reporting 003" (text 457 / 178, a blank, the item number as three digits); a phone
// number with No 0 shows "None" (text 458). A label of its own ("Office", or one read from
// the panel) is shown and kept as it is.
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"

#include <functional>
#include <memory>
#include <string>

namespace panel {

inline constexpr const char* kNoIPAddress = "000.000.000.000";

// The account's item number and its stored number; the handler may adjust the number in
// place (the communication setting rewrites its digits for the reporting format).
using TOnAccountChanged = std::function<void(uint32_t PhoneNumberNo, std::string& ReportAccountNumber)>;
using TOnFormatChanged = std::function<void(uint32_t PhoneNumberNo, TReportingFormatType PhoneFormat)>;

#define HRVS_COMM_REPORTING_ACCOUNT(X)                         \
  X(std::string, Comm_ReportingAccountNum, {}, published, own) \
  X(std::u16string, Comm_ReportingAccountLabel, {}, published, plain)

class TCommReportingAccount : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TCommReportingAccount, foundation::TCustomHalvionObject, HRVS_COMM_REPORTING_ACCOUNT)
 public:
  HRVS_OPTION_CONSTRUCTORS(TCommReportingAccount)
  // Left-padded with "0" to 4 characters; a new number is stored, told to OnAccountChanged,
  // then marks the account changed.
  void SetComm_ReportingAccountNum(const std::string& Value);
  // The item number No.
  uint32_t Comm_ReportingAccountID() const { return No; }
  void SetComm_ReportingAccountID(uint32_t Value);
  // Copied by Assign.
  TOnAccountChanged OnAccountChanged;
};

#define HRVS_COMM_PHONE_NUMBER(X)                                                   \
  X(TReportingFormatType, Comm_ReportingFormat, rfADEMCO_CONTACT_ID, published, own) \
  X(std::string, Comm_PhoneNumber, {}, published, own)                              \
  X(uint8_t, Comm_PhoneNumberLength, 0, published, plain)                           \
  X(std::string, Comm_PhoneNumberLabel, {}, published, hand)                        \
  X(TPhoneType, Comm_PhoneType, kNoPhoneType, published, plain)

class TCommPhoneNumber : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TCommPhoneNumber, foundation::TCustomHalvionObject, HRVS_COMM_PHONE_NUMBER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TCommPhoneNumber)
  // Stores a new format, tells OnFormatChanged, then marks changed.
  void SetComm_ReportingFormat(const TReportingFormatType& Value);
  // Compared without the blanks at both ends; stored as given, with its length.
  void SetComm_PhoneNumber(const std::string& Value);
  // The stored label unless it is blank, else the default label.
  std::string Comm_PhoneNumberLabel() const;
  // Compared without the blanks at both ends; stored as given.
  void SetComm_PhoneNumberLabel(const std::string& Value);
  uint32_t CommPhoneNumberID() const { return No; }
  void SetCommPhoneNumberID(uint32_t Value);
  // Copied by Assign.
  TOnFormatChanged OnFormatChanged;
};

#define HRVS_SOLVANTA_COMM_PHONE_NUMBER(X) X(uint32_t, RecordType, 11, public, plain)

// The record-based family's phone number.
class TSolvanta_CommPhoneNumber : public TCommPhoneNumber {
  HRVS_OPTION_CLASS(TSolvanta_CommPhoneNumber, TCommPhoneNumber, HRVS_SOLVANTA_COMM_PHONE_NUMBER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_CommPhoneNumber)
};

#define HRVS_PANEL_IP_REPORTING_OPTIONS(X)                                                \
  X(TIPLineMonitoringOptions, IPLineMonitoringOptions, loDisabled, published, plain)     \
  X(TUseLandlineDialerReporting, UseLandlineDialerReporting, lrAsbackupToIPReporting, published, plain) \
  X(TEnableIPReporting, EnableIPReporting, erDisabled, published, plain)

class TPanel_IPReportingOptions : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TPanel_IPReportingOptions, foundation::TCustomHalvionObject, HRVS_PANEL_IP_REPORTING_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TPanel_IPReportingOptions)
};

// The dotted addresses are also held as four bytes each (Wan1, Wan2; indexes 1 to 4): the
// address setter sets the bytes (each part's low 8 bits), the byte setters leave the text.
#define HRVS_PANEL_IP_RECEIVER(X)                                      \
  X(std::u16string, IPReceiverLabel, {}, published, hand)              \
  X(std::string, IPDomainNameWan1, {}, published, virt)                \
  X(std::string, IPAddressWan1, kNoIPAddress, published, own)          \
  X(uint32_t, IPPortWan1, 0, published, virt)                          \
  X(std::string, IPDomainNameWan2, {}, published, virt)                \
  X(std::string, IPAddressWan2, kNoIPAddress, published, own)          \
  X(uint32_t, IPPortWan2, 0, published, virt)                          \
  X(std::string, Password, {}, published, virt)                        \
  X(uint32_t, Profile, 0, published, virt)                             \
  X(uint8_t, RegistrationStatus, 0, public, quiet)                     \
  X(TIPRRegErrorsSet, RegistrationError, {}, published, quiet)         \
  X(std::string, AccountNumber, {}, published, virt)                   \
  X(bool, GPRSReceiverEnabled, false, published, virt)                 \
  X(bool, IPReceiverEnabled, false, published, virt)                   \
  X(bool, UseDomainNameWan1, false, published, plain)                  \
  X(bool, UseDomainNameWan2, false, published, plain)                  \
  X(bool, ReplaceIPAccountNumber, false, published, plain)

// One IP receiver as programmed in a panel. The registration status and error are what the
// panel reports: their setters never mark the receiver changed.
class TPanel_IPReceiver : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TPanel_IPReceiver, foundation::TCustomHalvionObject, HRVS_PANEL_IP_RECEIVER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TPanel_IPReceiver)
  virtual std::u16string IPReceiverLabel() const;
  virtual void SetIPReceiverLabel(const std::u16string& Value);
  virtual void SetIPAddressWan1(const std::string& Value);
  virtual void SetIPAddressWan2(const std::string& Value);
  // Index 1 to 4; another index is ignored (the getter answers 0).
  virtual void SetWan1(int Index, uint8_t Value);
  virtual void SetWan2(int Index, uint8_t Value);
  virtual uint8_t GetWan1(int Index) const;
  virtual uint8_t GetWan2(int Index) const;
  // Takes every field of Source but keeps this receiver's GUID, No, ItemIndex and the label
  // it shows (set through the label setter). False without a source.
  virtual bool CopyFrom(const TPanel_IPReceiver* Source);

 protected:
  uint8_t FWan1[4] = {0, 0, 0, 0};
  uint8_t FWan2[4] = {0, 0, 0, 0};
};

#define HRVS_LP896_IP_RECEIVER(X)                                  \
  X(uint8_t, MDXRegistrationStatus, 0, public, plain)              \
  X(TIPRRegErrorsSet, MDXRegistrationError, {}, public, quiet)

// The communicator's IP receiver.
class TLP896IPReceiver : public TPanel_IPReceiver {
  HRVS_OPTION_CLASS(TLP896IPReceiver, TPanel_IPReceiver, HRVS_LP896_IP_RECEIVER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896IPReceiver)
  // Neither copied by Assign nor compared.
  bool UseMDXModuleStatus = false;
  using TPanel_IPReceiver::CopyFrom;
  // As the inherited one, but false unless Source is a communicator receiver too.
  virtual bool CopyFrom(const TLP896IPReceiver* Source);
};

#define HRVS_PANEL_SMS_RECEIVER(X)                                  \
  X(std::string, ReceiverLabel, {}, published, hand)                \
  X(std::string, PhoneNumber, {}, published, virt)                  \
  X(std::string, Password, {}, published, virt)                     \
  X(uint8_t, RegistrationStatus, 0, public, quiet)                  \
  X(TIPRRegErrorsSet, RegistrationError, {}, published, quiet)

class TPanel_SMSReceiver : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TPanel_SMSReceiver, foundation::TCustomHalvionObject, HRVS_PANEL_SMS_RECEIVER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TPanel_SMSReceiver)
  virtual std::string ReceiverLabel() const;
  virtual void SetReceiverLabel(const std::string& Value);
  // As TPanel_IPReceiver::CopyFrom.
  virtual bool CopyFrom(const TPanel_SMSReceiver* Source);
};

// ---- Lists ----------------------------------------------------------------------------------------

class TCommReportingAccountList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TCommReportingAccountList, TCommReportingAccount)
};

class TCommPhoneNumberList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TCommPhoneNumberList, TCommPhoneNumber)
};

// Set by whoever hands the list to a panel: only status fields changed, so the panel
// writes the changed receivers but skips its follow-up to a programming change. Taken over
// by CopyList and SyncList from a list of the same class.
class TPanel_IPReceiverList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TPanel_IPReceiverList, TPanel_IPReceiver)
 public:
  bool ChangedStatusOnly = false;
  // Null when the item found is no IP receiver.
  TPanel_IPReceiver* GetItemsWithNo(uint32_t No) const override;
};

class TPanel_SMSReceiverList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TPanel_SMSReceiverList, TPanel_SMSReceiver)
 public:
  bool ChangedStatusOnly = false;
  TPanel_SMSReceiver* GetItemsWithNo(uint32_t No) const override;
};

}  // namespace panel
