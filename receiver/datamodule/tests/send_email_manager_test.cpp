// Sending runs of the e-mail manager against the simulated SMTP server on 127.0.0.1:
// STARTTLS, AUTH and the message's bytes, failures that stop a run, the servers no password
// may reach, unsafe addresses, cancel and the manager freed during a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/video_client/client_settings.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/send_email_manager.h"
#include "receiver/records/receiver_settings.h"
#include "tools/peers/smtp_server_sim.h"
#include "tools/peers/video_device_sim.h"

namespace send_email_manager_test {

using namespace std::chrono_literals;
using receiver::TEmailMessage;
using receiver::TSendEmailManager;

// Decodes RFC 2047 "Q" encoded words (UTF-8), folded or not; other text is kept.
std::string DecodeWords(std::string text) {
  // Unfolding removes just the CR and LF and keeps the space after them, so folded words end up
  // separated by one space, which the loop below drops when it stands between two encoded words.
  for (size_t fold; (fold = text.find("\r\n ")) != std::string::npos;) text.erase(fold, 2);
  std::string out;
  size_t i = 0;
  bool lastWasWord = false;
  while (i < text.size()) {
    const size_t start = text.find("=?UTF-8?Q?", i);
    // The prefix is 10 characters long and the search for the end starts behind it. Starting
    // earlier would be wrong for a word such as =?UTF-8?Q?=C3=A9?=, where the prefix's last
    // question mark and the first equals sign already look like the end mark.
    const size_t end = start == std::string::npos ? start : text.find("?=", start + 10);
    // Without a complete word ahead, the rest is copied as it stands and the loop ends.
    if (start == std::string::npos || end == std::string::npos) {
      out += text.substr(i);
      break;
    }
    const std::string between = text.substr(i, start - i);
    // RFC 2047 says that blanks between two neighbouring encoded words are not part of the text:
    // "A" and "B" in two words read "AB". Blanks next to plain text are kept.
    if (!(lastWasWord && between.find_first_not_of(' ') == std::string::npos)) out += between;
    for (size_t k = start + 10; k < end; ++k) {
      if (text[k] == '_') {
        // In the Q encoding an underscore stands for a space.
        out += ' ';
      } else if (text[k] == '=' && k + 2 < end + 1) {
        // Two hex digits give one byte: "=C3" becomes 0xC3. Bytes are appended singly, so a UTF-8
        // character comes together again from several escapes. The step of 2 here and the loop's
        // own step pass all three characters.
        out += static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16));
        k += 2;
      } else {
        out += text[k];
      }
    }
    i = end + 2;
    lastWasWord = true;
  }
  return out;
}

// The value of a header field of a message (unfolded), empty when absent.
std::string Header(const std::string& message, const std::string& name) {
  // The body is cut off so that a line in it that looks like a header field cannot be found. The 2
  // added keeps the CRLF that ends the last field.
  const std::string head = message.substr(0, message.find("\r\n\r\n") + 2);
  // The leading CRLF ties the name to the start of a line, so "To" does not match inside
  // "Reply-To". The CRLF put before the head in the next step lets the first field match in the
  // same way.
  const std::string key = "\r\n" + name + ": ";
  const std::string withStart = "\r\n" + head;
  const size_t at = withStart.find(key);
  if (at == std::string::npos) return {};
  size_t end = at + key.size();
  while (true) {
    end = withStart.find("\r\n", end);
    // A line that begins with a space continues the field, so the search goes on behind it. The
    // value returned still contains the CRLF of each fold; DecodeWords takes those out.
    if (end == std::string::npos || end + 2 >= withStart.size() || withStart[end + 2] != ' ') break;
    end += 2;
  }
  return withStart.substr(at + key.size(), end - at - key.size());
}

std::string Body(const std::string& message) { return message.substr(message.find("\r\n\r\n") + 4); }

// Both directions are checked: an LF needs a CR before it and a CR needs an LF after it. So a lone
// CR at the very end fails too, while an empty text passes.
bool EveryLineEndIsCrLf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

