// The editing view of the translation editor: one entry per text of the default language
// file, joining its English text, status, version and description with the translated
// text and status. TLManager (language_manager.h) builds the view (LoadAllStrings),
// carries renamed keys and new descriptions into the file contents it holds, and saves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/language_files.h"

namespace foundation {

// What an entry changed; bit n of TLItemsChanged stands for ordinal n.
enum class TLItemChanged : uint8_t {
  licNone = 0,
  licNameID = 1,
  licDescription = 2,
  licText = 3,
  licDefaultText = 4,
  licStatus = 5,
  licVersion = 6,
};

struct TLItemsChanged {
  uint8_t Bits = 0;
  bool Contains(TLItemChanged m) const { return (Bits >> static_cast<unsigned>(m)) & 1u; }
  void Include(TLItemChanged m) { Bits = static_cast<uint8_t>(Bits | (1u << static_cast<unsigned>(m))); }
  void Exclude(TLItemChanged m) { Bits = static_cast<uint8_t>(Bits & ~(1u << static_cast<unsigned>(m))); }
  bool operator==(const TLItemsChanged&) const = default;
};

// One text of the editing view. Setters store a value only when it differs and then,
// unless FLoading, record what changed in FItemsChanged.
class TLTranslated {
 public:
  TLTranslated() { FItemsChanged.Include(TLItemChanged::licNone); }

  // Every field but FItemsChanged and OnChanged.
  void Assign(const TLTranslated& Source);

  bool Changed() const { return FChanged; }
  // Storing true calls OnChanged (when set) with the entry, then the flag goes back to false.
  void SetChanged(bool Value);

  int32_t NumberID = 0;
  const std::string& NameID() const { return FNameID; }
  void SetNameID(const std::string& Value);  // keeps the old key in FOldNameID
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& Value);
  TLStatus Status() const { return FStatus; }
  void SetStatus(TLStatus Value);
  TLStatus DefaultStatus() const { return FDefaultStatus; }
  void SetDefaultStatus(TLStatus Value);
  // Texts are UTF-8 here; the files hold them as UTF-16.
  const std::string& Text() const { return FText; }
  void SetText(const std::string& Value);
  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& Value);
  const std::string& Version() const { return FVersion; }
  void SetVersion(const std::string& Value);
  bool IsDuplicated = false;

  std::function<void(TLTranslated& Entry)> OnChanged;
  TLItemsChanged FItemsChanged;
  std::string FOldNameID;
  bool FLoading = false;

 private:
  void Mark(TLItemChanged m) {
    if (!FLoading) FItemsChanged.Include(m);
  }

  bool FChanged = false;
  std::string FNameID;
  std::string FDescription;
  TLStatus FStatus = TLStatus::lsNotTranslated;
  TLStatus FDefaultStatus = TLStatus::lsNotTranslated;
  std::string FText;
  std::string FDefaultText;
  std::string FVersion;
};

// The owning list of the editing view.
class TLTranslatedList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError outside the list.
  TLTranslated& Items(int Index) const;
  TLTranslated* Add(std::unique_ptr<TLTranslated> Item);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Empties the list and appends a copy of each source entry.
  void Assign(const TLTranslatedList& Source);

  int32_t LastIndex = -1;

 private:
  std::vector<std::unique_ptr<TLTranslated>> FItems;
};

// The folder of the developers' source tree that receives the constants source
// ("forms/" of the tree this program was built from).
std::string DefaultConstFileFolder();

}  // namespace foundation
