// The catalogue of panel and module types: names, descriptions, pictures, input and PGM
// counts by product id, firmware version and revision. The site manager owns one panel list
// and one module list, both empty at start; the module lookups with default tables answer
// from those tables while the list holds nothing for a product.
//
// Revisions handed to the version-aware lookups are the firmware's two-digit BCD byte
// (4.15 comes as 0x15); entries hold the decimal revision (15). GetPanelInfosFromVersion
// and GetModuleInfosFromVersion compare the revision as given.
// Main thread only.
#pragma once

#include "panel/items/item_catalogue.h"
#include "platform/guid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

// High nibble x 10 + low nibble: 0x15 gives 15.
uint16_t BcdRevisionToDecimal(uint32_t Revision);

struct TInfos {
  virtual ~TInfos() = default;
  uint32_t ItemNo = 0;
  uint32_t FK_DefaultDataItemNo = 0;
  std::u16string DefaultDataFileName;
  platform::Guid DefaultDataGuid{};
  std::u16string name;
  uint16_t FamilyID = 0;
  uint16_t ProductID = 0;
  uint16_t Version = 0;
  uint16_t Revision = 0;  // decimal: 4.15 is held as 15
  uint16_t Build = 0;
  std::u16string DescriptionTLID;
  std::u16string Description;
  std::u16string DefaultPictureType;
  std::u16string DefaultPictureName;
  std::u16string UserPictureName;
  int32_t MinInputCount = 0;
  int32_t MaxInputCount = 0;
  uint16_t RadicalID = 0;
  uint16_t CompatibilityID = 0;
  std::u16string HelpFileName;
};

struct TPanelInfos : TInfos {
  TPanelInfos() : GroupList(std::make_unique<TGroupItemsInfoList>()) {}
  std::unique_ptr<TGroupItemsInfoList> GroupList;
};

struct TModuleInfos : TInfos {
  uint16_t GroupID = 0;
  uint32_t ModelID = 0;
  int32_t PGMCount = 0;
  std::vector<std::u16string> PGMLabels;
};

// The panel catalogue; owns its entries.
class TPanelList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TPanelInfos* GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  void SetItem(int Index, std::unique_ptr<TPanelInfos> Item) { FItems.at(static_cast<size_t>(Index)) = std::move(Item); }

  int Add(std::unique_ptr<TPanelInfos> AObject);
  int Add(const std::u16string& Name, uint16_t FamilyID, uint16_t ProductID, uint16_t Version, uint16_t Revision,
          uint16_t Build, const std::u16string& DescriptionTLID, const std::u16string& Description,
          const std::u16string& DefaultPictureType, const std::u16string& DefaultPictureName,
          const std::u16string& UserPictureName, int32_t MinInputCount, int32_t MaxInputCount, uint16_t RadicalID,
          uint16_t CompatibilityID);

  TPanelInfos* GetPanelInfos(uint32_t ItemNo) const;
  TPanelInfos* GetPanelInfosFromProducID(uint32_t ProductID) const;
  // Revision in BCD.
  TPanelInfos* GetPanelInfosFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const;
  std::u16string GetPanelNameFromProducID(uint32_t ProductID) const;
  int32_t GetPanelInfosInputMinimumFromProducID(uint32_t ProductID) const;
  int32_t GetPanelInfosInputMaximumFromProducID(uint32_t ProductID) const;
  uint16_t GetPanelInfosRadicalIDFromProducID(uint32_t ProductID) const;
  uint16_t GetPanelInfosCompatibilityIDFromProducID(uint32_t ProductID) const;
  // Product from the serial's first two characters; revision compared as given.
  TPanelInfos* GetPanelInfosFromVersion(const std::string& SerialNo, uint32_t Version, uint32_t Revision,
                                        uint32_t Build) const;
  // By name (ASCII letters folded, never the locale), then Version, then Revision.
  void SortByNameVersionRevision();

 private:
  std::vector<std::unique_ptr<TPanelInfos>> FItems;
};

// The module catalogue; owns its entries.
class TModuleDefaultList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TModuleInfos* GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  void SetItem(int Index, std::unique_ptr<TModuleInfos> Item) { FItems.at(static_cast<size_t>(Index)) = std::move(Item); }

  int Add(std::unique_ptr<TModuleInfos> AObject);
  int Add(const std::u16string& Name, uint16_t GroupID, uint16_t ProductID, uint16_t Version, uint16_t Revision,
          uint16_t Build, const std::u16string& DescriptionTLID, const std::u16string& Description,
          const std::u16string& DefaultPictureType, const std::u16string& DefaultPictureName,
          const std::u16string& UserPictureName, int32_t MinInputCount, int32_t MaxInputCount, uint32_t ModelID,
          const std::u16string& HelpFileName, int32_t PGMCount);

  void SortListByNameVersionRevision();
  // By ProductID as four hexadecimal digits compared as text, then Version, then Revision.
  void SortListByProductIDVersionRevision();

  TModuleInfos* GetModuleInfos(uint32_t ItemNo) const;
  TModuleInfos* GetModuleInfosFromProducID(uint32_t ProductID) const;
  std::u16string GetModuleNameFromProducID(uint32_t ProductID) const;
  // The module rule: Version 0 takes the product's first entry; Revision in BCD.
  std::u16string GetModuleNameFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const;
  int32_t GetModuleInfosInputMinimumFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const;
  int32_t GetModuleInfosInputMaximumFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const;
  int32_t GetModuleInfosPGMCountFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const;
  void GetModuleInfosPGMLabelsFromProducID(uint32_t ProductID, std::vector<std::u16string>& ModuleLabels,
                                           uint32_t Version, uint32_t Revision) const;
  std::u16string GetModuleInfosDefaultPictureNameFromProductID(uint32_t ProductID, uint32_t Version,
                                                               uint32_t Revision, uint32_t Build) const;
  TModuleInfos* GetModuleInfosFromSerialNo(const std::string& SerialNo, uint32_t ModuleID, int32_t ModelID) const;
  // 0 and the entry's product and name, or E_FAIL with the product read from the serial.
  int32_t GetModuleInfosFromSerialNo(const std::string& SerialNo, uint32_t ModuleID, int32_t ModelID,
                                     uint32_t& ProductID, std::u16string& ModuleName) const;
  TModuleInfos* GetModuleInfosFromVersion(const std::string& SerialNo, uint8_t Version, uint8_t Revision) const;

 private:
  // The module rule: the entry found and whether it came from the run's start (step 4).
  TModuleInfos* FindByModuleRule(uint32_t ProductID, uint32_t Version, uint32_t Revision, bool& FromRunStart) const;

  std::vector<std::unique_ptr<TModuleInfos>> FItems;
};

// The default tables of the module rule (0 for a product not listed).
int32_t DefaultModuleMinInputs(uint32_t ProductID);
int32_t DefaultModuleMaxInputs(uint32_t ProductID);
int32_t DefaultModulePGMCount(uint32_t ProductID);

}  // namespace panel
