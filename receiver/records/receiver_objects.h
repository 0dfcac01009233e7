// The receiver's data objects (accounts, events, profiles, operators, settings) share one
// base, THVXReceiverObject, that writes and reads itself as an object stream; account and
// event backups are these streams back to back. This unit holds the base, the owning list
// the typed lists are made of, the memory-stream blocks that objects append after their
// properties, and the routines that cut a backup file into object streams.
//
// Object stream: "TPF0", the class name (a string value), vaList, the published properties,
// vaNull, then the blocks the class appends (each its byte count as an integer value, then
// the bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/published_properties.h"

namespace receiver {

// Stores a setter's value and marks its object changed, when the value differs.
template <class T>
void SetMarked(T& field, const T& value, bool& changed) {
  if (field == value) return;
  field = value;
  changed = true;
}

using netmsg::HRESULT;

class THVXReceiverObject : public netmsg::TPSPersistent {
  NX_CLASS(THVXReceiverObject, netmsg::TPSPersistent)
 public:
  // Does nothing: each class copies its own fields from a source of its own class.
  void Assign(const netmsg::TPersistent& Source) override {}

  // Class name, vaList, properties, vaNull. A class name that is not the object's raises
  // netmsg::EReadError: the properties and blocks that follow belong to another class.
  void Read_Data(netmsg::TPSReader& Reader) override;
  // "TPF0" and the object part, at the stream's position.
  using netmsg::TPSPersistent::SaveToStream;
  // From the stream's position: "TPF0" and the object part. A stream that is not this
  // class's, is malformed or ends early raises netmsg::EReadError and leaves both the object
  // and the stream's position as they were; otherwise the stream stands after the object.
  void LoadFromStream(foundation::TStream& Stream) override;
};

// ---- Object streams of any receiver class ----------------------------------------------------

// The object part with the class-name check of THVXReceiverObject::Read_Data.
void ReadReceiverObjectProperties(netmsg::TPSReader& Reader, netmsg::TPersistent& Object);
// LoadFromStream of THVXReceiverObject for any streamable object: the stream is read once
// into a fresh object of the same class, and only when that succeeds into `Object`, so a
// failure leaves `Object` untouched. The object's Read_Data must depend on the bytes alone.
void LoadObjectStream(netmsg::TPSPersistent& Object, foundation::TStream& Stream);

// A memory-stream block: its size as an integer value, then its bytes.
void WriteStreamBlock(netmsg::TPSWriter& Writer, const foundation::TMemoryStream& Block);
// The size is checked against the bytes left before the block is filled; the block is left
// at position 0.
void ReadStreamBlock(netmsg::TPSReader& Reader, foundation::TMemoryStream& Block);

// The rule of memory-stream properties: a null source is ignored; otherwise the target takes
// a copy of the whole source and stands at position 0. Such setters never mark an object
// changed.
void SetStreamProperty(foundation::TMemoryStream& Target, foundation::TStream* Source);

// ---- Object-stream container ---------------------------------------------------------------

using TObjectStreamList = std::vector<std::unique_ptr<foundation::TMemoryStream>>;

// Clears the list and fills it with the object streams of the container, in order, each a
// memory stream at position 0 beginning with "TPF0". An object of a registered receiver
// class is read to its end (properties, then its blocks), so signature bytes inside its data
// do not cut it; the next object starts where it ends. The signature search finds the end of
// an object of an unknown class, and resynchronises after a damaged one (which is then kept
// up to the next signature, for its loader to refuse). A container without a signature gives
// an empty list; a null stream too.
void SplitObjectStreams(foundation::TStream* Stream, TObjectStreamList& List);
// One object of a container as ReadContainerObjects gives it: `Object` when it is of a
// registered receiver class and read whole; otherwise (an unknown class, or damaged) `Bytes`,
// the memory stream SplitObjectStreams would give for it.
struct TContainerObject {
  std::unique_ptr<netmsg::TPersistent> Object;
  std::unique_ptr<foundation::TMemoryStream> Bytes;
};
// The objects of the container in the order and with the bounds of SplitObjectStreams, each
// object of a registered class read once (not split first and read again).
void ReadContainerObjects(foundation::TStream* Stream, const std::function<void(TContainerObject&)>& Take);
// ReadContainerObjects with the objects read on up to Threads threads besides the caller's:
// Take sees the same objects and byte ranges, in the same order, on the calling thread, as
// ReadContainerObjects would give it; Prepare runs on the reading thread on each object of a
// registered class read whole, before Take sees it. Only a memory stream or a stream still
// arriving (TIncomingStream) is read this way; any other stream, or Threads 0, the plain way
// (Prepare then runs on the caller's thread). The first exception an object's reading or
// Prepare raises in the walk's order is raised here, as the plain walk would have.
void ReadContainerObjectsInParallel(foundation::TStream* Stream, unsigned Threads,
                                    const std::function<void(netmsg::TPersistent&)>& Prepare,
                                    const std::function<void(TContainerObject&)>& Take);
// From the stream's position, every byte offset in turn: the position of the next "TPF0",
// with the stream standing after it; -1 (null stream or none left).
int64_t FindStreamSignature(foundation::TStream* Stream);
// The class name of an object stream (from position 0: the signature, then a string value of
// tag vaString or vaLString); empty for a null stream or another value. The stream is at
// position 0 afterwards, also when the signature is wrong (netmsg::EReadError).
void ReadStreamClassName(foundation::TStream* Stream, std::string& Name);

// Registers the receiver's streamable classes with the class registry (once; later calls do
// nothing). Called by the routines above before they look up a class.
void RegisterReceiverObjectClasses();
// Whether objects of the class are read as receiver object streams (descendants of
// THVXReceiverObject and the internal-event definitions).
bool IsReceiverStreamClass(const netmsg::TClassInfo& Info);

// ---- Owning lists ------------------------------------------------------------------------------

// The typed lists of the receiver's objects: the list owns its items and frees them on
// delete, clear and destruction; indexes count from 0.
template <class T>
class THVXReceiverObjectList {
 public:
  THVXReceiverObjectList() = default;
  virtual ~THVXReceiverObjectList() = default;
  THVXReceiverObjectList(const THVXReceiverObjectList&) = delete;
  THVXReceiverObjectList& operator=(const THVXReceiverObjectList&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  // foundation::EListError for an index out of range.
  T* GetItem(int Index) const { return FItems[Checked(Index)].get(); }
  void SetItem(int Index, std::unique_ptr<T> Item) {
    const size_t at = Checked(Index);
    ItemRemoving(*FItems[at]);
    FItems[at] = std::move(Item);
    ItemsReordered();
  }
  int Add(std::unique_ptr<T> Item) {
    FItems.push_back(std::move(Item));
    ItemAdded(*FItems.back());
    return Count() - 1;
  }
  void Delete(int Index) {
    const size_t at = Checked(Index);
    ItemRemoving(*FItems[at]);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void Clear() {
    for (const auto& item : FItems) ItemRemoving(*item);
    FItems.clear();
  }

  // E_FAIL for a null source. Otherwise the list becomes a copy of the source's items (those
  // CopiesItem accepts), each a new object filled with Assign, and 0; a failure while copying
  // gives E_FAIL with the items copied so far kept.
  HRESULT CopyFrom(const THVXReceiverObjectList* Source) {
    if (Source == nullptr) return netmsg::E_FAIL;
    if (Source == this) return netmsg::S_OK;  // already its own copy
    Clear();
    try {
      for (const auto& item : Source->FItems)
        if (CopiesItem(*item)) Add(CopyOf(*item));
    } catch (const std::exception&) {
      return netmsg::E_FAIL;
    }
    return netmsg::S_OK;
  }
  // The same copy of every item, without a result; nothing for a null source.
  void Assign(const THVXReceiverObjectList* Source) {
    if (Source == nullptr || Source == this) return;
    Clear();
    for (const auto& item : Source->FItems) Add(CopyOf(*item));
  }
  // For each source item, the first item with the same key takes its values (Assign); items
  // without a match are not added. 0 when at least one matched, else E_FAIL (also for null).
  template <class KeyOf>
  HRESULT UpdateMatching(const THVXReceiverObjectList* Source, KeyOf Key) {
    if (Source == nullptr) return netmsg::E_FAIL;
    bool matched = false;
    for (const auto& source : Source->FItems)
      for (const auto& item : FItems)
        if (Key(*item) == Key(*source)) {
          if (item != source) item->Assign(*source);
          matched = true;
          break;
        }
    return matched ? netmsg::S_OK : netmsg::E_FAIL;
  }
  // True when any item is marked changed.
  bool GetItemChanged() const {
    for (const auto& item : FItems)
      if (item->Changed()) return true;
    return false;
  }

 protected:
  virtual bool CopiesItem(const T& Item) const { return true; }
  // Reorders the items (a stable sort); the items themselves stay where callers hold them.
  template <class Less>
  void SortItems(Less Compare) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
                       return Compare(*a, *b);
                     });
    ItemsReordered();
  }
  // The position of an item, -1 when the list does not hold it.
  int IndexOf(const T* Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == Item) return static_cast<int>(i);
    return -1;
  }

  // For lists that keep an index of their items: told of every change of the items and of
  // their order. A list that overrides them empties itself in its own destructor (Clear), so
  // that they are never called on a list half destroyed.
  virtual void ItemAdded(T& Item) {}     // appended at the end
  virtual void ItemRemoving(T& Item) {}  // about to be freed (Delete, SetItem, Clear)
  virtual void ItemsReordered() {}       // after SetItem and SortItems: positions changed

 private:
  static std::unique_ptr<T> CopyOf(const T& Item) {
    auto copy = std::make_unique<T>();
    copy->Assign(Item);
    return copy;
  }
  size_t Checked(int Index) const {
    if (Index < 0 || Index >= Count())
      throw foundation::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return static_cast<size_t>(Index);
  }
  // A deque: the event list drops its oldest item for every new one at its maximum, which a
  // vector of 50,000 would pay for with a move of every item.
  std::deque<std::unique_ptr<T>> FItems;
};

}  // namespace receiver
