// The alarm and access permissions of the Ventrima users and the extra user data. The image
// holds each user's option sets but no permission lists: a user links to the list item whose
// GUID its own permission carries, users with equal options share an item, and the lists and
// the links are kept in the panel's data stream between uses of the program. The OLA panels
// keep only the names as extra data and derive the links again at every read.
//
// Names are personal data: they never go into a log or an error text.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/cached_cast.h"
#include "foundation/errors.h"
#include "panel/ds_memory_stream.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/permission_links.h"
#include "panel/families/ventrima/user_codec.h"
#include "panel/items/user_cards.h"
#include "platform/guid.h"

namespace panel {

namespace {

// The lists kept whole, and the extra data of each user (record = user number).
constexpr uint32_t kAlarmPermissionListRecordType = 65536;
constexpr uint32_t kAccessPermissionListRecordType = 65537;
constexpr uint32_t kStoredPermissionListRecordNo = 1;
constexpr uint32_t kStoredPermissionListGroup = 65536;
constexpr uint32_t kVUExtraDataRecordType = 3;
constexpr uint32_t kVUExtraDataGroup = 65536;
constexpr uint32_t kOLAExtraDataRecordType = 69888;
constexpr uint32_t kOLAExtraDataGroup = 69892;
// The two built-in items of each list ("MasterDefault", "Default").
constexpr int kBuiltInPermissions = 2;

// Runs Load; false when it fails or the stored bytes cannot be read. Any callable: the
// readers call it once per user, and a std::function of their captures was a heap block each.
template <class F>
bool LoadedFine(F&& Load) {
  try {
    return Load();
  } catch (const foundation::EStreamError&) {
    return false;
  } catch (const foundation::EConvertError&) {
    return false;
  }
}

// List keeps its built-in items and then copies of the loaded items from position 3 that are
// of class T.
template <class T>
void TakeStoredItems(foundation::THalvionObjectList& List, const foundation::THalvionObjectList& Loaded) {
  while (List.Count() > kBuiltInPermissions) List.RemoveObject(List.GetItem(List.Count() - 1));
  for (int i = kBuiltInPermissions; i < Loaded.Count(); ++i) {
    const auto* item = dynamic_cast<const T*>(Loaded.GetItem(i));
    if (!item) continue;
    auto added = std::make_unique<T>();
    added->Assign(*item);
    List.Add(std::move(added));
  }
}

// Loaded becomes the stored list of RecordType and Own its built-in items and Loaded's items of
// class T after them; false (Own unchanged) when the list is missing or cannot be read.
template <class T, class L>
bool TakeStoredList(THalvion_Panel& Panel, uint32_t RecordType, foundation::THalvionObjectList& Own, L& Loaded) {
  if (!LoadedFine([&] {
        return Panel.LoadListFromRecord(RecordType, kStoredPermissionListRecordNo, Loaded, kStoredPermissionListGroup);
      }))
    return false;
  TakeStoredItems<T>(Own, Loaded);
  return true;
}

bool SameSchedule(const TPanelAccessSchedule& A, const TPanelAccessSchedule& B) {
  auto sameInterval = [](const TIntervalSchedule& X, const TIntervalSchedule& Y) {
    return X.DaysSchedules() == Y.DaysSchedules() && X.Schedule_StartTime() == Y.Schedule_StartTime() &&
           X.Schedule_EndTime() == Y.Schedule_EndTime();
  };
  return A.ScheduleID() == B.ScheduleID() && sameInterval(A.ScheduleIntervalA(), B.ScheduleIntervalA()) &&
         sameInterval(A.ScheduleIntervalB(), B.ScheduleIntervalB()) && A.BackupSchedule() == B.BackupSchedule();
}

// Links a user's permission User to an item of Items: an unlinked one takes the first item
// with its options, or a new item (Add); a linked one whose item is gone gets a new item; one
// whose options no longer match its item changes that item (Copy) when it is the item's only
// user and gets a new item when others share it.
template <class T, class GuidOf, class Same, class Copy, class Add, class Count>
void LinkToList(T& User, const foundation::THalvionObjectList& Items, GuidOf guidOf, Same same, Copy copy, Add add,
                Count count) {
  // A list's items are nearly all of one class: the class last proved is checked first.
  static foundation::TCastCache seen;
  const auto itemAt = [&Items](int I) { return foundation::CachedDownCast<T>(Items.GetItem(I), seen); };
  if (guidOf(User) == platform::Guid{}) {
    for (int i = 0; i < Items.Count(); ++i)
      if (auto* item = itemAt(i); item && same(*item, User)) {
        User.Assign(*item);
        return;
      }
    add(User);
    return;
  }
  T* linked = nullptr;
  for (int i = 0; i < Items.Count() && !linked; ++i)
    if (auto* item = itemAt(i); item && guidOf(*item) == guidOf(User)) linked = item;
  if (!linked) {
    add(User);
    return;
  }
  if (same(*linked, User)) return;
  const int32_t users = count(guidOf(User));
  if (users == 1)
    copy(*linked, User);
  else if (users > 1)
    add(User);
}

// The index of the alarm-permission list while a TAlarmPermissionLinks lives: the first item
// of each GUID and the first item of each option set (partitions and code-options byte, which
// is what SameAlarmPermissionOptions compares), for the items up to Seen, and how many items
// from the first are numbered 1, 2, ... in their order (Dense), so that an item added after
// them is numbered without a walk of the list. The list only grows while users are linked and
// its items keep their numbers; an item whose options change drops the index.
struct TGuidHash {
  size_t operator()(const platform::Guid& G) const {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, &G, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&G) + 8, 8);
    return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

// The place of the first item of each key, in one array (open addressing): the index is made
// afresh at every read with about a thousand items, which a node per entry would allocate one
// by one.
template <class K, class H>
class TFirstItemByKey {
 public:
  void Clear() {
    FSlots.clear();
    FUsed = 0;
  }
  // Room for Count entries without growing on the way.
  void Reserve(size_t Count) {
    size_t size = 64;
    while (size < Count * 2) size *= 2;
    if (size > FSlots.size()) Grow(size);
  }
  // Position (0 or more) becomes the entry of Key unless Key has one already.
  void TryEmplace(const K& Key, int Position) {
    if ((FUsed + 1) * 2 > FSlots.size()) Grow(std::max<size_t>(64, FSlots.size() * 2));
    TSlot& slot = SlotOf(FSlots, Key);
    if (slot.Position >= 0) return;
    slot = {Key, Position};
    ++FUsed;
  }
  // -1 for none.
  int Find(const K& Key) const {
    if (FSlots.empty()) return -1;
    return SlotOf(const_cast<std::vector<TSlot>&>(FSlots), Key).Position;
  }

