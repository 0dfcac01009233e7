// A GSM/GPRS modem on a serial port.
//
// What the modem channel does on the wire
// ---------------------------------------
// TNXChannel_ConnectGPRSModemMessage opens serial port SerialPort (its device path from
// the serial-port settings, 8N1, raw, at BaudRate; 0 keeps the port's rate) and asks "AT"
// to see that a modem answers. Any final answer within the message's time-out (its
// TimeoutValue, tried again while CanRetry allows) completes the connect with 0 and gives
// 0x8142 with 0; no answer closes the port again and completes with
// E_HN_CHNL_CONNECT_FAILED. The PIN in the connect message is not used here: the SIM
// gets it only when a configuration step reports S_HN_MODEM_SIM_PIN_WANTED and the driver sends
// "AT+CPIN=..." itself.
//
// Commands run one at a time, in the order they were pushed; each is one line written
// with a CR. The answer is read line by line (CR and LF both end a line, empty lines are
// skipped, a line is cut at 1024 bytes; ModemReader cuts and names them): the echo of the
// command is skipped, "OK" ends it well; "ERROR", "+CME ERROR: ...", "+CMS ERROR: ...",
// "NO CARRIER", "BUSY", "NO ANSWER" and "NO DIALTONE" end it badly; every other line is an
// information line. An attempt waits TimeoutValue ms for
// the final answer (RetryTimeout, doubled per retry when RetryIncremental); then the line
// is written again while CanRetry allows (0x8112 each time), and at last the message
// completes with E_HN_MSG_TOO_MANY_RETRIES.
//  - TNXChannel_ModemConfigureMessage: ConfigurationString is the command. OK gives 0, or
//    S_HN_MODEM_SIM_PIN_WANTED when an information line says "+CPIN: SIM PIN", or
//    E_HN_MODEM_CONFIG_REFUSED when it names another SIM state than READY;
//    a bad ending gives E_HN_MODEM_CONFIG_REFUSED.
//  - TNXChannel_ModemRequestMessage: as above, and ModemAnswer holds the information lines,
//    each preceded by CR LF and nothing else before them: "AT+CSQ" answered "+CSQ: 31,99"
//    gives ModemAnswer "\r\n+CSQ: 31,99" (the echo never appears in it). OK with an
//    information line gives S_HN_MODEM_REQUEST_ANSWERED, OK without one
//    E_HN_MODEM_NO_INFORMATION, a bad ending E_HN_MODEM_REQUEST_REFUSED (0x85000307);
//    "+CPIN: SIM PIN" gives S_HN_MODEM_SIM_PIN_WANTED as for a configuration string.
//  - A configuration string must be one command line: an empty one, or one with a
//    control character (CR, LF, Ctrl-Z, ESC ...), completes at once with
//    E_HN_INVALID_MESSAGE, since it would make the modem run more than the one command.
//  - TNXBatchMessage of configuration strings and requests: its messages run in order,
//    each completing on its own first (0x8115 with the message's own number, fetched with
//    hn_manager_pop) and then moving to the batch's OutMsgList with its result. A message
//    that fails stops the batch (unless AllowFailedItems), which completes with that
//    result; otherwise the batch completes with 0. A batch cancelled while it runs
//    completes with E_HN_MSG_CANCELLED; the message that was running carries that result
//    too, those not yet run stay in InMsgList with result 0.
//  - TNXPID0011_SMSMessage (pushed): an SMS in text mode: "AT+CMGS="<RemotePhoneNumber>""
//    then, after the modem's "> " prompt, the bytes of Data and Ctrl-Z. "+CMGS: <mr>" and
//    OK complete it with 0; a refusal with E_HN_MODEM_REQUEST_REFUSED. A number that is not made
//    of digits and '+', '#', '*' only, or a text holding Ctrl-Z or ESC (which would end the
//    text early and let the rest run as commands), completes at once with
//    E_HN_INVALID_MESSAGE. No prompt in time: ESC cancels the text input and the SMS is
//    tried again while CanRetry allows; once the text is written it is never written a
//    second time (no final answer then gives E_HN_MSG_TOO_MANY_RETRIES).
//
// SMS received: with text mode and direct routing (the default configuration strings
// "AT+CMGF=1" and "AT+CNMI=1,2,0,0,0"), the modem writes "+CMT: "<sender>",..." and the
// text on the next line. Each becomes an unsolicited TNXPID0011_SMSMessage:
// RemotePhoneNumber the sender, Data the text's bytes. Other unsolicited lines (RING,
// +CMTI, ...) are logged and dropped.
//
// A port that fails or closes (the modem unplugged) gives an unsolicited
// TNXChannel_ConnectGPRSModemMessage with SerialPort and ResultCode
// E_HN_CHNL_READ_FAILED, 0x8142 with 1, and every waiting message completes with
// E_HN_CHNL_NOT_CONNECTED, as does any command pushed while no modem is connected.
// At most 1024 messages wait; more complete with E_HN_CHNL_WRITE_FAILED.
//
// The debug log shows each command and each line received; a SIM PIN or a password never
// reaches it (MaskModemSecrets), and SMS texts appear only as their length.
//
// What the dial-up modem does on the wire
// ---------------------------------------
// A dial-up modem serves a manager with no stack (the program's own, which prepares,
// dials and hangs up a modem) and the stacks that reach a panel over a telephone line
// (HalvionNetworkOverModem, DetectModem, or any panel stack given a modem connect).
//  - TNXChannel_ModemConnectMessage opens serial port SerialPort as the GSM modem's
//    connect does and asks "AT"; a port that another manager's modem holds is refused
//    (E_HN_CHNL_CONNECT_FAILED and an error line), as is a port that cannot be opened or
//    a modem that does not answer.
//  - TNXChannel_ModemConfigureMessage: ConfigurationString, one command line (else
//    E_HN_INVALID_MESSAGE), as on the GSM modem: OK 0, a refusal E_HN_MODEM_CONFIG_REFUSED,
//    no answer E_HN_MSG_TOO_MANY_RETRIES once the retries are used.
//  - TNXChannel_ModemDialMessage: PanelPhoneNumber of digits, '+', '#' and '*' (at most
//    32) is dialled as "ATDT<number>" (ModemDialingMethod 1: "ATDP", pulse); exactly "ATA"
//    answers a call; exactly "ATH1" takes the line (OK gives 0). Anything else gives
//    E_HN_INVALID_MESSAGE. "CONNECT" within TimeoutValue enters data mode and completes the
//    dial with 0; "BUSY" gives E_HN_MODEM_BUSY, "NO CARRIER" E_HN_MODEM_NO_CARRIER,
//    "NO ANSWER" E_HN_MODEM_NO_ANSWER, "NO DIALTONE" E_HN_MODEM_NO_DIALTONE, "ERROR"
//    E_HN_MODEM_REQUEST_REFUSED, nothing E_HN_MSG_TOO_MANY_RETRIES (a dial is never
//    repeated on its own).
//  - TNXChannel_ModemWaitForCallMessage writes nothing and completes with 0 at the next
//    "RING" (waiting TimeoutValue per try, while CanRetry allows). Every "RING" also
//    arrives as an unsolicited TNXChannel_ModemRingDetected with ResultCode 0.
//  - TNXChannel_ModemSetCommandModeMessage, in data mode: after 1.2 s without a byte
//    written (the modem's guard time is 1 s), ConfigurationString ("+++", no CR), then the modem's "OK" within
//    TimeoutValue gives 0 and command mode; no answer E_HN_MSG_TOO_MANY_RETRIES. In
//    command mode it completes with 0 at once.
//  - TNXChannel_ModemHangupMessage: ConfigurationString ("ATH", one command line), in
//    data mode after the escape above; OK 0, a refusal E_HN_MODEM_CONFIG_REFUSED.
// Data mode: the bytes of the call are the panel link's (its frames, as on TCP); "NO
// CARRIER" among them ends the call: TNXChannel_SocketClosedMessage with Reason 0 and
// ResultCode 0 arrives, 0x8142 with 1, and the link's waiting requests end with
// E_HN_CHNL_NOT_CONNECTED. A command pushed in data mode gives E_HN_INVALID_MESSAGE.
// TNXChannel_DisconnectMessage closes the port (a modem hangs up when its port closes),
// whatever the state of the call. The port failing gives TNXChannel_SocketClosedMessage
// with Reason 1 and E_HN_CHNL_READ_FAILED.
#include "halvion_network/modem_channel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <utility>  // before Boost.Asio, whose headers use std::exchange

