// Modem messages (protocol 000F).
#include "netmsg/pid000f_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid000f_messages_test {

using namespace testing;  // NOLINT

const std::vector<std::string> kClasses = {"TNXPID000F_Message", "TNXPID000F_ModemDelayMessage"};

TEST(PID000F, ClassesStreamsAndNames) {
  int seed = 0;
  for (const std::string& name : kClasses) CheckRoundTrip(name, ++seed);
  // Delay 0 after the base properties and nothing else.
  TNXPID000F_ModemDelayMessage delay;
  EXPECT_TRUE(EndsWith(ToStream(delay), Cat({RecBool("RetryCustom", false), RecInt("Delay", 0),
                                             B({0x00})})));
  delay.Delay = 5;
  TNXPID000F_ModemDelayMessage copy;
  copy.Assign(delay);
  EXPECT_EQ(copy.Delay, 5);
  // The family names none of its codes.
  EXPECT_EQ(delay.ErrorString(static_cast<HRESULT>(0x82000F00)), "");
  EXPECT_EQ(ResultCodeName(static_cast<HRESULT>(0x82000F00)), "E_PID_UNKNOWN_ERROR");
}

}  // namespace pid000f_messages_test
}  // namespace netmsg
