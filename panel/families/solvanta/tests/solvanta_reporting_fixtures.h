// The golden groups of the phone-number, reporting-account and system-options records that
// tests/data/build_reporting_record_fixtures.py writes from the record layouts: one case a
// line, a name and the group's bytes in hexadecimal.
#pragma once

#include "panel/data_stream_manager.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace panel::solvanta_testing {

// The golden bytes of a case of reporting_records.txt; a missing case fails the test and gives
// no bytes.
inline TDynArray Golden(const std::string& Name) { return GoldenCase("reporting_records.txt", Name); }

// The reporting tests' panel, with the communication setting's items by number.
class ReportingPanelTest : public SolvantaPanelTest {
 protected:
  TSolvanta_CommPhoneNumber& Phone(uint32_t No) {
    return *dynamic_cast<TSolvanta_CommPhoneNumber*>(
        panel->CommunicationSetting()->Solvanta_PhoneNumberList()->GetItem(static_cast<int>(No - 1)));
  }
  TCommReportingAccount& Account(uint32_t No) {
    return *panel->CommunicationSetting()->Solvanta_ReportingAccountList()->GetItem(static_cast<int>(No - 1));
  }
};

}  // namespace panel::solvanta_testing
