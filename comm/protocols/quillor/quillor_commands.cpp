// The commands of the Quillor panels (areas, zones, doors, PGMs, the camera reset), the
// panel clock and its reply, and the registration of the panel's IP module with an IP
// receiver.
//
// A command goes to the link's pass-through queue as a job of its own; the clock and the
// registration go as the protocol says below. Every item number is checked against what
// the panel and the message can hold before a message is built: a bitmap bit or a buffer
// byte is never written outside its message, and nothing goes out for a list that names an
// item the panel does not have.
#include <algorithm>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/pid0004_routines.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/areas.h"
#include "platform/clock.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

// What the command messages can hold: the variable class's zone bitmap (24 bytes), door
// bitmap (4 bytes) and PGM buffer (16 bytes); the 37-byte class's one-byte item numbers and
// its two areas.
constexpr int32_t kCommandZonesVariable = 192;
constexpr int32_t kCommandDoorsVariable = 32;
constexpr int32_t kCommandPGMsVariable = 16;
constexpr int32_t kCommandItems37 = 256;
constexpr int32_t kCommandAreas37 = 2;
// The BXN32 output module takes the state of any of its PGMs in byte 1.
constexpr uint32_t kBXN32ProductID = 24;
constexpr size_t kBXN32StateIndex = 1;
// The door message's unlock time is 16 bits of seconds.
constexpr uint32_t kMaxUnlockSeconds = 0xFFFF;
constexpr uint8_t kCameraResetAction = 3;
constexpr uint8_t kIPRRegisterVariable = 1;
constexpr uint8_t kIPRRegister37 = 212;
constexpr uint8_t kRegisterBusAction37 = 128;
// The variable class's registration writes the pseudo records of the IP reporting options
// and accounts, the reporting accounts and the IP receivers, in this order, in pieces of at
// most 64 bytes.
constexpr int32_t kRegistrationRecordTypes[] = {64, 49, 65};
constexpr uint32_t kRegistrationPiece = 64;
// The 37-byte class's registration compares and writes these 32-byte blocks.
constexpr uint32_t kRegistrationBlocks37[] = {2219, 2356, 2532, 3485, 4240, 4272};

// Every item of Items lies in 1..Last.
bool ItemsWithin(const foundation::TIntegerList& Items, int32_t Last) {
  return std::all_of(Items.Values().begin(), Items.Values().end(),
                     [Last](int32_t n) { return n >= 1 && n <= Last; });
}

// Bytes bytes with the bit of item n (from 1) at bit (n - 1) mod 8 of byte (n - 1) div 8;
// the items lie within the bitmap (ItemsWithin).
std::vector<uint8_t> ItemBitmap(const foundation::TIntegerList& Items, size_t Bytes) {
  std::vector<uint8_t> bitmap(Bytes, 0);
  for (int32_t n : Items.Values()) {
    const auto bit = static_cast<size_t>(n - 1);
    bitmap[bit / 8] = static_cast<uint8_t>(bitmap[bit / 8] | (1u << (bit % 8)));
  }
  return bitmap;
}

// A command message with the standard retries and the site manager's command priority, on
// the link's pass-through queue as a job of its own.
HRESULT QueueCommand(TSite* Site, TPanelInfo* PanelInfo, TNXCustomMessage& Msg) {
  SetMessageRetryParams(&Msg, PanelInfo, 0, 0, 0);
  Msg.Priority = GetSiteManager().CommandPriority();
  uint32_t job = NewJobID();
  return SiteWriteMessage(Site, &Msg, job, false, qdt::kRead, true, nullptr, true, false);
}

// The site manager's PGM command as the panel's state byte (variable class), 0 for none.
uint8_t VariablePGMState(int32_t Command) {
  switch (Command) {
    case 1: case 49: return 1;
    case 2: case 48: return 2;
    case 3: case 51: return 3;
    case 4: case 50: return 4;
    default: return 0;
  }
}

// The same for the 37-byte class: a command outside the table goes as its own value.
uint8_t PGMStatus37(int32_t Command) {
  switch (Command) {
    case 1: case 49: return 49;
    case 2: case 48: return 48;
    case 3: case 51: return 51;
    case 4: case 50: return 50;
    default: return static_cast<uint8_t>(Command);
  }
}