 private:
  struct TSlot {
    K Key{};
    int Position = -1;
  };
  // The slot holding Key, or the empty slot where it would go; Slots has a free slot and a
  // size that is a power of two.
  static TSlot& SlotOf(std::vector<TSlot>& Slots, const K& Key) {
    const size_t mask = Slots.size() - 1;
    for (size_t at = H{}(Key) & mask;; at = (at + 1) & mask)
      if (Slots[at].Position < 0 || Slots[at].Key == Key) return Slots[at];
  }
  void Grow(size_t Size) {
    std::vector<TSlot> larger(Size);
    for (const TSlot& slot : FSlots)
      if (slot.Position >= 0) SlotOf(larger, slot.Key) = slot;
    FSlots = std::move(larger);
  }
  std::vector<TSlot> FSlots;
  size_t FUsed = 0;
};

struct TOptionsKeyHash {
  size_t operator()(uint32_t Key) const { return static_cast<size_t>((Key * 0x9E3779B97F4A7C15ull) >> 32); }
};

// Kept items (the panel's, while a fill links) come after the list's items: a position below
// the list's count is its item, one above a kept item.
struct TAlarmIndex {
  const foundation::THalvionObjectList* List = nullptr;
  int Adding = 0;  // room kept for as many more items
  int Seen = 0;
  int Dense = 0;
  TFirstItemByKey<platform::Guid, TGuidHash> ByGuid;
  TFirstItemByKey<uint32_t, TOptionsKeyHash> ByOptions;

