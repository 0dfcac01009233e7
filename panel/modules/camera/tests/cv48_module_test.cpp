// The newer camera module without a camera: the factory, the key preparation and the body
// cipher (against OpenSSL used directly), the UPnP status codes, the receiver account number
// of the configuration document, and the upgrade status texts turned into states and
// progress on the main thread.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "panel/module_factory.h"
#include "panel/modules/camera/body_cipher.h"
#include "panel/modules/camera/cv48_module.h"
#include "panel/modules/camera/tests/camera_test_support.h"
#include "panel/modules/module_main_thread.h"
#include "platform/main_loop.h"

#include <nlohmann/json.hpp>

namespace cv48_module_test {

using namespace panel;
using camera_test::TempDir;
using camera_test::UseDefaults;
using S = TModule_Status;

// Limit in milliseconds for the RunUntil waits below. Those waits end on a condition, so the
// number matters only when the condition does not come.
constexpr uint32_t kGuardMs = 60000;

// AES-CBC with the key as given (16 or 32 bytes), without padding: the test's own cipher.
std::string RawCbc(bool encrypt, const std::string& key, const std::string& vector, const std::string& input) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // A 16-byte key selects AES-128, and any other length AES-256. OpenSSL takes no length for the
  // key and reads 32 bytes in the second case, so callers must pass a key that is already
  // prepared.
  EVP_CipherInit_ex(ctx, key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), nullptr,
                    reinterpret_cast<const unsigned char*>(key.data()),
                    reinterpret_cast<const unsigned char*>(vector.data()), encrypt ? 1 : 0);
  // With padding off, deciphering leaves the padding bytes in the output where a test can compare
  // them, and enciphering lets a test supply padding that is wrong. The price is that the input
  // must be whole 16-byte blocks.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // One block more than the input, because EVP_CipherUpdate may write up to a block beyond the
  // input length. The string is cut to the bytes really written at the end.
  std::string out(input.size() + 16, '\0');
  int n = 0;
  int last = 0;
  EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                   reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size()));
  EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<size_t>(n + last));
  return out;
}

// The defaults are set again in TearDown so that changes made by a test do not reach the next one.
// The directory is a member, so it still exists while TearDown uses its path.
class CameraCV48 : public ::testing::Test {
 protected:
  void SetUp() override { UseDefaults(dir.path()); }
  void TearDown() override { UseDefaults(dir.path()); }
  TempDir dir;
};

TEST_F(CameraCV48, TheFactoryMakesACV48ForFamilyE1) {
  TModulePtr made = CreateModule("00E1", nullptr, nullptr, 0, 0, 173, nullptr, 0, 0);
  // The factory's pointer keeps ownership and this one only borrows. The ASSERT after it ends the
  // test on a wrong type, before anything is read through a null pointer.
  auto* camera = dynamic_cast<TCV48Module*>(made.get());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->ModuleType(), "CV48");
  EXPECT_EQ(camera->Version(), 1);
  EXPECT_EQ(camera->Revision(), 0);
  EXPECT_TRUE(camera->EncryptionKey().empty());
  // A new module starts at -1, which differs from the 0 that a status reading can give, so "not
  // asked yet" can be told apart.
  EXPECT_EQ(camera->HVNETStatus(), -1);
  EXPECT_EQ(camera->ZoneAssigned(), 0);
}

// The fill byte is the number of missing bytes: "abc" lacks 13 of 16 and gets thirteen 0x0D, and
// twenty bytes lack 12 of 32 and get twelve 0x0C. Unlike PKCS#7, a key of exactly 16 or 32 bytes
// gets no extra block, while the empty key becomes sixteen 0x10.
TEST(CameraCV48Cipher, KeysArePaddedToSixteenOrThirtyTwoBytesWithTheirCount) {
  struct Case {
    std::string key;
    std::string prepared;
  };
  const std::string sixteen = "0123456789abcdef";
  const std::string twenty = "0123456789abcdefghij";
  const std::string thirtyTwo = sixteen + sixteen;
  const std::vector<Case> cases = {
      {"", std::string(16, '\x10')},
      {"abc", "abc" + std::string(13, '\x0D')},
      {sixteen, sixteen},
      {twenty, twenty + std::string(12, '\x0C')},
      {thirtyTwo, thirtyTwo},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareCameraKey(c.key), c.prepared) << c.key.size();
  // 33 bytes is one more than the longest key. It is refused, not cut, both here and when the key
  // arrives through StreamCrypt.
  EXPECT_THROW(PrepareCameraKey(thirtyTwo + "x"), ECameraCipherError);
  std::string body = "{}";
  EXPECT_THROW(StreamCrypt(true, thirtyTwo + "x", body), ECameraCipherError);
}

