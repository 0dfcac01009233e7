// What the module holders' tests share.
#pragma once

#include "panel/modules/wq_modules.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace panel::holder_test_support {

// A repeater's three flag counts; nothing for another module.
inline void ExpectRepeaterCounts(const TPanelModule& Module, uint32_t Zones, uint32_t Keypads, uint32_t PGMs) {
  const auto* repeater = dynamic_cast<const TWQWirelessRepeater*>(&Module);
  if (!repeater) return;
  EXPECT_EQ(repeater->NbrZones(), Zones);
  EXPECT_EQ(repeater->NbrKeypad(), Keypads);
  EXPECT_EQ(repeater->NbrPGM(), PGMs);
}

}  // namespace panel::holder_test_support
