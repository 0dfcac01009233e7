// The GPRS modem channel: its messages, its configuration by the host, the connect and
// AT set-up steps, the SIM PIN, the signal check on the heart beat with its trouble
// events, and SMS texts for the host.
//
// Configuration runs on the host's thread under the driver lock; the connect answer, the
// set-up steps, the heart beat and the answers run on the state-machine thread (their
// callers hold the lock). The SIM PIN reaches only the messages that carry it to the
// library; no log line shows it, nor a configuration string the host supplies.
#include "driver/gprs_modem.h"

#include <algorithm>
#include <cstring>

#include "driver/driver_keys.h"
#include "driver/driver_log.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "foundation/ansi_text.h"
#include "halvion_network/hn_manager.h"
#include "platform/text_utf16.h"

using namespace netmsg;

namespace {

// Operations that write their name with ": BEGIN" and ": END".
class ModemLogScope {
 public:
  explicit ModemLogScope(const char* name) : name_(name) {
    DriverLog(kLogLevelInfo, std::string(name_) + ": BEGIN");
  }
  ~ModemLogScope() {
    try {
      DriverLog(kLogLevelInfo, std::string(name_) + ": END");
    } catch (...) {
    }
  }
  ModemLogScope(const ModemLogScope&) = delete;
  ModemLogScope& operator=(const ModemLogScope&) = delete;

