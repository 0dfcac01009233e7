/*
 * Copies, compares and streams wireless sirens, and defines the list that owns them along with a
 * transceiver serial number. The generated field operations handle the declared fields, while
 * SirenNo is carried separately by Assign. Saving and loading mirror each other: signature first,
 * then the published properties.
 */
#include "panel/options/ola_sirens.h"

#include "netmsg/published_properties.h"

namespace panel {

HRVS_OPTION_TABLE(TOlaWirelessSiren, HRVS_OLA_WIRELESS_SIREN)
HRVS_OPTION_FIELD_OPS(TOlaWirelessSiren, HRVS_OLA_WIRELESS_SIREN)

void TOlaWirelessSiren::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TOlaWirelessSiren*>(&Source)) {
    AssignFields(*source);
    // SirenNo is not in the field list, so AssignFields does not reach it.
    SirenNo = source->SirenNo;
  }
}

bool TOlaWirelessSiren::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TOlaWirelessSiren*>(Source);
  // FieldsDiffer also covers the serial number and partition, which are not streamed, so a siren
  // reloaded into a new object can differ from the one saved.
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source);
}

void TOlaWirelessSiren::SaveToStream(foundation::TStream& stream) const {
  foundation::THVXWriter writer(stream);
  writer.WriteSignature();
  foundation::WriteObjectProperties(writer, *this);
}

void TOlaWirelessSiren::LoadFromStream(foundation::TStream& stream) {
  foundation::THVXReader reader(stream);
  // Must be read before the properties, as SaveToStream writes it first.
  reader.ReadSignature();
  foundation::ReadObjectProperties(reader, *this);
}

// The last argument runs in both CopyList and SyncList when the source is a siren list; it copies
// the serial number straight into the field, without the setter and its change mark.
HRVS_OPTION_LIST_DEFINE(TOlaWirelessSirenList, TOlaWirelessSiren, FTQX4SerialNo = source->FTQX4SerialNo;)

void TOlaWirelessSirenList::SetTQX4SerialNo(const std::string& Value) {
  if (StoreIfDifferent(FTQX4SerialNo, Value)) SetChanged(true);
}

TOlaWirelessSiren* TOlaWirelessSirenList::GetItemsWithNo(uint32_t No) const {
  return dynamic_cast<TOlaWirelessSiren*>(foundation::THalvionObjectList::GetItemsWithNo(No));
}

}  // namespace panel
