// The WQ1550 wireless panel's site name with its SIM cards, personal (voice and SMS)
// reporting to private phones, the central-station receivers and the HoldQ zone path.
//
// All properties are public (none travels in the object stream beyond the item root's).
// Owned lists and groups are members created with their holder as owner; a change of one
// of their items marks the holder. A list or group setter copies the given object into the
// held one (Assign) when the held one finds it different, then marks the holder; the given
// object is never kept.
//
// Counts: SetNbrSIMCards appends that many cards (the panel sets it once, to 2); the zone and
// user counts resize the flag arrays; SetNbrHoldQ resizes the zone array. None of them marks
// the object changed.
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"
#include "panel/options/reporting_objects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

#define HRVS_WQ1550_SIM_CARD(X)                                                  \
  X(std::string, ConsoleSMSTelephoneNumber, {}, public, plain)                   \
  X(uint32_t, ConsoleIPPort, 0, public, plain)                                   \
  X(TGSMBand, ConsoleGSMBand, gb850MHz_1900MHz, public, plain)                   \
  X(std::string, APNSiteName, {}, public, plain)                                 \
  X(std::string, APNUserName, {}, public, plain)                                 \
  X(std::string, APNPassword, {}, public, plain)                                 \
  X(std::string, ConsoleGSMStatusViewer, {}, public, plain)                      \
  X(std::string, ProviderName, {}, public, plain)                                \
  X(std::string, ProviderPhoneNumber, {}, public, plain)

class TWQ1550SIMCard : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQ1550SIMCard, foundation::TCustomHalvionObject, HRVS_WQ1550_SIM_CARD)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550SIMCard)
  // The console's IP address as four bytes, Index 1 to 4; another index is ignored (the
  // getter answers 0).
  uint8_t GetIPAddress(int Index) const;
  void SetIPAddress(int Index, uint8_t Value);
  // The band's lower and upper frequency in MHz.
  int GetMinConsoleGSMBand(TGSMBand Band) const;
  int GetMaxConsoleGSMBand(TGSMBand Band) const;

 protected:
  uint8_t FIPAddress[4] = {0, 0, 0, 0};
};

class TWQ1550SIMCardList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TWQ1550SIMCardList, TWQ1550SIMCard)
};

#define HRVS_WQ1550_SITE_NAME(X)                           \
  X(uint32_t, NbrSIMCards, 0, public, own)                 \
  X(std::string, PCSoftwarePhone, {}, public, plain)       \
  X(std::string, ServiceCallPhone, {}, public, plain)      \
  X(std::u16string, ConsoleSiteName, {}, public, plain)

class TWQ1550SiteName : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQ1550SiteName, foundation::TCustomHalvionObject, HRVS_WQ1550_SITE_NAME)
 public:
  TWQ1550SiteName();
  explicit TWQ1550SiteName(foundation::IHvxIntfBase* OwnerObject);
  // A different count is stored and that many new cards are appended (the cards held stay).
  void SetNbrSIMCards(const uint32_t& Value);
  TWQ1550SIMCardList* SIMCardList() { return &FSIMCardList; }
  const TWQ1550SIMCardList* SIMCardList() const { return &FSIMCardList; }
  void SetSIMCardList(const TWQ1550SIMCardList* Value);
  virtual void CreateSIMCards();

 protected:
  TWQ1550SIMCardList FSIMCardList{this};
};

#define HRVS_WQ1550_SELECTION_A(X)             \
  X(bool, Panic, true, public, plain)          \
  X(bool, Paramedic, true, public, plain)      \
  X(bool, Alarm, true, public, plain)          \
  X(bool, Arming, false, public, plain)        \
  X(bool, Disarming, true, public, plain)

// Not different from a missing source or one of another class.
class TWQ1550PersonalEventGroupSelectionA : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TWQ1550PersonalEventGroupSelectionA, foundation::THalvionObject, HRVS_WQ1550_SELECTION_A)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550PersonalEventGroupSelectionA)
};

#define HRVS_WQ1550_SELECTION_B(X)                 \
  X(bool, ACFailure, true, public, plain)          \
  X(bool, LowBattery, true, public, plain)         \
  X(bool, ACfailureRestore, true, public, plain)   \
  X(bool, LowBatteryRestore, true, public, plain)

// Not different from a missing source or one of another class.
class TWQ1550PersonalEventGroupSelectionB : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TWQ1550PersonalEventGroupSelectionB, foundation::THalvionObject, HRVS_WQ1550_SELECTION_B)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550PersonalEventGroupSelectionB)
};

#define HRVS_WQ1550_PERSONAL_REPORTING(X)                                                          \
  X(uint32_t, NbrZones, 0, public, own)                                                            \
  X(uint32_t, NbrUsers, 0, public, own)                                                            \
  X(std::string, PersonalReportingPhoneNumber, {}, public, plain)                                  \
  X(TWQ1550PersonalReportingFormat, PersonalReportingFormatPath, pfVoice, public, plain)           \
  X(TWQ1550AreaAssignement, PersonalReportingAreaAssignement, aaArea1, public, plain)

