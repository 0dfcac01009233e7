// Cipher adapters: the factory, key handling, padding, the standard ciphers against known
// answers and against the openssl command-line tool, and the maker's own ciphers.
#include "netmsg/crypto_adapters.h"

#include "foundation/errors.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ecb_context_cache.h"
#include "netmsg/message_units.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program. OpenSSLEnc hands it to the child, so the
// openssl tool runs with this process's own environment.
extern char** environ;

namespace netmsg {
namespace crypto_adapters_test {

using Bytes = std::vector<uint8_t>;

// Reads two digits at a time, so an odd digit at the end is dropped. A pair that is no hex number,
// such as "zz", makes std::stoi throw.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// The digits are lower case, as in the known answers of the tests, which are compared as text.
std::string ToHex(const Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

// Steps by 7 modulo 256, so Sequence(3, 1) is 1, 8, 15. As 7 is odd, 256 bytes pass before a value
// returns, and neighbouring blocks of a short buffer differ.
Bytes Sequence(size_t count, uint8_t first = 0) {
  Bytes out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i * 7);
  return out;
}

TNXMemoryStream StreamOf(const Bytes& bytes) {
  TNXMemoryStream s;
  s.Assign(bytes);
  return s;
}

// Sets the key through the stream form of SetKey, so the filling, cutting or digesting that the
// adapter's class does has already happened when the tests look at Key or KeyDigested.
std::unique_ptr<TNXCryptoAdapter> Adapter(uint8_t type, const Bytes& key) {
  auto a = CreateCryptoAdapter(type);
  EXPECT_NE(a, nullptr) << int(type);
  TNXMemoryStream k = StreamOf(key);
  a->SetKey(&k);
  return a;
}

// Catches foundation::Exception alone; another type passes through and fails the test by itself.
// The fallback text makes a missing throw show up as a plain text mismatch.
std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const foundation::Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// A private folder for the files handed to the openssl tool, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the folder's real name over the six X characters, so it needs a writable
    // string, and path_ can be taken from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "crypto_adapters_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form does not throw when the removal fails, which matters because an
    // exception leaving a destructor would end the whole test program.
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs `openssl enc <args> -in <file> -out <file>` on `input` (no shell involved) and
// returns what it wrote.
Bytes OpenSSLEnc(const std::vector<std::string>& args, const Bytes& input) {
  // Declared before the streams, so it is destroyed after them: the output has been read into the
  // result before its folder goes.
  TempDir dir;
  const std::string in = (dir / "in.bin").string();
  const std::string out = (dir / "out.bin").string();
  {
    // The inner block closes this stream, and so writes out its buffer, before the tool opens the
    // file.
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  std::vector<std::string> all{"openssl", "enc"};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"-in", in, "-out", out});
  std::vector<char*> argv;
  // posix_spawnp wants pointers to writable characters. They point into the strings of `all`, so
  // the loop must go by reference and `all` must not change until the child is started.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The posix_spawn functions return the error number instead of setting errno. The empty result
  // returned here then fails the caller's comparison as well.
  if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "openssl could not be started";
    return {};
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended; the loop then waits again, since
  // otherwise status would not hold the child's result.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // WEXITSTATUS means something only for a child that exited by itself, hence the order of the two
  // tests; a child killed by a signal counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "openssl enc failed";
  std::ifstream f(out, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Collects the debug lines so a test can check code and text. Log takes the lock because calls may
// come from several threads; the test reads `lines` without it, after SetDebugSink(nullptr).
class CapturingSink : public INXDebugSink {
 public:
  void Log(int32_t code, const std::string& text) override {
    std::lock_guard<std::mutex> guard(lock);
    lines.emplace_back(code, text);
  }
  std::mutex lock;
  std::vector<std::pair<int32_t, std::string>> lines;
};

// ---- Factory and classes ---------------------------------------------------------------

TEST(CryptoAdapters, FactoryMakesTheAdapterOfEachType) {
  struct Case {
    uint8_t type;
    const char* className;  // nullptr: no adapter
    // KeySize counts bits and BlockSize bytes: type 5 has 128 and 16, and its key is 16 bytes long
    // in the key tests below.
    int32_t keySize, blockSize;
    uint8_t paddingByte;
    bool padded;
  };
  const Case cases[] = {
      {1, "TNXCryptoAdapter_AES_HVX", 256, 16, 238, true},
      {238, "TNXCryptoAdapter_AES_HVX", 256, 16, 238, true},
      {2, "TNXCryptoAdapter_AES_CBC", 128, 16, 238, false},
      {5, "TNXCryptoAdapter_AES_128_ECB", 128, 16, 238, true},
      {6, "TNXCryptoAdapter_AES_192_ECB", 192, 16, 238, true},
      {7, "TNXCryptoAdapter_AES_256_ECB", 256, 16, 238, true},
      {11, "TNXCryptoAdapter_RC4", 256, 1, 0, false},
      {12, "TNXCryptoAdapter_RC4_MD5", 128, 1, 238, false},
      {13, "TNXCryptoAdapter_HVX_FSE", 256, 16, 238, true},
      {0, nullptr, 0, 0, 0, false},   {3, nullptr, 0, 0, 0, false},
      {4, nullptr, 0, 0, 0, false},   {8, nullptr, 0, 0, 0, false},
      {14, nullptr, 0, 0, 0, false},  {237, nullptr, 0, 0, 0, false},
      {255, nullptr, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    auto a = CreateCryptoAdapter(c.type);
    // An unknown type gives a null pointer, not an exception, so callers have to test the result
    // before they use it.
    if (c.className == nullptr) {
      EXPECT_EQ(a, nullptr) << int(c.type);
      continue;
    }
    ASSERT_NE(a, nullptr) << int(c.type);
    EXPECT_EQ(a->ClassName(), c.className);
    EXPECT_EQ(a->EncryptionType, c.type);
    EXPECT_EQ(a->KeySize, c.keySize) << c.className;
    EXPECT_EQ(a->BlockSize, c.blockSize) << c.className;
    EXPECT_EQ(a->PaddingByte, c.paddingByte) << c.className;
    EXPECT_EQ(a->Padded(), c.padded) << c.className;
    EXPECT_TRUE(a->Key.Empty());
  }
}

// Every adapter class is registered by name and streams its published properties, but
// never its key.
TEST(CryptoAdapters, EveryClassRoundTripsWithoutItsKey) {
  // Must come before the loop, which walks the registry: classes not yet registered would not be
  // visited, and only the count at the end would tell.
  RegisterNetmsgUnits();
  const Bytes key = Text("SECRET-KEY-0123456789-abcdefghij");
  int count = 0;
  for (const TClassInfo* info : RegisteredClasses()) {
    if (!info->InheritsFrom(TNXCryptoAdapter::StaticClassInfo())) continue;
    ++count;
    std::unique_ptr<TPersistent> made = info->CreateInstance();
    auto* adapter = static_cast<TNXCryptoAdapter*>(made.get());
    adapter->SetKey(std::string(key.begin(), key.end()));
    // These three values differ from the settings in the factory table above, so a property that
    // was not streamed cannot pass by keeping its default.
    adapter->EncryptionType = 99;
    adapter->PaddingByte = 0x5A;
    adapter->BlockSize = 8;
    TNXMemoryStream stream;
    ASSERT_EQ(PersistentToStream(adapter, &stream), S_OK) << info->Name();
    const Bytes bytes = stream.Bytes();
    // Looks for the first 8 key bytes only, so a key that was cut to 16 or 24 bytes before being
    // written would be found too.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), key.begin(), key.begin() + 8), bytes.end())
        << info->Name() << " wrote its key";

    std::unique_ptr<TPSPersistent> back;
    ASSERT_EQ(StreamToPersistent(back, &stream), S_OK) << info->Name();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassName(), info->Name());
    auto* copy = static_cast<TNXCryptoAdapter*>(back.get());
    EXPECT_EQ(copy->EncryptionType, 99);
    EXPECT_EQ(copy->PaddingByte, 0x5A);
    EXPECT_EQ(copy->BlockSize, 8);
    EXPECT_TRUE(copy->Key.Empty());
  }
  // The factory table names eight classes; the other two counted here are registered as well,
  // though no type in that table yields them. A new registered adapter class changes this number.
  EXPECT_EQ(count, 10);
}

// ---- Base behaviour --------------------------------------------------------------------

TEST(CryptoAdapters, BaseChangesNothing) {
  TNXCryptoAdapter a;
  Bytes data = Sequence(20);
  const Bytes before = data;
  EXPECT_EQ(a.Encrypt(data.data(), 20), 0);
  EXPECT_EQ(a.Decrypt(data.data(), 20), 0);
  TNXMemoryStream s = StreamOf(data);
  EXPECT_EQ(a.Encrypt(&s), 0);
  EXPECT_EQ(a.Decrypt(&s), 0);
  EXPECT_EQ(a.Encrypt(static_cast<TNXMemoryStream*>(nullptr)), 0);
  EXPECT_EQ(data, before);
  EXPECT_EQ(s.Bytes(), before);
}

// InitStream returns the new size, rounded up to whole blocks: 17 bytes at block size 16 give 32.
// A size that already fits gets no extra block, unlike the CBC padding further down. An empty
// stream, or a block size of zero or less, returns 0 and adds nothing.
TEST(CryptoAdapters, InitStreamPadsToTheBlockSize) {
  struct Case {
    size_t size;
    int32_t blockSize;
    int32_t result;
    size_t newSize;
  };
  const Case cases[] = {
      {0, 16, 0, 0}, {1, 16, 16, 16}, {16, 16, 16, 16}, {17, 16, 32, 32},
      {5, 0, 0, 5},  {5, -4, 0, 5},   {5, 1, 5, 5},     {10, 4, 12, 12},
  };
  TNXCryptoAdapter a;
  for (const Case& c : cases) {
    const Bytes data = Sequence(c.size, 1);
    TNXMemoryStream s = StreamOf(data);
    // Starts at the end of the stream, so the position check after the call shows that InitStream
    // rewinds it when it reports a size.
    s.SetPosition(static_cast<int64_t>(c.size));
    EXPECT_EQ(a.InitStream(&s, c.blockSize, 0xA5), c.result) << c.size << "/" << c.blockSize;
    ASSERT_EQ(static_cast<size_t>(s.Size()), c.newSize);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), s.Bytes().begin()));
    // The filler is the byte passed in, here 0xA5, and not the adapter's own PaddingByte, which is
    // 0xEE.
    for (size_t i = c.size; i < c.newSize; ++i) EXPECT_EQ(s.Bytes()[i], 0xA5);
    if (c.result != 0) {
      EXPECT_EQ(s.Position(), 0);
    }
  }
  EXPECT_EQ(a.InitStream(nullptr, 16, 0), 0);
  TNXMemoryStream s = StreamOf(Sequence(3));
  // AjustSize takes block size and filler from the adapter itself: 3 bytes grow to 16, and the
  // last one is 0xEE.
  EXPECT_EQ(a.AjustSize(&s), 16);
  EXPECT_EQ(s.Bytes()[15], 0xEE);
}

