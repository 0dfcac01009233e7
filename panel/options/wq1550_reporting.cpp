/*
 * Gives the WQ1550 option objects their copying, comparing and indexed access. Fields named in the
 * field tables are mostly handled by macro-made helpers, so the code here deals with what lies
 * outside them: address bytes, flag and zone arrays, owned lists and groups. A value setter marks
 * its object changed after a real difference, while a count setter just appends or resizes. For
 * the flag and zone arrays the count has to come first, because writing an index past the end does
 * nothing. Assign and IsDifferent both start from a dynamic_cast, and the classes differ in what
 * they answer when it fails.
 */
#include "panel/options/wq1550_reporting.h"

#include "netmsg/published_properties.h"
#include "panel/options/owned_lists.h"

#include <algorithm>

namespace panel {

// ---- TWQ1550SIMCard -----------------------------------------------------------------------------

HRVS_OPTION_TABLE(TWQ1550SIMCard, HRVS_WQ1550_SIM_CARD)
HRVS_OPTION_FIELD_OPS(TWQ1550SIMCard, HRVS_WQ1550_SIM_CARD)

void TWQ1550SIMCard::Assign(const netmsg::TPersistent& Source) {
  // The inherited part is copied whatever the class of Source; the card's own fields follow when
  // the cast succeeds.
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550SIMCard*>(&Source)) {
    AssignFields(*source);
    // The address bytes are not in the field table, so AssignFields does not reach them. They are
    // written straight into the array, which bypasses the marking done by SetIPAddress.
    for (int k = 1; k <= 4; ++k) FIPAddress[k - 1] = source->GetIPAddress(k);
  }
}

// A null source or one of another class counts as different here, the opposite of the answer given
// by the event group selections below.
bool TWQ1550SIMCard::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550SIMCard*>(Source);
  if (!source || inherited::IsDifferent(Source) || FieldsDiffer(*source)) return true;
  for (int k = 1; k <= 4; ++k)
    if (GetIPAddress(k) != source->GetIPAddress(k)) return true;
  return false;
}

// Indexes are 1-based: Index 4 reads FIPAddress[3], while 0 and 5 both give 0, which a caller
// cannot tell from a stored zero byte.
uint8_t TWQ1550SIMCard::GetIPAddress(int Index) const { return Index >= 1 && Index <= 4 ? FIPAddress[Index - 1] : 0; }

void TWQ1550SIMCard::SetIPAddress(int Index, uint8_t Value) {
  // The range test must stay to the left of StoreIfDifferent, since Index 5 would otherwise reach
  // FIPAddress[4], one past the end.
  if (Index >= 1 && Index <= 4 && StoreIfDifferent(FIPAddress[Index - 1], Value)) SetChanged(true);
}

// A band other than gb900MHz_1800MHz falls into the 850 and 1900 pair, so a new band value needs
// its own case in both methods.
int TWQ1550SIMCard::GetMinConsoleGSMBand(TGSMBand Band) const { return Band == gb900MHz_1800MHz ? 900 : 850; }
int TWQ1550SIMCard::GetMaxConsoleGSMBand(TGSMBand Band) const { return Band == gb900MHz_1800MHz ? 1800 : 1900; }

HRVS_OPTION_LIST_DEFINE(TWQ1550SIMCardList, TWQ1550SIMCard, )

// ---- TWQ1550SiteName ----------------------------------------------------------------------------

HRVS_OPTION_TABLE(TWQ1550SiteName, HRVS_WQ1550_SITE_NAME)
HRVS_OPTION_FIELD_OPS(TWQ1550SiteName, HRVS_WQ1550_SITE_NAME)

TWQ1550SiteName::TWQ1550SiteName() { HookList(FSIMCardList, *this); }
// Delegating to the default constructor hooks the card list before the owner is set; without it,
// changes to cards would not mark this object.
TWQ1550SiteName::TWQ1550SiteName(foundation::IHvxIntfBase* OwnerObject) : TWQ1550SiteName() { SetOwner(OwnerObject); }

// The count says how many cards to add, not how many the list holds. Going from 0 to 2 adds two
// cards, setting 2 again returns at the test, and going on to 3 adds three more, which makes five.
void TWQ1550SiteName::SetNbrSIMCards(const uint32_t& Value) {
  if (!StoreIfDifferent(FNbrSIMCards, Value)) return;
  CreateSIMCards();
}

