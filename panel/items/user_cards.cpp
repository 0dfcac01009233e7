/*
 * Implements the cards, remote controls and extra data of panel users: detecting codes already
 * taken, copying and merging lists, and streaming. A card's code setters raise a process-wide
 * counter; the card list compares it with the count its code index was built at, and Notify drops
 * the index when the list itself changes, so look-ups rebuild it on demand under the lock. The
 * card list synchronises by replacing its contents, the remote list by merging on GUID, and both
 * finish in AddCopiesOf. The extra data holds a permission as a GUID and as text, and its setters
 * keep the two in step.
 */
#include "panel/items/user_cards.h"

#include "foundation/errors.h"
#include "netmsg/stream_errors.h"
#include "panel/items/item_list_stream.h"
#include "panel/options/option_group.h"

#include <optional>

namespace panel {

// The published names differ from the accessors: SerialNoFamily is CardFamily and SerialNo is
// CardSerialNo. Going through the setters matters, because they move the code counter.
NX_DEFINE_CLASS(TUserAccessCard, NX_PROP_RW(SerialNoFamily, CardFamily, SetCardFamily),
                NX_PROP_RW(SerialNo, CardSerialNo, SetCardSerialNo))
NX_DEFINE_CLASS(TUserAccessCardList)
NX_DEFINE_CLASS(TUserRemoteControl, NX_PROP_RW(SerialNo, SerialNo, SetSerialNo))
NX_DEFINE_CLASS(TUserRemoteControlList)
NX_DEFINE_CLASS(TUserPicture)
NX_DEFINE_CLASS(TExtraUserData, NX_PROP_RW(UserFirstName, UserFirstName, SetUserFirstName),
                NX_PROP_RW(UserLastName, UserLastName, SetUserLastName),
                NX_PROP_RW(AlarmPermissionStrGUID, AlarmPermissionStrGUID, SetAlarmPermissionStrGUID),
                NX_PROP_RW(AccessPermissionStrGUID, AccessPermissionStrGUID, SetAccessPermissionStrGUID),
                NX_PROP_AS("UserPicture", FUserPicture), NX_PROP(UserPCAccess))

HRVS_DEFINE_OWN_BLOCK(TUserAccessCard)
HRVS_DEFINE_OWN_BLOCK(TUserRemoteControl)
HRVS_DEFINE_OWN_BLOCK(TExtraUserData)

namespace {

// Equals the code of a newly made card, family "000" and number "00000", so that cards without a
// code do not count as duplicates of each other. The member defaults and this text have to change
// together.
constexpr const char* kNoCardCode = "000:00000";
constexpr const char* kNoRemoteSerial = "000000";

std::u16string GuidText(const platform::Guid& Value) {
  return netmsg::Utf8ToWide(platform::GuidToString(Value));
}

// The GUID of a text; a text that is not one raises the conversion error.
platform::Guid ParsedGuid(const std::u16string& Value) {
  const std::string text = netmsg::WideToUtf8(Value);
  const std::optional<platform::Guid> parsed = platform::StringToGuid(text);
  // Throws before the calling setter has stored anything, so text and GUID stay a matching pair.
  if (!parsed) throw foundation::EConvertError("'" + text + "' is not a valid GUID value");
  return *parsed;
}

// Whether the card's code (family, ":", number) is Code, without building the text.
bool HasCardCode(const TUserAccessCard& Card, std::string_view Code) {
  // The length test comes first and guarantees that Code[family.size()] exists. For family "012"
  // and number "34567" the code must be 3 + 1 + 5 = 9 characters long, with the colon at index 3.
  const std::string& family = Card.CardFamily();
  const std::string& number = Card.CardSerialNo();
  return Code.size() == family.size() + 1 + number.size() && Code.compare(0, family.size(), family) == 0 &&
         Code[family.size()] == ':' && Code.compare(family.size() + 1, std::string_view::npos, number) == 0;
}

// Replaces List's items with fresh objects of the source items' classes, each added and
// then assigned from its source item (so it carries the source's identity).
void AddCopiesOf(foundation::THalvionObjectList& List, const std::vector<const foundation::THalvionObject*>& Items) {
  // Appends without removing anything: the card list clears itself beforehand, while the remote
  // list's merge needs its kept items to stay. The sources must stay alive until the loop ends, so
  // they may not be items the caller has just freed.
  for (const foundation::THalvionObject* source : Items) {
    std::unique_ptr<netmsg::TPersistent> object = source->ClassInfo().CreateInstance();
    // Taken before the move, since object is empty afterwards; the list then owns the item and
    // this pointer just refers to it.
    auto* item = static_cast<foundation::THalvionObject*>(object.get());
    List.Add(std::move(object));
    item->Assign(*source);
  }
}

}  // namespace

// ---- TUserAccessCard -----------------------------------------------------------------------------

void TUserAccessCard::SetCardFamily(const std::string& Value) {
  FCardFamily = Value;
  // Raised after the store: the other way round, a look-up in between could index the old code
  // under the new count and keep it.
  CodeChanged();
}

void TUserAccessCard::SetCardSerialNo(const std::string& Value) {
  FCardSerialNo = Value;
  CodeChanged();
}

// "012:34567" gives family "012" and number "34567". "12:34567" fails because its fourth character
// is not the colon, and "012:" because a number of at least one character is required. The length
// test also keeps Value[3] in range.
void TUserAccessCard::SetAccessCardCode(const std::string& Value) {
  // The family is the first three characters and the number what follows the colon: a text
  // of another shape would split a family or a number in two.
  if (Value.size() < 5 || Value[3] != ':' || Value.find(':', 4) != std::string::npos ||
      Value.substr(0, 3).find(':') != std::string::npos)
    throw foundation::EConvertError("'" + Value + "' is not a valid access card code");
  FCardFamily = Value.substr(0, 3);
  FCardSerialNo = Value.substr(4);
  CodeChanged();
}

void TUserAccessCard::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class gives just what the base copy takes; the card's own fields then stay
  // as they are.
  const auto* source = dynamic_cast<const TUserAccessCard*>(&Source);
  if (!source) return;
  FCardFamily = source->FCardFamily;
  FCardSerialNo = source->FCardSerialNo;
  CodeChanged();
  UserNo = source->UserNo;
  UserLastName = source->UserLastName;
  UserFirstName = source->UserFirstName;
  UserLabel = source->UserLabel;
  // With the GUID taken over, IsAccessCardExist treats the copy and its source as one card and not
  // as a duplicate pair.
  SetGuid(source->Guid());
  No = source->No;
}

