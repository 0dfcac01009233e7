// A monitoring window for the central station's panel requests without windows: it registers
// itself as the data module's single monitoring window (made on the first AutoCreate), records
// every call, answers with scripted codes, keeps the panel's data at hand or queues tasks,
// and completes the tasks later through the data module's deferred senders, as the real
// window does when the panel answers.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/records/text_routines.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/datamodule/data_module.h"

namespace fake_monitoring_window {

using namespace receiver;

// Positive as a signed 32-bit value, so CompleteTasks, which takes any outcome of 0 or more as
// success, counts the panel as connected.
constexpr int32_t kTaskDone = 0x02002A00;

// One recorded call. Only the fields that the operation has are filled; the others keep their
// defaults, so Areas is 0 for a door command.
struct TCall {
  std::string Name;
  int32_t OperatorID = 0;
  uint32_t Areas = 0;
  std::vector<int32_t> Items;
  bool Override = false;
  platform::DateTime When = 0;
};

// A request accepted but not yet answered. The operator and account are kept because the deferred
// reply has to name them; RecordType and SubCommand are 0 where the kind does not use them.
struct TTask {
  enum TKind { tkConnect, tkRead, tkUser } Kind;
  int32_t OperatorID;
  uint32_t AccountNo;
  uint32_t RecordType;  // tkRead
  uint8_t SubCommand;   // tkUser
};

// What the fake's panel answers: one section of "PanelInfo" per query; one user for the users.
inline void FillPanelInfo(const std::string& Query, TCMSxml& Doc) {
  if (Query == "GetPanelDefinition") {
    Doc.WriteString(cms_section::kPanelDefinition, "Identification", "HX-64");
    Doc.WriteString(cms_section::kPanelDefinition, "SerialNo", "00A1B2C3");
    Doc.WriteString(cms_section::kPanelDefinition, "Version", "V2.0A");
  } else if (Query == "GetAreaStatus") {
    Doc.WriteString(cms_section::kAreaStatus, "Area1", "Armed");
  } else {
    // Cutting off the first three characters turns the query name into its section:
    // "GetZoneStatus" fills "ZoneStatus". The name must therefore start with "Get".
    Doc.WriteString(Query.substr(3), "Item1", "Ready");
  }
}

// Writes the same user for add, get, modify and delete, so a test tells these apart by the
// recorded call or the sub-command and not by the answer.
inline void FillPanelUser(TCMSxml& Answer) {
  TCMSElement user = Answer.AddElement(cms_element::kUser);
  TCMSxml::WriteString(user, "No", "1");
  TCMSxml::WriteString(user, "Label", "Owner");
  TCMSxml::WriteString(user, "Code", "4711");
  TCMSxml::WriteInteger(user, "ResultCode", 0);
}

class TFakeMonitoringWindow : public IMonitoringWindow {
 public:
  // The factory keeps a pointer to this object, and the destructor uses FDM again, so the data
  // module must outlive the fake.
  explicit TFakeMonitoringWindow(TDMHalvionReceiver& DM) : FDM(DM) {
    FDM.MonitoringWindows.SetMonitoringFactory([this](bool AutoCreate) -> IMonitoringWindow* {
      // The window is registered once, on the first request with AutoCreate. Before that a request
      // without AutoCreate gets null; afterwards both kinds get this object.
      if (AutoCreate && !Open) {
        Open = true;
        FDM.MonitoringWindows.Register(this);
      }
      return Open ? this : nullptr;
    });
  }
  ~TFakeMonitoringWindow() override {
    // The factory goes first, so that nothing can ask it for a window that is being destroyed.
    FDM.MonitoringWindows.SetMonitoringFactory(nullptr);
    FDM.MonitoringWindows.Unregister(this);
  }