// The records of the pseudo record types the registration writes, as a write list.
void AddRegistrationRecords(panel::TRecordTypeGroupList& Pseudo, panel::TSRecordTypeList& RTL) {
  for (int32_t type : kRegistrationRecordTypes) {
    for (int i = 0; i < Pseudo.Count(); ++i) {
      const panel::TRecordTypeList* records = Pseudo.Items(i);
      if (records->RecordType != type || records->Count() == 0) continue;
      auto entry = std::make_unique<panel::TSRecordType>();
      entry->RecordType = type;
      entry->Operation = panel::TSOperation::opWrite;
      for (int r = 0; r < records->Count(); ++r) {
        const panel::TDataStreamList* record = records->Items(r);
        auto number = std::make_unique<panel::TSRecordNo>();
        number->RecordNo = record->RecordNo;
        number->Selected = true;
        for (int g = 0; g < record->Count(); ++g) number->GroupIDList().Add(record->Items(g)->GroupID);
        entry->RecordNoList().Add(std::move(number));
      }
      RTL.Add(std::move(entry));
      break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Areas, zones, doors, PGMs and modules

uint8_t TQuillorCOMProtocol::AreaCommandByte(int32_t Command) const {
  static constexpr uint8_t kVariable[] = {6, 2, 5, 3, 4, 0, 0, 0, 0, 0, 0, 8};
  static constexpr uint8_t k37[] = {5, 4, 0, 1, 2, 0, 3, 6, 7, 8, 9, 0x20};
  if (Command < 0 || Command > 11) return 0;
  return (IsVariable() ? kVariable : k37)[Command];
}

HRESULT TQuillorCOMProtocol::NXAreaCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) {
  if (!PanelInfo || !IDList) return E_FAIL;
  const uint8_t command = AreaCommandByte(Command);
  if (IsVariable()) {
    // One byte per area of the panel, the command byte at each area named.
    const panel::TPartitionList* areas = fPanelRef ? fPanelRef->GetPartitionList() : nullptr;
    const int32_t count = areas ? areas->Count() : 0;
    if (!ItemsWithin(*IDList, count)) return E_FAIL;
    std::vector<uint8_t> data(static_cast<size_t>(count), 0);
    for (int32_t n : IDList->Values()) data[static_cast<size_t>(n - 1)] = command;
    TNXPID0004_VENTRIMAAreaControlMessage msg;
    msg.Command = command;
    msg.SetData(data);
    return QueueCommand(fOwner, PanelInfo, msg);
  }
  // One area, or both: area 2 in the message stands for the two of them.
  const int count = IDList->Count();
  if (count < 1 || count > kCommandAreas37 || !ItemsWithin(*IDList, kCommandAreas37)) return E_FAIL;
  if (count == 2 && IDList->GetItem(0) == IDList->GetItem(1)) return E_FAIL;
  TNXPID0004_WQRTAreaControlMessage msg;
  msg.Command = command;
  msg.Area = count == 1 ? static_cast<uint8_t>(IDList->GetItem(0) - 1) : 2;
  return QueueCommand(fOwner, PanelInfo, msg);
}

HRESULT TQuillorCOMProtocol::NXZoneCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList) {
  if (!PanelInfo || !IDList || IDList->Count() != 1) return E_FAIL;
  const int32_t zone = IDList->GetItem(0);
  if (IsVariable()) {
    uint8_t action = 0;
    bool clear = false;
    switch (Command) {
      case 0: action = 8, clear = true; break;
      case 1: action = 8, clear = false; break;
      case 2: action = 0x80, clear = true; break;
      default: return E_FAIL;
    }
    if (!ItemsWithin(*IDList, kCommandZonesVariable)) return E_FAIL;
    TNXPID0004_Control_MultipleZones_Message msg;
    msg.Action = action;
    msg.ClearState = clear;
    msg.SetData(ItemBitmap(*IDList, kCommandZonesVariable / 8));
    return QueueCommand(fOwner, PanelInfo, msg);
  }
  if (!ItemsWithin(*IDList, kCommandItems37)) return E_FAIL;
  TNXPID0004_Control_OneZone_Message msg;
  msg.Action = Command == 0 || Command == 1 ? 16 : 0;
  msg.ZoneNo = static_cast<uint8_t>(zone - 1);
  return QueueCommand(fOwner, PanelInfo, msg);
}

HRESULT TQuillorCOMProtocol::NXDoorCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList,
                                           const TSystemTime& DTDelta) {
  if (!IsVariable() || !PanelInfo || !IDList) return E_FAIL;
  if (!ItemsWithin(*IDList, kCommandDoorsVariable)) return E_FAIL;
  // The unlock time is 16 bits of seconds: a longer one would reach the panel cut short.
  const uint32_t unlock = uint32_t{DTDelta.wHour} * 3600u + uint32_t{DTDelta.wMinute} * 60u + DTDelta.wSecond;
  if (unlock > kMaxUnlockSeconds) return E_FAIL;
  TNXPID0004_VENTRIMADoorControlMessage msg;
  msg.Command = Command >= 1 && Command <= 6 ? static_cast<uint8_t>(Command) : 0;
  msg.UnlockTime = static_cast<uint16_t>(unlock);
  msg.SetData(ItemBitmap(*IDList, kCommandDoorsVariable / 8));
  return QueueCommand(fOwner, PanelInfo, msg);
}

