// Panel commands of the record-based panels: areas, zones, doors, auxiliary outputs and PGMs
// by runs of items, the panel and its modules, keypad texts, tests and diagnostics, the raw
// debug read and the panel clock. Every message is queued by itself under a new job; no
// answer is processed here (the link hands them to the site manager and the status model).
// The result of an operation is that of its last queuing. Main thread only.
#include "comm/protocols/record_based/record_based_commands.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/module_info.h"
#include "panel/record_types.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;

namespace {

constexpr size_t kSerialWidth = 16;
constexpr size_t kLCDWidth = 32;
constexpr uint16_t kRebootDelay = 2;
constexpr uint16_t kRawDebugLength = 8448;

// The item totals of the runs. The Solvanta ones come from the record-type parser.
struct ItemTotals {
  // Each total is the highest item number a run may cover. The WQ zeros for doors and modules are
  // not used by the commands, which refuse a WQ panel first and then ask for TotalsOf(false).
  int32_t Areas, Zones, Doors, Aux, PGMs, Modules;
};

ItemTotals TotalsOf(bool WQ) {
  if (WQ) return {2, 64, 0, 5, 8, 0};
  using P = TNXSolvantaRecordTypeParser;
  // Auxiliary outputs and PGMs are fixed at 5 and 8, the same as for WQ; the other four are looked
  // up by record type, in the order of the struct's fields.
  return {
      P::GetTotalItemsFromRecordType(10), P::GetTotalItemsFromRecordType(0), P::GetTotalItemsFromRecordType(5), 5, 8,
      P::GetTotalItemsFromRecordType(21)};
}

}  // namespace

// Right-aligns the serial in exactly 16 characters by prefixing 16 mask characters and keeping the
// tail. A serial of 4 characters gets 12 mask characters before it, an empty one becomes 16 mask
// characters, and one longer than 16 keeps only its last 16.
std::string PaddedCommandSerial(const std::string& SerialNo, char MaskChar) {
  const std::string padded = std::string(kSerialWidth, MaskChar) + SerialNo;
  return padded.substr(padded.size() - kSerialWidth);
}

// Folds two command numberings into one code: 1 and 49 both give 1, 3 and 51 both give 3. Anything
// not listed, say 7, gives 5 when Compatible13 is set and 2 otherwise.
uint8_t WQ1550PGMCode(int32_t Command, bool Compatible13) {
  switch (Command) {
    case 1:
    case 49:
      return 1;
    case 2:
    case 48:
      return 2;
    case 3:
    case 51:
      return 3;
    case 4:
    case 50:
      return 4;
    default:
      return Compatible13 ? 5 : 2;
  }
}

// Builds the clock value in the panel's byte order. For WQ, 2024-03-05 14:30 becomes 20, 24, 3, 5,
// 14, 30, without seconds or weekday. The other panels get ten bytes, and Length has no effect on
// them.
std::vector<uint8_t> PanelClockBytes(platform::DateTime DT, bool WQ, size_t Length) {
  const platform::DateTimeParts p = platform::DecodeDateTime(DT);
  int century = p.year / 100;
  // The century is never sent below 20, while the two-digit year is kept: 1999 goes out as 20, 99.
  if (century < 20) century = 20;
  const auto b = [](int v) { return static_cast<uint8_t>(v); };
  std::vector<uint8_t> out;
  if (WQ) {
    out = {b(century), b(p.year % 100), b(p.month), b(p.day), b(p.hour), b(p.minute)};
  } else {
    // 1899-12-30 (day 0) was a Saturday.
    const long days = static_cast<long>(DT >= 0 ? DT : DT - 1);
    // Numbers the weekday from Sunday = 1 to Saturday = 7. Day 0 gives 6 + 1 = 7, and day 2, a
    // Monday, gives 1 + 1 = 2. The added 7 keeps the remainder from going negative for earlier
    // days: -8 gives 5 + 1 = 6, a Friday.
    const int dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
    // Milliseconds do not fit in one byte, so they go low byte first: 500 is sent as 0xF4, 0x01.
    out = {b(century),  b(p.year % 100),         b(p.month),           b(p.day), b(dayOfWeek), b(p.hour), b(p.minute),
           b(p.second), b(p.millisecond & 0xFF), b(p.millisecond >> 8)};
  }
  // Brings the six WQ bytes to the group's length, zero-filled when it is longer and cut when it
  // is shorter.
  if (WQ) out.resize(Length, 0);
  return out;
}

