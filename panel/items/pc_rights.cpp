#include "panel/items/pc_rights.h"

#include "foundation/cached_cast.h"
#include "panel/items/areas.h"

#include <array>
#include <initializer_list>
#include <span>

namespace panel {

NX_DEFINE_CLASS(TItemRight)
NX_DEFINE_CLASS(TCompositeRight)
NX_DEFINE_CLASS(TPCRightProfile)
HRVS_OPTION_LIST_DEFINE(TItemRightList, TItemRight, )
HRVS_OPTION_LIST_DEFINE(TCompositeRightList, TCompositeRight, )
HRVS_OPTION_LIST_DEFINE(TPCRightProfileList, TPCRightProfile, )

namespace {

constexpr uint32_t kPCRightsFlagsGroup = 0;
constexpr uint32_t kRightsGroup = 1;
constexpr uint32_t kPCRightsLabelGroup = 3;

// The default rights: composite type, categories in order, categories true by default.
struct DefaultComposite {
  int32_t type;
  std::initializer_list<int32_t> categories;
  std::initializer_list<int32_t> trueByDefault;
};

const DefaultComposite kDefaultRights[] = {
    {1, {0, 1, 2, 3, 4, 5}, {}},
    {2, {0, 1, 2, 3}, {2, 3}},
    {4, {0, 1, 2, 3}, {2, 3}},
    {3, {0, 1, 2, 3}, {2, 3}},
    {5, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 16}, {}},
    {6, {0, 1, 2, 3}, {}},
    {7, {0, 1, 2, 3, 4, 5}, {}},
    {8, {0, 2, 3, 1, 4, 5, 6}, {}},
    {9, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
    {10, {0, 1, 2, 3}, {}},
    {11, {0, 1, 2, 3}, {}},
};

bool Contains(std::initializer_list<int32_t> list, int32_t value) {
  for (int32_t v : list)
    if (v == value) return true;
  return false;
}

// The bytes a value is written as: a Boolean as 255 or 0, a byte as itself, a byte array as
// its bytes, nothing for an empty value.
std::span<const uint8_t> ValueBytes(const TRightValue& value, uint8_t& scratch) {
  if (const bool* b = std::get_if<bool>(&value)) {
    scratch = static_cast<uint8_t>(*b ? 255 : 0);
    return {&scratch, 1};
  }
  if (const uint8_t* v = std::get_if<uint8_t>(&value)) return {v, 1};
  if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) return *bytes;
  return {};
}

}  // namespace

// ---- TItemRight / TCompositeRight ---------------------------------------------------------------

void TItemRight::SetRightValue(const TRightValue& Value) {
  if (Value == FRightValue && !std::holds_alternative<std::monostate>(FRightValue)) return;
  FRightValue = Value;
  PropertyChanged();
}

void TItemRight::Assign(const netmsg::TPersistent& Source) {
  if (const auto* source = dynamic_cast<const TItemRight*>(&Source)) AssignRight(*source);
  else inherited::Assign(Source);
}

void TItemRight::AssignRight(const TItemRight& Source) {
  inherited::Assign(Source);
  RightCategory = Source.RightCategory;
  RightLength = Source.RightLength;
  FRightValue = Source.FRightValue;
  RightType = Source.RightType;
  ItemRightLabel = Source.ItemRightLabel;
}

void TCompositeRight::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TCompositeRight*>(&Source)) {
    CompositeRightType = source->CompositeRightType;
    ItemRightList.Assign(source->ItemRightList);
    CompoRightLabel = source->CompoRightLabel;
  }
}

// ---- TPCRightProfile ----------------------------------------------------------------------------

TPCRightProfile::TPCRightProfile() : FCompositeRightList(this) {
  FBinding.RecordType = kPCRightsRecordType;
  CreateDefaultRights();
}

std::string TPCRightProfile::GetProfileLabel() const {
  return netmsg::WideToUtf8(LabelOrDefault(netmsg::Utf8ToWide(FProfileLabel), 445, "PC Rights Profile", No));
}

