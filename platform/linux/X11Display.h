#pragma once
// Whether the program has an X11 display to show itself on, asked before the toolkit starts
// (which would otherwise end the process with its plugin error and an abort).
#include <string>

namespace klom::platform {

// Empty when the display can be used; else the one line that tells the user why not:
// "KLOM needs an X11 display (DISPLAY is not set)" or the display it could not reach. Only
// the X11 platform is asked: with QT_QPA_PLATFORM naming another one, or with WAYLAND_DISPLAY
// set and no DISPLAY, the answer is empty and the toolkit decides.
std::string X11DisplayProblem();

} // namespace klom::platform
