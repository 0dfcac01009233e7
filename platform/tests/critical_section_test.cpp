/*
 * Checks that a CriticalSection can be entered again by its owner and stays closed to other
 * threads until each entry has been left.
 */
#include "platform/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace critical_section_test {

TEST(CriticalSectionTest, OwnerMayEnterAgainOthersMayNot) {
  CriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());
  // Starts as true, so that the false below must come from the other thread.
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = section.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIt);
  section.Leave();
  section.Leave();
  std::thread([&] {
    otherGotIt = section.TryEnter();
    if (otherGotIt) section.Leave();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

}  // namespace critical_section_test
}  // namespace platform
