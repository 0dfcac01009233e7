/*
 * Keeps ordered lists of items that the collection creates and owns, and stores an item's byte
 * block as a binary property. Items are made from the collection's class description and given a
 * link back to it, through which an item finds its own position. Copying a collection builds new
 * items and never shares them.
 */
#include "netmsg/collections.h"

#include <algorithm>

namespace netmsg {

NX_DEFINE_CLASS(TNXCollectionItem)
NX_DEFINE_CLASS(TNXCollection)
NX_DEFINE_CLASS(TNXCollectionStreamItem)

int TNXCollectionItem::Index() const {
  // Searches from the front, so the cost grows with the position; nothing is cached that a Delete
  // could make stale.
  if (!collection_) return -1;
  for (int i = 0; i < collection_->Count(); ++i)
    if (collection_->GetItem(i) == this) return i;
  return -1;
}

TNXCollectionItem& TNXCollection::AddItem() {
  std::unique_ptr<TPersistent> created = itemClass_->CreateInstance();
  // The cast is unchecked: the item class must be TNXCollectionItem or derive from it.
  auto* item = static_cast<TNXCollectionItem*>(created.release());
  items_.emplace_back(item);
  item->collection_ = this;
  return *item;
}

TNXCollectionItem* TNXCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

void TNXCollection::SetItem(int index, const TNXCollectionItem& value) {
  if (TNXCollectionItem* item = GetItem(index)) item->Assign(value);
}

void TNXCollection::Delete(int index) {
  // Destroys the item, so pointers to it become invalid, and later items move down by one index.
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TNXCollection::Assign(const TPersistent& source) {
  // Without this test Clear would empty the source as well.
  if (&source == this) return;
  if (!source.Is<TNXCollection>()) {
    TPersistent::Assign(source);  // raises the assignment error
    return;
  }
  const auto& other = static_cast<const TNXCollection&>(source);
  Clear();
  // New items have this collection's item class, whatever class the source uses.
  for (int i = 0; i < other.Count(); ++i) AddItem().Assign(*other.GetItem(i));
}

void TNXCollectionStreamItem::AssignData(const TPersistent& source) {
  TNXCollectionItem::AssignData(source);
  if (source.Is<TNXCollectionStreamItem>())
    ItemData.CopyBytesFrom(static_cast<const TNXCollectionStreamItem&>(source).ItemData);
}

void TNXCollectionStreamItem::WriteBinaryProperties(TPSWriter& writer) const {
  // The binary payload is the stream's own form: a 4-byte size and the bytes.
  TNXMemoryStream payload;
  ItemData.WriteProperty(payload);
  // The size is thus stored twice: 3 bytes of data make a 7-byte payload, with 7 as the outer
  // length and 3 inside.
  writer.WriteBinary("#01", payload.Memory(), static_cast<uint32_t>(payload.Size()));
}

bool TNXCollectionStreamItem::ReadBinaryProperty(std::string_view name, TPSReader& reader) {
  if (name != "#01") return false;
  reader.CheckValue(TValueType::vaBinary);
  uint8_t b[4];
  reader.Read(b, 4);
  // Lowest byte first on any host: 07 00 00 00 gives 7.
  const uint32_t length = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // Checked before the length is used to size the buffer.
  reader.CheckLength(length);
  TNXMemoryStream payload;
  payload.SetSize(length);
  reader.Read(payload.Memory(), length);
  payload.SetPosition(0);
  ItemData.ReadProperty(payload);  // refuses a size beyond the payload
  ItemData.SetPosition(0);
  return true;
}

}  // namespace netmsg