void TPCRightProfile::SetProfileLabel(const std::string& Value) {
  if (StoreIfDifferent(FProfileLabel, Value)) PropertyChanged();
}

namespace {

// A profile's fill looks up every right it decodes and its write encodes every right: the
// items are taken through the cached cast (they are nearly always of one class each) instead of
// the typed lists' dynamic_cast, which finds the same item.
foundation::TCastCache gCompositeSeen{nullptr};
foundation::TCastCache gRightSeen{nullptr};

TCompositeRight* CompositeAt(const TCompositeRightList& list, int k) {
  return foundation::CachedDownCast<TCompositeRight>(list.ItemAt(k), gCompositeSeen);
}

TItemRight* RightAt(const TItemRightList& list, int r) {
  return foundation::CachedDownCast<TItemRight>(list.ItemAt(r), gRightSeen);
}

// The first right of the category in the composite right.
TItemRight* RightIn(const TCompositeRight& composite, int32_t category) {
  const TItemRightList& rights = composite.ItemRightList;
  for (int r = 0; r < rights.Count(); ++r) {
    TItemRight* right = RightAt(rights, r);
    if (right && right->RightCategory == category) return right;
  }
  return nullptr;
}

TItemRight* FindRight(const TCompositeRightList& list, int32_t type, int32_t category) {
  for (int k = 0; k < list.Count(); ++k) {
    const TCompositeRight* composite = CompositeAt(list, k);
    if (!composite || composite->CompositeRightType != type) continue;
    return RightIn(*composite, category);  // the first composite right of the type answers
  }
  return nullptr;
}

}  // namespace

bool TPCRightProfile::GetRightValue(int32_t CompositeRightType, int32_t ItemRightCategory, TRightValue& Value) const {
  const TItemRight* right = FindRight(FCompositeRightList, CompositeRightType, ItemRightCategory);
  if (!right) return false;
  const TRightValue& held = right->RightValue();
  if (right->RightType == TItemRightType::it_Boolean) {
    if (const bool* b = std::get_if<bool>(&held)) Value = *b;
    else if (const uint8_t* v = std::get_if<uint8_t>(&held)) Value = *v != 0;
  } else if (right->RightType == TItemRightType::it_Byte) {
    if (const uint8_t* v = std::get_if<uint8_t>(&held)) Value = *v;
    else if (const bool* b = std::get_if<bool>(&held)) Value = static_cast<uint8_t>(*b ? 255 : 0);
  }
  return true;
}

bool TPCRightProfile::SetRightValue(int32_t CompositeRightType, int32_t ItemRightCategory, const TRightValue& Value) {
  TItemRight* right = FindRight(FCompositeRightList, CompositeRightType, ItemRightCategory);
  if (!right) return false;
  right->StoreRightValue(Value);
  return true;
}

void TPCRightProfile::AddItemRight(int32_t CompositeRightType, int32_t ItemRightCategory, const TRightValue& Value,
                                   TItemRightType RightType, int32_t RightLength) {
  TCompositeRight* composite = nullptr;
  for (int k = 0; k < FCompositeRightList.Count() && !composite; ++k) {
    TCompositeRight* item = FCompositeRightList.GetItem(k);
    if (item && item->CompositeRightType == CompositeRightType) composite = item;
  }
  if (!composite) {
    auto created = std::make_unique<TCompositeRight>();
    created->CompositeRightType = CompositeRightType;
    composite = created.get();
    FCompositeRightList.Add(std::move(created));
  }
  for (int r = 0; r < composite->ItemRightList.Count(); ++r)
    if (const TItemRight* right = composite->ItemRightList.GetItem(r); right && right->RightCategory == ItemRightCategory)
      return;
  auto right = std::make_unique<TItemRight>();
  right->RightCategory = ItemRightCategory;
  right->RightLength = RightLength;
  right->RightType = RightType;
  TItemRight* added = right.get();
  composite->ItemRightList.Add(std::move(right));
  // Set once it is in the list, so that the change reaches the profile.
  added->SetRightValue(Value);
}