#include <boost/asio.hpp>

#include "halvion_network/debug_log.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/modem_reader.h"
#include "halvion_network/transport_support.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"

namespace halvion_network {

namespace asio = boost::asio;
using netmsg::TNXCustomMessage;

namespace {

constexpr size_t kMaxWaiting = 1024;
constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsModemCommand(const TNXCustomMessage& m) {
  return dynamic_cast<const netmsg::TNXChannel_ModemConfigureMessage*>(&m) != nullptr;
}

bool IsOneCommandLine(const std::string& text) {
  if (text.empty()) return false;
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsPhoneNumber(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '#' || c == '*';
  });
}

enum class Ending { kOk, kError };

}  // namespace

std::string MaskModemSecrets(const std::string& line) {
  const std::string upper = Upper(line);
  size_t cut = std::string::npos;
  for (const char* command : {"+CPIN", "+CPWD", "+CLCK"}) {
    for (size_t at = upper.find(command); at != std::string::npos;
         at = upper.find(command, at + 1)) {
      const size_t equals = upper.find('=', at);
      if (equals != std::string::npos) cut = std::min(cut, equals + 1);
    }
  }
  if (cut == std::string::npos) return line;
  return line.substr(0, cut) + "****";
}

// ---------------------------------------------------------------------------------------

struct ModemChannel::Impl {
  Impl(asio::io_context& i, Callbacks c) : io(i), cb(std::move(c)), timer(i) {}

  // One pushed message on its way: a connect, a command, a batch or an SMS.
  struct Job {
    std::unique_ptr<TNXCustomMessage> message;
    bool connect = false;
    bool sms = false;
    bool batch = false;
  };

  // The command line being answered.
  enum class Phase { kIdle, kCommand, kPrompt, kSmsText };
  struct Exchange {
    Phase phase = Phase::kIdle;
    std::string command;  // without the CR
    std::string info;     // information lines, each after CR LF
    bool simPin = false;
    bool simOther = false;
    bool textWritten = false;
    TNXCustomMessage* subject = nullptr;  // whose retry settings count
  };

  asio::io_context& io;
  Callbacks cb;
  std::unique_ptr<asio::serial_port> port;
  uint64_t portGeneration = 0;
  int32_t serialNumber = 0;
  std::array<uint8_t, 512> readBuffer{};
  ModemReader reader;           // the lines the modem writes

  std::deque<std::unique_ptr<Job>> queue;
  std::unique_ptr<Job> running;
  Exchange ex;
  asio::steady_timer timer;
  uint64_t exchangeGeneration = 0;

  void Log(uint32_t level, const std::string& text) { cb.log(level, text); }

  void Complete(std::unique_ptr<TNXCustomMessage> message, int32_t result) {
    cb.complete(std::move(message), result);
  }

  // ---- the port ----

  bool OpenPort(const netmsg::TNXChannel_ConnectSerialMessage& connect, std::string& why) {
    std::string path;
    auto newPort = std::make_unique<asio::serial_port>(io);
    const boost::system::error_code error =
        OpenSerialLine(*newPort, connect.SerialPort, connect.BaudRate, path);
    why = "serial port " + std::to_string(connect.SerialPort) + " (" + path + ")";
    if (error) {
      why += " - " + error.message();
      return false;
    }
    port = std::move(newPort);
    serialNumber = connect.SerialPort;
    ++portGeneration;
    reader.Reset();
    Read(portGeneration);
    return true;
  }

