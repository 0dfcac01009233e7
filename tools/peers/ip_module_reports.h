// The event-report and update exchanges of the simulated panel IP module (IpModuleSim):
// an event report (command 1) with its sequence number, format id and raw event, and the
// update exchange (command 3: update request 0x10 answered by the update information 0x11,
// update complete 0x12 answered by ACK 0x13 or NAK 0x14). Each sends one frame keyed with
// the account key the receiver handed out, waits for the reply and takes its time stamp
// as the next echo, as a real module does.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/peers/ip_module_sim.h"

namespace peers {

// Event report body: echo (4), sequence number (2), format id (2), raw event.
std::vector<uint8_t> EventReportBody(int32_t echo, uint16_t sequence, uint16_t formatId,
                                     const std::vector<uint8_t>& raw);
// Update request body as far as the module's protocol version carries it: echo; from
// version 2 the 11 timing bytes (zeros), panel and module serial numbers and the module
// property; from version 3 the module and panel versions.
std::vector<uint8_t> UpdateRequestBody(const IpModuleSim& sim, int32_t echo);

std::optional<IpModuleReply> ReportEvent(IpModuleSim& sim, uint16_t sequence, uint16_t formatId,
                                         const std::vector<uint8_t>& raw,
                                         std::chrono::milliseconds timeout,
                                         std::string* error = nullptr);
std::optional<IpModuleReply> RequestUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                           std::string* error = nullptr);
std::optional<IpModuleReply> CompleteUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                            std::string* error = nullptr);

// Sends a frame recorded earlier (SentDatagrams) again as it is, and opens the receiver's
// reply with the account key; the reply's time stamp is not taken as the next echo (the
// one who replays is not the module).
std::optional<IpModuleReply> ReplayFrame(IpModuleSim& sim, const std::vector<uint8_t>& frame,
                                         std::chrono::milliseconds timeout,
                                         std::string* error = nullptr);

// The update information reply (0x11) read back.
struct UpdateInformation {
  int32_t timeStamp = 0;
  uint32_t linkTime = 0;
  uint8_t linkRetries = 0;
  int32_t linkDelay = 0;
  uint8_t eventRetries = 0;
  uint8_t eventDelay = 0;
  std::optional<uint8_t> profileId;  // present in replies to version 2 and above
};
std::optional<UpdateInformation> ReadUpdateInformation(const IpModuleReply& reply);

// A raw Contact ID event (8 bytes, 16 digits, high nibble first) from its 15 digits
// ("AAAA" account, "18", qualifier, code, group, zone); the check digit is added. A zero
// digit is stored as nibble 0xA.
std::vector<uint8_t> ContactIdRawEvent(std::string_view fifteenDigits);

}  // namespace peers