HRESULT TQuillorCOMProtocol::NXPGMCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                                          foundation::TIntegerList* IDList, const TSystemTime& /*DTDelta*/,
                                          uint8_t /*DimValue*/, uint16_t /*LinkCode*/) {
  if (!PanelInfo || !IDList || IDList->Count() != 1) return E_FAIL;
  const int32_t pgm = IDList->GetItem(0);
  if (!IsVariable()) {
    if (!ItemsWithin(*IDList, kCommandItems37)) return E_FAIL;
    TNXPID0004_Control_OnePGMSingleModuleMessage msg;
    msg.BusAddress = 0;
    msg.Status = PGMStatus37(Command);
    msg.PGMNo = static_cast<uint8_t>(pgm - 1);
    return QueueCommand(fOwner, PanelInfo, msg);
  }
  const uint8_t state = VariablePGMState(Command);
  if (state == 0 || !ItemsWithin(*IDList, kCommandPGMsVariable)) return E_FAIL;
  // The panel's own PGMs are at bus address 0; a module's at its own, while it answers.
  uint8_t busAddress = 0;
  size_t index = static_cast<size_t>(pgm - 1);
  if (SerialNo != PanelInfo->SerialNo) {
    const monitoring::TModuleStatus* module = PanelInfo->ModuleStatusList.GetModule(SerialNo);
    if (!module || !module->Status().Contains(panel::TModule_Status::msOK)) return E_FAIL;
    busAddress = static_cast<uint8_t>(module->BusAddress);
    if (module->ProductID == kBXN32ProductID) index = kBXN32StateIndex;
  }
  std::vector<uint8_t> data(kCommandPGMsVariable, 0);
  data[index] = state;
  TNXPID0004_Control_AllPGMsSingleModuleMessage msg;
  msg.BusAddress = busAddress;
  msg.Status = static_cast<uint8_t>(Command);
  msg.SetData(data);
  return QueueCommand(fOwner, PanelInfo, msg);
}

HRESULT TQuillorCOMProtocol::NXAuxCommand(TPanelInfo*, const std::string&, int32_t, foundation::TIntegerList*,
                                          const TSystemTime&) {
  return 0;
}

HRESULT TQuillorCOMProtocol::NXModuleCommand(TPanelInfo*, int32_t, foundation::TIntegerList*) { return 0; }

HRESULT TQuillorCOMProtocol::NXModuleCommand(panel::TModuleInfo*, int32_t, bool, TNXBatchMessage*) { return 0; }

HRESULT TQuillorCOMProtocol::NXResetCameraCommand(TPanelInfo* PanelInfo, uint32_t BusAddress) {
  if (IsVariable() || !PanelInfo) return E_FAIL;
  TNXPID0004_SpecialAction msg;
  msg.Action = kCameraResetAction;
  msg.BusAddress = BusAddress;
  return QueueCommand(fOwner, PanelInfo, msg);
}

// ---------------------------------------------------------------------------------------
// The panel clock

