// The stored description of a panel or of one module of an account: what the site
// manager knows of it, and the transient description the panel builds for its own inputs.
// It lives below the site manager so that both the panel model and the site manager use
// it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/guid.h"

namespace panel {

class TObjectInfo {
 public:
  virtual ~TObjectInfo() = default;

  platform::Guid Guid;
  std::string Name;
  std::string LabelName;
  std::string Location;
  std::string SerialNo;
  uint32_t ProductID = 0;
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
};

}  // namespace panel
