// Root of the object model: THalvionObject (GUID, number, position, changed flag),
// TCustomHalvionObject (an item that is used or unused) and THalvionObjectList (the
// owning list that numbers its items and passes their changes on).
//
// Change propagation: a changed object marks itself, tells its change handler, then
// reports to its owner through IHvxIntfBase, so a change deep in a panel reaches the
// panel and the windows that show it. Reference counts of the interface only count:
// lifetime is decided by the owning list or the owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/ansi_text.h"
#include "foundation/cached_cast.h"
#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"
#include "platform/guid.h"

namespace foundation {

// {B981D9B4-442D-42CB-8655-DED80D737F6E}
inline constexpr const char* IID_IHvxIntfBase = "{B981D9B4-442D-42CB-8655-DED80D737F6E}";

class IHvxIntfBase {
 public:
  virtual ~IHvxIntfBase() = default;
  // Counting only; nothing is freed through these.
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;
  virtual void SetChanged(bool Value) = 0;
};

class THalvionObject;
using TNotifyEvent = std::function<void(netmsg::TPersistent* Sender)>;
using TChangedEventNotifier = std::function<void(netmsg::TPersistent* Sender)>;
using TAddHalvionObjectNotifyEvent = std::function<void(THalvionObject* HalvionObject)>;
using TDeleteHalvionObjectNotifyEvent = std::function<void(THalvionObject* HalvionObject)>;

// The component-stream writer and reader as the object model uses them.
using THVXWriter = netmsg::TPSWriter;
using THVXReader = netmsg::TPSReader;

// The GUID of a model object and the GUID its text spells. A new one has neither: the random
// GUID is drawn when first asked for (thousands of objects are made at a time, a list's copy,
// and most take another GUID before anyone asks). Whichever of the two was not given a GUID of
// its own by then takes it, so an object sees one random GUID as if drawn when it was made.
// Readers of a const object may ask on several threads at once: one draws, the others wait.
class TObjectGuid {
 public:
  const platform::Guid& Guid() const {
    if (!(FState.load(std::memory_order_acquire) & kGuidHeld)) Draw();
    return FGuid.Value;
  }
  const platform::Guid& TextGuid() const {
    if (!(FState.load(std::memory_order_acquire) & kTextHeld)) Draw();
    return FTextGuid.Value;
  }
  // Both take Value.
  void Set(const platform::Guid& Value) {
    FGuid.Value = Value;
    FTextGuid.Value = Value;
    FState.store(kGuidHeld | kTextHeld, std::memory_order_release);
  }
  // The GUID alone; the text keeps its own (or waits for its draw). By a change of the
  // holder: no reader draws meanwhile.
  void Take(const platform::Guid& Value) {
    FGuid.Value = Value;
    FState.store(static_cast<uint8_t>(FState.load(std::memory_order_relaxed) | kGuidHeld), std::memory_order_release);
  }
  // Source's two GUIDs, each drawn first when Source waits for it.
  void TakeBoth(const TObjectGuid& Source) {
    FGuid.Value = Source.Guid();
    FTextGuid.Value = Source.TextGuid();
    FState.store(kGuidHeld | kTextHeld, std::memory_order_release);
  }

 private:
  static constexpr uint8_t kGuidHeld = 1;  // FGuid holds its GUID
  static constexpr uint8_t kTextHeld = 2;  // FTextGuid holds its GUID
  static constexpr uint8_t kDrawing = 4;
  void Draw() const;
  // A GUID written only once held (given or drawn) and read only then: nothing is written
  // into it when the object is made (thousands are made at a time, a list's copy).
  union TUnwritten {
    TUnwritten() {}
    platform::Guid Value;
  };
  mutable TUnwritten FGuid;
  mutable TUnwritten FTextGuid;
  mutable std::atomic<uint8_t> FState{0};
};

class THalvionObject : public netmsg::TPSPersistent, public IHvxIntfBase {
  NX_CLASS(THalvionObject, netmsg::TPSPersistent)
 public:
  // A new random GUID, No and ItemIndex 0, not changed, no owner, UserHasAccess true.
  THalvionObject();
  // The same, then the owner is stored.
  explicit THalvionObject(IHvxIntfBase* OwnerObject);
  ~THalvionObject() override;