// Reads the stored count, so FNbrSIMCards must be written before this is called. It is virtual, so
// a derived class can fill the list differently.
void TWQ1550SiteName::CreateSIMCards() {
  for (uint32_t k = 0; k < FNbrSIMCards; ++k) FSIMCardList.AddNewItem();
}

void TWQ1550SiteName::SetSIMCardList(const TWQ1550SIMCardList* Value) {
  if (TakeIfDifferent(FSIMCardList, Value)) SetChanged(true);
}

void TWQ1550SiteName::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550SiteName*>(&Source);
  if (!source) return;
  AssignFields(*source);
  FSIMCardList.Assign(source->FSIMCardList);
  // Has to stay last: copying the list can mark this object through the hook, and this line then
  // replaces the flag with the source's own state.
  SetChanged(source->Changed());
}

bool TWQ1550SiteName::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550SiteName*>(Source);
  // The null test comes first because the later terms dereference source.
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source) ||
         FSIMCardList.IsDifferent(&source->FSIMCardList);
}

// ---- Personal-reporting selections --------------------------------------------------------------

HRVS_OPTION_TABLE(TWQ1550PersonalEventGroupSelectionA, HRVS_WQ1550_SELECTION_A)
HRVS_OPTION_FIELD_OPS(TWQ1550PersonalEventGroupSelectionA, HRVS_WQ1550_SELECTION_A)
HRVS_OPTION_TABLE(TWQ1550PersonalEventGroupSelectionB, HRVS_WQ1550_SELECTION_B)
HRVS_OPTION_FIELD_OPS(TWQ1550PersonalEventGroupSelectionB, HRVS_WQ1550_SELECTION_B)

void TWQ1550PersonalEventGroupSelectionA::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550PersonalEventGroupSelectionA*>(&Source)) AssignFields(*source);
}

bool TWQ1550PersonalEventGroupSelectionA::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550PersonalEventGroupSelectionA*>(Source);
  // The leading test both gives the false answer for a failed cast and keeps FieldsDiffer from
  // dereferencing null.
  return source && (inherited::IsDifferent(Source) || FieldsDiffer(*source));
}

void TWQ1550PersonalEventGroupSelectionB::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550PersonalEventGroupSelectionB*>(&Source)) AssignFields(*source);
}

bool TWQ1550PersonalEventGroupSelectionB::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550PersonalEventGroupSelectionB*>(Source);
  return source && (inherited::IsDifferent(Source) || FieldsDiffer(*source));
}

// ---- TWQ1550PersonalReporting -------------------------------------------------------------------

HRVS_OPTION_TABLE(TWQ1550PersonalReporting, HRVS_WQ1550_PERSONAL_REPORTING)
HRVS_OPTION_FIELD_OPS(TWQ1550PersonalReporting, HRVS_WQ1550_PERSONAL_REPORTING)

void TWQ1550PersonalReporting::ResizeBitFields() {
  // Both arrays are resized whichever count changed; the one already at its count is untouched.
  // After Assign an array can be longer than its count, and the next call here cuts it back.
  FZoneAlarm.resize(FNbrZones, false);
  FDisarmUser.resize(FNbrUsers, false);
}

void TWQ1550PersonalReporting::SetNbrZones(const uint32_t& Value) {
  // An equal count returns before the clearing loop, so setting the same number again keeps the
  // flags.
  if (!StoreIfDifferent(FNbrZones, Value)) return;
  ResizeBitFields();
  // Resizing alone would keep old flags. Going from 4 to 6 zones first keeps flags 0 to 3 and adds
  // two false ones, then this loop sets all six to false. The test against size() covers an
  // override of ResizeBitFields that leaves a shorter array.
  for (uint32_t k = 0; k < FNbrZones && k < FZoneAlarm.size(); ++k) FZoneAlarm[k] = false;
}

void TWQ1550PersonalReporting::SetNbrUsers(const uint32_t& Value) {
  if (!StoreIfDifferent(FNbrUsers, Value)) return;
  ResizeBitFields();
  for (uint32_t k = 0; k < FNbrUsers && k < FDisarmUser.size(); ++k) FDisarmUser[k] = false;
}

void TWQ1550PersonalReporting::SetPersonalReportingEventSelectionA(const TWQ1550PersonalEventGroupSelectionA* Value) {
  if (TakeIfDifferent(FSelectionA, Value)) SetChanged(true);
}

