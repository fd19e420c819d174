#include "platform/linux/X11Display.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace klom::platform {

std::string X11DisplayProblem()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && !std::string_view(platform).starts_with("xcb"))
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland && *wayland && !platform)
            return {};
        return "KLOM needs an X11 display (DISPLAY is not set)";
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = !connection || xcb_connection_has_error(connection) != 0;
    if (connection)
        xcb_disconnect(connection);
    if (failed)
        return std::string("KLOM needs an X11 display (it could not reach the display \"") + display + "\")";
    return {};
}

} // namespace klom::platform
