#pragma once
// Other programs' windows on X11, through xcb with EWMH and ICCCM. The service keeps its own
// connection to the display (never the toolkit's), and answers empty when there is no X11
// session (no DISPLAY, or the connection fails).
#include "platform/Desktop.h"

#include <memory>

namespace klom::platform {

class X11Windows : public IWindows {
public:
    // Connects to DISPLAY.
    X11Windows();
    // Connects to the named display ("" or nullptr: DISPLAY).
    explicit X11Windows(const char* display);
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool available() const;

    // Client windows: the root's children that carry WM_STATE, and for a reparenting window
    // manager the first windows inside its frames that do (a few levels down at most).
    std::vector<std::uint32_t> topLevelWindows() override;
    // _NET_WM_NAME, else WM_NAME; UTF-8.
    std::string title(std::uint32_t window) override;
    // The frame's rectangle when the window manager has reparented the window, else the
    // window's own grown by _NET_FRAME_EXTENTS; root coordinates.
    Rect rect(std::uint32_t window) override;
    bool exists(std::uint32_t window) override;
    // WM_STATE Iconic or _NET_WM_STATE_HIDDEN.
    bool isMinimized(std::uint32_t window) override;
    // _NET_WM_STATE with both MAXIMIZED atoms.
    bool isMaximized(std::uint32_t window) override;
    std::int32_t processId(std::uint32_t window) override;
    // _NET_CLOSE_WINDOW when the window manager supports it, else WM_DELETE_WINDOW; the
    // client is asked, never killed.
    void close(std::uint32_t window) override;
    // WM_CHANGE_STATE Iconic.
    void minimize(std::uint32_t window) override;
    // _NET_WM_STATE add both MAXIMIZED atoms (an iconic window is mapped again first).
    void maximize(std::uint32_t window) override;
    int screenWidth() override;
    int screenHeight() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace klom::platform