  const platform::Guid& Guid() const { return FGuid.Guid(); }
  void SetGuid(const platform::Guid& Value);
  // The text the object was given (SetGuid's GUID in braces, or SetStrGuid's text); Assign
  // leaves it as it was.
  std::string strGuid() const {
    if (FTextGiven) return FStrGuid;
    return platform::GuidToString(FGuid.TextGuid());
  }
  // Both GUIDs as an object that holds Value's (a model object kept as plain values until
  // asked for): no text given.
  void SetObjectGuid(const TObjectGuid& Value);
  // Stores the text, then parses it; a malformed text raises EConvertError and leaves Guid.
  void SetStrGuid(const std::string& Value);
  IHvxIntfBase* Owner() const { return FOwner; }
  void SetOwner(IHvxIntfBase* Value);
  // SetOwner(this) on each of Objects, with this object's count raised once for all of them
  // and for Kept more (owned objects kept as plain values, to take this owner when made), by
  // an object being made (no other thread holds it yet): thousands are made at a time in a
  // list's copy, and an atomic raise of the count would wait for the writes before it.
  void OwnAll(std::initializer_list<THalvionObject*> Objects, int32_t Kept = 0);
  const TNotifyEvent& OnChanged() const { return FSharedOnChanged ? *FSharedOnChanged : FOnChanged; }
  virtual void SetOnChanged(TNotifyEvent Handler) {
    FSharedOnChanged = nullptr;
    FOnChanged = std::move(Handler);
  }
  // The handler of a list that hooks its items: one handler object the list keeps for all of
  // them, alive while they are its items. Here a copy through SetOnChanged, so that a class
  // that hands its handler on to the objects it owns still does; a class whose owned objects
  // can refer to the list's handler overrides this with ReferToOnChanged on each.
  virtual void ShareOnChanged(const TNotifyEvent& Handler) { SetOnChanged(Handler); }
  // OnChanged becomes Handler itself, not a copy (Handler must outlive the reference, or
  // SetOnChanged end it).
  void ReferToOnChanged(const TNotifyEvent& Handler) {
    if (FOnChanged) FOnChanged = nullptr;
    FSharedOnChanged = &Handler;
  }

  uint32_t No = 0;
  uint32_t ItemIndex = 0;
  TChangedEventNotifier OnChangedEventNotifier;
  bool UserHasAccess = true;

  bool Changed() const { return FChanged; }
  // Marks, tells OnChanged, reports to the owner, and fires OnChangedEventNotifier
  // (only for true), in this order. Final: a list's ResetChanged clears its items through
  // it without a virtual call each.
  void SetChanged(bool Value) final;
  void PropertyChanged() { SetChanged(true); }
  // A change handler for the lists an object holds: any change inside marks the object.
  void HandleChildChanged(netmsg::TPersistent* Sender) { SetChanged(true); }
  std::string TranslateText(int TextId, const std::string& DefaultText) const;

  // Copies Guid, Changed, No, ItemIndex and UserHasAccess from another model object
  // (no handlers run; strGuid keeps its text); any other class raises EAssignError.
  void Assign(const netmsg::TPersistent& Source) override;
  // What Assign copies, given as values (an object kept as plain values copied without one
  // made of it): no handlers run; strGuid keeps its text.
  void AssignObjectPart(const platform::Guid& SourceGuid, bool SourceChanged, uint32_t SourceNo,
                        uint32_t SourceItemIndex, bool SourceUserHasAccess);
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  // True when Source is given and its number differs.
  virtual bool IsDifferent(const THalvionObject* Source) const;
  // Nothing in the root; classes that save themselves override these.
  void LoadFromStream(foundation::TStream& stream) override {}
  void SaveToStream(foundation::TStream& stream) const override {}

