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
#include "halvion_network/modem_channel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <deque>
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

}  // namespace halvion_network
