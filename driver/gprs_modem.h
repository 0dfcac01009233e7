// The GPRS modem channel's constants and its signal reading. The modem's messages
// (TGPRSModem, channels.h) and the driver's modem operations (TNRX840, nrx840.h) are in
// gprs_modem.cpp.
//
// A modem comes up through the configuration chain (heart beat, SMS stack, channel debug,
// SMS protocol, connect); once connected it gets its AT configuration strings as one
// batch. The network library reports each configuration step on its own, and the driver
// reacts to these results of the library (hn_manager.h):
//   S_HN_MODEM_SIM_PIN_WANTED    the SIM wants its PIN: the driver sends "AT+CPIN="<PIN>"";
//   S_HN_MODEM_REQUEST_ANSWERED,
//   E_HN_MODEM_REQUEST_REFUSED,
//   E_HN_MODEM_NO_INFORMATION    a signal request was answered, refused or left without the
//                                CSQ line: the signal strength is read from the answer (the
//                                two negative ones give 0, no signal);
//   E_HN_MSG_TOO_MANY_RETRIES    the modem did not answer a request at all: signal lost, and
//                                every modem's pending messages are cancelled (the host
//                                starts the modems again when their disconnects are reported).
#pragma once

#include <cstdint>
#include <string>

// Tags of the modem's set-up messages.
constexpr int32_t kTagModemConfiguration = 4096;  // the batch of configuration strings
constexpr int32_t kTagModemSimCardPIN = 4097;     // the batch with the SIM PIN
constexpr int32_t kTagModemDummy = 4098;          // "DUMMY" after the set-up; answer ignored

// Receiver events of the modems (1 and 2 are kReceiverEventGPRSSignalLost / Back).
constexpr int32_t kReceiverEventGPRSModemEnabled = 10;
constexpr int32_t kReceiverEventGPRSModemDisabled = 11;

// The signal strength of a request's answer: 0 for a negative result. Otherwise, when the
// answer holds CR LF and "+CSQ: ", those 8 characters are removed; the text before the
// first ',' is read as the CSQ value n (0 when it is not a number, or when there is no
// ','); n = 99 (unknown) gives 0, any other n gives 113 - 2n (the positive number of -dBm).
int32_t ModemAnswerToRSSI(int32_t result, const std::string& answer);
