// The GSM modem channel met through a pseudo-terminal: the test plays the modem on the
// master end and answers the library's AT commands line by line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/service_messages.h"

namespace modem_channel_test {

using hn_test::OwnerThread;
using hn_test::TestManager;
using namespace netmsg;

// The far end of the line: reads command lines (ending with CR), answers each with what
// `answer` returns (nothing: silence), echoing the line first while echo is on, and takes
// SMS texts after AT+CMGS up to Ctrl-Z.
class FakeModem {
 public:
  using Answer = std::function<std::string(const std::string&)>;

  // Opens the pseudo-terminal, sets it raw and only then starts the thread, so Run() finds the
  // descriptors ready. The checks here are EXPECT because gtest's ASSERT macros cannot be used in
  // a constructor.
  explicit FakeModem(Answer answer) : answer_(std::move(answer)) {
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // Without raw mode the terminal itself would echo the modem's answers back to the master end,
    // where Run() would read them as commands, and would translate CR and act on Ctrl-Z instead of
    // passing them through.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    path_ = ::ttyname(slave_);
    // Run() polls with no timeout, so a byte in this pipe is what lets Stop() end it while the
    // line is quiet.
    EXPECT_EQ(::pipe(wake_), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeModem() {
    Stop();
    // The slave end stays open for the object's whole life, so the master does not see a hang-up
    // whenever the library closes its own descriptor for the port.
    for (int fd : {slave_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
  }

  const std::string& path() const { return path_; }
  void SetEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
  }
  // Called from the modem thread for answers and from a test for unsolicited lines. It takes no
  // lock, so a test should write only while no command is being answered.
  void Write(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // The modem goes away: the master end closes.
  void Stop() {
    // The thread is joined before the master is closed, so Run() never polls or reads a closed
    // descriptor. A second call, as from the destructor after a test has stopped the modem, finds
    // nothing to join and master_ at -1.
    if (thread_.joinable()) {
      (void)!::write(wake_[1], "x", 1);
      thread_.join();
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Returns a copy taken under the lock. Keep it in a variable before using begin() and end(),
  // since two calls give iterators into two different vectors.
  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // Waits for `count` command lines in all (a guard against a hang only).
  bool WaitForCommands(size_t count) {
    std::unique_lock lock(mutex_);
    // The count runs from construction, so the "AT" sent by a connect is included. An SMS text
    // also signals changed_, but the predicate looks at commands alone. False means the 60 seconds
    // ran out.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return commands_.size() >= count; });
  }

 private:
  void Run() {
    // These three outlive a single read, so a command or an SMS text that arrives in several
    // pieces is still put together correctly.
    std::string line;
    bool text = false;
    std::string sms;
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      // The wake pipe is looked at before the line, so bytes still unread when Stop() is called
      // are dropped.
      if (fds[1].revents) return;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (text) {
          // Ctrl-Z ends the text. It is stored before the answer is written, so a test that has
          // seen its send complete can read Texts() without waiting.
          if (c == 0x1A) {
            text = false;
            {
              std::lock_guard lock(mutex_);
              texts_.push_back(sms);
            }
            changed_.notify_all();
            Write("\r\n+CMGS: 7\r\n\r\nOK\r\n");
          } else if (c == 0x1B) {
            // Escape abandons the text: nothing is recorded and no answer is written.
            text = false;
          } else {
            sms.push_back(c);
          }
          continue;
        }
        // A line feed is skipped, so a command ended with CR LF does not leave a stray LF at the
        // start of the next one.
        if (c == '\n') continue;
        if (c != '\r') {
          line.push_back(c);
          continue;
        }
        bool echo;
        {
          std::lock_guard lock(mutex_);
          // Recorded before any answer goes out, so once a message has completed, its command is
          // sure to be in Commands().
          commands_.push_back(line);
          echo = echo_;
        }
        changed_.notify_all();
        if (echo) Write(line + "\r");
        // AT+CMGS= is handled here and never reaches answer_: the prompt goes out and the
        // following bytes count as text, CR and LF included, until Ctrl-Z or Escape.
        if (line.rfind("AT+CMGS=", 0) == 0) {
          text = true;
          sms.clear();
          Write("\r\n> ");
        } else {
          Write(answer_(line));
        }
        line.clear();
      }
    }
  }

  Answer answer_;
  int master_ = -1, slave_ = -1;
  int wake_[2] = {-1, -1};
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool echo_ = true;
  std::vector<std::string> commands_;
  std::vector<std::string> texts_;
  std::thread thread_;
};

// A modem that answers OK to everything but the lines it knows.
std::string StandardAnswer(const std::string& line) {
  // Lines are compared whole and case-sensitively, so AT+CPIN="8642" is not the query AT+CPIN? and
  // gets the plain OK at the end.
  if (line == "AT+CPIN?") return "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n";
  if (line == "AT+CSQ") return "\r\n+CSQ: 31,99\r\n\r\nOK\r\n";
  if (line == "AT+COPS?") return "\r\nOK\r\n";  // no information line
  if (line == "AT+BAD") return "\r\nERROR\r\n";
  if (line == "AT+CMEE=9") return "\r\n+CME ERROR: 10\r\n";
  // An empty answer writes no bytes; with echo on, the echoed line is still sent.
  if (line == "AT+SILENT") return "";
  return "\r\nOK\r\n";
}

// Each test takes its own serial port number from 21 to 28 and points it at the terminal of its
// FakeModem.
class ModemChannelTest : public ::testing::Test {
 protected:
  // A manager with the SMS stack, connected to the modem on serial port `number`.
  void Connect(TestManager& manager, FakeModem& line, int32_t number) {
    // The path has to be set before the connect message names the port. A failed ASSERT in this
    // helper leaves only Connect(), and the calling test runs on.
    ASSERT_EQ(hn_set_serial_port_path(number, line.path().c_str()), HN_OK);
    TNXConfigPanelMessage panel;
    panel.HeartBeatTimeout = 15000;
    TNXConfigSelectStackMessage stack;
    stack.StackOverQP903 = false;
    stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_SMS;
    TNXPID0011_ConfigureSMSProtocol protocol;
    protocol.PhoneNumber = "+4930123";
    for (TNXCustomMessage* step : std::initializer_list<TNXCustomMessage*>{&panel, &stack, &protocol})
      ASSERT_EQ(manager.Call(*step)->ResultCode, 0) << step->ClassName();
    TNXChannel_ConnectGPRSModemMessage connect;
    connect.SerialPort = number;
    connect.BaudRate = 115200;
    // APinNeverReachesTheDebugLog searches the log for these digits, so change both places
    // together.
    connect.SimCardPIN = "2468";
    auto answer = manager.Call(connect);
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->ResultCode, 0);
    EXPECT_EQ(answer->SerialPort, number);
    // State 0 is announced after a connect; the test of a modem that goes away waits for state 1.
    EXPECT_TRUE(manager.WaitNotification(WM_HN_MANAGER_STATE, 0));
    EXPECT_EQ(line.Commands().front(), "AT");  // the modem was asked whether it is there
  }

  // Handed out as a unique_ptr because a batch takes ownership of its items. The long timeout
  // keeps a slow test machine from causing a retry.
  static std::unique_ptr<TNXChannel_ModemConfigureMessage> Configure(const std::string& text) {
    auto msg = std::make_unique<TNXChannel_ModemConfigureMessage>();
    msg->ConfigurationString = text;
    msg->RetryTimeout = 8000;
    msg->RetryCountMax = 1;
    msg->RetryIncremental = false;
    return msg;
  }
  // The retry test relies on the maximum of 2 set here: one first write and two retries make
  // three.
  static std::unique_ptr<TNXChannel_ModemRequestMessage> Request(const std::string& text) {
    auto msg = std::make_unique<TNXChannel_ModemRequestMessage>();
    msg->ConfigurationString = text;
    msg->RetryTimeout = 8000;
    msg->RetryCountMax = 2;
    msg->RetryIncremental = false;
    return msg;
  }

  // Runs after a failed assertion too, and after the test's own modem and manager are gone, so no
  // port keeps the path of a closed terminal.
  void TearDown() override {
    for (int n = 20; n <= 29; ++n) hn_set_serial_port_path(n, nullptr);
  }
};

TEST_F(ModemChannelTest, CommandsAndRequestsCompleteWithTheModemsAnswer) {
  FakeModem line(StandardAnswer);
  OwnerThread owner;
  TestManager modem(owner);
  Connect(modem, line, 21);

  struct Case {
    std::string command;
    bool request;
    int32_t result;
    std::string answer;  // ModemAnswer of a request
  };
  // The same line gives different codes by message type: AT+BAD is CONFIG_REFUSED as a
  // configuration and REQUEST_REFUSED as a request. For AT+CSQ the modem sends its echo, then
  // "\r\n+CSQ: 31,99\r\n\r\nOK\r\n", of which "\r\n+CSQ: 31,99" is expected. E0 in the first row
  // does not silence FakeModem, whose echo changes only through SetEcho().
  const Case cases[] = {
      {"ATQ0V1E0", false, 0, ""},
      {"AT+CPIN?", false, S_HN_MODEM_SIM_PIN_WANTED, ""},
      {"AT+BAD", false, E_HN_MODEM_CONFIG_REFUSED, ""},
      {"AT+CMEE=9", false, E_HN_MODEM_CONFIG_REFUSED, ""},
      {"AT+CSQ", true, S_HN_MODEM_REQUEST_ANSWERED, "\r\n+CSQ: 31,99"},
      {"AT+CPIN?", true, S_HN_MODEM_SIM_PIN_WANTED, "\r\n+CPIN: SIM PIN"},
      {"AT+COPS?", true, E_HN_MODEM_NO_INFORMATION, ""},
      {"AT+BAD", true, E_HN_MODEM_REQUEST_REFUSED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.request) {
      auto msg = Request(c.command);
      auto answer = modem.Call(*msg);
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->ResultCode, c.result);
      // Only the information lines: no echo, no final result code.
      EXPECT_EQ(answer->ModemAnswer, c.answer);
    } else {
      auto msg = Configure(c.command);
      auto answer = modem.Call(*msg);
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->ResultCode, c.result);
    }
  }

  // A configuration string is one command line.
  for (const std::string& bad : {std::string(), std::string("AT\rAT+CPWD=1"), std::string("AT\x1A")}) {
    // Written as it stands, the second string would reach the modem as two commands, "AT" and
    // "AT+CPWD=1".
    auto msg = Configure(bad);
    EXPECT_EQ(modem.Call(*msg)->ResultCode, E_HN_INVALID_MESSAGE);
  }
}

TEST_F(ModemChannelTest, BatchCompletesEachMessageThenItself) {
  FakeModem line(StandardAnswer);
  // With echo off, the answers must be recognised without the command line in front of them.
  line.SetEcho(false);
  OwnerThread owner;
  TestManager modem(owner);
  Connect(modem, line, 22);

  TNXBatchMessage batch;
  batch.Tag = 4096;
  std::vector<uint32_t> numbers;
  for (const char* text : {"AT&F", "AT+CPIN?", "AT+CMGF=1", "AT+BAD", "AT+CNMI=1,2,0,0,0"}) {
    auto item = Configure(text);
    // The number is noted before the move, since the item belongs to the batch afterwards and its
    // answer is fetched by number.
    numbers.push_back(item->MsgNumber);
    batch.InMsgList.Add(std::move(item));
  }
  ASSERT_EQ(modem.Push(batch), HN_OK);
  // SIM_PIN_WANTED does not stop the batch, though it is not 0; the refusal of the fourth message
  // does.
  const int32_t expected[] = {0, S_HN_MODEM_SIM_PIN_WANTED, 0, E_HN_MODEM_CONFIG_REFUSED};
  for (size_t i = 0; i < 4; ++i) {
    auto item = modem.Answer<TNXChannel_ModemConfigureMessage>(numbers[i]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ResultCode, expected[i]) << item->ConfigurationString;
  }
  // The failed message stops the batch; the last one never ran.
  auto done = modem.Answer<TNXBatchMessage>(batch.MsgNumber);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->ResultCode, E_HN_MODEM_CONFIG_REFUSED);
  EXPECT_EQ(done->Tag, 4096);
  // The five messages are split between the lists: four that ran are in OutMsgList, and the one
  // that did not stays in InMsgList with its ResultCode still 0.
  ASSERT_EQ(done->OutMsgList.Count(), 4);
  EXPECT_EQ(done->OutMsgList.GetItems(1)->ResultCode, S_HN_MODEM_SIM_PIN_WANTED);
  ASSERT_EQ(done->InMsgList.Count(), 1);
  EXPECT_EQ(done->InMsgList.First()->ResultCode, 0);
  const auto commands = line.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CNMI=1,2,0,0,0"), 0);
}

TEST_F(ModemChannelTest, AModemThatStopsAnsweringGoesTheRetryPath) {
  FakeModem line(StandardAnswer);
  OwnerThread owner;
  TestManager modem(owner);
  Connect(modem, line, 23);
  // Leaves the connect's own commands out of the count below.
  const size_t before = line.Commands().size();

  auto msg = Request("AT+SILENT");
  // Replaces the 8000 from Request(), so that all three waits run out quickly.
  msg->RetryTimeout = 20;
  auto answer = modem.Call(*msg);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ResultCode, E_HN_MSG_TOO_MANY_RETRIES);
  EXPECT_EQ(answer->RetryCount, 2u);
  // Written once and again on each of the two retries, each retry announced.
  const auto commands = line.Commands();
  EXPECT_EQ(std::count(commands.begin() + static_cast<long>(before), commands.end(), "AT+SILENT"), 3);
  EXPECT_TRUE(modem.WaitNotification(WM_HN_MANAGER_MSG_RETRIED, msg->MsgNumber));
  EXPECT_TRUE(modem.WaitNotification(WM_HN_MANAGER_MSG_FAILED, msg->MsgNumber));