  void ClosePort() {
    if (!port) return;
    boost::system::error_code ignored;
    port->cancel(ignored);
    port->close(ignored);
    port.reset();
    ++portGeneration;
  }

  void Read(uint64_t generation) {
    port->async_read_some(asio::buffer(readBuffer), [this, generation](
                                                        const boost::system::error_code& error,
                                                        size_t size) {
      if (generation != portGeneration || !port) return;
      if (error) return PortFailed(error.message());
      Received(size);
      if (generation == portGeneration && port) Read(generation);
    });
  }

  void Write(std::string bytes) {
    if (!port) return;
    auto buffer = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(*port, asio::buffer(*buffer),
                      [this, buffer, generation = portGeneration](
                          const boost::system::error_code& error, size_t size) {
                        if (generation != portGeneration || !port) return;
                        if (error) return PortFailed(error.message());
                        cb.notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(size));
                      });
  }

  // The modem is gone: tell the owner and end everything waiting.
  void PortFailed(const std::string& why) {
    Log(kLogError, "Modem: serial port " + std::to_string(serialNumber) + " closed - " + why);
    ClosePort();
    auto notice = std::make_unique<netmsg::TNXChannel_ConnectGPRSModemMessage>();
    notice->MsgNumber = NextArrivalNumber();
    notice->SerialPort = serialNumber;
    notice->ResultCode = E_HN_CHNL_READ_FAILED;
    cb.arrive(std::move(notice));
    cb.notify(WM_HN_MANAGER_STATE, 1);
    EndAll(E_HN_CHNL_NOT_CONNECTED);
  }

  // ---- lines received ----

  void Received(size_t size) {
    reader.Feed(readBuffer.data(), size, [this](const ModemLine& line) { OnLine(line); });
    // The text prompt of an SMS ends no line.
    if (ex.phase == Phase::kPrompt && reader.TakePrompt()) OnPrompt();
    cb.notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
  }

  void OnLine(const ModemLine& line) {
    if (line.kind == ModemLineKind::kSmsText) {
      Log(kLogInfo, "Modem: SMS from " + line.sender + ", " + std::to_string(line.text.size()) +
                        " characters");
      auto sms = std::make_unique<netmsg::TNXPID0011_SMSMessage>();
      sms->MsgNumber = NextArrivalNumber();
      sms->RemotePhoneNumber = line.sender;
      sms->SetData(std::vector<uint8_t>(line.text.begin(), line.text.end()));
      cb.arrive(std::move(sms));
      return;
    }
    if (line.kind == ModemLineKind::kSmsHeader) return;  // its text line follows
    if (ex.phase == Phase::kIdle || line.kind == ModemLineKind::kUnsolicited) {
      Log(kLogInfo, "Modem: < " + MaskModemSecrets(line.text) + " (not asked for)");
      return;
    }
    if (line.text == ex.command) return;  // the echo
    Log(kLogInfo, "Modem: < " + MaskModemSecrets(line.text));
    if (ex.phase == Phase::kPrompt && line.prompt) return OnPrompt();
    if (line.kind == ModemLineKind::kOk) return OnFinal(Ending::kOk);
    if (line.kind == ModemLineKind::kError) return OnFinal(Ending::kError);
    if (ex.phase == Phase::kSmsText && !StartsWith(line.text, "+CMGS:")) return;  // the text's echo
    if (line.sim == ModemSimState::kPinWanted)
      ex.simPin = true;
    else if (line.sim == ModemSimState::kOther)
      ex.simOther = true;
    ex.info += "\r\n" + line.text;
  }

  // ---- running the queue ----

  void Enqueue(std::unique_ptr<Job> job) {
    if (queue.size() >= kMaxWaiting) {
      Log(kLogError, "Modem: too many messages waiting");
      return Complete(std::move(job->message), E_HN_CHNL_WRITE_FAILED);
    }
    queue.push_back(std::move(job));
    if (!running) Next();
  }

  void Next() {
    while (!running && !queue.empty()) {
      running = std::move(queue.front());
      queue.pop_front();
      Start();
    }
  }

  void Start() {
    Job& job = *running;
    if (job.connect) {
      // The port is open (Handle opened it); see that a modem answers.
      return Send(job.message.get(), "AT");
    }
    if (!port) return FinishJob(E_HN_CHNL_NOT_CONNECTED);
    if (job.sms) {
      auto* sms = static_cast<netmsg::TNXPID0011_SMSMessage*>(job.message.get());
      return Send(sms, "AT+CMGS=\"" + sms->RemotePhoneNumber + "\"", Phase::kPrompt);
    }
    if (job.batch) return NextItem();
    auto* command = static_cast<netmsg::TNXChannel_ModemConfigureMessage*>(job.message.get());
    Send(command, command->ConfigurationString);
  }

  // The first message of the running batch not yet run; the batch completes when none is
  // left.
  void NextItem() {
    auto* batch = static_cast<netmsg::TNXCustomBatchMessage*>(running->message.get());
    if (batch->InMsgList.Count() == 0) return FinishJob(0);
    TNXCustomMessage* item = batch->InMsgList.First();
    batch->ItemPrepare(item);
    auto* command = static_cast<netmsg::TNXChannel_ModemConfigureMessage*>(item);
    if (!IsOneCommandLine(command->ConfigurationString)) {
      Log(kLogError, "Modem: a configuration string must be one command line");
      return ItemDone(E_HN_INVALID_MESSAGE);
    }
    Send(item, command->ConfigurationString);
  }

  void Send(TNXCustomMessage* subject, const std::string& command, Phase phase = Phase::kCommand) {
    ex = Exchange{};
    ex.phase = phase;
    ex.command = command;
    ex.subject = subject;
    Attempt();
  }

  void Attempt() {
    ex.info.clear();
    ex.simPin = ex.simOther = false;
    Log(kLogInfo, "Modem: > " + MaskModemSecrets(ex.command));
    Write(ex.command + "\r");
    ArmTimer();
  }

  void ArmTimer() {
    const uint64_t generation = ++exchangeGeneration;
    timer.expires_after(std::chrono::milliseconds(std::max<uint32_t>(ex.subject->TimeoutValue(), 1)));
    timer.async_wait([this, generation](const boost::system::error_code& error) {
      if (error || generation != exchangeGeneration || ex.phase == Phase::kIdle) return;
      TimedOut();
    });
  }

  void StopTimer() {
    ++exchangeGeneration;
    timer.cancel();
  }

  void TimedOut() {
    Log(kLogError, "Modem: no answer to " + MaskModemSecrets(ex.command));
    if (ex.phase == Phase::kPrompt) Write(std::string(1, kEsc));  // leave the text input
    TNXCustomMessage& subject = *ex.subject;
    if (!ex.textWritten && subject.CanRetry()) {
      ++subject.RetryCount;
      cb.notify(WM_HN_MANAGER_MSG_RETRIED, static_cast<intptr_t>(subject.MsgNumber));
      return Attempt();
    }
    EndExchange(E_HN_MSG_TOO_MANY_RETRIES);
  }

  void OnPrompt() {
    auto* sms = static_cast<netmsg::TNXPID0011_SMSMessage*>(running->message.get());
    const auto& text = sms->Data.Bytes();
    Log(kLogInfo, "Modem: > SMS text of " + std::to_string(text.size()) + " characters");
    std::string bytes(text.begin(), text.end());
    bytes.push_back(kCtrlZ);
    ex.phase = Phase::kSmsText;
    ex.textWritten = true;
    Write(std::move(bytes));
    ArmTimer();
  }

  void OnFinal(Ending ending) {
    const Job& job = *running;
    if (job.connect) return EndExchange(0);  // a modem answered
    if (job.sms) {
      const bool sent = ending == Ending::kOk && ex.phase == Phase::kSmsText;
      return EndExchange(sent ? 0 : E_HN_MODEM_REQUEST_REFUSED);
    }
    auto* request = dynamic_cast<netmsg::TNXChannel_ModemRequestMessage*>(ex.subject);
    int32_t result;
    if (request != nullptr) {
      request->ModemAnswer = ex.info;
      if (ending == Ending::kError)
        result = E_HN_MODEM_REQUEST_REFUSED;
      else if (ex.simPin)
        result = S_HN_MODEM_SIM_PIN_WANTED;
      else if (ex.simOther)
        result = E_HN_MODEM_REQUEST_REFUSED;
      else
        result = ex.info.empty() ? E_HN_MODEM_NO_INFORMATION : S_HN_MODEM_REQUEST_ANSWERED;
    } else {
      if (ending == Ending::kError || ex.simOther)
        result = E_HN_MODEM_CONFIG_REFUSED;
      else
        result = ex.simPin ? S_HN_MODEM_SIM_PIN_WANTED : 0;
    }
    EndExchange(result);
  }

  // The exchange of the running job ended with `result`.
  void EndExchange(int32_t result) {
    StopTimer();
    ex.phase = Phase::kIdle;
    Job& job = *running;
    if (job.connect) {
      if (result < 0) {
        Log(kLogError, "Modem: no modem answers on serial port " + std::to_string(serialNumber));
        ClosePort();
        return FinishJob(E_HN_CHNL_CONNECT_FAILED);
      }
      cb.notify(WM_HN_MANAGER_STATE, 0);
      return FinishJob(0);
    }
    if (job.batch) return ItemDone(result);
    FinishJob(result);
  }

  // The running batch message is done: it completes on its own and joins OutMsgList.
  void ItemDone(int32_t result) {
    auto* batch = static_cast<netmsg::TNXCustomBatchMessage*>(running->message.get());
    TNXCustomMessage* item = batch->InMsgList.First();
    item->ResultCode = result;
    if (auto copy = item->Clone()) Complete(std::move(copy), result);
    batch->ItemProcess(item);
    if (result < 0 && !batch->AllowFailedItems) return FinishJob(result);
    NextItem();
  }

  void FinishJob(int32_t result) {
    std::unique_ptr<Job> job = std::move(running);
    if (job) Complete(std::move(job->message), result);
    asio::post(io, [this] { Next(); });
  }

  // Ends the running job and every queued one.
  void EndAll(int32_t result) {
    if (running) {
      StopTimer();
      const bool exchangeRunning = ex.phase != Phase::kIdle;
      if (ex.phase == Phase::kPrompt && port) Write(std::string(1, kEsc));
      ex.phase = Phase::kIdle;
      std::unique_ptr<Job> job = std::move(running);
      if (job->batch) {
        // The message that was running carries the batch's result too.
        auto* batch = static_cast<netmsg::TNXCustomBatchMessage*>(job->message.get());
        if (exchangeRunning && batch->InMsgList.Count() > 0) {
          TNXCustomMessage* item = batch->InMsgList.First();
          item->ResultCode = result;
          if (auto copy = item->Clone()) Complete(std::move(copy), result);
          batch->ItemProcess(item);
        }
      }
      if (job->connect) ClosePort();
      Complete(std::move(job->message), job->connect ? E_HN_CHNL_CONNECT_FAILED : result);
    }
    std::deque<std::unique_ptr<Job>> waiting;
    waiting.swap(queue);
    for (auto& job : waiting) Complete(std::move(job->message), result);
  }
};