namespace {

// Retry values, priority and the padded serial of a command message.
template <class M>
std::unique_ptr<M> NewCommand(TPanelInfo* PanelInfo, uint32_t FrameSize, bool DefaultPriority,
                              const std::string& SerialNo) {
  auto msg = std::make_unique<M>();
  SetMessageRetryParams(msg.get(), PanelInfo, static_cast<int32_t>(FrameSize), 0, 0);
  // With DefaultPriority the message keeps the priority its own class gives it; otherwise the site
  // manager's command priority replaces it.
  if (!DefaultPriority) msg->Priority = GetSiteManager().CommandPriority();
  // The mask character belongs to the message type, so the serial can be padded only after the
  // message exists.
  msg->SerialNo = PaddedCommandSerial(SerialNo, msg->MaskChar);
  return msg;
}

// The job number is local and dropped on return, so callers learn whether the message was queued
// but cannot match its answer to a job.
HRESULT QueueCommand(TSite* Site, TNXCustomMessage& Msg, bool PassThrough = true) {
  uint32_t job = 0;
  return SiteWriteMessage(Site, &Msg, job, false, dt::kRead, true, nullptr, PassThrough, false);
}

// One message per run of IDList's items within 1..Total, made by Make (which sets the
// row's own fields); the last queuing's result, E_FAIL without a run.
template <class M>
HRESULT QueueRuns(TSite* Site, TPanelInfo* PanelInfo, uint32_t FrameSize, foundation::TIntegerList* IDList,
                  int32_t Total, int32_t Command, const std::string& SerialNo, const std::function<void(M&)>& Fill) {
  std::vector<uint16_t> starts;
  std::vector<uint32_t> masks;
  // Fills starts and masks in parallel: entry i of both describes run i, and the returned count
  // bounds the loop. With no runs nothing is queued and E_FAIL stays.
  const int runs = BuildItemMaskRanges(IDList, Total, starts, masks);
  HRESULT result = E_FAIL;
  for (int i = 0; i < runs; ++i) {
    auto msg = NewCommand<M>(PanelInfo, FrameSize, false, SerialNo);
    // The command is narrowed to one byte, so only values from 0 to 255 arrive unchanged.
    msg->SubCommand = static_cast<uint8_t>(Command);
    msg->StartIndex = starts[static_cast<size_t>(i)];
    msg->AffectedItem = masks[static_cast<size_t>(i)];
    // Called after the common fields are set, so that it can override them; NXModuleCommand relies
    // on this to clear the serial.
    if (Fill) Fill(*msg);
    result = QueueCommand(Site, *msg);
  }
  return result;
}

// Reads the system time as a span, not a date: its day, hour, minute and second fields are copied
// as they are, each cut to one byte, and its other fields are ignored.
void SetDuration(TNXPID0008_TimedMessage& Msg, const TSystemTime& DTDelta) {
  Msg.Day = static_cast<uint8_t>(DTDelta.wDay);
  Msg.Hour = static_cast<uint8_t>(DTDelta.wHour);
  Msg.Min = static_cast<uint8_t>(DTDelta.wMinute);
  Msg.Sec = static_cast<uint8_t>(DTDelta.wSecond);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Item runs

HRESULT TRecordBasedCOMProtocol::NXAreaCommand(TPanelInfo* PanelInfo, int32_t Command,
                                               foundation::TIntegerList* IDList) {
  if (!PanelInfo) return E_FAIL;
  const ItemTotals totals = TotalsOf(IsWQ());
  if (!IsWQ())
    return QueueRuns<TNXPID0008_AreaMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, totals.Areas, Command,
                                             PanelInfo->SerialNo, nullptr);
  // The WQ1550's arming commands of the HoldQ path switch the status decoder first.
  if (Command >= 21 && Command <= 23) GetCommunicationManager()->HoldQEnabled(fOwner, true);
  // The WQ path has its own loop instead of QueueRuns, so that an exception is logged here rather
  // than passed on to the caller, as it is for the other panels.
  HRESULT result = E_FAIL;
  // An exception that ends the loop keeps the result of the last message queued before it, or
  // E_FAIL if there was none.
  try {
    std::vector<uint16_t> starts;
    std::vector<uint32_t> masks;
    const int runs = BuildItemMaskRanges(IDList, totals.Areas, starts, masks);
    for (int i = 0; i < runs; ++i) {
      TNXPID0008_AreaMessage area;
      try {
        SetMessageRetryParams(&area, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
        area.Priority = GetSiteManager().CommandPriority();
        area.SubCommand = static_cast<uint8_t>(Command);
        area.StartIndex = starts[static_cast<size_t>(i)];
        area.AffectedItem = masks[static_cast<size_t>(i)];
        area.SerialNo = PaddedCommandSerial(PanelInfo->SerialNo, area.MaskChar);
      } catch (const std::exception& e) {
        foundation::DebugOutput(std::string("area command: ") + e.what());
      }
      result = QueueCommand(fOwner, area);
    }
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("area command ended: ") + e.what());
  }
  return result;
}

HRESULT TRecordBasedCOMProtocol::NXZoneCommand(TPanelInfo* PanelInfo, int32_t Command,
                                               foundation::TIntegerList* IDList) {
  if (!PanelInfo) return E_FAIL;
  const ItemTotals totals = TotalsOf(IsWQ());
  try {
    return QueueRuns<TNXPID0008_ZoneMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, totals.Zones, Command,
                                             PanelInfo->SerialNo, nullptr);
  } catch (const std::exception& e) {
    // Only a WQ panel turns the exception into E_FAIL; for the others it goes on to the caller, so
    // callers must be ready for both.
    if (!IsWQ()) throw;
    foundation::DebugOutput(std::string("zone command ended: ") + e.what());
    return E_FAIL;
  }
}

