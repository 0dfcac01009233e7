/*
 * Manages the lifetime of an open site and gives the generic persistent list a typed interface for
 * sites. The list operations only convert between TSite and netmsg::TPersistent pointers and leave
 * ownership to the base list. The finders walk the entries and compare through each site's
 * account, panel information or site manager, any of which may be null. A site does not own its
 * account, yet its destructor frees the panel linked there, so the account must still exist when
 * the site is destroyed.
 */
#include "comm/sites/sites.h"

#include "panel/panel_base.h"

#include <openssl/crypto.h>

#include <mutex>

namespace comm {

NX_DEFINE_CLASS(TSite)
NX_DEFINE_CLASS(TSites)

void RegisterSiteClasses() {
  // Shared by all callers, so both classes are registered once even when several threads call at
  // the same time.
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(TSite::StaticClassInfo());
    netmsg::RegisterClass(TSites::StaticClassInfo());
  });
}

namespace {

void WipeSiteSecret(std::string& Text) {
  // OPENSSL_cleanse is not optimised away as a plain overwrite before a clear could be. It must
  // come first, while size() still gives the text's length.
  if (!Text.empty()) OPENSSL_cleanse(Text.data(), Text.size());
  Text.clear();
}

}  // namespace

TSite::TSite()
    : FConnectParamsStream(std::make_unique<foundation::TMemoryStream>()),
      FRecordTypeList(std::make_unique<panel::TSRecordTypeList>()),
      FThreadIDList(std::make_unique<foundation::TIntegerList>()) {}

TSite::~TSite() {
  WipeSiteSecret(FPassword);
  WipeSiteSecret(FPCPassword);
  // The explicit order matters: the site manager refers to the panel and so goes before it.
  FConnectParamsStream.reset();
  FRecordTypeList.reset();
  FBaseSiteManager.reset();
  FThreadIDList.reset();
  if (TPanelInfo* info = PanelInfo()) {
    // The pointer is saved and the link cleared before the panel is freed, so the panel
    // information, which lives on, does not keep a dangling link.
    panel::THalvion_Panel* linked = info->LinkedPanel();
    info->LinkedObject = nullptr;
    panel::TPanelDeleter{}(linked);
  }
}

void TSite::SetPassword(const std::string& Value) {
  WipeSiteSecret(FPassword);
  FPassword = Value;
}

void TSite::SetPCPassword(const std::string& Value) {
  WipeSiteSecret(FPCPassword);
  FPCPassword = Value;
}

panel::THalvion_Panel* TSite::Panel() const {
  const TPanelInfo* info = PanelInfo();
  return info ? info->LinkedPanel() : nullptr;
}

// ---------------------------------------------------------------------------------------

int TSites::Add(std::unique_ptr<TSite> AProp) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

std::unique_ptr<TSite> TSites::Extract(TSite* Item) {
  std::unique_ptr<netmsg::TPersistent> taken = TPersistentObjectList::Extract(Item);
  return std::unique_ptr<TSite>(static_cast<TSite*>(taken.release()));
}

void TSites::Insert(int Index, std::unique_ptr<TSite> AProp) {
  TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TSites::SetItems(int Index, std::unique_ptr<TSite> AProp) {
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

TSite* TSites::FindPanel(const panel::THalvion_Panel* aPanel) const {
  if (!aPanel) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TSite* site = GetItems(i);
    // Goes through the site manager, not TSite::Panel(), so a site without a manager is not found.
    if (site && site->BaseSiteManager() && site->BaseSiteManager()->Panel() == aPanel) return site;
  }
  return nullptr;
}

TSite* TSites::FindAccount(const TAccount* Account) const {
  if (!Account) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TSite* site = GetItems(i);
    // Accounts match by ItemNo, so a separate object with the same number is found too.
    if (site && site->Account() && site->Account()->ItemNo == Account->ItemNo) return site;
  }
  return nullptr;
}

TSite* TSites::FindSiteFromAccountGuid(const platform::Guid& AccountGUID) const {
  for (int i = 0; i < Count(); ++i) {
    TSite* site = GetItems(i);
    if (site && site->Account() && site->Account()->AccountGuid == AccountGUID) return site;
  }
  return nullptr;
}

TSite* TSites::FindSiteFromPanelItemNo(int32_t PanelItemNo) const {
  if (PanelItemNo < 0) return nullptr;
  const auto wanted = static_cast<uint32_t>(PanelItemNo);
  for (int i = 0; i < Count(); ++i) {
    TSite* site = GetItems(i);
    const TPanelInfo* info = site ? site->PanelInfo() : nullptr;
    if (info && static_cast<uint32_t>(info->ItemNo) == wanted) return site;
  }
  return nullptr;
}

void TSites::GetAccounts(std::vector<TAccount*>* AccountList) const {
  if (!AccountList || !AccountList->empty()) return;
  for (int i = 0; i < Count(); ++i) {
    // Null entries are skipped, but a site without an account adds a null pointer.
    if (TSite* site = GetItems(i)) AccountList->push_back(site->Account());
  }
}

}  // namespace comm