class TWQ1550PersonalReporting : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQ1550PersonalReporting, foundation::TCustomHalvionObject, HRVS_WQ1550_PERSONAL_REPORTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550PersonalReporting)
  // A different count is stored, the arrays resized and the flags of that kind cleared.
  void SetNbrZones(const uint32_t& Value);
  void SetNbrUsers(const uint32_t& Value);
  TWQ1550PersonalEventGroupSelectionA* PersonalReportingEventSelectionA() { return &FSelectionA; }
  const TWQ1550PersonalEventGroupSelectionA* PersonalReportingEventSelectionA() const { return &FSelectionA; }
  TWQ1550PersonalEventGroupSelectionB* PersonalReportingEventSelectionB() { return &FSelectionB; }
  const TWQ1550PersonalEventGroupSelectionB* PersonalReportingEventSelectionB() const { return &FSelectionB; }
  void SetPersonalReportingEventSelectionA(const TWQ1550PersonalEventGroupSelectionA* Value);
  void SetPersonalReportingEventSelectionB(const TWQ1550PersonalEventGroupSelectionB* Value);
  // Index from 0; outside the array the getter answers false and the setter does nothing.
  bool GetPersonalReportingZoneAlarmBitField(int Index) const;
  void SetPersonalReportingZoneAlarmBitField(int Index, bool Value);
  bool GetPersonalReportingDisarmUserBitField(int Index) const;
  void SetPersonalReportingDisarmUserBitField(int Index, bool Value);
  int PersonalReportingZoneAlarmCount() const { return static_cast<int>(FZoneAlarm.size()); }
  int PersonalReportingDisarmUserCount() const { return static_cast<int>(FDisarmUser.size()); }
  // Sets each array to its count; kept flags keep their value, new ones are false.
  virtual void ResizeBitFields();

 protected:
  TWQ1550PersonalEventGroupSelectionA FSelectionA{this};
  TWQ1550PersonalEventGroupSelectionB FSelectionB{this};
  std::vector<bool> FZoneAlarm;
  std::vector<bool> FDisarmUser;
};

class TWQ1550PersonalReportingList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TWQ1550PersonalReportingList, TWQ1550PersonalReporting)
};

#define HRVS_WQ1550_CENTRAL_STATION(X)                                                                       \
  X(std::string, CentralStationDomainName1, {}, public, plain)                                               \
  X(std::string, CentralStationDomainName2, {}, public, plain)                                               \
  X(std::string, CentralStationTelephoneNumber1, {}, public, plain)                                          \
  X(std::string, CentralStationTelephoneNumber2, {}, public, plain)                                          \
  X(TWQ1550CentralStationReportingFormat, CentralStationReportingFormatTelephoneNumber1, cfContactID, public, plain) \
  X(TWQ1550CentralStationReportingFormat, CentralStationReportingFormatTelephoneNumber2, cfContactID, public, plain) \
  X(uint32_t, GPRSPollingProfile, 0, public, plain)

// Not different from a missing source or one of another class. The three lists compare
// item by item over the indexes both have, with the items' own comparison (every field).
class TWQ1550CentralStationReceiversSetting : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQ1550CentralStationReceiversSetting, foundation::TCustomHalvionObject,
                    HRVS_WQ1550_CENTRAL_STATION)
 public:
  TWQ1550CentralStationReceiversSetting();
  explicit TWQ1550CentralStationReceiversSetting(foundation::IHvxIntfBase* OwnerObject);
  TCommReportingAccountList* CentralStationReportingAccountTelephoneNumbers() { return &FAccounts; }
  const TCommReportingAccountList* CentralStationReportingAccountTelephoneNumbers() const { return &FAccounts; }
  TPanel_IPReceiverList* IpGPRSReceivers() { return &FIpGPRSReceivers; }
  const TPanel_IPReceiverList* IpGPRSReceivers() const { return &FIpGPRSReceivers; }
  TPanel_SMSReceiverList* SMSReceivers() { return &FSMSReceivers; }
  const TPanel_SMSReceiverList* SMSReceivers() const { return &FSMSReceivers; }
  void SetCentralStationReportingAccountTelephoneNumbers(const TCommReportingAccountList* Value);
  void SetIpGPRSReceivers(const TPanel_IPReceiverList* Value);
  void SetSMSReceivers(const TPanel_SMSReceiverList* Value);

 protected:
  TCommReportingAccountList FAccounts{this};
  TPanel_IPReceiverList FIpGPRSReceivers{this};
  TPanel_SMSReceiverList FSMSReceivers{this};
};

// Zone numbers of the HoldQ path. An index outside 0 to NbrHoldQ - 1 is ignored by the
// setter and reads 0.
class TWQ1550HoldQPath : public foundation::THalvionObject {
  NX_CLASS(TWQ1550HoldQPath, foundation::THalvionObject)
 public:
  TWQ1550HoldQPath() = default;
  explicit TWQ1550HoldQPath(foundation::IHvxIntfBase* OwnerObject) : TWQ1550HoldQPath() { SetOwner(OwnerObject); }
  uint32_t NbrHoldQ() const { return FNbrHoldQ; }
  // A different count is stored and the array resized (new zones 0); nothing is marked.
  void SetNbrHoldQ(uint32_t Value);
  uint8_t GetHoldQZones(int HoldQNdx) const;
  void SetHoldQZones(int HoldQNdx, uint8_t Value);
  // The count and the zones only: GUID, No and the changed flag stay this path's own.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 protected:
  uint32_t FNbrHoldQ = 0;
  std::vector<uint8_t> FHoldQZones;
};

}  // namespace panel