  // Set by the factory together with the registration; setting it by hand makes the factory return
  // the window without registering it.
  bool Open = false;
  bool Connected = false;
  THVXReceiverAccount* FAccount = nullptr;
  // A negative code refuses the operation: nothing is queued and the connection state stays as it
  // was. The call is recorded all the same.
  std::map<std::string, int32_t> Results;  // by operation name; 0 when absent
  // A name listed here is answered within the call; one that is missing leads to a task that waits
  // for CompleteTasks.
  std::set<std::string> AtHand;            // queries and user operations answered at once
  // A negative value lets the connect request be accepted and fail later, when its task is
  // completed.
  int32_t ConnectOutcome = kTaskDone;      // what the connect task ends with
  std::vector<TCall> Calls;
  std::vector<TTask> Tasks;

  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const TCall& c : Calls) names.push_back(c.Name);
    return names;
  }

  // Completes the queued tasks in order, as the panel's answers arrive.
  void CompleteTasks() {
    std::vector<TTask> tasks;
    // The queue is emptied before any reply is sent. A reply that leads to new requests adds them
    // to the fresh Tasks, so this loop stays valid and the new ones wait for the next call.
    tasks.swap(Tasks);
    const TCMSPanelReplySenders& replies = FDM.MonitoringWindows.Replies;
    for (const TTask& t : tasks) {
      switch (t.Kind) {
        case TTask::tkConnect: {
          TCMSxml doc(cms_root::kPanelInfo);
          // The state is updated before the reply goes out, so code that runs in the reply already
          // sees the new connection state.
          Connected = ConnectOutcome >= 0;
          if (Connected) FillPanelInfo("GetPanelDefinition", doc);
          // A failed connect is reported too, with an empty document and the negative code. A
          // sender that is not set is skipped, and its task is dropped.
          if (replies.CMSPanelConnectReply) replies.CMSPanelConnectReply(t.OperatorID, t.AccountNo, &doc, ConnectOutcome);
          break;
        }
        case TTask::tkRead: {
          TCMSxml doc(cms_root::kPanelInfo);
          // The task holds only the record type; QueryOf turns it back into the query name, so a
          // late answer has the same content as one given at once.
          FillPanelInfo(QueryOf(t.RecordType), doc);
          if (replies.CMSReadPanelRecordTypeReply) replies.CMSReadPanelRecordTypeReply(t.OperatorID, t.AccountNo, t.RecordType, &doc);
          break;
        }
        case TTask::tkUser: {
          TCMSxml answer(cms_root::kPanelUser);
          FillPanelUser(answer);
          if (replies.CMSSendPanelUserCommandReply)
            replies.CMSSendPanelUserCommandReply(t.OperatorID, t.AccountNo, t.SubCommand, &answer, 0);
          break;
        }
      }
    }
  }

  THVXReceiverAccount* Account() const override { return FAccount; }
  THVXReceiverAccount* GetPanelAccount(uint32_t AccountNo) const override {
    if (FAccount == nullptr) return nullptr;
    // Compares only the first four characters of the account's text with the number's four hex
    // digits, so anything after the fourth character is ignored.
    return FAccount->AccountNoText().substr(0, 4) == IntToHex4(static_cast<int32_t>(AccountNo)) ? FAccount : nullptr;
  }
  bool GetAccountConnectedStatus() const override { return Connected; }
  void Init(THVXReceiverAccount* Account) override {
    FAccount = Account;
    // Init takes no operator, so 0 is recorded. It leaves Connected unchanged.
    Calls.push_back(Call("Init", 0));
  }
  int32_t ConnectAccount(int32_t OperatorID, uint32_t AccountNo, const std::string&) override {
    const int32_t r = Called("ConnectAccount", OperatorID);
    // Acceptance only queues the task; Connected changes when CompleteTasks runs, not here.
    if (r >= 0) Tasks.push_back({TTask::tkConnect, OperatorID, AccountNo, 0, 0});
    return r;
  }
  int32_t DisconnectAccount(int32_t OperatorID) override {
    const int32_t r = Called("DisconnectAccount", OperatorID);
    // Unlike connecting, this takes effect at once and sends no deferred reply.
    if (r >= 0) Connected = false;
    return r;
  }

  // The area commands queue nothing: the area mask is recorded and the scripted code is the whole
  // answer.
  int32_t ArmAreas(int32_t Op, uint32_t Areas) override { return Areas_("ArmAreas", Op, Areas); }
  int32_t ForceArmArea(int32_t Op, uint32_t Areas) override { return Areas_("ForceArmArea", Op, Areas); }
  int32_t InstantArmArea(int32_t Op, uint32_t Areas) override { return Areas_("InstantArmArea", Op, Areas); }
  int32_t StayArmArea(int32_t Op, uint32_t Areas) override { return Areas_("StayArmArea", Op, Areas); }
  int32_t SleepArmArea(int32_t Op, uint32_t Areas) override { return Areas_("SleepArmArea", Op, Areas); }
  int32_t DisarmArea(int32_t Op, uint32_t Areas) override { return Areas_("DisarmArea", Op, Areas); }

  // The item commands work the same way with a list of numbers. Those without an Override
  // parameter are recorded with false.
  int32_t BypassZones(int32_t Op, const std::vector<int32_t>& I) override { return Items_("BypassZones", Op, I); }
  int32_t ClearBypassZones(int32_t Op, const std::vector<int32_t>& I) override {
    return Items_("ClearBypassZones", Op, I);
  }
  int32_t TurnOnPGM(int32_t Op, const std::vector<int32_t>& I, bool Override) override {
    return Items_("TurnOnPGM", Op, I, Override);
  }
  int32_t TurnOffPGM(int32_t Op, const std::vector<int32_t>& I, bool Override) override {
    return Items_("TurnOffPGM", Op, I, Override);
  }
  int32_t LockDoor(int32_t Op, const std::vector<int32_t>& I) override { return Items_("LockDoor", Op, I); }
  int32_t UnlockDoorSteady(int32_t Op, const std::vector<int32_t>& I) override {
    return Items_("UnlockDoorSteady", Op, I);
  }
  int32_t UnlockDoorTimed(int32_t Op, const std::vector<int32_t>& I) override {
    return Items_("UnlockDoorTimed", Op, I);
  }
  int32_t DisableDoor(int32_t Op, const std::vector<int32_t>& I) override { return Items_("DisableDoor", Op, I); }
  int32_t EnableDoor(int32_t Op, const std::vector<int32_t>& I) override { return Items_("EnableDoor", Op, I); }

