// The link's job rules as case tables, with the network library holding every pushed
// message and the test answering each: the input step by the job's data type, the token and
// module-programming states, and the dispatch of completed replies by class and of batches
// by the job's data type. A case is a script: jobs written, messages the link must push next
// (each answered with a result) and the owner's notices at the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/tests/link_test_support.h"
#include "monitoring/model/module_status.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0025_messages.h"

namespace comm::link_conversations_test {

using namespace netmsg;
using namespace link_test_support;
namespace em = engine_messages;
using Notices = std::vector<std::pair<uint32_t, intptr_t>>;

// The monitoring's module list, the transfer list and the module writes must all carry this same
// serial number, since the link finds a module's status by it.
constexpr const char* kSerial = "00A1B2C3D4E5F601";
constexpr int32_t kBus = 7;
// The top bit is set, so the cast gives a negative result and the link sees a refusal. kFileOpen
// below is positive and reaches the link's separate branch for an open file.
constexpr HRESULT kBusy = static_cast<HRESULT>(0x820A0001);
constexpr HRESULT kFileOpen = 0x02000D05;
constexpr HRESULT kCancelled = static_cast<HRESULT>(0x81000020);
// The link also reports -1 for a module it cannot find. The two do not clash here, because
// Converse puts the module in the list before the first step.
constexpr intptr_t kBatchNumber = -1;  // in expected notices: the number of the case's first batch

using Maker = std::function<std::unique_ptr<TNXCustomMessage>()>;

// A table holds makers instead of messages, so each message is built when its step runs and its
// number can be read then.
template <class T>
Maker One() {
  return [] { return std::unique_ptr<TNXCustomMessage>(new T()); };
}

Maker RecordWrites() {
  return [] {
    auto batch = std::make_unique<TNXBatchMessage>();
    auto write = std::make_unique<TNXPID0007_WriteMessage>();
    write->SetData({0, 0, 1, 9});
    batch->InMsgList.Add(std::move(write));
    return std::unique_ptr<TNXCustomMessage>(std::move(batch));
  };
}

Maker RecordReads() {
  return [] {
    auto batch = std::make_unique<TNXBatchMessage>();
    batch->InMsgList.Add(std::make_unique<TNXPID0007_ReadMessage>());
    return std::unique_ptr<TNXCustomMessage>(std::move(batch));
  };
}

// Same shape as RecordWrites, but the inner write names the module, as jobs of types 21, 24 and 25
// need.
Maker ModuleWrites() {
  return [] {
    auto batch = std::make_unique<TNXBatchMessage>();
    auto write = std::make_unique<TNXPID000D_WritePhysicalMessage>();
    write->SerialNo = kSerial;
    write->SetData({1, 2});
    batch->InMsgList.Add(std::move(write));
    return std::unique_ptr<TNXCustomMessage>(std::move(batch));
  };
}

// One flat record serves the four kinds of step. Fields that a kind does not use keep their
// defaults and are ignored by Converse.
struct Step {
  enum Kind { kWrite, kExpect, kEndOfJob, kNothingPushed };
  Kind kind = kWrite;
  // kWrite: the job, its data type, the message, whether it is the job's last.
  uint32_t job = 0;
  uint32_t dataType = 0;
  Maker make;
  bool last = true;
  bool notifyOnEnd = false;
  // kExpect: the class the link pushes next and the answer's result.
  std::string pushed;
  HRESULT result = 0;
};

Step Write(uint32_t job, uint32_t dataType, Maker make, bool last = true, bool notifyOnEnd = false) {
  Step s;
  s.kind = Step::kWrite;
  s.job = job;
  s.dataType = dataType;
  s.make = std::move(make);
  s.last = last;
  s.notifyOnEnd = notifyOnEnd;
  return s;
}
// The result is what the test answers with, not something it checks. Zero is a plain success.
Step Expect(std::string pushed, HRESULT result = 0) {
  Step s;
  s.kind = Step::kExpect;
  s.pushed = std::move(pushed);
  s.result = result;
  return s;
}
// Needed where marking a write as the last is not enough: job 5 of type 35 pushes nothing after
// its write and sends its batch once this step has run.
Step EndJob(uint32_t job) {
  Step s;
  s.kind = Step::kEndOfJob;
  s.job = job;
  return s;
}
// Looks once, after two barriers, and leaves the link running, so further steps may follow it.
Step NothingPushed() {
  Step s;
  s.kind = Step::kNothingPushed;
  return s;
}

struct Conversation {
  std::string name;
  std::vector<Step> steps;
  Notices notices;  // of the kinds below, in order
};

// Notices of other kinds are dropped before the comparison. A kind listed here but absent from a
// case's expectation is thereby shown not to have been posted, as for batch 6, which expects none
// at all.
const std::vector<uint32_t> kWatched = {em::kLinkTokenAcquirePushed, em::kLinkTokenAcquireAnswered,
                                        em::kLinkTokenReleased,      em::kLinkJobResult,
                                        em::kLinkModuleBeginFailed,  em::kLinkModuleFileOpen,
                                        em::kLinkModuleEndFailed,    em::kLinkPID0007ReadStored,
                                        em::kLinkPID0007WriteStored, em::kLinkPID0009ReadStored,
                                        em::kLinkRegisterStored,     em::kLinkUnregisterStored,
                                        em::kLinkPanelCommandStored, em::kLinkStatusBatchParsed,
                                        em::kLinkFirmwareStartStored, em::kLinkModulesLoaded,
                                        0xA30D};

// Plays one script against a new link, strictly in order: a write hands a job over, an expectation
// takes the next pushed message and answers it, and the notices are compared at the end. A failed
// ASSERT leaves this function only, so the caller's remaining cases still run.
void Converse(const Conversation& c) {
  SCOPED_TRACE(c.name);
  LinkHarness h(true);
  ASSERT_EQ(h.link().CreateMonitoring("THNPMonitoringTest", 173, 2, 1, 0, 0, nullptr), 0);
  {
    // The module list is shared with the link thread, so it is filled under the link's lock. The
    // braces give the lock back before the first step.
    std::lock_guard guard(h.link().CS);
    auto module = std::make_unique<monitoring::TModuleStatus>();
    module->SerialNo = kSerial;
    module->BusAddress = kBus;
    h.link().Monitoring()->Modules.Add(std::move(module));
  }
  progress::TComTransferInfoList modules;
  auto info = std::make_unique<progress::TComTransferInfo>();
  info->SerialNo = kSerial;
  info->BusAddress = kBus;
  modules.Add(std::move(info));

  uint32_t firstBatch = 0;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::kWrite: {
        std::unique_ptr<TNXCustomMessage> m = s.make();
        // Zero means no batch has been seen yet, so later batches do not replace the number. It
        // stands in for kBatchNumber once the script is over.
        if (firstBatch == 0 && IsBatchMessage(m.get())) firstBatch = m->MsgNumber;
        TNXMemoryStream stream, transfer;
        ASSERT_EQ(MessageToStream(m.get(), &stream), 0);
        // Saved anew for each write, into a stream of its own, so one write cannot leave the next
        // with a used-up stream.
        modules.SaveToStream(transfer);
        ASSERT_EQ(h.link().WriteData(stream, s.job, s.notifyOnEnd, s.dataType, s.last, &transfer, false, false), 0);
        break;
      }
      case Step::kExpect: {
        std::unique_ptr<TNXCustomMessage> pushed;
        // The link pushes from its own thread, so the message may not be there at the first look.
        // The limit turns a missing push into a failed case instead of a hang.
        for (int tries = 0; tries < 1000 && !pushed; ++tries) {
          h.Barrier();
          pushed = h.TakePushed();
        }
        ASSERT_NE(pushed, nullptr) << "nothing pushed; expected " << s.pushed;
        ASSERT_EQ(pushed->ClassName(), s.pushed);
        pushed->ResultCode = s.result;
        if (auto* batch = dynamic_cast<TNXCustomBatchMessage*>(pushed.get())) {
          // Plays the panel's side of a batch: each inner message moves from the incoming list to
          // the outgoing one as its own reply. Extract shortens the list, so taking item 0 every
          // time empties it and ends the loop.
          while (batch->InMsgList.Count() > 0) {
            std::unique_ptr<TNXCustomMessage> inner = batch->InMsgList.Extract(batch->InMsgList.GetItems(0));
            // A cancelled batch has its inner messages cancelled too. With other results, a
            // failure included, the inner ones succeed and the batch alone carries the code.
            inner->ResultCode = s.result == kCancelled ? kCancelled : 0;
            batch->OutMsgList.Add(std::move(inner));
          }
        }
        h.Complete(*pushed);
        break;
      }
      case Step::kEndOfJob:
        ASSERT_EQ(h.link().EndOfJob(s.job), 0);
        break;
      case Step::kNothingPushed:
        h.Barrier();
        h.Barrier();
        EXPECT_EQ(h.TakePushed(), nullptr);
        break;
    }
  }
  // Gives the link the chance to deal with the last answer, so that its notices are in before they
  // are collected.
  h.Barrier();
  h.Barrier();
  Notices seen;
  for (const auto& m : h.owner().Received()) {
    if (std::find(kWatched.begin(), kWatched.end(), m.message) != kWatched.end()) seen.emplace_back(m.message, m.lParam);
  }
  Notices expected = c.notices;
  // The expected list is a copy because the case is const. In a case without a batch, the
  // placeholder would become 0.
  for (auto& n : expected) {
    if (n.second == kBatchNumber) n.second = static_cast<intptr_t>(firstBatch);
  }
  EXPECT_EQ(seen, expected);
}

