/*
 * Copies connection settings and moves them to and from streams. The two lists share one stream
 * form: WriteListForm and ReadListForm handle the frame, and each list passes a lambda for a
 * single item. A profile opens with the same signature, properties and class name, then carries
 * one message as raw bytes, which GetConnectionParams and SetConnectionParams convert.
 * Compatibility ids travel as bare 16-bit values with no frame. List loading finds item classes by
 * name, so those classes must be registered before a load.
 */
#include "comm/site_info/connection_params.h"

#include <mutex>

#include "comm/events/event_stream_io.h"
#include "panel/module_info.h"

namespace comm {

NX_DEFINE_CLASS(TConnectionParam)
NX_DEFINE_CLASS(TConnectionParamList, NX_PROP(SelectedConnectionType), NX_PROP(ConnectionOptions))
NX_DEFINE_CLASS(TNetworkParams, NX_PROP(ParamLabel), NX_PROP(Description), NX_PROP(ParamType), NX_PROP(RetryTimeOut),
                NX_PROP(RetryCount), NX_PROP(IncrementalRetry), NX_PROP(WaitPushTimeOut), NX_PROP(SessionTimeOut))
NX_DEFINE_CLASS(TNetworkParamList, NX_PROP(NetworkParamIndex))
NX_DEFINE_CLASS(TNXCompatibilityInfo, NX_PROP(PCCompatibilityID), NX_PROP(PCRadicalCompatibilityID),
                NX_PROP(PanelCompatibilityID), NX_PROP(PanelRadicalCompatibilityID))
NX_DEFINE_CLASS(TConnectionProfile, NX_PROP(ConnectionType), NX_PROP(ConnectionDataSize))

void RegisterSiteInfoClasses() {
  // Repeated or simultaneous calls register the classes once; a caller arriving during the first
  // run waits until it has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const netmsg::TClassInfo* info :
         {&TConnectionParam::StaticClassInfo(), &TConnectionParamList::StaticClassInfo(),
          &TNetworkParams::StaticClassInfo(), &TNetworkParamList::StaticClassInfo(),
          &TNXCompatibilityInfo::StaticClassInfo(), &TConnectionProfile::StaticClassInfo(),
          &panel::TModuleExtraParams::StaticClassInfo()})
      netmsg::RegisterClass(*info);
  });
}

namespace {

// The list form shared by the stored lists: the signature, the list object, the class name
// again, the count, then per item its class name and its object part.
template <class List, class WriteItem>
void WriteListForm(foundation::TStream& Stream, const List& list, WriteItem&& writeItem) {
  // The order written here is the order ReadListForm expects, so both must change together. A list
  // of two items gives signature, properties, list name, 2, then name and data twice.
  netmsg::TNXWriter writer(Stream);
  writer.WriteSignature();
  netmsg::WriteObjectProperties(writer, list);
  writer.WriteString(list.ClassName());
  writer.WriteInteger(list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    auto* item = list.Items(i);
    writer.WriteString(item->ClassName());
    writeItem(writer, *item);
  }
}

// Reads the list form into `list`. `makeItem` makes and reads one item of a registered
// class name and hands it to the list, or answers false to end the read there (a name whose
// bytes this reader cannot walk).
template <class List, class MakeItem>
void ReadListForm(netmsg::TNXReader& reader, List& list, MakeItem&& makeItem) {
  reader.ReadSignature();
  netmsg::ReadObjectProperties(reader, list);
  // The properties have already been read into the list at this point, so a wrong class name
  // leaves them changed but keeps the old items.
  if (!netmsg::CheckClassName(reader, list)) return;
  list.Clear();
  const int32_t count = reader.ReadInteger();
  for (int32_t k = 0; k < count; ++k) {
    // The stored count is only an upper limit. If it says 5 and the data ends after two items,
    // those two stay in the list and the read ends without an error.
    if (reader.BytesLeft() <= 0 || !IsTextValue(reader.NextValue())) return;
    const std::string name = reader.ReadString();
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    if (info == nullptr) return;
    // Lives to the end of this pass, so it covers the item's whole read and is released before the
    // next name.
    netmsg::TPSReader::NestingGuard guard(reader);
    if (!makeItem(*info)) return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

int TConnectionParamList::Add(std::unique_ptr<netmsg::TNXCustomMessage> Item) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Item)));
}

netmsg::TNXCustomMessage* TConnectionParamList::Items(int Index) const {
  // The cast is unchecked and relies on the list holding messages only; LoadFromStream tests the
  // class before it adds one.
  return static_cast<netmsg::TNXCustomMessage*>(GetItem(Index));
}

