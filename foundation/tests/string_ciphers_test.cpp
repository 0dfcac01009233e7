/*
 * Checks the string manager's ciphers, file helpers, length-prefixed streams and raw-text routines
 * against known results and round trips. The cipher tests also vary one input at a time to show
 * what the output depends on. File tests each work in a folder of their own, made before the test
 * and removed after it, while the stream tests stay in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstring>
#include <unistd.h>

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "foundation/string_manager.h"
#include "foundation/tests/test_util.h"

namespace foundation {
namespace string_ciphers_test {

using test_util::A;
using test_util::sm;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep runs at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("hrvs_strman_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST(Ciphers, EncryptDecryptRestoresEveryByte) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  AnsiString plain;
  for (int k = 0; k < 300; ++k) plain += static_cast<char>(rng() & 0xFF);
  // A zero byte inside the text must not end it: the length counts, not a terminator.
  plain[5] = '\0';
  AnsiString key = A("k\x01y\xFF");
  AnsiString cipher = sm.Encrypt(plain, key);
  EXPECT_NE(cipher, plain);
  EXPECT_EQ(cipher.size(), plain.size());
  EXPECT_EQ(sm.Decrypt(cipher, key), plain);
  // The length enters the starting state.
  EXPECT_NE(sm.Encrypt(A("abc"), key)[0], sm.Encrypt(A("abcd"), key)[0]);
  // The first byte depends only on the first key byte, the key length and the text length.
  EXPECT_EQ(sm.Encrypt(A("abc"), A("kx"))[0], sm.Encrypt(A("abc"), A("ky"))[0]);
  // An empty text passes even with an empty key; no Missing Key is raised.
  EXPECT_EQ(sm.Encrypt(AnsiString(), AnsiString()), AnsiString());
}

TEST(Ciphers, FirstByteFollowsTheKeySchedule) {
  // S = ((K0 + n + L) * 256 + L) mod 65536; the first byte is XORed with S >> 8.
  AnsiString c = sm.Encrypt(AnsiString("\x00\x00", 2), A("\x10"));
  // The text is all zeros, so the XOR shows the key stream itself. With K0 = 16, n = 1 and L = 2,
  // S = 19 * 256 + 2 = 4866, and S >> 8 is 19.
  EXPECT_EQ(static_cast<uint8_t>(c[0]), (0x10 + 1 + 2) & 0xFF);
}

TEST(Ciphers, MissingKeyRaises) {
  TOpenByteArray key256(256, 1);
  uint8_t text[3] = {1, 2, 3};
  try {
    sm.Encrypt(key256, text, 3);
    FAIL();
  } catch (const Exception& e) {
    // rfind from position 0 tests the beginning only, so the message may go on after the function
    // name.
    EXPECT_EQ(std::string(e.what()).rfind("Missing Key\r\nFunc: Encrypt", 0), 0u);
  }
  // The key is checked before the text is changed in place.
  EXPECT_EQ(text[0], 1);
  sm.Encrypt(TOpenByteArray(), text, 0);  // nothing happens for an empty text
  EXPECT_THROW(sm.Decrypt224(TOpenByteArray(), text, 3, sm.ToCharArray(TCharSet(), true)), Exception);
}

TEST(Ciphers, Encrypt224KeepsPrintableTextAboveControls) {
  TCharSet printable = TCharSet::Range(32, 126);
  std::mt19937 rng(3);
  AnsiString plain;
  // Gives 32 to 126, exactly the range of the printable set.
  for (int k = 0; k < 500; ++k) plain += static_cast<char>(32 + rng() % 95);
  AnsiString cipher = sm.Encrypt224(plain, A("secret"), printable);
  for (char c : cipher) EXPECT_GE(static_cast<uint8_t>(c), 32);
  EXPECT_EQ(sm.Decrypt224(cipher, A("secret"), printable), plain);
  // A byte whose table position is 224 or more becomes a control character and comes back.
  AnsiString outside = A("a\xF0\x01z");
  AnsiString c2 = sm.Encrypt224(outside, A("secret"), printable);
  EXPECT_LT(static_cast<uint8_t>(c2[1]), 32);
  EXPECT_EQ(sm.Decrypt224(c2, A("secret"), printable), outside);
  TCharByteArray table = sm.ToCharArray(TCharSet::Of("ba"), false);
  // Characters enter the table in ascending order, not in the order given.
  EXPECT_EQ(table[0], 'a');
  EXPECT_EQ(table[1], 'b');
  EXPECT_EQ(table[2], 0);
}

TEST_F(TempDir, FilesReadWriteAppend) {
  std::string f = File("t.txt");
  sm.FileWrite(f, A("0123456789"));
  EXPECT_EQ(sm.FileRead(f, 4), A("0123"));
  EXPECT_EQ(sm.FileReadEnd(f, 3), A("789"));
  EXPECT_EQ(sm.FileReadEnd(f, 30), A("0123456789"));
  // With true, a line break goes in first unless the file already ends with one, as "line\n" does
  // below.
  sm.FileAppend(f, A("x"), true);
  EXPECT_EQ(sm.FileRead(f, 100), A("0123456789\r\nx"));
  sm.FileWrite(f, A("line\n"));
  sm.FileAppend(f, A("next"), true);
  EXPECT_EQ(sm.FileRead(f, 100), A("line\nnext"));
  // Appending nothing adds no line break either, although the file does not end with one.
  sm.FileAppend(f, AnsiString(), true);
  EXPECT_EQ(sm.FileRead(f, 100), A("line\nnext"));
  std::string fresh = File("new.txt");
  sm.FileAppend(fresh, A("first"), true);
  EXPECT_EQ(sm.FileRead(fresh, 100), A("first"));
  std::string empty = File("empty.txt");
  sm.FileWrite(empty, AnsiString());
  EXPECT_EQ(sm.FileRead(empty, 100), AnsiString());
  EXPECT_EQ(sm.FileReadEnd(empty, 3), AnsiString());
  EXPECT_THROW(sm.FileRead(File("missing.txt"), 5), EStreamError);
}

TEST(Streams, LengthPrefixedText) {
  TMemoryStream stream;
  sm.StreamWrite(stream, AnsiString());
  sm.StreamWrite(stream, A("abc"));
  // Each length takes four bytes, lowest first: 4 for the empty text, then 4 + 3 for "abc", 11 in
  // all.
  EXPECT_EQ(stream.Bytes(), std::string("\0\0\0\0\x03\0\0\0abc", 11));
  stream.SetPosition(0);
  EXPECT_EQ(sm.StreamRead(stream), AnsiString());
  EXPECT_EQ(sm.StreamRead(stream), A("abc"));
  // Announces 65535 bytes but holds one.
  TMemoryStream lying(std::string("\xFF\xFF\x00\x00x", 5));
  EXPECT_THROW(sm.StreamRead(lying), EStreamError);
}

TEST(RawText, ToVarStrVarNTLen) {
  char target[8];
  // The filler shows which bytes ToVar leaves alone: "hello" and its zero take six of eight.
  std::memset(target, 'x', sizeof target);
  sm.ToVar(A("hello"), target, 8, true, false);
  EXPECT_EQ(std::string(target, 6), std::string("hello\0", 6));
  EXPECT_EQ(target[6], 'x');
  // The size includes the terminator, so a size of 5 leaves room for four characters.
  sm.ToVar(A("hello"), target, 5, true, true);
  EXPECT_EQ(std::string(target, 5), std::string("hell\0", 5));
  const char raw[] = "ab;cd";
  // Length -1 reads up to the terminating zero or a stop character, while 0 means no characters at
  // all.
  EXPECT_EQ(sm.StrVar(raw, -1, TCharSet::Of(";")), A("ab"));
  EXPECT_EQ(sm.StrVar(raw, -1, TCharSet()), A("ab;cd"));
  EXPECT_EQ(sm.StrVar(raw, 4, TCharSet()), A("ab;c"));
  EXPECT_EQ(sm.StrVar(raw, 0, TCharSet()), AnsiString());
  AnsiString z(std::string("ab\0cd", 5));
  EXPECT_EQ(sm.NTLen(z), 2);
  // Returns the same length as NTLen but also cuts the string there.
  EXPECT_EQ(sm.EnsureNTLen(z), 2);
  EXPECT_EQ(z, A("ab"));
  char* p = sm.MakePAnsiChar(A("copy"));
  EXPECT_STREQ(p, "copy");
  // The caller owns the copy and gives it back here, which also sets the pointer to null.
  sm.FreePAnsiChar(p);
  EXPECT_EQ(p, nullptr);
}

}  // namespace string_ciphers_test
}  // namespace foundation