// ---- TUserAccessCardList -------------------------------------------------------------------------

TUserAccessCardList::TUserAccessCardList() { SetClassRef(&TUserAccessCard::StaticClassInfo()); }

foundation::THalvionObject* TUserAccessCardList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (item) item->SetChanged(true);
  return item;
}

void TUserAccessCardList::Notify(void* Item, netmsg::TListNotification Action) {
  {
    // The index holds plain pointers to cards, so any notification invalidates it before a removed
    // card could be looked up. The lock ends with the inner block because std::mutex is not
    // recursive: a look-up reached from the base call would otherwise deadlock.
    std::lock_guard<std::mutex> hold(FIndexLock);
    FIndexBuilt = false;
  }
  foundation::THalvionObjectList::Notify(Item, Action);
}

// The caller must hold FIndexLock, and for as long as it uses the returned reference, since the
// next rebuild clears the map.
const TUserAccessCardList::TCodeIndex& TUserAccessCardList::CodeIndex() const {
  // The count is read before the walk: a code changed during the walk leaves the index
  // older than the count, so the next look-up builds it again.
  const uint64_t generation = TUserAccessCard::CodeGeneration();
  if (FIndexBuilt && FIndexGeneration == generation) return FCodeIndex;
  FCodeIndex.clear();
  for (int k = 0; k < Count(); ++k)
    if (const TUserAccessCard* card = GetItem(k)) FCodeIndex[card->AccessCardCode()].push_back(card);
  // Count and flag are set after the walk, so one cut short by an exception is not taken for a
  // finished index.
  FIndexGeneration = generation;
  FIndexBuilt = true;
  return FCodeIndex;
}

bool TUserAccessCardList::IsAccessCardExist(const TUserAccessCard& Value) const {
  const std::string code = Value.AccessCardCode();
  // Answered before the lock is taken, so cards without a code cost no index build.
  if (code == kNoCardCode) return false;
  std::lock_guard<std::mutex> hold(FIndexLock);
  const TCodeIndex& index = CodeIndex();
  const auto found = index.find(code);
  if (found == index.end()) return false;
  // A card already in the list finds itself under its code, so another GUID is needed: with cards
  // A and B on "012:34567", asking for A is true because of B; without B it is false.
  for (const TUserAccessCard* card : found->second)
    if (card->Guid() != Value.Guid()) return true;
  return false;
}

