#include "netmsg/object_model/halvion_object.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"

#include <memory>
#include <thread>

namespace foundation {

NX_DEFINE_CLASS(THalvionObject)
NX_DEFINE_CLASS(TCustomHalvionObject, NX_PROP_RW(Active, Active, SetStreamActive),
                NX_PROP_RW(Used, Used, SetStreamUsed), NX_PROP_RW(Changed, StreamChanged, SetStreamChanged),
                NX_PROP_RW(LabelObject, StreamLabel, SetStreamLabel), NX_PROP(ReadOnly), NX_PROP(Visible),
                NX_PROP(RecordIndex))
NX_DEFINE_CLASS(THalvionObjectList)

namespace {

// The model classes are found by name when lists read their items back.
const bool gModelClassesRegistered = [] {
  netmsg::RegisterClass(THalvionObject::StaticClassInfo());
  netmsg::RegisterClass(TCustomHalvionObject::StaticClassInfo());
  netmsg::RegisterClass(THalvionObjectList::StaticClassInfo());
  return true;
}();

}  // namespace

// ---- THalvionObject -----------------------------------------------------------------------------

THalvionObject::THalvionObject() = default;

THalvionObject::THalvionObject(IHvxIntfBase* OwnerObject) : THalvionObject() { SetOwner(OwnerObject); }

// The owner is not told: counts only count, and the owner may be going away itself.
THalvionObject::~THalvionObject() = default;

[[gnu::noinline]] void TObjectGuid::Draw() const {
  for (;;) {
    uint8_t state = FState.load(std::memory_order_acquire);
    if ((state & (kGuidHeld | kTextHeld)) == (kGuidHeld | kTextHeld)) return;
    if (state & kDrawing) {
      std::this_thread::yield();
      continue;
    }
    if (!FState.compare_exchange_weak(state, static_cast<uint8_t>(state | kDrawing), std::memory_order_acquire))
      continue;
    platform::Guid drawn;
    try {
      drawn = platform::CreateGuid();
    } catch (...) {
      FState.store(state, std::memory_order_release);
      throw;
    }
    if (!(state & kGuidHeld)) FGuid.Value = drawn;
    if (!(state & kTextHeld)) FTextGuid.Value = drawn;
    FState.store(kGuidHeld | kTextHeld, std::memory_order_release);
    return;
  }
}

void THalvionObject::SetGuid(const platform::Guid& Value) {
  FGuid.Set(Value);
  FTextGiven = false;
  FStrGuid.clear();
}

void THalvionObject::SetObjectGuid(const TObjectGuid& Value) {
  FGuid.TakeBoth(Value);
  FTextGiven = false;
  FStrGuid.clear();
}

void THalvionObject::SetStrGuid(const std::string& Value) {
  if (Value == strGuid()) return;
  FStrGuid = Value;
  FTextGiven = true;
  std::optional<platform::Guid> parsed = platform::StringToGuid(Value);
  if (!parsed) throw EConvertError("'" + Value + "' is not a valid GUID value");
  FGuid.Take(*parsed);
}

void THalvionObject::SetOwner(IHvxIntfBase* Value) {
  if (Value == FOwner) return;
  if (Value) Value->_AddRef();
  if (FOwner) FOwner->_Release();
  FOwner = Value;
}

void THalvionObject::OwnAll(std::initializer_list<THalvionObject*> Objects, int32_t Kept) {
  int32_t taken = Kept;
  for (THalvionObject* object : Objects) {
    if (!object || object->FOwner == this) continue;
    if (object->FOwner) {
      object->SetOwner(this);
      continue;
    }
    object->FOwner = this;
    ++taken;
  }
  // The object is being made: no other thread can count meanwhile.
  if (taken) FRefCount.store(FRefCount.load(std::memory_order_relaxed) + taken, std::memory_order_relaxed);
}

void THalvionObject::SetChanged(bool Value) {
  FChanged = Value;
  if (const TNotifyEvent& handler = OnChanged()) handler(this);
  if (FOwner) FOwner->SetChanged(FChanged);
  if (OnChangedEventNotifier && FChanged) OnChangedEventNotifier(this);
}

std::string THalvionObject::TranslateText(int TextId, const std::string& DefaultText) const {
  return TextId < 0 ? DefaultText : TranslateConst(TextId, DefaultText);
}

void THalvionObject::Assign(const netmsg::TPersistent& Source) {
  // An object and the objects it owns come in turns: the last few classes proved are
  // checked first.
  static TCastCacheSet<8> seen;
  const auto* source = CachedDownCast<const THalvionObject>(&Source, seen);
  if (!source) throw EAssignError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
  AssignObjectPart(source->Guid(), source->FChanged, source->No, source->ItemIndex, source->UserHasAccess);
}

void THalvionObject::AssignObjectPart(const platform::Guid& SourceGuid, bool SourceChanged, uint32_t SourceNo,
                                      uint32_t SourceItemIndex, bool SourceUserHasAccess) {
  FGuid.Take(SourceGuid);
  FChanged = SourceChanged;
  No = SourceNo;
  ItemIndex = SourceItemIndex;
  UserHasAccess = SourceUserHasAccess;
}

void THalvionObject::Read_Data(netmsg::TPSReader& reader) { foundation::ReadObjectProperties(reader, *this); }

void THalvionObject::Write_Data(netmsg::TPSWriter& writer) const { foundation::WriteObjectProperties(writer, *this); }

bool THalvionObject::IsDifferent(const THalvionObject* Source) const { return Source && Source->No != No; }

// ---- TCustomHalvionObject -----------------------------------------------------------------------

void TCustomHalvionObject::SetUsed(bool Value) {
  if (Value == FUsed) return;
  FUsed = Value;
  SetChanged(true);
  FActive = Value;
  if (Value) {
    if (OnAdd) OnAdd(this);
  } else if (OnDeleted) {
    OnDeleted(this);
  }
}

void TCustomHalvionObject::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  SetChanged(true);
  if (Value) FUsed = true;
}

