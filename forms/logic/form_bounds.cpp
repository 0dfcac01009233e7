#include "forms/logic/form_bounds.h"

namespace forms {

int RestoredFormOrigin(int SavedOrigin, int SavedExtent, int ScreenExtent) {
  // In 64 bits, so a huge saved value cannot wrap the sums.
  const long long origin = SavedOrigin;
  if (origin < 0 || ScreenExtent < origin + 40 || ScreenExtent < origin + SavedExtent) return 0;
  return SavedOrigin;
}

}  // namespace forms
