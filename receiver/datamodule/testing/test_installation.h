// A temporary installation of one test's own: <tmp>/hrvs_<tag>_<pid>_<test>, emptied, with its
// Ini and DefData folders; the installation data folder and the application's Ini and
// documents folders point into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/application_environment.h"

namespace test_installation {

inline std::filesystem::path MakeTestInstallation(const std::string& Tag) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("hrvs_" + Tag + "_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root / "Ini");
  fs::create_directories(root / "DefData");
  setenv("HRVS_DATA_DIR", (root / "share").c_str(), 1);
  foundation::ApplicationEnvironment.FolderDocGUIDIni = (root / "Ini").string() + "/";
  foundation::ApplicationEnvironment.FolderDocuments = (root / "docs").string() + "/";
  return root;
}

}  // namespace test_installation