void TConnectionParamList::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TConnectionParamList*>(&Source);
  if (source == nullptr) {
    TPersistentObjectList::Assign(Source);
    return;
  }
  // Must come before Clear, which would otherwise empty the very list being copied.
  if (source == this) return;
  Clear();
  SelectedConnectionType = source->SelectedConnectionType;
  ConnectionOptions = source->ConnectionOptions;
  for (int i = 0; i < source->Count(); ++i) {
    // Each message is cloned, so the two lists own separate objects. An item whose Clone gives
    // null is left out, which makes the copy shorter and shifts later indexes.
    if (std::unique_ptr<netmsg::TNXCustomMessage> copy = source->Items(i)->Clone()) Add(std::move(copy));
  }
}

void TConnectionParamList::SaveToStream(foundation::TStream& Stream) const {
  WriteListForm(Stream, *this,
                [](netmsg::TNXWriter& writer, netmsg::TNXCustomMessage& item) { item.Write_Data(writer); });
}

void TConnectionParamList::LoadFromStream(foundation::TStream& Stream, int64_t Start) {
  // A negative Start means the beginning of the stream; a Start of 16 begins at byte 16.
  Stream.SetPosition(Start < 0 ? 0 : Start);
  netmsg::TNXReader reader(Stream);
  ReadListForm(reader, *this, [&](const netmsg::TClassInfo& info) {
    // The class is tested before an instance is made because the static_cast below depends on it.
    // Answering false ends the load and keeps the items already added.
    if (!info.InheritsFrom(netmsg::TNXCustomMessage::StaticClassInfo())) return false;
    std::unique_ptr<netmsg::TPersistent> made = info.CreateInstance();
    auto message = std::unique_ptr<netmsg::TNXCustomMessage>(static_cast<netmsg::TNXCustomMessage*>(made.release()));
    message->Read_Data(reader);
    // Added only after its data is read: if Read_Data throws, the unfinished message is destroyed
    // and never enters the list.
    Add(std::move(message));
    return true;
  });
}

// ---------------------------------------------------------------------------------------

int TNetworkParamList::Add(const std::string& ParamLabel, const std::string& Description,
                           TNetworkParamType ParamType, int32_t RetryTimeOut, int32_t RetryCount,
                           bool IncrementalRetry, int32_t WaitPushTimeOut, int32_t SessionTimeOut) {
  auto item = std::make_unique<TNetworkParams>();
  item->ParamLabel = ParamLabel;
  item->Description = Description;
  item->ParamType = ParamType;
  item->RetryTimeOut = RetryTimeOut;
  item->RetryCount = RetryCount;
  item->IncrementalRetry = IncrementalRetry;
  item->WaitPushTimeOut = WaitPushTimeOut;
  item->SessionTimeOut = SessionTimeOut;
  return Add(std::move(item));
}

int TNetworkParamList::Add(std::unique_ptr<TNetworkParams> Item) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(Item)));
}

TNetworkParams* TNetworkParamList::Items(int Index) const { return static_cast<TNetworkParams*>(GetItem(Index)); }

int TNetworkParamList::IndexOf(TNetworkParamType ParamType) const {
  // Scans from the front, so when two items have the same type the lower index is answered; -1
  // means none has it.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->ParamType == ParamType) return i;
  return -1;
}

TNetworkParams* TNetworkParamList::GetItemFromType(TNetworkParamType ParamType) const {
  return Items(IndexOf(ParamType));
}

// Replaces the items with fresh copies and does not take over NetworkParamIndex, which Assign sets
// afterwards. A null source leaves the list as it was.
void TNetworkParamList::CopyFrom(const TNetworkParamList* Source) {
  if (Source == nullptr || Source == this) return;
  Clear();
  for (int i = 0; i < Source->Count(); ++i) {
    auto copy = std::make_unique<TNetworkParams>();
    copy->Assign(*Source->Items(i));
    Add(std::move(copy));
  }
}

void TNetworkParamList::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TNetworkParamList*>(&Source);
  if (source == nullptr) {
    TPersistentObjectList::Assign(Source);
    return;
  }
  if (source == this) return;
  CopyFrom(source);
  NetworkParamIndex = source->NetworkParamIndex;
}

void TNetworkParamList::SaveToStream(foundation::TStream& Stream) const {
  WriteListForm(Stream, *this,
                [](netmsg::TNXWriter& writer, const TNetworkParams& item) { item.Write_Data(writer); });
}

