// The placement rule of a restored window layout: a saved origin that would put the window
// (or its first 40 pixels) off the screen starts at 0 instead.
#pragma once

namespace forms {

// The left (or top) a window takes from its saved layout: the saved value, or 0 when it is
// negative, when the screen extent is less than value + 40, or less than value + extent.
int RestoredFormOrigin(int SavedOrigin, int SavedExtent, int ScreenExtent);

}  // namespace forms