HRESULT TRecordBasedCOMProtocol::NXDoorCommand(TPanelInfo* PanelInfo, int32_t Command, foundation::TIntegerList* IDList,
                                               const TSystemTime& DTDelta) {
  if (!PanelInfo || IsWQ()) return E_FAIL;
  // The lambda may hold DTDelta by reference because QueueRuns calls it before returning and does
  // not keep it.
  return QueueRuns<TNXPID0008_DoorMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, TotalsOf(false).Doors,
                                           Command, PanelInfo->SerialNo,
                                           [&](TNXPID0008_DoorMessage& m) { SetDuration(m, DTDelta); });
}

HRESULT TRecordBasedCOMProtocol::NXAuxCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                                              foundation::TIntegerList* IDList, const TSystemTime& DTDelta) {
  if (!PanelInfo) return E_FAIL;
  // The serial is the caller's, not the panel's, and is padded like any other; an empty one goes
  // out as mask characters only.
  return QueueRuns<TNXPID0008_AuxMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, TotalsOf(IsWQ()).Aux,
                                          Command, SerialNo,
                                          [&](TNXPID0008_AuxMessage& m) { SetDuration(m, DTDelta); });
}

HRESULT TRecordBasedCOMProtocol::NXPGMCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command,
                                              foundation::TIntegerList* IDList, const TSystemTime& DTDelta,
                                              uint8_t DimValue, uint16_t LinkCode) {
  if (!PanelInfo) return E_FAIL;
  int32_t code = Command;
  if (IsWQ()) {
    panel::TWQ1550Panel* wq = WQPanel();
    // Only WQ panels have their command translated; the others receive it unchanged. Without a WQ
    // panel object the compatibility counts as below 1.3, so an unlisted command becomes 2.
    code = WQ1550PGMCode(Command, wq && wq->IsPanelCompatibilityGreaterOrEqual(1, 3));
  }
  return QueueRuns<TNXPID0008_PGMMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, TotalsOf(IsWQ()).PGMs, code,
                                          SerialNo, [&](TNXPID0008_PGMMessage& m) {
                                            SetDuration(m, DTDelta);
                                            m.DimValue = DimValue;
                                            m.LinkCode = LinkCode;
                                          });
}

