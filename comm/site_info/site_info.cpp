/*
 * Holds the state of a site's accounts: module lists, buffered-event counters, the panel
 * description with its connection settings, workstation locks and accounts. An account makes its
 * panel description and sets itself as the description's Owner; copying a description clears that
 * link, and the account's Assign sets it again. The connect parameters are built late through an
 * atomic pointer, dated as the description is. They are written to a stream and read back in one
 * fixed order, so SaveConnectParamsToStream and LoadConnectParamsFromStream must change together.
 * Accounts and their descriptions take memory from slab pools guarded by a mutex.
 */
#include "comm/site_info/site_info.h"

#include <sys/mman.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

#include "foundation/ansi_text.h"
#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "netmsg/message_time.h"

namespace comm {

namespace {

// The format mark in front of the stored connection parameters.
constexpr platform::Guid kConnectParamsMark{0xDFDD18CF, 0x5590, 0x4D38, {0x91, 0x17, 0x1B, 0x05, 0x04, 0x78, 0x31, 0x09}};

// Source's position is put back after the copy, so a caller in the middle of reading keeps its
// place. Target ends at position 0, ready to be read. A null Source leaves Target empty, which is
// how the setters below clear a buffer.
void CopyWholeStream(foundation::TStream* Source, foundation::TStream& Target) {
  Target.SetSize(0);
  Target.SetPosition(0);
  if (Source == nullptr || Source == &Target) return;
  const int64_t position = Source->Position();
  Target.CopyFrom(*Source, 0);
  Source->SetPosition(position);
  Target.SetPosition(0);
}

// The cast is needed because copying moves the source's position, which is then restored. The
// source looks unchanged afterwards, but it is not constant during the call, so two threads must
// not copy from the same stream at once.
void CopyStreamContent(const foundation::TStream& Source, foundation::TStream& Target) {
  CopyWholeStream(const_cast<foundation::TStream*>(&Source), Target);
}

// Explicit ranges keep the answer independent of the locale and give false for bytes above 127, so
// a multi-byte character ends a run.
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The number a label ends with: its trailing run of letters and digits, when that run holds
// digits only.
bool TrailingNumber(const std::string& Label, int32_t& Number) {
  // Walks back over the last run: "Zone 12" stops at the blank and leaves "12", while "Zone12"
  // yields the whole word, which the digit test below refuses.
  size_t start = Label.size();
  while (start > 0 && IsAsciiAlnum(Label[start - 1])) --start;
  // An empty label, or one that ends in a blank or punctuation, has no run at all.
  if (start == Label.size()) return false;
  for (size_t i = start; i < Label.size(); ++i)
    if (Label[i] < '0' || Label[i] > '9') return false;
  const char* first = Label.data() + start;
  const char* last = Label.data() + Label.size();
  // from_chars reports a run above 2147483647 as an error instead of wrapping, and leaves Number
  // unchanged then. Leading zeros are accepted: "007" gives 7.
  const auto [end, error] = std::from_chars(first, last, Number);
  return error == std::errc() && end == last;
}

// A function-local static is made at its first use, so the lock exists even if it is asked for
// while other statics are still being set up.
std::mutex& LockTextMutex() {
  static std::mutex lock;
  return lock;
}
// Returns a bare reference, as does LockUserTextValue; the caller must hold LockTextMutex for as
// long as it uses it.
std::string& LockTextValue() {
  static std::string value;
  return value;
}
std::string& LockUserTextValue() {
  static std::string value;
  return value;
}

// The access cards as the stored text: each line ended by CR LF, in the ANSI code page.
std::string AccessCardText(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += foundation::ToAnsi(line).str() + "\r\n";
  return text;
}

// Reverses AccessCardText. An empty line between two breaks is kept, but the break at the end adds
// no extra line: "A\r\n\r\nB\r\n" gives "A", "" and "B".
std::vector<std::string> AccessCardLines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = start;
    while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n') ++end;
    lines.push_back(foundation::FromAnsi(foundation::AnsiString(Text.substr(start, end - start))));
    // The two tests in this order take CR LF as one break and also accept a lone CR or a lone LF.
    // At least one character is consumed per pass, so the loop ends.
    if (end < Text.size() && Text[end] == '\r') ++end;
    if (end < Text.size() && Text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TModuleInfoList

void TModuleInfoList::Adopt(panel::TModuleInfo& Item) const { Item.Owner = Owner; }

// Takes ownership and returns the new index. Item must not be null, since Adopt writes to it
// before it is stored.
int TModuleInfoList::Add(std::unique_ptr<panel::TModuleInfo> Item) {
  Adopt(*Item);
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

void TModuleInfoList::Insert(int Index, std::unique_ptr<panel::TModuleInfo> Item) {
  Adopt(*Item);
  // An index outside the list is clamped, not refused: with 3 modules, -2 inserts at the front and
  // 9 appends at 3.
  const int at = Index < 0 ? 0 : (Index > Count() ? Count() : Index);
  FItems.insert(FItems.begin() + at, std::move(Item));
}

// Replacing a module destroys the one that was there, so pointers to it become invalid. With an
// index out of range the list is unchanged and the passed Item is destroyed on return.
void TModuleInfoList::SetItems(int Index, std::unique_ptr<panel::TModuleInfo> Item) {
  if (Index < 0 || Index >= Count()) return;
  Adopt(*Item);
  FItems[static_cast<size_t>(Index)] = std::move(Item);
}

std::unique_ptr<panel::TModuleInfo> TModuleInfoList::Extract(panel::TModuleInfo* Item) {
  const int at = IndexOf(Item);
  if (at < 0) return nullptr;
  // The pointer is moved out before the erase, so the erase removes an empty slot and the module
  // lives on with the caller. Its Owner still has the value the list gave it.
  std::unique_ptr<panel::TModuleInfo> out = std::move(FItems[static_cast<size_t>(at)]);
  FItems.erase(FItems.begin() + at);
  return out;
}

void TModuleInfoList::Delete(int Index) {
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

panel::TModuleInfo* TModuleInfoList::GetItems(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

namespace {
// Linear search behind the lookups below. Empty slots are skipped, and with duplicates the first
// in list order wins. The result still belongs to the list.
template <class Pred>
panel::TModuleInfo* FirstModule(const std::vector<std::unique_ptr<panel::TModuleInfo>>& Items, Pred&& Match) {
  for (const auto& item : Items)
    if (item && Match(*item)) return item.get();
  return nullptr;
}
}  // namespace

panel::TModuleInfo* TModuleInfoList::GetModuleInfo(int32_t ItemNo) const {
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.ItemNo == ItemNo; });
}

panel::TModuleInfo* TModuleInfoList::GetModuleInfo(const platform::Guid& Guid) const {
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.Guid == Guid; });
}

panel::TModuleInfo* TModuleInfoList::GetModuleInfo(const std::string& SerialNo) const {
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.SerialNo == SerialNo; });
}

