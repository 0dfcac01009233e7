// The simulated automation software against the two links a receiver gives it: a
// listening TCP socket on 127.0.0.1 and a pseudo-terminal.
#include "tools/peers/automation_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace automation_sim_test {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using peers::AutomationAnswer;
using peers::AutomationSim;

// Generous bounds that only keep a broken run from hanging; nothing here measures time.
constexpr auto kWait = 20s;
constexpr int kPollMs = 20000;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A message as the receiver writes it: header 0A, text, trailer 14.
Bytes Message(const std::string& text) {
  Bytes m;
  m.reserve(text.size() + 2);
  m.push_back(0x0A);
  for (const char c : text) m.push_back(static_cast<uint8_t>(c));
  m.push_back(0x14);
  return m;
}

void WriteAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

// Reads exactly `count` bytes.
Bytes ReadExactly(int fd, size_t count) {
  Bytes out;
  while (out.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) break;
    uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

// Everything until the other side closes.
Bytes ReadToEnd(int fd) {
  Bytes out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0) break;
    uint8_t buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

// A listening socket on an ephemeral port of 127.0.0.1, as the driver's output device.
struct Listener {
  int fd = -1;
  uint16_t port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
      ADD_FAILURE() << "cannot listen";
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  int Accept() const { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
};

struct Step {
  const char* name;
  AutomationAnswer answer;
  Bytes expected;  // what the receiver reads back
};

TEST(AutomationSim, AnswersEachMessageOverTcpAsScripted) {
  Listener listener;
  AutomationSim sim;
  std::string error;
  ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", listener.port, &error)) << error;
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);

  const Step steps[] = {
      {"ack", AutomationAnswer::Ack(), {0x06}},
      {"nak", AutomationAnswer::Nak(), {0x15}},
      {"heart beat", AutomationAnswer::HeartBeat(), {0x53}},
      {"silence", AutomationAnswer::Silent(), {}},
      {"late ack", AutomationAnswer::LateAck(30ms), {0x06}},
      {"garbage", AutomationAnswer::Garbage(), B("?X?")},
      {"two answers in one write", AutomationAnswer::Both(AutomationAnswer::Ack(),
                                                          AutomationAnswer::Nak()),
       {0x06, 0x15}},
  };
  std::vector<AutomationAnswer> script;
  for (const Step& s : steps) script.push_back(s.answer);
  sim.Script(script);
  sim.SetDefaultAnswer(AutomationAnswer::HeartBeat());

  std::vector<Bytes> sent;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].name);
    sent.push_back(Message("a011 35791811300101" + std::to_string(i)));
    WriteAll(peer, sent.back());
    // After a silent answer the next bytes already belong to the next message's answer.
    EXPECT_EQ(ReadExactly(peer, steps[i].expected.size()), steps[i].expected);
  }
  // The script is used up: the default answer follows.
  sent.push_back(Message("1011           @    "));
  WriteAll(peer, sent.back());
  EXPECT_EQ(ReadExactly(peer, 1), Bytes{0x53});

  ASSERT_TRUE(sim.WaitForMessages(sent.size(), kWait));
  EXPECT_EQ(sim.Messages(), sent);
  ASSERT_TRUE(sim.WaitForAnswers(sent.size() - 1, kWait));
  EXPECT_EQ(sim.AnswersWritten(), sent.size() - 1);  // silence writes nothing
  sim.Close();
  EXPECT_EQ(ReadToEnd(peer), Bytes{});  // nothing more was written, the silence stayed silent
  ::close(peer);
}

// The automation software connects again after closing a link whose read was still waiting:
// the new link stays up and answers.
TEST(AutomationSim, ALinkMadeAfterCloseStaysUp) {
  Listener listener;
  AutomationSim sim;
  std::string error;
  int peer = -1;
  for (int link = 0; link < 3; ++link) {
    SCOPED_TRACE(link);
    sim.Close();  // the old link's read still waits: its peer is open
    if (peer >= 0) ::close(peer);
    ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", listener.port, &error)) << error;
    peer = listener.Accept();
    ASSERT_GE(peer, 0);
    WriteAll(peer, Message("1011           @    "));
    EXPECT_EQ(ReadExactly(peer, 1), Bytes{0x06});
    EXPECT_TRUE(sim.Connected());
  }
  ::close(peer);
  EXPECT_TRUE(sim.WaitForClosed(kWait));
}