  static uint32_t KeyOf(TUserPartitions Partitions, uint8_t OptionsByte) {
    return uint32_t{Partitions.Bits} << 8 | OptionsByte;
  }
  static bool KeyOf(const TPanelAlarmPermission& P, uint32_t& Key) {
    static foundation::TCastCache seen;
    const auto* krn = foundation::CachedDownCast<const TKRNAlarmPermission>(&P, seen);
    if (!krn) return false;
    Key = KeyOf(krn->UserPartitions(), ventrima::CodeOptionsByte(krn->KRNCodeOptions()));
    return true;
  }
  static int KeptCount(const ventrima::TKeptAlarmPermissions* Kept) {
    return Kept ? static_cast<int>(Kept->Items.size()) : 0;
  }
  void Drop() {
    Seen = 0;
    Dense = 0;
    ByGuid.Clear();
    ByOptions.Clear();
  }
  // Takes in the items (list items, then Kept's) added since the last use.
  void CatchUp(const ventrima::TKeptAlarmPermissions* Kept) {
    static foundation::TCastCache seen;
    const int listed = List->Count();
    const int count = listed + KeptCount(Kept);
    if (count < Seen) Drop();
    if (Seen < count) {
      const size_t room = static_cast<size_t>(count + (Seen == 0 ? Adding : 0));
      ByGuid.Reserve(room);
      ByOptions.Reserve(room);
    }
    for (; Seen < count; ++Seen) {
      if (Seen >= listed) {
        const ventrima::TKeptAlarmPermission& kept = Kept->Items[static_cast<size_t>(Seen - listed)];
        if (Dense == Seen && kept.No == static_cast<uint32_t>(Seen) + 1) ++Dense;
        ByGuid.TryEmplace(kept.Guid, Seen);
        ByOptions.TryEmplace(KeyOf(kept.Partitions, kept.Options.Byte), Seen);
        continue;
      }
      // The list's own item, proved here once (the typed accessor would prove it again).
      auto* item = foundation::CachedDownCast<TPanelAlarmPermission>(
          List->foundation::THalvionObjectList::GetItem(Seen), seen);
      if (item && Dense == Seen && item->No == static_cast<uint32_t>(Seen) + 1) ++Dense;
      if (!item) continue;
      ByGuid.TryEmplace(item->AlarmPermissionGUID(), Seen);
      uint32_t key = 0;
      if (KeyOf(*item, key)) ByOptions.TryEmplace(key, Seen);
    }
  }
  // The list's item at Position (null for a kept one).
  TPanelAlarmPermission* ItemAt(int Position) const {
    if (Position >= List->Count()) return nullptr;
    static foundation::TCastCache seen;
    return foundation::CachedDownCast<TPanelAlarmPermission>(
        List->foundation::THalvionObjectList::GetItem(Position), seen);
  }
  // The kept item at Position (null for a list item).
  static ventrima::TKeptAlarmPermission* KeptAt(const foundation::THalvionObjectList& List,
                                                ventrima::TKeptAlarmPermissions* Kept, int Position) {
    const int at = Position - List.Count();
    if (!Kept || at < 0 || at >= KeptCount(Kept)) return nullptr;
    return &Kept->Items[static_cast<size_t>(at)];
  }
};

TAlarmIndex* gAlarmIndex = nullptr;

bool SameAccessControl(const TAccessControlOptions& A, const TAccessControlOptions& B) {
  return A.Access_Control_Enabled() == B.Access_Control_Enabled() &&
         A.Can_Disarm_On_Access() == B.Can_Disarm_On_Access() && A.ArmType() == B.ArmType() &&
         A.Tolerence_Window() == B.Tolerence_Window() && A.PIN_On_Schedule() == B.PIN_On_Schedule() &&
         A.Card_And_PIN_Disarm() == B.Card_And_PIN_Disarm();
}

}  // namespace

// ---- Alarm permissions --------------------------------------------------------------------------

void TVentrimaPanel_VU::FillAlarmPermissionList() {
  TAlarmPermissionList* own = GetAlarmPermissionList();
  if (!own) return;
  TAlarmPermissionList loaded;
  if (!TakeStoredList<TKRNAlarmPermission>(*this, kAlarmPermissionListRecordType, *own, loaded)) return;
  // The built-in items are made anew with every panel: they take the GUIDs their users were
  // stored with, so that those users find them again instead of each getting a new item.
  for (int i = 0; i < kBuiltInPermissions && i < own->Count() && i < loaded.Count(); ++i) {
    TPanelAlarmPermission* builtIn = own->GetItem(i);
    const TPanelAlarmPermission* stored = loaded.GetItem(i);
    if (builtIn && stored && stored->AlarmPermissionGUID() != platform::Guid{})
      builtIn->SetAlarmPermissionGUID(stored->AlarmPermissionGUID());
  }
}

void TVentrimaPanel_VU::SetAlarmPermissionList(TAlarmPermissionList* Value) {
  TAlarmPermissionList* own = GetAlarmPermissionList();
  if (!Value || !own) return;
  if (Value != own) SyncObjectList(Value, own);
  for (int i = 0; i < own->Count(); ++i)
    if (TPanelAlarmPermission* permission = own->GetItem(i); permission && permission->Changed())
      UpdateUsersOfPermission(permission);
  // The panel's own list: the sync has emptied Value.
  SaveListToRecord(kAlarmPermissionListRecordType, kStoredPermissionListRecordNo, *own, kStoredPermissionListGroup);
}

int32_t TVentrimaPanel_VU::CountUsersWithPermission(const platform::Guid& PermissionGUID) {
  int32_t count = 0;
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n)
    if (auto* user = ventrima::As<TKRNUser>(UserAt(n)); user && user->AlarmPermission().AlarmPermissionGUID() == PermissionGUID)
      ++count;
  return count;
}

