// The simulated SMTP server met by a plain client written here: the TLS 1.1-only server
// really speaks TLS 1.1 (so a client that refuses it is seen refusing), AUTH LOGIN and
// PLAIN, the RCPT refusal and dot-stuffing as recorded.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <utility>  // before Boost.Asio 1.74, whose coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <filesystem>
#include <string>

#include "tools/peers/smtp_server_sim.h"
#include "tools/peers/video_device_sim.h"

namespace smtp_server_sim_test {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;

// A blocking SMTP client: one command line, one (possibly multi-line) answer.
class Client {
 public:
  // Connects the socket underneath the TLS stream, so the conversation starts in clear, as
  // STARTTLS requires.
  explicit Client(uint16_t port) : tls_(io_, ctx_) {
    tls_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
  }
  std::string Read() {
    std::string answer;
    while (true) {
      // read_until may take in more than one line. Only the n bytes up to the line's end are
      // consumed below, and the rest stays in in_ for the next round.
      const size_t n = on_ ? asio::read_until(tls_, in_, "\r\n") : asio::read_until(tls_.next_layer(), in_, "\r\n");
      std::string line(asio::buffers_begin(in_.data()), asio::buffers_begin(in_.data()) + n);
      in_.consume(n);
      answer += line;
      // In a multi-line answer a hyphen after the code means more follows: "250-STARTTLS" goes on,
      // "250 " ends it. A line too short to hold that character ends the answer as well.
      if (line.size() < 4 || line[3] != '-') return answer;
    }
  }
  std::string Command(const std::string& line) {
    const std::string bytes = line + "\r\n";
    if (on_) {
      asio::write(tls_, asio::buffer(bytes));
    } else {
      asio::write(tls_.next_layer(), asio::buffer(bytes));
    }
    return Read();
  }
  // Call this only after the server has answered STARTTLS with 220. A failed handshake throws, so
  // on_ changes only when reads and writes can really go through TLS.
  void StartTls() {
    tls_.handshake(ssl::stream_base::client);
    on_ = true;
  }

 private:
  // This client accepts TLS 1.1 (security level 0) and nothing newer.
  static ssl::context Tls11Context() {
    ssl::context ctx(ssl::context::tls_client);
    SSL_CTX_set_security_level(ctx.native_handle(), 0);
    SSL_CTX_set_cipher_list(ctx.native_handle(), "DEFAULT:@SECLEVEL=0");
    // The lowest and highest versions are both set to 1.1, so a handshake that succeeds proves the
    // server speaks exactly that version.
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(ctx.native_handle(), TLS1_1_VERSION);
    // The server shows a certificate made for the test, which no authority vouches for.
    ctx.set_verify_mode(ssl::verify_none);
    return ctx;
  }

  // tls_ is built from io_ and ctx_, so both must be declared before it.
  asio::io_context io_;
  ssl::context ctx_ = Tls11Context();
  ssl::stream<asio::ip::tcp::socket> tls_;
  asio::streambuf in_;
  bool on_ = false;
};

class SmtpServerSim : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs at the same time out of each other's directory.
    root_ = std::filesystem::temp_directory_path() / ("hrvs_smtp_sim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    std::string error;
    // Writes the certificate and key paths into options_, so a test sets its other options and
    // then constructs the server.
    ASSERT_TRUE(peers::MakeTestCertificate(root_.string(), "server", &options_.certificate_file, &options_.key_file,
                                           &error))
        << error;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
  peers::SmtpServerOptions options_;
};

TEST_F(SmtpServerSim, TheTls11ServerSpeaksTls11AndLoginAuthIsRecorded) {
  options_.tls11_only = true;
  options_.reject_message = 2;
  peers::SmtpServerSim server(options_);
  ASSERT_TRUE(server.Listening()) << server.Error();
  Client client(server.Port());
  EXPECT_EQ(client.Read().substr(0, 4), "220 ");
  EXPECT_NE(client.Command("EHLO me").find("250-STARTTLS"), std::string::npos);
  EXPECT_EQ(client.Command("STARTTLS").substr(0, 4), "220 ");
  client.StartTls();
  // Once TLS is on, the greeting is repeated and STARTTLS is no longer offered.
  EXPECT_EQ(client.Command("EHLO me").find("STARTTLS"), std::string::npos);
  EXPECT_EQ(client.Command("AUTH LOGIN").substr(0, 4), "334 ");
  EXPECT_EQ(client.Command("dXNlcg==").substr(0, 4), "334 ");  // "user"
  EXPECT_EQ(client.Command("c2VjcmV0").substr(0, 4), "235 ");  // "secret"
  EXPECT_EQ(client.Command("MAIL FROM:<a@b.c> SIZE=10").substr(0, 4), "250 ");
  EXPECT_EQ(client.Command("RCPT TO:<d@e.f>").substr(0, 4), "250 ");
  EXPECT_EQ(client.Command("DATA").substr(0, 4), "354 ");
  // Command adds the final line end, which turns the lone dot into the mark that ends the message.
  EXPECT_EQ(client.Command("Subject: x\r\n\r\n..dot\r\nend\r\n.").substr(0, 4), "250 ");
  EXPECT_EQ(client.Command("MAIL FROM:<a@b.c>").substr(0, 4), "250 ");
  EXPECT_EQ(client.Command("RCPT TO:<d@e.f>").substr(0, 4), "550 ") << "the second message is refused";

  ASSERT_TRUE(server.WaitForMessages(1, 5s));
  const peers::SmtpMessage m = server.Messages()[0];
  EXPECT_EQ(m.mail_from, "<a@b.c>");
  EXPECT_EQ(m.rcpt, std::vector<std::string>{"<d@e.f>"});
  // raw keeps the doubled dot as it was sent, while content has the extra one removed: "..dot"
  // becomes ".dot". Neither holds the closing dot.
  EXPECT_EQ(m.raw, "Subject: x\r\n\r\n..dot\r\nend\r\n");
  EXPECT_EQ(m.content, "Subject: x\r\n\r\n.dot\r\nend\r\n");
  EXPECT_TRUE(m.authenticated);
  EXPECT_EQ(m.tls_version, "TLSv1.1");
  const peers::SmtpConnection c = server.Connections()[0];
  EXPECT_EQ(c.auth_mechanism, "LOGIN");
  EXPECT_FALSE(c.auth_in_clear);
}

TEST_F(SmtpServerSim, PlainAuthInClearAndItsRefusalAreSeen) {
  options_.offer_starttls = false;
  options_.refuse_auth = true;
  peers::SmtpServerSim server(options_);
  Client client(server.Port());
  // Takes the greeting, which would otherwise be read as the answer to the first command.
  client.Read();
  EXPECT_EQ(client.Command("EHLO me").find("STARTTLS"), std::string::npos);
  EXPECT_EQ(client.Command("STARTTLS").substr(0, 4), "454 ");
  // PLAIN sends name and password within the command itself, so they have already crossed in clear
  // when the refusal comes. That is why auth_in_clear is true below although authenticated is
  // false.
  EXPECT_EQ(client.Command("AUTH PLAIN AHVzZXIAc2VjcmV0").substr(0, 4), "535 ");  // "\0user\0secret"
  EXPECT_TRUE(server.AuthSeen());
  EXPECT_TRUE(server.Connections()[0].auth_in_clear);
  EXPECT_FALSE(server.Connections()[0].authenticated);
}

}  // namespace smtp_server_sim_test
