// The error text of a simulated peer's call, for callers that ask for it.
#pragma once

#include <string>

namespace peers {

// Sets *error to `text` when the caller passed somewhere to put it.
inline void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

}  // namespace peers
