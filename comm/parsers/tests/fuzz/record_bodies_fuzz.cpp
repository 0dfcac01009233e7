// Read replies come from panels and written bodies go back through the write updates: any
// bytes, taken as a reply or as a written body by both families' parsers, must merge into a
// small record without crashing or reading past the body, and the write bodies made from
// what was merged must hold whole entries of at most 255 bytes each. The first byte picks
// the family, the kind of read and its tag; the rest is the body.
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/sites/sites.h"
#include "panel/data_stream_manager.h"
#include "panel/items/panel_model_classes.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct FuzzImage {
  panel::TRecordTypeGroupList rtg;
  panel::TDataStreamList* Record(int type, int no) {
    bool isNew = false;
    return rtg.GetRecordTypeList(type, isNew)->GetDataStreamList(no, isNew);
  }
  void Group(int type, int no, int id, size_t size, uint8_t value) {
    panel::TEepromData* e = panel::FindOrCreateGroup(*Record(type, no), static_cast<uint32_t>(id))->EepromData();
    e->SetFileEepromSize(static_cast<uint32_t>(size), value);
    e->SetDeviceEepromSize(static_cast<uint32_t>(size), static_cast<uint8_t>(value + 1));
    e->SetTempFileEepromSize(static_cast<uint32_t>(size), value);
  }
};

// Whole entries, each within 255 bytes, filling the body exactly.
void CheckWriteBody(const panel::TDSMemoryStream& ms) {
  const uint8_t* p = ms.Memory();
  const int64_t size = ms.Size();
  int64_t at = 0;
  while (at < size) {
    if (size - at < 3) std::abort();
    const int64_t n = p[at + 2];
    if (size - at - 3 < n) std::abort();
    at += 3 + n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    panel::RegisterPanelModelClasses();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  // An exact-size copy: a read past the body's end is a read past the allocation.
  panel::TDSMemoryStream body;
  body.SetBytes(data + 1, size - 1);

  // One site for the whole run: its changed-record list starts empty at each input.
  static comm::TAccount account;
  static comm::TSite& site = *[] {
    auto* made = new comm::TSite;
    made->SetAccount(&account);
    return made;
  }();
  site.RecordTypeList().Clear();
  comm::TPanelInfo& info = *account.PanelInfo();
  info.ChangedBlockCounterJobID = 7;
  const uint32_t job = (mode & 0x02) ? 7 : 5;  // a counter read or a record read
  const int32_t tags[] = {0, 1, 57, 2};
  const int32_t tag = tags[(mode >> 2) & 3];

  FuzzImage image;
  if ((mode & 0x01) == 0) {
    image.Group(0, 3, 0, 5, 1);
    image.Group(0, 3, 12, 32, 2);
    image.Group(0, 3, 70000, 4, 3);
    image.Group(4096, 1, 0, 300, 4);
    comm::TNXSolvantaRecordTypeParserV2 parser;
    parser.CreateAllBlockCounters(image.Record(23, 0));
    panel::TDataStreamList* record = (mode & 0x02) ? image.Record(23, 0) : image.Record(0, 3);
    parser.UpdateFromReadRecordGroupIDAndDataFromStream(&site, job, record, &body, tag);
    parser.UpdateDSLOnReadRecordCompleted(image.Record(0, 3), &body, tag);
    parser.UpdateDSLOnReadBlockCountersCompleted(&info, image.Record(23, 0), &body, tag);
    parser.UpdateFromWriteRecordGroupIDAndDataToStream(&site, job, image.Record(0, 3), &body);
    parser.RestoreDeviceOnWriteOperationFailed(&site, job, image.Record(0, 3), &body);
    parser.UpdateBackupOnWriteOperationSucceeded(&site, job, image.Record(0, 3), &body);
    panel::TSRecordTypeList rtl;
    parser.PrepareReadDataFromChangedBlockCounter(&site, image.Record(23, 0), &rtl);
    parser.IsBlockCountersAreDifferent(&info, image.Record(23, 0));
    panel::TDSMemoryStream out;
    for (const auto& [type, no] : {std::pair{0, 3}, std::pair{4096, 1}, std::pair{23, 0}}) {
      parser.WriteGroupIDAndDataToStream(type, image.Record(type, no), &out, (mode & 0x10) != 0);
      CheckWriteBody(out);
    }
  } else {
    image.Group(9, 1, 0, 6, 1);
    image.Group(9, 1, 1, 16, 2);
    image.Group(5, 1, 0, 26, 3);
    comm::TNXWQ1550RecordTypeParserV1 parser([mode](uint16_t, uint16_t minor) { return minor <= 2 + (mode >> 7); });
    parser.CreateAllBlockCounters(image.Record(28, 1));
    const int type = (mode & 0x20) ? 5 : 9;
    panel::TDataStreamList* record = (mode & 0x02) ? image.Record(28, 1) : image.Record(type, 1);
    parser.UpdateFromReadRecordGroupIDAndDataFromStream(&site, job, record, &body, tag);
    parser.UpdateFromWriteRecordGroupIDAndDataToStream(&site, job, type, image.Record(type, 1), &body);
    panel::TSRecordTypeList rtl;
    parser.PrepareReadDataFromChangedBlockCounter(image.Record(28, 1), &rtl);
    parser.IsBlockCountersAreDifferent(&info, image.Record(28, 1));
    panel::TDSMemoryStream out;
    for (int t : {5, 9}) {
      parser.WriteGroupIDAndDataToStream(t, image.Record(t, 1), nullptr, &out, (mode & 0x10) != 0, true);
      CheckWriteBody(out);
    }
  }
  return 0;
}
