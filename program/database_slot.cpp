#include "program/database_slot.h"

#include "receiver/datamodule/data_module.h"

#ifdef HRVS_HAVE_DATABASE
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/exports/hvnet_exports.h"
#include "foundation/application_environment.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#endif

namespace program {

#ifdef HRVS_HAVE_DATABASE

void ConnectDatabase(receiver::TDMHalvionReceiver& DM) {
  // The main thread owns the connection: the start, the stop and later saves run there.
  auto database = std::make_shared<receiver::TReceiverDatabase>();
  DM.Slots.OpenAllTables = [database](receiver::TDMHalvionReceiver&) {
    const foundation::TNewStructure& env = foundation::ApplicationEnvironment;
    database->OpenAllTables(env.FolderDocGUIDData, env.FolderDocGUIDDefData);
  };
  DM.SetReceiverDatabase(database.get());
  // The events whose report waited for the automation software are reported again once loaded.
  receiver::TDMHalvionReceiver* module = &DM;
  database->ReinsertCMSDownEvents = [module](receiver::THVXReceiverEventList&) {
    if (module->Slots.ReinsertCMSDownEvents) module->Slots.ReinsertCMSDownEvents(*module);
  };
  // The operators first: a first start makes the administrator from the installer's keys of
  // "Data.cfg" (none without them). Then the profiles, each sent to the driver as it loads.
  DM.Slots.LoadOperatorsAndProfiles = [database](receiver::TDMHalvionReceiver& Module) {
    std::string adminName, adminPassword;
    bool drawn = false;
    foundation::ReadAdminDefaults(foundation::ApplicationEnvironment.FolderDocuments, adminName, adminPassword, &drawn);
    Module.SetAdminDefaults(adminName, adminPassword, drawn);
    Module.FillOperatorList();
    if (!Module.GetAdminOperator()) Module.IsAdminDefaultPassword();
    std::lock_guard lock(receiver::ReceiverListsLock);
    database->LoadProfilesFromDB(*Module.HVXReceiverProfileList(),
                                 [&Module](const receiver::THVXReceiverProfile& Profile) {
                                   Module.SendProfileToDriver(Profile);
                                 });
  };
  DM.Slots.LoadAccountsAndEvents = [database](receiver::TDMHalvionReceiver& Module) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    // The exports of the linked driver, which the start has initialised: the accounts go
    // over in one call of each kind (the driver reads its account key once).
    std::vector<TRegisteredAccountEx> ip, sms;
    const auto keep = [](std::vector<TRegisteredAccountEx>& Records) {
      return [&Records](const TRegisteredAccountEx* Record) {
        Records.push_back(*Record);
        return 0;
      };
    };
    database->LoadAccountsFromDB(*Module.HVXReceiverAccountList(), *Module.HVXReceiverProfileList(),
                                 [&](const receiver::THVXReceiverAccount& Account) {
                                   receiver::RegisterAccountInDriver(Account, keep(ip), keep(sms));
                                 });
    if (!ip.empty()) ::InsertAccounts(ip.data(), static_cast<int32_t>(ip.size()));
    if (!sms.empty()) ::InsertSMSAccounts(sms.data(), static_cast<int32_t>(sms.size()));
    // The enciphered keys leave no copy behind.
    for (std::vector<TRegisteredAccountEx>* records : {&ip, &sms})
      for (TRegisteredAccountEx& record : *records) std::memset(record.AccountKey, 0, sizeof record.AccountKey);
    database->LoadEventsFromDB(*Module.HVXReceiverEventList(), Module.HVXReceiverSettings()->BufferEventsMaxCount);
  };
  DM.Slots.CloseAllTables = [database] { database->CloseAllTables(); };
}

#else

void ConnectDatabase(receiver::TDMHalvionReceiver& DM) { (void)DM; }

#endif

}  // namespace program
