// The record-based (Solvanta) family's users: one TSolvanta_SystemMaster and TSolvanta_User
// items in the panel's TUserlist. Besides code and names each carries an alarm-permission
// number, four remote pattern numbers, four card-or-remote slots with their selection flags
// and PC-access data. None of these values is streamed: the family's records carry them.
#pragma once

#include "panel/ds_block_pool.h"
#include "panel/items/panel_users.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace panel {

#define HRVS_SOLVANTA_CARD_REMOTE(X)                  \
  X(std::string, CardSiteCode, {}, public, plain)     \
  X(std::string, CardRemoteSerial, {}, public, plain)

namespace solvanta_kept {
struct TCardRemoteValues;
struct TSelectionValues;
}

// One card-or-remote slot of a user.
class TSolvanta_CardRemote : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_CardRemote, foundation::THalvionObject, HRVS_SOLVANTA_CARD_REMOTE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_CardRemote)
  // This level's fields from a slot kept as values, as AssignFields takes them: no setter runs.
  void AssignValues(const solvanta_kept::TCardRemoteValues& Values);
  // Site code, ":", serial, as stored.
  std::string AccessCardNo() const { return FCardSiteCode + ":" + FCardRemoteSerial; }
  bool Empty() const { return FCardSiteCode.empty() && FCardRemoteSerial.empty(); }
};

#define HRVS_USER_CARD_SELECTION(X)              \
  X(bool, UsedCardRemote1, true, public, plain)  \
  X(bool, UsedRemote1, false, public, plain)     \
  X(bool, UsedCardRemote2, true, public, plain)  \
  X(bool, UsedRemote2, true, public, plain)      \
  X(bool, UsedCardRemote3, false, public, plain) \
  X(bool, UsedRemote3, false, public, plain)     \
  X(bool, UsedCardRemote4, false, public, plain) \
  X(bool, UsedRemote4, false, public, plain)

class TUserCardSelection : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TUserCardSelection, foundation::THalvionObject, HRVS_USER_CARD_SELECTION)
 public:
  HRVS_OPTION_CONSTRUCTORS(TUserCardSelection)
  // This level's fields from a selection kept as values, as AssignFields takes them: no setter
  // runs.
  void AssignValues(const solvanta_kept::TSelectionValues& Values);
  // Writes the flag without a change mark (the slot setters of a user).
  void StoreUsedRemote1(bool Value) { FUsedRemote1 = Value; }
};

// The values both record-based user classes carry, pattern setters.
#define HRVS_SOLVANTA_USER_COMMON(X)                        \
  X(uint32_t, AlarmPermissionNo, 0, public, plain)          \
  X(uint32_t, UserPatternRemoteNo1, 0, public, plain)       \
  X(uint32_t, UserPatternRemoteNo2, 0, public, plain)       \
  X(uint32_t, UserPatternRemoteNo3, 0, public, plain)       \
  X(uint32_t, UserPatternRemoteNo4, 0, public, plain)       \
  X(bool, UserPCAccess, false, public, plain)               \
  X(uint32_t, AccessRights_RecordIndx, 0, public, plain)    \
  X(bool, ExtendedDelay, false, public, plain)

#define HRVS_SOLVANTA_USER(X) \
  HRVS_SOLVANTA_USER_COMMON(X) X(uint32_t, PCRightsProfileNo, 0, public, plain)

// The master keeps a login pair of its own beside the user's (which GetUser reads).
#define HRVS_SOLVANTA_MASTER(X)                                 \
  HRVS_SOLVANTA_USER_COMMON(X)                                  \
  X(std::u16string, MasterLoginName, u"", public, plain)        \
  X(std::u16string, MasterLoginPassword, u"", public, plain)

