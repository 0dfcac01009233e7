// The hidden sections of the OLA panels: 32 installer bytes outside the documented programming
// ([4060] to [4091]), one object each, in a list the OLA panel owns. Section and Description
// are plain texts (no change mark); Value marks the section changed when it differs.
#pragma once

#include "panel/options/option_group.h"

#include <cstdint>
#include <string>

namespace panel {

#define HRVS_OLA_HIDDEN_SECTION(X)                 \
  X(std::string, Section, {}, published, own)      \
  X(std::string, Description, {}, published, own)  \
  X(uint8_t, Value, 0, published, plain)

class TOLAHiddenSection : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TOLAHiddenSection, foundation::THalvionObject, HRVS_OLA_HIDDEN_SECTION)
 public:
  HRVS_OPTION_CONSTRUCTORS(TOLAHiddenSection)
  void SetSection(const std::string& Value) { FSection = Value; }
  void SetDescription(const std::string& Value) { FDescription = Value; }
};

class TOLAHiddenSectionList : public foundation::THalvionObjectList {
  NX_CLASS(TOLAHiddenSectionList, foundation::THalvionObjectList)
 public:
  TOLAHiddenSectionList();
  explicit TOLAHiddenSectionList(foundation::IHvxIntfBase* OwnerObject);
  TOLAHiddenSection* GetItem(int Index) const override {
    return dynamic_cast<TOLAHiddenSection*>(foundation::THalvionObjectList::GetItem(Index));
  }
  // Each own section i takes Source's item i where that is a hidden section.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // The base copy; then, from another hidden-section list, each own section i takes Source's
  // section i, raising "TOLAHiddenSectionList.CopyList count" where Source has none.
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