  // The modem answers the next command as before.
  auto next = Request("AT+CSQ");
  // Shows that giving up on one request does not block the channel for the next.
  EXPECT_EQ(modem.Call(*next)->ResultCode, S_HN_MODEM_REQUEST_ANSWERED);
}

TEST_F(ModemChannelTest, SmsTravelBothWaysInTextMode) {
  FakeModem line(StandardAnswer);
  OwnerThread owner;
  TestManager modem(owner);
  Connect(modem, line, 24);

  // In: "+CMT:" and the text on the next line; a RING in between changes nothing.
  line.Write("\r\nRING\r\n\r\n+CMT: \"+4917012345\",,\"24/05/01,12:00:00+08\"\r\nH6.pQIBAA\r\n");
  auto in = modem.NextArrivalAs<TNXPID0011_SMSMessage>();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->RemotePhoneNumber, "+4917012345");
  const std::string text(in->Data.Bytes().begin(), in->Data.Bytes().end());
  EXPECT_EQ(text, "H6.pQIBAA");

  // Out: AT+CMGS, the prompt, the text and Ctrl-Z.
  TNXPID0011_SMSMessage out;
  out.RemotePhoneNumber = "+4917012345";
  out.SetData({'A', 'l', 'a', 'r', 'm', ' ', '1'});
  EXPECT_EQ(modem.Call(out)->ResultCode, 0);
  ASSERT_EQ(line.Texts().size(), 1u);
  EXPECT_EQ(line.Texts()[0], "Alarm 1");
  const auto commands = line.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGS=\"+4917012345\""), commands.end());

  // A number or a text that would change the command is refused before anything is written.
  const size_t written = line.Commands().size();
  TNXPID0011_SMSMessage badNumber;
  // The quote would close the number early and the semicolon would start a second command on the
  // same line.
  badNumber.RemotePhoneNumber = "123\";AT+CPWD";
  badNumber.SetData({'x'});
  EXPECT_EQ(modem.Call(badNumber)->ResultCode, E_HN_INVALID_MESSAGE);
  TNXPID0011_SMSMessage badText;
  badText.RemotePhoneNumber = "123";
  // 0x1A would end the text after "x" and leave "AT&F" to be read as a command.
  badText.SetData({'x', 0x1A, 'A', 'T', '&', 'F'});
  EXPECT_EQ(modem.Call(badText)->ResultCode, E_HN_INVALID_MESSAGE);
  EXPECT_EQ(line.Commands().size(), written);
}

