// The block counters of the Quillor panels: reading them, taking the replies into the
// counter record (variable class: record type 29, record 1, counters 1-208) or the image's
// last byte (37-byte class), telling the site manager of a change, listing what changed,
// and the site managers' creation of the counter records.
#include <exception>

#include "comm/events/job_id.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_panel.h"

namespace comm {

using namespace netmsg;

namespace {

constexpr int32_t kOlaCounterRecordType = 29;
constexpr int32_t kOlaCounterRecordNo = 1;
// Spread over reads of 64 bytes, 208 counters need four: three full ones and 16 bytes of the
// fourth.
constexpr int32_t kOlaCounterCount = 208;
constexpr uint32_t kOlaCounterAreaStart = 0x9F00;
constexpr uint32_t kYClassCounterReplySize = 32;
// The last byte, index 8191, is the change counter. The offline ranges below therefore end at 8190
// at the latest.
constexpr uint32_t kYClassImageSize = 8192;
constexpr int32_t kPriority = 2;

// The ranges of the 37-byte image in which a difference between the file and the device
// image is a change made offline (both ends included).
struct TImageRange {
  uint32_t First, Last;
};
constexpr TImageRange kOfflineRanges[] = {{16, 3528}, {3854, 4088}, {4240, 4288}, {7840, 8190}};
// Scanned only when the panel supports custom zones.
constexpr TImageRange kCustomZoneRange = {3634, 3666};

std::vector<uint8_t> BytesOf(const TNXMemoryStream& MS) { return MS.Bytes(); }

// A stream without memory gives an empty array, which the callers' size checks then turn away.
panel::TDynArray Image(const panel::TDSMemoryStream& MS) {
  const uint8_t* p = MS.Memory();
  return p ? panel::TDynArray(p, p + MS.Size()) : panel::TDynArray{};
}

}  // namespace

// Decides whether a difference in this counter counts as a change. Numbers outside 1 to 208 never
// do. The two modes use separate sets: counter 56 is compared in a full read but falls in the gap
// between 54 and 58 with minimum programming, while 150 is compared in neither.
bool TQuillorCOMProtocol::IsCounterCompared(int32_t Counter, bool MinimumProgramming) {
  if (Counter < 1 || Counter > kOlaCounterCount) return false;
  if (MinimumProgramming)
    return Counter <= 54 || (Counter >= 58 && Counter <= 79) || (Counter >= 95 && Counter <= 106) || Counter >= 161;
  return !(Counter == 107 || (Counter >= 115 && Counter <= 121) || (Counter >= 145 && Counter <= 160) ||
           Counter == 208);
}

// Without Create this is a plain lookup that may return null, fit for queries that should not
// alter the panel's data. With Create it also tops up a record holding fewer than 208 counters, so
// the reply handler finds a stream for each number. Null also means there is no panel or no data
// manager.
panel::TDataStreamList* TQuillorCOMProtocol::CounterRecord(bool Create) const {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return nullptr;
  if (!Create) return dsm->GetRecordDSL(kOlaCounterRecordType, kOlaCounterRecordNo);
  bool isNew = false;
  panel::TRecordTypeList* type = dsm->RTGList().GetRecordTypeList(kOlaCounterRecordType, isNew);
  if (!type) return nullptr;
  panel::TDataStreamList* record = type->GetDataStreamList(kOlaCounterRecordNo, isNew);
  if (record && record->Count() < kOlaCounterCount) TNXOlaClassRecordTypeParser().CreateAllBlockCounters(record);
  return record;
}

// The image is stream 0 of record 0 of the class's image record type. Any missing link in that
// chain gives null, so callers must check.
panel::TDataStream* TQuillorCOMProtocol::ImageGroup() const {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  panel::TDataStreamList* record = dsm ? dsm->GetRecordDSL(static_cast<uint32_t>(fTraits.ImageRecordType), 0) : nullptr;
  return record ? record->GetDataStream(0) : nullptr;
}

// Global selects the message type, and that matters on the way back: NXProcess_BlockCounter
// accepts only a TNXPID0004_GetAllBlockCounters.
std::unique_ptr<TNXCustomMessage> TQuillorCOMProtocol::MakeCounterRead(TPanelInfo* PanelInfo, uint32_t BlockStart,
                                                                       bool Global) const {
  std::unique_ptr<TNXPID0004_ReadCPProgrammingMessage> read;
  if (Global)
    read = std::make_unique<TNXPID0004_GetAllBlockCounters>();
  else
    read = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
  // The variable class's single counter read keeps the message's own retry settings.
  if (Global || !IsVariable()) Std(read.get(), PanelInfo);
  read->EEProm64KChunk = 0;
  read->BlockStart = BlockStart;
  read->BlockSize = fTraits.CounterBlockSize;
  read->Priority = kPriority;
  read->Tag = kQuillorCounterTag;
  return read;
}

HRESULT TQuillorCOMProtocol::NXPanelReadChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                           foundation::TIntegerList*, bool, bool LastMsg,
                                                           bool PassThrough, uint32_t) {
  if (!PanelInfo) return E_FAIL;
  TNXBatchMessage batch;
  // JobID works both ways: 0 asks for a new number, which the caller gets back, while a nonzero
  // one is used as given.
  if (JobID == 0) JobID = NewJobID();
  batch.InMsgList.Add(MakeCounterRead(PanelInfo, fTraits.CounterBlockStart, false));
  // Cleared before the write, so a failed write leaves no old job number that could be taken for a
  // running counter read.
  PanelInfo->ChangedBlockCounterJobID = 0;
  const HRESULT result = SiteWriteMessage(fOwner, &batch, JobID, true, quillor_data_type::kBlockCounter, LastMsg,
                                          nullptr, PassThrough, false);
  if (result >= 0) PanelInfo->ChangedBlockCounterJobID = JobID;
  return result;
}