void TNetworkParamList::LoadFromStream(foundation::TStream& Stream) {
  // Reads from the stream's current position, so the caller must place it at the list's signature
  // first.
  netmsg::TNXReader reader(Stream);
  ReadListForm(reader, *this, [&](const netmsg::TClassInfo& info) {
    if (!info.InheritsFrom(TNetworkParams::StaticClassInfo())) return false;
    std::unique_ptr<netmsg::TPersistent> made = info.CreateInstance();
    auto item = std::unique_ptr<TNetworkParams>(static_cast<TNetworkParams*>(made.release()));
    item->Read_Data(reader);
    Add(std::move(item));
    return true;
  });
}

// ---------------------------------------------------------------------------------------

bool TNXCompatibilityInfo::SavetoStreamEx(foundation::TStream& Stream) const {
  for (uint16_t id : {PCCompatibilityID, PCRadicalCompatibilityID, PanelCompatibilityID, PanelRadicalCompatibilityID}) {
    // Low byte first whatever the host's byte order: 0x1234 is written as 34 12. The four ids take
    // 8 bytes, and a short write stops the rest.
    const uint8_t bytes[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
    if (Stream.Write(bytes, 2) != 2) return false;
  }
  return true;
}

void TNXCompatibilityInfo::LoadFromStreamEx(foundation::TStream& Stream) {
  for (uint16_t* id : {&PCCompatibilityID, &PCRadicalCompatibilityID, &PanelCompatibilityID,
                       &PanelRadicalCompatibilityID}) {
    uint8_t bytes[2] = {};
    // A short read leaves this id and the later ones as they were. With 5 bytes left, two ids are
    // read and the third keeps its value.
    if (Stream.Read(bytes, 2) != 2) return;
    const auto value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    // A stored zero does not overwrite the id already held.
    if (value != 0) *id = value;
  }
}

// ---------------------------------------------------------------------------------------

void TConnectionProfile::AssignData(const netmsg::TPersistent& Source) {
  TPSPersistent::AssignData(Source);
  const auto* source = dynamic_cast<const TConnectionProfile*>(&Source);
  if (source == nullptr || source == this) return;
  ConnectionData.Clear();
  if (source->ConnectionData.Size() > 0) ConnectionData.Write(source->ConnectionData.Memory(), source->ConnectionData.Size());
  // Writing leaves the position at the end of the data; rewinding lets the next reader start at
  // the first byte.
  ConnectionData.SetPosition(0);
}

void TConnectionProfile::SaveToStream(foundation::TStream& Stream) const {
  // Refreshed before the properties are written, since the size is one of them and LoadFromStream
  // uses it to know how many bytes follow the class name.
  ConnectionDataSize = static_cast<uint32_t>(ConnectionData.Size());
  netmsg::TNXWriter writer(Stream);
  writer.WriteSignature();
  netmsg::WriteObjectProperties(writer, *this);
  writer.WriteString(ClassName());
  if (ConnectionDataSize > 0) writer.Write(ConnectionData.Memory(), ConnectionDataSize);
}

void TConnectionProfile::LoadFromStream(foundation::TStream& Stream) {
  // Unlike the network parameter list, a profile is read from the very start of the stream.
  Stream.SetPosition(0);
  netmsg::TNXReader reader(Stream);
  reader.ReadSignature();
  netmsg::ReadObjectProperties(reader, *this);
  if (!netmsg::CheckClassName(reader, *this)) return;
  // The stored size comes with the bytes: taken only when they are all there.
  if (static_cast<uint64_t>(reader.BytesLeft()) < ConnectionDataSize) return;
  ConnectionData.Clear();
  // The buffer must have its full size before the read, which writes straight into its memory.
  ConnectionData.SetSize(ConnectionDataSize);
  if (ConnectionDataSize > 0) reader.Read(ConnectionData.Memory(), ConnectionDataSize);
  ConnectionData.SetPosition(0);
}

bool TConnectionProfile::GetConnectionParams(std::unique_ptr<netmsg::TNXCustomMessage>& Message) const {
  // Decoding works on a copy, so the stored data and its position stay untouched in this const
  // method.
  netmsg::TNXMemoryStream copy;
  if (ConnectionData.Size() > 0) copy.Write(ConnectionData.Memory(), ConnectionData.Size());
  try {
    return netmsg::StreamToMessage(Message, &copy) >= 0 && Message != nullptr;
  } catch (const std::exception&) {
    // Data that makes the decoder throw a standard exception is reported as false, like a negative
    // result or a missing message.
    return false;
  }
}

bool TConnectionProfile::SetConnectionParams(netmsg::TNXCustomMessage* Message) {
  // Writes into ConnectionData itself and leaves ConnectionDataSize alone; SaveToStream computes
  // that anew.
  return netmsg::MessageToStream(Message, &ConnectionData) >= 0;
}

}  // namespace comm
