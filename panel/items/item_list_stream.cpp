#include "panel/items/item_list_stream.h"

#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "netmsg/stream_errors.h"
#include "panel/options/option_group.h"

#include <memory>
#include <vector>

namespace panel {

uint32_t NextFreeItemNumber(const foundation::THalvionObjectList& List) {
  const int count = List.Count();
  // The base class's item access (its cast through the class last proved, inline), not a
  // list's override with a cast of its own per item: a list numbers each item it adds this way.
  const auto itemAt = [&List](int K) { return List.ItemAt(K); };
  // Mostly the items before the last are numbered 1, 2, ... in their order: then every
  // number below the count is taken and the count is the first free one.
  int dense = 0;
  while (dense < count - 1) {
    const foundation::THalvionObject* item = itemAt(dense);
    if (!item || item->No != static_cast<uint32_t>(dense + 1)) break;
    ++dense;
  }
  if (count > 0 && dense == count - 1) return static_cast<uint32_t>(count);
  std::vector<bool> used(static_cast<size_t>(count), false);
  for (int k = 0; k < count; ++k) {
    const foundation::THalvionObject* item = itemAt(k);
    if (item && item->No >= 1 && item->No <= static_cast<uint32_t>(count - 1)) used[item->No - 1] = true;
  }
  for (int k = 0; k < count; ++k)
    if (!used[static_cast<size_t>(k)]) return static_cast<uint32_t>(k + 1);
  return 0;
}

void AssignCopiedItems(foundation::THalvionObjectList& List, const foundation::THalvionObjectList& Source,
                       const std::string& ListName) {
  if (Source.Count() < List.Count()) throw foundation::Exception(ListName + ".CopyList count");
  AssignItemsFrom(List, Source, foundation::THalvionObject::StaticClassInfo());
}

void SaveItemList(const foundation::THalvionObjectList& List, foundation::TStream& Stream) {
  // The list's small records (tags, lengths, names, a door's text) gather in the writer and
  // reach the stream in pieces: each write to a stream costs more than its few bytes.
  foundation::THVXWriter writer(Stream, foundation::THVXWriter::Mode::Collected);
  try {
    writer.WriteSignature();
    writer.WriteString(List.ClassName());
    writer.WriteListBegin();
    for (int k = 0; k < List.Count(); ++k) {
      const foundation::THalvionObject* item = List.GetItem(k);
      if (!item) continue;
      writer.WriteString(item->ClassName());
      item->Write_Data(writer);
    }
    writer.WriteListEnd();
  } catch (...) {
    // What was written before the error is in the stream, as when each record went there.
    writer.Flush();
    throw;
  }
  writer.Flush();
}

void LoadItemList(foundation::THalvionObjectList& List, foundation::TStream& Stream,
                  const netmsg::TClassInfo& ItemClass, const std::function<void(netmsg::TPersistent&)>& Prepare) {
  List.Clear();
  foundation::THVXReader reader(Stream);
  reader.ReadSignature();
  if (reader.ReadString() != List.ClassName()) return;
  List.Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const std::string name = reader.ReadString();
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    // Only items of the list's kind are made: the blocks of any other class are not ours to
    // read, so the load cannot go on past its name.
    if (!info || !info->InheritsFrom(ItemClass)) throw netmsg::EReadError("Class " + name + " not found");
    std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
    if (Prepare) Prepare(*object);
    {
      netmsg::TPSReader::NestingGuard guard(reader);
      static_cast<foundation::THalvionObject&>(*object).Read_Data(reader);
    }
    List.Add(std::move(object));
  }
  reader.ReadListEnd();
}

void SaveItemListToFile(const foundation::THalvionObjectList& List, const std::string& FileName) {
  foundation::TMemoryStream bytes;
  SaveItemList(List, bytes);
  if (!foundation::ReplaceFileContents(FileName, bytes.View()))
    throw foundation::EStreamError("Cannot create file \"" + FileName + "\"");
}

void LoadItemListFromFile(foundation::THalvionObjectList& List, const std::string& FileName,
                          const netmsg::TClassInfo& ItemClass, const std::function<void(netmsg::TPersistent&)>& Prepare) {
  foundation::TMemoryStream bytes;
  if (!bytes.LoadFromFile(FileName)) throw foundation::EStreamError("Cannot open file \"" + FileName + "\"");
  bytes.SetPosition(0);
  LoadItemList(List, bytes, ItemClass, Prepare);
}

}  // namespace panel