HRESULT TRecordBasedCOMProtocol::NXModuleCommand(TPanelInfo* PanelInfo, int32_t Command,
                                                 foundation::TIntegerList* IDList) {
  if (!PanelInfo || IsWQ()) return E_FAIL;
  // Modules are chosen here by index and mask alone. NewCommand would turn the empty serial into
  // 16 mask characters, so the lambda clears it again.
  return QueueRuns<TNXPID0008_ModuleMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, IDList, TotalsOf(false).Modules,
                                             Command, std::string(),
                                             [](TNXPID0008_ModuleMessage& m) { m.SerialNo.clear(); });
}

// ---------------------------------------------------------------------------------------
// The panel and single modules

HRESULT TRecordBasedCOMProtocol::NXPanelCommand(TPanelInfo* PanelInfo, int32_t Command) {
  if (!PanelInfo) return E_FAIL;
  // A panel command travels as a module message that carries the panel's own serial. It keeps the
  // message's default priority and, unlike the item runs, is queued with PassThrough off.
  auto msg = NewCommand<TNXPID0008_ModuleMessage>(PanelInfo, fTraits.MaxFrameSize, true, PanelInfo->SerialNo);
  msg->SubCommand = static_cast<uint8_t>(Command);
  msg->StartIndex = 0;
  msg->AffectedItem = 1;
  return QueueCommand(fOwner, *msg, false);
}

// Addresses one module by its serial, either at once or collected into the caller's batch. To send
// a batch, call it once per module with the same BatchMsg and set LastMsg on the final call;
// without a batch LastMsg is ignored.
HRESULT TRecordBasedCOMProtocol::NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                                                 TNXBatchMessage* BatchMsg) {
  // A WQ panel reports success with nothing queued, whereas the overload taking an ID list returns
  // E_FAIL for it.
  if (IsWQ()) return S_OK;
  TPanelInfo* info = Info();
  if (!ModuleInfo) return E_FAIL;
  auto msg = NewCommand<TNXPID0008_ModuleMessage>(info, fTraits.MaxFrameSize, true, ModuleInfo->SerialNo);
  msg->SubCommand = static_cast<uint8_t>(Command);
  if (!BatchMsg) return QueueCommand(fOwner, *msg, false);
  // The batch takes over the message, so msg must not be used after this line. S_OK for a call
  // that is not the last means only that the message was added.
  BatchMsg->InMsgList.Add(std::move(msg));
  if (!LastMsg) return S_OK;
  uint32_t job = 0;
  return SiteWriteMessage(fOwner, BatchMsg, job, false, dt::kRead, true, nullptr, false, false);
}

namespace {

// A message of the panel's own serial, queued by itself.
template <class M>
HRESULT QueuePanelMessage(TSite* Site, TPanelInfo* PanelInfo, uint32_t FrameSize, const std::function<void(M&)>& Fill,
                          bool DefaultPriority = false) {
  // Checked here for the commands below, which pass PanelInfo straight through; NewCommand's
  // argument already reads its serial.
  if (!PanelInfo) return E_FAIL;
  auto msg = NewCommand<M>(PanelInfo, FrameSize, DefaultPriority, PanelInfo->SerialNo);
  if (Fill) Fill(*msg);
  return QueueCommand(Site, *msg);
}

}  // namespace

HRESULT TRecordBasedCOMProtocol::NXBeepPulseCommand(TPanelInfo* PanelInfo) {
  // Open to every panel type, WQ included, as is the reboot below; most of the other commands here
  // turn WQ away first.
  return QueuePanelMessage<TNXPID0008_BeepMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

HRESULT TRecordBasedCOMProtocol::NXRebootPanelCommand(TPanelInfo* PanelInfo) {
  return QueuePanelMessage<TNXPID0008_RebootPanelMessage>(
      fOwner, PanelInfo, fTraits.MaxFrameSize, [](TNXPID0008_RebootPanelMessage& m) { m.RestartDelay = kRebootDelay; });
}

HRESULT TRecordBasedCOMProtocol::NXLCDMessageCommand(TPanelInfo* PanelInfo, int32_t Command, const std::string& Msg) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_LCDMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize,
                                                  [&](TNXPID0008_LCDMessage& m) {
                                                    m.SubCommand = static_cast<uint8_t>(Command);
                                                    // Cut first, then filled with blanks, so that the
                                                    // text is always exactly 32 characters: "HELLO" gets
                                                    // 27 blanks after it, and a text of 40 loses its
                                                    // last 8.
                                                    m.LCDMessage = Msg.substr(0, kLCDWidth);
                                                    m.LCDMessage.resize(kLCDWidth, ' ');
                                                  });
}

