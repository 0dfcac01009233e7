// The simulated GSM modem met as the receiver meets it: through the slave end of its
// pseudo-terminal, opened in raw mode, command lines out and answers in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tools/peers/gsm_modem_sim.h"

namespace gsm_modem_sim_test {

using namespace std::chrono_literals;
using peers::GsmModemSim;
using peers::GsmModemSimOptions;
using peers::SignalAnswer;

// The receiver's end of the line.
class Terminal {
 public:
  explicit Terminal(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd_, 0) << path;
    termios raw{};
    ::tcgetattr(fd_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until `end` has been received (or nothing more comes for a while); all of it.
  std::string ReadUntil(const std::string& end, std::chrono::milliseconds quiet = 5000ms) {
    std::string got;
    while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(quiet.count())) != 1) break;
      char buffer[256];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // The answer to one command line.
  std::string Command(const std::string& line, const std::string& end = "\r\n") {
    Write(line + "\r");
    return ReadUntil(end);
  }

 private:
  int fd_ = -1;
};

TEST(GsmModemSim, AnswersTheSetUpAsAModemDoes) {
  GsmModemSimOptions options;
  options.pin = "2580";
  GsmModemSim sim(options);
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  Terminal line(sim.SlavePath());

  // Echo at first, then off; line ends CR LF around every answer.
  EXPECT_EQ(line.Command("AT", "OK\r\n"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT&F", "OK\r\n"), "AT&F\r\r\nOK\r\n");
  EXPECT_EQ(line.Command("ATQ0V1E0", "OK\r\n"), "ATQ0V1E0\r\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CMEE=1", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CPIN?", "OK\r\n"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CMGF=1", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CNMI=1,2,0,0,0", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(line.Command("DUMMY", "ERROR\r\n"), "\r\nERROR\r\n");

  // No SMS is routed while the SIM waits for its PIN.
  EXPECT_FALSE(sim.SmsRouted());
  EXPECT_FALSE(sim.DeliverSms("+49170", "H6.AAAA"));
  EXPECT_EQ(line.Command("AT+CMGS=\"+49170\"", "\r\n"), "\r\n+CMS ERROR: 302\r\n");
  EXPECT_EQ(line.Command("AT+CPIN=\"1111\"", "\r\n"), "\r\n+CME ERROR: 16\r\n");
  EXPECT_EQ(line.Command("AT+CPIN=\"2580\"", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(sim.PinEntered());
  EXPECT_TRUE(sim.WaitForSmsRouted(1s));
  EXPECT_EQ(line.Command("AT+CPIN?", "OK\r\n"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");

  // Delivered SMS; an SMS sent with the prompt and Ctrl-Z, and one cancelled with ESC.
  EXPECT_TRUE(sim.DeliverSms("+49170", "H6.pQIBAA"));
  EXPECT_EQ(line.ReadUntil("H6.pQIBAA\r\n"),
            "\r\n+CMT: \"+49170\",,\"24/05/01,12:00:00+08\"\r\nH6.pQIBAA\r\n");
  EXPECT_EQ(line.Command("AT+CMGS=\"+4930555\"", "> "), "\r\n> ");
  line.Write("Alarm zone 3\x1A");
  EXPECT_EQ(line.ReadUntil("OK\r\n"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CMGS=\"+4930555\"", "> "), "\r\n> ");
  line.Write("never\x1B");
  EXPECT_EQ(line.ReadUntil("OK\r\n"), "\r\nOK\r\n");
  ASSERT_TRUE(sim.WaitForSentMessages(1, 1s));
  ASSERT_EQ(sim.SentMessages().size(), 1u);
  EXPECT_EQ(sim.SentMessages()[0].number, "+4930555");
  EXPECT_EQ(sim.SentMessages()[0].text, "Alarm zone 3");
  EXPECT_TRUE(sim.WaitForCommand("AT+CPIN?", 2, 1s));
}

TEST(GsmModemSim, SignalAnswersFollowTheScript) {
  GsmModemSim sim;
  std::string error;
  ASSERT_TRUE(sim.Open(&error)) << error;
  Terminal line(sim.SlavePath());
  EXPECT_EQ(line.Command("ATE0", "OK\r\n"), "ATE0\r\r\nOK\r\n");

  sim.ScriptSignal({SignalAnswer::Value(99, 99), SignalAnswer::Error(), SignalAnswer::Silent(),
                    SignalAnswer::Value(12, 0)});
  EXPECT_EQ(line.Command("AT+CSQ", "OK\r\n"), "\r\n+CSQ: 99,99\r\n\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CSQ", "ERROR\r\n"), "\r\nERROR\r\n");
  line.Write("AT+CSQ\r");
  EXPECT_EQ(line.ReadUntil("never", 300ms), "");  // silent: nothing comes
  EXPECT_EQ(line.Command("AT+CSQ", "OK\r\n"), "\r\n+CSQ: 12,0\r\n\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+CSQ", "OK\r\n"), "\r\n+CSQ: 31,99\r\n\r\nOK\r\n");  // the default
  sim.SetDefaultSignal(SignalAnswer::Value(5));
  EXPECT_EQ(line.Command("AT+CSQ", "OK\r\n"), "\r\n+CSQ: 5,99\r\n\r\nOK\r\n");

  // A modem that stops answering takes the commands and says nothing.
  sim.SetAnswering(false);
  line.Write("AT\r");
  EXPECT_EQ(line.ReadUntil("never", 300ms), "");
  sim.SetAnswering(true);
  EXPECT_EQ(line.Command("AT", "OK\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(sim.WaitForCommand("AT+CSQ", 6, 1s));
}

}  // namespace gsm_modem_sim_test
