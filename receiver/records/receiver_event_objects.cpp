/*
 * Turns the driver's fixed-size records into event objects and back, decodes their raw bytes,
 * streams them, and keeps a list searchable by event id or GUID. A fill copies the raw bytes and
 * decodes them into EventRecord first; a description in the record may then overwrite the account,
 * partition and zone. The description object is made on first need through one once-flag, so even
 * const calls such as saving may create it. The list's add, remove and reorder hooks keep two maps
 * in step, and GUID lookup falls back to walking the list when they don't answer.
 */
#include "receiver/records/receiver_event_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/records/text_routines.h"
#include "foundation/ansi_text.h"
#include "foundation/helpers.h"

namespace receiver {

NX_DEFINE_CLASS(TEventRecord, NX_PROP_UTF8(EventAccountNo), NX_PROP_UTF8(EventFormat),
                NX_PROP_UTF8(EventId), NX_PROP_UTF8(EventCode), NX_PROP_UTF8(GroupID),
                NX_PROP_UTF8(ZoneUser), NX_PROP(ValidEvent))
NX_DEFINE_CLASS(THVXReceiverEvent, NX_PROP(EventId), NX_PROP(EventAccountId), NX_PROP(EventFormatID),
                NX_PROP(EventDateTime), NX_PROP(EventRecord), NX_PROP(EventStatus),
                NX_PROP(EventKissOfDateTime), NX_PROP_UTF8(ReceivedFrom), NX_PROP(EventType),
                NX_PROP(TroubleID), NX_PROP(EventVisualId), NX_PROP_UTF8(OperatorName),
                NX_PROP(OperatorID), NX_PROP(EventSequence), NX_PROP(IsOQ50PEvent),
                NX_PROP(DownloadStatus), NX_PROP(DownloadProgress), NX_PROP(DownloadError),
                NX_PROP(EventReportDateTime))

namespace {

std::string Formatted(const char* format, int32_t value) {
  char text[24];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// Empty text counts as blank. The unsigned cast matters: bytes from 0x80 up could otherwise
// compare as negative and pass for blanks.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Positions count from 1. A start past the end gives an empty string instead of the exception
// substr would throw, and a count running over the end is clipped, so short reports can be cut
// without checks.
std::string Cut(const std::string& text, size_t from1, size_t count) {
  const size_t from = from1 - 1;
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

void TEventRecord::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TEventRecord>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& s = static_cast<const TEventRecord&>(Source);
  EventAccountNo = s.EventAccountNo;
  EventFormat = s.EventFormat;
  EventId = s.EventId;
  EventCode = s.EventCode;
  GroupID = s.GroupID;
  ZoneUser = s.ZoneUser;
  ValidEvent = s.ValidEvent;
}

THVXReceiverEvent::THVXReceiverEvent() : EventGUID(platform::CreateGuid()), FMadeAt(platform::Now()) {}

// Whoever gets here first settles the description, even with concurrent callers. A null Made
// yields a fresh object dated FMadeAt; a filled one is moved in undated. When the result is false,
// Made is untouched and still belongs to the caller.
bool THVXReceiverEvent::MakeDescription(std::unique_ptr<THVXOQ50P>& Made) const {
  bool made = false;
  std::call_once(FOQ50PMade, [&] {
    if (!Made) {
      Made = std::make_unique<THVXOQ50P>();
      Made->SetItemDateTime(FMadeAt);
    }
    FOQ50P = std::move(Made);
    made = true;
  });
  return made;
}

THVXOQ50P& THVXReceiverEvent::Description() const {
  std::unique_ptr<THVXOQ50P> none;
  MakeDescription(none);
  return *FOQ50P;
}

THVXReceiverEvent::~THVXReceiverEvent() = default;

// A source of another class is ignored. The self check is needed because clearing FRawData would
// wipe the source before it is copied. FMadeAt is not copied.
void THVXReceiverEvent::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<THVXReceiverEvent>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverEvent&>(Source);
  EventId = s.EventId;
  EventAccountId = s.EventAccountId;
  EventFormatID = s.EventFormatID;
  EventDateTime = s.EventDateTime;
  EventStatus = s.EventStatus;
  EventKissOfDateTime = s.EventKissOfDateTime;
  ReceivedFrom = s.ReceivedFrom;
  EventType = s.EventType;
  TroubleID = s.TroubleID;
  EventVisualId = s.EventVisualId;
  OperatorName = s.OperatorName;
  OperatorID = s.OperatorID;
  EventGUID = s.EventGUID;
  EventSequence = s.EventSequence;
  IsOQ50PEvent = s.IsOQ50PEvent;
  DownloadStatus = s.DownloadStatus;
  DownloadProgress = s.DownloadProgress;
  DownloadError = s.DownloadError;
  EventReportDateTime = s.EventReportDateTime;
  FRawData.Clear();
  FRawData.WriteBuffer(s.FRawData.Memory(), s.FRawData.Size());
  FRawData.SetPosition(0);
  // Creates the description on either side if it does not exist yet.
  Description().Assign(&s.Description());
}

void THVXReceiverEvent::FillCommon(const TReportingEvent& Record) {
  EventId = Record.EventID;
  EventFormatID = static_cast<uint8_t>(Record.FormatID & 0xFF);
  // The time of filling by the local clock, not a time from the record.
  EventDateTime = platform::Now();
  FRawData.Clear();
  FRawData.WriteBuffer(Record.RawEvent, sizeof Record.RawEvent);
  FRawData.SetPosition(0);
  // Decoding depends on both EventFormatID and FRawData, so they must be set before this call.
  ParseEvent(&FRawData);
  FRawData.SetPosition(0);
}

// True guarantees that FOQ50P is set, which lets both fill methods dereference it directly. A size
// of zero or less means the record has no description.
bool THVXReceiverEvent::TakeDescription(const TReportingEvent& Record) {
  const int32_t size = Record.OQ50P_SizeURLData;
  if (size <= 0) return false;
  if (size > kOQ50PURLDataSize) {
    // The driver copies at most the field; a longer count would read past it.
    foundation::DebugOutput("Video-verification description of event " +
                            std::to_string(Record.EventID) + " longer than its field (" +
                            std::to_string(size) + " bytes): left out");
    return false;
  }
  try {
    foundation::TMemoryStream text(
        std::string_view(reinterpret_cast<const char*>(Record.OQ50PURLData), static_cast<size_t>(size)));
    auto description = std::make_unique<THVXOQ50P>(text);
    // If a description already exists, MakeDescription declines and the new one replaces it here.
    // The old object is destroyed, so a reference from HVXOQ50P() must not be kept across a fill.
    if (!MakeDescription(description)) FOQ50P = std::move(description);
    return true;
  } catch (const std::exception&) {
    return false;  // a description that cannot be read leaves the event as filled
  }
}

HRESULT THVXReceiverEvent::FillFromStructureWithStatus(const TReportingEventWithStatus& Record) {
  const TReportingEvent& e = Record.ReportingEvent;
  const TInternalEvent& i = Record.InternalEvent;
  FillCommon(e);
  EventStatus = static_cast<TEventStatus>(Record.ReportingStatus);
  EventType = i.ReceiverInternalEvent != 0 ? etInternalEvent : etAccountEvent;
  EventAccountId = i.AccountID;
  // Zero or negative becomes 0; otherwise the low 16 bits are kept, so 65541 gives 5.
  TroubleID = i.TroubleID > 0 ? static_cast<uint16_t>(i.TroubleID & 0xFFFF) : 0;
  OperatorID = i.OperatorID;
  // Replaces the GUID made at construction. An event already listed stays indexed under its former
  // GUID, and GetItemByGUID then reaches it by walking.
  std::memcpy(static_cast<void*>(&EventGUID), &i.EventGUID, sizeof EventGUID);
  EventSequence = e.EventSequence;
  EventReportDateTime = e.ReportDateTime;
  IsOQ50PEvent = e.IsOQ50PMessage != 0;
  // TakeDescription stands first so that the description is stored even when the flag is off; only
  // the overwriting of the decoded fields depends on the flag. Partition 1 becomes "01" and zone 7
  // becomes "007".
  if (TakeDescription(e) && IsOQ50PEvent) {
    EventRecord.EventAccountNo = FOQ50P->AccountNo();
    EventRecord.GroupID = Formatted("%.2d", FOQ50P->PartitionNo());
    EventRecord.ZoneUser = Formatted("%.3d", FOQ50P->ZoneNo());
  }
  return netmsg::S_OK;
}

HRESULT THVXReceiverEvent::FillFromStructure(const TReportingEvent& Record) {
  FillCommon(Record);
  EventStatus = tesUnknown;
  // Here a non-blank account number in the description, not the record's flag, decides whether the
  // decoded fields are replaced.
  if (TakeDescription(Record) && !Blank(FOQ50P->AccountNo())) {
    EventRecord.EventAccountNo = FOQ50P->AccountNo();
    EventRecord.GroupID = Formatted("%.2d", FOQ50P->PartitionNo());
    EventRecord.ZoneUser = Formatted("%.3d", FOQ50P->ZoneNo());
  }
  IsOQ50PEvent = Record.IsOQ50PMessage != 0;
  return netmsg::S_OK;
}

HRESULT THVXReceiverEvent::SaveAsStructure(TReportingEventWithStatus& Record,
                                           bool EventReinserted) const {
  // Fields not set below reach the driver as zero, as does the unused tail of a short raw event.
  std::memset(&Record, 0, sizeof Record);
  TReportingEvent& e = Record.ReportingEvent;
  TInternalEvent& i = Record.InternalEvent;
  e.EventID = EventId;
  e.FormatID = EventFormatID;
  i.ReceiverInternalEvent = EventType == etInternalEvent ? 1 : 0;
  i.AccountID = EventAccountId;
  i.OperatorID = OperatorID;
  i.TroubleID = TroubleID;
  i.EventReinserted = EventReinserted ? 1 : 0;
  std::memcpy(&i.EventGUID, &EventGUID, sizeof i.EventGUID);
  const size_t raw = std::min(sizeof e.RawEvent, static_cast<size_t>(FRawData.Size()));
  if (raw > 0) std::memcpy(e.RawEvent, FRawData.Memory(), raw);
  foundation::TMemoryStream text;
  HVXOQ50P().SaveToStream(text);
  // A text that does not fit is left out whole; its size stays 0, which TakeDescription reads as
  // no description.
  if (text.Size() < kOQ50PURLDataSize) {
    if (text.Size() > 0) std::memcpy(e.OQ50PURLData, text.Memory(), static_cast<size_t>(text.Size()));
    e.OQ50P_SizeURLData = static_cast<int32_t>(text.Size());
  }
  e.IsOQ50PMessage = IsOQ50PEvent ? 1 : 0;
  return netmsg::S_OK;
}

// Works on FRawData whatever is passed in. With no raw data or another format, EventRecord keeps
// its earlier contents.
void THVXReceiverEvent::ParseEvent(foundation::TStream* /*RawData*/) {
  if (FRawData.Size() == 0) return;
  if (EventFormatID == kContactIDFormat)
    ParseContactID();
  else if (EventFormatID == kSIAFormat)
    ParseSIA();
  FRawData.SetPosition(0);
}

// The digit sum must be a multiple of 15, with 0 counting as 10. For 1234181131010158 the sum is
// 60, so it is valid: account 1234, format 18, qualifier 1, code 131, group 01, zone 015; the last
// digit serves only the sum. The fields are filled even when the check fails.
void THVXReceiverEvent::ParseContactID() {
  FRawData.SetPosition(0);
  const std::string text = AccountNoBytesToStr(&FRawData, 8);
  int sum = 0;
  for (char c : text) {
    int value = 0;
    if (c >= '1' && c <= '9')
      value = c - '0';
    else if (c == '0')
      value = 10;
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    sum += value;
  }
  // A report cut short is not an event, whatever its digits happen to add up to.
  EventRecord.ValidEvent = text.size() == 16 && sum % 15 == 0;
  EventRecord.EventAccountNo = Cut(text, 1, 4);
  EventRecord.EventFormat = Cut(text, 5, 2);
  EventRecord.EventId = Cut(text, 7, 1);
  EventRecord.EventCode = Cut(text, 8, 3);
  EventRecord.GroupID = Cut(text, 11, 2);
  EventRecord.ZoneUser = Cut(text, 13, 3);
}

// Byte 0 holds the account length. With length 4, the account is bytes 2 to 5, the partition byte
// 11, the code bytes 12 and 13, and the zone bytes 14 to 16. A rejected report changes only
// ValidEvent, so the other fields may still hold an earlier decoding.
void THVXReceiverEvent::ParseSIA() {
  const uint8_t* b = FRawData.Memory();
  const size_t size = static_cast<size_t>(FRawData.Size());
  const size_t length = size > 0 ? b[0] : 0;
  // Account numbers run to 8 characters (the driver refuses longer ones); the fixed fields
  // after the number need 14 bytes with it.
  if (size < 18 || length > 8 || size < 14 + length) {
    EventRecord.ValidEvent = false;
    return;
  }
  EventRecord.ValidEvent = true;
  size_t p = 2;
  // Each call advances p, so the calls must follow the byte layout; the size check above keeps
  // these reads inside the buffer.
  auto text = [&](size_t count) {
    std::string bytes(reinterpret_cast<const char*>(b + p), count);
    p += count;
    return foundation::FromAnsi(foundation::AnsiString(bytes));
  };
  EventRecord.EventAccountNo = text(length);
  p += 5;
  const char partition = static_cast<char>(b[p++]);
  // Partition '3' gives "03"; a character that is not a digit gives "00".
  EventRecord.GroupID = partition >= '0' && partition <= '9' ? Formatted("%.2d", partition - '0') : "00";
  EventRecord.EventCode = text(2);
  EventRecord.ZoneUser = text(3);
  EventRecord.EventId.clear();
}

void THVXReceiverEvent::Read_Data(netmsg::TPSReader& Reader) {
  THVXReceiverObject::Read_Data(Reader);
  ReadStreamBlock(Reader, FRawData);
  if (Reader.BytesLeft() > 0) {
    // The description block is recognised by an integer coming next; any other value is left
    // unread.
    const netmsg::TValueType next = Reader.NextValue();
    if (next == netmsg::TValueType::vaInt8 || next == netmsg::TValueType::vaInt16 ||
        next == netmsg::TValueType::vaInt32) {
      foundation::TMemoryStream block;
      ReadStreamBlock(Reader, block);
      HVXOQ50P().LoadFromStream(block);
    }
  }
}

void THVXReceiverEvent::Write_Data(netmsg::TPSWriter& Writer) const {
  THVXReceiverObject::Write_Data(Writer);
  WriteStreamBlock(Writer, FRawData);
  // Must stay after the raw-data block, matching the order in Read_Data.
  if (IsOQ50PEvent) {
    foundation::TMemoryStream block;
    HVXOQ50P().SaveToStream(block);
    WriteStreamBlock(Writer, block);
  }
}

int THVXReceiverEventList::DeleteItem(int32_t EventId) {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->EventId == EventId) {
      // Deleting shifts the later items, so the loop ends here; a second event with the same id
      // stays.
      Delete(i);
      return i;
    }
  return -1;
}

THVXReceiverEvent* THVXReceiverEventList::GetItem(int32_t EventId) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->EventId == EventId) return Item(i);
  return nullptr;
}