void TCustomHalvionObject::SetLabelObject(const AnsiString& Value) {
  AnsiString label = Value.size() > 255 ? AnsiString(Value.view().substr(0, 255)) : Value;
  if (label == FLabelObject) return;
  FLabelObject = std::move(label);
  SetChanged(true);
}

void TCustomHalvionObject::Assign(const netmsg::TPersistent& Source) {
  THalvionObject::Assign(Source);
  static TCastCacheSet<8> seen;
  const auto* source = CachedDownCast<const TCustomHalvionObject>(&Source, seen);
  if (!source) return;
  SetUsed(source->Used());
  FActive = source->FActive;
  FLabelObject = source->FLabelObject;
  ReadOnly = source->ReadOnly;
  Visible = source->Visible;
  RecordIndex = source->RecordIndex;
}

// ---- THalvionObjectList -------------------------------------------------------------------------

THalvionObjectList::THalvionObjectList() : netmsg::TPersistentObjectList(true) {}

THalvionObjectList::THalvionObjectList(IHvxIntfBase* Owner) : THalvionObjectList() { SetOwner(Owner); }

THalvionObjectList::THalvionObjectList(bool AOwnsObjects) : netmsg::TPersistentObjectList(AOwnsObjects) {}

THalvionObjectList::~THalvionObjectList() {
  // Items are freed while the list is still whole, so that nothing they hold points into
  // a half-destroyed list.
  Clear();
}

void THalvionObjectList::SetOwner(IHvxIntfBase* Value) {
  if (Value == FOwner) return;
  if (Value) Value->_AddRef();
  if (FOwner) FOwner->_Release();
  FOwner = Value;
}

void THalvionObjectList::SetChanged(bool Value) {
  if (FOwner) FOwner->SetChanged(FChanged);
  if (Value) FChanged = true;
}

