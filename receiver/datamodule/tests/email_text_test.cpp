// The e-mail text's header lines: texts from operator rows and settings never add a line,
// non-ASCII texts become encoded words of legal length, and the body's line breaks are CR LF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/datamodule/email_text.h"

namespace email_text_test {

std::vector<std::string> HeaderLines(const std::string& message) {
  std::vector<std::string> lines;
  const std::string head = message.substr(0, message.find("\r\n\r\n") + 2);
  for (size_t at = 0; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    lines.push_back(head.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(EmailText, HeaderTextsStayOnTheirLines) {
  struct Case {
    std::string siteName, subject;
    std::string from;   // the From line expected
    std::string subjectLine;  // the Subject line expected (first line when folded)
  };
  const std::vector<Case> cases = {
      {"Main", "Plain subject", "From: \"HRVS-7 [Main]\" <r@example.com>", "Subject: Plain subject"},
      {"Main", "Blocked\r\nBcc: victim@example.com", "From: \"HRVS-7 [Main]\" <r@example.com>",
       "Subject: Blocked  Bcc: victim@example.com"},
      {"Evil\"\r\nBcc: x@y.z", "s", "From: \"HRVS-7 [Evil\\\"  Bcc: x@y.z]\" <r@example.com>", "Subject: s"},
      {"Back\\slash", "s", "From: \"HRVS-7 [Back\\\\slash]\" <r@example.com>", "Subject: s"},
      {"Zürich", "Grüße", "From: =?UTF-8?Q?HRVS-7_=5BZ=C3=BCrich=5D?= <r@example.com>",
       "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?="},
      {"Main", "=?UTF-8?Q?looks_encoded?=", "From: \"HRVS-7 [Main]\" <r@example.com>",
       "Subject: =?UTF-8?Q?=3D=3FUTF-8=3FQ=3Flooks=5Fencoded=3F=3D?="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const std::string text =
        receiver::ComposeEmailText({"HRVS-7 [" + c.siteName + "]", "r@example.com", "ops@example.com", c.subject, "b"});
    const std::vector<std::string> lines = HeaderLines(text);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], c.from);
    EXPECT_EQ(lines[1], "Sender" + c.from.substr(4));
    EXPECT_EQ(lines[2], "To: <ops@example.com>");
    EXPECT_EQ(lines[3], c.subjectLine);
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find('\r'), std::string::npos);
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_NE(line.rfind("Bcc:", 0), 0u) << "a header line was added";
      for (const char ch : line) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << line;
    }
  }
}

TEST(EmailText, LongTextsFoldIntoWordsOfLegalLengthWithoutSplittingACharacter) {
  std::string subject;
  for (int i = 0; i < 40; ++i) subject += "Opérateur ✓ ";
  const std::string encoded = receiver::EncodeHeaderText(subject);
  size_t words = 0;
  for (size_t at = 0; at < encoded.size();) {
    size_t end = encoded.find("\r\n ", at);
    if (end == std::string::npos) end = encoded.size();
    const std::string word = encoded.substr(at, end - at);
    EXPECT_LE(word.size(), 75u);
    EXPECT_EQ(word.rfind("=?UTF-8?Q?", 0), 0u);
    // A word never ends inside a UTF-8 sequence: its last encoded byte is not a lead byte
    // and a continuation byte is never first.
    EXPECT_EQ(word.find("?Q?=8"), std::string::npos);
    EXPECT_EQ(word.find("?Q?=9"), std::string::npos);
    EXPECT_EQ(word.find("?Q?=A"), std::string::npos);
    EXPECT_EQ(word.find("?Q?=B"), std::string::npos);
    ++words;
    at = end == encoded.size() ? end : end + 3;
  }
  EXPECT_GT(words, 5u);
  EXPECT_EQ(receiver::EncodeHeaderText(std::string(200, 'a')), std::string(200, 'a'));
}

TEST(EmailText, EveryBodyLineBreakIsCrLf) {
  const std::string text = receiver::ComposeEmailText(
      {"n", "r@example.com", "o@example.com", "s", "one\rtwo\nthree\r\nfour\r\rsix\n\r"});
  EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "one\r\ntwo\r\nthree\r\nfour\r\n\r\nsix\r\n\r\n");
}

}  // namespace email_text_test
