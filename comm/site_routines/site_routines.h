// The site communication routines: the panel protocols' only way to the communication
// manager. They serialize a protocol's messages, pick job ids, give each message the timing
// of the site's connection, queue it on the site's link (or a request link) and read results
// back; build transfer-information and request-progress entries; fill the module-group
// catalogue of the panel tools; reload a connected site's module list; and forward module,
// block-counter and trouble notices to the site manager's events. TSMThreadList keeps the
// site manager's background save threads so that they can be waited for.
//
// The routines hold no lock of their own (the manager's and the link's protect the queues)
// and run on the thread that calls them; NewJobID may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/events/panel_event_record.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/com_prog.h"
#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "foundation/integer_list.h"
#include "foundation/streams.h"
#include "netmsg/custom_message.h"
#include "netmsg/persistent_stream.h"
#include "panel/data_stream_manager.h"
#include "panel/items/item_catalogue.h"
#include "panel/panel_types.h"

namespace monitoring {
class TModuleStatus;
class TModuleStatusList;
}  // namespace monitoring
namespace panel {
class TSRecordTypeList;
}
namespace netmsg {
class TNXBatchMessage;
}

namespace comm {

class TSite;
using foundation::HRESULT;

// ---- Queueing on a site's link. JobID 0 takes a new job id, returned through JobID. E_FAIL
// when the message cannot be serialized, else the manager's result (E_FAIL without a link).
HRESULT SiteWriteMessage(TSite* Site, netmsg::TNXCustomMessage* Msg, uint32_t& JobID, bool NotifyOnEndOfJob,
                         uint32_t DataType, bool LastMsg, const progress::TComTransferInfoList* TransferInfo,
                         bool PassThrough, bool UpdateJobItem);
// The same with any object that writes its own stream form.
HRESULT SiteWriteData(TSite* Site, const netmsg::TPSPersistent* Data, uint32_t& JobID, bool NotifyOnEndOfJob,
                      uint32_t DataType, bool LastMsg, const progress::TComTransferInfoList* TransferInfo,
                      bool PassThrough, bool UpdateJobItem);
// Hands the link the disconnection Batch as the job JobID of data type DataType. Once the
// link took it, it is the panel information's disconnection job, and the site manager hears
// that an automatic operation's connection ends. The manager's result.
HRESULT SiteSendDisconnection(TSite* Site, TPanelInfo& Info, netmsg::TNXBatchMessage& Batch, uint32_t JobID,
                              uint32_t DataType);
// The completed message MsgNumber of the site's link, rebuilt into Msg, with its job id, end
// of job and data type; ProgressMS (may be null) receives the job's progress. E_FAIL when
// the link has none or it cannot be rebuilt.
HRESULT SiteReadData(TSite* Site, uint32_t MsgNumber, foundation::TStream* ProgressMS,
                     std::unique_ptr<netmsg::TNXCustomMessage>& Msg, uint32_t& JobID, bool& EndOfJob,
                     uint32_t& DataType, bool ProcessingDone);
// Keeps the firmware, boot and hardware versions an identification reports (any descriptor
// with those fields) in the panel information.
template <class Descriptor>
void TakeReportedVersions(TPanelInfo& Info, const Descriptor& D) {
  Info.Version = D.FirmVersion;
  Info.Revision = D.FirmRevision;
  Info.Build = D.FirmBuild;
  Info.BootVersion = D.BootVersion;
  Info.BootRevision = D.BootRevision;
  Info.BootBuild = D.BootBuild;
  Info.HardwareVersion = D.HardwareVersion;
  Info.HardwareRevision = D.HardwareRevision;
  Info.HardwareBuild = D.HardwareBuild;
}

// A completed message as a protocol's dispatch takes it: the message, its job's progress,
// job id, end of job and data type.
struct TCompletedMessage {
  foundation::TMemoryStream Progress;
  std::unique_ptr<netmsg::TNXCustomMessage> Message;
  uint32_t JobID = 0;
  bool EndOfJob = false;
  uint32_t DataType = 0;
};
// Reads the completed message MsgNumber of the site's link into Out, its processing done;
// false when the link has none or it cannot be rebuilt into a message.
bool ReadCompletedMessage(TSite* Site, uint32_t MsgNumber, TCompletedMessage& Out);

// ---- Request links (aThreadID from CreateComLinkEx).
HRESULT SitePushRequest(TSite* Site, uint32_t aThreadID, netmsg::TNXCustomMessage* Msg, bool WithProgress);
HRESULT SitePopResult(TSite* Site, uint32_t aThreadID, std::unique_ptr<netmsg::TNXCustomMessage>& Msg);
HRESULT SitePopUnrequested(TSite* Site, uint32_t aThreadID, std::unique_ptr<netmsg::TNXCustomMessage>& Msg);

// ---- Message timing.
// Products whose panels are reached directly over IP (their read/write delay and LAN/WAN
// retry time-out differ).
bool IsDirectIPProduct(uint32_t ProductID);
// Sets the read/write delay, the module delay, the four retry fields and the push attempts
// of Msg from the panel information's connection type, product and selected network
// parameter set. Every time-out is worked out in 64 bits and kept within 0..0x7FFFFFFF ms;
// the direct-IP LAN/WAN time-out (the set's seconds less two) never goes below 1,000 ms.
// Nothing without a message or panel information.
void SetMessageRetryParams(netmsg::TNXCustomMessage* Msg, const TPanelInfo* PanelInfo, int32_t MaxFrameSize,
                           int32_t DelayBetweenReadAndWrite, int32_t AddModuleDelayBeforeWrite);

// Appends the marked items of 1..Total as runs of 32 positions (1..32, 33..64, ...): per
// window holding an item, its first item to Starts and a mask with bit k for item first + k
// to Masks. Items outside 1..Total are ignored, duplicates count once. The number of runs
// appended (0, arrays untouched, without items or with Total 0).
int BuildItemMaskRanges(const foundation::TIntegerList* Items, int32_t Total, std::vector<uint16_t>& Starts,
                        std::vector<uint32_t>& Masks);

// ---- Transfer information and request progress.
// Appends an entry for Info (nothing without a list or info). A label that begins with the
// translated word "Module" (any case) gives way to the module's name.
void AddComTransferInfo(progress::TComTransferInfoList* List, const panel::TObjectInfo* Info);
progress::TComTransferInfo* SetTransferInfoItemID(progress::TComTransferInfo* Info, uint8_t ItemID);
void AddComProgItem(TComProgList* List, const netmsg::TNXCustomMessage* Msg);
// Item's number and tag from Msg; a batch adds a child per inner message.
void FillComProgItem(TComProgItem& Item, const netmsg::TNXCustomMessage& Msg);

// ---- Modules.
// Reloads the site account's module status list from the link and brings the account's
// module information up to date, telling NotifyModuleStatus of each module whose version or
// bus address changed. The manager's result (negative: nothing changed).
HRESULT LoadSiteModuleStatusList(TSite* Site);
// Clears List and lets the site manager fill it with the modules the panel supports; false
// when not asked (no list, no panel information or no handler).
bool GetModulesSupportedByPanel(TPanelInfo* PanelInfo, panel::TModuleDefaultList* List);
// The site's protocol updates the module's troubles, then the site manager hears of it.
void NotifyModuleStatus(TSite* Site, monitoring::TModuleStatus* ModuleStatus);

// ---- Buffered events.
// The buffered events the site's link decoded, handed to the store (the site manager's
// RaiseNewEvents) and counted in the upload's progress: added to EventCount while a request
// of the upload is open, else the counters start over. False when the link gave none (no
// link, no decoder); nothing changes then.
bool TakeBufferedEvents(TSite* Site, TPanelInfo& Info);
void NotifyPanelBlockCounterChanged(TPanelInfo* PanelInfo);
// Adds to RTL a read of record type RecordType for each programmed module whose programming
// changed (or each programmed one with ForceRead); false when none was added.
bool AddChangedModuleReads(const monitoring::TModuleStatusList& Statuses, panel::TSRecordTypeList& RTL,
                           int32_t RecordType, bool ForceRead);
// Unless the site manager is exiting.
void AddTroubleToEventForm(TAccount* Account, int32_t TroubleID, int32_t ItemID, const TEventRec& Trouble);
void RemoveTroubleFromEventForm(TAccount* Account, int32_t TroubleID, int32_t ItemID);

// ---- The module-group catalogue of the panel tools.
// Adds the ten module groups (ids 0..9) with their translated descriptions.
void InitModuleGroupsInfo(panel::TGroupItemsInfoList& List);
// Adds the catalogue module to the group: a version of the item with its product id and
// name, or a new item with that version.
void AddModuleInfoToGroup(const panel::TModuleInfos& Infos, panel::TGroupItemsInfo& Group, uint32_t MaxSelection);

// ---- The site manager's background save threads. The list owns them; each is added before
// it is started, and leaves the list (and is joined) when its walk has ended, through the
// termination notice it queues to the main thread.
class TSMThreadList {
 public:
  TSMThreadList() = default;
  ~TSMThreadList();
  TSMThreadList(const TSMThreadList&) = delete;
  TSMThreadList& operator=(const TSMThreadList&) = delete;

  // Takes the thread and chains its termination notice to OnThreadTerminate. Start it after.
  panel::TDSMSaveThread* Add(std::unique_ptr<panel::TDSMSaveThread> Thread);
  // The thread's walk has ended: it leaves the list and is joined; when the list is then
  // empty while a wait is on, the wait ends.
  void OnThreadTerminate(panel::TDSMSaveThread* Sender);
  // Waits until every thread's walk has ended on its own and it has left the list; never
  // cuts a save short. On the main thread, RunMainThreadTasks runs the tasks queued to it
  // meanwhile (the save threads wait for theirs; the termination notices are among them):
  // it should run what is queued and return, waiting a little when nothing is.
  void WaitForAllThreadsToTerminate(const std::function<void()>& RunMainThreadTasks = {});
  bool WaitingToTerminate() const;
  int Count() const;

 private:
  mutable std::mutex FLock;  // the list and the flag
  std::condition_variable FThreadTerminatedEvent;
  bool FWaitingToTerminate = false;
  std::vector<std::unique_ptr<panel::TDSMSaveThread>> FItems;
};

// The process-wide list, made on first use.
TSMThreadList& GetSMThreadList();

}  // namespace comm