void TWQ1550PersonalReporting::SetPersonalReportingEventSelectionB(const TWQ1550PersonalEventGroupSelectionB* Value) {
  if (TakeIfDifferent(FSelectionB, Value)) SetChanged(true);
}

bool TWQ1550PersonalReporting::GetPersonalReportingZoneAlarmBitField(int Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FZoneAlarm.size() && FZoneAlarm[static_cast<size_t>(Index)];
}

void TWQ1550PersonalReporting::SetPersonalReportingZoneAlarmBitField(int Index, bool Value) {
  if (Index < 0 || static_cast<size_t>(Index) >= FZoneAlarm.size()) return;
  // Elements of a vector<bool> are proxies, not bool references, so the compare and store are
  // written out instead of passing the element to StoreIfDifferent.
  if (FZoneAlarm[static_cast<size_t>(Index)] == Value) return;
  FZoneAlarm[static_cast<size_t>(Index)] = Value;
  SetChanged(true);
}

bool TWQ1550PersonalReporting::GetPersonalReportingDisarmUserBitField(int Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FDisarmUser.size() && FDisarmUser[static_cast<size_t>(Index)];
}

void TWQ1550PersonalReporting::SetPersonalReportingDisarmUserBitField(int Index, bool Value) {
  if (Index < 0 || static_cast<size_t>(Index) >= FDisarmUser.size()) return;
  if (FDisarmUser[static_cast<size_t>(Index)] == Value) return;
  FDisarmUser[static_cast<size_t>(Index)] = Value;
  SetChanged(true);
}

void TWQ1550PersonalReporting::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550PersonalReporting*>(&Source);
  if (!source) return;
  // The counts are stored directly because SetNbrZones and SetNbrUsers would clear the flags held
  // here.
  FNbrZones = source->FNbrZones;
  FNbrUsers = source->FNbrUsers;
  // The arrays grow to the source's length, never shrink, and take the source's flags.
  if (FZoneAlarm.size() < source->FZoneAlarm.size()) FZoneAlarm.resize(source->FZoneAlarm.size(), false);
  // std::copy does not grow its target, so the resize above must come first. With 8 flags held and
  // 4 in the source, flags 0 to 3 are taken and 4 to 7 keep their values.
  std::copy(source->FZoneAlarm.begin(), source->FZoneAlarm.end(), FZoneAlarm.begin());
  if (FDisarmUser.size() < source->FDisarmUser.size()) FDisarmUser.resize(source->FDisarmUser.size(), false);
  std::copy(source->FDisarmUser.begin(), source->FDisarmUser.end(), FDisarmUser.begin());
  // These fields are copied one by one without AssignFields, so a field added to the table needs a
  // line here as well.
  FPersonalReportingPhoneNumber = source->FPersonalReportingPhoneNumber;
  FPersonalReportingFormatPath = source->FPersonalReportingFormatPath;
  FPersonalReportingAreaAssignement = source->FPersonalReportingAreaAssignement;
  FSelectionA.Assign(source->FSelectionA);
  FSelectionB.Assign(source->FSelectionB);
}

bool TWQ1550PersonalReporting::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550PersonalReporting*>(Source);
  if (!source || inherited::IsDifferent(Source) || FieldsDiffer(*source) ||
      FSelectionA.IsDifferent(&source->FSelectionA) || FSelectionB.IsDifferent(&source->FSelectionB))
    return true;
  // The loop runs over the flags held here, and the source's getter answers false past its own
  // end. With 8 held and 4 in the source, flags 4 to 7 are compared with false.
  for (int k = 0; k < PersonalReportingZoneAlarmCount(); ++k)
    if (GetPersonalReportingZoneAlarmBitField(k) != source->GetPersonalReportingZoneAlarmBitField(k)) return true;
  for (int k = 0; k < PersonalReportingDisarmUserCount(); ++k)
    if (GetPersonalReportingDisarmUserBitField(k) != source->GetPersonalReportingDisarmUserBitField(k)) return true;
  return false;
}

HRVS_OPTION_LIST_DEFINE(TWQ1550PersonalReportingList, TWQ1550PersonalReporting, )

// ---- TWQ1550CentralStationReceiversSetting ------------------------------------------------------

HRVS_OPTION_TABLE(TWQ1550CentralStationReceiversSetting, HRVS_WQ1550_CENTRAL_STATION)
HRVS_OPTION_FIELD_OPS(TWQ1550CentralStationReceiversSetting, HRVS_WQ1550_CENTRAL_STATION)

