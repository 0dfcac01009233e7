#include "comm/events/custom_event.h"

#include "comm/events/event_stream_io.h"

#include <typeinfo>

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

namespace comm {

namespace {

// The stream forms of the classes events are made of, as the property writer gives them
// from their published properties (in the order of NX_DEFINE_CLASS): most pulled events are
// these, and the writer's way through the property table costs many times their bytes.
constexpr auto kEventClass = ClassNameValue("TNXCustomEvent");
constexpr auto kNumberClass = ClassNameValue("TNXParamNumber");
constexpr auto kRawDataClass = ClassNameValue("TNXParamRawData");
constexpr auto kParamType = PropertyName("ParamType");
constexpr auto kNumber = PropertyName("Number");
// The names are kept in constants: made in place, each would be stored on the stack and
// read back at once, a stall per property.
constexpr auto kEventID = PropertyName("EventID");
constexpr auto kGroupID = PropertyName("GroupID");
constexpr auto kSubGroupID = PropertyName("SubGroupID");
constexpr auto kDateTime = PropertyName("DateTime");
constexpr auto kTimeOffset = PropertyName("TimeOffset");
constexpr auto kAreaNo = PropertyName("AreaNo");
constexpr auto kReportTime = PropertyName("ReportTime");
constexpr auto kBuffered = PropertyName("Buffered");
constexpr auto kBank = PropertyName("Bank");
constexpr auto kSpecialOptions = PropertyName("SpecialOptions");
constexpr auto kLocateAndEdit = PropertyName("LocateAndEdit");
constexpr auto kCRC = PropertyName("CRC");
constexpr auto kEmpty = PropertyName("Empty");
constexpr auto kDuplicated = PropertyName("Duplicated");
constexpr auto kBufferedEventID = PropertyName("BufferedEventID");
constexpr auto kBufferedEventPointer = PropertyName("BufferedEventPointer");
constexpr auto kRecordType = PropertyName("RecordType");
constexpr auto kSequenceId = PropertyName("SequenceId");
constexpr auto kModuleBuffered = PropertyName("ModuleBuffered");

// An integer property (8, 16 or 32 bits): its 32 bits read as signed.
template <size_t N>
void PutInteger(TStreamBytes& out, const std::array<uint8_t, N>& name, uint32_t value) {
  out.Put(name);
  out.Integer(static_cast<int32_t>(value));
}

template <size_t N>
void PutBoolean(TStreamBytes& out, const std::array<uint8_t, N>& name, bool value) {
  out.Put(name);
  out.Boolean(value);
}

// The object part's frame: the class name again, vaList, the properties, vaNull.
template <size_t N, class Properties>
void PutProperties(TStreamBytes& out, const std::array<uint8_t, N>& className, Properties properties) {
  out.Put(className);
  out.Value(netmsg::TValueType::vaList);
  properties();
  out.Value(netmsg::TValueType::vaNull);
}

void PutEvent(TStreamBytes& out, const TNXCustomEvent& e) {
  out.Put(kEventClass);
  PutProperties(out, kEventClass, [&] {
    PutInteger(out, kEventID, e.EventID);
    PutInteger(out, kGroupID, e.GroupID);
    PutInteger(out, kSubGroupID, e.SubGroupID);
    if (e.DateTime != 0) {  // a float at 0 is left out
      out.Put(kDateTime);
      out.Float(e.DateTime);
    }
    PutInteger(out, kTimeOffset, static_cast<uint32_t>(e.TimeOffset));
    PutInteger(out, kAreaNo, e.AreaNo);
    PutInteger(out, kReportTime, e.ReportTime);
    PutBoolean(out, kBuffered, e.Buffered);
    PutInteger(out, kBank, e.Bank);
    PutInteger(out, kSpecialOptions, e.SpecialOptions);
    PutBoolean(out, kLocateAndEdit, e.LocateAndEdit);
    PutInteger(out, kCRC, e.CRC);
    PutBoolean(out, kEmpty, e.Empty);
    PutBoolean(out, kDuplicated, e.Duplicated);
    PutInteger(out, kBufferedEventID, e.BufferedEventID);
    PutInteger(out, kBufferedEventPointer, e.BufferedEventPointer);
    PutInteger(out, kRecordType, e.RecordType);
    PutInteger(out, kSequenceId, e.SequenceId);
    PutBoolean(out, kModuleBuffered, e.ModuleBuffered);
  });
  for (uint8_t b : e.ReportedTo) out.Integer(b);
  const TNXParamList& params = e.ParamList();
  PutObjects(out, params.Count(), [&](int k) { return params.GetItems(k); });
  out.CountedStream(e.RawData());
}

}  // namespace

namespace {

// Exactly of class T, not of a descendant that may write more. The class information is
// compared first: the type names are compared as texts whenever two types differ.
template <class T>
bool OfClass(const netmsg::TPSPersistent& object, const netmsg::TClassInfo& info) {
  return &info == &T::StaticClassInfo() && typeid(object) == typeid(T);
}

}  // namespace

void PutObject(TStreamBytes& out, const netmsg::TPSPersistent& object) {
  const netmsg::TClassInfo& info = object.ClassInfo();
  if (OfClass<TNXCustomEvent>(object, info)) {
    PutEvent(out, static_cast<const TNXCustomEvent&>(object));
  } else if (OfClass<TNXParamNumber>(object, info)) {
    const auto& number = static_cast<const TNXParamNumber&>(object);
    out.Put(kNumberClass);
    PutProperties(out, kNumberClass, [&] {
      PutInteger(out, kParamType, number.ParamType);
      PutInteger(out, kNumber, number.Number);
    });
  } else if (OfClass<TNXParamRawData>(object, info)) {
    const auto& raw = static_cast<const TNXParamRawData&>(object);
    out.Put(kRawDataClass);
    PutProperties(out, kRawDataClass, [&] { PutInteger(out, kParamType, raw.ParamType); });
    out.CountedStream(raw.Data());
  } else {
    out.Flush();
    WriteObject(out.Writer(), object);
  }
}

}  // namespace comm
