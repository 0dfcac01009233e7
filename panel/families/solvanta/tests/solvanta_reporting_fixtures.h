// The golden groups of the phone-number, reporting-account and system-options records that
// tests/data/build_reporting_record_fixtures.py writes from the record layouts: one case a
// line, a name and the group's bytes in hexadecimal.
#pragma once

#include "panel/data_stream_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace panel::solvanta_testing {

inline const std::map<std::string, TDynArray>& ReportingFixtures() {
  static const std::map<std::string, TDynArray> cases = [] {
    std::map<std::string, TDynArray> read;
    const char* dir = std::getenv("HRVS_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "panel/families/solvanta/tests/data") + "/reporting_records.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string name, hex;
      words >> name;
      TDynArray bytes;
      while (words >> hex) bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
      read[name] = bytes;
    }
    return read;
  }();
  return cases;
}

// The golden bytes of a case; a missing case fails the test and gives no bytes.
inline TDynArray Golden(const std::string& Name) {
  const auto& cases = ReportingFixtures();
  auto it = cases.find(Name);
  EXPECT_TRUE(it != cases.end()) << "no golden case " << Name;
  return it == cases.end() ? TDynArray{} : it->second;
}

}  // namespace panel::solvanta_testing