HRESULT TQuillorCOMProtocol::NXPanelReadGlobalChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                                 TNXBatchMessage* BatchMsg, bool, bool PassThrough) {
  if (!PanelInfo) return E_FAIL;
  TNXBatchMessage own;
  TNXBatchMessage& batch = BatchMsg ? *BatchMsg : own;
  if (JobID == 0) JobID = NewJobID();
  // Read i starts i blocks after the first. With a start of 0x9F00 and blocks of 64 bytes, four
  // reads go to 0x9F00, 0x9F40, 0x9F80 and 0x9FC0.
  for (int i = 0; i < fTraits.CounterReads; ++i)
    batch.InMsgList.Add(MakeCounterRead(
        PanelInfo, fTraits.CounterBlockStart + static_cast<uint32_t>(i) * fTraits.CounterBlockSize, true));
  // With a caller's batch nothing is written here: the reads stay in that batch for the caller to
  // send, and the job number is noted already. The return is E_FAIL all the same, so such a caller
  // cannot tell from it whether something went wrong.
  if (BatchMsg) {
    PanelInfo->ChangedBlockCounterJobID = JobID;
    return E_FAIL;
  }
  const HRESULT result = SiteWriteMessage(fOwner, &batch, JobID, true, quillor_data_type::kBlockCounter, true,
                                          nullptr, PassThrough, false);
  // A failed write keeps the earlier job number here, whereas the single read above resets it
  // first.
  if (result >= 0) PanelInfo->ChangedBlockCounterJobID = JobID;
  return result;
}

HRESULT TQuillorCOMProtocol::NXProcess_BlockCounter(TNXBlockCounterNotifyMsg*, panel::TDataType) { return 0; }

HRESULT TQuillorCOMProtocol::NXProcess_BlockCounter(uint32_t, TNXCustomMessage* NXMsg, uint32_t) {
  auto* reply = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(NXMsg);
  if (!reply || !Info()) return E_FAIL;
  // Both handlers store the device's counters, compare them with the file's and raise
  // BlockCounterChanged, but only the 37-byte one ever lowers that flag.
  return IsVariable() ? ProcessVariableCounters(*reply) : Process37Counters(*reply);
}

