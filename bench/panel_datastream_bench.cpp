// A full programming image of a Solvanta panel (product 173) through the data stream
// manager: every record type up to its highest record number (4000 users) with every group
// of the tables at its length, built through SetRecord (dtFile, then dtDevice), saved as one
// image and per record type (the owner's storage unit), and loaded back. Also the OLA
// system block (one group of 131072 bytes). Records/s, MB/s and the stream sizes, beside a
// plain write and read of the same payload into and out of one buffer.
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace panel;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Write {
  uint32_t type, record, group;
  TDynArray bytes;
};

std::vector<Write> YClassImage(size_t& records) {
  std::vector<Write> writes;
  records = 0;
  for (uint32_t type : YClassRecordTypes()) {
    std::vector<uint32_t> groups = YClassGroupIDs(type);
    if (type == 4096) groups = {0};
    if (groups.empty()) continue;
    const int32_t lowest = GetYClassLowestRecordNo(type);
    const int32_t highest = GetYClassHighestRecordNo(type);
    for (int32_t record = lowest; record <= highest; ++record) {
      ++records;
      for (uint32_t group : groups) {
        Write w{type, static_cast<uint32_t>(record), group, {}};
        w.bytes.resize(GetYClassGroupIDLength(type, group));
        for (size_t i = 0; i < w.bytes.size(); ++i) w.bytes[i] = static_cast<uint8_t>(record + group + i);
        writes.push_back(std::move(w));
      }
    }
  }
  return writes;
}

void Report(const char* stage, size_t records, size_t bytes, double seconds) {
  std::printf("  %-40s %9.3f ms  %10.0f records/s  %8.1f MB/s\n", stage, seconds * 1e3, records / seconds,
              bytes / seconds / 1e6);
}

void Run(const char* title, int32_t product, const std::vector<Write>& writes, size_t records) {
  size_t payload = 0;
  for (const Write& w : writes) payload += w.bytes.size();
  std::printf("%s: %zu records, %zu groups, %zu payload bytes\n", title, records, writes.size(), payload);

  int owner = 0;
  TDataStreamManager dsm(&owner);
  dsm.ProductId = product;
  auto start = Clock::now();
  for (const Write& w : writes) dsm.SetRecord(w.type, w.record, w.group, w.bytes, TDataType::dtFile);
  Report("SetRecord dtFile", records, payload, Seconds(start));
  start = Clock::now();
  for (const Write& w : writes) dsm.SetRecord(w.type, w.record, w.group, w.bytes, TDataType::dtDevice);
  Report("SetRecord dtDevice", records, payload, Seconds(start));

  // The image into one growing buffer. (Into a TDSMemoryStream, whose capacity is always
  // the size asked for, every small write reallocates the whole content: a full YClass
  // image takes minutes that way, so it is measured on the record-type streams only.)
  foundation::TMemoryStream image;
  start = Clock::now();
  dsm.RTGList().SaveToStream(image);
  Report("SaveToStream (image, TMemoryStream)", records, payload, Seconds(start));
  std::printf("  %-40s %lld bytes\n", "image stream size", static_cast<long long>(image.Size()));

  std::vector<std::unique_ptr<TDSMemoryStream>> perType;
  int64_t perTypeSize = 0;
  start = Clock::now();
  for (const auto& rt : dsm.RTGList().List()) {
    perType.push_back(std::make_unique<TDSMemoryStream>());
    rt->SaveToStream(*perType.back());
    perTypeSize += perType.back()->Size();
  }
  Report("SaveToStream (per record type, TDSMS)", records, payload, Seconds(start));
  start = Clock::now();
  for (const auto& rt : dsm.RTGList().List()) {
    foundation::TMemoryStream ms;
    rt->SaveToStream(ms);
  }
  Report("SaveToStream (per record type, TMS)", records, payload, Seconds(start));
  std::printf("  %-40s %lld bytes in %zu streams\n", "record type streams", static_cast<long long>(perTypeSize),
              perType.size());

  TRecordTypeGroupList loaded;
  start = Clock::now();
  image.SetPosition(0);
  loaded.LoadFromStream(image);
  Report("LoadFromStream (image)", records, payload, Seconds(start));

  start = Clock::now();
  for (auto& ms : perType) {
    TRecordTypeList rt;
    ms->SetPosition(0);
    rt.LoadFromStream(*ms);
  }
  Report("LoadFromStream (per record type)", records, payload, Seconds(start));

  // Ceiling: the same payload written into one buffer and read back out.
  std::vector<uint8_t> buffer(payload);
  start = Clock::now();
  size_t at = 0;
  for (const Write& w : writes) {
    std::memcpy(buffer.data() + at, w.bytes.data(), w.bytes.size());
    at += w.bytes.size();
  }
  std::vector<TDynArray> back(writes.size());
  at = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    back[i].assign(buffer.data() + at, buffer.data() + at + writes[i].bytes.size());
    at += writes[i].bytes.size();
  }
  Report("ceiling: plain buffer write + read", records, payload, Seconds(start));
  if (loaded.Count() != dsm.RTGList().Count()) std::printf("  !! loaded image differs\n");
}

}  // namespace

int main() {
  panel::RegisterPanelModelClasses();
  size_t records = 0;
  const std::vector<Write> yclass = YClassImage(records);
  Run("YClass image, product 173", 173, yclass, records);

  std::vector<Write> ola{{4352, 1, 0, TDynArray(131072)}};
  for (size_t i = 0; i < ola[0].bytes.size(); ++i) ola[0].bytes[i] = static_cast<uint8_t>(i * 7);
  Run("OLA system block, product 41251", 41251, ola, 1);
  return 0;
}