// Compares addresses, so a null argument finds the first module whose LinkedObject is null.
panel::TModuleInfo* TModuleInfoList::GetModuleInfo(const foundation::THalvionObject* LinkedObject) const {
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.LinkedObject == LinkedObject; });
}

panel::TModuleInfo* TModuleInfoList::GetModule(int32_t BusAddress) const {
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.BusAddress == BusAddress; });
}

panel::TModuleInfo* TModuleInfoList::GetModuleByID(int32_t ModuleID) const {
  // Without this test the cast below would turn -1 into 4294967295, which could match a stored id.
  if (ModuleID < 0) return nullptr;
  return FirstModule(FItems, [&](const panel::TModuleInfo& m) { return m.ModuleID == static_cast<uint32_t>(ModuleID); });
}

int TModuleInfoList::IndexOf(const platform::Guid& Guid) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] && FItems[i]->Guid == Guid) return static_cast<int>(i);
  return -1;
}

// Looks for this very object by address; a module with equal contents does not match.
int TModuleInfoList::IndexOf(const panel::TModuleInfo* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

void TModuleInfoList::CopyFrom(const TModuleInfoList* Source) {
  // The self test must come before Clear, which would otherwise destroy the modules about to be
  // copied.
  if (Source == nullptr || Source == this) return;
  Clear();
  for (const auto& item : Source->FItems) {
    auto copy = std::make_unique<panel::TModuleInfo>();
    copy->Assign(*item);
    // Add runs after Assign so that the copy ends up with this list's Owner, whatever Assign
    // brought from the source.
    Add(std::move(copy));
  }
}

int32_t TModuleInfoList::GetNextNumber(int32_t ProductID) const {
  int32_t next = 1;
  // A negative product matches nothing and gives 1, the same answer as for a product without any
  // numbered label.
  if (ProductID < 0) return next;
  for (const auto& item : FItems) {
    if (item->ProductID != static_cast<uint32_t>(ProductID)) continue;
    int32_t number = 0;
    // A label without a purely numeric ending has no say in the result.
    if (!TrailingNumber(item->LabelName, number)) continue;
    if (next == number) {
      // Stops at the largest value, because a further increment would be signed overflow.
      if (next < INT32_MAX) ++next;
    } else if (next < number) {
      next = number;
    }
  }
  return next;
}

// ---------------------------------------------------------------------------------------
// TBufferEventProgress and the buffered-event ranges

void TBufferEventProgress::SetEventCount(uint32_t Value) {
  // An unchanged count returns before the flag is worked out, so TotalEvent has to be set before
  // the count that is to be judged against it.
  if (Value == FEventCount) return;
  FEventCount = Value;
  // One event short of the total already counts as complete: with TotalEvent 10, a count of 9
  // gives true and 8 gives false. The test for a total above 0 guards the subtraction.
  AllBufferedEventsReceived = Value > TotalEvent || (TotalEvent > 0 && Value >= TotalEvent - 1);
}

void TBufferEventProgress::SetIgnoredCount(uint32_t Value) {
  if (Value == FIgnoredCount) return;
  FIgnoredCount = Value;
  // True while fewer events are ignored than exist: of 10 events, 4 ignored gives true and 10
  // gives false.
  NewEventsReceived = Value < TotalEvent;
}

// Writes the counts straight to their fields, not through the setters, so the two flags are taken
// from the source as they stand and are not worked out again.
void TBufferEventProgress::Assign(const TBufferEventProgress& Source) {
  if (&Source == this) return;
  TotalSecurityEvent = Source.TotalSecurityEvent;
  TotalAccessEvent = Source.TotalAccessEvent;
  TotalEvent = Source.TotalEvent;
  FEventCount = Source.FEventCount;
  SavedCount = Source.SavedCount;
  FIgnoredCount = Source.FIgnoredCount;
  TotalCount = Source.TotalCount;
  NXBufferEventJobID = Source.NXBufferEventJobID;
  NXBufferEventJobIDList.Assign(Source.NXBufferEventJobIDList);
  NewEventsReceived = Source.NewEventsReceived;
  AllBufferedEventsReceived = Source.AllBufferedEventsReceived;
}

void TBufferEventProgress::ResetValues() {
  TotalEvent = 0;
  FEventCount = 0;
  SavedCount = 0;
  FIgnoredCount = 0;
  TotalCount = 0;
  NXBufferEventJobID = 0;
  NXBufferEventJobIDList.Clear();
  // Set by hand, because SetEventCount would not give true for a count of 0 against a total of 0.
  AllBufferedEventsReceived = true;
}

TBufferedEventObjectRange* TBufferedEventObjectRangeList::GetItem(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TBufferedEventObjectRangeList::SetItem(int Index, const TBufferedEventObjectRange& Value) {
  // Copies into the existing object, so pointers from GetItem stay valid. An index out of range
  // changes nothing.
  if (TBufferedEventObjectRange* item = GetItem(Index)) *item = Value;
}

// Ranges are appended as given, neither merged nor sorted.
void TBufferedEventObjectRangeList::AddRange(int32_t LowID, int32_t HighID, int32_t Bank) {
  FItems.push_back(std::make_unique<TBufferedEventObjectRange>(TBufferedEventObjectRange{LowID, HighID, Bank}));
}

int64_t TBufferedEventObjectRangeList::EventCount() const {
  // Summed in 64 bits, so that many large ranges do not overflow. Each range counts on its own, so
  // overlapping ones are counted twice.
  int64_t total = 0;
  for (const auto& item : FItems) total += item->EventCount();
  return total;
}

// Overwrites the items both lists have and never changes this list's length: with 3 items here and
// 5 in the source, items 0 to 2 are replaced and the other two source items are not taken.
void TBufferedEventObjectRangeList::AssignItems(const TBufferedEventObjectRangeList& Source) {
  if (&Source == this) return;
  const int common = Count() < Source.Count() ? Count() : Source.Count();
  for (int i = 0; i < common; ++i) *GetItem(i) = *Source.GetItem(i);
}

// ---------------------------------------------------------------------------------------
// TPanelInfo

TPanelConnectParams::TPanelConnectParams() {
  ConnectSocketParams.Port = 10000;
  // The numbers are, in order, the retry time-out in seconds, the retry count, the wait for a push
  // in seconds and the session time-out in milliseconds. LAN thus has 8 s and 3 retries; WAN
  // differs in its 6 retries and 15 s wait.
  NetworkParamList.Add(foundation::TranslateConst(2153, "LAN"), foundation::TranslateConst(2155, "Local Area Network"),
                       TNetworkParamType::nptLAN, 8, 3, true, 10, 60000);
  NetworkParamList.Add(foundation::TranslateConst(2154, "WAN"), foundation::TranslateConst(2156, "Wide Area Network"),
                       TNetworkParamType::nptWAN, 8, 6, true, 15, 60000);
  NetworkParamList.Add(foundation::TranslateConst(1440, "Custom"), "", TNetworkParamType::nptCustom, 8, 3, true, 10, 60000);
}

// FMadeAt keeps the time of creation for MakeConnect, while CurrentDateTime can be changed later,
// for example by Assign.
TPanelInfo::TPanelInfo() : CurrentDateTime(netmsg::MessageStartTime()), FMadeAt(CurrentDateTime) {}

TPanelInfo::~TPanelInfo() {
  // Both parts may never have been made; deleting null does nothing. The acquire load makes the
  // contents written by the thread that published them visible here.
  delete FConnect.load(std::memory_order_acquire);
  delete FLastEventID.load(std::memory_order_acquire);
}

// Hands a bare pointer to the caller, who owns it. The unique_ptr holds the list until it is
// filled, so an exception from Add does not leak it.
foundation::TIntegerList* TPanelInfo::NewLastEventIDs() {
  auto list = std::make_unique<foundation::TIntegerList>();
  for (int i = 0; i < 8; ++i) list->Add(0);
  return list.release();
}

// Builds the parameters without a lock: each thread that finds none makes its own set, one is
// published, and the losers delete theirs. Every caller gets the same object, which the destructor
// deletes.
TPanelConnectParams& TPanelInfo::MakeConnect() const {
  // Made late, dated as if made with the description: a message's StartTime is when its
  // account was made, however long after that it is first read.
  auto* fresh = [this] {
    // The scope has to be open while the constructor runs, since that is when the messages take
    // their start time. The lambda closes it right afterwards.
    netmsg::TNXMessageTimeScope scope(FMadeAt);
    return new TPanelConnectParams();
  }();
  TPanelConnectParams* expected = nullptr;
  // On failure the exchange stores the winner's pointer in expected, which is then returned. The
  // acquire side of the ordering ensures the winner's object is seen fully built.
  if (FConnect.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;  // another thread made them first
  return *expected;
}

// Null when there is no Owner or the Owner is not an account.
TAccount* TPanelInfo::OwnerAccount() const { return dynamic_cast<TAccount*>(Owner); }

uint8_t TPanelInfo::CharSetOfLanguage(int32_t LanguageID) {
  if (LanguageID < 0) return 0;
  // Only the low byte is looked up: 1032 is 0x408, so 8 is used and the result is 162. Negative
  // and unlisted ids give 0.
  switch (LanguageID & 0xFF) {
    case 5: case 9: case 10: case 12: case 17: case 18: case 22: case 30: return 238;  // Eastern European
    case 8: return 162;                                                                // Turkish
    case 13: return 161;                                                               // Greek
    case 14: return 177;                                                               // Hebrew
    case 15: case 16: case 20: case 29: return 204;                                    // Cyrillic
    case 19: return 134;                                                               // Simplified Chinese
    case 23: case 25: case 28: return 186;                                             // Baltic
    case 32: case 33: case 34: return 178;                                             // Arabic
    default: return 0;
  }
}

// Also overwrites LCDCharSet, so a character set that differs from the table must be set after
// this call.
void TPanelInfo::SetLanguageID(int32_t Value) {
  FLanguageID = Value;
  LCDCharSet = CharSetOfLanguage(Value);
}

void TPanelInfo::SetProfileData(foundation::TStream* Value) { CopyWholeStream(Value, FProfileData); }

void TPanelInfo::SetInitializationData(foundation::TStream* Value) { CopyWholeStream(Value, FInitializationData); }

std::string TPanelInfo::GetModuleNameFromProducID(uint16_t ProductID, uint32_t ModelID) const {
  char id[5];
  // Ids are compared as four upper-case hex digits: 0x1A becomes "001A". A 16-bit value never
  // needs more than four, so five bytes hold the text and its end.
  std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(ProductID));
  for (int g = 0; g < ModuleSupportedList.Count(); ++g) {
    const panel::TGroupItemsInfo* group = ModuleSupportedList.GetItem(g);
    if (group == nullptr) continue;
    const panel::TItemInfoList& items = group->ItemInfoList();
    for (int i = 0; i < items.Count(); ++i) {
      const panel::TItemInfo* item = items.GetItem(i);
      // Both the product and the model must match; the first hit in group order gives the name,
      // and no hit gives an empty string.
      if (item != nullptr && item->Id == id && item->ModelID == ModelID) return item->Name;
    }
  }
  return {};
}

void TPanelInfo::Assign(const panel::TObjectInfo& Source) {
  if (&Source == this) return;
  // The base part is copied from any TObjectInfo; the rest follows only when the source is itself
  // a TPanelInfo.
  TObjectInfo::Assign(Source);
  const auto* source = dynamic_cast<const TPanelInfo*>(&Source);
  if (source == nullptr) return;
  // A copy belongs to no account until its caller says so; TAccount::Assign sets the Owner right
  // after this call.
  Owner = nullptr;
  SelectedConnectionType = source->SelectedConnectionType;
  ConnectionOptions = source->ConnectionOptions;
  ChangedBlockCounterJobID = source->ChangedBlockCounterJobID;
  ModuleStatusListJobID = source->ModuleStatusListJobID;
  MonitoringStartJobID = source->MonitoringStartJobID;
  MonitoringStopJobID = source->MonitoringStopJobID;
  ConnectJobID = source->ConnectJobID;
  DisconnectJobID = source->DisconnectJobID;
  FHeartBeatMsgGuid = source->FHeartBeatMsgGuid;
  MonitoringEnabled = source->MonitoringEnabled;
  MonitoringAutoStart = source->MonitoringAutoStart;
  ConnectionStatus = source->ConnectionStatus;
  RetryTimeout = source->RetryTimeout;
  DiagRegDumpEnabled = source->DiagRegDumpEnabled;
  CurrentDateTime = source->CurrentDateTime;
  QueryingBlockCounter = source->QueryingBlockCounter;
  QueryingSubBlockCounter = source->QueryingSubBlockCounter;
  EmptyPanelDetected = source->EmptyPanelDetected;
  BlockCounterChanged = source->BlockCounterChanged;
  ConnectionCompleted = source->ConnectionCompleted;
  LoadingModuleList = source->LoadingModuleList;
  SessionTokenStatus = source->SessionTokenStatus;
  CallFillThePanel = source->CallFillThePanel;
  SystemConnectionOption = source->SystemConnectionOption;
  // Copied directly and not through SetLanguageID, so that LCDCharSet, copied on its own below,
  // keeps the source's value even where the table would give another.
  FLanguageID = source->FLanguageID;
  SoftEventPointer = source->SoftEventPointer;
  SoftEventBufferCycleCounter = source->SoftEventBufferCycleCounter;
  LCDCharSet = source->LCDCharSet;
  ReadMinimunPanelProgramming = source->ReadMinimunPanelProgramming;
  ShowBufferedEvents = source->ShowBufferedEvents;
  HardwareVersion = source->HardwareVersion;
  HardwareRevision = source->HardwareRevision;
  HardwareBuild = source->HardwareBuild;
  UploadingBufferedEventsBank = source->UploadingBufferedEventsBank;
  NewBufferedEvents = source->NewBufferedEvents;
  ConnectedUserNo = source->ConnectedUserNo;
  ConnectedUserOptions = source->ConnectedUserOptions;
  FProgressWindowDataType = source->FProgressWindowDataType;
  PollRAMStatusOnHeartBeat = source->PollRAMStatusOnHeartBeat;
  UsePanelKeepAlive = source->UsePanelKeepAlive;
  FreePanelOnTerminate = source->FreePanelOnTerminate;
  HandleLiveEvents = source->HandleLiveEvents;
  EnableRetrieveMissingEvents = source->EnableRetrieveMissingEvents;
  WaitForCall = source->WaitForCall;
  ResetFileAndDevicetoDefault = source->ResetFileAndDevicetoDefault;
  ModuleStatusList.Assign(source->ModuleStatusList);
  GUIStateList.Assign(source->GUIStateList);
  RiloOutputNoList.Assign(source->RiloOutputNoList);
  ItemUIDList.Assign(source->ItemUIDList);
  BufferEventProgress.Assign(source->BufferEventProgress);
  LastEventIDs().Assign(source->LastEventIDs());
  TemporaryInfo = source->TemporaryInfo;
  AccessCardList = source->AccessCardList;
  ConnectSerialParams().Assign(source->ConnectSerialParams());
  MemKeyConnectSerialParams().Assign(source->MemKeyConnectSerialParams());
  ConnectModemParams().Assign(source->ConnectModemParams());
  ConnectSocketParams().Assign(source->ConnectSocketParams());
  ConnectQP903Params().Assign(source->ConnectQP903Params());
  ConnectDNSParams().Assign(source->ConnectDNSParams());
  // The rest of the stored connection parameters: a copy that is saved keeps them.
  ConnectGPRSParams().Assign(source->ConnectGPRSParams());
  ConnectMDXParams().Assign(source->ConnectMDXParams());
  CompatibilityInfo().Assign(source->CompatibilityInfo());
  NetworkParamList().Assign(source->NetworkParamList());
  // The copied modules get this list's Owner, not the source's.
  ModuleInfoList.CopyFrom(&source->ModuleInfoList);
  // Replaced, not appended: a copy holds the source's bytes once.
  CopyStreamContent(source->FProfileData, FProfileData);
  CopyStreamContent(source->FInitializationData, FInitializationData);
}

// Order of the parts: the mark, the compatibility ids, the list of connect messages, the network
// sets, the language in 4 bytes, the character set in 1, the length of the card text in 8, and the
// text. The loader finds each part by its place alone, so the order must not change.
void TPanelInfo::SaveConnectParamsToStream(foundation::TStream& Stream) const {
  if (Stream.Write(&kConnectParamsMark, sizeof kConnectParamsMark) != static_cast<int64_t>(sizeof kConnectParamsMark))
    return;
  CompatibilityInfo().SavetoStreamEx(Stream);

  TConnectionParamList list;
  list.SelectedConnectionType = SelectedConnectionType;
  list.ConnectionOptions = TConnectionOptionSet::FromBits(ConnectionOptions);
  // The position of the two serial messages carries meaning: the loader gives the first to
  // ConnectSerialParams and the second to MemKeyConnectSerialParams. Swapping them here would swap
  // them on loading.
  for (const netmsg::TNXCustomMessage* message :
       {static_cast<const netmsg::TNXCustomMessage*>(&ConnectSerialParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectModemParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectSocketParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectQP903Params()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectDNSParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectGPRSParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&ConnectMDXParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&MemKeyConnectSerialParams())}) {
    // The list owns its items, so it gets clones; the description's own messages must not be
    // destroyed with it. A message that yields no clone is left out.
    if (std::unique_ptr<netmsg::TNXCustomMessage> copy = message->Clone()) list.Add(std::move(copy));
  }
  list.SaveToStream(Stream);

  try {
    NetworkParamList().SaveToStream(Stream);
  } catch (const std::exception&) {
    // A part that cannot be written is left out; the next ones still follow.
  }
  try {
    // Shifting an unsigned value byte by byte gives little-endian order on any processor and also
    // carries negative ids: -1 is written as four bytes of FF.
    const auto language = static_cast<uint32_t>(FLanguageID);
    const uint8_t bytes[4] = {static_cast<uint8_t>(language), static_cast<uint8_t>(language >> 8),
                              static_cast<uint8_t>(language >> 16), static_cast<uint8_t>(language >> 24)};
    Stream.WriteBuffer(bytes, 4);
  } catch (const std::exception&) {
  }
  try {
    Stream.WriteBuffer(&LCDCharSet, 1);
  } catch (const std::exception&) {
  }
  const std::string cards = AccessCardText(AccessCardList);
  // Counts the bytes of the converted text, line ends included, not the cards: a single card "123"
  // gives 5. The length is written even when it is 0.
  const auto length = static_cast<uint64_t>(cards.size());
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(length >> (8 * i));
  Stream.WriteBuffer(bytes, 8);
  if (!cards.empty()) Stream.WriteBuffer(cards.data(), static_cast<int64_t>(cards.size()));
}

void TPanelInfo::LoadConnectParamsFromStream(foundation::TStream& Stream) {
  platform::Guid mark;
  // A stream with fewer bytes left than the mark needs changes nothing.
  if (Stream.Read(&mark, sizeof mark) != static_cast<int64_t>(sizeof mark)) return;
  int64_t start = 0;
  // Without the mark, the bytes just read already belong to the list, so start stays 0 and the
  // list is read again from the beginning. With it, the ids come first and the list starts where
  // they end.
  if (mark == kConnectParamsMark) {
    CompatibilityInfo().LoadFromStreamEx(Stream);
    start = Stream.Position();
  }

  {
    // This part stands outside the try block below, so an exception from reading the list reaches
    // the caller. The type and options are taken from the list even when it holds no items.
    TConnectionParamList list;
    list.LoadFromStream(Stream, start);
    SelectedConnectionType = list.SelectedConnectionType;
    ConnectionOptions = list.ConnectionOptions.Bits;
    bool serialSeen = false;
    for (int i = 0; i < list.Count(); ++i) {
      netmsg::TNXCustomMessage* item = list.Items(i);
      // The first test that matches decides, so the order matters for a message that would pass
      // more than one: modem is asked before serial, and GPRS before the plain socket.
      if (item->Is<netmsg::TNXChannel_ModemConnectMessage>()) {
        ConnectModemParams().Assign(*item);
      } else if (item->Is<netmsg::TNXChannel_ConnectSerialMessage>()) {
        (serialSeen ? MemKeyConnectSerialParams() : ConnectSerialParams()).Assign(*item);
        // From here on a serial message goes to MemKeyConnectSerialParams, matching the order used
        // when saving. If the list holds just one, the MemKey parameters stay as they are.
        serialSeen = true;
      } else if (item->Is<netmsg::TNXChannel_ConnectGPRSSocketMessage>()) {
        ConnectGPRSParams().Assign(*item);
      } else if (item->Is<netmsg::TNXChannel_ConnectSocketMessage>()) {
        ConnectSocketParams().Assign(*item);
      } else if (item->Is<netmsg::TNXMDX_ConnectMessage>()) {
        ConnectMDXParams().Assign(*item);
      } else if (item->Is<netmsg::TNXQP903_ConnectMessage>()) {
        ConnectQP903Params().Assign(*item);
      } else if (item->Is<netmsg::TNXQueryDNSMessage>()) {
        ConnectDNSParams().Assign(*item);
      }
    }
  }

  // Each part from here on is optional: where the stream ends, the remaining values keep what they
  // held.
  const auto more = [&Stream] { return Stream.Position() < Stream.Size(); };
  try {
    if (more()) {
      try {
        NetworkParamList().LoadFromStream(Stream);
      } catch (const std::exception&) {
        // A broken set of network parameters keeps what was read; the rest still loads.
      }
    }
    if (more()) {
      uint8_t bytes[4] = {};
      // A partial read leaves the language unchanged. The field is set directly because the
      // character set is not derived here but read as the next byte.
      if (Stream.Read(bytes, 4) == 4)
        FLanguageID = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                           (static_cast<uint32_t>(bytes[2]) << 16) |
                                           (static_cast<uint32_t>(bytes[3]) << 24));
    }
    if (more()) Stream.Read(&LCDCharSet, 1);
    if (more()) {
      uint8_t bytes[8] = {};
      if (Stream.Read(bytes, 8) == 8) {
        uint64_t raw = 0;
        for (int i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        const auto length = static_cast<int64_t>(raw);
        // Checked before the text is allocated, so a damaged length cannot ask for more than the
        // stream still holds. A raw value of 2^63 or more turns negative in the cast and is
        // refused as well.
        if (length > 0 && Stream.Size() - Stream.Position() >= length) {
          std::string text(static_cast<size_t>(length), '\0');
          Stream.ReadBuffer(text.data(), length);
          AccessCardList = AccessCardLines(text);
        }
      }
    }
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------------------------------
// Locks and TAccount

void SetWorkstationLockText(const std::string& LockText, const std::string& LockUserText) {
  // Both texts change under one lock, so a reader never meets a half-written string.
  std::lock_guard<std::mutex> guard(LockTextMutex());
  LockTextValue() = LockText;
  LockUserTextValue() = LockUserText;
}

std::string WorkstationLockText() {
  std::lock_guard<std::mutex> guard(LockTextMutex());
  // Returned by value: the copy is made while the lock is held, and a reference would outlive it.
  return LockTextValue();
}

std::string WorkstationLockUserText() {
  std::lock_guard<std::mutex> guard(LockTextMutex());
  return LockUserTextValue();
}

// Takes the GUID text out of the form "name[{...}]": "PC1[{G}]" gives "{G}". Text without "[{"
// gives the all-zero GUID, which LockHolders reads as no holder.
std::string ExtractGuidFromLockInfo(const std::string& LockInfo) {
  std::string result = LockInfo;
  const size_t open = result.find('[');
  if (open != std::string::npos && result.size() - open - 1 >= 2 && result[open + 1] == '{') {
    result.erase(0, open + 1);
    const size_t close = result.find(']');
    // Only the first closing bracket is removed; anything after it stays in the result.
    if (close != std::string::npos) result.erase(close, 1);
  }
  // Once "[{" has been found, at least the opening bracket is gone, so equality here means that
  // nothing was extracted.
  if (result == LockInfo) return platform::GuidToString(platform::Guid());
  return result;
}

namespace {
// The holder named by the account's lock text and this workstation's, as GUID texts; an
// account that names none counts as held here.
std::pair<std::string, std::string> LockHolders(const std::string& Lockinfo) {
  std::string own = ExtractGuidFromLockInfo(WorkstationLockText());
  std::string holder = ExtractGuidFromLockInfo(Lockinfo);
  // Treating a missing holder as this workstation makes LockStatus return 0 for an account whose
  // lock text names nobody.
  if (holder == platform::GuidToString(platform::Guid())) holder = own;
  return {std::move(own), std::move(holder)};
}

// Blocks of one size carved from 2 MiB slabs that the kernel may back with huge pages. Every
// account holds a panel description of about 4 KiB; from the heap, each new one lands on
// fresh 4 KiB pages, and faulting those in was most of the cost of a new account in a large
// site tree. Blocks may be freed on any thread (a queued delivery may hold the last
// reference).
class TSlabPool {
 public:
  // Rounding up keeps each block aligned: with an alignment of 16, 100 bytes become 112. It also
  // leaves room for the pointer Free stores in a block. Blocks of 4096 bytes give (2097152 - 64) /
  // 4096 = 511 per slab.
  explicit TSlabPool(size_t BlockBytes)
      : FBlockBytes((BlockBytes + kAlign - 1) / kAlign * kAlign), FPerSlab((kSlabBytes - kHeaderBytes) / FBlockBytes) {}

  void* Allocate() {
    std::lock_guard<std::mutex> guard(FLock);
    // Slabs in this list have at least one free block, so the head can be used without a search.
    // Emptied slabs are used again before new memory is mapped.
    TSlab* slab = FRoom;
    if (slab == nullptr) {
      if (FEmpty.empty()) {
        slab = NewSlab();
      } else {
        slab = new (FEmpty.back()) TSlab();  // a freed page reads as zeros: the header is made anew
        FEmpty.pop_back();
      }
      Link(slab);
    }
    // Returned blocks go first; each holds the address of the next in its first bytes. When there
    // are none, the next untouched block is cut off, so unused pages are not touched early.
    void* block = slab->FreeList;
    if (block != nullptr)
      slab->FreeList = *static_cast<void**>(block);
    else
      block = reinterpret_cast<std::byte*>(slab) + kHeaderBytes + slab->Bumped++ * FBlockBytes;
    // A slab that has just become full leaves the list, which keeps the rule that the head has
    // room.
    if (++slab->Used == FPerSlab) Unlink(slab);
    return block;
  }

  void Free(void* Block) {
    std::lock_guard<std::mutex> guard(FLock);
    // Slabs are aligned to 2 MiB, so clearing the low 21 bits of a block's address gives its
    // slab's header: 0x7F0000345678 leads to 0x7F0000200000. Passing a block that did not come
    // from this pool would corrupt memory.
    auto* slab = reinterpret_cast<TSlab*>(reinterpret_cast<uintptr_t>(Block) & ~(kSlabBytes - 1));
    *static_cast<void**>(Block) = slab->FreeList;
    slab->FreeList = Block;
    // The comparison uses the count before the decrement: a slab that was full is not in the list
    // and must go back now that it has a free block.
    if (slab->Used-- == FPerSlab) Link(slab);
    if (slab->Used != 0) return;
    // Kept for the next blocks, its pages given to the system only if it runs short of memory:
    // a tree built again soon after (a reload) finds them without faulting them in again.
    Unlink(slab);
    // From here the kernel may drop the pages, header included. The slab is therefore unlinked
    // beforehand, and its address is kept in FEmpty, outside the slab.
    madvise(slab, kSlabBytes, MADV_FREE);
    FEmpty.push_back(slab);
  }

 private:
  // Must be a power of two, because Free and NewSlab find slab borders by masking.
  static constexpr size_t kSlabBytes = size_t{2} << 20;
  static constexpr size_t kAlign = alignof(std::max_align_t);
  // The first block starts here, so this has to be a multiple of kAlign as well as large enough
  // for TSlab.
  static constexpr size_t kHeaderBytes = 64;
  struct TSlab {
    TSlab* Prev = nullptr;  // in the list of slabs with a free block
    TSlab* Next = nullptr;
    void* FreeList = nullptr;
    size_t Used = 0;
    size_t Bumped = 0;  // blocks handed out from the untouched end
  };
  static_assert(sizeof(TSlab) <= kHeaderBytes);

  // A slab aligned to its size, so that a block finds its slab by its address.
  static TSlab* NewSlab() {
    // mmap promises page alignment only, so twice the size is mapped and the excess cut off. A
    // mapping at 0x7F0000100000 is used from 0x7F0000200000, with 1 MiB released on either side.
    void* mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    if (const uintptr_t end = start + 2 * kSlabBytes; end > aligned + kSlabBytes)
      munmap(reinterpret_cast<void*>(aligned + kSlabBytes), end - aligned - kSlabBytes);
    madvise(reinterpret_cast<void*>(aligned), kSlabBytes, MADV_HUGEPAGE);  // a hint: 4 KiB pages also do
    return new (reinterpret_cast<void*>(aligned)) TSlab();
  }
  // Adds at the head, so the slab linked last serves the next request. Link and Unlink expect the
  // caller to hold FLock.
  void Link(TSlab* Slab) {
    Slab->Prev = nullptr;
    Slab->Next = FRoom;
    if (FRoom != nullptr) FRoom->Prev = Slab;
    FRoom = Slab;
  }
  // Works at any place in the list; the head moves on when the slab was first.
  void Unlink(TSlab* Slab) {
    if (Slab->Prev != nullptr) Slab->Prev->Next = Slab->Next;
    if (Slab->Next != nullptr) Slab->Next->Prev = Slab->Prev;
    if (FRoom == Slab) FRoom = Slab->Next;
    Slab->Prev = Slab->Next = nullptr;
  }

  // Has to stay declared before FPerSlab, whose initial value is computed from it.
  const size_t FBlockBytes;
  const size_t FPerSlab;
  std::mutex FLock;
  TSlab* FRoom = nullptr;
  std::vector<void*> FEmpty;  // slabs without a block in use
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro; Clang is asked through __has_feature below.
#define HRVS_SLAB_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HRVS_SLAB_POOL 0
#endif
#endif
#ifndef HRVS_SLAB_POOL
#define HRVS_SLAB_POOL 1
#endif

// The allocator of the accounts' shared panel descriptions (with their reference counts).
// Under the address sanitizer the heap is used, so that it still sees every block.
template <class T>
struct TPanelInfoAllocator {
  using value_type = T;
  TPanelInfoAllocator() = default;
  template <class U>
  TPanelInfoAllocator(const TPanelInfoAllocator<U>&) {}  // NOLINT: rebinding
  // One pool for each T. std::allocate_shared rebinds the allocator to its own type, which holds
  // the object and its counts together, so the block size fits that type.
  static TSlabPool& Pool() {
    static TSlabPool* pool = new TSlabPool(sizeof(T));  // never freed: blocks may outlive statics
    return *pool;
  }
  T* allocate(size_t Count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    // The pool's blocks hold exactly one T, so arrays go to the heap. deallocate must make the
    // same choice, or a block would go back to the wrong place.
    if (HRVS_SLAB_POOL && Count == 1) return static_cast<T*>(Pool().Allocate());
    return static_cast<T*>(::operator new(Count * sizeof(T)));
  }
  void deallocate(T* Block, size_t Count) {
    if (HRVS_SLAB_POOL && Count == 1)
      Pool().Free(Block);
    else
      ::operator delete(Block);
  }
  template <class U>
  bool operator==(const TPanelInfoAllocator<U>&) const {
    // The allocator has no state and its pool is static, so any copy can free what another
    // allocated.
    return true;
  }
};

// An account's panel description; its messages take the account's time of creation.
std::shared_ptr<TPanelInfo> NewAccountPanelInfo(platform::DateTime Time) {
  netmsg::TNXMessageTimeScope scope(Time);
  return std::allocate_shared<TPanelInfo>(TPanelInfoAllocator<TPanelInfo>());
}

}  // namespace

// The clock is read once and the other times are copied from it, so a new account's times agree
// with those of its connect messages. TimeStamp must be initialized before the members that use
// it.
TAccount::TAccount()
    : TimeStamp(platform::Now()),
      LockPollingTime(TimeStamp),
      DBServerTime(TimeStamp),
      FPanelInfo(NewAccountPanelInfo(TimeStamp)) {
  FPanelInfo->Owner = this;
}

TAccount::~TAccount() {
  delete FSchedulingTask.load(std::memory_order_acquire);
  delete FBatchOperation.load(std::memory_order_acquire);
  // A delivery still queued keeps the description: nothing in it names this account any more.
  if (!FPanelInfo) return;
  // The description is shared and may outlive the account. A link is cleared only if it still
  // names this account, so one set to another owner since is left alone.
  if (FPanelInfo->Owner == this) FPanelInfo->Owner = nullptr;
  TModuleInfoList& modules = FPanelInfo->ModuleInfoList;
  if (modules.Owner == this) modules.Owner = nullptr;
  for (int i = 0; i < modules.Count(); ++i)
    if (modules.GetItems(i)->Owner == this) modules.GetItems(i)->Owner = nullptr;
}

int32_t TAccount::LockStatus() const {
  const auto [own, holder] = LockHolders(Lockinfo);
  // The stored status shows only when another workstation holds the lock; a lock held here reads
  // as 0.
  return own != holder ? FLockStatus : 0;
}

bool TAccount::LocalAccountLock() const {
  const auto [own, holder] = LockHolders(Lockinfo);
  // The counterpart of LockStatus: it tells of a lock of status 1 held by this workstation, which
  // LockStatus reports as 0.
  return FLockStatus == 1 && own == holder;
}

void TAccount::Assign(const TAccount& Source) {
  if (&Source == this) return;
  ItemNo = Source.ItemNo;
  Name = Source.Name;
  GroupGUID = Source.GroupGUID;
  Note = Source.Note;
  Deleted = Source.Deleted;
  Status = Source.Status;
  TimeStamp = Source.TimeStamp;
  Password1 = Source.Password1;
  Password2 = Source.Password2;
  OperatorID = Source.OperatorID;
  AccountID = Source.AccountID;
  AccountGuid = Source.AccountGuid;
  // Takes the status as LockStatus reports it, not the stored field: a lock held by this
  // workstation arrives in the copy as 0.
  FLockStatus = Source.LockStatus();
  LockPollingTime = Source.LockPollingTime;
  Lockinfo = Source.Lockinfo;
  LockUserInfo = Source.LockUserInfo;
  DBServerTime = Source.DBServerTime;
  AccountNumber = Source.AccountNumber;
  SchedulingTask().Assign(Source.SchedulingTask());
  BatchOperation().Assign(Source.BatchOperation());
  // Copies the contents and not the shared pointer, so the two accounts keep separate
  // descriptions. The Owner is set afterwards because the description's Assign clears it.
  FPanelInfo->Assign(*Source.FPanelInfo);
  FPanelInfo->Owner = this;
}

namespace {
TSlabPool& AccountPool() {
  static TSlabPool* pool = new TSlabPool(sizeof(TAccount));  // never freed, as the descriptions' pool
  return *pool;
}
}  // namespace

void* TAccount::operator new(size_t Bytes) {
  // A derived class of another size does not fit the pool's blocks and goes to the heap; operator
  // delete applies the same test to the size it receives.
  if (HRVS_SLAB_POOL && Bytes == sizeof(TAccount)) return AccountPool().Allocate();
  return ::operator new(Bytes);
}

void TAccount::operator delete(void* Block, size_t Bytes) {
  if (HRVS_SLAB_POOL && Bytes == sizeof(TAccount))
    AccountPool().Free(Block);
  else
    ::operator delete(Block);
}

TGroup* TGroups::GetGroup(const std::string& GuidText) const {
  const std::optional<platform::Guid> guid = platform::StringToGuid(GuidText);
  // Malformed text throws, whereas a valid GUID that no group has returns null; callers must
  // handle both.
  if (!guid) throw foundation::EConvertError("'" + GuidText + "' is not a valid GUID value");
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GUID == *guid) return Items(i);
  return nullptr;
}

}  // namespace comm