TWQ1550CentralStationReceiversSetting::TWQ1550CentralStationReceiversSetting() {
  // The hooks let a change inside an account or receiver mark this object; a further owned list
  // needs its own hook here.
  HookList(FAccounts, *this);
  HookList(FIpGPRSReceivers, *this);
  HookList(FSMSReceivers, *this);
}

TWQ1550CentralStationReceiversSetting::TWQ1550CentralStationReceiversSetting(foundation::IHvxIntfBase* OwnerObject)
    : TWQ1550CentralStationReceiversSetting() {
  SetOwner(OwnerObject);
}

void TWQ1550CentralStationReceiversSetting::SetCentralStationReportingAccountTelephoneNumbers(
    const TCommReportingAccountList* Value) {
  if (TakeIfDifferent(FAccounts, Value)) SetChanged(true);
}

void TWQ1550CentralStationReceiversSetting::SetIpGPRSReceivers(const TPanel_IPReceiverList* Value) {
  if (TakeIfDifferent(FIpGPRSReceivers, Value)) SetChanged(true);
}

void TWQ1550CentralStationReceiversSetting::SetSMSReceivers(const TPanel_SMSReceiverList* Value) {
  if (TakeIfDifferent(FSMSReceivers, Value)) SetChanged(true);
}

void TWQ1550CentralStationReceiversSetting::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550CentralStationReceiversSetting*>(&Source);
  if (!source) return;
  AssignFields(*source);
  FAccounts.Assign(source->FAccounts);
  FIpGPRSReceivers.Assign(source->FIpGPRSReceivers);
  FSMSReceivers.Assign(source->FSMSReceivers);
  // As in the site name, the source's flag is taken after the lists are copied, because their
  // hooks can mark this object on the way.
  SetChanged(source->Changed());
}

bool TWQ1550CentralStationReceiversSetting::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550CentralStationReceiversSetting*>(Source);
  if (!source) return false;
  return inherited::IsDifferent(Source) || FieldsDiffer(*source) || FAccounts.IsDifferent(&source->FAccounts) ||
         FIpGPRSReceivers.IsDifferent(&source->FIpGPRSReceivers) || FSMSReceivers.IsDifferent(&source->FSMSReceivers);
}

// ---- TWQ1550HoldQPath ---------------------------------------------------------------------------

NX_DEFINE_CLASS(TWQ1550HoldQPath)

void TWQ1550HoldQPath::SetNbrHoldQ(uint32_t Value) {
  if (!StoreIfDifferent(FNbrHoldQ, Value)) return;
  // Zones that still fit keep their numbers, unlike the flags in SetNbrZones: going from 3 to 5
  // keeps three and adds two zeros, and going back to 3 drops the last two.
  FHoldQZones.resize(FNbrHoldQ, 0);
}

uint8_t TWQ1550HoldQPath::GetHoldQZones(int HoldQNdx) const {
  if (HoldQNdx < 0 || static_cast<size_t>(HoldQNdx) >= FHoldQZones.size()) return 0;
  return FHoldQZones[static_cast<size_t>(HoldQNdx)];
}

void TWQ1550HoldQPath::SetHoldQZones(int HoldQNdx, uint8_t Value) {
  if (HoldQNdx < 0 || static_cast<size_t>(HoldQNdx) >= FHoldQZones.size()) return;
  if (StoreIfDifferent(FHoldQZones[static_cast<size_t>(HoldQNdx)], Value)) SetChanged(true);
}

void TWQ1550HoldQPath::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TWQ1550HoldQPath*>(&Source);
  if (!source) return;
  // Sizing first makes the array as long as the source's count, which keeps the direct indexing in
  // the loop below within range.
  SetNbrHoldQ(source->FNbrHoldQ);
  for (uint32_t k = 0; k < FNbrHoldQ; ++k) FHoldQZones[k] = source->GetHoldQZones(static_cast<int>(k));
}

bool TWQ1550HoldQPath::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TWQ1550HoldQPath*>(Source);
  // Unequal counts end the comparison here, so the loop below meets paths of the same count.
  if (!source || inherited::IsDifferent(Source) || FNbrHoldQ != source->FNbrHoldQ) return true;
  for (size_t k = 0; k < FHoldQZones.size(); ++k)
    if (FHoldQZones[k] != source->GetHoldQZones(static_cast<int>(k))) return true;
  return false;
}

}  // namespace panel
