// Boot loader and FPGA messages (protocol 00A5): command values, default streams,
// assignment within and across classes, short texts and result-code names.
#include "netmsg/family_support.h"
#include "netmsg/pid00a5_messages.h"
#include "netmsg/result_codes.h"
#include "netmsg/tests/pid_family_test_util.h"

#include <gtest/gtest.h>

namespace netmsg {
namespace pid00a5_messages_test {

using namespace testing;  // NOLINT

// Table-driven checks cover the command and round trip of each listed class, while the other tests
// build particular messages to pin stream tails, copying rules and text limits. Each row pairs a
// registered class name with the command a fresh instance must stream. The copying rules differ
// from the 0032 family: assigning from a sibling class leaves the target's command alone. Each
// test owns its messages and streams, so no order between tests is needed.
struct ClassCommand {
  const char* className;
  int command;
};
// Commands are not unique: three classes share 0x30 and two share 0x62, so a command value alone
// does not identify the class.
const ClassCommand kClasses[] = {
    {"TNXPID00A5_Message", 0},
    {"TNXPID00A5_BusQueryLocalBusMessage", 0x20},
    {"TNXPID00A5_EnterProgrammingMessage", 0x30},
    {"TNXPID00A5_RequestBootUpdateMessage", 0x30},
    {"TNXPID00A5_GetStatusOfFlashEraseMessage", 0x36},
    {"TNXPID00A5_WriteCmdMessage", 0x11},
    {"TNXPID00A5_WriteBroadcastCmdMessage", 0x31},
    {"TNXPID00A5_ValidateProgrammingMessage", 0x32},
    {"TNXPID00A5_ExitBootloaderMessage", 0x33},
    {"TNXPID00A5_ExitBootloaderFromPanelMessage", 0x35},
    {"TNXPID00A5_SetBaudRateMessage", 0x40},
    {"TNXPID00A5_BootloaderIPRequestInfoMessage", 0x50},
    {"TNXPID00A5_FPGAEnterProgrammingMessage", 0x30},
    {"TNXPID00A5_FPGAInitializeMessage", 0x61},
    {"TNXPID00A5_FPGAAuthenticateMessage", 0x62},
    {"TNXPID00A5_FPGAEraseMessage", 0x62},
    {"TNXPID00A5_FPGAProgramMessage", 0x65},
    {"TNXPID00A5_FPGAVerifyMessage", 0x66},
    {"TNXPID00A5_FPGALockMessage", 0x67},
    {"TNXPID00A5_FPGAExitProgrammingMessage", 0x68},
    {"TNXPID00A5_FPGAProcessValidationMessage", 0x69},
    {"TNXPID00A5_KeepAliveMessage", 0},
    {"TNXPID00A5_UnlockParallelProgrammingMessage", 1},
    {"TNXPID00A5_StatisticMessage", 0xA0},
};

TEST(PID00A5, EveryClassRoundTripsWithItsCommand) {
  int seed = 0;
  for (const ClassCommand& c : kClasses) {
    SCOPED_TRACE(c.className);
    auto msg = CreateByName(c.className);
    ASSERT_TRUE(msg);
    // This looks at a fresh message, before any property is filled. 0xA0 is 160, above 127, so the
    // statistic message's command takes the two-byte form 0x03 0xA0 0x00.
    EXPECT_TRUE(Contains(ToStream(*msg), Cat({RecInt("DataSize", 0), RecInt("Command", c.command)})));
    // Every streamed field is copied, GlobalCRC, the STAPL pattern bits and the exit's
    // answer included, so that a copy sends the same command.
    CheckRoundTrip(c.className, ++seed);
  }
  // Adding or removing a row fails here until the count is changed with it.
  EXPECT_EQ(sizeof(kClasses) / sizeof(kClasses[0]), 24u);
}

TEST(PID00A5, DefaultStreams) {
  TNXPID00A5_WriteCmdMessage write;
  // The class name must be the last thing in the stream, so an unfilled page contributes no bytes
  // after it.
  EXPECT_TRUE(EndsWith(ToStream(write), Cat({RecInt("Command", 0x11), RecInt("PageNumber", 0),
                                             RecInt("AnswerResult", 0), B({0x00}),
                                             Str("TNXPID00A5_WriteCmdMessage")})));
  TNXPID00A5_RequestBootUpdateMessage boot;
  // The Boolean is written even when false, as the single value byte 0x08.
  EXPECT_TRUE(EndsWith(ToStream(boot), Cat({RecInt("BootloaderBuild", 0),
                                            RecBool("RequestBootUpdateWithFileName", false),
                                            RecInt("BootLoaderBaudRateConnection", 0), B({0x00}),
                                            Str("TNXPID00A5_RequestBootUpdateMessage")})));
}

TEST(PID00A5, AssignKeepsStreamsApart) {
  // Heap allocation lets the source be destroyed halfway through the test while the copy lives on.
  auto source = std::make_unique<TNXPID00A5_WriteCmdMessage>();
  source->PageNumber = 12;
  source->AnswerResult = 1;
  source->SetData({0xC0, 0xC1, 0xC2, 0xC3});
  auto copy = std::make_unique<TNXPID00A5_WriteCmdMessage>();
  // The copy starts with a byte of its own, so an Assign that appended instead of replacing would
  // give five bytes rather than four.
  copy->SetData({0xEE});
  copy->Assign(*source);
  EXPECT_EQ(copy->PageNumber, 12);
  EXPECT_EQ(copy->AnswerResult, 1);
  EXPECT_EQ(copy->Data.Bytes(), (Bytes{0xC0, 0xC1, 0xC2, 0xC3}));
  // Equal contents are not enough: a shared buffer would be freed twice, or left dangling once the
  // source is gone.
  EXPECT_NE(copy->Data.Memory(), source->Data.Memory());
  source.reset();  // each frees its own page bytes
  EXPECT_EQ(copy->Data.Size(), 4);

  TNXPID00A5_ValidateProgrammingMessage validate;
  validate.GlobalCRC = 0xBEEF;
  TNXPID00A5_ValidateProgrammingMessage validateCopy;
  validateCopy.Assign(validate);
  EXPECT_EQ(validateCopy.GlobalCRC, 0xBEEF);

  // From another class of the family: base fields and data, but the command and the own
  // fields stay.
  TNXPID00A5_FPGAProgramMessage program;
  program.PageNumber = 3;
  program.Tag = 99;
  program.SetData({1});
  TNXPID00A5_FPGAVerifyMessage verify;
  verify.PageNumber = 8;
  verify.Assign(program);
  // Taking the source's command would give 0x65 and turn a verify into a program command.
  EXPECT_EQ(verify.Command, 0x66);
  // PageNumber exists in both classes, yet the target keeps 8 instead of taking 3, because
  // matching field names do not make a field shared. Tag belongs to the base and does cross over.
  EXPECT_EQ(verify.PageNumber, 8);
  EXPECT_EQ(verify.Tag, 99);
  EXPECT_EQ(verify.Data.Bytes(), (Bytes{1}));
  TNXPID00A5_RequestBootUpdateMessage boot;
  TNXPID00A5_EnterProgrammingMessage enter;
  enter.MaxBaudRate = 5;
  boot.Assign(enter);
  // The same holds for two classes with the same command, 0x30: MaxBaudRate stays at its default 0
  // rather than becoming 5.
  EXPECT_EQ(boot.MaxBaudRate, 0);
}

TEST(PID00A5, ShortTexts) {
  TNXPID00A5_RequestBootUpdateMessage boot;
  // One character more than a length byte can express, so the whole write is refused.
  boot.FileName = std::string(256, 'x');
  TNXMemoryStream s;
  EXPECT_EQ(MessageToStream(&boot, &s), E_HN_PACK_FAIL);
  // Back to 255 characters, the longest text that fits. The same message and stream are used
  // again, which shows that a refused write does not spoil either for a later one.
  boot.FileName.pop_back();
  boot.SerialNumber = "SN-0001";
  ASSERT_EQ(MessageToStream(&boot, &s), S_OK);
  EXPECT_TRUE(Contains(s.Bytes(), Rec("SerialNumber", Str("SN-0001"))));
}

TEST(PID00A5, ErrorString) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  // The last two rows must give no name: 0x8200A505 is one past the list, and 0x0200A500 is the
  // first code with its top bit clear, which makes it a success value. A lookup by the low word
  // alone would wrongly name the latter.
  const Case cases[] = {{0x8200A500, "E_PID00A5_GENERAL_FAILURE"},
                        {0x8200A501, "E_PID00A5_INVALID_COMMAND"},
                        {0x8200A502, "E_PID00A5_INVALID_DESTINATION"},
                        {0x8200A503, "E_PID00A5_INVALID_LENGTH"},
                        {0x8200A504, "E_PID00A5_ERROR_CHECKSUM"},
                        {0x8200A505, ""},
                        {0x0200A500, ""}};
  TNXPID00A5_KeepAliveMessage msg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The codes with the top bit set become negative as HRESULT, so the cast keeps the bit
    // pattern, not the numeric value.
    EXPECT_EQ(msg.ErrorString(static_cast<HRESULT>(c.code)), c.name);
  }
  EXPECT_EQ(ResultCodeErrorString(static_cast<HRESULT>(0x8200A504)), "E_PID00A5_ERROR_CHECKSUM");
}

}  // namespace pid00a5_messages_test
}  // namespace netmsg
