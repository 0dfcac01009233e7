// A panel's identification reply is outside input: any bytes, read as the reply of a
// channel detection or of a modem's initiation, must name a product or none without
// crashing or reading past the reply. The first byte picks the reader; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <span>

#include "netmsg/message_units.h"
#include "sites/manager/connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool registered = (netmsg::RegisterNetmsgUnits(), true);
  (void)registered;
  if (Size == 0) return 0;
  const std::span<const uint8_t> reply(Data + 1, Size - 1);
  const sites::TDetectedPanel got =
      (Data[0] & 1) ? sites::DecodeModemDetectReply(reply) : sites::DecodeDetectReply(reply);
  if (got.Result >= 0 && got.ProductID == 0) __builtin_trap();
  return 0;
}
