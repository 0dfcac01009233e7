/*
 * Pads the card's two codes with zeros as they are set, so comparison and storage work on the
 * padded form, while Assign copies codes that are already padded.
 */
#include "panel/items/access_card.h"

#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TAccessCardObj, NX_PROP_RW(SerialNoFamily, SerialNoFamily, SetSerialNoFamily),
                NX_PROP_RW(SerialNo, SerialNo, SetSerialNo))

namespace {

std::string PadLeftZeros(const std::string& value, size_t width) {
  // The size test also keeps the unsigned subtraction from wrapping for a longer value.
  return value.size() >= width ? value : std::string(width - value.size(), '0') + value;
}

}  // namespace

void TAccessCardObj::SetSerialNoFamily(const std::string& Value) {
  // Padding comes before the comparison, so "7" over a stored "007" is no difference.
  StoreIfDifferent(FSerialNoFamily, PadLeftZeros(Value, 3));
}

void TAccessCardObj::SetSerialNo(const std::string& Value) { StoreIfDifferent(FSerialNo, PadLeftZeros(Value, 5)); }

void TAccessCardObj::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TAccessCardObj*>(&Source)) {
    FSerialNoFamily = source->FSerialNoFamily;
    FSerialNo = source->FSerialNo;
    No = source->No;
  }
}

void TAccessCardObj::Write_Data(netmsg::TPSWriter& writer) const {
  inherited::Write_Data(writer);
  foundation::WriteObjectProperties(writer, *this);
}

// Must consume the blocks in the order Write_Data produces them, inherited first.
void TAccessCardObj::Read_Data(netmsg::TPSReader& reader) {
  inherited::Read_Data(reader);
  foundation::ReadObjectProperties(reader, *this);
}

}  // namespace panel
