// ReceiverListsLock: the process-wide re-entrant lock of the account and event lists. The
// driver-message handlers, the backups, the re-insertion and the save-event thread take it
// around their use of the lists; it is taken after CommonSemaphore, never before.
#pragma once

#include "platform/critical_section.h"

namespace receiver {

extern platform::CriticalSection ReceiverListsLock;

}  // namespace receiver
