// A panel model for the panel events' texts: a bare panel with the default keypad map and
// code page 1252.
#pragma once

#include "panel/panel_base.h"

namespace fake_panel_model {

class TFakePanelModel : public panel::THalvion_Panel {};

}  // namespace fake_panel_model
