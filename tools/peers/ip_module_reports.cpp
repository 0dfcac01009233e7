/*
 * Builds the bodies of event reports and update messages, has an IpModuleSim exchange them with
 * the receiver, and reads back the update information. The body builders only lay out
 * little-endian fields; the exchange functions put the sim's current echo into them and leave
 * framing, keying and waiting to the sim. The sim must be registered first, because its account
 * key comes from that exchange.
 */
#include "tools/peers/ip_module_reports.h"

#include "netmsg/le_bytes.h"

namespace peers {

namespace {

constexpr uint8_t kCommandReport = 1;
constexpr uint8_t kCommandUpdate = 3;

}  // namespace

std::vector<uint8_t> EventReportBody(int32_t echo, uint16_t sequence, uint16_t formatId,
                                     const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, echo);
  netmsg::AppendWordLE(body, sequence);
  netmsg::AppendWordLE(body, formatId);
  body.insert(body.end(), raw.begin(), raw.end());
  return body;
}

std::vector<uint8_t> UpdateRequestBody(const IpModuleSim& sim, int32_t echo) {
  const IpModuleSimOptions& o = sim.Options();
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, echo);
  // Version 1 sends the 4-byte echo alone; version 3 passes both tests and carries both blocks.
  if (o.version > 1) {
    body.insert(body.end(), 11, 0);
    body.insert(body.end(), o.panelSerialNo.begin(), o.panelSerialNo.end());
    body.insert(body.end(), o.moduleSerialNo.begin(), o.moduleSerialNo.end());
    body.push_back(o.moduleProperty);
  }
  if (o.version > 2)
    body.insert(body.end(), {o.moduleVersion, o.moduleRevision, o.panelVersion, o.panelRevision});
  return body;
}

std::optional<IpModuleReply> ReportEvent(IpModuleSim& sim, uint16_t sequence, uint16_t formatId,
                                         const std::vector<uint8_t>& raw,
                                         std::chrono::milliseconds timeout, std::string* error) {
  return sim.AccountExchange(kCommandReport, 0,
                             EventReportBody(sim.Echo(), sequence, formatId, raw), timeout, error);
}

std::optional<IpModuleReply> ReplayFrame(IpModuleSim& sim, const std::vector<uint8_t>& frame,
                                         std::chrono::milliseconds timeout, std::string* error) {
  // Uses SendAndOpen rather than AccountExchange, which would build a new frame and store the
  // reply's echo.
  const std::string key = sim.AccountKey();
  return sim.SendAndOpen(frame, {key.begin(), key.end()}, timeout, error);
}

std::optional<IpModuleReply> RequestUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                           std::string* error) {
  return sim.AccountExchange(kCommandUpdate, 0x10, UpdateRequestBody(sim, sim.Echo()), timeout,
                             error);
}

std::optional<IpModuleReply> CompleteUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                            std::string* error) {
  std::vector<uint8_t> body;
  netmsg::AppendDWordLE(body, sim.Echo());
  return sim.AccountExchange(kCommandUpdate, 0x12, body, timeout, error);
}

std::optional<UpdateInformation> ReadUpdateInformation(const IpModuleReply& reply) {
  // The fixed part is 4 + 4 + 1 + 4 + 1 + 1 = 15 bytes, so the reads up to offset 14 stay in
  // range.
  if (reply.subCommand != 0x11 || reply.body.size() < 15) return std::nullopt;
  UpdateInformation info;
  info.timeStamp = static_cast<int32_t>(netmsg::DWordLEAt(reply.body, 0));
  info.linkTime = netmsg::DWordLEAt(reply.body, 4);
  info.linkRetries = reply.body[8];
  info.linkDelay = static_cast<int32_t>(netmsg::DWordLEAt(reply.body, 9));
  info.eventRetries = reply.body[13];
  info.eventDelay = reply.body[14];
  if (reply.body.size() > 15) info.profileId = reply.body[15];
  return info;
}

std::vector<uint8_t> ContactIdRawEvent(std::string_view fifteenDigits) {
  std::vector<uint8_t> nibbles;
  int sum = 0;
  for (size_t i = 0; i < 15; ++i) {
    // Missing digits count as zeros and characters past the fifteenth are ignored.
    const int digit = i < fifteenDigits.size() ? fifteenDigits[i] - '0' : 0;
    sum += digit == 0 ? 10 : digit;
    nibbles.push_back(static_cast<uint8_t>(digit == 0 ? 0xA : digit));
  }
  // Brings the sum of all 16 digits to a multiple of 15. For "123418113001001" the sum is 66, 66 %
  // 15 is 6 and the check digit is 9; the bytes are 12 34 18 11 3A A1 AA 19.
  nibbles.push_back(static_cast<uint8_t>((15 - sum % 15) % 15));
  std::vector<uint8_t> raw;
  for (size_t i = 0; i < 16; i += 2)
    raw.push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
  return raw;
}

}  // namespace peers
