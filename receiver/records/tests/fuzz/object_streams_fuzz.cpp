// Backup files come from outside: any bytes are cut into object streams, and each stream of
// a known receiver class is loaded into an object of that class. A malformed stream may only
// raise the stream error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/streams.h"
#include "netmsg/stream_errors.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_objects.h"
#include "receiver/records/tests/test_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  receiver::RegisterReceiverObjectClasses();
  receiver::RegisterReceiverRecordClasses();
  receiver::testing::RegisterTestObjectClasses();
  foundation::TMemoryStream container(std::string_view(reinterpret_cast<const char*>(data), size));
  receiver::TObjectStreamList streams;
  receiver::SplitObjectStreams(&container, streams);
  for (const auto& stream : streams) {
    std::string name;
    try {
      receiver::ReadStreamClassName(stream.get(), name);
    } catch (const foundation::EStreamError&) {
      continue;
    }
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    if (info == nullptr || !receiver::IsReceiverStreamClass(*info)) continue;
    auto object = info->CreateInstance();
    try {
      static_cast<netmsg::TPSPersistent&>(*object).LoadFromStream(*stream);
    } catch (const foundation::EStreamError&) {
    }
  }
  return 0;
}