  // Final: OwnAll raises the same count directly.
  int32_t _AddRef() final { return ++FRefCount; }
  int32_t _Release() final { return --FRefCount; }
  int32_t RefCount() const { return FRefCount.load(); }

 private:
  // The text is written when asked for: thousands of objects are made at a time and few are
  // ever asked. FGuid's text GUID is the one it spells, unless SetStrGuid gave a text (FStrGuid).
  TObjectGuid FGuid;
  bool FTextGiven = false;
  std::string FStrGuid;
  IHvxIntfBase* FOwner = nullptr;
  TNotifyEvent FOnChanged;
  // Set by ReferToOnChanged: then OnChanged is this handler, and FOnChanged empty.
  const TNotifyEvent* FSharedOnChanged = nullptr;
  std::atomic<int32_t> FRefCount{0};
  bool FChanged = false;

  // The list's copy takes its new items as their owner with its count raised once.
  friend class THalvionObjectList;
};

class TCustomHalvionObject : public THalvionObject {
  NX_CLASS(TCustomHalvionObject, THalvionObject)
 public:
  TCustomHalvionObject() = default;
  explicit TCustomHalvionObject(IHvxIntfBase* OwnerObject) : TCustomHalvionObject() { SetOwner(OwnerObject); }

  bool Active() const { return FActive; }
  virtual void SetActive(bool Value);
  virtual bool GetUsed() const { return FUsed; }
  virtual void SetUsed(bool Value);
  bool Used() const { return GetUsed(); }
  const AnsiString& LabelObject() const { return FLabelObject; }
  // At most 255 characters; a different text marks the object changed.
  void SetLabelObject(const AnsiString& Value);

  bool ReadOnly = false;
  bool Visible = true;
  uint32_t RecordIndex = 0;
  TDeleteHalvionObjectNotifyEvent OnDeleted;
  TAddHalvionObjectNotifyEvent OnAdd;

  void Assign(const netmsg::TPersistent& Source) override;
  // States what a panel record reader expects; raises and logs nothing.
  void AssertRecord(bool expr, const std::string& msg, int RecordType, int GroupId, int RecordNo,
                    int GroupIdLength, int DALength) const {}

 protected:
  // Writes the flag alone: no change mark, no OnAdd or OnDeleted, Active as it was.
  void StoreUsed(bool Value) { FUsed = Value; }

 private:
  // The label as the stream carries it (8-bit text).
  std::string StreamLabel() const { return FLabelObject.str(); }
  void SetStreamLabel(std::string Value) { SetLabelObject(AnsiString(std::move(Value))); }
  bool StreamChanged() const { return Changed(); }
  void SetStreamChanged(bool Value) { SetChanged(Value); }
  void SetStreamUsed(bool Value) { SetUsed(Value); }
  void SetStreamActive(bool Value) { SetActive(Value); }

  bool FActive = false;
  AnsiString FLabelObject;
  bool FUsed = false;
};

class THalvionObjectList : public netmsg::TPersistentObjectList, public IHvxIntfBase {
  NX_CLASS(THalvionObjectList, netmsg::TPersistentObjectList)
 public:
  // Owns its objects, not changed.
  THalvionObjectList();
  // The owner first, then as above.
  explicit THalvionObjectList(IHvxIntfBase* Owner);
  explicit THalvionObjectList(bool AOwnsObjects);
  ~THalvionObjectList() override;

  const netmsg::TClassInfo* ClassRef() const { return FClassRef; }
  void SetClassRef(const netmsg::TClassInfo* Value) { FClassRef = Value; }
  IHvxIntfBase* Owner() const { return FOwner; }
  void SetOwner(IHvxIntfBase* Value);
  bool Changed() const { return FChanged; }
  // Reports the list's flag as it stood to the owner; true marks the list, false never
  // clears it (ResetChanged does). Final: ResetChanged tells it for its items inline.
  void SetChanged(bool Value) final;
  // SetChanged(false) on every model object among the items in index order, then clears the
  // list's own flag.
  void ResetChanged();
  // What a change of one of its items reports (the list marked, OnObjectChangedInList told with
  // Sender, the owner marked), for a change of values that an item the list takes later holds.
  void NoteItemChanged(netmsg::TPersistent* Sender) {
    HandleItemChanged(Sender);
    SetChanged(true);
  }