size_t THVXReceiverEventList::TGuidHash::operator()(const platform::Guid& G) const {
  uint64_t halves[2];
  static_assert(sizeof halves == sizeof G);
  std::memcpy(halves, &G, sizeof halves);
  // Without the multiplication, all GUIDs with two equal halves would collide, as would any pair
  // whose halves are swapped.
  return std::hash<uint64_t>()(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ull));
}

// Places run 0, -1, -2, so of two events sharing a GUID the later one sorts first. FIndexed
// remembers the GUID used for filing, because EventGUID is public and can change afterwards.
void THVXReceiverEventList::ItemAdded(THVXReceiverEvent& Item) {
  const int64_t place = -(FNextPlace++);
  FByGUID.Insert(Item.EventGUID, place, &Item);
  FIndexed[&Item] = {Item.EventGUID, place};
}

void THVXReceiverEventList::ItemRemoving(THVXReceiverEvent& Item) {
  const auto it = FIndexed.find(&Item);
  if (it == FIndexed.end()) return;
  // Erases by the remembered GUID and place; going by the current GUID could miss the entry and
  // leave a pointer to a removed event.
  FByGUID.Erase(it->second.first, it->second.second);
  FIndexed.erase(it);
}

// Places encode list order, so a reorder rebuilds everything, which also files changed GUIDs under
// their present values.
void THVXReceiverEventList::ItemsReordered() {
  FByGUID.Clear();
  FIndexed.clear();
  FNextPlace = 0;
  for (int i = 0; i < Count(); ++i) ItemAdded(*Item(i));
}

THVXReceiverEvent* THVXReceiverEventList::GetItemByGUID(const platform::Guid& Guid) const {
  // The hit is compared with the event's present GUID, since the index may still hold an old one.
  if (THVXReceiverEvent* const* hit = FByGUID.First(Guid); hit && (*hit)->EventGUID == Guid) return *hit;
  // Not indexed under this GUID (or its GUID changed since it was listed): the walk answers.
  for (int i = Count() - 1; i >= 0; --i)
    if (Item(i)->EventGUID == Guid) return Item(i);
  return nullptr;
}

}  // namespace receiver
