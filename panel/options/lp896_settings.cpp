/*
 * Keeps the settings of one communicator, copies them and compares them, adding by hand what the
 * generated field accessors do not cover. An address given as text is parsed into four bytes;
 * Assign goes the other way and rebuilds the text from the source's bytes. Address and list
 * setters mark the object changed when something differs, while the count setters only store the
 * count and grow the matching list. Comparison uses its own selection of fields instead of the
 * generated FieldsDiffer.
 */
#include "panel/options/lp896_settings.h"

#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"
#include "panel/options/owned_lists.h"

#include <cstdio>

namespace panel {

namespace {

struct LanguageEntry {
  int textId;
  const char* english;
};

// The position in this table, not textId, is the number shown and the value SMSLanguage refers to.
// French Canadian has textId 2237 but stands at position 26, so inserting or sorting entries would
// change the meaning of numbers already stored; a new language belongs at the end.
constexpr LanguageEntry kSMSLanguages[] = {
    {418, "English"},    {419, "French"},     {420, "Spanish"},   {421, "Italian"},  {422, "Swedish"},
    {423, "Polish"},     {424, "Portuguese"}, {425, "German"},    {426, "Turkish"},  {427, "Hungarian"},
    {428, "Czech"},      {429, "Dutch"},      {430, "Croatian"},  {431, "Greek"},    {432, "Hebrew"},
    {433, "Russian"},    {434, "Bulgarian"},  {435, "Romanian"},  {436, "Slovak"},   {437, "Chinese"},
    {438, "Serbian"},    {1519, "Malay"},     {1520, "Slovenian"}, {1521, "Lithuanian"}, {1522, "Finnish"},
    {1523, "Estonian"},  {2237, "French Canadian"}, {1524, "Belgian"}, {1525, "Latvian"}, {2238, "Albanian"},
    {2239, "Macedonian"},
};

std::string DottedFromBytes(const uint8_t (&b)[4]) {
  char text[32];
  std::snprintf(text, sizeof text, "%.03d.%.03d.%.03d.%.03d", b[0], b[1], b[2], b[3]);
  return text;
}

// Adds to whatever the list already holds and removes nothing; a count of 0 leaves it alone.
void AppendItems(foundation::THalvionObjectList& list, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) list.AddNewItem();
}

}  // namespace

// Table and field operations are expanded separately because HRVS_OPTION_DEFINE would also define
// Assign and IsDifferent, which are written by hand below.
HRVS_OPTION_TABLE(TLP896PanelSetting, HRVS_LP896_PANEL_SETTING)
HRVS_OPTION_FIELD_OPS(TLP896PanelSetting, HRVS_LP896_PANEL_SETTING)

std::vector<std::string> SMSLanguageNames() {
  std::vector<std::string> names;
  names.reserve(std::size(kSMSLanguages));
  // Counts table positions from 0 and is printed with two digits, so the numbers line up with the
  // values of SMSLanguage.
  int index = 0;
  for (const LanguageEntry& entry : kSMSLanguages)
    names.push_back(foundation::IntToStrZeroPadded(index++, 2) + " - " +
                    foundation::TranslateConst(entry.textId, entry.english));
  return names;
}

// The language names are translated here once, so an existing object keeps the names of the
// language that was active when it was built.
TLP896PanelSetting::TLP896PanelSetting() : FSMSLanguageList(SMSLanguageNames()) {
  HookList(FSIMCardList, *this);
  HookList(FReportingSequenceList, *this);
  HookList(FSMSPhoneList, *this);
  HookList(FReportableCodeList, *this);
}

// Delegating first means the defaults and the list hooks are in place before the owner is stored.
TLP896PanelSetting::TLP896PanelSetting(foundation::IHvxIntfBase* OwnerObject) : TLP896PanelSetting() {
  SetOwner(OwnerObject);
}