// This system's OpenSSL defaults already refuse anything older than TLS 1.2. The tests lower
// them (before OpenSSL reads its configuration) so that only the client's own settings can
// refuse a TLS 1.1 server.
std::string loweredDefaultsFile;
// The initializer runs for its effects, before main and so before a test can start. It must stay
// below loweredDefaultsFile: the string is then constructed first and, since exit work runs in
// reverse order, still exists when the atexit handler removes the file.
[[maybe_unused]] const bool kLoweredSystemDefaults = [] {
  loweredDefaultsFile =
      (std::filesystem::temp_directory_path() / ("hrvs_email_openssl_" + std::to_string(::getpid()) + ".cnf")).string();
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the environment variable points OpenSSL to it. Security level 0 goes with the lowered
  // MinProtocol because higher levels can refuse old protocols by themselves.
  std::ofstream(loweredDefaultsFile) << "openssl_conf = openssl_init\n[openssl_init]\nssl_conf = ssl_sect\n"
                                        "[ssl_sect]\nsystem_default = system_default_sect\n"
                                        "[system_default_sect]\nMinProtocol = TLSv1\n"
                                        "CipherString = DEFAULT:@SECLEVEL=0\n";
  setenv("OPENSSL_CONF", loweredDefaultsFile.c_str(), 1);
  std::atexit([] { std::filesystem::remove(loweredDefaultsFile); });
  return true;
}();

// Linux lists one directory per thread of the process here, so the number of entries is the number
// of threads.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Runs a manager against the simulated server and records window calls and outcomes in seen_, in
// order, so that a test can compare the whole sequence. The manager is given settings_ and main_,
// which are declared before it and therefore outlive it. The members are public because the
// failure cases change them through a reference to this class from lambdas, which protected access
// would not allow.
class SendEmailManager : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("hrvs_email_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same id is cleared first.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::string error;
    ASSERT_TRUE(peers::MakeTestCertificate(root_.string(), "server", &certificate_, &key_, &error)) << error;
    ASSERT_TRUE(peers::MakeTestCertificate(root_.string(), "other", &otherCertificate_, nullptr, &error)) << error;
    // The server's own certificate is named as the authority, so the simulated server passes
    // verification. The "other" certificate made above is for the case in which it must not pass.
    receiver::SetOQ50PTlsSettings({true, certificate_});

    settings_.IniFileName = (root_ / receiver::kSettingsFileName).string();
    settings_.SMTPEnabled = true;
    settings_.SMTPJHost = "127.0.0.1";
    settings_.SMTPUserName = "user";
    ASSERT_TRUE(settings_.SetSMTPPassword("secret"));
    settings_.SMTPUseSSL = true;
    settings_.SMTPEmailAddress = "receiver@example.com";
    settings_.SiteName = "Main Desk";
  }
  void TearDown() override {
    // The manager goes first: freeing it joins a run that may still be using the server, the
    // settings and the certificate files.
    manager_.reset();
    server_.reset();
    // These settings live outside the fixture, so they are put back for the next test.
    receiver::SetOQ50PTlsSettings({});
    std::filesystem::remove_all(root_);
  }

  // Call this before Send, since it stores the port the simulator got. A second call replaces the
  // server. A failed ASSERT here leaves just this helper, not the test that called it.
  void StartServer(peers::SmtpServerOptions options) {
    options.certificate_file = certificate_;
    options.key_file = key_;
    server_ = std::make_unique<peers::SmtpServerSim>(std::move(options));
    ASSERT_TRUE(server_->Listening()) << server_->Error();
    settings_.SMTPPort = server_->Port();
  }

  // A manager whose window and outcomes are written to seen_.
  void MakeManager() {
    receiver::TSendEmailWindow window;
    window.Show = [this](std::function<void()> onCancel) {
      seen_.push_back("show");
      // The cancel handler is kept so that a test can call it as a user's click in the window
      // would.
      cancel_ = std::move(onCancel);
    };
    window.Close = [this] { seen_.push_back("close"); };
    manager_ = std::make_unique<TSendEmailManager>(main_, &settings_, window);
  }

  // Makes a handler that records the outcome with the subject of the message it was told about,
  // for example "success:Third".
  receiver::TEmailNotify Note(const std::string& what) {
    return [this, what](const TEmailMessage* msg) { seen_.push_back(what + ":" + (msg ? msg->Subject : "none")); };
  }
  void Send() { manager_->SendEmail(Note("success"), Note("fail"), Note("cancel")); }

  bool RunUntil(const std::function<bool()>& done, uint32_t ms = 20000) { return main_.ProcessUntil(done, ms); }
  bool RunUntilOutcome() {
    // Three entries are show, close and one outcome. A run that tells no outcome records fewer, so
    // its test has to wait for RunCount alone. The run count is checked as well, so that no run is
    // left over when the test goes on.
    return RunUntil([&] { return seen_.size() >= 3 && manager_->RunCount() == 0; });
  }
  // Runs the main thread for a while: what else would still arrive.
  void RunFor(uint32_t ms) { main_.ProcessUntil([] { return false; }, ms); }

  std::filesystem::path root_;
  std::string certificate_, key_, otherCertificate_;
  receiver::THVXReceiverSettings settings_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  std::unique_ptr<peers::SmtpServerSim> server_;
  std::unique_ptr<TSendEmailManager> manager_;
  std::vector<std::string> seen_;
  std::function<void()> cancel_;
};

