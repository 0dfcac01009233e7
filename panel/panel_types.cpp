/*
 * Keeps the catalogues of panel and module models and answers lookups by item number, product id,
 * firmware version or serial number. Each list owns its entries and hands out plain pointers,
 * which stay valid while the entry stays in the list. Lookups scan in list order and mostly settle
 * duplicates by the first match, so adding order and sorting can change an answer. When no entry
 * has the exact revision, the panel and module rules fall back to a lower one. For module input
 * and PGM counts, built-in defaults per product step in when the list has nothing usable.
 */
#include "panel/panel_types.h"

#include "foundation/helpers.h"

#include <algorithm>

namespace panel {

namespace {

// The product of a serial number: its first two characters as one hexadecimal byte;
// false when the trimmed serial has fewer than two characters.
bool SerialProductByte(const std::string& SerialNo, uint8_t& Product) {
  // A serial starting "1B" gives product 27. Blanks are trimmed first, so leading spaces do not
  // count as the two characters.
  const std::string_view trimmed = foundation::TrimBlanks(SerialNo);
  if (trimmed.size() < 2) return false;
  Product = foundation::HexToByte(foundation::AnsiString(std::string(trimmed.substr(0, 2))), 0);
  return true;
}

// Folds only a to z, by the fixed ASCII distance of 32 ('a' 97 to 'A' 65). Accented letters stay
// distinct by case, and the result does not depend on a locale.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is the start of the other, the shorter sorts first: "RT4" comes before "RT44".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
void SortByName(std::vector<std::unique_ptr<T>>& items) {
  // Stable, so entries equal in name, version and revision keep their earlier order and
  // first-match lookups among them give the same answer after sorting.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    const int byName = CompareNoCase(a->name, b->name);
    if (byName != 0) return byName < 0;
    if (a->Version != b->Version) return a->Version < b->Version;
    return a->Revision < b->Revision;
  });
}

// The panel rule over entries of one product and version: the exact revision, else
// (from the last match back to the first) the first one below it, else the first match.
// Only entries of that product and version are considered at every step.
template <class T>
T* FindByPanelRule(const std::vector<std::unique_ptr<T>>& items, uint32_t ProductID, uint32_t Version,
                   uint32_t Revision) {
  // With revisions 10, 20, 30 in list order, asking for 25 walks back past 30 and returns 20;
  // asking for 5 finds none below and returns 10. The walk takes the last lower entry in the list,
  // which is the nearest revision only if the entries are in ascending revision order.
  std::vector<T*> matches;
  for (const auto& item : items) {
    if (item->ProductID != ProductID || item->Version != Version) continue;
    if (item->Revision == Revision) return item.get();
    matches.push_back(item.get());
  }
  for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    if ((*it)->Revision < Revision) return *it;
  return matches.empty() ? nullptr : matches.front();
}

template <class T>
T* FirstOfProduct(const std::vector<std::unique_ptr<T>>& items, uint32_t ProductID) {
  // With several versions of a product in the list, the earliest entry answers for all of them.
  // Product 0 gets no special treatment here; callers that exclude it do so themselves.
  for (const auto& item : items)
    if (item->ProductID == ProductID) return item.get();
  return nullptr;
}

template <class T>
T* FirstWithItemNo(const std::vector<std::unique_ptr<T>>& items, uint32_t ItemNo) {
  // ItemNo is a field of the entry and not its position, so sorting does not change which entry a
  // unique number finds.
  for (const auto& item : items)
    if (item->ItemNo == ItemNo) return item.get();
  return nullptr;
}

template <class T>
void FillInfos(T& info, const std::u16string& Name, uint16_t ProductID, uint16_t Version, uint16_t Revision,
               uint16_t Build, const std::u16string& DescriptionTLID, const std::u16string& Description,
               const std::u16string& DefaultPictureType, const std::u16string& DefaultPictureName,
               const std::u16string& UserPictureName, int32_t MinInputCount, int32_t MaxInputCount) {
  // Sets the fields that panel and module entries have in common; each Add then fills in those of
  // its own type.
  info.name = Name;
  info.ProductID = ProductID;
  info.Version = Version;
  info.Revision = Revision;
  info.Build = Build;
  info.DescriptionTLID = DescriptionTLID;
  info.Description = Description;
  info.DefaultPictureType = DefaultPictureType;
  info.DefaultPictureName = DefaultPictureName;
  info.UserPictureName = UserPictureName;
  info.MinInputCount = MinInputCount;
  info.MaxInputCount = MaxInputCount;
}

}  // namespace