// ---------------------------------------------------------------------------------------

ModemChannel::ModemChannel(asio::io_context& io, Callbacks callbacks)
    : impl_(std::make_unique<Impl>(io, std::move(callbacks))) {}

ModemChannel::~ModemChannel() = default;

bool ModemChannel::Carries(const TNXCustomMessage& message) {
  if (dynamic_cast<const netmsg::TNXChannel_ConnectGPRSModemMessage*>(&message) != nullptr)
    return true;
  if (IsModemCommand(message)) return true;
  if (dynamic_cast<const netmsg::TNXPID0011_ConfigureSMSProtocol*>(&message) != nullptr)
    return false;
  if (dynamic_cast<const netmsg::TNXPID0011_SMSMessage*>(&message) != nullptr) return true;
  if (const auto* batch = dynamic_cast<const netmsg::TNXBatchMessage*>(&message)) {
    for (int i = 0; i < batch->InMsgList.Count(); ++i)
      if (!IsModemCommand(*batch->InMsgList.GetItems(i))) return false;
    return true;
  }
  return false;
}

void ModemChannel::Handle(std::unique_ptr<TNXCustomMessage> message) {
  Impl& m = *impl_;
  auto job = std::make_unique<Impl::Job>();
  if (auto* connect = dynamic_cast<netmsg::TNXChannel_ConnectGPRSModemMessage*>(message.get())) {
    // A new connect replaces the modem that was open.
    const bool wasOpen = m.port != nullptr;
    m.ClosePort();
    m.EndAll(E_HN_CHNL_DISCONNECTING);
    if (wasOpen) m.cb.notify(WM_HN_MANAGER_STATE, 1);
    std::string why;
    if (!m.OpenPort(*connect, why)) {
      m.Log(kLogError, "Modem: connect " + why);
      return m.Complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    m.Log(kLogInfo, "Modem: connect " + why);
    job->connect = true;
  } else if (auto* sms = dynamic_cast<netmsg::TNXPID0011_SMSMessage*>(message.get())) {
    const auto& text = sms->Data.Bytes();
    const bool textOk = std::none_of(text.begin(), text.end(), [](uint8_t b) {
      return b == static_cast<uint8_t>(kCtrlZ) || b == static_cast<uint8_t>(kEsc);
    });
    if (!IsPhoneNumber(sms->RemotePhoneNumber) || !textOk) {
      m.Log(kLogError, "Modem: an SMS needs a phone number of digits and a text without Ctrl-Z or ESC");
      return m.Complete(std::move(message), E_HN_INVALID_MESSAGE);
    }
    job->sms = true;
  } else if (dynamic_cast<netmsg::TNXBatchMessage*>(message.get()) != nullptr) {
    job->batch = true;
  } else if (auto* command = dynamic_cast<netmsg::TNXChannel_ModemConfigureMessage*>(message.get())) {
    if (!IsOneCommandLine(command->ConfigurationString)) {
      m.Log(kLogError, "Modem: a configuration string must be one command line");
      return m.Complete(std::move(message), E_HN_INVALID_MESSAGE);
    }
  } else {
    return m.Complete(std::move(message), E_HN_INVALID_MESSAGE);
  }
  job->message = std::move(message);
  if (job->connect) {
    // Ahead of anything queued: the queue was just emptied.
    m.queue.push_front(std::move(job));
    m.Next();
    return;
  }
  m.Enqueue(std::move(job));
}

void ModemChannel::CancelAll(int32_t result) { impl_->EndAll(result); }

bool ModemChannel::CancelOne(const platform::Guid& guid, int32_t result) {
  Impl& m = *impl_;
  for (auto it = m.queue.begin(); it != m.queue.end(); ++it) {
    if ((*it)->message->GUID() == guid) {
      std::unique_ptr<Impl::Job> job = std::move(*it);
      m.queue.erase(it);
      m.Complete(std::move(job->message), result);
      return true;
    }
  }
  if (m.running && m.running->message->GUID() == guid) {
    // Only the running one: the queue behind it goes on.
    std::deque<std::unique_ptr<Impl::Job>> rest;
    rest.swap(m.queue);
    m.EndAll(result);
    m.queue.swap(rest);
    asio::post(m.io, [&m] { m.Next(); });
    return true;
  }
  return false;
}

bool ModemChannel::Close(int32_t waitingResult) {
  Impl& m = *impl_;
  const bool wasOpen = m.port != nullptr;
  m.ClosePort();
  m.EndAll(waitingResult);
  if (wasOpen) m.Log(kLogInfo, "Modem: serial port " + std::to_string(m.serialNumber) + " closed");
  return wasOpen;
}

bool ModemChannel::IsOpen() const { return impl_->port != nullptr; }


// ---------------------------------------------------------------------------------------
// The dial-up modem

namespace {

// The escape needs 1 s without a byte on the line before it; the wait runs from the end of
// the last write, with a margin for the bytes still on their way through the line.
constexpr auto kEscapeGuard = std::chrono::milliseconds(1200);
constexpr size_t kCarrierTail = 16;

// Serial ports held by a dial-up modem, process-wide: one manager's modem at a time.
std::mutex gHeldPortsLock;
std::set<int32_t> gHeldPorts;

bool HoldPort(int32_t number) {
  std::lock_guard guard(gHeldPortsLock);
  return gHeldPorts.insert(number).second;
}

void ReleasePort(int32_t number) {
  std::lock_guard guard(gHeldPortsLock);
  gHeldPorts.erase(number);
}

int32_t DialFailure(const std::string& line) {
  if (line == "BUSY") return E_HN_MODEM_BUSY;
  if (line == "NO CARRIER") return E_HN_MODEM_NO_CARRIER;
  if (line == "NO ANSWER") return E_HN_MODEM_NO_ANSWER;
  if (line == "NO DIALTONE") return E_HN_MODEM_NO_DIALTONE;
  return E_HN_MODEM_REQUEST_REFUSED;
}

template <typename T>
T* AsA(TNXCustomMessage* m) {
  return dynamic_cast<T*>(m);
}

}  // namespace

struct DialupModem::Impl {
  Impl(asio::io_context& i, Callbacks c) : io(i), cb(std::move(c)), timer(i) {}

  enum class Kind { kConnect, kCommand, kDial, kWaitForCall, kEscape, kHangup };
  struct Job {
    std::unique_ptr<TNXCustomMessage> message;
    Kind kind = Kind::kCommand;
    std::string command;          // the line to write, without its CR
    bool expectConnect = false;   // a dial or an answer
  };
  enum class Mode { kCommand, kData };
  enum class Phase { kIdle, kAnswer, kRing, kGuard, kEscapeAnswer };

  asio::io_context& io;
  Callbacks cb;
  std::unique_ptr<asio::serial_port> port;
  uint64_t portGeneration = 0;
  int32_t portNumber = 0;
  bool held = false;
  std::array<uint8_t, 512> readBuffer{};
  ModemReader reader;
  Mode mode = Mode::kCommand;
  std::string tail;  // the last bytes of data mode, where "NO CARRIER" may begin
  std::chrono::steady_clock::time_point lastWrite{};

  std::deque<std::unique_ptr<Job>> queue;
  std::unique_ptr<Job> running;
  Phase phase = Phase::kIdle;
  asio::steady_timer timer;
  uint64_t timerGeneration = 0;

  void Log(uint32_t level, const std::string& text) { cb.log(level, text); }

  // ---- the port ----

  bool OpenPort(const netmsg::TNXChannel_ModemConnectMessage& connect, std::string& why) {
    why = "serial port " + std::to_string(connect.SerialPort);
    if (!HoldPort(connect.SerialPort)) {
      why += " - held by another manager's modem";
      return false;
    }
    std::string path;
    auto newPort = std::make_unique<asio::serial_port>(io);
    const boost::system::error_code error = OpenSerialLine(*newPort, connect.SerialPort, connect.BaudRate, path);
    why += " (" + path + ")";
    if (error) {
      ReleasePort(connect.SerialPort);
      why += " - " + error.message();
      return false;
    }
    port = std::move(newPort);
    portNumber = connect.SerialPort;
    held = true;
    ++portGeneration;
    mode = Mode::kCommand;
    reader.Reset();
    Read(portGeneration);
    return true;
  }

  // Closes the port; a call in data mode leaves it (not by the far end).
  bool ClosePort() {
    LeaveData(false);
    if (!port) return false;
    boost::system::error_code ignored;
    port->cancel(ignored);
    port->close(ignored);
    port.reset();
    ++portGeneration;
    if (held) ReleasePort(portNumber);
    held = false;
    return true;
  }

  void Read(uint64_t generation) {
    port->async_read_some(asio::buffer(readBuffer),
                          [this, generation](const boost::system::error_code& error, size_t size) {
                            if (generation != portGeneration || !port) return;
                            if (error) return PortFailed(error.message());
                            Received(size);
                            if (generation == portGeneration && port) Read(generation);
                          });
  }

  void Write(std::string bytes, std::function<void(bool, size_t)> done = {}) {
    if (!port) return;
    lastWrite = std::chrono::steady_clock::now();
    auto buffer = std::make_shared<std::string>(std::move(bytes));
    asio::async_write(*port, asio::buffer(*buffer),
                      [this, buffer, done = std::move(done), generation = portGeneration](
                          const boost::system::error_code& error, size_t size) {
                        if (generation != portGeneration || !port) return;
                        lastWrite = std::chrono::steady_clock::now();
                        if (done) done(!error, size);
                        if (error) return PortFailed(error.message());
                        cb.notify(WM_HN_MANAGER_TX, static_cast<intptr_t>(size));
                      });
  }

  void PortFailed(const std::string& why) {
    Log(kLogError, "Modem: serial port " + std::to_string(portNumber) + " closed - " + why);
    LeaveData(true);
    ClosePort();
    auto closed = std::make_unique<netmsg::TNXChannel_SocketClosedMessage>();
    closed->MsgNumber = NextArrivalNumber();
    closed->Reason = 1;
    closed->ResultCode = E_HN_CHNL_READ_FAILED;
    cb.arrive(std::move(closed));
    cb.notify(WM_HN_MANAGER_STATE, 1);
    EndAll(E_HN_CHNL_NOT_CONNECTED);
  }

  // ---- data mode ----

  void EnterData() {
    mode = Mode::kData;
    tail.clear();
    reader.Reset();
    Log(kLogInfo, "Modem: call up, data mode");
    cb.dataMode(true, false);
  }

  void LeaveData(bool carrierLost) {
    if (mode != Mode::kData) return;
    mode = Mode::kCommand;
    reader.Reset();
    tail.clear();
    cb.dataMode(false, carrierLost);
  }

  void CarrierLost() {
    Log(kLogInfo, "Modem: NO CARRIER, the call ended");
    LeaveData(true);
    auto closed = std::make_unique<netmsg::TNXChannel_SocketClosedMessage>();
    closed->MsgNumber = NextArrivalNumber();
    closed->Reason = 0;
    closed->ResultCode = 0;
    cb.arrive(std::move(closed));
    cb.notify(WM_HN_MANAGER_STATE, 1);
  }

  void Received(size_t size) {
    const uint8_t* data = readBuffer.data();
    if (mode == Mode::kData) {
      // The modem's "NO CARRIER" among the call's bytes: what came before it is the call's.
      const std::string seen = tail + std::string(reinterpret_cast<const char*>(data), size);
      const size_t at = seen.find("NO CARRIER");
      if (at == std::string::npos) {
        cb.data(data, size);
        tail = seen.size() > kCarrierTail ? seen.substr(seen.size() - kCarrierTail) : seen;
      } else {
        if (at > tail.size()) cb.data(data, at - tail.size());
        CarrierLost();
      }
      cb.notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
      return;
    }
    reader.Feed(data, size, [this](const ModemLine& line) { OnLine(line); });
    cb.notify(WM_HN_MANAGER_RX, static_cast<intptr_t>(size));
  }

  // ---- lines in command mode ----

  void OnLine(const ModemLine& line) {
    if (mode == Mode::kData) return;  // a CONNECT before this line switched modes
    if (line.kind == ModemLineKind::kUnsolicited && line.text == "RING") return OnRing();
    if (phase != Phase::kAnswer && phase != Phase::kEscapeAnswer) {
      Log(kLogInfo, "Modem: < " + MaskModemSecrets(line.text) + " (not asked for)");
      return;
    }
    Job& job = *running;
    if (phase == Phase::kAnswer && line.text == job.command) return;  // the echo
    Log(kLogInfo, "Modem: < " + MaskModemSecrets(line.text));
    if (phase == Phase::kEscapeAnswer) {
      if (line.kind == ModemLineKind::kOk) return Escaped();
      if (line.kind == ModemLineKind::kError) return Finish(E_HN_MODEM_CONFIG_REFUSED);
      return;
    }
    if (line.kind == ModemLineKind::kConnect) {
      if (!job.expectConnect) return;
      EnterData();
      return Finish(0);
    }
    if (line.kind == ModemLineKind::kOk) {
      // A dial closed with OK set up no call.
      return Finish(job.expectConnect ? E_HN_MODEM_NO_CARRIER : 0);
    }
    if (line.kind != ModemLineKind::kError) return;
    switch (job.kind) {
      case Kind::kConnect: return Finish(0);  // a modem answered
      case Kind::kDial: return Finish(DialFailure(line.text));
      default: return Finish(E_HN_MODEM_CONFIG_REFUSED);
    }
  }

  void OnRing() {
    Log(kLogInfo, "Modem: < RING");
    auto ring = std::make_unique<netmsg::TNXChannel_ModemRingDetected>();
    ring->MsgNumber = NextArrivalNumber();
    ring->ResultCode = 0;
    cb.arrive(std::move(ring));
    if (running && running->kind == Kind::kWaitForCall && phase == Phase::kRing) Finish(0);
  }

  // ---- running the queue ----

  void Enqueue(std::unique_ptr<Job> job) {
    if (queue.size() >= kMaxWaiting) {
      Log(kLogError, "Modem: too many messages waiting");
      return cb.complete(std::move(job->message), E_HN_CHNL_WRITE_FAILED);
    }
    queue.push_back(std::move(job));
    Next();
  }

  void Next() {
    while (!running && !queue.empty()) {
      running = std::move(queue.front());
      queue.pop_front();
      Start();
    }
  }

  void Start() {
    Job& job = *running;
    if (job.kind == Kind::kConnect) return Send("AT");
    if (!port) return Finish(E_HN_CHNL_NOT_CONNECTED);
    switch (job.kind) {
      case Kind::kWaitForCall:
        if (mode == Mode::kData) return InDataMode();
        phase = Phase::kRing;
        return ArmTimer();
      case Kind::kEscape:
        if (mode != Mode::kData) return Finish(0);  // already in command mode
        return BeginEscape();
      case Kind::kHangup:
        if (mode == Mode::kData) return BeginEscape();
        return Send(job.command);
      default:
        if (mode == Mode::kData) return InDataMode();
        return Send(job.command);
    }
  }

  void InDataMode() {
    Log(kLogError, "Modem: " + running->message->ClassName() + " cannot run during a call in data mode");
    Finish(E_HN_INVALID_MESSAGE);
  }

  void Send(const std::string& command) {
    phase = Phase::kAnswer;
    Log(kLogInfo, "Modem: > " + MaskModemSecrets(command));
    Write(command + "\r");
    ArmTimer();
  }

  // Leaves data mode for the panel link at once; the escape goes out after the guard time.
  void BeginEscape() {
    LeaveData(false);
    phase = Phase::kGuard;
    const auto due = std::max(lastWrite + kEscapeGuard, std::chrono::steady_clock::now());
    const uint64_t generation = ++timerGeneration;
    timer.expires_at(due);
    timer.async_wait([this, generation](const boost::system::error_code& error) {
      if (error || generation != timerGeneration || phase != Phase::kGuard) return;
      // Bytes written meanwhile (none should be) restart the guard.
      if (std::chrono::steady_clock::now() < lastWrite + kEscapeGuard) return BeginEscape();
      const std::string escape = running->kind == Kind::kEscape
                                     ? static_cast<netmsg::TNXChannel_ModemSetCommandModeMessage*>(
                                           running->message.get())->ConfigurationString
                                     : std::string("+++");
      Log(kLogInfo, "Modem: > " + escape);
      phase = Phase::kEscapeAnswer;
      Write(escape);
      ArmTimer(kEscapeGuard);
    });
  }

  void Escaped() {
    if (running->kind == Kind::kHangup) return Send(running->command);
    Finish(0);
  }

  void ArmTimer(std::chrono::milliseconds extra = std::chrono::milliseconds(0)) {
    const uint64_t generation = ++timerGeneration;
    const TNXCustomMessage& subject = *running->message;
    timer.expires_after(std::chrono::milliseconds(std::max<uint32_t>(subject.TimeoutValue(), 1)) + extra);
    timer.async_wait([this, generation](const boost::system::error_code& error) {
      if (error || generation != timerGeneration || !running) return;
      TimedOut();
    });
  }

  void StopTimer() {
    ++timerGeneration;
    timer.cancel();
  }

  void TimedOut() {
    Job& job = *running;
    TNXCustomMessage& subject = *job.message;
    const bool repeatable = phase == Phase::kRing || (phase == Phase::kAnswer && job.kind != Kind::kDial);
    if (repeatable && subject.CanRetry()) {
      ++subject.RetryCount;
      cb.notify(WM_HN_MANAGER_MSG_RETRIED, static_cast<intptr_t>(subject.MsgNumber));
      if (phase == Phase::kRing) return ArmTimer();
      return Send(job.command);
    }
    Log(kLogError, "Modem: no answer to " + subject.ClassName());
    Finish(E_HN_MSG_TOO_MANY_RETRIES);
  }

  void Finish(int32_t result) {
    StopTimer();
    phase = Phase::kIdle;
    std::unique_ptr<Job> job = std::move(running);
    if (!job) return;
    if (job->kind == Kind::kConnect) {
      if (result < 0) {
        Log(kLogError, "Modem: no modem answers on serial port " + std::to_string(portNumber));
        ClosePort();
        result = E_HN_CHNL_CONNECT_FAILED;
      } else {
        cb.notify(WM_HN_MANAGER_STATE, 0);
      }
    }
    cb.complete(std::move(job->message), result);
    asio::post(io, [this] { Next(); });
  }

  void EndAll(int32_t result) {
    if (running) {
      StopTimer();
      phase = Phase::kIdle;
      std::unique_ptr<Job> job = std::move(running);
      if (job->kind == Kind::kConnect) {
        ClosePort();
        result = E_HN_CHNL_CONNECT_FAILED;
      }
      cb.complete(std::move(job->message), result);
    }
    std::deque<std::unique_ptr<Job>> waiting;
    waiting.swap(queue);
    for (auto& job : waiting) cb.complete(std::move(job->message), result);
  }
};

DialupModem::DialupModem(asio::io_context& io, Callbacks callbacks)
    : impl_(std::make_unique<Impl>(io, std::move(callbacks))) {}

DialupModem::~DialupModem() {
  // The port goes back for another manager's modem.
  if (impl_->held) ReleasePort(impl_->portNumber);
}

bool DialupModem::Carries(const TNXCustomMessage& message) {
  using namespace netmsg;
  const auto* m = &message;
  if (dynamic_cast<const TNXChannel_ModemConnectMessage*>(m) != nullptr) return true;
  return dynamic_cast<const TNXChannel_ModemConfigureMessage*>(m) != nullptr ||
         dynamic_cast<const TNXChannel_ModemDialMessage*>(m) != nullptr ||
         dynamic_cast<const TNXChannel_ModemWaitForCallMessage*>(m) != nullptr ||
         dynamic_cast<const TNXChannel_ModemSetCommandModeMessage*>(m) != nullptr ||
         dynamic_cast<const TNXChannel_ModemHangupMessage*>(m) != nullptr;
}

void DialupModem::Handle(std::unique_ptr<TNXCustomMessage> message) {
  using namespace netmsg;
  Impl& d = *impl_;
  auto job = std::make_unique<Impl::Job>();
  TNXCustomMessage* m = message.get();
  auto invalid = [&](const std::string& why) {
    d.Log(kLogError, "Modem: " + why);
    d.cb.complete(std::move(message), E_HN_INVALID_MESSAGE);
  };
  if (auto* connect = AsA<TNXChannel_ModemConnectMessage>(m)) {
    // A new connect replaces the modem that was open.
    const bool wasOpen = d.ClosePort();
    d.EndAll(E_HN_CHNL_DISCONNECTING);
    if (wasOpen) d.cb.notify(WM_HN_MANAGER_STATE, 1);
    std::string why;
    if (!d.OpenPort(*connect, why)) {
      d.Log(kLogError, "Modem: connect " + why);
      return d.cb.complete(std::move(message), E_HN_CHNL_CONNECT_FAILED);
    }
    d.Log(kLogInfo, "Modem: connect " + why);
    job->kind = Impl::Kind::kConnect;
    job->command = "AT";
    job->message = std::move(message);
    d.queue.push_front(std::move(job));
    return d.Next();
  }
  if (auto* configure = AsA<TNXChannel_ModemConfigureMessage>(m)) {
    if (!IsOneCommandLine(configure->ConfigurationString))
      return invalid("a configuration string must be one command line");
    job->command = configure->ConfigurationString;
  } else if (auto* dial = AsA<TNXChannel_ModemDialMessage>(m)) {
    job->kind = Impl::Kind::kDial;
    const std::string& number = dial->PanelPhoneNumber;
    if (number == "ATA") {
      job->command = "ATA";
      job->expectConnect = true;
    } else if (number == "ATH1") {
      job->command = "ATH1";
    } else if (IsPhoneNumber(number)) {
      job->command = std::string(dial->ModemDialingMethod == 1 ? "ATDP" : "ATDT") + number;
      job->expectConnect = true;
    } else {
      return invalid("a dial needs a number of digits, '+', '#' and '*', or ATA or ATH1");
    }
  } else if (AsA<TNXChannel_ModemWaitForCallMessage>(m)) {
    job->kind = Impl::Kind::kWaitForCall;
  } else if (auto* escape = AsA<TNXChannel_ModemSetCommandModeMessage>(m)) {
    if (!IsOneCommandLine(escape->ConfigurationString)) return invalid("the escape must be one line");
    job->kind = Impl::Kind::kEscape;
  } else if (auto* hangup = AsA<TNXChannel_ModemHangupMessage>(m)) {
    if (!IsOneCommandLine(hangup->ConfigurationString))
      return invalid("a hang-up string must be one command line");
    job->kind = Impl::Kind::kHangup;
    job->command = hangup->ConfigurationString;
  } else {
    return invalid(m->ClassName() + " is not a dial-up modem's message");
  }
  job->message = std::move(message);
  d.Enqueue(std::move(job));
}

bool DialupModem::WriteData(std::vector<uint8_t> bytes, std::function<void(bool, size_t)> done) {
  Impl& d = *impl_;
  if (d.mode != Impl::Mode::kData || !d.port) return false;
  d.Write(std::string(bytes.begin(), bytes.end()), std::move(done));
  return true;
}

void DialupModem::CancelAll(int32_t result) { impl_->EndAll(result); }

bool DialupModem::CancelOne(const platform::Guid& guid, int32_t result) {
  Impl& d = *impl_;
  for (auto it = d.queue.begin(); it != d.queue.end(); ++it) {
    if ((*it)->message->GUID() == guid) {
      std::unique_ptr<Impl::Job> job = std::move(*it);
      d.queue.erase(it);
      d.cb.complete(std::move(job->message), result);
      return true;
    }
  }
  if (d.running && d.running->message->GUID() == guid) {
    std::deque<std::unique_ptr<Impl::Job>> rest;
    rest.swap(d.queue);
    d.EndAll(result);
    d.queue.swap(rest);
    asio::post(d.io, [&d] { d.Next(); });
    return true;
  }
  return false;
}

bool DialupModem::Close(int32_t waitingResult) {
  Impl& d = *impl_;
  const bool wasOpen = d.ClosePort();
  d.EndAll(waitingResult);
  if (wasOpen) d.Log(kLogInfo, "Modem: serial port " + std::to_string(d.portNumber) + " closed");
  return wasOpen;
}

bool DialupModem::IsOpen() const { return impl_->port != nullptr; }

}  // namespace halvion_network
