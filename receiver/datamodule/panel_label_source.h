// What the panel-event details take from the site manager: the labels of a panel's zones,
// areas, users, doors and keyswitches, its users' names, its own serial number and product
// id, and the modules of a panel or of the account selected in the site tree. The site
// manager implements it; PanelInfo is the event's panel description (the event's
// PanelInfoRef), passed through as the site manager gave it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/ansi_text.h"

namespace receiver {

// A module's description as far as the event details use it.
struct TPanelModuleLabel {
  std::string LabelName;
  std::string Name;
  std::string Location;
  std::string SerialNo;
};

class IPanelLabelSource {
 public:
  // The item's LCD label as single-byte text and the code page to read it with (0: raw
  // keypad LCD bytes); a numbered default (Default with the number) when the panel has none.
  virtual foundation::AnsiString GetLCDZoneLabel(void* PanelInfo, const std::string& Default, int32_t ItemNo,
                                                 uint16_t& CodePage) = 0;
  virtual foundation::AnsiString GetLCDAreaLabel(void* PanelInfo, const std::string& Default, int32_t ItemNo,
                                                 uint16_t& CodePage) = 0;
  virtual foundation::AnsiString GetLCDUserLabel(void* PanelInfo, const std::string& Default, int32_t ItemNo,
                                                 uint16_t& CodePage) = 0;
  virtual foundation::AnsiString GetLCDDoorLabel(void* PanelInfo, const std::string& Default, int32_t ItemNo,
                                                 uint16_t& CodePage) = 0;
  // Display texts (UTF-8).
  virtual std::string GetUserFirstName(void* PanelInfo, const std::string& Default, int32_t Number) = 0;
  virtual std::string GetUserLastName(void* PanelInfo, const std::string& Default, int32_t Number) = 0;
  virtual std::string GetKeyswitchLabel(void* PanelInfo, const std::string& Default, int32_t Number) = 0;
  // The panel's own serial number (single-byte text) and product id.
  virtual foundation::AnsiString GetPanelSerialNo(void* PanelInfo) = 0;
  virtual uint32_t GetPanelProductID(void* PanelInfo) = 0;
  // The module with that serial number in the panel's module list; nothing when the panel
  // description is not a panel's or no module matches.
  virtual std::optional<TPanelModuleLabel> GetPanelModule(void* PanelInfo, const std::string& SerialNo) = 0;
  // The same in the module list of the account selected in the site tree.
  virtual std::optional<TPanelModuleLabel> GetSelectedAccountModule(const std::string& SerialNo) = 0;

 protected:
  ~IPanelLabelSource() = default;
};

}  // namespace receiver