bool TVentrimaPanel_VU::SameAlarmPermissionOptions(const TPanelAlarmPermission* A, const TPanelAlarmPermission* B) {
  static foundation::TCastCache seen;
  const auto* a = foundation::CachedDownCast<const TKRNAlarmPermission>(A, seen);
  const auto* b = foundation::CachedDownCast<const TKRNAlarmPermission>(B, seen);
  return a && b && a->UserPartitions() == b->UserPartitions() &&
         ventrima::CodeOptionsByte(a->KRNCodeOptions()) == ventrima::CodeOptionsByte(b->KRNCodeOptions());
}

void TVentrimaPanel_VU::CopyAlarmPermissionOptions(TPanelAlarmPermission* Target, const TPanelAlarmPermission* Source) {
  auto* target = ventrima::As<TKRNAlarmPermission>(Target);
  const auto* source = ventrima::As<const TKRNAlarmPermission>(Source);
  if (!target || !source) return;
  target->SetUserPartitions(source->UserPartitions());
  target->KRNCodeOptions().Assign(source->KRNCodeOptions());
}

void ventrima::TKeptCodeOptions::Take(const TKRNCodeOptions& Source) {
#define HRVS_TAKE_CODE_OPTION_(Type, Name, Default, Visibility, Access) Name = Source.Name();
  HRVS_KRN_CODE_OPTIONS(HRVS_TAKE_CODE_OPTION_)
#undef HRVS_TAKE_CODE_OPTION_
  Guid = Source.Guid();
  No = Source.No;
  ItemIndex = Source.ItemIndex;
  UserHasAccess = Source.UserHasAccess;
  Changed = Source.Changed();
  Byte = ventrima::CodeOptionsByte(Source);
}

void ventrima::TKeptCodeOptions::Give(TKRNCodeOptions& Target) const {
#define HRVS_GIVE_CODE_OPTION_(Type, Name, Default, Visibility, Access) Target.Set##Name(Name);
  HRVS_KRN_CODE_OPTIONS(HRVS_GIVE_CODE_OPTION_)
#undef HRVS_GIVE_CODE_OPTION_
  Target.SetGuid(Guid);
  Target.No = No;
  Target.ItemIndex = ItemIndex;
  Target.UserHasAccess = UserHasAccess;
  // Last: the setters above mark it.
  Target.SetChanged(Changed);
}

void ventrima::ShapeAlarmPermission(TKRNAlarmPermission& Target, const TKeptAlarmPermission& Kept, bool WithOptions) {
  Target.SetGuid(Kept.Guid);
  Target.SetAlarmPermissionGUID(Kept.Guid);
  Target.SetAlarmPermissionLabel(Kept.Label);
  if (!WithOptions) return;
  Target.SetUserPartitions(Kept.Partitions);
  // Model objects live on the main thread: one source object serves every copy.
  static TKRNCodeOptions source;
  Kept.Options.Give(source);
  Target.KRNCodeOptions().Assign(source);
}