// Reads the low byte as two BCD digits: 0x25 becomes 2 * 10 + 5 = 25. Higher bits are dropped, and
// digits above 9 are not rejected, so 0x1F also gives 25.
uint16_t BcdRevisionToDecimal(uint32_t Revision) {
  return static_cast<uint16_t>(((Revision >> 4) & 0x0F) * 10 + (Revision & 0x0F));
}

// ---- TPanelList

int TPanelList::Add(std::unique_ptr<TPanelInfos> AObject) {
  // The list takes ownership. The entry must not be null, because lookups and sorts dereference
  // each one unchecked. The returned index holds only until the list is sorted.
  FItems.push_back(std::move(AObject));
  return Count() - 1;
}

int TPanelList::Add(const std::u16string& Name, uint16_t FamilyID, uint16_t ProductID, uint16_t Version,
                    uint16_t Revision, uint16_t Build, const std::u16string& DescriptionTLID,
                    const std::u16string& Description, const std::u16string& DefaultPictureType,
                    const std::u16string& DefaultPictureName, const std::u16string& UserPictureName,
                    int32_t MinInputCount, int32_t MaxInputCount, uint16_t RadicalID, uint16_t CompatibilityID) {
  auto info = std::make_unique<TPanelInfos>();
  FillInfos(*info, Name, ProductID, Version, Revision, Build, DescriptionTLID, Description, DefaultPictureType,
            DefaultPictureName, UserPictureName, MinInputCount, MaxInputCount);
  info->FamilyID = FamilyID;
  info->RadicalID = RadicalID;
  info->CompatibilityID = CompatibilityID;
  return Add(std::move(info));
}

TPanelInfos* TPanelList::GetPanelInfos(uint32_t ItemNo) const { return FirstWithItemNo(FItems, ItemNo); }

TPanelInfos* TPanelList::GetPanelInfosFromProducID(uint32_t ProductID) const {
  return FirstOfProduct(FItems, ProductID);
}

TPanelInfos* TPanelList::GetPanelInfosFromProducID(uint32_t ProductID, uint32_t Version, uint32_t Revision) const {
  // The caller's revision is BCD while the entries hold decimal ones, so it is converted before
  // the rule compares them. The version is compared as given.
  return FindByPanelRule(FItems, ProductID, Version, BcdRevisionToDecimal(Revision));
}

std::u16string TPanelList::GetPanelNameFromProducID(uint32_t ProductID) const {
  const TPanelInfos* info = FirstOfProduct(FItems, ProductID);
  return info ? info->name : std::u16string();
}

int32_t TPanelList::GetPanelInfosInputMinimumFromProducID(uint32_t ProductID) const {
  const TPanelInfos* info = FirstOfProduct(FItems, ProductID);
  // 0 is returned for an unknown product as well as for an entry that stores 0, so callers cannot
  // tell the two apart. The maximum, radical and compatibility lookups below behave the same way.
  return info ? info->MinInputCount : 0;
}

int32_t TPanelList::GetPanelInfosInputMaximumFromProducID(uint32_t ProductID) const {
  const TPanelInfos* info = FirstOfProduct(FItems, ProductID);
  return info ? info->MaxInputCount : 0;
}

uint16_t TPanelList::GetPanelInfosRadicalIDFromProducID(uint32_t ProductID) const {
  const TPanelInfos* info = FirstOfProduct(FItems, ProductID);
  return info ? info->RadicalID : 0;
}

uint16_t TPanelList::GetPanelInfosCompatibilityIDFromProducID(uint32_t ProductID) const {
  const TPanelInfos* info = FirstOfProduct(FItems, ProductID);
  return info ? info->CompatibilityID : 0;
}

TPanelInfos* TPanelList::GetPanelInfosFromVersion(const std::string& SerialNo, uint32_t Version, uint32_t Revision,
                                                  uint32_t Build) const {
  uint8_t product = 0;
  // The product comes from one byte, so only entries with a product id up to 255 can match. All
  // four values must be equal: no lower revision is tried, and the revision is compared without
  // BCD conversion.
  if (!SerialProductByte(SerialNo, product)) return nullptr;
  for (const auto& item : FItems)
    if (item->ProductID == product && item->Version == Version && item->Revision == Revision && item->Build == Build)
      return item.get();
  return nullptr;
}

