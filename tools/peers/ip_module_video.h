// The video-verification event report of the simulated panel IP module (IpModuleSim):
// command 7 (or 8) with the module's echo, the event's sequence number and the description
// of the files its video device recorded around the event (the JSON text, sent as it is).
// The frame is keyed with the account key the receiver handed out; the reply's time stamp
// becomes the next echo, as a real module does.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/peers/ip_module_sim.h"

namespace peers {

// Body: echo (4), sequence number (2), description.
std::vector<uint8_t> VideoReportBody(int32_t echo, uint16_t sequence, const std::string& description);

std::optional<IpModuleReply> ReportVideoEvent(IpModuleSim& sim, uint16_t sequence,
                                              const std::string& description,
                                              std::chrono::milliseconds timeout,
                                              std::string* error = nullptr, uint8_t command = 7);

}  // namespace peers