TEST(CameraCV48Cipher, ABodyIsARandomVectorAndItsBlocksAndDeciphersWithThePreparedKey) {
  std::string body = "{}";
  ASSERT_EQ(StreamCrypt(true, "abc", body), 0);
  // Sixteen bytes of vector, then one block holding the two bytes of text and fourteen of padding.
  ASSERT_EQ(body.size(), 32u);
  const std::string key = "abc" + std::string(13, '\x0D');
  // {} with PKCS#7: fourteen bytes of 14.
  EXPECT_EQ(RawCbc(false, key, body.substr(0, 16), body.substr(16)), "{}" + std::string(14, '\x0E'));
  // StreamCrypt works in place: deciphering removes both the vector in front and the padding
  // behind, leaving the text alone.
  ASSERT_EQ(StreamCrypt(false, "abc", body), 0);
  EXPECT_EQ(body, "{}");

  // Vectors use every byte value: 1,024 bytes all below 99 would be a pattern.
  bool above98 = false;
  std::string first;
  // 64 rounds of 16 vector bytes make the 1,024 samples. With uniform bytes, the chance that none
  // exceeds 98 is (99/256)^1024, so this check does not fail by bad luck.
  for (int i = 0; i < 64; ++i) {
    std::string text = "{}";
    StreamCrypt(true, "abc", text);
    if (i == 0) first = text.substr(0, 16);
    for (int b = 0; b < 16; ++b) above98 = above98 || static_cast<unsigned char>(text[b]) > 98;
  }
  EXPECT_TRUE(above98);

  std::string empty;
  // An empty body is reported by a return code and not by an exception, and no vector is written
  // into it.
  EXPECT_EQ(StreamCrypt(true, "abc", empty), static_cast<int32_t>(0x80004005u));
  EXPECT_TRUE(empty.empty());
}

TEST(CameraCV48Cipher, BodiesThatAreNoVectorAndWholeBlocksOrHaveBadPaddingAreRefused) {
  const std::string key = "abc";
  const std::string prepared = PrepareCameraKey(key);
  // The vector is fixed so that the bad body is the same in each run. Its plain text is 2 + 30
  // bytes, two whole blocks, and the last byte is 0, which PKCS#7 never uses as a count (1 to 16).
  const std::string vector(16, '\x01');
  // Sixteen zero bytes as the last block's padding.
  const std::string badPadding = vector + RawCbc(true, prepared, vector, std::string("{}") + std::string(30, '\0'));
  // After the 16-byte vector, the lengths leave nothing at all (10 and 16), 15 bytes (31) and one
  // and a half blocks (40). The last body has a correct length of 48, so it is its padding that
  // must be detected.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"ten bytes", std::string(10, 'x')},
      {"a vector only", std::string(16, 'x')},
      {"thirty-one bytes", std::string(31, 'x')},
      {"not whole blocks", std::string(40, 'x')},
      {"bad padding", badPadding},
  };
  for (const auto& [what, data] : cases) {
    std::string body = data;
    EXPECT_THROW(StreamCrypt(false, key, body), ECameraCipherError) << what;
  }
}

TEST(CameraCV48Cipher, SessionKeysAreStandardBase64) {
  // The length is given because the expected bytes begin with a zero, where a plain C string would
  // end.
  EXPECT_EQ(DecodeBase64("AAECAw=="), std::string("\x00\x01\x02\x03", 4));
  EXPECT_EQ(DecodeBase64("Zm9vYmFy"), "foobar");
  EXPECT_THROW(DecodeBase64("Zm9v!!"), ECameraCipherError);
}