  TDeleteHalvionObjectNotifyEvent OnDeletedObject;
  TAddHalvionObjectNotifyEvent OnAddObject;
  TNotifyEvent OnObjectChangedInList;

  // Creates one item of ClassRef, adds and returns it (null without a ClassRef).
  virtual THalvionObject* AddNewItem();
  virtual THalvionObject* GetItem(int Index) const;
  // What this class's GetItem answers, inline: for walks over every item (numbering).
  THalvionObject* ItemAt(int Index) const {
    return CachedDownCast<THalvionObject>(netmsg::TPersistentObjectList::GetItem(Index), FItemClass);
  }
  // Replaces the item (the old one is freed when the list owns its objects).
  virtual void SetItem(int Index, std::unique_ptr<netmsg::TPersistent> AObject);
  // Fresh default objects of the source items' classes, numbered anew.
  virtual void CopyList(const THalvionObjectList* Source);
  // Appends, numbers and hooks a model object; returns its index. Owning lists take
  // ownership; a list that does not own its objects takes AddObject.
  virtual int Add(std::unique_ptr<netmsg::TPersistent> AObject);
  int AddObject(netmsg::TPersistent* AObject);
  // Removes (and frees on an owning list) the first occurrence; -1 when absent or when
  // removing raised.
  virtual int RemoveObject(netmsg::TPersistent* AObject);
  virtual uint32_t GetNextID() const { return static_cast<uint32_t>(Count()); }
  virtual THalvionObject* GetItemsWithNo(uint32_t No) const;
  void LoadFromStream(foundation::TStream& stream) {}
  void SaveToStream(foundation::TStream& stream) const {}
  virtual void CreateItems(const netmsg::TClassInfo* ClassRef, int lCount);
  // CopyList, then ResetChanged.
  void Assign(const netmsg::TPersistent& Source) override;
  virtual void SyncList(const THalvionObjectList* Source) {}
  // Pairwise IsDifferent over the common part; false for null.
  virtual bool IsDifferent(const THalvionObjectList* Source) const;
  int GetObjetIndexFromGUID(const platform::Guid& Guid) const;
  std::string TranslateText(int TextId, const std::string& DefaultText) const;

  int32_t _AddRef() override { return ++FRefCount; }
  int32_t _Release() override { return --FRefCount; }
  int32_t RefCount() const { return FRefCount.load(); }

 private:
  int Hook(int index, netmsg::TPersistent* AObject);
  void HandleItemChanged(netmsg::TPersistent* Sender);

  std::atomic<int32_t> FRefCount{0};
  // The one change handler every item refers to (or holds a copy of).
  const TNotifyEvent FItemChanged{[this](netmsg::TPersistent* sender) { HandleItemChanged(sender); }};
  // While CopyList adds its items: the items taken as owned whose count is raised at its end,
  // in one step, instead of one atomic raise per item.
  bool FCountingItems = false;
  int32_t FItemsCounted = 0;
  const netmsg::TClassInfo* FClassRef = nullptr;
  bool FChanged = false;
  IHvxIntfBase* FOwner = nullptr;
  mutable TCastCache FItemClass{nullptr};
};

// The object stream: class name, list-begin tag, published properties, end-of-list tag.
void WriteStreamClassName(THVXWriter& writer, const netmsg::TPersistent& object);
bool CheckStreamClassName(THVXReader& reader, const netmsg::TPersistent& object);
void WriteObjectProperties(THVXWriter& writer, const netmsg::TPersistent& object);
// Stops quietly after a class name that is not the object's.
void ReadObjectProperties(THVXReader& reader, netmsg::TPersistent& object);

}  // namespace foundation
