/*
 * Throws EListError with the rejected index written into its text.
 */
#include "foundation/errors.h"

namespace foundation {

void RaiseListIndexError(long long index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace foundation