HRESULT TQuillorCOMProtocol::ProcessVariableCounters(TNXPID0004_GetAllBlockCounters& Reply) {
  TPanelInfo* info = Info();
  // Only the four reads of the counter area carry counters: a reply of any other address
  // would put its bytes into counters it does not hold.
  if (Reply.BlockStart < kOlaCounterAreaStart || (Reply.BlockStart - kOlaCounterAreaStart) % 64 != 0 ||
      (Reply.BlockStart - kOlaCounterAreaStart) / 64 > 3) {
    return E_FAIL;
  }
  // Created on demand, since a reply may arrive before the panel has a counter record.
  panel::TDataStreamList* counters = CounterRecord(true);
  if (!counters) return E_FAIL;
  const bool minimum = info->ReadMinimunPanelProgramming;
  IEngineSiteManager& sm = GetSiteManager();
  panel::TDataStream* image = ImageGroup();
  panel::TEepromData* images = image ? image->EepromData() : nullptr;
  const std::vector<uint8_t> data = BytesOf(Reply.Data);
  const int32_t base = static_cast<int32_t>((Reply.BlockStart - kOlaCounterAreaStart) >> 6);
  for (size_t pos = 0; pos < data.size(); ++pos) {
    // Counters are numbered from 1. A reply from 0x9F80 has base 0x80 >> 6 = 2, so its first byte
    // is counter 64 * 2 + 0 + 1 = 129.
    const int32_t g = 64 * base + static_cast<int32_t>(pos) + 1;
    // The fourth reply runs past the last counter: its byte 16 would be number 209.
    if (g > kOlaCounterCount) break;
    panel::TDataStream* group = counters->GetDataStream(g);
    if (!group) continue;
    panel::TEepromData* e = group->EepromData();
    e->SetDeviceEeprom(panel::TDynArray{data[pos]});
    // A counter that is not compared has its file value follow the device at once, so it can never
    // show up as a difference.
    if (!IsCounterCompared(g, minimum)) {
      e->SetFileEeprom(panel::TDynArray{data[pos]});
      e->EepromAreDifferent = false;
      continue;
    }
    // On a forced update the 256 bytes this counter stands for are copied from the device image to
    // the file image, if the device has them. The flag stays set here, so it goes on working for
    // the other counters and replies.
    if (fPanelForcetoUpdateFileBlockCounter && images) {
      const int64_t start = TNXOlaClassRecordTypeParser::CounterStart(g);
      panel::TDSMemoryStream page;
      if (images->GetDeviceEepromBytes(start, 256, &page)) images->ReplaceFileEepromBytes(start, &page);
      sm.RaiseUpdateUploadButton(info, false);
    }
    panel::TDynArray file;
    e->GetFileEeprom(file);
    // A file side with no byte yet counts as 0, so a device counter of 5 differs from it and one
    // of 0 does not.
    const uint8_t fileByte = file.empty() ? 0 : file[0];
    // After the program's own write the counter has moved because of that write, so the file takes
    // the new value instead of reporting a change. With minimum programming it does so only on a
    // forced update; otherwise both the file byte and the difference flag stay as they were.
    // Replies with another tag are just compared.
    const bool copy = Reply.Tag == kCountersAfterOwnWrite && (!minimum || fPanelForcetoUpdateFileBlockCounter);
    if (copy)
      e->SetFileEeprom(panel::TDynArray{data[pos]});
    else if (Reply.Tag != kCountersAfterOwnWrite)
      e->EepromAreDifferent = fileByte != data[pos];
  }
  // Once a change has been reported, later replies update the counters but do not notify again.
  if (info->BlockCounterChanged) return 0;
  // All counters are searched, not just the 64 of this reply, and the first difference is enough
  // for the one notice.
  for (int32_t g = 1; g <= kOlaCounterCount; ++g) {
    if (!IsCounterCompared(g, minimum)) continue;
    panel::TDataStream* group = counters->GetDataStream(g);
    if (group && group->EepromData()->EepromAreDifferent) {
      info->BlockCounterChanged = true;
      NotifyPanelBlockCounterChanged(info);
      break;
    }
  }
  return 0;
}

