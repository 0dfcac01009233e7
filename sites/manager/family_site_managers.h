// The family site managers: which protocol site manager a panel object gets, by its class.
// The rows are panel class names checked in order on the panel's class chain (a row matches
// a descendant too); each row's maker is registered by whoever links the family (the program,
// the tests). A row without a maker, or a panel matching no row, gets no site manager.
// Main thread only (registration included, before the first panel is opened).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comm/protocol/base_site_manager.h"
#include "comm/sites/sites.h"
#include "panel/panel_base.h"

namespace sites {

// Makes the protocol site manager (and its protocol object) of Site for Panel.
using TFamilySiteManagerMaker =
    std::function<std::unique_ptr<comm::TBaseSiteManager>(comm::TSite& Site, panel::THalvion_Panel& Panel)>;

// The rows of the table, in checking order.
inline constexpr std::string_view kFamilyRowAutoDetect = "TAutoDetect_Panel";
inline constexpr std::string_view kFamilyRowSolvanta = "TSolvanta";
inline constexpr std::string_view kFamilyRowOLA = "TVentrimaPanel_OLA";
inline constexpr std::string_view kFamilyRowWQRT = "TWQ_RT_BasePanel";
inline constexpr std::string_view kFamilyRowWQ1550 = "TWQ1550Panel";
inline constexpr std::string_view kFamilyRowLP896 = "TLP896Panel";

// Sets the maker of the row of that class name (null clears it); a class name that is no row
// yet becomes a new row after the others.
void RegisterFamilySiteManager(std::string_view PanelClassName, TFamilySiteManagerMaker Maker);

// The maker of the first row whose class is the panel's class or one of its ancestors;
// empty when no row matches or the matching row has no maker. RowName tells which row
// matched (empty: none).
TFamilySiteManagerMaker FindFamilySiteManager(const panel::THalvion_Panel& Panel, std::string* RowName = nullptr);

// The row names in checking order.
std::vector<std::string> FamilySiteManagerRows();

}  // namespace sites