TEST_F(SendEmailManager, ThreeQueuedMessagesGoOutOverStartTlsWithTheirHeadersAndLines) {
  StartServer({});
  MakeManager();
  // Encoded, this subject is longer than the 75 characters RFC 2047 allows for one encoded word,
  // so it has to be split; DecodeWords must then give back the exact text.
  const std::string utf8Subject = "Opérateur bloqué \xE2\x9C\x93 " + std::string(40, 'x') + " ünd mehr Ä";
  // The body mixes a lone CR, a lone LF and a CRLF, which must all arrive as CRLF, and has a line
  // starting with a dot. The blanks around the address must be gone on arrival.
  manager_->AddEmail("Operator has been blocked", "Operator [bob] is blocked.\rPlease release.\n.hidden dot line\r\nend",
                     "  admin@example.com ");
  manager_->AddEmail(utf8Subject, "Zweite Nachricht: grüße", "bob@example.com");
  manager_->AddEmail("Third", ".", "carol@example.com");
  EXPECT_EQ(manager_->QueuedCount(), 3u);
  Send();
  EXPECT_EQ(manager_->QueuedCount(), 0u) << "the queue is handed over";
  ASSERT_TRUE(RunUntilOutcome());
  // A run tells one outcome, not one per message, and passes the last message with it.
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "success:Third"}));

  const std::vector<peers::SmtpMessage> messages = server_->Messages();
  ASSERT_EQ(messages.size(), 3u);
  const std::vector<std::string> recipients = {"<admin@example.com>", "<bob@example.com>", "<carol@example.com>"};
  const std::vector<std::string> subjects = {"Operator has been blocked", utf8Subject, "Third"};
  for (size_t i = 0; i < messages.size(); ++i) {
    const peers::SmtpMessage& m = messages[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(m.tls);
    EXPECT_TRUE(m.tls_version == "TLSv1.2" || m.tls_version == "TLSv1.3") << m.tls_version;
    EXPECT_TRUE(m.authenticated);
    EXPECT_EQ(m.mail_from, "<receiver@example.com>");
    EXPECT_EQ(m.rcpt, std::vector<std::string>{recipients[i]});
    EXPECT_TRUE(EveryLineEndIsCrLf(m.raw));
    EXPECT_EQ(Header(m.content, "From"), "\"HRVS-7 [Main Desk]\" <receiver@example.com>");
    EXPECT_EQ(Header(m.content, "Sender"), "\"HRVS-7 [Main Desk]\" <receiver@example.com>");
    EXPECT_EQ(Header(m.content, "To"), recipients[i]);
    EXPECT_EQ(DecodeWords(Header(m.content, "Subject")), subjects[i]);
    EXPECT_FALSE(Header(m.content, "Date").empty());
    EXPECT_NE(Header(m.content, "Message-ID").find("@example.com>"), std::string::npos);
    EXPECT_EQ(Header(m.content, "Content-Type"), "text/plain; charset=UTF-8");
    // The header on the wire must be plain ASCII. Without the cast, a signed char would make bytes
    // from 0x80 up negative and the check would pass for them.
    for (const char c : Header(m.content, "Subject")) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(Body(m.content).find("\r\n\r\nThis is an Automated Email sent by an HRVS7 Software.\r\nIf you received"),
              std::string::npos);
  }
  // The 68 bytes are the four lines with their CRLFs: 28 + 17 + 18 + 5.
  EXPECT_EQ(Body(messages[0].content).substr(0, 68),
            "Operator [bob] is blocked.\r\nPlease release.\r\n.hidden dot line\r\nend\r\n");
  EXPECT_NE(messages[0].raw.find("\r\n..hidden dot line\r\n"), std::string::npos) << "dot-stuffed on the way";
  // The count is in bytes: ü and ß take two each in UTF-8, which gives 25 bytes and the CRLF.
  EXPECT_EQ(Body(messages[1].content).substr(0, 27), "Zweite Nachricht: grüße\r\n");
  // A line with a single dot ends DATA in SMTP, so this body arrives whole only if its dot was
  // doubled on the way.
  EXPECT_EQ(Body(messages[2].content).substr(0, 3), ".\r\n");
  EXPECT_NE(Header(messages[0].content, "Message-ID"), Header(messages[1].content, "Message-ID"));

  // One connection, TLS before AUTH.
  const std::vector<peers::SmtpConnection> connections = server_->Connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_FALSE(connections[0].auth_in_clear);
}