// The text setter parses the stored text, already cut to 255 characters, and marks the change
// after the bytes are updated. A text equal to the held one returns early, leaving the bytes
// untouched even if they were set on their own. Byte indexes run from 1 to 4, so index 4 reaches
// element 3; outside that range the getter gives 0 and the setter does nothing.
#define HRVS_LP896_ADDRESS_DEFINE_(N)                                                              \
  void TLP896PanelSetting::Set##N(const std::string& Value) {                                      \
    if (!StoreIfDifferent(F##N, Value)) return;                                                    \
    foundation::IPTextToBytes(F##N, F##N##Bytes[0], F##N##Bytes[1], F##N##Bytes[2], F##N##Bytes[3]); \
    SetChanged(true);                                                                              \
  }                                                                                                \
  uint8_t TLP896PanelSetting::Get##N##Values(int Index) const {                                    \
    return Index >= 1 && Index <= 4 ? F##N##Bytes[Index - 1] : 0;                                  \
  }                                                                                                \
  void TLP896PanelSetting::Set##N##Values(int Index, uint8_t Value) {                              \
    if (Index >= 1 && Index <= 4 && StoreIfDifferent(F##N##Bytes[Index - 1], Value)) SetChanged(true); \
  }
HRVS_LP896_ADDRESSES(HRVS_LP896_ADDRESS_DEFINE_)
#undef HRVS_LP896_ADDRESS_DEFINE_

void TLP896PanelSetting::SetNbrSIMCards(const uint32_t& Value) {
  // The new count is the number of items added, not the final size: going from 0 to 2 appends two
  // items, and then from 2 to 3 appends three more, giving five. Setting the same count again
  // appends nothing.
  if (StoreIfDifferent(FNbrSIMCards, Value)) AppendItems(FSIMCardList, Value);
}

void TLP896PanelSetting::SetNbrReportingSequences(const uint32_t& Value) {
  if (StoreIfDifferent(FNbrReportingSequences, Value)) AppendItems(FReportingSequenceList, Value);
}

void TLP896PanelSetting::SetNbrSMSPhone(const uint32_t& Value) {
  if (StoreIfDifferent(FNbrSMSPhone, Value)) AppendItems(FSMSPhoneList, Value);
}

void TLP896PanelSetting::SetNbrReportableCodes(const uint32_t& Value) {
  if (StoreIfDifferent(FNbrReportableCodes, Value)) AppendItems(FReportableCodeList, Value);
}

void TLP896PanelSetting::SetSIMCardList(const TLP896SIMCardList* Value) {
  if (TakeIfDifferent(FSIMCardList, Value)) SetChanged(true);
}

void TLP896PanelSetting::SetReportingSequenceList(const TLP896ReportingSequenceList* Value) {
  if (TakeIfDifferent(FReportingSequenceList, Value)) SetChanged(true);
}

void TLP896PanelSetting::SetSMSPhoneList(const TLP896SMSPhoneList* Value) {
  if (TakeIfDifferent(FSMSPhoneList, Value)) SetChanged(true);
}

void TLP896PanelSetting::SetReportableCodeList(const TLP896ReportableCodeList* Value) {
  if (TakeIfDifferent(FReportableCodeList, Value)) SetChanged(true);
}

void TLP896PanelSetting::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TLP896PanelSetting*>(&Source);
  // A source of another class contributes only the parent's part.
  if (!source) return;
  // Copies the fields directly, the counts included, so no count setter runs and no items are
  // appended here.
  AssignFields(*source);
  // Each address: the source's bytes, and a text rebuilt from them.
#define HRVS_LP896_ADDRESS_COPY_(N)                                         \
  for (int k = 1; k <= 4; ++k) F##N##Bytes[k - 1] = source->Get##N##Values(k); \
  F##N = DottedFromBytes(F##N##Bytes);
  // Has to follow AssignFields, which has just copied the source's texts; these are replaced by
  // padded ones made from the bytes.
  HRVS_LP896_ADDRESSES(HRVS_LP896_ADDRESS_COPY_)
#undef HRVS_LP896_ADDRESS_COPY_
  FSIMCardList.Assign(source->FSIMCardList);
  FReportingSequenceList.Assign(source->FReportingSequenceList);
  FSMSPhoneList.Assign(source->FSMSPhoneList);
  FReportableCodeList.Assign(source->FReportableCodeList);
  FSMSLanguageList = source->FSMSLanguageList;
  // Comes last so that the flag ends up as the source's, whatever the copying above did to it.
  SetChanged(source->Changed());
}

// The fields IsDifferent compares (beside the four lists).
#define HRVS_LP896_COMPARED(Y)                                                                             \
  Y(NbrSIMCards) Y(IPPassword) Y(HLCPollingTime) Y(DHCPEnabled) Y(IPAddress) Y(SubnetMask) Y(Gateway)      \
  Y(DNSAddress) Y(SoftwarePort) Y(HTTPPort) Y(HTTPSPort) Y(HTTPSEnabled) Y(OtherLanguageEnabled)           \
  Y(IPAndGPRSModuleNetworkFailureTime) Y(SerialComBaudRateBetweenLP896andPC) Y(LandlineMonitoringEnable)   \
  Y(LocalEventAccountNumber) Y(LocalEventsSequenceToUseWhenReporting) Y(TroubleReportingEnable)            \
  Y(DialerDialToneFrequency1) Y(DialerDialToneFrequency2) Y(DialerHandshakeOffHookDuration)               \
  Y(DialerHandshakeTone1Frequency) Y(DialerHandshakeTone1Duration) Y(DialerHandshakePauseDuration)        \
  Y(DialerHandshakeTone2Frequency) Y(DialerHandshakeTone2Duration) Y(DialerKissoffToneFrequency)          \
  Y(DialerKissoffToneDuration) Y(DialerSensitivityAttenuation) Y(PrePaidNotificationSMSPhoneTrigger1)     \
  Y(PrePaidNotificationSMSPhoneTrigger2) Y(SMSLanguage) Y(GPRSSoftwarePort) Y(GPRSDNSAddress)             \
  Y(GPRSIPAddressStatus) Y(GPRSModulePassword) Y(GPRSModuleResetCIDCode) Y(RT6_RT3_Enabled)               \
  Y(RT6_Enabled) Y(RT3_Enabled) Y(RT6_RT3_ReportPanelTestEnabled)
// Each expansion starts with the or operator, so the list can only continue an expression that
// already has a left operand.
#define HRVS_LP896_DIFF_(N) || F##N != source->F##N

// A null source or one of another class fails the cast and counts as different, and the test for
// that must stay first because the later terms dereference source. Addresses are compared by their
// text.
bool TLP896PanelSetting::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TLP896PanelSetting*>(Source);
  return !source || inherited::IsDifferent(Source) HRVS_LP896_COMPARED(HRVS_LP896_DIFF_) ||
         FSIMCardList.IsDifferent(&source->FSIMCardList) ||
         FReportingSequenceList.IsDifferent(&source->FReportingSequenceList) ||
         FReportableCodeList.IsDifferent(&source->FReportableCodeList) ||
         FSMSPhoneList.IsDifferent(&source->FSMSPhoneList);
}

}  // namespace panel
