// A full programming image of a Solvanta panel (product 173) through the data stream
// manager: every record type up to its highest record number (4000 users) with every group
// of the tables at its length, built through SetRecord (dtFile, then dtDevice), saved as one
// image and per record type (the owner's storage unit), and loaded back. Also the OLA
// system block (one group of 131072 bytes).
//
// Each figure beside a ceiling doing the same work in the same run, in alternating rounds
// (medians): SetRecord dtFile beside a plain writer that writes the same records as the
// image's stream bytes into one growing buffer (its bytes are checked against the model's
// saved image); the image saved into a TDSMemoryStream beside the same save into a
// foundation::TMemoryStream; LoadFromStream of the image beside a plain reader that takes
// the same stream bytes apart into vectors of plain structs (checked against the records
// written). Targets: SetRecord 3 times its plain writer, the save 2 times the save into
// TMemoryStream, the load 3 times the plain reader.
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"
#include "pass_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace panel;

namespace {

using bench::Median;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

// ---- The plain writer: the stored image's bytes straight from the list of writes (each
// group's bytes as its file and device image, nothing different), into one growing buffer.

constexpr uint8_t vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaString = 6, vaFalse = 8,
                  vaTrue = 9;
constexpr char kNullGuid[] = "{00000000-0000-0000-0000-000000000000}";

struct PlainWriter {
  std::vector<uint8_t> out;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void Text(const char* s) {
    U8(vaString);
    U8(static_cast<uint8_t>(std::strlen(s)));
    Bytes(s, std::strlen(s));
  }
  void Name(const char* s) {
    U8(static_cast<uint8_t>(std::strlen(s)));
    Bytes(s, std::strlen(s));
  }
  void Integer(int32_t v) {
    if (v >= -128 && v <= 127) {
      U8(vaInt8);
      U8(static_cast<uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      U8(vaInt16);
      U8(static_cast<uint8_t>(v));
      U8(static_cast<uint8_t>(v >> 8));
    } else {
      U8(vaInt32);
      U32(static_cast<uint32_t>(v));
    }
  }
};

std::vector<uint8_t> PlainWrite(const std::vector<Write>& writes) {
  PlainWriter w;
  w.Bytes("TPF0", 4);
  w.Text("TRecordTypeGroupList");
  w.U8(vaList);
  w.U8(vaNull);
  w.Text("TRecordTypeGroupList");
  w.U8(vaList);
  size_t k = 0;
  while (k < writes.size()) {
    const uint32_t type = writes[k].type;
    w.Text("TRecordTypeList");
    w.Text("TRecordTypeList");
    w.U8(vaList);
    w.Name("RecordType");
    w.Integer(static_cast<int32_t>(type));
    w.Name("Version");
    w.Integer(2);
    w.U8(vaNull);
    w.Text("TRecordTypeList");
    w.U8(vaList);
    while (k < writes.size() && writes[k].type == type) {
      const uint32_t record = writes[k].record;
      size_t end = k;
      while (end < writes.size() && writes[end].type == type && writes[end].record == record) ++end;
      w.Text("TDataStreamList");
      const size_t lengthAt = w.out.size();
      w.Bytes("\0\0\0\0\0\0\0\0", 8);
      w.U32(static_cast<uint32_t>(end - k));
      w.U32(record);
      w.U8(0);
      w.U32(sizeof kNullGuid - 1);
      w.Bytes(kNullGuid, sizeof kNullGuid - 1);
      for (; k < end; ++k) {
        const TDynArray& bytes = writes[k].bytes;
        w.U32(writes[k].group);
        w.U32(1);  // one item: the EEPROM images
        w.U32(0);
        w.U8(0);
        w.U32(0);
        w.U32(static_cast<uint32_t>(bytes.size()));
        w.Bytes(bytes.data(), bytes.size());
        w.U32(static_cast<uint32_t>(bytes.size()));
        w.Bytes(bytes.data(), bytes.size());
      }
      const uint64_t length = w.out.size() - lengthAt - 8;
      for (int i = 0; i < 8; ++i) w.out[lengthAt + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    }
    w.U8(vaNull);
  }
  w.U8(vaNull);
  return std::move(w.out);
}

// ---- The plain reader: the same bytes into plain structs.

struct PlainGroup {
  int32_t id = 0;
  bool different = false;
  TDynArray temp, file, device;
};
struct PlainRecord {
  int32_t no = -1;
  bool different = false;
  std::string guid;
  std::vector<PlainGroup> groups;
};
struct PlainType {
  int32_t type = -1;
  bool different = false;
  int32_t version = 1;
  std::vector<PlainRecord> records;
};

struct PlainReader {
  const uint8_t* p;
  const uint8_t* end;
  [[noreturn]] static void Fail() {
    std::printf("  !! the plain reader met an unexpected byte\n");
    std::exit(1);
  }
  void Need(size_t n) const {
    if (static_cast<size_t>(end - p) < n) Fail();
  }
  uint8_t U8() {
    Need(1);
    return *p++;
  }
  uint32_t U32() {
    Need(4);
    const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    p += 4;
    return v;
  }
  std::string_view Short() {
    const uint8_t n = U8();
    Need(n);
    std::string_view s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
  }
  std::string_view Text() {
    if (U8() != vaString) Fail();
    return Short();
  }
  int32_t Value() {
    switch (U8()) {
      case vaInt8: return static_cast<int8_t>(U8());
      case vaInt16: {
        const uint8_t lo = U8();
        return static_cast<int16_t>(lo | (U8() << 8));
      }
      case vaInt32: return static_cast<int32_t>(U32());
      case vaFalse: return 0;
      case vaTrue: return 1;
      default: Fail();
    }
  }
  void Image(TDynArray& image) {
    const uint32_t n = U32();
    Need(n);
    image.assign(p, p + n);
    p += n;
  }
};

std::vector<PlainType> PlainRead(const uint8_t* data, size_t size) {
  PlainReader r{data, data + size};
  r.Need(4);
  if (std::memcmp(r.p, "TPF0", 4) != 0) PlainReader::Fail();
  r.p += 4;
  r.Text();
  if (r.U8() != vaList || r.U8() != vaNull) PlainReader::Fail();
  r.Text();
  if (r.U8() != vaList) PlainReader::Fail();
  std::vector<PlainType> types;
  while (r.Need(1), *r.p != vaNull) {
    PlainType& t = types.emplace_back();
    r.Text();
    r.Text();
    if (r.U8() != vaList) PlainReader::Fail();
    while (r.Need(1), *r.p != vaNull) {
      const std::string_view name = r.Short();
      const int32_t value = r.Value();
      if (name == "RecordType") t.type = value;
      if (name == "Different") t.different = value != 0;
      if (name == "Version") t.version = value;
    }
    ++r.p;
    r.Text();
    if (r.U8() != vaList) PlainReader::Fail();
    while (r.Need(1), *r.p != vaNull) {
      r.Text();
      r.Need(8);
      uint64_t length = 0;
      for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>(r.p[i]) << (8 * i);
      r.p += 8;
      r.Need(length);
      PlainReader body{r.p, r.p + length};
      r.p += length;
      PlainRecord& rec = t.records.emplace_back();
      const uint32_t groups = body.U32();
      rec.no = static_cast<int32_t>(body.U32());
      rec.different = body.U8() != 0;
      const uint32_t guid = body.U32();
      body.Need(guid);
      rec.guid.assign(reinterpret_cast<const char*>(body.p), guid);
      body.p += guid;
      rec.groups.reserve(groups);
      for (uint32_t g = 0; g < groups; ++g) {
        PlainGroup& group = rec.groups.emplace_back();
        group.id = static_cast<int32_t>(body.U32());
        const uint32_t items = body.U32();
        for (uint32_t i = 0; i < items; ++i) {
          if (body.U32() != 0) PlainReader::Fail();  // only EEPROM items in this image
          group.different = body.U8() != 0;
          body.Image(group.temp);
          body.Image(group.file);
          body.Image(group.device);
        }
      }
    }
    ++r.p;
  }
  return types;
}

bool PlainMatches(const std::vector<PlainType>& types, const std::vector<Write>& writes) {
  size_t k = 0;
  for (const PlainType& t : types)
    for (const PlainRecord& rec : t.records)
      for (const PlainGroup& g : rec.groups) {
        if (k >= writes.size()) return false;
        const Write& w = writes[k++];
        if (static_cast<uint32_t>(t.type) != w.type || static_cast<uint32_t>(rec.no) != w.record ||
            static_cast<uint32_t>(g.id) != w.group || g.file != w.bytes || g.device != w.bytes)
          return false;
      }
  return k == writes.size();
}

// ---- The rounds. The model's steps are functions of their own, for a profiler.

template <TDataType Type>
[[gnu::noinline]] void SetAll(TDataStreamManager& dsm, const std::vector<Write>& writes) {
  for (const Write& w : writes) dsm.SetRecord(w.type, w.record, w.group, w.bytes, Type);
}

[[gnu::noinline]] void SaveImage(TDataStreamManager& dsm, foundation::TStream& stream) {
  dsm.RTGList().SaveToStream(stream);
}

[[gnu::noinline]] void LoadImage(TRecordTypeGroupList& list, TDSMemoryStream& image) {
  image.SetPosition(0);
  list.LoadFromStream(image);
}

void Row(const char* what, double seconds, double ceiling, const char* ceilingName, double target,
         size_t records) {
  std::printf("  %-36s %9.3f ms %9.0f records/s   %-32s %9.3f ms   %5.2fx (target %.0fx)\n", what, seconds * 1e3,
              records / seconds, ceilingName, ceiling * 1e3, seconds / ceiling, target);
}

void Run(const char* title, int32_t product, const std::vector<Write>& writes, size_t records, int rounds) {
  size_t payload = 0;
  for (const Write& w : writes) payload += w.bytes.size();
  std::printf("%s: %zu records, %zu groups, %zu payload bytes; medians of %d alternating rounds\n", title, records,
              writes.size(), payload, rounds);

  std::vector<double> setFile, setDevice, plainWrite, saveDs, saveMs, load, plainRead, saveTypes, loadTypes;
  int64_t imageSize = 0;
  for (int round = 0; round < rounds; ++round) {
    auto dsm = std::make_unique<TDataStreamManager>(nullptr);
    dsm->ProductId = product;
    auto start = Clock::now();
    SetAll<TDataType::dtFile>(*dsm, writes);
    setFile.push_back(Seconds(start));

    start = Clock::now();
    std::vector<uint8_t> plainBytes = PlainWrite(writes);
    plainWrite.push_back(Seconds(start));

    start = Clock::now();
    SetAll<TDataType::dtDevice>(*dsm, writes);
    setDevice.push_back(Seconds(start));

    // The two saves take turns at going first: each leaves the heap in a state (freed
    // blocks, the allocator's threshold for mapping large blocks) that the next one meets.
    TDSMemoryStream image;
    foundation::TMemoryStream plainImage;
    auto saveIntoDs = [&] {
      const auto begin = Clock::now();
      SaveImage(*dsm, image);
      saveDs.push_back(Seconds(begin));
    };
    auto saveIntoMs = [&] {
      const auto begin = Clock::now();
      SaveImage(*dsm, plainImage);
      saveMs.push_back(Seconds(begin));
    };
    if (round % 2 == 0) {
      saveIntoDs();
      saveIntoMs();
    } else {
      saveIntoMs();
      saveIntoDs();
    }
    imageSize = image.Size();
    if (plainBytes.size() != static_cast<size_t>(image.Size()) ||
        std::memcmp(plainBytes.data(), image.Memory(), plainBytes.size()) != 0 ||
        plainImage.Size() != image.Size() || std::memcmp(plainImage.Memory(), image.Memory(), plainBytes.size()) != 0) {
      std::printf("  !! the plain writer's bytes differ from the saved image\n");
      std::exit(1);
    }

    TRecordTypeGroupList loaded;
    start = Clock::now();
    LoadImage(loaded, image);
    load.push_back(Seconds(start));

    start = Clock::now();
    const std::vector<PlainType> plainLoaded = PlainRead(image.Memory(), static_cast<size_t>(image.Size()));
    plainRead.push_back(Seconds(start));
    if (!PlainMatches(plainLoaded, writes) || loaded.Count() != dsm->RTGList().Count()) {
      std::printf("  !! the image read back differs\n");
      std::exit(1);
    }

    // Informative: the owner's storage unit, one stream per record type, and back.
    std::vector<std::unique_ptr<TDSMemoryStream>> perType;
    start = Clock::now();
    for (const auto& rt : dsm->RTGList().List()) {
      perType.push_back(std::make_unique<TDSMemoryStream>());
      rt->SaveToStream(*perType.back());
    }
    saveTypes.push_back(Seconds(start));
    start = Clock::now();
    for (auto& ms : perType) {
      TRecordTypeList rt;
      ms->SetPosition(0);
      rt.LoadFromStream(*ms);
    }
    loadTypes.push_back(Seconds(start));
  }
  std::printf("  image stream %lld bytes\n", static_cast<long long>(imageSize));
  Row("SetRecord dtFile", Median(setFile), Median(plainWrite), "ceiling: plain writer", 3, records);
  Row("SaveToStream (image, TDSMemoryStream)", Median(saveDs), Median(saveMs), "ceiling: into TMemoryStream", 2,
      records);
  Row("LoadFromStream (image)", Median(load), Median(plainRead), "ceiling: plain reader", 3, records);
  std::printf("  %-36s %9.3f ms\n", "SetRecord dtDevice (groups present)", Median(setDevice) * 1e3);
  std::printf("  %-36s %9.3f ms\n", "SaveToStream per record type (TDSMS)", Median(saveTypes) * 1e3);
  std::printf("  %-36s %9.3f ms\n", "LoadFromStream per record type", Median(loadTypes) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
  panel::RegisterPanelModelClasses();
  size_t records = 0;
  const std::vector<Write> yclass = YClassImage(records);
  Run("YClass image, product 173", 173, yclass, records, rounds);

  std::vector<Write> ola{{4352, 1, 0, TDynArray(131072)}};
  for (size_t i = 0; i < ola[0].bytes.size(); ++i) ola[0].bytes[i] = static_cast<uint8_t>(i * 7);
  Run("OLA system block, product 41251", 41251, ola, 1, rounds);
  return 0;
}