// The method's own name becomes the text used for the recorded call and for the lookups in Results
// and AtHand, so a test must spell it exactly like the method.
#define FAKE_QUERY(Name)                                                                           \
  int32_t Name(int32_t Op, uint32_t No, bool& ProcessData, TCMSxml& Document) override {           \
    return Query(#Name, Op, No, ProcessData, Document);                                            \
  }
  FAKE_QUERY(GetPanelDefinition)
  FAKE_QUERY(GetPanelLabel)
  FAKE_QUERY(GetPanelUserLabel)
  FAKE_QUERY(GetPanelDateTime)
  FAKE_QUERY(GetAreaStatus)
  FAKE_QUERY(GetZoneStatus)
  FAKE_QUERY(GetPanelTroubles)
  FAKE_QUERY(GetDoorStatus)
  FAKE_QUERY(GetPGMStatus)
#undef FAKE_QUERY
  int32_t SetPanelDateTime(int32_t Op, uint32_t, platform::DateTime Value) override {
    const int32_t r = Called("SetPanelDateTime", Op);
    // Called has just added the entry, so back() is this call's record; the time is kept even when
    // the scripted code refuses.
    Calls.back().When = Value;
    return r;
  }

// The number is the sub-command that a queued task carries and CompleteTasks hands to the reply,
// for example 3 for ModifyPanelUser.
#define FAKE_USER(Name, Sub)                                                                                \
  int32_t Name(int32_t Op, uint32_t No, bool& ProcessData, TCMSxml& Answer, const TCMSxml& Request) override { \
    return User(#Name, Sub, Op, No, ProcessData, Answer, Request);                                          \
  }
  FAKE_USER(AddPanelUser, 1)
  FAKE_USER(GetPanelUser, 2)
  FAKE_USER(ModifyPanelUser, 3)
  FAKE_USER(DeletePanelUser, 4)
#undef FAKE_USER

  std::string LastUserRequest;  // the text of the last panel-user request document

 private:
  static TCall Call(const std::string& Name, int32_t Op) {
    TCall call;
    call.Name = Name;
    call.OperatorID = Op;
    return call;
  }
  // Records before it looks up the code, so refused calls appear in Calls as well. An operation
  // without a scripted code succeeds with 0.
  int32_t Called(const std::string& Name, int32_t Op) {
    Calls.push_back(Call(Name, Op));
    const auto found = Results.find(Name);
    return found == Results.end() ? 0 : found->second;
  }
  int32_t Areas_(const std::string& Name, int32_t Op, uint32_t Areas) {
    const int32_t r = Called(Name, Op);
    Calls.back().Areas = Areas;
    return r;
  }
  int32_t Items_(const std::string& Name, int32_t Op, const std::vector<int32_t>& Items, bool Override = false) {
    const int32_t r = Called(Name, Op);
    Calls.back().Items = Items;
    Calls.back().Override = Override;
    return r;
  }
  static std::string QueryOf(uint32_t RecordType) {
    static const std::map<uint32_t, std::string> names = {
        {cmsPanelDefinition, "GetPanelDefinition"}, {cmsPanelLabels, "GetPanelLabel"},
        {cmsPanelStatus, "GetPanelDateTime"},      {cmsAreaStatus, "GetAreaStatus"},
        {cmsZoneStatus, "GetZoneStatus"},          {cmsPanelTroubles, "GetPanelTroubles"},
        {cmsDoorStatus, "GetDoorStatus"},          {cmsPGMStatus, "GetPGMStatus"},
        {cmsUserLabel, "GetPanelUserLabel"}};
    // Throws std::out_of_range for a type that is not in the table, so an unexpected type stops
    // the test instead of giving an empty answer.
    return names.at(RecordType);
  }
  static uint32_t RecordTypeOf(const std::string& Query) {
    // Inverts QueryOf by trying the single bits 1, 2, 4 up to 256. Each of these nine values has
    // to be a key of that table, or the search throws before it reaches its match.
    for (uint32_t type = 1; type <= 256; type <<= 1)
      if (QueryOf(type) == Query) return type;
    return 0;
  }
  // A refusal returns before ProcessData is touched. Otherwise ProcessData tells the caller
  // whether Document is already filled or the answer comes later, and the result is 0 even if a
  // positive code was scripted.
  int32_t Query(const std::string& Name, int32_t Op, uint32_t No, bool& ProcessData, TCMSxml& Document) {
    const int32_t r = Called(Name, Op);
    if (r < 0) return r;
    ProcessData = AtHand.count(Name) > 0;
    if (ProcessData)
      FillPanelInfo(Name, Document);
    else
      Tasks.push_back({TTask::tkRead, Op, No, RecordTypeOf(Name), 0});
    return 0;
  }
  int32_t User(const std::string& Name, uint8_t Sub, int32_t Op, uint32_t No, bool& ProcessData, TCMSxml& Answer,
               const TCMSxml& Request) {
    const int32_t r = Called(Name, Op);
    // Kept before the refusal check, so a test can inspect the request document of a refused
    // operation too.
    LastUserRequest = Request.GetText();
    if (r < 0) return r;
    ProcessData = AtHand.count(Name) > 0;
    if (ProcessData)
      FillPanelUser(Answer);
    else
      Tasks.push_back({TTask::tkUser, Op, No, 0, Sub});
    return 0;
  }

  TDMHalvionReceiver& FDM;
};

}  // namespace fake_monitoring_window
