// What the Quillor panels answer about their bus modules is outside input: any bytes, taken
// as a module's version record (record type 2 of either class, after records of other types
// or empty ones), as the RAM module bitmap of block 16, or as a list of RF signal strengths
// of any length, must be taken without crashing or reading past the reply. The first byte
// picks the class and the kind, the second the record type or the RAM block; the rest is
// the body.
#include <cstdint>
#include <memory>

#include "comm/protocols/quillor/tests/fuzz/quillor_fuzz_site.h"
#include "foundation/integer_list.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  FuzzSite& s = QuillorFuzzSite(mode & 1);
  const uint8_t* body = data + 2;
  const size_t length = size - 2;
  if (s.info.ModuleStatusList.Count() == 0) {
    auto status = std::make_unique<monitoring::TModuleStatus>();
    status->SerialNo = "18000002";
    status->BusAddress = 2;
    s.info.ModuleStatusList.Add(std::move(status));
  }
  netmsg::TNXBatchMessage batch;
  switch ((mode >> 1) & 3) {
    case 0:
    case 1: {
      // One or two records: the second the body again, as record type 2.
      for (int i = 0; i <= ((mode >> 3) & 1); ++i) {
        auto record = std::make_unique<netmsg::TNXPID0004_RecordTransferMessage>();
        record->RecordType = i == 0 ? data[1] % 4 : 2;
        record->ResultCode = (mode & 16) ? -1 : 0;
        if (length > 0) record->Data.Write(body, static_cast<int64_t>(length));
        record->Data.SetPosition(0);
        batch.OutMsgList.Add(std::move(record));
      }
      if (mode & 1)
        s.P().NXUpdateModuleVersionRevision(1, &batch);
      else
        s.P().NXProcess_ModuleVersionRecords(1, &batch);
      break;
    }
    case 2: {
      auto ram = std::make_unique<netmsg::TNXPID0004_MonitoringMessage>();
      ram->BlockNo = data[1];
      if (length > 0) ram->Data.Write(body, static_cast<int64_t>(length));
      ram->Data.SetPosition(0);
      batch.OutMsgList.Add(std::move(ram));
      s.P().NXProcess_RAMModuleList(0, &batch);
      break;
    }
    default: {
      foundation::TIntegerList values;
      for (size_t i = 0; i < length; ++i) values.Add(body[i]);
      s.P().NXUpdateRFSignalStrength(data[1] % 6, &values);
      break;
    }
  }
  return 0;
}