// Sorting moves the owning pointers and not the entries, so TPanelInfos pointers handed out
// earlier stay valid while indexes do not.
void TPanelList::SortByNameVersionRevision() { SortByName(FItems); }

// ---- TModuleDefaultList

int32_t DefaultModuleMinInputs(uint32_t ProductID) {
  switch (ProductID) {
    case 0: return 2;
    case 17: case 49: case 50: case 214: return 1;
    case 48: case 51: case 52: case 53: case 63: return 8;
    case 59: case 60: return 32;
    default: return 0;
  }
}

// This table is separate from the minimum one and the two can differ for a product: 52 has a
// minimum of 8 and a maximum of 16, and 23 has a maximum of 8 but no minimum listed. A new product
// may need a case in both.
int32_t DefaultModuleMaxInputs(uint32_t ProductID) {
  switch (ProductID) {
    case 0: return 4;
    case 16: case 17: case 18: case 19: case 20: case 24: case 26: case 27: case 28: case 29: case 30: case 31:
    case 32: case 33: case 35: case 37: case 39: case 40: case 41: case 49: case 50: case 214: case 224:
      return 1;
    case 23: case 51: case 53: case 63: return 8;
    case 52: case 131: return 16;
    case 59: case 60: return 32;
    default: return 0;
  }
}

int32_t DefaultModulePGMCount(uint32_t ProductID) {
  switch (ProductID) {
    case 16: case 146: return 1;
    case 147: case 148: return 4;
    default: return 0;
  }
}

int TModuleDefaultList::Add(std::unique_ptr<TModuleInfos> AObject) {
  FItems.push_back(std::move(AObject));
  return Count() - 1;
}

int TModuleDefaultList::Add(const std::u16string& Name, uint16_t GroupID, uint16_t ProductID, uint16_t Version,
                            uint16_t Revision, uint16_t Build, const std::u16string& DescriptionTLID,
                            const std::u16string& Description, const std::u16string& DefaultPictureType,
                            const std::u16string& DefaultPictureName, const std::u16string& UserPictureName,
                            int32_t MinInputCount, int32_t MaxInputCount, uint32_t ModelID,
                            const std::u16string& HelpFileName, int32_t PGMCount) {
  auto info = std::make_unique<TModuleInfos>();
  FillInfos(*info, Name, ProductID, Version, Revision, Build, DescriptionTLID, Description, DefaultPictureType,
            DefaultPictureName, UserPictureName, MinInputCount, MaxInputCount);
  info->GroupID = GroupID;
  info->ModelID = ModelID;
  info->HelpFileName = HelpFileName;
  info->PGMCount = PGMCount;
  return Add(std::move(info));
}

void TModuleDefaultList::SortListByNameVersionRevision() { SortByName(FItems); }

void TModuleDefaultList::SortListByProductIDVersionRevision() {
  // Four upper-case hexadecimal digits compare as text exactly as the numbers do.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    // This order puts the entries of one product and version side by side with ascending
    // revisions, the layout in which FindByModuleRule finds the nearest lower revision. Sorting by
    // name can split such a run.
    if (a->ProductID != b->ProductID) return a->ProductID < b->ProductID;
    if (a->Version != b->Version) return a->Version < b->Version;
    return a->Revision < b->Revision;
  });
}

TModuleInfos* TModuleDefaultList::GetModuleInfos(uint32_t ItemNo) const { return FirstWithItemNo(FItems, ItemNo); }

TModuleInfos* TModuleDefaultList::GetModuleInfosFromProducID(uint32_t ProductID) const {
  // Product 0 never matches a module, even if the list holds such an entry; the panel list has no
  // such exception.
  return ProductID == 0 ? nullptr : FirstOfProduct(FItems, ProductID);
}

std::u16string TModuleDefaultList::GetModuleNameFromProducID(uint32_t ProductID) const {
  const TModuleInfos* info = GetModuleInfosFromProducID(ProductID);
  return info ? info->name : std::u16string();
}