 private:
  const char* name_;
};

// The bytes of a record field up to its first 0 byte, at most `size`.
std::string FieldText(const uint8_t* field, size_t size) {
  const uint8_t* end = std::find(field, field + size, uint8_t{0});
  return std::string(field, end);
}

// Wide host text as 8-bit text of the system code page.
std::string HostText(const char16_t* text) {
  return foundation::ToAnsi(platform::Utf16zToUtf8(text)).str();
}

using hvnet::WipeText;

// A receiver event of the modems: one line (so that the decision shows in the log
// whatever the event queue makes of it), then the event.
void RaiseModemEvent(TNRX840& r, int32_t id) {
  DriverLogFormat(kLogLevelInfo, "GPRSModem: internal event %d", id);
  r.InsertInternalEvent(id, 0, nullptr);
}

// "31" -> 31; anything but an optional sign and decimal digits -> 0.
int32_t NumberOr0(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

int32_t ModemAnswerToRSSI(int32_t result, const std::string& answer) {
  if (result < 0) return 0;
  std::string text = answer;
  const size_t prefix = text.find("\r\n+CSQ: ");
  if (prefix != std::string::npos) text.erase(prefix, 8);
  const size_t comma = text.find(',');
  const int32_t n = comma == std::string::npos ? 0 : NumberOr0(text.substr(0, comma));
  if (n == 99) return 0;
  return 113 - 2 * n;
}

// ---------------------------------------------------------------------------------------
// TGPRSModem

TGPRSModem::TGPRSModem()
    : ConfigurationStrings{"AT&F",      "ATQ0V1E0",  "AT+CMEE=1",
                           "AT+CPIN?",  "AT+CMGF=1", "AT+CNMI=1,2,0,0,0"} {}

TGPRSModem::~TGPRSModem() { WipeText(SimCardPIN); }

std::string TGPRSModem::GetConfigurationStringsText() const {
  std::string text;
  for (const std::string& line : ConfigurationStrings) text += line + "\r\n";
  return text;
}

void TGPRSModem::SetConfigurationStringsText(const std::string& text) {
  ConfigurationStrings.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      ConfigurationStrings.push_back(text.substr(start));
      break;
    }
    ConfigurationStrings.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

void TGPRSModem::Assign(const THVNETChannel& source) {
  THVNETChannel::Assign(source);
  if (const auto* modem = dynamic_cast<const TGPRSModem*>(&source)) {
    PhoneNumber = modem->PhoneNumber;
    COMPort = modem->COMPort;
    BaudRate = modem->BaudRate;
    SimCardPIN = modem->SimCardPIN;
    RSSI = modem->RSSI;
    ChannelBitErrorRate = modem->ChannelBitErrorRate;
    NetworkMonitoringFrequency = modem->NetworkMonitoringFrequency;
    ConfigurationStrings.insert(ConfigurationStrings.end(), modem->ConfigurationStrings.begin(),
                                modem->ConfigurationStrings.end());
  }
}

void TGPRSModem::ConfigureHeartBeat(TNXConfigPanelMessage& msg) {
  msg.QueueLowRatio = 10;
  msg.HeartBeatTimeout = 15000;
  CalculatedCheckFactor = NetworkMonitoringFrequency / 15 - 1;
  CheckFactor = 255;
}

void TGPRSModem::ConfigureStack(TNXConfigSelectStackMessage& msg) const {
  msg.StackOverQP903 = false;
  msg.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_SMS;
}

void TGPRSModem::ConfigureHN_GPRSModemParams(TNXPID0011_ConfigureSMSProtocol& msg) const {
  msg.PhoneNumber = PhoneNumber;
}

void TGPRSModem::ConnectModem(TNXChannel_ConnectGPRSModemMessage& msg) const {
  msg.SerialPort = COMPort;
  msg.BaudRate = BaudRate;
  msg.PhoneNumber = PhoneNumber;
  msg.SimCardPIN = SimCardPIN;
}

void TGPRSModem::ConfigureModem(TNXBatchMessage& batch) const {
  for (const std::string& line : ConfigurationStrings) {
    auto msg = std::make_unique<TNXChannel_ModemConfigureMessage>();
    msg->ConfigurationString = line;
    msg->RetryTimeout = 8000;
    msg->RetryCountMax = 1;
    msg->RetryIncremental = false;
    msg->WaitPushTimeout = 10000;
    batch.InMsgList.Add(std::move(msg));
  }
}

void TGPRSModem::ConfigureSimCardPIN(TNXBatchMessage& batch) const {
  auto msg = std::make_unique<TNXChannel_ModemConfigureMessage>();
  msg->ConfigurationString = "AT+CPIN=\"" + SimCardPIN + "\"";
  msg->RetryTimeout = 8000;
  msg->RetryCountMax = 2;
  msg->RetryIncremental = true;
  msg->WaitPushTimeout = 10000;
  batch.InMsgList.Add(std::move(msg));
}

void TGPRSModem::RequestSignalStrengthOnHeartBeat(TNXChannel_ModemRequestMessage& msg) const {
  msg.ConfigurationString = "AT+CSQ";
  msg.ModemAnswer.clear();
  msg.RetryTimeout = 8000;
  msg.RetryCountMax = 2;
  msg.RetryIncremental = false;
  msg.WaitPushTimeout = 10000;
}

// ---------------------------------------------------------------------------------------
// Configuration by the host

void TNRX840::ConfigureGPRSModem(const TGPRSModem_Parameters* pGPRSModem_Parameters) {
  if (pGPRSModem_Parameters == nullptr) return;
  std::lock_guard guard(CS);
  const TGPRSModem_Parameters& params = *pGPRSModem_Parameters;
  const bool enabled = params.Enabled != 0;
  TGPRSModem* modem = fGPRSModems.FindById(params.ModemID);
  const bool created = modem == nullptr;
  if (created) {
    auto fresh = std::make_unique<TGPRSModem>();
    fresh->Id = params.ModemID;
    fresh->OwnerThreadID = SMThreadID();
    uint32_t id = 0;
    if (hn_manager_create(fresh->OwnerThreadID, &id) != HN_OK)
      DriverLogFormat(kLogLevelError, "hn_manager_create %08X", static_cast<uint32_t>(E_HN_FAIL));
    fresh->ManagerID = static_cast<int32_t>(id);
    modem = fGPRSModems.Add(std::move(fresh));
  } else if (modem->Enabled != enabled) {
    RaiseModemEvent(*this, modem->Enabled ? kReceiverEventGPRSModemDisabled
                                          : kReceiverEventGPRSModemEnabled);
  }
  modem->Enabled = enabled;
  modem->COMPort = params.COMPort;
  modem->BaudRate = params.BaudRate;
  modem->PhoneNumber = FieldText(params.Phone, sizeof params.Phone);
  WipeText(modem->SimCardPIN);
  modem->SimCardPIN = FieldText(params.SimcardPIN, sizeof params.SimcardPIN);
  modem->NetworkMonitoringFrequency = params.NetworkMonitoringFrequency;
  ConfigureMemoryLog(modem->ManagerID);
  ConfigureFileLog(modem->ManagerID);
  PostHostMessage(WM_GPRSModemConfigured, static_cast<uintptr_t>(modem->ManagerID),
                  created ? 1 : 2);
}

void TNRX840::ConfigureGPRSModemInitStrings(const char16_t* InitString, int32_t) {
  // The strings may carry "AT+CPIN=...": none of them is written to the log.
  std::string text = HostText(InitString);
  std::lock_guard guard(CS);
  for (const auto& modem : fGPRSModems) modem->SetConfigurationStringsText(text);
  WipeText(text);
}

// ---------------------------------------------------------------------------------------
// Connect and set-up (state-machine thread)

void TNRX840::ConnectGPRSModem(TGPRSModem* modem) {
  if (modem == nullptr) return;
  TNXChannel_ConnectGPRSModemMessage msg;
  modem->ConnectModem(msg);
  SendChannelStep(modem, msg, TChannelStep::kStart);
  WipeText(msg.SimCardPIN);
}

void TNRX840::SetUpConnectedModem(TGPRSModem* modem) {
  if (modem == nullptr) return;
  {
    TNXBatchMessage batch;
    batch.Tag = kTagModemConfiguration;
    modem->ConfigureModem(batch);
    SendChannelStep(modem, batch, TChannelStep::kModemSetUp);
  }
  TNXChannel_ModemConfigureMessage dummy;
  dummy.Tag = kTagModemDummy;
  dummy.ConfigurationString = "DUMMY";
  SendMessageToManager(modem->ManagerID, &dummy);
}

void TNRX840::SendSimCardPIN(TGPRSModem* modem) {
  if (modem == nullptr) return;
  TNXBatchMessage batch;
  batch.Tag = kTagModemSimCardPIN;
  modem->ConfigureSimCardPIN(batch);
  SendChannelStep(modem, batch, TChannelStep::kModemSetUp);
  if (batch.InMsgList.Count() > 0)
    WipeText(static_cast<TNXChannel_ModemConfigureMessage*>(batch.InMsgList.First())->ConfigurationString);
}

// ---------------------------------------------------------------------------------------
// Signal strength

void TNRX840::GPRSChannelHeartBeat(TGPRSModem*) {
  ModemLogScope scope("GPRSChannelHeartBeat");
  std::lock_guard guard(CS);
  for (const auto& modem : fGPRSModems) {
    if (!modem->Connected) continue;
    if (modem->CheckFactor >= modem->CalculatedCheckFactor || modem->CheckFactor == 255) {
      TNXChannel_ModemRequestMessage msg;
      modem->RequestSignalStrengthOnHeartBeat(msg);
      SendMessageToManager(modem->ManagerID, &msg);
      modem->CheckFactor = 0;
    } else {
      ++modem->CheckFactor;
    }
  }
}

int32_t TNRX840::GetGPRSSignalStrength() {
  std::lock_guard guard(CS);
  int32_t result = HVNET_E_FAIL;
  for (const auto& modem : fGPRSModems) {
    if (!modem->Connected) continue;
    TNXChannel_ModemRequestMessage msg;
    modem->RequestSignalStrengthOnHeartBeat(msg);
    if (SendMessageToManager(modem->ManagerID, &msg) >= 0) result = HVNET_S_OK;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// The library's answers to the modem's messages (state-machine thread, lock held)

void TNRX840::HandleGPRSModemAnswer(TNXCustomMessage& msg, TGPRSModem* modem) {
  std::lock_guard guard(CS);
  const int32_t result = msg.ResultCode;

  if (auto* connect = dynamic_cast<TNXChannel_ConnectGPRSModemMessage*>(&msg)) {
    WipeText(connect->SimCardPIN);
    if (modem == nullptr) return;
    modem->Connected = result >= 0;
    PostHostMessage(WM_GPRSModemConnected, static_cast<uintptr_t>(connect->SerialPort), result);
    if (modem->Connected) SetUpConnectedModem(modem);
    return;
  }

  if (auto* batch = dynamic_cast<TNXBatchMessage*>(&msg)) {
    // The SIM PIN batch's answer is not handled; nor is any other batch's.
    if (batch->Tag != kTagModemConfiguration) return;
    if (result != E_HN_MSG_CANCELLED) {
      PostHostMessage(WM_GPRSModemConfigResult, 0, result);
      return;
    }
    // Cancelled: the first of its messages that failed, if any did.
    for (const TNXCustomMessageList* list : {&batch->OutMsgList, &batch->InMsgList}) {
      for (int i = 0; i < list->Count(); ++i) {
        const int32_t itemResult = list->GetItems(i)->ResultCode;
        if (itemResult < 0) {
          PostHostMessage(WM_GPRSModemConfigResult, 0, itemResult);
          return;
        }
      }
    }
    return;
  }

  auto* command = dynamic_cast<TNXChannel_ModemConfigureMessage*>(&msg);
  if (command == nullptr || command->Tag == kTagModemDummy) return;
  // The SIM PIN's own answer goes no further than the host's message either.
  if (command->ConfigurationString.find("+CPIN=") != std::string::npos)
    WipeText(command->ConfigurationString);
  const bool request = dynamic_cast<TNXChannel_ModemRequestMessage*>(&msg) != nullptr;
  if (request && result == E_HN_MSG_TOO_MANY_RETRIES && fGPRSModems.Count() > 0) {
    // The troubles are kept on the first modem, whichever modem did not answer.
    TGPRSModem* first = fGPRSModems.Items(0);
    first->SetTrouble(ctGPRSSignalLost, true);
    first->SetTrouble(ctGPRSSignalBack, false);
    RaiseModemEvent(*this, kReceiverEventGPRSSignalLost);
    CancelPendingMessagesGPRSModems();
  }
  PostHostMessage(WM_GPRSModemConfigResult, 0, result);
  switch (result) {
    case S_HN_MODEM_SIM_PIN_WANTED:
      SendSimCardPIN(modem);
      break;
    case S_HN_MODEM_REQUEST_ANSWERED:
    case E_HN_MODEM_REQUEST_REFUSED:
    case E_HN_MODEM_NO_INFORMATION:
      HandleModemRequestReply(msg, modem != nullptr ? modem->ManagerID : 0);
      break;
    default:
      break;
  }
}

void TNRX840::HandleModemRequestReply(TNXCustomMessage& msg, int32_t managerID) {
  std::lock_guard guard(CS);
  TGPRSModem* modem = fGPRSModems.FindByManagerID(managerID);
  if (modem == nullptr) return;
  const auto* request = dynamic_cast<const TNXChannel_ModemRequestMessage*>(&msg);
  modem->RSSI = ModemAnswerToRSSI(msg.ResultCode, request ? request->ModemAnswer : std::string());
  int32_t index = 0;
  while (index < fGPRSModems.Count() && fGPRSModems.Items(index) != modem) ++index;
  PostHostMessage(WM_GPRSSignalStrength, static_cast<uintptr_t>(index), modem->RSSI);
  if (modem->RSSI != 0 && modem->HasTrouble(ctGPRSSignalLost)) {
    modem->SetTrouble(ctGPRSSignalLost, false);
    modem->SetTrouble(ctGPRSSignalBack, true);
    RaiseModemEvent(*this, kReceiverEventGPRSSignalBack);
  } else if (modem->RSSI == 0 && !modem->HasTrouble(ctGPRSSignalLost)) {
    modem->SetTrouble(ctGPRSSignalBack, false);
    modem->SetTrouble(ctGPRSSignalLost, true);
    RaiseModemEvent(*this, kReceiverEventGPRSSignalLost);
  }
}

// ---------------------------------------------------------------------------------------
// SMS texts of the host

int32_t TNRX840::SendSMSString(const TSMSStringRecord* SMSRecord) {
  if (SMSRecord == nullptr) return HVNET_E_FAIL;
  const std::string phone = HostText(SMSRecord->PhoneNo);
  const std::string text = HostText(SMSRecord->SMSString);
  std::lock_guard guard(CS);
  int32_t result = HVNET_E_FAIL;
  for (const auto& modem : fGPRSModems) {
    if (!modem->Connected) continue;
    TNXPID0011_SMSMessage msg;
    msg.RemotePhoneNumber = phone;
    msg.Data.Assign(std::vector<uint8_t>(text.begin(), text.end()));
    msg.Data.SetPosition(0);
    // A text the library did not take is not reported as sent.
    if (SendMessageToManager(modem->ManagerID, &msg) >= 0) result = HVNET_S_OK;
  }
  return result;
}