TEST(CryptoAdapters, KeyIsPaddedOrCutToTheKeySize) {
  auto a = CreateCryptoAdapter(7);
  // The buffer behind this pointer is gone at the end of the statement, so the Key read below has
  // to be the adapter's own copy. Type 7 needs 32 bytes, hence "abc" is followed by 29 bytes of
  // 0xEE.
  a->SetKey(Text("abc").data(), 3);
  Bytes expected = Text("abc");
  expected.resize(32, 0xEE);
  EXPECT_EQ(a->Key.Bytes(), expected);
  EXPECT_EQ(a->Key.Position(), 0);

  const Bytes forty = Sequence(40, 3);
  // Of a key that is too long only the first bytes count; bytes 33 to 40 have no influence.
  a->SetKey(forty.data(), 40);
  EXPECT_EQ(a->Key.Bytes(), Bytes(forty.begin(), forty.begin() + 32));

  auto b = CreateCryptoAdapter(5);
  b->SetKey(std::string());
  // An empty key is accepted and turns into filler throughout, 16 bytes of 0xEE for this 128-bit
  // adapter.
  EXPECT_EQ(b->Key.Bytes(), Bytes(16, 0xEE));
}

// Every SetKey form ends in the same key bytes as the joined buffer.
TEST(CryptoAdapters, SetKeyForms) {
  const std::string pub = "public-", priv = "private";
  const Bytes joined = Text(pub + priv);
  // The reference is the buffer form: 7 + 7 key bytes followed by 18 bytes of filler. Filling each
  // part by itself before joining would give other bytes.
  auto expected = CreateCryptoAdapter(7);
  expected->SetKey(joined.data(), static_cast<int32_t>(joined.size()));

  TNXMemoryStream pubStream = StreamOf(Text(pub)), privStream = StreamOf(Text(priv));
  TNXMemoryStream joinedStream = StreamOf(joined);
  // The lambdas hold references to the strings and streams above, which therefore have to outlive
  // this table.
  const std::vector<std::pair<const char*, std::function<void(TNXCryptoAdapter&)>>> forms = {
      {"stream", [&](TNXCryptoAdapter& a) { a.SetKey(&joinedStream); }},
      {"two streams", [&](TNXCryptoAdapter& a) { a.SetKey(&pubStream, &privStream); }},
      {"text", [&](TNXCryptoAdapter& a) { a.SetKey(pub + priv); }},
      {"two texts", [&](TNXCryptoAdapter& a) { a.SetKey(pub, priv); }},
  };
  for (const auto& [name, form] : forms) {
    auto a = CreateCryptoAdapter(7);
    form(*a);
    EXPECT_EQ(a->Key.Bytes(), expected->Key.Bytes()) << name;
  }

  // Either stream of the pair may be missing; a missing single stream changes nothing.
  auto a = CreateCryptoAdapter(7);
  // The "two streams" form has already read privStream. That it still gives the full text here
  // shows that SetKey does not depend on where an earlier read left the stream.
  a->SetKey(nullptr, &privStream);
  auto b = CreateCryptoAdapter(7);
  b->SetKey(priv);
  EXPECT_EQ(a->Key.Bytes(), b->Key.Bytes());
  a->SetKey(static_cast<const TNXMemoryStream*>(nullptr));
  EXPECT_EQ(a->Key.Bytes(), b->Key.Bytes());
}