TModuleInfos* TModuleDefaultList::FindByModuleRule(uint32_t ProductID, uint32_t Version, uint32_t Revision,
                                                   bool& FromRunStart) const {
  // FromRunStart tells callers how firm the answer is. It stays true when nothing was found or
  // only the run's first entry was left to return, and turns false for an exact, lower-revision or
  // any-version match.
  FromRunStart = true;
  if (ProductID == 0) return nullptr;
  const uint16_t revision = BcdRevisionToDecimal(Revision);
  int runStart = -1, last = -1;
  for (int i = 0; i < Count(); ++i) {
    TModuleInfos* item = FItems[static_cast<size_t>(i)].get();
    if (item->ProductID != ProductID || (Version != 0 && item->Version != Version)) continue;
    // Version 0 means any version: the first entry of the product is returned whatever its
    // revision.
    if (Version == 0 || item->Revision == revision) {
      FromRunStart = false;
      return item;
    }
    // A gap between matches starts a new run, so only the last unbroken run is searched below:
    // with matches at indexes 2, 5 and 6 the run is 5 to 6. The runStart < 0 test covers a match
    // at index 0, where last is still -1 and equals i - 1.
    if (last != i - 1 || runStart < 0) runStart = i;
    last = i;
  }
  if (last < 0) return nullptr;
  // For a run with revisions 10, 20, 30, BCD 0x25 becomes 25 and the walk back returns 20 with
  // FromRunStart false. For 0x05 nothing is lower, so the entry with 10 is returned and the flag
  // stays true.
  for (int i = last; i >= runStart; --i)
    if (FItems[static_cast<size_t>(i)]->Revision < revision) {
      FromRunStart = false;
      return FItems[static_cast<size_t>(i)].get();
    }
  return FItems[static_cast<size_t>(runStart)].get();
}

std::u16string TModuleDefaultList::GetModuleNameFromProducID(uint32_t ProductID, uint32_t Version,
                                                             uint32_t Revision) const {
  bool fromRunStart = false;
  const TModuleInfos* info = FindByModuleRule(ProductID, Version, Revision, fromRunStart);
  return info ? info->name : std::u16string();
}

namespace {

// A field of the entry the module rule found; 0 from the run's start (or no entry) takes the default.
int32_t RuleField(const TModuleInfos* info, bool fromRunStart, int32_t TModuleInfos::*field, int32_t fallback) {
  // A missing entry always comes with fromRunStart true, so it yields the fallback. A 0 stored in
  // an exact or lower-revision entry is taken as a real count and returned: product 52 gives a
  // maximum of 16 when it is not listed, but 0 when its exact entry says 0.
  const int32_t value = info ? info->*field : 0;
  return (fromRunStart && value == 0) ? fallback : value;
}

}  // namespace

int32_t TModuleDefaultList::GetModuleInfosInputMinimumFromProducID(uint32_t ProductID, uint32_t Version,
                                                                  uint32_t Revision) const {
  bool fromRunStart = false;
  const TModuleInfos* info = FindByModuleRule(ProductID, Version, Revision, fromRunStart);
  return RuleField(info, fromRunStart, &TModuleInfos::MinInputCount, DefaultModuleMinInputs(ProductID));
}

int32_t TModuleDefaultList::GetModuleInfosInputMaximumFromProducID(uint32_t ProductID, uint32_t Version,
                                                                  uint32_t Revision) const {
  bool fromRunStart = false;
  const TModuleInfos* info = FindByModuleRule(ProductID, Version, Revision, fromRunStart);
  return RuleField(info, fromRunStart, &TModuleInfos::MaxInputCount, DefaultModuleMaxInputs(ProductID));
}

int32_t TModuleDefaultList::GetModuleInfosPGMCountFromProducID(uint32_t ProductID, uint32_t Version,
                                                              uint32_t Revision) const {
  bool fromRunStart = false;
  const TModuleInfos* info = FindByModuleRule(ProductID, Version, Revision, fromRunStart);
  return RuleField(info, fromRunStart, &TModuleInfos::PGMCount, DefaultModulePGMCount(ProductID));
}