TEST(AutomationSim, DelimitsMessagesByTheTrailerHoweverTheyArrive) {
  Listener listener;
  AutomationSim sim;
  ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", listener.port));
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);

  const Bytes first = Message("5011 183579E13001016");
  const Bytes second = Message("00 OKAY @");
  const Bytes third = Message("S011 #1234|Nri1BA001");
  // Two messages in one write, then one split in the middle.
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  WriteAll(peer, both);
  EXPECT_EQ(ReadExactly(peer, 2), (Bytes{0x06, 0x06}));
  WriteAll(peer, Bytes(third.begin(), third.begin() + 7));
  WriteAll(peer, Bytes(third.begin() + 7, third.end()));
  EXPECT_EQ(ReadExactly(peer, 1), Bytes{0x06});

  EXPECT_EQ(sim.Messages(), (std::vector<Bytes>{first, second, third}));
  ::close(peer);
  EXPECT_TRUE(sim.WaitForClosed(kWait));
  EXPECT_FALSE(sim.Connected());
}

TEST(AutomationSim, KeepsTheMACSuffixWithItsMessage) {
  Listener listener;
  peers::AutomationSimOptions options;
  options.mac_suffix = true;
  AutomationSim sim(options);
  ASSERT_TRUE(sim.ConnectTcp("127.0.0.1", listener.port));
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);

  Bytes event = Message("11 3579 18 E130 01 C016 ");
  const Bytes suffix = B(" 00:1A:2B:3C:4D:5E");
  event.insert(event.end(), suffix.begin(), suffix.end());
  const Bytes test = Message("00 OKAY @");
  // An event with its suffix directly followed by a test message without one.
  Bytes both = event;
  both.insert(both.end(), test.begin(), test.end());
  WriteAll(peer, both);
  EXPECT_EQ(ReadExactly(peer, 2), (Bytes{0x06, 0x06}));
  // A test message on its own: no suffix comes, and it is still answered.
  WriteAll(peer, test);
  EXPECT_EQ(ReadExactly(peer, 1), Bytes{0x06});

  EXPECT_EQ(sim.Messages(), (std::vector<Bytes>{event, test, test}));
  ::close(peer);
}

TEST(AutomationSim, ServesThePseudoTerminalMaster) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // The receiver's side of the line (a serial port) is raw, as the driver opens it.
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

  AutomationSim sim;
  ASSERT_TRUE(sim.AttachPtyMaster(master));
  ::close(master);  // the simulator works on its own copy
  sim.Script({AutomationAnswer::Nak(), AutomationAnswer::Both(AutomationAnswer::HeartBeat(),
                                                              AutomationAnswer::Ack())});

  // Bytes a terminal would edit (NAK is the line-kill character, CR a line end) pass as they are.
  const Bytes first = {0x15, 'a', '\r', '\n', 0x03, 0x14};
  const Bytes second = Message("1011           @    ");
  WriteAll(slave, first);
  EXPECT_EQ(ReadExactly(slave, 1), Bytes{0x15});
  WriteAll(slave, second);
  EXPECT_EQ(ReadExactly(slave, 2), (Bytes{0x53, 0x06}));
  EXPECT_EQ(sim.Messages(), (std::vector<Bytes>{first, second}));

  ::close(slave);
  EXPECT_TRUE(sim.WaitForClosed(kWait));
}

TEST(AutomationSim, OpensATerminalDeviceByPathInRawMode) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);  // the simulator opens the line by its path, as a user would give it

  AutomationSim sim;
  std::string error;
  ASSERT_TRUE(sim.OpenDevice(name, &error)) << error;
  const Bytes message = {0x0A, 0x15, '\r', 'x', 0x7F, 0x14};
  WriteAll(master, message);
  EXPECT_EQ(ReadExactly(master, 1), Bytes{0x06});
  ASSERT_TRUE(sim.WaitForMessages(1, kWait));
  EXPECT_EQ(sim.Messages(), std::vector<Bytes>{message});

  EXPECT_FALSE(sim.OpenDevice(name, &error));  // one link at a time
  sim.Close();
  EXPECT_FALSE(sim.OpenDevice("/nonexistent/tty", &error));
  EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos);
  ::close(master);
}

TEST(AutomationSim, ConnectFailsWithoutListener) {
  uint16_t port = 0;
  {
    Listener listener;  // take a free port, then close it
    port = listener.port;
  }
  AutomationSim sim;
  std::string error;
  EXPECT_FALSE(sim.ConnectTcp("127.0.0.1", port, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(sim.Connected());
}

}  // namespace automation_sim_test
