/*
 * Keeps a reporting channel in step with its panel record and with the dialer or IP receiver that
 * the record points to. The channel owns one object of each kind, and a record type and number in
 * group 3 say which one applies. Reading or writing that number also calls the OnGet or OnSet
 * handlers, through which the owner exchanges the target's data, so it comes last in both passes.
 * Several fields share a group, so the byte writers change one byte and store the rest back. The
 * list reads its bound channels and counts them by medium.
 */
#include "panel/options/solvanta_reporting_channels.h"

#include "panel/items/areas.h"

namespace panel {

namespace {

constexpr uint32_t kChannelFlagsGroup = 0;
constexpr uint32_t kChannelMediumGroup = 1;
constexpr uint32_t kChannelProfileGroup = 2;
constexpr uint32_t kChannelTargetGroup = 3;
constexpr uint32_t kChannelLabelGroup = 4;
// Group 1 holds module, medium type and medium number in bytes 0 to 2. Group 3 holds the target's
// record type in byte 0 and its number in byte 1.
constexpr size_t kChannelMediumBytes = 3;
constexpr size_t kChannelTargetBytes = 2;

}  // namespace

// ---- TSolvanta_ReportingChannel -----------------------------------------------------------------------

NX_DEFINE_CLASS(TSolvanta_ReportingChannel)

TSolvanta_ReportingChannel::TSolvanta_ReportingChannel()
    : TRecordBoundItem(kReportingChannelRecordType),
      FDialer(std::make_unique<TSolvanta_CommPhoneNumber>(this)),
      FIPReceiver(std::make_unique<TSolvanta_IPReceiver>(this)) {}

TSolvanta_ReportingChannel::~TSolvanta_ReportingChannel() = default;

void TSolvanta_ReportingChannel::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_ReportingChannel*>(&Source);
  if (!source) return;
  AssignBinding(*source);
  // Taken through the getter, so the label the source shows becomes this channel's stored label.
  // IsDifferent compares against the same getter, which keeps the two consistent.
  FReportingChannelLabel = source->ReportingChannelLabel();
  FModuleType = source->FModuleType;
  FMediumType = source->FMediumType;
  FMediumNumber = source->FMediumNumber;
  FAccountProfile = source->FAccountProfile;
  FMediumInfoRecNumber = source->FMediumInfoRecNumber;
  FMediumInfoRecType = source->FMediumInfoRecType;
  // The contents are copied into this channel's own dialer and receiver; the two channels never
  // share these objects.
  FDialer->Assign(*source->FDialer);
  FIPReceiver->Assign(*source->FIPReceiver);
  // The next-available and free handlers come along with the data. The OnGet and OnSet handlers
  // are not among those copied here.
  OnGetNextAvailableDialer = source->OnGetNextAvailableDialer;
  OnGetNextAvailableIPReceiver = source->OnGetNextAvailableIPReceiver;
  OnFreeDialer = source->OnFreeDialer;
  OnFreeIPReceiver = source->OnFreeIPReceiver;
}

bool TSolvanta_ReportingChannel::IsDifferent(const foundation::THalvionObject* Source) const {
  const bool differs = inherited::IsDifferent(Source);
  const auto* source = dynamic_cast<const TSolvanta_ReportingChannel*>(Source);
  // For a null source or one of another class the inherited answer stands, unlike
  // TSolvanta_IPReceiver, which reports a difference in that case.
  if (differs || !source) return differs;
  return BindingDiffers(*source) || FReportingChannelLabel != source->ReportingChannelLabel() ||
         FModuleType != source->FModuleType || FMediumType != source->FMediumType ||
         FMediumNumber != source->FMediumNumber || FAccountProfile != source->FAccountProfile ||
         FMediumInfoRecType != source->FMediumInfoRecType || FMediumInfoRecNumber != source->FMediumInfoRecNumber ||
         FDialer->IsDifferent(source->FDialer.get()) || FIPReceiver->IsDifferent(source->FIPReceiver.get());
}

bool TSolvanta_ReportingChannel::CopyFrom(const TSolvanta_ReportingChannel* Source) {
  if (!Source) return false;
  // Identity and label must be captured before Assign, which overwrites the binding, the label and
  // possibly the number. The label is the shown one, so it ends up as the stored text.
  const TItemIdentity identity(*this);
  const std::u16string label = ReportingChannelLabel();
  Assign(*Source);
  identity.Restore(*this);
  No = identity.No;
  SetReportingChannelLabel(label);
  return true;
}