TEST(CameraCV48Config, UPnPStatusCodesAndTheirTexts) {
  const std::vector<std::pair<int32_t, std::string>> codes = {
      {1, "UPNP PORT FORWARDING IS TURNED OFF"}, {2, "UPNP PORT FORWARDING IS TURNED ON"},
      {3, "UPNP PORT FORWARDING HAS FAILED"},    {4, "UPNP PORT FORWARDING IS IN PROGRESS"},
      {5, "UPNP PORT FORWARDING IS DISABLED"},
  };
  // Both directions are checked from one table, since the module turns codes into texts when it
  // reads the document and back into codes when it writes it.
  for (const auto& [code, text] : codes) {
    EXPECT_EQ(UPnPStatusText(code), text);
    EXPECT_EQ(UPnPStatusCode(text), code);
  }
  // Texts are matched without regard to case or surrounding blanks. Unknown text gives 0, and the
  // codes on either side of 1 to 5 give an empty text.
  EXPECT_EQ(UPnPStatusCode("  upnp port forwarding is turned on\t"), 2);
  EXPECT_EQ(UPnPStatusCode("something else"), 0);
  EXPECT_EQ(UPnPStatusText(0), "");
  EXPECT_EQ(UPnPStatusText(6), "");
}

TEST_F(CameraCV48, TheReceiverAccountNumberReadsAsFourHexadecimalDigitsAtLeast) {
  auto camera = CreatePanelModule<TCV48Module>();
  // The number is written in hexadecimal and filled with zeros to four digits: 43981 is ABCD and
  // 10 is 000A. Longer values are not cut, so 1193046 stays 123456.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"Hvnet":{"Receiver":{"AccountNo":43981}}})", "ABCD"},
      {R"({"Hvnet":{"Receiver":{"AccountNo":10}}})", "000A"},
      {R"({"Hvnet":{"Receiver":{"AccountNo":1193046}}})", "123456"},
      {R"({"Hvnet":{"Receiver":{}}})", "0000"},
      {R"({"Cms":{"Name":"x"}})", "0000"},
  };
  for (const auto& [document, account] : cases) {
    // A value that no case expects is set first, so "0000" proves that a document without the
    // number resets the field and does not leave the old one.
    camera->SetReceiverAccountNo("FFFF");
    const nlohmann::json config = nlohmann::json::parse(document);
    ASSERT_EQ(camera->ParseServerParams(&config), 0);
    EXPECT_EQ(camera->ReceiverAccountNo(), account) << document;
  }
  // Pins the boundary: 4 and -4 do not count as communication errors, 5 does.
  EXPECT_FALSE(camera->IsCommunicationError(4));
  EXPECT_FALSE(camera->IsCommunicationError(-4));
  EXPECT_TRUE(camera->IsCommunicationError(5));
}

