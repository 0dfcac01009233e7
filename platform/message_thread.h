// Starting a thread that takes posted messages.
#pragma once

#include "platform/thread_messages.h"

#include <functional>
#include <string>
#include <thread>

namespace platform {

// Starts Thread running Body, and answers once the thread has its message queue and has
// stored its id in Id: a message posted to that id right after the start is not lost.
// False, with the reason in Error, when no thread could be made.
bool StartMessageThread(std::thread& Thread, ThreadId& Id, std::function<void()> Body, std::string& Error);

}  // namespace platform
