#include "panel/items/pc_rights.h"

#include "foundation/cached_cast.h"
#include "panel/items/areas.h"

#include <initializer_list>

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

// The bytes a value is written as.
std::vector<uint8_t> ValueBytes(const TRightValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return {static_cast<uint8_t>(*b ? 255 : 0)};
  if (const uint8_t* v = std::get_if<uint8_t>(&value)) return {*v};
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
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TItemRight*>(&Source)) {
    RightCategory = source->RightCategory;
    RightLength = source->RightLength;
    FRightValue = source->FRightValue;
    RightType = source->RightType;
    ItemRightLabel = source->ItemRightLabel;
  }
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

// A profile's fill looks up every right it decodes, each look-up walking the composite
// rights and their rights: the items are taken through the cached cast (they are nearly always
// of one class each) instead of the typed lists' dynamic_cast, which finds the same item.
TItemRight* FindRight(const TCompositeRightList& list, int32_t type, int32_t category) {
  static foundation::TCastCache compositeSeen{nullptr};
  static foundation::TCastCache rightSeen{nullptr};
  for (int k = 0; k < list.Count(); ++k) {
    const auto* composite = foundation::CachedDownCast<TCompositeRight>(list.ItemAt(k), compositeSeen);
    if (!composite || composite->CompositeRightType != type) continue;
    const TItemRightList& rights = composite->ItemRightList;
    for (int r = 0; r < rights.Count(); ++r) {
      TItemRight* right = foundation::CachedDownCast<TItemRight>(rights.ItemAt(r), rightSeen);
      if (right && right->RightCategory == category) return right;
    }
    return nullptr;  // the first composite right of the type answers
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
    FCompositeRightList.Assign(source->FCompositeRightList);
  }
}

TItemRightType TPCRightProfile::GetItemRightType(int32_t CompositeRightType, int32_t ItemRightCategory,
                                                 int32_t Length) const {
  const TItemRight* right = FindRight(FCompositeRightList, CompositeRightType, ItemRightCategory);
  return right && right->RightLength == Length ? right->RightType : TItemRightType::it_None;
}

void TPCRightProfile::DecodeRights(const TDynArray& Bytes) {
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
      TItemRight* right = FindRight(FCompositeRightList, type, category);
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
    const TCompositeRight* composite = FCompositeRightList.GetItem(k);
    if (!composite) continue;
    if (size - pos < 2) return;
    const size_t header = pos;
    Bytes[header] = static_cast<uint8_t>(composite->CompositeRightType);
    pos += 2;
    int written = 0;
    bool full = false;
    for (int r = 0; r < composite->ItemRightList.Count(); ++r) {
      const TItemRight* right = composite->ItemRightList.GetItem(r);
      if (!right) continue;
      const std::vector<uint8_t> value = ValueBytes(right->RightValue());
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
