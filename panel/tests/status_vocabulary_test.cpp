// The status vocabulary: member numbers travel in status bit mirrors, so every enumeration
// keeps its count and the ordinals of the members the model acts on; the published ones
// carry their value names.
#include "panel/items/status_sets.h"

#include <gtest/gtest.h>

namespace status_vocabulary_test {
using namespace panel;

// Ordinals count from 0, so the last member is one below the count: msWANTrouble is 65 of 66,
// psPanelMissing 71 of 72. The ordinals from the middle, such as msACTrouble at 41, catch two
// members that changed places or an insertion made up for by a removal, which a count alone would
// miss.
TEST(StatusVocabulary, CountsAndOrdinals) {
  struct Row {
    const char* what;
    size_t got, want;
  } rows[] = {
      {"module status members", kModule_StatusCount, 66},
      {"msGPRSUnregistred", static_cast<size_t>(TModule_Status::msGPRSUnregistred), 31},
      {"msACTrouble", static_cast<size_t>(TModule_Status::msACTrouble), 41},
      {"msWANTrouble", static_cast<size_t>(TModule_Status::msWANTrouble), 65},
      {"module trouble members", kTroubleModuleCount, 34},
      {"trblBusFault", static_cast<size_t>(TTroubleModule::trblBusFault), 8},
      {"trblRec4SupervisionLost", static_cast<size_t>(TTroubleModule::trblRec4SupervisionLost), 28},
      {"panel status members", kPanel_StatusCount, 72},
      {"psPanelMissing", static_cast<size_t>(TPanel_Status::psPanelMissing), 71},
      {"trouble groups", kTroubleGroupCount, 12},
      {"system troubles", kTroubleSystemCount, 19},
      {"dialer troubles", kTroubleDialerCount, 12},
      {"bus troubles", kTroubleBusCount, 10},
      {"GSM troubles", kTroubleGSMCount, 9},
      {"IP troubles", kTroubleIPCount, 7},
      {"doorbell members", kDoorbellStatusCount, 18},
      {"errIPRecFull", static_cast<size_t>(errIPRecFull), 11},
      {"door members", kDoorStatusCount, static_cast<size_t>(TDoorStatus::dsUnlockByPCSteady) + 1},
      {"rfRAM4", static_cast<size_t>(TMonitoringRFDevice::rfRAM4), 6},
      {"ssRFNoiseFloor", static_cast<size_t>(TSupplyType::ssRFNoiseFloor), 6},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  // At one bit per member, 66 bits need 9 bytes with 6 bits to spare, while 72 bits fill 9 bytes
  // exactly. One more panel status member would need a tenth byte.
  EXPECT_EQ(TModulesStatus::kBytes, 9u);
  EXPECT_EQ(TPanelStatus::kBytes, 9u);
}

TEST(StatusVocabulary, PublishedValueNames) {
  // The names are looked up by ordinal, so a name has to move together with its member; index 11
  // below is the ordinal checked for errIPRecFull above.
  EXPECT_EQ(netmsg::TEnumTraits<TDoorContactStatus>::Names[1], "dcsClose");
  EXPECT_EQ(netmsg::TEnumTraits<TDelayStatus>::Names[1], "eds_End");
  EXPECT_EQ(netmsg::TEnumTraits<TMonitoringRFDevice>::Names[1], "rfzone");
  EXPECT_EQ(netmsg::TEnumTraits<TIPRRegErrors>::Names[11], "errIPRecFull");
  // Seven names for the ordinals 0 to 6, ssRFNoiseFloor being the last.
  EXPECT_EQ(std::size(netmsg::TEnumTraits<TSupplyType>::Names), 7u);
}

}  // namespace status_vocabulary_test