// Walks the list instead of using the index, which knows cards but not their positions. The
// all-zero code matches nothing, so the result is -1.
int TUserAccessCardList::GetItemIndex(const std::string& Value) const {
  for (int k = 0; k < Count(); ++k)
    if (const TUserAccessCard* card = GetItem(k); card && Value != kNoCardCode && HasCardCode(*card, Value))
      return k;
  return -1;
}

void TUserAccessCardList::SyncList(const foundation::THalvionObjectList* Source) {
  const auto* source = dynamic_cast<const TUserAccessCardList*>(Source);
  // Clear would free the very cards the copies are made from if the list were its own source. A
  // null source or another kind of list leaves the contents untouched.
  if (!source || source == this) return;
  std::vector<const foundation::THalvionObject*> items;
  for (int k = 0; k < source->Count(); ++k)
    if (const TUserAccessCard* card = source->GetItem(k)) items.push_back(card);
  Clear();
  AddCopiesOf(*this, items);
}

void TUserAccessCardList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // The base call makes the fresh cards, and this second pass fills them by index; the text names
  // the list in the error raised when the source runs short.
  AssignCopiedItems(*this, *Source, "TUserAccessCardList");
}

void TUserAccessCardList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TUserAccessCardList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TUserAccessCard::StaticClassInfo());
}

// ---- TUserRemoteControl --------------------------------------------------------------------------

void TUserRemoteControl::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TUserRemoteControl*>(&Source);
  if (!source) return;
  UserNo = source->UserNo;
  FSerialNo = source->FSerialNo;
}

// ---- TUserRemoteControlList ----------------------------------------------------------------------

TUserRemoteControlList::TUserRemoteControlList() { SetClassRef(&TUserRemoteControl::StaticClassInfo()); }

foundation::THalvionObject* TUserRemoteControlList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (item) item->SetChanged(true);
  return item;
}

bool TUserRemoteControlList::IsRemoteExist(const TUserRemoteControl& Value) const {
  if (Value.SerialNo() == kNoRemoteSerial) return false;
  for (int k = 0; k < Count(); ++k)
    if (const TUserRemoteControl* remote = GetItem(k);
        remote && remote->Guid() != Value.Guid() && remote->SerialNo() == Value.SerialNo())
      return true;
  return false;
}

// Without a GUID to exclude, a listed remote also matches its own serial; the other overload is
// the one for checking a remote against its neighbours.
bool TUserRemoteControlList::IsRemoteExist(const std::string& Value) const {
  for (int k = 0; k < Count(); ++k)
    if (const TUserRemoteControl* remote = GetItem(k);
        remote && remote->SerialNo() != kNoRemoteSerial && remote->SerialNo() == Value)
      return true;
  return false;
}

// With A, B, C here and C, D, A in the source: A takes its new values, B is deleted, C takes its
// values, and the leftover D is appended, giving A, C, D.
void TUserRemoteControlList::SyncList(const foundation::THalvionObjectList* Source) {
  const auto* source = dynamic_cast<const TUserRemoteControlList*>(Source);
  if (!source || source == this) return;
  // A working copy, because matched remotes are struck off it while the source is const.
  TUserRemoteControlList left;
  left.Assign(*source);
  for (int k = 0; k < Count();) {
    TUserRemoteControl* remote = GetItem(k);
    const int found = remote ? left.GetObjetIndexFromGUID(remote->Guid()) : -1;
    if (found < 0) {
      // The next remote moves into position k, so k is not advanced; doing so would skip it.
      Delete(k);
      continue;
    }
    remote->Assign(*left.GetItem(found));
    // What remains after the loop is what this list lacks. It also means a second remote here with
    // the same GUID finds no partner and is deleted.
    left.Delete(found);
    ++k;
  }
  std::vector<const foundation::THalvionObject*> items;
  for (int k = 0; k < left.Count(); ++k)
    if (const TUserRemoteControl* remote = left.GetItem(k)) items.push_back(remote);
  AddCopiesOf(*this, items);
}

void TUserRemoteControlList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  AssignCopiedItems(*this, *Source, "TRemoteList");
}

void TUserRemoteControlList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TUserRemoteControlList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TUserRemoteControl::StaticClassInfo());
}

// ---- TUserPicture --------------------------------------------------------------------------------

