/*
 * Fills two slots of the data module: one initialises the event logger from the settings and gives
 * it an account lookup, the other frees it; connecting alone starts nothing.
 */
#include "program/event_logger_slot.h"

#include "receiver/datamodule/data_module.h"

#ifdef HRVS_HAVE_EVENTLOG
#include <mutex>
#include <optional>

#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/eventlog/event_logger.h"
#endif

namespace program {

#ifdef HRVS_HAVE_EVENTLOG

void ConnectEventLogger(receiver::TDMHalvionReceiver& DM) {
  DM.Slots.StartEventLogger = [](receiver::TDMHalvionReceiver& Module) {
    receiver::TEventLogger& logger = receiver::GetEventLogger();
    logger.InitFromSettings(*Module.HVXReceiverSettings());
    receiver::TDMHalvionReceiver* owner = &Module;
    // The logger keeps this lookup beyond the slot's run, so it holds the module by pointer, and
    // the module must outlive it.
    logger.SetAccountLookup([owner](int32_t AccountId) -> std::optional<receiver::TEventLogAccount> {
      // Held until the answer is built, as `account` points into the shared list.
      std::lock_guard lock(receiver::ReceiverListsLock);
      const receiver::THVXReceiverAccountList* accounts = owner->HVXReceiverAccountList();
      // A null list ends in the same nullopt as an account not found.
      const receiver::THVXReceiverAccount* account = accounts ? accounts->GetAccount(AccountId) : nullptr;
      if (account == nullptr) return std::nullopt;
      return receiver::TEventLogAccount{account->LogToFile(), account->AccountNoText()};
    });
  };
  // After the threads that save events are joined, before the account list is freed.
  DM.Slots.FreeEventLogger = [] { receiver::FreeEventLogger(); };
}

#else

void ConnectEventLogger(receiver::TDMHalvionReceiver& DM) { (void)DM; }

#endif

}  // namespace program
