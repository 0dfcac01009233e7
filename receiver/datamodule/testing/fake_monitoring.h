// A monitoring window that shows one account (its panel account too) and says whether it is
// connected; it records Init and ConnectAccount with the operator and account number they were
// given; every other command answers 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/datamodule/data_module.h"
#include "receiver/records/receiver_accounts.h"

namespace fake_monitoring {

using receiver::TCMSxml;
using receiver::THVXReceiverAccount;

// Stands in for the monitoring window without any panel behind it. A test sets Shown and
// Connected, hands the object to the code under test and then reads what was recorded. Nothing is
// checked or locked.
class FakeMonitoring : public receiver::IMonitoringWindow {
 public:
  // Holds "Init" and "ConnectAccount" in call order; the other commands leave no entry.
  std::vector<std::string> Calls;
  // Stays -1, and ConnectNumber 0, until ConnectAccount runs. A second call overwrites both, so
  // they tell of the latest call while Calls keeps one entry for each.
  int32_t ConnectOperator = -1;
  uint32_t ConnectNumber = 0;
  // Not owned: the account must live as long as the window may be asked for it. Null means no
  // account is shown.
  THVXReceiverAccount* Shown = nullptr;
  // Changed by the test alone; neither ConnectAccount nor DisconnectAccount touches it, so a test
  // of the connected state sets it itself.
  bool Connected = false;

  THVXReceiverAccount* Account() const override { return Shown; }
  // The number is ignored, so an account number that differs from the shown one still gets Shown.
  THVXReceiverAccount* GetPanelAccount(uint32_t) const override { return Shown; }
  bool GetAccountConnectedStatus() const override { return Connected; }
  // The comma joins two steps, recording the call and then replacing Shown, so a later Account()
  // returns A, even when A is null.
  void Init(THVXReceiverAccount* A) override { Calls.push_back("Init"), Shown = A; }
  int32_t ConnectAccount(int32_t OperatorID, uint32_t AccountNo, const std::string&) override {
    Calls.push_back("ConnectAccount");
    ConnectOperator = OperatorID;
    ConnectNumber = AccountNo;
    return 0;
  }
  int32_t DisconnectAccount(int32_t) override { return 0; }
  int32_t ArmAreas(int32_t, uint32_t) override { return 0; }
  int32_t ForceArmArea(int32_t, uint32_t) override { return 0; }
  int32_t InstantArmArea(int32_t, uint32_t) override { return 0; }
  int32_t StayArmArea(int32_t, uint32_t) override { return 0; }
  int32_t SleepArmArea(int32_t, uint32_t) override { return 0; }
  int32_t DisarmArea(int32_t, uint32_t) override { return 0; }
  int32_t BypassZones(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t ClearBypassZones(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t TurnOnPGM(int32_t, const std::vector<int32_t>&, bool) override { return 0; }
  int32_t TurnOffPGM(int32_t, const std::vector<int32_t>&, bool) override { return 0; }
  int32_t LockDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t UnlockDoorSteady(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t UnlockDoorTimed(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t DisableDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  int32_t EnableDoor(int32_t, const std::vector<int32_t>&) override { return 0; }
  // As in the other queries below, the bool and the TCMSxml passed by reference are left
  // untouched, so the caller reads back whatever it put there before the call.
  int32_t GetPanelDefinition(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelLabel(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelUserLabel(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelDateTime(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetAreaStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetZoneStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPanelTroubles(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetDoorStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t GetPGMStatus(int32_t, uint32_t, bool&, TCMSxml&) override { return 0; }
  int32_t SetPanelDateTime(int32_t, uint32_t, platform::DateTime) override { return 0; }
  // The user commands ignore their input TCMSxml as well; a request with wrong content also gets
  // 0.
  int32_t AddPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t GetPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t ModifyPanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
  int32_t DeletePanelUser(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&) override { return 0; }
};

}  // namespace fake_monitoring