TAlarmPermissionList* TVentrimaPanel_VU::GetAlarmPermissionList() const {
  MakeKeptAlarmPermissions();
  return FAlarmPermissionList.get();
}

namespace {

// Appends the item of Values to List, given its values before it joins the list (it has no
// owner then, so its setters mark only itself); numbered by the list when Values has no number.
TKRNAlarmPermission& AppendAlarmPermission(TAlarmPermissionList& List, const ventrima::TKeptAlarmPermission& Values) {
  auto made = std::make_unique<TKRNAlarmPermission>();
  TKRNAlarmPermission& item = *made;
  ventrima::ShapeAlarmPermission(item, Values);
  if (Values.No != 0) List.SetNextIDHint(Values.No);  // its own number, without a walk of the list
  List.Add(std::move(made));
  List.SetNextIDHint(0);
  if (Values.No != 0) item.No = Values.No;
  return item;
}

// Values takes From's options and the rest a new item takes from the user it is made for.
void TakeFromUser(ventrima::TKeptAlarmPermission& Values, const TKRNAlarmPermission& From, uint32_t No) {
  Values.Guid = platform::CreateGuid();
  Values.No = From.AlarmPermissionID() != 0 ? From.AlarmPermissionID() : No;
  Values.Label = From.AlarmPermissionLabel();
  Values.Partitions = From.UserPartitions();
  Values.Options.Take(From.KRNCodeOptions());
}

}  // namespace

void TVentrimaPanel_VU::MakeKeptAlarmPermissions() const {
  if (!FKeptAlarmPermissions || FKeptAlarmPermissions->Items.empty()) return;
  // Taken out first, so that nothing the list's adds tell finds them kept as well.
  std::deque<ventrima::TKeptAlarmPermission> kept;
  kept.swap(FKeptAlarmPermissions->Items);
  // The list and its owner were marked when the values were kept.
  if (TAlarmPermissionList* list = FAlarmPermissionList.get())
    for (const ventrima::TKeptAlarmPermission& values : kept) AppendAlarmPermission(*list, values);
}

void TVentrimaPanel_VU::AddAlarmPermissionFromUser(TPanelAlarmPermission* UserPermission) {
  auto* from = ventrima::As<TKRNAlarmPermission>(UserPermission);
  TAlarmPermissionList* list = FAlarmPermissionList.get();
  if (!from || !list) return;
  // While a fill links its users, items numbered 1 to the count (kept ones included) leave the
  // count + 1 as the first free number, and the new item is kept as values unless the list
  // tells of each item's change (its handler would be told with the item).
  if (gAlarmIndex && gAlarmIndex->List == list && !list->OnObjectChangedInList) {
    gAlarmIndex->CatchUp(FKeptAlarmPermissions.get());
    const int count = list->Count() + TAlarmIndex::KeptCount(FKeptAlarmPermissions.get());
    if (gAlarmIndex->Dense == count) {
      if (!FKeptAlarmPermissions) FKeptAlarmPermissions = std::make_unique<ventrima::TKeptAlarmPermissions>();
      ventrima::TKeptAlarmPermission& values = FKeptAlarmPermissions->Items.emplace_back();
      TakeFromUser(values, *from, static_cast<uint32_t>(count) + 1);
      values.ItemIndex = static_cast<uint32_t>(count);
      // What the new item's changes would have told the list and its owner.
      list->NoteItemChanged(nullptr);
      TakeKeptAlarmPermission(*from, values, true);
      return;
    }
  }
  MakeKeptAlarmPermissions();
  ventrima::TKeptAlarmPermission values;
  TakeFromUser(values, *from, 0);
  TKRNAlarmPermission& added = AppendAlarmPermission(*list, values);
  list->NoteItemChanged(&added);
  from->Assign(added);
}

void TVentrimaPanel_VU::TakeKeptAlarmPermission(TPanelAlarmPermission& User, const ventrima::TKeptAlarmPermission& Kept,
                                                bool Source) {
  TKRNAlarmPermission& taken = FKeptAlarmPermissions->Taken;
  ventrima::ShapeAlarmPermission(taken, Kept, !Source);
  taken.No = Kept.No;
  taken.ItemIndex = Kept.ItemIndex;
  taken.SetChanged(true);
  if (Source)
    // The areas and options are the user's own, as they were just kept: their copy (the
    // family level of Assign) would change nothing.
    User.TPanelAlarmPermission::Assign(taken);
  else
    User.Assign(taken);
}

