// The stored description of a panel or of one module of an account: what the site
// manager knows of it, and the transient description the panel builds for its own inputs.
// It lives below the site manager so that the panel model, the communication engine's
// account records and the site manager all use the one description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/guid.h"

namespace panel {

class TObjectInfo {
 public:
  virtual ~TObjectInfo() = default;

  int32_t ItemNo = 0;
  platform::Guid Guid;
  std::string Name;
  std::string LabelName;
  std::string Location;
  std::string Note;
  std::string SerialNo;  // single-byte text
  uint32_t ProductID = 0;  // 0: not identified
  uint32_t BusAddress = 0;
  uint32_t ModuleID = 0;
  uint32_t Version = 0;
  uint32_t Revision = 0;
  uint32_t Build = 0;
  uint32_t BootVersion = 0;
  uint32_t BootRevision = 0;
  uint32_t BootBuild = 0;
};

class TModuleInfo : public TObjectInfo {
 public:
  uint32_t MaxInputCount = 0;
  uint32_t MinInputCount = 0;
  // 1-based position of a wireless device in its panel list; 0 when the slot is not used.
  int16_t WirelessIndex = 0;
};

}  // namespace panel