HRESULT TQuillorCOMProtocol::NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) {
  if (!PanelInfo) return E_FAIL;
  // The panel keeps no seconds.
  const platform::DateTimeParts parts = platform::DecodeDateTime(DT);
  TNXPID0004_SetPanelTimeMessage msg;
  Std(&msg, PanelInfo);
  msg.Year = static_cast<uint16_t>(parts.year);
  msg.Month = static_cast<uint8_t>(parts.month);
  msg.Day = static_cast<uint8_t>(parts.day);
  msg.Hour = static_cast<uint8_t>(parts.hour);
  msg.Minute = static_cast<uint8_t>(parts.minute);
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, &msg, job, false, qdt::kRead, true, nullptr, false, false);
}

HRESULT TQuillorCOMProtocol::NXProcess_UpdatePanelDateTime(uint32_t, TNXCustomMessage* NXMsg) {
  return TakePanelTimeReply(Info(), NXMsg);
}

// ---------------------------------------------------------------------------------------
// The IP-receiver registration

HRESULT TQuillorCOMProtocol::NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t /*ModuleNo*/) {
  if (!PanelInfo || !fPanelRef || !fPanelRef->EEpromManager()) return E_FAIL;
  const panel::TEEpromManager& images = *fPanelRef->EEpromManager();
  uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  if (IsVariable()) {
    // Only the OLA889 from V1.50 on keeps the IP reporting records the registration writes.
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA889_V150*>(fPanelRef);
    if (!ola) return E_FAIL;
    panel::TSRecordTypeList rtl;
    AddRegistrationRecords(ola->OLA_PseudoRecordTypeList(), rtl);
    panel::TPanelGroupAddressList groups;
    if (rtl.Count() > 0 &&
        TNXOlaClassRecordTypeParser().FillTransferAddresslistFromDS(&ola->OLA_PseudoRecordTypeList(), &rtl, groups,
                                                                    false) >= 0) {
      const panel::TDynArray file = images.EEpromFile().Bytes();
      for (int g = 0; g < groups.Count(); ++g) {
        const panel::TPanelAddressList& list = *groups.GetItem(g);
        for (int i = 0; i < list.Count(); ++i) {
          const panel::TPanelAddressRange& r = *list.GetItem(i);
          for (uint64_t a = r.StartAdd; a <= r.EndAdd && a < file.size(); a += kRegistrationPiece) {
            const uint64_t end = std::min<uint64_t>({a + kRegistrationPiece, uint64_t{r.EndAdd} + 1, file.size()});
            auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
            SetMessageRetryParams(write.get(), PanelInfo, 0, 0, 80);
            write->EEProm64KChunk = static_cast<uint8_t>(a >> 16);
            write->BlockStart = static_cast<uint32_t>(a);
            write->SetData(std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(a),
                                                file.begin() + static_cast<ptrdiff_t>(end)));
            batch.InMsgList.Add(std::move(write));
          }
        }
      }
    }
  } else {
    const panel::TDynArray file = images.EEpromFile().Bytes();
    const panel::TDynArray device = images.EEpromDevice().Bytes();
    for (uint32_t start : kRegistrationBlocks37) AddMasked37Write(batch, PanelInfo, file, device, start, false);
  }
  auto control = std::make_unique<TNXPID0004_IPRControlMessage>();
  Std(control.get(), PanelInfo);
  control->Priority = GetSiteManager().CommandPriority();
  control->Command = IsVariable() ? kIPRRegisterVariable : kIPRRegister37;
  control->IPRNo = static_cast<uint8_t>(IPReceiverNo - 1);
  batch.InMsgList.Add(std::move(control));
  if (!IsVariable()) {
    auto action = std::make_unique<TNXPID0004_BusActionMessage>();
    Std(action.get(), PanelInfo);
    action->BusAction = kRegisterBusAction37;
    batch.InMsgList.Add(std::move(action));
  }
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, jobID, &batch, false, false);
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  const HRESULT result = SiteWriteMessage(fOwner, &batch, jobID, true, qdt::kWrite, true, &transfer, true, false);
  if (result >= 0) GetSiteManager().RaiseIPRRegistrationRequestSent(PanelInfo);
  return result;
}

}  // namespace comm
