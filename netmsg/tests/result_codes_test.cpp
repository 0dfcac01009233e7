#include "netmsg/result_codes.h"

#include "netmsg/message_units.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace result_codes_test {

HRESULT H(uint32_t v) { return static_cast<HRESULT>(v); }

TEST(ResultCodes, ProtocolOfACode) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {0x82002A05, 0x002A}, {0x02001000, 0x0010}, {0x82011101, 0x0111},
      {0x81000021, 0xFFFF}, {0x00000000, 0xFFFF}, {0x82FFFF00, 0xFFFF}};
  for (const auto& [code, pid] : cases) EXPECT_EQ(ResultCodePID(H(code)), pid) << std::hex << code;
}

TEST(ResultCodes, Names) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x00000000, "S_OK"},
      {0x00000001, "S_FALSE"},
      {0x04FF040B, "S_HN_STACK_EXPECT_NO_ANSWER"},
      {0x04FF040C, "E_PID_UNKNOWN_ERROR"},
      {0x04FF0412, "S_HN_STACK_RESET_RETRY_TIMEOUT"},
      {0x80004005, "E_FAIL"},
      {0x8000FFFF, "E_UNEXPECTED"},
      {0x80070057, "E_INVALIDARG"},
      {0x81000010, "E_HN_STACK_UNEXPECTED_COMMAND"},
      {0x81000021, "E_HN_MSG_TOO_MANY_RETRIES"},
      {0x81000045, "E_HN_QP903_BOOT_IP_ERR"},
      {0x8300000E, "E_QP903_ACQUIRE_REFUSED"},
      {0x8300000F, "E_PID_UNKNOWN_ERROR"},
      {0x83000014, "E_QP903_IPDUMP_CANNOT_SOCK"},
      {0x84FF0103, "E_HN_DNS_REGISTER_FAILED"},
      {0x84FF0202, "E_HN_THREAD_TIMEOUT"},
      {0x85000006, "E_HN_CHNL_RAW_TIMEOUT"},
      {0x85000007, "E_PID_UNKNOWN_ERROR"},
      {0x82002A05, "E_PID_UNKNOWN_ERROR"},  // 002A names its codes only through its messages
      {0x82001105, "E_PID_UNKNOWN_ERROR"},  // protocol 0011 names nothing
      {0x02001000, "E_PID_UNKNOWN_ERROR"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(ResultCodeName(H(code)), name) << std::hex << code;
}

// The families name their codes through their own registration, as the program runs it
// (no stand-ins): one code of every protocol number in the dispatch, and codes of families
// whose names only their messages give.
TEST(ResultCodes, NamesFromTheRegisteredFamilies) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x82000001, "E_PID0000_INVALID_PID"},
      {0x82000103, "E_PID0001_INVALID_LOGIN"},
      {0x02000205, "S_PID0002_TASK_IN_PROGRESS"},
      {0x82000301, "E_PID0003_NO_EVENTS"},
      {0x82000483, "E_PID0004_QMC8_ERROR_READ_EEPROM"},
      {0x82000502, "E_PID0005_INVALID_DESTINATION"},
      {0x82000603, "E_PID0006_INVALID_LENGTH"},
      {0x0200070D, "S_PID0007_NO_MORE_DATA"},
      {0x02000801, "S_PID_0008_SUCCESS_INDEX_OVERFLOW"},
      {0x8200090A, "E_PID0009_UNKNOWN_CMD"},
      {0x82000A03, "E_PID_000ATOKEN_ALREADY_USED"},
      {0x02000C00, "S_PID000C_RESULT"},
      {0x82000D0A, "E_PID000D_FILE_ERROR"},
      {0x82001001, "E_PID0010_INVALID_COUNT"},
      {0x82001004, "E_PID_UNKNOWN_ERROR"},  // one past the family's table
      {0x82001105, "E_PID_UNKNOWN_ERROR"},
      {0x82002D04, "E_PID002D_INVALID_FILENAME"},
      {0x82007204, "E_PID0072_ERROR_CHECKSUM"},
      {0x8200A504, "E_PID00A5_ERROR_CHECKSUM"},
      {0x82011101, "E_PID0011_EVENT_DRIVEN_ERROR_CHECKSUM"},
      {0x82000F00, "E_PID_UNKNOWN_ERROR"},
      {0x82001200, "E_PID_UNKNOWN_ERROR"},
      {0x82002100, "E_PID_UNKNOWN_ERROR"},
      {0x82002800, "E_PID_UNKNOWN_ERROR"},
      {0x82002A05, "E_PID_UNKNOWN_ERROR"},
      {0x82002B00, "E_PID_UNKNOWN_ERROR"},
      {0x82022B00, "E_PID_UNKNOWN_ERROR"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(ResultCodeName(H(code)), name) << std::hex << code;
}

std::string Pid0010Names(HRESULT code) {
  return static_cast<uint32_t>(code) == 0x82001001u ? "E_PID0010_INVALID_COUNT" : "";
}
std::string Pid002ANames(HRESULT) { return "E_PID002A_SOMETHING"; }

TEST(ResultCodes, FamiliesJoinTheDispatch) {
  // The units register first, so that the stand-in below replaces the real family for a
  // moment and the real one comes back afterwards.
  RegisterNetmsgUnits();
  ResultCodeErrorStringFn previous = nullptr;
  ASSERT_TRUE(RegisterResultCodeErrorString(0x0010, Pid0010Names, &previous));
  EXPECT_EQ(ResultCodeName(H(0x82001001)), "E_PID0010_INVALID_COUNT");
  EXPECT_EQ(ResultCodeErrorString(H(0x82001001)), "E_PID0010_INVALID_COUNT");
  EXPECT_EQ(ResultCodeName(H(0x82001002)), "E_PID_UNKNOWN_ERROR");
  RegisterResultCodeErrorString(0x0010, previous);
  // Protocols outside the dispatch table do not join it.
  EXPECT_FALSE(RegisterResultCodeErrorString(0x002A, Pid002ANames));
  EXPECT_EQ(ResultCodeName(H(0x82002A05)), "E_PID_UNKNOWN_ERROR");
  EXPECT_EQ(ResultCodeErrorString(H(0x81000021)), "");
}

}  // namespace result_codes_test
}  // namespace netmsg
