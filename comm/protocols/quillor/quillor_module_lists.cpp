// The panel's bus-module list and the modules' firmware versions: the module-list batch of
// both classes (appended to a connection sequence or queued as a job of its own), the
// variable class's module records and the module list kept in the panel's RAM, the version
// reads over a dial-up modem and the version queries (record type 2) over any other link,
// and the replies of the queries taken into the live module status list.
#include <string>

#include "comm/events/job_id.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;
using CT = TConnectionType;

namespace {

// The variable class never asks the last nine entries of its module list.
constexpr int kVersionUnaskedTail = 9;

// Turns the first four bytes into eight uppercase hex digits, high half first: 00 10 A3 4F gives
// "0010A34F". The length is not checked here, so a caller must make sure there are at least four
// bytes.
std::string ModuleRecordSerial(const std::vector<uint8_t>& Data) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string serial;
  for (size_t i = 0; i < 4; ++i) {
    serial.push_back(kHex[Data[i] >> 4]);
    serial.push_back(kHex[Data[i] & 0x0F]);
  }
  return serial;
}

bool IsWirelessListProduct(uint32_t ProductID) {
  switch (ProductID) {
    case 42014: case 42015: case 42016: case 42276: case 42278: case 44628: return true;
    default: return false;
  }
}

// Builds a request for exactly one record. No retry settings are applied here, so callers pass the
// result through Std before adding it to a batch.
std::unique_ptr<TNXPID0004_RecordTransferMessage> ModuleRecordRead(uint8_t Action, uint16_t RecordType, uint16_t RecordNo) {
  auto record = std::make_unique<TNXPID0004_RecordTransferMessage>();
  record->Action = Action;
  record->RecordType = RecordType;
  record->RecordNo = RecordNo;
  record->RecordCount = 1;
  return record;
}

template <class Read>
std::unique_ptr<Read> ModuleListRead(uint32_t BlockStart, uint8_t BlockSize) {
  auto read = std::make_unique<Read>();
  read->EEProm64KChunk = 0;
  read->BlockStart = BlockStart;
  read->BlockSize = BlockSize;
  return read;
}

// The module-programming read of a module's first 16 bytes (its version block).
std::unique_ptr<TNXPID0004_ReadModuleProgrammingMessage> ModuleVersionRead(const TPanelInfo* PanelInfo, int32_t BusAddress) {
  // Sets its own retry parameters, so callers add the result straight to the batch without Std.
  // The bus address is narrowed to one byte.
  auto read = ModuleListRead<TNXPID0004_ReadModuleProgrammingMessage>(0, 16);
  SetMessageRetryParams(read.get(), PanelInfo, 0, 0, 300);
  read->BusAddress = static_cast<uint8_t>(BusAddress);
  return read;
}

}  // namespace

