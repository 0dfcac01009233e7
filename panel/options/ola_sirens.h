// The wireless sirens an OLA access-control panel drives through its TQX4 transceiver, and
// the panel's list of them with the transceiver's serial number. The siren is the one
// option object that streams itself: the signature, then its object part (class name, the
// item's published properties, SirenLabel, SirenLocation).
#pragma once

#include "panel/options/option_group.h"

#include <string>

namespace panel {

#define HRVS_OLA_WIRELESS_SIREN(X)                          \
  X(std::string, SerialNo, {}, public, plain)               \
  X(uint8_t, AssignedToPartitionNo, 0, public, plain)       \
  X(std::u16string, SirenLabel, {}, published, plain)       \
  X(std::u16string, SirenLocation, {}, published, plain)

class TOlaWirelessSiren : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TOlaWirelessSiren, foundation::TCustomHalvionObject, HRVS_OLA_WIRELESS_SIREN)
 public:
  HRVS_OPTION_CONSTRUCTORS(TOlaWirelessSiren)
  // The siren's own number, apart from the item number No; written directly. Copied by
  // Assign, never compared and never streamed.
  int32_t SirenNo = -1;

  // Signature and object part at the stream's position.
  void SaveToStream(foundation::TStream& stream) const override;
  // The same from the stream's position. A wrong signature or a cut stream raises the
  // reader's error, keeping what was read before it; another class's object part leaves
  // the siren as it was.
  void LoadFromStream(foundation::TStream& stream) override;
};

class TOlaWirelessSirenList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TOlaWirelessSirenList, TOlaWirelessSiren)
 public:
  const std::string& TQX4SerialNo() const { return FTQX4SerialNo; }
  // A different text is stored and marks the list.
  void SetTQX4SerialNo(const std::string& Value);
  // Null when the item found is no siren.
  TOlaWirelessSiren* GetItemsWithNo(uint32_t No) const override;

 private:
  std::string FTQX4SerialNo = "00000000";
};

}  // namespace panel
