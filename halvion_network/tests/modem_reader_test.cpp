// The modem's lines as the reader cuts and names them, fed the way a serial port delivers
// bytes: in reads cut anywhere.
#include "halvion_network/modem_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modem_reader_test {

using halvion_network::ModemLine;
using halvion_network::ModemLineKind;
using halvion_network::ModemReader;
using halvion_network::ModemSimState;

// Returns just the lines that this one call completes. Bytes of an unfinished line stay in the
// reader, so a second call on the same reader carries on where the first stopped.
std::vector<ModemLine> Feed(ModemReader& reader, const std::string& bytes) {
  std::vector<ModemLine> lines;
  reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
              [&lines](const ModemLine& line) { lines.push_back(line); });
  return lines;
}

TEST(ModemReaderTest, NamesEachLine) {
  struct Case {
    std::string line;
    ModemLineKind kind;
    ModemSimState sim;
    bool prompt;
  };
  // Result codes match as whole lines: "OK" is kOk, but "OK " with a trailing space is plain
  // information. The +CPIN value is treated more loosely, since spaces around READY are ignored,
  // and an empty value still gives kOther, not kNone.
  const Case cases[] = {
      {"OK", ModemLineKind::kOk, ModemSimState::kNone, false},
      {"ERROR", ModemLineKind::kError, ModemSimState::kNone, false},
      {"+CME ERROR: 16", ModemLineKind::kError, ModemSimState::kNone, false},
      {"+CMS ERROR: 500", ModemLineKind::kError, ModemSimState::kNone, false},
      {"NO CARRIER", ModemLineKind::kError, ModemSimState::kNone, false},
      {"BUSY", ModemLineKind::kError, ModemSimState::kNone, false},
      {"RING", ModemLineKind::kUnsolicited, ModemSimState::kNone, false},
      {"+CMTI: \"SM\",3", ModemLineKind::kUnsolicited, ModemSimState::kNone, false},
      {"+CLIP: \"+4412345\",145", ModemLineKind::kUnsolicited, ModemSimState::kNone, false},
      {"+CSQ: 17,99", ModemLineKind::kInformation, ModemSimState::kNone, false},
      {"AT+CSQ", ModemLineKind::kInformation, ModemSimState::kNone, false},
      {"OK ", ModemLineKind::kInformation, ModemSimState::kNone, false},
      {"+CPIN: SIM PIN", ModemLineKind::kInformation, ModemSimState::kPinWanted, false},
      {"+CPIN:  READY ", ModemLineKind::kInformation, ModemSimState::kReady, false},
      {"+CPIN: SIM PUK", ModemLineKind::kInformation, ModemSimState::kOther, false},
      {"+CPIN:", ModemLineKind::kInformation, ModemSimState::kOther, false},
      {"> ", ModemLineKind::kInformation, ModemSimState::kNone, true},
  };
  for (const Case& c : cases) {
    ModemReader reader;
    // The prompt case gets a line end here like the others, so "> " arrives as a line with its
    // flag set.
    const auto lines = Feed(reader, c.line + "\r\n");
    // Stops the test on a wrong count, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(lines[0].kind, c.kind) << c.line;
    EXPECT_EQ(lines[0].sim, c.sim) << c.line;
    EXPECT_EQ(lines[0].prompt, c.prompt) << c.line;
  }
}

TEST(ModemReaderTest, TheLineAfterACmtHeaderIsTheSmsTextWhateverItSays) {
  const std::string bytes =
      "\r\n+CMT: \"+4412345\",,\"24/12/12,10:00:00+00\"\r\nH6.pQIBAA\r\n"
      "+CMT: \"+4499\"\r\nOK\r\nOK\r\n";
  // Cut anywhere, the bytes give the same lines.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    ModemReader reader;
    auto lines = Feed(reader, bytes.substr(0, cut));
    for (auto& line : Feed(reader, bytes.substr(cut))) lines.push_back(line);
    // Two headers, two texts and the final OK; the leading empty line gives nothing.
    ASSERT_EQ(lines.size(), 5u) << cut;
    EXPECT_EQ(lines[0].kind, ModemLineKind::kSmsHeader);
    EXPECT_EQ(lines[1].kind, ModemLineKind::kSmsText);
    // The sender comes from the header's first quoted field and is handed on with the text line.
    EXPECT_EQ(lines[1].sender, "+4412345");
    EXPECT_EQ(lines[1].text, "H6.pQIBAA");
    // A header claims exactly one line: the first OK after it is message text, the second is the
    // modem's result again.
    EXPECT_EQ(lines[3].kind, ModemLineKind::kSmsText);
    EXPECT_EQ(lines[3].sender, "+4499");
    EXPECT_EQ(lines[3].text, "OK");
    EXPECT_EQ(lines[4].kind, ModemLineKind::kOk);
  }

  // A port opened afresh forgets a header whose text never came.
  ModemReader reader;
  // Leaves two things behind in the reader: a header awaiting its text and the partial line "H6.".
  // Reset has to drop both, or the next bytes would end an SMS text "H6.OK" instead of a plain OK.
  Feed(reader, "+CMT: \"+4412345\"\r\nH6.");
  reader.Reset();
  const auto lines = Feed(reader, "OK\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].kind, ModemLineKind::kOk);
}

TEST(ModemReaderTest, LinesAndWhatWaitsStayWithinTheBound) {
  ModemReader reader;
  // A line that never ends holds no more than the bound, however much arrives.
  const std::string endless(ModemReader::kMaxLine, 'A');
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(Feed(reader, endless).empty());
    // The first pass already fills the buffer, so the bytes of the other 63 are dropped.
    EXPECT_EQ(reader.Pending(), ModemReader::kMaxLine);
  }
  // Its end gives it cut at the bound; the next line is whole.
  auto lines = Feed(reader, "\r\n\n\rOK\n");
  // CR ends the long line, the LF, LF and CR after it enclose only empty lines, which are not
  // reported, and a lone LF is enough to end OK.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, endless);
  EXPECT_EQ(lines[1].kind, ModemLineKind::kOk);
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(ModemReaderTest, ThePromptIsTakenFromBytesThatEndNoLine) {
  ModemReader reader;
  // The echoed command is the single line; "> " has no line end and stays pending.
  EXPECT_TRUE(Feed(reader, "AT+CMGS=\"+4412345\"\r\r\n> ").size() == 1);
  // Taking the prompt consumes its bytes, so nothing is pending and a second call finds none.
  EXPECT_TRUE(reader.TakePrompt());
  EXPECT_EQ(reader.Pending(), 0u);
  EXPECT_FALSE(reader.TakePrompt());

  Feed(reader, "+CMG");
  // A refused call must leave the partial line alone: "+CMG" is still there to join "S: 12" below.
  EXPECT_FALSE(reader.TakePrompt());
  const auto lines = Feed(reader, "S: 12\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "+CMGS: 12");
}

}  // namespace modem_reader_test