// ---- AES -------------------------------------------------------------------------------

// FIPS-197 appendix C known answers; the maker's 14-round form is AES-256.
TEST(CryptoAdapters, AESKnownAnswers) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  struct Case {
    uint8_t type;
    size_t keyLength;
    const char* cipher;
  };
  const Case cases[] = {
      {5, 16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {6, 24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {7, 32, "8ea2b7ca516745bfeafc49904b496089"},
      {1, 32, "8ea2b7ca516745bfeafc49904b496089"},
      {238, 32, "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    Bytes key(c.keyLength);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
    auto a = Adapter(c.type, key);
    // Two blocks: ECB enciphers each on its own.
    Bytes data = plain;
    data.insert(data.end(), plain.begin(), plain.end());
    // The result is left unchecked on purpose of the table: types 1 and 238 return 0 from their
    // buffer form while type 5 returns the size, so one expected value would not suit each row.
    a->Encrypt(data.data(), 32);
    EXPECT_EQ(ToHex(data), std::string(c.cipher) + c.cipher) << int(c.type);
    a->Decrypt(data.data(), 32);
    EXPECT_EQ(ToHex(data), ToHex(plain) + ToHex(plain)) << int(c.type);
  }
}

// One key used frame after frame (the context kept with its padding left off): every run,
// either way, gives the known answer and exactly the bytes it was given.
TEST(CryptoAdapters, AESOneKeyUsedAgainAndAgainGivesTheKnownAnswerEachTime) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  Bytes key(16);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  Bytes twice = plain;
  twice.insert(twice.end(), plain.begin(), plain.end());
  auto a = Adapter(5, key);
  // The first round sets the key up and the later ones find it in use already. Both directions
  // take turns, so a state left over from enciphering would show in deciphering and the reverse.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Bytes data = twice;
    // Were OpenSSL's own block padding on, 32 bytes would come out as 48, past the end of this
    // buffer. A result of 32 shows it stays off when a context is used again.
    EXPECT_EQ(a->Encrypt(data.data(), 32), 32);
    EXPECT_EQ(ToHex(data), "69c4e0d86a7b0430d8cdb78070b4c55a69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(a->Decrypt(data.data(), 32), 32);
    EXPECT_EQ(data, twice);
  }
}

// Adapters of one thread with keys that differ in one byte, used in turns and re-keyed
// between calls: each call enciphers with its adapter's key of the moment.
TEST(CryptoAdapters, AESKeysUsedInTurnsOnOneThreadStayApart) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  Bytes key(16);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  Bytes otherKey = key;
  // Only the lowest bit of the last byte changes, 0x0F to 0x0E, so a look-up that compared just
  // the front of the key would take one key for the other.
  otherKey[15] ^= 0x01;
  auto a = Adapter(5, key);
  auto b = Adapter(5, otherKey);
  // In the second round both keys have been seen before, so this covers finding the right one
  // again and not only setting it up.
  for (int round = 0; round < 2; ++round) {
    Bytes fromA = plain;
    a->Encrypt(fromA.data(), 16);
    EXPECT_EQ(ToHex(fromA), "69c4e0d86a7b0430d8cdb78070b4c55a");
    Bytes fromB = plain;
    b->Encrypt(fromB.data(), 16);
    EXPECT_NE(fromB, fromA);
    b->Decrypt(fromB.data(), 16);
    EXPECT_EQ(fromB, plain);
    a->Decrypt(fromA.data(), 16);
    EXPECT_EQ(fromA, plain);
  }
  // The same adapter keyed again enciphers with the new key at once.
  Bytes before = plain;
  b->Encrypt(before.data(), 16);
  // `before` was enciphered with otherKey. From here on b has the key of a, so it must give the
  // known answer that a gave above.
  b->SetKey(key.data(), static_cast<int32_t>(key.size()));
  Bytes after = plain;
  b->Encrypt(after.data(), 16);
  EXPECT_EQ(ToHex(after), "69c4e0d86a7b0430d8cdb78070b4c55a");
  EXPECT_NE(before, after);
}