HRESULT TRecordBasedCOMProtocol::NXLocateCommand(TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command) {
  if (IsWQ() || !PanelInfo) return E_FAIL;
  // Uses NewCommand directly because the serial comes from the caller; QueuePanelMessage would put
  // in the panel's own.
  auto msg = NewCommand<TNXPID0008_LocateMessage>(PanelInfo, fTraits.MaxFrameSize, false, SerialNo);
  msg->SubCommand = static_cast<uint8_t>(Command);
  return QueueCommand(fOwner, *msg);
}

HRESULT TRecordBasedCOMProtocol::NXBroadcastLabelsCommand(TPanelInfo* PanelInfo) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_BroadcastLabelsMessage>(
      fOwner, PanelInfo, fTraits.MaxFrameSize, [](TNXPID0008_BroadcastLabelsMessage& m) { m.LabelType = 255; });
}

HRESULT TRecordBasedCOMProtocol::NXSyncPanelMemoryCommand(TPanelInfo* PanelInfo) {
  // Stricter than its neighbours: it requires IsV2(), where they only exclude WQ.
  if (!IsV2()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_SyncMemoryMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

HRESULT TRecordBasedCOMProtocol::NXScanModuleCommand(TPanelInfo* PanelInfo) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_ScanModulesMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

HRESULT TRecordBasedCOMProtocol::NXInstallerTestCommand(TPanelInfo* PanelInfo, int32_t Command) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_InstallerTestMessage>(
      fOwner, PanelInfo, fTraits.MaxFrameSize,
      [&](TNXPID0008_InstallerTestMessage& m) { m.SubCommand = static_cast<uint8_t>(Command); });
}

HRESULT TRecordBasedCOMProtocol::NXTestDTMFUniqueCommand(TPanelInfo* PanelInfo, int32_t FrequencyID) {
  if (IsWQ()) return E_FAIL;
  // The frequency ID is sent as one byte, so 256 would go out as 0. The two IDs of the high/low
  // test below are narrowed in the same way.
  return QueuePanelMessage<TNXPID0008_TestDTMFUniqueMessage>(
      fOwner, PanelInfo, fTraits.MaxFrameSize,
      [&](TNXPID0008_TestDTMFUniqueMessage& m) { m.FrequencyID = static_cast<uint8_t>(FrequencyID); });
}

HRESULT TRecordBasedCOMProtocol::NXTestDTMFHiLoCommand(TPanelInfo* PanelInfo, int32_t LoFrequencyID,
                                                       int32_t HiFrequencyID) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_TestDTMFHiLoMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize,
                                                           [&](TNXPID0008_TestDTMFHiLoMessage& m) {
                                                             m.LoFreqID = static_cast<uint8_t>(LoFrequencyID);
                                                             m.HiFreqID = static_cast<uint8_t>(HiFrequencyID);
                                                           });
}

HRESULT TRecordBasedCOMProtocol::NXTestReportCodeCommand(TPanelInfo* PanelInfo) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_TestReportCodeMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

HRESULT TRecordBasedCOMProtocol::NXForceHangupCommand(TPanelInfo* PanelInfo) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_ForceHangupMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

HRESULT TRecordBasedCOMProtocol::NXForceAnswerCommand(TPanelInfo* PanelInfo) {
  if (IsWQ()) return E_FAIL;
  return QueuePanelMessage<TNXPID0008_ForceAnswerMessage>(fOwner, PanelInfo, fTraits.MaxFrameSize, nullptr);
}

// ---------------------------------------------------------------------------------------
// Debug read and diagnostics

