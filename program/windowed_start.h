// The program with windows: the start when a display is there, the rest as the main block.
#pragma once

namespace program {

// Whether this start shows windows: DISPLAY or WAYLAND_DISPLAY set, or QT_QPA_PLATFORM
// naming a platform other than "offscreen" (which is taken as "no display": the receiver
// runs as without windows).
bool WindowsWanted();

// The application object, the message-box hook, the window hooks of the main block and the
// stop signals on Qt's loop; then the main block. Its exit status.
int RunWithWindows(int argc, char** argv);

}  // namespace program
