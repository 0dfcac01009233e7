/*
 * Holds the single definition of the lock the header declares extern.
 */
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

platform::CriticalSection ReceiverListsLock;

}  // namespace receiver
