// Where and how a panel reports to the monitoring station: account numbers, reporting
// formats and telephone numbers. The WQ/RT panels keep them as fixed fields; the Ventrima
// and Solvanta panels as lists of reporting accounts and phone numbers.
//
// The Solvanta setting also keeps its account digits in step with the reporting formats of
// its ptCSTN numbers: with a dialer format (ordinals 0 to 7 except SIA) a 0 of an account
// number is held as "A", with SIA as "0". It rewrites the accounts when the account choice,
// a phone number's format or an account number changes. Those rewrites go straight into the
// accounts' numbers: no padding, no account event, no change mark on the account.
#pragma once

#include "panel/options/guarded_handler.h"
#include "panel/options/option_group.h"
#include "panel/options/option_types.h"
#include "panel/options/reporting_objects.h"

#include <string>

namespace panel {

#define HRVS_MG_COMMUNICATION_SETTING(X)                                              \
  X(std::string, Comm_Partition1AccountNum, "0000", public, plain)                    \
  X(std::string, Comm_Partition2AccountNum, "0000", public, plain)                    \
  X(TMGReportingFormatType, Comm_ReportingFormat1, fmADEMCO_CONTACT_ID, public, plain) \
  X(TMGReportingFormatType, Comm_ReportingFormat2, fmADEMCO_CONTACT_ID, public, plain) \
  X(std::string, Comm_MonitoringStationTel1, {}, public, plain)                       \
  X(std::string, Comm_MonitoringStationTel2, {}, public, plain)                       \
  X(std::string, Comm_BackupTel, {}, public, plain)                                   \
  X(std::string, Comm_PagerTel, {}, public, plain)                                    \
  X(std::string, Comm_NumericMessWithPager, {}, public, plain)                        \
  X(std::string, Comm_PersonalReportingTel1, {}, public, plain)                       \
  X(std::string, Comm_PersonalReportingTel2, {}, public, plain)                       \
  X(std::string, Comm_PersonalReportingTel3, {}, public, plain)                       \
  X(std::string, Comm_PersonalReportingTel4, {}, public, plain)                       \
  X(std::string, Comm_PersonalReportingTel5, {}, public, plain)

// The WQ/RT panels' setting.
class TMGCommunicationSetting : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TMGCommunicationSetting, foundation::THalvionObject, HRVS_MG_COMMUNICATION_SETTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TMGCommunicationSetting)
};

// The Ventrima panels' setting: 8 accounts and 4 phone numbers at creation. Both lists have
// the setting as owner, so a change inside them marks the setting.
class TKRNCommunicationSetting : public foundation::THalvionObject {
  NX_CLASS(TKRNCommunicationSetting, foundation::THalvionObject)
 public:
  TKRNCommunicationSetting();
  explicit TKRNCommunicationSetting(foundation::IHvxIntfBase* OwnerObject);

  TCommReportingAccountList* ReportingAccountList() { return &FReportingAccountList; }
  const TCommReportingAccountList* ReportingAccountList() const { return &FReportingAccountList; }
  TCommPhoneNumberList* CommPhoneNumberList() { return &FCommPhoneNumberList; }
  const TCommPhoneNumberList* CommPhoneNumberList() const { return &FCommPhoneNumberList; }
  // The held list copies the given one (Assign) when it finds it different, then the
  // setting is marked; the given list is never kept, and none given means nothing.
  void SetReportingAccountList(const TCommReportingAccountList* Value);
  void SetCommPhoneNumberList(const TCommPhoneNumberList* Value);

  void Assign(const netmsg::TPersistent& Source) override;
  // True for a missing source or one of another class, another No, or a difference in the
  // account list, then the phone number list (over the items both lists have).
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
  virtual void CreateDefaultItems();

 private:
  TCommPhoneNumberList FCommPhoneNumberList{this};
  TCommReportingAccountList FReportingAccountList{this};
};

// The Solvanta panels' setting. SelectReportingAccount true ties phone number n to account
// n; false leaves the accounts untied, and they follow the phone numbers all together. The
// lists have no owner: a change inside them does not mark the setting.
class TSolvanta_CommunicationSetting : public foundation::TCustomHalvionObject {
  NX_CLASS(TSolvanta_CommunicationSetting, foundation::TCustomHalvionObject)
 public:
  // No items.
  TSolvanta_CommunicationSetting();
  // NbrPhoneNumber TSolvanta_CommPhoneNumber and NbrReportingAccount TCommReportingAccount
  // items (none for a count of 0 or less); phone numbers from the fifth on read rfFutureUse15.
  TSolvanta_CommunicationSetting(int32_t NbrPhoneNumber, int32_t NbrReportingAccount);

  bool SelectReportingAccount() const { return FSelectReportingAccount; }
  // Stores a different value and marks the setting; then, changed or not, rewrites the
  // accounts for the phone numbers' formats.
  void SetSelectReportingAccount(bool Value);

  TCommReportingAccountList* Solvanta_ReportingAccountList() { return &FReportingAccountList; }
  const TCommReportingAccountList* Solvanta_ReportingAccountList() const { return &FReportingAccountList; }
  TCommPhoneNumberList* Solvanta_PhoneNumberList() { return &FPhoneNumberList; }
  const TCommPhoneNumberList* Solvanta_PhoneNumberList() const { return &FPhoneNumberList; }
  // As TKRNCommunicationSetting's; the copied items are hooked to this setting.
  virtual void SetSolvanta_ReportingAccountList(const TCommReportingAccountList* Value);
  virtual void SetSolvanta_PhoneNumberList(const TCommPhoneNumberList* Value);
  virtual void CreateDefaultItems();

  // From another Solvanta setting: the item's copy, the flag (no rewrite), both lists, and
  // the copied items hooked to this setting's own handlers.
  void Assign(const netmsg::TPersistent& Source) override;
  // True for a missing source or one of another class, or a difference in the account or
  // phone number list; the flag is not compared.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  // Some phone number is used, ptCSTN and of a dialer format.
  bool HasUsedCSTNDialerNumber() const;

  int32_t PhoneNumberCount() const { return FNbrPhoneNumber; }
  int32_t ReportingAccountCount() const { return FNbrReportingAccount; }

 private:
  void HookItems();
  void PhoneNumberFormatChanged(uint32_t PhoneNumberNo, TReportingFormatType PhoneFormat);
  void ReportingAccountChanged(uint32_t AccountNo, std::string& ReportAccountNumber);

  bool FSelectReportingAccount = false;
  TCommReportingAccountList FReportingAccountList;
  TCommPhoneNumberList FPhoneNumberList;
  int32_t FNbrPhoneNumber = 0;
  int32_t FNbrReportingAccount = 0;
  // Watched by the handlers given to the items, which may outlive the setting.
  TLivenessToken FAlive;
};

}  // namespace panel