TEST(LinkConversations, TheInputStepByDataTypeWithTheTokenAndModuleProgramming) {
  // The file-open case shows the failing path. The begin is answered with 0x02000D05, the owner
  // hears bus address 7, the next pass fails the item with the batch's number, and the emptied job
  // leads to the release. The batch itself is never pushed. Where a module's programming does end
  // well, the script expects no release after it, and so no release notice.
  const Conversation cases[] = {
      {"1: the token first, then the write, released when the job has emptied",
       {Write(1, 1, RecordWrites()), Expect("TNXPID000A_AcquireMessage"), Expect("TNXBatchMessage"),
        Expect("TNXPID000A_ReleaseMessage")},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkJobResult, kBatchNumber},
        {em::kLinkTokenReleased, 0}}},
      {"1: a refused token leaves the job waiting",
       {Write(1, 1, RecordWrites()), Expect("TNXPID000A_AcquireMessage", kBusy), NothingPushed()},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, kBusy}}},
      {"21: the token, the module's programming begun, the write, the end",
       {Write(2, 21, ModuleWrites()), Expect("TNXPID000A_AcquireMessage"), Expect("TNXPID000D_BeginMessage"),
        Expect("TNXBatchMessage"), Expect("TNXPID000D_EndMessage"), NothingPushed()},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkJobResult, kBatchNumber}}},
      {"21: a file already open fails the item and gives the token back",
       {Write(2, 21, ModuleWrites()), Expect("TNXPID000A_AcquireMessage"),
        Expect("TNXPID000D_BeginMessage", kFileOpen), Expect("TNXPID000A_ReleaseMessage")},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkModuleFileOpen, kBus},
        {em::kLinkJobResult, kBatchNumber}, {em::kLinkTokenReleased, 0}}},
      {"21: a begin that fails posts 0xA321 and fails the item",
       {Write(2, 21, ModuleWrites()), Expect("TNXPID000A_AcquireMessage"),
        Expect("TNXPID000D_BeginMessage", foundation::E_FAIL), Expect("TNXPID000A_ReleaseMessage")},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkModuleBeginFailed, kBus},
        {em::kLinkJobResult, kBatchNumber}, {em::kLinkTokenReleased, 0}}},
      {"24: as 21",
       {Write(3, 24, ModuleWrites()), Expect("TNXPID000A_AcquireMessage"), Expect("TNXPID000D_BeginMessage"),
        Expect("TNXBatchMessage"), Expect("TNXPID000D_EndMessage"), NothingPushed()},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkJobResult, kBatchNumber}}},
      {"25: as 21, and the module synchronised",
       {Write(3, 25, ModuleWrites()), Expect("TNXPID000A_AcquireMessage"), Expect("TNXPID000D_BeginMessage"),
        Expect("TNXBatchMessage"), Expect("TNXPID000D_EndMessage"), Expect("TNXPID000D_SyncModuleMessage"),
        NothingPushed()},
       {{em::kLinkTokenAcquirePushed, 0}, {em::kLinkTokenAcquireAnswered, 0}, {em::kLinkJobResult, kBatchNumber}}},
      {"37 then 35: the macro job waits for its EndOfJob",
       {Write(4, 37, One<TNXPID0025_CreateUniqueMacroIDMessage>()), Expect("TNXPID0025_CreateUniqueMacroIDMessage"),
        Write(5, 35, RecordReads()), NothingPushed(), EndJob(5), Expect("TNXBatchMessage")},
       {{em::kLinkJobResult, kBatchNumber}}},
      {"2: the module list follows as job 1",
       {Write(9, 2, RecordReads()), Expect("TNXBatchMessage"), Expect("TNXPID000D_GetListMessage")},
       {{em::kLinkModulesLoaded, 0}}},
      {"15: a read needs no token",
       {Write(6, 15, RecordReads()), Expect("TNXBatchMessage")},
       {{em::kLinkJobResult, kBatchNumber}}},
  };
  // Each case has a link of its own, so token and module marks cannot carry over and job numbers
  // may repeat between cases.
  for (const Conversation& c : cases) Converse(c);
}

