/*
 * Gives the four LP896 item types their property tables, copying and comparison, and their lists a
 * typed lookup by number. One field list per item feeds both its table and its field operations,
 * and local macros build Assign and the usual IsDifferent on top. Two items add logic of their
 * own: the SMS phone packs its flags into a single byte, and the reportable code shortens its code
 * and chooses which fields to compare.
 */
#include "panel/options/lp896_items.h"

#include "netmsg/published_properties.h"

namespace panel {

// Each item: the root's copy, then its stored fields, then the source's changed flag.
#define HRVS_LP896_ITEM_ASSIGN(Class)                                    \
  void Class::Assign(const netmsg::TPersistent& Source) {                \
    inherited::Assign(Source);                                           \
    const auto* source = dynamic_cast<const Class*>(&Source);            \
    if (!source) return;                                                 \
    AssignFields(*source);                                               \
    SetChanged(source->Changed());                                       \
  }

// The null test comes first because FieldsDiffer takes a reference; a null source or one of
// another class therefore counts as different.
#define HRVS_LP896_ITEM_DIFFERENT(Class)                                        \
  bool Class::IsDifferent(const foundation::THalvionObject* Source) const {     \
    const auto* source = dynamic_cast<const Class*>(Source);                    \
    return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source);  \
  }

// The base lookup is called by its qualified name, since an unqualified call would reach this
// override again and recurse without end. The cast turns a missing item, or one of another type,
// into null.
#define HRVS_LP896_LIST_DEFINE(List, Item)                                         \
  HRVS_OPTION_LIST_DEFINE(List, Item, )                                            \
  Item* List::GetItemsWithNo(uint32_t No) const {                                  \
    return dynamic_cast<Item*>(foundation::THalvionObjectList::GetItemsWithNo(No)); \
  }

HRVS_OPTION_TABLE(TLP896SIMCard, HRVS_LP896_SIM_CARD)
HRVS_OPTION_FIELD_OPS(TLP896SIMCard, HRVS_LP896_SIM_CARD)
HRVS_LP896_ITEM_ASSIGN(TLP896SIMCard)
HRVS_LP896_ITEM_DIFFERENT(TLP896SIMCard)

HRVS_OPTION_TABLE(TLP896ReportingSequence, HRVS_LP896_REPORTING_SEQUENCE)
HRVS_OPTION_FIELD_OPS(TLP896ReportingSequence, HRVS_LP896_REPORTING_SEQUENCE)
HRVS_LP896_ITEM_ASSIGN(TLP896ReportingSequence)
HRVS_LP896_ITEM_DIFFERENT(TLP896ReportingSequence)

// ---- TLP896SMSPhone -----------------------------------------------------------------------------

// Active republishes the item root's property (it keeps the root's place in the stream).
HRVS_OPTION_TABLE(TLP896SMSPhone, HRVS_LP896_SMS_PHONE, NX_PROP_RW(Active, Active, SetActive),
                  NX_PROP_RW(ReportAlarm, ReportAlarm, SetReportAlarm),
                  NX_PROP_RW(ReportArmingDisarming, ReportArmingDisarming, SetReportArmingDisarming),
                  NX_PROP_RW(ReportTrouble, ReportTrouble, SetReportTrouble),
                  NX_PROP_RW(ReportTroubleRestore, ReportTroubleRestore, SetReportTroubleRestore))
HRVS_OPTION_FIELD_OPS(TLP896SMSPhone, HRVS_LP896_SMS_PHONE)
HRVS_LP896_ITEM_ASSIGN(TLP896SMSPhone)
HRVS_LP896_ITEM_DIFFERENT(TLP896SMSPhone)

void TLP896SMSPhone::SetBit(uint8_t Mask, bool Set) {
  // The operands are promoted to int, so ~Mask has high bits set and the result is narrowed back
  // to a byte. Bits outside Mask survive: setting 0x01 in 128 gives 129, and clearing 0x80 then
  // gives 1.
  const uint8_t value = Set ? static_cast<uint8_t>(FEventCallDirection | Mask)
                            : static_cast<uint8_t>(FEventCallDirection & ~Mask);
  SetEventCallDirection(value);
}

// Inverted, because the bit means inactive: activating the default 128 clears it and leaves 0.
void TLP896SMSPhone::SetActive(bool Value) { SetBit(0x80, !Value); }
// Independent of Active: a report flag can be set on an inactive phone and is kept when bit 7
// changes.
void TLP896SMSPhone::SetReportAlarm(bool Value) { SetBit(0x01, Value); }
void TLP896SMSPhone::SetReportArmingDisarming(bool Value) { SetBit(0x02, Value); }
void TLP896SMSPhone::SetReportTrouble(bool Value) { SetBit(0x04, Value); }
void TLP896SMSPhone::SetReportTroubleRestore(bool Value) { SetBit(0x08, Value); }

// ---- TLP896ReportableCode -----------------------------------------------------------------------

HRVS_OPTION_TABLE(TLP896ReportableCode, HRVS_LP896_REPORTABLE_CODE)
HRVS_OPTION_FIELD_OPS(TLP896ReportableCode, HRVS_LP896_REPORTABLE_CODE)
HRVS_LP896_ITEM_ASSIGN(TLP896ReportableCode)

bool TLP896ReportableCode::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TLP896ReportableCode*>(Source);
  // Written out by field instead of using FieldsDiffer like the other items, so a field added to
  // this item takes part only if it is named here.
  return !source || inherited::IsDifferent(Source) || FCID != source->FCID || FEnabled != source->FEnabled;
}

void TLP896ReportableCode::SetCID(const TLP896CIDCode& Value) {
  // The text is cut before it is compared, so passing "1134" while "113" is held changes nothing
  // and sets no mark. An empty or shorter text passes through whole, as substr from position 0
  // accepts any length.
  if (StoreIfDifferent(FCID, Value.substr(0, 3))) SetChanged(true);
}

// ---- Lists --------------------------------------------------------------------------------------

HRVS_LP896_LIST_DEFINE(TLP896SIMCardList, TLP896SIMCard)
HRVS_LP896_LIST_DEFINE(TLP896ReportingSequenceList, TLP896ReportingSequence)
HRVS_LP896_LIST_DEFINE(TLP896SMSPhoneList, TLP896SMSPhone)
HRVS_LP896_LIST_DEFINE(TLP896ReportableCodeList, TLP896ReportableCode)

}  // namespace panel