// The family is the value of the first two hex digits in either case: "E1..." gives 14 * 16 + 1 =
// 225 (0xE1). A short or non-hex serial gives -1, which can't equal any uint8_t family ID.
int TQuillorCOMProtocol::ModuleFamily(const std::string& SerialNo) {
  if (SerialNo.size() < 2) return -1;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const int high = digit(SerialNo[0]), low = digit(SerialNo[1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The serial must be exactly eight characters long; a longer or shorter one starting with 0010
// does not count.
bool TQuillorCOMProtocol::IsPrefix0010Serial(const std::string& SerialNo) {
  return SerialNo.size() == 8 && SerialNo.compare(0, 4, "0010") == 0;
}

// Writes the batch first and touches the panel state only if that succeeds, so a failed write
// leaves the previous job ID and loading flag in place and reports no status change.
HRESULT TQuillorCOMProtocol::QueueModuleJob(TPanelInfo* PanelInfo, TNXBatchMessage& Batch, uint32_t JobID,
                                            uint32_t DataType, int32_t Operation, bool LoadingList) {
  const HRESULT result = SiteWriteMessage(fOwner, &Batch, JobID, true, DataType, true, nullptr, false, false);
  if (result < 0) return result;
  PanelInfo->ModuleStatusListJobID = JobID;
  if (LoadingList) PanelInfo->LoadingModuleList = true;
  GetSiteManager().NXComStatusChanged(PanelInfo, {Operation}, 3, 0, 1, 0, JobID);
  return result;
}

HRESULT TQuillorCOMProtocol::NXPanelReadModuleList(TPanelInfo* PanelInfo, uint32_t& JobID) {
  return NXPanelReadModuleStatusList(PanelInfo, JobID, nullptr, false);
}

// Works in two modes. Without BatchMsg the reads go into a local batch that is queued as a job;
// with it they are appended to the caller's batch and sending is left to the caller. A JobID of 0
// is replaced by a new one, which the caller gets back through the reference.
HRESULT TQuillorCOMProtocol::NXPanelReadModuleStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                         TNXBatchMessage* BatchMsg, bool) {
  if (!PanelInfo) return E_FAIL;
  TNXBatchMessage own;
  TNXBatchMessage& batch = BatchMsg ? *BatchMsg : own;
  if (JobID == 0) JobID = NewJobID();
  const bool modem = PanelInfo->SelectedConnectionType == CT::ctModem;
  // Each read passes through Std before ownership moves to the batch; the pointer is empty
  // afterwards.
  auto add = [&](std::unique_ptr<TNXCustomMessage> Msg) {
    Std(Msg.get(), PanelInfo);
    batch.InMsgList.Add(std::move(Msg));
  };
  if (IsVariable()) {
    batch.AllowFailedItems = true;
    auto ram = std::make_unique<TNXPID0004_MonitoringMessage>();
    // NXProcess_RAMModuleList looks for this block number in the replies, so the two must stay the
    // same.
    ram->BlockNo = 16;
    add(std::move(ram));
    // Reads 22 adjoining blocks of 60 bytes, 1320 in all: the first starts at 31162, the second at
    // 31222 and the last at 32422, ending at 32481.
    for (uint32_t i = 0; i < 22; ++i) add(ModuleListRead<TNXPID0004_ReadRegisteredBusModules>(31162 + 60 * i, 60));
    if (!modem) {
      for (uint16_t r = 0; r < 8; ++r) add(ModuleRecordRead(3, 8, r));
      add(ModuleRecordRead(3, 11, 0));
    }
  } else {
    // Kept in a member and worked out again from the product on each call for this class, so it
    // follows the panel passed in.
    fPanelSupportsWireless = IsWirelessListProduct(PanelInfo->ProductID);
    // The starts are 30 apart but each read is 32 bytes long, so neighbours share two bytes: the
    // first covers 3937 to 3968 and the second begins at 3967.
    for (uint32_t start : {3937u, 3967u, 3997u}) add(ModuleListRead<TNXPID0004_ReadRegisteredBusModules>(start, 32));
    // These three ranges overlap as well (3400 to 3431, 3404 to 3435, 3420 to 3451), each being
    // requested with its own message type.
    if (fPanelSupportsWireless) {
      add(ModuleListRead<TNXPID0004_ReadWirelessRepeaters>(3400, 32));
      add(ModuleListRead<TNXPID0004_ReadWirelessKeypads>(3404, 32));
      add(ModuleListRead<TNXPID0004_ReadWirelessSirens>(3420, 32));
    }
    if (modem) {
      // Product 44627 takes the 4168 address whatever its firmware; other products take it only
      // below 4.00.000 and use 3666 from that version on.
      const bool old = !FirmwareAtLeast(PanelInfo, "4.00.000") || PanelInfo->ProductID == 44627;
      add(ModuleListRead<TNXPID0004_ReadCPProgrammingMessage>(old ? 4168 : 3666, 32));
    } else {
      add(ModuleRecordRead(3, 8, 0));
      add(ModuleRecordRead(3, 8, 1));
      add(ModuleRecordRead(3, 11, 0));
    }
    auto ram = std::make_unique<TNXPID0004_MonitoringMessage>();
    ram->BlockNo = 1;
    add(std::move(ram));
  }
  // In append mode the job ID is recorded at once, because QueueModuleJob is not reached. E_FAIL
  // here means that no job was queued; the reads are already in the caller's batch.
  if (BatchMsg) {
    PanelInfo->ModuleStatusListJobID = JobID;
    return E_FAIL;
  }
  return QueueModuleJob(PanelInfo, batch, JobID, qdt::kModuleStatusList, static_cast<int32_t>(qdt::kModuleStatusList),
                        true);
}

// Has the same two modes as NXPanelReadModuleStatusList, but for the variable class only. Over a
// modem no record is added, so a standalone call ends in E_FAIL, while an append call still
// records the job ID.
HRESULT TQuillorCOMProtocol::NXPanelReadModuleRecordStatusList(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                               TNXBatchMessage* BatchMsg) {
  if (!PanelInfo || !IsVariable()) return E_FAIL;
  TNXBatchMessage own;
  TNXBatchMessage& batch = BatchMsg ? *BatchMsg : own;
  if (JobID == 0) JobID = NewJobID();
  batch.AllowFailedItems = true;
  if (PanelInfo->SelectedConnectionType != CT::ctModem) {
    auto addRecords = [&](uint16_t RecordType) {
      // One message per record, 253 for each type. Product 41325 gets type 12 ahead of type 2,
      // which makes 506 messages in the batch.
      for (uint16_t r = 1; r <= 253; ++r) {
        auto record = ModuleRecordRead(3, RecordType, r);
        Std(record.get(), PanelInfo);
        batch.InMsgList.Add(std::move(record));
      }
    };
    if (PanelInfo->ProductID == 41325) addRecords(12);
    addRecords(2);
  }
  if (BatchMsg) {
    PanelInfo->ModuleStatusListJobID = JobID;
    return E_FAIL;
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  return QueueModuleJob(PanelInfo, batch, JobID, qdt::kModuleRecords, static_cast<int32_t>(qdt::kModuleRecords), true);
}

// Second step after the status list read: finds the block 16 reply and queues a record read for
// each address whose bit is set. JobID is passed by value, so an ID created here does not reach
// the caller. The result is that of the last queue attempt, or E_FAIL if there was none.
HRESULT TQuillorCOMProtocol::NXProcess_RAMModuleList(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!info || !BatchMsg || !IsVariable()) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  HRESULT result = E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* ram = dynamic_cast<TNXPID0004_MonitoringMessage*>(out.GetItems(i));
    if (!ram || ram->ResultCode < 0 || ram->BlockNo != 16) continue;
    std::vector<uint8_t> bitmap;
    ram->GetData(bitmap);
    // Only a full 64-byte block is accepted. Addresses up to 252 use just the first 32 bytes,
    // since 252 / 8 = 31, so the indexing below stays in range.
    if (bitmap.size() != 64) continue;
    TNXBatchMessage batch;
    batch.AllowFailedItems = true;
    for (int address = 1; address <= 252; ++address) {
      // One bit per address, lowest bit first: address 21 is byte 2, bit 5. Bit 0 of byte 0 would
      // be address 0, which the loop leaves out.
      if (!((bitmap[static_cast<size_t>(address / 8)] >> (address % 8)) & 1)) continue;
      auto record = ModuleRecordRead(7, 13, static_cast<uint16_t>(address));
      Std(record.get(), info);
      batch.InMsgList.Add(std::move(record));
    }
    if (batch.InMsgList.Count() == 0) continue;
    // Passing false leaves LoadingModuleList as it was, unlike the list reads that pass true.
    result = QueueModuleJob(info, batch, JobID, qdt::kModuleRecords, static_cast<int32_t>(qdt::kModuleRecords), false);
  }
  return result;
}

// Asks one module for its version block, once. It calls SiteWriteMessage directly instead of
// QueueModuleJob, so the panel's ModuleStatusListJobID stays untouched.
HRESULT TQuillorCOMProtocol::NXUpdateSingleModuleVersionRevision(monitoring::TModuleStatus* ModuleStatus,
                                                                 bool bShowWaitMsg) {
  TPanelInfo* info = Info();
  if (!info || !IsVariable() || !ModuleStatus || ModuleStatus->VersionAcquired) return E_FAIL;
  const std::string& serial = ModuleStatus->SerialNo;
  const int family = ModuleFamily(serial);
  if (IsPrefix0010Serial(serial) || family == 0xE0 || family == 0xE1) return E_FAIL;
  uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  batch.AllowFailedItems = true;
  // A module that is not OK or lies above address 252 adds nothing, and the empty batch then
  // returns E_FAIL before anything is sent.
  if (ModuleStatus->Status().Contains(panel::TModule_Status::msOK) && ModuleStatus->BusAddress <= 252)
    batch.InMsgList.Add(ModuleVersionRead(info, ModuleStatus->BusAddress));
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  // The tag is set only for calls that show no wait message.
  if (!bShowWaitMsg) batch.Tag = static_cast<int32_t>(qdt::kSingleModuleVersion);
  const HRESULT result =
      SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kSingleModuleVersion, true, nullptr, false, false);
  if (result < 0) return result;
  // Set once the job is queued, before a reply arrives, so further calls for this module stop at
  // the check at the top.
  ModuleStatus->VersionAcquired = true;
  IEngineSiteManager& sm = GetSiteManager();
  sm.NXComStatusChanged(info, {static_cast<int32_t>(qdt::kModulesVersionUpdate)}, 3, 0, 1, 0, jobID);
  if (bShowWaitMsg) sm.ShowWaitMsg(qdt::kModulesVersionUpdate, 5000);
  return result;
}

