// Saving one panel event in its panel's table (main thread): the row from the event, the
// family's detail columns and decoded text, the code pages in EventExtra; then the site
// manager hears of a live event, and the last buffered event of a read refreshes the
// panel-event window. And the save-event thread in the data module's slots.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "receiver/datamodule/save_event_thread.h"

namespace comm {
class TNXCustomEvent;
}

namespace receiver {

class TDMHalvionReceiver;

// SaveY43PanelEvent, SaveWQ1550PanelEvent and SaveOLAPanelEvent in one: the row is built
// here and queued for the database writer, and Saved is true when it is queued. No table
// for the panel (no database, a failing create): nothing is written and Saved stays false.
// After the row's commit, in the main thread, the site manager hears of a live event and
// the buffered count goes on; a row whose commit failed is logged and OnFailed runs.
// KeepAlive is held until then (the event must live that long: the caller's own, or the
// delivery that holds it).
void SavePanelEvent(TDMHalvionReceiver& DM, TPanelFamily Family, comm::TNXCustomEvent& Event, bool& Saved,
                    std::shared_ptr<void> KeepAlive = {}, std::function<void()> OnFailed = {});

// How long the stop lets the thread save what it holds.
inline constexpr uint32_t kSaveEventStopMs = 60000;

// The save-event thread in the module's slots: made at start step 20 with the three family
// routines (DM.SaveEventThread), stopped before hand-overs are refused, the main thread
// serving its hand-overs until it has saved what it held (at most kSaveEventStopMs), then
// joined.
void ConnectSaveEventThread(TDMHalvionReceiver& DM, uint32_t StopMs = kSaveEventStopMs);

}  // namespace receiver