void TPCRightProfile::CreateDefaultRights() {
  for (const DefaultComposite& composite : kDefaultRights)
    for (int32_t category : composite.categories)
      AddItemRight(composite.type, category, Contains(composite.trueByDefault, category), TItemRightType::it_Boolean, 1);
}

bool TPCRightProfile::CopyFrom(const TPCRightProfile* Source) {
  if (!Source) return false;
  const TItemIdentity identity(*this);
  const std::string label = GetProfileLabel();
  Assign(*Source);
  identity.Restore(*this);
  No = identity.No;
  SetProfileLabel(label);
  return true;
}

void TPCRightProfile::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPCRightProfile*>(&Source)) {
    FBinding.DSMan = source->FBinding.DSMan;
    FProfileLabel = CutShortText(source->GetProfileLabel());
    if (!AssignRightsInPlace(source->FCompositeRightList)) FCompositeRightList.Assign(source->FCompositeRightList);
  }
}

namespace {

// An item of a rights list as the list's copy makes it: of the class Item itself (the copy
// makes each source item's own class), and, for the items of the list written to, owned by
// that list and without a notifier of its own (the copy's new items have none).
template <class Item>
Item* ExactItem(const foundation::THalvionObjectList& List, int Index, const netmsg::TClassInfo& ItemClass) {
  foundation::THalvionObject* item = List.ItemAt(Index);
  return item && &item->ClassInfo() == &ItemClass ? static_cast<Item*>(item) : nullptr;
}

// An item ExactItem has proved of the class Item.
template <class Item>
Item* ProvedItem(const foundation::THalvionObjectList& List, int Index) {
  return static_cast<Item*>(List.netmsg::TPersistentObjectList::GetItem(Index));
}

bool HeldAsCopied(const foundation::THalvionObject& Item, const foundation::THalvionObjectList& List) {
  return Item.Owner() == static_cast<const foundation::IHvxIntfBase*>(&List) && !Item.OnChangedEventNotifier;
}

// A copied list holds room for its items alone.
void SetCopiedCapacity(foundation::THalvionObjectList& List, int Count) {
  if (List.Capacity() != Count) List.SetCapacity(Count);
}

}  // namespace