TEST_F(SendEmailManager, TheSecondOfThreeRefusedStopsTheRun) {
  peers::SmtpServerOptions options;
  options.reject_message = 2;
  StartServer(options);
  MakeManager();
  for (const char* subject : {"first", "second", "third"}) manager_->AddEmail(subject, "text", "ops@example.com");
  Send();
  ASSERT_TRUE(RunUntilOutcome());
  // The outcome names the message that was refused, although the first one had been delivered.
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "fail:second"}));
  const std::vector<peers::SmtpMessage> messages = server_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(DecodeWords(Header(messages[0].content, "Subject")), "first");
  size_t mails = 0;
  // MAIL is counted over all connections, so a third attempt on a new connection would be noticed
  // too.
  for (const peers::SmtpConnection& c : server_->Connections())
    for (const std::string& verb : c.commands) mails += verb == "MAIL" ? 1 : 0;
  EXPECT_EQ(mails, 2u) << "the third message is dropped, not sent";
}

TEST_F(SendEmailManager, FailuresEndInOnFailAndNoPasswordMeetsAServerWithoutTls) {
  struct Case {
    const char* name;
    peers::SmtpServerOptions options;
    std::function<void(SendEmailManager&)> change;
    bool authMayBeSeen;  // the failure comes after TLS was on
  };
  auto options = [](auto change) {
    peers::SmtpServerOptions o;
    change(o);
    return o;
  };
  const std::vector<Case> cases = {
      {"a server limited to TLS 1.1", options([](auto& o) { o.tls11_only = true; }), nullptr, false},
      {"a certificate the configured authority did not sign", {},
       [](SendEmailManager& t) { receiver::SetOQ50PTlsSettings({true, t.otherCertificate_}); }, false},
      {"no STARTTLS, SSL off, a password set", options([](auto& o) { o.offer_starttls = false; }),
       [](SendEmailManager& t) { t.settings_.SMTPUseSSL = false; }, false},
      {"no STARTTLS, SSL off, only a user name set", options([](auto& o) { o.offer_starttls = false; }),
       [](SendEmailManager& t) {
         t.settings_.SMTPUseSSL = false;
         ASSERT_TRUE(t.settings_.SetSMTPPassword(""));
       },
       false},
      {"no STARTTLS, SSL on", options([](auto& o) { o.offer_starttls = false; }), nullptr, false},
      {"AUTH refused", options([](auto& o) { o.refuse_auth = true; }), nullptr, true},
      {"a wrong password", {}, [](SendEmailManager& t) { ASSERT_TRUE(t.settings_.SetSMTPPassword("wrong")); }, true},
      {"the connection dropped inside DATA", options([](auto& o) { o.drop_in_data = 1; }), nullptr, true},
      {"no server at the port", {}, [](SendEmailManager& t) { t.server_.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases change the password, the SSL switch and the authority, so each case starts
    // again from values that work.
    settings_.SMTPUseSSL = true;
    ASSERT_TRUE(settings_.SetSMTPPassword("secret"));
    receiver::SetOQ50PTlsSettings({true, certificate_});
    StartServer(c.options);
    // The change comes after StartServer because the last case frees the server when its port is
    // already in the settings; the run then connects to a port where nothing listens.
    if (c.change) c.change(*this);
    MakeManager();
    seen_.clear();
    manager_->AddEmail("notice", "text", "ops@example.com");
    manager_->AddEmail("not sent", "text", "ops@example.com");
    Send();
    ASSERT_TRUE(RunUntilOutcome());
    // The first message fails, and the second is dropped without an outcome of its own.
    EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "fail:notice"}));
    if (server_) {
      EXPECT_TRUE(server_->Messages().empty());
      if (!c.authMayBeSeen) {
        EXPECT_FALSE(server_->AuthSeen()) << "a password would have gone out";
      }
      for (const peers::SmtpConnection& conn : server_->Connections()) EXPECT_FALSE(conn.auth_in_clear);
    }
    // The manager is freed before the next round changes the settings and replaces the server.
    manager_.reset();
  }
}

