// Character routines shared by the string manager's files: the byte of a character, the
// blank test, the upper-case table and a matcher at an offset.
#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/string_manager.h"

namespace foundation::string_chars {

inline unsigned char B(char c) { return static_cast<unsigned char>(c); }
inline bool Blank(char c) { return B(c) <= 32; }
inline char Up(char c) { return UpCaseTable[B(c)]; }

// `find` matches s at the 0-based offset p (ic: ignoring case).
inline bool MatchAt(std::string_view find, std::string_view s, size_t p, bool ic) {
  if (p + find.size() > s.size()) return false;
  for (size_t k = 0; k < find.size(); ++k)
    if (ic ? Up(find[k]) != Up(s[p + k]) : find[k] != s[p + k]) return false;
  return true;
}

}  // namespace foundation::string_chars