void TModuleDefaultList::GetModuleInfosPGMLabelsFromProducID(uint32_t ProductID,
                                                             std::vector<std::u16string>& ModuleLabels,
                                                             uint32_t Version, uint32_t Revision) const {
  // An unknown product leaves the labels untouched, although DefaultModulePGMCount might still
  // have a count for it.
  if (ProductID == 0 || !FirstOfProduct(FItems, ProductID)) return;
  const int32_t count = GetModuleInfosPGMCountFromProducID(ProductID, Version, Revision);
  auto label = [](size_t number) {
    const std::string digits = std::to_string(number);
    return u"PGM " + std::u16string(digits.begin(), digits.end());
  };
  // Labels already set are kept, blanks get their 1-based number, and the list grows to the count
  // but never shrinks. With a count of 4, {"Siren", ""} becomes "Siren", "PGM 2", "PGM 3", "PGM
  // 4".
  for (size_t i = 0; i < ModuleLabels.size(); ++i)
    if (ModuleLabels[i].empty()) ModuleLabels[i] = label(i + 1);
  while (static_cast<int64_t>(ModuleLabels.size()) < count) ModuleLabels.push_back(label(ModuleLabels.size() + 1));
}

std::u16string TModuleDefaultList::GetModuleInfosDefaultPictureNameFromProductID(uint32_t ProductID,
                                                                                 uint32_t Version,
                                                                                 uint32_t Revision,
                                                                                 uint32_t Build) const {
  if (ProductID == 0) return {};
  const uint16_t revision = BcdRevisionToDecimal(Revision);
  // All four values must match, with the revision converted from BCD first. There is no fallback
  // to a lower revision, so a near miss gives an empty name.
  for (const auto& item : FItems)
    if (item->ProductID == ProductID && item->Version == Version && item->Build == Build &&
        item->Revision == revision)
      return item->DefaultPictureName;
  return {};
}

TModuleInfos* TModuleDefaultList::GetModuleInfosFromSerialNo(const std::string& SerialNo, uint32_t ModuleID,
                                                             int32_t ModelID) const {
  // Compared before trimming, so only serials of exactly six or eight zeros are turned away here.
  if (SerialNo == "000000" || SerialNo == "00000000") return nullptr;
  if (SerialNo.size() == 6 && ModelID >= 0) {
    // For a six-character serial with a model, the caller's module id is tried first against the
    // full product id. Without a match, the search goes on with the product read from the serial.
    for (const auto& item : FItems)
      if (item->ProductID == ModuleID && item->ModelID == static_cast<uint32_t>(ModelID)) return item.get();
  }
  const std::string_view trimmed = foundation::TrimBlanks(SerialNo);
  uint8_t product = 0;
  // Must come before the two-character reading, which would see "00" and end up with product 22:
  // "001012AB" gives 73, while "00A1B2" gives 22.
  if (trimmed.size() == 8 && trimmed.substr(0, 4) == "0010") {
    product = 73;
  } else {
    if (!SerialProductByte(SerialNo, product)) return nullptr;
    if (product == 0) product = 22;
  }
  // Only the low byte of the product id is compared, so an entry with id 278 (0x116) also matches
  // product 22 (0x16). Widening the model to 64 bits keeps a ModelID of -1 from matching a stored
  // 4294967295.
  for (const auto& item : FItems)
    if ((item->ProductID & 0xFF) == product && static_cast<int64_t>(item->ModelID) == ModelID) return item.get();
  return nullptr;
}

int32_t TModuleDefaultList::GetModuleInfosFromSerialNo(const std::string& SerialNo, uint32_t ModuleID,
                                                       int32_t ModelID, uint32_t& ProductID,
                                                       std::u16string& ModuleName) const {
  // Both outputs are reset first, so no old value survives a failure. When no entry is found the
  // name stays empty, but ProductID still reports the serial's product byte, with 0 turned into
  // 22, and stays 0 only if the serial is too short to read.
  ProductID = 0;
  ModuleName.clear();
  if (const TModuleInfos* info = GetModuleInfosFromSerialNo(SerialNo, ModuleID, ModelID)) {
    ProductID = info->ProductID;
    ModuleName = info->name;
    return 0;
  }
  uint8_t product = 0;
  if (SerialProductByte(SerialNo, product)) ProductID = product == 0 ? 22 : product;
  return foundation::E_FAIL;
}

TModuleInfos* TModuleDefaultList::GetModuleInfosFromVersion(const std::string& SerialNo, uint8_t Version,
                                                            uint8_t Revision) const {
  uint8_t product = 0;
  if (!SerialProductByte(SerialNo, product)) return nullptr;
  // Uses the panel rule, so a missing revision falls back to a lower one of the same version. The
  // revision is compared as passed, without BCD conversion.
  return FindByPanelRule(FItems, product, Version, Revision);
}

}  // namespace panel
