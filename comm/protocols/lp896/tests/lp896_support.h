// What the LP896 protocol's tests share: a fake site manager that records what the protocol
// calls, a site whose panel comes from the panel factory (CreatePanel(41845)) with the
// communicator's site manager, the status decoder the link makes for the communicator (the
// simulated panel's test decoder, which here also takes the module block and the ring's
// events), and a driver that plays the site manager's part in a connection.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/link/engine_messages.h"
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/site_routines/testing/protocol_fixture.h"
#include "monitoring/model/testing/test_decoder.h"

namespace comm::lp896_test {

using namespace engine_fixture;
namespace em = engine_messages;

// The link's decoder for the communicator's sites: the module block (data type 288) is
// taken as an empty module list; each 16-byte entry of a buffered-event reply (data type
// 291) whose first four bytes are not all 0xFF becomes a buffered event numbered by them.
class THNPMonitoringLP896 : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringLP896, monitoring::THNPMonitoringTest)
 public:
  HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override;
};

class FakeSiteManager : public FakeProtocolSiteManager {
 public:
  int saves = 0, panelSaves = 0, completed = 0, writeJobs = 0, reloads = 0, uploadFinished = 0, newEventCalls = 0;
  int iprSent = 0, overwritesSignalled = 0, waitShown = 0, waitClosed = 0;
  bool loadBufferedEvent = false;
  int32_t highestEventID = -1;  // -1: no store answers
  std::vector<std::string> passwordUpdates;  // "item:id:pc"
  std::vector<platform::DateTime> dateTimes;
  std::vector<int32_t> totals;

  bool SaveAccount(TAccount*) override {
    ++saves;
    return true;
  }
  void RaiseConnectionCompleted(TPanelInfo*) override { ++completed; }
  std::string GetPanelNameFromProducID(uint32_t ProductID) override {
    return ProductID == kLP896ProductID ? "LU896" : std::string();
  }
  int32_t DBSavePanel(TAccount*, TPanelInfo*, panel::THalvion_Panel*, bool, bool) override {
    ++panelSaves;
    return 0;
  }
  void RaiseWriteJobCompleted(uint32_t) override { ++writeJobs; }
  void RaiseReloadEeproms(const platform::Guid&, foundation::TStream&, foundation::TStream&) override { ++reloads; }
  void RaiseUpdateDownloadButton(TPanelInfo*, bool) override { ++overwritesSignalled; }
  void RaiseUpdateAccountPanelIDPCPsswdAfterWrite(int32_t Item, const std::string& ID,
                                                  const std::string& PC) override {
    passwordUpdates.push_back(std::to_string(Item) + ":" + ID + ":" + PC);
  }
  bool IsLoadBufferedEvent() const override { return loadBufferedEvent; }
  bool GetHighestEventID(TAccount*, int32_t& EventID, bool) override {
    if (highestEventID < 0) return false;
    EventID = highestEventID;
    return true;
  }
  void RaiseNewEvents(TAccount*, foundation::TStream&, bool, bool& Result) override {
    ++newEventCalls;
    Result = true;
  }
  void RaiseBufferEventUploadFinished(TPanelInfo*) override { ++uploadFinished; }
  void RaiseSetTotalBufferedEvents(TPanelInfo*, int32_t Total) override { totals.push_back(Total); }
  void RaiseIPRRegistrationRequestSent(TPanelInfo*) override { ++iprSent; }
  void RaisePanelDateTimeChanged(TPanelInfo*, platform::DateTime DT) override { dateTimes.push_back(DT); }
  void ShowWaitNotice(const std::string&, const std::string&) override { ++waitShown; }
  void CloseWaitMsg() override { ++waitClosed; }
  HRESULT NXCancelMessages(TPanelInfo*, uint32_t JobID) override {
    return site ? GetCommunicationManager()->CancelMessages(site, JobID) : -1;
  }
};

// Registers the communicator's panel class, its decoder and the fake.
class LP896Test : public ProtocolTest<FakeSiteManager> {
 protected:
  void RegisterPanels() override;
};

struct LP896Site : ProtocolSite {
  explicit LP896Site(FakeSiteManager& Fake);
  TLP896CommProtocolV1& P() const { return static_cast<TLP896CommProtocolV1&>(Protocol()); }
};

// Plays the site manager's part in a connection over the site's link.
class ConnectionDriver : public ProtocolConnectionDriver {
 public:
  ConnectionDriver(LP896Site& Site, TSMConnectionSequence Sequence, std::string Password1, std::string Password2,
                   bool Installer);

  // Judges the steps until the module block is parsed and the connection completed (true),
  // or the sequence stopped (false).
  bool RunSteps();
  // Hands completed jobs to the protocol, and the buffered events and the ends of the event
  // request batches as the site manager does, until Done() holds.
  bool RunEventJobs(const std::function<bool()>& Done);
  // A completed job of that data type was handed to the protocol.
  bool Handled(uint32_t DataType) const {
    return std::find(handled_.begin(), handled_.end(), DataType) != handled_.end();
  }

 private:
  LP896Site& s_;
  size_t eventCursor_ = 0;
  std::vector<uint32_t> handled_;
};

}  // namespace comm::lp896_test