TEST_F(ModemChannelTest, APinNeverReachesTheDebugLog) {
  char path[] = "/tmp/hn_modem_log_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(hn_test_set_debug_log(path), HN_OK);
  {
    // The inner block ends the manager and the modem before the log is switched off and read.
    FakeModem line(StandardAnswer);  // echo on: the PIN comes back from the modem too
    OwnerThread owner;
    TestManager modem(owner);
    Connect(modem, line, 25);
    // Three spellings that must all be masked: a quoted PIN, lower case without quotes, and a
    // password as the last argument of a second command on the line.
    for (const char* command : {"AT+CPIN=\"8642\"", "at+cpin=8642", "AT+CMEE=1;+CLCK=\"SC\",0,\"8642\""}) {
      auto msg = Configure(command);
      EXPECT_EQ(modem.Call(*msg)->ResultCode, 0);
    }
  }
  hn_test_set_debug_log(nullptr);
  std::ifstream in(path);
  std::stringstream log;
  log << in.rdbuf();
  ::unlink(path);
  EXPECT_EQ(log.str().find("8642"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("2468"), std::string::npos);  // the connect message's PIN
  // Without this check an empty log would pass the two searches above.
  EXPECT_NE(log.str().find("AT+CPIN=****"), std::string::npos) << log.str();
}

TEST_F(ModemChannelTest, CancelEndsTheRunningBatchAndWhatWaits) {
  FakeModem line(StandardAnswer);
  OwnerThread owner;
  TestManager modem(owner);
  Connect(modem, line, 26);

  TNXBatchMessage batch;
  batch.Tag = 4096;
  // The silent command holds the batch open, and its timeout of 8000 leaves room for the cancel to
  // arrive first.
  auto first = Configure("AT+SILENT");
  const uint32_t firstNumber = first->MsgNumber;
  batch.InMsgList.Add(std::move(first));
  batch.InMsgList.Add(Configure("AT+CMGF=1"));
  ASSERT_EQ(modem.Push(batch), HN_OK);
  auto queued = Request("AT+CSQ");
  ASSERT_EQ(modem.Push(*queued), HN_OK);
  // Without this wait the cancel could overtake the first write, and the test would not cover a
  // command already under way. The count of 2 holds only while a connect sends a single command.
  ASSERT_TRUE(line.WaitForCommands(2));  // "AT" of the connect, then the silent one

  TNXCancelAllMessage cancel;
  EXPECT_EQ(modem.Call(cancel)->ResultCode, 0);
  EXPECT_EQ(modem.Answer<TNXChannel_ModemConfigureMessage>(firstNumber)->ResultCode,
            E_HN_MSG_CANCELLED);
  auto done = modem.Answer<TNXBatchMessage>(batch.MsgNumber);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->ResultCode, E_HN_MSG_CANCELLED);
  // The running message is handed back as cancelled, while the second one never started and keeps
  // ResultCode 0.
  ASSERT_EQ(done->OutMsgList.Count(), 1);
  EXPECT_EQ(done->OutMsgList.First()->ResultCode, E_HN_MSG_CANCELLED);
  ASSERT_EQ(done->InMsgList.Count(), 1);
  EXPECT_EQ(done->InMsgList.First()->ResultCode, 0);
  EXPECT_EQ(modem.Answer<TNXChannel_ModemRequestMessage>(queued->MsgNumber)->ResultCode,
            E_HN_MSG_CANCELLED);
}