void THalvionObjectList::ResetChanged() {
  // The items are taken as model objects (the cached cast, inline) rather than through the
  // class's typed GetItem, and each is cleared here as its SetChanged(false) clears it (final,
  // so no class clears otherwise): the mark, its handler, its owner told, no notifier for
  // false. A fill resets tens of thousands of items. Count is asked at each step, as a
  // handler may change the list.
  for (int k = 0; k < Count(); ++k) {
    THalvionObject* item = ItemAt(k);
    if (!item) continue;
    item->FChanged = false;
    if (const TNotifyEvent& handler = item->OnChanged()) handler(item);
    // An item this list owns tells it directly (the list's SetChanged is final).
    if (item->FOwner == static_cast<IHvxIntfBase*>(this)) {
      if (FOwner) FOwner->SetChanged(FChanged);
    } else if (item->FOwner) {
      item->FOwner->SetChanged(false);
    }
  }
  FChanged = false;
}

void THalvionObjectList::HandleItemChanged(netmsg::TPersistent* Sender) {
  FChanged = true;
  if (OnObjectChangedInList) OnObjectChangedInList(Sender);
}

THalvionObject* THalvionObjectList::AddNewItem() {
  if (!FClassRef) return nullptr;
  std::unique_ptr<netmsg::TPersistent> object = FClassRef->CreateInstance();
  auto* item = dynamic_cast<THalvionObject*>(object.get());
  if (OwnsObjects()) Add(std::move(object));
  else AddObject(object.release());  // a list that does not own: the created item is the caller's
  return item;
}

THalvionObject* THalvionObjectList::GetItem(int Index) const { return ItemAt(Index); }

void THalvionObjectList::SetItem(int Index, std::unique_ptr<netmsg::TPersistent> AObject) {
  netmsg::TPersistentObjectList::SetItem(Index, std::move(AObject));
}

namespace {

// Handler takes Function: an empty one (a new item's) is made anew in place, where an
// assignment builds a temporary and swaps it in (thousands of items are hooked at a time).
template <class Handler, class Function>
void GiveHandler(Handler& handler, Function&& function) {
  if (handler) {
    handler = std::forward<Function>(function);
    return;
  }
  std::destroy_at(&handler);
  std::construct_at(&handler, std::forward<Function>(function));
}

}  // namespace

int THalvionObjectList::Hook(int index, netmsg::TPersistent* AObject) {
  // Items of a list are nearly always of one class: the class last proved is checked first.
  static TCastCache seenObject;
  static TCastCache seenCustom;
  auto* item = CachedDownCast<THalvionObject>(AObject, seenObject);
  if (!item) return index;
  item->No = GetNextID();
  item->ItemIndex = static_cast<uint32_t>(Count() - 1);
  // The items of an owning list go with it and may refer to its handler; those of a list
  // that does not own them may outlive it and hold a copy.
  if (OwnsObjects()) item->ShareOnChanged(FItemChanged);
  else item->SetOnChanged(FItemChanged);
  if (FCountingItems && !item->FOwner) {
    item->FOwner = this;
    ++FItemsCounted;
  } else {
    item->SetOwner(this);
  }
  if (auto* custom = CachedDownCast<TCustomHalvionObject>(item, seenCustom)) {
    GiveHandler(custom->OnDeleted, [this](THalvionObject* object) {
      if (OnDeletedObject) OnDeletedObject(object);
    });
    GiveHandler(custom->OnAdd, [this](THalvionObject* object) {
      if (OnAddObject) OnAddObject(object);
    });
  }
  return index;
}

int THalvionObjectList::Add(std::unique_ptr<netmsg::TPersistent> AObject) {
  netmsg::TPersistent* raw = AObject.get();
  int index = netmsg::TPersistentObjectList::Add(std::move(AObject));
  return Hook(index, raw);
}

int THalvionObjectList::AddObject(netmsg::TPersistent* AObject) {
  int index = netmsg::TPersistentObjectList::AddRef(AObject);
  return Hook(index, AObject);
}