HRESULT TQuillorCOMProtocol::Process37Counters(TNXPID0004_GetAllBlockCounters& Reply) {
  TPanelInfo* info = Info();
  panel::TDataStream* group = ImageGroup();
  const std::vector<uint8_t> data = BytesOf(Reply.Data);
  // A reply is the 32-byte frame whose last byte is the counter; anything else (a short
  // frame, images of another size) would take an arbitrary byte as the counter.
  if (!group || data.size() != kYClassCounterReplySize) return E_FAIL;
  panel::TEepromData* e = group->EepromData();
  // F and D are working copies. Changes to them reach the panel only through SetDeviceEeprom and
  // SetFileEeprom further down, so the early returns leave both images untouched.
  panel::TDynArray F = Image(e->FileData());
  panel::TDynArray D = Image(e->DeviceData());
  if (F.size() != kYClassImageSize || D.size() != kYClassImageSize) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  const size_t last = kYClassImageSize - 1;
  // Must be worked out before F or D is altered: it asks whether the file was in step with the
  // device before this reply. With both at 5, a reply of 6 after an own write moves the file to 6
  // and no change is seen. With the file at 4 it stays at 4, and 4 against 6 is reported.
  const bool follow = F[last] == D[last] || fPanelForcetoUpdateFileBlockCounter;
  bool fileUpdated = false;
  if (fPanelForcetoUpdateFileBlockCounter) {
    // D still holds the old counter at this point, so the file takes that one too and a new value
    // in the reply can still show as a change.
    F = D;
    fileUpdated = true;
    sm.RaiseUpdateUploadButton(info, false);
  }
  // The forced update is good for one accepted reply; a reply turned away above leaves it pending.
  fPanelForcetoUpdateFileBlockCounter = false;
  D[last] = data.back();
  if (Reply.Tag == kCountersAfterOwnWrite && follow) {
    F[last] = data.back();
    fileUpdated = true;
  }
  // A file counter of 0 counts as changed even when the device also has 0.
  const bool counterChanged = F[last] == 0 || F[last] != D[last];
  bool offline = false;
  auto scan = [&](const TImageRange& r) {
    // Stops at the first difference and keeps clear of the counter byte, which is judged
    // separately above.
    for (uint32_t i = r.First; i <= r.Last && i < last && !offline; ++i) offline = F[i] != D[i];
  };
  for (const TImageRange& r : kOfflineRanges) scan(r);
  if (fPanelSupportsCustomZones) scan(kCustomZoneRange);
  e->SetDeviceEeprom(D);
  if (fileUpdated) e->SetFileEeprom(F);
  // For a reply that does not follow an own write, differences in the offline ranges send the file
  // image through SetRecord as file data.
  if (Reply.Tag != kCountersAfterOwnWrite && offline && fPanelRef)
    fPanelRef->DSMan()->SetRecord(static_cast<uint32_t>(fTraits.ImageRecordType), 0, 0, F, panel::TDataType::dtFile);
  if (counterChanged) {
    info->BlockCounterChanged = true;
    NotifyPanelBlockCounterChanged(info);
  } else {
    // Here a matching counter withdraws an earlier report, which the variable class does not do.
    info->BlockCounterChanged = false;
  }
  // Called for each accepted reply, changed or not, provided a handler is set.
  if (fPanelRef && fPanelRef->OnUpdateFileEepromProgramming) fPanelRef->OnUpdateFileEepromProgramming(fPanelRef);
  return 0;
}

bool TQuillorCOMProtocol::NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return false;
  if (IsVariable()) {
    // Looks up without creating, so merely asking does not add a counter record; no record means
    // no difference.
    panel::TDataStreamList* counters = CounterRecord(false);
    return counters && TNXOlaClassRecordTypeParser().IsBlockCountersAreDifferent(counters);
  }
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  panel::TDataStreamList* record = dsm ? dsm->GetRecordDSL(static_cast<uint32_t>(fTraits.ImageRecordType), 0) : nullptr;
  return record && TNXYClassRecordTypeParser().IsBlockCountersAreDifferent(PanelInfo, record);
}

