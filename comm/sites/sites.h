// A site is one open panel session: its account, the family site manager that owns the
// session's protocol object and refers to its panel, the changed-record list programming
// transfers fill, and the link state the communication manager and the site manager keep.
// TSites is the list of all open sites. Sites and the list are used on the main thread
// only; link threads see a site only as an opaque value in thread messages, which the site
// manager checks against the list (IndexOf) before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/protocol/base_site_manager.h"
#include "comm/site_info/site_info.h"
#include "foundation/integer_list.h"
#include "foundation/streams.h"
#include "netmsg/persistent_list.h"
#include "panel/changed_records/changed_records.h"

namespace panel {
class THalvion_Panel;
}

namespace comm {

class TSite : public netmsg::TPersistent {
  NX_CLASS(TSite, netmsg::TPersistent)
 public:
  TSite();
  // Frees the connection-parameter stream, the changed-record list, the site manager and the
  // thread-id list in that order, then the panel the account's panel information links (and
  // clears that link). The passwords are wiped.
  ~TSite() override;

  TAccount* Account() const { return FAccount; }
  void SetAccount(TAccount* Value) { FAccount = Value; }
  // Carried with the site; the engine never reads, logs or shows them.
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value);
  const std::string& Panel_ID() const { return FPanel_ID; }
  void SetPanel_ID(const std::string& Value) { FPanel_ID = Value; }
  const std::string& PCPassword() const { return FPCPassword; }
  void SetPCPassword(const std::string& Value);
  bool UsePassword() const { return FUsePassword; }
  void SetUsePassword(bool Value) { FUsePassword = Value; }
  foundation::TMemoryStream& ConnectParamsStream() { return *FConnectParamsStream; }
  panel::TSRecordTypeList& RecordTypeList() { return *FRecordTypeList; }
  bool ComLinkCreated() const { return FComLinkCreated; }
  void SetComLinkCreated(bool Value) { FComLinkCreated = Value; }
  bool MonitoringCreated() const { return FMonitoringCreated; }
  void SetMonitoringCreated(bool Value) { FMonitoringCreated = Value; }
  TBaseSiteManager* BaseSiteManager() const { return FBaseSiteManager.get(); }
  // Takes the site manager, freeing the one it replaces.
  void SetBaseSiteManager(std::unique_ptr<TBaseSiteManager> Value) { FBaseSiteManager = std::move(Value); }
  foundation::TIntegerList& ThreadIDList() { return *FThreadIDList; }

  // The account's panel information, or null.
  TPanelInfo* PanelInfo() const { return FAccount ? FAccount->PanelInfo() : nullptr; }
  // The session's panel (the account's panel information's linked panel), or null.
  panel::THalvion_Panel* Panel() const;

 private:
  TAccount* FAccount = nullptr;  // not owned
  std::string FLibraryPath;
  std::string FPassword;
  std::string FPanel_ID;
  std::string FPCPassword;
  bool FUsePassword = true;
  std::unique_ptr<foundation::TMemoryStream> FConnectParamsStream;
  std::unique_ptr<panel::TSRecordTypeList> FRecordTypeList;
  bool FComLinkCreated = false;
  bool FMonitoringCreated = false;
  std::unique_ptr<TBaseSiteManager> FBaseSiteManager;
  std::unique_ptr<foundation::TIntegerList> FThreadIDList;
};

// The open sites; frees the sites it holds. The finders walk from index 0 and return the
// first match.
class TSites : public netmsg::TPersistentObjectList {
  NX_CLASS(TSites, netmsg::TPersistentObjectList)
 public:
  uint32_t ObjectCount = 0;

  int Add(std::unique_ptr<TSite> AProp);
  std::unique_ptr<TSite> Extract(TSite* Item);
  int Remove(TSite* AProp) { return TPersistentObjectList::Remove(AProp); }
  int IndexOf(const TSite* AProp) const { return TPersistentObjectList::IndexOf(AProp); }
  TSite* First() const { return GetItems(0); }
  TSite* Last() const { return GetItems(Count() - 1); }
  void Insert(int Index, std::unique_ptr<TSite> AProp);
  TSite* GetItems(int Index) const { return static_cast<TSite*>(GetItem(Index)); }
  void SetItems(int Index, std::unique_ptr<TSite> AProp);

  // The first site whose site manager's panel is aPanel; null for a null panel.
  TSite* FindPanel(const panel::THalvion_Panel* aPanel) const;
  // The first site whose account has Account's ItemNo.
  TSite* FindAccount(const TAccount* Account) const;
  TSite* FindSiteFromAccountGuid(const platform::Guid& AccountGUID) const;
  // Compared as unsigned 32-bit: a negative number never matches a stored item number.
  TSite* FindSiteFromPanelItemNo(int32_t PanelItemNo) const;
  // Appends the account of every site, in order, to a given empty list; a null or
  // non-empty list is left unchanged.
  void GetAccounts(std::vector<TAccount*>* AccountList) const;
};

// Enters TSite and TSites into the class registry; a second call changes nothing.
void RegisterSiteClasses();

}  // namespace comm