namespace solvanta_kept {

// The object part of an owned object kept as plain values: what THalvionObject::Assign
// copies (its GUID, change mark, numbers and access flag).
struct TObjectPart {
  foundation::TObjectGuid Guid;
  uint32_t No = 0;
  uint32_t ItemIndex = 0;
  bool Changed = false;
  bool UserHasAccess = true;
  // As THalvionObject::Assign from Source (Source's GUID drawn first when it waits for one).
  void From(const foundation::THalvionObject& Source);
  void From(const TObjectPart& Source);
  // Into a fresh object, one without handler, owner or notifier yet: its change mark tells
  // no one.
  void Into(foundation::THalvionObject& Object) const;
};

#define HRVS_KEPT_FROM_(T, N, D, S, A) F##N = Object.N();
#define HRVS_KEPT_INTO_(T, N, D, S, A) Object.Set##N(F##N);
#define HRVS_KEPT_DIFF_(T, N, D, S, A) || !(F##N == Object.N())
// The fields of a field list as plain values, with their defaults, and their copies to and
// from an object of Class; Differ as Class's field comparison.
#define HRVS_KEPT_VALUES(Name, Class, LIST)                                      \
  struct Name {                                                                 \
    LIST(HRVS_OPT_FIELD_)                                                       \
    void From(const Class& Object) { LIST(HRVS_KEPT_FROM_) }                    \
    void Into(Class& Object) const { LIST(HRVS_KEPT_INTO_) }                    \
    bool Differ(const Class& Object) const { return false LIST(HRVS_KEPT_DIFF_); } \
    bool operator==(const Name&) const = default;                               \
  };

HRVS_KEPT_VALUES(TCardRemoteValues, TSolvanta_CardRemote, HRVS_SOLVANTA_CARD_REMOTE)
HRVS_KEPT_VALUES(TSelectionValues, TUserCardSelection, HRVS_USER_CARD_SELECTION)

// One owned object: its values, until someone asks for the object; from then on the object,
// made from them. Values not yet written are the defaults (most slots of most users).
template <class T, class V>
struct TKept {
  TKept() = default;
  TKept(const TKept&) = delete;
  TKept& operator=(const TKept&) = delete;
  ~TKept() { delete Object.load(std::memory_order_relaxed); }
  T* Made() const { return Object.load(std::memory_order_acquire); }
  const V& Read() const {
    static const V defaults;
    return Values ? *Values : defaults;
  }
  V& Written() {
    if (!Values) Values.emplace();
    return *Values;
  }
  // Source's values.
  void TakeValues(const TKept& Source) {
    if (!Source.Values) Values.reset();
    else Written() = *Source.Values;
  }

  TObjectPart Part;
  std::optional<V> Values;
  mutable std::atomic<T*> Object{nullptr};
};

}  // namespace solvanta_kept

// The owned objects of a record-based user: the card selection and the four slots, all with
// the user as owner. A list of thousands of users is copied whole (a dialog's working copy)
// and few of its users are ever asked for these objects: each is kept as plain values until
// asked for, then made from them, with the user as owner and the handler the user handed
// its slots. What the objects show, their GUIDs, marks and notices, are those the objects
// would have had if made with the user.
class TSolvantaUserSlots {
 public:
  explicit TSolvantaUserSlots(foundation::THalvionObject* Owner);
  TSolvantaUserSlots(const TSolvantaUserSlots&) = delete;
  TSolvantaUserSlots& operator=(const TSolvantaUserSlots&) = delete;
  TUserCardSelection& Selection() const;
  TSolvanta_CardRemote& Slot(int Index) const;
  // Selection and slots by Assign.
  void Assign(const TSolvantaUserSlots& Source);
  // The card selection and the slots; a different selection marks the user.
  void TakeSelection(foundation::THalvionObject& User, const TUserCardSelection* Value);
  // The slot rule: nothing for an equal card; otherwise copied in and the user marked, and
  // a card with a site code or serial sets the user used. True when that card is not empty.
  bool TakeSlot(TPanelUser& User, int Index, const TSolvanta_CardRemote* Value);
  // Writes UsedRemote1 of the selection without a change mark.
  void StoreUsedRemote1(bool Value);

  // What the objects show, read without making them: a fill compares thousands of users'
  // selections and slots with their records and finds them equal, and a write reads them.
  solvanta_kept::TSelectionValues SelectionValues() const;
  // Whether a comparison of the selection with one numbered No holding Values finds them equal.
  bool SelectionIs(uint32_t No, const solvanta_kept::TSelectionValues& Values) const;
  // The selection and slot objects as far as they were made (null for one kept as values).
  const TUserCardSelection* MadeSelection() const { return FSelection.Made(); }
  const TSolvanta_CardRemote* MadeSlot(int Index) const { return FSlots[static_cast<size_t>(Index)].Made(); }
  const std::string& SlotSiteCode(int Index) const;
  const std::string& SlotRemoteSerial(int Index) const;
  // The setters of slot Index's texts: a different text stored (cut as the setter cuts it), the
  // slot marked, its handler and then its owner told. An unmade slot whose handler would be
  // told is made for it (the handler is told with the slot); otherwise its values take it.
  void SetSlotSiteCode(int Index, std::string_view Value);
  void SetSlotRemoteSerial(int Index, std::string_view Value);
  // Slot Index as by Assign from Value (nothing when Value is that slot).
  void AssignSlot(int Index, const TSolvanta_CardRemote& Value);
  // The same from Source's slot Index, and the selection setter's rule with Source's selection
  // (a different one taken, the user marked), without making Source's objects.
  void AssignSlotFrom(int Index, const TSolvantaUserSlots& Source);
  void TakeSelectionFrom(foundation::THalvionObject& User, const TSolvantaUserSlots& Source);
  // The four slots (the selection reaches the user through its owner).
  void SetOnChanged(const foundation::TNotifyEvent& Handler);
  // The same, the slots referring to Handler instead of holding copies of it.
  void ShareOnChanged(const foundation::TNotifyEvent& Handler);

