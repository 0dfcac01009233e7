// The communicator's own small model objects: the information of its two modules (IP and
// GPRS, as the communicator reports them in its image) and the raw mapping view, one entry
// per image address of its programming window.
#pragma once

#include "panel/options/option_group.h"

#include <cstdint>
#include <string>

namespace panel {

#define HRVS_LP896_MODULE_INFO(X)                                    \
  X(uint8_t, ProtocolVersion, 0, published, plain)                   \
  X(uint8_t, ProtocolRevision, 0, published, plain)                  \
  X(uint8_t, FamilyID, 0, published, plain)                          \
  X(uint8_t, ProductID, 0, published, plain)                         \
  X(std::string, SerialNumber, {}, published, plain)                 \
  X(uint8_t, HardwareVersion, 0, published, plain)                   \
  X(uint8_t, HardwareRevision, 0, published, plain)                  \
  X(uint8_t, ModuleVersion, 0, published, plain)                     \
  X(uint8_t, ModuleRevision, 0, published, plain)                    \
  X(uint8_t, ModuleBuild, 0, published, plain)                       \
  X(uint8_t, BootloaderVersion, 0, published, plain)                 \
  X(uint8_t, BootloaderRevision, 0, published, plain)                \
  X(uint8_t, BootloaderBuild, 0, published, plain)                   \
  X(std::string, MacAddress, "00-00-00-00-00-00", published, plain)

// Entry 1 is the IP module, entry 2 the GPRS module.
class TLP896ModuleInfo : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TLP896ModuleInfo, foundation::THalvionObject, HRVS_LP896_MODULE_INFO)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896ModuleInfo)
};

// Address is the entry's label ("[" address "]") and Description empty after a fill; both
// are set without marking the entry. A different Value marks it changed.
#define HRVS_LP896_MAPPING(X)                            \
  X(std::string, Address, {}, published, quiet)          \
  X(std::string, Description, {}, published, quiet)      \
  X(uint8_t, Value, 0, published, plain)

class TLP896Mapping : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TLP896Mapping, foundation::THalvionObject, HRVS_LP896_MAPPING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TLP896Mapping)
};

// CopyList makes as many items as the source; SyncList assigns over the positions both
// lists have.
class TLP896ModuleInfoList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896ModuleInfoList, TLP896ModuleInfo)
};

class TLP896MappingList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TLP896MappingList, TLP896Mapping)
};

// Enters the classes of this file in the class registry (once).
void RegisterLP896ObjectClasses();

}  // namespace panel