// A profile written from the caller's copy of it takes the copy's composite rights: the list's
// Assign frees every composite right and right and makes them anew (some 90 objects a profile)
// to give them the same values. Where the caller's profile has the shape of this one (as many
// composite rights, each with as many rights, all of the classes themselves), the objects held
// take the values instead, in the order the Assigns take them, and the change notices come as
// the copy sends them: each right's reset marks its composite right and, through it, the
// profile; each composite right's reset marks the profile again. What the copy would change
// besides is matched: the lists' class and room, the count the profile's list keeps of the
// items it took. Each object keeps its own GUID text, which Assign never copies (a new
// object's is a random one).
bool TPCRightProfile::AssignRightsInPlace(const TCompositeRightList& Source) {
  TCompositeRightList& own = FCompositeRightList;
  const int count = Source.Count();
  if (&Source == &own || own.Count() != count) return false;
  const netmsg::TClassInfo& compositeClass = TCompositeRight::StaticClassInfo();
  const netmsg::TClassInfo& rightClass = TItemRight::StaticClassInfo();
  for (int k = 0; k < count; ++k) {
    TCompositeRight* mine = ExactItem<TCompositeRight>(own, k, compositeClass);
    const TCompositeRight* given = ExactItem<TCompositeRight>(Source, k, compositeClass);
    if (!mine || !given || !HeldAsCopied(*mine, own)) return false;
    const TItemRightList& rights = mine->ItemRightList;
    const int rightCount = given->ItemRightList.Count();
    // The copy's new list of rights tells no one of its items' changes but its composite right.
    if (rights.Count() != rightCount || rights.Owner() != static_cast<const foundation::IHvxIntfBase*>(mine) ||
        rights.OnObjectChangedInList)
      return false;
    for (int r = 0; r < rightCount; ++r) {
      const TItemRight* right = ExactItem<TItemRight>(rights, r, rightClass);
      if (!right || !ExactItem<TItemRight>(given->ItemRightList, r, rightClass) || !HeldAsCopied(*right, rights))
        return false;
    }
  }
  // THalvionObjectList::CopyList: the source's class, room for its items, the new items
  // counted as the list's own.
  own.SetClassRef(Source.ClassRef());
  SetCopiedCapacity(own, count);
  for (int k = 0; k < count; ++k) own._AddRef();
  // Then each composite right's Assign from the source's at its index.
  for (int k = 0; k < count; ++k) {
    TCompositeRight& mine = *ProvedItem<TCompositeRight>(own, k);
    const TCompositeRight& given = *ProvedItem<TCompositeRight>(Source, k);
    mine.foundation::THalvionObject::Assign(given);
    mine.CompositeRightType = given.CompositeRightType;
    TItemRightList& rights = mine.ItemRightList;
    const TItemRightList& givenRights = given.ItemRightList;
    rights.SetClassRef(givenRights.ClassRef());
    SetCopiedCapacity(rights, givenRights.Count());
    for (int r = 0; r < givenRights.Count(); ++r)
      ProvedItem<TItemRight>(rights, r)->AssignRight(*ProvedItem<TItemRight>(givenRights, r));
    rights.ResetChanged();
    mine.CompoRightLabel = given.CompoRightLabel;
  }
  own.ResetChanged();
  return true;
}

TItemRightType TPCRightProfile::GetItemRightType(int32_t CompositeRightType, int32_t ItemRightCategory,
                                                 int32_t Length) const {
  const TItemRight* right = FindRight(FCompositeRightList, CompositeRightType, ItemRightCategory);
  return right && right->RightLength == Length ? right->RightType : TItemRightType::it_None;
}

void TPCRightProfile::DecodeRights(const TDynArray& Bytes) {
  // The composite right FindRight answers for each type an entry can name (a byte), found in
  // one walk: the decoding stores values, it adds and removes no right.
  std::array<const TCompositeRight*, 256> firstOfType{};
  for (int k = FCompositeRightList.Count() - 1; k >= 0; --k) {
    const TCompositeRight* composite = CompositeAt(FCompositeRightList, k);
    if (composite && composite->CompositeRightType >= 0 && composite->CompositeRightType < 256)
      firstOfType[static_cast<size_t>(composite->CompositeRightType)] = composite;
  }
  const size_t size = Bytes.size();
  size_t pos = 0;
  while (size - pos >= 2) {
    const int32_t type = Bytes[pos];
    const int count = Bytes[pos + 1];
    pos += 2;
    for (int k = 0; k < count; ++k) {
      if (size - pos < 2) return;
      const int32_t category = Bytes[pos];
      const size_t length = Bytes[pos + 1];
      if (size - pos - 2 < length) return;  // the entry would run past the group
      const uint8_t* value = Bytes.data() + pos + 2;
      pos += 2 + length;
      // The right is looked up once for its type and its value alike.
      const TCompositeRight* composite = firstOfType[static_cast<size_t>(type)];
      TItemRight* right = composite ? RightIn(*composite, category) : nullptr;
      if (!right || right->RightLength != static_cast<int32_t>(length) || length == 0) continue;
      switch (right->RightType) {
        case TItemRightType::it_Boolean:
          right->StoreRightValue(TRightValue(value[0] != 0));
          break;
        case TItemRightType::it_Byte:
          right->StoreRightValue(TRightValue(value[0]));
          break;
        default:
          break;
      }
    }
  }
}

