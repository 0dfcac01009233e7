// Raw events come from panels: any 32 raw bytes, any format id and any device settings
// must convert to a well-formed message or fail with a result code, never read past the
// raw event, crash or hang. Receiver-event records must always pass the Contact ID check.
//
// Input: protocol, receiver, line, header, trailer, flags (bit 0 force partition, bit 1
// MAC suffix), partition, format id (2 bytes), MAC (6 bytes), raw event (32 bytes), then
// the event code and the account given to the receiver-event record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/output_formats.h"
#include "netmsg/memory_stream.h"

namespace {

constexpr size_t kHead = 9 + 6 + 32;

void Check(bool ok) {
  if (!ok) std::abort();
}

size_t ExpectedLength(const OutputFormatOptions& o, uint16_t formatID, const TReportingEvent& e) {
  const size_t n = e.RawEvent[0];
  const size_t header = o.OutputHeaderID == 0 ? 1 : 0;
  size_t length = 0;
  switch (o.Protocol) {
    case tdpADEMCO685: length = formatID == kEventFormatContactID ? 26 : 0; break;
    case tdpRadionix6500: length = (formatID == kEventFormatContactID ? 22 : 18 + n) - header; break;
    case tdpSurGardMLR2DG: length = (formatID == kEventFormatContactID ? 22 : 20 + n) - header; break;
    default: break;
  }
  return length + (o.UseMACAddress ? 18 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  OutputFormatOptions o;
  o.Protocol = static_cast<TReportingProtocol>(data[0]);
  o.ReceiverNo = data[1];
  o.LineNo = data[2];
  o.OutputHeaderID = data[3];
  o.OutputTrailerID = data[4];
  o.ForcePartition = (data[5] & 1) != 0;
  o.UseMACAddress = (data[5] & 2) != 0;
  o.PartitionNo = data[6];
  const uint16_t formatID = static_cast<uint16_t>(data[7] | data[8] << 8);

  TReportingEvent event;
  std::memset(&event, 0, sizeof event);
  event.FormatID = formatID;
  std::memcpy(event.MACAddress, data + 9, 6);
  std::memcpy(event.RawEvent, data + 15, 32);

  const std::vector<uint8_t> rest(data + kHead, data + size);
  const size_t half = rest.size() / 2;
  o.MonitoringAccountNo.assign(rest.begin(), rest.begin() + static_cast<long>(half));

  netmsg::TNXMemoryStream stream;
  const int32_t result = ConvertEvent(o, event, &stream);
  Check(stream.Position() == 0);
  if (formatID > kEventFormatSIA) {
    Check(result == HVNET_E_FAIL && stream.Empty());
  } else if (result == HVNET_S_OK) {
    Check(static_cast<size_t>(stream.Size()) == ExpectedLength(o, formatID, event));
    const bool known = o.Protocol >= tdpADEMCO685 && o.Protocol <= tdpSurGardMLR2DG;
    if (known && stream.Size() > 0) {
      const size_t last = static_cast<size_t>(stream.Size()) - 1 - (o.UseMACAddress ? 18 : 0);
      Check(stream.Bytes()[last] == o.OutputTrailerID);
    }
  } else {
    Check(result == E_HVNET_INVALID_EVENT_CRC || result == E_HVNET_INVALID_EVENT_FORMAT);
  }

  TIN_AdemcoCID_Format cid{};
  if (ParseCIDEvent(event, cid) == HVNET_S_OK) {
    const char* chars = reinterpret_cast<const char*>(&cid);
    for (size_t i = 0; i < sizeof cid; ++i) {
      Check((chars[i] >= '0' && chars[i] <= '9') || (chars[i] >= 'B' && chars[i] <= 'F'));
    }
  }
  TIN_SIA_Format sia{};
  if (ParseSIAEvent(event, sia) == HVNET_S_OK) Check(sia.account_len <= kSIAAccountMax);

  netmsg::TNXMemoryStream test;
  TestMessage(o, &test);

  netmsg::TNXMemoryStream code, account, res;
  code.Assign(std::vector<uint8_t>(rest.begin() + static_cast<long>(half), rest.end()));
  account.Assign(std::vector<uint8_t>(rest.begin(), rest.begin() + static_cast<long>(half)));
  const int32_t eventID = static_cast<int32_t>(data[1] | data[2] << 8 | data[3] << 16);
  const int32_t zoneNo = static_cast<int32_t>(data[4] | data[9] << 8 | data[10] << 16 | data[11] << 24);
  Check(ComposeCIDReceiverTrouble(o, &code, eventID, &res, (data[5] & 4) ? &account : nullptr,
                                  zoneNo) == HVNET_S_OK);
  TReportingEvent composed;
  std::memset(&composed, 0, sizeof composed);
  std::memcpy(composed.RawEvent, res.Memory(), 8);
  Check(res.Size() == 8 && ParseCIDEvent(composed, cid) == HVNET_S_OK);
  return 0;
}
