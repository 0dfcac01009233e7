// The items of the LP896 communicator's four lists: the SIM cards of its GSM/GPRS module,
// the reporting sequences, the phones that receive event SMS messages and the reportable
// Contact ID codes.
//
// Every item's Assign takes the source's changed flag last (an unchanged source leaves the
// copy unchanged), and every item compares its stored fields through the virtual
// IsDifferent, so a list comparison compares item data.
//
// The APN password, PIN and PUK of a SIM card are published: object streams of the
// communicator carry them, and files holding such streams are written mode 0600. They are
// never logged nor put into an exception text.
#pragma once

#include "panel/options/option_group.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

// A Contact ID event code: a short text of at most 3 characters.
using TLP896CIDCode = std::string;

#define HRVS_LP896_SIM_CARD(X)                           \
  X(std::string, APNSiteName, {}, published, plain)      \
  X(std::string, APNUserName, {}, published, plain)      \
  X(std::string, APNPassword, {}, published, plain)      \
  X(std::string, PINLock, {}, published, plain)          \
  X(std::string, PUKLock, {}, published, plain)          \
  X(bool, BandwithSaverEnabled, false, published, plain)

class TLP896SIMCard : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TLP896SIMCard, foundation::TCustomHalvionObject, HRVS_LP896_SIM_CARD)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896SIMCard)
};

// In stream order.
#define HRVS_LP896_REPORTING_SEQUENCE(X)                       \
  X(std::string, TelephoneNumber, {}, published, plain)        \
  X(uint8_t, ChannelType, 0, published, plain)                 \
  X(uint8_t, SerialPrimary, 0, published, plain)               \
  X(uint8_t, PrimaryNumberOfAttempts, 1, published, plain)     \
  X(uint8_t, SerialBackup1, 0, published, plain)               \
  X(uint8_t, Backup1NumberOfAttempts, 1, published, plain)     \
  X(uint8_t, SerialBackup2, 0, published, plain)               \
  X(uint8_t, Backup2NumberOfAttempts, 1, published, plain)

class TLP896ReportingSequence : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TLP896ReportingSequence, foundation::TCustomHalvionObject, HRVS_LP896_REPORTING_SEQUENCE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896ReportingSequence)
};

#define HRVS_LP896_SMS_PHONE(X)                                \
  X(std::string, PhoneNumber, {}, published, plain)            \
  X(uint8_t, EventCallDirection, 128, published, plain)        \
  X(std::u16string, Description, {}, published, plain)

// The five flags are views of EventCallDirection: ReportAlarm bit 0, ReportArmingDisarming
// bit 1, ReportTrouble bit 2, ReportTroubleRestore bit 3 set; Active bit 7 clear (the
// default 128 is an inactive phone that reports nothing). Active streams at the item root's
// place and goes through the bit; the root's own flag is not used.
class TLP896SMSPhone : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TLP896SMSPhone, foundation::TCustomHalvionObject, HRVS_LP896_SMS_PHONE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896SMSPhone)
  bool Active() const { return (FEventCallDirection & 0x80) == 0; }
  void SetActive(bool Value) override;
  bool ReportAlarm() const { return (FEventCallDirection & 0x01) != 0; }
  void SetReportAlarm(bool Value);
  bool ReportArmingDisarming() const { return (FEventCallDirection & 0x02) != 0; }
  void SetReportArmingDisarming(bool Value);
  bool ReportTrouble() const { return (FEventCallDirection & 0x04) != 0; }
  void SetReportTrouble(bool Value);
  bool ReportTroubleRestore() const { return (FEventCallDirection & 0x08) != 0; }
  void SetReportTroubleRestore(bool Value);

 private:
  void SetBit(uint8_t Mask, bool Set);
};

#define HRVS_LP896_REPORTABLE_CODE(X)                          \
  X(TLP896CIDCode, CID, {}, published, own)                    \
  X(bool, Enabled, false, published, plain)                    \
  X(std::u16string, Description, {}, published, own)

// Compared by code and Enabled; the description is neither compared nor marks a change.
class TLP896ReportableCode : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TLP896ReportableCode, foundation::TCustomHalvionObject, HRVS_LP896_REPORTABLE_CODE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896ReportableCode)
  // Keeps at most the first 3 characters.
  void SetCID(const TLP896CIDCode& Value);
  void SetDescription(const std::u16string& Value) { FDescription = Value; }
};

class TLP896SIMCardList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896SIMCardList, TLP896SIMCard)
 public:
  TLP896SIMCard* GetItemsWithNo(uint32_t No) const override;
};

class TLP896ReportingSequenceList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896ReportingSequenceList, TLP896ReportingSequence)
 public:
  TLP896ReportingSequence* GetItemsWithNo(uint32_t No) const override;
};

class TLP896SMSPhoneList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896SMSPhoneList, TLP896SMSPhone)
 public:
  TLP896SMSPhone* GetItemsWithNo(uint32_t No) const override;
};

class TLP896ReportableCodeList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896ReportableCodeList, TLP896ReportableCode)
 public:
  TLP896ReportableCode* GetItemsWithNo(uint32_t No) const override;
};

}  // namespace panel
