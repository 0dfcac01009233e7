// THNPCOM: the one object through which the program calls the network library. Every
// call holds the object's lock for its whole run, including the time the library writes a
// message into the caller's stream, and returns the library's status unchanged.
//
//   THNPCOM* com = GetHNPCOM();       // nullptr once the unit is finalized
//   if (!com) return E_FAIL;
//   uint32_t id = 0;
//   if (com->Manager_Create(platform::CurrentThreadId(), id) < 0) ...
#pragma once

#include "netmsg/memory_stream.h"
#include "netmsg/persistent_stream.h"
#include "platform/critical_section.h"
#include "platform/guid.h"

#include <cstdint>
#include <string>

namespace netmsg {

class THNPCOM : public TPersistent {
 public:
  THNPCOM();
  // Waits for a call still running, then unloads.
  ~THNPCOM() override;

  // The library is linked when the program loads: both return true and do nothing else.
  bool LoadHNPLibrary(const std::string& libPath);
  bool UnloadHNPLibrary();

  HRESULT Manager_Create(uint32_t ownerThreadID, uint32_t& managerID);
  HRESULT Manager_Delete(uint32_t managerID);
  // The whole stream: one serialized message from its start.
  HRESULT Manager_Push(uint32_t managerID, const TNXMemoryStream* msg);
  // The completed (Pop) or unsolicited (Event) message of that number into `msg`, which is
  // left holding exactly the message at position 0 on success and empty on failure.
  HRESULT Manager_Pop(int32_t managerID, int32_t msgNumber, TNXMemoryStream* msg);
  HRESULT Manager_Event(int32_t managerID, int32_t msgNumber, TNXMemoryStream* msg);
  // One log line of 8-bit text.
  HRESULT Manager_Debug(uint32_t managerID, uint32_t level, const std::string& text);
  // Not passed to the library: 0 for any manager.
  HRESULT Manager_Query(uint32_t managerID, const platform::Guid& guid);
  HRESULT Manager_Cancel(uint32_t managerID, const platform::Guid& guid);

 private:
  platform::CriticalSection FLock;  // held for the whole of each call into the library
};

// The process-wide bridge, made on first use; nullptr before the unit is initialized and
// after it is finalized (callers that may run during shutdown test for it).
THNPCOM* GetHNPCOM();

namespace detail {
// The unit's start and end, run by the program's static initialization and exit; tests
// use them to see a fresh unit.
void InitializeHNPCOMUnit();
void FinalizeHNPCOMUnit();
}  // namespace detail

}  // namespace netmsg
