// What readers of a panel's keypad LCD texts need of the panel model: its LCD character
// map and the code page of its LCD texts. The panel model implements it; code above the
// panel model (saving the panel events of a connected site, the site manager's callbacks)
// holds a panel through this interface to decode single-byte LCD labels for display.
#pragma once

#include <cstdint>

#include "foundation/keypad_charsets.h"

namespace panel {

class IPanelCharset {
 public:
  virtual ~IPanelCharset() = default;
  // The panel's 256-byte LCD character map.
  virtual const foundation::TCharsetMap& CharsetMap() const = 0;
  // The Windows code page of the panel's LCD texts.
  virtual uint16_t CodePage() const = 0;
};

}  // namespace panel
