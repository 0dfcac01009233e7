/*
 * Keeps the progress of pushed requests in two levels, an item per request and a child per inner
 * message. The two UpdateProgress methods find what a notice is about, by message number or by the
 * tag of a library message, change the item or its child, and return the top-level item to report,
 * or null. Items and lists can also be written to a stream and read back.
 */
#include "comm/manager/com_prog.h"

#include "netmsg/message_lists.h"

#include <mutex>

namespace comm {

NX_DEFINE_CLASS(TComProgItem, NX_PROP(MsgNumber), NX_PROP(Tag), NX_PROP(Status), NX_PROP(ResultCode),
                NX_PROP(Percent), NX_PROP(CurrentItemNo))
NX_DEFINE_CLASS(TComProgList)

void RegisterComProgClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    netmsg::RegisterClass(TComProgItem::StaticClassInfo());
    netmsg::RegisterClass(TComProgList::StaticClassInfo());
  });
}

TComProgItem::TComProgItem() : FList(std::make_unique<TComProgList>()) {}

TComProgItem::~TComProgItem() = default;

void TComProgItem::Read_Data(netmsg::TPSReader& Reader) {
  inherited::Read_Data(Reader);
  // The children follow the item's own properties in the stream, in the order Write_Data writes
  // them; both methods must change together.
  FList->ReadList(Reader);
}

void TComProgItem::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  FList->WriteList(Writer);
}

void TComProgItem::SaveToStream(foundation::TStream& Stream) const {
  std::lock_guard guard(lock_);
  inherited::SaveToStream(Stream);
}

void TComProgItem::LoadFromStream(foundation::TStream& Stream) {
  std::lock_guard guard(lock_);
  inherited::LoadFromStream(Stream);
}

void TComProgList::SaveToStream(foundation::TStream& Stream) const {
  std::lock_guard guard(lock_);
  netmsg::TPSWriter writer(Stream);
  writer.WriteSignature();
  WriteList(writer);
}

void TComProgList::LoadFromStream(foundation::TStream& Stream) {
  std::lock_guard guard(lock_);
  Clear();
  Stream.SetPosition(0);
  netmsg::TPSReader reader(Stream);
  reader.ReadSignature();
  ReadList(reader);
}

namespace {

// The status a report leaves: a result that is not negative counts as done.
TComProgItemStatus StatusAfter(int32_t ResultCode, TComProgItemStatus ProgStatus) {
  // With ProgStatus cpisProgress, a ResultCode of 0 gives cpisDone and -1 leaves cpisProgress.
  return ResultCode >= 0 ? TComProgItemStatus::cpisDone : ProgStatus;
}

}  // namespace

TComProgItem* TComProgList::UpdateProgress(uint32_t MsgNumber, TComProgItemStatus ProgStatus) {
  TComProgItem* result = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TComProgItem* item = GetItems(i);
    if (item->MsgNumber == MsgNumber) {
      item->Status = ProgStatus;
      return item;
    }
    TComProgList& children = item->List();
    for (int k = 0; k < children.Count(); ++k) {
      TComProgItem* child = children.GetItems(k);
      if (child->MsgNumber != MsgNumber) continue;
      result = item;
      // Counts the children before this one: the third of four gives 2 * 100 / 4 = 50, and the
      // last gives 75.
      item->Percent = k * 100 / children.Count();
      child->Status = ProgStatus;
    }
  }
  return result;
}

TComProgItem* TComProgList::UpdateProgress(const netmsg::TNXCustomMessage& NXMsg, TComProgItemStatus ProgStatus) {
  const auto* report = dynamic_cast<const netmsg::TNXCustomProgress*>(&NXMsg);
  for (int i = 0; i < Count(); ++i) {
    TComProgItem* item = GetItems(i);
    // Several items can carry the same tag, so an item without a fitting child is passed over and
    // the search goes on.
    if (item->Tag != NXMsg.Tag) continue;
    TComProgList& children = item->List();
    const int count = children.Count();
    if (report) {
      // A report is about a child only when its ItemCount equals the number of children and its
      // ItemNumber lies below it. Another report is taken as one about the whole request, and its
      // result goes to the item.
      if (count > 0 && static_cast<uint32_t>(count) == report->ItemCount && report->ItemNumber < report->ItemCount) {
        for (int k = 0; k < count; ++k) {
          TComProgItem* child = children.GetItems(k);
          if (child->MsgNumber != report->ItemMsgNumber) continue;
          // The child already has this status, so nothing is changed and null keeps the link from
          // sending the window another report.
          if (child->Status == ProgStatus) return nullptr;
          item->Status = TComProgItemStatus::cpisProgress;
          item->Percent = k * 100 / count;
          item->CurrentItemNo = k;
          child->ResultCode = report->ResultCode;
          child->Status = StatusAfter(report->ResultCode, ProgStatus);
          return item;
        }
        continue;  // the next item of that tag
      }
      item->ResultCode = report->ResultCode;
      item->Status = StatusAfter(report->ResultCode, ProgStatus);
      return item;
    }
    // An item without children takes the result and status itself. With children, the one of that
    // message number takes them, and the item stays in progress.
    if (count == 0) {
      item->ResultCode = NXMsg.ResultCode;
      item->Status = ProgStatus;
      return item;
    }
    for (int k = 0; k < count; ++k) {
      TComProgItem* child = children.GetItems(k);
      if (child->MsgNumber != NXMsg.MsgNumber) continue;
      if (child->Status == ProgStatus) return nullptr;
      item->Status = TComProgItemStatus::cpisProgress;
      item->Percent = k * 100 / count;
      child->ResultCode = NXMsg.ResultCode;
      item->CurrentItemNo = k;
      child->Status = ProgStatus;
      return item;
    }
  }
  return nullptr;
}

}  // namespace comm
