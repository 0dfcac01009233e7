/*
 * Translates a choice of the dialog into the two counts of a buffer read.
 */
#include "forms/logic/load_events.h"

namespace forms {

const std::vector<std::string>& LoadEventsCounts() {
  static const std::vector<std::string> counts = {"10", "20", "50", "100", "250", "500", "1000"};
  return counts;
}

std::optional<TLoadEventsRequest> LoadEventsRequest(TLoadEventsChoice Choice, int CountIndex) {
  switch (Choice) {
    case TLoadEventsChoice::NewEvents:
      return TLoadEventsRequest{0, 0};
    case TLoadEventsChoice::AllEvents:
      return TLoadEventsRequest{65535, 65535};
    case TLoadEventsChoice::LastEvents:
      break;
  }
  // These are the numbers behind the texts of LoadEventsCounts; both lists must keep the same
  // length and order, because one index serves both.
  static constexpr int kCounts[] = {10, 20, 50, 100, 250, 500, 1000};
  if (CountIndex < 0 || CountIndex >= static_cast<int>(std::size(kCounts))) return std::nullopt;
  const int count = kCounts[CountIndex];
  // "250" gives 250 and 250, "1000" gives 1000 and 0.
  return TLoadEventsRequest{count, count == 1000 ? 0 : count};
}

}  // namespace forms