HRESULT TQuillorCOMProtocol::NXUpdateModulesVersionRevision(monitoring::TModuleStatusList* ModuleStatusList,
                                                            uint32_t& JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!info || !IsVariable()) return E_FAIL;
  // Other links get 0 with nothing queued or appended, so a result of 0 does not prove that a read
  // was sent.
  if (info->SelectedConnectionType != CT::ctModem) return 0;
  TNXBatchMessage own;
  TNXBatchMessage& batch = BatchMsg ? *BatchMsg : own;
  batch.AllowFailedItems = true;
  if (JobID == 1) JobID = NewJobID();
  // With 30 entries, indexes 0 to 20 are asked. A list shorter than nine gives a negative count
  // and the loop does not run.
  const int asked = ModuleStatusList ? ModuleStatusList->Count() - kVersionUnaskedTail : 0;
  for (int i = 0; i < asked; ++i) {
    monitoring::TModuleStatus* status = ModuleStatusList->Items(i);
    if (!status || IsPrefix0010Serial(status->SerialNo) || ModuleFamily(status->SerialNo) == 0xE0) continue;
    if (status->Status().Contains(panel::TModule_Status::msOK) && !status->VersionAcquired)
      batch.InMsgList.Add(ModuleVersionRead(info, status->BusAddress));
  }
  if (BatchMsg) {
    info->ModuleStatusListJobID = JobID;
    return E_FAIL;
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  return QueueModuleJob(info, batch, JobID, qdt::kModulesVersionUpdate,
                        static_cast<int32_t>(qdt::kModulesVersionUpdate), true);
}