TEST_F(CameraCV48, AWriteBeforeAnyReadSendsTheEmptyObject) {
  auto camera = CreatePanelModule<TCV48Module>();
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  // The call reports that there is no document yet but leaves the request a valid empty object,
  // and ServerParamsToText still produces "{}" from that state.
  EXPECT_EQ(camera->AddServerParams(&request), static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(request.dump(), "{}");
  camera->ServerParamsToText();
  EXPECT_EQ(camera->ServerParams0(), "{}");
}

// The status texts of the upgrade channel, delivered on the test's thread as main thread.
class UpgradeTexts : public CameraCV48 {
 protected:
  UpgradeTexts() : mainThread_(loop_), registration_(mainThread_) {}

  void SetUp() override {
    CameraCV48::SetUp();
    camera = CreatePanelModule<TCV48Module>();
    // A status worker without an address fails its login at once but takes the window and
    // the progress handler first.
    bool failed = false;
    // A return of 0 means just that the worker was started. The failed login comes later through
    // the error handler, once the main loop runs.
    ASSERT_EQ(camera->GetUpgradeStatus(
                  window, nullptr, [&](TCV47Module*, int32_t, const std::string&) { failed = true; },
                  [this](TCV48Module*, S status, uint32_t progress) { events.emplace_back(status, progress); }, false),
              0);
    // Both conditions are needed: the handler writes to a local variable of this function, so it
    // must have run before SetUp returns, and no server thread may be left over to disturb the
    // tests.
    ASSERT_TRUE(mainThread_.RunUntil([&] { return failed && camera->ServerThreadCount() == 0; }, kGuardMs));
  }
  void TearDown() override {
    // The module goes first, while the loop, its registration and the window it was given still
    // exist.
    camera.reset();
    CameraCV48::TearDown();
  }

  // The order of these members matters: the main thread is built on the loop and the registration
  // on the main thread, and destruction runs the other way round.
  platform::MainLoop loop_;
  TLoopModuleMainThread mainThread_;
  TModuleMainThreadRegistration registration_;
  TLivenessToken window;
  std::unique_ptr<TCV48Module> camera;
  std::vector<std::pair<S, uint32_t>> events;
};

TEST_F(UpgradeTexts, StatusTextsBecomeStatesAndProgress) {
  struct Case {
    std::string text;
    std::vector<std::pair<S, uint32_t>> events;
  };
  // Words are found anywhere in the text and in any case. A plain "Upgrading" gives way to a more
  // exact step, as in "Upgrading rootfs Downloading", while two exact steps give two events.
  // Success or ERR silences the other words, and a text with "Upgrade status?" gives no event
  // although it contains "Starting".
  const std::vector<Case> cases = {
      {"Starting upgrade", {{S::msModuleUpgradeStarting, 10}}},
      {"downloading image", {{S::msModuleUpgradeDownloading, 25}}},
      {"Checking", {{S::msModuleUpgradeChecking, 40}}},
      {"Decrypting", {{S::msModuleUpgradeDecrypting, 55}}},
      {"Decompressing", {{S::msModuleUpgradeDecompressing, 70}}},
      {"Upgrading kernel", {{S::msModuleUpgradeUpgrading, 85}}},
      {"Erasing flash", {{S::msModuleUpgradeUpgrading, 85}}},
      {"Upgrading rootfs Downloading", {{S::msModuleUpgradeDownloading, 25}}},
      {"Starting, Downloading", {{S::msModuleUpgradeStarting, 10}, {S::msModuleUpgradeDownloading, 25}}},
      {"Upgrading rootfs Successful", {{S::msModuleUpgradeSuccessfull, 100}}},
      {"Starting ... Success", {{S::msModuleUpgradeSuccessfull, 100}}},
      {"ERR: Downloading failed", {{S::msModuleUpgradeError, 0}}},
      {"Upgrade status? Starting", {}},
      {"nothing known", {}},
  };
  for (const Case& c : cases) {
    events.clear();
    // Called on the main thread itself, so the events are complete when it returns and the loop
    // need not run.
    camera->OnUpgradeSocketTextData(c.text);
    EXPECT_EQ(events, c.events) << c.text;
  }
  // Two more texts follow the ERR one, so this shows that the error message is kept while the
  // status message is replaced by each text, even an unknown one.
  EXPECT_EQ(camera->UpgradeErrorMsg(), "ERR: Downloading failed");
  EXPECT_EQ(camera->UpgradeStatusMsg(), "nothing known");
}

TEST_F(UpgradeTexts, ProgressStopsWithTheWindowButIsStillKept) {
  camera->OnUpgradeSocketTextData("Starting");
  ASSERT_EQ(events.size(), 1u);
  window = TLivenessToken();  // the window closed (a new token is another window)
  camera->OnUpgradeSocketTextData("Decrypting");
  EXPECT_EQ(events.size(), 1u);
  // The stored progress moves on to 55 although the handler was last called at 10.
  EXPECT_EQ(camera->UpgradeStatusProgress(), 55);
}

TEST_F(UpgradeTexts, AThirdStatusWorkerIsRefusedWhileTwoHaveNotReported) {
  // Workers report on the main thread, which does not run here.
  EXPECT_EQ(camera->GetUpgradeStatus(window, nullptr, nullptr, nullptr, false), 0);
  // The second worker is still accepted because the first cannot be counted off until the loop
  // runs. The third is refused by its return code and starts nothing.
  EXPECT_EQ(camera->GetUpgradeStatus(window, nullptr, nullptr, nullptr, false), 0);
  EXPECT_EQ(camera->GetUpgradeStatus(window, nullptr, nullptr, nullptr, false), static_cast<int32_t>(0x80004005u));
  // Running the loop lets both workers report and brings the count back to 0 before the module is
  // destroyed.
  ASSERT_TRUE(mainThread_.RunUntil([&] { return camera->PendingUpgradeStatusWorkers() == 0; }, kGuardMs));
}

TEST_F(UpgradeTexts, TheTimerDoesNothingOutsideAnUpgrade) {
  // Success and error both end an upgrade, so a tick after either one must not start a status
  // worker.
  camera->OnUpgradeSocketTextData("Upgrading rootfs Successful");
  camera->OnUpgradeTimer();
  EXPECT_EQ(camera->PendingUpgradeStatusWorkers(), 0);
  camera->OnUpgradeSocketTextData("ERR: no file");
  camera->OnUpgradeTimer();
  EXPECT_EQ(camera->PendingUpgradeStatusWorkers(), 0);
}

}  // namespace cv48_module_test
