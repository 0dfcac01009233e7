// The choices of the load-event dialog and the buffer read each one asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace forms {

enum class TLoadEventsChoice { NewEvents, LastEvents, AllEvents };

struct TLoadEventsRequest {
  int NumOfEvents = 0;
  int NumOfAccessEvents = 0;
};

// The entries of the number list, in order.
const std::vector<std::string>& LoadEventsCounts();

// What OK asks for; nothing for "Last" without a valid entry of the number list (no call).
// "Last" with "1000" reads no access events.
std::optional<TLoadEventsRequest> LoadEventsRequest(TLoadEventsChoice Choice, int CountIndex);

}  // namespace forms