 private:
  using TKeptSelection = solvanta_kept::TKept<TUserCardSelection, solvanta_kept::TSelectionValues>;
  using TKeptSlot = solvanta_kept::TKept<TSolvanta_CardRemote, solvanta_kept::TCardRemoteValues>;
  // The object, made when first asked for (on whichever thread asks first); Handed: it takes
  // the handler the user handed its slots.
  template <class T, class V>
  T& Made(const solvanta_kept::TKept<T, V>& Kept, bool Handed) const;
  // Target as an object assigned from Source's object.
  template <class T, class V>
  void AssignKept(solvanta_kept::TKept<T, V>& Target, const solvanta_kept::TKept<T, V>& Source,
                  const TSolvantaUserSlots& SourceSlots, bool Handed);
  // Whether a slot made now would have a handler to tell.
  bool SlotHandlerSet() const;
  void SetSlotText(int Index, std::string_view Value, std::string solvanta_kept::TCardRemoteValues::*Field,
                   const std::string& (TSolvanta_CardRemote::*Get)() const,
                   void (TSolvanta_CardRemote::*Set)(const std::string&));

  foundation::THalvionObject* FOwner;
  // The handler the slots refer to (ShareOnChanged), until SetOnChanged hands them copies.
  const foundation::TNotifyEvent* FSharedHandler = nullptr;
  TKeptSelection FSelection;
  std::array<TKeptSlot, 4> FSlots;
};

// Accessors of the owned objects (in the class body).
#define HRVS_SOLVANTA_USER_SLOT_ACCESS                                                            \
  TUserCardSelection& UserCardCodeSelection() const { return FObjects.Selection(); }             \
  void SetUserCardCodeSelection(const TUserCardSelection* Value) { FObjects.TakeSelection(*this, Value); } \
  TSolvanta_CardRemote& UserCardRemoteA() const { return FObjects.Slot(0); }                      \
  TSolvanta_CardRemote& UserCardRemoteB() const { return FObjects.Slot(1); }                      \
  TSolvanta_CardRemote& UserCardRemoteC() const { return FObjects.Slot(2); }                      \
  TSolvanta_CardRemote& UserCardRemoteD() const { return FObjects.Slot(3); }                      \
  /* The selection and slots as kept, for readers and writers that need no object. */            \
  TSolvantaUserSlots& KeptSlots() { return FObjects; }                                             \
  const TSolvantaUserSlots& KeptSlots() const { return FObjects; }

class TSolvanta_User : public TRegularUser {
  HRVS_OPTION_CLASS(TSolvanta_User, TRegularUser, HRVS_SOLVANTA_USER)
  // A panel's list holds thousands, made and freed a whole list at a time.
  HRVS_DS_POOLED(TSolvanta_User)
 public:
  TSolvanta_User();
  explicit TSolvanta_User(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_User() { SetOwner(OwnerObject); }

  HRVS_SOLVANTA_USER_SLOT_ACCESS
  // Slot A with a card also sets UsedRemote1 of the selection, slot B with a card clears it
  // (without marking the selection).
  void SetUserCardRemoteA(const TSolvanta_CardRemote* Value);
  void SetUserCardRemoteB(const TSolvanta_CardRemote* Value);
  void SetUserCardRemoteC(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 2, Value); }
  void SetUserCardRemoteD(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 3, Value); }

  // Assign: the regular user's copy, then from another record-based user its values, the
  // selection and the slots, without marks. IsDifferent: the user's rule.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void ShareOnChanged(const foundation::TNotifyEvent& Handler) override;
  // False for a source of another class. Otherwise takes the source's programming and keeps
  // its own GUID, number, positions, labels, names, code, login pair, PC access and slots;
  // the kept texts go back through their setters (a code that differs from the source's
  // sets the user used).
  bool CopyFrom(const TPanelUser* Source) override;
  // Takes every value of NewUser, keeping its own number, position and GUID.
  void SwitchUserNo(const TSolvanta_User& NewUser);

 private:
  TSolvantaUserSlots FObjects;
};

class TSolvanta_SystemMaster : public TSystemMaster {
  HRVS_OPTION_CLASS(TSolvanta_SystemMaster, TSystemMaster, HRVS_SOLVANTA_MASTER)
 public:
  TSolvanta_SystemMaster();
  explicit TSolvanta_SystemMaster(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_SystemMaster() {
    SetOwner(OwnerObject);
  }

  HRVS_SOLVANTA_USER_SLOT_ACCESS
  // The slot rule; the master's slots touch no selection flag.
  void SetUserCardRemoteA(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 0, Value); }
  void SetUserCardRemoteB(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 1, Value); }
  void SetUserCardRemoteC(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 2, Value); }
  void SetUserCardRemoteD(const TSolvanta_CardRemote* Value) { FObjects.TakeSlot(*this, 3, Value); }

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void ShareOnChanged(const foundation::TNotifyEvent& Handler) override;

 private:
  TSolvantaUserSlots FObjects;
};

}  // namespace panel