ventrima::TAlarmPermissionLinks::TAlarmPermissionLinks(const foundation::THalvionObjectList* List, int Adding) {
  if (!List || gAlarmIndex) return;
  gAlarmIndex = new TAlarmIndex;
  gAlarmIndex->List = List;
  gAlarmIndex->Adding = std::max(0, Adding);
  FOwns = true;
}

ventrima::TAlarmPermissionLinks::~TAlarmPermissionLinks() {
  if (!FOwns) return;
  delete gAlarmIndex;
  gAlarmIndex = nullptr;
}

void TVentrimaPanel_VU::AssignUserAlarmPermission(TPanelAlarmPermission* UserPermission) {
  TAlarmPermissionList* list = FAlarmPermissionList.get();
  if (!UserPermission || !list) return;
  if (gAlarmIndex && gAlarmIndex->List == list) {
    // As LinkToList below, with the items (the list's and the kept ones) found through the
    // index.
    TAlarmIndex& index = *gAlarmIndex;
    index.CatchUp(FKeptAlarmPermissions.get());
    TPanelAlarmPermission& user = *UserPermission;
    if (user.AlarmPermissionGUID() == platform::Guid{}) {
      uint32_t key = 0;
      if (TAlarmIndex::KeyOf(user, key))
        if (const int found = index.ByOptions.Find(key); found >= 0) {
          if (TPanelAlarmPermission* item = index.ItemAt(found))
            user.Assign(*item);
          else if (ventrima::TKeptAlarmPermission* kept = TAlarmIndex::KeptAt(*list, FKeptAlarmPermissions.get(), found))
            TakeKeptAlarmPermission(user, *kept, false);
          return;
        }
      AddAlarmPermissionFromUser(&user);
      return;
    }
    const int linked = index.ByGuid.Find(user.AlarmPermissionGUID());
    TPanelAlarmPermission* item = linked >= 0 ? index.ItemAt(linked) : nullptr;
    ventrima::TKeptAlarmPermission* kept =
        linked >= 0 && !item ? TAlarmIndex::KeptAt(*list, FKeptAlarmPermissions.get(), linked) : nullptr;
    if (!item && !kept) {
      AddAlarmPermissionFromUser(&user);
      return;
    }
    const TKRNAlarmPermission* krn = ventrima::As<TKRNAlarmPermission>(&user);
    if (item ? SameAlarmPermissionOptions(item, &user)
             : krn && krn->UserPartitions() == kept->Partitions &&
                   ventrima::CodeOptionsByte(krn->KRNCodeOptions()) == kept->Options.Byte)
      return;
    const int32_t users = CountUsersWithPermission(user.AlarmPermissionGUID());
    if (users == 1) {
      if (item) {
        CopyAlarmPermissionOptions(item, &user);
      } else if (krn) {
        // As CopyAlarmPermissionOptions does to an item: the areas mark it when they differ.
        if (!(kept->Partitions == krn->UserPartitions())) {
          kept->Partitions = krn->UserPartitions();
          list->NoteItemChanged(nullptr);
        }
        kept->Options.Take(krn->KRNCodeOptions());
      }
      index.Drop();
    } else if (users > 1) {
      AddAlarmPermissionFromUser(&user);
    }
    return;
  }
  // Kept items join the list before a walk of it.
  MakeKeptAlarmPermissions();
  LinkToList(
      *UserPermission, *list, [](const TPanelAlarmPermission& P) -> const platform::Guid& { return P.AlarmPermissionGUID(); },
      [this](const TPanelAlarmPermission& A, const TPanelAlarmPermission& B) { return SameAlarmPermissionOptions(&A, &B); },
      [this](TPanelAlarmPermission& Target, const TPanelAlarmPermission& Source) {
        CopyAlarmPermissionOptions(&Target, &Source);
      },
      [this](TPanelAlarmPermission& P) { AddAlarmPermissionFromUser(&P); },
      [this](const platform::Guid& Guid) { return CountUsersWithPermission(Guid); });
}

// ---- Access permissions -------------------------------------------------------------------------