HRESULT TQuillorCOMProtocol::NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo,
                                                                           panel::TSRecordTypeList* RTL,
                                                                           bool IncludeModules) {
  if (!PanelInfo || !RTL) return E_FAIL;
  if (IsVariable()) {
    panel::TDataStreamList* counters = CounterRecord(false);
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(fPanelRef);
    if (!counters) return E_FAIL;
    const HRESULT read = TNXOlaClassRecordTypeParser().PrepareReadDataFromChangedBlockCounter(
        counters, RTL, ola ? &ola->OLA_PseudoRecordTypeList() : nullptr);
    // Starts as a failure so that skipped modules cannot pass for success. The whole call succeeds
    // if either the counters or the modules prepared something to read.
    HRESULT modules = E_FAIL;
    if (IncludeModules) modules = NXModulePrepareReadData(PanelInfo, RTL, false);
    return (read >= 0 || modules >= 0) ? 0 : E_FAIL;
  }
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  panel::TDataStreamList* record = dsm ? dsm->GetRecordDSL(static_cast<uint32_t>(fTraits.ImageRecordType), 0) : nullptr;
  if (!record) return E_FAIL;
  return TNXYClassRecordTypeParser().PrepareReadDataFromChangedBlockCounter(PanelInfo, record, RTL);
}

HRESULT TQuillorCOMProtocol::NXRestoreBlockCounters(TPanelInfo* PanelInfo) {
  // Works once per request: the flag is cleared at the end, and further calls return 0 without
  // touching the image.
  if (!fResyncBlockCounters) return 0;
  if (panel::TDataStream* group = ImageGroup()) {
    panel::TEepromData* e = group->EepromData();
    panel::TDynArray F = Image(e->FileData());
    panel::TDynArray D = Image(e->DeviceData());
    if (!F.empty() && !D.empty()) {
      // The device copy takes the file's counter, so the two agree and the counter by itself no
      // longer signals a change. An empty image on either side is left alone, though the changed
      // flag is still cleared.
      D.back() = F.back();
      e->SetDeviceEeprom(D);
    }
  }
  if (PanelInfo) PanelInfo->BlockCounterChanged = false;
  fResyncBlockCounters = false;
  return 0;
}

void TQuillorSiteManager::CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
  if (!RTGList) return;
  bool isNew = false;
  if (fClass == TQuillorClass::qcVariable) {
    panel::TRecordTypeList* counters = RTGList->GetRecordTypeList(kOlaCounterRecordType, isNew);
    if (!counters) return;
    panel::TDSMemoryStream ms;
    // Without a stored stream the record simply starts fresh below.
    if (GetSiteManager().GetRecordTypeStream(PanelInfo, kOlaCounterRecordType, ms)) {
      ms.SetPosition(0);
      try {
        counters->LoadFromStream(ms);
      } catch (const std::exception& e) {
        // Counters that cannot be read count as never read.
        foundation::DebugOutput(std::string("stored block counters of record type 29 could not be read and start "
                                            "fresh: ") +
                                e.what());
        // A load that throws midway may leave some records behind, so the list is emptied and its
        // type set again before the counters are created.
        counters->Clear();
        counters->RecordType = kOlaCounterRecordType;
      }
    }
    // Runs whether or not stored counters were loaded, so the record exists in either case.
    panel::TDataStreamList* record = counters->GetDataStreamList(kOlaCounterRecordNo, isNew);
    if (record) TNXOlaClassRecordTypeParser().CreateAllBlockCounters(record);
    return;
  }
  // The 37-byte class loads no stored counters here, as its counter is a byte of the image; only
  // record 0 of the image type is prepared.
  panel::TRecordTypeList* image = RTGList->GetRecordTypeList(TNXYClassRecordTypeParser::kRecordType, isNew);
  if (!image) return;
  panel::TDataStreamList* record = image->GetDataStreamList(0, isNew);
  if (record) TNXYClassRecordTypeParser().CreateAllBlockCounters(record);
}

}  // namespace comm