int THalvionObjectList::RemoveObject(netmsg::TPersistent* AObject) {
  try {
    return Remove(AObject);
  } catch (...) {
    return -1;
  }
}

THalvionObject* THalvionObjectList::GetItemsWithNo(uint32_t No) const {
  const long long count = Count();
  for (long long probe : {static_cast<long long>(No), static_cast<long long>(No) - 1, static_cast<long long>(No) + 1}) {
    if (probe < 0 || probe >= count) continue;
    THalvionObject* item = GetItem(static_cast<int>(probe));
    if (item && item->No == No) return item;
  }
  for (int k = 0; k < Count(); ++k) {
    THalvionObject* item = GetItem(k);
    if (item && item->No == No) return item;
  }
  return nullptr;
}

void THalvionObjectList::CopyList(const THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  Clear();
  FClassRef = Source->FClassRef;
  const int count = Source->Count();
  // Room for every copy at once, instead of growing a quarter at a time.
  SetCapacity(count);
  // The new items count this list as their owner in one step at the end (also when a copy
  // raises midway): an atomic raise per item would wait for the item's construction.
  struct TCountAtEnd {
    THalvionObjectList& List;
    explicit TCountAtEnd(THalvionObjectList& AList) : List(AList) {
      List.FCountingItems = true;
      List.FItemsCounted = 0;
    }
    ~TCountAtEnd() {
      List.FCountingItems = false;
      if (List.FItemsCounted) List.FRefCount.fetch_add(List.FItemsCounted);
      List.FItemsCounted = 0;
    }
  } countAtEnd(*this);
  for (int k = 0; k < count; ++k) {
    auto* item = Source->netmsg::TPersistentObjectList::GetItem(k);
    // The source's next item is asked for its class while this one is made: its first
    // line is on its way meanwhile (large items lie far apart).
    if (k + 1 < count) __builtin_prefetch(Source->netmsg::TPersistentObjectList::GetItem(k + 1));
    if (!item) continue;
    std::unique_ptr<netmsg::TPersistent> copy = item->ClassInfo().CreateInstance();
    if (OwnsObjects()) Add(std::move(copy));
    else AddObject(copy.release());
  }
}

void THalvionObjectList::CreateItems(const netmsg::TClassInfo* ClassRef, int lCount) {
  FClassRef = ClassRef;
  for (int k = 0; k < lCount; ++k) AddNewItem();
}

void THalvionObjectList::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const THalvionObjectList*>(&Source);
  if (!source) throw EAssignError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
  CopyList(source);
  ResetChanged();
}

bool THalvionObjectList::IsDifferent(const THalvionObjectList* Source) const {
  if (!Source) return false;
  int common = std::min(Count(), Source->Count());
  for (int k = 0; k < common; ++k) {
    THalvionObject* mine = GetItem(k);
    if (mine && mine->IsDifferent(Source->GetItem(k))) return true;
  }
  return false;
}

int THalvionObjectList::GetObjetIndexFromGUID(const platform::Guid& Guid) const {
  for (int k = 0; k < Count(); ++k) {
    THalvionObject* item = GetItem(k);
    if (item && item->Guid() == Guid) return k;
  }
  return -1;
}

std::string THalvionObjectList::TranslateText(int TextId, const std::string& DefaultText) const {
  return TextId < 0 ? DefaultText : TranslateConst(TextId, DefaultText);
}

// ---- Object stream ------------------------------------------------------------------------------

void WriteStreamClassName(THVXWriter& writer, const netmsg::TPersistent& object) {
  netmsg::WriteClassName(writer, object);
}

bool CheckStreamClassName(THVXReader& reader, const netmsg::TPersistent& object) {
  return netmsg::CheckClassName(reader, object);
}

void WriteObjectProperties(THVXWriter& writer, const netmsg::TPersistent& object) {
  netmsg::WriteObjectProperties(writer, object);
}

void ReadObjectProperties(THVXReader& reader, netmsg::TPersistent& object) {
  netmsg::ReadObjectProperties(reader, object);
}

}  // namespace foundation
