/*
 * Gives each access-control module an entry that owns a list of card readers, and moves both kinds
 * of list to and from a stream. The constructor makes only the list object; CreateReaders fills it
 * as a separate step, because a virtual call from a constructor would not reach an override in a
 * derived class.
 */
#include "panel/items/acm_readers.h"

#include "netmsg/published_properties.h"
#include "panel/items/item_list_stream.h"

namespace panel {

NX_DEFINE_CLASS(TPanelReader)
HRVS_OPTION_LIST_DEFINE(TACMReaderList, TPanelReader, )
HRVS_DEFINE_CREATED_CLASS(TReaderOnACM)
HRVS_OPTION_LIST_DEFINE(TReaderOnACMList, TReaderOnACM, )

void TPanelReader::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  // A source of another class leaves the serial number as it was.
  if (const auto* source = dynamic_cast<const TPanelReader*>(&Source))
    FReaderSerialNumber = source->FReaderSerialNumber;
}

void TACMReaderList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TACMReaderList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TPanelReader::StaticClassInfo());
}

TReaderOnACM::TReaderOnACM() : FACMReaderList(std::make_unique<TACMReaderList>()) {}

TReaderOnACM::~TReaderOnACM() = default;

void TReaderOnACM::CreateReaders() { FACMReaderList->CreateItems(&TPanelReader::StaticClassInfo(), 4); }

void TReaderOnACM::SetACMReaderList(const TACMReaderList* Value) {
  if (!Value || !FACMReaderList->Changed()) return;
  FACMReaderList->Assign(*Value);
  SetChanged(true);
}

void TReaderOnACM::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TReaderOnACM*>(&Source);
  if (!source || source == this) return;
  FACMSerial = source->FACMSerial;
  // Copies into the list this entry owns, so the two entries do not share one list object.
  FACMReaderList->Assign(*source->FACMReaderList);
}

void TReaderOnACMList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TReaderOnACMList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TReaderOnACM::StaticClassInfo());
}

}  // namespace panel