void TPCRightProfile::EncodeRights(TDynArray& Bytes) const {
  std::fill(Bytes.begin(), Bytes.end(), 0);
  const size_t size = Bytes.size();
  size_t pos = 0;
  for (int k = 0; k < FCompositeRightList.Count(); ++k) {
    const TCompositeRight* composite = CompositeAt(FCompositeRightList, k);
    if (!composite) continue;
    if (size - pos < 2) return;
    const size_t header = pos;
    Bytes[header] = static_cast<uint8_t>(composite->CompositeRightType);
    pos += 2;
    int written = 0;
    bool full = false;
    for (int r = 0; r < composite->ItemRightList.Count(); ++r) {
      const TItemRight* right = RightAt(composite->ItemRightList, r);
      if (!right) continue;
      uint8_t scratch = 0;
      const std::span<const uint8_t> value = ValueBytes(right->RightValue(), scratch);
      if (size - pos < 2 + value.size()) {
        full = true;
        break;
      }
      Bytes[pos] = static_cast<uint8_t>(right->RightCategory);
      Bytes[pos + 1] = static_cast<uint8_t>(right->RightLength);
      std::copy(value.begin(), value.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(pos + 2));
      pos += 2 + value.size();
      ++written;
    }
    Bytes[header + 1] = static_cast<uint8_t>(written);
    if (full) return;
  }
}

void TPCRightProfile::RetrieveRecord() {
  if (!FBinding.DSMan) return;
  const TDataStreamManager::TRecordHold hold(FBinding.DSMan, FBinding.RecordType, RecordIndex);
  FBinding.ReadFlags(RecordIndex, kPCRightsFlagsGroup, *this);
  if (ItemIndex == 0) SetUsed(true);
  TDynArray da;
  bool fromDefaults = false;
  if (FBinding.ReadGroup(RecordIndex, kPCRightsLabelGroup, false, da, fromDefaults))
    SetProfileLabel(netmsg::WideToUtf8(LabelFromGroup(da)));
  if (FBinding.ReadGroup(RecordIndex, kRightsGroup, false, da, fromDefaults)) DecodeRights(da);
}

void TPCRightProfile::SetRecord(const TPCRightProfile* Value) {
  if (!Value || !FBinding.DSMan) return;
  if (Value != this) Assign(*Value);
  if (!Changed()) return;
  const TDataStreamManager::TRecordHold hold(FBinding.DSMan, FBinding.RecordType, RecordIndex);
  FBinding.WriteLabel(RecordIndex, kPCRightsLabelGroup, netmsg::Utf8ToWide(GetProfileLabel()));
  FBinding.WriteFlags(RecordIndex, kPCRightsFlagsGroup, Used(), Active());
  TDynArray da;
  bool fromDefaults = false;
  if (FBinding.ReadGroup(RecordIndex, kRightsGroup, false, da, fromDefaults)) {
    EncodeRights(da);
    FBinding.WriteGroup(RecordIndex, kRightsGroup, da);
  }
  SetChanged(false);
}

// ---- TPCRightProfileList ------------------------------------------------------------------------

void TPCRightProfileList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) {
  DSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
}

foundation::THalvionObject* TPCRightProfileList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (!item) return nullptr;
  const auto count = static_cast<uint32_t>(Count());
  item->ItemIndex = count - 1;
  item->No = count;
  if (auto* profile = dynamic_cast<TPCRightProfile*>(item)) {
    profile->RecordIndex = count;
    profile->SetDSMan(DSMan);
  }
  return item;
}

void TPCRightProfileList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (TPCRightProfile* profile = GetItem(k)) profile->RetrieveRecord();
}

void TPCRightProfileList::SetList(const TPCRightProfileList& Value) {
  for (int k = 0; k < Value.Count(); ++k) {
    const TPCRightProfile* given = Value.GetItem(k);
    TPCRightProfile* own = GetItem(k);
    if (given && own && given->Changed() && given->ItemIndex < static_cast<uint32_t>(Count())) own->SetRecord(given);
  }
  ResetChanged();
}

}  // namespace panel
