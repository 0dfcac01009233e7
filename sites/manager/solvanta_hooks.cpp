// The record-based panel's side of the access-module hooks (see access_module_hooks.h): the
// reader serial numbers of a door controller and its reset to defaults.
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/acm_readers.h"
#include "sites/manager/access_module_hooks.h"
#include "sites/manager/site_manager.h"

namespace sites {

// A module's reader numbers are found by its own serial number in the panel's list. They are
// appended, so what SNStrings already holds stays. The first entry that matches ends the search,
// and a second entry with the same serial is not read. A panel that is not a Solvanta, or that no
// open site holds, leaves the vector as it was.
void TSiteManager::OnGetReadersSN(panel::TPanelModule* Sender, std::vector<std::string>* SNStrings) {
  if (Sender == nullptr || SNStrings == nullptr) return;
  panel::THalvion_Panel* owner = ModuleOwnerPanel(Sender);
  auto* solvanta = dynamic_cast<panel::TSolvanta*>(owner);
  if (solvanta == nullptr || SiteOfPanel(owner) == nullptr || solvanta->ReaderOnACMList() == nullptr) return;
  const panel::TReaderOnACMList& list = *solvanta->ReaderOnACMList();
  for (int i = 0; i < list.Count(); ++i) {
    const panel::TReaderOnACM* entry = list.GetItem(i);
    if (entry == nullptr || entry->ACMSerial() != Sender->SerialNo()) continue;
    const panel::TACMReaderList& readers = entry->ACMReaderList();
    for (int r = 0; r < readers.Count(); ++r) SNStrings->push_back(readers.GetItem(r)->ReaderSerialNumber());
    return;
  }
}

// The cast of a null owner gives null, so a module without a panel drops out here.
void TSiteManager::OnSetBXN34ToDefault(panel::TPanelModule* Sender) {
  auto* solvanta = dynamic_cast<panel::TSolvanta*>(ModuleOwnerPanel(Sender));
  panel::TKRN6_BXN34* bxn34 = AsBXN34(Sender);
  if (solvanta != nullptr && bxn34 != nullptr) solvanta->SetBXN34ToDefault(bxn34);
}

}  // namespace sites