TEST(LinkConversations, RepliesAreDispatchedByClassAndBatchesByTheJobsDataType) {
  // The two type 8 batches differ in one flag, and the notice 0xA30D carries it: 1 when the job
  // asked to have its end told, 0 when it did not. A batch cancelled as a whole still gives one
  // job result.
  const Conversation cases[] = {
      {"a record read", {Write(1, 0, One<TNXPID0007_ReadMessage>()), Expect("TNXPID0007_ReadMessage")}, {}},
      {"a raw read", {Write(1, 0, One<TNXPID0009_ReadMessage>()), Expect("TNXPID0009_ReadMessage")}, {}},
      {"a register", {Write(1, 0, One<TNXPID000C_RegisterMessage>()), Expect("TNXPID000C_RegisterMessage")}, {}},
      {"an unregister", {Write(1, 0, One<TNXPID000C_UnRegisterMessage>()), Expect("TNXPID000C_UnRegisterMessage")}, {}},
      {"a panel command", {Write(1, 0, One<TNXPID0008_AreaMessage>()), Expect("TNXPID0008_AreaMessage")}, {}},
      {"a panel time", {Write(1, 0, One<TNXPID0004_SetPanelTimeMessage>()), Expect("TNXPID0004_SetPanelTimeMessage")}, {}},
      {"a firmware start",
       {Write(1, 0, One<TNXPID0004_RequestToStartFirmwareUpgradeMessage>()),
        Expect("TNXPID0004_RequestToStartFirmwareUpgradeMessage")},
       {}},
      {"batch 16", {Write(1, 16, RecordReads()), Expect("TNXBatchMessage")}, {{em::kLinkJobResult, kBatchNumber}}},
      {"batch 4", {Write(1, 4, RecordReads()), Expect("TNXBatchMessage")}, {{em::kLinkStatusBatchParsed, 0}}},
      {"batch 6", {Write(1, 6, RecordReads()), Expect("TNXBatchMessage")}, {}},
      {"batch 7", {Write(1, 7, RecordReads()), Expect("TNXBatchMessage")}, {{em::kLinkJobResult, kBatchNumber}}},
      {"batch 8 ending a job that wants its end told",
       {Write(1, 8, RecordReads(), true, true), Expect("TNXBatchMessage")},
       {{0xA30D, 1}}},
      {"batch 8 of a job that does not",
       {Write(1, 8, RecordReads(), true, false), Expect("TNXBatchMessage")},
       {{0xA30D, 0}}},
      {"a batch cancelled as a whole", {Write(1, 15, RecordReads()), Expect("TNXBatchMessage", kCancelled)},
       {{em::kLinkJobResult, kBatchNumber}}},
  };
  // The messages the single-message cases post, with the number of the message concerned.
  const std::vector<uint32_t> singles = {em::kLinkPID0007ReadStored, em::kLinkPID0009ReadStored,
                                         em::kLinkRegisterStored,    em::kLinkUnregisterStored,
                                         em::kLinkPanelCommandStored, em::kLinkPanelCommandStored,
                                         em::kLinkFirmwareStartStored};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Cases and singles are matched by position. The seven single messages have indexes 0 to 6,
    // and index 7, batch 16, is the first to go through Converse. A new single-message case
    // therefore has to go before the batches, with its notice at the same place in singles.
    if (i < singles.size()) {
      // The number is known only once made: the case's notice is checked by kind.
      Conversation c = cases[i];
      SCOPED_TRACE(c.name);
      LinkHarness h(true);
      std::unique_ptr<TNXCustomMessage> m = c.steps[0].make();
      // Read from the message before it is streamed; the notice must come back with this same
      // number.
      const uint32_t number = m->MsgNumber;
      TNXMemoryStream stream;
      ASSERT_EQ(MessageToStream(m.get(), &stream), 0);
      // Data type 0 and no transfer list: a lone message is dispatched by its class, so no module
      // information is needed.
      ASSERT_EQ(h.link().WriteData(stream, 1, false, 0, true, nullptr, false, false), 0);
      std::unique_ptr<TNXCustomMessage> pushed;
      for (int tries = 0; tries < 1000 && !pushed; ++tries) {
        h.Barrier();
        pushed = h.TakePushed();
      }
      ASSERT_NE(pushed, nullptr);
      h.Complete(*pushed);
      // Waits for one notice with the right kind and number, and other notices may come before it.
      // A negative return means that none matched.
      EXPECT_GE(h.owner().WaitForMatch(0, [&](const platform::ThreadMessage& n) {
        return n.message == singles[i] && n.lParam == static_cast<intptr_t>(number);
      }), 0);
      continue;
    }
    Converse(cases[i]);
  }
}

}  // namespace comm::link_conversations_test
