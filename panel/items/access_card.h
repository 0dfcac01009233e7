// The base of access cards (users' cards and the cards of door modules): a three-character
// family code and a five-character serial number, kept at those widths, numbered within
// its list. Its stream form is the object block written twice, which stored cards rely on.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <string>

namespace panel {

class TAccessCardObj : public foundation::TCustomHalvionObject {
  NX_CLASS(TAccessCardObj, foundation::TCustomHalvionObject)
 public:
  TAccessCardObj() = default;
  explicit TAccessCardObj(foundation::IHvxIntfBase* OwnerObject) : TAccessCardObj() { SetOwner(OwnerObject); }

  uint32_t AccessCardID() const { return No; }
  // Stores a different number; nothing is marked changed.
  void SetAccessCardID(uint32_t Value) { No = Value; }
  const std::string& SerialNoFamily() const { return FSerialNoFamily; }
  // Left-padded with '0' to 3 characters (longer values as they are); not a change mark.
  void SetSerialNoFamily(const std::string& Value);
  const std::string& SerialNo() const { return FSerialNo; }
  // Left-padded with '0' to 5 characters.
  void SetSerialNo(const std::string& Value);

  // The custom part, then from another card its family, serial and number.
  void Assign(const netmsg::TPersistent& Source) override;
  // The object block, then the same block again.
  void Write_Data(netmsg::TPSWriter& writer) const override;
  // Two blocks.
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::string FSerialNoFamily = "000";
  std::string FSerialNo = "00000";
};

}  // namespace panel