void TVentrimaPanel_VU::FillAccessPermissionList() {
  TAccessPermissionList* own = GetAccessPermissionList();
  if (!own) return;
  TAccessPermissionList loaded;
  TakeStoredList<TPanelAccessPermission>(*this, kAccessPermissionListRecordType, *own, loaded);
}

void TVentrimaPanel_VU::UpdateUsersOfAccessPermission(TPanelAccessPermission* Permission) {
  if (!Permission) return;
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n) {
    TKRNUser* user = MatchingUser(n);
    if (!user || user->AccessPermission().AccessPermissionGUID() != Permission->AccessPermissionGUID()) continue;
    user->AccessPermission().Assign(*Permission);
    UpdateUserAccessPermission(n, Permission);
  }
}

void TVentrimaPanel_VU::TakeAccessOptions(TPanelAccessPermission& Target, const TPanelAccessPermission& Source) {
  Target.AccessSchedule().Assign(Source.AccessSchedule());
  Target.SetAccessScheduleID(Source.AccessSchedule().ScheduleID());
  Target.DoorGroup().Assign(Source.DoorGroup());
  Target.SetAccessLevel(Source.DoorGroup().DoorGroupID());
  Target.AccessControlOptions().Assign(Source.AccessControlOptions());
}

bool TVentrimaPanel_VU::SameAccessPermissionOptions(const TPanelAccessPermission* A, const TPanelAccessPermission* B) {
  return A && B && SameSchedule(A->AccessSchedule(), B->AccessSchedule()) &&
         A->DoorGroup().DoorGroupID() == B->DoorGroup().DoorGroupID() &&
         A->DoorGroup().DoorList() == B->DoorGroup().DoorList() &&
         SameAccessControl(A->AccessControlOptions(), B->AccessControlOptions());
}

void TVentrimaPanel_VU::AddAccessPermissionFromUser(TPanelAccessPermission* UserPermission) {
  TAccessPermissionList* list = GetAccessPermissionList();
  if (!UserPermission || !list) return;
  auto made = std::make_unique<TPanelAccessPermission>();
  TPanelAccessPermission& added = *made;
  list->Add(std::move(made));
  // Through its text, which is what the stored list keeps: both forms then agree.
  added.SetAccessPermissionStrGUID(platform::GuidToString(added.Guid()));
  if (UserPermission->AccessPermissionID() != 0) added.SetAccessPermissionID(UserPermission->AccessPermissionID());
  if (!UserPermission->AccessPermissionLabel().empty())
    added.SetAccessPermissionLabel(UserPermission->AccessPermissionLabel());
  TakeAccessOptions(added, *UserPermission);
  UserPermission->Assign(added);
}

int32_t TVentrimaPanel_VU::CountUsersWithAccessPermission(const platform::Guid& PermissionGUID) {
  int32_t count = 0;
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n)
    if (auto* user = ventrima::As<TKRNUser>(UserAt(n));
        user && user->AccessPermission().AccessPermissionGUID() == PermissionGUID)
      ++count;
  return count;
}

void TVentrimaPanel_VU::AssignUserAccessPermission(TPanelAccessPermission* UserPermission) {
  TAccessPermissionList* list = GetAccessPermissionList();
  if (!UserPermission || !list) return;
  LinkToList(
      *UserPermission, *list,
      [](const TPanelAccessPermission& P) -> const platform::Guid& { return P.AccessPermissionGUID(); },
      [this](const TPanelAccessPermission& A, const TPanelAccessPermission& B) {
        return SameAccessPermissionOptions(&A, &B);
      },
      [](TPanelAccessPermission& Target, const TPanelAccessPermission& Source) { TakeAccessOptions(Target, Source); },
      [this](TPanelAccessPermission& P) { AddAccessPermissionFromUser(&P); },
      [this](const platform::Guid& Guid) { return CountUsersWithAccessPermission(Guid); });
}

// ---- Extra user data ----------------------------------------------------------------------------

