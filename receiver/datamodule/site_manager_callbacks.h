// The data module's side of the site manager's events: the receiver's accounts serve as the
// site manager's accounts and panels, new groups are accepted, delivered panel events go to
// the save-event thread, and record-type streams are kept in table PanelRecord. The
// monitoring window makes one with the data module, connects it while it is open and
// disconnects it when it closes. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/streams.h"
#include "receiver/datamodule/site_manager_services.h"

namespace receiver {

class TDMHalvionReceiver;

class TSiteManagerCallbacks {
 public:
  explicit TSiteManagerCallbacks(TDMHalvionReceiver& DM) : FDM(DM) {}

  // Assigns the seven events; Disconnect clears them.
  void Connect(TSiteManagerEvents& Events);
  static void Disconnect(TSiteManagerEvents& Events);

  // Every new group is accepted; nothing is stored.
  void OnNewGroup(ISiteManager* Sender, TAccountGroup& Group, bool& aResult);
  // Fills Account from the receiver account with that item id (read under
  // ReceiverListsLock). aResult stays false, so the site manager files the account in its
  // group for new accounts.
  void OnGetAccount(ISiteManager* Sender, int32_t ItemNo, TAccount* Account, bool& aResult);
  // Fills PanelInfo from the receiver account of Account.ItemNo; aResult tells whether it
  // was found (unknown: PanelInfo untouched).
  void OnGetPanelInfo(ISiteManager* Sender, TAccount* Account, TPanelInfo* PanelInfo, bool& aResult);
  void OnSelectAccount(ISiteManager* Sender, int32_t AccountItemNo, int32_t PanelItemNo, bool ForceRefresh);
  // Queues the delivery in the save-event thread; aResult is left as the caller set it.
  void OnNewEvents(ISiteManager* Sender, TAccount* Account, foundation::TStream& MS, bool BufferEvents,
                   bool& aResult);
  // For a panel description: the record type's stream, record number 0.
  void OnGetRecordTypeStream(ISiteManager* Sender, TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType,
                             bool& aResult);
  void OnSetRecordTypeStream(ISiteManager* Sender, TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType,
                             bool& aResult);

  // The stored stream of the panel's record: MS takes it when it holds more than one byte
  // (else MS stays as it was) and aResult is true; false for no row or no open database.
  // A table error raises.
  void GetPanelRecordTypeStream(TPanelInfo& Info, foundation::TStream& MS, uint32_t RecordType, uint32_t RecordNo,
                                bool& aResult);
  // Stores the whole of MS as the record's stream (one row per key); aResult false while
  // the database is not open. A table error rolls the row back and raises.
  void SetPanelRecordTypeStream(TPanelInfo& Info, foundation::TStream& MS, uint32_t RecordType, uint32_t RecordNo,
                                bool& aResult);

 private:
  TDMHalvionReceiver& FDM;
};

}  // namespace receiver