// A run that fails half-way (a part of a block held back, no final) leaves the kept context
// to be started again: the next run with the same key, either way, gives the known answer.
TEST(CryptoAdapters, AESContextLeftMidRunIsStartedAgainBeforeItsNextUse) {
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  const Bytes cipher = FromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
  Bytes key(16);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  for (const bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt);
    // A fresh cache for each direction, so neither pass can lean on a context that the other one
    // left behind.
    EcbContextCache contexts;
    // Deciphering swaps the roles: the known cipher text goes in and the plain text is expected.
    const Bytes& in = encrypt ? plain : cipher;
    const Bytes& out = encrypt ? cipher : plain;
    Bytes data = in;
    ASSERT_TRUE(contexts.Run(EVP_aes_128_ecb(), key.data(), key.size(), data.data(), 16, encrypt));
    EXPECT_EQ(data, out);
    // 17 bytes are one full block and one byte over. With padding off, OpenSSL cannot finish such
    // a run, so Run returns false while the odd byte is still held in the context.
    Bytes odd(17, 0x5A);
    EXPECT_FALSE(contexts.Run(EVP_aes_128_ecb(), key.data(), key.size(), odd.data(), 17, encrypt));
    data = in;
    // Had that byte stayed in the context, it would be taken as the first byte of this run and the
    // whole block would shift by one place, giving a different answer.
    ASSERT_TRUE(contexts.Run(EVP_aes_128_ecb(), key.data(), key.size(), data.data(), 16, encrypt));
    EXPECT_EQ(data, out);
  }
}