void TUserPicture::WriteBinaryProperties(netmsg::TPSWriter& writer) const {
  for (const auto& [name, bytes] : Entries) writer.WriteBinary(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool TUserPicture::ReadBinaryProperty(std::string_view name, netmsg::TPSReader& reader) {
  reader.CheckValue(netmsg::TValueType::vaBinary);
  uint8_t b[4];
  reader.Read(b, 4);
  // The length is stored low byte first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
  const uint32_t length = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // Comes before the allocation, so that a damaged length is checked before a buffer of that size
  // is made.
  reader.CheckLength(length);
  std::string bytes(length, '\0');
  reader.Read(bytes.data(), length);
  // Each object block carries the picture again: a record read before is replaced.
  for (auto& [entryName, entryBytes] : Entries)
    if (entryName == name) {
      entryBytes = std::move(bytes);
      return true;
    }
  Entries.emplace_back(std::string(name), std::move(bytes));
  return true;
}

void TUserPicture::AssignData(const netmsg::TPersistent& Source) {
  inherited::AssignData(Source);
  if (const auto* source = dynamic_cast<const TUserPicture*>(&Source)) Entries = source->Entries;
}

// ---- TExtraUserData ------------------------------------------------------------------------------

namespace {

// The text of the null GUID, which every new extra data starts with twice.
const std::u16string& NullGuidText() {
  // Built on the first call and shared afterwards, which saves two conversions for every new
  // object.
  static const std::u16string text = GuidText(platform::Guid{});
  return text;
}

}  // namespace

// The texts have to match the null GUIDs of the member initialisers, since the text setters return
// early on equal text. The picture exists from the start because UserPicture dereferences it
// unchecked.
TExtraUserData::TExtraUserData()
    : FAlarmPermissionStrGUID(NullGuidText()),
      FAccessPermissionStrGUID(NullGuidText()),
      FUserPicture(std::make_unique<TUserPicture>()) {}

void TExtraUserData::SetAlarmPermissionStrGUID(const std::u16string& Value) {
  if (Value == FAlarmPermissionStrGUID) return;
  // Parsing comes first because it can throw; the text is then kept as given, not rewritten in the
  // standard form.
  FAlarmPermissionGUID = ParsedGuid(Value);
  FAlarmPermissionStrGUID = Value;
}

void TExtraUserData::SetAccessPermissionStrGUID(const std::u16string& Value) {
  if (Value == FAccessPermissionStrGUID) return;
  FAccessPermissionGUID = ParsedGuid(Value);
  FAccessPermissionStrGUID = Value;
}

void TExtraUserData::SetAlarmPermissionGUID(const platform::Guid& Value) {
  if (StoreIfDifferent(FAlarmPermissionGUID, Value)) FAlarmPermissionStrGUID = GuidText(Value);
}

void TExtraUserData::SetAccessPermissionGUID(const platform::Guid& Value) {
  // Setting the GUID already held returns here, so it neither rewrites the text nor marks the data
  // changed.
  if (!StoreIfDifferent(FAccessPermissionGUID, Value)) return;
  FAccessPermissionStrGUID = GuidText(Value);
  SetChanged(true);
}

void TExtraUserData::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TExtraUserData*>(&Source);
  if (!source) return;
  // Copies the fields directly: the setters would parse the texts again, and
  // SetAccessPermissionGUID would mark the data changed.
  FUserFirstName = source->FUserFirstName;
  FUserLastName = source->FUserLastName;
  FAlarmPermissionGUID = source->FAlarmPermissionGUID;
  FAlarmPermissionStrGUID = source->FAlarmPermissionStrGUID;
  FAccessPermissionGUID = source->FAccessPermissionGUID;
  FAccessPermissionStrGUID = source->FAccessPermissionStrGUID;
}

void TExtraUserData::SaveToStream(foundation::TStream& Stream) const {
  foundation::THVXWriter writer(Stream);
  writer.WriteSignature();
  Write_Data(writer);
}

void TExtraUserData::LoadFromStream(foundation::TStream& Stream) {
  Stream.SetPosition(0);
  foundation::THVXReader reader(Stream);
  reader.ReadSignature();
  // Reading replaces picture records by name, so records of an earlier load that the stream lacks
  // would otherwise survive.
  FUserPicture->Entries.clear();
  // Only this class's blocks are ours to read: another name ends the load.
  const int64_t start = Stream.Position();
  const std::string name = reader.ReadString();
  if (name != ClassName()) throw netmsg::EReadError("Class " + name + " not found");
  // The class name was read just for the check; Read_Data expects the block from its beginning,
  // name included.
  Stream.SetPosition(start);
  Read_Data(reader);
}

}  // namespace panel