void TSolvanta_ReportingChannel::SetReportingChannelNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

std::u16string TSolvanta_ReportingChannel::ReportingChannelLabel() const {
  return RecordItemLabel(FReportingChannelLabel, RecordIndex, 463, "Channel", No);
}

void TSolvanta_ReportingChannel::SetReportingChannelLabel(const std::u16string& Value) {
  // Cut to 255 characters before the comparison, so a longer text whose first 255 match the stored
  // label is not a change.
  if (StoreIfDifferent(FReportingChannelLabel, Value.substr(0, 255))) SetChanged(true);
}

// Like the simple setters after it, marks the channel changed only when the value differs. The
// RetrieveRecord methods for these fields assign them directly, so loading them does not pass
// through this mark.
void TSolvanta_ReportingChannel::SetModuleType(TModuleType Value) {
  if (StoreIfDifferent(FModuleType, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetMediumType(TMediumType Value) {
  if (StoreIfDifferent(FMediumType, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetMediumNumber(uint8_t Value) {
  if (StoreIfDifferent(FMediumNumber, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetAccountProfile(uint8_t Value) {
  if (StoreIfDifferent(FAccountProfile, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetMediumInfoRecType(uint8_t Value) {
  if (StoreIfDifferent(FMediumInfoRecType, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetMediumInfoRecNumber(uint8_t Value) {
  if (StoreIfDifferent(FMediumInfoRecNumber, Value)) SetChanged(true);
}

void TSolvanta_ReportingChannel::SetDialer(TSolvanta_CommPhoneNumber* Value) {
  // Null or a dialer equal to the current one is ignored completely: no handler runs, and the
  // target type and number are not refreshed.
  if (!Value || !FDialer->IsDifferent(Value)) return;
  FDialer->Assign(*Value);
  // The handler receives the caller's object, not the channel's copy, and runs before the target
  // type and number below are updated.
  if (OnSetDialer) OnSetDialer(Value);
  // The record has one byte for the number, so only the low eight bits are kept: 260 would become
  // 4.
  SetMediumInfoRecNumber(static_cast<uint8_t>(FDialer->CommPhoneNumberID()));
  SetMediumInfoRecType(static_cast<uint8_t>(FDialer->RecordType()));
  // Needed even after the setters above: a dialer with the same number and type but other contents
  // changes neither field.
  SetChanged(true);
}

// Follows the same steps as SetDialer, with the receiver's No as the target number. A receiver
// numbered 3 with its default record type gives number 3 and type 27.
void TSolvanta_ReportingChannel::SetIPReceiver(TSolvanta_IPReceiver* Value) {
  if (!Value || !FIPReceiver->IsDifferent(Value)) return;
  FIPReceiver->Assign(*Value);
  if (OnSetIPReceiver) OnSetIPReceiver(Value);
  SetMediumInfoRecNumber(static_cast<uint8_t>(FIPReceiver->No));
  SetMediumInfoRecType(static_cast<uint8_t>(FIPReceiver->RecordType()));
  SetChanged(true);
}

// The channel does no searching itself; the handler does the work on Value. Without a handler this
// does nothing and reports nothing, as do the three methods that follow.
void TSolvanta_ReportingChannel::AssignNextAvailableIPReceiver(TSolvanta_IPReceiver* Value) {
  if (OnGetNextAvailableIPReceiver) OnGetNextAvailableIPReceiver(Value);
}

void TSolvanta_ReportingChannel::AssignNextAvailableDialer(TSolvanta_CommPhoneNumber* Value) {
  if (OnGetNextAvailableDialer) OnGetNextAvailableDialer(Value);
}

void TSolvanta_ReportingChannel::FreeIPReceiver(TSolvanta_IPReceiver* Value) {
  if (OnFreeIPReceiver) OnFreeIPReceiver(Value);
}

void TSolvanta_ReportingChannel::FreeDialer(TSolvanta_CommPhoneNumber* Value) {
  if (OnFreeDialer) OnFreeDialer(Value);
}

// ---- Groups -------------------------------------------------------------------------------------------

void TSolvanta_ReportingChannel::WriteGroups() {
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_ModuleType();
  SetRecord_MediumType();
  SetRecord_MediumNumber();
  SetRecord_AccountProfile();
  SetRecord_MediumInfoRecType();
  // Last, because it may call an OnSet handler; by then the other writers have had their turn.
  SetRecord_MediumInfoRecNumber();
}

void TSolvanta_ReportingChannel::ReadGroups(bool IsDefault) {
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_ModuleType(IsDefault);
  RetrieveRecord_MediumType(IsDefault);
  RetrieveRecord_MediumNumber(IsDefault);
  RetrieveRecord_AccountProfile(IsDefault);
  RetrieveRecord_MediumInfoRecType(IsDefault);
  // Last, because it may call an OnGet handler; by then the channel's other fields have been read.
  RetrieveRecord_MediumInfoRecNumber(IsDefault);
}

bool TSolvanta_ReportingChannel::WriteByte(uint32_t GroupID, size_t Needed, size_t Index, uint8_t Value,
                                           const char* Operation) {
  TDynArray da;
  if (ReadForWrite(GroupID, Needed, false, Operation, da)) {
    // Changes one byte of the fetched group and stores it whole, so the module, medium type and
    // medium number writers do not disturb each other's bytes. The caller must keep Index below
    // Needed.
    da[Index] = Value;
    StoreGroup(GroupID, da);
  }
  // Whether the group was read at all (a group too short to write was read too).
  return !da.empty();
}

bool TSolvanta_ReportingChannel::ReadByte(uint32_t GroupID, bool IsDefault, size_t Needed, size_t Index,
                                          uint8_t& Value, const char* Operation) {
  TDynArray da;
  // On failure Value is untouched, so callers that pass a field directly keep its old content.
  if (!ReadForRead(GroupID, IsDefault, Needed, Operation, da)) return false;
  Value = da[Index];
  return true;
}

// Writes the stored label, not the text ReportingChannelLabel would show.
void TSolvanta_ReportingChannel::SetRecord_Label() { WriteLabelGroup(kChannelLabelGroup, FReportingChannelLabel); }

void TSolvanta_ReportingChannel::SetRecord_Flags() { WriteFlagsGroup(kChannelFlagsGroup); }

void TSolvanta_ReportingChannel::SetRecord_ModuleType() {
  WriteByte(kChannelMediumGroup, kChannelMediumBytes, 0, FModuleType, "SetRecord_ModuleType");
}

void TSolvanta_ReportingChannel::SetRecord_MediumType() {
  WriteByte(kChannelMediumGroup, kChannelMediumBytes, 1, FMediumType, "SetRecord_MediumType");
}

void TSolvanta_ReportingChannel::SetRecord_MediumNumber() {
  WriteByte(kChannelMediumGroup, kChannelMediumBytes, 2, FMediumNumber, "SetRecord_MediumNumber");
}

void TSolvanta_ReportingChannel::SetRecord_AccountProfile() {
  WriteByte(kChannelProfileGroup, 1, 0, FAccountProfile, "SetRecord_AccountProfile");
}

void TSolvanta_ReportingChannel::SetRecord_MediumInfoRecType() {
  WriteByte(kChannelTargetGroup, kChannelTargetBytes, 0, FMediumInfoRecType, "SetRecord_MediumInfoRecType");
}

void TSolvanta_ReportingChannel::SetRecord_MediumInfoRecNumber() {
  // Stops only when nothing was read. A group that was read but is too short to write still leads
  // to the handler below.
  if (!WriteByte(kChannelTargetGroup, kChannelTargetBytes, 1, FMediumInfoRecNumber, "SetRecord_MediumInfoRecNumber"))
    return;
  // The choice rests on the field, not on byte 0 of the group, so the type must be set before this
  // is called. A type that is neither receiver nor dialer calls no handler.
  if (FMediumInfoRecType == kIPReceiverRecordType && OnSetIPReceiver) {
    // The number is set first so that the handler can tell which receiver is meant: type 27 with
    // number 4 passes the channel's own receiver with No 4.
    FIPReceiver->No = FMediumInfoRecNumber;
    OnSetIPReceiver(FIPReceiver.get());
  } else if (FMediumInfoRecType == kDialerRecordType && OnSetDialer) {
    FDialer->No = FMediumInfoRecNumber;
    OnSetDialer(FDialer.get());
  }
}

void TSolvanta_ReportingChannel::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  if (ReadLabelGroup(kChannelLabelGroup, IsDefault, true, label)) FReportingChannelLabel = label;
}

void TSolvanta_ReportingChannel::RetrieveRecord_Flags(bool IsDefault) { ReadFlagsGroup(kChannelFlagsGroup, IsDefault); }

void TSolvanta_ReportingChannel::RetrieveRecord_ModuleType(bool IsDefault) {
  // The module byte as the panel holds it: a channel on another module keeps its module
  // when it is written back.
  uint8_t value = 0;
  if (ReadByte(kChannelMediumGroup, IsDefault, kChannelMediumBytes, 0, value, "RetrieveRecord_ModuleType"))
    FModuleType = static_cast<TModuleType>(value);
}

void TSolvanta_ReportingChannel::RetrieveRecord_MediumType(bool IsDefault) {
  uint8_t value = 0;
  if (ReadByte(kChannelMediumGroup, IsDefault, kChannelMediumBytes, 1, value, "RetrieveRecord_MediumType"))
    FMediumType = static_cast<TMediumType>(value);
}

void TSolvanta_ReportingChannel::RetrieveRecord_MediumNumber(bool IsDefault) {
  // Reads straight into the field, which is already a byte. The module and medium types are
  // enumerations and go through a local value instead.
  ReadByte(kChannelMediumGroup, IsDefault, kChannelMediumBytes, 2, FMediumNumber, "RetrieveRecord_MediumNumber");
}

void TSolvanta_ReportingChannel::RetrieveRecord_AccountProfile(bool IsDefault) {
  ReadByte(kChannelProfileGroup, IsDefault, 1, 0, FAccountProfile, "RetrieveRecord_AccountProfile");
}

void TSolvanta_ReportingChannel::RetrieveRecord_MediumInfoRecType(bool IsDefault) {
  ReadByte(kChannelTargetGroup, IsDefault, kChannelTargetBytes, 0, FMediumInfoRecType,
           "RetrieveRecord_MediumInfoRecType");
}

void TSolvanta_ReportingChannel::RetrieveRecord_MediumInfoRecNumber(bool IsDefault) {
  TDynArray da;
  if (ReadForRead(kChannelTargetGroup, IsDefault, kChannelTargetBytes, "RetrieveRecord_MediumInfoRecNumber", da))
    FMediumInfoRecNumber = da[1];
  // Tests the bytes, not the result of the read: if the read failed but left bytes in da, the
  // handler is still called, with the number the field held before.
  if (da.empty()) return;
  // Uses the type byte just fetched rather than FMediumInfoRecType, so this works without
  // RetrieveRecord_MediumInfoRecType having run. The handler gets the number and the channel's own
  // object to work on.
  if (da[0] == kDialerRecordType) {
    if (OnGetDialer) OnGetDialer(FMediumInfoRecNumber, FDialer.get());
  } else if (da[0] == kIPReceiverRecordType) {
    if (OnGetIPReceiver) OnGetIPReceiver(FMediumInfoRecNumber, FIPReceiver.get());
  }
}

// ---- TSolvanta_ReportingChannelList ----------------------------------------------------------------------

HRVS_RECORD_LIST_DEFINE(TSolvanta_ReportingChannelList, TSolvanta_ReportingChannel, true, "CopyList Count")

void TSolvanta_ReportingChannelList::FillList() {
  // From 0 on every fill: counting on from the last fill would count each channel again.
  DialerAssociatedCount = 0;
  IP_EthernetAssociatedCount = 0;
  for (int k = 0; k < Count(); ++k) {
    auto* channel = dynamic_cast<TSolvanta_ReportingChannel*>(BoundItem(k));
    // Skips items that are not channels of this class and channels with record index 0, without
    // reading them.
    if (!channel || channel->RecordIndex == 0) continue;
    // The tests below use the fields as this read leaves them, so filling the list also replaces
    // values held in the channels.
    channel->RetrieveRecord(false);
    // A medium number of 0 keeps a channel out of both counts, whatever its type. Ethernet 1, GPRS
    // 2, dialer 1 and voice 0 give two IP channels and one dialer channel; other medium types
    // count in neither.
    if (channel->MediumNumber() == 0) continue;
    if (channel->MediumType() == mtIP_Ethernet || channel->MediumType() == mtIP_GPRS)
      ++IP_EthernetAssociatedCount;
    else if (channel->MediumType() == mtDialer || channel->MediumType() == mtVoice)
      ++DialerAssociatedCount;
  }
}

void TSolvanta_ReportingChannelList::CopyList(const foundation::THalvionObjectList* Source) {
  // The counts are copied, not recomputed, and only from another list of this class.
  if (const auto* source = dynamic_cast<const TSolvanta_ReportingChannelList*>(Source); source && source != this) {
    DialerAssociatedCount = source->DialerAssociatedCount;
    IP_EthernetAssociatedCount = source->IP_EthernetAssociatedCount;
  }
  // Runs for every source, including those that supplied no counts, since the base class copies
  // the items.
  TRecordBoundList::CopyList(Source);
}

}  // namespace panel
