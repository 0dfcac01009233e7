// The display record of one panel event or panel trouble and the kind words live with the
// communication events, which the panel protocols fill; the receiver uses them under its own
// names.
#pragma once

#include "comm/events/panel_event_record.h"

namespace receiver {

using comm::EventKindToText;
using comm::InitPanelEventRecord;
using comm::TEventRec;

}  // namespace receiver
