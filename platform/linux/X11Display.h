#pragma once
// Whether the program has an X11 display to show itself on, asked before the toolkit starts
// (which would otherwise end the process with its plugin error and an abort).
#include <cstdint>
#include <string>

namespace klom::platform {

// Empty when the display can be used; else the one line that tells the user why not:
// "KLOM needs an X11 display (DISPLAY is not set)" or the display it could not reach. Only
// the X11 platform is asked: with QT_QPA_PLATFORM naming another one the answer is empty and
// the toolkit decides. A display that can be used stays connected for the run (see
// X11Display.cpp), so that the server does not reset before the toolkit connects.
std::string X11DisplayProblem();

// Puts the X11 window directly below the top-level frame of the other window (its ancestor
// just below the root: the window manager's frame, or the window itself), so that the other
// shows above it. Nothing happens without a display or when either window is gone.
void StackWindowBelow(std::uint32_t window, std::uint32_t other);

} // namespace klom::platform