void TQuillorCOMProtocol::AddVersionQuery(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, int32_t BusAddress) const {
  auto record = ModuleRecordRead(3, 2, static_cast<uint16_t>(BusAddress));
  Std(record.get(), PanelInfo);
  // Assigned after Std so that 3 stands whatever Std puts in the message.
  record->Priority = 3;
  Batch.InMsgList.Add(std::move(record));
}

HRESULT TQuillorCOMProtocol::NXQueryModulesVersionRevision(monitoring::TModuleStatus* ModuleStatus) {
  TPanelInfo* info = Info();
  if (!info || !ModuleStatus || info->SelectedConnectionType == CT::ctModem) return E_FAIL;
  panel::TModuleInfo* module = info->ModuleInfoList.GetModule(ModuleStatus->BusAddress);
  if (!module || module->QueryingVersion) return E_FAIL;
  // Guards against duplicates: while the flag is set, another call for this module returns E_FAIL.
  // It is raised before the write.
  module->QueryingVersion = true;
  uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  batch.AllowFailedItems = true;
  AddVersionQuery(batch, info, ModuleStatus->BusAddress);
  return SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kModuleVersionQuery, true, nullptr, false, false);
}

HRESULT TQuillorCOMProtocol::NXQueryFamilyModulesVersionRevision(uint8_t FamilyID) {
  TPanelInfo* info = Info();
  if (!info || info->SelectedConnectionType == CT::ctModem) return E_FAIL;
  monitoring::TModuleStatusList& list = info->ModuleStatusList;
  const int count = IsVariable() ? list.Count() - kVersionUnaskedTail : list.Count();
  if (count <= 0) return E_FAIL;
  uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  batch.AllowFailedItems = true;
  for (int i = 0; i < count; ++i) {
    monitoring::TModuleStatus* status = list.Items(i);
    if (!status) continue;
    // In the fixed class family 0 selects every module. In the variable class it is an ordinary
    // family and matches only serials starting with "00".
    if ((!IsVariable() && FamilyID == 0) || ModuleFamily(status->SerialNo) == FamilyID)
      AddVersionQuery(batch, info, status->BusAddress);
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  return SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kModuleVersionQuery, true, nullptr, false, false);
}