TEST_F(ModemChannelTest, AModemThatGoesAwayIsReported) {
  OwnerThread owner;
  TestManager modem(owner);
  {
    // Nothing answers on the line: no modem, no connection.
    FakeModem mute([](const std::string&) { return std::string(); });
    // Echo is switched off so that nothing at all comes back, not even the command itself.
    mute.SetEcho(false);
    ASSERT_EQ(hn_set_serial_port_path(27, mute.path().c_str()), HN_OK);
    TNXConfigSelectStackMessage stack;
    stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_SMS;
    ASSERT_EQ(modem.Call(stack)->ResultCode, 0);
    TNXChannel_ConnectGPRSModemMessage connect;
    connect.SerialPort = 27;
    connect.RetryTimeout = 20;
    connect.RetryCountMax = 1;
    EXPECT_EQ(modem.Call(connect)->ResultCode, E_HN_CHNL_CONNECT_FAILED);
    auto request = Request("AT+CSQ");
    // A request made without a connection is answered with an error rather than kept for a later
    // connect.
    EXPECT_EQ(modem.Call(*request)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
  }

  FakeModem line(StandardAnswer);
  // The same manager is used again, so this also shows that a failed connect does not prevent a
  // later one.
  Connect(modem, line, 28);
  // Closing the master end hangs up the line under the library's open port.
  line.Stop();
  // The loss arrives unasked as a connect message with a negative ResultCode and the number of the
  // port concerned.
  auto notice = modem.NextArrivalAs<TNXChannel_ConnectGPRSModemMessage>();
  ASSERT_NE(notice, nullptr);
  EXPECT_LT(notice->ResultCode, 0);
  EXPECT_EQ(notice->SerialPort, 28);
  EXPECT_TRUE(modem.WaitNotification(WM_HN_MANAGER_STATE, 1));
  auto request = Request("AT+CSQ");
  EXPECT_EQ(modem.Call(*request)->ResultCode, E_HN_CHNL_NOT_CONNECTED);
}

}  // namespace modem_channel_test
