/*
 * Trims blanks from 8-bit and UTF-16 texts through shared templates, and copies items between two
 * lists index by index.
 */
#include "panel/options/option_group.h"

#include <algorithm>

namespace panel {

namespace {

template <class Char>
bool IsBlank(Char c) {
  // A negative char converts to a very large unsigned number, so bytes from 0x80 up are not
  // blanks.
  return static_cast<uint32_t>(c) <= 0x20;
}

template <class View>
View TrimLeft(View text) {
  size_t k = 0;
  while (k < text.size() && IsBlank(text[k])) ++k;
  return text.substr(k);
}

template <class View>
View Trim(View text) {
  // A text of blanks only is already empty after this step, so the loop below does not run.
  text = TrimLeft(text);
  size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

}  // namespace

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view TrimBlanks(std::string_view text) { return Trim(text); }
std::u16string_view TrimBlanks(std::u16string_view text) { return Trim(text); }
std::string_view TrimLeftBlanks(std::string_view text) { return TrimLeft(text); }
std::u16string_view TrimLeftBlanks(std::u16string_view text) { return TrimLeft(text); }

void AssignItemsFrom(foundation::THalvionObjectList& Target, const foundation::THalvionObjectList& Source,
                     const netmsg::TClassInfo& ItemClass) {
  // Extra items on either side are left alone: with 5 targets and 3 sources, items 3 and 4 keep
  // their values.
  const int common = std::min(Target.Count(), Source.Count());
  for (int k = 0; k < common; ++k) {
    foundation::THalvionObject* item = Target.GetItem(k);
    const foundation::THalvionObject* source = Source.GetItem(k);
    if (item && source && source->InheritsFrom(ItemClass)) item->Assign(*source);
  }
}

}  // namespace panel