// Takes type 2 records with the module version in bytes 7 to 9 and the boot version in 10 to 12.
// NXProcess_ModuleVersionRecords reads both one byte later, so the two can't be swapped. Returns 0
// once any successful record with data is seen, even if no module matches it.
HRESULT TQuillorCOMProtocol::NXUpdateModuleVersionRevision(uint32_t, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!info || !BatchMsg) return E_FAIL;
  HRESULT result = E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* record = dynamic_cast<TNXPID0004_RecordTransferMessage*>(out.GetItems(i));
    if (!record || record->ResultCode < 0) continue;
    std::vector<uint8_t> d;
    record->GetData(d);
    // An empty payload ends the whole scan, so later replies are not looked at; failed replies or
    // those of another type are merely skipped.
    if (d.empty()) break;
    result = 0;
    if (record->RecordType != 2 || d.size() < 13) continue;
    monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleRecordSerial(d));
    if (!status) continue;
    // Three zero bytes leave the stored version and VersionAcquired alone; the boot version below
    // is written either way.
    if (d[7] != 0 || d[8] != 0 || d[9] != 0) {
      status->ModuleVersion = d[7];
      status->ModuleRevision = d[8];
      status->ModuleBuild = d[9];
      status->VersionAcquired = true;
    }
    status->BootVersion = d[10];
    status->BootRevision = d[11];
    status->BootBuild = d[12];
    NotifyModuleStatus(fOwner, status);
  }
  return result;
}

// Also takes the module's status and hardware version from the record. Returns 0 even when no
// record matched, so the result only tells that the panel info and batch were present.
HRESULT TQuillorCOMProtocol::NXProcess_ModuleVersionRecords(uint32_t, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!info || !BatchMsg) return E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* record = dynamic_cast<TNXPID0004_RecordTransferMessage*>(out.GetItems(i));
    if (!record || record->ResultCode < 0) continue;
    std::vector<uint8_t> d;
    record->GetData(d);
    if (d.empty()) break;
    // Fourteen bytes cover the highest index used, d[13], as well as the four serial bytes.
    if (record->RecordType != 2 || d.size() < 14) continue;
    monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(ModuleRecordSerial(d));
    if (!status) continue;
    if (d[4] & 0x01) status->SetStatus({panel::TModule_Status::msOK});
    // Runs after the OK bit and wins over it: with d[4] = 0x03 the status is first set to msOK
    // alone, then msOK is swapped for msMissing. With neither bit set the status is unchanged.
    if (d[4] & 0x02) {
      panel::TModulesStatus s = status->Status();
      s.Exclude(panel::TModule_Status::msOK);
      s.Include(panel::TModule_Status::msMissing);
      status->SetStatus(s);
    }
    status->HardwareVersion = d[6];
    status->HardwareRevision = d[7];
    // Only the first version byte decides: when it is 0, all three stored numbers are kept.
    if (d[8] != 0) {
      status->ModuleVersion = d[8];
      status->ModuleRevision = d[9];
      status->ModuleBuild = d[10];
      status->VersionAcquired = true;
    }
    status->BootVersion = d[11];
    status->BootRevision = d[12];
    status->BootBuild = d[13];
    // Sent after all fields are filled in, so the notification goes out with the complete new
    // values.
    NotifyModuleStatus(fOwner, status);
  }
  return 0;
}

}  // namespace comm
