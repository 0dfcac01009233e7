// Catalogues of things that can be added to a panel (bus modules above all), grouped by
// kind: each entry with its name, a translatable description, pictures, the versions known
// for it, the one chosen and how many of it may be chosen. Plain holders: nothing here
// marks anything changed.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TItemVersion : public foundation::THalvionObject {
  NX_CLASS(TItemVersion, foundation::THalvionObject)
 public:
  std::string Version;   // short texts (255 characters at most)
  std::string Revision;
  std::string Build;
  void* ObjectRef = nullptr;  // any object; not owned

  void SetVersion(const std::string& Value);
  void SetRevision(const std::string& Value);
  void SetBuild(const std::string& Value);
  // The base part, and from another version its three texts and ObjectRef.
  void Assign(const netmsg::TPersistent& Source) override;
};

#define HRVS_ITEM_CATALOGUE_LIST(List, Item, AddName, ...)                                          \
  class List : public foundation::THalvionObjectList {                                           \
    NX_CLASS(List, foundation::THalvionObjectList)                                               \
   public:                                                                                       \
    List() { SetClassRef(&Item::StaticClassInfo()); }                                            \
    Item* GetItem(int Index) const override {                                                    \
      return dynamic_cast<Item*>(foundation::THalvionObjectList::GetItem(Index));                \
    }                                                                                            \
    using foundation::THalvionObjectList::SetItem;                                               \
    Item* Last() const { return Count() ? GetItem(Count() - 1) : nullptr; }                     \
    void AddName(int ACount) { CreateItems(&Item::StaticClassInfo(), ACount); }                  \
    __VA_ARGS__                                                                                  \
  };

HRVS_ITEM_CATALOGUE_LIST(TItemVersionList, TItemVersion, AddVersions)

enum class TItemType : uint8_t { itModuleInfo, itRiloModuleInfo, itMacroInfo, itYBusModuleInfo, itSecurityInfo, itAccessInfo };

class TItemInfo : public foundation::THalvionObject {
  NX_CLASS(TItemInfo, foundation::THalvionObject)
 public:
  TItemInfo();
  ~TItemInfo() override;

  TItemType ItemType = TItemType::itModuleInfo;
  std::string Id;  // for modules the product id as four hexadecimal digits
  std::string Name;
  std::string DescriptionTLID;
  std::string DescriptionDefault;
  uint32_t Quantity = 0;
  uint32_t MinItemsSelection = 0;
  uint32_t MaxItemsSelection = 10;
  std::string DefaultPictureName;
  std::string UserPictureName;
  bool ViewPictureEnabled = true;
  int32_t MinInputCount = 0;
  int32_t MaxInputCount = 0;
  uint32_t ModelID = 0;
  std::string HelpFileName;
  bool ShowItemsLeft = false;
  int32_t GroupId = 0;

  void SetId(const std::string& Value);
  TItemVersionList& Versions() { return *FVersions; }
  const TItemVersionList& Versions() const { return *FVersions; }
  // Null until a version is chosen.
  TItemVersion* VersionSelected() const { return FVersionSelected.get(); }
  // Nothing for a missing value; otherwise the entry's own selected version (made on first
  // use) takes the given one's values.
  void SetVersionSelected(const TItemVersion* Value);

 private:
  std::unique_ptr<TItemVersionList> FVersions;
  std::unique_ptr<TItemVersion> FVersionSelected;
};

// ResetItemsQuantity: Quantity 0 on every entry.
HRVS_ITEM_CATALOGUE_LIST(TItemInfoList, TItemInfo, AddItemInfo, void ResetItemsQuantity();)

class TGroupItemsInfo : public foundation::THalvionObject {
  NX_CLASS(TGroupItemsInfo, foundation::THalvionObject)
 public:
  uint16_t GroupID = 0;
  std::string Description;
  const void* Image = nullptr;  // a bitmap belonging to whoever gave it

  TItemInfoList& ItemInfoList() { return FItemInfoList; }
  const TItemInfoList& ItemInfoList() const { return FItemInfoList; }
  void ResetItemsQuantity() { FItemInfoList.ResetItemsQuantity(); }

 private:
  TItemInfoList FItemInfoList;
};

class TGroupItemsInfoList : public foundation::THalvionObjectList {
  NX_CLASS(TGroupItemsInfoList, foundation::THalvionObjectList)
 public:
  TGroupItemsInfoList() { SetClassRef(&TGroupItemsInfo::StaticClassInfo()); }
  TGroupItemsInfo* GetItem(int Index) const override {
    return dynamic_cast<TGroupItemsInfo*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void AddGroupItemInfo(int ACount) { CreateItems(&TGroupItemsInfo::StaticClassInfo(), ACount); }
  // Quantity 0 on every entry of every group.
  void ResetItemsQuantity();
};

}  // namespace panel
