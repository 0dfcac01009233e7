// What the tree's cell editors use of the home-automation switch manager: the switch image
// they borrow as an editor, which button press starts an edit on it, the column it is
// placed from and the redraw of one switch. The monitoring window implements it.
#pragma once

#include <Qt>

class QWidget;

namespace controls {

class TvtHASwitchManager {
 public:
  virtual ~TvtHASwitchManager() = default;
  // The switch image (a windowed control of the form); nullptr when the manager has none.
  virtual QWidget* SwitchObject() const = 0;
  // The button press sent to the image when an edit starts on it (left or right).
  virtual Qt::MouseButton MouseButton() const = 0;
  // 0 or more: the image is placed starting at this column's cell instead of the edited one.
  virtual int FixedColumn() const = 0;
  // Redraws switch SwitchNumber on the image; does nothing while an earlier update runs.
  virtual void UpdateSwitchObject(int SwitchNumber) = 0;
};

}  // namespace controls
