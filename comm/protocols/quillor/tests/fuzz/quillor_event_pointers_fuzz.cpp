// The event pointers the Quillor panels give are outside input: any bytes, taken as the OLA
// RAM block 4 of a one-list or two-list panel, or as the 37-byte pointer block of either
// firmware, with any count asked for, must be taken without crashing, reading past the
// block or building reads beyond the limits. The first byte picks the class and the path,
// the second the count asked for; the rest is the block.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/protocols/quillor/tests/fuzz/quillor_fuzz_site.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const std::vector<uint8_t> block(data + 2, data + size);
  FuzzSite& s = QuillorFuzzSite(mode & 1);
  comm::TBufferEventProgress& progress = s.info.BufferEventProgress;
  progress.ResetValues();
  s.info.BufferEventRangeList.Clear();
  s.info.UploadingBufferedEventsBank[0] = false;
  const uint32_t asked = (mode & 2) ? data[1] * 16u : 0u;
  uint32_t job = 0;
  if ((mode & 1) == 0) {
    netmsg::TNXPID0004_MonitoringMessage ram;
    ram.BlockNo = (mode & 4) ? 4 : data[1];
    ram.SetData(block);
    const bool twoLists = (mode & 8) != 0;
    s.P().SetSupportMoreThanOneBufferedEventListFlag(twoLists);
    progress.TotalEvent = asked;
    progress.TotalSecurityEvent = twoLists ? asked % 513 : 0;
    progress.TotalAccessEvent = twoLists ? asked : 0;
    if (twoLists) s.P().NXGetNewOlaBufferEvent(&ram, &s.info, job);
    else s.P().NXGetOlaBufferEvent(&ram, &s.info, job);
    return 0;
  }
  netmsg::TNXPID0004_SyncFirstEvent sync;
  sync.BlockStart = (mode & 4) ? 4097 : 4215;
  sync.BlockSize = 32;
  sync.SetData(block);
  if (mode & 8) {
    s.P().NXGetWQRTVersion410AndUpBufferEvent(&sync, &s.info, job);
    return 0;
  }
  uint32_t start = 0, end = 0, count = 0;
  progress.TotalEvent = asked > 256 ? 256 : asked;
  const bool ranges = asked == 0 ? s.P().NXProcess_NewEventPointer(&sync, start, end, count)
                                 : s.P().NXProcess_FixedEventPointer(&sync, start, end, count);
  if (ranges) s.P().NXGetBufferEvent(&s.info, 0, job, start, end, count);
  return 0;
}
