#include "comm/site_info/site_info.h"

namespace comm {

int TNetworkParamList::Add(std::unique_ptr<TNetworkParams> Item) {
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

TNetworkParams* TNetworkParamList::GetItems(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

int TModuleInfoList::Add(std::unique_ptr<panel::TModuleInfo> Item) {
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

panel::TModuleInfo* TModuleInfoList::GetItems(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

panel::TModuleInfo* TModuleInfoList::GetModuleInfo(const std::string& SerialNo) const {
  for (const auto& item : FItems) {
    if (item && item->SerialNo == SerialNo) return item.get();
  }
  return nullptr;
}

}  // namespace comm