HRESULT TRecordBasedCOMProtocol::NXRawReadDebugCommand(TPanelInfo* PanelInfo) {
  if (IsWQ() || !PanelInfo) return E_FAIL;
  // Built without NewCommand, since this read is addressed by bus and start address and no serial
  // is set. One message asks for all 8448 bytes from address 0.
  TNXPID0009_ReadMessage read;
  SetMessageRetryParams(&read, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
  read.Priority = GetSiteManager().CommandPriority();
  read.BusAdd = 0;
  read.StartAdd = 0;
  read.DataLength = kRawDebugLength;
  return QueueCommand(fOwner, read);
}

namespace {

// Shared by register and unregister, so that both name the session, the category and the source in
// the same way. The source list is a single byte, 0, and its position is set back to the start
// after the write.
void FillRegistration(TNXPID000C_RegistrationMessage& Msg, const TPanelInfo& PanelInfo, uint8_t Category) {
  Msg.Priority = GetSiteManager().CommandPriority();
  Msg.SessionID = static_cast<uint16_t>(PanelInfo.SessionID);
  Msg.Category = Category;
  Msg.Sources.Clear();
  const uint8_t source = 0;
  Msg.Sources.Write(&source, 1);
  Msg.Sources.SetPosition(0);
}

}  // namespace

HRESULT TRecordBasedCOMProtocol::NXDiagnosticRegisterDump(TPanelInfo* PanelInfo, uint8_t Category,
                                                          uint8_t DetailLevel) {
  if (IsWQ() || !PanelInfo) return E_FAIL;
  TNXPID000C_RegisterMessage msg;
  SetMessageRetryParams(&msg, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
  FillRegistration(msg, *PanelInfo, Category);
  // The detail level is the only field that the register message has over the unregister one.
  msg.DetailLevel = DetailLevel;
  return QueueCommand(fOwner, msg);
}

HRESULT TRecordBasedCOMProtocol::NXDiagnosticUnregisterDump(TPanelInfo* PanelInfo, uint8_t Category) {
  if (IsWQ() || !PanelInfo) return E_FAIL;
  TNXPID000C_UnRegisterMessage msg;
  SetMessageRetryParams(&msg, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
  FillRegistration(msg, *PanelInfo, Category);
  return QueueCommand(fOwner, msg);
}

// ---------------------------------------------------------------------------------------
// The panel clock: one group item written to the clock record

HRESULT TRecordBasedCOMProtocol::NXSetPanelDateTime(TPanelInfo* PanelInfo, platform::DateTime DT) {
  if (!PanelInfo) return E_FAIL;
  const uint16_t recordType = IsWQ() ? 36 : 14;
  const uint16_t groupID = IsWQ() ? 1 : 11;
  // For WQ the length comes from the group table and sizes the value; the 10 merely states what
  // PanelClockBytes produces for the other panels anyway.
  const size_t length = IsWQ() ? panel::GetWQ1550GroupIDLength(36, 1, true) : 10;
  const std::vector<uint8_t> value = PanelClockBytes(DT, IsWQ(), length);
  // Held through the base type so that the code below fills both kinds alike: the plain write for
  // V1, the one with a block counter for the rest.
  std::unique_ptr<TNXPID0007_WriteMessage> write;
  if (IsV1())
    write = std::make_unique<TNXPID0007_WriteMessage>();
  else
    write = std::make_unique<TNXPID0007_WriteWithBlockCounterMessage>();
  SetMessageRetryParams(write.get(), PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
  write->RecordType = recordType;
  write->RecordNoStart = 1;
  // The item is a three-byte head followed by the value: the group ID low byte first, then the
  // value's length. For a panel other than WQ that is 11, 0, 10 and ten clock bytes, 13 in all.
  std::vector<uint8_t> item(3 + value.size());
  item[0] = static_cast<uint8_t>(groupID);
  item[1] = static_cast<uint8_t>(groupID >> 8);
  item[2] = static_cast<uint8_t>(value.size());
  std::copy(value.begin(), value.end(), item.begin() + 3);
  write->SetData(item);
  uint32_t job = 0;
  // Panels other than WQ get the write by itself, and the function ends here. For WQ the same
  // message is wrapped in a batch and queued with kWrite instead of kRead.
  if (!IsWQ()) return SiteWriteMessage(fOwner, write.get(), job, false, dt::kRead, true, nullptr, false, false);
  TNXBatchMessage batch;
  SetMessageRetryParams(&batch, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
  // The write now belongs to the batch, so its retry values and data have to be set before this
  // line.
  batch.InMsgList.Add(std::move(write));
  return SiteWriteMessage(fOwner, &batch, job, false, dt::kWrite, true, nullptr, false, false);
}

}  // namespace comm
