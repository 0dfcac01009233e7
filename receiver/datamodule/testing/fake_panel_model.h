// A panel model for the panel events' texts: the default keypad map and code page 1252.
#pragma once

#include <cstdint>

#include "foundation/keypad_charsets.h"
#include "panel/panel_charset.h"

namespace fake_panel_model {

class TFakePanelModel : public panel::IPanelCharset {
 public:
  TFakePanelModel() { foundation::FillDefaultCharsetMap(FMap); }
  const foundation::TCharsetMap& CharsetMap() const override { return FMap; }
  uint16_t CodePage() const override { return 1252; }

 private:
  foundation::TCharsetMap FMap{};
};

}  // namespace fake_panel_model
