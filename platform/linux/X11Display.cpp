#include "platform/linux/X11Display.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace klom::platform {

namespace {

// The program's own connection, kept for the run. The display check makes it and keeps it:
// a server whose only client leaves resets (or ends), and a connection that comes in
// meanwhile, such as the toolkit's own, is closed or never answered (the program would abort,
// or wait for ever before its first window), so the check's connection stays to the end.
xcb_connection_t* kept = nullptr;

xcb_connection_t* Connect(const char* display)
{
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (connection && xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
    return connection;
}

} // namespace

std::string X11DisplayProblem()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && !std::string_view(platform).starts_with("xcb"))
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "KLOM needs an X11 display (DISPLAY is not set)";
    if (!kept)
        kept = Connect(display);
    if (!kept)
        return std::string("KLOM needs an X11 display (it could not reach the display \"") + display + "\")";
    return {};
}

void StackWindowBelow(std::uint32_t window, std::uint32_t other)
{
    // A connection of its own, kept for the run: the toolkit's is not reached from here.
    static bool tried = false;
    if (!kept && !tried) {
        tried = true;
        kept = Connect(nullptr);
    }
    xcb_connection_t* const connection = kept;
    if (!connection || window == 0 || other == 0)
        return;
    xcb_window_t top = other;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (!tree)
            return;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    if (top == window)
        return;
    const std::uint32_t values[] = {top, XCB_STACK_MODE_BELOW};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(connection);
}

} // namespace klom::platform
