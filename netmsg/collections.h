// Collections of record items inside messages: written as a property with tag vaCollection,
// each item as its own property list.
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/published_properties.h"

#include <memory>
#include <vector>

namespace netmsg {

class TNXCollection;

class TNXCollectionItem : public TPersistent {
  NX_CLASS(TNXCollectionItem, TPersistent)
 public:
  TNXCollection* Collection() const { return collection_; }
  int Index() const;

 private:
  friend class TNXCollection;
  TNXCollection* collection_ = nullptr;
};

// An owning, ordered collection of items of one class.
class TNXCollection : public TPersistent {
  NX_CLASS(TNXCollection, TPersistent)
 public:
  TNXCollection() : TNXCollection(TNXCollectionItem::StaticClassInfo()) {}
  explicit TNXCollection(const TClassInfo& itemClass) : itemClass_(&itemClass) {}

  const TClassInfo& ItemClass() const { return *itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Appends a new item of the item class.
  TNXCollectionItem& AddItem();
  TNXCollectionItem* GetItem(int index) const;  // nullptr outside 0..Count-1
  // The item at `index` becomes a copy of `value`.
  void SetItem(int index, const TNXCollectionItem& value);
  void Delete(int index);
  void Clear() { items_.clear(); }
  // From another collection: emptied, then one new item assigned from each source item.
  void Assign(const TPersistent& source) override;

 private:
  const TClassInfo* itemClass_;
  std::vector<std::unique_ptr<TNXCollectionItem>> items_;
};

// A collection typed to its item class.
template <class TItem>
class TNXCollectionOf : public TNXCollection {
 public:
  TNXCollectionOf() : TNXCollection(TItem::StaticClassInfo()) {}
  TItem& Add() { return static_cast<TItem&>(AddItem()); }
  TItem* Items(int index) const { return static_cast<TItem*>(GetItem(index)); }
};

// An item that carries a block of bytes as the binary property "#01" (always written:
// vaBinary, 4-byte length, bytes).
class TNXCollectionStreamItem : public TNXCollectionItem {
  NX_CLASS(TNXCollectionStreamItem, TNXCollectionItem)
 public:
  TNXMemoryStream ItemData;

  void AssignData(const TPersistent& source) override;
  void WriteBinaryProperties(TPSWriter& writer) const override;
  bool ReadBinaryProperty(std::string_view name, TPSReader& reader) override;
};

}  // namespace netmsg
