// The time a new message takes as its StartTime. Reading the clock converts to local time
// under the C library's time-zone lock; an object that holds many messages and makes them all
// at once (an account's panel description holds eight) reads it once for all of them.
#pragma once

#include "platform/clock.h"

namespace netmsg {

// The StartTime of a message made now on this thread: the time of the innermost
// TNXMessageTimeScope alive on it, else the clock.
platform::DateTime MessageStartTime();

// While alive, the messages made on this thread take Time as their StartTime. Scopes nest;
// each gives back the one around it when it ends.
class TNXMessageTimeScope {
 public:
  explicit TNXMessageTimeScope(platform::DateTime Time);
  ~TNXMessageTimeScope();
  TNXMessageTimeScope(const TNXMessageTimeScope&) = delete;
  TNXMessageTimeScope& operator=(const TNXMessageTimeScope&) = delete;

 private:
  const TNXMessageTimeScope* FOuter;
  platform::DateTime FTime;
  friend platform::DateTime MessageStartTime();
};

}  // namespace netmsg