// The ECB texts name TNXCryptoAdapter_AES although the adapter's own class is
// TNXCryptoAdapter_AES_128_ECB; the CBC class puts its own name in. The texts are compared in
// full, so renaming a class means changing them too.
TEST(CryptoAdapters, AESBufferFormsRefuseSizesThatAreNoMultipleOf16) {
  auto ecb = Adapter(5, Text("k"));
  auto cbc = Adapter(2, Text("k"));
  Bytes data(17, 1);
  struct Case {
    std::function<void()> action;
    const char* text;
  };
  const Case cases[] = {
      {[&] { ecb->Encrypt(data.data(), 17); },
       "TNXCryptoAdapter_AES.Encrypt: Buffer size must be a multiple of 16"},
      {[&] { ecb->Decrypt(data.data(), 15); },
       "TNXCryptoAdapter_AES.Decrypt: Buffer size must be a multiple of 16"},
      {[&] { cbc->Encrypt(data.data(), 17); },
       "TNXCryptoAdapter_AES_CBC.Encrypt: Buffer size must be a multiple of 16"},
      {[&] { cbc->Decrypt(data.data(), 1); },
       "TNXCryptoAdapter_AES_CBC.Decrypt: Buffer size must be a multiple of 16"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExceptionText(c.action), c.text);
  // One buffer serves the four calls, so this shows that the size is refused before a single byte
  // is changed.
  EXPECT_EQ(data, Bytes(17, 1));
}

TEST(CryptoAdapters, AESStreamEncryptPadsAndDecryptRefusesOddSizes) {
  auto a = Adapter(5, Text("0123456789abcdef"));
  const Bytes plain = Sequence(17, 9);
  TNXMemoryStream s = StreamOf(plain);
  // The stream form pads where the buffer form would throw: 17 bytes get 15 bytes of 0xEE and the
  // result is the padded size, 32.
  EXPECT_EQ(a->Encrypt(&s), 32);
  ASSERT_EQ(s.Size(), 32);
  Bytes back = s.Bytes();
  a->Decrypt(back.data(), 32);
  Bytes expected = plain;
  expected.resize(32, 0xEE);
  EXPECT_EQ(back, expected);

  // The stream Decrypt keeps the padding: the caller knows the real length.
  EXPECT_EQ(a->Decrypt(&s), 32);
  EXPECT_EQ(s.Bytes(), expected);

  auto sink = std::make_shared<CapturingSink>();
  SetDebugSink(sink);
  TNXMemoryStream odd = StreamOf(plain);
  // Unlike the buffer form, this one reports the odd size through its result. The value has its
  // top bit set and comes back as a signed number, hence the cast before comparing.
  EXPECT_EQ(static_cast<uint32_t>(a->Decrypt(&odd)), 0x81000003u);
  // The sink is taken off before the ASSERT below, which would leave the test at once on failure
  // and keep the sink installed for the tests that follow.
  SetDebugSink(nullptr);
  EXPECT_EQ(odd.Bytes(), plain);
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_EQ(sink->lines[0].first, 0x00010001);
  EXPECT_EQ(sink->lines[0].second,
            "TNXCryptoAdapter_AES.Decrypt: NOT A MULTIPLE OF 16 BYTES!!! ABORT DECRYPT");

  TNXMemoryStream empty;
  // No block is added to an empty stream: it stays empty in both directions, and 0 here means
  // success with nothing to do.
  EXPECT_EQ(a->Encrypt(&empty), 0);
  EXPECT_EQ(a->Decrypt(&empty), 0);
  EXPECT_TRUE(empty.Empty());
}

// An adapter whose key was never set works as with the empty key.
TEST(CryptoAdapters, AdapterWithoutAKeyUsesTheEmptyKey) {
  // For type 2 equal output also needs both new adapters to start with the same IV, because the
  // CBC buffer form uses the one it has and draws none.
  for (uint8_t type : {1, 2, 5, 7, 13}) {
    auto unset = CreateCryptoAdapter(type);
    auto empty = CreateCryptoAdapter(type);
    empty->SetKey(std::string());
    Bytes x = Sequence(32), y = Sequence(32);
    unset->Encrypt(x.data(), 32);
    empty->Encrypt(y.data(), 32);
    EXPECT_EQ(x, y) << int(type);
    // Rules out that the two agree merely because neither changed its data.
    EXPECT_NE(x, Sequence(32)) << int(type);
  }
}

TEST(CryptoAdapters, MakersAESFormPadsStreamsAndReturnsZero) {
  auto a = Adapter(1, Text("account-file-key"));
  const Bytes plain = Sequence(20, 3);
  TNXMemoryStream s = StreamOf(plain);
  // Encrypt must cover the whole stream from byte 0 wherever the position stands, and leave the
  // position at the start, so Decrypt can follow without a rewind.
  s.SetPosition(5);
  EXPECT_EQ(a->Encrypt(&s), 0);
  EXPECT_EQ(s.Size(), 32);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(a->Decrypt(&s), 0);
  Bytes expected = plain;
  expected.resize(32, 0xEE);
  EXPECT_EQ(s.Bytes(), expected);

  // An odd-sized stream is padded before deciphering too.
  TNXMemoryStream odd = StreamOf(Sequence(5));
  // Type 5 refuses such a stream with an error code. This form fills 5 bytes up to 16 and
  // deciphers them, so a stream that was cut short is not reported.
  EXPECT_EQ(a->Decrypt(&odd), 0);
  EXPECT_EQ(odd.Size(), 16);

  // Buffer forms work on whole blocks only and never touch bytes past them.
  const Bytes original = Sequence(20);
  Bytes buffer = original;
  // Of 20 bytes the first 16 are enciphered and the last 4 stay plain. The result is 0 either way,
  // so the caller has to pass whole blocks to have everything covered.
  EXPECT_EQ(a->Encrypt(buffer.data(), 20), 0);
  EXPECT_FALSE(std::equal(buffer.begin(), buffer.begin() + 16, original.begin()));
  EXPECT_TRUE(std::equal(buffer.begin() + 16, buffer.end(), original.begin() + 16));
}

// ---- AES-CBC ---------------------------------------------------------------------------

TEST(CryptoAdapters, CBCKeyFill) {
  struct Case {
    size_t size;
    uint8_t fill;
  };
  // Each missing byte holds the number of missing bytes, not 0xEE: a 10-byte key gets six bytes of
  // value 6, an empty one sixteen of value 16. From 16 bytes on nothing is filled and only the
  // first 16 are kept, so the fill of those rows has no effect.
  const Case cases[] = {{0, 16}, {1, 15}, {10, 6}, {15, 1}, {16, 0}, {20, 12}, {32, 0}};
  for (const Case& c : cases) {
    const Bytes key = Sequence(c.size, 0x41);
    auto a = Adapter(2, key);
    Bytes expected(16, c.fill);
    std::copy_n(key.begin(), std::min<size_t>(c.size, 16), expected.begin());
    EXPECT_EQ(a->Key.Bytes(), expected) << c.size;
  }
}

TEST(CryptoAdapters, CBCStreamRoundTripKeepsThePadding) {
  auto a = Adapter(2, Text("0123456789"));
  // IV belongs to the CBC class and not to the base; the cast holds because the factory makes
  // exactly that class for type 2.
  auto& cbc = static_cast<TNXCryptoAdapter_AES_CBC&>(*a);
  const Bytes plain = Sequence(16, 0x30);
  TNXMemoryStream s = StreamOf(plain);
  // 16 plain bytes already fill a block, so PKCS#7 adds a whole one of value 16. With the 16-byte
  // IV written in front, that makes 16 + 16 + 16 = 48.
  EXPECT_EQ(a->Encrypt(&s), 48);
  ASSERT_EQ(s.Size(), 48);
  EXPECT_EQ(s.Position(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_LE(s.Bytes()[i], 98);
  EXPECT_TRUE(std::equal(cbc.IV.begin(), cbc.IV.end(), s.Bytes().begin()));

  auto b = Adapter(2, Text("0123456789"));
  // b has not seen the IV of a, it takes it from the front of the stream. The IV is removed but
  // the padding is not, which leaves 32 bytes: the caller has to cut the text to its real length.
  EXPECT_EQ(b->Decrypt(&s), 32);
  Bytes expected = plain;
  expected.resize(32, 16);
  EXPECT_EQ(s.Bytes(), expected);
  EXPECT_EQ(s.Position(), 0);

  // A new IV for every stream.
  TNXMemoryStream x = StreamOf(plain), y = StreamOf(plain);
  a->Encrypt(&x);
  a->Encrypt(&y);
  // Same key and same text, so only a newly drawn IV can make the two streams differ.
  EXPECT_NE(x.Bytes(), y.Bytes());
}

TEST(CryptoAdapters, CBCIVBytesStayBelow99) {
  auto a = Adapter(2, Text("k"));
  auto& cbc = static_cast<TNXCryptoAdapter_AES_CBC&>(*a);
  // One counter for each possible byte value, so a draw above 98 is counted and reported instead
  // of falling outside the array.
  int seen[256] = {};
  for (int round = 0; round < 200; ++round) {
    TNXMemoryStream s = StreamOf(Bytes{1});
    // One byte and 15 bytes of padding make one block, and the IV makes the second: 32.
    ASSERT_EQ(a->Encrypt(&s), 32);
    for (uint8_t v : cbc.IV) ++seen[v];
  }
  int distinct = 0;
  for (int v = 0; v < 256; ++v) {
    if (v > 98) {
      EXPECT_EQ(seen[v], 0) << v;
    }
    if (seen[v] != 0) ++distinct;
  }
  EXPECT_GT(distinct, 90);  // 3200 draws cover nearly all of 0..98
}

TEST(CryptoAdapters, CBCStreamDecryptFailuresLeaveTheStream) {
  auto a = Adapter(2, Text("0123456789"));
  TNXMemoryStream good = StreamOf(Sequence(21));
  // 21 bytes are padded with eleven bytes of 0x0B to 32, and the IV brings the stream to 48.
  ASSERT_EQ(a->Encrypt(&good), 48);
  Bytes tampered = good.Bytes();
  // Flipping the last byte of the block before the last flips the last plain byte
  // exactly (CBC), so the padding byte 0x0B becomes 0x5E on every run; flipping a
  // byte of the last block itself would leave valid padding one time in 256.
  tampered[tampered.size() - 17] ^= 0x55;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"IV only", Bytes(good.Bytes().begin(), good.Bytes().begin() + 16)},
      {"not a multiple of 16", Bytes(good.Bytes().begin(), good.Bytes().begin() + 40)},
      {"bad padding", tampered},
  };
  for (const Case& c : cases) {
    TNXMemoryStream s = StreamOf(c.bytes);
    // A failure is a result of 0, without an exception, and the stream still holds the bytes it
    // came with. The buffer form throws on bad padding instead.
    EXPECT_EQ(a->Decrypt(&s), 0) << c.what;
    EXPECT_EQ(s.Bytes(), c.bytes) << c.what;
  }
  auto wrongKey = Adapter(2, Text("another key"));
  TNXMemoryStream s = StreamOf(good.Bytes());
  // A wrong key almost surely gives bad padding.
  if (wrongKey->Decrypt(&s) == 0) {
    EXPECT_EQ(s.Bytes(), good.Bytes());
  }
  EXPECT_EQ(a->Encrypt(static_cast<TNXMemoryStream*>(nullptr)), 0);
}

TEST(CryptoAdapters, CBCBufferFormsUseTheCurrentIV) {
  auto a = Adapter(2, Text("buffer-key"));
  auto& cbc = static_cast<TNXCryptoAdapter_AES_CBC&>(*a);
  // Copied before use, to show below that a buffer call does not move the IV on. That is what lets
  // the same adapter decipher its own buffer afterwards.
  const auto iv = cbc.IV;
  Bytes data = Sequence(32);
  // The buffer Encrypt adds no padding, yet Decrypt checks for it, so the caller has to append it:
  // 32 bytes already fill their blocks and take a full block of value 16.
  data.resize(48, 16);  // already padded
  const Bytes plain = data;
  EXPECT_EQ(a->Encrypt(data.data(), 48), 48);
  EXPECT_EQ(cbc.IV, iv);
  EXPECT_NE(data, plain);
  EXPECT_EQ(a->Decrypt(data.data(), 48), 48);
  EXPECT_EQ(data, plain);

  // Bad padding raises and leaves the buffer as it was.
  Bytes unpadded = Sequence(16, 1);
  // PKCS#7 counts run from 1 to 16, so a last byte of 0 can never be valid padding. Encrypt takes
  // the block as it is; only Decrypt looks at the padding.
  unpadded[15] = 0;
  a->Encrypt(unpadded.data(), 16);
  const Bytes before = unpadded;
  EXPECT_EQ(ExceptionText([&] { a->Decrypt(unpadded.data(), 16); }),
            "TNXCryptoAdapter_AES_CBC.Decrypt: Invalid padding");
  EXPECT_EQ(unpadded, before);
}

// ---- Against the openssl command-line tool ----------------------------------------------

TEST(CryptoAdapters, AESMatchesOpenSSLTool) {
  const Bytes key = Text("panel-key-0123456789");  // 20 bytes: padded or cut per adapter
  const Bytes plain = Sequence(37, 0x21);
  struct Case {
    uint8_t type;
    const char* cipher;
  };
  const Case cases[] = {{5, "-aes-128-ecb"}, {6, "-aes-192-ecb"}, {7, "-aes-256-ecb"},
                        {1, "-aes-256-ecb"}};
  for (const Case& c : cases) {
    auto a = Adapter(c.type, key);
    // The tool gets the key as the adapter holds it after filling or cutting, so this compares the
    // cipher alone; the filling has its own tests.
    const std::string hexKey = ToHex(a->Key.Bytes());
    TNXMemoryStream s = StreamOf(plain);
    a->Encrypt(&s);
    Bytes padded = plain;
    // The tool would add PKCS#7 padding of its own. The 0xEE filler is therefore put on by hand,
    // 37 bytes to 48, and -nopad keeps the tool from adding more.
    padded.resize(48, 0xEE);
    EXPECT_EQ(s.Bytes(), OpenSSLEnc({c.cipher, "-K", hexKey, "-nopad"}, padded)) << c.cipher;
    EXPECT_EQ(OpenSSLEnc({"-d", c.cipher, "-K", hexKey, "-nopad"}, s.Bytes()), padded)
        << c.cipher;
  }

  // CBC: our stream form against the tool with the IV our adapter drew.
  auto cbc = Adapter(2, key);
  const std::string hexKey = ToHex(cbc->Key.Bytes());
  TNXMemoryStream s = StreamOf(plain);
  // 37 bytes and eleven of padding make 48, and the IV in front makes 64. The IV is random, so it
  // is cut from the stream below and handed to the tool.
  ASSERT_EQ(cbc->Encrypt(&s), 64);
  const Bytes iv(s.Bytes().begin(), s.Bytes().begin() + 16);
  const Bytes cipher(s.Bytes().begin() + 16, s.Bytes().end());
  Bytes padded = plain;
  padded.resize(48, 11);
  EXPECT_EQ(OpenSSLEnc({"-aes-128-cbc", "-K", hexKey, "-iv", ToHex(iv), "-nopad"}, padded),
            cipher);
  // The tool's own PKCS#7 handling agrees with ours.
  EXPECT_EQ(OpenSSLEnc({"-d", "-aes-128-cbc", "-K", hexKey, "-iv", ToHex(iv)}, cipher), plain);

  // And the other way: the tool enciphers, our stream form deciphers.
  const Bytes toolIV = FromHex("000102030405060708090a0b0c0d0e62");
  // The stream form expects the IV first and the cipher text right behind it, with no length or
  // marker between them.
  Bytes framed = toolIV;
  const Bytes toolCipher =
      OpenSSLEnc({"-aes-128-cbc", "-K", hexKey, "-iv", ToHex(toolIV)}, plain);
  framed.insert(framed.end(), toolCipher.begin(), toolCipher.end());
  TNXMemoryStream in = StreamOf(framed);
  EXPECT_EQ(cbc->Decrypt(&in), 48);
  EXPECT_EQ(in.Bytes(), padded);
}

// ---- RC4-style adapters ----------------------------------------------------------------

TEST(CryptoAdapters, RC4KnownKeyStreams) {
  // Worked by hand from the key schedule (last key byte first, S visited only over the
  // key's length) and the generator (first byte with x = 0).
  struct Case {
    uint8_t type;
    Bytes key;
    const char* zerosEnciphered;
  };
  // With an empty key the table stays 0, 1, 2 and so on. At x = 0 the sum is 0 and S[0] gives 0;
  // at x = 1, y is 1 and S[2] gives 2; at x = 2, y is 3 and S[5] gives 5: 000205. Standard RC4
  // raises x before the first byte, so its published key streams do not fit here.
  const Case cases[] = {
      {11, {0x01}, "010304"},
      {11, {}, "000205"},
      {12, {}, "000205"},  // an empty key is not digested
  };
  for (const Case& c : cases) {
    auto a = Adapter(c.type, c.key);
    // Enciphering is an XOR with the key stream, so zero bytes come out as the key stream itself.
    Bytes data(3, 0);
    EXPECT_EQ(a->Encrypt(data.data(), 3), 0);
    EXPECT_EQ(ToHex(data), c.zerosEnciphered) << int(c.type) << " key " << ToHex(c.key);
  }

  auto md5 = Adapter(12, Text("abc"));
  // KeyDigested holds the MD5 of the raw key bytes, while Key keeps them as they were given,
  // without filler.
  EXPECT_EQ(ToHex(md5->KeyDigested.Bytes()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5->Key.Bytes(), Text("abc"));
  auto rc4 = Adapter(11, Text("a 25 byte key, not padded"));
  EXPECT_EQ(rc4->Key.Bytes(), Text("a 25 byte key, not padded"));
  // Plain RC4 does no digesting: both fields hold the same 25 bytes, neither filled up to the 32
  // that KeySize would suggest.
  EXPECT_EQ(rc4->KeyDigested.Bytes(), rc4->Key.Bytes());
}

TEST(CryptoAdapters, RC4CallsAreIndependentAndSymmetric) {
  for (uint8_t type : {11, 12}) {
    const Bytes key = Text("reporting key");
    auto a = Adapter(type, key);
    const Bytes plain = Sequence(600);  // longer than the state table
    Bytes first = plain, second = plain;
    a->Encrypt(first.data(), 600);
    a->Encrypt(second.data(), 600);
    // The second call starts the key stream from its beginning again, so messages can be
    // deciphered singly and in any order. Keeping the state between calls would break that.
    EXPECT_EQ(first, second) << int(type);
    EXPECT_NE(first, plain);
    auto b = Adapter(type, key);
    TNXMemoryStream s = StreamOf(first);
    EXPECT_EQ(b->Decrypt(&s), 0);
    EXPECT_EQ(s.Bytes(), plain) << int(type);
  }
  // The digest changes the key stream.
  Bytes x(16, 0), y(16, 0);
  // Zero bytes again, so x and y are the two key streams themselves: the raw key against its MD5.
  Adapter(11, Text("same"))->Encrypt(x.data(), 16);
  Adapter(12, Text("same"))->Encrypt(y.data(), 16);
  EXPECT_NE(x, y);

  // A key longer than the state table still works in both directions.
  const Bytes longKey = Sequence(300, 5);
  Bytes data = Sequence(40);
  Adapter(11, longKey)->Encrypt(data.data(), 40);
  Adapter(11, longKey)->Decrypt(data.data(), 40);
  EXPECT_EQ(data, Sequence(40));
}

// ---- The maker's scrambler -------------------------------------------------------------

TEST(CryptoAdapters, ScramblerRotatesByPosition) {
  // The key is filled to 32 bytes and then digested into 32 other bytes, and it is the digest that
  // is applied to the data.
  auto a = Adapter(13, Text("scrambler"));
  Bytes expectedKey = Text("scrambler");
  expectedKey.resize(32, 0xEE);
  EXPECT_EQ(a->Key.Bytes(), expectedKey);
  ASSERT_EQ(a->KeyDigested.Size(), 32);
  EXPECT_NE(a->KeyDigested.Bytes(), a->Key.Bytes());

  // Zero bytes show the rotation of each position applied to the digest byte.
  const Bytes& digest = a->KeyDigested.Bytes();
  // The rotation goes 1 to 5 and starts over, so position 5 turns by 1 again. A digest byte 0x81
  // at position 0 would become 0x03.
  const unsigned rotation[7] = {1, 2, 3, 4, 5, 1, 2};
  Bytes data(7, 0);
  EXPECT_EQ(a->Encrypt(data.data(), 7), 7);
  for (int i = 0; i < 7; ++i) {
    const uint8_t d = digest[i];
    // The shift is done in int, so the bits pushed above the lowest eight have to be cut off by
    // the cast before comparing.
    EXPECT_EQ(data[i], static_cast<uint8_t>((d << rotation[i]) | (d >> (8 - rotation[i])))) << i;
  }
  EXPECT_EQ(a->Decrypt(data.data(), 7), 7);
  EXPECT_EQ(data, Bytes(7, 0));

  // No padding in the stream forms; keys beyond 32 bytes are cut.
  const Bytes plain = Sequence(70);
  TNXMemoryStream s = StreamOf(plain);
  // The factory table shows type 13 as padded, yet its stream forms keep the length: 70 bytes stay
  // 70. That is also more than two lengths of the 32-byte digest.
  EXPECT_EQ(a->Encrypt(&s), 70);
  EXPECT_EQ(s.Size(), 70);
  auto b = Adapter(13, Text("scrambler"));
  EXPECT_EQ(b->Decrypt(&s), 70);
  EXPECT_EQ(s.Bytes(), plain);

  const Bytes long40 = Sequence(40, 9);
  auto c = Adapter(13, long40);
  auto d = Adapter(13, Bytes(long40.begin(), long40.begin() + 32));
  // Equal digests show that the key is cut to 32 bytes before it is digested; digesting the full
  // 40 would give another result.
  EXPECT_EQ(c->KeyDigested.Bytes(), d->KeyDigested.Bytes());
}

}  // namespace crypto_adapters_test
}  // namespace netmsg
