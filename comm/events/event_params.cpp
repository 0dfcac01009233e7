/*
 * Copies, streams and looks up the typed parameters of an event. The class tables below name the
 * published properties; the raw bytes are no property, so TNXParamRawData copies and streams them
 * itself, behind the inherited part. The list puts typed calls over the untyped persistent list
 * and frames its stream with ReadObjects and WriteObjects. Lookups by tag go through
 * GetParamTypeObject and then test the class, so a parameter of the right tag but another class
 * counts as absent.
 */
#include "comm/events/event_params.h"

#include "comm/events/event_stream_io.h"

namespace comm {

// Each table names only the properties its own class adds. TNXParamRawData has none to list, and
// TNXParamBlockCounter inherits its byte handling and adds just GID.
NX_DEFINE_CLASS(TNXCustomParam, NX_PROP(ParamType))
NX_DEFINE_CLASS(TNXParamString, NX_PROP_UTF8(Text), NX_PROP(LanguageID))
NX_DEFINE_CLASS(TNXParamSerialNo, NX_PROP_UTF8(SerialNo))
NX_DEFINE_CLASS(TNXParamCardSerialNo, NX_PROP_UTF8(CardSerialNo))
NX_DEFINE_CLASS(TNXParamNumber, NX_PROP(Number))
NX_DEFINE_CLASS(TNXParamDateTime, NX_PROP(DateTime))
NX_DEFINE_CLASS(TNXParamRawData)
NX_DEFINE_CLASS(TNXParamBlockCounter, NX_PROP(GID))
NX_DEFINE_CLASS(TNXParamList)

// ---------------------------------------------------------------------------------------
// TNXParamRawData

void TNXParamRawData::AssignData(const netmsg::TPersistent& source) {
  inherited::AssignData(source);
  // A source of another class leaves the bytes held here as they were.
  if (source.Is<TNXParamRawData>()) data_.CopyBytesFrom(static_cast<const TNXParamRawData&>(source).data_);
}

void TNXParamRawData::Read_Data(netmsg::TPSReader& reader) {
  inherited::Read_Data(reader);
  // Has to stay behind the inherited part, the order Write_Data uses; the other way round,
  // property bytes would be taken for the byte count.
  ReadCountedStream(reader, data_);
}

void TNXParamRawData::Write_Data(netmsg::TPSWriter& writer) const {
  inherited::Write_Data(writer);
  WriteCountedStream(writer, data_);
}

// ---------------------------------------------------------------------------------------
// TNXParamList

int TNXParamList::Add(std::unique_ptr<TNXCustomParam> AProp) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TNXParamList::Insert(int Index, std::unique_ptr<TNXCustomParam> AProp) {
  TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

std::unique_ptr<TNXCustomParam> TNXParamList::Extract(TNXCustomParam* Item) {
  // TakeAs casts without a check. That holds because the typed Add, Insert and SetItems accept
  // nothing but parameters.
  return TakeAs<TNXCustomParam>(TPersistentObjectList::Extract(Item));
}

void TNXParamList::SetItems(int Index, std::unique_ptr<TNXCustomParam> AProp) {
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TNXParamList::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TNXParamList>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TNXParamList&>(Source);
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&source == this) return;
  Clear();
  for (int k = 0; k < source.Count(); ++k) {
    const TNXCustomParam* item = source.GetItems(k);
    // Empty slots are not copied, so later indexes move up: a source of A, empty, B gives A, B,
    // with B at index 1 instead of 2.
    if (item) Add(CopyOf(*item));
  }
}

void TNXParamList::ReadParamList(netmsg::TPSReader& Reader) {
  // Comes before the count is read, so a stream that fails at its count leaves the list empty, not
  // with its former content.
  Clear();
  // ReadObjects has tested each class against TNXCustomParam before it hands the item over, which
  // makes the unchecked TakeAs valid.
  ReadObjects(Reader, TNXCustomParam::StaticClassInfo(), [&](std::unique_ptr<netmsg::TPSPersistent> item) {
    Add(TakeAs<TNXCustomParam>(std::move(item)));
  });
}

void TNXParamList::WriteParamList(netmsg::TPSWriter& Writer) const {
  WriteObjects(Writer, *this);
}

TNXCustomParam* TNXParamList::GetParamTypeObject(uint16_t aParamType) const {
  for (int k = 0; k < Count(); ++k) {
    TNXCustomParam* item = GetItems(k);
    if (item && item->ParamType == aParamType) return item;
  }
  return nullptr;
}

namespace {

// The first parameter of the type when it is of class T; nullptr otherwise.
template <class T>
const T* FirstParamAs(const TNXParamList& list, uint16_t paramType) {
  // The class is tested on the first match alone. If tag 7 is held first by a number and later by
  // a text, asking for the text of tag 7 gives nullptr.
  const TNXCustomParam* item = list.GetParamTypeObject(paramType);
  return item && item->Is<T>() ? static_cast<const T*>(item) : nullptr;
}

}  // namespace

uint32_t TNXParamList::GetParamNumber(uint16_t aParamType) const {
  return GetParamNumber(GetParamTypeObject(aParamType));
}

uint32_t TNXParamList::GetParamNumber(const TNXCustomParam* NXParam) {
  // A stored 0 and an absent parameter look the same here; GetParamTypeObject tells them apart.
  return NXParam && NXParam->Is<TNXParamNumber>() ? static_cast<const TNXParamNumber*>(NXParam)->Number : 0;
}

std::string TNXParamList::GetParamString(uint16_t aParamType, uint16_t& LanguageID) const {
  // Set before the lookup, so the caller's variable is defined when no text is found.
  LanguageID = 0;
  const TNXParamString* item = FirstParamAs<TNXParamString>(*this, aParamType);
  if (!item) return {};
  LanguageID = item->LanguageID;
  return item->Text;
}

std::string TNXParamList::GetParamSerialNo(uint16_t aParamType) const {
  const TNXParamSerialNo* item = FirstParamAs<TNXParamSerialNo>(*this, aParamType);
  return item ? item->SerialNo : std::string();
}

std::string TNXParamList::GetParamCardSerialNo(uint16_t aParamType) const {
  const TNXParamCardSerialNo* item = FirstParamAs<TNXParamCardSerialNo>(*this, aParamType);
  return item ? item->CardSerialNo : std::string();
}

double TNXParamList::GetParamDateTime(uint16_t aParamType) const {
  const TNXParamDateTime* item = FirstParamAs<TNXParamDateTime>(*this, aParamType);
  return item ? item->DateTime : 0;
}

bool TNXParamList::GetParamRawData(uint16_t aParamType, foundation::TStream* Stream) const {
  const TNXParamRawData* item = FirstParamAs<TNXParamRawData>(*this, aParamType);
  // False means no target or no such parameter. A parameter holding no bytes still gives true,
  // with nothing appended.
  if (!Stream || !item) return false;
  const netmsg::TNXMemoryStream& data = item->Data();
  Stream->WriteBuffer(data.Memory(), data.Size());
  return true;
}

bool TNXParamList::GetParamRawData(const TNXCustomParam* NXParam, netmsg::TNXMemoryStream* Stream) {
  if (!NXParam || !Stream || !NXParam->Is<TNXParamRawData>()) return false;
  // Cleared only after the checks, so a refused call leaves the target's content alone.
  Stream->Clear();
  Stream->CopyBytesFrom(static_cast<const TNXParamRawData*>(NXParam)->Data());
  return true;
}

}  // namespace comm
