// Small helpers shared by the foundation tests: whole files, 8-bit texts, the string manager.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/ansi_text.h"
#include "foundation/string_manager.h"

namespace foundation::test_util {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file whole, making its folder first.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline AnsiString A(const char* s) { return AnsiString(s); }

inline const TStringManager& sm = StringManager;

}  // namespace foundation::test_util
