#include "comm/events/custom_event.h"

#include "comm/events/event_stream_io.h"

namespace comm {

NX_DEFINE_CLASS(TNXCustomEvent, NX_PROP(EventID), NX_PROP(GroupID), NX_PROP(SubGroupID),
                NX_PROP(DateTime), NX_PROP(TimeOffset), NX_PROP(AreaNo), NX_PROP(ReportTime),
                NX_PROP(Buffered), NX_PROP(Bank), NX_PROP(SpecialOptions), NX_PROP(LocateAndEdit),
                NX_PROP(CRC), NX_PROP(Empty), NX_PROP(Duplicated), NX_PROP(BufferedEventID),
                NX_PROP(BufferedEventPointer), NX_PROP(RecordType), NX_PROP(SequenceId),
                NX_PROP(ModuleBuffered))

void TNXCustomEvent::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TNXCustomEvent>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& s = static_cast<const TNXCustomEvent&>(Source);
  if (&s == this) return;
  AreaNo = s.AreaNo;
  GroupID = s.GroupID;
  SubGroupID = s.SubGroupID;
  EventID = s.EventID;
  DateTime = s.DateTime;
  TimeOffset = s.TimeOffset;
  ReportTime = s.ReportTime;
  ReportedTo = s.ReportedTo;
  Buffered = s.Buffered;
  Bank = s.Bank;
  CRC = s.CRC;
  Empty = s.Empty;
  Duplicated = s.Duplicated;
  BufferedEventID = s.BufferedEventID;
  BufferedEventPointer = s.BufferedEventPointer;
  LocateAndEdit = s.LocateAndEdit;
  RecordType = s.RecordType;
  SequenceId = s.SequenceId;
  ModuleBuffered = s.ModuleBuffered;
  rawData_.CopyBytesFrom(s.rawData_);
  paramList_.Assign(s.paramList_);
}

void TNXCustomEvent::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  for (uint8_t b : ReportedTo) Writer.WriteInteger(b);
  paramList_.WriteParamList(Writer);
  WriteCountedStream(Writer, rawData_);
}

void TNXCustomEvent::Read_Data(netmsg::TPSReader& Reader) {
  inherited::Read_Data(Reader);
  for (uint8_t& b : ReportedTo) b = static_cast<uint8_t>(Reader.ReadInteger());
  paramList_.ReadParamList(Reader);
  ReadCountedStream(Reader, rawData_);
}

}  // namespace comm