TEST_F(SendEmailManager, UnsafeAddressesSendNothing) {
  StartServer({});
  // The address with a NUL is built with its length, 15 characters plus the NUL and the x, because
  // a plain literal would end at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // {recipient, sender}
      {"ops@example.com\r\nBcc: other@example.com", "receiver@example.com"},
      {"ops@example.com\nX: y", "receiver@example.com"},
      {"ops@exa mple.com", "receiver@example.com"},
      {"<ops@example.com>", "receiver@example.com"},
      {"ops@example.com>\r\nRCPT TO:<b@c.d", "receiver@example.com"},
      {"ops@a@example.com", "receiver@example.com"},
      {"ops.example.com", "receiver@example.com"},
      {std::string("ops@example.com\0x", 17), "receiver@example.com"},
      {"ops@example.com\t", "receiver@example.com\r\nBcc: x@y.z"},
      {"ops@example.com", "receiver@example.com>\r\nX: y"},
      {"ops@example.com", ""},
  };
  for (const auto& [recipient, sender] : cases) {
    SCOPED_TRACE(recipient + " from " + sender);
    settings_.SMTPEmailAddress = sender;
    MakeManager();
    seen_.clear();
    manager_->AddEmail("notice", "text", recipient);
    Send();
    ASSERT_TRUE(RunUntilOutcome());
    // A refused address is told like any other failure: the window shows and closes, then onFail
    // gets the message.
    EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "fail:notice"}));
    manager_.reset();
  }
  // A connection may have been made, but no envelope may have been started on it.
  for (const peers::SmtpConnection& c : server_->Connections()) {
    for (const std::string& verb : c.commands) EXPECT_NE(verb, "MAIL");
  }
  EXPECT_TRUE(server_->Messages().empty());
}