void TVentrimaPanel_VU::SaveExtraUserData(uint32_t UserNo, TPanelUser* User) {
  TExtraUserData data;
  TKRNUser* source = AsPanelUser(User);
  if (UserNo != 1 && source && source->UserNo() > 1) {
    if (auto* own = ventrima::As<TRegularUser>(UserAt(UserNo))) {
      own->SetFirstName(source->FirstName());
      own->SetLastName(source->LastName());
    }
    data.SetUserFirstName(source->FirstName());
    data.SetUserLastName(source->LastName());
    // The GUIDs themselves: the text form of an access permission's GUID is not kept in step
    // with it.
    data.SetAlarmPermissionGUID(source->AlarmPermission().AlarmPermissionGUID());
    data.SetAccessPermissionGUID(source->AccessPermission().AccessPermissionGUID());
  }
  SaveObjectToRecord(kVUExtraDataRecordType, UserNo, data, kVUExtraDataGroup);
}

void TVentrimaPanel_VU::LoadExtraUserData() {
  for (uint32_t n = 2; n <= static_cast<uint32_t>(UserCount()); ++n) {
    TKRNUser* user = MatchingUser(n);
    if (!user) continue;
    TExtraUserData data;
    if (!LoadedFine([&] { return LoadObjectFromRecord(kVUExtraDataRecordType, n, data, kVUExtraDataGroup); })) continue;
    user->SetFirstName(data.UserFirstName());
    user->SetLastName(data.UserLastName());
    user->AlarmPermission().SetAlarmPermissionGUID(data.AlarmPermissionGUID());
    user->AccessPermission().SetAccessPermissionStrGUID(platform::GuidToString(data.AccessPermissionGUID()));
  }
}

namespace {

// The stored form of the OLA extra data, which holds the two names and nothing else that
// varies: the form last made is kept with its names, so that the users of a list (most of
// them without names) do not each build the object and stream its published properties.
// Its bytes are handed to the data stream manager, which makes them the whole of the
// record's extra data (what storing a stream written afresh for each user would give).
class TOLAExtraDataForm {
 public:
  std::span<const uint8_t> Of(const std::u16string& First, const std::u16string& Last) {
    if (!FStream || First != FFirst || Last != FLast) Make(First, Last);
    return {FStream->Memory(), static_cast<size_t>(FStream->Size())};
  }

 private:
  void Make(const std::u16string& First, const std::u16string& Last) {
    TExtraUserData data;
    data.SetUserFirstName(First);
    data.SetUserLastName(Last);
    FStream = std::make_unique<TDSMemoryStream>();
    data.SaveToStream(*FStream);
    FFirst = First;
    FLast = Last;
  }

  std::u16string FFirst, FLast;
  std::unique_ptr<TDSMemoryStream> FStream;
};

}  // namespace

void TVentrimaPanel_OLA::SaveExtraUserData(uint32_t UserNo, TPanelUser* User) {
  static const std::u16string noName;
  const std::u16string* first = &noName;
  const std::u16string* last = &noName;
  auto* source = ventrima::As<TRegularUser>(User);
  const bool master = UserNo == 1 && AsPanelMaster(User) && User->UserNo() == 1;
  const bool regular = UserNo != 1 && AsPanelUser(User) && User->UserNo() > 1;
  if (source && (master || regular)) {
    if (auto* own = ventrima::As<TRegularUser>(UserAt(UserNo))) {
      own->SetFirstName(source->FirstName());
      own->SetLastName(source->LastName());
    }
    first = &source->FirstName();
    last = &source->LastName();
  }
  if (UserNo == 0 || !DSMan()) return;
  thread_local TOLAExtraDataForm form;
  DSMan()->SetRecordExtraData(kOLAExtraDataRecordType, UserNo, kOLAExtraDataGroup, form.Of(*first, *last));
}

void TVentrimaPanel_OLA::LoadExtraUserData() {
  for (uint32_t n = 1; n <= static_cast<uint32_t>(UserCount()); ++n) {
    auto* user = ventrima::As<TRegularUser>(MatchingAnyUser(n));
    if (!user || !DSMan()) continue;
    // The data object is made only for a user that has a record: most have none.
    std::optional<TExtraUserData> data;
    if (!LoadedFine([&] {
          TDSMemoryStream stream;
          if (DSMan()->GetRecord(kOLAExtraDataRecordType, n, kOLAExtraDataGroup, &stream) < 0) return false;
          stream.SetPosition(0);
          data.emplace();
          data->LoadFromStream(stream);
          return true;
        }))
      continue;
    user->SetFirstName(data->UserFirstName());
    user->SetLastName(data->UserLastName());
  }
}

}  // namespace panel