TEST_F(SendEmailManager, ACancelAgainstASilentServerReturnsAtOnceAndTellsOnlyTheCancel) {
  peers::SmtpServerOptions options;
  options.silent = true;
  StartServer(options);
  MakeManager();
  manager_->AddEmail("notice", "text", "ops@example.com");
  Send();
  // Waiting for the connection makes sure that the cancel meets a run that is already talking to
  // the server.
  ASSERT_TRUE(server_->WaitForConnections(1, 10s));
  ASSERT_TRUE(cancel_);
  const auto before = std::chrono::steady_clock::now();
  cancel_();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
  // The main loop has not run since the cancel, so the window's closing and the outcome must both
  // come from within the cancel_ call itself.
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "cancel:notice"}));
  // The run stops at once, long before its 10 s time-outs, and tells nothing more.
  EXPECT_TRUE(RunUntil([&] { return manager_->RunCount() == 0; }, 2000));
  EXPECT_TRUE(server_->WaitForClosed(1, 2s));
  // An outcome that the stopped run had still passed to the main thread would arrive during this
  // time.
  RunFor(200);
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close", "cancel:notice"}));
}

TEST_F(SendEmailManager, FreeingTheManagerDuringARunJoinsItAndTellsNothing) {
  peers::SmtpServerOptions options;
  options.silent = true;
  StartServer(options);
  MakeManager();
  // Counted with the server already running, so that its threads are in the base number and the
  // run adds exactly one.
  const size_t threads = ThreadCount();
  manager_->AddEmail("notice", "text", "ops@example.com");
  Send();
  ASSERT_TRUE(server_->WaitForConnections(1, 10s));
  EXPECT_EQ(ThreadCount(), threads + 1);
  const auto before = std::chrono::steady_clock::now();
  manager_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  // A joined thread may still be listed for a moment while the kernel finishes its exit.
  for (int i = 0; i < 100 && ThreadCount() != threads; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(ThreadCount(), threads) << "the run's thread is still there";
  EXPECT_TRUE(server_->WaitForClosed(1, 2s));
  RunFor(200);
  // Freeing the manager closes the window but calls none of the three handlers.
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close"}));
}

TEST_F(SendEmailManager, WithoutHandlersNoWindowAndARunWithoutWorkEndsAlone) {
  StartServer({});
  MakeManager();
  manager_->AddEmail("quiet", "text", "ops@example.com");
  manager_->SendEmail(nullptr, nullptr, nullptr);
  ASSERT_TRUE(server_->WaitForMessages(1, 20s));
  ASSERT_TRUE(RunUntil([&] { return manager_->RunCount() == 0; }));
  EXPECT_TRUE(seen_.empty()) << "no window without a success or failure handler";

  // Nothing queued: the window shows, no outcome is told, and the run ends by itself.
  const auto before = std::chrono::steady_clock::now();
  Send();
  // RunUntilOutcome would wait in vain here, since a run without messages records just two
  // entries.
  ASSERT_TRUE(RunUntil([&] { return manager_->RunCount() == 0; }));
  // An empty run does not end at once: it stays for at least 400 ms, and the window with it.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 400ms);
  EXPECT_EQ(seen_, (std::vector<std::string>{"show", "close"}));
  // The one message is still the one from the first half of the test.
  EXPECT_EQ(server_->Messages().size(), 1u);
}

TEST_F(SendEmailManager, SMTPOffQueuesAndSendsNothing) {
  // The switch is turned off before AddEmail, which already drops the message then; SendEmail in
  // turn starts no run and shows no window.
  settings_.SMTPEnabled = false;
  MakeManager();
  manager_->AddEmail("notice", "text", "ops@example.com");
  EXPECT_EQ(manager_->QueuedCount(), 0u);
  Send();
  EXPECT_EQ(manager_->RunCount(), 0u);
  EXPECT_TRUE(seen_.empty());
}

}  // namespace send_email_manager_test
